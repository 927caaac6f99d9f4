#include "model/shapes/preset_shapes.h"
#include "model/shapes/shape_adjust_handles.h"
#include "model/shapes/shape_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace shape_adjust_handles_test {

using namespace pellavo::model;

namespace {

PresetGeometry preset(const char* name, AdjustValues adjusts = {})
{
    return PresetGeometry(QString::fromLatin1(name), std::move(adjusts));
}

} // namespace

TEST(ShapeAdjustHandles, OnlyPresetsWithHandlesHaveThem)
{
    EXPECT_FALSE(ShapeAdjustHandles::definitionOf(preset("rect")));
    EXPECT_FALSE(ShapeAdjustHandles::definitionOf(preset("noSuchShape")));
    EXPECT_FALSE(ShapeAdjustHandles::definitionOf(PathGeometry(PathData::rect(0, 0, 1, 1), 1, 1, true)));
    EXPECT_EQ(ShapeAdjustHandles::definitionOf(preset("roundRect")), PresetShapes::definition(u"roundRect"));
    EXPECT_TRUE(ShapeAdjustHandles::handles(preset("rect"), 100, 100).empty());
    EXPECT_FALSE(ShapeAdjustHandles::solve(preset("rect"), 0, {1, 1}, 100, 100));
}

TEST(ShapeAdjustHandles, HandlesStandWhereTheirGuidesSay)
{
    // roundRect: the handle sits at x1 = ss·adj/100000 on the top edge.
    const auto handles = ShapeAdjustHandles::handles(preset("roundRect", {{QStringLiteral("adj"), 20000}}), 200, 100);
    ASSERT_EQ(handles.size(), 1u);
    EXPECT_EQ(handles[0].index, 0);
    EXPECT_EQ(handles[0].position, (Vec2{20, 0}));
    EXPECT_EQ(handles[0].toString(), QStringLiteral("AdjustHandle(0, Vec2(20.0, 0.0))"));
    EXPECT_TRUE(ShapeAdjustHandles::handles(preset("roundRect"), 0, 100).empty());
    EXPECT_TRUE(ShapeAdjustHandles::handles(preset("roundRect"), 100, NAN).empty());
}

TEST(ShapeAdjustHandles, SolvesAnXHandleAndStaysWithinItsRange)
{
    const auto geometry = preset("roundRect");
    const auto solved = ShapeAdjustHandles::solve(geometry, 0, {25, 40}, 200, 100);
    ASSERT_TRUE(solved);
    EXPECT_EQ(solved->at(QStringLiteral("adj")), 25000);
    // Far outside: the nearer limit of the range, never beyond.
    EXPECT_EQ(ShapeAdjustHandles::solve(geometry, 0, {1e9, 0}, 200, 100)->at(QStringLiteral("adj")), 50000);
    EXPECT_EQ(ShapeAdjustHandles::solve(geometry, 0, {-1e9, 0}, 200, 100)->at(QStringLiteral("adj")), 0);
    // Warm calls continue from the previous values.
    const auto warm = ShapeAdjustHandles::solve(preset("roundRect", *solved), 0, {30, 40}, 200, 100, true);
    EXPECT_EQ(warm->at(QStringLiteral("adj")), 30000);
}

TEST(ShapeAdjustHandles, SolveRejectsBadInput)
{
    const auto geometry = preset("roundRect");
    EXPECT_FALSE(ShapeAdjustHandles::solve(geometry, 1, {1, 1}, 100, 100));
    EXPECT_FALSE(ShapeAdjustHandles::solve(geometry, -1, {1, 1}, 100, 100));
    EXPECT_FALSE(ShapeAdjustHandles::solve(geometry, 0, {NAN, 1}, 100, 100));
    EXPECT_FALSE(ShapeAdjustHandles::solve(geometry, 0, {1, 1}, 0, 100));
}

TEST(ShapeAdjustHandles, ResultHoldsEveryAdjustValue)
{
    // pie: two angle handles; solving the first leaves the second at its default.
    const auto solved = ShapeAdjustHandles::solve(preset("pie"), 0, {100, 50}, 100, 100);
    ASSERT_TRUE(solved);
    EXPECT_EQ(solved->size(), 2u);
    EXPECT_EQ(solved->at(QStringLiteral("adj2")), 16200000);
    // The point right of the centre is at angle 0.
    EXPECT_EQ(solved->at(QStringLiteral("adj1")), 0);
    const auto below = ShapeAdjustHandles::solve(preset("pie"), 0, {50, 100}, 100, 100);
    EXPECT_NEAR(double(below->at(QStringLiteral("adj1"))), 5400000, 2);
}

TEST(ShapeAdjustHandles, FlatCostKeepsTheValueBeforeTheDrag)
{
    // At the centre of a round pie every angle is equally near: nothing moves.
    for (const int64_t start : {int64_t(0), int64_t(5400000), int64_t(12345678)}) {
        const auto geometry = preset("pie", {{QStringLiteral("adj1"), start}});
        const auto solved = ShapeAdjustHandles::solve(geometry, 0, {50, 50}, 100, 100);
        EXPECT_EQ(solved->at(QStringLiteral("adj1")), start);
    }
}

