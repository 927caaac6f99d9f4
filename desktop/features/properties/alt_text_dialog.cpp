/*
 * Edits one object's alternative text and decorative flag in a modal dialog. The form holds both
 * values while the dialog is up, and nothing reaches the object until the confirm action hands
 * them to the formatter. The outcome travels to the returned future through a shared flag, not
 * through the dialog's route result.
 */
#include "desktop/features/properties/alt_text_dialog.h"

#include "core/format/object_formatter.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "model/document/document_state.h"
#include "model/objects/slide_object.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace pellavo::desktop {

// Input formatter that judges the whole text after an edit, so an over-long paste loses the end of
// the resulting text, not necessarily the end of what was pasted.
ux::UxTextValue limitAltText(const ux::UxTextValue& /*before*/, const ux::UxTextValue& after)
{
    constexpr int max = core::ObjectFormatter::kMaxAltText;
    if (after.text.size() <= max)
        return after;
    ux::UxTextValue kept = after;
    kept.text.truncate(max);
    // The selection may point past the cut; both ends are pulled back to the new end of the text.
    kept.selectionStart = std::min<int>(kept.selectionStart, max);
    kept.selectionEnd = std::min<int>(kept.selectionEnd, max);
    return kept;
}

AltTextForm::AltTextForm(const QString& text, bool decorative, QWidget* parent)
    : QWidget(parent), m_controller(new ux::UxTextController(text, this)), m_decorative(decorative)
{
    setObjectName(QStringLiteral("alt-text-form"));
    const auto t = appTextsOf(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_field = new ux::UxTextField({.controller = m_controller,
                                   .semanticLabel = t->altText(),
                                   .hint = t->altTextHint(),
                                   .autofocus = true,
                                   .enabled = !decorative,
                                   .inputFormatters = {limitAltText},
                                   .maxLines = 4,
                                   .minLines = 3},
                                  this);
    m_field->setObjectName(QStringLiteral("alt-text-field"));
    layout->addWidget(m_field);
    layout->addSpacing(8);
    m_box = new ux::UxCheckbox({.value = decorative,
                                .onChanged = [this](bool value) { setDecorative(value); },
                                .label = t->decorative()},
                               this);
    m_box->setObjectName(QStringLiteral("alt-text-decorative"));
    layout->addWidget(m_box);
}

QString AltTextForm::textToStore() const
{
    // The controller keeps its text while the box is ticked: "Chart" is stored as empty when
    // decorative, and comes back if the box is unticked before confirming.
    return m_decorative ? QString() : m_controller->text();
}

void AltTextForm::setDecorative(bool decorative)
{
    m_decorative = decorative;
    // Both widgets get an edited copy of their current props, so their labels, handlers and
    // formatters stay as the constructor set them.
    ux::UxCheckbox::Props box = m_box->checkboxProps();
    box.value = decorative;
    m_box->setCheckboxProps(box);
    ux::UxTextField::Props field = m_field->props();
    field.enabled = !decorative;
    m_field->setProps(field);
}

model::Future<bool> showAltTextDialog(QWidget* context, core::ObjectFormatter& formatter, const QString& objectId)
{
    const auto object = formatter.controller().document().current().find<model::SlideObject>(objectId);
    if (!object)
        return model::Future<bool>::ready(false);
    const auto t = appTextsOf(context);
    auto* form = new AltTextForm(object->base().altText, object->base().decorative, context);
    // The confirm action can be called after the form is destroyed; the guarded pointer then reads
    // null and nothing is stored.
    QPointer<AltTextForm> shown = form;
    // Starts as false and is shared by the confirm action and the continuation, so closing the
    // dialog any other way completes with false.
    auto answer = std::make_shared<bool>(false);
    core::ObjectFormatter* target = &formatter;
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {t->altTextDialogConfirm(),
         [shown, answer, target, objectId] {
             if (!shown)
                 return;
             *answer = target->setAltText(objectId, shown->textToStore(), shown->decorative());
             ux::uxPopRoute(shown, std::nullopt);
         },
         ux::UxButtonKind::primary, true},
    };
    return ux::showUxDialog(context, t->altTextDialogTitle(), std::move(actions), t->altTextDialogMessage(), form,
                            ux::UxDialogSize::medium)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

} // namespace pellavo::desktop
