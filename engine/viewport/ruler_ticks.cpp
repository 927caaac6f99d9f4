/*
 * Lays ticks out by whole-number index: the scale gives a label step, the step decides whether
 * units are subdivided, and each index in the range becomes one tick. Kind and label follow from
 * integer arithmetic on the index, so rounding in the positions cannot affect them.
 */
#include "engine/viewport/ruler_ticks.h"

#include <cmath>
#include <cstdlib>

namespace pellavo::engine {

int64_t rulerUnitEmu(RulerUnit unit)
{
    return unit == RulerUnit::inches ? 914400 : 360000;
}

int rulerLabelStep(double pixelsPerUnit)
{
    for (const int step : {1, 2, 5, 10, 20, 50, 100}) {
        // At 20 pixels per unit, step 1 gives 20 and step 2 gives 40, so every second unit is
        // numbered.
        if (step * pixelsPerUnit >= 36)
            return step;
    }
    return 200;
}

int rulerSubdivisions(RulerUnit unit, double pixelsPerUnit)
{
    if (rulerLabelStep(pixelsPerUnit) != 1)
        return 1;
    const std::vector<int> choices = unit == RulerUnit::inches ? std::vector<int>{8, 4, 2} : std::vector<int>{10, 2};
    for (const int s : choices) {
        // At 40 pixels per centimetre, 10 parts would be 4 pixels apart, so 2 parts are used.
        if (pixelsPerUnit / s >= 5)
            return s;
    }
    return 1;
}

std::vector<RulerTick> rulerTicks(RulerUnit unit, double start, double end, double pixelsPerUnit)
{
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit) || !std::isfinite(start) || !std::isfinite(end)
        || !(start < end))
        return {};
    const int step = rulerLabelStep(pixelsPerUnit);
    const int subdivisions = rulerSubdivisions(unit, pixelsPerUnit);
    const double spacing = double(rulerUnitEmu(unit)) / subdivisions;
    // Rounded outwards, so the first and last ticks may lie just outside the range.
    const double first = std::floor(start / spacing);
    const double last = std::ceil(end / spacing);
    // Checked in doubles: a far range would overflow the indices.
    if (last - first >= 4001)
        return {};
    const auto i0 = static_cast<int64_t>(first);
    const auto i1 = static_cast<int64_t>(last);
    std::vector<RulerTick> ticks;
    ticks.reserve(static_cast<size_t>(i1 - i0 + 1));
    for (int64_t i = i0; i <= i1; ++i) {
        RulerTick tick{double(i) * spacing, 0, std::nullopt};
        // The remainder of a negative index is negative in C++; this brings it into 0 to
        // subdivisions − 1, so −3 of 10 becomes 7.
        const int64_t within = ((i % subdivisions) + subdivisions) % subdivisions;
        if (within == 0) {
            const int64_t units = i / subdivisions;
            if (units % step == 0) {
                tick.kind = 2;
                tick.label = std::llabs(units);
            } else {
                // A whole unit between numbers, such as 3 when the step is 5.
                tick.kind = 1;
            }
        } else if (subdivisions % 2 == 0 && i % (subdivisions / 2) == 0) {
            // The half-unit tick: index 4 of 8, or every odd index when there are 2 parts.
            tick.kind = 1;
        }
        ticks.push_back(tick);
    }
    return ticks;
}

} // namespace pellavo::engine
