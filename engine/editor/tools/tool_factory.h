// The tools the editor makes for each spec, for EditorController::toolFactory.
#pragma once

#include "engine/editor/editor_tool.h"

#include <memory>

namespace pellavo::engine {

class EditorController;

// The tool of a spec; none for a crop or edit-points spec without a target.
[[nodiscard]] std::shared_ptr<EditorTool> makeEditorTool(EditorController& controller, const EditorToolSpec& spec);

} // namespace pellavo::engine
