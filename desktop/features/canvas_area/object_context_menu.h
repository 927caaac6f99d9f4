// The menu of a secondary click in the slide editor: the object commands that
// fit the selection, built anew for every opening. Entries that do not apply are
// left out rather than disabled.
#pragma once

#include "model/geometry/vec2.h"
#include "engine/editor/editor_values.h"
#include "ux_kit/menu/ux_menu_model.h"

#include <vector>

class QWidget;

namespace pellavo::desktop {

class ObjectActions;

namespace ObjectContextMenu {

// `at` is the slide point under the pointer (EMU); Paste puts the clipboard there.
[[nodiscard]] std::vector<ux::UxMenuEntry> entries(QWidget* context, ObjectActions& actions, model::Vec2 at);

// Answers the editor's request on `canvas` (the request's point is in the canvas's
// coordinates): the menu for that point, shown at the pointer. Nothing while the
// canvas is not on screen.
void open(QWidget* canvas, ObjectActions& actions, const engine::EditorContextMenuRequest& request);

} // namespace ObjectContextMenu

} // namespace pellavo::desktop
