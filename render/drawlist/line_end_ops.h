// Arrow heads at the ends of a stroked open line, as draw operations.
//
// The geometry (tips, pull-back, head outlines) is the model's; this turns the heads
// into paths the backends draw: closed heads filled with the line's colour, the open
// arrow stroked like the line.
#pragma once

#include "model/geometry/path_data.h"
#include "model/geometry/vec2.h"
#include "model/style/arrow_head.h"
#include "render/drawlist/draw_path.h"

#include <utility>
#include <vector>

namespace pellavo::render {

// The heads of `path` (start head first) and the path to stroke in its place, pulled
// back under pointed heads. The caller passes the start head only for the first path
// of an outline and the end head only for the last.
[[nodiscard]] std::pair<std::vector<model::Ref<DrawPath>>, model::PathData>
addLineEnds(const model::PathData& path, const DrawStroke& stroke, const model::ArrowHead& start,
            const model::ArrowHead& end, const QString& ownerId);

// One head with its tip at `tip` pointing along the unit `direction`.
[[nodiscard]] model::Ref<DrawPath> arrowHeadOp(model::ArrowType type, model::Vec2 tip, model::Vec2 direction,
                                               const DrawStroke& stroke, const QString& ownerId, double length,
                                               double width);

} // namespace pellavo::render
