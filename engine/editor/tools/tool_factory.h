// The tools the editor makes for each spec, for EditorController::toolFactory.
#pragma once

#include "engine/editor/editor_tool.h"

#include <memory>

namespace pellavo::engine {

class EditorController;

// The select, hand, crop, create and freeform tools; none for the kinds still
// without a tool.
[[nodiscard]] std::shared_ptr<EditorTool> makeEditorTool(EditorController& controller, const EditorToolSpec& spec);

} // namespace pellavo::engine
