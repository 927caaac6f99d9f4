// The pieces every section of the settings window is made of: a labelled row
// around its control and the thin divider between rows.
#pragma once

#include <QString>

class QWidget;

namespace pellavo::desktop {

// A form row (label column 220 wide) holding `control` level with its label,
// whatever the length of the description, keyed `key`.
[[nodiscard]] QWidget* settingsFormRow(const QString& key, const QString& label, const QString& description,
                                       QWidget* control);
// One pixel in the palette's divider colour at `context`.
[[nodiscard]] QWidget* settingsDivider(const QWidget* context);

} // namespace pellavo::desktop
