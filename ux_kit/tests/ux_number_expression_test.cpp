/*
 * Tables of typed text, rounding inputs and pending changes are run through the number code and
 * compared with literal results. An expression takes two steps that can each answer none: parsing,
 * which may be given a unit to accept, and evaluation against a current value. A change then
 * brings an expression, a plain value or a delta to one target's value, rounds the result and
 * holds it within optional bounds.
 */
#include "ux_kit/values/ux_number_expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ux_number_expression_test {

using namespace pellavo::ux;

// One row of the table below. `current` is what x and a leading operator work on. `relative` is
// compared only for text that parses, so a row the parser refuses can leave it false.
struct Entry {
    const char16_t* text;
    std::optional<double> expected;
    double current = 0;
    const char16_t* unit = nullptr;
    bool relative = false;
};

TEST(UxNumberExpression, ReadsTypedArithmetic)
{
    const auto none = std::nullopt;
    // Powers group from the right, so 2^3^2 is 2^9 = 512, and bind tighter than a sign, so -2^2 is
    // -4. With 10 as the current value, +5 gives 15 and is relative, while -5 is plain minus five
    // and x*x reads the value without being relative. A unit is dropped, not converted: 5px stays
    // 5 in a cm field.
    const Entry entries[] = {
        {u"2^3^2", 512},
        {u"-2^2", -4},
        {u"2^-1", 0.5},
        {u"12,5", 12.5},
        {u"12.5 %", 12.5},
        {u"  7  ", 7},
        {u".5", 0.5},
        {u"5.", 5},
        {u"\u22123 \u00D7 2", -6},
        {u"6 \u00F7 4", 1.5},
        {u"2 * (3 + 4)", 14},
        {u"2*(3+4)", 14},
        {u"1-2-3", -4},
        {u"8/2/2", 2},
        {u"--3", 3},
        {u"+3", 3, 0, nullptr, true},
        {u"", none},
        {u"   ", none},
        {u"%", none},
        {u"px", none},
        {u"\u00B0", none},
        {u"1e3", none},
        {u"2x", none},
        {u"2(3)", none},
        {u"X", none},
        {u"(1+2", none},
        {u"1.2.3", none},
        {u".", none},
        {u"*", none},
        {u"2 *", none},
        {u"2\t+ 1", none},
        {u"5cm", 5, 0, u"cm"},
        {u"5 cm", 5, 0, u"cm"},
        {u"5px", 5, 0, u"cm"},
        {u"5 px%", none, 0, u"cm"},
        {u"45\u00B0", 45},
        {u"+5", 15, 10, nullptr, true},
        {u"*2", 20, 10, nullptr, true},
        {u"/4", 2.5, 10, nullptr, true},
        {u"^2", 100, 10, nullptr, true},
        {u"-5", -5, 10},
        {u"x*x", 100, 10},
        {u"/0", none, 10, nullptr, true},
        {u"x/0", none, 10},
        {u"x/-0", none, 10},
        {u"^0.5", none, -4, nullptr, true},
    };
    for (const Entry& e : entries) {
        const QString text = QString::fromUtf16(e.text);
        const auto unit = e.unit ? std::optional(QString::fromUtf16(e.unit)) : std::nullopt;
        const auto parsed = UxNumberExpression::parse(text, unit);
        // Text that does not parse and text that parses but has no result both end as none, so
        // this table does not tell them apart. /0 is of the second kind, as the change test below
        // asserts.
        const auto value = parsed ? parsed->evaluate(e.current) : std::nullopt;
        EXPECT_EQ(value, e.expected) << text.toStdString();
        if (parsed) {
            EXPECT_EQ(parsed->relative(), e.relative) << text.toStdString();
        }
    }
}

TEST(UxNumberExpression, NeverAnswersNegativeZero)
{
    for (const char* text : {"0*-1", "-0", "x*-1"}) {
        const auto v = UxNumberExpression::parse(QString::fromLatin1(text))->evaluate(0);
        ASSERT_TRUE(v) << text;
        // -0.0 compares equal to 0, so the sign bit has to be looked at. Plain floating-point
        // arithmetic gives -0.0 for 0*-1.
        EXPECT_FALSE(std::signbit(*v)) << text;
    }
}

