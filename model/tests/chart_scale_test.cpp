#include "model/chart/chart_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace chart_scale_test {

using namespace pellavo::model;

namespace {
constexpr auto none = std::nullopt;
}

TEST(ChartScale, NiceScaleOfDataWithZero)
{
    EXPECT_EQ(ChartScale::nice(3, 7, none, none, true, 5), (ChartScale{0, 8, 2}));
    EXPECT_EQ(ChartScale::nice(7, 3, none, none, true, 5), (ChartScale{0, 8, 2})); // swapped ends
    EXPECT_EQ(ChartScale::nice(-7, -3, none, none, true, 5), (ChartScale{-8, 0, 2}));
}

TEST(ChartScale, FlatDataIsPadded)
{
    // 5..5 without zero becomes 2.5..7.5; with 10 intervals the step 0.5 keeps it.
    EXPECT_EQ(ChartScale::nice(5, 5, none, none, false, 10), (ChartScale{2.5, 7.5, 0.5}));
    // 0..0 with zero becomes 0..1.
    EXPECT_EQ(ChartScale::nice(0, 0, none, none, true, 10), (ChartScale{0, 1, 0.1}));
    // Negative flat data is padded on both sides even with zero wanted.
    EXPECT_EQ(ChartScale::nice(-4, -4, none, none, false, 4), (ChartScale{-6, -2, 1}));
}

TEST(ChartScale, FixedEndsWin)
{
    // A fixed minimum above the data: the range doubles the minimum.
    EXPECT_EQ(ChartScale::nice(0, 4, none, 10.0, true, 10), (ChartScale{10, 20, 1}));
    // A fixed maximum below the data.
    EXPECT_EQ(ChartScale::nice(10, 20, 4.0, none, false, 4), (ChartScale{0, 4, 1}));
    // Non-finite fixed ends count as absent.
    EXPECT_EQ(ChartScale::nice(3, 7, std::numeric_limits<double>::infinity(), std::nan(""), true, 5),
              (ChartScale{0, 8, 2}));
    // Fixed ends stay exactly as given, even off the step.
    EXPECT_EQ(ChartScale::nice(0, 10, 9.7, 0.3, false, 5), (ChartScale{0.3, 9.7, 2}));
}

TEST(ChartScale, NonFiniteDataCountsAsZero)
{
    EXPECT_EQ(ChartScale::nice(std::nan(""), std::numeric_limits<double>::infinity(), none, none, false, 5),
              (ChartScale{-1, 1, 0.5}));
}

TEST(ChartScale, NiceSteps)
{
    const std::pair<double, double> cases[] = {{1.4, 2},  {0.7, 1},     {2.2, 2.5}, {3, 5},
                                               {7, 10},   {0.013, 0.02}, {0, 1},     {-3, 1},
                                               // each nice step is its own step; just past it, the next
                                               {10, 10},  {11, 20},      {20, 20},   {21, 25},
                                               {25, 25},  {26, 50},      {50, 50},   {51, 100}};
    for (const auto& [x, step] : cases)
        EXPECT_DOUBLE_EQ(ChartScale::niceStep(x), step) << x;
    EXPECT_EQ(ChartScale::niceStep(std::nan("")), 1);
}

TEST(ChartScale, TicksAreSnappedToTheStep)
{
    const auto ticks = ChartScale{0, 1, 0.1}.ticks();
    const std::vector<double> expected{0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1};
    EXPECT_EQ(ticks, expected); // exact: 0.3, not 0.30000000000000004
    EXPECT_EQ((ChartScale{-0.25, 0.5, 0.25}.ticks()), (std::vector<double>{-0.25, 0, 0.25, 0.5}));
    // The first tick is the first whole step at or above min.
    EXPECT_EQ((ChartScale{0.3, 1.2, 0.5}.ticks()), (std::vector<double>{0.5, 1}));
}

TEST(ChartScale, DegenerateScalesHaveOneTick)
{
    EXPECT_EQ((ChartScale{3, 9, 0}.ticks()), std::vector<double>{3});
    EXPECT_EQ((ChartScale{3, std::numeric_limits<double>::infinity(), 1}.ticks()), std::vector<double>{3});
}

TEST(ChartScale, TickCountIsBounded)
{
    const auto ticks = ChartScale{0, 1e12, 1}.ticks();
    EXPECT_EQ(ticks.size(), size_t(ChartScale::kMaxTicks));
    EXPECT_EQ(ticks.back(), 999);
}

TEST(ChartScale, DecimalsOfTheStep)
{
    EXPECT_EQ((ChartScale{0, 1, 0.1}.decimals()), 1);
    EXPECT_EQ((ChartScale{0, 10, 2.5}.decimals()), 1);
    EXPECT_EQ((ChartScale{0, 10, 5}.decimals()), 0);
    EXPECT_EQ((ChartScale{0, 1, 0.025}.decimals()), 3);
    EXPECT_EQ((ChartScale{0, 1, 0}.decimals()), 0);
    EXPECT_EQ((ChartScale{0, 1, 1e-4 / 3}.decimals()), 10); // no whole number within 9 places
}

TEST(ChartScale, FractionClampAndText)
{
    const ChartScale s{0, 8, 2};
    EXPECT_EQ(s.fraction(2), 0.25);
    EXPECT_EQ(s.fraction(10), 1.25);
    EXPECT_EQ((ChartScale{4, 4, 1}.fraction(7)), 0);
    EXPECT_EQ(s.clamp(-3), 0);
    EXPECT_EQ(s.clamp(9), 8);
    EXPECT_EQ(s.toString(), QStringLiteral("ChartScale(0.0..8.0, passo 2.0)"));
}

TEST(ChartScale, TargetIntervals)
{
    EXPECT_EQ(ChartScale::targetIntervals(200, 12, false), 5);  // 200 / 38.4 = 5.2
    EXPECT_EQ(ChartScale::targetIntervals(200, 12, true), 3);   // 200 / 66 = 3.03
    EXPECT_EQ(ChartScale::targetIntervals(10, 12, false), 2);
    EXPECT_EQ(ChartScale::targetIntervals(1e9, 12, false), 10);
    EXPECT_EQ(ChartScale::targetIntervals(std::nan(""), 12, false), 2);
}

} // namespace chart_scale_test
