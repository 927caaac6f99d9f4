#include "engine/editor/resize_frame.h"

#include <gtest/gtest.h>

namespace resize_frame_test {

using namespace pellavo::engine;
using pellavo::model::ObjectFrame;
using pellavo::model::Vec2;

namespace {

void expectFrame(const ObjectFrame& actual, const ObjectFrame& expected)
{
    const auto text = actual.toString().toStdString();
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << text;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << text;
    EXPECT_NEAR(actual.width, expected.width, 1e-9) << text;
    EXPECT_NEAR(actual.height, expected.height, 1e-9) << text;
    EXPECT_EQ(actual.rotation, expected.rotation) << text;
    EXPECT_EQ(actual.flipH, expected.flipH) << text;
    EXPECT_EQ(actual.flipV, expected.flipV) << text;
}

const ObjectFrame kFrame{0, 0, 100, 50};

} // namespace

TEST(ResizeFrame, RightHandleMovesTheRightEdgeOrBothAboutTheCentre)
{
    expectFrame(resizeFrame(kFrame, FrameHandle::right, {150, 25}, false, false, 2), {0, 0, 150, 50});
    expectFrame(resizeFrame(kFrame, FrameHandle::right, {150, 25}, true, false, 2), {-50, 0, 200, 50});
    // The pointer's other coordinate does not matter to a side handle.
    expectFrame(resizeFrame(kFrame, FrameHandle::right, {150, 900}, false, false, 2), {0, 0, 150, 50});
}

TEST(ResizeFrame, DraggingPastTheOppositeEdgeFlips)
{
    const auto flipped = resizeFrame(kFrame, FrameHandle::right, {-30, 25}, false, false, 2);
    expectFrame(flipped, {-30, 0, 30, 50, 0, true, false});
    EXPECT_NEAR(flipped.x + flipped.width, 0, 1e-9);
    // Across both edges with a corner: both flips.
    expectFrame(resizeFrame(kFrame, FrameHandle::bottomRight, {-10, -20}, false, false, 2),
                {-10, -20, 10, 20, 0, true, true});
    // A flipped frame dragged back across its fixed edge is flipped back.
    const ObjectFrame mirrored{0, 0, 100, 50, 0, true, false};
    expectFrame(resizeFrame(mirrored, FrameHandle::left, {150, 25}, false, false, 2),
                {100, 0, 50, 50, 0, false, false});
}

TEST(ResizeFrame, StopsAtTheMinimumKeepingTheDragDirection)
{
    expectFrame(resizeFrame(kFrame, FrameHandle::bottomRight, {1, 1}, false, false, 10), {0, 0, 10, 10});
    expectFrame(resizeFrame(kFrame, FrameHandle::bottomRight, {-1, -1}, false, false, 10),
                {-10, -10, 10, 10, 0, true, true});
    // An object already thinner than the minimum may keep its size.
    const ObjectFrame thin{0, 0, 1, 50};
    expectFrame(resizeFrame(thin, FrameHandle::right, {0.2, 25}, false, false, 12700 * 2), {0, 0, 1, 50});
    // A pointer without a place gives the minimum rather than a NaN frame.
    const auto lost = resizeFrame(kFrame, FrameHandle::right, {NAN, 25}, false, false, 10);
    expectFrame(lost, {0, 0, 10, 50});
}

TEST(ResizeFrame, KeepsProportionsAboutTheFixedSide)
{
    // Bottom handle doubling the height doubles the width about the vertical centre line.
    expectFrame(resizeFrame(kFrame, FrameHandle::bottom, {50, 100}, false, true, 2), {-50, 0, 200, 100});
    // A corner takes the larger of the two factors.
    expectFrame(resizeFrame(kFrame, FrameHandle::bottomRight, {300, 60}, false, true, 2), {0, 0, 300, 150});
    expectFrame(resizeFrame(kFrame, FrameHandle::left, {-100, 25}, false, true, 2), {-100, -25, 200, 100});
    // However thin the object, it keeps its proportions.
    expectFrame(resizeFrame(ObjectFrame{0, 0, 1, 50}, FrameHandle::bottom, {0.5, 100}, false, true, 2),
                {-0.5, 0, 2, 100});
}

TEST(ResizeFrame, RotatedFrameResizesAlongItsOwnAxes)
{
    // 100 × 50 turned a quarter: on the page it stands 50 wide and 100 high, centred at
    // (50, 25), its own left edge on top at page y −25.
    const ObjectFrame turned{0, 0, 100, 50, 90};
    const auto result = resizeFrame(turned, FrameHandle::right, {50, 125}, false, false, 2);
    expectFrame(result, {-25, 25, 150, 50, 90});
    // The frame's left edge (on the page its top) stays at y −25.
    EXPECT_NEAR(result.center().y - result.width / 2, -25, 1e-9);
    EXPECT_NEAR(result.center().x, 50, 1e-9);
}

} // namespace resize_frame_test
