// The command catalogue, the window's key bindings and the shortcuts help.
#include "core/shortcuts/shortcut_table.h"
#include "desktop/shared/app_command.h"
#include "desktop/app/app_menus.h"
#include "desktop/app/app_shortcuts.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/desktop_support.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/shortcuts/ux_shortcut_label.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMap>

#include <gtest/gtest.h>

#include <set>

namespace app_commands_test {

using namespace pellavo;
using namespace pellavo::desktop;
using ox::OxTargetPlatform;

// Casting each int from 0 up to kAppCommandCount reaches the commands by value, so the enumerators
// have to run from 0 without gaps. A new command changes the 77 below, and the 40 as well when it
// maps to a shortcut action.
TEST(AppCommand, SeventySevenNamedCommandsOfWhichFortyHaveAShortcutAction)
{
    std::set<QString> names;
    int withAction = 0;
    for (int i = 0; i < kAppCommandCount; ++i) {
        const auto command = static_cast<AppCommand>(i);
        const QString name = appCommandName(command);
        // A name already in the set makes second false, so two commands sharing a name fail here
        // with that name printed. The lookup on the next step proves the way back from name to
        // command.
        EXPECT_TRUE(names.insert(name).second) << qPrintable(name);
        EXPECT_EQ(appCommandNamed(name), command);
        withAction += appCommandShortcut(command) ? 1 : 0;
    }
    EXPECT_EQ(names.size(), 77u);
    EXPECT_EQ(withAction, 40);
    // delete is a C++ keyword, so the enumerator carries an underscore that its name drops. The
    // lookup takes the name only, which is why "delete_" finds nothing.
    EXPECT_EQ(appCommandName(AppCommand::delete_), QStringLiteral("delete"));
    EXPECT_EQ(appCommandName(AppCommand::toggleRightPanel), QStringLiteral("toggleRightPanel"));
    EXPECT_FALSE(appCommandNamed(QStringLiteral("delete_")));
    EXPECT_EQ(appCommandShortcut(AppCommand::closeWindow), core::ShortcutAction::closeTab);
    EXPECT_EQ(appCommandShortcut(AppCommand::printPresentation), core::ShortcutAction::print);
    EXPECT_EQ(appCommandShortcut(AppCommand::textJustify), core::ShortcutAction::justify);
    EXPECT_FALSE(appCommandShortcut(AppCommand::delete_));
}

// quit is on the Mac's list and not on Linux's, which accounts for the difference of one between
// 40 and 39.
TEST(AppShortcuts, ThirtyNineBindingsOnLinuxFortyOnMacAndNoneForQuitOffTheMac)
{
    const auto linux = AppShortcuts::bindings(OxTargetPlatform::linuxDesktop);
    const auto mac = AppShortcuts::bindings(OxTargetPlatform::macOS);
    EXPECT_EQ(linux.size(), 39u);
    EXPECT_EQ(mac.size(), 40u);
    const auto has = [](const auto& bindings, AppCommand command) {
        return std::any_of(bindings.begin(), bindings.end(), [&](const auto& b) { return b.first == command; });
    };
    EXPECT_FALSE(has(linux, AppCommand::quit));
    EXPECT_TRUE(has(mac, AppCommand::quit));
    EXPECT_FALSE(appCommandActivator(AppCommand::quit, OxTargetPlatform::windows));
    // The sizes alone would not notice a bound command that lacks a shortcut action, so each Linux
    // binding is looked up as well.
    for (const auto& [command, activator] : linux)
        EXPECT_TRUE(appCommandShortcut(command)) << qPrintable(appCommandName(command));
}

// The keys a person presses, through the scope the window installs.
TEST(AppShortcuts, KeysReachTheirCommandsIncludingRedosSecondComboAndTheZoomCharacters)
{
    // A QWidget can only be built once the application object exists, so this comes before the
    // scope.
    apptest::ensureGuiApp();
    std::vector<AppCommand> ran;
    ux::UxShortcuts scope(new QWidget);
    // The bindings say which keys lead to which name, and the actions end in one callback, which
    // records the command instead of running it.
    scope.setBindings(AppShortcuts::scopeBindings(OxTargetPlatform::linuxDesktop),
                      AppShortcuts::actions([&](AppCommand command) { ran.push_back(command); }));
    // An expected value of nullopt means the scope has to leave the key alone: handle returns
    // false and no command runs.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::optional<AppCommand> expected;
    };
    // Ctrl+Z and Ctrl+Shift+Z differ only in Shift yet give undo and redo, so a match that ignored
    // modifiers would fail here. The last two rows are keys without a binding on Linux.
    const std::vector<Case> cases{
        {Qt::Key_Y, Qt::ControlModifier, "y", AppCommand::redo},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Z", AppCommand::redo},
        {Qt::Key_Z, Qt::ControlModifier, "z", AppCommand::undo},
        // "+" is Shift and "=" on a US keyboard.
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "+", AppCommand::zoomIn},
        // ... and the key alone, as it is labelled.
        {Qt::Key_Equal, Qt::ControlModifier, "=", AppCommand::zoomIn},
        {Qt::Key_Minus, Qt::ControlModifier, "-", AppCommand::zoomOut},
        {Qt::Key_W, Qt::ControlModifier, "w", AppCommand::closeWindow},
        {Qt::Key_F6, Qt::NoModifier, "", AppCommand::nextArea},
        {Qt::Key_F6, Qt::ShiftModifier, "", AppCommand::previousArea},
        {Qt::Key_M, Qt::ControlModifier, "m", AppCommand::newSlide},
        {Qt::Key_Q, Qt::ControlModifier, "q", std::nullopt},
        {Qt::Key_Delete, Qt::NoModifier, "", std::nullopt},
    };
    for (const Case& c : cases) {
        // The callback appends to one list for all cases, so it is emptied to make the count of 1
        // below speak for this press alone.
        ran.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        const bool taken = scope.handle(press);
        EXPECT_EQ(taken, c.expected.has_value()) << c.key;
        if (c.expected) {
            ASSERT_EQ(ran.size(), 1u) << c.key;
            EXPECT_EQ(ran[0], *c.expected) << c.key;
        } else {
            EXPECT_TRUE(ran.empty()) << c.key;
        }
    }
}

