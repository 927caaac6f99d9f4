// The chart edits the chart editor makes: type switches, series colours, and the
// one "editChart" change that Apply records.
#pragma once

#include "model/chart/chart_model.h"
#include "model/document/change.h"
#include "model/document/presentation.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::ox {
enum class OxIcons : uint16_t;
}

namespace pellavo::engine {
class EditorController;
}

namespace pellavo::model {
struct ResolvedChart;
}

namespace pellavo::desktop {

// To scatter, series without x values get 1 … n and the categories go; from
// scatter without categories, the categories become "1" … "m". Otherwise only the
// type changes.
[[nodiscard]] model::ChartModel chartWithType(const model::ChartModel& chart, model::ChartType type);
// The series' own colour set or cleared (null); an index outside the series
// changes nothing.
[[nodiscard]] model::ChartModel chartWithSeriesColor(const model::ChartModel& chart, int series,
                                                     model::Ref<model::ColorValue> color);

// The seven chart types in the order they are offered, and the icon of each.
[[nodiscard]] const std::vector<model::ChartType>& chartTypesOffered();
[[nodiscard]] ox::OxIcons chartTypeIcon(model::ChartType type);

// The data label positions a type offers; the position drop-down shows only when
// there are two or more and some label kind is on.
[[nodiscard]] std::vector<model::DataLabelPosition> labelPositionsFor(model::ChartType type);
[[nodiscard]] bool showsLabelPosition(const model::ChartModel& chart);
// Pie and doughnut slices take their colours from the first series' point
// colours: one entry a category, and no list at all once every entry is cleared.
[[nodiscard]] model::ChartModel chartWithSliceColor(const model::ChartModel& chart, int slice,
                                                    model::Ref<model::ColorValue> color);
[[nodiscard]] bool colorsBySlice(model::ChartType type);

// The change "editChart" that gives the chart the model; none when the id names no
// chart or the model equals the chart's. Throws ModelLimitException for a model
// past the chart limits.
[[nodiscard]] std::optional<model::Change> chartEditChange(const model::Presentation& document, const QString& chartId,
                                                           const model::ChartModel& chart);
// The document as it would be with the model; unchanged when there is nothing to
// apply or the model breaks a limit or the document's integrity.
[[nodiscard]] model::Presentation applyChartEdit(const model::Presentation& document, const QString& chartId,
                                                 const model::ChartModel& chart);
// Records "editChart" as one step whose anchors select the chart on the current
// slide; false when there was nothing to record.
bool applyChartModel(engine::EditorController& editor, const QString& chartId, const model::ChartModel& chart);

} // namespace pellavo::desktop
