// The context menu of a page in the master panel: layout commands, placeholders to
// insert and the master objects switch. Built anew every time it opens; every entry
// only calls a master action.
#pragma once

#include "ux_kit/menu/ux_menu_model.h"

#include <QString>

#include <vector>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::desktop {

class AppLocalizations;
class MasterActions;

// The label of a placeholder role in the insert menu: "Title", "Picture", ...
[[nodiscard]] QString placeholderMenuLabel(const AppLocalizations& texts, int role);

[[nodiscard]] std::vector<ux::UxMenuEntry> masterPageMenu(const AppLocalizations& texts, MasterActions& actions,
                                                          const model::Presentation& deck, const QString& pageId);

} // namespace pellavo::desktop
