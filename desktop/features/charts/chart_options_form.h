// The options tab of the chart editor: type, variation, title, legend, data
// labels, axes and colours. Each control hands a new model to the editor state.
#pragma once

#include "model/document/presentation.h"
#include "model/resolve/resolved_chart.h"

#include <QString>

class QWidget;

namespace pellavo::engine {
class EditorController;
}

namespace pellavo::desktop {

class ChartEditor;

[[nodiscard]] QWidget* buildChartOptionsForm(ChartEditor& editor, engine::EditorController& controller);

// The chart as drawn with the model in the document; a standalone resolution of the
// model when the object cannot be resolved there.
[[nodiscard]] model::ResolvedChart resolvedChartFor(const model::Presentation& document, const QString& chartId,
                                                    const model::ChartModel& chart);

} // namespace pellavo::desktop
