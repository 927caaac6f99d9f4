/*
 * Pins down where arrowheads sit on a path, how far the line is pulled back beneath them, and how
 * fill modes shade a colour. lineStartTip and lineEndTip give a tip, the point it is aimed away
 * from and the command that may be moved; lineEndGeometry gives the heads and the shortened path;
 * arrowHeadShape gives the outline of one head. The paths are written with one-letter builders,
 * and most coordinates are chosen so that the results are exact.
 */
#include "model/geometry/path_command.h"
#include "model/geometry/path_data.h"
#include "model/shapes/line_ends.h"
#include "model/shapes/path_fill_shading.h"

#include <gtest/gtest.h>

#include <vector>

namespace line_ends_test {

using namespace pellavo::model;

namespace {

using K = PathCommandKind;

// These builders take their names from the SVG path letters: move, line, cubic curve and close. C
// takes both control points before the end point.
PathCommandRef M(double x, double y) { return MoveTo::make({x, y}); }
PathCommandRef L(double x, double y) { return LineTo::make({x, y}); }
PathCommandRef C(double x1, double y1, double x2, double y2, double x, double y)
{
    return CubicTo::make({x1, y1}, {x2, y2}, {x, y});
}
PathCommandRef Z() { return ClosePath::instance(); }

// Width comes before length, so head(type, small, large) is a narrow, long head.
ArrowHead head(ArrowType type, ArrowSize width = ArrowSize::medium, ArrowSize length = ArrowSize::medium)
{
    return {type, width, length};
}

const ArrowHead kNone{};

// Lists points in path order, with a curve's two controls ahead of its end. Commands without an
// end point add nothing, so for a triangle index 0 is the tip, and 1 and 2 are the corners of its
// base.
std::vector<Vec2> pointsOf(const PathData& path)
{
    std::vector<Vec2> points;
    for (const auto& c : path.commands()) {
        if (c->is<CubicTo>()) {
            points.push_back(c->as<CubicTo>().control1);
            points.push_back(c->as<CubicTo>().control2);
        }
        if (auto end = c->endPoint())
            points.push_back(*end);
    }
    return points;
}

// For results that pass through inexact arithmetic, such as 0.9 of a length; the other tests
// compare paths exactly.
void expectNear(Vec2 actual, Vec2 expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual.toString().toStdString();
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual.toString().toStdString();
}

} // namespace

// ---- tips ----

TEST(LineEnds, StartTip)
{
    struct Case {
        const char* name;
        PathCommands commands;
        std::optional<LineTip> tip;
    };
    // A LineTip holds the tip, the nearest point that differs from it, and the index of the
    // command that carries the tip. The index is -1 where the tip belongs to a curve, which is not
    // to be shortened. Points equal to the tip are skipped because they give no direction, and the
    // search ends at the next move.
    const Case cases[] = {
        {"line", {M(0, 0), L(10, 0)}, LineTip{{0, 0}, {10, 0}, 0}},
        {"skips points on the tip", {M(0, 0), L(0, 0), L(0, 5)}, LineTip{{0, 0}, {0, 5}, 0}},
        {"curve offers its first control", {M(0, 0), C(3, 0, 9, 9, 9, 0)}, LineTip{{0, 0}, {3, 0}, -1}},
        {"curve offers its second control next", {M(0, 0), C(0, 0, 0, 4, 9, 0)}, LineTip{{0, 0}, {0, 4}, -1}},
        {"move then close", {M(0, 0), Z()}, std::nullopt},
        {"nothing before the next move", {M(0, 0), L(0, 0), M(5, 5), L(6, 6)}, std::nullopt},
        {"no leading move", {L(0, 0), L(5, 5)}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineStartTip(c.commands), c.tip) << c.name;
}

TEST(LineEnds, EndTip)
{
    struct Case {
        const char* name;
        PathCommands commands;
        std::optional<LineTip> tip;
    };
    // The search runs backwards, so a curve offers its second control before its first. In the
    // degenerate curve both controls lie on the tip, and the aim comes from (5, 0), the end of the
    // line before. Index 2 in the repeated case is the last line, not the one that gave the
    // direction.
    const Case cases[] = {
        {"line", {M(0, 0), L(10, 0)}, LineTip{{10, 0}, {0, 0}, 1}},
        {"trailing closes ignored", {M(0, 0), L(10, 0), Z(), Z()}, LineTip{{10, 0}, {0, 0}, 1}},
        {"curve aims along its second control", {M(0, 0), C(10, 0, 20, 10, 30, 10)}, LineTip{{30, 10}, {20, 10}, -1}},
        {"then its first", {M(0, 0), C(10, 0, 30, 10, 30, 10)}, LineTip{{30, 10}, {10, 0}, -1}},
        {"degenerate curve walks back", {M(0, 0), L(5, 0), C(9, 9, 9, 9, 9, 9)}, LineTip{{9, 9}, {5, 0}, -1}},
        {"walks back over repeated points", {M(0, 0), L(4, 0), L(4, 0)}, LineTip{{4, 0}, {0, 0}, 2}},
        {"stops at the subpath's move", {M(1, 1), L(2, 2), M(4, 4), L(4, 4)}, std::nullopt},
        {"a move is no tip", {M(0, 0), L(1, 1), M(5, 5)}, std::nullopt},
        {"a lone move", {M(0, 0), Z()}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineEndTip(c.commands), c.tip) << c.name;
}

// ---- heads and pulling back ----

TEST(LineEnds, NoHeadsLeaveThePathAlone)
{
    const PathData line({M(0, 0), L(100, 0)});
    const LineEndGeometry g = lineEndGeometry(line, 2, kNone, kNone);
    EXPECT_TRUE(g.heads.empty());
    // Compares addresses, not values: with nothing to change the result shares the command list of
    // the input instead of holding a copy.
    EXPECT_EQ(&g.path.commands(), &line.commands());
}

TEST(LineEnds, PointedHeadsShortenTheLineByHalfTheirLength)
{
    const PathData line({M(0, 0), L(100, 0)});
    // A medium head is 3 line widths long, so 30 at width 10. Half of that, 15, is taken from each
    // end, which leaves the line from 15 to 85.
    const LineEndGeometry g = lineEndGeometry(line, 10, head(ArrowType::triangle), head(ArrowType::stealth));
    ASSERT_EQ(g.heads.size(), 2u);
    EXPECT_EQ(g.path, PathData({M(15, 0), L(85, 0)}));
    // The start head points left from (0, 0), 30 long and 30 wide.
    EXPECT_EQ(g.heads[0].type, ArrowType::triangle);
    EXPECT_EQ(g.heads[0].path, PathData({M(0, 0), L(30, -15), L(30, 15), Z()}));
    EXPECT_TRUE(g.heads[0].filled);
    // The stealth head has a notch at 82, which is 18 behind its tip. The line stops at 85, so it
    // still reaches into the filled part and leaves no gap.
    EXPECT_EQ(g.heads[1].path, PathData({M(100, 0), L(70, 15), L(82, 0), L(70, -15), Z()}));
}

TEST(LineEnds, ShortLinesMoveBackAtMostNineTenthsMeasuredAfterTheStart)
{
    const PathData line({M(0, 0), L(10, 0)});
    // Half a head is 15, more than the whole line, so the cap applies. The start moves 0.9 of 10
    // to 9; the end then has a length of 1 left and moves 0.9 of that, to 9.1. Measured on the
    // original line the end would land at 1, behind the start.
    const LineEndGeometry g = lineEndGeometry(line, 10, head(ArrowType::triangle), head(ArrowType::triangle));
    ASSERT_EQ(g.path.size(), 2u);
    expectNear(*g.path.commands()[0]->endPoint(), {9, 0});
    expectNear(*g.path.commands()[1]->endPoint(), {9.1, 0});
    // The end head still sits on the original tip.
    expectNear(pointsOf(g.heads[1].path)[0], {10, 0});
}

TEST(LineEnds, HairlinesGetHeadsOfTheMinimumWidth)
{
    const PathData line({M(0, 0), L(100, 0)});
    const LineEndGeometry g = lineEndGeometry(line, 0.5, kNone, head(ArrowType::triangle));
    ASSERT_EQ(g.heads.size(), 1u);
    // The width 0.5 is raised to the minimum before the factor of 3 is applied, and the pull back
    // follows the raised size too.
    const double size = 3 * kMinArrowLineWidth;
    const auto points = pointsOf(g.heads[0].path);
    expectNear(points[1], {100 - size, size / 2});
    expectNear(points[2], {100 - size, -size / 2});
    EXPECT_EQ(g.path, PathData({M(0, 0), L(100 - size / 2, 0)}));

    // A NaN width compares false with every number, so it needs its own handling; the head must
    // come out as for the minimum width.
    const LineEndGeometry nan = lineEndGeometry(line, NAN, kNone, head(ArrowType::triangle));
    EXPECT_EQ(nan.heads[0].path, g.heads[0].path);
}

TEST(LineEnds, SizesScaleLengthAndWidthApart)
{
    const PathData line({M(0, 0), L(0, 100)});
    const LineEndGeometry g =
        lineEndGeometry(line, 4, kNone, head(ArrowType::triangle, ArrowSize::small, ArrowSize::large));
    // Pointing down: 20 long (large) and 8 wide (small).
    EXPECT_EQ(g.heads[0].path, PathData({M(0, 100), L(-4, 80), L(4, 80), Z()}));
    EXPECT_EQ(arrowSizeFactor(ArrowSize::small), 2);
    EXPECT_EQ(arrowSizeFactor(ArrowSize::medium), 3);
    EXPECT_EQ(arrowSizeFactor(ArrowSize::large), 5);
}

TEST(LineEnds, CurvedEndIsAimedAlongItsControlAndNotShortened)
{
    const PathData curve({M(0, 0), C(10, 0, 20, 10, 30, 10)});
    const LineEndGeometry g = lineEndGeometry(curve, 10, head(ArrowType::triangle), head(ArrowType::triangle));
    ASSERT_EQ(g.heads.size(), 2u);
    EXPECT_EQ(&g.path.commands(), &curve.commands());
    // The aim runs from the second control (20, 10) to the tip, so the head points straight right,
    // with its base 30 back at x = 0 and 15 to either side of y = 10.
    EXPECT_EQ(g.heads[1].path, PathData({M(30, 10), L(0, 25), L(0, -5), Z()}));
}

TEST(LineEnds, RoundAndOpenHeadsNeverShorten)
{
    const PathData line({M(0, 0), L(100, 0)});
    for (ArrowType type : {ArrowType::diamond, ArrowType::oval, ArrowType::open}) {
        const LineEndGeometry g = lineEndGeometry(line, 10, head(type), head(type));
        EXPECT_EQ(g.heads.size(), 2u);
        // The same command list must come back, so the line runs on to the original tip under
        // these three types.
        EXPECT_EQ(&g.path.commands(), &line.commands()) << toString(type).toStdString();
    }
}

TEST(LineEnds, EndsWithoutATipGetNoHead)
{
    const PathData closed({M(0, 0), Z()});
    // A lone move or a line of no length has no second point to aim from, so there is no direction
    // to turn a head to.
    const LineEndGeometry g = lineEndGeometry(closed, 10, head(ArrowType::triangle), head(ArrowType::triangle));
    EXPECT_TRUE(g.heads.empty());
    const PathData dot({M(5, 5), L(5, 5)});
    EXPECT_TRUE(lineEndGeometry(dot, 10, head(ArrowType::oval), head(ArrowType::oval)).heads.empty());
}

TEST(LineEnds, HeadShapes)
{
    const Vec2 tip{10, 10};
    const Vec2 right{1, 0};
    // Diamond centred on the tip.
    EXPECT_EQ(arrowHeadShape(ArrowType::diamond, tip, right, 6, 4).path,
              PathData({M(13, 10), L(10, 12), L(7, 10), L(10, 8), Z()}));
    // Open arrow: two strokes meeting at the tip, not closed and not filled.
    const ArrowHeadShape open = arrowHeadShape(ArrowType::open, tip, right, 6, 4);
    EXPECT_EQ(open.path, PathData({M(4, 12), L(10, 10), L(4, 8)}));
    EXPECT_FALSE(open.filled);
    EXPECT_TRUE(arrowHeadShape(ArrowType::none, tip, right, 6, 4).path.empty());

    // Oval: four quarters through the ends of both semi-axes, back to the start.
    const ArrowHeadShape oval = arrowHeadShape(ArrowType::oval, tip, right, 6, 4);
    const auto& c = oval.path.commands();
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(*c[0], *M(13, 10));
    // The usual factor for drawing a quarter of an ellipse as a cubic curve, 4/3 · (√2 − 1). Each
    // control lies that share of a semi-axis away from its end of the quarter: 2k across from (13,
    // 10) and 3k along from (10, 12).
    const double k = 0.5522847498;
    const auto& q1 = c[1]->as<CubicTo>();
    expectNear(q1.control1, {13, 10 + 2 * k});
    expectNear(q1.control2, {10 + 3 * k, 12});
    expectNear(q1.end, {10, 12});
    expectNear(*c[2]->endPoint(), {7, 10});
    expectNear(*c[3]->endPoint(), {10, 8});
    expectNear(*c[4]->endPoint(), {13, 10});
    EXPECT_TRUE(c[5]->is<ClosePath>());
    EXPECT_TRUE(oval.filled);
}

// ---- fill shading ----

TEST(PathFillShading, ChannelsMoveTowardsBlackOrWhiteAndAlphaStays)
{
    struct Case {
        uint32_t argb;
        PathFillMode mode;
        uint32_t expected;
    };
    // Darkening scales a channel towards 0: 255 becomes 153 at 0.6 and 204 at 0.8. Lightening
    // takes 0 up to 102 or 51, which is 0.4 or 0.2 of the way to 255. Results are rounded to the
    // nearest integer, and the top byte, the alpha, is carried over even when it is 0.
    const Case cases[] = {
        {0xff000000u, PathFillMode::lighten, 0xff666666u},     // 102
        {0x80ffffffu, PathFillMode::darken, 0x80999999u},      // 153
        {0x00ffffffu, PathFillMode::darkenLess, 0x00ccccccu},  // 204
        {0x12000000u, PathFillMode::lightenLess, 0x12333333u}, // 51
        {0xff80ff01u, PathFillMode::darken, 0xff4d9901u},      // 76.8 → 77, 0.6 → 1
        {0xff102030u, PathFillMode::norm, 0xff102030u},
        {0xff102030u, PathFillMode::none, 0xff102030u},
    };
    // Printed in hexadecimal so that a failing colour can be found in the table.
    for (const Case& c : cases)
        EXPECT_EQ(shadeForFillMode(c.argb, c.mode), c.expected) << std::hex << c.argb;
}

} // namespace line_ends_test
