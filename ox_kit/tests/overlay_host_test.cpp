/*
 * Drives `OverlayHost` and its routes in a real, active window and checks geometry, stacking,
 * focus, fades, results and lifetime. A test pushes an `OverlayRoute`, which takes in a content
 * widget and the focus, then closes it by a key, a click or a call. The answer and the focus
 * return come with the closing, while the route itself lives on until its fade ends. The shared
 * `KitClock` is set by hand, so a fade moves only when a test advances it, and deletions show only
 * after `drain()`.
 */
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/kit_test_app.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace overlay_host_test {

using namespace pellavo::ox;

// A little dialog body: two fields.
QWidget* body()
{
    // Made without a parent: the route takes it in as a descendant, so it goes when the route is
    // deleted. The two fields give a pushed route something to focus and Tab somewhere to go.
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QLineEdit);
    w->resize(160, 80);
    return w;
}

// Gives each test a shown 400 by 300 window whose button has the focus. That button is where the
// focus should be again once the routes are closed.
class Routes : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        pellavo::ox::testing::kitTestApp();
        // The clock is shared by the whole process, so `TearDown` has to set it running again, or
        // later tests would find their animations standing still.
        KitClock::shared().setManual(true);
        window.resize(400, 300);
        button = new QPushButton(QStringLiteral("Open"), &window);
        window.show();
        // `QApplication::focusWidget()` is null while none of the application's windows is active,
        // so without this wait the focus checks would fail by chance.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        button->setFocus();
        host = OverlayHost::of(&window);
    }
    void TearDown() override { KitClock::shared().setManual(false); }
    static void drain()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        // `processEvents()` does not deliver deferred deletions when called outside a running
        // event loop, so they are sent explicitly. Without this line, checks that a closed route
        // is gone would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget window;
    QPushButton* button = nullptr;
    OverlayHost* host = nullptr;
};

TEST_F(Routes, PushAnswersTheResultAndGivesFocusBack)
{
    auto* content = body();
    auto* route = new OverlayRoute(content, {});
    std::optional<RouteResult> result;
    host->push(route).then(&window, [&](const RouteResult& r) { result = r; });
    // The route covers the window as soon as `push` returns, before any event is processed.
    EXPECT_EQ(route->geometry(), window.rect());
    EXPECT_TRUE(content->isAncestorOf(QApplication::focusWidget()));
    // The clock has not moved since the push, so the fade is still at its start; 150 ms takes it
    // to its end.
    EXPECT_EQ(route->fade(), 0.0);
    KitClock::shared().advance(150);
    EXPECT_EQ(route->fade(), 1.0);

    // Tab stays inside the route.
    QWidget* first = QApplication::focusWidget();
    // With two fields, the first Tab goes to the second field and the next one wraps round to the
    // first. Without the wrap the focus would reach the button under the route.
    QTest::keyClick(first, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first);

    route->pop(QVariant(42));
    drain();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value().toInt(), 42);
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(host->current(), nullptr);
    // The route has answered and is no longer current, but it still exists because its fade has
    // not moved. The pointer must be taken now, as the next advance and drain delete the route.
    QPointer<OverlayRoute> fading(route);
    KitClock::shared().advance(150);
    drain();
    EXPECT_TRUE(fading.isNull());
}

// A route opened while another window has the keys has no focus of this
// window to give back: closed after its window came forward, it lets the
// focus go rather than leave it in its own fields as they hide, and the other
// window keeps its own.
TEST_F(Routes, ARouteOpenedWhileAnotherWindowHasTheKeysLeavesNoFocusInItselfWhenClosed)
{
    // Declared in the test, after the fixture's window, so it is gone before `TearDown` runs.
    QWidget other;
    auto* field = new QLineEdit(&other);
    other.move(420, 0);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);

    auto* route = new OverlayRoute(body(), {});
    host->push(route);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(route->isAncestorOf(QApplication::focusWidget()));
    // Guarded, so that the check below holds whether or not closing deletes the route.
    const QPointer<OverlayRoute> closed(route);
    route->pop();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_FALSE(closed && focus && closed->isAncestorOf(focus))
        << "the keys stay in the closed route's hidden fields";
    // A window remembers its own focus widget while inactive, so this can be asked although the
    // other window no longer has the keys.
    EXPECT_EQ(other.focusWidget(), field);
    KitClock::shared().advance(150);
    drain();
}

