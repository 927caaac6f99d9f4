// Freeforms: strokes and edited paths turned into a frame and a plain path.
//
// A freeform is drawn as a stroke of pointer positions or reshaped point by point.
// FreeformShape turns a raw point list into a clean path (a polyline or a smooth
// curve) and any path into a frame with whole-unit origin and size plus a
// PathGeometry in whole units relative to that frame. fitInto refits an edited path
// into an existing frame so that a rotated or flipped shape keeps its place while its
// outline changes. Everything is a pure computation; failures are absent results.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/object_frame.h"
#include "model/geometry/path_data.h"
#include "model/geometry/vec2.h"
#include "model/shapes/shape_geometry.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pellavo::model {

struct FreeformShape {
    ObjectFrame frame;
    Ref<PathGeometry> geometry; // never null in a produced value

    // The finite points, each kept only when more than 0.5 away from the last kept one.
    [[nodiscard]] static std::vector<Vec2> cleanPoints(std::span<const Vec2> points);
    // MoveTo the first point, LineTo the others, ClosePath when closed. Empty for no points.
    [[nodiscard]] static PathData polyline(std::span<const Vec2> points, bool closed);
    // The uniform Catmull-Rom curve through the points as cubics (indices clamped at
    // the ends of an open path, wrapped around a closed one). Empty for no points.
    [[nodiscard]] static PathData smoothPath(std::span<const Vec2> points, bool closed);
    // A shape from a stroke: absent when fewer than two points survive cleaning. A
    // closed freeform is filled, an open one is not.
    [[nodiscard]] static std::optional<FreeformShape> fromPoints(std::span<const Vec2> points, bool closed,
                                                                 bool smooth);
    // A shape around the path's bounds (floored origin, ceiled size, at least 1 × 1)
    // with the path moved into it and rounded; absent without finite bounds.
    [[nodiscard]] static std::optional<FreeformShape> fromPath(const PathData& path, bool filled);
    // The new frame and geometry of a shape at frame whose path, in frame's local
    // unrotated and unflipped coordinates, became path. Rotation and flips stay; the
    // box moves so that the outline stays where it is drawn on the slide.
    [[nodiscard]] static std::optional<std::pair<ObjectFrame, Ref<PathGeometry>>>
    fitInto(const ObjectFrame& frame, const PathData& path, bool filled);
};

} // namespace pellavo::model
