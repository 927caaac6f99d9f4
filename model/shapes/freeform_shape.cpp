/*
 * Turns point lists and paths into a frame plus a path in that frame's own whole units. fromPoints
 * filters the points, builds a polyline or a smooth curve and hands it to fromPath, which
 * measures, shifts and rounds it. fitInto uses fromPath too, then places the new box so that an
 * existing rotation and flips still show the outline where it was.
 */
#include "model/shapes/freeform_shape.h"

#include "model/geometry/path_builder.h"

#include <algorithm>
#include <cmath>

namespace pellavo::model {

namespace {

bool isFinite(Vec2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Path sizes are stored as integers; a finite double beyond int64 cannot be one.
bool fitsInt64(double v)
{
    // Slightly inside ±2^63 (about 9.22e18), so the later casts to int64_t are defined; NaN is
    // refused too.
    return v > -9.2e18 && v < 9.2e18;
}

Vec2 sixth(Vec2 v)
{
    return {v.x / 6, v.y / 6};
}

} // namespace

std::vector<Vec2> FreeformShape::cleanPoints(std::span<const Vec2> points)
{
    std::vector<Vec2> kept;
    for (const Vec2 p : points) {
        if (!isFinite(p))
            continue;
        // Measured from the last kept point, not the last seen one, so a slow stroke still
        // advances: x 0, 0.3, 0.6 keeps 0 and 0.6.
        if (kept.empty() || p.distanceTo(kept.back()) > 0.5)
            kept.push_back(p);
    }
    return kept;
}

PathData FreeformShape::polyline(std::span<const Vec2> points, bool closed)
{
    PathBuilder builder;
    if (points.empty())
        return builder.build();
    builder.moveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        builder.lineTo(points[i].x, points[i].y);
    if (closed)
        builder.close();
    return builder.build();
}

PathData FreeformShape::smoothPath(std::span<const Vec2> points, bool closed)
{
    PathBuilder builder;
    const auto n = int64_t(points.size());
    if (n == 0)
        return builder.build();
    const auto at = [&](int64_t i) {
        // The remainder keeps the sign of i, so n is added before the second one: with n = 4, i =
        // -1 gives 3.
        if (closed)
            return points[size_t(((i % n) + n) % n)];
        return points[size_t(std::clamp<int64_t>(i, 0, n - 1))];
    };
    builder.moveTo(points[0].x, points[0].y);
    const int64_t segments = closed ? n : n - 1;
    for (int64_t i = 0; i < segments; ++i) {
        const Vec2 p0 = at(i - 1);
        const Vec2 p1 = at(i);
        const Vec2 p2 = at(i + 1);
        const Vec2 p3 = at(i + 2);
        // The tangent at a point is half the vector between its neighbours and a cubic's handle is
        // a third of the tangent, hence a sixth.
        const Vec2 c1 = p1 + sixth(p2 - p0);
        const Vec2 c2 = p2 - sixth(p3 - p1);
        builder.cubicTo(c1.x, c1.y, c2.x, c2.y, p2.x, p2.y);
    }
    if (closed)
        builder.close();
    return builder.build();
}

std::optional<FreeformShape> FreeformShape::fromPoints(std::span<const Vec2> points, bool closed, bool smooth)
{
    const auto clean = cleanPoints(points);
    if (clean.size() < 2)
        return std::nullopt;
    const PathData path = smooth ? smoothPath(clean, closed) : polyline(clean, closed);
    return fromPath(path, closed);
}

std::optional<FreeformShape> FreeformShape::fromPath(const PathData& path, bool filled)
{
    const auto b = path.bounds();
    if (!b || !std::isfinite(b->x) || !std::isfinite(b->y) || !std::isfinite(b->width)
        || !std::isfinite(b->height))
        return std::nullopt;
    const double fx = std::floor(b->x);
    const double fy = std::floor(b->y);
    // Measured from the floored origin so that the far edge stays inside: x 10.4 with width 5.2
    // gives origin 10 and width 6. The minimum of 1 serves flat lines.
    const double w = std::max(std::ceil(b->x + b->width - fx), 1.0);
    const double h = std::max(std::ceil(b->y + b->height - fy), 1.0);
    // Finite bounds can still be too large for whole-unit sizes.
    if (!fitsInt64(w) || !fitsInt64(h) || !std::isfinite(w) || !std::isfinite(h))
        return std::nullopt;
    const PathData moved = path.transform(Affine::translation(-fx, -fy)).rounded();
    return FreeformShape{ObjectFrame{fx, fy, w, h, 0, false, false},
                         PathGeometry::make(moved, int64_t(w), int64_t(h), filled)};
}

std::optional<std::pair<ObjectFrame, Ref<PathGeometry>>>
FreeformShape::fitInto(const ObjectFrame& frame, const PathData& path, bool filled)
{
    const auto shape = fromPath(path, filled);
    if (!shape)
        return std::nullopt;
    const ObjectFrame& s = shape->frame;
    // Rotation and flips act around the box centre, so the shift of the centre must pass through
    // them, flips first. Example: a 100 × 100 frame at 0, 0 turned 180° whose path grows to 200
    // wide has a shift of 50, turned to -50, and lands at x = -100.
    double gx = s.x + s.width / 2 - frame.width / 2;
    double gy = s.y + s.height / 2 - frame.height / 2;
    if (frame.flipH)
        gx = -gx;
    if (frame.flipV)
        gy = -gy;
    const Vec2 t = Vec2{gx, gy}.rotate(geometry_detail::toRadians(frame.rotation));
    const ObjectFrame fitted{frame.x + frame.width / 2 + t.x - s.width / 2,
                             frame.y + frame.height / 2 + t.y - s.height / 2,
                             s.width,
                             s.height,
                             frame.rotation,
                             frame.flipH,
                             frame.flipV};
    return std::pair{fitted, shape->geometry};
}

} // namespace pellavo::model
