/*
 * Tests the geometry of the frame drawn around selected objects: where its handles stand on
 * screen, which cursor they show, and how a press or drag on one turns into new sizes. Most cases
 * build a frame in slide units, map it through a viewport and compare with hand-worked view
 * coordinates. Others feed plain boxes and points to the resize, scale and elbow functions without
 * a viewport. Several tests change one frame step by step, so later expectations rest on fields
 * set earlier in the same test. No state is shared between tests.
 */
#include "engine/editor/handle_drags.h"
#include "engine/editor/selection_frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace selection_frame_test {

using namespace pellavo::engine;
using pellavo::model::Affine;
using pellavo::model::Box;
using pellavo::model::ObjectFrame;
using pellavo::model::Vec2;

namespace {

// At zoom 1 this many slide units cover one view unit, so a frame written as 100 * kEmu is 100
// wide on screen and the expected view values can be read straight from the frame.
constexpr double kEmu = 12700; // one point

// The tolerance is absolute and applies to whichever space the points are in, slide units or view
// units. Each check prints the whole actual point, because a failure would otherwise show one
// coordinate alone.
void expectNear(Vec2 actual, Vec2 expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual.toString().toStdString();
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual.toString().toStdString();
}

// Fields not set here keep their defaults. The tests count on those meaning an identity transform
// and a frame that is unlocked and resizable.
SelectionFrame singleFrame(ObjectFrame frame)
{
    SelectionFrame f;
    f.kind = SelectionFrameKind::single;
    f.frame = frame;
    return f;
}

// A 100 × 50 point box at (100, 100) points, viewed at zoom 1 with the slide origin at
// the view's top left.
EditorViewport viewport(double zoom = 1)
{
    // The second and third values are the slide point, in points, shown at the middle of the view.
    // Dividing half the view size by the zoom keeps the slide origin at the view's top left at
    // every zoom: (0 - 480 / zoom) * zoom + 480 = 0.
    return EditorViewport{zoom, 480 / zoom, 270 / zoom, 960, 540};
}

} // namespace

TEST(EditorViewport, ToSlideIsTheInverseOfToView)
{
    const EditorViewport v{2.5, 100, 40, 800, 600};
    const Vec2 slide{123456, -98765};
    expectNear(v.toSlide(v.toView(slide)), slide, 1e-6);
    // The slide point (100, 40) in points is the one this viewport centres, so it must land at
    // half of 800 by 600 whatever the zoom.
    expectNear(v.toView({12700 * 100, 12700 * 40}), {400, 300});
}

TEST(SelectionFrame, RotateHandleStands24ViewPointsAboveTheTopAtEveryZoom)
{
    const auto frame = singleFrame({100 * kEmu, 100 * kEmu, 100 * kEmu, 50 * kEmu});
    for (const double zoom : {0.25, 1.0, 3.0}) {
        const auto v = viewport(zoom);
        const Vec2 topMiddle = v.toView(frame.toSlide(0, -1));
        // The offset is added after mapping to the view, so it does not scale with the zoom. On
        // the slide, 24 view points are 96 points at zoom 0.25 and 8 at zoom 3.
        expectNear(frame.handlePosition(FrameHandle::rotate, v), topMiddle + Vec2{0, -24});
    }
}

TEST(SelectionFrame, RotateHandleOfAHalfTurnFrameStandsBelowItsVisualBottom)
{
    const auto frame = singleFrame({100 * kEmu, 100 * kEmu, 100 * kEmu, 50 * kEmu, 180});
    const auto v = viewport();
    // Turned by 180 degrees, the frame's own top is the lower edge on screen at y 150.
    expectNear(frame.handlePosition(FrameHandle::rotate, v), {150, 150 + 24});
    expectNear(frame.rotateDirection(v), {0, 1});
}

