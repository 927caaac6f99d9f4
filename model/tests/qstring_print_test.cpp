// Failures of any test show QStrings as text: the printer comes with the
// precompiled headers, so this file does not include it.
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace qstring_print_test {

TEST(QStringPrint, FailuresShowQStringsAsText)
{
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("Pellavo ação")), "\"Pellavo ação\"");
    EXPECT_EQ(::testing::PrintToString(std::optional<QString>(QStringLiteral("x"))), "(\"x\")");
    EXPECT_EQ(::testing::PrintToString(QStringList{QStringLiteral("a"), QStringLiteral("b")}), "{ \"a\", \"b\" }");
}

} // namespace qstring_print_test
