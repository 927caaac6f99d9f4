// The handles of a selection frame.
#pragma once

#include "model/geometry/object_frame.h"
#include "model/geometry/vec2.h"

#include <QString>

#include <cstdint>
#include <utility>

namespace pellavo::engine {

// Order fixed. The first nine stand on the unrotated box at integer offsets (dx, dy):
// −1 the left or top edge, 0 the middle, 1 the right or bottom edge. rotate shares
// top's offsets and stands a fixed view distance beyond it. The three line handles
// are a connector's start, end and elbow middle; they have no offsets.
enum class FrameHandle : uint8_t {
    topLeft,
    top,
    topRight,
    right,
    bottomRight,
    bottom,
    bottomLeft,
    left,
    rotate,
    lineStart,
    lineEnd,
    lineMiddle,
};

[[nodiscard]] QString frameHandleName(FrameHandle handle); // "bottomRight"

// (dx, dy); (0, 0) for the line handles.
[[nodiscard]] std::pair<int, int> handleOffsets(FrameHandle handle);
// One of the eight resize handles on the box.
[[nodiscard]] bool isBoxHandle(FrameHandle handle);

// ObjectFrame::pointAt at the handle's offsets.
[[nodiscard]] model::Vec2 handlePoint(const model::ObjectFrame& frame, FrameHandle handle);

} // namespace pellavo::engine
