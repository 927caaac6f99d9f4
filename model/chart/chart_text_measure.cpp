/*
 * Estimates a text's size without fonts by summing a width factor per code point and scaling by
 * the style size: "Wi" at size 10 is 11.5 wide and 12 high.
 */
#include "model/chart/chart_text_measure.h"

#include <QList>
#include <QStringView>

namespace pellavo::model {

namespace {

double widthFactor(char32_t cp)
{
    if (cp >= 0x2E80)
        return 1.0;
    static constexpr QStringView narrow = u"iljtf.,:;!|'I ()[]";
    static constexpr QStringView wide = u"mwMW@%";
    if (cp < 0x10000) {
        const QChar c{static_cast<char16_t>(cp)};
        if (narrow.contains(c))
            return 0.3;
        if (wide.contains(c))
            return 0.85;
    }
    if (cp >= U'A' && cp <= U'Z')
        return 0.65;
    return 0.53;
}

} // namespace

ChartTextSize ApproximateChartMeasure::measure(const QString& text, const ChartTextStyle& style) const
{
    double sum = 0;
    for (char32_t cp : text.toUcs4())
        sum += widthFactor(cp);
    return {style.size * sum, 1.2 * style.size};
}

} // namespace pellavo::model
