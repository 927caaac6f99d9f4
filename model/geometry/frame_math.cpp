/*
 * Re-expresses a frame after a further affine map, and tests a polygon against a box. transform
 * maps the centre and the two local unit axes, asks candidate for the rotation with the old
 * vertical flip and with the opposite one, and keeps the nearer angle. touchesBox looks for a
 * separating axis by projecting both shapes through separated.
 */
#include "model/geometry/frame_math.h"

#include "model/geometry/angles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace pellavo::model::FrameMath {

Candidate candidate(Vec2 u, bool mirrored, bool flipV, double oldRotation)
{
    // Exactly one flip is set when the axes are mirrored, and none or both when they are not. A
    // horizontal flip reverses the x axis, so u is negated before its angle is read: a mirrored u
    // of (-1, 0) gives rotation 0 with flipH, or 180 with flipV.
    const bool flipH = flipV != mirrored;
    const double s = flipH ? -1 : 1;
    const double rotation = (u.x == 0 && u.y == 0)
        ? oldRotation
        : geometry_detail::toDegrees(std::atan2(s * u.y, s * u.x));
    return {rotation, flipH, flipV};
}

ObjectFrame transform(const ObjectFrame& f, const Affine& m)
{
    const Vec2 c = m.apply(f.center());
    const Affine local = Affine::fromFrame(f);
    const Vec2 u = m.applyVector(local.applyVector({1, 0}));
    const Vec2 v = m.applyVector(local.applyVector({0, 1}));
    const bool mirrored = u.x * v.y - u.y * v.x < 0;

    const Candidate k = candidate(u, mirrored, f.flipV, f.rotation);
    const Candidate l = candidate(u, mirrored, !f.flipV, f.rotation);
    // A NaN difference fails the comparison and takes l.
    const Candidate& chosen =
        std::fabs(angleDelta(k.rotation, f.rotation)) <= std::fabs(angleDelta(l.rotation, f.rotation))
        ? k
        : l;

    // u and v are images of unit vectors, so their lengths are scale factors. Position is worked
    // back from the mapped centre because the frame rotates about it.
    const double width = f.width * u.length();
    const double height = f.height * v.length();
    return {c.x - width / 2, c.y - height / 2, width, height, chosen.rotation, chosen.flipH,
            chosen.flipV};
}

namespace {

// Whether the axis separates the two point sets: their projections do not meet.
bool separated(Vec2 axis, std::span<const Vec2> polygon, const std::array<Vec2, 4>& box)
{
    double pMin = std::numeric_limits<double>::infinity();
    double pMax = -pMin;
    for (const Vec2 p : polygon) {
        const double d = p.x * axis.x + p.y * axis.y;
        pMin = std::min(pMin, d);
        pMax = std::max(pMax, d);
    }
    double bMin = std::numeric_limits<double>::infinity();
    double bMax = -bMin;
    for (const Vec2 p : box) {
        const double d = p.x * axis.x + p.y * axis.y;
        bMin = std::min(bMin, d);
        bMax = std::max(bMax, d);
    }
    return pMax < bMin || bMax < pMin;
}

} // namespace

bool touchesBox(std::span<const Vec2> polygon, const Box& box)
{
    if (polygon.empty())
        return false;
    const std::array<Vec2, 4> corners{Vec2{box.x, box.y}, Vec2{box.x + box.width, box.y},
                                      Vec2{box.x + box.width, box.y + box.height}, Vec2{box.x, box.y + box.height}};
    if (separated({1, 0}, polygon, corners) || separated({0, 1}, polygon, corners))
        return false;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vec2 a = polygon[i];
        const Vec2 b = polygon[(i + 1) % polygon.size()];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        if (dx == 0 && dy == 0)
            continue;
        // (-dy, dx) is the edge's normal. It needs no unit length, since both projections scale
        // alike.
        if (separated({-dy, dx}, polygon, corners))
            return false;
    }
    return true;
}

} // namespace pellavo::model::FrameMath
