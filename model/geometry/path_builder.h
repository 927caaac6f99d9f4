// The mutable builder that producers append commands to before freezing a PathData.
// Confined to one producer; never shared.
#pragma once

#include "model/geometry/box.h"
#include "model/geometry/path_data.h"
#include "model/geometry/vec2.h"

#include <initializer_list>
#include <span>

namespace pellavo::model {

// The control-point distance, as a share of the radius, of the cubic that
// draws a quarter circle.
inline constexpr double kQuarterArcKappa = 0.5522847498;

class PathBuilder {
public:
    PathBuilder& moveTo(double x, double y);
    PathBuilder& lineTo(double x, double y);
    PathBuilder& cubicTo(double x1, double y1, double x2, double y2, double x, double y);
    // Appends the shared ClosePath.
    PathBuilder& close();
    // Nothing for no points; otherwise moveTo the first, lineTo the rest, close.
    PathBuilder& addPolygon(std::span<const Vec2> points);
    PathBuilder& addPolygon(std::initializer_list<Vec2> points)
    {
        return addPolygon(std::span<const Vec2>(points.begin(), points.size()));
    }
    // Clockwise (y-down) from just right of the top-left corner, the radius clamped to
    // [0, half the shorter side]; a zero radius gives the four-corner polygon.
    PathBuilder& addRoundedRect(const Box& box, double radius);
    // appendArc on the builder's list.
    PathBuilder& addArc(Vec2 center, bool withMove, double radius, double startDegrees,
                        double sweepDegrees);

    // A snapshot of the commands so far; later appends do not affect it.
    [[nodiscard]] PathData build() const;

private:
    PathCommands m_commands;
};

} // namespace pellavo::model
