// The enumerations of chart content and of laid-out chart texts. Their order is
// their index, which the file writers and the draw-list conversion rely on: append
// only. Value names ("column", "insideEnd") are what the formats write.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace pellavo::model {

enum class ChartType : uint8_t { column, bar, line, pie, doughnut, area, scatter };
// Only column, bar, line and area charts group their series; the rest act clustered.
enum class ChartGrouping : uint8_t { clustered, stacked, percentStacked };
enum class LegendPosition : uint8_t { right, left, top, bottom };
enum class DataLabelPosition : uint8_t { automatic, center, insideEnd, outsideEnd };
// Which point of a laid-out text its anchor is: horizontally ...
enum class ChartTextAlign : uint8_t { start, center, end };
// ... and vertically (edges of the text box).
enum class ChartTextBaseline : uint8_t { top, middle, bottom };

// Value names.
[[nodiscard]] QString chartTypeName(ChartType v);
[[nodiscard]] QString chartGroupingName(ChartGrouping v);
[[nodiscard]] QString legendPositionName(LegendPosition v);
[[nodiscard]] QString dataLabelPositionName(DataLabelPosition v);
[[nodiscard]] QString chartTextAlignName(ChartTextAlign v);
[[nodiscard]] QString chartTextBaselineName(ChartTextBaseline v);

// Inverse of the value names: exact and case-sensitive, nullopt for anything else.
[[nodiscard]] std::optional<ChartType> chartTypeFromName(QStringView name);
[[nodiscard]] std::optional<ChartGrouping> chartGroupingFromName(QStringView name);
[[nodiscard]] std::optional<LegendPosition> legendPositionFromName(QStringView name);
[[nodiscard]] std::optional<DataLabelPosition> dataLabelPositionFromName(QStringView name);
[[nodiscard]] std::optional<ChartTextAlign> chartTextAlignFromName(QStringView name);
[[nodiscard]] std::optional<ChartTextBaseline> chartTextBaselineFromName(QStringView name);

// Debug texts: type name, a point, value name ("ChartType.column").
[[nodiscard]] QString toString(ChartType v);
[[nodiscard]] QString toString(ChartGrouping v);
[[nodiscard]] QString toString(LegendPosition v);
[[nodiscard]] QString toString(DataLabelPosition v);
[[nodiscard]] QString toString(ChartTextAlign v);
[[nodiscard]] QString toString(ChartTextBaseline v);

} // namespace pellavo::model
