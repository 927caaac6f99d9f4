/*
 * Derives new menu trees and leaves the given ones unchanged. Filtering copies a tree and takes
 * away the activators that clash with text editing; native conversion sorts a submenu's entries
 * into groups. Both recurse into nested submenus, the filter by way of two functions that call
 * each other.
 */
#include "ux_kit/menu/ux_menu_model.h"

namespace pellavo::ux {

namespace {

UxNativeMenuItem nativeItem(const UxMenuItem& item)
{
    UxNativeMenuItem out;
    out.label = item.label;
    if (item.activator) {
        const UxKeyCombo& mac = item.activator->mac();
        if (const auto& c = item.activator->character()) {
            // Typed characters keep only Command and Control: the platform finds the
            // key that types them.
            out.shortcut = UxNativeShortcut{*c, UxKeyCombo{0, mac.control, false, false, mac.meta}};
        } else {
            out.shortcut = UxNativeShortcut{std::nullopt, mac};
        }
    }
    if (item.enabled) {
        out.onSelected = item.onSelected;
    }
    return out;
}

} // namespace

UxSubmenu uxFilterSubmenu(const UxSubmenu& submenu, bool textFocused, ox::OxTargetPlatform platform)
{
    UxSubmenu out;
    out.label = submenu.label;
    out.icon = submenu.icon;
    out.enabled = submenu.enabled;
    out.entries = uxFilterMenuEntries(submenu.entries, textFocused, platform);
    return out;
}

std::vector<UxMenuEntry> uxFilterMenuEntries(const std::vector<UxMenuEntry>& entries, bool textFocused,
                                             ox::OxTargetPlatform platform)
{
    std::vector<UxMenuEntry> out;
    out.reserve(entries.size());
    for (const auto& entry : entries) {
        if (const auto* item = std::get_if<UxMenuItem>(&entry)) {
            // Just the shortcut goes. The item stays in the menu with its action, so it can still
            // be chosen there.
            if (textFocused && item->activator && UxTextFocus::conflicts(*item->activator, platform)) {
                UxMenuItem copy = *item;
                copy.activator.reset();
                out.emplace_back(std::move(copy));
                continue;
            }
        } else if (const auto* sub = std::get_if<UxSubmenu>(&entry)) {
            out.emplace_back(uxFilterSubmenu(*sub, textFocused, platform));
            continue;
        }
        out.push_back(entry);
    }
    return out;
}

UxNativeMenu uxNativeMenuOf(const UxSubmenu& submenu)
{
    std::vector<UxNativeMenuGroup> groups;
    UxNativeMenuGroup current;
    auto close = [&] {
        if (!current.members.empty()) {
            // A moved-from group has no guaranteed content, so it is reset before it collects
            // again.
            groups.push_back(std::move(current));
            current = {};
        }
    };
    // A disabled submenu collects nothing, so it ends as a label without entries.
    if (submenu.enabled) {
        for (const auto& entry : submenu.entries) {
            if (const auto* item = std::get_if<UxMenuItem>(&entry)) {
                current.members.emplace_back(nativeItem(*item));
            } else if (const auto* sub = std::get_if<UxSubmenu>(&entry)) {
                current.members.emplace_back(uxNativeMenuOf(*sub));
            } else if (std::holds_alternative<UxMenuDivider>(entry)) {
                close();
            } else if (const auto* provided = std::get_if<UxProvidedMenuItem>(&entry)) {
                // macOS offers every provided type.
                current.members.emplace_back(provided->type);
            }
        }
    }
    // The last group has no divider after it to close it.
    close();
    UxNativeMenu menu;
    menu.label = submenu.label;
    // Two items, a divider and a third item give two groups, each held as a group. Two items
    // followed by a divider give one, whose members go straight into the menu.
    if (groups.size() == 1) {
        menu.entries = std::move(groups.front().members);
    } else {
        for (auto& g : groups) {
            menu.entries.emplace_back(std::move(g));
        }
    }
    return menu;
}

} // namespace pellavo::ux
