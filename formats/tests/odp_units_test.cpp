/*
 * Checks the conversion of ODF text values into numbers: lengths, percentages, angles and plain
 * numbers, and the rounding into the model's units. Most tests walk a table of texts with expected
 * results, where nullopt stands for text that must be refused. Two policies for bad input recur
 * and must not be confused: parsers of lengths, percentages and numbers report no value, while
 * angles and the model unit conversions fall back to a fixed number.
 */
#include "formats/odp/odf_units.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <limits>
#include <optional>

namespace odp_units_test {

using pellavo::formats::clampUnit;
using pellavo::formats::OdfUnits;

// Adapts an optional string to the optional view the parser takes. The view borrows the string's
// characters, so the string has to outlive the result.
std::optional<QStringView> viewOf(const std::optional<QString>& text)
{
    return text ? std::optional<QStringView>(*text) : std::nullopt;
}

TEST(OdfUnits, LengthsConvertByUnit)
{
    // One centimetre is 360000 EMU, one pixel 9525, and a bare number counts hundredths of a
    // millimetre, so "100" is 1 mm. Spaces may surround the number and the unit, but a leading
    // plus, an upper-case unit or trailing text makes the length unreadable.
    const struct {
        const char* text;
        std::optional<double> emu;
    } cases[] = {
        {"2.5cm", 900000},   {"1in", 914400},     {"1inch", 914400},  {"12pt", 152400},
        {"1pc", 152400},     {"10px", 95250},     {"100", 36000},     {"-.5mm", -18000},
        {"1e1mm", 360000},   {"1 cm", 360000},    {" 3mm ", 108000},  {"1.", 360},
        {"2E-1cm", 72000},   {"+1cm", std::nullopt}, {"1CM", std::nullopt}, {"1em", std::nullopt},
        {"50%", std::nullopt}, {"", std::nullopt}, {"cm", std::nullopt}, {"- 1cm", std::nullopt},
        {"1cm2", std::nullopt}, {"1 cm cm", std::nullopt}, {"--1cm", std::nullopt}, {".cm", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const std::optional<double> got = OdfUnits::lengthEmu(QStringView(text));
        // Comparing presence first keeps the dereference below from touching an empty value.
        ASSERT_EQ(got.has_value(), c.emu.has_value()) << c.text;
        if (c.emu) {
            EXPECT_NEAR(*got, *c.emu, 1e-6) << c.text;
        }
    }
    EXPECT_EQ(OdfUnits::lengthEmu(std::nullopt), std::nullopt);
}

TEST(OdfUnits, WholeEmuRoundHalvesAwayFromZeroWithinBounds)
{
    // Half a pixel is 4762.5 EMU and rounds to 4763, while a quarter, 2381.25, rounds down. 1e12cm
    // would be 3.6e17 EMU, which an int64 could hold, so the accepted range is narrower than the
    // type. 2777777777 times 360 stays just below 1e12 and passes.
    const struct {
        const char* text;
        std::optional<int64_t> emu;
    } cases[] = {
        {"0.5px", 4763},           {"-0.5px", -4763},      {"0.001", 0},           {"1.25", 450},
        {"0.25px", 2381},          {"-1.5px", -14288},     {"1e12cm", std::nullopt}, {"2777777777", 999999999720},
        {"1e300in", std::nullopt}, {"abc", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(OdfUnits::emu(QStringView(text)), c.emu) << c.text;
    }
}

TEST(OdfUnits, PercentagesAreFractionsAndNotClamped)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"50%", 0.5},          {" 12.5% ", 0.125},    {"150%", 1.5},        {"-20%", -0.2},
        {"+5%", 0.05},         {"0%", 0.0},           {"50", std::nullopt}, {"%", std::nullopt},
        {"abc%", std::nullopt}, {"inf%", std::nullopt}, {"5%%", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const std::optional<double> got = OdfUnits::percent(QStringView(text));
        ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text;
        if (c.value) {
            EXPECT_DOUBLE_EQ(*got, *c.value) << c.text;
        }
    }
}

TEST(OdfUnits, AnglesAreDegreesWithTheSignOfTheValue)
{
    // A bare number counts tenths of a degree, so 7250 is 725 degrees, and whole turns are dropped
    // to leave 5. Minus 900 stays at -90 instead of becoming 270. Radians, gradians and unreadable
    // text give 0.
    const struct {
        std::optional<QString> text;
        double degrees;
    } cases[] = {
        {QStringLiteral("450"), 45},    {QStringLiteral("45deg"), 45}, {QStringLiteral("-900"), -90},
        {QStringLiteral("7250"), 5},    {QStringLiteral("725deg"), 5}, {QStringLiteral(" 300 "), 30},
        {QStringLiteral("1rad"), 0},    {QStringLiteral("100grad"), 0}, {QStringLiteral("abc"), 0},
        {QStringLiteral("xdeg"), 0},    {QStringLiteral("1e400"), 0},  {std::nullopt, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(OdfUnits::angle(viewOf(c.text)), c.degrees) << c.text.value_or(QStringLiteral("(null)")).toStdString();
}

TEST(OdfUnits, ModelUnitConversionsRoundHalvesAwayFromZero)
{
    EXPECT_EQ(OdfUnits::hundredthsOfPoint(12700), 100);
    EXPECT_EQ(OdfUnits::hundredthsOfPoint(6350), 50);
    // One hundredth of a point is 127 EMU, which puts the rounding step between 190 and 191.
    EXPECT_EQ(OdfUnits::hundredthsOfPoint(190), 1);   // 1.496 hundredths
    EXPECT_EQ(OdfUnits::hundredthsOfPoint(191), 2);   // 1.504
    EXPECT_EQ(OdfUnits::hundredthsOfPoint(-6350), -50);
    EXPECT_EQ(OdfUnits::hundredthsOfPoint(-191), -2);

    EXPECT_EQ(OdfUnits::per100k(0.5), 50000);
    EXPECT_EQ(OdfUnits::per100k(-0.25), -25000);
    EXPECT_EQ(OdfUnits::per100k(0.0000049), 0);
    EXPECT_EQ(OdfUnits::per100k(0.0000051), 1);
    // NaN has no integer value and overflow cannot be cast, so the conversion answers 0 for the
    // first and the nearest int64 limit for the second.
    EXPECT_EQ(OdfUnits::per100k(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(OdfUnits::per100k(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(OdfUnits::per100k(-1e300), std::numeric_limits<int64_t>::min());
}

TEST(OdfUnits, NumbersAndIntegersReadStrictly)
{
    EXPECT_EQ(OdfUnits::integer(QStringView(u" 42 ")), 42);
    EXPECT_EQ(OdfUnits::integer(QStringView(u"-7")), -7);
    EXPECT_EQ(OdfUnits::integer(QStringView(u"+7")), 7);
    // Too many digits saturate an integer, whereas a floating-point number out of range, as in the
    // last line of this test, is refused.
    EXPECT_EQ(OdfUnits::integer(QStringView(u"99999999999999999999999")), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(OdfUnits::integer(QStringView(u"1.0")), std::nullopt);
    EXPECT_EQ(OdfUnits::integer(QStringView(u"")), std::nullopt);
    EXPECT_EQ(OdfUnits::integer(QStringView(u"-")), std::nullopt);
    EXPECT_EQ(OdfUnits::number(QStringView(u"1.5e2")), 150.0);
    EXPECT_EQ(OdfUnits::number(QStringView(u"nan")), std::nullopt);
    EXPECT_EQ(OdfUnits::number(QStringView(u"1e999")), std::nullopt);
}

TEST(OdfUnits, ClampUnitTakesNanAsOne)
{
    // NaN fails every comparison, so plain bounds checks would let it through; here it must count
    // as 1.
    EXPECT_EQ(clampUnit(std::numeric_limits<double>::quiet_NaN()), 1.0);
    EXPECT_EQ(clampUnit(-0.5), 0.0);
    EXPECT_EQ(clampUnit(2), 1.0);
    EXPECT_EQ(clampUnit(0.25), 0.25);
}

} // namespace odp_units_test
