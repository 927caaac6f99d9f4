// The entries of the slide commands of one tab: the context menu of the selected
// slides and of the empty list, the layout submenu (also in the menu bar) and the
// layouts for a new slide. Each is built when asked, from the controller's state,
// so enablement always follows the current selection.
#pragma once

#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/menu/ux_menu_model.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace pellavo::model {
class Layout;
}

namespace pellavo::desktop {

class AppLocalizations;
class SlidePanelController;

// The keys that move the selected slides one place back and forth, as the list
// answers them: Alt and Up or Down in the strip, Alt and Left or Right in a grid.
[[nodiscard]] std::pair<ux::UxActivator, ux::UxActivator> slideMoveKeys(bool grid);

class SlideMenus {
public:
    struct Commands {
        std::function<void()> slideSize;
        std::function<void()> transition;
        // The notice that not every slide can be removed.
        std::function<void(const QString&)> info;
    };

    // texts may be none: every list is then empty.
    SlideMenus(SlidePanelController& controller, std::shared_ptr<const AppLocalizations> texts,
               ox::OxTargetPlatform platform, Commands commands);

    // `grid`: the sorter's grid, where the slides move with Alt and Left or Right
    // (Alt and Up or Down in the strip).
    [[nodiscard]] std::vector<ux::UxMenuEntry> contextEntries(bool grid = false) const;
    [[nodiscard]] std::vector<ux::UxMenuEntry> backgroundEntries() const;
    [[nodiscard]] ux::UxSubmenu layoutSubmenu() const;
    [[nodiscard]] std::vector<ux::UxMenuEntry> newSlideEntries() const;
    [[nodiscard]] QString layoutLabel(const model::Layout& layout) const;
    void keepOneNotice() const;
    // The window's language changed: the lists speak the new one from now on.
    void setTexts(std::shared_ptr<const AppLocalizations> texts) { m_texts = std::move(texts); }

private:
    [[nodiscard]] ux::UxMenuItem newSlideItem() const;
    [[nodiscard]] ux::UxMenuItem pasteItem() const;
    // One label per layout; layouts that would read the same say their place in the master.
    [[nodiscard]] QStringList layoutLabels(const std::vector<model::Ref<model::Layout>>& layouts) const;

    SlidePanelController& m_controller;
    std::shared_ptr<const AppLocalizations> m_texts;
    ox::OxTargetPlatform m_platform;
    Commands m_commands;
};

} // namespace pellavo::desktop
