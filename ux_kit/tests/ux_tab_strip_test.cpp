/*
 * Checks UxTabStrip through what a user would do: clicks, drags, wheel turns, keys, hovering and
 * accessible actions, and also how its tabs are sized and painted. The fixture shows a strip in a
 * window, with props() supplying numbered tabs and callbacks that write what they are told into
 * one text log. The strip reports a close or a reorder and leaves the tab list to its owner, so
 * tabs change only when a test calls setStripProps(). Scrolling to the active tab, sliding and the
 * removal of closed tabs wait for the manual clock to be advanced.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/tests/held_qt_pool.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/tabs/ux_tab_strip.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QEnterEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

namespace ux_tab_strip_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

class TabStrip : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        KitClock::shared().setManual(true);
        KitClock::shared().driveFrames(pellavo::render::FrameClock::shared());
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        // Of the 1236 px, 1200 are for the tabs and 36 for the new-document button, which gives
        // round numbers: eight tabs take 150 px each.
        window.resize(1236, 80);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // The strip goes while the clock is still manual, and the advance then runs what is left
        // to run. Deleting null does nothing, which covers a test that has cleared the pointer. A
        // deleted child also leaves its parent, so the window does not delete it again.
        delete strip;
        KitClock::shared().advance(100);
        KitClock::shared().setManual(false);
    }
    static std::vector<UxTabStripTab> tabs(int n)
    {
        std::vector<UxTabStripTab> out;
        // Ids and titles count from 0 while the spoken position counts from 1: tab-1 is "Deck 1,
        // tab 2 of 4".
        for (int i = 0; i < n; ++i) {
            out.push_back({QStringLiteral("tab-%1").arg(i), QStringLiteral("Deck %1").arg(i), QStringLiteral("/d/%1.pptx").arg(i)});
        }
        return out;
    }
    UxTabStrip::Props props(int n, std::optional<QString> active = std::nullopt)
    {
        UxTabStrip::Props p;
        p.tabs = tabs(n);
        p.activeId = active;
        // Each callback appends one line, so a single comparison with events shows both what was
        // reported and that nothing else was. Moving the tab in slot 2 to slot 3 logs "reorder 2
        // 3".
        p.onSelect = [this](const QString& id) { events << QStringLiteral("select ") + id; };
        p.onClose = [this](const QString& id) { events << QStringLiteral("close ") + id; };
        p.onReorder = [this](int from, int to) { events << QStringLiteral("reorder %1 %2").arg(from).arg(to); };
        p.onNew = [this] { events << QStringLiteral("new"); };
        return p;
    }
    void make(UxTabStrip::Props p, int width = 1236)
    {
        // This overwrites the pointer without deleting an earlier strip, so a test that makes
        // several must delete each one first. The advance runs a frame before the checks begin.
        strip = new UxTabStrip(std::move(p), &window);
        strip->setGeometry(0, 0, width, UxTabStrip::kHeight);
        strip->show();
        KitClock::shared().advance(16);
    }
    // Finds the tab by its id, not its place, and gives null for an id the strip no longer holds.
    UxStripTab* tab(int i) const { return strip->tabOf(QStringLiteral("tab-%1").arg(i)); }
    // The dragged tab moves under the pointer: events go to the surface that took the
    // press at fixed global positions, as the grab delivers them.
    static void pointer(QWidget* s, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
    {
        // The local position is worked out anew for each event, because the surface travels with
        // its tab. sendEvent() delivers at once, so the strip's state can be checked right after
        // the call.
        QMouseEvent e(type, s->mapFromGlobal(QPointF(global)), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(s, &e);
    }
    // Global point of the latest press. release() measures from it, so drag() must have run first.
    QPoint m_dragFrom;
    // A left-button drag of a tab by dx, in steps, released at the end unless asked not to.
    void drag(UxStripTab* t, int dx, bool release = true)
    {
        QWidget* s = t->surface();
        m_dragFrom = s->mapToGlobal(QPoint(20, 16));
        pointer(s, QEvent::MouseButtonPress, m_dragFrom, Qt::LeftButton);
        const int steps = 5;
        // Multiplying before dividing lands the last step exactly on dx, even when dx is no
        // multiple of 5: a dx of 8 gives 1, 3, 4, 6, 8.
        for (int i = 1; i <= steps; ++i) {
            pointer(s, QEvent::MouseMove, m_dragFrom + QPoint(dx * i / steps, 0), Qt::LeftButton);
        }
        if (release) {
            this->release(t, dx);
        }
    }
    // No button is held any more once a release arrives, hence NoButton. The dx must repeat that
    // of the drag, or the tab would be let go at another place.
    void release(UxStripTab* t, int dx) { pointer(t->surface(), QEvent::MouseButtonRelease, m_dragFrom + QPoint(dx, 0), Qt::NoButton); }

    QWidget window;
    UxTabStrip* strip = nullptr;
    QStringList events;
};

TEST_F(TabStrip, TabsShareTheRoomWithinTheirBoundsAndOnlyTooManyScroll)
{
    struct Case {
        int n;
        double width;
        bool scrolls;
    };
    // The 1200 px are shared evenly within 120 to 220 px: 1200 / 5 = 240 becomes 220, 1200 / 8 is
    // 150, and 1200 / 11 = 109 becomes 120. Eleven tabs of 120 px need 1320, more than there is,
    // so that strip scrolls.
    for (const Case c : {Case{5, 220, false}, Case{8, 150, false}, Case{11, 120, true}}) {
        make(props(c.n));
        EXPECT_EQ(strip->tabWidth(), c.width) << c.n;
        EXPECT_EQ(strip->scrolls(), c.scrolls) << c.n;
        for (int i = 0; i < c.n; ++i) {
            EXPECT_EQ(tab(i)->geometry(), QRect(static_cast<int>(i * c.width), 4, static_cast<int>(c.width), 32)) << c.n;
        }
        // The new-document button follows the tabs, or stays at the right end when they scroll.
        const int buttonX = c.scrolls ? 1200 + 4 : static_cast<int>(c.n * c.width) + 4;
        EXPECT_EQ(strip->newButton()->mapTo(strip, QPoint(0, 0)).x(), buttonX) << c.n;
        delete strip;
        strip = nullptr;
    }
    // Making, laying out and deleting the three strips must not have called anything back.
    EXPECT_EQ(events, QStringList());

    make(props(0));
    EXPECT_EQ(strip->newButton()->mapTo(strip, QPoint(0, 0)).x(), 4);
    QTest::mouseClick(strip->newButton(), Qt::LeftButton);
    EXPECT_EQ(events, QStringList{QStringLiteral("new")});
}

TEST_F(TabStrip, ADragReordersOnceTheTabHasTravelledHalfItsWidth)
{
    struct Case {
        const char* what;
        int index;
        int dx;
        QStringList events;
    };
    // Eight tabs are 150 px wide, and dx / 150 is rounded to whole slots, with an exact half
    // counting as one: 75 is 0.5 and moves one slot, -240 is -1.6 and moves two. The end tabs are
    // stopped at the ends of the row and so log nothing.
    const Case cases[] = {
        {"0.4 of a tab: no move", 2, 60, {}},
        {"0.5 of a tab: one slot", 2, 75, {QStringLiteral("reorder 2 3")}},
        {"1.6 tabs left: two slots", 4, -240, {QStringLiteral("reorder 4 2")}},
        {"the first tab never goes further left", 0, -200, {}},
        {"the last tab never goes further right", 7, 300, {}},
    };
    for (const auto& c : cases) {
        make(props(8, QStringLiteral("tab-0")));
        // The button stays down so that the tab's place can be read before the drop.
        drag(tab(c.index), c.dx, false);
        ASSERT_TRUE(strip->isDragging()) << c.what;
        // The dragged tab follows the pointer but never leaves the row of slots.
        const int expected = std::clamp(c.index * 150 + c.dx, 0, 7 * 150);
        EXPECT_EQ(tab(c.index)->x(), expected) << c.what;
        release(tab(c.index), c.dx);
        // A drag never activates the tab.
        EXPECT_EQ(events, c.events) << c.what;
        events.clear();
        delete strip;
        strip = nullptr;
    }
}

TEST_F(TabStrip, ADragWhileAnotherTabWouldBeDisplacedSlidesItAside)
{
    make(props(8));
    // 80 px is just past 75, half a tab, so tab 3 gives way while tab 4, one slot further on,
    // stays at 600.
    drag(tab(2), 80, false);
    EXPECT_EQ(strip->dragTarget(), 3);
    // Gives the slide time to end; checked earlier, tab 3 could still be on its way from 450 to
    // 300.
    KitClock::shared().advance(200);
    EXPECT_EQ(tab(3)->x(), 2 * 150);  // slid into the dragged tab's slot
    EXPECT_EQ(tab(4)->x(), 4 * 150);
    release(tab(2), 80);
    EXPECT_EQ(events, QStringList{QStringLiteral("reorder 2 3")});
}

TEST_F(TabStrip, HoldingADraggedTabNearTheEdgeScrollsEightPixelsEverySixteenMilliseconds)
{
    make(props(11, QStringLiteral("tab-0")));
    // Eleven tabs of 120 px make a row of 1320, which is 120 more than the 1200 px view.
    ASSERT_EQ(strip->maxScrollOffset(), 120);
    QWidget* s = tab(0)->surface();
    // Measured from the strip, which stays put; the dragged tab would carry its own origin along.
    const QPoint origin = strip->mapToGlobal(QPoint(0, 16));
    pointer(s, QEvent::MouseButtonPress, origin + QPoint(20, 0), Qt::LeftButton);
    pointer(s, QEvent::MouseMove, origin + QPoint(600, 0), Qt::LeftButton);
    EXPECT_FALSE(strip->autoScrolling());
    // 1200 - 10: inside the 24 px zone at the right edge.
    pointer(s, QEvent::MouseMove, origin + QPoint(1190, 0), Qt::LeftButton);
    ASSERT_TRUE(strip->autoScrolling());
    const int before = tab(0)->x();
    // No pointer event is sent until the next move, so the clock alone drives the scrolling. One
    // step gives 8 and three more give 32; the 62 steps in the following second would go far
    // beyond 120 but stop at that limit.
    KitClock::shared().advance(16);
    EXPECT_EQ(strip->scrollOffset(), 8);
    EXPECT_EQ(tab(0)->x(), before + 8);  // the tab stays under the pointer
    KitClock::shared().advance(48);
    EXPECT_EQ(strip->scrollOffset(), 32);
    KitClock::shared().advance(1000);
    EXPECT_EQ(strip->scrollOffset(), 120);
    // Back in the middle, the scrolling stops.
    pointer(s, QEvent::MouseMove, origin + QPoint(500, 0), Qt::LeftButton);
    EXPECT_FALSE(strip->autoScrolling());
    // Held near the other edge, it scrolls back at the same pace, not faster.
    pointer(s, QEvent::MouseMove, origin + QPoint(10, 0), Qt::LeftButton);
    ASSERT_TRUE(strip->autoScrolling());
    // One step goes from 120 to 112 and two more reach 96. A timer still running from the first
    // hold would show here as steps of 16.
    KitClock::shared().advance(16);
    EXPECT_EQ(strip->scrollOffset(), 112);
    KitClock::shared().advance(32);
    EXPECT_EQ(strip->scrollOffset(), 96);
    pointer(s, QEvent::MouseMove, origin + QPoint(500, 0), Qt::LeftButton);
    EXPECT_FALSE(strip->autoScrolling());
    pointer(s, QEvent::MouseButtonRelease, origin + QPoint(500, 0), Qt::NoButton);
    EXPECT_FALSE(strip->isDragging());
}

TEST_F(TabStrip, WheelAndTouchpadScrollSideways)
{
    make(props(11));
    // Touchpads report a pixel delta and notched wheels an angle delta of 120 per notch. An empty
    // pixel delta leaves the strip only the angle to go by.
    auto wheel = [&](QPoint pixel, QPoint angle) {
        const QPointF at(100, 16);
        QWheelEvent e(at, strip->mapToGlobal(at), pixel, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip, &e);
    };
    wheel({}, QPoint(0, -120));  // a wheel turned towards the user: forwards
    EXPECT_EQ(strip->scrollOffset(), 48);
    wheel({}, QPoint(0, 120));
    EXPECT_EQ(strip->scrollOffset(), 0);
    // A mostly sideways swipe: its horizontal movement, the tabs following the fingers.
    wheel(QPoint(-30, 2), QPoint(-30, 2));
    // The 30 shows that pixels count one to one. Taken as an angle, the same -30 would give 30 /
    // 120 * 48 = 12.
    EXPECT_EQ(strip->scrollOffset(), 30);
    // Almost no sideways movement: the vertical one counts.
    wheel(QPoint(0, -20), QPoint(0, -20));
    EXPECT_EQ(strip->scrollOffset(), 50);
    // A hundred notches of 48 px would be 4800; the offset stops at its maximum of 120.
    wheel({}, QPoint(0, -12000));
    EXPECT_EQ(strip->scrollOffset(), 120);
}

TEST_F(TabStrip, ATouchpadPressNeverDragsATab)
{
    make(props(8));
    // This device, carried by each event below, is what sets these events apart from those of
    // pointer(). It is static because events hold a pointer to their device, not a copy.
    static const QPointingDevice touchpad(QStringLiteral("test touchpad"), 4242, QInputDevice::DeviceType::TouchPad,
                                          QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 1, 3);
    QWidget* s = tab(2)->surface();
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, s->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier, &touchpad);
        QApplication::sendEvent(s, &e);
    };
    send(QEvent::MouseButtonPress, QPointF(20, 16), Qt::LeftButton);
    // 100 px is two thirds of a 150 px tab, which would reorder it in a mouse drag. Here the tab
    // has to stay at 2 * 150 = 300.
    send(QEvent::MouseMove, QPointF(120, 16), Qt::LeftButton);
    EXPECT_FALSE(strip->isDragging());
    EXPECT_EQ(tab(2)->x(), 300);
    send(QEvent::MouseButtonRelease, QPointF(120, 16), Qt::NoButton);
    EXPECT_FALSE(events.contains(QStringLiteral("reorder 2 3")));
}

TEST_F(TabStrip, AnActiveTabOutOfViewIsShownAtTheNearerEdgeAfterTheFrame)
{
    make(props(11, QStringLiteral("tab-0")));
    // Tab 10 covers 1200 to 1320 in the row, so an offset of 120 brings its end to the view's end.
    // The view then shows 120 to 1320, which holds tab 5 at 600 to 720, while tab 0 at 0 to 120
    // needs the offset back at 0.
    strip->setStripProps(props(11, QStringLiteral("tab-10")));
    EXPECT_EQ(strip->scrollOffset(), 0);  // not before the frame
    KitClock::shared().advance(16);
    EXPECT_EQ(strip->scrollOffset(), 120);  // right edge of tab 10 at the view's right edge
    strip->setStripProps(props(11, QStringLiteral("tab-5")));
    KitClock::shared().advance(16);
    EXPECT_EQ(strip->scrollOffset(), 120);  // already fully visible: no jump
    strip->setStripProps(props(11, QStringLiteral("tab-0")));
    KitClock::shared().advance(16);
    EXPECT_EQ(strip->scrollOffset(), 0);
}

TEST_F(TabStrip, MiddleClickClosesWithoutActivatingAndAPrimaryClickActivates)
{
    make(props(4, QStringLiteral("tab-0")));
    QTest::mouseClick(tab(2)->surface(), Qt::MiddleButton, {}, QPoint(60, 16));
    // The log must hold the close alone; a select beside it would mean that the press had
    // activated the tab.
    EXPECT_EQ(events, QStringList{QStringLiteral("close tab-2")});
    events.clear();
    QTest::mouseClick(tab(1)->surface(), Qt::LeftButton, {}, QPoint(60, 16));
    EXPECT_EQ(events, QStringList{QStringLiteral("select tab-1")});
}

TEST_F(TabStrip, AnUnsavedTabShowsAMutedDotThatHoveringTurnsIntoTheCloseButton)
{
    auto p = props(4, QStringLiteral("tab-0"));
    p.tabs[2].unsaved = true;
    make(std::move(p));
    UxStripTab* t = tab(2);
    EXPECT_TRUE(t->showsDot());
    EXPECT_FALSE(t->closeButton()->isVisible());
    // The enter and leave events are made by hand, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(30, 10), t->surface()->mapToGlobal(QPointF(30, 10)), t->surface()->mapToGlobal(QPointF(30, 10)));
    QApplication::sendEvent(t->surface(), &enter);
    EXPECT_FALSE(t->showsDot());
    EXPECT_TRUE(t->closeButton()->isVisible());
    // The tab outlives its own close because the callback only logs it. That is why the same tab
    // can be left and its dot checked again below.
    QTest::mouseClick(t->closeButton(), Qt::LeftButton);
    EXPECT_EQ(events, QStringList{QStringLiteral("close tab-2")});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(t->surface(), &leave);
    EXPECT_TRUE(t->showsDot());
    EXPECT_FALSE(t->closeButton()->isVisible());

    // The dot is painted in the muted colour inside the 24 px slot.
    const QImage img = t->grab().toImage();
    const QColor muted = OxThemePalette::standardLight().textMuted.toQColor();
    // Counted back from the tab's right end, where 12 is half of the 24 px slot. A tab 220 px wide
    // gives x = 204.
    const QPoint dot(t->width() - 2 - 2 - 12, 16);
    EXPECT_LT(std::abs(img.pixelColor(dot).red() - muted.red()), 8);
}

TEST_F(TabStrip, ADraggedTabHidesWhatItPassesOver)
{
    make(props(8, QStringLiteral("tab-0")));
    drag(tab(2), 60, false);
    ASSERT_TRUE(strip->isDragging());
    // Below the title, inside the face: the overlay over the strip's colour, with
    // neither the shadow nor the neighbour under it showing through.
    const auto palette = OxThemePalette::standardLight();
    QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
    // Builds the expected colour in a single pixel, in the order the face needs: the strip's muted
    // colour first, then the hover overlay on top.
    expected.fill(palette.surfaceMuted.toQColor());
    {
        QPainter p(&expected);
        p.fillRect(0, 0, 1, 1, OxThemePalette::hoverOverlay(palette).toQColor());
    }
    const QImage shown = strip->grab().toImage();
    // The dragged tab is at 360, so the points are 380 and 460. The second lies over tab 3, which
    // starts at 450 and has not moved, as 60 px is less than half a tab. In y, 4 is the strip's
    // space above the tabs and 29 is near the foot of the 32 px tab.
    for (int x : {tab(2)->x() + 20, tab(2)->x() + 100}) {
        const QColor c = shown.pixelColor(x, 4 + 29);
        EXPECT_LE(std::abs(c.red() - expected.pixelColor(0, 0).red()), 2) << x;
    }
    release(tab(2), 60);
}

TEST_F(TabStrip, TheActiveTabAndItsLeftNeighbourDrawNoDivider)
{
    // One strip, the active tab moving: a tab whose only change is its divider shows it.
    struct Case {
        int active;
        bool dividers[5];
    };
    // A divider goes when the tab on either side of it is active, and the last tab has none. With
    // tab 2 active, tabs 1 and 2 lose theirs and tab 4 has none to lose.
    const Case cases[] = {
        {2, {true, false, false, true, false}},
        {3, {true, true, false, false, false}},
        {0, {false, true, true, true, false}},
        {4, {true, true, true, false, false}},
    };
    make(props(5, QStringLiteral("tab-2")));
    for (const auto& c : cases) {
        strip->setStripProps(props(5, QStringLiteral("tab-%1").arg(c.active)));
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(tab(i)->showsDivider(), c.dividers[i]) << "active " << c.active << ", tab " << i;
        }
        EXPECT_TRUE(tab(c.active)->isActive());
    }

    // The divider is the tab's last column, clear of the top and bottom: tabs 0 and 1,
    // both resting, differ there and nowhere else along the middle row.
    strip->setStripProps(props(5, QStringLiteral("tab-2")));
    ASSERT_TRUE(tab(0)->showsDivider());
    ASSERT_FALSE(tab(1)->showsDivider());
    ASSERT_EQ(tab(0)->size(), tab(1)->size());
    const QImage with = tab(0)->grab().toImage();
    const QImage without = tab(1)->grab().toImage();
    const int w = with.width();
    const int mid = with.height() / 2;
    EXPECT_NE(with.pixelColor(w - 1, mid), without.pixelColor(w - 1, mid));
    EXPECT_EQ(with.pixelColor(w - 2, mid), without.pixelColor(w - 2, mid));
    // Row 2 and row height - 3 are the third from the top and from the bottom, where the line must
    // not reach.
    EXPECT_EQ(with.pixelColor(w - 1, 2), without.pixelColor(w - 1, 2));
    EXPECT_EQ(with.pixelColor(w - 1, with.height() - 3), without.pixelColor(w - 1, with.height() - 3));
}

TEST_F(TabStrip, ArrowsMoveTheFocusBetweenTabsUnlessAModifierOtherThanShiftIsHeld)
{
    make(props(4, QStringLiteral("tab-0")));
    tab(1)->surface()->setFocus();
    QTest::keyClick(tab(1)->surface(), Qt::Key_Right);
    EXPECT_TRUE(tab(2)->surface()->hasFocus());
    QTest::keyClick(tab(2)->surface(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(tab(1)->surface()->hasFocus());
    // The focus must still be on tab 1 after each pass, which also gives the next modifier the
    // same starting point.
    for (auto mod : {Qt::AltModifier, Qt::ControlModifier, Qt::MetaModifier}) {
        QTest::keyClick(tab(1)->surface(), Qt::Key_Right, mod);
        EXPECT_TRUE(tab(1)->surface()->hasFocus()) << mod;
    }
    tab(0)->surface()->setFocus();
    QTest::keyClick(tab(0)->surface(), Qt::Key_Left);
    EXPECT_TRUE(tab(0)->surface()->hasFocus());  // nothing wraps
    EXPECT_EQ(events, QStringList());
}

TEST_F(TabStrip, AClosedTabsFocusNodeGoesAfterTheFrame)
{
    make(props(4, QStringLiteral("tab-0")));
    // A QPointer turns null when its widget is destroyed, so it can tell the two stages apart: the
    // tab leaves the strip's lookup at once, but the widget lives on until the next frame.
    QPointer<UxStripTab> closed = tab(3);
    strip->setStripProps(props(3, QStringLiteral("tab-0")));
    ASSERT_FALSE(closed.isNull());
    EXPECT_EQ(strip->tabOf(QStringLiteral("tab-3")), nullptr);
    KitClock::shared().advance(16);
    EXPECT_TRUE(closed.isNull());
    // The others widen to share the room.
    EXPECT_EQ(strip->tabWidth(), 220);
}

TEST_F(TabStrip, ATabSpeaksItsPositionAndUnsavedStateAndOffersCloseByName)
{
    auto p = props(4, QStringLiteral("tab-0"));
    p.tabs[1].unsaved = true;
    make(std::move(p));
    // The tab itself is asked, not its surface, which is the part that takes the mouse and the
    // keys.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(tab(1));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Deck 1, tab 2 of 4"));
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("Unsaved"));
    EXPECT_FALSE(node->state().selected);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(tab(0))->state().selected);
    auto* actions = node->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QStringLiteral("close")));
    EXPECT_EQ(actions->localizedActionName(QStringLiteral("close")), QStringLiteral("Close tab"));
    // The action is run by its fixed name, not by the localised text shown to users. Both actions
    // end in the same callbacks as a click on the close button or on the tab.
    actions->doAction(QStringLiteral("close"));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(events, (QStringList{QStringLiteral("close tab-1"), QStringLiteral("select tab-1")}));
}

TEST_F(TabStrip, ATooltipThatLooksLikeMarkupShowsAsPlainText)
{
    auto p = props(2);
    p.tabs[0].tooltip = QStringLiteral("/home/a/<b>x</b>.pptx");
    make(std::move(p));
    auto* tip = UxTooltip::of(tab(0));
    ASSERT_NE(tip, nullptr);
    QTextDocument shown;
    // The tooltip holds rich text, so the path has to be escaped in it. Reading it back through a
    // document gives what the user sees: unescaped, the tags would vanish and leave
    // /home/a/x.pptx.
    shown.setHtml(tip->richText());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("/home/a/<b>x</b>.pptx"));
    // Nothing of it is bold.
    QTextCursor c(&shown);
    // Position 10 is just after the letter of the opening tag, which stands here as ordinary
    // characters; charFormat() describes the character before the cursor.
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 10);
    EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(TabStrip, ALongTitleFadesBeforeTheSlot)
{
    auto p = props(11);
    p.tabs[0].title = QStringLiteral("A very long presentation title that cannot fit");
    make(std::move(p));
    // Eleven tabs are at the 120 px minimum, where this title is too long and "Deck 1" still fits.
    EXPECT_TRUE(tab(0)->titleFades());
    EXPECT_FALSE(tab(1)->titleFades());
}

} // namespace ux_tab_strip_test

namespace ux_tab_strip_test {

TEST_F(TabStrip, ATabsMenuOffersCloseWithTheCloseShortcut)
{
    auto p = props(3, QStringLiteral("tab-0"));
    // The activator is given two key combinations, and the menu is expected to show the second
    // one, as Ctrl+W.
    p.closeShortcut = UxActivator(UxKeyCombo{'w', false, false, false, true}, UxKeyCombo{'w', true});
    make(std::move(p));
    QTest::mouseClick(tab(1)->surface(), Qt::RightButton, {}, QPoint(40, 16));
    // openMenus() is static and not tied to this strip. One entry means that the right click
    // opened the only menu, and closeAll() at the end leaves none behind for the next test.
    auto menus = UxContextMenu::openMenus();
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0]->views().size(), 1u);
    EXPECT_EQ(menus[0]->views()[0]->label(), QStringLiteral("Close Tab"));
    EXPECT_EQ(menus[0]->views()[0]->shortcutText(), QStringLiteral("Ctrl+W"));
    KitClock::shared().advance(300);  // opened whole
    QTest::mouseClick(menus[0]->views()[0], Qt::LeftButton, {}, QPoint(20, 10));
    // Lets both the queued events and the timed steps of the menu run before the log is read. The
    // right click itself must not have added a select.
    QCoreApplication::processEvents();
    KitClock::shared().advance(300);
    EXPECT_EQ(events, QStringList{QStringLiteral("close tab-1")});
    UxContextMenu::closeAll();
}

// A tab held in a drag paints its raised shadow under its face: painted while
// Qt's pool is held busy (as an export's drawing threads hold it), on the
// interface thread, with the pixels it has when nothing holds the pool.
TEST_F(TabStrip, ADraggedTabsShadowPaintsWithoutWaitingForQtsPool)
{
    make(props(4, QStringLiteral("tab-0")));
    drag(tab(2), 40, false);
    ASSERT_TRUE(strip->isDragging());
    const auto shot = [&] {
        // Twice the window's size at a device pixel ratio of 2 draws the same window at double
        // density.
        QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        window.render(&image);
        return image;
    };
    // The reference is taken before the pool is held. The clock is not advanced between the two
    // shots, so only the state of the pool differs and the images can be compared for exact
    // equality.
    const QImage expected = shot();
    pellavo::ox::testing::HeldQtPool held;
    const QImage image = shot();
    EXPECT_FALSE(held.end()) << "the dragged tab's painting waited for Qt's pool";
    EXPECT_EQ(image, expected);
    release(tab(2), 40);
}

} // namespace ux_tab_strip_test

namespace ux_tab_strip_test {

// The parts of a widget each of its paints covered.
class PaintLog : public QObject {
public:
    // The widget is watched for as long as the log lives, since Qt drops the filter when the log
    // is destroyed.
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    std::vector<QRect> rects;

protected:
    // Returning false passes the event on, so the widget still paints. rect() is the bounding box
    // of the area to paint: if it lies inside the slot, so does every part of it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

// A save takes a tab's dot away (an edit brings it): the frame paints the dot's
// slot of that tab and nothing else of the strip, and what the window shows is
// the tab as a whole paint draws it. A new title paints the whole tab.
// A tab keeps the outline of its face between paints: narrowed by more tabs, it
// draws as a tab made at that width does.
TEST_F(TabStrip, ATabNarrowedByMoreTabsPaintsAsOneMadeAtItsWidth)
{
    // Five tabs are 220 px wide. The grab below paints the tab at that width, so an outline kept
    // from it would show when eight tabs narrow the tab to 150.
    make(props(5, QStringLiteral("tab-1")));
    QCoreApplication::processEvents();
    ASSERT_EQ(tab(1)->width(), 220);
    (void)tab(1)->grab();
    strip->setStripProps(props(8, QStringLiteral("tab-1")));
    KitClock::shared().advance(500);
    QCoreApplication::processEvents();
    ASSERT_EQ(tab(1)->width(), 150);
    const QImage narrowed = tab(1)->grab().toImage();

    // A second window of the same size and theme, so that its tab differs only in never having
    // been wider. It is a local and owns its strip, so both go at the end of the test.
    QWidget other;
    setContextValue(&other, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
    other.resize(1236, 80);
    auto* fresh = new UxTabStrip(props(8, QStringLiteral("tab-1")), &other);
    fresh->setGeometry(0, 0, 1236, UxTabStrip::kHeight);
    other.show();
    KitClock::shared().advance(500);
    QCoreApplication::processEvents();
    UxStripTab* made = fresh->tabOf(QStringLiteral("tab-1"));
    ASSERT_EQ(made->size(), tab(1)->size());
    EXPECT_EQ(narrowed, made->grab().toImage());
}

TEST_F(TabStrip, ADotComingOrGoingRepaintsItsSlotAloneAndANewTitleTheTab)
{
    auto p = props(3, QStringLiteral("tab-1"));
    make(p);
    QCoreApplication::processEvents();
    UxStripTab* t = tab(1);
    // What the window's backing store holds of the tab: the pixels the frames painted.
    const auto shown = [&] {
        // Delivers the pending paint first; otherwise the grab could still show the tab as it was
        // before the change. Both pictures are converted to RGB32, so that they compare in one
        // format without alpha.
        QCoreApplication::processEvents();
        const QPoint at = t->mapTo(&window, QPoint(0, 0));
        return window.screen()->grabWindow(window.winId(), at.x(), at.y(), t->width(), t->height()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The same part of the window drawn afresh, from the window down.
    const auto whole = [&] {
        return window.grab(QRect(t->mapTo(&window, QPoint(0, 0)), t->size())).toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (const bool unsaved : {true, false}) {
        SCOPED_TRACE(unsaved ? "the dot comes" : "the dot goes");
        // The logs are new in each pass, so they start empty, and they are in place before the
        // change so that they catch its paints.
        PaintLog face(t->surface());
        PaintLog neighbour(tab(2)->surface());
        PaintLog plus(strip->newButton());
        PaintLog under(strip);
        p.tabs[1].unsaved = unsaved;
        strip->setStripProps(p);
        const QImage painted = shown();
        // Without this, a tab that painted nothing at all would pass the loop below.
        ASSERT_FALSE(face.rects.empty());
        for (const QRect& r : face.rects)
            EXPECT_TRUE(t->slotRect().contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        EXPECT_TRUE(neighbour.rects.empty());
        EXPECT_TRUE(plus.rects.empty());
        // Here the slot is moved into the strip's coordinates. The strip may go unpainted;
        // whatever it does paint has to lie under the slot.
        for (const QRect& r : under.rects)
            EXPECT_TRUE(t->slotRect().translated(t->mapTo(strip, QPoint(0, 0))).contains(r));
        EXPECT_EQ(t->showsDot(), unsaved);
        // This comes after the checks on the logs, because drawing the window afresh sends paint
        // events too, and the logs would record them.
        EXPECT_EQ(painted, whole());
    }
    PaintLog face(t->surface());
    p.tabs[1].title = QStringLiteral("Renamed deck");
    strip->setStripProps(p);
    const QImage painted = shown();
    ASSERT_FALSE(face.rects.empty());
    // One paint that covers the whole surface is enough; further, smaller ones are allowed.
    EXPECT_TRUE(std::any_of(face.rects.begin(), face.rects.end(), [&](const QRect& r) { return r.contains(t->surface()->rect()); }));
    EXPECT_EQ(painted, whole());
}

} // namespace ux_tab_strip_test
