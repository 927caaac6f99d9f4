// The window's key bindings: every command with a key, bound once to the window's
// shortcut scope and sent to the one dispatcher; and the shortcuts help built
// from the same catalogue.
#pragma once

#include "desktop/shared/app_command.h"
#include "ux_kit/shortcuts/ux_activator.h"
#include "ux_kit/shortcuts/ux_shortcuts.h"

#include <functional>
#include <utility>
#include <vector>

namespace pellavo::ux {
class DesktopOxLocalizations;
struct UxShortcutsHelpSection;
} // namespace pellavo::ux

namespace pellavo::desktop {

class AppLocalizations;
struct MenuTexts;

class AppShortcuts {
public:
    using Run = std::function<void(AppCommand)>;

    // One entry per command that has a key on the platform, in command order.
    [[nodiscard]] static std::vector<std::pair<AppCommand, ux::UxActivator>> bindings(ox::OxTargetPlatform platform);
    // What the window's scope is given: the bindings above, then each command's
    // further combinations (redo's Ctrl+Shift+Z), all named by the command.
    [[nodiscard]] static ux::UxShortcuts::Bindings scopeBindings(ox::OxTargetPlatform platform);
    // Every bound command goes to `run`.
    [[nodiscard]] static ux::UxShortcuts::Actions actions(const Run& run);
    // The shortcuts sheet: every entry of the menus that has a key, under its menu
    // and with its name there (read from the same menus the window builds), then the
    // keys no menu lists and those of the show.
    [[nodiscard]] static std::vector<ux::UxShortcutsHelpSection> helpSections(const MenuTexts& texts,
                                                                              ox::OxTargetPlatform platform);
};

} // namespace pellavo::desktop
