/*
 * Pins down two text conversions: turning a double into text and reading numbers and colours back
 * from text. Tables pair each input with its exact expected text or value, so a change of one
 * digit fails. The parsers return a bool and write through an out parameter, which is why the
 * cases preset that variable.
 */
#include "model/base/text_form.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace text_form_test {

using namespace pellavo::model;

TEST(TextForm, DoublesAreShortestRoundTripWithPointForWholeNumbers)
{
    struct Row { double value; const char* text; };
    // Exponent form starts between 1e20 and 1.5e21 for large values and below 0.000001 for small
    // ones. Only plain notation gets the added ".0", so 1e-7 stays bare.
    const Row rows[] = {
        {12700.0, "12700.0"}, {0.0, "0.0"}, {-3.0, "-3.0"}, {2.5, "2.5"},
        {0.1, "0.1"}, {1.0 / 3.0, "0.3333333333333333"}, {1e-7, "1e-7"},
        {1.5e21, "1.5e+21"}, {1e20, "100000000000000000000.0"}, {0.000001, "0.000001"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(doubleText(r.value), QString::fromLatin1(r.text)) << r.text;
}

TEST(TextForm, IgnoresTheProcessLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The string returned by setlocale may be overwritten by the next call, so it is copied before
    // the locale changes.
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        std::setlocale(LC_NUMERIC, "de_DE");
    EXPECT_EQ(doubleText(2.5), QStringLiteral("2.5"));
    double parsed = 0;
    EXPECT_TRUE(parseDouble(u"2.5", parsed));
    EXPECT_EQ(parsed, 2.5);
    std::setlocale(LC_ALL, saved.c_str());
}

// A file's colour as six hexadecimal digits: every digit of either case, and nothing
// else (a refused text leaves the value as it was).
TEST(TextForm, HexColoursAreSixDigitsOfEitherCaseAndNothingElse)
{
    const struct {
        const char* text;
        int32_t value;
    } read[] = {
        {"012345", 0x012345}, {"6789ab", 0x6789AB}, {"cdefAB", 0xCDEFAB}, {"CDEF09", 0xCDEF09},
        {"000000", 0},        {"FFFFFF", 0xFFFFFF}, {"ffffff", 0xFFFFFF},
    };
    for (const auto& row : read) {
        // Six hexadecimal digits can't give -1, so a parser that returned true without writing
        // would be caught, even for "000000".
        int32_t value = -1;
        EXPECT_TRUE(parseHexRgb(QString::fromLatin1(row.text), value)) << row.text;
        EXPECT_EQ(value, row.value) << row.text;
    }
    // The characters either side of each range of digits, and wrong lengths and forms.
    const char* refused[] = {"/00000", ":00000", "@00000", "G00000", "`00000", "g00000", "00000/", "0000:0",
                             "FF800",  "FF80000", "#FF800", "FF 800", "+F8000", "-F8000", "",       "0xFF80"};
    for (const char* text : refused) {
        int32_t value = 7;
        EXPECT_FALSE(parseHexRgb(QString::fromLatin1(text), value)) << text;
        EXPECT_EQ(value, 7) << text << ": a refused text changed the value";
    }
}

} // namespace text_form_test
