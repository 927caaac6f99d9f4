/*
 * Turns two connector ends into a frame and an adjust value. elbowPlacement asks
 * ConnectorRouting::route for a path, reads from it the first axis and the position of the middle
 * segment, and lets elbowFrame build the box. The router in turn uses segmentCrossesBox,
 * axisDirection and dot from here, so changing those changes the routes too.
 */
#include "model/geometry/elbow_placement.h"

#include "model/geometry/connector_routing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace pellavo::model {

namespace {

// The first segment runs horizontally (ties count as horizontal). Zero differences
// are taken as +0 so that a -0 never decides anything.
bool horizontalOf(Vec2 d)
{
    const double dx = d.x == 0 ? 0.0 : d.x;
    const double dy = d.y == 0 ? 0.0 : d.y;
    return std::fabs(dx) >= std::fabs(dy);
}

} // namespace

ElbowPlacement elbowPlacement(Vec2 start, Vec2 end, std::optional<Box> startBox, std::optional<Box> endBox,
                              std::optional<Vec2> startDirection, std::optional<Vec2> endDirection)
{
    const RouteEnd from{start, startDirection, startDirection ? startBox : std::nullopt};
    const RouteEnd to{end, endDirection, endDirection ? endBox : std::nullopt};
    const std::vector<Vec2> route = dropNearPoints(ConnectorRouting::route(from, to).points);

    bool horizontalFirst;
    // A given start direction decides before the route does. Without one the first segment is
    // used, unless coinciding ends left a single point and route[1] does not exist.
    if (startDirection)
        horizontalFirst = std::fabs(startDirection->x) >= std::fabs(startDirection->y);
    else if (route.size() < 2)
        horizontalFirst = horizontalOf(end - start);
    else
        horizontalFirst = horizontalOf(route[1] - route[0]);

    double middle;
    // route[1] is the first bend, so its coordinate along the first axis is where the middle
    // segment lies. A straight route has no bend and takes the halfway point.
    if (route.size() > 2)
        middle = horizontalFirst ? route[1].x : route[1].y;
    else
        middle = horizontalFirst ? (start.x + end.x) / 2 : (start.y + end.y) / 2;

    const double span = horizontalFirst ? end.x - start.x : end.y - start.y;
    int64_t adjust = 50000;
    // A span near 0 cannot be divided by, so adjust stays at 50000. Otherwise start 0, end 200 and
    // middle 50 give 25000, while a channel at -24 gives -12000: values outside 0 to 100000 are
    // normal.
    if (std::fabs(span) >= 1e-6) {
        const double origin = horizontalFirst ? start.x : start.y;
        adjust = int64_t(std::round((middle - origin) / span * 100000));
    }
    return {elbowFrame(start, end, horizontalFirst), adjust};
}

ObjectFrame elbowFrame(Vec2 start, Vec2 end, bool horizontalFirst)
{
    if (horizontalFirst)
        return ObjectFrame::between(start, end);
    // The extents are swapped because the frame is turned by 90 degrees: from (0, 0) to (100, 40)
    // the unrotated box is 40 wide and 100 high around (50, 20).
    const double width = std::fabs(end.y - start.y);
    const double height = std::fabs(end.x - start.x);
    const Vec2 centre = (start + end) * 0.5;
    ObjectFrame best;
    double bestDistance = 0;
    bool first = true;
    constexpr std::array<std::pair<bool, bool>, 4> flips{{{false, false}, {false, true}, {true, false}, {true, true}}};
    for (const auto& [flipH, flipV] : flips) {
        const ObjectFrame candidate{centre.x - width / 2, centre.y - height / 2, width, height, 90, flipH, flipV};
        const auto [a, b] = candidate.lineEnds();
        const double distance = a.distanceTo(start) + b.distanceTo(end);
        // The strict comparison lets the earlier flip pair win a tie.
        if (first || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
            first = false;
        }
    }
    return best;
}

std::vector<Vec2> dropNearPoints(const std::vector<Vec2>& points)
{
    std::vector<Vec2> kept;
    kept.reserve(points.size());
    for (const Vec2 p : points) {
        if (kept.empty() || p.distanceTo(kept.back()) > 1e-6)
            kept.push_back(p);
    }
    return kept;
}

bool segmentCrossesBox(Vec2 a, Vec2 b, const Box& box)
{
    // Segments with differing x are taken as horizontal and judged by a.y alone; the rest,
    // including single points, as vertical.
    if (std::fabs(a.x - b.x) >= 1e-9) {
        return box.y < a.y && a.y < box.y + box.height && std::max(a.x, b.x) > box.x
            && std::min(a.x, b.x) < box.x + box.width;
    }
    return box.x < a.x && a.x < box.x + box.width && std::max(a.y, b.y) > box.y
        && std::min(a.y, b.y) < box.y + box.height;
}

Vec2 axisDirection(Vec2 v)
{
    if (std::fabs(v.x) >= std::fabs(v.y))
        return {v.x >= 0 ? 1.0 : -1.0, 0};
    return {0, v.y >= 0 ? 1.0 : -1.0};
}

} // namespace pellavo::model
