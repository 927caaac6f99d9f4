// The application's menus as plain values: a tree of items, submenus, dividers and
// items the platform provides. The same entries fill the in-window menu bar, the
// kit's context menus and, on Apple platforms, the native menu bar.
//
// While a text field has the focus, entries are filtered so that no menu shortcut
// takes a key the field needs for itself (Ctrl+A, arrows, Backspace...). The
// native conversion is a pure function: it turns a submenu into the value the
// platform's menu bar would be built from, in groups separated by lines.
#pragma once

#include "ox_kit/icons/ox_icons.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/shortcuts/ux_activator.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo::ux {

// The order is the platform's list of standard items.
enum class UxProvidedMenuItemType {
    about,
    quit,
    services,
    hide,
    hideOthers,
    showAll,
    minimize,
    zoom,
    bringAllToFront,
    fullScreen,
};

struct UxMenuEntry;

struct UxMenuItem {
    QString label;
    std::function<void()> onSelected{};
    std::optional<UxActivator> activator = std::nullopt;
    // In the leading slot (in-window menus only).
    std::optional<ox::OxIcons> icon = std::nullopt;
    // Absent: not checkable (in-window menus only).
    std::optional<bool> checked = std::nullopt;
    bool enabled = true;
    // Shown as a tooltip while the item cannot be chosen (in-window menus only).
    std::optional<QString> disabledReason = std::nullopt;

    [[nodiscard]] bool canChoose() const { return enabled && onSelected; }
};

struct UxSubmenu {
    QString label;
    std::vector<UxMenuEntry> entries;
    std::optional<ox::OxIcons> icon = std::nullopt;
    // A disabled submenu shows no entries.
    bool enabled = true;
};

struct UxMenuDivider {
    bool operator==(const UxMenuDivider&) const = default;
};

struct UxProvidedMenuItem {
    UxProvidedMenuItemType type = UxProvidedMenuItemType::about;
    bool operator==(const UxProvidedMenuItem&) const = default;
};

struct UxMenuEntry : std::variant<UxMenuItem, UxSubmenu, UxMenuDivider, UxProvidedMenuItem> {
    using variant::variant;
};

// Every top-level entry is a submenu: one per menu of the bar.
struct UxMenuModel {
    std::vector<UxSubmenu> entries;
};

// The entries with every activator that conflicts with text editing on the
// platform removed, when a text field has the focus; submenus are filtered alike.
[[nodiscard]] std::vector<UxMenuEntry> uxFilterMenuEntries(const std::vector<UxMenuEntry>& entries, bool textFocused,
                                                           ox::OxTargetPlatform platform);
[[nodiscard]] UxSubmenu uxFilterSubmenu(const UxSubmenu& submenu, bool textFocused, ox::OxTargetPlatform platform);

// What a native menu item's shortcut is made of: a character typed with Command
// and or Control, or a key combination.
struct UxNativeShortcut {
    std::optional<QString> character;
    UxKeyCombo combo;
    bool operator==(const UxNativeShortcut&) const = default;
};

struct UxNativeMenuEntry;

struct UxNativeMenuItem {
    QString label;
    std::optional<UxNativeShortcut> shortcut;
    // None: the platform shows the item disabled.
    std::function<void()> onSelected;
};

struct UxNativeMenu {
    QString label;
    std::vector<UxNativeMenuEntry> entries;
};

// Items the platform separates from their neighbours by lines.
struct UxNativeMenuGroup {
    std::vector<UxNativeMenuEntry> members;
};

struct UxNativeMenuEntry : std::variant<UxNativeMenuItem, UxNativeMenu, UxNativeMenuGroup, UxProvidedMenuItemType> {
    using variant::variant;
};

// The native form of a submenu with macOS shortcuts. One group is held directly;
// several are held as groups. A divider with nothing before it or right after
// another leaves no mark.
[[nodiscard]] UxNativeMenu uxNativeMenuOf(const UxSubmenu& submenu);

} // namespace pellavo::ux
