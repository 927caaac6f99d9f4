// The legend step of chart layout: entries on the side the model names, and the
// box that is left for the plot.
#include "model/plot/chart_layout.h"

#include <algorithm>
#include <cmath>

namespace pellavo::model {

namespace {

// One legend line before placement. The width covers marker, gap and measured name, so rows can be
// filled and centred without measuring again.
struct LegendEntry {
    QString name;
    FixedColor color;
    double width = 0;
};

} // namespace

// Places the entries and returns the box without the strip they use. A hidden or empty legend
// returns the box untouched, with no gap taken off.
Box ChartLayout::legend(const Box& box)
{
    if (!m_model.legendVisible)
        return box;

    const double s = 0.7 * m_legendStyle.size;
    // The pitch from one entry or row to the next. At a legend size of 12 it is 16.2, and the
    // marker side is 8.4.
    const double d = 1.35 * m_legendStyle.size;
    const double entryGap = 12 * m_k;
    const bool byCategory = m_model.type == ChartType::pie || m_model.type == ChartType::doughnut;

    std::vector<LegendEntry> entries;
    const auto add = [&](const QString& name, const FixedColor& color) {
        entries.push_back({name, color, s + 4 * m_k + measure(name, m_legendStyle).width});
    };
    if (byCategory) {
        for (size_t j = 0; j < m_model.categories.size(); ++j)
            add(m_model.categories[j], pointColor(j));
    } else {
        for (size_t i = 0; i < m_model.series.size(); ++i)
            add(m_model.series[i].name, seriesColor(i));
    }
    if (entries.empty())
        return box;

    const double bottomEdge = box.y + box.height;
    switch (m_model.legendPosition) {
    case LegendPosition::right:
    case LegendPosition::left: {
        double widest = 0;
        for (const auto& e : entries)
            widest = std::max(widest, e.width);
        // A column takes at most 45% of the width, so one long name cannot squeeze out the plot.
        const double g = std::min(0.45 * box.width, widest);
        const bool left = m_model.legendPosition == LegendPosition::left;
        const double x = left ? box.x : box.x + box.width - g;
        // y is the middle of an entry, hence the half pitch. Three entries in a box 100 high fill
        // 48.6, so the first middle lies 25.7 + 8.1 = 33.8 below the top. A column taller than the
        // box starts at the top, and entries whose middle falls below the bottom edge are dropped.
        double y = box.y + std::max(0.0, (box.height - double(entries.size()) * d) / 2) + d / 2;
        for (const auto& e : entries) {
            if (y > bottomEdge)
                break;
            legendEntry(e.name, e.color, x, y);
            y += d;
        }
        const double plotWidth = std::max(0.0, box.width - (g + 10 * m_k));
        return Box{left ? box.x + g + 10 * m_k : box.x, box.y, plotWidth, box.height};
    }
    case LegendPosition::top:
    case LegendPosition::bottom: {
        // Rows of entry indices, filled left to right.
        std::vector<std::vector<size_t>> rows;
        double rowWidth = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            const double w = entries[i].width;
            // An entry opens a new row when it would pass the box width. With widths of 60, gaps
            // of 12 and a box of 150, two entries fill 132 and the third, at 204, wraps. An entry
            // wider than the box gets a row to itself.
            if (rows.empty() || (!rows.back().empty() && rowWidth + entryGap + w > box.width)) {
                rows.emplace_back();
                rowWidth = 0;
            }
            rowWidth = rows.back().empty() ? w : rowWidth + entryGap + w;
            rows.back().push_back(i);
        }
        // Rows may use 40% of the height: 180 high at a pitch of 16.2 gives 72 / 16.2, so 4 rows,
        // and later rows are left out. At least one row is shown. NaN is tested and the value
        // capped before the cast, because converting an out-of-range double to an integer is
        // undefined.
        const double fit = std::floor(0.4 * box.height / d);
        const size_t shown = std::isnan(fit) || fit < 1 ? 1 : size_t(std::min(fit, double(rows.size())));
        const double m = double(shown) * d;
        const bool top = m_model.legendPosition == LegendPosition::top;
        double y = (top ? box.y : box.y + box.height - m) + d / 2;
        for (size_t r = 0; r < shown; ++r) {
            double width = 0;
            for (size_t k = 0; k < rows[r].size(); ++k)
                width += entries[rows[r][k]].width + (k > 0 ? entryGap : 0);
            double x = box.x + std::max(0.0, (box.width - width) / 2);
            for (size_t i : rows[r]) {
                legendEntry(entries[i].name, entries[i].color, x, y);
                x += entries[i].width + entryGap;
            }
            y += d;
        }
        const double plotHeight = std::max(0.0, box.height - (m + 6 * m_k));
        return Box{box.x, top ? box.y + m + 6 * m_k : box.y, box.width, plotHeight};
    }
    }
    return box;
}

void ChartLayout::legendEntry(const QString& name, const FixedColor& color, double x, double y)
{
    const double s = 0.7 * m_legendStyle.size;
    // Line and scatter charts get a thin bar, the others a square. Both are centred on y, the line
    // the name is centred on too.
    const bool flat = m_model.type == ChartType::line || m_model.type == ChartType::scatter;
    const PathData marker = flat ? PathData::rect(x, y - 0.12 * s, s, 0.24 * s) : PathData::rect(x, y - s / 2, s, s);
    m_items.emplace_back(ChartShape{marker, color, std::nullopt, 0, false});
    // The offset of the name must match the entry width computed in legend(), or neighbours in a
    // row would drift apart or overlap.
    addText(name, {x + s + 4 * m_k, y}, m_legendStyle, ChartTextAlign::start, ChartTextBaseline::middle);
}

} // namespace pellavo::model
