// Chart data as a table: one row per data point, one column per series. The chart
// editor shows and edits the numbers in this form and turns it back into a model.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::model {

struct ChartGrid {
    std::vector<QString> categories;  // row labels, one per data point
    std::vector<QString> seriesNames; // column headers, one per series
    // Rows of entries, one entry per series; a missing number is nullopt.
    std::vector<std::vector<std::optional<double>>> values;

    bool operator==(const ChartGrid&) const = default;
    [[nodiscard]] size_t hash() const;
};

} // namespace pellavo::model
