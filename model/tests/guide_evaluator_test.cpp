/*
 * Checks how shape geometry is evaluated: guide formulas into numbers, elliptical arcs into cubic
 * segments, and whole definitions into outlines with paths, a text box and connection sites.
 * Definitions are filled in by hand, parsed from text or taken from the preset catalogue, and the
 * size is given with each call, so one definition serves many sizes. Angles in formulas count
 * 60000 to a degree, while arcToCubics takes plain degrees. As y grows downward, a positive sweep
 * turns clockwise on screen.
 */
#include "model/geometry/path_builder.h"
#include "model/shapes/guide_evaluator.h"
#include "model/shapes/preset_shapes.h"
#include "model/shapes/shape_definition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace guide_evaluator_test {

using namespace pellavo::model;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The value of one formula on a shape of 100 x 40 with nothing else defined.
double formulaValue(const QString& formula)
{
    ShapeDefinition d;
    d.guides = {{u"v"_qs, formula}};
    return d.guideValues({}, 100, 40).at(u"v"_qs);
}

int countKind(const PathData& path, PathCommandKind kind)
{
    int n = 0;
    for (const auto& c : path.commands())
        n += c->kind() == kind;
    return n;
}

// Needs a path with at least one command whose last command has an end point, because the result
// is dereferenced directly.
Vec2 endOf(const PathData& path)
{
    return *path.commands().back()->endPoint();
}

} // namespace

TEST(GuideEvaluator, FormulaValuesOnA100By40Shape)
{
    struct Row {
        const char16_t* formula;
        double value;
    };
    // Nothing here may fail: a division by zero, the root of a negative number, an unknown
    // operator and an unknown name each count as 0. "?:" takes its second value only when the
    // first is above 0, so 0 and -1 both give 7. A number after a built-in name divides it and one
    // in front multiplies it: ssd8 is 40 / 8 = 5, 3cd4 is three quarters of the full turn of
    // 21600000, and a divisor of 0 gives 0. mod is the length of a vector, as in sqrt(4 + 9 + 36)
    // = 7.
    const Row rows[] = {
        {u"*/ w 1 0", 0},
        {u"+/ 1 1 0", 0},
        {u"sqrt -4", 0},
        {u"sqrt 16", 4},
        {u"?: 0 5 7", 7},
        {u"?: 1 5 7", 5},
        {u"?: -1 5 7", 7},
        {u"pin 0 -5 100", 0},
        {u"pin 0 500 100", 100},
        {u"pin 0 50 100", 50},
        {u"at2 1 1", 2700000},
        {u"at2 0 1", 5400000},
        {u"sin 100 5400000", 100},
        {u"mod 3 4 0", 5},
        {u"mod 2 3 6", 7},
        {u"cat2 10 1 0", 10},
        {u"sat2 10 1 0", 0},
        {u"cat2 10 0 1", 10 * std::cos(kPi / 2)},
        {u"sat2 10 0 1", 10},
        {u"val", 0},
        {u"nosuchop 1 2 3", 0},
        {u"+- 7cd8 0 0", 21600000.0 * 7 / 8},
        {u"val cd4", 5400000},
        {u"val 3cd4", 16200000},
        {u"val cd2", 10800000},
        {u"val cd0", 0},
        {u"val ssd8", 5},
        {u"val wd2", 50},
        {u"val hd4", 10},
        {u"val wd0", 0},
        {u"val ls", 100},
        {u"val ss", 40},
        {u"val hc", 50},
        {u"val vc", 20},
        {u"val r", 100},
        {u"val b", 40},
        {u"val l", 0},
        {u"val nosuchguide", 0},
        {u"val 2.5", 2.5},
        {u"val -5400000", -5400000},
        {u"*/ w 3 4", 75},
        {u"+- w h 10", 130},
        {u"+/ w h 2", 70},
        {u"abs -3", 3},
        {u"max 3 -7", 3},
        {u"min 3 -7", -7},
        {u"tan 10 2700000", 10},
        {u"  */   w   1   2  ", 50}, // runs of blanks separate the parts
        {u"+- 1 2 3 4 5", 0},         // parts after the fourth are ignored
        {u"*/ 1e308 10 1", 0},        // overflow
        {u"val 1e400", 0},            // infinite literal
        {u"+- 1e-400 1 0", 1},        // a literal too small for a double is 0
        {u"val +7", 7},
        {u"val inf", 0},              // a name, not a number
    };
    for (const Row& row : rows) {
        const QString formula = QString::fromUtf16(row.formula);
        // The trigonometric rows go through radians and carry rounding, hence the tolerance. The
        // formula is printed because the rows share this one check.
        EXPECT_NEAR(formulaValue(formula), row.value, 1e-6) << formula.toStdString();
    }
    // cos of a quarter turn is 0 within rounding.
    EXPECT_NEAR(formulaValue(u"cos 100 5400000"_qs), 0, 1e-12);
}

