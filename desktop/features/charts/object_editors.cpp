/*
 * Routes an activation to the chart or the diagram commands by its kind. Without a context widget
 * nothing is tried, and any other kind gives false, so the caller can handle it.
 */
#include "desktop/features/charts/object_editors.h"

#include "desktop/features/charts/chart_commands.h"
#include "desktop/features/diagrams/diagram_commands.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/editor_values.h"

namespace pellavo::desktop {

bool openObjectEditor(QWidget* context, engine::EditorController& editor, render::SlideRenderer& renderer,
                      const engine::EditorActivation& activation)
{
    using K = engine::EditorActivationKind;
    if (!context)
        return false;
    if (activation.kind == K::chart) {
        (void)ChartCommands::openEditor(context, editor, renderer, activation.objectId,
                                        ChartCommands::readerOf(editor.clipboard));
        // The command's result is discarded, so true tells that the kind matched and nothing about
        // how the dialog ended.
        return true;
    }
    if (activation.kind == K::diagram) {
        (void)DiagramCommands::editDiagram(context, editor, renderer, activation.objectId);
        return true;
    }
    return false;
}

} // namespace pellavo::desktop
