// One data series of a chart.
#pragma once

#include "model/base/ref.h"
#include "model/entity/extras.h"
#include "model/style/color.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::model {

// A list of data points; a missing point is nullopt.
using ChartValues = std::vector<std::optional<double>>;
// Per-point colours; a null entry means the point has no colour of its own.
using ChartPointColors = std::vector<Ref<ColorValue>>;

struct ChartSeries {
    QString name;                   // shown in the legend
    ChartValues values;             // the data points
    std::optional<ChartValues> xValues; // scatter X values parallel to values; none: point j has X = j + 1
    Ref<ColorValue> color;          // null: the default colour of the series' index
    // Colours of single points; only the first series' list is used (pie and
    // doughnut slices and their legend).
    std::optional<ChartPointColors> pointColors;
    Extras extras;                  // kept from an imported file; no part in equality

    // Changes for copyWith. Each member, when present, replaces the field, and may
    // clear it: a null colour, or an empty inner optional for the lists.
    struct Changes {
        std::optional<std::optional<ChartValues>> xValues = {};
        std::optional<Ref<ColorValue>> color = {};
        std::optional<std::optional<ChartPointColors>> pointColors = {};
    };
    // name and values are kept; the copy's extras are empty.
    [[nodiscard]] ChartSeries copyWith(const Changes& changes) const;

    // name, color, values, xValues and pointColors, colours by value; extras ignored.
    [[nodiscard]] bool operator==(const ChartSeries& other) const;
    // Every field, with extras in as the constant empty value it is for equality.
    [[nodiscard]] size_t hash() const;
};

} // namespace pellavo::model
