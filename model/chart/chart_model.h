// Chart content: type and grouping, data, axes, legend, data labels and title.
//
// One immutable value per chart object; the model holds no geometry (a chart
// fills its object's frame) and no settled colours or fonts: resolution and layout
// derive those. Lists of a series and the category list may differ in length; the
// model does not enforce anything beyond the size limits of checkLimits.
#pragma once

#include "model/chart/chart_axis.h"
#include "model/chart/chart_data_labels.h"
#include "model/chart/chart_enums.h"
#include "model/chart/chart_series.h"
#include "model/entity/extras.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::model {

struct ChartModel {
    ChartType type = ChartType::column;
    ChartGrouping grouping = ChartGrouping::clustered;
    std::vector<QString> categories; // entry i names data point i of every series
    std::vector<ChartSeries> series; // drawing and legend order
    std::optional<QString> title;    // none, or empty after trimming: no title
    bool legendVisible = false;
    LegendPosition legendPosition = LegendPosition::right;
    ChartAxis categoryAxis; // the X value axis of scatter charts
    ChartAxis valueAxis;    // the Y axis of scatter charts
    ChartDataLabels dataLabels;
    Extras extras; // kept from an imported file; no part in equality
    // Date codes count serial days from 1 January 1904 (0) instead of from
    // 1 January 1900 (1), as the file's spreadsheet did.
    bool date1904 = false;

    // Changes for copyWith; an absent member keeps the field. The title takes an
    // inner optional: std::optional<QString>() clears it.
    struct Changes {
        std::optional<ChartType> type = {};
        std::optional<ChartGrouping> grouping = {};
        std::optional<std::vector<QString>> categories = {};
        std::optional<std::vector<ChartSeries>> series = {};
        std::optional<std::optional<QString>> title = {};
        std::optional<bool> legendVisible = {};
        std::optional<LegendPosition> legendPosition = {};
        std::optional<ChartAxis> categoryAxis = {};
        std::optional<ChartAxis> valueAxis = {};
        std::optional<ChartDataLabels> dataLabels = {};
        std::optional<bool> date1904 = {};
    };
    // The copy's extras are empty, whatever changes.
    [[nodiscard]] ChartModel copyWith(const Changes& changes) const;

    // Throws ModelLimitException for the first limit exceeded, in this order:
    // "chartSeries" (series count, 50), "chartPoints" (series × points, 10000),
    // "chartCategories" (points, 10000). Points is the largest of the category
    // count and every series' values and xValues lengths. A model at a maximum passes.
    static void checkLimits(const ChartModel& model);
    // Whether checkLimits passes; only ModelLimitException counts as invalid.
    [[nodiscard]] static bool isValid(const ChartModel& model);

    // Every field but extras.
    [[nodiscard]] bool operator==(const ChartModel& other) const;
    // Every field, with extras in as the constant empty value it is for equality.
    [[nodiscard]] size_t hash() const;
    // "ChartModel(column, 3 séries)"; the word does not change with the count.
    [[nodiscard]] QString toString() const;
};

// What a new chart shows: category names and series of values.
struct ChartData {
    std::vector<QString> categories;
    std::vector<ChartSeries> series;
};

struct CoreCharts {
    // A chart of type over data: clustered, no title, the legend on the right (a pie
    // or doughnut keeps only the first series). Throws ModelLimitException as
    // ChartModel::checkLimits does.
    [[nodiscard]] static ChartModel defaultModel(ChartType type, const ChartData& data);
};

} // namespace pellavo::model
