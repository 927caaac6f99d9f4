// The plots without a category axis: scatter (points placed by two values) and
// pie and doughnut (a circle divided by the values' shares).
#include "model/plot/chart_layout.h"

#include "model/geometry/vec2.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo::model {

// Collects the usable points with their ranges, fits scales and plot box to each other, then
// appends grid, markers, axis line, tick labels, titles and data labels in that order.
void ChartLayout::scatterPlot(const Box& outer)
{
    const ChartModel& model = m_model;
    const ChartAxis& xAxis = model.categoryAxis;
    const ChartAxis& yAxis = model.valueAxis;

    // 1. Points and ranges.
    std::vector<std::vector<std::optional<Vec2>>> points;
    points.reserve(model.series.size());
    constexpr double inf = std::numeric_limits<double>::infinity();
    double xLo = inf, xHi = -inf, yLo = inf, yHi = -inf;
    for (const auto& s : model.series) {
        auto& list = points.emplace_back();
        list.reserve(s.values.size());
        for (size_t j = 0; j < s.values.size(); ++j) {
            const std::optional<double> y = s.values[j];
            std::optional<double> x;
            // A series without x values is placed at 1, 2, 3 and so on. If it has some but fewer
            // than its y values, the points without a partner are left out.
            if (!s.xValues)
                x = double(j) + 1;
            else if (j < s.xValues->size())
                x = (*s.xValues)[j];
            if (!y || !x || !std::isfinite(*y) || !std::isfinite(*x)) {
                // An empty slot stands in for an unusable point. It keeps the list index equal to
                // the point's index in the series, which the data labels rely on.
                list.emplace_back();
                continue;
            }
            list.emplace_back(Vec2{*x, *y});
            xLo = std::min(xLo, *x);
            xHi = std::max(xHi, *x);
            yLo = std::min(yLo, *y);
            yHi = std::max(yHi, *y);
        }
    }
    // The four bounds are updated together, so an infinite xLo means that no point was usable. A
    // range of 0 to 1 on both axes then still gives an axis frame to draw.
    if (!std::isfinite(xLo)) {
        xLo = 0, xHi = 1, yLo = 0, yHi = 1;
    }

    // 2. Axes.
    const double G = measure(QStringLiteral("0"), m_labelStyle).height;
    const QString xTitle = xAxis.title.value_or(QString()).trimmed();
    const QString yTitle = yAxis.title.value_or(QString()).trimmed();
    const double h = titleBand(xTitle);
    const double g = titleBand(yTitle);
    const std::optional<QString> yCode = valueFormatCode();
    const std::optional<QString>& xCode = xAxis.numberFormat;

    // 3. First scales for the whole area; 4. two passes over the plot box.
    ChartScale yScale = valueScale(yLo, yHi, yAxis, false, outer.height, false);
    ChartScale xScale = valueScale(xLo, xHi, xAxis, false, outer.width, true);
    Box plot;
    // Box and scales depend on each other: tick labels set the margins, the margins set the axis
    // lengths, and those set the ticks. Each pass cuts the box using the labels of the previous
    // scales, then refits the scales to it. The last scales therefore match the final box, and the
    // fixed two passes need no test for convergence.
    for (int pass = 0; pass < 2; ++pass) {
        const double left = (yAxis.visible ? widestTickLabel(yScale, yCode) + 5 * m_k : 0) + g;
        const double bottom = (xAxis.visible ? G + 5 * m_k : 0) + h;
        // The last x label is centred on its tick, so half of it hangs over the right edge of the
        // plot. The G / 2 at the top does the same for the highest y label.
        const double right =
            xAxis.visible ? measure(tickLabel(xScale.max, xCode, xScale), m_labelStyle).width / 2 : 2 * m_k;
        const double width = std::max(1.0, outer.width - left - right);
        const double height = std::max(1.0, outer.height - bottom - G / 2);
        plot = Box{outer.x + left, outer.y + G / 2, width, height};
        yScale = valueScale(yLo, yHi, yAxis, false, height, false);
        xScale = valueScale(xLo, xHi, xAxis, false, width, true);
    }

    const double plotRight = plot.x + plot.width;
    const double plotBottom = plot.y + plot.height;
    // Both mappings clamp first, so a point outside the scale lands on the plot's edge instead of
    // outside it. Screen y grows downwards, which is why yPos subtracts from the bottom.
    const auto xPos = [&](double x) { return plot.x + xScale.fraction(xScale.clamp(x)) * plot.width; };
    const auto yPos = [&](double y) { return plotBottom - yScale.fraction(yScale.clamp(y)) * plot.height; };
    const double lineWidth = 0.75 * m_k;

    // 6. Items.
    if (yAxis.gridLines)
        for (double t : yScale.ticks())
            addLine(plot.x, yPos(t), plotRight, yPos(t), m_gridColor, lineWidth);
    if (xAxis.gridLines)
        for (double t : xScale.ticks())
            addLine(xPos(t), plot.y, xPos(t), plotBottom, m_gridColor, lineWidth);
    for (size_t i = 0; i < points.size(); ++i) {
        const FixedColor color = seriesColor(i);
        for (const auto& p : points[i])
            if (p)
                m_items.emplace_back(
                    ChartShape{circle({xPos(p->x), yPos(p->y)}, 3.5 * m_k), color, std::nullopt, 0, false});
    }
    // The axis line sits at zero when the scale contains it, otherwise at the end nearest to zero:
    // 20 for a scale of 20 to 80, -10 for -50 to -10. It is drawn even if the y axis is hidden.
    const double baseline = yScale.min > 0 ? yScale.min : (yScale.max < 0 ? yScale.max : 0);
    addLine(plot.x, yPos(baseline), plotRight, yPos(baseline), m_axisColor, lineWidth);
    if (yAxis.visible)
        for (double t : yScale.ticks())
            addText(tickLabel(t, yCode, yScale), {plot.x - 5 * m_k, yPos(t)}, m_labelStyle, ChartTextAlign::end,
                    ChartTextBaseline::middle);
    if (xAxis.visible)
        for (double t : xScale.ticks())
            addText(tickLabel(t, xCode, xScale), {xPos(t), plotBottom + 5 * m_k}, m_labelStyle, ChartTextAlign::center,
                    ChartTextBaseline::top);
    axisTitles(outer, plot, xTitle, yTitle, false);
    if (showsDataLabels()) {
        const bool centered = model.dataLabels.position == DataLabelPosition::center;
        // Scatter points have no share of a whole, so none is passed. Unless centred, the label's
        // bottom ends up 6 k above the point, 2 k from here and 4 k from pointLabel(), which
        // clears the marker's radius of 3.5 k.
        for (const auto& list : points)
            for (size_t j = 0; j < list.size(); ++j)
                if (const auto& p = list[j])
                    m_items.emplace_back(pointLabel(dataLabelText(int64_t(j), p->y, std::nullopt),
                                                    {xPos(p->x), yPos(p->y) - 2 * m_k}, centered));
    }
}

