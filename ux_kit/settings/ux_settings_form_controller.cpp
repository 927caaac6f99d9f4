/*
 * Holds the parts of the form controller that do not depend on the value type: one debug line for
 * a failed load or save, and one question that covers the unsaved edits of several forms.
 */
#include "ux_kit/settings/ux_settings_form_controller.h"

#include "render/pictures/picture_decoder.h"
#include "ux_kit/dialogs/ux_dialog.h"

#include <QDebug>
#include <QPointer>

namespace pellavo::ux {

void UxSettingsFormControllerBase::reportFailure(const char* what, const std::exception_ptr& error)
{
    qWarning().noquote() << QStringLiteral("UxSettingsFormController: falha ao %1 (").arg(QLatin1String(what)) +
                                render::PictureDecoder::errorTypeName(error) + QLatin1Char(')');
}

model::Future<bool> UxSettingsFormControllerBase::discardChanges(QWidget* context,
                                                                 std::vector<UxSettingsFormControllerBase*> controllers)
{
    std::vector<UxSettingsFormControllerBase*> dirty;
    for (auto* c : controllers) {
        // Null entries are allowed and skipped.
        if (c && c->isDirty()) {
            dirty.push_back(c);
        }
    }
    if (dirty.empty()) {
        return model::Future<bool>::ready(true);
    }
    // The continuation keeps plain pointers to the dirty controllers, so they must outlive the
    // open question. Declining leaves them all untouched.
    return UxDiscardChangesDialog::show(context).then(context, [dirty](bool discard) {
        if (!discard) {
            return false;
        }
        for (auto* c : dirty) {
            c->revert();
        }
        return true;
    });
}

} // namespace pellavo::ux
