// The DrawingML formula evaluator: shape definitions at a size.
//
// A ShapeDefinition is formula text; evaluating it at a width and height gives a
// ShapeOutline (ShapeDefinition::outline, declared with the definition). Every
// formula is first compiled once into a small program of operator codes and value
// slots: the catalogue's definitions keep their program for the life of the
// process (at most one per preset), any other definition (one read from a file)
// compiles for each evaluation, so nothing a document contains can grow a
// process-wide table.
//
// Evaluation never fails: unknown names and operators count as 0, and every
// non-finite formula result becomes 0. Arcs become cubic segments, never lines.
#pragma once

#include "model/geometry/vec2.h"
#include "model/shapes/shape_definition.h"

#include <QStringView>

#include <memory>

namespace pellavo::model {

class PathBuilder;

// value, or 0 when it is infinite or not a number.
[[nodiscard]] double finiteOrZero(double value);

// An elliptical arc with radii wR and hR that starts at the current point, from the
// start angle over the sweep (degrees, clockwise on screen; a negative sweep runs
// the other way), appended to builder as cubic segments of at most a quarter turn
// each. Returns the arc's end point. Appends nothing and returns current when a
// number is not finite or the sweep is 0. A sweep of more than kMaxArcTurns full
// turns is cut to fewer turns ending at the same angle, so a file cannot make one
// arc build millions of segments; the end point is unchanged.
Vec2 arcToCubics(PathBuilder& builder, Vec2 current, double wR, double hR, double startDegrees,
                 double sweepDegrees);
inline constexpr int kMaxArcTurns = 4;

namespace detail {

// The compiled formulas of one definition. Only meaningful together with the
// definition it was compiled from.
struct GuideProgram;
[[nodiscard]] std::shared_ptr<const GuideProgram> compileGuides(const ShapeDefinition& definition);
// Whether a formula token is a number, and its value: decimal notation only ("inf"
// and "nan" are names); a number beyond the range of a double is still one.
[[nodiscard]] bool readFormulaNumber(QStringView token, double& out);
// ShapeDefinition::outline with an already compiled program.
[[nodiscard]] ShapeOutline outlineOf(const GuideProgram& program, double width, double height,
                                     const AdjustValues& overrides);

} // namespace detail

} // namespace pellavo::model