TEST(SelectionFrame, RotateDirectionOfAFlatFrameComesFromItsXAxis)
{
    // With no height, the centre and the top middle coincide and give no direction. The x axis
    // still has length, and up is a quarter turn from it.
    auto frame = singleFrame({100 * kEmu, 100 * kEmu, 100 * kEmu, 0});
    expectNear(frame.rotateDirection(viewport()), {0, -1});
    // The x axis now points down the screen, so the frame's own up points right.
    frame.frame.rotation = 90;
    expectNear(frame.rotateDirection(viewport()), {1, 0});
    // No size at all: straight up, turned by the rotation.
    frame.frame.width = 0;
    expectNear(frame.rotateDirection(viewport()), {1, 0});
}

TEST(SelectionFrame, HandlePositionsFollowTheTransformAndTheViewport)
{
    auto frame = singleFrame({0, 0, 100 * kEmu, 50 * kEmu});
    frame.transform = Affine::translation(10 * kEmu, 20 * kEmu);
    const auto v = viewport(2);
    expectNear(frame.handlePosition(FrameHandle::topLeft, v), {20, 40});
    // The right handle is at (10 + 100, 20 + 25) = (110, 45) points on the slide, doubled by the
    // zoom.
    expectNear(frame.handlePosition(FrameHandle::right, v), {220, 90});
    expectNear(frame.handlePosition(FrameHandle::bottom, v), {120, 140});
    EXPECT_NEAR(frame.viewWidth(v), 200, 1e-9);
    EXPECT_NEAR(frame.viewHeight(v), 100, 1e-9);
}

TEST(SelectionFrame, ToLocalIsAbsentWithoutAnInverse)
{
    auto frame = singleFrame({0, 0, 100, 100});
    // A zero x scale flattens the plane onto a line, so no single local point can be recovered.
    frame.transform = Affine::scale(0, 1);
    EXPECT_FALSE(frame.toLocal({5, 5}));
    frame.transform = Affine::scale(2, 2);
    expectNear(*frame.toLocal({10, 6}), {5, 3});
}

TEST(SelectionFrame, LineMiddleWithoutAdjustSitsAtTheCentre)
{
    SelectionFrame frame;
    frame.kind = SelectionFrameKind::line;
    frame.frame = {0, 0, 200 * kEmu, 100 * kEmu};
    const auto v = viewport();
    expectNear(frame.handlePosition(FrameHandle::lineMiddle, v), v.toView(frame.center()));
    // Adjusts count in 1/100000 of the frame width: 25000 of 200 points is 50, at half the height.
    frame.elbow = 25000;
    expectNear(frame.handlePosition(FrameHandle::lineMiddle, v), {50, 50});
    expectNear(frame.handlePosition(FrameHandle::lineStart, v), {0, 0});
    expectNear(frame.handlePosition(FrameHandle::lineEnd, v), {200, 100});
}

TEST(SelectionFrame, ElbowHandleRunsVerticallyUnlessTurned)
{
    SelectionFrame frame;
    frame.kind = SelectionFrameKind::line;
    frame.frame = {0, 0, 200, 100};
    frame.elbow = 50000;
    EXPECT_TRUE(frame.elbowHandle()->vertical);
    EXPECT_EQ(handleCursorFor(frame, FrameHandle::lineMiddle, viewport()), EditorCursor::resizeLeftRight);
    frame.frame.rotation = 90;
    EXPECT_FALSE(frame.elbowHandle()->vertical);
    EXPECT_EQ(handleCursorFor(frame, FrameHandle::lineMiddle, viewport()), EditorCursor::resizeUpDown);
    // A transform that turns the parent space a quarter turn back makes it vertical again.
    frame.transform = Affine::rotation(-std::acos(-1.0) / 2);
    EXPECT_TRUE(frame.elbowHandle()->vertical);
    frame.elbow.reset();
    EXPECT_FALSE(frame.elbowHandle());
}

