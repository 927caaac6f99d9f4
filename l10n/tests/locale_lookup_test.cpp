// Locale tags, normalisation and the lookup of a subclass, on the fixture class
// the generator makes from tests/fixtures/good.
#include "l10n/locale.h"
#include "l10n/localizations_delegate.h"
#include "l10n/localizations_error.h"
#include "l10n/tests/generated/fixture_localizations.h"
#include "l10n/tests/generated/fixture_localizations_pt.h"

#include <gtest/gtest.h>

namespace locale_lookup_test {

using pellavo::l10n::Locale;
using pellavo::l10n::LocalizationsError;
using pellavo::l10n::fixture::lookupFixtureLocalizations;

// A tag that does not parse fails the test but gives an empty Locale, so the remaining rows still
// run.
Locale tag(const char* text)
{
    auto locale = Locale::fromTag(QString::fromUtf8(text));
    EXPECT_TRUE(locale.has_value()) << text;
    return locale.value_or(Locale{});
}

TEST(LocaleTag, ReadsLanguageScriptAndCountryKeepingCase)
{
    // Hyphen and underscore both separate. The second part is told by its shape: four letters are
    // a script, two letters or three digits a country. Since case is kept, "br" stays different
    // from "BR", which matters to the lookup below.
    const struct {
        const char* tag;
        Locale expected;
    } rows[] = {
        {"pt-BR", {"pt", "", "BR"}},
        {"pt_Latn_BR", {"pt", "Latn", "BR"}},
        {"pt-br", {"pt", "", "br"}},
        {"zh-Hant-TW", {"zh", "Hant", "TW"}},
        {"EN", {"EN", "", ""}},
        {"es-419", {"es", "", "419"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(tag(row.tag), row.expected) << row.tag;
    }
    // The tags fail for different reasons: no text, a language of one letter, a part left empty at
    // the end or in the middle, a part too many, a country of three letters, and a digit in the
    // language.
    for (const char* bad : {"", "p", "pt-", "pt-BR-x", "pt-BRA", "1a", "pt--BR"}) {
        EXPECT_FALSE(Locale::fromTag(QString::fromUtf8(bad))) << bad;
    }
    // The name is joined with underscores whatever the tag used, the same spelling as the
    // catalogue names such as pt_BR.
    EXPECT_EQ(tag("zh-Hant-TW").name(), "zh_Hant_TW");
}

TEST(LocaleTag, NormalisesDeprecatedLanguageAndRegionSubtags)
{
    // Language and region are replaced independently: iw changes the language, while de-DD keeps
    // its language and changes the region alone.
    const struct {
        const char* tag;
        const char* name;
    } rows[] = {
        {"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}, {"drh", "khk"},
        {"de-DD", "de_DE"}, {"my-BU", "my_MM"}, {"fr-FX", "fr_FR"}, {"sw-ZR", "sw_CD"},
        // Exact and case-sensitive: upper case is not the deprecated subtag.
        {"IW", "IW"}, {"pt-br", "pt_br"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(tag(row.tag).normalized().name(), row.name) << row.tag;
    }
}

TEST(LocaleLookup, PicksTheSubclassByLanguageAndBrazilExactly)
{
    // The Brazilian subclass needs the country BR in upper case, so pt-br gets pt just as pt-PT
    // does. A script in between makes no difference, and other languages ignore the country: en-GB
    // gets en.
    const struct {
        const char* tag;
        const char* localeName;
    } rows[] = {
        {"pt-BR", "pt_BR"}, {"pt-Latn-BR", "pt_BR"}, {"pt-PT", "pt"}, {"pt", "pt"}, {"pt-br", "pt"},
        {"en-US", "en"},    {"en-GB", "en"},          {"ja-JP", "ja"}, {"eo", "eo"}, {"uk", "uk"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(lookupFixtureLocalizations(tag(row.tag))->localeName(), row.localeName) << row.tag;
    }
    // The Brazilian subclass derives from the Portuguese one.
    auto ptBr = lookupFixtureLocalizations(tag("pt-BR"));
    // This derivation lets a Brazilian instance answer with the Portuguese text where it has none
    // of its own.
    EXPECT_NE(dynamic_cast<const pellavo::l10n::fixture::FixtureLocalizationsPt*>(ptBr.get()), nullptr);
    // Each lookup builds a new instance.
    EXPECT_NE(lookupFixtureLocalizations(tag("de")), lookupFixtureLocalizations(tag("de")));
}

TEST(LocaleLookup, UnsupportedLocaleRaisesTheFrameworkErrorWithNormalisedCodes)
{
    // The message shows the code after normalising, so iw is reported as he. EN is refused because
    // the language is matched with its case.
    const struct {
        const char* tag;
        const char* shown;
    } rows[] = {{"iw", "he"}, {"zh-Hant-TW", "zh_Hant_TW"}, {"EN", "EN"}, {"sr", "sr"}, {"drh", "khk"}};
    for (const auto& row : rows) {
        try {
            (void)lookupFixtureLocalizations(tag(row.tag));
            // Reached only when the lookup returned; without it a lookup that throws nothing would
            // pass unnoticed.
            ADD_FAILURE() << row.tag << " was looked up";
        } catch (const LocalizationsError& e) {
            const QString expected =
                QStringLiteral("FixtureLocalizations.delegate failed to load unsupported locale \"")
                + QString::fromUtf8(row.shown)
                + QStringLiteral("\". This is likely an issue with the localizations generation tool. ");
            // Only the start is compared, which leaves open what the message says after this
            // sentence.
            EXPECT_TRUE(e.message().startsWith(expected)) << e.what();
            EXPECT_EQ(QString::fromUtf8(e.what()), e.message());
        }
    }
}

TEST(LocaleLookup, IsSupportedLooksAtTheNormalisedLanguageOnly)
{
    // iw is unsupported because its normal form he has no catalogue. pt-br is supported even
    // though its country is not the exact BR, since the country plays no part here.
    const struct {
        const char* tag;
        bool supported;
    } rows[] = {
        {"en-GB", true}, {"pt-PT", true}, {"pt-br", true}, {"eo", true}, {"uk", true},
        {"EN", false},   {"sr", false},   {"iw", false},   {"zh-Hant-TW", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(pellavo::l10n::isSupportedLanguage(tag(row.tag)), row.supported) << row.tag;
        // A scope asks the delegate, not the free function, so both have to give the same answer.
        EXPECT_EQ(pellavo::l10n::fixture::FixtureLocalizations::delegate.isSupported(tag(row.tag)), row.supported)
            << row.tag;
    }
}

TEST(LocaleLookup, SupportedLocalesAreTheFifteenInOrder)
{
    QStringList names;
    for (const Locale& locale : pellavo::l10n::supportedLocales())
        names << locale.name();
    // The order is checked along with the names. A new locale changes this line and also the
    // counts of 15 in the report and scope tests.
    EXPECT_EQ(names.join(u' '), "de en eo es fi fr it ja nl pl pt pt_BR ru tr uk");
}

} // namespace locale_lookup_test
