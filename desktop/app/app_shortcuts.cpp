#include "desktop/app/app_shortcuts.h"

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
    for (const auto& [command, activator] : first)
        out.emplace_back(appCommandName(command), activator);
    for (const auto& [command, activator] : first) {
        const auto& binding = core::ShortcutTable::forAction(*appCommandShortcut(command));
        if (binding.character)
            continue;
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
        if (appCommandShortcut(command))
            out[appCommandName(command)] = [run, command] { run(command); };
    }
    return out;
}

std::vector<ux::UxShortcutsHelpSection> AppShortcuts::helpSections(const AppLocalizations& texts,
                                                                   const ux::DesktopOxLocalizations& kit,
                                                                   ox::OxTargetPlatform platform)
{
    const auto entry = [](std::vector<ux::UxShortcutsHelpEntry>& into, const QString& label,
                                  const std::optional<ux::UxActivator>& activator) {
        if (activator)
            into.push_back({label, *activator});
    };
    const auto command = [&](std::vector<ux::UxShortcutsHelpEntry>& into, const QString& label, AppCommand c) {
        entry(into, label, appCommandActivator(c, platform));
    };
    const auto action = [&](std::vector<ux::UxShortcutsHelpEntry>& into, const QString& label, core::ShortcutAction a) {
        entry(into, label, core::ShortcutTable::forAction(a).activatorFor(platform));
    };

    std::vector<ux::UxShortcutsHelpSection> out;
    ux::UxShortcutsHelpSection file{kit.menuFile(), {}};
    command(file.entries, texts.closeWindow(), C::closeWindow);
    command(file.entries, kit.settings(), C::settings);
    command(file.entries, texts.quitApp(), C::quit);
    out.push_back(std::move(file));

    ux::UxShortcutsHelpSection edit{kit.menuEdit(), {}};
    command(edit.entries, kit.menuUndoPlain(), C::undo);
    command(edit.entries, kit.menuRedoPlain(), C::redo);
    out.push_back(std::move(edit));

    ux::UxShortcutsHelpSection slide{texts.slideLabel(), {}};
    command(slide.entries, texts.newSlide(), C::newSlide);
    action(slide.entries, texts.duplicateSlides(1), core::ShortcutAction::duplicate);
    action(slide.entries, texts.deleteSlides(1), core::ShortcutAction::delete_);
    action(slide.entries, texts.copySlides(), core::ShortcutAction::copy);
    action(slide.entries, texts.pasteSlides(), core::ShortcutAction::paste);
    out.push_back(std::move(slide));

    ux::UxShortcutsHelpSection view{kit.menuView(), {}};
    command(view.entries, texts.slidesPanel(), C::toggleSlidePanel);
    command(view.entries, texts.notes(), C::toggleNotes);
    command(view.entries, texts.focusMode(), C::focusMode);
    command(view.entries, texts.zoomIn(), C::zoomIn);
    command(view.entries, texts.zoomOut(), C::zoomOut);
    command(view.entries, texts.fitSlide(), C::fitSlide);
    command(view.entries, texts.actualSize(), C::actualSize);
    command(view.entries, texts.shortcutNextArea(), C::nextArea);
    out.push_back(std::move(view));

    ux::UxShortcutsHelpSection show{texts.slideshow(), {}};
    command(show.entries, texts.playFromStart(), C::presentFromStart);
    command(show.entries, texts.playFromCurrentSlide(), C::presentFromCurrent);
    command(show.entries, texts.presenterView(), C::presenterView);
    out.push_back(std::move(show));

    out.push_back({texts.slideshowShortcuts(), presenterHelpEntries(texts, platform)});
    return out;
}

} // namespace pellavo::desktop
