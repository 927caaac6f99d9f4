/*
 * Converts colours between RGB, HSV and HSL, and to and from hex text, without keeping state. Both
 * conversions from RGB share reduce, which finds the extremes and the hue; both conversions back
 * compute a chroma and an offset and leave the rest to build. RGB channels are rounded through
 * uxChannel8 in either direction, so a round trip can shift hue and saturation slightly and loses
 * the hue of a grey.
 */
#include "ux_kit/color/ux_color_model.h"

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

using ox::OxColor;

namespace {

// The non-negative remainder, as a hue wants it.
double modulo(double x, double m)
{
    const double r = std::fmod(x, m);
    // fmod keeps the sign of x: -0.5 with m = 6 stays -0.5 and becomes 5.5 here.
    return r < 0 ? r + m : r;
}

struct Reduced {
    double r, g, b, max, min, delta, hue;
};

Reduced reduce(const OxColor& c)
{
    Reduced d{};
    d.r = uxChannel8(c.r) / 255.0;
    d.g = uxChannel8(c.g) / 255.0;
    d.b = uxChannel8(c.b) / 255.0;
    d.max = std::max({d.r, d.g, d.b});
    d.min = std::min({d.r, d.g, d.b});
    d.delta = d.max - d.min;
    // Greys and black have no hue and report 0; a caller that wants to keep an earlier hue has to
    // put it back itself. The test also keeps the divisions below away from a zero delta.
    if (d.max == 0 || d.delta == 0) {
        d.hue = 0;
    } else if (d.max == d.r) {
        // Red sits at the seam of the circle, so the quotient can be negative: (1, 0, 0.5) gives
        // -0.5, wrapped to 5.5, which is 330 degrees.
        d.hue = 60 * modulo((d.g - d.b) / d.delta, 6);
    } else if (d.max == d.g) {
        // The offsets 2 here and 4 below centre the result on green at 120 and blue at 240
        // degrees.
        d.hue = 60 * ((d.b - d.r) / d.delta + 2);
    } else {
        d.hue = 60 * ((d.r - d.g) / d.delta + 4);
    }
    return d;
}

OxColor build(double alpha, double hue, double chroma, double m)
{
    // The middle channel rises and falls within each pair of 60 degree sectors. Hue 30 with chroma
    // 1 gives x = 0.5, so red is 1 and green 0.5.
    const double x = chroma * (1 - std::fabs(modulo(hue / 60, 2) - 1));
    double r = 0, g = 0, b = 0;
    if (hue < 60) {
        r = chroma, g = x;
    } else if (hue < 120) {
        r = x, g = chroma;
    } else if (hue < 180) {
        g = chroma, b = x;
    } else if (hue < 240) {
        g = x, b = chroma;
    } else if (hue < 300) {
        r = x, b = chroma;
    } else {
        // Also takes hue 360, where x is 0, so it gives the same red as hue 0.
        r = chroma, b = x;
    }
    return {uxChannel8(alpha) / 255.0, uxChannel8(r + m) / 255.0, uxChannel8(g + m) / 255.0, uxChannel8(b + m) / 255.0};
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

} // namespace

int uxChannel8(double channel)
{
    // Converting NaN to int is undefined, and clamp does not remove it, so it is caught first.
    // Infinities do end at 0 or 255.
    if (std::isnan(channel)) {
        return 0;
    }
    return static_cast<int>(std::clamp(std::round(channel * 255), 0.0, 255.0));
}

UxHsvColor uxHsvOf(const OxColor& color)
{
    const Reduced d = reduce(color);
    // Alpha passes through unrounded. Black takes saturation 0 instead of dividing 0 by 0.
    return {color.a, d.hue, d.max == 0 ? 0 : d.delta / d.max, d.max};
}

UxHslColor uxHslOf(const OxColor& color)
{
    const Reduced d = reduce(color);
    const double lightness = (d.max + d.min) / 2;
    // The divisor is 0 only at lightness 0 or 1, where delta is 0 as well, so the test covers it.
    // With max 1 and min 0.2, delta is 0.8, lightness 0.6 and the divisor 0.8, giving saturation
    // 1; the clamp absorbs rounding errors.
    const double saturation =
        d.delta == 0 ? 0 : std::clamp(d.delta / (1 - std::fabs(2 * lightness - 1)), 0.0, 1.0);
    return {color.a, d.hue, saturation, lightness};
}

OxColor uxColorOf(const UxHsvColor& hsv)
{
    const double chroma = hsv.saturation * hsv.value;
    // The offset is the smallest channel, so the largest comes out as chroma plus offset, which is
    // the value.
    return build(hsv.alpha, hsv.hue, chroma, hsv.value - chroma);
}

OxColor uxColorOf(const UxHslColor& hsl)
{
    const double chroma = (1 - std::fabs(2 * hsl.lightness - 1)) * hsl.saturation;
    // Half the chroma lies on either side of the lightness, so the offset is the lightness less
    // that half.
    return build(hsl.alpha, hsl.hue, chroma, hsl.lightness - chroma / 2);
}

QString uxColorHex(const OxColor& color)
{
    QString out;
    out.reserve(6);
    for (double channel : {color.r, color.g, color.b}) {
        // Padded to two digits, so a channel of 5 gives "05" and the text stays six characters
        // long.
        out += QStringLiteral("%1").arg(uxChannel8(channel), 2, 16, QChar(u'0')).toUpper();
    }
    return out;
}

std::optional<OxColor> uxParseHex(const QString& text, double fallbackAlpha)
{
    QString digits = text.trimmed();
    if (digits.startsWith(u'#')) {
        digits.remove(0, 1);
    }
    // Checking each character first means the byte reads below never meet a -1. Only one "#" was
    // removed, so a second one fails here.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return hexDigit(c) >= 0; })) {
        return std::nullopt;
    }
    if (digits.size() == 3) {
        QString doubled;
        for (QChar c : digits) {
            // "f80" becomes "ff8800".
            doubled.append(c).append(c);
        }
        digits = doubled;
    }
    if (digits.size() != 6 && digits.size() != 8) {
        return std::nullopt;
    }
    // Pair i as a number: in "FF8000" pair 1 is 8 * 16 + 0 = 128. Alpha is the last pair, so it is
    // byte 3 although OxColor takes it first.
    auto byte = [&](int i) { return hexDigit(digits[2 * i]) * 16 + hexDigit(digits[2 * i + 1]); };
    const int alpha = digits.size() == 8 ? byte(3) : uxChannel8(fallbackAlpha);
    return OxColor{alpha / 255.0, byte(0) / 255.0, byte(1) / 255.0, byte(2) / 255.0};
}

} // namespace pellavo::ux
