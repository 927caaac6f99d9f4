// One axis of a chart: title, fixed scale ends, grid lines, label format, visibility.
#pragma once

#include <QString>

#include <optional>

namespace pellavo::model {

struct ChartAxis {
    std::optional<QString> title;        // none, or empty after trimming: no title
    std::optional<double> minimum;       // none: automatic
    std::optional<double> maximum;       // none: automatic
    bool gridLines = false;              // major grid lines across the plot
    std::optional<QString> numberFormat; // format code of the labels; none: automatic
    bool visible = true;                 // whether the labels are drawn

    // Changes for copyWith; an absent member keeps the field. The clearable fields
    // take an inner optional: pass std::optional<QString>() to clear a title
    // (std::nullopt alone would mean "keep").
    struct Changes {
        std::optional<std::optional<QString>> title = {};
        std::optional<std::optional<double>> minimum = {};
        std::optional<std::optional<double>> maximum = {};
        std::optional<bool> gridLines = {};
        std::optional<std::optional<QString>> numberFormat = {};
        std::optional<bool> visible = {};
    };
    [[nodiscard]] ChartAxis copyWith(const Changes& changes) const;

    // Every field.
    bool operator==(const ChartAxis&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ChartAxis(title, minimum, maximum, gridLines, numberFormat, visible)", "null" for none.
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
