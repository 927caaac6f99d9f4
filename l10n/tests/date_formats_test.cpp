// The date service over ICU, and what registering a locale of our own changes.
#include "l10n/date_formats.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>

namespace date_formats_test {

// Fixed in UTC, so the texts do not depend on the machine's time zone. The day is a Tuesday, day
// and month have one digit, and the hour is past noon, so padding and a 12-hour clock would show.
const QDateTime kWhen(QDate(2024, 3, 5), QTime(14, 7), QTimeZone::utc());

TEST(DateFormats, IcuSkeletonsServeTheInterfaceLocales)
{
    // Fatal, because the rows below need the data.
    ASSERT_TRUE(pellavo::l10n::loadDateData());
    // A skeleton names the fields only; their order and punctuation come from the locale. The same
    // yMMMMd puts the day first in German and the month first in English.
    const struct {
        const char* locale;
        const char* skeleton;
        const char* text;
    } rows[] = {
        {"de", "yMMMMd", "5. März 2024"},
        {"en", "yMMMMd", "March 5, 2024"},
        {"fr", "yMMMMEEEEd", "mardi 5 mars 2024"},
        {"pt_BR", "yMMMMd", "5 de março de 2024"},
        {"ja", "yMd", "2024/3/5"},
        {"de", "Hm", "14:07"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(pellavo::l10n::formatDate(QString::fromUtf8(row.locale), QString::fromUtf8(row.skeleton), kWhen),
                  QString::fromUtf8(row.text))
            << row.locale << " " << row.skeleton;
    }
}

TEST(DateFormats, ARegisteredLocaleUsesItsOwnPatternsAndSymbolsAndLeavesOthersAlone)
{
    // Taken before the registration, so that the comparison after it can show German unchanged.
    // The literal text checked last shows that both were also right, not merely equal.
    const QString germanBefore = pellavo::l10n::formatDate("de", "yMMMMEEEEd", kWhen);
    pellavo::l10n::DateSymbols symbols;
    symbols.localeName = QStringLiteral("x-test");
    symbols.months = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
    // The list begins with Sunday, so Tuesday takes index 2, "tue", as March takes index 2 of the
    // months, "III".
    symbols.weekdays = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    const pellavo::l10n::DatePatterns patterns = {{"yMMMMEEEEd", "EEEE d MMMM y"}};
    // Refused are a missing pattern table and symbols whose localeName is not the name being
    // registered. The valid registration of x-test has to work after both refusals.
    EXPECT_THROW(pellavo::l10n::registerDateLocale("x-test", nullptr, symbols), std::invalid_argument);
    EXPECT_THROW(pellavo::l10n::registerDateLocale("x-other", &patterns, symbols), std::invalid_argument);
    pellavo::l10n::registerDateLocale("x-test", &patterns, symbols);
    EXPECT_EQ(pellavo::l10n::formatDate("x-test", "yMMMMEEEEd", kWhen), "tue 5 III 2024");
    EXPECT_EQ(pellavo::l10n::datePattern("x-test", "yMMMMEEEEd"), "EEEE d MMMM y");
    EXPECT_EQ(pellavo::l10n::formatDate("de", "yMMMMEEEEd", kWhen), germanBefore);
    EXPECT_EQ(germanBefore, QString::fromUtf8("Dienstag, 5. März 2024"));
    // A locale first used after the registration has all of ICU's data.
    EXPECT_EQ(pellavo::l10n::formatDate("it", "yMMMMEEEEd", kWhen), QString::fromUtf8("martedì 5 marzo 2024"));
}

} // namespace date_formats_test
