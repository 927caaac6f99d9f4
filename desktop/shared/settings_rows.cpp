/*
 * Builds plain widgets for a settings page and hands them back without placing them, so the caller
 * adds them to its own layout.
 */
#include "desktop/shared/settings_rows.h"

#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/forms/ux_form_row.h"

#include <QWidget>

namespace pellavo::desktop {

QWidget* settingsFormRow(const QString& key, const QString& label, const QString& description, QWidget* control)
{
    auto* row = new ux::UxFormRow(
        {.label = label, .description = description, .labelWidth = 220, .controlAtTop = true}, control);
    row->setObjectName(key);
    return row;
}

QWidget* settingsDivider(const QWidget* context)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("settings-divider"));
    line->setFixedHeight(1);
    // A child QWidget paints no background by itself; without this the Window colour set below
    // would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, ox::OxThemePalette::of(context, false).divider.toQColor());
    line->setPalette(palette);
    return line;
}

} // namespace pellavo::desktop
