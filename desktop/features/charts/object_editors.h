// What a double click (or "Edit chart", "Edit diagram…") opens for a chart or a
// diagram: its editor dialog, or for a diagram of a kind that cannot be laid out
// the notice that offers to convert it.
#pragma once

class QWidget;

namespace pellavo::engine {
class EditorController;
struct EditorActivation;
} // namespace pellavo::engine

namespace pellavo::render {
class SlideRenderer;
}

namespace pellavo::desktop {

// True when the activation named a chart or a diagram and something opened.
bool openObjectEditor(QWidget* context, engine::EditorController& editor, render::SlideRenderer& renderer,
                      const engine::EditorActivation& activation);

} // namespace pellavo::desktop
