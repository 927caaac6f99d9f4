/*
 * Builds the full desktop theme in two stages: a plain base from palette, brightness and font
 * family, then the component themes laid over it. The second stage can also run alone on a
 * finished theme with another palette, since it sets its colours and sizes afresh from the palette
 * it is given. The finished theme answers for menu items by state and hands Qt's own widgets a
 * QPalette. The style made here adds what a QPalette can't carry, such as the tooltip delay and
 * the scrollbar thickness.
 */
#include "ux_kit/theme/ux_theme_factory.h"

#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

// The toolkit's default text theme (its current design generation), before the
// component themes refine it.
UxTextTheme defaultTextTheme(OxFontFamily family)
{
    UxTextTheme t;
    t.family = family;
    // The order is that of the UxTextRole enumerators, because UxTextTheme indexes the array with
    // the role's number: titleMedium is number 7 and so reads {16, 500}. The colours stay empty at
    // this stage.
    const std::array<UxRoleStyle, 15> sizes = {{
        {57, 400, {}}, {45, 400, {}}, {36, 400, {}},
        {32, 400, {}}, {28, 400, {}}, {24, 400, {}},
        {22, 400, {}}, {16, 500, {}}, {14, 500, {}},
        {16, 400, {}}, {14, 400, {}}, {12, 400, {}},
        {14, 500, {}}, {12, 500, {}}, {11, 500, {}},
    }};
    t.styles = sizes;
    return t;
}

class UxKitStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style passed to it, so nothing here has to delete
    // it.
    UxKitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // The same 600 ms as theme.tooltip.waitMs, and the scrollbar extent below is the 8 of
        // theme.scrollbar; each pair has to be changed together to stay equal.
        if (hint == SH_ToolTip_WakeUpDelay) {
            return 600;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ScrollBarExtent) {
            return 8;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // Focus is shown by the kit's ring, in keyboard mode only.
        if (element == PE_FrameFocusRect) {
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

// The colour comes from the palette handed in and not from one stored in the item, so the caller
// decides which palette a draw uses.
OxColor UxThemeData::MenuItem::foreground(const OxThemePalette& p, UxItemStates s) const
{
    return s.disabled ? p.textMuted : p.foreground;
}

OxColor UxThemeData::MenuItem::iconColor(const OxThemePalette& p, UxItemStates s) const
{
    return s.disabled ? p.textMuted : p.icon;
}

std::optional<OxColor> UxThemeData::MenuItem::overlay(const OxThemePalette& p, UxItemStates s) const
{
    // Pressed is tested first: a pressed item is usually hovered as well, and a single overlay is
    // returned.
    if (s.pressed) {
        return OxThemePalette::pressedOverlay(p);
    }
    if (s.hovered || s.focused) {
        return OxThemePalette::hoverOverlay(p);
    }
    return std::nullopt;
}

Qt::CursorShape UxThemeData::MenuItem::cursor(UxItemStates s) const
{
    return s.disabled ? Qt::ArrowCursor : Qt::PointingHandCursor;
}

QPalette UxThemeData::qtPalette() const
{
    const auto& p = palette;
    QPalette q;
    // setColor without a group writes the active, inactive and disabled groups at once. The
    // disabled colours at the end must therefore be set after these calls, or they would be
    // overwritten.
    auto set = [&q](QPalette::ColorRole role, const OxColor& c) { q.setColor(role, c.toQColor()); };
    set(QPalette::Window, p.surface);
    set(QPalette::WindowText, p.foreground);
    set(QPalette::Base, p.surface);
    set(QPalette::AlternateBase, p.surfaceMuted);
    set(QPalette::ToolTipBase, p.chipBackground);
    set(QPalette::ToolTipText, p.foreground);
    set(QPalette::PlaceholderText, p.hint);
    set(QPalette::Text, p.foreground);
    set(QPalette::Button, p.controlFill);
    set(QPalette::ButtonText, p.foreground);
    set(QPalette::BrightText, p.onAccent);
    set(QPalette::Highlight, p.accent.withAlpha(0.25));
    set(QPalette::HighlightedText, p.foreground);
    set(QPalette::Link, p.accent);
    set(QPalette::Light, p.surface);
    set(QPalette::Midlight, p.surfaceMuted);
    set(QPalette::Mid, p.border);
    set(QPalette::Dark, p.configTileDivider);
    set(QPalette::Shadow, p.foreground.withAlpha(0.3));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        q.setColor(QPalette::Disabled, role, p.textMuted.toQColor());
    }
    q.setColor(QPalette::Disabled, QPalette::Button, p.disabledFill.toQColor());
    return q;
}

UxThemeData UxThemeFactory::build(OxBrightness brightness, OxFontFamily fontFamily, const QLocale&,
                                  const OxThemePalette& palette, OxTargetPlatform platform)
{
    UxThemeData theme;
    theme.brightness = brightness;
    theme.palette = palette;
    theme.textTheme = defaultTextTheme(fontFamily);
    // Selection, app bar and scaffold background are filled here only; withComponentThemes leaves
    // them as the theme passed to it has them.
    theme.selection = {palette.cursor, palette.accent.withAlpha(0.25), palette.accent};
    theme.appBar = {palette.surface, palette.surfaceTint, 4};
    theme.scaffoldBackground = palette.surface;
    return withComponentThemes(std::move(theme), palette, platform);
}

// `p` is read through the whole body, so it must not refer into the object that the caller moves
// into `theme`.
UxThemeData UxThemeFactory::withComponentThemes(UxThemeData theme, const OxThemePalette& p, OxTargetPlatform platform)
{
    const bool hc = p.highContrast;
    theme.palette = p;
    theme.platform = platform;

    // Without a weight the role keeps the one it has: bodyLarge goes from 16/400 to 14/400, while
    // labelSmall goes from 11/500 to 11/600. Roles not refined below, such as the display ones,
    // keep their base size and get no colour.
    auto refine = [&](UxTextRole role, double size, std::optional<int> weight) {
        auto& s = theme.textTheme[role];
        s.size = size;
        if (weight) {
            s.weight = *weight;
        }
        s.color = p.foreground;
    };
    refine(UxTextRole::headlineSmall, 24, 600);
    refine(UxTextRole::titleLarge, 20, 600);
    refine(UxTextRole::titleMedium, 17, 600);
    refine(UxTextRole::titleSmall, 15, 600);
    refine(UxTextRole::bodyLarge, 14, std::nullopt);
    refine(UxTextRole::bodyMedium, 14, std::nullopt);
    refine(UxTextRole::bodySmall, 12, std::nullopt);
    refine(UxTextRole::labelLarge, 14, 500);
    refine(UxTextRole::labelMedium, 12, 500);
    refine(UxTextRole::labelSmall, 11, 600);

    theme.interaction = {OxThemePalette::hoverOverlay(p), OxThemePalette::pressedOverlay(p),
                         hc ? p.foreground.withAlpha(0.12) : p.accent.withAlpha(0.12), false, true};
    theme.icon = {16, p.icon};
    theme.scrollbar = {true, 8, 4, 2, p.textMuted.withAlpha(0.4)};

    theme.tooltip.background = p.chipBackground;
    theme.tooltip.outline = {6, hc ? p.chipBorder : p.border, 1};
    theme.tooltip.shadows = OxThemePalette::raisedShadows(p);
    theme.tooltip.paddingH = 8;
    theme.tooltip.paddingV = 4;
    // The component texts are copies of the text theme's styles, so they have to be taken after
    // the refine() calls; a later change to the text theme doesn't reach them.
    theme.tooltip.text = theme.textTheme[UxTextRole::bodySmall];
    theme.tooltip.text.color = p.foreground;
    theme.tooltip.waitMs = 600;

    theme.menu.background = p.surface;
    // High contrast drops the shadow to alpha 0 and marks the edge with a 1.5 px foreground
    // outline instead.
    theme.menu.shadow = p.foreground.withAlpha(hc ? 0.0 : 0.3);
    theme.menu.elevation = 8;
    theme.menu.padding = 4;
    theme.menu.outline = hc ? UxOutline{8, p.foreground, 1.5} : UxOutline{8, p.foreground.withAlpha(0.14), 1};

    theme.menuBar = {p.surface, 0, 4, 0};

    theme.menuItem.text = theme.textTheme[UxTextRole::bodyMedium];

    theme.dialog.background = p.surface;
    theme.dialog.shadow = p.foreground.withAlpha(hc ? 0.0 : 0.3);
    theme.dialog.elevation = 12;
    // Outside high contrast the outline has width 0, which means none, so the dialog's edge rests
    // on its shadow.
    theme.dialog.outline = hc ? UxOutline{12, p.foreground, 1.5} : UxOutline{12, {}, 0};
    theme.dialog.title = theme.textTheme[UxTextRole::titleMedium];
    theme.dialog.content = theme.textTheme[UxTextRole::bodyMedium];

    theme.divider = {hc ? p.configTileDivider : p.divider, 1, 1};
    return theme;
}

QStyle* UxThemeFactory::createStyle()
{
    return new UxKitStyle();
}

} // namespace pellavo::ux
