#include "model/geometry/path_builder.h"
#include "model/geometry/path_points.h"

#include <gtest/gtest.h>

#include <cmath>

namespace path_points_test {

using namespace pellavo::model;

namespace {

PathData closedTriangleWithTwin(Vec2 twin)
{
    return PathBuilder().moveTo(0, 0).lineTo(100, 0).lineTo(50, 80).lineTo(twin.x, twin.y).close().build();
}

PathData closedSquareWithTwin()
{
    return PathBuilder().moveTo(0, 0).lineTo(10, 0).lineTo(10, 10).lineTo(0, 10).lineTo(0, 0).close().build();
}

} // namespace

TEST(PathPoints, SubpathStartsPointAtTheLastMove)
{
    const auto path = PathBuilder().lineTo(1, 1).moveTo(0, 0).lineTo(5, 5).close().moveTo(9, 9).lineTo(8, 8).build();
    EXPECT_EQ(PathPoints::subpathStarts(path.commands()), (std::vector<int>{0, 1, 1, 1, 4, 4}));
}

TEST(PathPoints, ClosingTwinIsPartOfTheStartVertex)
{
    const auto path = closedTriangleWithTwin({0.3, 0.2});
    EXPECT_TRUE(PathPoints::isClosingDuplicate(path.commands(), 3));
    const auto vertices = PathPoints::fromPath(path);
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[0].point, (Vec2{0, 0}));
    EXPECT_EQ(vertices[0].closingIndex, 3);
    EXPECT_EQ(vertices[1].point, (Vec2{100, 0}));
    EXPECT_EQ(vertices[2].point, (Vec2{50, 80}));

    // Moving the start drags its twin along.
    const auto moved = PathPoints::moveVertex(path, 0, {5, 5});
    EXPECT_EQ(*moved.commands()[0]->endPoint(), (Vec2{5, 5}));
    EXPECT_EQ(*moved.commands()[3]->endPoint(), (Vec2{5.3, 5.2}));
}

TEST(PathPoints, AnEndHalfAUnitAwayIsAVertexOfItsOwn)
{
    const auto path = closedTriangleWithTwin({0.5, 0});
    EXPECT_FALSE(PathPoints::isClosingDuplicate(path.commands(), 3));
    const auto vertices = PathPoints::fromPath(path);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_FALSE(vertices[0].closingIndex);
}

TEST(PathPoints, VertexHandlesComeFromTheCubicsAroundIt)
{
    const auto path = PathBuilder()
                          .moveTo(0, 0)
                          .cubicTo(10, 0, 20, 10, 30, 10)
                          .cubicTo(40, 10, 50, 0, 60, 0)
                          .cubicTo(60, 20, 5, 20, 0, 0.1)
                          .close()
                          .build();
    const auto vertices = PathPoints::fromPath(path);
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[0].incoming, (Vec2{5, 20})); // from the closing twin
    EXPECT_EQ(vertices[0].outgoing, (Vec2{10, 0}));
    EXPECT_EQ(vertices[1].incoming, (Vec2{20, 10}));
    EXPECT_EQ(vertices[1].outgoing, (Vec2{40, 10}));

    // Moving the middle vertex moves its own control2 and the next control1 alike.
    const auto moved = PathPoints::moveVertex(path, 1, {30, 20});
    const auto& own = moved.commands()[1]->as<CubicTo>();
    const auto& next = moved.commands()[2]->as<CubicTo>();
    EXPECT_EQ(own.control1, (Vec2{10, 0}));
    EXPECT_EQ(own.control2, (Vec2{20, 20}));
    EXPECT_EQ(own.end, (Vec2{30, 20}));
    EXPECT_EQ(next.control1, (Vec2{40, 20}));
    EXPECT_EQ(next.control2, (Vec2{50, 0}));
}

