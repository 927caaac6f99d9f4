// A geometry evaluated at a size.
//
// Every kind of shape geometry (preset, DrawingML custom, ODF enhanced, plain path)
// ends up as a ShapeOutline: the paths to fill and stroke (moves, lines, cubics and
// closes only: arcs and quadratics are already cubics), the box the text goes in,
// and the connection sites a connector end may name by index. Outlines are plain
// immutable values in the shape's local coordinates (origin at the top left of its
// box, y down).
#pragma once

#include "model/geometry/box.h"
#include "model/geometry/path_data.h"
#include "model/geometry/vec2.h"
#include "model/shapes/path_fill_mode.h"

#include <QString>

#include <vector>

namespace pellavo::model {

// Where a connector may attach, and the direction in which it leaves.
struct ConnectionSite {
    Vec2 position;
    double angle = 0; // degrees: 0 points right, 90 down

    bool operator==(const ConnectionSite&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ConnectionSite(Vec2(50.0, 0.0), 270.0)"
    [[nodiscard]] QString toString() const;
};

struct OutlinePath {
    PathData path; // moves, lines, cubics and closes
    PathFillMode fillMode = PathFillMode::norm;
    bool stroke = true;

    bool operator==(const OutlinePath&) const = default;
    [[nodiscard]] size_t hash() const;
    // "OutlinePath(norm, stroke, M 0.0 0.0 L ...)"; "noStroke" when not stroked
    [[nodiscard]] QString toString() const;
};

struct ShapeOutline {
    std::vector<OutlinePath> paths; // in drawing order
    Box textBox;
    std::vector<ConnectionSite> sites; // a connector end refers to a site by index

    // The rectangle from (0, 0) of the given size with corners rounded by radius
    // (limited to half the smaller side; 0 gives the plain closed rectangle): one
    // filled, stroked path, the text box inset by 0.29289 times the radius used, and
    // the four rectangle sites.
    [[nodiscard]] static ShapeOutline rectangle(double width, double height, double cornerRadius = 0);
    // (W/2, 0) at 270 degrees, (0, H/2) at 180, (W/2, H) at 90, (W, H/2) at 0: top,
    // left, bottom, right.
    [[nodiscard]] static std::vector<ConnectionSite> rectangleSites(double width, double height);

    // Every point of every path command (control points included), the text box and
    // every site are finite.
    [[nodiscard]] bool isFinite() const;
    // One path with the commands of every path whose fill mode is not none, in
    // order: the area the shape fills, used to clip a picture to the shape.
    // Allocates one command list; shares the commands themselves.
    [[nodiscard]] PathData fillPath() const;

    bool operator==(const ShapeOutline&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ShapeOutline(1 caminhos, Box(0.0, 0.0, 100.0 × 50.0), 4 pontos de ligação)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
