/*
 * Tests the shortcuts help on three levels: the filter function alone, the content widget with its
 * search field and rows, and the caps inside one row. The same sections feed all three, passed to
 * the filter, opened through the dialog or handed straight to the content. Typing in the search
 * field drives the filtering, and the tests read back the titles, rows and no-match line that
 * result. The fixture switches the shared kit clock to manual for the length of a test, so its
 * teardown has to switch it back.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_search_field.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"

#include <QLineEdit>
#include <QTest>

#include <optional>

namespace ux_shortcuts_help_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// Both combos carry the same key and shift state and differ in which other modifier flag is set.
// The row test reads such a shortcut back as "Ctrl+Y".
UxActivator ctrl(char key, bool shift = false)
{
    return UxActivator(UxKeyCombo{key, false, shift, false, true}, UxKeyCombo{key, true, shift});
}

// Three labels contain "undo" in different cases and positions, two under Edit and one under Help,
// so a search for it must keep those two sections and drop View. Redo has a main shortcut and two
// alternatives, which the row test counts as three caps.
std::vector<UxShortcutsHelpSection> sections()
{
    return {{QStringLiteral("Edit"),
             {{QStringLiteral("Undo"), ctrl('z')},
              {QStringLiteral("Redo"), ctrl('y'), {ctrl('z', true), UxActivator(UxKeyCombo{Qt::Key_F4, true})}},
              {QStringLiteral("Undo history"), ctrl('h')}}},
            {QStringLiteral("View"), {{QStringLiteral("Zoom in"), UxActivator::character(QStringLiteral("="))}}},
            {QStringLiteral("Help"), {{QStringLiteral("Show what UNDO did"), ctrl('u')}}}};
}

TEST(ShortcutsHelpFilter, FindsTheTrimmedQueryInAnyCaseAndDropsEmptySections)
{
    struct Case {
        const char* query;
        QStringList labels;
    };
    const Case cases[] = {
        {"", {"Undo", "Redo", "Undo history", "Zoom in", "Show what UNDO did"}},
        {"  Undo  ", {"Undo", "Undo history", "Show what UNDO did"}},
        {"zoom", {"Zoom in"}},
        {"nothing like it", {}},
    };
    for (const auto& c : cases) {
        QStringList labels;
        for (const auto& s : filterUxShortcutsHelp(sections(), QString::fromUtf8(c.query))) {
            // The collected labels would look the same if a section without entries were left in
            // the result, so that is checked here. For the query without a match the loop body
            // must not run at all.
            EXPECT_FALSE(s.entries.empty()) << c.query;
            for (const auto& e : s.entries) {
                labels << e.label;
            }
        }
        EXPECT_EQ(labels, c.labels) << c.query;
    }
}

class ShortcutsHelp : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        KitClock::shared().setManual(true);
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        setContextValue(&window, OxMediaSettings{true});
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A widget gets the keyboard focus only while its window is active, and type() depends on
        // that.
        QApplication::setActiveWindow(&window);
    }
    void TearDown() override
    {
        // The host is looked up with a null check, and the loop ends once current() returns null,
        // so it relies on remove() taking the current route away.
        if (auto* host = OverlayHost::of(&window)) {
            while (auto* r = host->current()) {
                r->remove();
            }
        }
        // Time moves on while the clock is still manual, so what is timed to end within 400 ms can
        // do so before real time takes over.
        KitClock::shared().advance(400);
        KitClock::shared().setManual(false);
    }
    // Selecting the old text first makes the typed text replace it. The keys go in one by one, so
    // the content also passes through the partial queries. A failed assertion here leaves this
    // helper but not the test that called it.
    void type(UxShortcutsHelpContent* content, const QString& text)
    {
        auto* editor = content->searchField()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }

    QWidget window;
};

TEST_F(ShortcutsHelp, TypingASearchShowsTheMatchingEntriesUnderTheirSections)
{
    (void)showUxShortcutsHelpDialog(&window, sections());
    auto* content = window.findChild<UxShortcutsHelpContent*>();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->shownSectionTitles(), (QStringList{"Edit", "View", "Help"}));
    EXPECT_EQ(content->shownRows().size(), 5u);
    type(content, QStringLiteral("  Undo  "));
    // The query is kept as typed, spaces included; trimming belongs to the matching.
    EXPECT_EQ(content->query(), QStringLiteral("  Undo  "));
    EXPECT_EQ(content->shownSectionTitles(), (QStringList{"Edit", "Help"}));
    // Two rows come from Edit and one from Help.
    EXPECT_EQ(content->shownRows().size(), 3u);
    EXPECT_EQ(content->noMatch(), nullptr);
}

TEST_F(ShortcutsHelp, AMissShowsOnlyTheFieldAndTheNoMatchLine)
{
    auto* content = new UxShortcutsHelpContent(sections(), &window);
    content->setGeometry(0, 0, 500, 400);
    content->show();
    type(content, QStringLiteral("xyzzy"));
    EXPECT_TRUE(content->shownSectionTitles().isEmpty());
    EXPECT_TRUE(content->shownRows().empty());
    ASSERT_NE(content->noMatch(), nullptr);
    // A widget released with deleteLater is still found as a child until its DeferredDelete event
    // has run, so those events are flushed before the children are listed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList visible;
    for (auto* w : content->findChildren<QWidget*>()) {
        if (w->isVisible() && w->objectName().startsWith(QStringLiteral("Ux"))) {
            visible << w->objectName();
        }
    }
    EXPECT_FALSE(visible.contains(QStringLiteral("UxShortcutsHelpRow")));
    EXPECT_TRUE(content->noMatch()->isVisible());
    EXPECT_TRUE(content->searchField()->isVisible());
    // 12 px under the field, then 24 more above the line.
    EXPECT_GE(content->noMatch()->mapTo(content, QPoint(0, 0)).y(), content->searchField()->geometry().bottom() + 12 + 24);
}

TEST_F(ShortcutsHelp, TwoAlternativesMakeThreeCapsThatWrapWhenNarrow)
{
    auto* content = new UxShortcutsHelpContent(sections(), &window);
    content->setGeometry(0, 0, 700, 600);
    content->show();
    // Without a query the rows stand in section order, so index 1 is Redo.
    UxShortcutsHelpRow* redo = content->shownRows()[1];
    ASSERT_EQ(redo->caps().size(), 3u);
    redo->resize(700, redo->heightForWidth(700));
    const int y = redo->caps()[0]->y();
    for (auto* cap : redo->caps()) {
        EXPECT_EQ(cap->y(), y);
    }
    // Aligned to the row's end, 8 px in.
    EXPECT_EQ(redo->caps().back()->geometry().right() + 1, 700 - 8);
    const int oneLine = redo->heightForWidth(700);
    redo->resize(150, redo->heightForWidth(150));
    EXPECT_GT(redo->height(), oneLine);
    EXPECT_GT(redo->caps()[2]->y(), redo->caps()[0]->y());
    // A wrapped line starts 2 px below the line before it.
    for (size_t i = 1; i < redo->caps().size(); ++i) {
        const QRect before = redo->caps()[i - 1]->geometry();
        const QRect cap = redo->caps()[i]->geometry();
        if (cap.y() != before.y()) {
            // Caps on the same line are skipped. With a cap ending on pixel row 23, the next line
            // starts at 26, which leaves rows 24 and 25 free.
            EXPECT_EQ(cap.y(), before.bottom() + 1 + 2) << i;
        }
    }
    EXPECT_EQ(redo->accessibleName(), QStringLiteral("Redo, Ctrl+Y, Ctrl+Shift+Z, Ctrl+F4"));
}

TEST_F(ShortcutsHelp, CapsSitOnTheControlFillOrInHighContrastOnTheSurfaceInABorder)
{
    auto* content = new UxShortcutsHelpContent(sections(), &window);
    content->setGeometry(0, 0, 700, 600);
    content->show();
    QWidget* cap = content->shownRows()[1]->caps()[0];
    // The width keeps the sampled middle column at least 10 px away from both ends of the cap.
    ASSERT_GT(cap->width(), 20);
    const int mid = cap->width() / 2;
    struct Case {
        const char* name;
        OxThemePalette palette;
        std::optional<OxColor> edge;  // the top row (in a plain theme, the fill's soft edge)
        OxColor inside;  // one pixel in, above the label
    };
    const auto& light = OxThemePalette::standardLight();
    const auto& hc = OxThemePalette::highContrastPalette();
    const Case cases[] = {
        {"light", light, std::nullopt, light.controlFill},
        {"high contrast", hc, hc.foreground, hc.surface},
    };
    for (const auto& c : cases) {
        // The cap was built under the earlier theme and is reused for both cases, so it has to
        // pick up the new palette from the window before it is painted again.
        setContextValue(&window, OxThemeData{OxBrightness::light, c.palette});
        const QImage image = cap->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        if (c.edge) {
            EXPECT_EQ(image.pixelColor(mid, 0), c.edge->toQColor()) << c.name;
        }
        EXPECT_EQ(image.pixelColor(mid, 1), c.inside.toQColor()) << c.name;
    }
}

} // namespace ux_shortcuts_help_test