TEST(PathPoints, MoveControlMovesOneHandleOnly)
{
    const auto path = PathBuilder().moveTo(0, 0).cubicTo(10, 0, 20, 10, 30, 10).cubicTo(40, 10, 50, 0, 60, 0).build();
    const auto out = PathPoints::moveControl(path, 1, CurveHandle::outgoing, {45, 30});
    EXPECT_EQ(out.commands()[2]->as<CubicTo>().control1, (Vec2{45, 30}));
    EXPECT_EQ(out.commands()[1]->as<CubicTo>().control2, (Vec2{20, 10}));
    const auto in = PathPoints::moveControl(path, 1, CurveHandle::incoming, {25, 0});
    EXPECT_EQ(in.commands()[1]->as<CubicTo>().control2, (Vec2{25, 0}));
    EXPECT_EQ(in.commands()[2]->as<CubicTo>().control1, (Vec2{40, 10}));
    // No such handle, a bad index or a non-finite point: the very same path.
    EXPECT_EQ(PathPoints::moveControl(path, 2, CurveHandle::outgoing, {1, 1}), path);
    EXPECT_EQ(PathPoints::moveControl(path, 7, CurveHandle::incoming, {1, 1}), path);
    EXPECT_EQ(PathPoints::moveControl(path, 1, CurveHandle::incoming, {NAN, 1}), path);
    EXPECT_EQ(PathPoints::moveVertex(path, 1, {INFINITY, 1}), path);
}

TEST(PathPoints, IncomingHandleOfAStartWithALineTwinDoesNothing)
{
    const auto path = closedTriangleWithTwin({0, 0});
    const auto same = PathPoints::moveControl(path, 0, CurveHandle::incoming, {5, 5});
    EXPECT_EQ(&same.commands(), &path.commands());
    // With a cubic twin the start's incoming handle is that cubic's control2.
    const auto curved = PathBuilder().moveTo(0, 0).lineTo(100, 0).cubicTo(100, 50, 10, 50, 0, 0).close().build();
    const auto moved = PathPoints::moveControl(curved, 0, CurveHandle::incoming, {-5, 40});
    EXPECT_EQ(moved.commands()[2]->as<CubicTo>().control2, (Vec2{-5, 40}));
}

TEST(PathPoints, PreviousEndOfACloseIsItsSubpathStart)
{
    const auto path = PathBuilder().moveTo(1, 2).lineTo(5, 5).close().lineTo(7, 7).build();
    EXPECT_EQ(PathPoints::previousEnd(path.commands(), 3), (Vec2{1, 2}));
    EXPECT_EQ(PathPoints::previousEnd(path.commands(), 2), (Vec2{5, 5}));
    EXPECT_FALSE(PathPoints::previousEnd(path.commands(), 0));
}

TEST(PathPoints, HitSegmentSamplesAtThirtySecondsAndPrefersEarlierSegments)
{
    const auto path = PathBuilder().moveTo(0, 0).lineTo(64, 0).lineTo(64, 64).build();
    const auto hit = PathPoints::hitSegment(path, {21, 1}, 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->index, 1);
    EXPECT_EQ(hit->t, 10.0 / 32);
    // Exactly on the shared vertex: the earlier segment at t = 1.
    EXPECT_EQ(PathPoints::hitSegment(path, {64, 0}, 5), (SegmentHit{1, 1}));
    EXPECT_FALSE(PathPoints::hitSegment(path, {30, 10}, 5));
}

TEST(PathPoints, ShortCloseIsNoSegment)
{
    const auto path = PathBuilder().moveTo(0, 0).lineTo(100, 0).lineTo(100, 100).lineTo(0, 0.4).close().build();
    // Near the close's tiny gap the neighbouring segments win; the close itself never.
    const auto hit = PathPoints::hitSegment(path, {0, 0.2}, 5);
    ASSERT_TRUE(hit);
    EXPECT_NE(hit->index, 4);
    const auto open = PathBuilder().moveTo(0, 0).lineTo(100, 0).lineTo(100, 100).close().build();
    EXPECT_EQ(PathPoints::hitSegment(open, {50, 50}, 1)->index, 3);
}

TEST(PathPoints, InsertingIntoACubicSplitsItAtTheParameter)
{
    const auto path = PathBuilder().moveTo(0, 0).cubicTo(0, 100, 100, 100, 100, 0).build();
    const auto split = PathPoints::insertPoint(path, {1, 0.5});
    ASSERT_EQ(split.size(), 3u);
    const auto& first = split.commands()[1]->as<CubicTo>();
    const auto& second = split.commands()[2]->as<CubicTo>();
    EXPECT_EQ(first.end, (Vec2{50, 75}));
    EXPECT_EQ(first.control1, (Vec2{0, 50}));
    EXPECT_EQ(first.control2, (Vec2{25, 75}));
    EXPECT_EQ(second.control1, (Vec2{75, 75}));
    EXPECT_EQ(second.control2, (Vec2{100, 50}));
    EXPECT_EQ(second.end, (Vec2{100, 0}));
    const auto vertices = PathPoints::fromPath(split);
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[1].index, 1);
    EXPECT_EQ(vertices[1].point, (Vec2{50, 75}));
}

