/*
 * Exercises a toast service that stacks message cards in one overlay entry and removes them by
 * countdown, by button or when there are too many. Tests show toasts, let the event queue settle,
 * and then look up cards by id, numbered from 0 in the order they were shown. Countdowns run on
 * the manual clock, so a few tenths of a second on either side of a deadline can be checked
 * without waiting. Others measure card positions, pointer targets and repainted regions in a real
 * window.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/tests/held_qt_pool.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QEnterEvent>
#include <QTest>

#include <stdexcept>

namespace ux_toast_test {

using namespace pellavo::ox;
using namespace pellavo::ux;
using namespace std::chrono_literals;

// The service is declared after the two windows and so is destroyed before them, while the window
// that holds its entry still exists.
class Toasts : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        KitClock::shared().setManual(true);
        for (auto* w : {&window, &other}) {
            setContextValue(w, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
            w->resize(800, 600);
            w->show();
            // A fatal failure in SetUp makes googletest skip the test body, so no test measures a
            // window that never appeared.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        }
    }
    void TearDown() override { KitClock::shared().setManual(false); }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // Moves the clock first and then lets the queue run, so a toast whose time is up has also left
    // the layout before the next check.
    static void advance(int64_t ms)
    {
        KitClock::shared().advance(ms);
        settle();
    }
    // Texts in the order the service keeps them, oldest first, so a comparison covers both which
    // toasts are left and their order.
    std::vector<QString> messages() const
    {
        std::vector<QString> out;
        for (const auto& t : service.toasts()) {
            out.push_back(t.message);
        }
        return out;
    }
    // The card's rectangle in its window's coordinates.
    static QRect inWindow(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }
    // Sends the event straight to the card without moving the real cursor, so hover does not
    // depend on where the pointer happens to be.
    static void pointerIn(QWidget* w)
    {
        QEnterEvent enter(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(w, &enter);
    }
    static void pointerOut(QWidget* w)
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
    }

    QWidget window;
    QWidget other;
    UxToastService service;
};

TEST_F(Toasts, TheNewestThreeStayNewestLowestAndFollowTheInsets)
{
    for (const char* text : {"one", "two", "three", "four"}) {
        // Four toasts get ids 0 to 3. Only three may stay, so "one" with id 0 is dropped, the
        // front of the list has id 1, and toastView(0) finds nothing.
        service.show(&window, UxToastKind::info, QString::fromLatin1(text));
    }
    settle();
    EXPECT_EQ(messages(), (std::vector<QString>{"two", "three", "four"}));
    EXPECT_EQ(service.toasts().front().id, 1);
    ASSERT_NE(service.entry(), nullptr);
    // All cards share one overlay entry; the host never sees the single toasts.
    EXPECT_EQ(OverlayHost::of(&window)->entries(), std::vector<QWidget*>{service.entry()});
    EXPECT_EQ(service.toastView(0), nullptr);

    UxToast* newest = service.toastView(3);
    UxToast* older = service.toastView(2);
    ASSERT_TRUE(newest && older);
    EXPECT_GT(inWindow(newest).top(), inWindow(older).bottom());
    // Top and bottom are both rows inside their cards, hence the - 1. If the upper card ended at
    // row 99 and the lower began at 108, the gap would be 8 rows.
    EXPECT_EQ(inWindow(newest).top() - inWindow(older).bottom() - 1, UxToastService::kSpacing);
    EXPECT_EQ(inWindow(newest).width(), 360);
    // Counts the free columns to the right of the card. In the 800 px window the last column is
    // 799, so a margin of 16 means the card ends at 783.
    EXPECT_EQ(window.width() - 1 - inWindow(newest).right(), 16);
    EXPECT_EQ(window.height() - 1 - inWindow(newest).bottom(), 16);

    service.setInsets(QMargins(0, 0, 20, 30));
    // Insets add to the fixed margin of 16: 30 below makes 46 and 20 at the right makes 36. No
    // settle() comes before this, so the entry must move within setInsets().
    EXPECT_EQ(window.height() - 1 - inWindow(newest).bottom(), 46);
    EXPECT_EQ(window.width() - 1 - inWindow(newest).right(), 36);
    // The distances are kept from the right and bottom edges, so they hold when the window gets
    // smaller.
    window.resize(700, 500);
    settle();
    EXPECT_EQ(window.height() - 1 - inWindow(newest).bottom(), 46);
    EXPECT_EQ(window.width() - 1 - inWindow(newest).right(), 36);
}

// The column's layer spans the cards and their shadows; only the cards take the
// pointer, and a click in the shadow bands above and below them reaches what lies
// below.
TEST_F(Toasts, OnlyTheCardsTakeThePointerAndTheShadowBandsAboveAndBelowAreTheWindows)
{
    service.show(&window, UxToastKind::info, QStringLiteral("one"));
    service.show(&window, UxToastKind::info, QStringLiteral("two"));
    settle();
    QWidget* layer = service.entry();
    UxToast* top = service.toastView(0);
    UxToast* lowest = service.toastView(1);
    ASSERT_TRUE(layer && top && lowest);
    // childAt() gives the innermost widget at the point, which may be a label inside a card, so
    // the loop climbs the parents until it meets the layer or runs out.
    const auto hitsLayer = [&](QPoint p) {
        for (QWidget* w = window.childAt(p); w; w = w->parentWidget()) {
            if (w == layer)
                return true;
        }
        return false;
    };
    const QRect band(layer->mapTo(&window, QPoint(0, 0)), layer->size());
    const struct {
        const char* name;
        QPoint at;
        bool layerTakesIt;
    } cases[] = {
        {"the top card's middle", inWindow(top).center(), true},
        {"the lowest card's middle", inWindow(lowest).center(), true},
        {"the band's top row, above the cards' shadows", QPoint(band.center().x(), band.top() + 1), false},
        {"the band's last row, below the cards' shadows", QPoint(band.center().x(), band.bottom() - 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes sure the point lies within the layer's rectangle. Otherwise a false answer could
        // just mean that the point missed the layer, not that the layer let it through.
        ASSERT_TRUE(band.contains(c.at));
        EXPECT_EQ(hitsLayer(c.at), c.layerTakesIt);
    }
}

// The column of cards over the window, painted while Qt's pool is held busy
// (as an export's drawing threads hold it): the cards and their shadows are
// painted on the interface thread, not handed to the pool and waited for.
TEST_F(Toasts, TheCardsAndTheirShadowsPaintWithoutWaitingForQtsPool)
{
    // The middle text is long enough to wrap, so cards of different heights and their shadows are
    // painted.
    for (const char* text : {"one", "two, a toast long enough to take a second line of the card", "three"}) {
        service.show(&window, UxToastKind::info, QString::fromLatin1(text));
    }
    settle();
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Created after settle() and right before render(), so the pool is busy for the painting
    // alone. A true result from end() would mean that something waited for it.
    pellavo::ox::testing::HeldQtPool held;
    window.render(&image);
    EXPECT_FALSE(held.end()) << "the toasts' painting waited for Qt's pool";
    // The shadow darkens the row just below the lowest card, against the same
    // row at the window's far side.
    const QRect lowest = inWindow(service.toastView(2));
    // The cards are 360 px wide and 16 px from the right edge, so in an 800 px window they start
    // at x = 424. Column 10 is far outside any shadow and gives the plain background for the same
    // row.
    EXPECT_LT(image.pixelColor(lowest.center().x(), lowest.bottom() + 3).lightness(),
              image.pixelColor(10, lowest.bottom() + 3).lightness());
}

// Collects what a widget repaints.
class PaintWatch : public QObject {
public:
    // No removal is needed later: Qt drops an event filter when the filter object is destroyed.
    explicit PaintWatch(QWidget* w) { w->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Adds up the regions of all paint events, so it does not matter whether the repaint comes
        // in one piece or several. Returning false lets the widget still paint itself.
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

TEST_F(Toasts, CardsMovingWithinTheSameColumnRedrawTheirShadows)
{
    // One line, two, two: then a new one-line toast pushes the first out, and the
    // column keeps its size while the cards under it move.
    for (const char* text : {"one", "two\nlines", "three\nlines"}) {
        service.show(&window, UxToastKind::info, QString::fromLatin1(text));
    }
    settle();
    QWidget* entry = service.entry();
    ASSERT_NE(entry, nullptr);
    const QRect before = entry->geometry();
    const int firstHeight = service.toastView(0)->height();
    // Makes sure the case is a real one. The columns hold 1 + 2 + 2 lines before and 2 + 2 + 1
    // after, the same total, but the cards that stay have to move up by one short card.
    ASSERT_LT(firstHeight, service.toastView(1)->height());
    // Installed only once the first three cards have settled, so their initial painting does not
    // count.
    PaintWatch watch(entry);
    service.show(&window, UxToastKind::info, QStringLiteral("four"));
    settle();
    // A changed size would repaint the whole entry anyway and the check below would prove nothing,
    // so the test stops here in that case.
    ASSERT_EQ(entry->geometry(), before);
    ASSERT_EQ(messages(), (std::vector<QString>{"two\nlines", "three\nlines", "four"}));
    // The shadow around each card reaches into the margin beside it: that is drawn anew.
    for (const auto& t : service.toasts()) {
        const QRect card = service.toastView(t.id)->geometry();
        // The strip from the entry's left edge to the card, as high as the card. Both the card's
        // geometry and the recorded regions are in the entry's coordinates, so they can be
        // subtracted directly.
        const QRect beside(0, card.top(), card.left(), card.height());
        // Nothing may be left over: a strip that was repainted only in part fails as well.
        EXPECT_TRUE((QRegion(beside) - watch.painted).isEmpty()) << t.message.toStdString();
    }
}

TEST_F(Toasts, HoverStopsTheCountdownAndLeavingRestartsItWhole)
{
    service.show(&window, UxToastKind::info, QStringLiteral("saved"), {.duration = 5s});
    // A duration of zero means no countdown, so this toast stays until it is closed by hand. It is
    // still there after another 60 s further down.
    service.show(&window, UxToastKind::info, QStringLiteral("sticky"), {.duration = 0s});
    settle();
    UxToast* toast = service.toastView(0);
    ASSERT_NE(toast, nullptr);
    advance(4000);
    pointerIn(toast);
    EXPECT_FALSE(toast->isCounting());
    advance(6000);  // 10 s: still there, hovered
    EXPECT_EQ(messages(), (std::vector<QString>{"saved", "sticky"}));
    // The pointer leaves at 10 s and the full 5 s start again, although 4 s had run before the
    // hover. The toast is therefore still there at 14.9 s and gone at 15.1 s.
    pointerOut(toast);
    advance(4900);
    EXPECT_EQ(messages().size(), 2u);
    advance(200);  // 15.1 s
    EXPECT_EQ(messages(), std::vector<QString>{"sticky"});

    advance(60000);
    EXPECT_EQ(messages(), std::vector<QString>{"sticky"});
    UxToast* sticky = service.toastView(1);
    ASSERT_NE(sticky, nullptr);
    QTest::mouseClick(sticky->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(service.toasts().empty());
    // When the last toast goes, the entry is taken out of the overlay host too, so no empty layer
    // stays over the window.
    EXPECT_EQ(service.entry(), nullptr);
    EXPECT_TRUE(OverlayHost::of(&window)->entries().empty());

    service.show(&window, UxToastKind::info, QStringLiteral("again"));
    settle();
    EXPECT_EQ(OverlayHost::of(&window)->entries().size(), 1u);
    // The next toast gets a new entry, while ids go on counting: the two before had 0 and 1, so
    // this one is 2.
    EXPECT_EQ(service.toastView(2)->parentWidget(), service.entry());
}

// Something covering the window (a show) withholds the toasts: a card on
// screen then stops counting and goes on with the time it had left once seen
// again; one queued meanwhile starts its whole countdown when first seen.
TEST_F(Toasts, AWithheldToastPausesItsCountdownUntilItShowsAgain)
{
    service.show(&window, UxToastKind::info, QStringLiteral("saved"), {.duration = 5s});
    settle();
    UxToast* toast = service.toastView(0);
    ASSERT_NE(toast, nullptr);
    // Uses up 2 of the 5 s, so 3 s are left when the toasts are withheld.
    advance(2000);
    service.setWithheld(true);
    service.show(&window, UxToastKind::info, QStringLiteral("later"), {.duration = 5s});
    settle();
    EXPECT_FALSE(toast->isVisible());
    // Hidden is not removed: the card still exists and only its countdown stands still, so 60 s of
    // clock time change nothing.
    EXPECT_FALSE(toast->isCounting());
    advance(60000);
    EXPECT_EQ(messages(), (std::vector<QString>{"saved", "later"}));

    service.setWithheld(false);
    settle();
    EXPECT_TRUE(toast->isVisible());
    EXPECT_TRUE(toast->isCounting());
    // Unlike a hover, which restarts the countdown, withholding keeps the rest. "saved" has 3 s
    // left, so it is there at 2.9 s and gone at 3.1 s.
    advance(2900);
    EXPECT_EQ(messages(), (std::vector<QString>{"saved", "later"}));
    advance(200); // 3.1 s after the show ended: the 3 s it had left are up
    EXPECT_EQ(messages(), std::vector<QString>{"later"});
    // "later" was queued while hidden and counts its whole 5 s from the moment it is first seen,
    // so it is still there at 4.8 s.
    advance(1700);
    EXPECT_EQ(messages(), std::vector<QString>{"later"});
    advance(300); // 5.1 s after it was first seen
    EXPECT_TRUE(messages().empty());
}

TEST_F(Toasts, ContentFollowsKindUndoAndLength)
{
    int undone = 0;
    // Ten lines of text, of which the card shows at most six. Three toasts are also the limit, so
    // none of them is pushed out.
    service.show(&window, UxToastKind::error, QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj"),
                 {.onUndo = [&] { ++undone; }});
    service.show(&window, UxToastKind::success, QStringLiteral("plain"));
    service.show(&window, UxToastKind::info, QStringLiteral("named"), {.onUndo = [] {}, .undoLabel = QStringLiteral("Restore")});
    settle();
    UxToast* error = service.toastView(0);
    UxToast* plain = service.toastView(1);
    UxToast* named = service.toastView(2);
    ASSERT_TRUE(error && plain && named);
    EXPECT_EQ(error->iconWidget()->icon(), OxIcons::warning);
    EXPECT_EQ(plain->iconWidget()->icon(), OxIcons::success);
    EXPECT_EQ(named->iconWidget()->icon(), OxIcons::info);
    EXPECT_EQ(error->messageWidget()->linesAt(300).size(), 6);
    ASSERT_NE(error->undoButton(), nullptr);
    // Without a label of its own the button reads "Undo". Whether there is a button at all depends
    // on the callback: the toast without onUndo has none.
    EXPECT_EQ(error->undoButton()->buttonProps().label, QStringLiteral("Undo"));
    EXPECT_EQ(error->undoButton()->buttonProps().kind, UxButtonKind::text);
    EXPECT_EQ(plain->undoButton(), nullptr);
    ASSERT_NE(named->undoButton(), nullptr);
    EXPECT_EQ(named->undoButton()->buttonProps().label, QStringLiteral("Restore"));
    // Six lines fit the card; the error card is taller than the one-line ones.
    EXPECT_GT(error->height(), plain->height());

    QTest::mouseClick(error->undoButton(), Qt::LeftButton);
    settle();
    // The click runs the callback once and also removes its toast, while the other two stay.
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(messages(), (std::vector<QString>{"plain", "named"}));
}

TEST_F(Toasts, AThrowingUndoIsReportedAndTheToastStillGoes)
{
    service.show(&window, UxToastKind::info, QStringLiteral("moved"),
                 {.onUndo = [] { throw std::runtime_error("no undo"); }});
    settle();
    UxToast* toast = service.toastView(0);
    ASSERT_NE(toast, nullptr);
    // The toast has to catch the owner's exception itself, since it would otherwise pass through
    // Qt's event handling. The removal must not depend on the callback's success, so the list and
    // the entry are empty afterwards.
    EXPECT_NO_THROW(QTest::mouseClick(toast->undoButton(), Qt::LeftButton));
    settle();
    EXPECT_TRUE(service.toasts().empty());
    EXPECT_EQ(service.entry(), nullptr);
}

TEST_F(Toasts, AToastFromAnotherWindowMovesTheEntryThere)
{
    service.show(&window, UxToastKind::info, QStringLiteral("here"));
    settle();
    service.show(&other, UxToastKind::info, QStringLiteral("there"));
    settle();
    // There is one entry for all windows and it follows the latest show(), so the first window's
    // host is left with nothing.
    EXPECT_TRUE(OverlayHost::of(&window)->entries().empty());
    ASSERT_EQ(OverlayHost::of(&other)->entries().size(), 1u);
    EXPECT_EQ(service.entry()->window(), &other);
    // Both toasts keep going, now in the other window.
    EXPECT_EQ(messages(), (std::vector<QString>{"here", "there"}));
    // The card is looked up again by id after the move, so the test does not depend on the old
    // widget being kept.
    ASSERT_NE(service.toastView(0), nullptr);
    EXPECT_EQ(service.toastView(0)->window(), &other);
}

} // namespace ux_toast_test
