// The kit's Esperanto fallbacks: Qt's English texts for Esperanto, and Esperanto
// dates from our own record.
#include "l10n/date_formats.h"
#include "l10n/locale.h"
#include "l10n/localizations_delegate.h"
#include "l10n/localizations_scope.h"
#include "l10n/qt_texts.h"
#include "ox_kit/l10n/esperanto_date_symbols.h"
#include "ox_kit/l10n/esperanto_fallback_localizations.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace esperanto_fallbacks_test {

using pellavo::l10n::Locale;

// The middle field, the script, stays empty here; the test spells out a full Locale where it needs
// one.
Locale locale(const char* language, const char* country = "")
{
    return Locale{QString::fromUtf8(language), {}, QString::fromUtf8(country)};
}

TEST(EsperantoFallback, QtTextsAreEnglishForEsperantoOnly)
{
    const auto& fallback = pellavo::ox::esperantoToolkitTextsDelegate();
    EXPECT_EQ(fallback.type(), std::type_index(typeid(pellavo::l10n::QtTexts)));
    EXPECT_TRUE(fallback.isSupported(locale("eo")));
    // Script and country do not matter, but the language code is matched by case: "EO" below is
    // refused.
    EXPECT_TRUE(fallback.isSupported(Locale{"eo", "Latn", "PL"}));
    for (const char* other : {"EO", "de", "en", "pt"})
        EXPECT_FALSE(fallback.isSupported(locale(other))) << other;
    EXPECT_FALSE(fallback.shouldReload(fallback));
    // The checks above need no files. From here on real translations are loaded, so without them
    // the rest of the test is skipped.
    if (pellavo::l10n::qtTranslationLocale(locale("en")).isEmpty())
        GTEST_SKIP() << "Qt's translation files (qt6-translations-l10n) are not installed";
    // The delegate returns an untyped pointer; the static cast is justified by the type() check at
    // the top.
    const auto texts = std::static_pointer_cast<const pellavo::l10n::QtTexts>(fallback.load(locale("eo")));
    EXPECT_EQ(texts->fileLocale, "en");
    // Standing before Qt's own delegate, it answers for Esperanto; German passes to Qt's.
    const std::vector<const pellavo::l10n::LocalizationsDelegate*> delegates = {&fallback,
                                                                                &pellavo::l10n::qtTextsDelegate()};
    // The order of the list matters: both scopes get the same delegates, and the fallback has to
    // come first to answer for Esperanto.
    EXPECT_EQ(pellavo::l10n::LocalizationsScope(locale("eo"), delegates, {}).get<pellavo::l10n::QtTexts>()->fileLocale,
              "en");
    EXPECT_EQ(pellavo::l10n::LocalizationsScope(locale("de"), delegates, {}).get<pellavo::l10n::QtTexts>()->fileLocale,
              "de");
}

TEST(EsperantoDates, FormatFromTheRecordAndPatternsAndLeaveGermanAlone)
{
    // A Tuesday in the first quarter, which the weekday and quarter rows rely on. Fixed to UTC so
    // the machine's time zone cannot shift the hour or the day.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7), QTimeZone::utc());
    ASSERT_TRUE(pellavo::l10n::loadDateData());
    // Taken before the registration, so the comparison after the rows shows whether adding
    // Esperanto altered another language.
    const QString germanBefore = pellavo::l10n::formatDate("de", "yMMMMEEEEd", when);
    pellavo::ox::registerEsperantoDateSymbols();
    const struct {
        const char* skeleton;
        const char* text;
    } rows[] = {
        {"yMMMMd", "la 5-a de marto 2024"},
        {"yMMMMEEEEd", "mardo, la 5-a de marto 2024"},
        {"yMMMd", "5 mar 2024"},
        {"yMd", "2024-03-05"},
        {"Hm", "14:07"},
        {"jm", "14:07"},
        {"hm", "14:07"},
        {"MMMEd", "ma, 5 mar"},
        {"E", "ma"},
        {"EEEEE", "M"},
        {"ccccc", "M"},
        {"MMMM", "marto"},
        {"MMM", "mar"},
        {"yQQQQ", "1-a kvaronjaro 2024"},
        {"GyMMMd", "5 mar 2024 pK"},
    };
    // The jm and hm skeletons also expect 14:07, as the Esperanto patterns use the 24-hour clock
    // throughout.
    for (const auto& row : rows) {
        EXPECT_EQ(pellavo::l10n::formatDate("eo", QString::fromUtf8(row.skeleton), when), QString::fromUtf8(row.text))
            << row.skeleton;
    }
    EXPECT_EQ(pellavo::l10n::formatDate("de", "yMMMMEEEEd", when), germanBefore);
    // Pins the text itself; equality before and after would also hold if both were wrong in the
    // same way.
    EXPECT_EQ(germanBefore, QString::fromUtf8("Dienstag, 5. März 2024"));
    EXPECT_EQ(pellavo::l10n::formatDate("ja", "yMMMMd", when), QString::fromUtf8("2024年3月5日"));
    const auto& symbols = pellavo::ox::esperantoDateSymbols();
    EXPECT_EQ(&symbols, &pellavo::ox::esperantoDateSymbols());
    // Index 4 is Thursday, so the weekday list starts with Sunday at 0.
    EXPECT_EQ(symbols.weekdays.value(4), QString::fromUtf8("ĵaŭdo"));
}

} // namespace esperanto_fallbacks_test
