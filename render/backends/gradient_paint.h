// The paint a canvas gets for a gradient fill, worked out from the fill and the box
// being filled, before any platform type is involved.
//
// A gradient becomes either one plain colour (a single stop) or a shader: the
// colours and their positions in ascending order, the line or circle they are laid
// along, and optionally a matrix that carries the whole shader (the fill space's
// transform). Beyond the first and last position the end colours continue (clamp).
#pragma once

#include "model/geometry/box.h"
#include "model/geometry/vec2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo::render {

// A 4 × 4 matrix, column-major.
using ShaderMatrix = std::array<double, 16>;

// The colour ramp shared by both shader kinds.
struct GradientRamp {
    std::vector<uint32_t> colors;   // ARGB, in position order
    std::vector<double> positions;  // one per colour, ascending, each in 0..1; repeats are hard edges
    std::optional<ShaderMatrix> matrix; // absent: the identity

    bool operator==(const GradientRamp&) const = default;
};

struct PlainPaint {
    uint32_t argb = 0;

    bool operator==(const PlainPaint&) const = default;
};

// Position 0 at from, position 1 at to.
struct LinearShader {
    model::Vec2 from{};
    model::Vec2 to{};
    GradientRamp ramp{};

    bool operator==(const LinearShader&) const = default;
};

// Position 0 at the centre, position 1 on the circle of the radius; no separate
// focal point.
struct RadialShader {
    model::Vec2 center{};
    double radius = 0;
    GradientRamp ramp{};

    bool operator==(const RadialShader&) const = default;
};

// Nested ellipses around the centre: position 1 on the ellipse of half axes
// radiusX and radiusY, every inner one with both half axes shortened by the same
// length, position 0 where the shorter one reaches zero.
struct EllipticalShader {
    model::Vec2 center{};
    double radiusX = 0;
    double radiusY = 0;
    GradientRamp ramp{};
    model::Box box{}; // the box laid out in, which the paint covers besides the ellipses

    bool operator==(const EllipticalShader&) const = default;
};

using GradientPaint = std::variant<PlainPaint, LinearShader, RadialShader, EllipticalShader>;

// The position of a point at `offset` from an elliptical shader's centre: 1 on and
// beyond the outer ellipse, 0 on the core, found by halving the shortening.
[[nodiscard]] inline double ellipticalPosition(model::Vec2 offset, double radiusX, double radiusY)
{
    const double shortest = std::min(radiusX, radiusY);
    if (!(shortest > 0))
        return 1;
    const auto outside = [&](double by) {
        const double a = radiusX - by;
        const double b = radiusY - by;
        // Shortened to nothing across, the ellipse is a line along the other axis.
        if (b <= 0)
            return offset.y != 0 || std::abs(offset.x) > std::max(a, 0.0);
        if (a <= 0)
            return offset.x != 0 || std::abs(offset.y) > b;
        return (offset.x * offset.x) / (a * a) + (offset.y * offset.y) / (b * b) > 1;
    };
    if (outside(0))
        return 1;
    if (!outside(shortest))
        return 0;
    double inside = 0;
    double beyond = shortest;
    for (int i = 0; i < 24; ++i) {
        const double mid = (inside + beyond) / 2;
        (outside(mid) ? beyond : inside) = mid;
    }
    return std::clamp(1 - (inside + beyond) / 2 / shortest, 0.0, 1.0);
}

// The elliptical shader of ramp over box, centred at the fractions (centerX,
// centerY) of it: the outer ellipse's half axes are √2/2 of the box's sides. A run
// of one colour at the ramp's outer end is the border of a file's ellipsoid
// gradient: the ellipses shrink with it, its colour filling what lies beyond, and
// the rest of the ramp spreads over what is left. (With circles that is the same
// as the run lying along the ramp; with ellipses shortened by one length it is
// not: the line of the centre colour shrinks too.)
[[nodiscard]] inline EllipticalShader ellipticalShaderOver(GradientRamp ramp, const model::Box& box, double centerX,
                                                           double centerY)
{
    double extent = 1;
    if (ramp.colors.size() > 1) {
        size_t run = ramp.colors.size() - 1;
        while (run > 0 && ramp.colors[run - 1] == ramp.colors.back())
            --run;
        if (run > 0 && ramp.positions[run] > 0 && ramp.positions[run] < 1) {
            extent = ramp.positions[run];
            ramp.colors.resize(run + 1);
            ramp.positions.resize(run + 1);
            for (double& position : ramp.positions)
                position = std::min(position / extent, 1.0);
        }
    }
    constexpr double kShortest = 1e-9;
    const model::Vec2 center{box.x + box.width * centerX, box.y + box.height * centerY};
    return EllipticalShader{center, std::max(box.width * extent * std::numbers::sqrt2 / 2, kShortest),
                            std::max(box.height * extent * std::numbers::sqrt2 / 2, kShortest), std::move(ramp), box};
}

// The colour of a ramp at a position, each channel straight between its two
// neighbouring stops; the end colours continue beyond.
[[nodiscard]] inline uint32_t rampColorAt(const GradientRamp& ramp, double position)
{
    if (ramp.colors.empty())
        return 0;
    if (position <= ramp.positions.front())
        return ramp.colors.front();
    for (size_t i = 1; i < ramp.colors.size(); ++i) {
        if (position > ramp.positions[i])
            continue;
        const double span = ramp.positions[i] - ramp.positions[i - 1];
        const double t = span > 0 ? (position - ramp.positions[i - 1]) / span : 1;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const double a = (ramp.colors[i - 1] >> shift) & 0xFF;
            const double b = (ramp.colors[i] >> shift) & 0xFF;
            out |= uint32_t(std::lround(a + (b - a) * t)) << shift;
        }
        return out;
    }
    return ramp.colors.back();
}

} // namespace pellavo::render
