// The size (and colour and face, where the file gives them) a read chart's
// text shows at, carried in the chart model's extras.
//
// The model lays chart text out at sizes of its own; a chart read from a file
// keeps the size its file gives so that a copy in the other format shows the
// text as the original did. An edited chart (its extras dropped) has none.
#pragma once

#include "model/chart/chart_model.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::formats {

struct ChartTextSize {
    // 1/100 pt, within [100, 400000].
    [[nodiscard]] static model::Extras extras(model::SourceFormat format, int hundredthsPt);
    // Also the text's 24-bit RGB colour and its face (an empty face: none).
    [[nodiscard]] static model::Extras extras(model::SourceFormat format, int hundredthsPt,
                                              std::optional<int32_t> rgb, const QString& face);
    // None when the extras hold no size or one that does not read.
    [[nodiscard]] static std::optional<int> of(const model::ChartModel& chart);
    [[nodiscard]] static std::optional<int32_t> colorOf(const model::ChartModel& chart);
    // Empty when the extras name none.
    [[nodiscard]] static QString faceOf(const model::ChartModel& chart);
};

} // namespace pellavo::formats
