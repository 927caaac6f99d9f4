/*
 * Compares, hashes and prints a settled chart, and settles a chart model without a presentation by
 * handing fixed colour sources and a fallback font to ChartResolution.
 */
#include "model/resolve/resolved_chart.h"

#include "model/base/hash.h"
#include "model/resolve/chart_resolution.h"
#include "model/style/color_map.h"
#include "model/style/color_math.h"
#include "model/style/theme_colors.h"

namespace pellavo::model {

bool ResolvedChart::operator==(const ResolvedChart& o) const
{
    // Covers the same eight members as the hash below, which keeps equal charts hashing alike.
    return refEquals(chart, o.chart) && refListEquals(seriesColors, o.seriesColors)
        && refListEquals(pointColors, o.pointColors) && refEquals(textColor, o.textColor)
        && refEquals(gridColor, o.gridColor) && refEquals(axisColor, o.axisColor)
        && refEquals(backgroundColor, o.backgroundColor) && fontFamily == o.fontFamily;
}

size_t ResolvedChart::hash() const
{
    return hashAll(chart, seriesColors, pointColors, textColor, gridColor, axisColor, backgroundColor, fontFamily);
}

ResolvedChart ResolvedChart::standalone(const Ref<ChartModel>& model)
{
    // A null colour stays null and never reaches settle(); others are settled against the office()
    // theme colours and the standard map, as no document theme is at hand.
    const ColorFunction color = [](const Ref<ColorValue>& value) -> Ref<FixedColor> {
        return value ? ColorMath::settle(value, ThemeColors::office(), ColorMap::standard()) : nullptr;
    };
    return ChartResolution::resolveModel(model, color, ChartResolution::fallbackFontFamily());
}

QString ResolvedChart::toString() const
{
    return QStringLiteral("ResolvedChart(") + (chart ? chart->toString() : QStringLiteral("null"))
        + QStringLiteral(", ") + fontFamily + u')';
}

} // namespace pellavo::model