TEST(SelectionFrame, ShownHandlesDependOnFlagsAndViewSize)
{
    const auto v = viewport();
    using H = FrameHandle;
    auto frame = singleFrame({0, 0, 100 * kEmu, 100 * kEmu});
    // Comparing vectors pins the order of the handles as well as the set. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(frame.handles(v), (std::vector<H>{H::topLeft, H::topRight, H::bottomRight, H::bottomLeft, H::top,
                                                H::bottom, H::left, H::right, H::rotate}));
    // 30 view points wide, 100 high: no top and bottom.
    frame.frame.width = 30 * kEmu;
    EXPECT_EQ(frame.handles(v), (std::vector<H>{H::topLeft, H::topRight, H::bottomRight, H::bottomLeft, H::left,
                                                H::right, H::rotate}));
    // The frame is still 30 wide, but left and right had survived that, so their absence now comes
    // from this flag.
    frame.cornersOnly = true;
    EXPECT_EQ(frame.handles(v), (std::vector<H>{H::topLeft, H::topRight, H::bottomRight, H::bottomLeft, H::rotate}));
    frame.canResize = false;
    EXPECT_EQ(frame.handles(v), (std::vector<H>{H::rotate}));
    frame.locked = true;
    EXPECT_TRUE(frame.handles(v).empty());

    SelectionFrame line;
    line.kind = SelectionFrameKind::line;
    line.frame = {0, 0, 100 * kEmu, 100 * kEmu};
    EXPECT_EQ(line.handles(v), (std::vector<H>{H::lineStart, H::lineEnd}));
    line.elbow = 50000;
    EXPECT_EQ(line.handles(v), (std::vector<H>{H::lineStart, H::lineEnd, H::lineMiddle}));
    line.canResize = false;
    EXPECT_TRUE(line.handles(v).empty());
}

TEST(HandleCursor, PicksTheResizeAxisNearestToTheDirection)
{
    // View y grows downwards, so (1, 1) points to the lower right. Opposite directions share a
    // cursor, length does not matter, and a NaN direction falls back to left-right.
    const struct {
        Vec2 direction;
        EditorCursor cursor;
    } rows[] = {
        {{1, 0}, EditorCursor::resizeLeftRight},         {{1, 1}, EditorCursor::resizeUpLeftDownRight},
        {{0, -1}, EditorCursor::resizeUpDown},           {{1, -1}, EditorCursor::resizeUpRightDownLeft},
        {{-1, 0}, EditorCursor::resizeLeftRight},        {{-500, -5}, EditorCursor::resizeLeftRight},
        {{-1, -1}, EditorCursor::resizeUpLeftDownRight}, {{-1, 1}, EditorCursor::resizeUpRightDownLeft},
        {{NAN, 1}, EditorCursor::resizeLeftRight},
    };
    for (const auto& row : rows)
        EXPECT_EQ(handleCursor(row.direction), row.cursor) << row.direction.toString().toStdString();
}

TEST(HandleCursor, CornerCursorsFollowTheFrameShapeOnScreen)
{
    const auto v = viewport();
    const auto square = singleFrame({0, 0, 100 * kEmu, 100 * kEmu});
    EXPECT_EQ(handleCursorFor(square, FrameHandle::bottomRight, v), EditorCursor::resizeUpLeftDownRight);
    EXPECT_EQ(handleCursorFor(square, FrameHandle::topRight, v), EditorCursor::resizeUpRightDownLeft);
    EXPECT_EQ(handleCursorFor(square, FrameHandle::top, v), EditorCursor::resizeUpDown);
    const auto wide = singleFrame({0, 0, 1000 * kEmu, 10 * kEmu});
    // The corner lies at (500, 5) from the centre, almost level, so a diagonal cursor would
    // misstate the direction.
    EXPECT_EQ(handleCursorFor(wide, FrameHandle::bottomRight, v), EditorCursor::resizeLeftRight);
    // A frame of no size takes the handle's own offsets, turned with the frame.
    auto point = singleFrame({0, 0, 0, 0, 45});
    // The right handle's offset (1, 0) turned by 45 degrees points to the lower right.
    EXPECT_EQ(handleCursorFor(point, FrameHandle::right, v), EditorCursor::resizeUpLeftDownRight);
    EXPECT_EQ(handleCursorFor(square, FrameHandle::rotate, v), EditorCursor::grab);
    EXPECT_EQ(handleCursorFor(square, FrameHandle::lineStart, v), EditorCursor::precise);
}

