// The plot of column, bar, line and area charts: stacking, axis room in two passes,
// value scale, then grid, series, axis line, labels and titles, each a step.
#include "model/plot/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo::model {

namespace {

// One series' stretch at one point, in value units, or as fractions when the grouping is percent.
// In a stack, end is the side away from zero, so a negative value has end below start.
struct Segment {
    double start = 0;
    double end = 0;
};

// The finite value of series s at point j, if any.
std::optional<double> valueAt(const ChartSeries& s, int64_t j)
{
    // Series may be shorter than the plot; points past their end count as missing.
    if (j >= int64_t(s.values.size()))
        return std::nullopt;
    const auto& v = s.values[size_t(j)];
    // NaN and infinity are treated as missing, since one of them would spoil the running sums and
    // the range for the whole plot.
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return *v;
}

// The series' segments at each point, stacked as the grouping asks, the sums
// of magnitudes at each point (for percentages and shares), and the data range.
// Negative values stack downwards from zero on their own running sum, so a
// mixed stack never hides one sign behind the other.
struct Stacks {
    // Indexed by series, then point; empty where the series has no value.
    std::vector<std::vector<std::optional<Segment>>> segments;
    std::vector<double> magnitude;
    // The reversed infinities let the first value set both ends, and mark a range that no value
    // has touched.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
};

// Series stack in model order. Values 3, -2 and 5 at one point give the segments 0 to 3, 0 to -2
// and 3 to 8, and the range -2 to 8. As percentages the magnitudes sum to 10, so the segments are
// 0 to 0.3, 0 to -0.2 and 0.3 to 0.8.
Stacks stack(const ChartModel& model, int64_t P, bool clustered, bool percent)
{
    const size_t n = model.series.size();
    Stacks out{std::vector<std::vector<std::optional<Segment>>>(n, std::vector<std::optional<Segment>>(size_t(P))),
               std::vector<double>(size_t(P), 0.0)};
    for (int64_t j = 0; j < P; ++j) {
        // The sum must be complete before the first segment is built, because percentages divide
        // by it.
        double sum = 0;
        for (const auto& s : model.series)
            if (const auto v = valueAt(s, j))
                sum += std::fabs(*v);
        out.magnitude[size_t(j)] = sum;
        double positive = 0;
        double negative = 0;
        for (size_t i = 0; i < n; ++i) {
            const auto v = valueAt(model.series[i], j);
            if (!v)
                continue;
            // A point whose values are all zero would divide zero by zero, so its share is set to
            // 0.
            const double d = percent ? (sum == 0 ? 0 : *v / sum) : *v;
            if (clustered) {
                out.segments[i][size_t(j)] = Segment{0, d};
                out.lo = std::min(out.lo, d);
                out.hi = std::max(out.hi, d);
            } else if (d >= 0) {
                out.segments[i][size_t(j)] = Segment{positive, positive + d};
                positive += d;
            } else {
                out.segments[i][size_t(j)] = Segment{negative, negative + d};
                negative += d;
            }
        }
        // The running sums only move away from zero, so their final values bound every segment of
        // the point. Both start at 0, so the range of a stack includes zero.
        if (!clustered) {
            out.lo = std::min({out.lo, negative, positive});
            out.hi = std::max({out.hi, negative, positive});
        }
    }
    // Reached when there are no points, or when a clustered chart has no value at all; the scale
    // then gets the plain range 0 to 1.
    if (!std::isfinite(out.lo)) {
        out.lo = 0;
        out.hi = 1;
    }
    return out;
}

} // namespace

// What the steps of a category plot share: the stacks, the plot box and its
// scale, and where a category and a value stand in it.
struct ChartLayout::CategoryFrame {
    bool bar = false;
    bool area = false;
    bool clustered = false;
    int64_t points = 0;
    Stacks stacks;
    std::optional<QString> code; // of the value axis
    double labelHeight = 0;      // of a label line
    double widestCategory = 0;   // of the category names, when the axis shows
    Box plot;
    ChartScale scale;
    // Length of the category axis: the plot's height for bar charts, its width otherwise.
    double axisLength = 0;
    // For areas this is the distance between neighbouring points instead.
    double band = 0; // a category's length along the axis
    // A value, not a coordinate: where clustered bars start and where the axis line is drawn.
    double baseline = 0;
    double lineWidth = 0;

