/*
 * Derives corners, bounds, line ends and moved copies from a frame held in doubles. Most of the
 * geometry goes through the affine map of the frame, while pointAt, rotatedAbout and mirroredAbout
 * work from the centre, which the rotation leaves fixed. The moving methods return a new frame and
 * leave this one unchanged; toEmu is the step that rounds.
 */
#include "model/geometry/object_frame.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/emu_rounding.h"

#include <cmath>

namespace pellavo::model {

EmuFrame ObjectFrame::toEmu() const
{
    // Negative sizes become 0 first; NaN is not below 0 and is refused by roundToEmu.
    return EmuFrame(roundToEmu(x, "x"), roundToEmu(y, "y"),
                    roundToEmu(width < 0 ? 0.0 : width, "width"),
                    roundToEmu(height < 0 ? 0.0 : height, "height"), rotation, flipH, flipV);
}

Box ObjectFrame::bounds() const
{
    // An untouched frame returns its own numbers, without rounding error from a trip through the
    // matrix.
    if (rotation == 0 && !flipH && !flipV)
        return box();
    return Affine::fromFrame(*this).mapBox({0, 0, width, height});
}

Box ObjectFrame::axisBounds() const
{
    if (rotation == 0)
        return box();
    return *Box::around(corners());
}

std::array<Vec2, 4> ObjectFrame::corners() const
{
    const Affine m = Affine::fromFrame(*this);
    return {m.apply({0, 0}), m.apply({width, 0}), m.apply({width, height}), m.apply({0, height})};
}

std::pair<Vec2, Vec2> ObjectFrame::lineEnds() const
{
    const Affine m = Affine::fromFrame(*this);
    return {m.apply({0, 0}), m.apply({width, height})};
}

Vec2 ObjectFrame::pointAt(double u, double v) const
{
    return center() + Vec2{u * width / 2, v * height / 2}.rotate(geometry_detail::toRadians(rotation));
}

ObjectFrame ObjectFrame::between(Vec2 start, Vec2 end)
{
    const Box b = Box::fromPoints(start, end);
    // The box loses the direction of the line, so the flips keep it. From (10, 0) to (4, 8) the
    // box is (4, 0, 6, 8) with flipH, which carries local (0, 0) back to (10, 0).
    return {b.x, b.y, b.width, b.height, 0, start.x > end.x, start.y > end.y};
}

ObjectFrame ObjectFrame::rotatedAbout(Vec2 pivot, double degrees) const
{
    if (degrees == 0)
        return *this;
    // The centre circles the pivot while the size stays the same, so x and y are then found from
    // the new centre.
    const Vec2 c = pivot + (center() - pivot).rotate(geometry_detail::toRadians(degrees));
    ObjectFrame f = *this;
    f.x = c.x - width / 2;
    f.y = c.y - height / 2;
    f.rotation = rotation + degrees;
    return f;
}

ObjectFrame ObjectFrame::mirroredAbout(Vec2 pivot, bool horizontal) const
{
    const Vec2 c = center();
    ObjectFrame f = *this;
    Vec2 nc = c;
    if (horizontal) {
        nc.x = 2 * pivot.x - c.x;
        f.flipH = !flipH;
    } else {
        nc.y = 2 * pivot.y - c.y;
        f.flipV = !flipV;
    }
    f.x = nc.x - width / 2;
    f.y = nc.y - height / 2;
    // A mirror reverses the sense of turning, so a frame at 30 degrees ends at -30. The flag
    // toggled above accounts for the mirrored content.
    f.rotation = -rotation;
    return f;
}

size_t ObjectFrame::hash() const
{
    return hashAll(x, y, width, height, rotation, flipH, flipV);
}

QString ObjectFrame::toString() const
{
    QString s = QStringLiteral("ObjectFrame(") + doubleText(x) + QStringLiteral(", ") + doubleText(y)
        + QStringLiteral(", ") + doubleText(width) + QStringLiteral(" ") + QChar(0x00D7)
        + QStringLiteral(" ") + doubleText(height) + QStringLiteral(", ") + doubleText(rotation)
        + QChar(0x00B0);
    if (flipH)
        s += QStringLiteral(", flipH");
    if (flipV)
        s += QStringLiteral(", flipV");
    return s + QLatin1Char(')');
}

namespace {

// 1 or -1; zeros and NaN come back as they are.
double signOf(double v)
{
    if (v > 0)
        return 1;
    if (v < 0)
        return -1;
    return v;
}

} // namespace

Vec2 siteExitDirection(const ObjectFrame& frame, double degrees)
{
    const double theta = geometry_detail::toRadians(degrees);
    // Mapping a vector leaves out the translation but applies flips and rotation. With a rotation
    // of 90 and a site angle of 0, w is about (0, 1), so the exit points down.
    const Vec2 w = Affine::fromFrame(frame).applyVector({std::cos(theta), std::sin(theta)});
    const double len = w.length();
    if (len < 1e-12)
        return {1, 0};
    const Vec2 n = w * (1 / len);
    if (std::fabs(n.x) >= std::fabs(n.y))
        return {signOf(n.x), 0};
    return {0, signOf(n.y)};
}

} // namespace pellavo::model
