// The value scale of a chart axis: round ends and a round step chosen from the
// data, the axis' fixed ends and the room the axis has.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::model {

struct ChartScale {
    double min = 0;
    double max = 1;
    double step = 1;

    // The most ticks a scale yields, whatever its ends and step.
    static constexpr int kMaxTicks = 1000;

    // A scale over dataMin..dataMax (non-finite ends count as 0, swapped ends are
    // put in order), zero brought in when includeZero, the fixed ends (when present
    // and finite) taking the place of the data's, and a step of 1, 2, 2.5 or 5 times
    // a power of ten near (hi - lo) / ticks (ticks taken as at least 1). Free ends
    // are widened to whole steps; min and max are snapped to the step's precision.
    [[nodiscard]] static ChartScale nice(double dataMin, double dataMax, std::optional<double> axisMax,
                                         std::optional<double> axisMin, bool includeZero, int ticks);

    // 1, 2, 2.5, 5 or 10 times the power of ten at or below x; 1 for x not a
    // positive finite number.
    [[nodiscard]] static double niceStep(double x);
    // v rounded to the decimals that step needs plus two; v itself for a step not
    // above 0. Never -0.
    [[nodiscard]] static double snap(double v, double step);
    // The number of intervals to aim for on an axis of length L whose labels have
    // size labelSize: round(L / (labelSize × 5.5)) on a horizontal value axis, with
    // 3.2 on a vertical one, clamped to 2..10.
    [[nodiscard]] static int targetIntervals(double length, double labelSize, bool horizontal);

    // Tick values from the first whole step at or above min up to max, ascending and
    // snapped (0.1 × 3 gives 0.3, not 0.30000000000000004); at most kMaxTicks. A step
    // not above 0, or an infinite span, gives the single tick min.
    [[nodiscard]] std::vector<double> ticks() const;
    // Where v lies: 0 at min, 1 at max (not clamped); 0 when min equals max.
    [[nodiscard]] double fraction(double v) const;
    // Decimal places the tick labels need: 0..10.
    [[nodiscard]] int decimals() const;
    // v clamped into min..max.
    [[nodiscard]] double clamp(double v) const;

    bool operator==(const ChartScale&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ChartScale(0.0..8.0, passo 2.0)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
