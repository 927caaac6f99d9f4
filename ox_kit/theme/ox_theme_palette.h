// The one source of colour of both kits: named slots of a palette, the built-in
// palettes (standard light and dark, high contrast and twenty variants), the
// recipes that derive a palette from a few base colours, the small colour helpers
// and the interpolation a theme change animates with.
#pragma once

#include "ox_kit/theme/ox_color.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

class QWidget;

namespace pellavo::ox {

enum class OxBrightness { light, dark };

struct OxShadow {
    OxColor color;
    double dx = 0;
    double dy = 0;
    double blurRadius = 0;
    double spread = 0;
    bool operator==(const OxShadow&) const = default;
};

struct OxThemePalette {
    OxColor surface;
    OxColor surfaceTint;
    OxColor foreground;
    OxColor textMuted;
    OxColor cursor;
    OxColor hint;
    OxColor surfaceMuted;
    OxColor icon;
    OxColor controlFill;
    OxColor disabledFill;
    OxColor accent;
    OxColor onAccent;
    OxColor divider;
    OxColor progress;
    OxColor toastBackground;
    OxColor toastBorder;
    OxColor border;
    OxColor chipBackground;
    OxColor chipBorder;
    OxColor configTileDivider;
    OxColor dayPillDot;
    OxColor skeletonBase;
    OxColor skeletonHighlight;
    bool highContrast = false;

    bool operator==(const OxThemePalette&) const = default;

    // The colour slots in declaration order, with their names.
    struct Slot {
        const char* name;
        OxColor OxThemePalette::*member;
    };
    static const std::array<Slot, 23>& colorSlots();

    struct LightInputs {
        OxColor accent, background, icon, emphasis, surfaceMuted, border, text;
        std::optional<OxColor> textMuted, hint, configTileDivider, dayPillDot;
    };
    struct DarkInputs {
        OxColor accent, background, icon, onAccent, surfaceMuted, border, text;
        std::optional<OxColor> textMuted, hint, outline, configTileDivider, dayPillDot;
    };
    [[nodiscard]] static OxThemePalette light(const LightInputs& in);
    [[nodiscard]] static OxThemePalette dark(const DarkInputs& in);

    [[nodiscard]] static const OxThemePalette& standardLight();
    [[nodiscard]] static const OxThemePalette& standardDark();
    [[nodiscard]] static const OxThemePalette& highContrastPalette();

    // The palettes of a theme without one; the host assigns them as it builds its
    // themes, the kit never does.
    [[nodiscard]] static const OxThemePalette& activeLight();
    [[nodiscard]] static const OxThemePalette& activeDark();
    static void setActive(const OxThemePalette& light, const OxThemePalette& dark);

    // The palette of the theme in force at the widget (see OxThemeData); with
    // `listen` the widget is told of its changes by a ContextChanged event.
    [[nodiscard]] static OxThemePalette of(const QWidget* widget, bool listen = true);

    [[nodiscard]] static OxColor hoverOverlay(const OxThemePalette& p);
    [[nodiscard]] static OxColor pressedOverlay(const OxThemePalette& p);
    [[nodiscard]] static OxColor selectionFill(const OxThemePalette& p);
    [[nodiscard]] static std::vector<OxShadow> raisedShadows(const OxThemePalette& p);

    // Every slot lerped by t; the flag is `to`'s from t = 0.5 on (or t not a number).
    [[nodiscard]] static OxThemePalette interpolate(const OxThemePalette& from, const OxThemePalette& to, double t);
};

enum class OxThemeVariant {
    standard,
    ocean, sage, lavender, peach, rose, mint, sand, sky, terracotta, mist,
    midnight, abyss, forest, wine, amethyst, amber, petrol, chocolate, slate, moss,
};
inline constexpr int kOxThemeVariantCount = 21;
[[nodiscard]] QString nameOf(OxThemeVariant v);
// "OxThemeVariant.rose" and "rose" give rose; anything else standard.
[[nodiscard]] OxThemeVariant oxThemeVariantFromString(const QString& text);
[[nodiscard]] bool isDarkVariant(OxThemeVariant v);

enum class OxThemeMode { light, dark, system, scheduled };
[[nodiscard]] QString nameOf(OxThemeMode m);
// The same rule as the variants; names that are no mode give system.
[[nodiscard]] OxThemeMode oxThemeModeFromString(const QString& text);
// The brightness of `scheduled` at a local hour: light from 8 to 17 inclusive.
[[nodiscard]] OxBrightness scheduledBrightness(int localHour);

class OxThemeVariantPalettes {
public:
    // standard: the standard palette of the brightness; any other variant its own
    // palette whatever the brightness.
    [[nodiscard]] static const OxThemePalette& resolve(OxBrightness brightness, OxThemeVariant variant);
};

// The editor area's colours, a function of the palette: fifteen colours in the
// order the editor area takes them (its font family comes from the theme).
struct OxEditorAreaColors {
    std::array<OxColor, 15> colors;
    bool operator==(const OxEditorAreaColors&) const = default;
};
[[nodiscard]] OxEditorAreaColors editorAreaColorsOf(const OxThemePalette& p);

} // namespace pellavo::ox