TEST(GuideEvaluator, GuidesSeeEarlierGuidesAndBuiltInsBeforeTheirDefinition)
{
    ShapeDefinition d;
    d.adjusts = {{u"adj"_qs, u"val 25000"_qs}};
    // Guides are worked out in list order, each from what is known at that moment. Sorting them by
    // what they depend on would change early from 0 to 50 and lose the shadowing of w.
    d.guides = {{u"early"_qs, u"val late"_qs}, // late is not defined yet: 0
                {u"late"_qs, u"*/ w adj 100000"_qs},
                {u"after"_qs, u"+- late 1 0"_qs},
                {u"wSeen"_qs, u"val w"_qs},
                {u"w"_qs, u"val 7"_qs}, // a guide may shadow a built-in name for the guides after it
                {u"wAfter"_qs, u"val w"_qs}};
    const GuideValues v = d.guideValues({}, 200, 100);
    EXPECT_EQ(v.at(u"early"_qs), 0);
    // late is 200 * 25000 / 100000 = 50, and after adds 1 to it.
    EXPECT_EQ(v.at(u"late"_qs), 50);
    EXPECT_EQ(v.at(u"after"_qs), 51);
    EXPECT_EQ(v.at(u"wSeen"_qs), 200);
    EXPECT_EQ(v.at(u"wAfter"_qs), 7);
    EXPECT_EQ(v.at(u"adj"_qs), 25000);

    // Overrides replace the default formula; extra names add built-ins to the map.
    const GuideValues o = d.guideValues({{u"adj"_qs, 50000}}, 200, 100, {u"hd2"_qs, u"12"_qs, u"late"_qs});
    // With adj at 50000 the same formula gives 200 * 50000 / 100000 = 100, so guides are worked
    // out from the override and not from the default.
    EXPECT_EQ(o.at(u"late"_qs), 100);
    EXPECT_EQ(o.at(u"hd2"_qs), 50);
    EXPECT_FALSE(o.contains(u"12"_qs)); // numbers are not remembered
}

TEST(GuideEvaluator, AdjustDefaultsAreRoundedAtSizeZero)
{
    EXPECT_EQ(PresetShapes::definition(u"roundRect")->adjustDefaults(), (AdjustValues{{u"adj"_qs, 16667}}));
    EXPECT_EQ(PresetShapes::definition(u"pie")->adjustDefaults(),
              (AdjustValues{{u"adj1"_qs, 0}, {u"adj2"_qs, 16200000}}));
    EXPECT_TRUE(PresetShapes::definition(u"rect")->adjustDefaults().empty());

    ShapeDefinition d;
    d.adjusts = {{u"a"_qs, u"val 2.5"_qs},       {u"b"_qs, u"val -2.5"_qs}, {u"c"_qs, u"val w"_qs},
                 {u"d"_qs, u"val 2147483647"_qs}, {u"e"_qs, u"val 1e300"_qs}, {u"f"_qs, u"val -1e300"_qs},
                 {u"g"_qs, u"val a"_qs}};
    // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Values outside the range
    // of int64_t stop at its ends, because converting such a double directly is undefined. c is 0
    // because the width is 0 while defaults are worked out.
    EXPECT_EQ(d.adjustDefaults(), (AdjustValues{{u"a"_qs, 3},
                                                {u"b"_qs, -3},
                                                {u"c"_qs, 0},
                                                {u"d"_qs, 2147483647},
                                                {u"e"_qs, std::numeric_limits<int64_t>::max()},
                                                {u"f"_qs, std::numeric_limits<int64_t>::min()},
                                                {u"g"_qs, 0}})); // adjusts do not see each other
}