// Two answers as near the pointer and as far from the value before the drag: the
// lower is taken, so a drag lands on one shape and writes one value every time.
TEST(ShapeAdjustHandles, OfTwoEquallyGoodAnswersEquallyFarFromTheStartTheLowerWins)
{
    // Lowest at both ends, the hump at the start between them.
    const auto ends = [](int64_t v) { return 100 - std::abs(double(v)); };
    EXPECT_EQ(ShapeAdjustHandles::search(-100, 100, 0, ends, false), -100);
    // A tall chord whose handle stands at the bottom (90°), dragged to the centre:
    // both ends of the short diameter are 50 away, each 90° from the start. The
    // handle goes to the right end (0°), not the left (180°).
    for (const auto& [index, name] : {std::pair{0, "adj1"}, std::pair{1, "adj2"}}) {
        const QString adjust = QString::fromLatin1(name);
        const auto solved = ShapeAdjustHandles::solve(preset("chord", {{adjust, 5400000}}), index, {50, 100}, 100, 200);
        ASSERT_TRUE(solved);
        EXPECT_EQ(solved->at(adjust), 0) << name << ": the drag landed on the other end";
        const Vec2 at = ShapeAdjustHandles::handles(preset("chord", *solved), 100, 200)[size_t(index)].position;
        EXPECT_NEAR(at.x, 100, 1e-6) << name;
        EXPECT_NEAR(at.y, 100, 1e-6) << name;
    }
}

TEST(ShapeAdjustHandles, SolvesATwoAxisPolarHandle)
{
    // blockArc's second handle drives the thickness (radius) and the start angle.
    const AdjustValues wanted{{QStringLiteral("adj1"), 10800000}, {QStringLiteral("adj2"), 3000000},
                              {QStringLiteral("adj3"), 20000}};
    const auto solveAt = [&](double width, double height) {
        const auto target = ShapeAdjustHandles::handles(preset("blockArc", wanted), width, height)[1].position;
        const auto solved = ShapeAdjustHandles::solve(preset("blockArc"), 1, target, width, height);
        EXPECT_TRUE(solved);
        const auto reached = ShapeAdjustHandles::handles(preset("blockArc", *solved), width, height)[1].position;
        return std::pair{*solved, reached.distanceTo(target)};
    };
    // Round: radius and angle are independent, and the grid start finds both.
    const auto [round, roundMiss] = solveAt(200, 200);
    EXPECT_LT(roundMiss, 0.01);
    EXPECT_NEAR(double(round.at(QStringLiteral("adj2"))), 3000000, 1000);
    EXPECT_NEAR(double(round.at(QStringLiteral("adj3"))), 20000, 5);
    EXPECT_EQ(round.at(QStringLiteral("adj1")), 10800000);
    // Oval: the axes pull on each other; three alternating passes come within a
    // fraction of a unit.
    const auto [oval, ovalMiss] = solveAt(300, 200);
    EXPECT_LT(ovalMiss, 0.25);
    EXPECT_NEAR(double(oval.at(QStringLiteral("adj2"))), 3000000, 5000);
}

TEST(ShapeAdjustHandles, SearchScansThenRefinesToTheInteger)
{
    int evaluations = 0;
    const auto cost = [&](int64_t v) {
        ++evaluations;
        return std::abs(double(v) - 12345.4);
    };
    EXPECT_EQ(ShapeAdjustHandles::search(-100000, 100000, 0, cost, false), 12345);
    const int cold = evaluations;
    evaluations = 0;
    EXPECT_EQ(ShapeAdjustHandles::search(-100000, 100000, 12000, cost, true), 12345);
    // Warm: no 65-point scan, only pattern steps.
    EXPECT_LT(evaluations, cold);
    EXPECT_EQ(ShapeAdjustHandles::search(5, 5, 0, cost, false), 5);
    EXPECT_EQ(ShapeAdjustHandles::search(9, 3, 0, cost, false), 9);
}

TEST(ShapeAdjustHandles, SearchFindsTheGlobalBasinOnlyWithTheScan)
{
    // Two basins: a shallow one by the start and the deep one far away.
    const auto cost = [](int64_t v) {
        const double x = double(v);
        return std::min(std::abs(x - 1000) / 1000 + 10, std::abs(x - 80000) / 1000);
    };
    EXPECT_EQ(ShapeAdjustHandles::search(-100000, 100000, 1000, cost, false), 80000);
    EXPECT_EQ(ShapeAdjustHandles::search(-100000, 100000, 1000, cost, true), 1000);
}

TEST(ShapeAdjustHandles, AxisRangesFallBackAndCollapse)
{
    const auto definition = PresetShapes::definition(u"roundRect");
    detail::AdjustValuesContext values(*definition, 200, 100, definition->adjustDefaults());
    EXPECT_EQ(ShapeAdjustHandles::axisRange(values, std::nullopt, std::nullopt, false),
              (std::pair<int64_t, int64_t>{-100000, 100000}));
    EXPECT_EQ(ShapeAdjustHandles::axisRange(values, std::nullopt, std::nullopt, true),
              (std::pair<int64_t, int64_t>{0, 21600000}));
    // References are guides, numbers or built-ins, and come out ordered.
    EXPECT_EQ(ShapeAdjustHandles::axisRange(values, QStringLiteral("w"), QStringLiteral("-3.5"), false),
              (std::pair<int64_t, int64_t>{-4, 200}));
    EXPECT_EQ(ShapeAdjustHandles::axisRange(values, QStringLiteral("x1"), QStringLiteral("hc"), false),
              (std::pair<int64_t, int64_t>{17, 100}));
    EXPECT_EQ(ShapeAdjustHandles::axisRange(values, QStringLiteral("0"), QStringLiteral("1e400"), false),
              (std::pair<int64_t, int64_t>{0, 0}));
}

} // namespace shape_adjust_handles_test
