/*
 * Collects path commands in order and hands them over as a PathData. The shape helpers append to
 * the same list as the single-command methods, so calls can be chained and one builder can hold
 * several subpaths.
 */
#include "model/geometry/path_builder.h"

#include "model/geometry/vec2.h"

namespace pellavo::model {

PathBuilder& PathBuilder::moveTo(double x, double y)
{
    m_commands.push_back(MoveTo::make({x, y}));
    return *this;
}

PathBuilder& PathBuilder::lineTo(double x, double y)
{
    m_commands.push_back(LineTo::make({x, y}));
    return *this;
}

PathBuilder& PathBuilder::cubicTo(double x1, double y1, double x2, double y2, double x, double y)
{
    m_commands.push_back(CubicTo::make({x1, y1}, {x2, y2}, {x, y}));
    return *this;
}

PathBuilder& PathBuilder::close()
{
    m_commands.push_back(ClosePath::instance());
    return *this;
}

PathBuilder& PathBuilder::addPolygon(std::span<const Vec2> points)
{
    if (points.empty())
        return *this;
    moveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        lineTo(points[i].x, points[i].y);
    return close();
}

PathBuilder& PathBuilder::addRoundedRect(const Box& box, double radius)
{
    using geometry_detail::nanMax;
    using geometry_detail::nanMin;
    const double x = box.x, y = box.y, w = box.width, h = box.height;
    // The upper limit is applied before the lower one, so a box with a negative side ends with
    // radius 0 rather than a negative one.
    double r = nanMin(radius, nanMin(w, h) / 2);
    r = nanMax(r, 0);
    if (r == 0)
        return addPolygon({Vec2{x, y}, Vec2{x + w, y}, Vec2{x + w, y + h}, Vec2{x, y + h}});

    // The quarter-circle constant to ten decimals, as the shapes were drawn with it.
    const double k = 0.5522847498 * r;
    // Each corner's control points lie k along the tangents from its ends. A 100 by 60 box at the
    // origin with radius 40 gets r = 30 and k of about 16.57, so the first corner runs from (70,
    // 0) through (86.57, 0) and (100, 13.43) to (100, 30).
    moveTo(x + r, y);
    lineTo(x + w - r, y);
    cubicTo(x + w - r + k, y, x + w, y + r - k, x + w, y + r);
    lineTo(x + w, y + h - r);
    cubicTo(x + w, y + h - r + k, x + w - r + k, y + h, x + w - r, y + h);
    lineTo(x + r, y + h);
    cubicTo(x + r - k, y + h, x, y + h - r + k, x, y + h - r);
    lineTo(x, y + r);
    cubicTo(x, y + r - k, x + r - k, y, x + r, y);
    return close();
}

PathBuilder& PathBuilder::addArc(Vec2 center, bool withMove, double radius, double startDegrees,
                                 double sweepDegrees)
{
    appendArc(m_commands, center, withMove, radius, startDegrees, sweepDegrees);
    return *this;
}

PathData PathBuilder::build() const
{
    return PathData(m_commands);
}

} // namespace pellavo::model
