/*
 * Checks timers, tickers, animations and after-frame work, largely on a clock stepped by hand. A
 * test puts a local KitClock into manual time, registers callbacks tied to a context object, and
 * calls advance(), which runs what has come due before it returns, so no event loop is needed. Two
 * tests also let real time run and spin a QEventLoop for it. The after-frame tests queue work on a
 * FrameClock and run its frames themselves, or have a manual KitClock drive them.
 */
#include "ox_kit/base/after_frame.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/tests/kit_test_app.h"

#include "render/frames/frame_clock.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace kit_clock_test {

using namespace pellavo::ox;

TEST(KitClock, ManualTimeFiresTimersInOrderAndDropsGoneContexts)
{
    pellavo::ox::testing::kitTestApp();
    KitClock clock;
    clock.setManual(true); // time stands still from here: a busy machine may already have counted a millisecond
    const int64_t start = clock.now();
    std::vector<int> fired;
    QObject context;
    auto* doomed = new QObject;
    // Registered as 50, 10, 20, 30, so the order in `fired` must come from the due times and not
    // from the order of the calls.
    clock.singleShot(50, &context, [&] { fired.push_back(50); });
    clock.singleShot(10, &context, [&] { fired.push_back(10); });
    clock.singleShot(20, doomed, [&] { fired.push_back(20); });
    const int cancelled = clock.singleShot(30, &context, [&] { fired.push_back(30); });
    clock.cancel(cancelled);
    delete doomed;
    // One short of 50: the timer at 10 fires, the one at 20 has lost its context and the one at 30
    // is cancelled. The next step of 1 lands exactly on 50, so a timer fires at its due time, not
    // after it.
    clock.advance(49);
    EXPECT_EQ(fired, std::vector<int>{10});
    clock.advance(1);
    EXPECT_EQ(fired, (std::vector<int>{10, 50}));
    EXPECT_EQ(clock.now(), start + 50);
    EXPECT_EQ(clock.pending(), 0);
}

// Animations ride on tickers: each frame hears the clock's time; a ticker whose
// context is gone stops and is dropped; one removed by another in the same frame
// does not run.
TEST(KitClock, TickersHearEachFrameAtTheClocksTimeUntilRemovedOrTheirContextGoes)
{
    pellavo::ox::testing::kitTestApp();
    KitClock clock;
    clock.setManual(true);
    const int64_t start = clock.now();
    std::vector<int64_t> heard;
    std::vector<int64_t> doomedHeard;
    int removedRuns = 0;
    QObject context;
    auto* doomed = new QObject;
    clock.addTicker(&context, [&](int64_t t) { heard.push_back(t - start); });
    clock.addTicker(doomed, [&](int64_t t) { doomedHeard.push_back(t - start); });
    // Captured by reference and filled in below, because the remover has to be registered before
    // the ticker it removes in order to run ahead of it within a frame.
    int removed = 0;
    const int remover = clock.addTicker(&context, [&](int64_t) { clock.removeTicker(removed); });
    removed = clock.addTicker(&context, [&](int64_t) { ++removedRuns; });
    EXPECT_EQ(clock.pending(), 4);
    clock.advance(KitClock::kFrameMs);
    EXPECT_EQ(heard, std::vector<int64_t>{KitClock::kFrameMs});
    EXPECT_EQ(removedRuns, 0) << "removed earlier in the same frame";
    clock.removeTicker(remover);
    delete doomed;
    // With F for kFrameMs, the clock stands at F and goes to 3F + 1: ticks come at 2F, 3F and, for
    // the part frame left over, 3F + 1.
    clock.advance(2 * KitClock::kFrameMs + 1);
    EXPECT_EQ(heard, (std::vector<int64_t>{KitClock::kFrameMs, 2 * KitClock::kFrameMs, 3 * KitClock::kFrameMs,
                                           3 * KitClock::kFrameMs + 1}))
        << "a long advance goes frame by frame and ends at its time";
    EXPECT_EQ(doomedHeard, std::vector<int64_t>{KitClock::kFrameMs});
    // The first ticker is left: one was removed by the remover, the remover by hand, and the
    // doomed one went with its context.
    EXPECT_EQ(clock.pending(), 1);
}

