// 2-D affine transform: (x, y) -> (a·x + c·y + tx, b·x + d·y + ty).
//
// Coefficients are stored in the order of an SVG or PDF matrix. In a.multiply(b) the
// receiver is the outer (later) transform: the result maps p to a(b(p)). Every chain
// of transforms in the program is written in that order.
#pragma once

#include "model/geometry/box.h"
#include "model/geometry/vec2.h"

#include <optional>
#include <utility>

namespace pellavo::model {

struct ObjectFrame;

struct Affine {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static const Affine identity;

    [[nodiscard]] static Affine rotation(double radians);
    [[nodiscard]] static Affine scale(double sx, double sy);
    [[nodiscard]] static Affine translation(double tx, double ty);
    // From a frame's local coordinates (0..width, 0..height) to its parent's:
    // centre to the origin, mirror, rotate about the centre, move into place.
    [[nodiscard]] static Affine fromFrame(const ObjectFrame& frame);
    // Rotation by the frame's angle, then translation to its centre: maps points given
    // relative to the centre. Flips are ignored.
    [[nodiscard]] static Affine aroundCenter(const ObjectFrame& frame);

    [[nodiscard]] Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The linear part only.
    [[nodiscard]] Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The transform that applies other first and this second.
    [[nodiscard]] Affine multiply(const Affine& other) const;
    // Absent when the determinant is 0, infinite or NaN (no local coordinates).
    [[nodiscard]] std::optional<Affine> invert() const;
    // sqrt(|det|), 0 for a zero determinant: how a direction-free length (a stroke
    // width) grows under the transform.
    [[nodiscard]] double scaleFactor() const;
    // Lengths of the images of (1, 0) and (0, 1).
    [[nodiscard]] std::pair<double, double> axisScales() const;
    // No shear or rotation beyond 1e-9, positive scales; false for NaN.
    [[nodiscard]] bool isAxisAligned() const;
    // Bounding box of the four mapped corners.
    [[nodiscard]] Box mapBox(const Box& box) const;

    bool operator==(const Affine&) const = default;
    [[nodiscard]] size_t hash() const;
    // "Affine(a, b, c, d, tx, ty)".
    [[nodiscard]] QString toString() const;
};

inline constexpr Affine Affine::identity{1, 0, 0, 1, 0, 0};

} // namespace pellavo::model
