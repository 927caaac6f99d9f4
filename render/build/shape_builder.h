// Shapes: an outline's fills and strokes (with arrow heads on open lines), then the
// shape's text; a shadow wraps the shape's own ops in one group.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/affine.h"
#include "model/geometry/box.h"
#include "model/shapes/shape_outline.h"
#include "model/text/text_enums.h"
#include "render/drawlist/draw_op.h"
#include "render/drawlist/draw_text.h"

#include <optional>
#include <vector>

namespace pellavo::render {

struct ObjectBuild;

class ShapeBuilder {
public:
    static void build(ObjectBuild& build);

    // Fill and stroke ops of an outline in the object's local points, mapped to slide
    // points. Every fill comes before any stroke; a single path that is both filled
    // and stroked is one op.
    [[nodiscard]] static std::vector<DrawOpRef> outlineOps(const ObjectBuild& build,
                                                           const model::ShapeOutline& outline);

    // The object's text laid out in `textBox` (local points); none without a body,
    // for an empty placeholder (its prompt is not drawn) or when nothing is laid out.
    [[nodiscard]] static model::Ref<DrawText> textOf(const ObjectBuild& build, const model::Box& textBox);

    // The turn of vertical text inside its box: rotated90 and eastAsian map (x, y) to
    // (width − y, x), rotated270 to (y, height − x); none for horizontal text.
    [[nodiscard]] static std::optional<model::Affine> verticalTextTransform(model::TextVertical vertical,
                                                                            double width, double height);
};

} // namespace pellavo::render
