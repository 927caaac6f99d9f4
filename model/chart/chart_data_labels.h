// Which data labels a chart shows, and where.
#pragma once

#include "model/chart/chart_enums.h"

#include <optional>

namespace pellavo::model {

struct ChartDataLabels {
    bool showValue = false;
    bool showPercent = false;
    bool showCategory = false;
    DataLabelPosition position = DataLabelPosition::automatic;

    // Changes for copyWith; an absent member keeps the field.
    struct Changes {
        std::optional<bool> showValue = {};
        std::optional<bool> showPercent = {};
        std::optional<bool> showCategory = {};
        std::optional<DataLabelPosition> position = {};
    };
    [[nodiscard]] ChartDataLabels copyWith(const Changes& changes) const;

    bool operator==(const ChartDataLabels&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ChartDataLabels(showValue, showPercent, showCategory, DataLabelPosition.x)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
