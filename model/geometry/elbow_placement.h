// Turning a routed elbow connector into its stored form, and the small tests the
// router makes on candidate routes.
//
// An elbow connector is stored as an ObjectFrame whose box runs from its start to its
// end (flips and a rotation of 0 or 90 degrees say which corner is which) plus one
// adjust value placing the middle segment, in 1/100000 of the box along its first
// direction (50000: halfway).
#pragma once

#include "model/geometry/box.h"
#include "model/geometry/object_frame.h"
#include "model/geometry/vec2.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {

struct ElbowPlacement {
    ObjectFrame frame;
    int64_t adjust = 50000;

    bool operator==(const ElbowPlacement&) const = default;
};

// Routes start to end (an obstacle box counts only together with its end's
// direction) and places the result: the frame from start to end, horizontal first
// or quarter-turned, and the adjust value of the middle segment.
[[nodiscard]] ElbowPlacement elbowPlacement(Vec2 start, Vec2 end, std::optional<Box> startBox,
                                            std::optional<Box> endBox, std::optional<Vec2> startDirection,
                                            std::optional<Vec2> endDirection);

// The frame of an elbow connector from start to end. Horizontal first: the box
// spanned by the two points with flips. Otherwise a frame turned by 90 degrees
// about the midpoint, with the flips whose line ends land nearest the two points.
[[nodiscard]] ObjectFrame elbowFrame(Vec2 start, Vec2 end, bool horizontalFirst);

// The first point, then every point lying more than 1e-6 from the last one taken.
[[nodiscard]] std::vector<Vec2> dropNearPoints(const std::vector<Vec2>& points);

// Whether the axis-parallel segment a-b passes through the inside of the box;
// running along an edge or stopping at it is not crossing.
[[nodiscard]] bool segmentCrossesBox(Vec2 a, Vec2 b, const Box& box);

[[nodiscard]] inline double dot(Vec2 a, Vec2 b)
{
    return a.x * b.x + a.y * b.y;
}

// The unit vector along the dominant axis: (±1, 0) when |x| ≥ |y| (0 counts as
// positive), else (0, ±1). A NaN component counts as negative, and a NaN comparison
// chooses the vertical axis.
[[nodiscard]] Vec2 axisDirection(Vec2 v);

} // namespace pellavo::model