TEST(GuideEvaluator, CalloutAdjustsAtTheHandleBoundsStayExact)
{
    // The callout handles allow +-2147483647; their span does not fit in 32 bits.
    const auto callout = PresetShapes::definition(u"accentCallout1");
    // The adjust values are fractions of 100000. With a shape of 100000 x 100000 they come through
    // unchanged, so the expected coordinates are the adjust values themselves.
    const AdjustValues extreme{{u"adj1"_qs, 2147483647}, {u"adj2"_qs, -2147483647},
                               {u"adj3"_qs, -2147483647}, {u"adj4"_qs, 2147483647}};
    const GuideValues v = callout->guideValues(extreme, 100000, 100000);
    EXPECT_EQ(v.at(u"y1"_qs), 2147483647.0);
    EXPECT_EQ(v.at(u"x1"_qs), -2147483647.0);
    // 2147483647 + 2147483647 is 4294967294, twice what a signed 32-bit number can hold. A double
    // represents it exactly, so plain equality is right here.
    EXPECT_EQ(v.at(u"x2"_qs) - v.at(u"x1"_qs), 4294967294.0);
    const ShapeOutline o = callout->outline(100000, 100000, extreme);
    // Must stop the test when it fails, because paths[2] is read below.
    ASSERT_EQ(o.paths.size(), 3u);
    EXPECT_TRUE(o.isFinite());
    EXPECT_EQ(endOf(o.paths[2].path), (Vec2{2147483647.0, -2147483647.0}));
    ShapeDefinition span;
    // The same span as a bare formula, at size 0, so that it depends on no preset.
    span.guides = {{u"d"_qs, u"+- 2147483647 0 -2147483647"_qs}};
    EXPECT_EQ(span.guideValues({}, 0, 0).at(u"d"_qs), 4294967294.0);
}

TEST(ArcToCubics, QuarterTurnsOnACircle)
{
    struct Row {
        double sweep;
        int cubics;
    };
    // A segment covers at most a quarter turn, so the count is the sweep divided by 90 and rounded
    // up, whatever its sign: 90.001 already needs two and -270 needs three.
    for (const Row row : {Row{90, 1}, Row{180, 2}, Row{360, 4}, Row{90.001, 2}, Row{-90, 1}, Row{-270, 3}, Row{45, 1}}) {
        PathBuilder b;
        b.moveTo(100, 50);
        // The arc is given by its start point, radii and start angle, and the centre follows from
        // these: from (100, 50) at angle 0 with radius 50 it is (50, 50).
        const Vec2 end = arcToCubics(b, {100, 50}, 50, 50, 0, row.sweep);
        const PathData p = b.build();
        EXPECT_EQ(countKind(p, PathCommandKind::cubicTo), row.cubics) << row.sweep;
        // The path already stands at the start of the arc, so no line to it may be added.
        EXPECT_EQ(countKind(p, PathCommandKind::lineTo), 0) << row.sweep;
        const double a = row.sweep * kPi / 180;
        EXPECT_NEAR(end.x, 50 + 50 * std::cos(a), 1e-9) << row.sweep;
        EXPECT_NEAR(end.y, 50 + 50 * std::sin(a), 1e-9) << row.sweep;
        // Compared exactly: the returned point is where a caller goes on drawing, and it must not
        // differ from the last point of the path even by rounding.
        EXPECT_EQ(endOf(p), end);
    }
    // A quarter turn clockwise on screen: from the right of the centre to below it.
    PathBuilder b;
    const Vec2 end = arcToCubics(b, {100, 50}, 50, 50, 0, 90);
    EXPECT_NEAR(end.x, 50, 1e-9);
    EXPECT_NEAR(end.y, 100, 1e-9);
    const auto& c = b.build().commands()[0]->as<CubicTo>();
    // The usual handle length for an arc of angle t is 4/3 * tan(t / 4) * radius. For a quarter
    // turn of radius 50 that is about 27.61, which puts the control points at (100, 77.61) and
    // (77.61, 100).
    const double k = 4.0 / 3.0 * std::tan(kPi / 8) * 50;
    EXPECT_NEAR(c.control1.x, 100, 1e-9);
    EXPECT_NEAR(c.control1.y, 50 + k, 1e-9);
    EXPECT_NEAR(c.control2.x, 50 + k, 1e-9);
    EXPECT_NEAR(c.control2.y, 100, 1e-9);
}

