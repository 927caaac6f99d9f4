// Vector outlines: an immutable list of path commands.
//
// Every outline of the model (shape outlines, freeforms, icons, arrow heads, chart
// wedges, picture clips) is a PathData in the coordinate space of whoever made it.
// A PathData is a small handle over one shared, never-changed command list: copying it
// is O(1) and shares the list, so it can travel freely between revisions, renderers and
// worker threads. Operations that change points allocate one new list.
//
// A subpath is a MoveTo and the commands up to the next MoveTo or the end.
//
// A path of very many commands mapped by a transform (a freeform of a million
// points placed on a slide) can be made mapped(): its commands are built on first
// use, on whichever thread asks, while its size, bounds and closedness are read off
// the source without building anything. A thread that must not spend the time can
// tell such a path (mappedFrom) and map the source's points itself.
#pragma once

#include "model/geometry/affine.h"
#include "model/geometry/box.h"
#include "model/geometry/path_command.h"
#include "model/geometry/vec2.h"

#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace pellavo::model {

using PathCommands = std::vector<PathCommandRef>;

struct PathMapping;

class PathData {
public:
    // The empty path.
    PathData() = default;
    explicit PathData(PathCommands commands);
    PathData(std::initializer_list<PathCommandRef> commands) : PathData(PathCommands(commands)) {}

    // source with every point mapped by m, as source.transform(m) would give it,
    // built on first use of its commands (thread-safe).
    [[nodiscard]] static PathData mapped(PathData source, const Affine& m);
    // What a mapped path is made of, whether built yet or not; null for any other.
    [[nodiscard]] const PathMapping* mappedFrom() const;

    // Builds a mapped path's commands when they are not built yet.
    [[nodiscard]] const PathCommands& commands() const;
    // The shared command list itself, for caches keyed by its identity; null for the
    // empty path.
    [[nodiscard]] const std::shared_ptr<const PathCommands>& sharedCommands() const;
    [[nodiscard]] size_t size() const;
    [[nodiscard]] bool empty() const { return size() == 0; }

    // MoveTo(x, y), LineTo right, LineTo down, LineTo left, ClosePath.
    [[nodiscard]] static PathData rect(double x, double y, double width, double height);
    [[nodiscard]] static PathData fromBox(const Box& box);
    // MoveTo(x1, y1), LineTo(x2, y2); open.
    [[nodiscard]] static PathData line(double x1, double y1, double x2, double y2);
    // MoveTo the first point, LineTo each later one, ClosePath. Callers pass at least one
    // point; an empty list gives the empty path rather than reading past the end.
    [[nodiscard]] static PathData polygon(std::span<const Vec2> points);
    [[nodiscard]] static PathData polygon(std::initializer_list<Vec2> points)
    {
        return polygon(std::span<const Vec2>(points.begin(), points.size()));
    }
    // Pie wedge (innerRadius <= 0), ring segment, or for a sweep of 359.999 degrees and
    // more the full circle (and the inner circle drawn the other way round). Angles in
    // degrees on a y-down page: 0 along +x, positive towards +y.
    [[nodiscard]] static PathData sector(Vec2 center, double innerRadius, double outerRadius,
                                         double startDegrees, double sweepDegrees);

    // Every point mapped by m, same commands in the same order.
    [[nodiscard]] PathData transform(const Affine& m) const;
    // Every coordinate rounded to the nearest integer, halves away from zero (the values
    // stay doubles, so NaN and infinity pass through).
    [[nodiscard]] PathData rounded() const;
    // Every MoveTo is followed by a ClosePath before the next MoveTo and before the end.
    // A path without MoveTo (the empty one included) counts as closed.
    [[nodiscard]] bool isClosed() const;
    // The tight box of the drawn geometry (curve extrema, not control points); absent
    // when the path has no point.
    [[nodiscard]] std::optional<Box> bounds() const;
    // The points of the cubic p0..p3 where x, then y, has a derivative root strictly
    // inside (0, 1), in that order.
    [[nodiscard]] static std::vector<Vec2> curveExtrema(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3);

    // Same length and pairwise equal commands. Two handles on the same list are equal
    // without looking at the commands.
    [[nodiscard]] bool operator==(const PathData& other) const;
    [[nodiscard]] size_t hash() const;
    // The commands' text forms joined with single spaces.
    [[nodiscard]] QString toString() const;

private:
    struct Lazy;
    std::shared_ptr<const PathCommands> m_commands;
    std::shared_ptr<Lazy> m_lazy; // a mapped path's source and built commands
};

struct PathMapping {
    PathData source;
    Affine transform;
};

// The arc appender: appends to commands an optional MoveTo to the arc start and then
// max(1, ceil(|sweep| / 90)) cubic segments approximating the circular arc of the
// given radius about center, from startDegrees over sweepDegrees (y-down: 0 along +x,
// positive towards +y). Non-finite input propagates into the points. A non-finite
// sweep gives one segment; the segment count is capped at kMaxArcSegments so that a
// huge sweep cannot exhaust memory.
void appendArc(PathCommands& commands, Vec2 center, bool withMove, double radius,
               double startDegrees, double sweepDegrees);
inline constexpr int kMaxArcSegments = 4096;

} // namespace pellavo::model
