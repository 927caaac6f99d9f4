/*
 * Runs colours through ColorMath and compares the resulting RGB and alpha with exact values.
 * Adjustments apply in list order, with amounts in thousandths of a percent (50000 is one half)
 * and hue angles in 60000ths of a degree. A theme colour first gets its RGB from a slot of
 * ThemeColors, picked by the role's default or by a ColorMap, and its adjustments then work on
 * that.
 */
#include "model/style/color_map.h"
#include "model/style/color_math.h"
#include "model/style/theme_colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace color_math_test {

using namespace pellavo::model;

namespace {

using K = ColorAdjustmentKind;

Ref<FixedColor> applied(int32_t rgb, std::vector<ColorAdjustment> adjustments, double alpha = 1.0)
{
    return ColorMath::apply(FixedColor::make(rgb, alpha), adjustments);
}

// Makes a failed comparison print six hex digits instead of a decimal number. The padding does not
// truncate, so stray bits above 24 would lengthen the text and still fail the test.
QString hex(int32_t rgb)
{
    return QString::number(rgb, 16).rightJustified(6, u'0').toUpper();
}

} // namespace

// The pointers are compared, not the values: with nothing to apply, no new object is made.
TEST(ColorMath, EmptyListReturnsTheSameColourObject)
{
    const auto color = FixedColor::make(0x123456, 0.25);
    EXPECT_EQ(ColorMath::apply(color, {}).get(), color.get());
}

// A list that holds only an unknown element still counts as work, so the result is a new object
// with equal content. Callers can't take a changed pointer as proof of a changed colour.
TEST(ColorMath, UnknownOnlyGivesAnEqualButNewColour)
{
    const auto color = FixedColor::make(0x123456, 0.25);
    const auto out = ColorMath::apply(color, {ColorAdjustment::unknownElement("glow", "5")});
    EXPECT_NE(out.get(), color.get());
    EXPECT_EQ(*out, *color);
}

TEST(ColorMath, SettlesThemeColoursAgainstTheOfficeSet)
{
    struct Row {
        ThemeColorRole role;
        std::vector<ColorAdjustment> adjustments;
        int32_t rgb;
    };
    // The lum rows scale HSL lightness, the middle of the highest and lowest channel. Accent1
    // 0x4472C4 has (196 + 68) / 2 = 132, and 75 % of that is 99, the middle of 0x97 and 0x2F. For
    // text1 the order counts: 0 * 0.65 + 0.35 gives 89 (0x59), while adding first would give about
    // 58.
    const Row rows[] = {
        {ThemeColorRole::accent1, {{K::lumMod, 75000}}, 0x2F5597},
        {ThemeColorRole::text1, {{K::lumMod, 65000}, {K::lumOff, 35000}}, 0x595959},
        {ThemeColorRole::background1, {{K::lumMod, 85000}}, 0xD9D9D9},
        {ThemeColorRole::accent1, {}, 0x4472C4},
        {ThemeColorRole::followedHyperlink, {}, 0x954F72},
    };
    for (const auto& r : rows) {
        const auto fixed = ThemeColor(r.role, r.adjustments).toFixed(ThemeColors::office());
        EXPECT_EQ(hex(fixed->rgb), hex(r.rgb)) << themeColorRoleName(r.role).toStdString();
        EXPECT_EQ(fixed->alpha, 1.0);
    }
}

