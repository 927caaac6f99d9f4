// The report l10n_probe --report prints, on the fixture class.
#include "l10n/catalogue.h"
#include "l10n/catalogue_report.h"
#include "l10n/locale.h"
#include "l10n/tests/generated/fixture_localizations.h"

#include <gtest/gtest.h>

namespace catalogue_report_test {

using pellavo::l10n::CatalogueFinding;

TEST(CatalogueReport, CountsIdenticalTextsAndWarnsOfTypography)
{
    // tables keeps bare pointers obtained from the instances, so held keeps those instances alive
    // until the report has been made.
    std::vector<std::shared_ptr<const pellavo::l10n::fixture::FixtureLocalizations>> held;
    std::vector<const pellavo::l10n::CatalogueTexts*> tables;
    for (const auto& locale : pellavo::l10n::supportedLocales()) {
        held.push_back(pellavo::l10n::fixture::lookupFixtureLocalizations(locale));
        tables.push_back(&held.back()->texts());
    }
    const auto report =
        pellavo::l10n::reportCatalogue(pellavo::l10n::fixture::FixtureLocalizations::schema(), tables);
    EXPECT_EQ(report.className, "FixtureLocalizations");
    // Looking up a locale in byLocale makes a default entry when it is missing, so the number of
    // lines is checked first.
    ASSERT_EQ(report.locales.size(), 15u);
    std::map<QString, pellavo::l10n::LocaleReport> byLocale;
    for (const auto& line : report.locales)
        byLocale[line.locale] = line;
    // eo keeps fixtureSave English, explained by the fixture's table.
    EXPECT_EQ(byLocale["eo"].identical, 1);
    EXPECT_EQ(byLocale["eo"].explained, 1);
    // nl keeps fixtureNext English without a reason.
    EXPECT_EQ(byLocale["nl"].identical, 1);
    EXPECT_EQ(byLocale["nl"].explained, 0);
    EXPECT_EQ(byLocale["fr"].warnings, 1);
    EXPECT_EQ(byLocale["it"].warnings, 1);
    // With counts of zero or more, the sum is 0 only when all three are.
    EXPECT_EQ(byLocale["de"].identical + byLocale["de"].warnings + byLocale["de"].missing, 0);
    // Measured against the schema, so a message added to the fixture needs no new number here.
    EXPECT_EQ(byLocale["en"].keys, pellavo::l10n::fixture::FixtureLocalizations::schema().messageCount);

    // A set compares the findings by locale, key and kind, whatever their order in the report.
    std::set<std::tuple<QString, QString, CatalogueFinding::Kind>> findings;
    for (const auto& f : report.findings)
        findings.emplace(f.locale, f.key, f.kind);
    // The explained English text of eo is counted above but gives no finding, while the one of nl
    // appears as unexplained. The single warnings of fr and it come back here as ellipsis and
    // lineFeed.
    const std::set<std::tuple<QString, QString, CatalogueFinding::Kind>> expected = {
        {"nl", "fixtureNext", CatalogueFinding::Kind::unexplained},
        {"fr", "fixtureNext", CatalogueFinding::Kind::ellipsis},
        {"it", "fixtureNext", CatalogueFinding::Kind::lineFeed},
    };
    EXPECT_EQ(findings, expected);
}

} // namespace catalogue_report_test
