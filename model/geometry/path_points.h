// A path seen as editable points: the model behind point editing.
//
// PathPoints presents a PathData as vertices with their Bezier handles and performs
// each point edit as a pure function from one path to the next. None keeps state,
// none changes its input, and an edit that cannot apply (an index out of range, a
// non-finite point, a handle that does not exist) returns the very same PathData.
//
// The one idea to keep in mind: a subpath that returns to its start by a segment
// ending within 0.5 units of the start point, followed by a close, is one ring. That
// last segment's end is not a vertex of its own but the "closing twin" of the
// subpath's first vertex: it has no PathVertex, and moving the start moves it along.
#pragma once

#include "model/geometry/path_data.h"
#include "model/geometry/vec2.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {

// One editable point: the end point of a command with the handles around it.
struct PathVertex {
    int index = 0; // the command whose end point this is
    Vec2 point;
    // control2 of the command when it is a CubicTo; for the first vertex of a ring,
    // control2 of its closing twin when that is a CubicTo.
    std::optional<Vec2> incoming;
    // control1 of the next command when that is a CubicTo.
    std::optional<Vec2> outgoing;
    // For a MoveTo vertex: the index of its closing twin.
    std::optional<int> closingIndex;

    bool operator==(const PathVertex&) const = default;
};

enum class CurveHandle : uint8_t { incoming, outgoing };

// "CurveHandle.incoming"
[[nodiscard]] QString toString(CurveHandle handle);

// A place on a segment: the command drawing it and the parameter along it.
struct SegmentHit {
    int index = 0;
    double t = 0; // in [0, 1]

    bool operator==(const SegmentHit&) const = default;
};

class PathPoints {
public:
    PathPoints() = delete;

    // Per command, the index of the last MoveTo at or before it (0 before the first).
    [[nodiscard]] static std::vector<int> subpathStarts(const PathCommands& commands);
    // Whether command i is the closing twin of its subpath's start: followed by a
    // ClosePath, not a MoveTo, and ending within (strictly) 0.5 of the start point.
    [[nodiscard]] static bool isClosingDuplicate(const PathCommands& commands, int i);
    // The vertices in command order; closes and closing twins have none.
    [[nodiscard]] static std::vector<PathVertex> fromPath(const PathData& path);

    // The vertex of command i moved to point: its own control2 and the next cubic's
    // control1 move by the same offset, and a ring's start drags its twin.
    [[nodiscard]] static PathData moveVertex(const PathData& path, int i, Vec2 point);
    // One handle of the vertex of command i moved to point; the opposite handle stays.
    [[nodiscard]] static PathData moveControl(const PathData& path, int i, CurveHandle handle, Vec2 point);
    // Where the segment drawn by command i starts; a close answers the start of the
    // subpath it closed. Absent when nothing before i has an end point.
    [[nodiscard]] static std::optional<Vec2> previousEnd(const PathCommands& commands, int i);
    // The segment nearest to point within tolerance, sampled at 33 parameters per
    // segment (multiples of 1/32); earlier samples win ties. A close shorter than 0.5
    // is no segment.
    [[nodiscard]] static std::optional<SegmentHit> hitSegment(const PathData& path, Vec2 point, double tolerance);
    // A new vertex at the hit: a line is split by a LineTo before it, a cubic by de
    // Casteljau into two cubics, a close gets a LineTo before it. The new vertex takes
    // index hit.index.
    [[nodiscard]] static PathData insertPoint(const PathData& path, SegmentHit hit);
    // The path without the vertex of command i; absent when that is refused: a closed
    // subpath keeps at least three vertices, an open one at least two.
    [[nodiscard]] static std::optional<PathData> deleteVertex(const PathData& path, int i);
    // How many vertices share the subpath of command i.
    [[nodiscard]] static int subpathVertexCount(const PathData& path, int i);
};

} // namespace pellavo::model