TEST(ColorMath, ExactResultsOfSingleTransforms)
{
    struct Row {
        const char* what;
        int32_t in;
        std::vector<ColorAdjustment> adjustments;
        int32_t out;
    };
    // The recurring 0xBC is one half in linear light: 0.5 encodes to about 187.5 and rounds to
    // 188. Tint reaches it from black, shade from white, greenOff and blueMod in one channel. The
    // hue rows turn red (0 degrees) by 180 to cyan, or by -120 to 240, which is blue. With sat 0
    // the three channels meet at the lightness, 132 or 0x84.
    const Row rows[] = {
        {"tint half on black", 0x000000, {{K::tint, 50000}}, 0xBCBCBC},
        {"shade half on white", 0xFFFFFF, {{K::shade, 50000}}, 0xBCBCBC},
        {"gray on red", 0xFF0000, {{K::gray, 0}}, 0x383838},
        {"hueOff 180 on red", 0xFF0000, {{K::hueOff, 10800000}}, 0x00FFFF},
        {"comp on red", 0xFF0000, {{K::comp, 0}}, 0x00FFFF},
        {"hue set to 120 on red", 0xFF0000, {{K::hue, 7200000}}, 0x00FF00},
        {"negative hue offset wraps", 0xFF0000, {{K::hueOff, -7200000}}, 0x0000FF},
        {"sat 0 gives the gray of the lightness", 0x4472C4, {{K::sat, 0}}, 0x848484},
        {"inv on white", 0xFFFFFF, {{K::inv, 0}}, 0x000000},
        {"red set to full", 0x000000, {{K::red, 100000}}, 0xFF0000},
        {"red above 100 % clamps", 0x000000, {{K::red, 250000}}, 0xFF0000},
        {"greenOff in linear light", 0x000000, {{K::greenOff, 50000}}, 0x00BC00},
        {"blueMod half", 0x0000FF, {{K::blueMod, 50000}}, 0x0000BC},
        {"gamma encodes", 0x808080, {{K::gamma, 0}}, 0xBCBCBC},
        {"invGamma decodes", 0xBCBCBC, {{K::invGamma, 0}}, 0x808080},
        {"lum 0 is black whatever the hue", 0xED7D31, {{K::lum, 0}}, 0x000000},
        {"lumOff past white clamps", 0x4472C4, {{K::lumOff, 200000}}, 0xFFFFFF},
        {"unknown has no effect", 0x4472C4, {ColorAdjustment::unknownElement("x", "1")}, 0x4472C4},
    };
    for (const auto& r : rows)
        EXPECT_EQ(hex(applied(r.in, r.adjustments)->rgb), hex(r.out)) << r.what;
}

TEST(ColorMath, HueModScalesTheNonNegativeHue)
{
    // Magenta-ish #FF00C0 has a hue near 315 degrees; halving gives a green-yellow
    // hue, not the hue of -22.5 degrees halved.
    const auto out = applied(0xFF00C0, {{K::hueMod, 50000}});
    const int g = (out->rgb >> 8) & 0xFF;
    const int r = (out->rgb >> 16) & 0xFF;
    // The hue is about 314.8 degrees, and half of it, 157.4, makes green the highest channel.
    // Halving the same hue written as -45.2 would give -22.6, where red stays at 255, so the two
    // checks tell the cases apart.
    EXPECT_EQ(g, 255);
    EXPECT_LT(r, 255);
}

TEST(ColorMath, AlphaIsClampedOnlyAtTheEnd)
{
    // 0.5 + 0.6 is 1.1, brought back to 1.0 once the list is done.
    EXPECT_EQ(applied(0, {{K::alpha, 50000}, {K::alphaOff, 60000}})->alpha, 1.0);
    EXPECT_EQ(applied(0, {{K::alphaMod, 50000}})->alpha, 0.5);
    // 2.0 then -1.5 stays inside between steps: 0.5, not 1.0 - 1.5 clamped.
    EXPECT_EQ(applied(0, {{K::alpha, 200000}, {K::alphaOff, -150000}})->alpha, 0.5);
    EXPECT_EQ(applied(0, {{K::alphaOff, -200000}})->alpha, 0.0);
    // NaN times 2 is still NaN, and comparisons with NaN are false, so it needs its own path to
    // 0.0 rather than a plain range check.
    EXPECT_EQ(applied(0, {{K::alphaMod, 200000}}, std::numeric_limits<double>::quiet_NaN())->alpha, 0.0);
}

TEST(ColorMath, AlphaAdjustmentsLeaveChannelsAlone)
{
    const auto out = applied(0x4472C4, {{K::alpha, 30000}});
    EXPECT_EQ(out->rgb, 0x4472C4);
    EXPECT_DOUBLE_EQ(out->alpha, 0.3);
}

