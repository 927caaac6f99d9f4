// A theme chosen from the Slide menu, then Ctrl+S: the deck's own file holds
// the theme afterwards. A file of another program is written whole only once
// the person has seen what that leaves out.
#include "desktop/tests/menu_clicks.h"
#include "desktop/tests/themed_window.h"

#include "core/tests/session_support.h"
#include "formats/actor/document_actor.h"
#include "formats/tests/pptx_package_fixture.h"
#include "model/objects/master.h"
#include "model/theme/deck_theme.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace saving_after_theme_test {

using namespace pellavo;
using namespace pellavo::desktop;
using apptest::spinUntil;

namespace {

// The name of the theme of the deck's one master, or empty.
QString themeName(const model::Presentation& deck)
{
    const auto masters = deck.masters();
    // The size is tested before front(), which must not be called on an empty list. A deck with
    // several masters also gives the empty name.
    const auto theme = masters.size() == 1 ? deck.themeOf(*masters.front()) : nullptr;
    return theme ? theme->name() : QString();
}

QString themeNameInFile(const QString& path)
{
    // A newly spawned actor reads the file from disk, so the answer can't come from the open tab's
    // memory. get() blocks until the file is read.
    auto reader = formats::DocumentActor::spawn();
    return themeName(reader->open(path).result.get().presentation);
}

struct Saving : apptest::ThemedWindow {
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QWidget* focus = QApplication::focusWidget();
        // The key goes to the focused widget when it lies inside this window, otherwise to the
        // window itself, since the focus can be nowhere or in another window.
        QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, key, modifiers);
        QCoreApplication::processEvents();
    }
    // Ctrl+S, and the save it starts run to its end.
    void saveByKey(TabEditor& tab)
    {
        press(Qt::Key_S, Qt::ControlModifier);
        // This is also true while no save has begun. A save that asks a question first can
        // therefore still be ahead when this returns, and such callers wait for their own sign
        // afterwards.
        spinUntil([&] {
            return tab.session().status() != core::SaveStatus::saving && !tab.session().runningSave();
        });
        QCoreApplication::processEvents();
    }
    [[nodiscard]] bool toldCouldNotSave() const
    {
        for (const auto& toast : toasts.toasts())
            if (toast.message.contains(QStringLiteral("Couldn't save")))
                return true;
        return false;
    }
};

} // namespace

TEST(SavingAfterATheme, CtrlSKeepsTheThemeInTheDecksOwnFile)
{
    Saving w;
    TabEditor& tab = w.newDeck(2);
    const QString deck = w.path(QStringLiteral("qbr.pptx"));
    w.dialogs.nextSavePath = deck;
    w.press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    spinUntil([&] { return tab.session().path() == std::optional(deck) && tab.session().status() == core::SaveStatus::clean; });
    // The file must not hold the theme yet, or finding it there at the end would prove nothing.
    ASSERT_NE(themeNameInFile(deck), QStringLiteral("Editorial"));

    apptest::chooseFromMenuBar(*w.window, QStringLiteral("Slide"), {QStringLiteral("Theme"), QStringLiteral("Editorial · Dark")});
    // Ctrl+S may only follow once the theme has reached the deck, or the old one would be saved.
    // The menu entry names a variant, "Editorial · Dark", but the theme's name is just
    // "Editorial".
    spinUntil([&] { return themeName(tab.session().state().current()) == QStringLiteral("Editorial"); });
    w.saveByKey(tab);

    EXPECT_EQ(core::valueName(tab.session().status()), QStringLiteral("clean"))
        << (tab.session().problem() ? tab.session().problem()->toString().toStdString() : "");
    EXPECT_TRUE(w.prompts.asked().isEmpty()) << w.prompts.asked().join(u',').toStdString();
    EXPECT_FALSE(w.toldCouldNotSave());
    EXPECT_EQ(w.bloc->state()->tabs.size(), 1u) << "no copy in a second tab";
    EXPECT_EQ(themeNameInFile(deck), QStringLiteral("Editorial"));
}

TEST(SavingAfterATheme, AnotherProgramsFileIsWrittenWholeOnlyOnceWhatItLosesWasShown)
{
    Saving w;
    formats::testing::PptxPackageFixture foreign(1);
    // Slide 1 gets an object of another program, which gives the save something to lose and so a
    // reason to ask.
    foreign.put(foreign.slide(1), formats::testing::pptxSlideWithForeignObjectXml());
    const QString deck = w.path(QStringLiteral("theirs.pptx"));
    core::testing::writeFile(deck, foreign.bytes());
    w.bloc->add(std::make_shared<core::WorkspaceOpenRequested>(QStringList{deck}));
    spinUntil([&] { return w.window->workspace()->activeEditor() != nullptr; });
    TabEditor& tab = *w.window->workspace()->activeEditor();
    // Taken before the theme is chosen, so the comparison after the cancelled save covers the
    // whole file byte for byte.
    const QByteArray before = core::testing::fileBytes(deck);

    apptest::chooseFromMenuBar(*w.window, QStringLiteral("Slide"), {QStringLiteral("Theme"), QStringLiteral("Editorial · Light")});
    spinUntil([&] { return themeName(tab.session().state().current()) == QStringLiteral("Editorial"); });
    // Cancelled: the file is as it was, the deck still unsaved.
    w.prompts.answer(QStringLiteral("cancel"));
    w.saveByKey(tab);
    // The question may come after saveByKey has returned, so it is waited for by name; only then
    // do the checks on the file and status mean anything.
    spinUntil([&] { return w.prompts.asked().contains(QStringLiteral("firstSaveLosses")); }, 20000);
    EXPECT_EQ(core::testing::fileBytes(deck), before);
    EXPECT_EQ(core::valueName(tab.session().status()), QStringLiteral("unsaved"));
    const auto shown = w.prompts.lastLosses();
    // Both the record and the report inside it can be missing, and the lines below read through
    // both.
    ASSERT_TRUE(shown && shown->second);
    EXPECT_EQ(shown->first, QStringLiteral("pptx"));
    EXPECT_FALSE(shown->second->losses().empty());

    // Saved anyway: the whole file is written, with the theme.
    w.prompts.answer(QStringLiteral("saveAnyway"));
    w.saveByKey(tab);
    // The status is still "unsaved" from the cancelled attempt, which already satisfies the wait
    // in saveByKey; only "clean" shows that this save went through.
    spinUntil([&] { return tab.session().status() == core::SaveStatus::clean; });
    EXPECT_FALSE(w.toldCouldNotSave());
    EXPECT_EQ(themeNameInFile(deck), QStringLiteral("Editorial"));
}

} // namespace saving_after_theme_test