    [[nodiscard]] double right() const { return plot.x + plot.width; }
    [[nodiscard]] double bottom() const { return plot.y + plot.height; }
    // Bands are counted from the left, or from the bottom for bar charts, so their first category
    // is the lowest. With four points on a length of 400, bands are 100 long and centres lie at
    // 50, 150, 250 and 350; area points run from edge to edge at 0, 133.3, 266.7 and 400.
    [[nodiscard]] double categoryPos(int64_t j) const
    {
        // A lone area point has no neighbour to span to and is put in the middle of the axis.
        const double along =
            area ? (points == 1 ? axisLength / 2 : double(j) * band) : (double(j) + 0.5) * band;
        return bar ? bottom() - along : plot.x + along;
    }
    [[nodiscard]] double valuePos(double v) const
    {
        // The value goes through the scale's clamp before its fraction is taken. Coordinates grow
        // downwards, so upright charts subtract the fraction: with plot.y 10, height 200 and f
        // 0.25 the result is 160.
        const double f = scale.fraction(scale.clamp(v));
        return bar ? plot.x + f * plot.width : plot.y + plot.height - f * plot.height;
    }
    // The value's share of its point's magnitudes; none when they sum to 0.
    [[nodiscard]] std::optional<double> share(int64_t j, double v) const
    {
        // Magnitudes are summed for every grouping, so a share exists for clustered charts too.
        // The sign is kept: -2 at a point with sum 10 is a share of -0.2.
        const double sum = stacks.magnitude[size_t(j)];
        if (sum == 0)
            return std::nullopt;
        return v / sum;
    }
};

// The order of the calls is the drawing order: the grid lies under the series, and the axis line
// over them. The frame is complete before the first item is added, and the steps only read it.
void ChartLayout::categoryPlot(const Box& outer)
{
    const CategoryFrame frame = categoryFrame(outer);
    categoryGrid(frame);
    // The series; their data labels are drawn after everything else.
    std::vector<ChartText> dataLabels;
    if (m_model.type == ChartType::column || frame.bar)
        categoryBars(frame, dataLabels);
    else
        categoryLines(frame, dataLabels);
    categoryAxes(outer, frame);
    for (auto& label : dataLabels)
        m_items.emplace_back(std::move(label));
}