TEST(ArcToCubics, ZeroOrNonFiniteInputAppendsNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cases are a sweep of 0, then an infinite or NaN value in the first radius, the second
    // radius, the start angle and the sweep in turn. Each must hand back the start point, so that
    // drawing can go on from there.
    for (const auto& args : {std::array<double, 4>{10, 10, 0, 0}, std::array<double, 4>{inf, 10, 0, 90},
                             std::array<double, 4>{10, nan, 0, 90}, std::array<double, 4>{10, 10, inf, 90},
                             std::array<double, 4>{10, 10, 0, nan}}) {
        PathBuilder b;
        EXPECT_EQ(arcToCubics(b, {3, 4}, args[0], args[1], args[2], args[3]), (Vec2{3, 4}));
        EXPECT_TRUE(b.build().empty());
    }
}

TEST(ArcToCubics, EllipseAnglesBecomeParametric)
{
    // wR 2, hR 1: the direction 45 degrees is reached at the parametric angle
    // atan2(2 sin 45, cos 45), about 63.43 degrees.
    PathBuilder b;
    const double t = std::atan2(2 * std::sin(kPi / 4), std::cos(kPi / 4));
    EXPECT_NEAR(t * 180 / kPi, 63.43, 0.01);
    const Vec2 start{2 * std::cos(t), std::sin(t)}; // centre at the origin
    // Another 45 degrees lead to the direction 90, where the parametric and the real angle agree
    // again, so the arc ends at (0, 1). Using 45 as the parametric angle would misplace the centre
    // and with it the end.
    const Vec2 end = arcToCubics(b, start, 2, 1, 45, 45);
    EXPECT_NEAR(end.x, 0, 1e-12);
    EXPECT_NEAR(end.y, 1, 1e-12);
    // Starting exactly at the current point: the first control point leaves from it.
    const auto& c = b.build().commands()[0]->as<CubicTo>();
    EXPECT_GT(c.control1.y, start.y);
    // The direction of the start really is 45 degrees.
    EXPECT_NEAR(std::atan2(start.y, start.x), kPi / 4, 1e-12);
}

TEST(ArcToCubics, HugeSweepsAreCappedAndKeepTheirEndPoint)
{
    struct Row {
        double sweep;
        double endDegrees; // where the arc must end
    };
    // The end direction is the remainder of the sweep by 360, with its sign: 1e12 holds 2777777777
    // whole turns and 280 degrees more.
    for (const Row row : {Row{1e12, 280}, Row{-1e12, -280}, Row{360.0 * 1000000 + 90, 90}, Row{1e300, std::fmod(1e300, 360.0)},
                          Row{360.0 * kMaxArcTurns + 30, 30}}) {
        PathBuilder b;
        const Vec2 end = arcToCubics(b, {10, 0}, 10, 10, 0, row.sweep);
        const PathData p = b.build();
        // Whole turns are dropped but the remainder is kept, so the count lies within one turn of
        // the cap. With a cap of four turns, 1470 degrees become 1110, which take 13 segments. No
        // moveTo was made, so the size of the path counts arc segments alone.
        EXPECT_LE(int(p.size()), 4 * kMaxArcTurns) << row.sweep;
        EXPECT_GE(int(p.size()), 4 * (kMaxArcTurns - 1)) << row.sweep;
        EXPECT_EQ(countKind(p, PathCommandKind::cubicTo), int(p.size()));
        const double a = row.endDegrees * kPi / 180;
        EXPECT_NEAR(end.x, 10 * std::cos(a), 1e-6) << row.sweep;
        EXPECT_NEAR(end.y, 10 * std::sin(a), 1e-6) << row.sweep;
    }
    // Up to the cap nothing is cut: four full turns are sixteen quarter segments.
    PathBuilder b;
    arcToCubics(b, {10, 0}, 10, 10, 0, 360.0 * kMaxArcTurns);
    EXPECT_EQ(b.build().size(), size_t(4 * kMaxArcTurns));
}

