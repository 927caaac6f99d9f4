// Evaluation of an ODF enhanced geometry at a size.
//
// The enhanced path is a stream of one-letter commands and parameters; the
// parameters are read through OdfEquations (odf_equations.h). The evaluator draws in
// view-box units and the outline maps every point into the shape's box. Arcs of
// every kind become cubic segments, never lines; a sweep of more than kMaxArcTurns
// full turns is cut to fewer turns that keep its end point, so file input cannot
// make the work grow. Nothing here fails: malformed input gives fewer or empty paths, and
// an empty view box gives an outline without paths (the caller falls back to a
// rectangle).
#pragma once

#include "model/geometry/path_builder.h"
#include "model/geometry/path_data.h"
#include "model/geometry/vec2.h"
#include "model/shapes/odf_equations.h"
#include "model/shapes/shape_outline.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace pellavo::model {

class OdfGeometry;

class OdfShapeEvaluator {
public:
    // The outline of the geometry at width × height (the shape's size; EMU for the
    // document's shapes).
    [[nodiscard]] static ShapeOutline outline(const OdfGeometry& geometry, double width, double height);

    // The paths of an enhanced path text in view-box coordinates. Every path that
    // draws starts with a move, to the current point when the text draws before
    // moving.
    [[nodiscard]] static std::vector<OutlinePath> paths(QStringView enhancedPath, OdfEquations& equations);

    // A sweep in degrees cut to fewer than kMaxArcTurns turns when it has more, the
    // end direction kept; shorter and non-finite sweeps come back as they are.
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
    std::vector<OutlinePath> m_paths;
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
