// Elbow connector routes between two ends, and how a route becomes the stored frame
// and adjust value of an elbow connector.
#include "model/geometry/connector_routing.h"

#include "model/geometry/elbow_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace connector_routing_test {

using namespace pellavo::model;

namespace {

const Vec2 kRight{1, 0};
const Vec2 kLeft{-1, 0};
const Vec2 kUp{0, -1};
const Vec2 kDown{0, 1};

std::vector<Vec2> routeOf(RouteEnd start, RouteEnd end)
{
    return ConnectorRouting::route(start, end).points;
}

} // namespace

// --- routing -------------------------------------------------------------------------

TEST(ConnectorRouting, RoutesBetweenFixedShapesAndChannelsByBendsThenLength)
{
    struct Case {
        const char* name;
        RouteEnd start;
        RouteEnd end;
        std::vector<Vec2> expected;
    };
    const Case cases[] = {
        // The vertical channel at x 500 beats the fixed shapes of equal length and
        // bends by their extra unit of cost.
        {"facing right to facing left", {{0, 0}, kRight}, {{1000, 500}, kLeft},
         {{0, 0}, {500, 0}, {500, 500}, {1000, 500}}},
        {"facing each other on one line", {{0, 0}, kRight}, {{1000, 0}, kLeft}, {{0, 0}, {1000, 0}}},
        // Straight and collinear routes would enter the end from the wrong side; of the
        // two channels at y -24 and y 24 the one considered first wins the tie.
        {"both facing right", {{0, 0}, kRight}, {{1000, 0}, kRight},
         {{0, 0}, {24, 0}, {24, -24}, {1024, -24}, {1024, 0}, {1000, 0}}},
        // Without an end direction the route may arrive in any direction, so one bend
        // is enough.
        {"free end", {{0, 0}, kRight}, {{1000, 500}}, {{0, 0}, {1000, 0}, {1000, 500}}},
        {"directions snapped to their axis", {{0, 0}, Vec2{5, 1}}, {{1000, 500}, Vec2{-3, 2}},
         {{0, 0}, {500, 0}, {500, 500}, {1000, 500}}},
        {"up to a start above", {{0, 100}, kUp}, {{0, 0}, kDown}, {{0, 100}, {0, 0}}},
        // Identical ends: the one point is doubled, so a route always has two points.
        {"one point", {{7, 7}}, {{7, 7}}, {{7, 7}, {7, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(routeOf(c.start, c.end), c.expected);
    }
}

TEST(ConnectorRouting, ChannelThroughGapBetweenObstaclesWinsWhenOthersCrossABox)
{
    // The stub middle (x 275) runs through the wide end box; the middle of the gap
    // between the boxes (x 120) is free.
    const Box startBox{0, 0, 100, 100};
    const Box endBox{140, 0, 400, 100};
    const std::vector<Vec2> withBoxes = routeOf({{50, 0}, kUp, startBox}, {{500, 100}, kDown, endBox});
    EXPECT_EQ(withBoxes, (std::vector<Vec2>{{50, 0}, {50, -24}, {120, -24}, {120, 124}, {500, 124}, {500, 100}}));

    // The same ends without obstacles take the first channel of that cost.
    const std::vector<Vec2> free = routeOf({{50, 0}, kUp}, {{500, 100}, kDown});
    EXPECT_EQ(free, (std::vector<Vec2>{{50, 0}, {50, -24}, {275, -24}, {275, 124}, {500, 124}, {500, 100}}));
}

TEST(ConnectorRouting, RoutesAroundTheAttachedObjectsAlongTheirEdges)
{
    // Both ends on the right side of boxes stacked one above the other: the route runs
    // out, down beside both boxes and back in, touching no box inside.
    const Box upper{0, 0, 100, 100};
    const Box lower{0, 200, 100, 100};
    const std::vector<Vec2> route = routeOf({{100, 50}, kRight, upper}, {{100, 250}, kRight, lower});
    EXPECT_EQ(route, (std::vector<Vec2>{{100, 50}, {124, 50}, {124, 250}, {100, 250}}));
    for (size_t i = 1; i < route.size(); ++i) {
        EXPECT_FALSE(segmentCrossesBox(route[i - 1], route[i], upper.inflate(-0.5)));
        EXPECT_FALSE(segmentCrossesBox(route[i - 1], route[i], lower.inflate(-0.5)));
    }
}

TEST(ConnectorRouting, FallsBackThroughTheStubMiddleWhenNoCandidateIsValid)
{
    // The start lies inside its own box: every route out of it crosses the box.
    const std::vector<Vec2> route =
        routeOf({{50, 50}, kRight, Box{0, 0, 100, 100}}, {{300, 80}, kLeft, Box{300, 0, 100, 100}});
    EXPECT_EQ(route, (std::vector<Vec2>{{50, 50}, {175, 50}, {175, 80}, {300, 80}}));
}

TEST(ConnectorRouting, ValuesCompareAndHashByContent)
{
    const RouteEnd a{{1, 2}, kRight, Box{0, 0, 3, 4}};
    RouteEnd b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    b.box.reset();
    EXPECT_NE(a, b);
    EXPECT_EQ(b.toString(), QStringLiteral("RouteEnd(Vec2(1.0, 2.0), Vec2(1.0, 0.0), nenhuma)"));
    const ConnectorPath path{{{0, 0}, {1, 0}}};
    EXPECT_EQ(path.toString(), QStringLiteral("ConnectorPath(Vec2(0.0, 0.0), Vec2(1.0, 0.0))"));
}

// --- placement -----------------------------------------------------------------------

TEST(ElbowPlacement, MiddleSegmentBecomesTheAdjustValueAlongTheFirstDirection)
{
    struct Case {
        const char* name;
        Vec2 start;
        Vec2 end;
        std::optional<Box> startBox;
        std::optional<Box> endBox;
        std::optional<Vec2> startDirection;
        std::optional<Vec2> endDirection;
        ObjectFrame frame;
        int64_t adjust;
    };
    const Case cases[] = {
        {"bend halfway", {0, 0}, {1000, 500}, {}, {}, kRight, kLeft, {0, 0, 1000, 500}, 50000},
        {"straight route", {0, 0}, {100, 0}, {}, {}, {}, {}, {0, 0, 100, 0}, 50000},
        // No directions: one bend at the end's x, horizontal first.
        {"one bend", {0, 0}, {100, 50}, {}, {}, {}, {}, {0, 0, 100, 50}, 100000},
        {"no span", {0, 0}, {0, 100}, {}, {}, kRight, {}, {0, 0, 0, 100}, 50000},
        // Vertical first, the middle segment 24 above the start, outside the span.
        {"vertical first around the boxes", {50, 0}, {500, 100}, Box{0, 0, 100, 100}, Box{140, 0, 400, 100}, kUp,
         kDown, {225, -175, 100, 450, 90, false, true}, -24000},
        {"leftwards", {1000, 500}, {0, 0}, {}, {}, kLeft, kRight, {0, 0, 1000, 500, 0, true, true}, 50000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ElbowPlacement p = elbowPlacement(c.start, c.end, c.startBox, c.endBox, c.startDirection, c.endDirection);
        EXPECT_EQ(p.frame, c.frame);
        EXPECT_EQ(p.adjust, c.adjust);
        const auto [a, b] = p.frame.lineEnds();
        EXPECT_NEAR(a.distanceTo(c.start), 0, 1e-9);
        EXPECT_NEAR(b.distanceTo(c.end), 0, 1e-9);
    }
}

TEST(ElbowPlacement, BoxWithoutDirectionIsNoObstacle)
{
    // With its direction the start box forbids leaving through it; without one it is
    // dropped and the one-bend route stands.
    const Box box{-50, -50, 200, 200};
    EXPECT_EQ(elbowPlacement({0, 0}, {100, 50}, box, std::nullopt, std::nullopt, std::nullopt).adjust, 100000);
}

TEST(ElbowPlacement, QuarterTurnedFrameChoosesFlipsThatPutTheEndsInPlace)
{
    struct Case {
        Vec2 start;
        Vec2 end;
        bool flipH;
        bool flipV;
    };
    const Case cases[] = {
        {{0, 0}, {50, 100}, false, true},
        {{50, 100}, {0, 0}, true, false},
        {{50, 0}, {0, 100}, false, false},
        {{0, 100}, {50, 0}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.start.toString() + c.end.toString()).toStdString());
        const ObjectFrame f = elbowFrame(c.start, c.end, false);
        EXPECT_EQ(f.width, 100);
        EXPECT_EQ(f.height, 50);
        EXPECT_EQ(f.rotation, 90);
        EXPECT_EQ(f.center(), (Vec2{25, 50}));
        EXPECT_EQ(f.flipH, c.flipH);
        EXPECT_EQ(f.flipV, c.flipV);
        const auto [a, b] = f.lineEnds();
        EXPECT_NEAR(a.distanceTo(c.start), 0, 1e-9);
        EXPECT_NEAR(b.distanceTo(c.end), 0, 1e-9);
    }
    EXPECT_EQ(elbowFrame({0, 0}, {50, 100}, true), ObjectFrame::between({0, 0}, {50, 100}));
}

TEST(ElbowPlacement, SegmentCrossesBoxOnlyThroughItsInside)
{
    const Box box{0, 0, 100, 100};
    struct Case {
        Vec2 a;
        Vec2 b;
        bool crosses;
    };
    const Case cases[] = {
        {{-10, 0}, {110, 0}, false},   // along the top edge
        {{-10, 1}, {110, 1}, true},    // one unit inside
        {{100, -10}, {100, 110}, false}, // along the right edge
        {{99, 110}, {99, -10}, true},
        {{-10, 50}, {0, 50}, false},   // stops at the left edge
        {{-10, 50}, {1, 50}, true},
        {{50, 50}, {50, 60}, true},    // wholly inside
        {{110, 50}, {120, 50}, false}, // beside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a.toString() + c.b.toString()).toStdString());
        EXPECT_EQ(segmentCrossesBox(c.a, c.b, box), c.crosses);
    }
}

TEST(ElbowPlacement, AxisDirectionSnapsToTheDominantAxis)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Vec2 v;
        Vec2 expected;
    };
    const Case cases[] = {
        {{3, -3}, {1, 0}},   {{-0.1, -5}, {0, -1}}, {{-2, 1}, {-1, 0}}, {{0, 0}, {1, 0}},
        {{-0.0, 0}, {1, 0}}, {{0, 2}, {0, 1}},      {{nan, 1}, {0, 1}}, {{1, nan}, {0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.toString().toStdString());
        EXPECT_EQ(axisDirection(c.v), c.expected);
    }
    EXPECT_EQ(dot({1, 2}, {3, 4}), 11);
}

TEST(ElbowPlacement, DropNearPointsKeepsPointsFartherThanAMillionthFromTheLastKept)
{
    EXPECT_EQ(dropNearPoints({{0, 0}, {0, 5e-7}, {1, 0}, {1, 0}, {1, 2e-6}}),
              (std::vector<Vec2>{{0, 0}, {1, 0}, {1, 2e-6}}));
    EXPECT_TRUE(dropNearPoints({}).empty());
}

} // namespace connector_routing_test