// Draws one ring per series for a doughnut, the first series innermost, and only the first series
// for a pie, as a ring without a hole.
void ChartLayout::piePlot(const Box& outer)
{
    const ChartModel& model = m_model;
    const bool doughnut = model.type == ChartType::doughnut;
    const ChartDataLabels& labels = model.dataLabels;
    const bool labelled = showsDataLabels();
    const bool outside = !doughnut && labelled && labels.position == DataLabelPosition::outsideEnd;

    const size_t drawn = doughnut ? model.series.size() : std::min<size_t>(model.series.size(), 1);
    const double D = std::min(outer.width, outer.height);
    const Vec2 c = outer.center();
    // The smaller factor leaves room for labels around the circle. A box 200 across gives a radius
    // of 78 with outside labels and 96 without.
    const double R = D / 2 * (outside ? 0.78 : 0.96);
    const double hole = doughnut ? 0.5 * R : 0;
    // The rings share the outer half of the radius equally: with R = 96 and two series they run
    // from 48 to 72 and from 72 to 96. The zero case avoids a division by zero.
    const double thickness = drawn == 0 ? 0 : (R - hole) / double(drawn);

    std::vector<ChartText> texts;
    for (size_t i = 0; i < drawn; ++i) {
        const ChartSeries& s = model.series[i];
        double sum = 0;
        // The same test decides below which values get a slice, so the sweeps add up to a full
        // turn. The values 1, -2 and 3 sum to 4 and give 90 and 270 degrees. The two tests have to
        // change together.
        for (const auto& v : s.values)
            if (v && std::isfinite(*v) && *v > 0)
                sum += *v;
        // A sum that overflowed to infinity would turn every share into zero, so such a series is
        // skipped like one without positive values. Its ring stays empty and the others keep their
        // places.
        if (!(sum > 0) || !std::isfinite(sum))
            continue;
        const double inner = doughnut ? hole + double(i) * thickness : 0;
        const double outerRadius = doughnut ? hole + double(i + 1) * thickness : R;

        // Starts at twelve o'clock. With y growing downwards, increasing angles run clockwise.
        double angle = -90;
        for (size_t j = 0; j < s.values.size(); ++j) {
            const auto& v = s.values[j];
            if (!v || !std::isfinite(*v) || !(*v > 0))
                continue;
            const double sweep = *v / sum * 360;
            const FixedColor color = m_chart.pointColors.empty()
                ? seriesColor(i)
                : pointColor(j % m_chart.pointColors.size());
            m_items.emplace_back(ChartShape{PathData::sector(c, inner, outerRadius, angle, sweep), color,
                                            m_backgroundColor, 0.75 * m_k, false});
            if (labelled) {
                const QString text = dataLabelText(int64_t(j), *v, *v / sum);
                // The label lies on the line that halves the slice: the first slice of 90 degrees
                // is labelled at -45, up and to the right.
                const double theta = geometry_detail::toRadians(angle + sweep / 2);
                const Vec2 dir{std::cos(theta), std::sin(theta)};
                if (outside) {
                    // Text beside the circle grows away from it. Close to the top and bottom,
                    // where the direction is nearly vertical, it is centred instead.
                    const ChartTextAlign align = dir.x > 0.2 ? ChartTextAlign::start
                        : dir.x < -0.2                       ? ChartTextAlign::end
                                                             : ChartTextAlign::center;
                    texts.push_back(
                        ChartText{text, c + dir * (1.08 * R), m_dataStyle, align, ChartTextBaseline::middle, 0});
                } else {
                    double rho = 0;
                    // Measured from the inner edge, so it holds for rings too: a ring from 48 to
                    // 72 puts an inside-end label at 67.2 and the default one at 60. A pie of
                    // radius 96 has its default at 59.52, beyond the half because slices are
                    // narrow near the centre.
                    if (labels.position == DataLabelPosition::insideEnd)
                        rho = inner + 0.8 * (outerRadius - inner);
                    else
                        rho = doughnut ? (inner + outerRadius) / 2 : 0.62 * outerRadius;
                    // These labels lie on the slice, so their colour follows its fill. Outside
                    // labels keep the plain data style.
                    texts.push_back(ChartText{text, c + dir * rho, contrastStyle(color), ChartTextAlign::center,
                                              ChartTextBaseline::middle, 0});
                }
            }
            angle += sweep;
        }
    }
    // Labels were held back so that they follow all slices in the item list. Painted in list
    // order, a neighbouring slice could otherwise cover a label that reaches across its border.
    for (auto& t : texts)
        m_items.emplace_back(std::move(t));
}

} // namespace pellavo::model
