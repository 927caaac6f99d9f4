// The colours and font a chart takes from its slide's theme, settled.
//
// Chart resolution fills these from a ChartModel and the slide's colour context;
// chart layout reads them and never sees a theme colour. Compares by value.
#pragma once

#include "model/base/ref.h"
#include "model/chart/chart_model.h"
#include "model/style/color.h"

#include <QString>

#include <vector>

namespace pellavo::model {

struct ResolvedChart {
    Ref<ChartModel> chart{};                  // never null
    std::vector<Ref<FixedColor>> seriesColors{}; // one per series, in series order
    std::vector<Ref<FixedColor>> pointColors{};  // one per data point index (pie and doughnut slices)
    Ref<FixedColor> textColor{};
    Ref<FixedColor> gridColor{};
    Ref<FixedColor> axisColor{};
    Ref<FixedColor> backgroundColor{}; // outlines between pie and doughnut slices
    QString fontFamily{};

    // A chart resolved without a slide: theme colours through the built-in office
    // colour set with the standard map, the family "Liberation Sans". For callers
    // with no slide context (a chart's preview, an object whose content did not
    // resolve). Throws ModelLimitException as chart resolution does.
    [[nodiscard]] static ResolvedChart standalone(const Ref<ChartModel>& model);

    // Models by value (extras ignored), colour lists entry by entry, colours by RGB
    // and alpha, the family as text.
    bool operator==(const ResolvedChart& o) const;
    [[nodiscard]] size_t hash() const;
    // "ResolvedChart(ChartModel(column, 3 séries), Inter)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
