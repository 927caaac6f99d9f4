/*
 * Turns a resolved chart into a flat list of shapes and texts. The constructor checks the model
 * and fixes the unit k, the colours and the text styles. build() then cuts the frame from the
 * outside in: the title comes off the top, the legend off one side, and the rest goes to one plot
 * routine chosen by chart type. The steps append to m_items, which build() finally moves into the
 * scene, so the order of calls is the order of the items. The helpers supply what the plots share:
 * label texts, fallback colours, scales fitted to an axis length, and axis titles.
 */
#include "model/plot/chart_layout.h"

#include "model/base/text_form.h"
#include "model/resolve/chart_resolution.h"
#include "model/style/color_map.h"
#include "model/style/color_math.h"
#include "model/style/theme_colors.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pellavo::model {

namespace {

// Runs in the constructor's initializer list, so a missing or oversized model throws before any
// size or colour is worked out. The reference returned points into the shared model, which the
// layout's own copy in m_chart keeps alive.
const ChartModel& checkedModel(const ResolvedChart& chart)
{
    if (!chart.chart)
        throw std::invalid_argument("chart layout needs a chart model");
    ChartModel::checkLimits(*chart.chart);
    return *chart.chart;
}

FixedColor fixedOr(const Ref<FixedColor>& color, int32_t rgb)
{
    return color ? *color : FixedColor(rgb);
}

// What a hand-made resolved chart lacks is filled in as standalone resolution
// would, so a short colour list never reads past its end.
FixedColor defaultFixed(size_t index)
{
    return *ColorMath::settle(ChartResolution::defaultColor(int64_t(index)), ThemeColors::office(),
                              ColorMap::standard());
}

ChartTextStyle styleOf(double size, const FixedColor& color)
{
    return ChartTextStyle{size, color, false};
}

// A category a spreadsheet kept as a number ("37261", "1.5", "2E3"), or none.
std::optional<double> numericCategory(const QString& name)
{
    // Only characters that can occur in a plain number pass, so words such as "nan" stop here.
    // Passing is not enough: "2024-05" gets through, and parse decides.
    for (const QChar c : name)
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return std::nullopt;
    // Read with default symbols rather than the layout's m_symbols, so the output locale has no
    // say in which categories count as numbers.
    return ChartNumbers::parse(name, ChartNumberSymbols{});
}

} // namespace

// Members are initialized in the order the class declares them, and several lean on earlier ones:
// m_measure may bind to m_approximate, and the styles need m_k and m_textColor. Keep that order
// when adding fields. A frame of 400 by 110 gives k = 0.5 and a title size of 9.
ChartLayout::ChartLayout(const ResolvedChart& chart, double width, double height, const ChartTextMeasure* measure,
                         ChartNumberSymbols symbols)
    : m_chart(chart)
    , m_model(checkedModel(chart))
    , m_width(width)
    , m_height(height)
    , m_measure(measure ? *measure : m_approximate)
    , m_symbols(std::move(symbols))
    , m_k(std::clamp(std::min(width, height) / 220, 0.45, 1.0))
    , m_textColor(fixedOr(chart.textColor, 0x595959))
    , m_gridColor(fixedOr(chart.gridColor, 0xD9D9D9))
    , m_axisColor(fixedOr(chart.axisColor, 0xBFBFBF))
    , m_backgroundColor(fixedOr(chart.backgroundColor, 0xFFFFFF))
    , m_titleStyle(styleOf(18 * m_k, m_textColor))
    , m_axisTitleStyle(styleOf(13 * m_k, m_textColor))
    , m_labelStyle(styleOf(12 * m_k, m_textColor))
    , m_legendStyle(styleOf(12 * m_k, m_textColor))
    , m_dataStyle(styleOf(11 * m_k, m_textColor))
{
    // std::clamp keeps a NaN; such a frame gives an empty scene, but keep k sane.
    if (std::isnan(m_k))
        m_k = 0.45;
}

ChartScene ChartLayout::layout(const ResolvedChart& chart, double width, double height,
                               const ChartTextMeasure* measure, ChartNumberSymbols symbols)
{
    return ChartLayout(chart, width, height, measure, std::move(symbols)).build();
}

ChartScene ChartLayout::layout(const ResolvedChart& chart, double width, double height,
                               const ChartTextMeasure& measure, const ChartNumberSymbolsSource& locale)
{
    return ChartLayout(chart, width, height, &measure, locale.numberSymbols()).build();
}

