// Where an editing command goes: the open text box first, then the slide panel
// or sorter when it has the focus, then the slide editor through the tab's
// object actions. The first area that takes the command handles it.
#pragma once

#include "desktop/shared/app_command.h"

namespace pellavo::desktop {

class TabEditor;
class WorkspaceView;

// True when some area handled the command.
bool routeEditing(WorkspaceView& view, AppCommand command, ox::OxTargetPlatform platform);
// Slides may be deleted: at least one target and fewer than all slides.
[[nodiscard]] bool maySlidesBeDeleted(const TabEditor& tab);

} // namespace pellavo::desktop
