/*
 * Checks that a stage clock passes ticks to its listeners while some owner is active and lets the
 * frames rest otherwise. The frame-driven clock sits on a frame clock cranked by hand, so runFrame
 * is the one source of frames and hasPendingFrame tells whether another was asked for. The manual
 * clock needs no frames: advance moves its time and notifies.
 */
#include "engine/stage/stage_clock.h"

#include "render/frames/frame_clock.h"

#include <gtest/gtest.h>

namespace stage_clock_test {

using namespace pellavo;
using namespace pellavo::engine;
using namespace std::chrono_literals;

// A frame clock whose frames run only when the test says so.
struct ManualFrames {
    // The callback counts requests and runs nothing. It captures this, so the object must stay
    // where it was built.
    ManualFrames()
    {
        frames.setFrameRequester([this] { ++requests; });
    }
    render::FrameClock frames;
    int requests = 0;
};

TEST(FrameStageClock, TicksOnlyWhileAnOwnerIsActive)
{
    ManualFrames m;
    FrameStageClock clock(&m.frames);
    int ticks = 0;
    clock.addListener([&] { ++ticks; });
    int a = 0;
    int b = 0;

    clock.setActive(&a, true);
    clock.setActive(&a, true); // owners are a set
    EXPECT_TRUE(clock.hasPendingFrame());
    EXPECT_EQ(m.requests, 1);
    m.frames.runFrame();
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(clock.hasPendingFrame()); // still wanted: the next frame is asked for

    clock.setActive(&a, false);
    m.frames.runFrame(); // the frame already asked for still delivers
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(clock.hasPendingFrame());
    // No frame is pending here, so running the frame clock must deliver nothing and ticks stays at
    // 2.
    m.frames.runFrame();
    EXPECT_EQ(ticks, 2);

    clock.setActive(&a, true);
    clock.setActive(&b, true);
    clock.setActive(&a, false); // b still needs ticks
    m.frames.runFrame();
    m.frames.runFrame();
    EXPECT_EQ(ticks, 4);
    EXPECT_TRUE(clock.hasPendingFrame());
}

TEST(FrameStageClock, DisposingCancelsThePendingFrameForGood)
{
    ManualFrames m;
    FrameStageClock clock(&m.frames);
    int ticks = 0;
    clock.addListener([&] { ++ticks; });
    int owner = 0;
    clock.setActive(&owner, true);
    ASSERT_TRUE(clock.hasPendingFrame());
    clock.dispose();
    EXPECT_FALSE(clock.hasPendingFrame());
    m.frames.runFrame();
    EXPECT_EQ(ticks, 0);
    // A disposed clock takes no owner, not even one it had before: the set stays empty and no
    // frame is asked for.
    clock.setActive(&owner, true);
    EXPECT_FALSE(clock.hasPendingFrame());
    EXPECT_EQ(clock.ownerCount(), 0u);
}

TEST(ManualStageClock, AdvancesOnlyByPositiveStepsAndNotifiesOnce)
{
    ManualStageClock clock(5ms);
    int ticks = 0;
    clock.addListener([&] { ++ticks; });
    clock.advance(16ms);
    EXPECT_EQ(clock.now(), 21000us);
    EXPECT_EQ(ticks, 1);
    clock.advance(0us);
    clock.advance(-3ms);
    EXPECT_EQ(clock.now(), 21000us);
    EXPECT_EQ(ticks, 1);

    int owner = 0;
    clock.setActive(&owner, true);
    EXPECT_TRUE(clock.isActive(&owner));
    clock.setActive(&owner, false);
    EXPECT_FALSE(clock.anyActive());
}

TEST(StageClock, AListenerMayRemoveItselfWhileNotified)
{
    ManualStageClock clock;
    int first = 0;
    int second = 0;
    int id = 0;
    // The lambda captures id by reference because addListener returns it after the lambda is made.
    // The first advance calls both listeners and the second just the remaining one, so the counts
    // end at 1 and 2. A removal in mid-notification must not skip the next listener.
    id = clock.addListener([&] {
        ++first;
        clock.removeListener(id);
    });
    clock.addListener([&] { ++second; });
    clock.advance(1ms);
    clock.advance(1ms);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

} // namespace stage_clock_test