TEST(BeginHandleDrag, RecordsModeOffsetAndSnappingPerHandle)
{
    const auto v = viewport();
    auto frame = singleFrame({0, 0, 100 * kEmu, 50 * kEmu});
    // Pressed 2 points left of the right handle: the grab offset keeps the handle there.
    const auto resize = beginHandleDrag(frame, FrameHandle::right, v, 98, 25);
    // The result is an optional, so a failed start must end the test before it is dereferenced
    // below.
    ASSERT_TRUE(resize);
    EXPECT_EQ(resize->mode, SelectDragMode::resize);
    // The offset is the handle minus the press, 100 - 98 = 2 points, held in slide units.
    expectNear(resize->grabOffset, {2 * kEmu, 0});
    EXPECT_TRUE(resize->snapping);
    EXPECT_EQ(resize->cursor, EditorCursor::resizeLeftRight);

    frame.frame.rotation = 30;
    EXPECT_FALSE(beginHandleDrag(frame, FrameHandle::right, v, 98, 25)->snapping);
    // A full turn counts as upright, so snapping returns.
    frame.frame.rotation = 360;
    EXPECT_TRUE(beginHandleDrag(frame, FrameHandle::right, v, 98, 25)->snapping);

    const auto rotate = beginHandleDrag(frame, FrameHandle::rotate, v, 50, 0);
    EXPECT_EQ(rotate->mode, SelectDragMode::rotate);
    EXPECT_FALSE(rotate->snapping);
    expectNear(rotate->pivot, {50 * kEmu, 25 * kEmu});
    // The press is straight above the pivot, and with y growing downwards that is -90 degrees.
    EXPECT_NEAR(rotate->startAngle, -90, 1e-9);

    frame.kind = SelectionFrameKind::multiple;
    EXPECT_EQ(beginHandleDrag(frame, FrameHandle::topLeft, v, 0, 0)->mode, SelectDragMode::scale);

    SelectionFrame line;
    line.kind = SelectionFrameKind::line;
    line.frame = {0, 0, 100 * kEmu, 50 * kEmu};
    const auto end = beginHandleDrag(line, FrameHandle::lineEnd, v, 100, 50);
    EXPECT_EQ(end->mode, SelectDragMode::lineEnd);
    EXPECT_TRUE(end->snapping);
    // This line has no elbow set, so the middle handle is at the centre (50, 25), 10 points right
    // of the press.
    const auto middle = beginHandleDrag(line, FrameHandle::lineMiddle, v, 40, 25);
    EXPECT_EQ(middle->mode, SelectDragMode::elbowMiddle);
    expectNear(middle->grabOffset, {10 * kEmu, 0});
}

TEST(BeginHandleDrag, DoesNothingWhenTheTransformHasNoInverse)
{
    auto frame = singleFrame({0, 0, 100 * kEmu, 50 * kEmu});
    frame.transform = Affine::scale(1, 0);
    EXPECT_FALSE(beginHandleDrag(frame, FrameHandle::right, viewport(), 100, 25));
}

TEST(ResizeFactors, KeepTheOppositeSideAndStopAtTheMinimum)
{
    const Box box{0, 0, 100, 50};
    // The anchor is the middle of the left side, so the factor is 150 / 100, and the pointer's y
    // plays no part.
    const auto plain = resizeFactors(box, FrameHandle::right, {150, 10}, false, false, false, 0.01);
    EXPECT_EQ(plain, (ResizeFactors{1.5, 1, {0, 25}}));
    // Measured from the centre, the half width grows from 50 to 100.
    const auto centred = resizeFactors(box, FrameHandle::right, {150, 10}, true, false, false, 0.01);
    EXPECT_EQ(centred, (ResizeFactors{2, 1, {50, 25}}));
    const auto across = resizeFactors(box, FrameHandle::right, {-50, 10}, false, false, false, 0.01);
    // The raw factor is -50 / 100 = -0.5. It stops at the minimum, so dragging past the anchor
    // does not mirror the box.
    EXPECT_EQ(across.sx, 0.01);
    // The top-left handle keeps the bottom-right corner.
    const auto corner = resizeFactors(box, FrameHandle::topLeft, {-100, -50}, false, false, false, 0.01);
    EXPECT_EQ(corner, (ResizeFactors{2, 2, {100, 50}}));
}

