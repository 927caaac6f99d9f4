/*
 * Turns a pointer position into the new frame of a dragged object. The pointer is rotated into the
 * object's own axes about its old centre; signedSize then gives each axis a size whose sign
 * records a crossing of the fixed edge, and extent turns that size into an interval. Aspect
 * correction sits between the two steps, so it has to preserve the signs that extent and the flip
 * toggles read afterwards.
 */
#include "engine/editor/resize_frame.h"

#include <algorithm>
#include <cmath>

namespace pellavo::engine {

using namespace pellavo::model;
using geometry_detail::toRadians;

namespace {

// The sign of a signed size: NaN and both zeros count as positive.
bool negative(double v)
{
    return v < 0;
}

// The signed size along one axis, raised in magnitude to the minimum.
double signedSize(int d, double q, double size, bool fromCenter, double minimum)
{
    if (d == 0)
        return size;
    const double fixed = -d * size / 2;
    double s = fromCenter ? q * 2 * d : (q - fixed) * d;
    // Written as a negated comparison so that NaN, which fails every comparison, also lands on the
    // minimum.
    if (!(std::abs(s) >= minimum))
        s = negative(s) ? -minimum : minimum;
    return s;
}

// [low, high] along one axis in local coordinates.
std::pair<double, double> extent(int d, double s, double size, bool fromCenter)
{
    const double length = std::abs(s);
    if (d != 0 && !fromCenter) {
        // With d = 1 and size 100 the fixed edge is -50; a pointer at -70 gives s = -20 and the
        // interval [-70, -50].
        const double fixed = -d * size / 2;
        return d * (negative(s) ? -1 : 1) > 0 ? std::pair{fixed, fixed + length} : std::pair{fixed - length, fixed};
    }
    return {-length / 2, length / 2};
}

} // namespace

ObjectFrame resizeFrame(const ObjectFrame& frame, FrameHandle handle, Vec2 point, bool fromCenter, bool keepAspect,
                        double minimum)
{
    const auto [dx, dy] = handleOffsets(handle);
    const double w0 = frame.width;
    const double h0 = frame.height;
    const double radians = toRadians(frame.rotation);
    const Vec2 c = frame.center();
    const Vec2 q = (point - c).rotate(-radians);

    double sw = signedSize(dx, q.x, w0, fromCenter, std::min(minimum, w0));
    double sh = signedSize(dy, q.y, h0, fromCenter, std::min(minimum, h0));

    if (keepAspect && w0 > 0 && h0 > 0) {
        if (dx != 0 && dy != 0) {
            // The larger ratio wins: 200 x 100 dragged to 300 x 110 gives k = 1.5, hence 300 x
            // 150.
            const double k = std::max(std::abs(sw) / w0, std::abs(sh) / h0);
            sw = negative(sw) ? -w0 * k : w0 * k;
            sh = negative(sh) ? -h0 * k : h0 * k;
        } else if (dx != 0) {
            sh = h0 * std::abs(sw) / w0;
        } else if (dy != 0) {
            sw = w0 * std::abs(sh) / h0;
        }
    }

    const auto [left, right] = extent(dx, sw, w0, fromCenter);
    const auto [top, bottom] = extent(dy, sh, h0, fromCenter);
    const Vec2 centre = c + Vec2{(left + right) / 2, (top + bottom) / 2}.rotate(radians);

    ObjectFrame result = frame;
    result.width = right - left;
    result.height = bottom - top;
    result.x = centre.x - result.width / 2;
    result.y = centre.y - result.height / 2;
    if (dx != 0 && negative(sw))
        result.flipH = !result.flipH;
    if (dy != 0 && negative(sh))
        result.flipV = !result.flipV;
    return result;
}

} // namespace pellavo::engine
