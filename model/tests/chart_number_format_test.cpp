/*
 * Checks how numbers become chart text and how text becomes numbers again. ChartNumberFormat
 * writes a value by a spreadsheet format code along one of three paths: a number code that parse()
 * reads, a date code that isDateCode() accepts, or plain writing for the rest. ChartNumbers writes
 * and parses plain numbers, with a locale's symbols or by guessing them. Most cases sit in tables,
 * and the code or text printed with a failure tells the row. Parsed codes are cached beyond a
 * single test, so the cache test first brings the cache to a known size.
 */
#include "model/chart/chart_number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace chart_number_format_test {

using namespace pellavo::model;

namespace {

const ChartNumberSymbols kDefault{};
// The decimal symbol comes first, then the group symbol.
const ChartNumberSymbols kGerman{QStringLiteral(","), QStringLiteral(".")};

// The code is read as UTF-8 and the expected text as UTF-16, so both can hold signs such as the
// euro.
struct FormatCase {
    const char* code;
    ChartNumberSymbols symbols;
    double value;
    const char16_t* expected;
};

} // namespace

TEST(ChartNumberFormat, FormatsRecognisedCodes)
{
    // Only the first section of a code is used: -1500 gives "-1,500", not the bracketed form after
    // the semicolon. The minus goes before the prefix, as in "-$1,234". Colours and the "_)"
    // spacing write nothing, and the locale tag in "[$€-407]" leaves the separators to the symbols
    // passed in.
    const FormatCase cases[] = {
        {"0.0%", kDefault, 0.1234, u"12.3%"},
        {"#,##0.00", kGerman, 1234567.891, u"1.234.567,89"},
        {"#,##0.00", kDefault, 1234567.891, u"1,234,567.89"},
        {"[$€-407] #,##0", kDefault, 5, u"€ 5"},
        {"$#,##0", kDefault, -1234, u"-$1,234"},
        {"0.0 \"kg\"", kDefault, 1.25, u"1.3 kg"},
        {"\\$0", kDefault, 7, u"$7"},
        {"#,##0;(#,##0)", kDefault, -1500, u"-1,500"},
        {"[Red]0.00", kDefault, 2, u"2.00"},
        {"0_);0", kDefault, 3.4, u"3"},
        {"0", kDefault, -0.4, u"0"}, // rounds to zero: no minus sign
        {"0", kDefault, 2.5, u"3"},  // halves away from zero
        {"0", kDefault, -2.5, u"-3"},
        {"#,##0", ChartNumberSymbols{QStringLiteral("."), QString()}, 1234567, u"1234567"}, // no group symbol
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChartNumberFormat::format(QString::fromUtf8(c.code), c.symbols, c.value),
                  QString::fromUtf16(c.expected))
            << c.code << " " << c.value;
}

TEST(ChartNumberFormat, UnrecognisedCodesWritePlainly)
{
    EXPECT_FALSE(ChartNumberFormat::parse(QStringLiteral("0.00E+00")));
    EXPECT_EQ(ChartNumberFormat::format(QStringLiteral("0.00E+00"), kDefault, 1234.5), QStringLiteral("1234.5"));
    // These codes have no digit placeholder, or hold one beside signs the reader doesn't take, as
    // in "# ?/?". Letter case makes no difference to General.
    for (const char* code : {"General", "GENERAL", "general", "", "   ", "# ?/?", "@", "\"text only\"", ",", "\"x\" ."})
        EXPECT_FALSE(ChartNumberFormat::parse(QString::fromUtf8(code))) << code;
    // Without a code the decimals asked for apply, with the locale's decimal symbol
    // and no grouping.
    EXPECT_EQ(ChartNumberFormat::format(std::nullopt, kGerman, 1234.5678, 2), QStringLiteral("1234,57"));
    // The sum is really 0.30000000000000004; plain writing drops that binary noise.
    EXPECT_EQ(ChartNumberFormat::format(std::nullopt, kDefault, 0.1 + 0.2), QStringLiteral("0.3"));
}

