// The plot of column, bar, line and area charts: stacking, axis room in two passes,
// value scale, then grid, series, axis line, labels and titles.
#include "model/plot/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo::model {

namespace {

struct Segment {
    double start = 0;
    double end = 0;
};

// The finite value of series s at point j, if any.
std::optional<double> valueAt(const ChartSeries& s, int64_t j)
{
    if (j >= int64_t(s.values.size()))
        return std::nullopt;
    const auto& v = s.values[size_t(j)];
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return *v;
}

} // namespace

void ChartLayout::categoryPlot(const Box& outer)
{
    const ChartModel& model = m_model;
    const ChartType type = model.type;
    const bool bar = type == ChartType::bar;
    const bool area = type == ChartType::area;
    const bool line = type == ChartType::line;
    const bool clustered = model.grouping == ChartGrouping::clustered;
    const bool percent = model.grouping == ChartGrouping::percentStacked;
    const size_t n = model.series.size();

    int64_t points = int64_t(model.categories.size());
    for (const auto& s : model.series)
        points = std::max(points, int64_t(s.values.size()));
    const int64_t P = points;

    // Segments, the per-point sums of magnitudes (for percentages and shares) and
    // the data range. Negative values stack downwards from zero on their own running
    // sum, so a mixed stack never hides one sign behind the other.
    std::vector<std::vector<std::optional<Segment>>> segments(n, std::vector<std::optional<Segment>>(size_t(P)));
    std::vector<double> magnitude(size_t(P), 0.0);
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (int64_t j = 0; j < P; ++j) {
        double sum = 0;
        for (const auto& s : model.series)
            if (const auto v = valueAt(s, j))
                sum += std::fabs(*v);
        magnitude[size_t(j)] = sum;
        double positive = 0;
        double negative = 0;
        for (size_t i = 0; i < n; ++i) {
            const auto v = valueAt(model.series[i], j);
            if (!v)
                continue;
            const double d = percent ? (sum == 0 ? 0 : *v / sum) : *v;
            if (clustered) {
                segments[i][size_t(j)] = Segment{0, d};
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            } else if (d >= 0) {
                segments[i][size_t(j)] = Segment{positive, positive + d};
                positive += d;
            } else {
                segments[i][size_t(j)] = Segment{negative, negative + d};
                negative += d;
            }
        }
        if (!clustered) {
            lo = std::min({lo, negative, positive});
            hi = std::max({hi, negative, positive});
        }
    }
    if (!std::isfinite(lo)) {
        lo = 0;
        hi = 1;
    }

    const ChartAxis& categoryAxis = model.categoryAxis;
    const ChartAxis& valueAxis = model.valueAxis;
    const bool includeZero = line ? percent : true;
    const std::optional<QString> code = valueFormatCode();
    const auto scaleFor = [&](double length) {
        return valueScale(lo, hi, valueAxis, includeZero, length, bar);
    };

    // Axis room. The value labels' width depends on the scale and the scale on the
    // room left, so the box is settled in two passes.
    const double G = measure(QStringLiteral("0"), m_labelStyle).height;
    const double u = titleBand(categoryAxis.title);
    const double t = titleBand(valueAxis.title);
    double o = 0;
    if (categoryAxis.visible)
        for (int64_t j = 0; j < P; ++j)
            o = std::max(o, measure(categoryName(j), m_labelStyle).width);

    ChartScale scale = scaleFor(bar ? outer.width : outer.height);
    Box plot;
    for (int pass = 0; pass < 2; ++pass) {
        double left = 0;
        double bottom = 0;
        double width = 0;
        double height = 0;
        if (bar) {
            left = (categoryAxis.visible ? std::min(o, 0.35 * outer.width) + 5 * m_k : 0) + u;
            bottom = (valueAxis.visible ? G + 5 * m_k : 0) + t;
            const double w = measure(tickLabel(scale.max, code, scale), m_labelStyle).width;
            width = std::max(1.0, outer.width - left - w / 2);
            height = std::max(1.0, outer.height - bottom - G / 2);
        } else {
            left = (valueAxis.visible ? widestTickLabel(scale, code) + 5 * m_k : 0) + t;
            bottom = (categoryAxis.visible ? G + 5 * m_k : 0) + u;
            width = std::max(1.0, outer.width - left - 2 * m_k);
            height = std::max(1.0, outer.height - bottom - G / 2);
        }
        plot = Box{outer.x + left, outer.y + G / 2, width, height};
        scale = scaleFor(bar ? width : height);
    }

    const double plotRight = plot.x + plot.width;
    const double plotBottom = plot.y + plot.height;
    const double axisLength = bar ? plot.height : plot.width;
    const double m = P == 0 ? 0 : axisLength / double(area ? std::max<int64_t>(P - 1, 1) : P);
    const double baseline = scale.min > 0 ? scale.min : (scale.max < 0 ? scale.max : 0);

    const auto categoryPos = [&](int64_t j) {
        const double along = area ? (P == 1 ? axisLength / 2 : double(j) * m) : (double(j) + 0.5) * m;
        return bar ? plotBottom - along : plot.x + along;
    };
    const auto valuePos = [&](double v) {
        const double f = scale.fraction(scale.clamp(v));
        return bar ? plot.x + f * plot.width : plot.y + plot.height - f * plot.height;
    };
    const double lineWidth = 0.75 * m_k;

    // 1. Value grid lines.
    if (valueAxis.gridLines) {
        for (double tick : scale.ticks()) {
            const double p = valuePos(tick);
            if (bar)
                addLine(p, plot.y, p, plotBottom, m_gridColor, lineWidth);
            else
                addLine(plot.x, p, plotRight, p, m_gridColor, lineWidth);
        }
    }
    // 2. Category grid lines: band edges, or the category positions of areas.
    if (categoryAxis.gridLines && P > 0) {
        const int64_t last = area ? P - 1 : P;
        for (int64_t i = 0; i <= last; ++i) {
            const double d = double(i) * m;
            if (bar)
                addLine(plot.x, plotBottom - d, plotRight, plotBottom - d, m_gridColor, lineWidth);
            else
                addLine(plot.x + d, plot.y, plot.x + d, plotBottom, m_gridColor, lineWidth);
        }
    }

    // 3. The series; their data labels are drawn after everything else.
    std::vector<ChartText> dataLabels;
    const bool labelled = showsDataLabels();
    const auto share = [&](int64_t j, double v) -> std::optional<double> {
        const double sum = magnitude[size_t(j)];
        if (sum == 0)
            return std::nullopt;
        return v / sum;
    };

    if (type == ChartType::column || bar) {
        const double b = clustered ? m / (double(std::max<size_t>(n, 1)) + 1.5) : m / 2.5;
        const double gap = 3 * m_k;
        DataLabelPosition position = model.dataLabels.position;
        if (position == DataLabelPosition::automatic)
            position = clustered ? DataLabelPosition::outsideEnd : DataLabelPosition::center;
        for (size_t i = 0; i < n; ++i) {
            const FixedColor color = seriesColor(i);
            double offset = clustered ? (double(i) - (double(n) - 1) / 2) * b : 0;
            if (bar)
                offset = -offset;
            for (int64_t j = 0; j < P; ++j) {
                const auto& seg = segments[i][size_t(j)];
                if (!seg)
                    continue;
                const double startValue = clustered ? baseline : seg->start;
                const double endValue = seg->end;
                const double along = categoryPos(j) + offset - b / 2;
                const double p1 = valuePos(startValue);
                const double p2 = valuePos(endValue);
                const double from = std::min(p1, p2);
                const double extent = std::fabs(p2 - p1);
                const Box rect = bar ? Box{from, along, extent, b} : Box{along, from, b, extent};
                m_items.emplace_back(
                    ChartShape{PathData::rect(rect.x, rect.y, rect.width, rect.height), color, std::nullopt, 0, false});
                if (!labelled)
                    continue;

                const double v = *valueAt(model.series[i], j);
                const QString text = dataLabelText(j, v, share(j, v));
                const bool positive = endValue >= startValue;
                const Vec2 c = rect.center();
                const double right = rect.x + rect.width;
                const double lower = rect.y + rect.height;
                ChartText label{text, c, contrastStyle(color), ChartTextAlign::center, ChartTextBaseline::middle, 0};
                if (position == DataLabelPosition::outsideEnd) {
                    label.style = m_dataStyle;
                    if (bar) {
                        label.at = {positive ? right + gap : rect.x - gap, c.y};
                        label.align = positive ? ChartTextAlign::start : ChartTextAlign::end;
                    } else {
                        label.at = {c.x, positive ? rect.y - gap : lower + gap};
                        label.baseline = positive ? ChartTextBaseline::bottom : ChartTextBaseline::top;
                    }
                } else if (position == DataLabelPosition::insideEnd) {
                    if (bar) {
                        label.at = {positive ? right - gap : rect.x + gap, c.y};
                        label.align = positive ? ChartTextAlign::end : ChartTextAlign::start;
                    } else {
                        label.at = {c.x, positive ? rect.y + gap : lower - gap};
                        label.baseline = positive ? ChartTextBaseline::top : ChartTextBaseline::bottom;
                    }
                }
                dataLabels.push_back(std::move(label));
            }
        }
    } else {
        const bool centered = area || model.dataLabels.position == DataLabelPosition::center;
        for (size_t i = 0; i < n; ++i) {
            const FixedColor color = seriesColor(i);
            std::vector<Vec2> pts;
            PathCommands path;
            bool penDown = false;
            bool isolated = false;
            for (int64_t j = 0; j < P; ++j) {
                const auto& seg = segments[i][size_t(j)];
                if (!seg) {
                    penDown = false;
                    continue;
                }
                const Vec2 p{categoryPos(j), valuePos(seg->end)};
                pts.push_back(p);
                if (penDown)
                    path.push_back(LineTo::make(p));
                else
                    path.push_back(MoveTo::make(p));
                penDown = true;
                const bool beforeEmpty = j == 0 || !segments[i][size_t(j - 1)];
                const bool afterEmpty = j == P - 1 || !segments[i][size_t(j + 1)];
                if (beforeEmpty && afterEmpty)
                    isolated = true;
            }
            if (area) {
                if (pts.size() >= 2) {
                    std::vector<Vec2> outline = pts;
                    for (int64_t j = P - 1; j >= 0; --j) {
                        const auto& seg = segments[i][size_t(j)];
                        if (seg)
                            outline.push_back({categoryPos(j), valuePos(clustered ? baseline : seg->start)});
                    }
                    m_items.emplace_back(ChartShape{PathData::polygon(outline), color, std::nullopt, 0, false});
                }
            } else if (!pts.empty()) {
                m_items.emplace_back(ChartShape{PathData(std::move(path)), std::nullopt, color, 2.25 * m_k, true});
                if (pts.size() == 1 || isolated)
                    for (const Vec2& p : pts)
                        m_items.emplace_back(ChartShape{circle(p, 2.5 * m_k), color, std::nullopt, 0, false});
            }
            if (labelled) {
                size_t k = 0;
                for (int64_t j = 0; j < P; ++j) {
                    if (!segments[i][size_t(j)])
                        continue;
                    const double v = *valueAt(model.series[i], j);
                    dataLabels.push_back(pointLabel(dataLabelText(j, v, share(j, v)), pts[k++], centered));
                }
            }
        }
    }

    // 4. The axis line at the baseline.
    const double base = valuePos(baseline);
    if (bar)
        addLine(base, plot.y, base, plotBottom, m_axisColor, lineWidth);
    else
        addLine(plot.x, base, plotRight, base, m_axisColor, lineWidth);

    // 5. Value tick labels.
    if (valueAxis.visible) {
        for (double tick : scale.ticks()) {
            const QString text = tickLabel(tick, code, scale);
            if (bar)
                addText(text, {valuePos(tick), plotBottom + 5 * m_k}, m_labelStyle, ChartTextAlign::center,
                        ChartTextBaseline::top);
            else
                addText(text, {plot.x - 5 * m_k, valuePos(tick)}, m_labelStyle, ChartTextAlign::end,
                        ChartTextBaseline::middle);
        }
    }

    // 6. Category labels, thinned to every e-th so that neighbours do not overlap.
    if (categoryAxis.visible && P > 0) {
        const double need = bar ? 1.1 * G : o + 6 * m_k;
        int64_t e = 1;
        if (m > 0) {
            const double every = std::ceil(need / m);
            if (every > 1)
                e = every >= double(P) ? P : int64_t(every);
        }
        for (int64_t j = 0; j < P; j += e) {
            if (bar)
                addText(categoryName(j), {plot.x - 5 * m_k, categoryPos(j)}, m_labelStyle, ChartTextAlign::end,
                        ChartTextBaseline::middle);
            else
                addText(categoryName(j), {categoryPos(j), plotBottom + 5 * m_k}, m_labelStyle, ChartTextAlign::center,
                        ChartTextBaseline::top);
        }
    }

    // 7. Axis titles; 8. data labels.
    axisTitles(outer, plot, categoryAxis.title.value_or(QString()).trimmed(),
               valueAxis.title.value_or(QString()).trimmed(), bar);
    for (auto& label : dataLabels)
        m_items.emplace_back(std::move(label));
}

} // namespace pellavo::model
