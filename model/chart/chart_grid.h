// Chart data as a table: one row per data point, one column per series. The chart
// editor shows and edits the numbers in this form and turns it back into a model.
//
// The grid is a plain value; every edit answers a new grid. Series and rows are
// matched with the model's by position when the grid goes back into a model, so
// colours, point colours and x values follow the place of a series, not its name.
#pragma once

#include "model/chart/chart_model.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::model {

// Throws ModelLimitException for the first chart size limit exceeded, in this
// order: "chartSeries" (50), "chartPoints" (series × rows, 10000),
// "chartCategories" (10000). A count at a maximum passes.
void checkChartSize(int64_t seriesCount, int64_t rowCount);

struct ChartGrid {
    using Format = std::function<QString(double value)>;
    using Parse = std::function<std::optional<double>(const QString& text)>;
    // Names a new category or series from the count there is before it is added.
    using Namer = std::function<QString(int count)>;
    // Cells of a pasted block: rows of texts, possibly of different lengths.
    using Block = std::vector<std::vector<QString>>;

    std::vector<QString> categories;  // row labels, one per data point
    std::vector<QString> seriesNames; // column headers, one per series
    // Rows of entries, one entry per series; a missing number is nullopt.
    std::vector<std::vector<std::optional<double>>> values;

    bool operator==(const ChartGrid&) const = default;
    [[nodiscard]] size_t hash() const;

    // A name as the grid keeps it: cleaned text, line breaks and tabs as single
    // spaces, at most 255 UTF-16 units (a surrogate pair is never split).
    [[nodiscard]] static QString cleanName(const QString& text);

    // The largest of the category count and every series' values and x values.
    [[nodiscard]] static int rowCount(const ChartModel& model);
    // Scatter charts show the first series' x values in the category column.
    [[nodiscard]] static ChartGrid fromModel(const ChartModel& model, const Format& format = {});
    // The model with these categories and series; the model's series at the same
    // place lend their colour, point colours and (except scatter) x values, cut or
    // padded to the rows. Scatter charts read every category as the x values of all
    // series. Throws ModelLimitException through checkChartSize.
    [[nodiscard]] ChartModel toModel(const ChartModel& from, const Parse& parse = {}) const;

    [[nodiscard]] std::optional<double> valueAt(int row, int series) const;
    // NaN and infinities are stored as gaps; every row comes back with one entry
    // per series.
    [[nodiscard]] ChartGrid withValue(int row, int series, std::optional<double> value) const;
    [[nodiscard]] ChartGrid withCategory(int row, const QString& text) const;
    [[nodiscard]] ChartGrid withSeriesName(int series, const QString& text) const;
    // The index is clamped into 0 … count; the new row or column is all gaps.
    [[nodiscard]] ChartGrid insertCategory(int index, const QString& name) const;
    [[nodiscard]] ChartGrid insertSeries(int index, const QString& name) const;
    // Unchanged for an index outside the rows or series.
    [[nodiscard]] ChartGrid removeCategoryAt(int index) const;
    [[nodiscard]] ChartGrid removeSeriesAt(int index) const;

    // Writes a block with its top-left cell at a table position (row 0 names the
    // series, column 0 the categories, (0, 0) is ignored), growing the grid with
    // named rows and series as needed. The size is checked before anything is
    // added (ModelLimitException). Value texts that are no number become gaps.
    [[nodiscard]] ChartGrid paste(int tableRow, int tableColumn, const Block& block, const Namer& category,
                                  const Namer& series, const Parse& parse) const;

    // Spreadsheet column name of a 1-based index: 1 A, 26 Z, 27 AA.
    [[nodiscard]] static QString columnName(int index);

private:
    void normalise();
};

// Spreadsheet cells as programs put them on the clipboard: tab-separated cells,
// rows ended by CR, LF or CRLF, cells that start with a quotation mark quoted (a
// doubled mark inside is one mark). At most kMaxCells cells are read.
struct ChartPaste {
    static constexpr int kMaxCells = 20000;
    [[nodiscard]] static ChartGrid::Block parse(const QString& text);
};

} // namespace pellavo::model
