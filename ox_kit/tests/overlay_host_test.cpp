#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/kit_test_app.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace overlay_host_test {

using namespace pellavo::ox;

// A little dialog body: two fields.
QWidget* body()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QLineEdit);
    w->resize(160, 80);
    return w;
}

class Routes : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        pellavo::ox::testing::kitTestApp();
        KitClock::shared().setManual(true);
        window.resize(400, 300);
        button = new QPushButton(QStringLiteral("Open"), &window);
        window.show();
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
    EXPECT_EQ(route->geometry(), window.rect());
    EXPECT_TRUE(content->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(route->fade(), 0.0);
    KitClock::shared().advance(150);
    EXPECT_EQ(route->fade(), 1.0);

    // Tab stays inside the route.
    QWidget* first = QApplication::focusWidget();
    QTest::keyClick(first, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first);

    route->pop(QVariant(42));
    drain();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value().toInt(), 42);
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(host->current(), nullptr);
    QPointer<OverlayRoute> fading(route);
    KitClock::shared().advance(150);
    drain();
    EXPECT_TRUE(fading.isNull());
}

TEST_F(Routes, EscapeAsksMaybePopWhichWillPopMayRefuse)
{
    bool allow = false;
    OverlayRoute::Props props;
    props.willPop = [&] { return allow; };
    auto* route = new OverlayRoute(body(), props);
    auto future = host->push(route);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(host->current(), route);
    EXPECT_FALSE(future.isDone());
    EXPECT_FALSE(route->maybePop(QVariant(1)));
    allow = true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(host->current(), nullptr);
    ASSERT_TRUE(future.isDone());
    EXPECT_FALSE(future.value()->has_value());
    // Fading out, it is popped already: asked again it says no and answers nothing new.
    ASSERT_TRUE(route->isClosing());
    EXPECT_FALSE(route->maybePop(QVariant(2)));
    EXPECT_FALSE(future.value()->has_value());
}

TEST_F(Routes, ScrimClicksDismissOnlyDismissibleRoutes)
{
    OverlayRoute::Props fixed;
    fixed.dismissible = false;
    auto* stuck = new OverlayRoute(body(), fixed);
    host->push(stuck);
    QTest::mouseClick(stuck, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(host->current(), stuck);
    OverlayRoute::Props popup;
    popup.kind = OverlayRoute::Kind::popup;
    auto* menu = new OverlayRoute(body(), popup);
    auto future = host->push(menu);
    QTest::mouseClick(menu->content(), Qt::LeftButton, {}, QPoint(5, 5));  // inside: stays
    EXPECT_EQ(host->current(), menu);
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(host->current(), stuck);
    EXPECT_TRUE(future.isDone());
}

TEST_F(Routes, ARouteRemovedUnderAnotherHandsOnItsFocusReturn)
{
    auto* lower = new OverlayRoute(body(), {});
    auto lowerResult = host->push(lower);
    QWidget* lowerField = QApplication::focusWidget();
    ASSERT_TRUE(lower->isAncestorOf(lowerField));
    auto* upper = new OverlayRoute(body(), {});
    host->push(upper);
    ASSERT_TRUE(upper->isAncestorOf(QApplication::focusWidget()));

    lower->remove();
    EXPECT_TRUE(lowerResult.isDone());
    EXPECT_EQ(host->current(), upper);
    EXPECT_EQ(host->routes().size(), 1u);
    EXPECT_TRUE(upper->isAncestorOf(QApplication::focusWidget()));
    drain();
    upper->pop();
    EXPECT_EQ(QApplication::focusWidget(), button);
}

TEST_F(Routes, TypedPushesAnswerTheirTypeNothingOrAMistypedFailure)
{
    // A value of the type, no value, and a value of another type, in turn.
    struct Case {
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
            EXPECT_THROW(std::rethrow_exception(answer.error()), RouteResultMistyped);
        } else {
            EXPECT_EQ(*answer.value(), c.expected);
        }
        KitClock::shared().advance(150);
    }
}

} // namespace overlay_host_test