TEST(ColorMath, ChannelConversionsClampAndRound)
{
    EXPECT_EQ(ColorMath::toLinear(0), 0.0);
    EXPECT_EQ(ColorMath::toLinear(255), 1.0);
    EXPECT_EQ(ColorMath::toLinear(-10), 0.0);
    EXPECT_EQ(ColorMath::toLinear(300), 1.0);
    EXPECT_EQ(ColorMath::toLinear(std::nan("")), 0.0);
    // 10 / 255 is about 0.039, below the sRGB threshold of 0.04045, so the straight part of the
    // curve applies and not the power.
    EXPECT_DOUBLE_EQ(ColorMath::toLinear(10), 10.0 / 255.0 / 12.92);
    EXPECT_DOUBLE_EQ(ColorMath::fromLinear(1.0), 255.0);
    EXPECT_DOUBLE_EQ(ColorMath::fromLinear(2.0), ColorMath::fromLinear(1.0));
    EXPECT_EQ(ColorMath::fromLinear(std::nan("")), 0.0);
    EXPECT_NEAR(ColorMath::fromLinear(0.5), 187.5, 0.1);
    EXPECT_NEAR(ColorMath::fromLinear(ColorMath::toLinear(77)), 77.0, 1e-9);

    // Halves round up. Large and infinite values must be limited before the conversion to int,
    // since converting a double that doesn't fit is undefined in C++.
    EXPECT_EQ(ColorMath::toByte(2.5), 3);
    EXPECT_EQ(ColorMath::toByte(2.4999), 2);
    EXPECT_EQ(ColorMath::toByte(-3), 0);
    EXPECT_EQ(ColorMath::toByte(1e300), 255);
    EXPECT_EQ(ColorMath::toByte(std::numeric_limits<double>::infinity()), 255);
    EXPECT_EQ(ColorMath::toByte(std::nan("")), 0);
}

TEST(ColorMath, SettleKeepsFixedColoursAndUsesTheMapForThemeColours)
{
    const Ref<ColorValue> fixed = FixedColor::make(0xABCDEF, 0.5);
    EXPECT_EQ(ColorMath::settle(fixed, ThemeColors::office(), ColorMap::standard()).get(), fixed.get());

    // Swaps text and background as on a dark slide, so text1 reads the light1 slot and turns
    // white, while the standard map below gives black.
    const ColorMap dark = ColorMap::standard()
                              .withSlot(ThemeColorRole::background1, ThemeSlot::dark1)
                              .withSlot(ThemeColorRole::text1, ThemeSlot::light1);
    const Ref<ColorValue> text = ThemeColor::make(ThemeColorRole::text1);
    EXPECT_EQ(ColorMath::settle(text, ThemeColors::office(), dark)->rgb, 0xFFFFFF);
    EXPECT_EQ(ColorMath::settle(text, ThemeColors::office(), ColorMap::standard())->rgb, 0x000000);

    // Bits above 24 in a colour set are ignored.
    const auto colors = ThemeColors(ThemeColors::office().values()).withSlot(ThemeSlot::accent2, 0x112233);
    ThemeColors::Values raw = colors.values();
    // Written into the raw values because withSlot would mask the number itself; this way the
    // masking in toFixed is what gets tested.
    raw[size_t(ThemeSlot::accent2)] = 0x7F112233;
    EXPECT_EQ(ThemeColor(ThemeColorRole::accent2).toFixed(ThemeColors(raw))->rgb, 0x112233);
}

TEST(ColorMath, RelativeLuminanceOfsRgbColours)
{
    EXPECT_DOUBLE_EQ(ColorMath::relativeLuminance(FixedColor(0xFFFFFF)), 1.0);
    EXPECT_DOUBLE_EQ(ColorMath::relativeLuminance(FixedColor(0x000000)), 0.0);
    // Alpha plays no part; green weighs most.
    EXPECT_DOUBLE_EQ(ColorMath::relativeLuminance(FixedColor(0x00FF00, 0.5)), 0.7152);
    // #777777 against white: the contrast ratio just short of 4.5.
    const double grey = ColorMath::relativeLuminance(FixedColor(0x777777));
    // 0x77 is about 0.1845 in linear light, and 1.05 / 0.2345 gives 4.478.
    EXPECT_NEAR(1.05 / (grey + 0.05), 4.478, 0.001);
}

} // namespace color_math_test
