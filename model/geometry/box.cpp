/*
 * Computes with rectangles held as a corner and an extent, so right and bottom edges are derived
 * as x + width and y + height wherever they are needed. Operations return new boxes and leave
 * their operands unchanged.
 */
#include "model/geometry/box.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

#include <cmath>

namespace pellavo::model {

using geometry_detail::nanMax;
using geometry_detail::nanMin;

Box Box::fromPoints(Vec2 p, Vec2 q)
{
    // fabs turns a zero difference into +0.
    return {nanMin(p.x, q.x), nanMin(p.y, q.y), std::fabs(p.x - q.x), std::fabs(p.y - q.y)};
}

std::optional<Box> Box::around(std::span<const Vec2> points)
{
    if (points.empty())
        return std::nullopt;
    // Both extremes start at the first point, not at 0, so the origin never enters the box: (5, 5)
    // and (7, 9) give x 5, y 5, width 2, height 4.
    double minX = points[0].x, maxX = points[0].x;
    double minY = points[0].y, maxY = points[0].y;
    for (size_t i = 1; i < points.size(); ++i) {
        minX = nanMin(minX, points[i].x);
        maxX = nanMax(maxX, points[i].x);
        minY = nanMin(minY, points[i].y);
        maxY = nanMax(maxY, points[i].y);
    }
    return Box{minX, minY, maxX - minX, maxY - minY};
}

std::array<Vec2, 4> Box::corners() const
{
    return {Vec2{x, y}, Vec2{x + width, y}, Vec2{x + width, y + height}, Vec2{x, y + height}};
}

Box Box::unionWith(const Box& other) const
{
    const double left = nanMin(x, other.x);
    const double top = nanMin(y, other.y);
    // Extents cannot be merged directly, so the edges are compared and the width is derived last:
    // x 0 width 10 with x 20 width 5 gives right 25 and width 25.
    const double right = nanMax(x + width, other.x + other.width);
    const double bottom = nanMax(y + height, other.y + other.height);
    return {left, top, right - left, bottom - top};
}

Box Box::inflate(double m) const
{
    // The margin counts twice in each extent because the corner moves too: width 10 with m = -6
    // becomes -2.
    return {x - m, y - m, width + 2 * m, height + 2 * m};
}

Box Box::shift(Vec2 offset) const
{
    return {x + offset.x, y + offset.y, width, height};
}

Box Box::translate(double dx, double dy) const
{
    return {x + dx, y + dy, width, height};
}

bool Box::contains(Vec2 p) const
{
    // A box with a negative extent contains no point.
    return x <= p.x && p.x <= x + width && y <= p.y && p.y <= y + height;
}

bool Box::containsBox(const Box& other) const
{
    return other.x >= x && other.x + other.width <= x + width && other.y >= y
        && other.y + other.height <= y + height;
}

Box Box::toPoints() const
{
    constexpr double kEmuPerPoint = 12700;
    return {x / kEmuPerPoint, y / kEmuPerPoint, width / kEmuPerPoint, height / kEmuPerPoint};
}

size_t Box::hash() const
{
    return hashAll(x, y, width, height);
}

QString Box::toString() const
{
    return QStringLiteral("Box(") + doubleText(x) + QStringLiteral(", ") + doubleText(y)
        + QStringLiteral(", ") + doubleText(width) + QStringLiteral(" ") + QChar(0x00D7)
        + QStringLiteral(" ") + doubleText(height) + QLatin1Char(')');
}

} // namespace pellavo::model
