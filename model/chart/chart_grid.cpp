/*
 * Carries chart data from a model into an editable table and back, and reads clipboard text into
 * cells for it. A model becomes a grid through fromModel, edits each answer a changed copy, and
 * toModel lays the result over the model it came from, matching series by position. Edits that
 * touch the numbers first make the rows rectangular, so that one index fits every row. Pasting
 * takes the block ChartPaste::parse makes, checks the final size and only then grows and fills the
 * copy.
 */
#include "model/chart/chart_grid.h"

#include "model/base/hash.h"
#include "model/chart/chart_number_format.h"
#include "model/entity/model_limits.h"
#include "model/text/text_ops.h"

#include <algorithm>
#include <cmath>

namespace pellavo::model {

namespace {

constexpr int kMaxNameLength = 255;

// Cuts or pads a per-point list to n entries. An absent list stays absent instead of becoming a
// list of empty entries, so a series without point colours does not gain any.
template <class T>
std::optional<std::vector<T>> fitted(const std::optional<std::vector<T>>& list, size_t n, const T& empty)
{
    if (!list)
        return std::nullopt;
    std::vector<T> out = *list;
    out.resize(n, empty);
    return out;
}

// An empty std::function selects the default number text; calling it would throw.
QString plainNumber(const ChartGrid::Format& format, double value)
{
    return format ? format(value) : ChartNumbers::plain(value);
}

std::optional<double> readNumber(const ChartGrid::Parse& parse, const QString& text)
{
    return parse ? parse(text) : ChartNumbers::parse(text);
}

} // namespace

void checkChartSize(int64_t seriesCount, int64_t rowCount)
{
    // The series count is checked first, which also keeps the product below small. Two series of
    // 5001 rows pass as counts but fail as 10002 points; the row check still matters for a grid
    // without series, whose product is 0.
    checkModelLimit(ModelLimits::chartSeries, seriesCount);
    checkModelLimit(ModelLimits::chartPoints, seriesCount * rowCount);
    checkModelLimit(ModelLimits::chartCategories, rowCount);
}

size_t ChartGrid::hash() const
{
    return hashAll(categories, seriesNames, values);
}

QString ChartGrid::cleanName(const QString& text)
{
    QString cleaned = TextOps::clean(text);
    // Each separator is replaced in place, one unit for one unit, so the length checked below is
    // the final one. 0x2028 and 0x2029 are Unicode's line and paragraph separators.
    for (QChar& c : cleaned) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    if (cleaned.size() > kMaxNameLength) {
        // A high surrogate at index 254 has its other half at 255, which the cut would drop; the
        // name then ends at 254 units.
        const bool splitsPair = cleaned.at(kMaxNameLength - 1).isHighSurrogate();
        cleaned.truncate(splitsPair ? kMaxNameLength - 1 : kMaxNameLength);
    }
    return cleaned;
}

int ChartGrid::rowCount(const ChartModel& model)
{
    // Lists of a model may differ in length: 3 categories and a series of 5 values give 5 rows,
    // the last two with empty labels.
    size_t n = model.categories.size();
    for (const ChartSeries& s : model.series) {
        n = std::max(n, s.values.size());
        if (s.xValues)
            n = std::max(n, s.xValues->size());
    }
    return int(n);
}

ChartGrid ChartGrid::fromModel(const ChartModel& model, const Format& format)
{
    const size_t n = size_t(rowCount(model));
    const bool scatter = model.type == ChartType::scatter;
    const ChartSeries* first = model.series.empty() ? nullptr : &model.series.front();
    ChartGrid grid;
    grid.categories.reserve(n);
    grid.values.reserve(n);
    for (const ChartSeries& s : model.series)
        grid.seriesNames.push_back(s.name);
    for (size_t i = 0; i < n; ++i) {
        // Stays empty for other chart types, for a gap in the x values and past their end; the row
        // then shows the model's category, or an empty text.
        std::optional<double> x;
        if (scatter && first && first->xValues && i < first->xValues->size())
            x = (*first->xValues)[i];
        if (x)
            grid.categories.push_back(plainNumber(format, *x));
        else
            grid.categories.push_back(i < model.categories.size() ? model.categories[i] : QString());
        std::vector<std::optional<double>> row;
        row.reserve(model.series.size());
        for (const ChartSeries& s : model.series)
            row.push_back(i < s.values.size() ? s.values[i] : std::nullopt);
        grid.values.push_back(std::move(row));
    }
    return grid;
}

// For scatter charts the x values pass through text, so they come back only as exactly as they
// were formatted and parsed.
ChartModel ChartGrid::toModel(const ChartModel& from, const Parse& parse) const
{
    checkChartSize(int64_t(seriesNames.size()), int64_t(categories.size()));
    const size_t n = categories.size();
    const bool scatter = from.type == ChartType::scatter;
    ChartValues xs;
    if (scatter) {
        // Read once and copied into every series below. A label that is no number becomes a gap,
        // which keeps the later points in their rows.
        xs.reserve(n);
        for (const QString& text : categories)
            xs.push_back(readNumber(parse, text));
    }
    std::vector<ChartSeries> series;
    series.reserve(seriesNames.size());
    for (size_t j = 0; j < seriesNames.size(); ++j) {
        // Null for a series beyond those of the model; it then gets no colours, and x values only
        // in a scatter chart.
        const ChartSeries* old = j < from.series.size() ? &from.series[j] : nullptr;
        ChartSeries s;
        s.name = seriesNames[j];
        s.values.reserve(n);
        for (size_t i = 0; i < n; ++i)
            s.values.push_back(j < values[i].size() ? values[i][j] : std::nullopt);
        if (scatter)
            s.xValues = xs;
        else if (old)
            s.xValues = fitted(old->xValues, n, std::optional<double>());
        if (old) {
            s.color = old->color;
            s.pointColors = fitted(old->pointColors, n, Ref<ColorValue>());
        }
        series.push_back(std::move(s));
    }
    ChartModel::Changes changes;
    // A scatter chart's labels have already gone into the x values, so its category list is
    // emptied.
    changes.categories = scatter ? std::vector<QString>{} : categories;
    changes.series = std::move(series);
    return from.copyWith(changes);
}

// Checks the length of the row itself, so rows of uneven length can be read too. A gap and a place
// outside the grid give the same answer.
std::optional<double> ChartGrid::valueAt(int row, int series) const
{
    if (row < 0 || size_t(row) >= values.size() || series < 0 || size_t(series) >= values[size_t(row)].size())
        return std::nullopt;
    return values[size_t(row)][size_t(series)];
}

// Fits the numbers to the labels: missing rows and entries become gaps, surplus ones are dropped.
// The lists are public and may have any shape, so edits that insert, erase or write by index need
// this first.
void ChartGrid::normalise()
{
    values.resize(categories.size());
    for (auto& row : values)
        row.resize(seriesNames.size());
}

ChartGrid ChartGrid::withValue(int row, int series, std::optional<double> value) const
{
    ChartGrid out = *this;
    out.normalise();
    if (value && !std::isfinite(*value))
        value.reset();
    // A place outside the grid changes no number, but the copy still comes back rectangular.
    if (row >= 0 && size_t(row) < out.categories.size() && series >= 0 && size_t(series) < out.seriesNames.size())
        out.values[size_t(row)][size_t(series)] = value;
    return out;
}

ChartGrid ChartGrid::withCategory(int row, const QString& text) const
{
    ChartGrid out = *this;
    if (row >= 0 && size_t(row) < out.categories.size())
        out.categories[size_t(row)] = cleanName(text);
    return out;
}

ChartGrid ChartGrid::withSeriesName(int series, const QString& text) const
{
    ChartGrid out = *this;
    if (series >= 0 && size_t(series) < out.seriesNames.size())
        out.seriesNames[size_t(series)] = cleanName(text);
    return out;
}

ChartGrid ChartGrid::insertCategory(int index, const QString& name) const
{
    ChartGrid out = *this;
    out.normalise();
    const int at = std::clamp(index, 0, int(out.categories.size()));
    out.categories.insert(out.categories.begin() + at, cleanName(name));
    // The new row must go in at the same place as its label, with one gap per series, or the later
    // numbers would move to other labels.
    out.values.insert(out.values.begin() + at, std::vector<std::optional<double>>(out.seriesNames.size()));
    return out;
}

ChartGrid ChartGrid::insertSeries(int index, const QString& name) const
{
    ChartGrid out = *this;
    out.normalise();
    const int at = std::clamp(index, 0, int(out.seriesNames.size()));
    out.seriesNames.insert(out.seriesNames.begin() + at, cleanName(name));
    for (auto& row : out.values)
        row.insert(row.begin() + at, std::nullopt);
    return out;
}

ChartGrid ChartGrid::removeCategoryAt(int index) const
{
    if (index < 0 || size_t(index) >= categories.size())
        return *this;
    ChartGrid out = *this;
    out.normalise();
    out.categories.erase(out.categories.begin() + index);
    out.values.erase(out.values.begin() + index);
    return out;
}

ChartGrid ChartGrid::removeSeriesAt(int index) const
{
    if (index < 0 || size_t(index) >= seriesNames.size())
        return *this;
    ChartGrid out = *this;
    out.normalise();
    out.seriesNames.erase(out.seriesNames.begin() + index);
    for (auto& row : out.values)
        row.erase(row.begin() + index);
    return out;
}

ChartGrid ChartGrid::paste(int tableRow, int tableColumn, const Block& block, const Namer& category,
                           const Namer& series, const Parse& parse) const
{
    // Negative positions are moved to the header row or column, as the indexes below are unsigned.
    tableRow = std::max(tableRow, 0);
    tableColumn = std::max(tableColumn, 0);
    int64_t seriesNeeded = int64_t(seriesNames.size());
    // The 1 taken off is the label column. A block of 2 by 2 at row 3, column 2 needs 2 + 2 - 1 =
    // 3 series and 3 + 2 - 1 = 4 categories. The widest row decides, and 64-bit sums cannot
    // overflow for a position near the largest int.
    for (const auto& cells : block)
        seriesNeeded = std::max(seriesNeeded, int64_t(tableColumn) + int64_t(cells.size()) - 1);
    const int64_t categoriesNeeded =
        std::max(int64_t(categories.size()), int64_t(tableRow) + int64_t(block.size()) - 1);
    checkChartSize(seriesNeeded, categoriesNeeded);

    ChartGrid out = *this;
    out.normalise();
    // Grown in place: a 20000-cell paste must not copy the grid per added row.
    while (int64_t(out.categories.size()) < categoriesNeeded) {
        // The namer gets the count before the addition, so the first row added to 3 gets 3. Its
        // name stays unless the block also covers the label column.
        out.categories.push_back(cleanName(category(int(out.categories.size()))));
        out.values.emplace_back(out.seriesNames.size());
    }
    // Rows were added first, so each new series gives an entry to the old and the new rows alike.
    while (int64_t(out.seriesNames.size()) < seriesNeeded) {
        out.seriesNames.push_back(cleanName(series(int(out.seriesNames.size()))));
        for (auto& row : out.values)
            row.emplace_back();
    }
    for (size_t i = 0; i < block.size(); ++i) {
        const size_t r = size_t(tableRow) + i;
        for (size_t j = 0; j < block[i].size(); ++j) {
            const size_t c = size_t(tableColumn) + j;
            const QString& text = block[i][j];
            // The corner of the table belongs to neither labels nor numbers. Skipping it also
            // keeps the index c - 1 below from wrapping at column 0.
            if (r == 0 && c == 0)
                continue;
            if (r == 0)
                out.seriesNames[c - 1] = cleanName(text);
            else if (c == 0)
                out.categories[r - 1] = cleanName(text);
            else
                out.values[r - 1][c - 1] = readNumber(parse, text);
        }
    }
    return out;
}

QString ChartGrid::columnName(int index)
{
    QString name;
    // Letters have no zero, hence n - 1 in both steps: 28 gives B, then (28 - 1) / 26 = 1 gives A,
    // so "AB"; 26 gives Z and stops at 0. An index below 1 counts as 1.
    for (int n = std::max(index, 1); n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

ChartGrid::Block ChartPaste::parse(const QString& text)
{
    ChartGrid::Block rows;
    std::vector<QString> row;
    QString cell;
    // Counts cells over all rows, as the limit is for the whole text.
    int ended = 0;
    bool atCellStart = true;
    bool quoted = false;
    const auto endCell = [&] {
        row.push_back(cell);
        cell.clear();
        atCellStart = true;
        ++ended;
    };
    // The moved-from row is cleared to bring it back to a known, empty state before it is filled
    // again.
    const auto endRow = [&] {
        rows.push_back(std::move(row));
        row.clear();
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && ended < kMaxCells) {
        const QChar c = text.at(i);
        // Inside quotes tabs and line ends are plain text. A mark left open takes the rest of the
        // text into its cell.
        if (quoted) {
            if (c != u'"') {
                cell.append(c);
            } else if (i + 1 < n && text.at(i + 1) == u'"') {
                cell.append(c);
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == u'"' && atCellStart) {
            atCellStart = false;
            quoted = true;
        } else if (c == u'\t') {
            endCell();
        } else if (c == u'\r') {
            endCell();
            endRow();
            if (i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            endCell();
            endRow();
        } else {
            cell.append(c);
            atCellStart = false;
        }
        ++i;
    }
    // Ends a last row that has no line end. After "a\tb\n" both cell and row are empty, so no
    // extra row appears, while "a\t" still gets its empty second cell.
    if (ended < kMaxCells && (!cell.isEmpty() || !row.empty())) {
        endCell();
        // At the cell limit the cell begun is dropped, but the cells already ended in this row are
        // kept.
        endRow();
    } else if (!row.empty()) {
        endRow();
    }
    // Blank lines at the end would otherwise overwrite labels or numbers, or add rows, when
    // pasted. Blank lines between others stay, to keep the rows below them in place.
    while (!rows.empty() && rows.back().size() == 1 && rows.back().front().isEmpty())
        rows.pop_back();
    return rows;
}

} // namespace pellavo::model