// Leaving manual time goes on from where it stood; real time is not stepped by hand.
TEST(KitClock, ManualTimeStandsStillUntilAdvancedAndRealTimeGoesOnFromIt)
{
    pellavo::ox::testing::kitTestApp();
    KitClock clock;
    clock.setManual(true);
    const int64_t start = clock.now();
    clock.advance(-50);
    EXPECT_EQ(clock.now(), start) << "no going back";
    int fired = 0;
    QObject context;
    // A negative delay is already due, yet the callback must not run inside singleShot();
    // advance(0) is enough to fire it.
    clock.singleShot(-5, &context, [&] { ++fired; });
    EXPECT_EQ(fired, 0) << "a timer waits for the clock to move, even one already due";
    clock.advance(0);
    EXPECT_EQ(fired, 1);
    clock.advance(100000);
    clock.setManual(false);
    const int64_t resumed = clock.now();
    EXPECT_GE(resumed, start + 100000);
    clock.advance(100000);
    // A bound, not an equality, because real milliseconds pass between the two readings.
    EXPECT_LT(clock.now(), resumed + 100000) << "advance steps manual time only";
    // A real timer fires on its own.
    QEventLoop loop;
    clock.singleShot(5, &context, [&] {
        ++fired;
        loop.quit();
    });
    // Ends the loop after 30 seconds if the clock's timer never fires, so that the test fails on
    // `fired` and does not hang.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(30000);
    loop.exec();
    EXPECT_EQ(fired, 2);
    EXPECT_GE(clock.now(), resumed + 5);
}

TEST(KitAnimation, RunsOnTheKitClockAlongItsCurve)
{
    pellavo::ox::testing::kitTestApp();
    KitClock clock;
    clock.setManual(true);
    KitAnimation animation(nullptr, &clock);
    animation.setDuration(200);
    animation.setBezier(0.4, 0.0, 0.2, 1.0);
    std::vector<double> values;
    int finished = 0;
    QObject::connect(&animation, &KitAnimation::valueChanged, [&](double v) { values.push_back(v); });
    QObject::connect(&animation, &KitAnimation::finished, [&] { ++finished; });
    animation.start();
    clock.advance(100);
    ASSERT_FALSE(values.empty());
    // Half of the 200 ms has passed; this curve is then at about 0.78, where a linear one would be
    // at 0.5.
    EXPECT_GT(values.back(), 0.5);  // the ease front-loads its movement
    EXPECT_LT(values.back(), 1.0);
    EXPECT_TRUE(animation.isRunning());
    clock.advance(100);
    EXPECT_EQ(values.back(), 1.0);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(animation.isRunning());
    // The values never step back, equal neighbours being allowed.
    for (size_t i = 1; i < values.size(); ++i) {
        EXPECT_GE(values[i], values[i - 1]);
    }

    // No duration (reduced motion): done at start.
    values.clear();
    // With a duration of 0, start() itself reports 1.0 and finishes, with no advance() in between.
    animation.setDuration(0);
    animation.start();
    EXPECT_EQ(values, std::vector<double>{1.0});
    EXPECT_EQ(finished, 2);
}

