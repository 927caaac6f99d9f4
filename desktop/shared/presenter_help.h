// The rows of the show's help overlay in the application's words: the show's keys
// as the shortcut table holds them, each labelled with its step of the show.
#pragma once

#include "core/shortcuts/shortcut_table.h"

#include <vector>

namespace pellavo::desktop {

class AppLocalizations;

[[nodiscard]] core::PresenterHelpLabels presenterHelpLabels(const AppLocalizations& texts);
[[nodiscard]] std::vector<ux::UxShortcutsHelpEntry> presenterHelpEntries(const AppLocalizations& texts,
                                                                         ox::OxTargetPlatform platform);

} // namespace pellavo::desktop
