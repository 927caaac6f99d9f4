// The size a read chart's text shows at, carried in the chart model's extras.
//
// The model lays chart text out at sizes of its own; a chart read from a file
// keeps the size its file gives so that a copy in the other format shows the
// text as the original did. An edited chart (its extras dropped) has none.
#pragma once

#include "model/chart/chart_model.h"

#include <optional>

namespace pellavo::formats {

struct ChartTextSize {
    // 1/100 pt, within [100, 400000].
    [[nodiscard]] static model::Extras extras(model::SourceFormat format, int hundredthsPt);
    // None when the extras hold no size or one that does not read.
    [[nodiscard]] static std::optional<int> of(const model::ChartModel& chart);
};

} // namespace pellavo::formats