ChartScene ChartLayout::build()
{
    if (m_built)
        throw std::logic_error("a chart layout builds once");
    // Set before the size check, so a call that returns an empty scene uses up the layout too.
    m_built = true;
    if (!std::isfinite(m_width) || !std::isfinite(m_height) || !(m_width > 4) || !(m_height > 4))
        return {};

    const double margin = 7 * m_k;
    Box box{margin, margin, m_width - 2 * margin, m_height - 2 * margin};
    const QString title = m_model.title.value_or(QString()).trimmed();
    if (!title.isEmpty()) {
        const double h = measure(title, m_titleStyle).height;
        addText(title, {m_width / 2, margin}, m_titleStyle, ChartTextAlign::center, ChartTextBaseline::top);
        // Moves the top down and shrinks the height by the same amount, so the bottom edge stays
        // one margin above the frame's. With k = 1, a height of 220 and a title 20 high, y is 33
        // and the height 180, which ends at 213 = 220 - 7.
        box.y = margin + h + 6 * m_k;
        box.height = std::max(0.0, m_height - 2 * margin - h - 6 * m_k);
    }

    // The legend adds its items now and returns what it leaves over. If that is too small for a
    // plot, the scene still holds the title and the legend.
    const Box plot = legend(box);
    // Written as negations so that a NaN size still lays out.
    if (!(plot.width <= 2) && !(plot.height <= 2)) {
        switch (m_model.type) {
        case ChartType::pie:
        case ChartType::doughnut:
            piePlot(plot);
            break;
        case ChartType::scatter:
            scatterPlot(plot);
            break;
        default:
            categoryPlot(plot);
            break;
        }
    }
    return ChartScene{std::move(m_items)};
}

ChartTextSize ChartLayout::measure(const QString& text, const ChartTextStyle& style) const
{
    if (text.isEmpty())
        return {0, 1.2 * style.size};
    return m_measure.measure(text, style);
}

