#include "model/chart/chart_series.h"

#include "model/base/hash.h"

namespace pellavo::model {

namespace {

// hashOf(std::optional<std::vector<T>>) does not resolve in hash.h (the vector
// overload is declared after the optional one), so absent lists are spelled out
// here with the same rule: absent hashes as kAbsentHash.
template <class T>
size_t optionalListHash(const std::optional<std::vector<T>>& list)
{
    return list ? hashMix(1, hashOf(*list)) : kAbsentHash;
}

} // namespace

ChartSeries ChartSeries::copyWith(const Changes& c) const
{
    ChartSeries out{name, values, xValues, color, pointColors, Extras()};
    if (c.xValues)
        out.xValues = *c.xValues;
    if (c.color)
        out.color = *c.color;
    if (c.pointColors)
        out.pointColors = *c.pointColors;
    return out;
}

bool ChartSeries::operator==(const ChartSeries& o) const
{
    if (this == &o)
        return true;
    if (name != o.name || !colorEquals(color, o.color) || values != o.values || xValues != o.xValues)
        return false;
    if (pointColors.has_value() != o.pointColors.has_value())
        return false;
    return !pointColors || refListEquals(*pointColors, *o.pointColors);
}

size_t ChartSeries::hash() const
{
    return hashAll(name, values, optionalListHash(xValues), color, optionalListHash(pointColors), Extras::none());
}

} // namespace pellavo::model
