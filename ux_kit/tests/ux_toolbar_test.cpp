/*
 * Exercises the toolbar's overflow logic at three levels: the pure layout arithmetic, a live row
 * with its popover, and the dropdown and menu button that sit in such rows. Widget tests share a
 * fixture that owns a shown window, puts the kit clock in manual mode and records pressed item
 * names. A typical test builds a row, gives it a width, advances the clock by one frame, and then
 * compares row, overflow list and popover. That step matters because visibility and focus are
 * settled after the frame, not during layout. Open menus and popovers must be closed before the
 * next case starts.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/toolbar/ux_toolbar.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTest>

namespace ux_toolbar_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// Feeds plain sizes to the layout without any widget, so a wrong number here points at the
// arithmetic and not at painting, focus or frame timing.
TEST(OverflowLayout, KeepsWhatFitsBeforeTheButtonAndNeverEndsOnASeparator)
{
    const QSize button(28, 28);
    struct Case {
        const char* what;
        std::vector<int> widths;
        std::vector<bool> separators;
        // An empty value means the row has no width limit, so everything is kept and the result
        // takes its natural width.
        std::optional<int> max;
        int kept;
        bool overflows;
        // Compared only for cases that overflow; the 0 in the other rows is a filler and promises
        // nothing about the button's position.
        int buttonX;
        int rowWidth;
    };
    // Neighbours are 2 px apart, so three 50s need 50 + 2 + 50 + 2 + 50 = 154. At 150 the button
    // claims 28 + 2, leaving 120: two items take 102 and the button lands at 104. In the last case
    // A, B and the separator take 93, and with 2 + 28 that is exactly 123. The separator would
    // fit, yet it is dropped for ending the row, so the button moves up to 82 + 2 = 84.
    const Case cases[] = {
        {"unbounded", {50, 50, 50}, {false, false, false}, std::nullopt, 3, false, 0, 154},
        {"wide enough", {50, 50, 50}, {false, false, false}, 154, 3, false, 0, 154},
        {"50 50 50 in 150", {50, 50, 50}, {false, false, false}, 150, 2, true, 104, 150},
        {"not even the first", {200, 50}, {false, false}, 150, 0, true, 0, 150},
        {"A B | C D: the separator leaves too", {40, 40, 9, 40, 40}, {false, false, true, false, false}, 123, 2, true, 84, 123},
    };
    for (const auto& c : cases) {
        std::vector<QSize> sizes;
        for (int w : c.widths) {
            sizes.emplace_back(w, 28);
        }
        const auto l = UxOverflowLayout::compute(sizes, c.separators, button, c.max, 40);
        EXPECT_EQ(l.kept, c.kept) << c.what;
        EXPECT_EQ(l.overflows, c.overflows) << c.what;
        if (c.overflows) {
            EXPECT_EQ(l.button.x(), c.buttonX) << c.what;
        }
        // An overflowing row reports the full limit as its width, even when the kept items and the
        // button end earlier: with nothing kept the button ends at 28 but the row is still 150
        // wide.
        EXPECT_EQ(l.size.width(), c.rowWidth) << c.what;
        EXPECT_EQ(l.size.height(), 28) << c.what;
    }
}

// Fixture for the widget tests. Toolbars and controls are created as children of its window, which
// therefore deletes whatever a test leaves behind.
class Toolbar : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        // From here time moves only through advance(), which lets a test look at the state both
        // before and after a frame.
        KitClock::shared().setManual(true);
        KitClock::shared().driveFrames(pellavo::render::FrameClock::shared());
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        // The hover test sets this flag to false before it measures an animation; the other tests
        // run with true.
        setContextValue(&window, OxMediaSettings{true});
        window.resize(800, 400);
        // The window has to be really shown: isVisible() on a child is false while its parent is
        // hidden, and the focus checks need a live window. A failed wait below skips the test
        // body, but TearDown still runs.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        UxContextMenu::closeAll();
        if (auto* host = OverlayHost::of(&window)) {
            // Ends only because remove() makes the host give up its current entry; a removal that
            // waited for a later frame would spin here forever, as the clock is stopped.
            while (auto* r = host->current()) {
                r->remove();
            }
        }
        // Lets closing work that depends on the clock run out while time is still under manual
        // control, so the switch back has to come last.
        KitClock::shared().advance(400);
        KitClock::shared().setManual(false);
    }
    // Returns a recipe, not a widget: the lambda runs when the toolbar wants the item. Name and
    // width are captured by value because they must outlive this call.
    UxToolbarEntry button(const QString& name, int width)
    {
        return {[this, name, width] {
            auto* b = new UxIconButton({.icon = OxIcons::plus,
                                        .tooltip = name,
                                        .onPressed = [this, name] { pressed << name; },
                                        .size = 28});
            // The object name is how namesIn() and findChild() recognise the item later, and the
            // fixed width is what makes the pixel sums in the tests exact.
            b->setObjectName(name);
            b->setFixedSize(width, 28);
            return static_cast<QWidget*>(b);
        }};
    }
    // A, B, separator, C, D: 40 + 2 + 40 + 2 + 9 + 2 + 40 + 2 + 40.
    UxToolbar* make(int width)
    {
        auto* t = new UxToolbar({button("A", 40), button("B", 40), UxToolbar::separator(), button("C", 40), button("D", 40)},
                                QStringLiteral("More tools"), QMargins(), &window);
        t->setGeometry(0, 0, width, 32);
        t->show();
        KitClock::shared().advance(16);
        return t;
    }
    // The pointer belongs to the toolbar's popover; callers check it for null before they look
    // inside.
    QWidget* panelOf(UxToolbar* t) const { return t->popoverPanel(); }
    QStringList namesIn(QWidget* panel) const
    {
        QStringList out;
        // Direct children only, so that widgets nested inside an item are not listed as items.
        // Hidden children are skipped, and the order is that of the panel's child list, which the
        // callers compare with the order of the row.
        for (auto* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isVisible()) {
                out << (w->objectName() == QStringLiteral("UxToolbarSeparator") ? QStringLiteral("|") : w->objectName());
            }
        }
        return out;
    }

    QWidget window;
    // Names of pressed items in the order of the presses, whether the item sat in the row or in
    // the popover.
    QStringList pressed;
};

TEST_F(Toolbar, AWideRowShowsEverythingAndNoButton)
{
    auto* t = make(400);
    EXPECT_EQ(t->visibleCount(), 5);
    EXPECT_FALSE(t->overflowButton()->isVisible());
    EXPECT_EQ(t->overflowButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(t->overflowList().empty());
    // The hint is the natural width, 160 + 9 + 8 = 177, and does not follow the 400 px the row was
    // given.
    EXPECT_EQ(t->sizeHint().width(), 40 * 4 + 9 + 2 * 4);
}

TEST_F(Toolbar, HiddenItemsLeaveAfterTheFrameAndThePopoverHoldsThem)
{
    // Built by hand because make() would already run the frame whose effect is checked here.
    auto* t = new UxToolbar({button("A", 40), button("B", 40), UxToolbar::separator(), button("C", 40), button("D", 40)},
                            QStringLiteral("More tools"), QMargins(), &window);
    t->setGeometry(0, 0, 123, 32);
    t->show();
    // Layout knows at once; focus and the popover's list follow after the frame.
    EXPECT_EQ(t->laidOutCount(), 2);
    EXPECT_EQ(t->visibleCount(), 5);
    KitClock::shared().advance(16);
    EXPECT_EQ(t->visibleCount(), 2);
    // Indexes count separators too. The separator at 2 is in neither place: it left the row for
    // being last and does not open the popover's list.
    EXPECT_EQ(t->overflowList(), (std::vector<int>{3, 4}));
    EXPECT_FALSE(t->itemView(2)->isVisible());
    EXPECT_EQ(t->overflowButton()->geometry().x(), 84);
    EXPECT_EQ(t->overflowButton()->focusPolicy(), Qt::TabFocus);

    // Hidden items are out of the accessibility tree.
    auto* node = QAccessible::queryAccessibleInterface(t);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->childCount(), 3);  // A, B and the button

    QTest::mouseClick(t->overflowButton(), Qt::LeftButton);
    QWidget* panel = panelOf(t);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(namesIn(panel), (QStringList{QStringLiteral("C"), QStringLiteral("D")}));
    // Items in the popover act as they would in the row.
    QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("D")), Qt::LeftButton);
    // The press reaches the same callback as in the row, which shows that the popover holds
    // working items and not pictures of them.
    EXPECT_EQ(pressed, QStringList{QStringLiteral("D")});

    // Narrowing adds the newly hidden items after the frame.
    t->resize(80, 32);
    KitClock::shared().advance(16);
    KitClock::shared().advance(16);
    ASSERT_FALSE(QPointer<QWidget>(panel).isNull());
    EXPECT_EQ(namesIn(panel), (QStringList{QStringLiteral("B"), QStringLiteral("|"), QStringLiteral("C"), QStringLiteral("D")}));

    // Widening until all fits closes the popover by itself.
    QPointer<QWidget> watched(panel);
    t->resize(400, 32);
    // Frames and the event loop take turns, so that whatever one frame posts is delivered before
    // the next one runs.
    for (int i = 0; i < 4; ++i) {
        KitClock::shared().advance(16);
        QCoreApplication::processEvents();
    }
    auto* host = OverlayHost::of(&window);
    EXPECT_EQ(host->current(), nullptr);
}

// The popover holds exactly the items the row lost, in their order, and nothing
// after the last of them; a row ending on a separator never shows it there.
TEST_F(Toolbar, ThePopoverHoldsExactlyTheHiddenItemsAtEveryWidth)
{
    // Width 10 is narrower than the button itself and still must give a complete list. With a
    // closing separator the full row needs 177 + 2 + 9 = 188, so 400 holds everything, while at
    // 123 the list stops at 4 and index 5 is left out.
    const struct {
        int width;
        bool endsOnSeparator;
        std::vector<int> overflow;
        QStringList shown;
    } cases[] = {
        {123, false, {3, 4}, {"C", "D"}},
        {80, false, {1, 2, 3, 4}, {"B", "|", "C", "D"}},
        {10, false, {0, 1, 2, 3, 4}, {"A", "B", "|", "C", "D"}},
        {123, true, {3, 4}, {"C", "D"}},
        {400, true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << (c.endsOnSeparator ? " ending on a separator" : ""));
        std::vector<UxToolbarEntry> items{button("A", 40), button("B", 40), UxToolbar::separator(), button("C", 40),
                                          button("D", 40)};
        if (c.endsOnSeparator)
            items.push_back(UxToolbar::separator());
        auto* t = new UxToolbar(std::move(items), QStringLiteral("More tools"), QMargins(), &window);
        t->setGeometry(0, 0, c.width, 32);
        t->show();
        KitClock::shared().advance(16);
        // The list is checked as indexes and the panel, further down, as names, so a wrong choice
        // of items can be told from a wrong display of them.
        EXPECT_EQ(t->overflowList(), c.overflow);
        EXPECT_EQ(t->overflowButton()->isVisible(), !c.overflow.empty());
        if (!c.overflow.empty()) {
            QTest::mouseClick(t->overflowButton(), Qt::LeftButton);
            QWidget* panel = panelOf(t);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(namesIn(panel), c.shown);
            // The popover is closed and its time run out before the row is deleted, so nothing
            // open carries over to the next width.
            UxContextMenu::closeAll();
            if (auto* host = OverlayHost::of(&window))
                while (auto* r = host->current())
                    r->remove();
            KitClock::shared().advance(400);
        }
        // All cases share one window; without this the old rows would stay stacked at the same
        // spot.
        delete t;
    }
}

TEST_F(Toolbar, AClickInThePopoverLeavesTheTypingWhereItWent)
{
    // The typing goes to an editor beside the row; the popover holds C, a field and D.
    auto* editor = new QLineEdit(&window);
    editor->setGeometry(0, 100, 200, 24);
    editor->show();
    // A, B and the button take 82 + 2 + 28 = 112 of the 123 px; C would raise that to 154, so
    // entries 2 to 4 go to the popover.
    auto* t = new UxToolbar({button("A", 40), button("B", 40), button("C", 40),
                             {[] {
                                  auto* field = new QLineEdit;
                                  field->setObjectName(QStringLiteral("field"));
                                  field->setFixedSize(60, 24);
                                  return static_cast<QWidget*>(field);
                              }},
                             button("D", 40)},
                            QStringLiteral("More tools"), QMargins(), &window);
    t->setGeometry(0, 0, 123, 32);
    t->show();
    KitClock::shared().advance(16);
    // Focus is placed before the popover opens, because this is the widget that the later click on
    // D has to hand the keys back to.
    editor->setFocus();
    ASSERT_TRUE(editor->hasFocus());

    QTest::mouseClick(t->overflowButton(), Qt::LeftButton);
    QWidget* panel = panelOf(t);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget())) << "the popover takes the keys on opening";
    QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("D")), Qt::LeftButton);
    EXPECT_EQ(pressed, QStringList{QStringLiteral("D")});
    EXPECT_EQ(QApplication::focusWidget(), editor);
    // The keys go to whichever widget holds the focus, not straight to the editor, so the text
    // arrives there only if the focus really came back.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
    EXPECT_EQ(editor->text(), QStringLiteral("typed"));
    ASSERT_NE(OverlayHost::of(&window)->current(), nullptr) << "the popover stays open";

    // A field in the popover takes the focus a click gives it.
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("field"));
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), field);

    // Keys keep the focus inside: Space on a focused item runs it and stays there.
    QWidget* c = panel->findChild<QWidget*>(QStringLiteral("C"));
    // Focus is set with the keyboard's reason here. Unlike the mouse click on D, running C by key
    // must not send the focus back to the editor.
    c->setFocus(Qt::TabFocusReason);
    QTest::keyClick(c, Qt::Key_Space);
    EXPECT_EQ(pressed, (QStringList{QStringLiteral("D"), QStringLiteral("C")}));
    EXPECT_EQ(QApplication::focusWidget(), c);
}

// An editor that leaves its editing on Escape, by its own keys or by a shortcut of
// its window.
class EscapingEditor : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Counts the Escapes that arrived as key presses; one taken by a popover or a shortcut leaves
    // it unchanged.
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            // Returning without the base call leaves the event accepted, so Escape stops here and
            // does not travel on to the parent window.
            ++escapes;
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

// Runs the same sequence for two ways of handling Escape. They differ in timing: Qt tries a
// window's shortcuts before it delivers the key press, so a popover that listened only for key
// presses would lose to the shortcut.
TEST_F(Toolbar, EscapeAfterAClickInThePopoverClosesItBeforeTheTypingTakesIt)
{
    for (const bool byShortcut : {false, true}) {
        SCOPED_TRACE(byShortcut ? "a shortcut of the window" : "the editor's own keys");
        auto* editor = new EscapingEditor(&window);
        editor->setGeometry(0, 100, 200, 24);
        editor->show();
        int shortcuts = 0;
        QAction* leave = nullptr;
        if (byShortcut) {
            leave = new QAction(&window);
            leave->setShortcut(Qt::Key_Escape);
            leave->setShortcutContext(Qt::WindowShortcut);
            window.addAction(leave);
            // The lambda holds a reference to a local counter, so the action must not outlive this
            // pass of the loop; it is deleted at the end.
            QObject::connect(leave, &QAction::triggered, [&shortcuts] { ++shortcuts; });
        }
        // Reads the counter that belongs to the current case, so the checks below are the same for
        // both.
        const auto left = [&] { return byShortcut ? shortcuts : editor->escapes; };
        auto* t = make(123);
        editor->setFocus();
        QTest::mouseClick(t->overflowButton(), Qt::LeftButton);
        QWidget* panel = panelOf(t);
        ASSERT_NE(panel, nullptr);
        QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("D")), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), editor);

        // The key is sent to the editor, which has the focus, although the popover is open. Zero
        // followed by one shows that the first Escape was consumed and the second was let through.
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(OverlayHost::of(&window)->current(), nullptr) << "the first Escape closes the popover";
        EXPECT_EQ(left(), 0) << "and goes no further";
        EXPECT_EQ(QApplication::focusWidget(), editor);
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(left(), 1) << "the second one leaves the editing";

        // Other keys still reach the editor while the popover is open.
        QTest::mouseClick(t->overflowButton(), Qt::LeftButton);
        ASSERT_NE(panelOf(t), nullptr);
        QTest::mouseClick(panelOf(t)->findChild<QWidget*>(QStringLiteral("D")), Qt::LeftButton);
        QTest::keyClicks(editor, QStringLiteral("ab"));
        // Exactly these two letters: neither of the earlier Escapes left anything in the text.
        EXPECT_EQ(editor->text(), QStringLiteral("ab"));
        ASSERT_NE(OverlayHost::of(&window)->current(), nullptr);
        OverlayHost::of(&window)->current()->remove();
        // Null in the first pass, where deleting it does nothing. In the second pass it also takes
        // the Escape shortcut off the window.
        delete leave;
        delete t;
        delete editor;
    }
}

TEST_F(Toolbar, AnOpenPopoverShowsNewItemsInTheSamePlacesAndKeepsTheKeysOnThem)
{
    // The application rebuilds its row when a toggle changes: same places, new items.
    const auto row = [this](const QString& last) {
        return std::vector<UxToolbarEntry>{button("A", 40), button("B", 40), button("C", 40), button(last, 40)};
    };
    auto* t = new UxToolbar(row(QStringLiteral("D")), QStringLiteral("More tools"), QMargins(), &window);
    t->setGeometry(0, 0, 123, 32);
    t->show();
    KitClock::shared().advance(16);
    QTest::mouseClick(t->overflowButton(), Qt::LeftButton);
    QWidget* panel = panelOf(t);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(namesIn(panel), (QStringList{QStringLiteral("C"), QStringLiteral("D")}));
    panel->findChild<QWidget*>(QStringLiteral("D"))->setFocus(Qt::TabFocusReason);

    // No frame is advanced after this call: list, panel contents and focus are expected to be
    // right at once. The focus follows the place, so the keys held by D at index 3 pass to the new
    // item at index 3.
    t->setItems(row(QStringLiteral("D on")));
    EXPECT_EQ(t->overflowList(), (std::vector<int>{2, 3}));
    EXPECT_EQ(namesIn(panel), (QStringList{QStringLiteral("C"), QStringLiteral("D on")}));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("D on"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(pressed, QStringList{QStringLiteral("D on")});
}

// The hidden items are no stops on the way: Right from B goes to the button, a further Right stays
// there without wrapping round to A, and Left returns to the last kept item.
TEST_F(Toolbar, ArrowsMoveThroughTheKeptItemsAndEndOnTheButton)
{
    auto* t = make(123);
    QWidget* a = t->itemView(0);
    a->setFocus();
    ASSERT_TRUE(a->hasFocus());
    QTest::keyClick(a, Qt::Key_Right);
    EXPECT_TRUE(t->itemView(1)->hasFocus());
    QTest::keyClick(t->itemView(1), Qt::Key_Right);
    EXPECT_TRUE(t->overflowButton()->hasFocus());
    QTest::keyClick(t->overflowButton(), Qt::Key_Right);
    EXPECT_TRUE(t->overflowButton()->hasFocus());
    QTest::keyClick(t->overflowButton(), Qt::Key_Left);
    EXPECT_TRUE(t->itemView(1)->hasFocus());
}

TEST_F(Toolbar, NotEvenTheFirstItemFitsShowsOnlyTheButtonAtTheStart)
{
    // The button and its gap use up 28 + 2 = 30, leaving nothing for A. The button then starts at
    // 0, as no item stands before it.
    auto* t = make(30);
    EXPECT_EQ(t->visibleCount(), 0);
    EXPECT_EQ(t->overflowButton()->geometry().x(), 0);
    EXPECT_EQ(t->overflowList(), (std::vector<int>{0, 1, 2, 3, 4}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(t->itemView(i)->isVisible()) << i;
    }
}

TEST_F(Toolbar, ThePopoverWrapsWideItemsOntoLinesThatDoNotOverlap)
{
    // Two 150-wide items fit on a line of the popover, so five hidden ones take three lines.
    std::vector<UxToolbarEntry> entries;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        entries.push_back(button(QString::fromLatin1(name), 150));
    }
    auto* t = new UxToolbar(entries, QStringLiteral("More tools"), QMargins(), &window);
    t->setGeometry(0, 0, 30, 32);
    t->show();
    KitClock::shared().advance(16);
    ASSERT_EQ(t->overflowList().size(), 5u);
    QTest::mouseClick(t->overflowButton(), Qt::LeftButton);
    QWidget* panel = panelOf(t);
    ASSERT_NE(panel, nullptr);
    std::vector<QRect> rects;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        auto* w = panel->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        rects.push_back(w->geometry());
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_TRUE(panel->rect().contains(rects[i])) << i;
        // Each pair is compared once, lines included, so an overlap between any two of the five
        // items is found.
        for (size_t j = i + 1; j < rects.size(); ++j) {
            EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " and " << j;
        }
    }
    // A and B share the first line, C and D the second, and E is alone on the third.
    EXPECT_EQ(rects[0].y(), rects[1].y());
    EXPECT_GT(rects[2].y(), rects[1].bottom());
    EXPECT_GT(rects[4].y(), rects[3].bottom());
    // Three lines of 28 with two gaps between them, plus 8 px for the panel's own edges.
    EXPECT_EQ(panel->height(), 3 * 28 + 2 * UxOverflowLayout::kGap + 2 * 4);
    // A click on the first item reaches it, not a later one laid over it.
    QWidget* hit = panel->childAt(rects[0].center());
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(panel, rects[0].center()));
    EXPECT_EQ(pressed, QStringList{QStringLiteral("A")});
}

// Adds nothing to the fixture; it gives the tests of the single controls a suite name of their
// own.
class ToolbarItems : public Toolbar {};

TEST_F(ToolbarItems, ADropdownShowsItsFallbackForAnUnknownValueAndChecksNothing)
{
    std::vector<QVariant> changed;
    // The value 13 matches neither 12 nor 14, so the face has to fall back to the label given for
    // that purpose.
    auto* d = new UxToolbarDropdown({.value = QVariant(13),
                                     .items = {{QVariant(12), QStringLiteral("12")}, {QVariant(14), QStringLiteral("14")}},
                                     .onChanged = [&](const QVariant& v) { changed.push_back(v); },
                                     .tooltip = QStringLiteral("Size"),
                                     .fallbackLabel = QStringLiteral("13 pt"),
                                     .width = 80},
                                    &window);
    d->move(100, 100);
    d->show();
    EXPECT_EQ(d->shownText(), QStringLiteral("13 pt"));
    auto* node = QAccessible::queryAccessibleInterface(d->surface());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::ComboBox);
    // The tooltip serves as the accessible name and the shown text as the value, so the fallback
    // is announced as well.
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Size"));
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("13 pt"));
    QTest::mouseClick(d->surface(), Qt::LeftButton);
    auto menus = UxContextMenu::openMenus();
    ASSERT_EQ(menus.size(), 1u);
    for (auto* view : menus[0]->views()) {
        ASSERT_NE(view->item(), nullptr);
        // False and empty differ: the entries can carry a check mark but none has it. Entries of a
        // menu button hold an empty value instead.
        EXPECT_EQ(view->item()->checked, std::optional<bool>(false)) << view->label().toStdString();
    }
    // The menu's top edge lies 2 px below the control.
    const int controlBottom = d->mapToGlobal(QPoint(0, d->height())).y();
    const int menuTop = menus[0]->mapToGlobal(QPoint(0, 0)).y();
    // Kept in a variable because the menu is closed before the second control's gap is measured
    // for comparison.
    const int dropdownGap = menuTop - controlBottom;
    UxContextMenu::closeAll();
    KitClock::shared().advance(400);

    // Without a fallback label this time: 14 is among the items, so the item's own label is shown.
    d->setDropdownProps({.value = QVariant(14),
                         .items = {{QVariant(12), QStringLiteral("12")}, {QVariant(14), QStringLiteral("14")}},
                         .onChanged = [&](const QVariant& v) { changed.push_back(v); },
                         .tooltip = QStringLiteral("Size"),
                         .width = 80});
    EXPECT_EQ(d->shownText(), QStringLiteral("14"));

    auto* m = new UxToolbarMenuButton({.items = {{QVariant(1), QStringLiteral("Left"), OxIcons::chevronLeft}},
                                       .value = QVariant(1),
                                       .onSelected = [](const QVariant&) {}},
                                      &window);
    m->move(300, 100);
    m->show();
    // This button is not split, so its apply part opens the menu; in the split form, the same
    // click applies the current value.
    QTest::mouseClick(m->applyPart(), Qt::LeftButton);
    menus = UxContextMenu::openMenus();
    ASSERT_EQ(menus.size(), 1u);
    const int buttonGap = menus[0]->mapToGlobal(QPoint(0, 0)).y() - m->mapToGlobal(QPoint(0, m->height())).y();
    // Whatever margin the menu surface keeps, the dropdown's sits 2 px lower.
    EXPECT_EQ(dropdownGap - buttonGap, 2);
    EXPECT_GE(buttonGap, 0);
}

TEST_F(ToolbarItems, DownOpensTheMenuWithAltButNotWithControlOrShift)
{
    struct Case {
        Qt::KeyboardModifiers mods;
        bool opens;
    };
    for (const Case c : {Case{Qt::NoModifier, true}, Case{Qt::AltModifier, true}, Case{Qt::ControlModifier, false},
                         Case{Qt::ShiftModifier, false}, Case{Qt::MetaModifier, false}}) {
        // Both controls are made anew for each modifier, so no focus or menu state passes from one
        // case to the next.
        auto* d = new UxToolbarDropdown({.value = QVariant(1),
                                         .items = {{QVariant(1), QStringLiteral("One")}},
                                         .onChanged = [](const QVariant&) {},
                                         .tooltip = QStringLiteral("Pick")},
                                        &window);
        auto* m = new UxToolbarMenuButton({.items = {{QVariant(1), QStringLiteral("One"), OxIcons::plus}},
                                           .value = QVariant(1),
                                           .onSelected = [](const QVariant&) {}},
                                          &window);
        d->show();
        m->move(0, 40);
        m->show();
        // The list needs one element type, hence the cast to the shared base; the body then treats
        // both controls alike.
        for (UxInteractive* s : {static_cast<UxInteractive*>(d->surface()), m->applyPart()}) {
            s->setFocus();
            QTest::keyClick(s, Qt::Key_Down, c.mods);
            EXPECT_EQ(UxContextMenu::openMenus().size(), c.opens ? 1u : 0u) << c.mods;
            // The check above counts all open menus, so one left open would be counted against the
            // next control.
            UxContextMenu::closeAll();
            KitClock::shared().advance(400);
        }
        delete d;
        delete m;
    }
}

TEST_F(ToolbarItems, ADisabledControlIgnoresKeysClicksAndContextRequests)
{
    // Neither control is given a callback, and that alone disables it; no separate flag is set.
    auto* d = new UxToolbarDropdown({.value = QVariant(1), .items = {{QVariant(1), QStringLiteral("One")}}, .tooltip = QStringLiteral("Pick")},
                                    &window);
    auto* m = new UxToolbarMenuButton({.items = {{QVariant(1), QStringLiteral("One"), OxIcons::plus}}, .value = QVariant(1)}, &window);
    d->show();
    m->move(0, 40);
    m->show();
    EXPECT_EQ(d->chevronOpacity(), 0.5);
    EXPECT_EQ(m->chevronOpacity(), 0.5);
    QTest::mouseClick(d->surface(), Qt::LeftButton);
    QTest::mouseClick(m->applyPart(), Qt::LeftButton);
    QTest::mouseClick(m->applyPart(), Qt::RightButton);
    d->surface()->setFocus();
    QTest::keyClick(d->surface(), Qt::Key_Down);
    m->applyPart()->setFocus();
    QTest::keyClick(m->applyPart(), Qt::Key_Down);
    EXPECT_TRUE(UxContextMenu::openMenus().empty());
}

TEST_F(ToolbarItems, ADisabledCurrentEntryDisablesOnlyTheApplyPart)
{
    std::vector<QVariant> chosen;
    // The last field of each entry tells whether it is enabled. The current value 1 is the
    // disabled Rectangle, so there is nothing to apply, while the menu part must stay usable for
    // picking Ellipse.
    auto* m = new UxToolbarMenuButton({.items = {{QVariant(1), QStringLiteral("Rectangle"), OxIcons::plus, false},
                                                 {QVariant(2), QStringLiteral("Ellipse"), OxIcons::close, true}},
                                       .value = QVariant(1),
                                       .onSelected = [&](const QVariant& v) { chosen.push_back(v); },
                                       .split = true,
                                       .tooltip = QStringLiteral("Shapes")},
                                      &window);
    m->show();
    EXPECT_EQ(m->sizeHint(), QSize(48, 28));
    EXPECT_TRUE(m->applyPart()->states().disabled);
    QTest::mouseClick(m->applyPart(), Qt::LeftButton);
    EXPECT_TRUE(chosen.empty());
    QTest::mouseClick(m->menuPart(), Qt::LeftButton);
    auto menus = UxContextMenu::openMenus();
    ASSERT_EQ(menus.size(), 1u);
    // Menu button entries are not checkable; a disabled one cannot be chosen.
    EXPECT_EQ(menus[0]->views()[0]->item()->checked, std::nullopt);
    EXPECT_FALSE(menus[0]->views()[0]->canChoose());
    EXPECT_TRUE(menus[0]->views()[1]->canChoose());
    UxContextMenu::closeAll();
    KitClock::shared().advance(400);
    // With an enabled current entry the apply part applies it.
    m->setMenuButtonProps({.items = {{QVariant(1), QStringLiteral("Rectangle"), OxIcons::plus, false},
                                     {QVariant(2), QStringLiteral("Ellipse"), OxIcons::close, true}},
                           .value = QVariant(2),
                           .onSelected = [&](const QVariant& v) { chosen.push_back(v); },
                           .split = true,
                           .tooltip = QStringLiteral("Shapes")});
    QTest::mouseClick(m->applyPart(), Qt::LeftButton);
    // Exactly one entry: the callback ran once, with the current value, from the apply part and
    // without a choice in the menu.
    EXPECT_EQ(chosen, std::vector<QVariant>{QVariant(2)});
}

TEST_F(ToolbarItems, AnItemsHoverFillEasesInOverAHundredAndTwentyMilliseconds)
{
    setContextValue(&window, OxMediaSettings{false});
    auto* d = new UxToolbarDropdown({.value = QVariant(1),
                                     .items = {{QVariant(1), QStringLiteral("One")}},
                                     .onChanged = [](const QVariant&) {},
                                     .tooltip = QStringLiteral("Pick"),
                                     .width = 80},
                                    &window);
    auto* m = new UxToolbarMenuButton({.items = {{QVariant(1), QStringLiteral("One"), OxIcons::plus}},
                                       .value = QVariant(1),
                                       .onSelected = [](const QVariant&) {},
                                       .split = true},
                                      &window);
    d->move(10, 10);
    m->move(10, 50);
    d->show();
    m->show();
    KitClock::shared().advance(16);
    // Above the text and the icons, inside the rounded face.
    auto shade = [&](QWidget* part) {
        const QPoint at = part->mapTo(&window, QPoint(part->width() / 2, 2));
        return window.grab().toImage().pixelColor(at).red();
    };
    for (QWidget* part : {static_cast<QWidget*>(d->surface()), static_cast<QWidget*>(m->applyPart()),
                          static_cast<QWidget*>(m->menuPart())}) {
        // Taken before the pointer enters, so each part is compared with its own resting shade.
        const int rest = shade(part);
        QEnterEvent enter(QPointF(5, 5), part->mapToGlobal(QPointF(5, 5)), part->mapToGlobal(QPointF(5, 5)));
        // Sending the event directly keeps the result independent of where the real cursor is.
        QApplication::sendEvent(part, &enter);
        KitClock::shared().advance(60);
        const int halfway = shade(part);
        // 60 + 100 = 160 ms is past the 120 ms of the ease, so the fill has reached its end, while
        // the sample at 60 ms must lie strictly between that and the resting shade.
        KitClock::shared().advance(100);
        const int hovered = shade(part);
        EXPECT_LT(hovered, rest) << part->objectName().toStdString();
        EXPECT_LT(halfway, rest) << part->objectName().toStdString();
        EXPECT_GT(halfway, hovered) << part->objectName().toStdString();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(part, &leave);
    }
}

} // namespace ux_toolbar_test
