// Painted-frame records of the frame clock: their numbers, due instants and
// batched delivery.
#include "render/frames/frame_clock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace pellavo::render {
namespace {

TEST(FrameTimings, PaintsAreNumberedForTheFrameThatFollowsAndDeliveredInOneBatch)
{
    FrameClock clock;
    // An empty requester lets requestFrame() go through without a window behind it; the test runs
    // the frames by hand.
    clock.setFrameRequester([] {});
    std::vector<std::vector<FrameTiming>> batches;
    const int id = clock.addTimingsListener([&](const std::vector<FrameTiming>& b) { batches.push_back(b); });

    clock.recordPaint(100, 300, 300, 350); // nothing asked: due at its build start
    clock.runFrame();
    clock.requestFrame();
    const int64_t asked = FrameClock::monotonicUs();
    // Recorded before the second runFrame(), this paint must carry 2, the count framesRun() gives
    // inside that frame's post-frame callback.
    clock.recordPaint(asked + 1000, asked + 2000, asked + 2000, asked + 2000);
    int64_t postFrameNumber = 0;
    clock.addPostFrameCallback([&] { postFrameNumber = clock.framesRun(); });
    clock.runFrame();
    clock.deliverTimings();

    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].size(), 2u);
    EXPECT_EQ(batches[0][0].frame, 1);
    EXPECT_EQ(batches[0][0].vsyncStartUs, 100);
    EXPECT_EQ(batches[0][0].rasterFinishUs, 350);
    EXPECT_EQ(batches[0][1].frame, 2);
    EXPECT_EQ(batches[0][1].frame, postFrameNumber);
    // The due instant follows the request, not the build start at asked + 1000; the bound of one
    // second below it rejects a value from far earlier.
    EXPECT_LE(batches[0][1].vsyncStartUs, asked);
    EXPECT_GT(batches[0][1].vsyncStartUs, asked - 1000000);

    clock.removeTimingsListener(id);
    clock.recordPaint(1, 2, 2, 2);
    clock.deliverTimings();
    EXPECT_EQ(batches.size(), 1u);
    EXPECT_FALSE(clock.hasTimingsListeners());
}

TEST(FrameTimings, TheBatchArrivesOnTheEventLoopAfterThePaint)
{
    int argc = 0;
    std::unique_ptr<QCoreApplication> own;
    // A process may hold only one QCoreApplication, so one is made here only if none exists, and
    // it lives until the test ends.
    if (!QCoreApplication::instance())
        own = std::make_unique<QCoreApplication>(argc, nullptr);
    FrameClock clock;
    size_t seen = 0;
    clock.addTimingsListener([&](const std::vector<FrameTiming>& b) { seen += b.size(); });
    clock.recordPaint(1, 2, 2, 3);
    clock.recordPaint(4, 5, 5, 6);
    // recordPaint() must not call the listener itself: nothing arrives until the event loop turns.
    EXPECT_EQ(seen, 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, 2u);
}

} // namespace
} // namespace pellavo::render
