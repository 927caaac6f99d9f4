// The paint a canvas gets for a gradient fill, worked out from the fill and the box
// being filled, before any platform type is involved.
//
// A gradient becomes either one plain colour (a single stop) or a shader: the
// colours and their positions in ascending order, the line or circle they are laid
// along, and optionally a matrix that carries the whole shader (the fill space's
// transform). Beyond the first and last position the end colours continue (clamp).
#pragma once

#include "model/geometry/vec2.h"

#include <array>
#include <cstdint>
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

using GradientPaint = std::variant<PlainPaint, LinearShader, RadialShader>;

} // namespace pellavo::render
