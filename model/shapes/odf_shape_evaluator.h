// Evaluation of an ODF enhanced geometry at a size.
//
// The enhanced path is a stream of one-letter commands and parameters; the
// parameters are read through OdfEquations (odf_equations.h). The evaluator draws in
// view-box units and the outline maps every point into the shape's box. Arcs of
// every kind become cubic segments, never lines; a sweep of more than two full
// turns draws at most two turns but keeps its end point, so file input cannot make
// the work grow. Nothing here fails: malformed input gives fewer or empty paths, and
// an empty view box gives an outline without paths (the caller falls back to a
// rectangle).
#pragma once

#include "model/geometry/box.h"
#include "model/geometry/path_builder.h"
#include "model/geometry/path_data.h"
#include "model/geometry/vec2.h"
#include "model/shapes/odf_equations.h"
#include "model/shapes/shape_definition.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace pellavo::model {

class OdfGeometry;

// One drawn path of the outline: its commands, its fill and whether it is stroked.
struct OdfOutlinePath {
    PathData path;
    PathFillMode fillMode = PathFillMode::norm;
    bool stroke = true;

    bool operator==(const OdfOutlinePath&) const = default;
};

// A glue point: where a connector may attach, and the direction it leaves in
// (degrees, 0 right, 90 down).
struct OdfSite {
    Vec2 position;
    double angle = 0;

    bool operator==(const OdfSite&) const = default;
};

// The geometry at a size: paths in drawing order, the text box and the glue points.
struct OdfOutline {
    std::vector<OdfOutlinePath> paths;
    Box textBox;
    std::vector<OdfSite> sites;

    bool operator==(const OdfOutline&) const = default;
};

class OdfShapeEvaluator {
public:
    // A sweep beyond this many degrees is cut to one turn plus its remainder.
    static constexpr double kMaxSweepDegrees = 720;

    // The outline of the geometry at width × height (the shape's size; EMU for the
    // document's shapes).
    [[nodiscard]] static OdfOutline outline(const OdfGeometry& geometry, double width, double height);

    // The paths of an enhanced path text in view-box coordinates. Every path that
    // draws starts with a move, to the current point when the text draws before
    // moving.
    [[nodiscard]] static std::vector<OdfOutlinePath> paths(QStringView enhancedPath, OdfEquations& equations);

    // A sweep in degrees with whole turns beyond kMaxSweepDegrees removed; the end
    // direction stays the same. Non-finite sweeps come back as they are.
    [[nodiscard]] static double capSweep(double sweepDegrees);

private:
    explicit OdfShapeEvaluator(OdfEquations& equations) : m_eq(equations) {}

    void run();
    void endPath();
    void moveTo(Vec2 p);
    void lineTo(Vec2 p);
    void cubicTo(Vec2 c1, Vec2 c2, Vec2 end);
    void close();
    // Moves to the current point when the path has nothing yet, so that what follows
    // starts where it should.
    void begin();
    void arc(Vec2 centre, double rx, double ry, double startDegrees, double sweepDegrees, bool connect);
    void boxArc(const double* v, bool clockwise, bool connect);
    void ellipticArc(double wR, double hR, double startDegrees, double sweepDegrees);

    OdfEquations& m_eq;
    std::vector<OdfOutlinePath> m_paths;
    PathBuilder m_builder;
    bool m_hasContent = false;
    bool m_fill = true;
    bool m_stroke = true;
    Vec2 m_current;
    Vec2 m_subpathStart;
    std::optional<QChar> m_command;
    std::vector<double> m_numbers;
};

} // namespace pellavo::model
