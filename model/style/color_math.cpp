/*
 * Settles colours and runs adjustment lists on them. apply unpacks the RGB into double channels,
 * sends them through one adjustment after another and packs them into bytes at the end. The HSL
 * kinds go through applyHsl, while the linear-light kinds decode with toLinear and encode with
 * fromLinear. Order matters, because each step starts from the channels the previous one left. The
 * functions keep no state between calls.
 */
#include "model/style/color_math.h"

#include "model/style/color_map.h"
#include "model/style/theme_colors.h"

#include <algorithm>
#include <cmath>

namespace pellavo::model {

namespace {

// Clamp to 0..1 with NaN (and anything below 0) giving 0.
double unit(double x)
{
    // Comparisons with NaN are false, so the negated test catches it; x < 0.0 would let NaN
    // through.
    if (!(x >= 0.0))
        return 0.0;
    return x > 1.0 ? 1.0 : x;
}

// Remainder with the sign of the divisor: never negative for a positive divisor.
double floorMod(double a, double b)
{
    // fmod takes the sign of the dividend, so a hue of -30 with divisor 360 stays -30 here and
    // becomes 330 below.
    double r = std::fmod(a, b);
    if (r < 0)
        r += b;
    return r;
}

// Channels on the sRGB scale 0..255, kept unrounded so that a chain of adjustments does not add up
// rounding errors.
struct Channels {
    double r, g, b;
};

// One channel from its place t on the hue circle, 0..1: it rises from p to q over the first sixth,
// holds q up to one half, falls back to p by two thirds and stays there. At t = 1/12 it is halfway
// between p and q.
double hslChannel(double p, double q, double t)
{
    if (t < 1.0 / 6.0)
        return p + (q - p) * 6.0 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

// One HSL adjustment on sRGB channels (0..255 doubles); returns new channels.
Channels applyHsl(const Channels& c, ColorAdjustmentKind kind, int32_t value)
{
    const double R = unit(c.r / 255.0);
    const double G = unit(c.g / 255.0);
    const double B = unit(c.b / 255.0);
    const double mx = std::max({R, G, B});
    const double mn = std::min({R, G, B});
    double L = (mx + mn) / 2.0;
    const double d = mx - mn;
    double H = 0.0;
    double S = 0.0;
    // Greys skip this block, which avoids dividing by zero and leaves hue and saturation at 0.
    if (d > 0) {
        S = L > 0.5 ? d / (2.0 - mx - mn) : d / (mx + mn);
        // Hue is counted in sixths of the circle from the largest channel: pure blue gives 0 + 4,
        // so 240 degrees. With red largest and blue above green the difference is negative, and
        // floorMod turns -0.5 into 5.5, or 330 degrees.
        if (R == mx)
            H = floorMod((G - B) / d, 6.0);
        else if (G == mx)
            H = (B - R) / d + 2.0;
        else
            H = (R - G) / d + 4.0;
        H *= 60.0;
    }

    // Shares count 100000 as the whole, but hue and hueOff count 60000 to a degree; hueMod is a
    // factor and uses v.
    const double v = value / 100000.0;
    switch (kind) {
    case ColorAdjustmentKind::comp: H += 180.0; break;
    case ColorAdjustmentKind::hue: H = value / 60000.0; break;
    case ColorAdjustmentKind::hueOff: H += value / 60000.0; break;
    case ColorAdjustmentKind::hueMod: H *= v; break;
    case ColorAdjustmentKind::sat: S = v; break;
    case ColorAdjustmentKind::satOff: S += v; break;
    case ColorAdjustmentKind::satMod: S *= v; break;
    case ColorAdjustmentKind::lum: L = v; break;
    case ColorAdjustmentKind::lumOff: L += v; break;
    case ColorAdjustmentKind::lumMod: L *= v; break;
    default: break;
    }

    // Hue wraps round while saturation and lightness clamp: an offset of -60 degrees on red gives
    // 300, not 0.
    H = floorMod(H, 360.0) / 360.0;
    S = unit(S);
    L = unit(L);

    if (S == 0.0) {
        const double y = 255.0 * L;
        return {y, y, y};
    }
    // q and p are the highest and lowest channel, with L as their mean. Pure red has L 0.5 and S
    // 1, so q is 1 and p is 0.
    const double q = L < 0.5 ? L * (1.0 + S) : L + S - L * S;
    const double p = 2.0 * L - q;
    return {255.0 * hslChannel(p, q, floorMod(H + 1.0 / 3.0, 1.0)),
            255.0 * hslChannel(p, q, floorMod(H, 1.0)),
            255.0 * hslChannel(p, q, floorMod(H - 1.0 / 3.0, 1.0))};
}

} // namespace

double ColorMath::toLinear(double channel)
{
    const double t = unit(channel / 255.0);
    if (t <= 0.04045)
        return t / 12.92;
    return std::pow((t + 0.055) / 1.055, 2.4);
}

double ColorMath::relativeLuminance(const FixedColor& color)
{
    const int32_t rgb = color.rgb;
    return 0.2126 * toLinear((rgb >> 16) & 0xFF) + 0.7152 * toLinear((rgb >> 8) & 0xFF)
        + 0.0722 * toLinear(rgb & 0xFF);
}

double ColorMath::fromLinear(double linear)
{
    const double t = unit(linear);
    if (t <= 0.0031308)
        return 255.0 * 12.92 * t;
    return 255.0 * (1.055 * std::pow(t, 1.0 / 2.4) - 0.055);
}

int ColorMath::toByte(double channel)
{
    // This test must come before the conversion: clamp would pass NaN on, and converting NaN to
    // int is undefined.
    if (std::isnan(channel))
        return 0;
    return int(std::clamp(std::round(channel), 0.0, 255.0));
}

Ref<FixedColor> ColorMath::apply(const Ref<FixedColor>& color, const std::vector<ColorAdjustment>& adjustments)
{
    if (adjustments.empty())
        return color;

    Channels c{double((color->rgb >> 16) & 0xFF), double((color->rgb >> 8) & 0xFF), double(color->rgb & 0xFF)};
    double a = color->alpha;
    const auto lin = &ColorMath::toLinear;
    const auto enc = &ColorMath::fromLinear;
    auto eachChannel = [&c](auto f) {
        c.r = f(c.r);
        c.g = f(c.g);
        c.b = f(c.b);
    };

    for (const ColorAdjustment& adj : adjustments) {
        // 100000 stands for 1.0; the HSL kinds get the raw value instead, as hue needs another
        // scale.
        const double v = adj.value / 100000.0;
        switch (adj.kind) {
        // Scales the distance to white: 100000 keeps the colour and 0 gives white. Black at 50000
        // becomes 0.5 in linear light, which encodes to about 188.
        case ColorAdjustmentKind::tint:
            eachChannel([&](double x) { return enc(1.0 - (1.0 - lin(x)) * v); });
            break;
        case ColorAdjustmentKind::shade:
            eachChannel([&](double x) { return enc(lin(x) * v); });
            break;
        case ColorAdjustmentKind::inv:
            eachChannel([&](double x) { return enc(1.0 - lin(x)); });
            break;
        case ColorAdjustmentKind::gray: {
            // The weights add up to 100, so white stays 255; pure red gives 56.1.
            const double y = (22.0 * c.r + 72.0 * c.g + 6.0 * c.b) / 100.0;
            c = {y, y, y};
            break;
        }
        // Alpha may leave 0..1 between steps: 1.0 with alphaOff 50000 and then alphaMod 50000 ends
        // at 0.75, where clamping each step would give 0.5.
        case ColorAdjustmentKind::alpha: a = v; break;
        case ColorAdjustmentKind::alphaOff: a += v; break;
        case ColorAdjustmentKind::alphaMod: a *= v; break;
        case ColorAdjustmentKind::comp:
        case ColorAdjustmentKind::hue:
        case ColorAdjustmentKind::hueOff:
        case ColorAdjustmentKind::hueMod:
        case ColorAdjustmentKind::sat:
        case ColorAdjustmentKind::satOff:
        case ColorAdjustmentKind::satMod:
        case ColorAdjustmentKind::lum:
        case ColorAdjustmentKind::lumOff:
        case ColorAdjustmentKind::lumMod:
            // Each HSL step converts from RGB and back, so a hue is lost once the colour turns
            // grey: satMod 0 followed by sat 100000 gives a red hue, whatever the colour was
            // before.
            c = applyHsl(c, adj.kind, adj.value);
            break;
        case ColorAdjustmentKind::red: c.r = enc(unit(v)); break;
        case ColorAdjustmentKind::redOff: c.r = enc(lin(c.r) + v); break;
        case ColorAdjustmentKind::redMod: c.r = enc(lin(c.r) * v); break;
        case ColorAdjustmentKind::green: c.g = enc(unit(v)); break;
        case ColorAdjustmentKind::greenOff: c.g = enc(lin(c.g) + v); break;
        case ColorAdjustmentKind::greenMod: c.g = enc(lin(c.g) * v); break;
        case ColorAdjustmentKind::blue: c.b = enc(unit(v)); break;
        case ColorAdjustmentKind::blueOff: c.b = enc(lin(c.b) + v); break;
        case ColorAdjustmentKind::blueMod: c.b = enc(lin(c.b) * v); break;
        // Reads the channel as if it were already linear and encodes it; invGamma does the
        // reverse, so one undoes the other apart from floating-point error.
        case ColorAdjustmentKind::gamma:
            eachChannel([&](double x) { return enc(x / 255.0); });
            break;
        case ColorAdjustmentKind::invGamma:
            eachChannel([&](double x) { return 255.0 * lin(x); });
            break;
        case ColorAdjustmentKind::unknown:
            break;
        }
    }

    const int rgb = toByte(c.r) * 65536 + toByte(c.g) * 256 + toByte(c.b);
    return FixedColor::make(rgb, unit(a));
}

Ref<FixedColor> ColorMath::settle(const Ref<ColorValue>& color, const ThemeColors& colors, const ColorMap& map)
{
    if (color->isFixed())
        return std::static_pointer_cast<const FixedColor>(color);
    return color->as<ThemeColor>().toFixed(colors, map);
}

} // namespace pellavo::model
