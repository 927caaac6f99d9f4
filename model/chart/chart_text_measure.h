// How chart layout learns the size of a text. Layout does no text setting of its
// own: the draw-list builder passes a measure backed by real text layout in the
// chart's font, exports and tests the font-free ApproximateChartMeasure.
#pragma once

#include "model/chart/chart_text_style.h"

#include <QString>

namespace pellavo::model {

struct ChartTextSize {
    double width = 0;  // of the widest line
    double height = 0; // of the text box

    bool operator==(const ChartTextSize&) const = default;
};

class ChartTextMeasure {
public:
    virtual ~ChartTextMeasure() = default;
    // The size of a non-empty one-line text set in style. Must be deterministic for
    // one run of layout (layout measures the same text more than once).
    [[nodiscard]] virtual ChartTextSize measure(const QString& text, const ChartTextStyle& style) const = 0;
};

// Width from per-character factors of the style size (narrow, wide, capitals,
// others; East Asian characters a full em), height 1.2 × size. Needs no fonts, so
// results are the same on every machine.
class ApproximateChartMeasure final : public ChartTextMeasure {
public:
    [[nodiscard]] ChartTextSize measure(const QString& text, const ChartTextStyle& style) const override;
};

} // namespace pellavo::model
