// The kit theme in force at a widget: its brightness and the palette it carries,
// held as a context value on the window's root. A theme without a palette lends
// the active palette of its brightness.
#pragma once

#include "ox_kit/theme/ox_theme_palette.h"

#include <optional>

namespace pellavo::ox {

struct OxThemeData {
    OxBrightness brightness = OxBrightness::light;
    std::optional<OxThemePalette> palette;
    bool operator==(const OxThemeData&) const = default;
};

// The platform whose conventions the controls follow; Linux at run time, tests set
// macOS to run the Apple branches.
enum class OxTargetPlatform { linuxDesktop, macOS, windows, iOS, android, fuchsia };

[[nodiscard]] OxTargetPlatform targetPlatformOf(const QWidget* widget, bool listen = true);
[[nodiscard]] bool isApplePlatform(OxTargetPlatform platform);

// The platform's media settings a window root carries (the host fills them from
// SystemAppearance); a widget without them reads SystemAppearance itself.
struct OxMediaSettings {
    bool reduceMotion = false;
    bool operator==(const OxMediaSettings&) const = default;
};

} // namespace pellavo::ox
