#include "model/chart/chart_enums.h"

#include <array>
#include <iterator>

namespace pellavo::model {

namespace {

constexpr std::array kChartType{"column", "bar", "line", "pie", "doughnut", "area", "scatter"};
constexpr std::array kChartGrouping{"clustered", "stacked", "percentStacked"};
constexpr std::array kLegendPosition{"right", "left", "top", "bottom"};
constexpr std::array kDataLabelPosition{"automatic", "center", "insideEnd", "outsideEnd"};
constexpr std::array kChartTextAlign{"start", "center", "end"};
constexpr std::array kChartTextBaseline{"top", "middle", "bottom"};

template <class E, size_t N>
QString nameOf(const std::array<const char*, N>& names, E v)
{
    return QString::fromLatin1(names[static_cast<size_t>(v)]);
}

template <class E, size_t N>
std::optional<E> fromName(const std::array<const char*, N>& names, QStringView name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return static_cast<E>(i);
    return std::nullopt;
}

template <class E, size_t N>
QString textOf(const char* type, const std::array<const char*, N>& names, E v)
{
    return QLatin1String(type) + u'.' + nameOf(names, v);
}

} // namespace

QString chartTypeName(ChartType v) { return nameOf(kChartType, v); }
QString chartGroupingName(ChartGrouping v) { return nameOf(kChartGrouping, v); }
QString legendPositionName(LegendPosition v) { return nameOf(kLegendPosition, v); }
QString dataLabelPositionName(DataLabelPosition v) { return nameOf(kDataLabelPosition, v); }
QString chartTextAlignName(ChartTextAlign v) { return nameOf(kChartTextAlign, v); }
QString chartTextBaselineName(ChartTextBaseline v) { return nameOf(kChartTextBaseline, v); }

std::optional<ChartType> chartTypeFromName(QStringView name)
{
    return fromName<ChartType>(kChartType, name);
}
std::optional<ChartGrouping> chartGroupingFromName(QStringView name)
{
    return fromName<ChartGrouping>(kChartGrouping, name);
}
std::optional<LegendPosition> legendPositionFromName(QStringView name)
{
    return fromName<LegendPosition>(kLegendPosition, name);
}
std::optional<DataLabelPosition> dataLabelPositionFromName(QStringView name)
{
    return fromName<DataLabelPosition>(kDataLabelPosition, name);
}
std::optional<ChartTextAlign> chartTextAlignFromName(QStringView name)
{
    return fromName<ChartTextAlign>(kChartTextAlign, name);
}
std::optional<ChartTextBaseline> chartTextBaselineFromName(QStringView name)
{
    return fromName<ChartTextBaseline>(kChartTextBaseline, name);
}

QString toString(ChartType v) { return textOf("ChartType", kChartType, v); }
QString toString(ChartGrouping v) { return textOf("ChartGrouping", kChartGrouping, v); }
QString toString(LegendPosition v) { return textOf("LegendPosition", kLegendPosition, v); }
QString toString(DataLabelPosition v) { return textOf("DataLabelPosition", kDataLabelPosition, v); }
QString toString(ChartTextAlign v) { return textOf("ChartTextAlign", kChartTextAlign, v); }
QString toString(ChartTextBaseline v) { return textOf("ChartTextBaseline", kChartTextBaseline, v); }

} // namespace pellavo::model
