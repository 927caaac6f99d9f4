// The canvas backend of draw lists.
//
// So far it holds the pure parts of painting a fill: where a gradient runs for the
// box it fills and how that becomes a Qt brush. The gradient geometry is worked out
// into a GradientPaint first, so that it can be checked without drawing.
#pragma once

#include "render/backends/gradient_paint.h"

#include <memory>
#include <optional>

class QBrush;
class QPainterPath;

namespace pellavo::model {
struct Affine;
struct Box;
class PathData;
} // namespace pellavo::model

namespace pellavo::render {

class DrawFill;

class DrawListPainter {
public:
    // The paint of a gradient fill over box, the bounds of the path being filled
    // (callers pass the empty box at the origin for a path without bounds):
    // - absent for a gradient without stops, and for any fill that is not a gradient;
    // - a PlainPaint of the colour of a gradient with exactly one stop;
    // - otherwise a shader over the fill space's box when the fill has one (else over
    //   box), the stops sorted by position (a stable sort: equal positions keep their
    //   order, a NaN position counts as 0) and clamped to 0..1, and the fill space's
    //   transform as matrix unless it is the identity.
    // A linear gradient runs through the centre of the area along (cos a, sin a), half
    // its projected extent (width·|cos a| + height·|sin a|) / 2 to each side, so the end
    // colours reach the extreme corners at any angle. A radial gradient reaches the
    // farthest corner. Lengths are at least 1e-9. Never fails.
    [[nodiscard]] static std::optional<GradientPaint> gradientPaint(const DrawFill& fill, const model::Box& box);

    // (a, b, c, d, tx, ty) as the column-major 4 × 4 matrix
    // a, b, 0, 0,  c, d, 0, 0,  0, 0, 1, 0,  tx, ty, 0, 1.
    [[nodiscard]] static ShaderMatrix shaderMatrix(const model::Affine& transform);

    // The Qt brush of a paint: a solid brush, or a linear or radial gradient brush that
    // pads its end colours, with the matrix as the brush transform. Qt keeps only one
    // stop per position, so repeated positions (hard edges) are spread to the nearest
    // distinct doubles, keeping every colour in order.
    [[nodiscard]] static QBrush brushOf(const GradientPaint& paint);

    // The Qt path with the same commands in the same order. Kept per command list
    // ("DrawListPainter.uiPath"), so one PathData always yields the same path object.
    // Never null.
    [[nodiscard]] static std::shared_ptr<const QPainterPath> uiPathOf(const model::PathData& path);
};

} // namespace pellavo::render