TEST(ChartNumberFormat, DateCodesWriteSerialDaysAsDates)
{
    struct DateCase {
        const char* code;
        double serial;
        bool date1904;
        const char* expected;
    };
    // The whole part of a serial is the day and the fraction the time: 0.75 is 18:00, and 0.25
    // plus 90 / 86400 is 06:01:30. Rounding to the nearest second can carry into the next day.
    // Weekdays count the invented 29 February 1900, so serial 1 is a Sunday, though the real date
    // was a Monday; from serial 61 on they agree with the calendar. The 1904 system lies 1462 days
    // lower for the same date.
    const DateCase cases[] = {
        // 37261 is Saturday 5 January 2002.
        {"m/d/yyyy", 37261, false, "1/5/2002"},
        {"m/d/yy", 37261, false, "1/5/02"},
        {"d-mmm-yy", 37261, false, "5-Jan-02"},
        {"dd/mm/yyyy", 37261, false, "05/01/2002"},
        {"dddd\\, mmmm d\\, yyyy", 37261, false, "Saturday, January 5, 2002"},
        {"ddd mmm", 37261, false, "Sat Jan"},
        {"mmmmm yy", 37261, false, "J 02"},
        {"DD-MMM-YYYY", 37261, false, "05-Jan-2002"},
        {"[$-409]mmmm yyyy", 37261, false, "January 2002"},
        {"[$-F800]dddd\\,\\ mmmm dd\\,\\ yyyy", 37261, false, "Saturday, January 05, 2002"},
        {"d \"de\" mmmm", 37261, false, "5 de January"},
        {"m/d/yyyy;@", 45000, false, "3/15/2023"},
        // separators written bare, not escaped
        {"mmmm d, yyyy", 37261, false, "January 5, 2002"},
        {"d.m.yyyy", 37261, false, "5.1.2002"},
        {"dd.mm.yy h:mm", 37261.75, false, "05.01.02 18:00"},
        {"yyyy-mm-dd", 2958465, false, "9999-12-31"},
        // times: m is the minute after an hour or before a second
        {"h:mm", 0.5, false, "12:00"},
        {"h:mm AM/PM", 0.75, false, "6:00 PM"},
        {"hh:mm:ss am/pm", 0, false, "12:00:00 am"},
        {"hh:mm:ss", 0.25 + 90.0 / 86400, false, "06:01:30"},
        {"mm:ss", 61.0 / 86400, false, "01:01"},
        {"m/d/yyyy h:mm", 37261.75, false, "1/5/2002 18:00"},
        {"h \"h\" m", 0.5 + 7.0 / 1440, false, "12 h 7"},
        {"yyyy-mm-dd hh:mm:ss", 37261.9999999999, false, "2002-01-06 00:00:00"}, // the nearest second
        // the spreadsheet's 1900: a 29 February that never was, and its eve of 1 January
        {"yyyy-mm-dd", 1, false, "1900-01-01"},
        {"yyyy-mm-dd", 59, false, "1900-02-28"},
        {"yyyy-mm-dd", 60, false, "1900-02-29"},
        {"yyyy-mm-dd", 61, false, "1900-03-01"},
        {"yyyy-mm-dd", 0, false, "1900-01-00"},
        {"dddd", 1, false, "Sunday"},
        {"dddd", 61, false, "Thursday"},
        // the 1904 date system counts from 0 on Friday 1 January 1904
        {"yyyy-mm-dd dddd", 0, true, "1904-01-01 Friday"},
        {"m/d/yyyy", 37261 - 1462, true, "1/5/2002"},
        {"dddd", 37261 - 1462, true, "Saturday"},
    };
    for (const auto& c : cases) {
        const QString code = QString::fromUtf8(c.code);
        EXPECT_TRUE(ChartNumberFormat::isDateCode(code)) << c.code;
        // Date codes are not number patterns, so parse() refuses them and format() has to find the
        // date path by itself.
        EXPECT_FALSE(ChartNumberFormat::parse(code)) << c.code;
        // No decimals are asked for; the empty argument is there to reach the date1904 flag after
        // it.
        EXPECT_EQ(ChartNumberFormat::format(code, kDefault, c.serial, std::nullopt, c.date1904),
                  QString::fromUtf8(c.expected))
            << c.code << " " << c.serial;
    }
}

