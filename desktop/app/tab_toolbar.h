// The workspace's items of a tab's context toolbar: the new-slide pair after undo
// and redo, the presenting buttons at the end, and, with nothing selected, the
// slide's layout, background, theme and transition. Every command goes through
// the window's dispatcher.
#pragma once

#include "ux_kit/menu/ux_menu_model.h"
#include "ux_kit/toolbar/ux_toolbar.h"

#include <functional>
#include <vector>

namespace pellavo::render {
class SlidePictures;
class SlideRenderer;
} // namespace pellavo::render

namespace pellavo::desktop {

class SlideMenus;
class SlidePanelController;
enum class AppCommand : uint8_t;

struct TabToolbarSources {
    // Where the buttons' texts come from (a button is built before it is placed).
    QWidget* context;
    SlidePanelController& slides;
    const SlideMenus& menus;
    render::SlideRenderer& renderer;
    render::SlidePictures& pictures;
    std::function<void(AppCommand)> run;
    std::function<void(const QString&)> toast;
    // The audience displays after the presenting menu's own entries; may be none.
    std::function<std::vector<ux::UxMenuEntry>()> presentExtras;
};

struct TabToolbarGroups {
    std::vector<ux::UxToolbarEntry> leading;
    std::vector<ux::UxToolbarEntry> trailing;
    std::vector<ux::UxToolbarEntry> idle;
};

// The sources must outlive the toolbar that builds the items.
[[nodiscard]] TabToolbarGroups tabToolbarGroups(const TabToolbarSources& sources);

} // namespace pellavo::desktop