// Every key the window answers is on the sheet, on each platform: a command bound
// to a key that no menu lists would be missing from it.
TEST(AppShortcuts, TheSheetListsEveryKeyTheWindowAnswersOnEachPlatform)
{
    apptest::ensureGuiApp();
    const MenuTexts texts{englishAppTexts(), ux::desktopOxLocalizationsOf(nullptr), coreTextsOf(nullptr)};
    for (const auto platform : {OxTargetPlatform::linuxDesktop, OxTargetPlatform::macOS, OxTargetPlatform::windows}) {
        SCOPED_TRACE(int(platform));
        const auto sheet = AppShortcuts::helpSections(texts, platform);
        // Redo answers to two combos, so an entry's alternatives are gathered beside its main
        // activator.
        std::vector<ux::UxActivator> shown;
        for (const auto& section : sheet)
            for (const auto& entry : section.entries) {
                shown.push_back(entry.activator);
                shown.insert(shown.end(), entry.alternatives.begin(), entry.alternatives.end());
            }
        // The check runs one way: keys the window answers must be on the sheet, while the sheet
        // may list further ones, such as those of the slideshow section.
        for (const auto& [name, activator] : AppShortcuts::scopeBindings(platform))
            EXPECT_TRUE(std::count(shown.begin(), shown.end(), activator)) << name.toStdString();
        ASSERT_FALSE(sheet.empty());
        EXPECT_EQ(sheet.back().title, texts.app->slideshowShortcuts());
    }
}

// The slide panel's own keys in the sheet: moving slides with Alt and Up or Down too.
TEST(AppShortcuts, TheSheetsSlidePanelSectionNamesTheKeysThatMoveSlides)
{
    apptest::ensureGuiApp();
    const MenuTexts texts{englishAppTexts(), ux::desktopOxLocalizationsOf(nullptr), coreTextsOf(nullptr)};
    const auto sheet = AppShortcuts::helpSections(texts, OxTargetPlatform::linuxDesktop);
    const auto panel = std::find_if(sheet.begin(), sheet.end(),
                                    [&](const auto& section) { return section.title == texts.app->slidesPanel(); });
    ASSERT_NE(panel, sheet.end());
    // Keyed by label, so the order of the entries does not matter. value() returns an empty string
    // for a missing label, which then fails the comparison instead of stopping the test.
    QMap<QString, QString> keys;
    for (const auto& entry : panel->entries)
        keys[entry.label] = ux::UxShortcutLabel::format(entry.activator, OxTargetPlatform::linuxDesktop);
    // The label depends on the number of slides, so the lookup has to ask for the wording the
    // sheet uses, that for one slide.
    EXPECT_EQ(keys.value(texts.app->duplicateSlides(1)), QStringLiteral("Ctrl+D"));
    EXPECT_EQ(keys.value(texts.app->moveUp()), QStringLiteral("Alt+↑"));
    EXPECT_EQ(keys.value(texts.app->moveDown()), QStringLiteral("Alt+↓"));
}

} // namespace app_commands_test
