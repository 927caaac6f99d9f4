/*
 * Plane vector arithmetic for the geometry code: lengths, rotation, distance to a segment, cubic
 * evaluation and angle snapping, plus scalar helpers with fixed rules for NaN, signed zero and
 * negative remainders.
 */
#include "model/geometry/vec2.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

#include <cmath>
#include <limits>

namespace pellavo::model {

double Vec2::distanceTo(Vec2 other) const
{
    return (*this - other).length();
}

double Vec2::length() const
{
    return std::sqrt(x * x + y * y);
}

Vec2 Vec2::rotate(double radians) const
{
    // Skipping the arithmetic for a zero angle returns the vector exactly as it was.
    if (radians == 0)
        return *this;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {x * c - y * s, x * s + y * c};
}

size_t Vec2::hash() const
{
    return hashAll(x, y);
}

QString Vec2::toString() const
{
    return QStringLiteral("Vec2(") + doubleText(x) + QStringLiteral(", ") + doubleText(y)
        + QLatin1Char(')');
}

double distanceToSegment(Vec2 p, Vec2 a, Vec2 b)
{
    const Vec2 d = b - a;
    const double len2 = d.x * d.x + d.y * d.y;
    Vec2 nearest = a;
    // With a equal to b the division would be 0/0, so the distance to a is used. Otherwise, for p
    // = (13, 4) and a segment from (0, 0) to (10, 0), t = 1.3 is cut to 1 and the distance is 5.
    if (len2 != 0) {
        const Vec2 ap = p - a;
        double t = (ap.x * d.x + ap.y * d.y) / len2;
        // Written out rather than std::clamp so that a NaN t stays NaN.
        if (t < 0)
            t = 0;
        else if (t > 1)
            t = 1;
        nearest = a + d * t;
    }
    return (p - nearest).length();
}

Vec2 cubicPoint(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, double t)
{
    const double s = 1 - t;
    return p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) + p3 * (t * t * t);
}

// Turns end about start to the nearest multiple of 15 degrees and keeps its distance. From (0, 0),
// the end (10, 4) lies at about 21.8 degrees and snaps to 15, giving about (10.40, 2.79).
Vec2 snapAngle(Vec2 start, Vec2 end)
{
    const Vec2 d = end - start;
    const double r = d.length();
    if (r == 0)
        return end;
    const double theta = geometry_detail::toDegrees(std::atan2(d.y, d.x));
    const double phi = geometry_detail::toRadians(15 * std::round(theta / 15));
    return start + Vec2{std::cos(phi), std::sin(phi)} * r;
}

namespace geometry_detail {

double nanMin(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
    if (a < b)
        return a;
    if (b < a)
        return b;
    // Equal values differ at most in the sign of zero; -0 counts as the smaller.
    return std::signbit(a) ? a : b;
}

double nanMax(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
    if (a > b)
        return a;
    if (b > a)
        return b;
    return std::signbit(a) ? b : a;
}

double floorMod(double x, double m)
{
    // fmod takes the sign of x, so a negative remainder is lifted by m: for x = -30 and m = 360,
    // -30 becomes 330.
    double r = std::fmod(x, m);
    if (r < 0)
        r += m;
    return r;
}

} // namespace geometry_detail

} // namespace pellavo::model
