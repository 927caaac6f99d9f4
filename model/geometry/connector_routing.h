// Routes of elbow connectors.
//
// An elbow connector runs between two ends in axis-parallel segments: it leaves its
// start along the start site's outward direction, reaches its end against the end
// site's outward direction (so from outside the attached object), and never passes
// through the boxes of the attached objects. The router does no grid search: it
// scores a fixed, small set of candidate shapes (straight, one and two bends,
// channels beside and between the objects) and keeps the cheapest valid one, each
// bend costing as much as 10^7 units of length, ties going to the candidate
// considered first. Coordinates are in the caller's space and unit (the program
// routes in EMU in the connector's parent space); the constants (a 24-unit stub out
// of each site, 24 units of clearance for outer channels) are in that unit.
#pragma once

#include "model/geometry/box.h"
#include "model/geometry/vec2.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::model {

// One end of a route: where it is, the outward direction of its connection site
// (absent: any direction will do) and the object to keep out of (given only
// together with a direction).
struct RouteEnd {
    Vec2 point;
    std::optional<Vec2> direction = std::nullopt;
    std::optional<Box> box = std::nullopt;

    bool operator==(const RouteEnd&) const = default;
    [[nodiscard]] size_t hash() const;
    // "RouteEnd(Vec2(0.0, 0.0), Vec2(1.0, 0.0), Box(...))"; "nenhuma" for an absent part.
    [[nodiscard]] QString toString() const;
};

// A route: at least two points, consecutive ones joined by axis-parallel segments
// (the fallback route may hold a diagonal between ends given without direction).
struct ConnectorPath {
    std::vector<Vec2> points;

    bool operator==(const ConnectorPath&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ConnectorPath(Vec2(0.0, 0.0), Vec2(500.0, 0.0), ...)"
    [[nodiscard]] QString toString() const;
};

namespace ConnectorRouting {

// The cheapest valid route of at most 14 candidates, each simplified and checked in
// time linear in its at most six points. Never fails: without a valid candidate it
// returns a fallback route through the middle between the two stubs.
[[nodiscard]] ConnectorPath route(const RouteEnd& start, const RouteEnd& end);

} // namespace ConnectorRouting

} // namespace pellavo::model
