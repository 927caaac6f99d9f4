/*
 * Converts colours between real channels, 8-bit ARGB, Qt's form and HSL, and blends them. RGB
 * channels that come out of a blend or a conversion are clamped to 0..1, so neither rounding nor
 * an out-of-range weight can push one beyond its range; an HSL colour's alpha passes through as
 * given.
 */
#include "ox_kit/theme/ox_color.h"

#include <QColor>
#include <QString>

#include <algorithm>
#include <cmath>

namespace pellavo::ox {

namespace {

// NaN is caught first: std::clamp would let it through, and turning it into an integer in byteOf()
// is undefined.
double clamp01(double v)
{
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

uint32_t byteOf(double channel)
{
    return static_cast<uint32_t>(std::round(clamp01(channel) * 255.0));
}

} // namespace

uint32_t OxColor::toArgb() const
{
    return (byteOf(a) << 24) | (byteOf(r) << 16) | (byteOf(g) << 8) | byteOf(b);
}

QColor OxColor::toQColor() const
{
    return QColor::fromRgbF(static_cast<float>(clamp01(r)), static_cast<float>(clamp01(g)),
                            static_cast<float>(clamp01(b)), static_cast<float>(clamp01(a)));
}

QString OxColor::toHex() const
{
    return QStringLiteral("#%1").arg(toArgb(), 8, 16, QLatin1Char('0')).toUpper();
}

OxColor lerp(const OxColor& a, const OxColor& b, double t)
{
    // Written as a weighted sum so that t = 0 and t = 1 give the ends exactly.
    auto mix = [t](double x, double y) { return clamp01(x * (1 - t) + y * t); };
    return {mix(a.a, b.a), mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

OxHsl toHsl(const OxColor& c)
{
    const double maxC = std::max({c.r, c.g, c.b});
    const double minC = std::min({c.r, c.g, c.b});
    const double delta = maxC - minC;
    OxHsl hsl;
    hsl.alpha = c.a;
    hsl.lightness = (maxC + minC) / 2;
    if (delta == 0) {
        return hsl;
    }
    // A lightness of exactly 1 would make the divisor 0.
    hsl.saturation = hsl.lightness == 1.0 ? 0.0 : clamp01(delta / (1 - std::abs(2 * hsl.lightness - 1)));
    double hue;
    if (maxC == c.r) {
        hue = 60 * std::fmod((c.g - c.b) / delta, 6);
    } else if (maxC == c.g) {
        hue = 60 * ((c.b - c.r) / delta + 2);
    } else {
        hue = 60 * ((c.r - c.g) / delta + 4);
    }
    // With red largest and blue above green the result is negative: channels 1, 0, 0.5 give -30,
    // which becomes 330.
    hsl.hue = hue < 0 ? hue + 360 : hue;
    return hsl;
}

OxColor fromHsl(const OxHsl& hsl)
{
    const double chroma = (1 - std::abs(2 * hsl.lightness - 1)) * hsl.saturation;
    const double h = std::fmod(hsl.hue, 360.0) / 60;
    // The middle channel rises and falls within each pair of sixths: hue 90 gives h = 1.5 and half
    // the chroma.
    const double secondary = chroma * (1 - std::abs(std::fmod(h, 2) - 1));
    const double m = hsl.lightness - chroma / 2;
    double r = 0, g = 0, b = 0;
    if (h < 1) {
        r = chroma, g = secondary;
    } else if (h < 2) {
        r = secondary, g = chroma;
    } else if (h < 3) {
        g = chroma, b = secondary;
    } else if (h < 4) {
        g = secondary, b = chroma;
    } else if (h < 5) {
        r = secondary, b = chroma;
    } else {
        r = chroma, b = secondary;
    }
    return {hsl.alpha, clamp01(r + m), clamp01(g + m), clamp01(b + m)};
}

} // namespace pellavo::ox
