// Chart layout: a resolved chart and a frame size in, a ChartScene out.
//
// Layout is a pure function of its inputs. It measures texts only through the
// injected ChartTextMeasure and writes numbers only with the given symbols, so the
// same chart lays out the same way on every machine when the measure is the
// approximate one (exports), and like the real text on screen when the draw-list
// builder passes one backed by text layout. All sizes scale with one unit k taken
// from the frame's short side; the frame is cut into title, legend and plot, and
// the plot is that of the chart's type (category, scatter, or pie and doughnut).
//
// Work is bounded: the model is checked against the chart limits on entry, scales
// yield at most ChartScale::kMaxTicks ticks, and category labels are thinned to what
// fits, so no input makes layout run away.
#pragma once

#include "model/chart/chart_number_format.h"
#include "model/chart/chart_scale.h"
#include "model/chart/chart_scene.h"
#include "model/chart/chart_text_measure.h"
#include "model/geometry/box.h"
#include "model/resolve/resolved_chart.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::model {

class ChartLayout {
public:
    // The chart is copied (its model and colours are shared). measure must outlive
    // the layout; null means ApproximateChartMeasure. Throws ModelLimitException when
    // the chart's model exceeds the chart limits, and std::invalid_argument when it
    // has no model.
    ChartLayout(const ResolvedChart& chart, double width, double height, const ChartTextMeasure* measure = nullptr,
                ChartNumberSymbols symbols = {});
    // It may refer to its own built-in measure: not copyable.
    ChartLayout(const ChartLayout&) = delete;
    ChartLayout& operator=(const ChartLayout&) = delete;

    // The scene; call once per layout (a second call throws std::logic_error). Empty when the width or the height is not a
    // finite number above 4.
    [[nodiscard]] ChartScene build();

    // Construct and build in one call.
    [[nodiscard]] static ChartScene layout(const ResolvedChart& chart, double width, double height,
                                           const ChartTextMeasure* measure = nullptr, ChartNumberSymbols symbols = {});
    // The same with the symbols of a locale.
    [[nodiscard]] static ChartScene layout(const ResolvedChart& chart, double width, double height,
                                           const ChartTextMeasure& measure, const ChartNumberSymbolsSource& locale);

    // --- the shared rules, public for the plots' callers and tests -------------

    // The size unit: min(width, height) / 220 clamped to 0.45..1.0.
    [[nodiscard]] double k() const { return m_k; }
    [[nodiscard]] const ChartTextStyle& titleStyle() const { return m_titleStyle; }
    [[nodiscard]] const ChartTextStyle& axisTitleStyle() const { return m_axisTitleStyle; }
    [[nodiscard]] const ChartTextStyle& labelStyle() const { return m_labelStyle; }
    [[nodiscard]] const ChartTextStyle& legendStyle() const { return m_legendStyle; }
    [[nodiscard]] const ChartTextStyle& dataStyle() const { return m_dataStyle; }

    // An empty text is (0, 1.2 × size) without asking the measure.
    [[nodiscard]] ChartTextSize measure(const QString& text, const ChartTextStyle& style) const;
    // The value axis' own code; "0%" for percent-stacked category charts without one.
    [[nodiscard]] std::optional<QString> valueFormatCode() const;
    // Category j's name (a number in it formatted with the category axis' code
    // when that is understood), or its one-based number past the end of the list.
    [[nodiscard]] QString categoryName(int64_t j) const;
    // The data label of point j: category, value, share as the model asks, "; "-joined.
    [[nodiscard]] QString dataLabelText(int64_t j, double value, std::optional<double> share) const;
    // The data-label style, or the same size in white on a dark fill.
    [[nodiscard]] ChartTextStyle contrastStyle(const FixedColor& fill) const;
    // 0 for an empty (after trimming) title, else its height in the axis title style + 4 k.
    [[nodiscard]] double titleBand(const std::optional<QString>& title) const;

    // Decimal places a data value needs: 0..3, or 4 when it has more.
    [[nodiscard]] static int valueDecimals(double v);
    // A closed full circle (for markers).
    [[nodiscard]] static PathData circle(Vec2 center, double radius);

private:
    // Frame steps.
    Box legend(const Box& box);
    void legendEntry(const QString& name, const FixedColor& color, double x, double y);
    void categoryPlot(const Box& outer);
    // The steps of a category plot, over the frame they share.
    struct CategoryFrame;
    [[nodiscard]] CategoryFrame categoryFrame(const Box& outer) const;
    void categoryGrid(const CategoryFrame& frame);
    void categoryBars(const CategoryFrame& frame, std::vector<ChartText>& dataLabels);
    void categoryLines(const CategoryFrame& frame, std::vector<ChartText>& dataLabels);
    void categoryAxes(const Box& outer, const CategoryFrame& frame);
    void scatterPlot(const Box& outer);
    void piePlot(const Box& outer);

    // Shared helpers.
    [[nodiscard]] FixedColor seriesColor(size_t i) const;
    [[nodiscard]] FixedColor pointColor(size_t j) const;
    [[nodiscard]] ChartScale valueScale(double lo, double hi, const ChartAxis& axis, bool includeZero,
                                        double length, bool horizontal) const;
    [[nodiscard]] QString tickLabel(double v, const std::optional<QString>& code, const ChartScale& scale) const;
    [[nodiscard]] double widestTickLabel(const ChartScale& scale, const std::optional<QString>& code) const;
    void addLine(double x1, double y1, double x2, double y2, const FixedColor& color, double width);
    void addText(const QString& text, Vec2 at, const ChartTextStyle& style, ChartTextAlign align,
                 ChartTextBaseline baseline, double rotation = 0);
    [[nodiscard]] ChartText pointLabel(const QString& text, Vec2 at, bool centered) const;
    void axisTitles(const Box& outer, const Box& plot, const QString& categoryTitle, const QString& valueTitle,
                    bool horizontal);
    [[nodiscard]] bool showsDataLabels() const;

    ResolvedChart m_chart;
    const ChartModel& m_model;
    double m_width;
    double m_height;
    ApproximateChartMeasure m_approximate;
    const ChartTextMeasure& m_measure;
    ChartNumberSymbols m_symbols;
    double m_k;
    FixedColor m_textColor;
    FixedColor m_gridColor;
    FixedColor m_axisColor;
    FixedColor m_backgroundColor;
    ChartTextStyle m_titleStyle;
    ChartTextStyle m_axisTitleStyle;
    ChartTextStyle m_labelStyle;
    ChartTextStyle m_legendStyle;
    ChartTextStyle m_dataStyle;
    std::vector<ChartItem> m_items;
    bool m_built = false;
};

} // namespace pellavo::model
