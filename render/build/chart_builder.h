// Charts: laid out with real text metrics from the slide text layouter and the
// interface locale's number symbols, then drawn as one upright, clipped group (a
// flipped chart turns with its frame but is never mirrored). The chart object's own
// fill and line, when it sets any, are a frame behind the group.
#pragma once

#include "model/chart/chart_number_format.h"
#include "model/chart/chart_scene.h"

#include <functional>

namespace pellavo::model {
class ChartTextMeasure;
struct ResolvedChart;
} // namespace pellavo::model

namespace pellavo::render {

struct ObjectBuild;

class ChartBuilder {
public:
    static void build(ObjectBuild& build);

    // The symbols number labels are written with; "." and "," until start-up sets the
    // interface locale's. Process-wide, read at every chart build.
    static std::function<model::ChartNumberSymbols()> symbolsOf;
};

// A resolved chart laid out at a size in points; without a measure, the approximate
// one.
[[nodiscard]] model::ChartScene layoutChart(const model::ResolvedChart& chart, double width, double height,
                                            const model::ChartTextMeasure* measure = nullptr,
                                            const model::ChartNumberSymbols& symbols = {});

} // namespace pellavo::render