TEST(ResizeFactors, ProportionsFollowTheDraggedAxis)
{
    const Box box{0, 0, 100, 50};
    const auto bottom = resizeFactors(box, FrameHandle::bottom, {0, 150}, false, true, false, 0.01);
    EXPECT_EQ(bottom.sx, 3);
    EXPECT_EQ(bottom.sy, 3);
    // The sixth argument also locks proportions. The pointer is 200 from the right side, twice the
    // width.
    const auto side = resizeFactors(box, FrameHandle::left, {-100, 0}, false, false, true, 0.01);
    EXPECT_EQ(side.sy, 2);
    const auto corner = resizeFactors(box, FrameHandle::bottomRight, {150, 200}, false, true, false, 0.01);
    // The axes alone would give 150 / 100 = 1.5 and 200 / 50 = 4, and the larger one drives both.
    EXPECT_EQ(corner.sx, 4);
    EXPECT_EQ(corner.sy, 4);
}

TEST(ScaledFrame, ScalesEachMemberAlongItsOwnAxes)
{
    const Vec2 anchor{0, 0};
    const auto upright = scaledFrame({10, 10, 20, 10}, 2, 3, anchor);
    // The centre (20, 15) scales to (40, 45), and the new 40 by 30 size is laid around it, giving
    // the corner (20, 30).
    EXPECT_EQ(upright, (ObjectFrame{20, 30, 40, 30}));
    // Turned a quarter: its width lies along the selection's height.
    const auto turned = scaledFrame({10, 10, 20, 10, 90, true}, 2, 3, anchor);
    // The factors swap: width 20 * 3 and height 10 * 2, around the same centre (40, 45). Rotation
    // and flip carry over.
    EXPECT_EQ(turned, (ObjectFrame{10, 35, 60, 20, 90, true}));
    const auto slanted = scaledFrame({0, 0, 20, 10, 30}, 2, 0.5, anchor);
    // At 30 degrees the sides match neither selection axis. The factors multiply to 1 and the size
    // stays, where scaling per axis would give 40 by 5.
    EXPECT_EQ(slanted.width, 20);
    EXPECT_EQ(slanted.height, 10);
    EXPECT_EQ(slanted.rotation, 30);
}

TEST(ElbowAdjustAt, MeasuresAcrossTheWidthWithinFiveWidths)
{
    const ObjectFrame frame{100, 0, 200, 50};
    EXPECT_EQ(elbowAdjustAt(frame, {150, 20}), 25000);
    // The raw value is 2000 / 200, or 1000000. The limit is five widths past the right edge,
    // 600000, and five before the left edge, -500000.
    EXPECT_EQ(elbowAdjustAt(frame, {100 + 2000, 20}), 600000);
    EXPECT_EQ(elbowAdjustAt(frame, {100 - 2000, 20}), -500000);
    // Zero width leaves nothing to divide by, so the middle is returned, as it is for NaN below.
    EXPECT_EQ(elbowAdjustAt({100, 0, 0, 50}, {150, 20}), 50000);
    EXPECT_EQ(elbowAdjustAt(frame, {NAN, 20}), 50000);
    // Flipped horizontally, the local x runs right to left.
    EXPECT_EQ(elbowAdjustAt({100, 0, 200, 50, 0, true}, {150, 20}), 75000);
    // The handle it places is found again.
    const Vec2 handle = elbowHandleAt({100, 0, 200, 50, 90}, 30000).point;
    // The handle is 40 from the centre (200, 25), turned to (200, -15). Reading its x without
    // undoing the rotation would give 50000.
    EXPECT_EQ(elbowAdjustAt({100, 0, 200, 50, 90}, handle), 30000);
}

} // namespace selection_frame_test
