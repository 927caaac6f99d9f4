// A colour of the kits: four real channels in 0..1, sRGB, never rounded to 8 bits.
// QColor is made from it only to paint.
#pragma once

#include <cstdint>

class QColor;
class QString;

namespace pellavo::ox {

struct OxColor {
    double a = 0;
    double r = 0;
    double g = 0;
    double b = 0;

    // 0xAARRGGBB, each byte being the channel times 255.
    [[nodiscard]] static constexpr OxColor fromArgb(uint32_t argb)
    {
        return {((argb >> 24) & 0xFF) / 255.0, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                (argb & 0xFF) / 255.0};
    }
    // The colour with its alpha replaced.
    [[nodiscard]] constexpr OxColor withAlpha(double alpha) const { return {alpha, r, g, b}; }
    // The nearest 32-bit ARGB form, for display and files only.
    [[nodiscard]] uint32_t toArgb() const;
    [[nodiscard]] QColor toQColor() const;
    // "#AARRGGBB".
    [[nodiscard]] QString toHex() const;

    bool operator==(const OxColor&) const = default;
};

// Each channel a + (b - a)·t, clamped to 0..1.
[[nodiscard]] OxColor lerp(const OxColor& a, const OxColor& b, double t);

// Hue in degrees [0, 360), saturation and lightness in 0..1, by the standard HSL rule.
struct OxHsl {
    double alpha = 1;
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
};
[[nodiscard]] OxHsl toHsl(const OxColor& c);
[[nodiscard]] OxColor fromHsl(const OxHsl& hsl);

} // namespace pellavo::ox
