/*
 * Holds the Esperanto month, weekday, era and quarter names together with the date patterns, and
 * hands both to the date service under one locale name. Each table is a function-local static: it
 * is built on the first call, once even if threads race for it, and lives until the program ends.
 * References and pointers to them therefore stay valid after registration. The registering
 * function is where the two tables meet; asking for the symbols alone registers nothing.
 */
#include "ox_kit/l10n/esperanto_date_symbols.h"

#include "l10n/date_formats.h"

namespace pellavo::ox {

namespace {

// Maps a skeleton (the fields wanted) to the pattern that lays them out. Text in single quotes is
// literal and the rest are fields, so yMMMMd turns 5 May 2024 into "la 5-a de majo 2024". hm and
// Hm share one pattern: five past five in the afternoon is 17:05 by either.
const l10n::DatePatterns& esperantoDatePatterns()
{
    // Every pattern uses the 24-hour clock, the 12-hour skeletons included.
    static const l10n::DatePatterns patterns = {
        {"d", "d"},
        {"E", "ccc"},
        {"Ed", "E d"},
        {"Ehm", "E HH:mm"},
        {"EHm", "E HH:mm"},
        {"Ehms", "E HH:mm:ss"},
        {"EHms", "E HH:mm:ss"},
        {"Gy", "y G"},
        {"GyMMM", "MMM y G"},
        {"GyMMMd", "d MMM y G"},
        {"GyMMMEd", "E, d MMM y G"},
        {"h", "HH"},
        {"H", "HH"},
        {"hm", "HH:mm"},
        {"Hm", "HH:mm"},
        {"hms", "HH:mm:ss"},
        {"Hms", "HH:mm:ss"},
        {"hmsv", "HH:mm:ss v"},
        {"Hmsv", "HH:mm:ss v"},
        {"hmv", "HH:mm v"},
        {"Hmv", "HH:mm v"},
        {"j", "HH"},
        {"jm", "HH:mm"},
        {"jms", "HH:mm:ss"},
        {"jmv", "HH:mm v"},
        {"jmz", "HH:mm z"},
        {"jz", "HH z"},
        {"m", "m"},
        {"ms", "mm:ss"},
        {"s", "s"},
        {"v", "v"},
        {"z", "z"},
        {"zzzz", "zzzz"},
        {"ZZZZ", "ZZZZ"},
        {"M", "L"},
        {"Md", "MM-dd"},
        {"MEd", "E, MM-dd"},
        {"MMM", "LLL"},
        {"MMMM", "LLLL"},
        {"MMMd", "d MMM"},
        {"MMMEd", "E, d MMM"},
        {"MMMMd", "'la' d-'a' 'de' MMMM"},
        {"MMMMEEEEd", "EEEE, 'la' d-'a' 'de' MMMM"},
        {"y", "y"},
        {"yM", "y-MM"},
        {"yMd", "y-MM-dd"},
        {"yMEd", "E, y-MM-dd"},
        {"yMMM", "MMM y"},
        {"yMMMd", "d MMM y"},
        {"yMMMEd", "E, d MMM y"},
        {"yMMMM", "MMMM y"},
        {"yMMMMd", "'la' d-'a' 'de' MMMM y"},
        {"yMMMMEEEEd", "EEEE, 'la' d-'a' 'de' MMMM y"},
        {"yQQQ", "QQQ y"},
        {"yQQQQ", "QQQQ y"},
        {"Q", "Q"},
        {"QQQ", "QQQ"},
        {"QQQQ", "QQQQ"},
    };
    return patterns;
}

} // namespace

const l10n::DateSymbols& esperantoDateSymbols()
{
    // The lambda is called on the spot, so the record can be filled field by field and still end
    // up const.
    static const l10n::DateSymbols symbols = [] {
        // Narrow names are not unique: J is January, June and July. They can be shown but not read
        // back into a month.
        const QStringList narrowMonths = {"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"};
        const QStringList months = {"januaro", "februaro", "marto",     "aprilo",   "majo",     "junio",
                                    "julio",   "aŭgusto",  "septembro", "oktobro",  "novembro", "decembro"};
        const QStringList shortMonths = {"jan", "feb", "mar", "apr", "maj", "jun",
                                         "jul", "aŭg", "sep", "okt", "nov", "dec"};
        // Weekdays start with Sunday at index 0. The three weekday lists must keep this same
        // order, or the long and short names of a day would disagree.
        const QStringList weekdays = {"dimanĉo", "lundo", "mardo", "merkredo", "ĵaŭdo", "vendredo", "sabato"};
        const QStringList shortWeekdays = {"di", "lu", "ma", "me", "ĵa", "ve", "sa"};
        const QStringList narrowWeekdays = {"D", "L", "M", "M", "Ĵ", "V", "S"};
        l10n::DateSymbols s;
        s.localeName = QStringLiteral("eo");
        s.eraAbbreviations = {"aK", "pK"};
        s.eraNames = {"antaŭ Kristo", "post Kristo"};
        s.narrowMonths = narrowMonths;
        // The standalone lists repeat the ones used inside a date, so patterns with LLLL and MMMM
        // give the same word.
        s.standaloneNarrowMonths = narrowMonths;
        s.months = months;
        s.standaloneMonths = months;
        s.shortMonths = shortMonths;
        s.standaloneShortMonths = shortMonths;
        s.weekdays = weekdays;
        s.standaloneWeekdays = weekdays;
        s.shortWeekdays = shortWeekdays;
        s.standaloneShortWeekdays = shortWeekdays;
        s.narrowWeekdays = narrowWeekdays;
        s.standaloneNarrowWeekdays = narrowWeekdays;
        s.shortQuarters = {"K1", "K2", "K3", "K4"};
        s.quarters = {"1-a kvaronjaro", "2-a kvaronjaro", "3-a kvaronjaro", "4-a kvaronjaro"};
        s.amPms = {"atm", "ptm"};
        return s;
    }();
    return symbols;
}

void registerEsperantoDateSymbols()
{
    const l10n::DateSymbols& symbols = esperantoDateSymbols();
    // Patterns go in by address and symbols by reference; both are statics, so neither can dangle
    // however long the service holds on to them.
    l10n::registerDateLocale(symbols.localeName, &esperantoDatePatterns(), symbols);
}

} // namespace pellavo::ox
