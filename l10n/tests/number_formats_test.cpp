// The kits' percent text comes from ICU's data for the interface locales it
// serves, and from nowhere for Esperanto.
#include "l10n/number_formats.h"

#include <gtest/gtest.h>

namespace number_formats_test {

TEST(NumberFormats, PercentFollowsEachLocalesPattern)
{
    const struct {
        const char* locale;
        const char* text;
    } rows[] = {
        {"en", "50%"}, {"ja", "50%"}, {"tr", "%50"}, {"de", "50\u00A0%"}, {"pt_BR", "50%"}, {"ru", "50\u00A0%"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(pellavo::l10n::formatPercent(QString::fromUtf8(row.locale), 50), QString::fromUtf8(row.text))
            << row.locale;
    }
    EXPECT_EQ(pellavo::l10n::formatPercent(QStringLiteral("eo"), 50), std::nullopt);
    EXPECT_EQ(pellavo::l10n::formatPercent(QStringLiteral("xx"), 50), std::nullopt);
}

} // namespace number_formats_test
