/*
 * Checks that the focus returns to the field a menu was opened from, but is not pulled back once
 * the user has moved it elsewhere, and also how a widget's locale is written as text. The focus
 * test builds a page with a watched area of two fields, a field outside it and a menu row, then
 * moves the focus between them in the order a menu would.
 */
#include "desktop/shared/keep_focus_after_menu.h"
#include "desktop/tests/desktop_support.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/menu/ux_menu_model.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace keep_focus_test {

using namespace pellavo;
using namespace pellavo::desktop;
using desktop::apptest::spinUntil;

TEST(KeepFocusAfterMenu, FocusComesBackAfterAMenuButStaysWhereTheUserMovedIt)
{
    desktop::apptest::ensureGuiApp();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* area = new QWidget;
    auto* areaLayout = new QVBoxLayout(area);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    areaLayout->addWidget(first);
    areaLayout->addWidget(second);
    auto* other = new QLineEdit;
    int chosen = 0;
    // A single menu row placed in the page stands in for an open menu, with its focus policy set
    // so that it can take the focus like a real one.
    auto* row = new ux::UxMenuEntryView(ux::UxMenuEntry{ux::UxMenuItem{.label = QStringLiteral("Copy"),
                                                                        .onSelected = [] {}}},
                                        false);
    row->onChoose = [&](ux::UxMenuEntryView*) { ++chosen; };
    row->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(area);
    layout->addWidget(other);
    layout->addWidget(row);
    auto* keep = new KeepFocusAfterMenu(area);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    second->setFocus();
    spinUntil([&] { return second->hasFocus(); });
    EXPECT_TRUE(keep->following());
    EXPECT_EQ(keep->remembered(), second);

    // A menu row takes the focus: Return chooses it, and its closing hands the
    // focus back.
    row->setFocus();
    spinUntil([&] { return row->hasFocus(); });
    EXPECT_TRUE(keep->lastWasMenu());
    EXPECT_EQ(keep->remembered(), second);
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(chosen, 1);
    // Sets up the same focus change as the user's own move further down. Only the menu row focused
    // just before tells the two apart, so here the focus goes back to `second`.
    other->setFocus(); // where Qt moves the focus of a row that goes away
    spinUntil([&] { return second->hasFocus(); }, 2000);
    EXPECT_FALSE(keep->lastWasMenu());

    // The user clicks another field of the page: the focus stays there.
    first->setFocus();
    spinUntil([&] { return first->hasFocus(); });
    other->setFocus();
    spinUntil([&] { return other->hasFocus(); });
    // Gives a wrongly queued hand-back time to run before the focus is checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_FALSE(keep->following());
    // The remembered field survives the move away; it is `following()` that turns false and stops
    // the return.
    EXPECT_EQ(keep->remembered(), first);
    // Return outside the area's menus is left alone.
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(chosen, 1);
}

TEST(LocaleText, LanguageScriptAndCountryJoinedByUnderscores)
{
    desktop::apptest::ensureGuiApp();
    // A missing country is filled in by QLocale, so "de" gives "de_DE". The script appears only
    // where it is not the usual one for the language and country, as in "sr_Latn_RS".
    const std::pair<const char*, const char*> cases[] = {
        {"pt_BR", "pt_BR"}, {"de", "de_DE"}, {"sr_Latn_RS", "sr_Latn_RS"}, {"ja_JP", "ja_JP"}};
    for (const auto& [tag, text] : cases) {
        QWidget view;
        view.setLocale(QLocale(QString::fromLatin1(tag)));
        EXPECT_EQ(localeText(&view), QString::fromLatin1(text)) << tag;
    }
}

} // namespace keep_focus_test