TEST(KitAnimation, RestartedMoreOftenThanAFrameItStillTicks)
{
    // A progress bar is told a new value every few milliseconds and restarts its
    // animation each time: the clock's frames must go on meanwhile.
    pellavo::ox::testing::kitTestApp();
    KitClock clock; // real time
    KitAnimation animation(nullptr, &clock);
    animation.setDuration(200);
    double most = 0;
    QObject::connect(&animation, &KitAnimation::valueChanged, [&](double v) { most = std::max(most, v); });
    QTimer restarts;
    restarts.setInterval(5);
    restarts.setTimerType(Qt::PreciseTimer);
    QObject::connect(&restarts, &QTimer::timeout, &animation, [&] { animation.start(); });
    animation.start();
    restarts.start();
    QEventLoop loop;
    // Longer than the 200 ms duration: an animation that ignored the restarts would reach its end
    // by then and break the upper bound below.
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GT(most, 0.0) << "no frame ticked between the restarts";
    EXPECT_LT(most, 0.5) << "each restart begins again at 0";
    EXPECT_TRUE(animation.isRunning());
    animation.stop();
    EXPECT_EQ(clock.pending(), 0);
}

TEST(AfterFrame, RunsAtTheEndOfTheNextFrameForShownOwnersOnly)
{
    pellavo::ox::testing::kitTestApp();
    pellavo::render::FrameClock frames;
    int requests = 0;
    frames.setFrameRequester([&] { ++requests; });
    QWidget window;
    auto* shown = new QWidget(&window);
    auto* hidden = new QWidget(&window);
    auto* gone = new QWidget(&window);
    window.show();
    // Hidden after the window is shown, as an explicit hide; the other children became visible
    // with the window.
    hidden->hide();
    std::vector<const char*> ran;
    frames.addPersistentCallback([&] { ran.push_back("frame"); });
    runAfterFrame(shown, [&] { ran.push_back("shown"); }, frames);
    runAfterFrame(hidden, [&] { ran.push_back("hidden"); }, frames);
    runAfterFrame(gone, [&] { ran.push_back("gone"); }, frames);
    delete gone;
    // Three pieces of work share one request, made when the work is queued and not when the frame
    // runs.
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(ran.empty());
    frames.runFrame();
    EXPECT_EQ(ran, (std::vector<const char*>{"frame", "shown"}));
    frames.runFrame();
    // The second frame adds just another "frame" from the persistent callback: 2 + 1 = 3.
    EXPECT_EQ(ran.size(), 3u);  // once only
}

// The controls (a combo box's list, the toolbar) ride on the process's clock.
TEST(AfterFrame, WithoutAClockTheProcesssClockAsksForTheFrameAndRunsTheWork)
{
    pellavo::ox::testing::kitTestApp();
    pellavo::render::FrameClock& frames = pellavo::render::FrameClock::shared();
    int requests = 0;
    frames.setFrameRequester([&] { ++requests; });
    // The shared clock outlives this test while its requester refers to the local `requests`.
    // Declared after that counter, this object is destroyed before it and clears the requester in
    // time.
    struct Restored {
        ~Restored() { pellavo::render::FrameClock::shared().setFrameRequester(nullptr); }
    } restored;
    QWidget owner;
    owner.show();
    int applied = 0;
    runAfterFrame(&owner, [&] { ++applied; });
    EXPECT_EQ(requests, 1) << "no frame was asked of the process's clock";
    EXPECT_EQ(applied, 0);
    frames.runFrame();
    EXPECT_EQ(applied, 1) << "the work did not ride on the process's clock";
}

TEST(AfterFrame, AManualKitClockDrivesTheFrames)
{
    pellavo::ox::testing::kitTestApp();
    pellavo::render::FrameClock frames;
    KitClock clock;
    clock.setManual(true);
    // Connected before any work is queued, so that the request made by runAfterFrame() reaches the
    // manual clock and the next advance() runs the frame.
    clock.driveFrames(frames);
    QWidget owner;
    owner.show();
    int applied = 0;
    runAfterFrame(&owner, [&] { ++applied; }, frames);
    EXPECT_EQ(applied, 0);
    clock.advance(KitClock::kFrameMs);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(frames.framesRun(), 1);
    clock.advance(100);
    EXPECT_EQ(frames.framesRun(), 1);  // nobody asked for another
}

} // namespace kit_clock_test
