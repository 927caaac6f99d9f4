/*
 * Checks when a slide moves on by itself, mostly against a clock that the tests advance by hand.
 * The fixture's start() builds a deck, a controller and an AutoAdvanceDriver; commands go to the
 * controller, and due() on the driver tells when it will act. Once that time is reached, the
 * driver calls back and the callback applies Cmd::next. One test uses a real clock and a timer
 * instead, and the last one checks the function that picks each slide change's transition.
 */
#include "engine/stage/auto_advance.h"

#include "engine/stage/presentation_controller.h"

#include "show_deck.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace auto_advance_test {

using namespace show_deck;
using namespace pellavo::engine;
using namespace std::chrono_literals;
using std::chrono::microseconds;
using Cmd = PresentationCommand;

DeckTransition timed(const char* type, int durationMs, std::optional<int> advanceAfterMs)
{
    DeckTransition t = stage_fixture::transition(type, std::nullopt, durationMs);
    t.advanceAfterMs = advanceAfterMs;
    return t;
}

// Holds a deck, its controller and the driver. The driver works on the controller, so it is
// declared last and destroyed first.
struct AutoAdvanceTest : ::testing::Test {
    void start(const std::vector<SlideSpec>& slides, bool timers = false)
    {
        // A test may call start() twice: the old driver goes before the controller it refers to is
        // replaced.
        driver.reset();
        presentation = deck(slides);
        controller.emplace(presentation, show.clock, show.steps, PresentationStart{}, &SlideTransitions::pick);
        // With timers off, time passes for the driver when a test advances show.clock.
        driver.emplace(*controller, show.clock, show.steps, [this] { controller->apply(Cmd::next); }, timers);
        driver->start();
    }
    const PresentationState& state() const { return controller->state(); }

    Show show;
    Presentation presentation;
    std::optional<PresentationController> controller;
    std::optional<AutoAdvanceDriver> driver;
};

TEST_F(AutoAdvanceTest, CountsFromTheEndOfTheTransition)
{
    start({{}, {.transition = timed("push", 1000, 3000)}, {}});
    EXPECT_FALSE(driver->due()); // s1 has no advance time
    const microseconds t = show.clock.now();
    controller->apply(Cmd::next);
    // 1000 ms of push, then the 3000 ms wait.
    EXPECT_EQ(driver->due(), t + 4000ms);
    show.clock.advance(3999ms);
    EXPECT_EQ(state().index, 1);
    show.clock.advance(1ms);
    EXPECT_EQ(state().index, 2);
    EXPECT_FALSE(driver->due());
}

TEST_F(AutoAdvanceTest, WaitsForEveryClickAndItsAnimations)
{
    start({{.clicks = 2, .transition = timed("fade", 500, 1000)}, {}});
    const microseconds entered = show.clock.now();
    EXPECT_FALSE(driver->due());
    controller->apply(Cmd::next);
    EXPECT_FALSE(driver->due()); // a click is still to be taken
    show.clock.advance(3s);
    EXPECT_EQ(state().index, 0);
    // This click comes 3 s after entering and starts a 1000 ms animation, so the slide is due at
    // entered + 4 s, not at the entered + 1.5 s that its transition and advance time add up to.
    controller->apply(Cmd::next);
    // The advance time ran out long ago; the second fade's end decides.
    EXPECT_EQ(driver->due(), show.clock.now() + 1000ms);
    EXPECT_GT(*driver->due(), entered + 1500ms);
    show.clock.advance(1s);
    EXPECT_EQ(state().index, 1);
}

TEST_F(AutoAdvanceTest, AnAdvanceTimeIsAtMostADay)
{
    // 100,000,000 ms is almost 28 hours, so it is cut to kMaxAdvanceMs.
    start({{.transition = timed("none", 0, 100'000'000)}, {}});
    EXPECT_EQ(driver->due(), show.clock.now() + std::chrono::milliseconds(AutoAdvanceDriver::kMaxAdvanceMs));
    start({{.transition = timed("none", 0, -5)}, {}});
    EXPECT_EQ(state().index, 1); // due at once: moved on when the driver started
    EXPECT_FALSE(driver->due());
}

TEST_F(AutoAdvanceTest, CurtainsAndTypedNumbersSuspendIt)
{
    start({{.transition = timed("none", 0, 2000)}, {}, {}});
    // 1500 of the 2000 ms are used up here, yet lifting the curtain waits the full 2000 again, not
    // the remaining 500.
    show.clock.advance(1500ms);
    controller->apply(Cmd::black);
    EXPECT_FALSE(driver->due());
    show.clock.advance(5s);
    EXPECT_EQ(state().index, 0);
    controller->apply(Cmd::black); // lifting restarts the count now
    EXPECT_EQ(driver->due(), show.clock.now() + 2000ms);

    // A number being typed holds the slide until it is confirmed; the 3 counts slides from one, so
    // it leads to index 2.
    controller->typeDigit(3);
    EXPECT_FALSE(driver->due());
    show.clock.advance(5s);
    EXPECT_EQ(state().index, 0);
    controller->apply(Cmd::confirm);
    EXPECT_EQ(state().index, 2);

    controller->apply(Cmd::next); // the end screen: nothing pending
    EXPECT_TRUE(state().atEnd);
    EXPECT_FALSE(driver->due());
    driver->stop();
    controller->apply(Cmd::previous);
    EXPECT_FALSE(driver->due());
}

TEST_F(AutoAdvanceTest, ATimerWakesItWhenTheClockRests)
{
    // The timer needs a Qt application. Nobody advances the real clock here, so the timer has to
    // wake the driver.
    stage_fixture::ensureApp();
    FrameStageClock real;
    Presentation p = deck({{.transition = timed("none", 0, 30)}, {}});
    PresentationController c(p, real, show.steps, {}, &SlideTransitions::pick);
    AutoAdvanceDriver d(c, real, show.steps, [&] { c.apply(Cmd::next); }, true);
    d.start();
    EXPECT_TRUE(d.timerArmed());
    QElapsedTimer waited;
    waited.start();
    while (c.state().index == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(c.state().index, 1);
    EXPECT_FALSE(d.timerArmed());
}

TEST(SlideTransitions, PicksTheIncomingSlidesTransition)
{
    const Presentation p = deck({{.transition = stage_fixture::transition("wipe", QStringLiteral("left"), 800)},
                                 {.transition = stage_fixture::transition("none", std::nullopt, 800)},
                                 {}});
    EXPECT_EQ(SlideTransitions::pick(p, "s2", "s1"), (StageTransitionSpec{"wipe", QStringLiteral("left"), 800ms}));
    // The type none wins over its 800 ms: the result equals none(), as for a slide with no
    // transition or an id that is not in the deck.
    EXPECT_EQ(SlideTransitions::pick(p, "s1", "s2"), StageTransitionSpec::none());
    EXPECT_EQ(SlideTransitions::pick(p, "s1", "s3"), StageTransitionSpec::none());
    EXPECT_EQ(SlideTransitions::pick(p, "s1", "gone"), StageTransitionSpec::none());
}

} // namespace auto_advance_test