std::optional<QString> ChartLayout::valueFormatCode() const
{
    if (m_model.valueAxis.numberFormat)
        return m_model.valueAxis.numberFormat;
    // Without a code of its own, a scatter, pie or doughnut chart gets none here even if its
    // grouping says percent-stacked. The number is then formatted from the decimals the caller
    // passes along.
    switch (m_model.type) {
    case ChartType::column:
    case ChartType::bar:
    case ChartType::line:
    case ChartType::area:
        if (m_model.grouping == ChartGrouping::percentStacked)
            return QStringLiteral("0%");
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QString ChartLayout::categoryName(int64_t j) const
{
    if (j < 0 || j >= int64_t(m_model.categories.size()))
        return intText(j + 1);
    const QString& name = m_model.categories[size_t(j)];
    // Numbers (dates among them) show through the category axis' code; other
    // names, and numbers under a code that is not understood, stay as written.
    const std::optional<QString>& code = m_model.categoryAxis.numberFormat;
    // The code is tested before the name is parsed, so under an unknown code a number such as
    // "37261" is shown exactly as stored.
    if (code && (ChartNumberFormat::parse(*code) || ChartNumberFormat::isDateCode(*code)))
        if (const auto number = numericCategory(name))
            return ChartNumberFormat::format(code, m_symbols, *number, std::nullopt, m_model.date1904);
    return name;
}

// The order of the parts is fixed: with all three switched on, a point reads like "North; 12;
// 25%". A caller without shares passes none, and the percent part is dropped.
QString ChartLayout::dataLabelText(int64_t j, double value, std::optional<double> share) const
{
    const ChartDataLabels& labels = m_model.dataLabels;
    QStringList parts;
    if (labels.showCategory)
        parts << categoryName(j);
    // Uses the axis' own code and not valueFormatCode(), so a percent-stacked chart does not force
    // its "0%" on the raw values in labels.
    if (labels.showValue)
        parts << ChartNumberFormat::format(m_model.valueAxis.numberFormat, m_symbols, value, valueDecimals(value),
                                           m_model.date1904);
    if (labels.showPercent && share)
        parts << ChartNumberFormat::format(QStringLiteral("0%"), m_symbols, *share);
    return parts.join(QStringLiteral("; "));
}

int ChartLayout::valueDecimals(double v)
{
    for (int i = 0; i <= 3; ++i) {
        const double s = v * std::pow(10.0, i);
        // The tolerance grows with the number, which absorbs binary rounding: 0.1 + 0.2 times 10
        // is not exactly 3 but still counts as whole, giving 1 place. 1.25 fails at 1.25 and 12.5
        // and passes at 125, giving 2. A NaN or an infinity fails each comparison and ends at 4.
        if (std::fabs(s - std::round(s)) < 1e-9 * std::max(1.0, std::fabs(s)))
            return i;
    }
    return 4;
}

ChartTextStyle ChartLayout::contrastStyle(const FixedColor& fill) const
{
    if (ColorMath::relativeLuminance(fill) >= 0.3)
        return m_dataStyle;
    return ChartTextStyle{m_dataStyle.size, FixedColor(0xFFFFFF, 1.0), false};
}

// Plots subtract this band from their outer box, and axisTitles() later places the title at that
// box's edge. The 4 k are the gap between the title and the tick labels.
double ChartLayout::titleBand(const std::optional<QString>& title) const
{
    const QString t = title.value_or(QString()).trimmed();
    if (t.isEmpty())
        return 0;
    return measure(t, m_axisTitleStyle).height + 4 * m_k;
}

PathData ChartLayout::circle(Vec2 center, double radius)
{
    PathCommands commands;
    appendArc(commands, center, true, radius, 0, 360);
    commands.push_back(ClosePath::instance());
    return PathData(std::move(commands));
}

// The fallback works per entry, so a list that is too short or has a gap loses only the missing
// colours to the defaults.
FixedColor ChartLayout::seriesColor(size_t i) const
{
    if (i < m_chart.seriesColors.size() && m_chart.seriesColors[i])
        return *m_chart.seriesColors[i];
    return defaultFixed(i);
}

FixedColor ChartLayout::pointColor(size_t j) const
{
    if (j < m_chart.pointColors.size() && m_chart.pointColors[j])
        return *m_chart.pointColors[j];
    return defaultFixed(j);
}

// The number of intervals aimed at depends on the axis length and the label size, so a scale
// belongs to one length. When the plot box changes, the scale has to be made again.
ChartScale ChartLayout::valueScale(double lo, double hi, const ChartAxis& axis, bool includeZero, double length,
                                   bool horizontal) const
{
    return ChartScale::nice(lo, hi, axis.maximum, axis.minimum, includeZero,
                            ChartScale::targetIntervals(length, m_labelStyle.size, horizontal));
}

QString ChartLayout::tickLabel(double v, const std::optional<QString>& code, const ChartScale& scale) const
{
    // The decimals come from the scale and not from the single value, so the ticks of one axis
    // share the same number of places.
    return ChartNumberFormat::format(code, m_symbols, v, scale.decimals(), m_model.date1904);
}

double ChartLayout::widestTickLabel(const ChartScale& scale, const std::optional<QString>& code) const
{
    double widest = 0;
    for (double t : scale.ticks())
        widest = std::max(widest, measure(tickLabel(t, code, scale), m_labelStyle).width);
    return widest;
}

void ChartLayout::addLine(double x1, double y1, double x2, double y2, const FixedColor& color, double width)
{
    // The empty third-from-last colour slot is the fill and the next one the stroke: a line has
    // only a stroke, while markers pass these the other way round.
    m_items.emplace_back(ChartShape{PathData::line(x1, y1, x2, y2), std::nullopt, color, width, false});
}

void ChartLayout::addText(const QString& text, Vec2 at, const ChartTextStyle& style, ChartTextAlign align,
                          ChartTextBaseline baseline, double rotation)
{
    m_items.emplace_back(ChartText{text, at, style, align, baseline, rotation});
}

// Returns the text instead of appending it, so a plot can hold labels back until its shapes are in
// the list. A label that is not centred stands with its bottom edge 4 k above the point.
ChartText ChartLayout::pointLabel(const QString& text, Vec2 at, bool centered) const
{
    if (centered)
        return ChartText{text, at, m_dataStyle, ChartTextAlign::center, ChartTextBaseline::middle, 0};
    return ChartText{text, {at.x, at.y - 4 * m_k}, m_dataStyle, ChartTextAlign::center, ChartTextBaseline::bottom, 0};
}

void ChartLayout::axisTitles(const Box& outer, const Box& plot, const QString& categoryTitle,
                             const QString& valueTitle, bool horizontal)
{
    // The titles swap places when the bars run sideways, because the value axis then lies along
    // the bottom. Each is centred on the plot box but anchored to the edge of the outer box,
    // beyond the tick labels.
    const QString& bottom = horizontal ? valueTitle : categoryTitle;
    const QString& left = horizontal ? categoryTitle : valueTitle;
    if (!bottom.isEmpty())
        addText(bottom, {plot.x + plot.width / 2, outer.y + outer.height}, m_axisTitleStyle, ChartTextAlign::center,
                ChartTextBaseline::bottom);
    if (!left.isEmpty())
        addText(left, {outer.x, plot.y + plot.height / 2}, m_axisTitleStyle, ChartTextAlign::center,
                ChartTextBaseline::top, -90);
}

bool ChartLayout::showsDataLabels() const
{
    const ChartDataLabels& l = m_model.dataLabels;
    return l.showValue || l.showPercent || l.showCategory;
}

} // namespace pellavo::model