// A modal route's content comes in and goes out with its scrim: halfway
// through either fade it is half seen over the half-darkened window, and
// whole once the fade is in.
TEST_F(Routes, AModalRoutesContentFadesInAndOutWithItsScrim)
{
    auto* content = new QWidget;
    // An opaque fill of one known colour lets the expected blend be worked out exactly.
    content->setAutoFillBackground(true);
    content->setPalette(QPalette(QColor(250, 200, 20)));
    content->setFixedSize(160, 80);
    auto* route = new OverlayRoute(content, {});
    host->push(route);
    const auto seen = [&](const char* when) {
        SCOPED_TRACE(when);
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        window.render(&image);
        // This point, 5 pixels in from the bottom right corner, lies outside the centred content,
        // so it shows the window under the scrim alone: the very backdrop the content is blended
        // over.
        const QColor beside = image.pixelColor(window.width() - 5, window.height() - 5); // clear of the button
        // The content's geometry is relative to the route, which covers the window from its
        // origin, so the same coordinates serve for the image.
        const QColor inside = image.pixelColor(content->geometry().center());
        const double f = route->fade();
        const QColor own = content->palette().window().color();
        // Plain blending by the fade: with 100 beneath, 250 of its own and a fade of 0.5, the
        // result is 100 × 0.5 + 250 × 0.5 = 175. The tolerance of 3 leaves room for rounding.
        const auto mix = [&](int under, int over) { return under * (1 - f) + over * f; };
        EXPECT_NEAR(inside.red(), mix(beside.red(), own.red()), 3) << "the content is not seen at its fade " << f;
        EXPECT_NEAR(inside.green(), mix(beside.green(), own.green()), 3) << "the content is not seen at its fade " << f;
        EXPECT_NEAR(inside.blue(), mix(beside.blue(), own.blue()), 3) << "the content is not seen at its fade " << f;
        return f;
    };
    KitClock::shared().advance(75);
    const double in = seen("fading in");
    // Half the time need not mean half the fade, so a wide band is accepted. It only has to be
    // clearly between the two ends, or the blend check would prove little.
    EXPECT_GT(in, 0.2);
    EXPECT_LT(in, 0.8);
    KitClock::shared().advance(75);
    EXPECT_EQ(seen("in"), 1.0);
    route->pop();
    KitClock::shared().advance(75);
    const double out = seen("fading out");
    EXPECT_GT(out, 0.2);
    EXPECT_LT(out, 0.8);
    KitClock::shared().advance(75);
    drain();
}

// The route covers its window as the window is resized, its content stands centred
// at its size (or where `place` puts it), and it stays above what the window adds.
TEST_F(Routes, ARouteCoversItsWindowCentresItsContentAndStaysAboveLaterWidgets)
{
    auto* content = body();
    auto* route = new OverlayRoute(content, {});
    host->push(route);
    KitClock::shared().advance(150);
    const QSize size = content->sizeHint();
    // The content takes its size hint, not the 160 by 80 that `body()` resized it to.
    EXPECT_EQ(content->geometry(), QRect(QPoint((400 - size.width()) / 2, (300 - size.height()) / 2), size));
    window.resize(600, 500);
    drain();
    EXPECT_EQ(route->geometry(), QRect(0, 0, 600, 500));
    EXPECT_EQ(content->geometry().center(), QRect(0, 0, 600, 500).center());
    // Qt puts a new child on top of its siblings, so the host has to bring the route up again. The
    // drain below gives it the events to do so.
    auto* later = new QWidget(&window);
    later->setGeometry(0, 0, 600, 500);
    later->show();
    drain();
    EXPECT_NE(window.childAt(300, 250), later) << "a widget added later came up over the route";
    EXPECT_TRUE(route->isAncestorOf(window.childAt(5, 5)) || window.childAt(5, 5) == route);

    auto* corner = new QWidget;
    OverlayRoute::Props props;
    props.kind = OverlayRoute::Kind::modal;
    // `QRect::right()` is the last column inside, one less than x plus width. In a 600 wide window
    // it is 599, so the box starts at 599 − 49 = 550 and its 50 columns end flush with the edge.
    // At 500 wide it starts at 499 − 49 = 450, which shows that `place` is asked again after a
    // resize.
    props.place = [](const QRect& area, const QWidget&) { return QRect(area.right() - 49, 10, 50, 20); };
    auto* placed = new OverlayRoute(corner, props);
    host->push(placed);
    EXPECT_EQ(corner->geometry(), QRect(550, 10, 50, 20));
    window.resize(500, 400);
    drain();
    EXPECT_EQ(corner->geometry(), QRect(450, 10, 50, 20));
    EXPECT_EQ(host->current(), placed);
    placed->pop();
    route->pop();
    drain();
}

