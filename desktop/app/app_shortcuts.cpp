/*
 * Turns the command catalogue into the window's key bindings, the callbacks behind them and the
 * sections of the shortcuts help. scopeBindings and actions must both name a command with
 * appCommandName, since that name links a pressed key to what it runs. The help has no list of
 * menu keys of its own: it builds the menu model from filled-in records, walks it for entries with
 * an activator, then appends keys taken from the shortcut table and the presenter help. The
 * functions are static and keep no state between calls.
 */
#include "desktop/app/app_shortcuts.h"

#include "desktop/app/app_menus.h"
#include "desktop/features/slide_panel/slide_menus.h"

#include "core/shortcuts/shortcut_table.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/presenter_help.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"

namespace pellavo::desktop {

using C = AppCommand;

std::vector<std::pair<AppCommand, ux::UxActivator>> AppShortcuts::bindings(ox::OxTargetPlatform platform)
{
    std::vector<std::pair<AppCommand, ux::UxActivator>> out;
    // The cast relies on the commands being numbered from 0 to kAppCommandCount - 1 without gaps.
    for (int i = 0; i < kAppCommandCount; ++i) {
        const auto command = static_cast<AppCommand>(i);
        if (auto activator = appCommandActivator(command, platform))
            out.emplace_back(command, *activator);
    }
    return out;
}

ux::UxShortcuts::Bindings AppShortcuts::scopeBindings(ox::OxTargetPlatform platform)
{
    ux::UxShortcuts::Bindings out;
    const auto first = bindings(platform);
    // Two passes put every command's main key ahead of all the further ones; a single loop would
    // mix them.
    for (const auto& [command, activator] : first)
        out.emplace_back(appCommandName(command), activator);
    for (const auto& [command, activator] : first) {
        // The dereference relies on a command with an activator also having a shortcut action. As
        // the loop runs over the bindings, a command with no main key on this platform gets no
        // further keys either.
        const auto& binding = core::ShortcutTable::forAction(*appCommandShortcut(command));
        for (const ux::UxActivator& extra : binding.extraActivators(platform))
            out.emplace_back(appCommandName(command), extra);
    }
    return out;
}

ux::UxShortcuts::Actions AppShortcuts::actions(const Run& run)
{
    ux::UxShortcuts::Actions out;
    for (int i = 0; i < kAppCommandCount; ++i) {
        const auto command = static_cast<AppCommand>(i);
        // The test asks for a shortcut action, not for a key on some platform, so the map may hold
        // names that scopeBindings does not bind. Each callback keeps its own copy of `run`.
        if (appCommandShortcut(command))
            out[appCommandName(command)] = [run, command] { run(command); };
    }
    return out;
}

namespace {

// The menus of a window with a document open, a selection and every library: all
// the entries a key can give.
MenuRecords everyMenu()
{
    // The callbacks in these records stay empty, so the model built from them is for reading
    // labels and keys, not for triggering entries. The tab's id is made up, but activeId must
    // equal it for the tab to count as the active one.
    MenuRecords r;
    core::WorkspaceTab tab;
    tab.id = QStringLiteral("shortcuts-sheet");
    r.documents.tabs = {tab};
    r.documents.activeId = tab.id;
    r.documents.objects = ObjectMenus{};
    r.documents.objects->hasEditingHandles = true;
    r.editing = EditingMenus{};
    r.themes = ThemeMenus{};
    r.masters = MasterMenus{};
    r.themeLibrary = true;
    return r;
}

// "Open…" becomes "Open". Just the single ellipsis character is cut; three typed dots would stay.
QString withoutEllipsis(QString label)
{
    if (label.endsWith(u'…'))
        label.chop(1);
    return label.trimmed();
}

} // namespace

std::vector<ux::UxShortcutsHelpSection> AppShortcuts::helpSections(const MenuTexts& texts,
                                                                   ox::OxTargetPlatform platform)
{
    const AppLocalizations& app = *texts.app;
    // The command each key belongs to, for the further keys it also answers to.
    std::vector<std::pair<AppCommand, ux::UxActivator>> keys = bindings(platform);
    // Looks the command up by its key, because a menu item carries an activator and no command. A
    // key that belongs to no binding gives an empty list.
    const auto alternativesOf = [&](const ux::UxActivator& activator) {
        std::vector<ux::UxActivator> out;
        for (const auto& [command, key] : keys) {
            if (!(key == activator))
                continue;
            out = core::ShortcutTable::forAction(*appCommandShortcut(command)).extraActivators(platform);
        }
        return out;
    };

    // The menus' own entries, under their menus' names, in the menus' order.
    std::vector<ux::UxShortcutsHelpSection> out;
    // Shared by all the menus, so a key that several entries carry is listed once, under the first
    // menu that has it.
    std::vector<ux::UxActivator> listed;
    // A std::function, as the lambda has to call itself. Entries of nested submenus land in the
    // section of their top menu, with no heading of their own.
    std::function<void(const std::vector<ux::UxMenuEntry>&, std::vector<ux::UxShortcutsHelpEntry>&)> walk =
        [&](const std::vector<ux::UxMenuEntry>& entries, std::vector<ux::UxShortcutsHelpEntry>& into) {
            for (const ux::UxMenuEntry& entry : entries) {
                if (const auto* item = std::get_if<ux::UxMenuItem>(&entry); item && item->activator) {
                    if (std::count(listed.begin(), listed.end(), *item->activator))
                        continue;
                    listed.push_back(*item->activator);
                    into.push_back({withoutEllipsis(item->label), *item->activator, alternativesOf(*item->activator)});
                } else if (const auto* sub = std::get_if<ux::UxSubmenu>(&entry)) {
                    walk(sub->entries, into);
                }
            }
        };
    const ux::UxMenuModel model = buildMenuModel(everyMenu(), texts, platform, [](AppCommand) {});
    for (const ux::UxSubmenu& sub : model.entries) {
        ux::UxShortcutsHelpSection section{sub.label, {}};
        walk(sub.entries, section.entries);
        if (!section.entries.empty())
            out.push_back(std::move(section));
    }

    // Keys no menu lists: moving between the window's areas (with View, as the
    // areas are what it shows), and the slide panel's own meaning of the editing keys.
    if (auto next = appCommandActivator(AppCommand::nextArea, platform)) {
        // The way back is given as an alternative key of the same row, so one label covers both
        // directions.
        std::vector<ux::UxActivator> back;
        if (auto previous = appCommandActivator(AppCommand::previousArea, platform))
            back.push_back(*previous);
        const QString view = texts.kit->menuView();
        // View is found by its localized title. If none of its entries had a key, its section was
        // dropped above and is made anew here, at the end.
        auto at = std::find_if(out.begin(), out.end(), [&](const auto& section) { return section.title == view; });
        if (at == out.end())
            at = out.insert(out.end(), {view, {}});
        at->entries.push_back({app.shortcutNextArea(), *next, back});
    }
    ux::UxShortcutsHelpSection panel{app.slidesPanel(), {}};
    // These rows bypass `listed`, so a key already shown under a menu can appear again here with
    // its slide label. An action without a key on the platform gives no row.
    const auto action = [&](const QString& label, core::ShortcutAction a) {
        if (auto key = core::ShortcutTable::forAction(a).activatorFor(platform))
            panel.entries.push_back({label, *key});
    };
    action(app.duplicateSlides(1), core::ShortcutAction::duplicate);
    action(app.deleteSlides(1), core::ShortcutAction::delete_);
    action(app.copySlides(), core::ShortcutAction::copy);
    action(app.pasteSlides(), core::ShortcutAction::paste);
    // The panel's strip; the sorter's grid moves them with Left and Right.
    const auto [up, down] = slideMoveKeys(false);
    panel.entries.push_back({app.moveUp(), up});
    panel.entries.push_back({app.moveDown(), down});
    if (!panel.entries.empty())
        out.push_back(std::move(panel));

    out.push_back({app.slideshowShortcuts(), presenterHelpEntries(app, platform)});
    return out;
}

} // namespace pellavo::desktop
