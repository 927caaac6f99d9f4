// The colour picker's model: HSV and HSL in doubles, so a hue survives greys and
// black (an integer hue, or a hue of -1 for greys, would lose it), and the hex
// helpers of the colour controls. Conversions first reduce a colour to 8-bit
// channels and build colours back from 8-bit channels, so what the picker reports
// is always a colour a file can hold exactly.
#pragma once

#include "ox_kit/theme/ox_color.h"

#include <QString>

#include <optional>

namespace pellavo::ux {

struct UxHsvColor {
    double alpha = 1;
    double hue = 0;  // degrees, 0..360
    double saturation = 0;
    double value = 0;
    bool operator==(const UxHsvColor&) const = default;
};

struct UxHslColor {
    double alpha = 1;
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
    bool operator==(const UxHslColor&) const = default;
};

// A channel 0..1 as 8 bits: times 255, halves away from zero, clamped.
[[nodiscard]] int uxChannel8(double channel);

[[nodiscard]] UxHsvColor uxHsvOf(const ox::OxColor& color);
[[nodiscard]] UxHslColor uxHslOf(const ox::OxColor& color);
[[nodiscard]] ox::OxColor uxColorOf(const UxHsvColor& hsv);
[[nodiscard]] ox::OxColor uxColorOf(const UxHslColor& hsl);

// "FF8000": red, green and blue as upper-case hex digits, no alpha, no "#".
[[nodiscard]] QString uxColorHex(const ox::OxColor& color);

// A typed hex colour: "#" optional, 3 digits doubled, 6 digits (alpha from
// fallbackAlpha) or 8 digits (RRGGBBAA); anything else none.
[[nodiscard]] std::optional<ox::OxColor> uxParseHex(const QString& text, double fallbackAlpha);

} // namespace pellavo::ux