// A content that asks for less room than it needs at least gets what it
// needs, as long as the window has it.
TEST_F(Routes, ARoutesContentIsNeverLaidOutBelowItsMinimumWhileTheWindowHasRoom)
{
    // The hint is smaller than the minimum in both directions, so the geometry tells which of the
    // two the route went by.
    struct Compact : QWidget {
        QSize sizeHint() const override { return {120, 40}; }
        QSize minimumSizeHint() const override { return {180, 70}; }
    };
    auto* content = new Compact;
    auto* route = new OverlayRoute(content, {});
    host->push(route);
    KitClock::shared().advance(150);
    // Centred at its minimum size: (400 − 180) / 2 = 110 and (300 − 70) / 2 = 115.
    EXPECT_EQ(content->geometry(), QRect(110, 115, 180, 70)) << "the content was squeezed below its minimum";
    window.resize(150, 60);
    drain();
    EXPECT_EQ(content->geometry(), QRect(0, 0, 150, 60)) << "a window too small for it is filled";
    route->pop();
    drain();
}

// Shift+Tab goes round the route's fields backwards and never leaves it.
TEST_F(Routes, BacktabGoesRoundTheRoutesFieldsTheOtherWay)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    QLineEdit* fields[3] = {new QLineEdit, new QLineEdit, new QLineEdit};
    for (auto* f : fields)
        layout->addWidget(f);
    // Last in the layout, the hidden field stands just where both directions wrap round, so a
    // route that failed to skip it would stop there. Hidden explicitly, it stays so when the
    // content is shown.
    auto* hidden = new QLineEdit;
    layout->addWidget(hidden);
    hidden->hide();
    auto* route = new OverlayRoute(content, {});
    host->push(route);
    ASSERT_EQ(QApplication::focusWidget(), fields[0]);
    QTest::keyClick(fields[0], Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), fields[2]) << "back from the first goes to the last";
    QTest::keyClick(fields[2], Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), fields[1]);
    // Forward again from the middle field: to the last, then past the hidden one to the first.
    QTest::keyClick(fields[1], Qt::Key_Tab);
    QTest::keyClick(fields[2], Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), fields[0]) << "a hidden field is no stop";
    route->pop();
    drain();
}

TEST_F(Routes, EscapeAsksMaybePopWhichWillPopMayRefuse)
{
    bool allow = false;
    OverlayRoute::Props props;
    // The callback reads `allow` by reference, so the test can change the answer between two key
    // presses on the same route.
    props.willPop = [&] { return allow; };
    auto* route = new OverlayRoute(body(), props);
    auto future = host->push(route);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(host->current(), route);
    EXPECT_FALSE(future.isDone());
    // A refusal is reported to the caller, and the value offered with it is dropped: the future
    // stays open.
    EXPECT_FALSE(route->maybePop(QVariant(1)));
    allow = true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(host->current(), nullptr);
    ASSERT_TRUE(future.isDone());
    // Two levels: the future is done, and the result in it is empty, which is how a route closed
    // without a value answers.
    EXPECT_FALSE(future.value()->has_value());
    // Fading out, it is popped already: asked again it says no and answers nothing new.
    ASSERT_TRUE(route->isClosing());
    // The route pointer is still good because the clock has not moved since the route was popped.
    EXPECT_FALSE(route->maybePop(QVariant(2)));
    EXPECT_FALSE(future.value()->has_value());
}

TEST_F(Routes, ScrimClicksDismissOnlyDismissibleRoutes)
{
    OverlayRoute::Props fixed;
    fixed.dismissible = false;
    auto* stuck = new OverlayRoute(body(), fixed);
    host->push(stuck);
    // Near the corner, well away from the centred content, so the click lands on the scrim.
    QTest::mouseClick(stuck, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(host->current(), stuck);
    OverlayRoute::Props popup;
    popup.kind = OverlayRoute::Kind::popup;
    auto* menu = new OverlayRoute(body(), popup);
    auto future = host->push(menu);
    // The position is relative to the content here, so the same numbers mean a point inside it.
    // Such a click must not count as one on the scrim.
    QTest::mouseClick(menu->content(), Qt::LeftButton, {}, QPoint(5, 5));  // inside: stays
    EXPECT_EQ(host->current(), menu);
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(5, 5));
    // One click closes one route: the popup goes, and the route beneath becomes current again.
    EXPECT_EQ(host->current(), stuck);
    EXPECT_TRUE(future.isDone());
}

