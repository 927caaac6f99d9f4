/*
 * Builds, combines and inverts 2-D transforms held as six coefficients. The frame functions chain
 * elementary transforms through multiply, where the receiver acts last, so each new step is
 * written on the left. Inversion and scaling work from the determinant of the linear part.
 */
#include "model/geometry/affine.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/geometry/object_frame.h"

#include <cmath>

namespace pellavo::model {

Affine Affine::rotation(double radians)
{
    const double cs = std::cos(radians);
    const double sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
}

Affine Affine::scale(double sx, double sy)
{
    return {sx, 0, 0, sy, 0, 0};
}

Affine Affine::translation(double tx, double ty)
{
    return {1, 0, 0, 1, tx, ty};
}

Affine Affine::fromFrame(const ObjectFrame& f)
{
    // Steps that do not apply are left out rather than multiplied as identities, so
    // that an unrotated frame keeps exact coefficients.
    Affine m = translation(-f.width / 2, -f.height / 2);
    // The centre is at the origin here, so mirroring keeps the box in place. With x 10, y 20,
    // width 100, height 50 and flipH alone, local (0, 0) goes to (-50, -25), then (50, -25), and
    // ends at (110, 20), the top right corner.
    if (f.flipH || f.flipV)
        m = scale(f.flipH ? -1 : 1, f.flipV ? -1 : 1).multiply(m);
    if (f.rotation != 0)
        m = rotation(geometry_detail::toRadians(f.rotation)).multiply(m);
    return translation(f.x + f.width / 2, f.y + f.height / 2).multiply(m);
}

Affine Affine::aroundCenter(const ObjectFrame& f)
{
    return translation(f.x + f.width / 2, f.y + f.height / 2)
        .multiply(rotation(geometry_detail::toRadians(f.rotation)));
}

Affine Affine::multiply(const Affine& o) const
{
    // The other transform's offset passes through this linear part before this offset is added.
    // Translation by 10 times scale 2 maps x = 1 to 12; the reverse order gives 22.
    return {
        a * o.a + c * o.b,
        b * o.a + d * o.b,
        a * o.c + c * o.d,
        b * o.c + d * o.d,
        a * o.tx + c * o.ty + tx,
        b * o.tx + d * o.ty + ty,
    };
}

std::optional<Affine> Affine::invert() const
{
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det))
        return std::nullopt;
    const double ia = d / det;
    const double ib = -b / det;
    const double ic = -c / det;
    const double id = a / det;
    // The offset is undone through the inverted linear part: scale 2 with tx 10 inverts to scale
    // 0.5 with tx -5.
    return Affine{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

double Affine::scaleFactor() const
{
    const double det = a * d - b * c;
    // A mirror makes the determinant negative, hence the absolute value. Scales 2 and 8 give 4.
    return det == 0 ? 0 : std::sqrt(std::fabs(det));
}

std::pair<double, double> Affine::axisScales() const
{
    return {applyVector({1, 0}).length(), applyVector({0, 1}).length()};
}

bool Affine::isAxisAligned() const
{
    // Requiring positive a and d also rules out mirrors and half turns, whose b and c are near
    // zero too.
    return std::fabs(b) < 1e-9 && std::fabs(c) < 1e-9 && a > 0 && d > 0;
}

Box Affine::mapBox(const Box& box) const
{
    const auto corners = box.corners();
    // Rotation or shear can make any corner the extreme one, so all four are mapped.
    const std::array<Vec2, 4> mapped{apply(corners[0]), apply(corners[1]), apply(corners[2]),
                                     apply(corners[3])};
    return *Box::around(mapped);
}

size_t Affine::hash() const
{
    return hashAll(a, b, c, d, tx, ty);
}

QString Affine::toString() const
{
    const QString sep = QStringLiteral(", ");
    return QStringLiteral("Affine(") + doubleText(a) + sep + doubleText(b) + sep + doubleText(c)
        + sep + doubleText(d) + sep + doubleText(tx) + sep + doubleText(ty) + QLatin1Char(')');
}

} // namespace pellavo::model
