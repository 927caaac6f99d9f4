/*
 * Every function first brings its angle into one turn with floorMod, and normalizeDegrees goes
 * through angleUnits, so both agree on the grid.
 */
#include "model/geometry/angles.h"

#include "model/geometry/vec2.h"

#include <cmath>

namespace pellavo::model {

using geometry_detail::floorMod;

int64_t angleUnits(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    // m lies in [0, 360], so the rounded product fits any integer type.
    const double units = std::round(floorMod(degrees, 360) * kAngleUnitsPerDegree);
    // 359.999999 degrees rounds to 21600000 units, which the modulo folds to 0.
    return static_cast<int64_t>(units) % kAngleUnitsPerTurn;
}

double normalizeDegrees(double degrees)
{
    return double(angleUnits(degrees)) / kAngleUnitsPerDegree;
}

double angleDelta(double a, double b)
{
    double m = floorMod(a - b, 360);
    if (m > 180)
        m -= 360;
    else if (m <= -180)
        m += 360;
    return m;
}

int quarterTurns(double degrees)
{
    const double q = floorMod(degrees, 360) / 90;
    const double r = std::round(q);
    // Written negated so that NaN also gives -1.
    if (!(std::fabs(q - r) < 1e-9))
        return -1;
    // Just below 360, r is 4 and must become 0.
    return static_cast<int>(r) % 4;
}

} // namespace pellavo::model
