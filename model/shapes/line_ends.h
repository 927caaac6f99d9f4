// Arrow heads at the ends of open lines, as geometry.
//
// The draw-list builder asks for the heads of a stroked open path and for the path to
// stroke in their place: under a pointed head (triangle, stealth) the line is pulled
// back so that its butt end does not poke out of the tip. Everything here is plain
// geometry in the unit of the path (page points when the builder calls); turning a
// head into a draw operation (a fill of the stroke colour, or for the open arrow a
// stroke of the line's width, colour and cap) is the builder's part.
#pragma once

#include "model/geometry/path_data.h"
#include "model/geometry/vec2.h"
#include "model/style/arrow_head.h"

#include <optional>
#include <vector>

namespace pellavo::model {

// The narrowest line width the heads are sized for (0.7 mm in points), so that the
// heads of hairlines stay visible.
inline constexpr double kMinArrowLineWidth = 1.984251968503937;

// Multiples of the effective line width: small 2, medium 3, large 5.
[[nodiscard]] double arrowSizeFactor(ArrowSize size);

// Where a line ends: the tip, the point that gives the line's direction there, and
// the index of the command to move when pulling the line back (-1: none, the line
// reaches the tip along a curve).
struct LineTip {
    Vec2 tip;
    Vec2 reference;
    int pullBackIndex = -1;

    bool operator==(const LineTip&) const = default;
};

// The tip at the first MoveTo of the commands, aimed along the first point of the
// same subpath farther than 1e-9 from it; none when the commands do not begin with a
// MoveTo or the subpath has no such point.
[[nodiscard]] std::optional<LineTip> lineStartTip(const PathCommands& commands);
// The tip at the last LineTo or CubicTo (trailing closes skipped), aimed along a
// curve's own control points first, then back along earlier end points up to the
// subpath's MoveTo; none when there is no such tip or reference.
[[nodiscard]] std::optional<LineTip> lineEndTip(const PathCommands& commands);

// One head's outline. Closed heads (triangle, stealth, diamond, oval) are filled with
// the line's colour and not stroked; the open arrow is stroked, unfilled.
struct ArrowHeadShape {
    ArrowType type = ArrowType::none;
    PathData path;
    bool filled = true;

    bool operator==(const ArrowHeadShape&) const = default;
};

// The head with its tip at `tip`, pointing along the unit `direction`, `length`
// along the line and `width` across it. The empty path for ArrowType::none.
[[nodiscard]] ArrowHeadShape arrowHeadShape(ArrowType type, Vec2 tip, Vec2 direction, double length, double width);

struct LineEndGeometry {
    std::vector<ArrowHeadShape> heads; // start head first
    PathData path;                     // the line to stroke
};

// The heads of an open line stroked `strokeWidth` wide (at least kMinArrowLineWidth
// counts) and the line pulled back under pointed heads; the start end is done first
// and the end end measured on the result. The path comes back as the very same
// handle when nothing was pulled back.
[[nodiscard]] LineEndGeometry lineEndGeometry(const PathData& path, double strokeWidth, const ArrowHead& start,
                                              const ArrowHead& end);

} // namespace pellavo::model
