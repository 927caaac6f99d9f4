/*
 * Turns the chart enumerations into the names the formats write, back again, and into debug texts.
 * One name table per enumeration serves all three directions, so a name that is written is also
 * the one that is read. The functions only pair a table with its type; the lookups themselves are
 * in the detail helpers.
 */
#include "model/chart/chart_enums.h"

#include "model/base/enum_names.h"

#include <array>
#include <iterator>

namespace pellavo::model {

namespace {

// Names stand in the order of the enumerators: DataLabelPosition::insideEnd has index 2, and so
// has "insideEnd" in its table. A new enumerator needs its name appended at the same place, or
// names and values no longer match.
constexpr std::array kChartType{"column", "bar", "line", "pie", "doughnut", "area", "scatter"};
constexpr std::array kChartGrouping{"clustered", "stacked", "percentStacked"};
constexpr std::array kLegendPosition{"right", "left", "top", "bottom"};
constexpr std::array kDataLabelPosition{"automatic", "center", "insideEnd", "outsideEnd"};
constexpr std::array kChartTextAlign{"start", "center", "end"};
constexpr std::array kChartTextBaseline{"top", "middle", "bottom"};

} // namespace

QString chartTypeName(ChartType v) { return detail::enumName(kChartType, v); }
QString chartGroupingName(ChartGrouping v) { return detail::enumName(kChartGrouping, v); }
QString legendPositionName(LegendPosition v) { return detail::enumName(kLegendPosition, v); }
QString dataLabelPositionName(DataLabelPosition v) { return detail::enumName(kDataLabelPosition, v); }
QString chartTextAlignName(ChartTextAlign v) { return detail::enumName(kChartTextAlign, v); }
QString chartTextBaselineName(ChartTextBaseline v) { return detail::enumName(kChartTextBaseline, v); }

std::optional<ChartType> chartTypeFromName(QStringView name)
{
    // The enumeration is given explicitly because a table of plain strings does not tell which
    // type to return.
    return detail::enumFromName<ChartType>(kChartType, name);
}
std::optional<ChartGrouping> chartGroupingFromName(QStringView name)
{
    return detail::enumFromName<ChartGrouping>(kChartGrouping, name);
}
std::optional<LegendPosition> legendPositionFromName(QStringView name)
{
    return detail::enumFromName<LegendPosition>(kLegendPosition, name);
}
std::optional<DataLabelPosition> dataLabelPositionFromName(QStringView name)
{
    return detail::enumFromName<DataLabelPosition>(kDataLabelPosition, name);
}
std::optional<ChartTextAlign> chartTextAlignFromName(QStringView name)
{
    return detail::enumFromName<ChartTextAlign>(kChartTextAlign, name);
}
std::optional<ChartTextBaseline> chartTextBaselineFromName(QStringView name)
{
    return detail::enumFromName<ChartTextBaseline>(kChartTextBaseline, name);
}

// The type name is passed as text, so renaming an enumeration does not change it here.
// ChartGrouping::stacked gives "ChartGrouping.stacked".
QString toString(ChartType v) { return detail::enumText("ChartType", kChartType, v); }
QString toString(ChartGrouping v) { return detail::enumText("ChartGrouping", kChartGrouping, v); }
QString toString(LegendPosition v) { return detail::enumText("LegendPosition", kLegendPosition, v); }
QString toString(DataLabelPosition v) { return detail::enumText("DataLabelPosition", kDataLabelPosition, v); }
QString toString(ChartTextAlign v) { return detail::enumText("ChartTextAlign", kChartTextAlign, v); }
QString toString(ChartTextBaseline v) { return detail::enumText("ChartTextBaseline", kChartTextBaseline, v); }

} // namespace pellavo::model
