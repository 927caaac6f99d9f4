// What the theme and master dialogs share: a row of cards that wraps to the width
// it gets, the Cancel action, and the switch of a dialog's action button.
#pragma once

#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/dialogs/ux_wrap_layout.h"

#include <QLayout>
#include <QString>

#include <functional>
#include <vector>

namespace pellavo::desktop {

// Lays its items out left to right and wraps them, `spacing` apart both ways.
class CardFlow : public ux::UxWrapLayout {
public:
    CardFlow(QWidget* parent, int spacing) : ux::UxWrapLayout(parent, spacing) {}
};

// Gives the action button `index` of the dialog that holds `content` a new press
// handler; none shows it disabled. Nothing before the dialog is shown.
void setDialogAction(QWidget* content, int index, std::function<void()> onPressed);
// Whether that button is enabled now.
[[nodiscard]] bool dialogActionEnabled(const QWidget* content, int index);

} // namespace pellavo::desktop
