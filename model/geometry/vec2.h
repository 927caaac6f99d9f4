// The smallest geometry values and the design note for the whole area.
//
// Geometry values (Vec2, Box, Affine, EmuRect, EmuFrame, ObjectFrame and the path
// commands) are plain immutable values in the slide's coordinate system: origin top
// left, x to the right, y downwards, so a positive angle turns clockwise on screen.
// They carry no unit; each operation works in the unit of its inputs (EMU in the
// document, points in draw lists). Arithmetic is IEEE double throughout and NaN or
// infinity is never rejected: it propagates, and it makes a value unequal to itself
// (equality compares fields, there is no identity shortcut). The only conversions
// that can fail are those from a double to a whole EMU (emu_rounding.h).
#pragma once

#include <QString>

#include <cstddef>

namespace pellavo::model {

struct Vec2 {
    double x = 0;
    double y = 0;

    [[nodiscard]] Vec2 operator+(Vec2 other) const { return {x + other.x, y + other.y}; }
    [[nodiscard]] Vec2 operator-(Vec2 other) const { return {x - other.x, y - other.y}; }
    [[nodiscard]] Vec2 operator*(double factor) const { return {x * factor, y * factor}; }

    // Euclidean length of (this - other).
    [[nodiscard]] double distanceTo(Vec2 other) const;
    // Euclidean length of the vector.
    [[nodiscard]] double length() const;
    // Turned about the origin by an angle in radians (clockwise on screen). An angle of
    // exactly 0 gives this vector back untouched, so infinite coordinates stay intact.
    [[nodiscard]] Vec2 rotate(double radians) const;

    bool operator==(const Vec2&) const = default;
    [[nodiscard]] size_t hash() const;
    // "Vec2(x, y)".
    [[nodiscard]] QString toString() const;
};

// Distance from p to the nearest point of the segment a-b (a when a == b).
[[nodiscard]] double distanceToSegment(Vec2 p, Vec2 a, Vec2 b);

// The point of the cubic Bezier curve p0..p3 at parameter t.
[[nodiscard]] Vec2 cubicPoint(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, double t);

// end moved so that its direction from start is a multiple of 15 degrees, keeping the
// distance; end itself when the two coincide.
[[nodiscard]] Vec2 snapAngle(Vec2 start, Vec2 end);

namespace geometry_detail {
// min and max that let NaN win and order -0 below +0, so that the minima and maxima
// of boxes propagate bad input instead of hiding it behind a comparison.
[[nodiscard]] double nanMin(double a, double b);
[[nodiscard]] double nanMax(double a, double b);
// x modulo m in [0, m] for m > 0 (a tiny negative x can land exactly on m).
[[nodiscard]] double floorMod(double x, double m);
inline constexpr double kPi = 3.14159265358979323846;
[[nodiscard]] inline double toRadians(double degrees) { return degrees * kPi / 180; }
[[nodiscard]] inline double toDegrees(double radians) { return radians * 180 / kPi; }
} // namespace geometry_detail

} // namespace pellavo::model