TEST(GuideEvaluator, HugeArcFromAFileIsBounded)
{
    // The sweep stands for 1e15 degrees, and the number itself is too large for a 64-bit integer.
    const ShapeDefinition d = ShapeDefinition::parse(u"p - - norm 1\nM r vc\nA wd2 hd2 0 60000000000000000000\nZ\n");
    const ShapeOutline o = d.outline(200, 100);
    ASSERT_EQ(o.paths.size(), 1u);
    // The 2 allows for the move and the close around the arc.
    EXPECT_LE(o.paths[0].path.size(), size_t(2 + 4 * kMaxArcTurns));
    EXPECT_TRUE(o.isFinite());
}

TEST(GuideEvaluator, PathsWithTheirOwnSizeScaleToTheShape)
{
    // A "p" line opens a path and gives its width, height, fill mode and stroke flag, with a dash
    // for a size that is left out. The first path is drawn on a 2 x 2 grid, so on 200 x 100 its x
    // values are multiplied by 100 and its y values by 50. In the second, only y is scaled, by 100
    // / 4.
    const ShapeDefinition d = ShapeDefinition::parse(u"p 2 2 norm 1\nM 0 1\nL 2 2\np - 4 none 0\nM 4 4\n");
    const ShapeOutline o = d.outline(200, 100);
    ASSERT_EQ(o.paths.size(), 2u);
    EXPECT_EQ(o.paths[0].path.commands()[0]->as<MoveTo>().point, (Vec2{0, 50}));
    EXPECT_EQ(o.paths[0].path.commands()[1]->as<LineTo>().point, (Vec2{200, 100}));
    // Only the height is given: x stays as it is.
    EXPECT_EQ(o.paths[1].path.commands()[0]->as<MoveTo>().point, (Vec2{4, 100}));
    EXPECT_EQ(o.paths[1].fillMode, PathFillMode::none);
    EXPECT_FALSE(o.paths[1].stroke);
    // Without a text rectangle the text box is the whole shape; without sites, none.
    EXPECT_EQ(o.textBox, (Box{0, 0, 200, 100}));
    EXPECT_TRUE(o.sites.empty());
}

TEST(GuideEvaluator, QuadraticsBecomeCubicsAndClosesReturnToTheSubpathStart)
{
    const ShapeDefinition d = ShapeDefinition::parse(u"p - - norm 1\nM 0 0\nQ 30 60 60 0\nZ\n"
                                                     "A 10 10 cd2 cd4\nM 5\nL\n");
    const ShapeOutline o = d.outline(100, 100);
    const auto& cmds = o.paths[0].path.commands();
    // One command each for M, Q, Z, the quarter arc, M and L: nothing is inserted after the close
    // to reopen the path.
    ASSERT_EQ(cmds.size(), 6u);
    const auto& q = cmds[1]->as<CubicTo>();
    // Each control point lies two thirds of the way from an end point to the quadratic's control
    // point (30, 60): from (0, 0) that is (20, 40), and from (60, 0) it is (40, 40).
    EXPECT_EQ(q.control1, (Vec2{20, 40}));
    EXPECT_EQ(q.control2, (Vec2{40, 40}));
    EXPECT_EQ(q.end, (Vec2{60, 0}));
    // After the close the arc starts at (0, 0): centre (10, 0), ending above it.
    const auto& arc = cmds[3]->as<CubicTo>();
    EXPECT_NEAR(arc.end.x, 10, 1e-12);
    EXPECT_NEAR(arc.end.y, -10, 1e-12);
    // Missing arguments count as 0.
    EXPECT_EQ(cmds[4]->as<MoveTo>().point, (Vec2{5, 0}));
    EXPECT_EQ(cmds[5]->as<LineTo>().point, (Vec2{0, 0}));
}

