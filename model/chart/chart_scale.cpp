/*
 * Turns a data range and optional fixed ends into an axis scale with a round step, then answers
 * questions about that scale. nice settles raw ends, divides their span by the wanted tick count,
 * has niceStep round the result up, and widens the free ends to multiples of it. ticks walks the
 * finished scale, and both pass their values through snap so that labels carry no binary rounding
 * noise.
 */
#include "model/chart/chart_scale.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

#include <algorithm>
#include <cmath>

namespace pellavo::model {

namespace {

double log10Of(double x)
{
    return std::log(x) / std::log(10.0);
}

std::optional<double> present(std::optional<double> v)
{
    return v && std::isfinite(*v) ? v : std::nullopt;
}

} // namespace

double ChartScale::niceStep(double x)
{
    if (!std::isfinite(x) || !(x > 0))
        return 1;
    // The logarithm may land just under a whole number; p is then a decade too low and f comes out
    // near 10, which the last case still turns into the right step. For x = 30, p is 10 and f is
    // 3, giving 50.
    const double p = std::pow(10.0, std::floor(log10Of(x)));
    const double f = x / p;
    if (f <= 1)
        return p;
    if (f <= 2)
        return 2 * p;
    if (f <= 2.5)
        return 2.5 * p;
    if (f <= 5)
        return 5 * p;
    return 10 * p;
}

double ChartScale::snap(double v, double step)
{
    if (!(step > 0))
        return v;
    // A step of 0.25 has a floored logarithm of -1, so values keep 3 decimals; large steps stop at
    // 0 decimals.
    const double d = std::max(0.0, 2 - std::floor(log10Of(step)));
    const double scale = std::pow(10.0, d);
    const double scaled = v * scale;
    // A step so small that the scale overflows: nothing sensible to snap to.
    if (!std::isfinite(scale) || !std::isfinite(scaled))
        return v;
    const double r = std::round(scaled) / scale;
    return r == 0 ? 0.0 : r;
}

ChartScale ChartScale::nice(double dataMin, double dataMax, std::optional<double> axisMax,
                            std::optional<double> axisMin, bool includeZero, int ticks)
{
    double lo = std::isfinite(dataMin) ? dataMin : 0;
    double hi = std::isfinite(dataMax) ? dataMax : 0;
    if (lo > hi)
        std::swap(lo, hi);
    if (includeZero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    axisMin = present(axisMin);
    axisMax = present(axisMax);
    if (axisMin)
        lo = *axisMin;
    if (axisMax)
        hi = *axisMax;
    // A fixed end can lie beyond the data. With a fixed minimum of 50 over data ending at 20, the
    // free maximum becomes 100. Two reversed fixed ends are swapped just to get a positive span
    // for the step; the returned scale keeps them reversed.
    if (lo > hi) {
        if (axisMin && !axisMax)
            hi = lo == 0 ? lo + 1 : lo + std::fabs(lo);
        else if (axisMax && !axisMin)
            lo = hi == 0 ? hi - 1 : hi - std::fabs(hi);
        else
            std::swap(lo, hi);
    }
    // An empty span would give no usable step. Equal ends of 8 become 4..12 when zero is not
    // wanted, while all-zero data with includeZero becomes 0..1.
    if (lo == hi) {
        const double pad = lo == 0 ? 1 : std::fabs(lo) / 2;
        if (!axisMin && (lo < 0 || !includeZero))
            lo -= pad;
        if (!axisMax)
            hi += pad;
        if (lo == hi)
            hi = lo + 1;
    }
    const double step = niceStep((hi - lo) / std::max(1, ticks));
    const double min = axisMin ? *axisMin : std::floor(lo / step) * step;
    const double max = axisMax ? *axisMax : std::ceil(hi / step) * step;
    return ChartScale{snap(min, step), snap(max, step), step};
}

int ChartScale::targetIntervals(double length, double labelSize, bool horizontal)
{
    const double f = horizontal ? 5.5 : 3.2;
    const double n = std::round(length / (labelSize * f));
    // A zero length with a zero label size gives NaN, which must be caught before the clamp and
    // the conversion to int.
    if (std::isnan(n))
        return 2;
    return int(std::clamp(n, 2.0, 10.0));
}

std::vector<double> ChartScale::ticks() const
{
    if (!(step > 0) || !std::isfinite(max - min))
        return {min};
    std::vector<double> out;
    const double end = max + 1e-9 * step;
    // Multiplying a whole index by the step keeps rounding errors from adding up.
    for (double i = std::ceil(min / step - 1e-9); int(out.size()) < kMaxTicks; i += 1) {
        const double t = snap(i * step, step);
        if (t > end)
            break;
        out.push_back(t);
    }
    return out;
}

double ChartScale::fraction(double v) const
{
    if (max == min)
        return 0;
    return (v - min) / (max - min);
}

int ChartScale::decimals() const
{
    if (!(step > 0))
        return 0;
    for (int i = 0; i <= 9; ++i) {
        const double s = step * std::pow(10.0, i);
        if (std::fabs(s - std::round(s)) < 1e-6 * std::max(1.0, std::fabs(s)))
            return i;
    }
    return 10;
}

double ChartScale::clamp(double v) const
{
    // Written out rather than std::clamp: a scale with swapped fixed ends must not
    // trip its precondition.
    const double lo = std::min(min, max);
    const double hi = std::max(min, max);
    return v < lo ? lo : (v > hi ? hi : v);
}

size_t ChartScale::hash() const
{
    return hashAll(min, max, step);
}

QString ChartScale::toString() const
{
    return QStringLiteral("ChartScale(") + doubleText(min) + QStringLiteral("..") + doubleText(max)
        + QStringLiteral(", passo ") + doubleText(step) + u')';
}

} // namespace pellavo::model
