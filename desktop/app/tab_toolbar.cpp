/*
 * Fills three groups of toolbar entries whose buttons are made later, by stored builders. The
 * builders hold copies of the callbacks but plain pointers to the slide controller, menus,
 * renderer and pictures, so those must still be there whenever a button is built or pressed. A
 * press on a plain button either hands a command to the `run` callback or opens a menu under that
 * button. Menu entries are gathered at the press, so they follow the state of that moment.
 */
#include "desktop/app/tab_toolbar.h"

#include "desktop/shared/app_command.h"
#include "desktop/features/slide_panel/slide_menus.h"
#include "desktop/features/slide_panel/slide_toolbar_button.h"
#include "desktop/features/transitions/transition_panel.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include <QPointer>

namespace pellavo::desktop {

namespace {

// A toolbar button keyed `key`; the press gets the button, for menus under it.
ux::UxToolbarEntry button(QPointer<QWidget> context, QString key, ox::OxIcons icon,
                          std::function<QString(const AppLocalizations&)> tooltip, std::optional<AppCommand> shortcut,
                          std::function<void(QWidget*)> pressed)
{
    return {.build = [context, key, icon, tooltip, shortcut, pressed]() -> QWidget* {
        // Made with empty properties first, because the press handler set below needs the pointer
        // to the finished button.
        auto* b = new ux::UxToolbarButton({});
        // The context is a QPointer and turns null when its widget is destroyed; the button itself
        // then stands in for finding the platform.
        const ox::OxTargetPlatform platform = ox::targetPlatformOf(context ? context.data() : b, false);
        b->setButtonProps({.icon = icon,
                           .tooltip = tooltip(*appTextsOf(context)),
                           .onPressed = [b, pressed] { pressed(b); },
                           .shortcut = shortcut ? appCommandActivator(*shortcut, platform) : std::nullopt,
                           .size = 28});
        b->setObjectName(key);
        return b;
    }};
}

// The menu hangs from the anchor's lower left corner: a button 28 high with its top left at (100,
// 50) on the screen opens it at (100, 78).
void menuUnder(QWidget* anchor, const std::vector<ux::UxMenuEntry>& entries)
{
    (void)ux::UxContextMenu::show(anchor, entries, anchor->mapToGlobal(QPointF(0, anchor->height())));
}

} // namespace

TabToolbarGroups tabToolbarGroups(const TabToolbarSources& sources)
{
    using C = AppCommand;
    const auto run = sources.run;
    // Makes a press handler out of a command. The button passed in is ignored, and without a `run`
    // callback the press does nothing.
    const auto go = [run](C command) {
        return [run, command](QWidget*) {
            if (run)
                run(command);
        };
    };
    TabToolbarGroups groups;
    const QPointer<QWidget> context = sources.context;
    SlidePanelController* slides = &sources.slides;
    const SlideMenus* menus = &sources.menus;
    // Buttons are made inside the context so their first texts are the window's; the toolbar moves them.
    groups.leading.push_back(
        {.build = [slides, menus, context]() -> QWidget* { return new SlideToolbarButton(*slides, *menus, context); }});

    groups.trailing.push_back(ux::UxToolbar::separator());
    groups.trailing.push_back(button(context, QStringLiteral("toolbar-present"), ox::OxIcons::play,
                                     [](const AppLocalizations& t) { return t.playFromStart(); }, C::presentFromStart,
                                     go(C::presentFromStart)));
    const auto extras = sources.presentExtras;
    groups.trailing.push_back(button(
        context, QStringLiteral("toolbar-present-menu"), ox::OxIcons::chevronDown,
        [](const AppLocalizations& t) { return t.slideshow(); }, std::nullopt, [run, extras](QWidget* anchor) {
            // Texts and platform come from the pressed button, read at each press, so a change
            // since the toolbar was built shows in the menu.
            const auto t = appTextsOf(anchor);
            const ox::OxTargetPlatform platform = ox::targetPlatformOf(anchor, false);
            std::vector<ux::UxMenuEntry> entries;
            for (const auto& [command, label] : std::vector<std::pair<C, QString>>{
                     {C::presentFromStart, t->playFromStart()},
                     {C::presentFromCurrent, t->playFromCurrentSlide()},
                     {C::presenterView, t->presenterView()}}) {
                // The handler runs long after this loop's list is gone, so it holds the command by
                // value.
                const C chosen = command;
                entries.push_back(ux::UxMenuItem{.label = label,
                                                 .onSelected = [run, chosen] {
                                                     if (run)
                                                         run(chosen);
                                                 },
                                                 .activator = appCommandActivator(command, platform)});
            }
            // Asked again at each press, so the list is current; its entries follow the three
            // commands in the order they are given.
            if (extras)
                for (ux::UxMenuEntry& entry : extras())
                    entries.push_back(std::move(entry));
            menuUnder(anchor, entries);
        }));

    // The submenu is worked out inside the handler, so it fits the slides as they are when
    // pressed.
    groups.idle.push_back(button(context, QStringLiteral("toolbar-layout"), ox::OxIcons::layoutGrid,
                                 [](const AppLocalizations& t) { return t.layoutLabel(); }, std::nullopt,
                                 [menus](QWidget* anchor) { menuUnder(anchor, menus->layoutSubmenu().entries); }));
    groups.idle.push_back(button(context, QStringLiteral("toolbar-background"), ox::OxIcons::fillColor,
                                 [](const AppLocalizations& t) { return t.backgroundMenu(); }, std::nullopt,
                                 go(C::slideBackground)));
    groups.idle.push_back(button(context, QStringLiteral("toolbar-theme"), ox::OxIcons::palette,
                                 [](const AppLocalizations& t) { return t.themeLabel(); }, std::nullopt,
                                 go(C::chooseTheme)));
    render::SlideRenderer* renderer = &sources.renderer;
    render::SlidePictures* pictures = &sources.pictures;
    const auto toast = sources.toast;
    // Unlike the buttons above, this one gets the controller, renderer, pictures and toast
    // callback directly instead of sending a command through `run`.
    groups.idle.push_back({.build = [slides, renderer, pictures, toast, context]() -> QWidget* {
        return new TransitionToolbarButton(*slides, *renderer, *pictures, toast, context);
    }});
    return groups;
}

} // namespace pellavo::desktop
