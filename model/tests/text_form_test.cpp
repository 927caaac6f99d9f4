#include "model/base/text_form.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace text_form_test {

using namespace pellavo::model;

TEST(TextForm, DoublesAreShortestRoundTripWithPointForWholeNumbers)
{
    struct Row { double value; const char* text; };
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
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        std::setlocale(LC_NUMERIC, "de_DE");
    EXPECT_EQ(doubleText(2.5), QStringLiteral("2.5"));
    double parsed = 0;
    EXPECT_TRUE(parseDouble(u"2.5", parsed));
    EXPECT_EQ(parsed, 2.5);
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace text_form_test