// Works in order of dependence: the stacks give the value range, the range gives the scale, the
// scale gives the label widths, and these give the plot box. Band and baseline come last because
// they need the settled box and scale.
ChartLayout::CategoryFrame ChartLayout::categoryFrame(const Box& outer) const
{
    const ChartModel& model = m_model;
    CategoryFrame frame;
    frame.bar = model.type == ChartType::bar;
    frame.area = model.type == ChartType::area;
    frame.clustered = model.grouping == ChartGrouping::clustered;
    const bool percent = model.grouping == ChartGrouping::percentStacked;
    const bool bar = frame.bar;

    // The longest list decides: three category names and a series of five values make five points.
    int64_t points = int64_t(model.categories.size());
    for (const auto& s : model.series)
        points = std::max(points, int64_t(s.values.size()));
    frame.points = points;
    frame.stacks = stack(model, points, frame.clustered, percent);

    const ChartAxis& categoryAxis = model.categoryAxis;
    const ChartAxis& valueAxis = model.valueAxis;
    // Bars and areas show a value by their extent from the baseline, so zero is asked for; a plain
    // line may use a scale that starts elsewhere.
    const bool includeZero = model.type == ChartType::line ? percent : true;
    frame.code = valueFormatCode();
    const std::optional<QString>& code = frame.code;
    const auto scaleFor = [&](double length) {
        return valueScale(frame.stacks.lo, frame.stacks.hi, valueAxis, includeZero, length, bar);
    };

    // Axis room. The value labels' width depends on the scale and the scale on the
    // room left, so the box is settled in two passes.
    const double G = measure(QStringLiteral("0"), m_labelStyle).height;
    frame.labelHeight = G;
    const double u = titleBand(categoryAxis.title);
    const double t = titleBand(valueAxis.title);
    // Stays 0 while the category axis is hidden. All names are measured, including those that
    // thinning later leaves out.
    double o = 0;
    if (categoryAxis.visible)
        for (int64_t j = 0; j < points; ++j)
            o = std::max(o, measure(categoryName(j), m_labelStyle).width);
    frame.widestCategory = o;

    // A first guess, made as if the plot filled the whole outer box; it is needed to measure the
    // first tick labels.
    ChartScale scale = scaleFor(bar ? outer.width : outer.height);
    Box plot;
    // The first pass measures labels of the guessed scale, the second those of the scale fitted to
    // the first box. Each pass ends by fitting the scale to its new box, so the scale that is kept
    // belongs to the final length.
    for (int pass = 0; pass < 2; ++pass) {
        double left = 0;
        double bottom = 0;
        double width = 0;
        double height = 0;
        if (bar) {
            // Long names may take at most 35% of the width, so at an outer width of 400 they get
            // no more than 140.
            left = (categoryAxis.visible ? std::min(o, 0.35 * outer.width) + 5 * m_k : 0) + u;
            bottom = (valueAxis.visible ? G + 5 * m_k : 0) + t;
            // The label of the largest value is centred on its tick, so half its width is kept
            // free on the right.
            const double w = measure(tickLabel(scale.max, code, scale), m_labelStyle).width;
            // The lower limit of 1 keeps the size positive when labels and titles need more than
            // the outer box offers.
            width = std::max(1.0, outer.width - left - w / 2);
            height = std::max(1.0, outer.height - bottom - G / 2);
        } else {
            left = (valueAxis.visible ? widestTickLabel(scale, code) + 5 * m_k : 0) + t;
            bottom = (categoryAxis.visible ? G + 5 * m_k : 0) + u;
            width = std::max(1.0, outer.width - left - 2 * m_k);
            height = std::max(1.0, outer.height - bottom - G / 2);
        }
        // Half a label height stays free above the plot, because the topmost tick label is centred
        // on its line and reaches above it.
        plot = Box{outer.x + left, outer.y + G / 2, width, height};
        scale = scaleFor(bar ? width : height);
    }
    frame.plot = plot;
    frame.scale = scale;
    frame.axisLength = bar ? plot.height : plot.width;
    // Areas divide by the gaps between points, the others by the points themselves: five points on
    // 400 give 100 for an area and 80 for columns. The guards avoid division by zero for no points
    // and for a single area point.
    frame.band = points == 0 ? 0 : frame.axisLength / double(frame.area ? std::max<int64_t>(points - 1, 1) : points);
    // Zero if the scale contains it, otherwise the end nearest to zero: 20 to 80 gives 20, -80 to
    // -20 gives -20, and -10 to 40 gives 0.
    frame.baseline = scale.min > 0 ? scale.min : (scale.max < 0 ? scale.max : 0);
    frame.lineWidth = 0.75 * m_k;
    return frame;
}

void ChartLayout::categoryGrid(const CategoryFrame& frame)
{
    const Box& plot = frame.plot;
    // Value grid lines.
    if (m_model.valueAxis.gridLines) {
        for (double tick : frame.scale.ticks()) {
            const double p = frame.valuePos(tick);
            if (frame.bar)
                addLine(p, plot.y, p, frame.bottom(), m_gridColor, frame.lineWidth);
            else
                addLine(plot.x, p, frame.right(), p, m_gridColor, frame.lineWidth);
        }
    }
    // Category grid lines: band edges, or the category positions of areas.
    if (m_model.categoryAxis.gridLines && frame.points > 0) {
        // Four bands have five edges, so i runs to 4; four area points need only the positions 0
        // to 3.
        const int64_t last = frame.area ? frame.points - 1 : frame.points;
        for (int64_t i = 0; i <= last; ++i) {
            const double d = double(i) * frame.band;
            if (frame.bar)
                addLine(plot.x, frame.bottom() - d, frame.right(), frame.bottom() - d, m_gridColor, frame.lineWidth);
            else
                addLine(plot.x + d, plot.y, plot.x + d, frame.bottom(), m_gridColor, frame.lineWidth);
        }
    }
}

