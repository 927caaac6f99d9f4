#include "model/geometry/frame_math.h"

#include "model/geometry/angles.h"

#include <cmath>

namespace pellavo::model::FrameMath {

Candidate candidate(Vec2 u, bool mirrored, bool flipV, double oldRotation)
{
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

    const double width = f.width * u.length();
    const double height = f.height * v.length();
    return {c.x - width / 2, c.y - height / 2, width, height, chosen.rotation, chosen.flipH,
            chosen.flipV};
}

} // namespace pellavo::model::FrameMath