TEST(UxNumberExpression, RefusesRunawayNestingAndLengthWithoutCrashing)
{
    // A pasted wall of parentheses: refused, not a stack overflow.
    EXPECT_FALSE(UxNumberExpression::parse(QString(100000, u'(')));
    // Signs nest without any parenthesis, and --3 is valid above, so a long run of them has to be
    // refused for its size.
    EXPECT_FALSE(UxNumberExpression::parse(QString(100000, u'-') + u'1'));
    // Under the length cap but deeper than any real entry.
    EXPECT_FALSE(UxNumberExpression::parse(QString(500, u'(') + u'1' + QString(500, u')')));
    // Each ^ opens another level on its right, so this nests 400 deep without a parenthesis, in
    // only 801 characters.
    EXPECT_FALSE(UxNumberExpression::parse(QStringLiteral("2^").repeated(400) + u'1'));
    // More digits than a double holds: an infinity, which is none.
    EXPECT_EQ(UxNumberExpression::parse(QString(400, u'9'))->evaluate(0), std::nullopt);
    // Real nesting stays well inside the caps.
    const auto nested = UxNumberExpression::parse(QString(30, u'(') + u'4' + QString(30, u')') + QStringLiteral("^0.5"));
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->evaluate(0), 2);
}

TEST(UxNumberExpression, RoundsExactHalvesAwayFromZero)
{
    struct Case {
        int decimals;
        double x;
        double expected;
    };
    // 1.005 and 1.0005 have no exact double; the stored values lie just below the half and round
    // down to 1. 0.125 and 0.25 are exact halves and go up to 0.13 and 0.3. -0.4 and -0.04 round
    // to a zero that must not keep its minus sign.
    const Case cases[] = {
        {0, 2.5, 3},   {0, -2.5, -3}, {2, 1.005, 1.0}, {1, -0.04, 0},   {0, 0.5, 1},       {1, 0.25, 0.3},
        {0, 9.5, 10},  {0, 99.5, 100}, {2, 0.125, 0.13}, {1, 12.34, 12.3}, {0, -0.4, 0},  {3, 1.0005, 1.0},
        {20, 0.1, 0.1}, {0, 1e20 + 0.0, 1e20},
    };
    for (const Case& c : cases) {
        const double r = uxRoundTo(c.decimals, c.x);
        EXPECT_EQ(r, c.expected) << c.x << " to " << c.decimals;
        EXPECT_FALSE(r == 0 && std::signbit(r)) << c.x;
    }
    EXPECT_TRUE(std::isnan(uxRoundTo(2, std::numeric_limits<double>::quiet_NaN())));
    // Doubles near 1e21 lie more than 100000 apart, so the 0.5 is already lost in the sum and the
    // value must come back unchanged.
    EXPECT_EQ(uxRoundTo(0, 1e21 + 0.5), 1e21 + 0.5);
    EXPECT_EQ(uxRoundTo(0, -std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());
    // 0 to 20 decimals are accepted; the row with 20 above is the upper end.
    EXPECT_THROW((void)uxRoundTo(21, 1), std::out_of_range);
    EXPECT_THROW((void)uxRoundTo(-1, 1), std::out_of_range);
}

TEST(UxNumberChange, AppliesOneEntryToEachTargetsOwnValue)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        const char* expression;
        std::optional<double> value, delta, min, max;
        int decimals;
        double current;
        double expected;
    };
    // 1.26 doubled is 2.52 and rounds to 2.5; 98 + 5 is 103 and is held at 100; a delta of 3 on 1
    // gives 4 and is held at 2. With value and delta both set the value alone decides, so the last
    // row gives 4 and not 101.
    const Case cases[] = {
        {"value below min", nullptr, 5, {}, 10, {}, 0, 0, 10},
        {"delta above max", nullptr, {}, 3, {}, 2, 0, 1, 2},
        {"expression giving none keeps current", "/0", {}, {}, {}, {}, 0, 7, 7},
        {"relative, rounded", "*2", {}, {}, {}, {}, 1, 1.26, 2.5},
        {"relative, clamped", "+5", {}, {}, 0, 100, 0, 98, 100},
        {"value wins over delta", nullptr, 4, 100, {}, {}, 0, 1, 4},
    };
    for (const Case& c : cases) {
        UxNumberChange change;
        if (c.expression) {
            change.expression = UxNumberExpression::parse(QString::fromLatin1(c.expression));
            ASSERT_TRUE(change.expression) << c.what;
        }
        change.value = c.value;
        change.delta = c.delta;
        change.min = c.min;
        change.max = c.max;
        change.decimals = c.decimals;
        EXPECT_EQ(change.apply(c.current), c.expected) << c.what;
    }
    // With both bounds set, a NaN must still come out as NaN and not turn into 0 or 1.
    UxNumberChange notANumber;
    notANumber.value = nan;
    notANumber.min = 0;
    notANumber.max = 1;
    EXPECT_TRUE(std::isnan(notANumber.apply(0)));
}

} // namespace ux_number_expression_test
