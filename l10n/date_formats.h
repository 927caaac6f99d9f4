// The program's one date service: dates formatted from a skeleton ("yMMMMd",
// "Hm") in the interface locales.
//
// ICU's pattern generator and date symbols serve every locale it has data for;
// its data is part of the library and always in place. A locale registered
// here (Esperanto, whose interface dates follow our own record) is served from
// its registration instead: its patterns by skeleton and its symbols. Both
// stores are process-wide and guarded; formatting may run on any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <map>

class QDateTime;

namespace pellavo::l10n {

// Date symbols of a registered locale (CLDR terms: the format forms stand inside
// a date, the stand-alone forms on their own). Weekdays start on Sunday.
struct DateSymbols {
    QString localeName;
    QStringList eraAbbreviations;
    QStringList eraNames;
    QStringList narrowMonths;
    QStringList standaloneNarrowMonths;
    QStringList months;
    QStringList standaloneMonths;
    QStringList shortMonths;
    QStringList standaloneShortMonths;
    QStringList weekdays;
    QStringList standaloneWeekdays;
    QStringList shortWeekdays;
    QStringList standaloneShortWeekdays;
    QStringList narrowWeekdays;
    QStringList standaloneNarrowWeekdays;
    QStringList shortQuarters;
    QStringList quarters;
    QStringList amPms;
};

// Skeleton -> pattern, both in LDML date-field notation.
using DatePatterns = std::map<QString, QString>;

// Makes sure the library's own date data for all its locales is in place
// (ICU's is built in: this only checks it opens). False when it does not.
bool loadDateData();

// Adds a locale to the service. Throws std::invalid_argument for a null
// pattern map or a locale name unlike the symbols' own. Registering a locale
// again replaces its earlier registration; ICU's locales are never disturbed.
void registerDateLocale(const QString& localeName, const DatePatterns* patterns, const DateSymbols& symbols);

// The pattern for a skeleton: a registered locale's own (or, for a skeleton it
// lacks, ICU's best pattern for that locale), else ICU's best pattern.
[[nodiscard]] QString datePattern(const QString& localeName, const QString& skeleton);

// Whether the service has date symbols of its own for the locale name: a
// registered locale, or one among ICU's available date-format locales (ICU would
// answer any other name with its root data).
[[nodiscard]] bool hasDateSymbols(const QString& localeName);

// when formatted with the skeleton's pattern in the locale, in when's own time zone.
[[nodiscard]] QString formatDate(const QString& localeName, const QString& skeleton, const QDateTime& when);

} // namespace pellavo::l10n
