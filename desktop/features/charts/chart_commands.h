// The chart commands: insert a chart of a type and open the chart editor on it,
// and open the editor on an existing chart. Apply records one "editChart" step.
#pragma once

#include "desktop/features/charts/chart_editor.h"
#include "model/base/future.h"
#include "model/chart/chart_enums.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace pellavo::engine {
class EditorClipboardPort;
class EditorController;
} // namespace pellavo::engine

namespace pellavo::render {
class SlideRenderer;
}

namespace pellavo::desktop {

class ChartCommands {
public:
    // The plain text of the port's contents; none without a port.
    [[nodiscard]] static ChartClipboardReader readerOf(std::shared_ptr<engine::EditorClipboardPort> port);

    // Shows "Edit chart" for the chart; true only when Apply recorded a change.
    // False at once for a missing or locked chart or an unmounted context.
    [[nodiscard]] static model::Future<bool> openEditor(QWidget* context, engine::EditorController& editor,
                                                        render::SlideRenderer& renderer, const QString& chartId,
                                                        ChartClipboardReader clipboard = {});

    // A new chart of the type on the current slide, then its editor; the new id
    // once the editor closed (Cancel keeps the starter data), none when nothing
    // could be inserted.
    [[nodiscard]] static model::Future<std::optional<QString>>
    insertChart(QWidget* context, std::shared_ptr<engine::EditorController> editor,
                render::SlideRenderer& renderer, model::ChartType type);
};

} // namespace pellavo::desktop
