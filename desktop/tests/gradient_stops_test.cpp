// The gradient editor's edits: where a new stop goes and its colour, the stop
// limits, the angle's range and the new gradient of a fill switched to gradient.
#include "desktop/features/properties/gradient_stops.h"

#include <gtest/gtest.h>

namespace gradient_stops_test {

using namespace pellavo::desktop;
using namespace pellavo::model;

namespace {

// The stops go in exactly in the order given, so a test can pass them unsorted.
Ref<GradientFill> gradient(std::vector<std::pair<double, int64_t>> stops)
{
    std::vector<ColorStop> list;
    for (const auto& [position, rgb] : stops)
        list.push_back({position, FixedColor::make(rgb)});
    return GradientFill::make(GradientKind::linear, std::move(list), 45, 0.5, 0.5);
}

// Reads the stops in stored order, so comparing the result checks their order as well as their
// values.
std::vector<double> positions(const GradientFill& fill)
{
    std::vector<double> result;
    for (const ColorStop& stop : fill.stops)
        result.push_back(stop.position);
    return result;
}

} // namespace

TEST(GradientStops, NewStopsGoIntoTheWidestGapWithTheMixedColour)
{
    // The white end is passed first: adding a stop also sorts the list by position. Halfway
    // between 0x00 and 0xFF is 127.5, which rounds up to 0x80.
    const auto two = GradientStops::withStopAdded(*gradient({{1, 0xFFFFFF}, {0, 0x000000}}));
    ASSERT_TRUE(two);
    EXPECT_EQ(positions(*two), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(*two->stops[1].color, *FixedColor::make(0x808080)) << "half black, half white";
    EXPECT_EQ(two->angle, 45);

    // The widest gap runs from 0.2 to 1, with its middle at 0.6. Doubles are compared exactly
    // here: (0.2 + 1) / 2 gives 0.6, but 0.2 + 0.8 / 2 would give 0.6000000000000001 and fail.
    const auto three = GradientStops::withStopAdded(*gradient({{0, 0}, {0.2, 0}, {1, 0}}));
    EXPECT_EQ(positions(*three), (std::vector<double>{0, 0.2, 0.6, 1}));
    const auto ties = GradientStops::withStopAdded(*gradient({{0, 0}, {0.5, 0}, {1, 0}}));
    EXPECT_EQ(positions(*ties), (std::vector<double>{0, 0.25, 0.5, 1})) << "the first of equal gaps";

    // A copy of the fill, so that one stop can take a theme colour.
    auto themed = *gradient({{0, 0xFFFFFF}, {1, 0xFFFFFF}});
    themed.stops[0].color = ThemeColor::make(ThemeColorRole::accent1);
    EXPECT_EQ(GradientStops::displayColorOf(themed.stops[0]), QColor(0x80, 0x80, 0x80));
    const auto mixed = GradientStops::withStopAdded(themed);
    EXPECT_TRUE(mixed->stops[1].color->isFixed()) << "theme colours mix as grey into a fixed colour";
}

TEST(GradientStops, LimitsAngleAndNewGradient)
{
    // Ten stops, from 0 / 9 to 9 / 9, are the upper limit; two are the lower one. Past either, the
    // edit returns null instead of a fill.
    std::vector<std::pair<double, int64_t>> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({i / 9.0, 0});
    EXPECT_FALSE(GradientStops::canAdd(*gradient(ten)));
    EXPECT_FALSE(GradientStops::withStopAdded(*gradient(ten)));
    const auto two = gradient({{0, 0}, {1, 0xFFFFFF}});
    EXPECT_FALSE(GradientStops::canRemove(*two));
    EXPECT_FALSE(GradientStops::withStopRemoved(*two, 0));
    EXPECT_EQ(positions(*GradientStops::withStopRemoved(*gradient({{0, 0}, {0.5, 0}, {1, 0}}), 1)),
              (std::vector<double>{0, 1}));

    // Angles are held to 0 to 359 and do not wrap: 370 becomes 359, not 10, and -15 becomes 0, not
    // 345.
    EXPECT_EQ(GradientStops::withAngle(*two, 370)->angle, 359);
    EXPECT_EQ(GradientStops::withAngle(*two, -15)->angle, 0);
    EXPECT_EQ(GradientStops::withAngle(*two, 135)->angle, 135);

    // The new position is a percentage, so 80 is stored as 0.8 and 140 stops at 1.0. The moved
    // stop passes the one at 0.5 but keeps index 0.
    const auto moved = GradientStops::withStopPosition(*gradient({{0, 1}, {0.5, 2}, {1, 3}}), 0, 80);
    EXPECT_EQ(positions(*moved), (std::vector<double>{0.8, 0.5, 1})) << "kept in order until the next sort";
    EXPECT_EQ(GradientStops::withStopPosition(*two, 1, 140)->stops[1].position, 1.0);

    const auto fresh = GradientStops::newGradientFill();
    EXPECT_EQ(fresh->gradientKind, GradientKind::linear);
    EXPECT_EQ(fresh->angle, 90);
    EXPECT_EQ(*fresh->stops[0].color, *FixedColor::make(0x4472C4));
    EXPECT_EQ(*fresh->stops[1].color, *FixedColor::make(0xFFFFFF));
    EXPECT_EQ(*GradientStops::newGradientFill(FixedColor::make(0xFF0000))->stops[0].color, *FixedColor::make(0xFF0000))
        << "solid red to gradient runs red to white";
}

} // namespace gradient_stops_test