TEST(ChartNumberFormat, WhatNoDateShowsIsWrittenPlainly)
{
    struct PlainCase {
        const char* code;
        double value;
        const char* expected;
    };
    // Each refused code or serial falls back to the plain number, not to an empty text or a partly
    // written date. Serial 2958465 is the last day of 9999, so the next one is already out of
    // range. Letters inside quotes are literal: the d and y of "days" don't turn a number code
    // into a date.
    const PlainCase cases[] = {
        {"m/d/yyyy", -1, "-1"},                 // before the first day
        {"yyyy", 2958466, "2958466"},           // past the year 9999
        {"[h]:mm", 1.5, "1.5"},                 // elapsed time
        {"m/d/yyyy 0", 37261, "37261"},         // digits in a date
        {"yyyy \\e g", 37261, "37261"},         // letters no date has
        {"mmmmmm", 37261, "37261"},
        {"\"date\"", 37261, "37261"},           // no field at all
        {"a/p", 0.5, "0.5"},
        {";m/d/yyyy", 37261, "37261"},          // only the first section, here empty, is read
        // codes of numbers keep their reading, whatever letters they hold
        {"0.0", 37261, "37261.0"},
        {"#,##0 \"days\"", 37261, "37,261 days"},
        {"0%", 0.25, "25%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChartNumberFormat::format(QString::fromUtf8(c.code), kDefault, c.value), QString::fromUtf8(c.expected))
            << c.code << " " << c.value;
    EXPECT_FALSE(ChartNumberFormat::isDateCode(QStringLiteral("0.0")));
    EXPECT_FALSE(ChartNumberFormat::isDateCode(QStringLiteral("General")));
    // A whole number written plainly has no decimals.
    EXPECT_EQ(ChartNumberFormat::format(std::nullopt, kDefault, 37261.0), QStringLiteral("37261"));
}

TEST(ChartNumberFormat, NonFiniteNumbersGiveEmptyText)
{
    // QString() equals any empty string, so callers may rely on emptiness here but not on a null
    // string.
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(ChartNumberFormat::format(QStringLiteral("0.00"), kDefault, v), QString());
        EXPECT_EQ(ChartNumberFormat::format(std::nullopt, kDefault, v), QString());
    }
    // A percentage of a huge number overflows; that is no number either.
    EXPECT_EQ(ChartNumberFormat::format(QStringLiteral("0%"), kDefault, 1e308), QString());
}

TEST(ChartNumberFormat, ReadsCodeParts)
{
    const auto p = ChartNumberFormat::parse(QStringLiteral("\"R$ \"#,##0.0## \"un\""));
    // Ends the test here if the code was not read, since the lines below dereference the result.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->prefix, QStringLiteral("R$ "));
    // The bare space before the quotes belongs to the suffix along with the quoted text.
    EXPECT_EQ(p->suffix, QStringLiteral(" un"));
    // Optional places count as well: one 0 and two # make three.
    EXPECT_EQ(p->decimals, 3);
    EXPECT_TRUE(p->grouping);
    EXPECT_FALSE(p->percent);
}

TEST(ChartNumberFormat, WritesAtMostTwentyDecimals)
{
    // Thirty decimals are asked for, and the text below has twenty: the 5 and nineteen zeros.
    const QString code = QStringLiteral("0.") + QString(30, u'0');
    const QString text = ChartNumberFormat::format(code, kDefault, 1.5);
    EXPECT_EQ(text, QStringLiteral("1.") + QStringLiteral("5") + QString(19, u'0'));
}

TEST(ChartNumberFormat, CacheIsEmptiedOncePastItsBound)
{
    // Fill the map to 257 codes, whatever earlier tests of this thread left in it.
    for (int i = 0; i < 1000 && ChartNumberFormat::cachedCodes() < 257; ++i)
        (void)ChartNumberFormat::parse(QStringLiteral("0.0 \"u%1\"").arg(i));
    // The exact count matters, because the next parse has to be the one that finds the map past
    // its bound.
    ASSERT_EQ(ChartNumberFormat::cachedCodes(), 257u);
    (void)ChartNumberFormat::parse(QStringLiteral("0.0 \"u3\""));
    // The map is emptied before the new reading is stored, which leaves one entry. "u3" was
    // normally cached by the loop above, so even a code already held triggers the emptying.
    EXPECT_EQ(ChartNumberFormat::cachedCodes(), 1u);
    // The reading itself does not change with the cache.
    EXPECT_EQ(ChartNumberFormat::format(QStringLiteral("0.0 \"u3\""), kDefault, 2), QStringLiteral("2.0 u3"));
}

TEST(ChartNumbers, PlainWritesShortestText)
{
    EXPECT_EQ(ChartNumbers::plain(3.0), QStringLiteral("3"));
    EXPECT_EQ(ChartNumbers::plain(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(ChartNumbers::plain(-0.0), QStringLiteral("0"));
    // A value that rounds to zero loses its minus sign, just as negative zero does above.
    EXPECT_EQ(ChartNumbers::plain(-0.00000000001), QStringLiteral("0"));
    EXPECT_EQ(ChartNumbers::plain(2.5, QStringLiteral(",")), QStringLiteral("2,5"));
    EXPECT_EQ(ChartNumbers::plain(-12.125), QStringLiteral("-12.125"));
    // Large numbers are written out in full, without an exponent.
    EXPECT_EQ(ChartNumbers::plain(1e15), QStringLiteral("1000000000000000"));
    EXPECT_EQ(ChartNumbers::plain(std::nan("")), QString());
}

TEST(ChartNumbers, ParsesWithLocaleSymbols)
{
    EXPECT_EQ(ChartNumbers::parse(QStringLiteral("1.234,5"), kGerman), 1234.5);
    EXPECT_EQ(ChartNumbers::parse(QStringLiteral("12,5%"), kGerman), 0.125);
    // The dot groups digits in this locale, and a single digit after it is no group of three. The
    // text is refused rather than read as 1.5 or 15. "1.23,5" fails for the same reason, and
    // "1,2,3" for its second decimal symbol.
    EXPECT_EQ(ChartNumbers::parse(QStringLiteral("1.5"), kGerman), std::nullopt);
    EXPECT_EQ(ChartNumbers::parse(QStringLiteral("1.23,5"), kGerman), std::nullopt);
    EXPECT_EQ(ChartNumbers::parse(QStringLiteral("1,2,3"), kGerman), std::nullopt);
    // The typographic minus sign, U+2212, counts as a hyphen.
    EXPECT_EQ(ChartNumbers::parse(QString::fromUtf16(u"\u22123"), kDefault), -3.0);
    // Outer spaces are trimmed, and the no-break space between digits is skipped although the
    // group symbol is a comma.
    EXPECT_EQ(ChartNumbers::parse(QString::fromUtf16(u" 1\u00A0234.5 "), kDefault), 1234.5);
    // A separator foreign to the locale falls back to guessing.
    const ChartNumberSymbols french{QStringLiteral(","), QString(QChar(0x202F))};
    // The dot is neither of the French symbols, so the last separator is taken as the decimal one
    // and the comma as grouping. "1,5" below fits the symbols.
    EXPECT_EQ(ChartNumbers::parse(QStringLiteral("1,234.5"), french), 1234.5);
    EXPECT_EQ(ChartNumbers::parse(QStringLiteral("1,5"), french), 1.5);
}

TEST(ChartNumbers, GuessesSeparatorsWithoutSymbols)
{
    // A lone comma is the decimal symbol, a repeated separator is grouping, and of two different
    // ones the last is the decimal. A percent sign divides by 100 but needs a number before it.
    // "1e999" overflows a double and gives no value, and digits of other scripts are refused.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1,5", 1.5},           {"1,234,567", 1234567}, {"1.234.567", 1234567}, {"1.234,5", 1234.5},
        {"1,234.5", 1234.5},    {"abc", std::nullopt},  {"", std::nullopt},     {"   ", std::nullopt},
        {"-.5", -0.5},          {"+3.", 3},             {"1e3", 1000},          {"1e999", std::nullopt},
        {"50%", 0.5},           {"%", std::nullopt},    {"1.2.3e", std::nullopt}, {"١٢", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ChartNumbers::parse(QString::fromUtf8(text)), expected) << text;
}

} // namespace chart_number_format_test
