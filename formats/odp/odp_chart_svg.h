// The replacement picture of an embedded chart: the chart's own layout
// written as SVG text, so that a consumer that cannot draw the chart shows
// what our slides show.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace pellavo::model {
class PathData;
struct ResolvedChart;
} // namespace pellavo::model

namespace pellavo::formats {

// The SVG document of the chart laid out at width x height points; a side
// that is not a positive finite number counts as 1. Never throws for the
// size; the chart's limits are checked by its layout.
[[nodiscard]] QByteArray chartReplacementSvg(const model::ResolvedChart& chart, double width, double height);
// Move, line, cubic and close commands: "M0 0L10 0Z".
[[nodiscard]] QString svgPathData(const model::PathData& path);
// Two decimals, trailing zeros and point cut; NaN and infinities give "0".
[[nodiscard]] QString svgNumber(double value);
// Character data: &, <, > escaped, C0 controls other than tab, LF, CR dropped.
[[nodiscard]] QString svgText(QStringView text);
// svgText with the double quote escaped too.
[[nodiscard]] QString svgAttr(QStringView text);

} // namespace pellavo::formats
