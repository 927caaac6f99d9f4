/*
 * Follows a drawn stroke on its way to a shape: points are cleaned, joined by lines or smooth
 * cubics, and turned into a page frame plus a path local to that frame. The later tests take an
 * edited local path and fit the frame around it again, through rotation and flips. Input that
 * gives no usable outline yields an empty result instead of a shape.
 */
#include "model/geometry/path_builder.h"
#include "model/shapes/freeform_shape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace freeform_shape_test {

using namespace pellavo::model;

TEST(FreeformShape, CleaningDropsBadAndCrowdedPoints)
{
    // The points with NaN or infinity go first. Of the rest, (0.5, 0) is exactly 0.5 from (0, 0)
    // and (0.3, 0.3) about 0.42, so both are too close; (1, 0) is 1 away and (1, 0.6) is 0.6
    // beyond that, so both stay.
    const std::vector<Vec2> points{{NAN, 0}, {0, 0}, {0.5, 0}, {0.3, 0.3}, {1, 0}, {INFINITY, 3}, {1, 0.6}};
    EXPECT_EQ(FreeformShape::cleanPoints(points), (std::vector<Vec2>{{0, 0}, {1, 0}, {1, 0.6}}));
    // A single pointer position makes no shape; neither do points within 0.5 of it.
    const std::vector<Vec2> dab{{3, 3}, {3.5, 3}, {3, 3.5}};
    EXPECT_FALSE(FreeformShape::fromPoints(dab, false, false));
}

TEST(FreeformShape, SmoothingTwoPointsPutsControlsASixthAlongTheChord)
{
    // With no neighbours beyond the ends, a sixth of the chord (60, 30) is (10, 5). It is added to
    // the start for control1 and taken from the end for control2, giving (50, 25).
    const std::vector<Vec2> points{{0, 0}, {60, 30}};
    const auto path = FreeformShape::smoothPath(points, false);
    ASSERT_EQ(path.size(), 2u);
    const auto& cubic = path.commands()[1]->as<CubicTo>();
    EXPECT_EQ(cubic.control1, (Vec2{10, 5}));
    EXPECT_EQ(cubic.control2, (Vec2{50, 25}));
    EXPECT_EQ(cubic.end, (Vec2{60, 30}));
}

TEST(FreeformShape, ClosedSmoothStrokeWrapsAroundAndIsFilled)
{
    const std::vector<Vec2> points{{0, 0}, {60, 0}, {0, 60}};
    const auto path = FreeformShape::smoothPath(points, true);
    // One move, three cubics and the close: a closed stroke has as many segments as points, since
    // the last one leads back to the start.
    ASSERT_EQ(path.size(), 5u);
    // The neighbours of the first point are (60, 0) and, across the seam, (0, 60). A sixth of
    // their difference (60, -60) is (10, -10).
    EXPECT_TRUE(path.commands()[4]->is<ClosePath>());
    // The first segment's control1 looks back at the last point.
    EXPECT_EQ(path.commands()[1]->as<CubicTo>().control1, (Vec2{10, -10}));
    EXPECT_EQ(path.commands()[3]->as<CubicTo>().end, (Vec2{0, 0}));

    const auto shape = FreeformShape::fromPoints(points, true, true);
    ASSERT_TRUE(shape);
    EXPECT_TRUE(shape->geometry->filled);
    EXPECT_FALSE(FreeformShape::fromPoints(points, false, false)->geometry->filled);
}

TEST(FreeformShape, PolylineJoinsThePointsWithLines)
{
    const std::vector<Vec2> points{{0, 0}, {10, 0}, {10, 10}};
    EXPECT_EQ(FreeformShape::polyline(points, true),
              PathBuilder().moveTo(0, 0).lineTo(10, 0).lineTo(10, 10).close().build());
}

TEST(FreeformShape, FromPathUsesWholeUnitsAndAtLeastOne)
{
    // A line of no length still gets a frame of 1 by 1, so later scaling by width or height cannot
    // divide by zero. The origin is rounded down: 10.4 to 10 and 20.6 to 20.
    const auto shape = FreeformShape::fromPath(PathData::line(10.4, 20.6, 10.4, 20.6), false);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->frame, (ObjectFrame{10, 20, 1, 1}));
    EXPECT_EQ(shape->geometry->width, 1);
    EXPECT_EQ(shape->geometry->height, 1);

    // The frame runs outwards to whole units, from 100 to 131 and from 50 to 81, so each side is
    // 31. Local points are rounded to the nearest unit: 0.2 and 0.7 become 0 and 1, 30.6 and 30.1
    // become 31 and 30.
    const auto moved = FreeformShape::fromPath(PathData::line(100.2, 50.7, 130.6, 80.1), false);
    EXPECT_EQ(moved->frame, (ObjectFrame{100, 50, 31, 31}));
    EXPECT_EQ(moved->geometry->path, PathData::line(0, 1, 31, 30));
    EXPECT_FALSE(FreeformShape::fromPath(PathData(), true));
    EXPECT_FALSE(FreeformShape::fromPath(PathData::line(0, 0, INFINITY, 3), true));
}

TEST(FreeformShape, FittingAMovedPathMovesTheFrame)
{
    const auto square = PathData::rect(0, 0, 100, 100);
    const ObjectFrame frame{1000, 2000, 100, 100};
    // The offset moves out of the path and into the frame, so the stored path starts at 0, 0 again
    // and equals the square before the move.
    const auto moved = FreeformShape::fitInto(frame, square.transform(Affine::translation(7, -3)), true);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->first, (ObjectFrame{1007, 1997, 100, 100}));
    EXPECT_EQ(moved->second->path, square);

    // Turned a quarter: a local move along x is a page move along y.
    const ObjectFrame turned{1000, 2000, 100, 100, 90};
    // The frame's centre goes from (1050, 2050) to (1050, 2060), so y grows by 10 while the
    // unrotated corner keeps x. The rotation goes through sine and cosine, hence the tolerance.
    const auto shifted = FreeformShape::fitInto(turned, square.transform(Affine::translation(10, 0)), true);
    EXPECT_NEAR(shifted->first.x, 1000, 1e-9);
    EXPECT_NEAR(shifted->first.y, 2010, 1e-9);
    EXPECT_EQ(shifted->first.rotation, 90);
}

TEST(FreeformShape, FittingIntoAFlippedFrameMirrorsTheOffset)
{
    // Mirrored about the middle at x = 50, local 0 to 50 becomes page 50 to 100. The new frame
    // therefore starts at 50, although the path itself starts at 0, and the flip is kept.
    const ObjectFrame flipped{0, 0, 100, 100, 0, true, false};
    // The outline shrinks to its left half in local space; on the page that half is
    // on the right, where the pointer drew it.
    const auto fitted = FreeformShape::fitInto(flipped, PathData::rect(0, 0, 50, 100), true);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->first, (ObjectFrame{50, 0, 50, 100, 0, true, false}));
    EXPECT_FALSE(FreeformShape::fitInto(flipped, PathData(), true));
}

} // namespace freeform_shape_test
