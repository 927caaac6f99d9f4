/*
 * Copies, bounds, compares, hashes and describes chart values, and builds the first content of a
 * new chart. Copying, equality and hashing each list the fields by hand, so a new field has to be
 * added in all three. Size limits are not applied on copying: code that lengthens a list has to
 * call checkLimits itself, as defaultModel does before it returns.
 */
#include "model/chart/chart_model.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/entity/model_limits.h"

#include <algorithm>

namespace pellavo::model {

ChartModel ChartModel::copyWith(const Changes& c) const
{
    // The initialisers are positional and must follow the field order of the struct. Swapping the
    // two axes or the two flags would still compile.
    return ChartModel{
        c.type.value_or(type),
        c.grouping.value_or(grouping),
        c.categories ? *c.categories : categories,
        c.series ? *c.series : series,
        c.title ? *c.title : title,
        c.legendVisible.value_or(legendVisible),
        c.legendPosition.value_or(legendPosition),
        c.categoryAxis ? *c.categoryAxis : categoryAxis,
        c.valueAxis ? *c.valueAxis : valueAxis,
        c.dataLabels ? *c.dataLabels : dataLabels,
        Extras(),
        c.date1904.value_or(date1904),
    };
}

void ChartModel::checkLimits(const ChartModel& model)
{
    // 64-bit throughout: a hostile file may hold huge lists, and the product of
    // series and points must not wrap before it is compared.
    int64_t points = int64_t(model.categories.size());
    for (const auto& s : model.series) {
        points = std::max(points, int64_t(s.values.size()));
        if (s.xValues)
            points = std::max(points, int64_t(s.xValues->size()));
    }
    const int64_t seriesCount = int64_t(model.series.size());
    checkModelLimit(ModelLimits::chartSeries, seriesCount);
    // The longest list counts for each series: 50 series with one of 200 points make 10000 and
    // pass, 201 points make 10050 and throw.
    checkModelLimit(ModelLimits::chartPoints, seriesCount * points);
    // With no series the product above is 0, so this check alone bounds the categories.
    checkModelLimit(ModelLimits::chartCategories, points);
}

bool ChartModel::isValid(const ChartModel& model)
{
    try {
        checkLimits(model);
        return true;
    } catch (const ModelLimitException&) {
        return false;
    }
}

bool ChartModel::operator==(const ChartModel& o) const
{
    if (this == &o)
        return true;
    return type == o.type && grouping == o.grouping && categories == o.categories && series == o.series
        && title == o.title && legendVisible == o.legendVisible && legendPosition == o.legendPosition
        && categoryAxis == o.categoryAxis && valueAxis == o.valueAxis && dataLabels == o.dataLabels
        && date1904 == o.date1904;
}

size_t ChartModel::hash() const
{
    return hashAll(type, grouping, categories, series, title, legendVisible, legendPosition, categoryAxis,
                   valueAxis, dataLabels, Extras::none(), date1904);
}

QString ChartModel::toString() const
{
    return QStringLiteral("ChartModel(") + chartTypeName(type) + QStringLiteral(", ")
        + intText(int64_t(series.size())) + QStringLiteral(" séries)");
}

ChartModel CoreCharts::defaultModel(ChartType type, const ChartData& data)
{
    ChartModel model;
    model.type = type;
    model.categories = data.categories;
    model.series = data.series;
    const bool slices = type == ChartType::pie || type == ChartType::doughnut;
    // The size test keeps an empty list empty, where resize(1) would add a blank series.
    if (slices && model.series.size() > 1)
        model.series.resize(1);
    model.legendVisible = true;
    model.legendPosition = LegendPosition::right;
    // Checked after the cut, so a pie over 60 short series passes where a column chart over them
    // throws.
    ChartModel::checkLimits(model);
    return model;
}

} // namespace pellavo::model