TEST(PathPoints, InsertingIntoLinesAndClosesAddsALineBefore)
{
    const auto path = PathBuilder().moveTo(0, 0).lineTo(100, 0).lineTo(100, 100).close().build();
    const auto onLine = PathPoints::insertPoint(path, {1, 0.25});
    EXPECT_EQ(*onLine.commands()[1]->endPoint(), (Vec2{25, 0}));
    EXPECT_EQ(onLine.size(), 5u);
    const auto onClose = PathPoints::insertPoint(path, {3, 0.5});
    EXPECT_EQ(*onClose.commands()[3]->endPoint(), (Vec2{50, 50}));
    EXPECT_TRUE(onClose.commands()[4]->is<ClosePath>());
    // t is clamped; a MoveTo, an index out of range or a missing parameter change nothing.
    EXPECT_EQ(*PathPoints::insertPoint(path, {1, 7}).commands()[1]->endPoint(), (Vec2{100, 0}));
    EXPECT_EQ(&PathPoints::insertPoint(path, {0, 0.5}).commands(), &path.commands());
    EXPECT_EQ(&PathPoints::insertPoint(path, {9, 0.5}).commands(), &path.commands());
    EXPECT_EQ(&PathPoints::insertPoint(path, {1, NAN}).commands(), &path.commands());
}

TEST(PathPoints, DeletionKeepsTheSmallestOutlines)
{
    const auto triangle = closedTriangleWithTwin({0, 0});
    EXPECT_FALSE(PathPoints::deleteVertex(triangle, 1));
    EXPECT_FALSE(PathPoints::deleteVertex(triangle, 0));
    const auto line = PathBuilder().moveTo(0, 0).lineTo(10, 0).build();
    EXPECT_FALSE(PathPoints::deleteVertex(line, 1));
    EXPECT_FALSE(PathPoints::deleteVertex(triangle, 4)); // the close

    const auto open = PathBuilder().moveTo(0, 0).lineTo(10, 0).lineTo(20, 0).build();
    EXPECT_EQ(PathPoints::deleteVertex(open, 1)->toString(), PathBuilder().moveTo(0, 0).lineTo(20, 0).build().toString());
}

TEST(PathPoints, DeletingTheStartOfARingReaimsItsTwin)
{
    const auto square = closedSquareWithTwin();
    EXPECT_EQ(PathPoints::subpathVertexCount(square, 2), 4);
    const auto result = PathPoints::deleteVertex(square, 0);
    ASSERT_TRUE(result);
    const auto expected = PathBuilder().moveTo(10, 0).lineTo(10, 10).lineTo(0, 10).lineTo(10, 0).close().build();
    EXPECT_EQ(*result, expected);
    const auto vertices = PathPoints::fromPath(*result);
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[0].closingIndex, 3);
}

TEST(PathPoints, DeletingBetweenCubicsKeepsTheOuterHandles)
{
    const auto path = PathBuilder()
                          .moveTo(0, 0)
                          .cubicTo(1, 1, 2, 2, 3, 3)
                          .cubicTo(4, 4, 5, 5, 6, 6)
                          .cubicTo(7, 7, 8, 8, 9, 9)
                          .build();
    const auto result = PathPoints::deleteVertex(path, 2);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 3u);
    const auto& merged = result->commands()[2]->as<CubicTo>();
    EXPECT_EQ(merged.control1, (Vec2{4, 4}));
    EXPECT_EQ(merged.control2, (Vec2{8, 8}));
    EXPECT_EQ(merged.end, (Vec2{9, 9}));
}

TEST(PathCommand, WithEndKeepsKindAndControls)
{
    const auto cubic = CubicTo::make({1, 2}, {3, 4}, {5, 6});
    const auto moved = PathCommand::withEnd(cubic, {9, 9});
    EXPECT_EQ(*moved, *CubicTo::make({1, 2}, {3, 4}, {9, 9}));
    EXPECT_EQ(*PathCommand::withEnd(LineTo::make({0, 0}), {2, 3}), *LineTo::make({2, 3}));
    EXPECT_EQ(*PathCommand::withEnd(MoveTo::make({0, 0}), {2, 3}), *MoveTo::make({2, 3}));
    EXPECT_EQ(PathCommand::withEnd(ClosePath::instance(), {2, 3}), ClosePath::instance());
    EXPECT_EQ(toString(CurveHandle::outgoing), QStringLiteral("CurveHandle.outgoing"));
}

} // namespace path_points_test
