/*
 * Reduces resolved styling to plain paint values: one ARGB colour, dash lengths in points and a
 * complete stroke. strokeOf joins the other conversions and gives up as soon as the line turns out
 * to have nothing to show, so a stroke it returns has a colour with some alpha.
 */
#include "render/drawlist/paints.h"

#include "model/style/color.h"

#include <algorithm>
#include <cmath>

namespace pellavo::render {

using namespace pellavo::model;

namespace {

std::optional<uint32_t> fixedArgb(const Ref<ColorValue>& color, double opacity)
{
    // A colour that still depends on something else has no ARGB here, so the caller gets none
    // rather than a substitute.
    if (!color || !color->isFixed())
        return std::nullopt;
    return color->as<FixedColor>().toArgb(opacity);
}

// Multiples of the line width: dash, gap, dash, gap ...
std::vector<double> presetPattern(DashPreset preset)
{
    switch (preset) {
    case DashPreset::solid: return {};
    case DashPreset::dash: return {4, 3};
    case DashPreset::dot: return {1, 3};
    case DashPreset::longDash: return {8, 3};
    case DashPreset::dashDot: return {4, 3, 1, 3};
    case DashPreset::longDashDot: return {8, 3, 1, 3};
    case DashPreset::longDashDotDot: return {8, 3, 1, 3, 1, 3};
    case DashPreset::sysDash: return {3, 1};
    case DashPreset::sysDot: return {1, 1};
    case DashPreset::sysDashDot: return {3, 1, 1, 1};
    case DashPreset::sysDashDotDot: return {3, 1, 1, 1, 1, 1};
    }
    // Reached only by a value outside the enumeration; the empty pattern makes it a solid line.
    return {};
}

DrawCap capOf(LineCap cap)
{
    switch (cap) {
    case LineCap::flat: return DrawCap::butt;
    case LineCap::round: return DrawCap::round;
    case LineCap::square: return DrawCap::square;
    }
    return DrawCap::butt;
}

DrawJoin joinOf(LineJoin join)
{
    switch (join) {
    case LineJoin::miter: return DrawJoin::miter;
    case LineJoin::round: return DrawJoin::round;
    case LineJoin::bevel: return DrawJoin::bevel;
    }
    return DrawJoin::round;
}

} // namespace

std::optional<uint32_t> Paints::argbOf(const Ref<Fill>& fill, double opacity)
{
    if (!fill)
        return std::nullopt;
    if (fill->is<ColorFill>())
        return fixedArgb(fill->as<ColorFill>().color, opacity);
    if (fill->is<GradientFill>()) {
        const auto& stops = fill->as<GradientFill>().stops;
        // front() on an empty list is undefined, so this test has to come first.
        if (stops.empty())
            return std::nullopt;
        return fixedArgb(stops.front().color, opacity);
    }
    return std::nullopt;
}

std::optional<std::vector<double>> Paints::dashPattern(const Dash& dash, double width)
{
    // Written as a negation so that NaN, for which every comparison is false, also falls back to
    // 1.
    if (!(std::isfinite(width) && width > 0))
        width = 1;
    std::vector<double> pattern;
    if (!dash.preset) {
        const auto& segments = dash.segments;
        // A pattern needs at least one dash and one gap; with less the line is solid.
        if (!segments || segments->size() < 2)
            return std::nullopt;
        bool anyPositive = false;
        pattern.reserve(segments->size());
        for (int32_t entry : *segments) {
            const double length = std::max<double>(entry, 0) / 100000.0 * width;
            anyPositive = anyPositive || length > 0;
            pattern.push_back(length);
        }
        // With every length 0 the pattern would never advance along the line, so it counts as
        // solid.
        if (!anyPositive)
            return std::nullopt;
        return pattern;
    }
    // A preset takes precedence: custom segments are read only when there is none.
    pattern = presetPattern(*dash.preset);
    if (pattern.empty())
        return std::nullopt;
    for (double& length : pattern)
        length *= width;
    return pattern;
}

std::optional<DrawStroke> Paints::strokeOf(const ResolvedAppearance& appearance)
{
    if (!appearance.lineFill || appearance.lineFill->is<NoFill>())
        return std::nullopt;
    const std::optional<uint32_t> argb = argbOf(appearance.lineFill, appearance.opacity);
    // The alpha is the top byte: 0x00FF0000 is a red with alpha 0 and gives no stroke.
    if (!argb || (*argb >> 24) == 0)
        return std::nullopt;
    // The factor is 1 / 12700, so a lineWidth of 12700 becomes 1 point and 38100 becomes 3.
    const double width = double(appearance.lineWidth) * 7.874015748031496e-5;
    return DrawStroke{width,
                      *argb,
                      dashPattern(appearance.dash, width),
                      capOf(appearance.cap),
                      joinOf(appearance.join),
                      appearance.strokeAlign == StrokeAlign::inside ? DrawStrokeAlign::inside
                                                                    : DrawStrokeAlign::center};
}

} // namespace pellavo::render
