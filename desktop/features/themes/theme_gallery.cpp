/*
 * Finds the dialog around a content widget by climbing its parents, then reads or replaces the
 * press handler of one action button, where an empty handler counts as disabled.
 */
#include "desktop/features/themes/theme_gallery.h"

#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace pellavo::desktop {

namespace {

ux::UxDialog* dialogOf(const QWidget* content)
{
    for (QWidget* w = content ? content->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<ux::UxDialog*>(w))
            return dialog;
    return nullptr;
}

} // namespace

void setDialogAction(QWidget* content, int index, std::function<void()> onPressed)
{
    ux::UxDialog* dialog = dialogOf(content);
    // The index is checked as a signed number first: -1 turned into size_t would become a huge
    // index.
    if (!dialog || index < 0 || index >= int(dialog->actionButtons().size()))
        return;
    ux::UxButton* button = dialog->actionButtons()[size_t(index)];
    // Props are copied, changed and set back whole, so the button's other settings survive.
    auto props = button->buttonProps();
    props.onPressed = std::move(onPressed);
    button->setButtonProps(props);
}

bool dialogActionEnabled(const QWidget* content, int index)
{
    ux::UxDialog* dialog = dialogOf(content);
    if (!dialog || index < 0 || index >= int(dialog->actionButtons().size()))
        return false;
    return bool(dialog->actionButtons()[size_t(index)]->buttonProps().onPressed);
}

} // namespace pellavo::desktop
