/*
 * Interpolates integers, doubles and angles, with wrapMod bringing angle differences into one
 * turn.
 */
#include "model/geometry/lerp.h"

#include <cmath>

namespace pellavo::model {

namespace {

double wrapMod(double a, double n)
{
    return a - n * std::floor(a / n);
}

} // namespace

int64_t lerpInt(int64_t a, int64_t b, double t)
{
    if (a == b)
        return a;
    return int64_t(std::round(double(a) + double(b - a) * t));
}

double lerpDouble(double a, double b, double t)
{
    if (a == b)
        return a;
    return a + (b - a) * t;
}

double lerpAngle(double a, double b, double t)
{
    // For 350 to 10, -340 wraps to 20, 560 wraps to 200, and d is 20.
    const double d = wrapMod(wrapMod(b - a, 360) + 540, 360) - 180;
    return a + d * t;
}

} // namespace pellavo::model
