#include "render/frames/after_paints.h"
#include "render/frames/frame_clock.h"
#include "render/frames/frame_count.h"

#include "render/tests/gui_app.h"

#include <QCoreApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

namespace frame_count_test {

using namespace pellavo::render;

TEST(FrameClock, RunsFrameStartThenPersistentThenPostFrameCallbacks)
{
    FrameClock clock;
    std::vector<std::string> order;
    clock.addPersistentCallback([&] { order.push_back("persistent"); });
    clock.addPostFrameCallback([&] {
        order.push_back("post");
        // Added during a frame: waits for the next one.
        clock.addPostFrameCallback([&] { order.push_back("post2"); });
        clock.addFrameStartCallback([&] { order.push_back("start2"); });
    });
    clock.addFrameStartCallback([&] { order.push_back("start"); });
    const int cancelled = clock.addFrameStartCallback([&] { order.push_back("cancelled"); });
    clock.cancelFrameStart(cancelled);

    clock.runFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"start", "persistent", "post"}));
    order.clear();
    clock.runFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"start2", "persistent", "post2"}));
    order.clear();
    clock.runFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"persistent"}));
    EXPECT_EQ(clock.framesRun(), 3);
}

TEST(FrameClock, RequestsCoalesceIntoOneFrame)
{
    FrameClock clock;
    int asked = 0;
    clock.setFrameRequester([&] { ++asked; });
    clock.requestFrame();
    clock.requestFrame();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(clock.frameRequested());
    clock.runFrame();
    EXPECT_FALSE(clock.frameRequested());
    clock.requestFrame();
    EXPECT_EQ(asked, 2);
}

TEST(FrameClock, WithoutARequesterTheEventLoopRunsTheFrame)
{
    gui_app::ensureGuiApp();
    FrameClock clock;
    int posts = 0;
    clock.addPostFrameCallback([&] { ++posts; });
    clock.requestFrame();
    clock.requestFrame();
    EXPECT_EQ(clock.framesRun(), 0); // never inside the request
    QElapsedTimer timer;
    timer.start();
    while (clock.framesRun() == 0 && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(clock.framesRun(), 1);
    EXPECT_EQ(posts, 1);
}

// A request to an idle clock runs its frame at once (before a timer of 5 ms); one
// right after a frame waits for the frame's interval (after that timer).
TEST(FrameClock, AnIdleClockAnswersAtOnceAndABusyOneAfterTheInterval)
{
    gui_app::ensureGuiApp();
    for (const bool busy : {false, true}) {
        FrameClock clock;
        if (busy)
            clock.runFrame();
        const int before = clock.framesRun();
        clock.requestFrame();
        std::optional<int> atFive;
        QTimer::singleShot(5, [&] { atFive = clock.framesRun() - before; });
        QElapsedTimer timer;
        timer.start();
        while ((!atFive || clock.framesRun() == before) && timer.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        ASSERT_TRUE(atFive.has_value());
        EXPECT_EQ(*atFive, busy ? 0 : 1) << (busy ? "busy" : "idle");
        EXPECT_EQ(clock.framesRun(), before + 1) << (busy ? "busy" : "idle");
    }
}

TEST(FrameClock, FramesThatAPaintRunsDoNotLetTheTimerRunTwoInARow)
{
    gui_app::ensureGuiApp();
    FrameClock clock;
    // Work that asks for the next frame from every frame, as background slices do.
    struct Frame {
        qint64 at;
        bool painted;
    };
    std::vector<Frame> frames;
    bool painting = false;
    QElapsedTimer timer;
    timer.start();
    std::function<void()> work = [&] {
        frames.push_back({timer.nsecsElapsed(), painting});
        clock.requestFrame();
        clock.addPostFrameCallback(work);
    };
    clock.addPostFrameCallback(work);
    clock.requestFrame();
    // A paint runs a frame while the timer is waiting, twice.
    for (int paint = 0; paint < 2; ++paint) {
        while (timer.elapsed() < 8 * (paint + 1))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        painting = true;
        clock.runFrame();
        painting = false;
    }
    while (frames.size() < 10 && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    ASSERT_GE(frames.size(), 10u);
    // A paint may come at any moment; a frame the timer runs keeps its interval
    // after whatever frame came before it (timers fire on whole ms, and only
    // ever late on a busy machine).
    for (size_t i = 1; i < frames.size(); ++i)
        if (!frames[i].painted) {
            EXPECT_GE(frames[i].at - frames[i - 1].at, 15'000'000) << "frame " << i;
        }
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const Frame& f) { return f.painted; }), 2);
}

TEST(FrameCount, EnsuringTwiceCountsEachFrameOnce)
{
    FrameCount::ensure();
    FrameCount::ensure();
    FrameClock& clock = FrameClock::shared();
    int64_t atStart = -1;
    int64_t atEnd = -1;
    clock.addFrameStartCallback([&] { atStart = FrameCount::now(); });
    clock.addPostFrameCallback([&] { atEnd = FrameCount::now(); });
    const int64_t before = FrameCount::now();
    clock.runFrame();
    EXPECT_EQ(FrameCount::now(), before + 1);
    // The start and the end of one frame see values one apart.
    EXPECT_EQ(atStart, before);
    EXPECT_EQ(atEnd, before + 1);
    clock.runFrame();
    EXPECT_EQ(FrameCount::now(), before + 2);
}

TEST(BackgroundSlices, BusyInTheFrameOfTheWorkAndTheNextOne)
{
    FrameClock& clock = FrameClock::shared();
    for (int i = 0; i < 3; ++i)
        clock.runFrame();
    EXPECT_TRUE(BackgroundSlices::idle());
    BackgroundSlices::markBusy();
    EXPECT_FALSE(BackgroundSlices::idle());
    clock.runFrame();
    EXPECT_FALSE(BackgroundSlices::idle());
    clock.runFrame();
    EXPECT_TRUE(BackgroundSlices::idle());
}


namespace {

// Records the events posted to it by their type's name, in the order they arrive.
class EventLog final : public QObject {
public:
    static inline const QEvent::Type kUpdate = QEvent::Type(QEvent::registerEventType());
    static inline const QEvent::Type kKey = QEvent::Type(QEvent::registerEventType());
    std::vector<std::string>* order = nullptr;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == kUpdate || event->type() == kKey) {
            order->push_back(event->type() == kUpdate ? "paint" : "key");
            return true;
        }
        return QObject::event(event);
    }
};

} // namespace

// Work asked for after a change waits behind the paint already asked for (an update
// request waits at low priority) and behind what else waits, and runs only while the
// object it was asked for lives; work for no object always runs.
TEST(AfterPaints, WorkWaitsBehindThePaintsAskedForAndRunsWhileItsObjectLives)
{
    gui_app::ensureGuiApp();
    QCoreApplication::sendPostedEvents();
    std::vector<std::string> order;
    EventLog log;
    log.order = &order;
    QCoreApplication::postEvent(&log, new QEvent(EventLog::kUpdate), Qt::LowEventPriority);
    QObject kept;
    auto* gone = new QObject;
    runAfterPaints(&kept, [&] { order.push_back("work of a live object"); });
    runAfterPaints(gone, [&] { order.push_back("work of a deleted object"); });
    runAfterPaints(nullptr, [&] { order.push_back("work of no object"); });
    runAfterPaints(&kept, {});
    QCoreApplication::postEvent(&log, new QEvent(EventLog::kKey));
    delete gone;
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"key", "paint", "work of a live object", "work of no object"}));
}

} // namespace frame_count_test
