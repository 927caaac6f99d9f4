// The command catalogue, the window's key bindings and the shortcuts help.
#include "core/shortcuts/shortcut_table.h"
#include "desktop/shared/app_command.h"
#include "desktop/app/app_shortcuts.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/desktop_support.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"

#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include <set>

namespace app_commands_test {

using namespace pellavo;
using namespace pellavo::desktop;
using ox::OxTargetPlatform;

TEST(AppCommand, SeventySevenNamedCommandsOfWhichFortyHaveAShortcutAction)
{
    std::set<QString> names;
    int withAction = 0;
    for (int i = 0; i < kAppCommandCount; ++i) {
        const auto command = static_cast<AppCommand>(i);
        const QString name = appCommandName(command);
        EXPECT_TRUE(names.insert(name).second) << qPrintable(name);
        EXPECT_EQ(appCommandNamed(name), command);
        withAction += appCommandShortcut(command) ? 1 : 0;
    }
    EXPECT_EQ(names.size(), 77u);
    EXPECT_EQ(withAction, 40);
    EXPECT_EQ(appCommandName(AppCommand::delete_), QStringLiteral("delete"));
    EXPECT_EQ(appCommandName(AppCommand::toggleRightPanel), QStringLiteral("toggleRightPanel"));
    EXPECT_FALSE(appCommandNamed(QStringLiteral("delete_")));
    EXPECT_EQ(appCommandShortcut(AppCommand::closeWindow), core::ShortcutAction::closeTab);
    EXPECT_EQ(appCommandShortcut(AppCommand::printPresentation), core::ShortcutAction::print);
    EXPECT_EQ(appCommandShortcut(AppCommand::textJustify), core::ShortcutAction::justify);
    EXPECT_FALSE(appCommandShortcut(AppCommand::delete_));
}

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
    for (const auto& [command, activator] : linux)
        EXPECT_TRUE(appCommandShortcut(command)) << qPrintable(appCommandName(command));
}

// The keys a person presses, through the scope the window installs.
TEST(AppShortcuts, KeysReachTheirCommandsIncludingRedosSecondComboAndTheZoomCharacters)
{
    apptest::ensureGuiApp();
    std::vector<AppCommand> ran;
    ux::UxShortcuts scope(new QWidget);
    scope.setBindings(AppShortcuts::scopeBindings(OxTargetPlatform::linuxDesktop),
                      AppShortcuts::actions([&](AppCommand command) { ran.push_back(command); }));
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::optional<AppCommand> expected;
    };
    const std::vector<Case> cases{
        {Qt::Key_Y, Qt::ControlModifier, "y", AppCommand::redo},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Z", AppCommand::redo},
        {Qt::Key_Z, Qt::ControlModifier, "z", AppCommand::undo},
        // "+" is Shift and "=" on a US keyboard.
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "+", AppCommand::zoomIn},
        {Qt::Key_Minus, Qt::ControlModifier, "-", AppCommand::zoomOut},
        {Qt::Key_W, Qt::ControlModifier, "w", AppCommand::closeWindow},
        {Qt::Key_F6, Qt::NoModifier, "", AppCommand::nextArea},
        {Qt::Key_F6, Qt::ShiftModifier, "", AppCommand::previousArea},
        {Qt::Key_M, Qt::ControlModifier, "m", AppCommand::newSlide},
        {Qt::Key_Q, Qt::ControlModifier, "q", std::nullopt},
        {Qt::Key_Delete, Qt::NoModifier, "", std::nullopt},
    };
    for (const Case& c : cases) {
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

TEST(AppShortcuts, HelpHasSixSectionsAndItsFileSectionTwoEntriesOffTheMac)
{
    apptest::ensureGuiApp();
    const auto app = englishAppTexts();
    const auto kit = ux::desktopOxLocalizationsOf(nullptr);
    const auto linux = AppShortcuts::helpSections(*app, *kit, OxTargetPlatform::linuxDesktop);
    ASSERT_EQ(linux.size(), 6u);
    QStringList titles;
    for (const auto& section : linux)
        titles << section.title;
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Slide", "View", "Slideshow", "Slideshow shortcuts"}));
    QStringList file;
    for (const auto& entry : linux[0].entries)
        file << entry.label;
    EXPECT_EQ(file, (QStringList{"Close Window", "Settings"}));
    QStringList slide;
    for (const auto& entry : linux[2].entries)
        slide << entry.label;
    EXPECT_EQ(slide, (QStringList{"New slide", "Duplicate slide", "Delete slide", "Copy slides", "Paste slides"}));
    EXPECT_EQ(linux[3].entries.size(), 8u);
    EXPECT_EQ(linux[3].entries.back().label, QStringLiteral("Move between window areas"));
    const auto mac = AppShortcuts::helpSections(*app, *kit, OxTargetPlatform::macOS);
    ASSERT_EQ(mac[0].entries.size(), 3u);
    EXPECT_EQ(mac[0].entries[2].label, QStringLiteral("Quit Pellavo"));
}

} // namespace app_commands_test