TEST(GuideEvaluator, EllipseAt200By100)
{
    const ShapeOutline o = PresetShapes::definition(u"ellipse")->outline(200, 100);
    ASSERT_EQ(o.paths.size(), 1u);
    const auto& cmds = o.paths[0].path.commands();
    ASSERT_EQ(cmds.size(), 6u);
    // The outline starts at the left and runs clockwise in quarter turns through the top, the
    // right and the bottom.
    EXPECT_EQ(cmds[0]->as<MoveTo>().point, (Vec2{0, 50}));
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(cmds[size_t(i)]->kind(), PathCommandKind::cubicTo);
    EXPECT_EQ(cmds[5]->kind(), PathCommandKind::closePath);
    EXPECT_NEAR(cmds[1]->endPoint()->x, 100, 1e-9); // top of the ellipse
    EXPECT_NEAR(cmds[1]->endPoint()->y, 0, 1e-9);
    EXPECT_NEAR(cmds[2]->endPoint()->x, 200, 1e-9);
    EXPECT_NEAR(cmds[2]->endPoint()->y, 50, 1e-9);
    // The text box is the rectangle whose corners touch the ellipse at 45 degrees: 70.71 and 35.36
    // from the centre (100, 50), so it starts at about (29.29, 14.64).
    const double idx = 100 * std::cos(kPi / 4), idy = 50 * std::sin(kPi / 4);
    EXPECT_NEAR(o.textBox.x, 100 - idx, 1e-9);
    EXPECT_NEAR(o.textBox.y, 50 - idy, 1e-9);
    EXPECT_NEAR(o.textBox.width, 2 * idx, 1e-9);
    EXPECT_NEAR(o.textBox.height, 2 * idy, 1e-9);
    ASSERT_EQ(o.sites.size(), 8u);
    // Site angles are in degrees and point out of the shape. With y growing downward, 270 points
    // up from the top.
    EXPECT_EQ(o.sites[0], (ConnectionSite{{100, 0}, 270}));
    EXPECT_EQ(o.sites[2], (ConnectionSite{{0, 50}, 180}));
    EXPECT_EQ(o.sites[6], (ConnectionSite{{200, 50}, 0}));
}

TEST(GuideEvaluator, RoundRectFollowsItsAdjustValue)
{
    const auto d = PresetShapes::definition(u"roundRect");
    // Default 16667 of the shorter side 100; the first arc starts at (0, x1).
    const ShapeOutline o = d->outline(300, 100);
    EXPECT_NEAR(o.paths[0].path.commands()[0]->as<MoveTo>().point.y, 16.667, 1e-9);
    // 0.29289 is 1 - cos 45, the distance of the corner arc's middle from the edge as a part of
    // the radius. Text thus starts where the rounding no longer cuts into it.
    EXPECT_NEAR(o.textBox.x, 16.667 * 0.29289, 1e-9);
    // adj is pinned to 50000 at most.
    const ShapeOutline big = d->outline(300, 100, {{u"adj"_qs, 90000}});
    // Half of the shorter side is the largest radius at which two corners still fit: 100 * 50000 /
    // 100000 = 50.
    EXPECT_NEAR(big.paths[0].path.commands()[0]->as<MoveTo>().point.y, 50, 1e-9);
    // The connection sites do not depend on the corner radius.
    EXPECT_EQ(big.sites, o.sites);
}

TEST(GuideEvaluator, CatalogueDefinitionsKeepTheirProgramCopiesDoNot)
{
    const auto rect = PresetShapes::definition(u"rect");
    EXPECT_TRUE(rect->catalogueProgram.isFilled());
    // A copy is a new value: changing it must change what it draws.
    ShapeDefinition copy = *rect;
    // If the program came along with the copy, the edit below would have no effect on the outline.
    EXPECT_FALSE(copy.catalogueProgram.isFilled());
    copy.paths[0].commands[0].args = {u"hc"_qs, u"vc"_qs};
    const ShapeOutline o = copy.outline(100, 50);
    // On 100 x 50 the names hc and vc stand for 50 and 25.
    EXPECT_EQ(o.paths[0].path.commands()[0]->as<MoveTo>().point, (Vec2{50, 25}));
    EXPECT_FALSE(copy.catalogueProgram.isFilled()); // evaluating file geometry stores nothing
    // The catalogue's own definition still starts at (0, 0), so the copy has its own commands and
    // does not share them.
    EXPECT_EQ(rect->outline(100, 50).paths[0].path.commands()[0]->as<MoveTo>().point, (Vec2{0, 0}));
}

} // namespace guide_evaluator_test
