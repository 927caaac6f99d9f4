// A laid-out chart: filled or stroked paths and anchored one-line texts, in drawing
// order, in the chart frame's own coordinates (origin top left, y down). A renderer
// paints it without knowing anything about charts; text is measured before layout
// (through ChartTextMeasure) and set by the renderer in the chart's font family.
#pragma once

#include "model/chart/chart_enums.h"
#include "model/chart/chart_text_style.h"
#include "model/geometry/path_data.h"
#include "model/geometry/vec2.h"
#include "model/style/color.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace pellavo::model {

struct ChartShape {
    PathData path;                   // move, line, cubic and close commands
    std::optional<FixedColor> fill;  // none: not filled
    std::optional<FixedColor> stroke; // none: not stroked
    double strokeWidth = 0;
    bool round = false; // round caps and joins; else butt caps and miter joins

    bool operator==(const ChartShape&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ChartShape(<path>, fill, stroke, width, round)", "null" for none.
    [[nodiscard]] QString toString() const;
};

struct ChartText {
    QString text; // one line
    Vec2 at;      // the anchor
    ChartTextStyle style;
    ChartTextAlign align = ChartTextAlign::start;
    ChartTextBaseline baseline = ChartTextBaseline::top;
    double rotation = 0; // degrees about the anchor; -90 reads bottom to top

    bool operator==(const ChartText&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ChartText(text, Vec2(x, y), ChartTextAlign.center, ChartTextBaseline.top, 0.0)"
    [[nodiscard]] QString toString() const;
};

// One scene item: a sealed choice of the two kinds.
using ChartItem = std::variant<ChartShape, ChartText>;

struct ChartScene {
    std::vector<ChartItem> items; // a later item paints over an earlier one

    bool operator==(const ChartScene&) const = default;

    // Items of one kind, in order (for callers that draw or test one kind).
    [[nodiscard]] std::vector<ChartShape> shapes() const;
    [[nodiscard]] std::vector<ChartText> texts() const;
};

} // namespace pellavo::model