TEST_F(Routes, ARouteRemovedUnderAnotherGoesAtOnceAndHandsOnItsFocusReturn)
{
    // The lower route takes the focus from the button, then the upper one takes it from the lower
    // route's field. Once the lower route is gone, that field can no longer get the focus back, so
    // the upper route has to take over the button as its place of return.
    auto* lower = new OverlayRoute(body(), {});
    auto lowerResult = host->push(lower);
    QWidget* lowerField = QApplication::focusWidget();
    ASSERT_TRUE(lower->isAncestorOf(lowerField));
    auto* upper = new OverlayRoute(body(), {});
    host->push(upper);
    ASSERT_TRUE(upper->isAncestorOf(QApplication::focusWidget()));

    const QPointer<OverlayRoute> removed(lower);
    lower->remove();
    // Removal also answers the future, so whoever waits on the route is not left hanging.
    EXPECT_TRUE(lowerResult.isDone());
    EXPECT_FALSE(lower->isVisible()) << "a removed route fades out instead of going at once";
    EXPECT_EQ(host->current(), upper);
    EXPECT_EQ(host->routes().size(), 1u);
    EXPECT_TRUE(upper->isAncestorOf(QApplication::focusWidget()));
    drain();
    // The clock was not advanced since the removal, so the deletion cannot have come from the end
    // of a fade.
    EXPECT_TRUE(removed.isNull()) << "a removed route waits for the clock";
    upper->pop();
    EXPECT_EQ(QApplication::focusWidget(), button);
}

// A plain entry (a combo box's list, a toast) is shown over the window's
// content at its own place, under a later route, and goes from the screen at
// once when removed, even while its own click is being handled.
TEST_F(Routes, AnEntryStaysOverTheContentUnderLaterRoutesAndGoesAtOnceWhenRemoved)
{
    // It has no parent and already has its geometry when handed over; the host shows it at that
    // place in the window.
    auto* entry = new QLabel(QStringLiteral("list"));
    entry->setGeometry(10, 10, 100, 30);
    const QPointer<QWidget> alive(entry);
    host->insertEntry(entry);
    EXPECT_EQ(window.childAt(20, 20), entry);
    // Covers the whole window, so it would hide the entry if the host did not keep entries on top.
    auto* later = new QWidget(&window);
    later->setGeometry(0, 0, 400, 300);
    later->show();
    drain();
    EXPECT_EQ(window.childAt(20, 20), entry) << "a widget the window added later came up over the entry";

    auto* route = new OverlayRoute(body(), {});
    host->push(route);
    KitClock::shared().advance(150);
    // The route covers the whole window, so this point now belongs to the route or to something
    // inside it.
    QWidget* atEntry = window.childAt(20, 20);
    EXPECT_TRUE(atEntry == route || route->isAncestorOf(atEntry)) << "the entry came up over a later route";
    // A route is no entry: it leaves only by its own pop.
    host->removeEntry(route);
    EXPECT_EQ(host->current(), route);
    route->pop();
    KitClock::shared().advance(150);
    drain();

    // Not the host's: left alone.
    auto* stranger = new QLabel(QStringLiteral("other"), &window);
    stranger->show();
    host->removeEntry(stranger);
    drain();
    EXPECT_TRUE(stranger->isVisibleTo(&window)) << "a widget that is no entry was taken away";

    host->removeEntry(entry);
    // The entry is hidden within the call and deleted only later by the event loop, so a handler
    // still running on the entry can finish with its object intact.
    EXPECT_FALSE(entry->isVisible()) << "a removed entry stays on the screen until the event loop runs";
    EXPECT_NE(window.childAt(20, 20), entry);
    EXPECT_TRUE(alive) << "an entry is deleted inside the call that removes it";
    drain();
    EXPECT_TRUE(alive.isNull()) << "a removed entry is never deleted";
}

TEST_F(Routes, TypedPushesAnswerTheirTypeNothingOrAMistypedFailure)
{
    // A value of the type, no value, and a value of another type, in turn.
    struct Case {
        // Each case closes its route in its own way. `expected` counts only when `fails` is false.
        std::function<void(OverlayRoute*)> pop;
        std::optional<int> expected;
        bool fails;
    };
    const Case cases[] = {
        {[](OverlayRoute* r) { r->popWith(7); }, 7, false},
        {[](OverlayRoute* r) { r->maybePop(); }, std::nullopt, false},
        {[](OverlayRoute* r) { r->popWith(QStringLiteral("7")); }, std::nullopt, true},
    };
    for (const auto& c : cases) {
        auto* route = new OverlayRoute(body(), {});
        auto answer = host->pushFor<int>(route);
        c.pop(route);
        drain();
        ASSERT_TRUE(answer.isDone());
        EXPECT_EQ(answer.isFailed(), c.fails);
        if (c.fails) {
            // The text "7" could be converted to the number 7, yet the answer is a failure: the
            // type must match, and no conversion is tried.
            EXPECT_THROW(std::rethrow_exception(answer.error()), RouteResultMistyped);
        } else {
            // The value is itself an optional, so an empty one means the route closed without a
            // value, which is distinct from a failure.
            EXPECT_EQ(*answer.value(), c.expected);
        }
        // Ends this route's fade before the next case pushes its own.
        KitClock::shared().advance(150);
    }
}

} // namespace overlay_host_test