// Draws a rectangle for each segment and only collects the labels, since a later bar could
// otherwise cover the label of an earlier one.
void ChartLayout::categoryBars(const CategoryFrame& frame, std::vector<ChartText>& dataLabels)
{
    const ChartModel& model = m_model;
    const bool bar = frame.bar;
    const bool clustered = frame.clustered;
    const size_t n = model.series.size();
    const bool labelled = showsDataLabels();
    const double m = frame.band;
    // A cluster leaves one and a half bar widths of its band free: three series in a band of 90
    // give bars of 20 and 15 of space on either side. Stacked bars share one bar of 36 in the same
    // band.
    const double b = clustered ? m / (double(std::max<size_t>(n, 1)) + 1.5) : m / 2.5;
    const double gap = 3 * m_k;
    DataLabelPosition position = model.dataLabels.position;
    if (position == DataLabelPosition::automatic)
        position = clustered ? DataLabelPosition::outsideEnd : DataLabelPosition::center;
    for (size_t i = 0; i < n; ++i) {
        const FixedColor color = seriesColor(i);
        // Centres the cluster on its category: three bars of 20 get the offsets -20, 0 and 20. Bar
        // charts flip the sign so that the first series is the lowest, in line with categories
        // counted from the bottom.
        double offset = clustered ? (double(i) - (double(n) - 1) / 2) * b : 0;
        if (bar)
            offset = -offset;
        for (int64_t j = 0; j < frame.points; ++j) {
            const auto& seg = frame.stacks.segments[i][size_t(j)];
            if (!seg)
                continue;
            // Clustered segments start at 0, which may lie outside the scale, so the baseline
            // replaces it.
            const double startValue = clustered ? frame.baseline : seg->start;
            const double endValue = seg->end;
            const double along = frame.categoryPos(j) + offset - b / 2;
            const double p1 = frame.valuePos(startValue);
            const double p2 = frame.valuePos(endValue);
            // Taking the smaller end and the absolute length gives a valid rectangle for values on
            // either side of the start.
            const double from = std::min(p1, p2);
            const double extent = std::fabs(p2 - p1);
            const Box rect = bar ? Box{from, along, extent, b} : Box{along, from, b, extent};
            m_items.emplace_back(
                ChartShape{PathData::rect(rect.x, rect.y, rect.width, rect.height), color, std::nullopt, 0, false});
            if (!labelled)
                continue;

            // A segment exists only where valueAt found a value, so this cannot be empty. The
            // label needs the raw value, as the segment may hold a percentage or a running sum.
            const double v = *valueAt(model.series[i], j);
            const QString text = dataLabelText(j, v, frame.share(j, v));
            // Picks the end of the bar the label belongs to; a bar of zero length counts as
            // positive.
            const bool positive = endValue >= startValue;
            const Vec2 c = rect.center();
            const double right = rect.x + rect.width;
            const double lower = rect.y + rect.height;
            // Starts out centred inside the bar in a style contrasting with its colour; the center
            // position keeps this as it is.
            ChartText label{text, c, contrastStyle(color), ChartTextAlign::center, ChartTextBaseline::middle, 0};
            if (position == DataLabelPosition::outsideEnd) {
                // Outside the bar the text no longer lies on the series colour, so the contrast
                // style is replaced.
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
}

// Walks each series once, collecting the present points in pts and a path that breaks at gaps.
// With the values 3, none, 5, 6 the path is a move, a move and a line, and pts holds three points.
void ChartLayout::categoryLines(const CategoryFrame& frame, std::vector<ChartText>& dataLabels)
{
    const ChartModel& model = m_model;
    const auto& segments = frame.stacks.segments;
    const int64_t P = frame.points;
    const bool labelled = showsDataLabels();
    const bool centered = frame.area || model.dataLabels.position == DataLabelPosition::center;
    for (size_t i = 0; i < model.series.size(); ++i) {
        const FixedColor color = seriesColor(i);
        std::vector<Vec2> pts;
        PathCommands path;
        bool penDown = false;
        bool isolated = false;
        for (int64_t j = 0; j < P; ++j) {
            const auto& seg = segments[i][size_t(j)];
            if (!seg) {
                // Lifting the pen makes the next present point start a new stretch instead of
                // being joined across the gap.
                penDown = false;
                continue;
            }
            const Vec2 p{frame.categoryPos(j), frame.valuePos(seg->end)};
            pts.push_back(p);
            if (penDown)
                path.push_back(LineTo::make(p));
            else
                path.push_back(MoveTo::make(p));
            penDown = true;
            // A point with no neighbour on either side adds only a move to the path, which strokes
            // no line, so it has to be remembered and marked. The index tests come first and keep
            // the neighbour lookups in range.
            const bool beforeEmpty = j == 0 || !segments[i][size_t(j - 1)];
            const bool afterEmpty = j == P - 1 || !segments[i][size_t(j + 1)];
            if (beforeEmpty && afterEmpty)
                isolated = true;
        }
        if (frame.area) {
            if (pts.size() >= 2) {
                std::vector<Vec2> outline = pts;
                // The outline runs forward along the segment ends, then back along their starts,
                // or along the baseline when clustered. Missing points are skipped both ways, so
                // an area spans a gap that would break a line.
                for (int64_t j = P - 1; j >= 0; --j) {
                    const auto& seg = segments[i][size_t(j)];
                    if (seg)
                        outline.push_back(
                            {frame.categoryPos(j), frame.valuePos(frame.clustered ? frame.baseline : seg->start)});
                }
                m_items.emplace_back(ChartShape{PathData::polygon(outline), color, std::nullopt, 0, false});
            }
        } else if (!pts.empty()) {
            m_items.emplace_back(ChartShape{PathData(std::move(path)), std::nullopt, color, 2.25 * m_k, true});
            // One isolated point gives circles to all points of the series, so its markers look
            // alike.
            if (pts.size() == 1 || isolated)
                for (const Vec2& p : pts)
                    m_items.emplace_back(ChartShape{circle(p, 2.5 * m_k), color, std::nullopt, 0, false});
        }
        if (labelled) {
            // pts has no entries for missing points, so it needs its own counter; j would run
            // ahead after the first gap.
            size_t k = 0;
            for (int64_t j = 0; j < P; ++j) {
                if (!segments[i][size_t(j)])
                    continue;
                const double v = *valueAt(model.series[i], j);
                dataLabels.push_back(pointLabel(dataLabelText(j, v, frame.share(j, v)), pts[k++], centered));
            }
        }
    }
}

// The axis line at the baseline, the value tick labels, the category labels
// and the axis titles.
void ChartLayout::categoryAxes(const Box& outer, const CategoryFrame& frame)
{
    const ChartAxis& categoryAxis = m_model.categoryAxis;
    const ChartAxis& valueAxis = m_model.valueAxis;
    const Box& plot = frame.plot;
    const bool bar = frame.bar;
    // The axis line follows the baseline, not the plot edge: on a scale from -10 to 40 it crosses
    // the plot at 0, while the labels below stay at the edge.
    const double base = frame.valuePos(frame.baseline);
    if (bar)
        addLine(base, plot.y, base, frame.bottom(), m_axisColor, frame.lineWidth);
    else
        addLine(plot.x, base, frame.right(), base, m_axisColor, frame.lineWidth);

    if (valueAxis.visible) {
        for (double tick : frame.scale.ticks()) {
            const QString text = tickLabel(tick, frame.code, frame.scale);
            if (bar)
                addText(text, {frame.valuePos(tick), frame.bottom() + 5 * m_k}, m_labelStyle, ChartTextAlign::center,
                        ChartTextBaseline::top);
            else
                addText(text, {plot.x - 5 * m_k, frame.valuePos(tick)}, m_labelStyle, ChartTextAlign::end,
                        ChartTextBaseline::middle);
        }
    }

    // Category labels, thinned to every e-th so that neighbours do not overlap.
    const int64_t P = frame.points;
    if (categoryAxis.visible && P > 0) {
        // Room one label needs along the axis: names of a bar chart are stacked, so their height
        // counts; elsewhere they stand side by side and the widest decides.
        const double need = bar ? 1.1 * frame.labelHeight : frame.widestCategory + 6 * m_k;
        int64_t e = 1;
        if (frame.band > 0) {
            // A need of 50 on bands of 20 gives 2.5, rounded up to 3, so categories 0, 3, 6 and so
            // on are labelled.
            const double every = std::ceil(need / frame.band);
            if (every > 1)
                e = every >= double(P) ? P : int64_t(every);
        }
        for (int64_t j = 0; j < P; j += e) {
            if (bar)
                addText(categoryName(j), {plot.x - 5 * m_k, frame.categoryPos(j)}, m_labelStyle, ChartTextAlign::end,
                        ChartTextBaseline::middle);
            else
                addText(categoryName(j), {frame.categoryPos(j), frame.bottom() + 5 * m_k}, m_labelStyle,
                        ChartTextAlign::center, ChartTextBaseline::top);
        }
    }

    // An absent title is passed as empty text. The room for both titles was already set aside by
    // titleBand in categoryFrame.
    axisTitles(outer, plot, categoryAxis.title.value_or(QString()).trimmed(),
               valueAxis.title.value_or(QString()).trimmed(), bar);
}

} // namespace pellavo::model
