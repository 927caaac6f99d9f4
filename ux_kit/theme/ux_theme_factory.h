// The desktop kit's theme for one brightness, built from a palette: the text theme
// of the interface font, the selection, app-bar, tooltip, menu, menu-bar, menu-item,
// dialog, divider, scrollbar and icon themes the kits draw with, and, for the Qt
// widgets inside kit controls, a QPalette and a Fusion-based style.
#pragma once

#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QLocale>
#include <Qt>

#include <array>
#include <optional>

class QPalette;
class QStyle;

namespace pellavo::ux {

// The toolkit's fifteen text styles.
enum class UxTextRole {
    displayLarge, displayMedium, displaySmall,
    headlineLarge, headlineMedium, headlineSmall,
    titleLarge, titleMedium, titleSmall,
    bodyLarge, bodyMedium, bodySmall,
    labelLarge, labelMedium, labelSmall,
};

struct UxRoleStyle {
    double size = 14;
    int weight = 400;
    std::optional<ox::OxColor> color;
    bool operator==(const UxRoleStyle&) const = default;
};

struct UxTextTheme {
    ox::OxFontFamily family = ox::OxFontFamily::notoSans;
    std::array<UxRoleStyle, 15> styles;
    [[nodiscard]] const UxRoleStyle& operator[](UxTextRole r) const { return styles[static_cast<int>(r)]; }
    [[nodiscard]] UxRoleStyle& operator[](UxTextRole r) { return styles[static_cast<int>(r)]; }
    bool operator==(const UxTextTheme&) const = default;
};

// A rounded outline: none when `width` is 0.
struct UxOutline {
    double radius = 0;
    ox::OxColor color;
    double width = 0;
    bool operator==(const UxOutline&) const = default;
};

// The states a menu item is drawn in.
struct UxItemStates {
    bool disabled = false;
    bool hovered = false;
    bool focused = false;
    bool pressed = false;
};

struct UxThemeData {
    ox::OxBrightness brightness = ox::OxBrightness::light;
    ox::OxThemePalette palette;
    ox::OxTargetPlatform platform = ox::OxTargetPlatform::linuxDesktop;
    UxTextTheme textTheme;

    struct Selection {
        ox::OxColor cursor, selection, handle;
    } selection;
    struct AppBar {
        ox::OxColor background, surfaceTint;
        double elevation = 4;
    } appBar;
    ox::OxColor scaffoldBackground;
    struct Interaction {
        ox::OxColor hover, highlight, focus;
        bool splash = false;
        bool compactDensity = true;
    } interaction;
    struct Icon {
        double size = 16;
        ox::OxColor color;
    } icon;
    struct Scrollbar {
        bool thumbAlwaysShown = true;
        double thickness = 8, radius = 4, crossAxisMargin = 2;
        ox::OxColor thumb;
    } scrollbar;
    struct Tooltip {
        ox::OxColor background;
        UxOutline outline;
        std::vector<ox::OxShadow> shadows;
        double paddingH = 8, paddingV = 4;
        UxRoleStyle text;
        int waitMs = 600;
    } tooltip;
    struct Menu {
        ox::OxColor background, shadow;
        double elevation = 8, padding = 4;
        UxOutline outline;
    } menu;
    struct MenuBar {
        ox::OxColor background;
        double elevation = 0, paddingH = 4, paddingV = 0;
    } menuBar;
    struct MenuItem {
        UxRoleStyle text;
        double iconSize = 16, paddingH = 12, paddingV = 0, minHeight = 28, radius = 6;
        ox::OxColor foreground(const ox::OxThemePalette& p, UxItemStates s) const;
        ox::OxColor iconColor(const ox::OxThemePalette& p, UxItemStates s) const;
        std::optional<ox::OxColor> overlay(const ox::OxThemePalette& p, UxItemStates s) const;
        Qt::CursorShape cursor(UxItemStates s) const;
    } menuItem;
    struct Dialog {
        ox::OxColor background, shadow;
        double elevation = 12;
        UxOutline outline;
        UxRoleStyle title, content;
    } dialog;
    struct Divider {
        ox::OxColor color;
        double space = 1, thickness = 1;
    } divider;

    // The kit theme the controls read (OxThemePalette::of).
    [[nodiscard]] ox::OxThemeData ox() const { return {brightness, palette}; }
    // For Qt's own widgets inside kit controls.
    [[nodiscard]] QPalette qtPalette() const;
};

class UxThemeFactory {
public:
    // The base theme of the brightness, family and palette with the component
    // themes; the locale is accepted and not used.
    [[nodiscard]] static UxThemeData build(ox::OxBrightness brightness, ox::OxFontFamily fontFamily,
                                           const QLocale& locale, const ox::OxThemePalette& palette,
                                           ox::OxTargetPlatform platform);
    [[nodiscard]] static UxThemeData withComponentThemes(UxThemeData theme, const ox::OxThemePalette& palette,
                                                         ox::OxTargetPlatform platform);
    // A Fusion-based style drawing no focus rectangle, with the kit's scrollbar
    // thickness and tooltip delay. The caller owns it.
    [[nodiscard]] static QStyle* createStyle();
};

} // namespace pellavo::ux
