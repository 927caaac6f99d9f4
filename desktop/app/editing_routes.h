// Where an editing command goes: the open text box first, then the slide panel
// or sorter when it has the focus, then the slide editor through the tab's
// object actions. The first area that takes the command handles it.
#pragma once

#include "desktop/app/app_command.h"

namespace pellavo::engine {
struct EditorToolSpec;
}

namespace pellavo::desktop {

class ObjectActions;
class TabEditor;
class WorkspaceView;

// True when some area handled the command.
bool routeEditing(WorkspaceView& view, AppCommand command, ox::OxTargetPlatform platform);
// The editor's share of the editing commands.
bool routeEditorCommand(ObjectActions& actions, AppCommand command, QWidget* context);
// A new object of the tool's default size in the middle of the visible slide,
// selected alone; true when one was made.
bool insertDefaultObject(ObjectActions& actions, const engine::EditorToolSpec& tool);
// Slides may be deleted: at least one target and fewer than all slides.
[[nodiscard]] bool maySlidesBeDeleted(const TabEditor& tab);

} // namespace pellavo::desktop
