/*
 * Turns a skeleton and a QDateTime into text with ICU, letting registered locales replace ICU's
 * patterns and symbols. formatDate resolves the skeleton to a pattern, from the registration if it
 * has one and otherwise from a cached generator, then builds a formatter, swaps in registered
 * symbols and sets the time zone. One mutex guards registrations and generators; it is not
 * recursive, so code holding it must not call registrationOf or bestPattern.
 */
#include "l10n/date_formats.h"

#include <QDateTime>
#include <QTimeZone>

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uclean.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace pellavo::l10n {

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    // The length is passed because ICU's buffer need not be null-terminated.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Held as shared pointers to const, so a registration never changes once stored; registering again
// swaps the pointer.
struct Registration {
    DatePatterns patterns;
    DateSymbols symbols;
};

struct Stores {
    std::mutex mutex;
    std::map<QString, std::shared_ptr<const Registration>> registered;
    std::map<QString, std::unique_ptr<icu::DateTimePatternGenerator>> generators;
};

Stores& stores()
{
    static Stores s;
    return s;
}

// Returns shared ownership, so the caller can go on reading after the lock is released, even if
// another thread replaces the registration meanwhile. Null when the locale is not registered.
std::shared_ptr<const Registration> registrationOf(const QString& localeName)
{
    Stores& s = stores();
    std::lock_guard lock(s.mutex);
    auto it = s.registered.find(localeName);
    return it == s.registered.end() ? nullptr : it->second;
}

icu::Locale icuLocale(const QString& localeName)
{
    return icu::Locale(localeName.toUtf8().constData());
}

QString bestPattern(const QString& localeName, const QString& skeleton)
{
    Stores& s = stores();
    // Held through getBestPattern as well, since threads asking for the same locale share one
    // generator.
    std::lock_guard lock(s.mutex);
    auto& generator = s.generators[localeName];
    UErrorCode status = U_ZERO_ERROR;
    if (!generator) {
        generator.reset(icu::DateTimePatternGenerator::createInstance(icuLocale(localeName), status));
        if (U_FAILURE(status) || !generator) {
            // The map slot stays empty, so the next call for this locale tries again; this call
            // falls back to the skeleton used as a pattern.
            generator.reset();
            return skeleton;
        }
    }
    status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
    return U_FAILURE(status) ? skeleton : fromIcu(pattern);
}

// ICU wants its arrays of strings; weekdays are indexed from 1 (Sunday).
std::vector<icu::UnicodeString> icuList(const QStringList& list, bool weekdays = false)
{
    std::vector<icu::UnicodeString> out;
    // Fills the unused slot 0, so seven weekday names become eight items with Sunday at index 1.
    if (weekdays)
        out.emplace_back();
    for (const QString& item : list)
        out.push_back(toIcu(item));
    return out;
}

// Starts from ICU's own symbols for the locale and overwrites those the registration supplies; an
// empty list leaves ICU's names in place. The caller owns the result.
icu::DateFormatSymbols* icuSymbols(const DateSymbols& d)
{
    UErrorCode status = U_ZERO_ERROR;
    auto* symbols = new icu::DateFormatSymbols(icuLocale(d.localeName), status);
    using S = icu::DateFormatSymbols;
    auto set = [](auto&& setter, const QStringList& list, bool weekdays = false) {
        const auto items = icuList(list, weekdays);
        // Tests list rather than items, because with weekdays set items holds the padding slot
        // even when no names were given.
        if (!list.isEmpty())
            setter(items.data(), int32_t(items.size()));
    };
    set([&](auto* p, int32_t n) { symbols->setEras(p, n); }, d.eraAbbreviations);
    set([&](auto* p, int32_t n) { symbols->setEraNames(p, n); }, d.eraNames);
    const struct {
        const QStringList& list;
        S::DtContextType context;
        S::DtWidthType width;
    } months[] = {
        {d.narrowMonths, S::FORMAT, S::NARROW},         {d.standaloneNarrowMonths, S::STANDALONE, S::NARROW},
        {d.months, S::FORMAT, S::WIDE},                 {d.standaloneMonths, S::STANDALONE, S::WIDE},
        {d.shortMonths, S::FORMAT, S::ABBREVIATED},     {d.standaloneShortMonths, S::STANDALONE, S::ABBREVIATED},
    };
    for (const auto& m : months)
        set([&](auto* p, int32_t n) { symbols->setMonths(p, n, m.context, m.width); }, m.list);
    const struct {
        const QStringList& list;
        S::DtContextType context;
        S::DtWidthType width;
    } days[] = {
        {d.weekdays, S::FORMAT, S::WIDE},              {d.standaloneWeekdays, S::STANDALONE, S::WIDE},
        {d.shortWeekdays, S::FORMAT, S::ABBREVIATED},  {d.standaloneShortWeekdays, S::STANDALONE, S::ABBREVIATED},
        {d.narrowWeekdays, S::FORMAT, S::NARROW},      {d.standaloneNarrowWeekdays, S::STANDALONE, S::NARROW},
    };
    for (const auto& w : days)
        set([&](auto* p, int32_t n) { symbols->setWeekdays(p, n, w.context, w.width); }, w.list, true);
    // One list of each quarter width serves inside a date and on its own.
    for (auto context : {S::FORMAT, S::STANDALONE}) {
        set([&](auto* p, int32_t n) { symbols->setQuarters(p, n, context, S::ABBREVIATED); }, d.shortQuarters);
        set([&](auto* p, int32_t n) { symbols->setQuarters(p, n, context, S::WIDE); }, d.quarters);
    }
    set([&](auto* p, int32_t n) { symbols->setAmPmStrings(p, n); }, d.amPms);
    return symbols;
}

// Prefers the named zone, so that ICU can apply its rules and names, and falls back to a fixed
// offset. The caller owns the result.
icu::TimeZone* zoneOf(const QDateTime& when)
{
    const QByteArray id = when.timeZone().id();
    if (!id.isEmpty()) {
        icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData()));
        // ICU answers an unrecognised id with its "unknown" zone rather than null, so that answer
        // has to be rejected explicitly.
        if (zone && *zone != icu::TimeZone::getUnknown())
            return zone;
        delete zone;
    }
    // Qt gives the offset in seconds and ICU takes milliseconds: two hours east is 7200, passed as
    // 7200000. It is the offset in force at this moment.
    return new icu::SimpleTimeZone(when.offsetFromUtc() * 1000, icu::UnicodeString(u"GMT"));
}

} // namespace

bool loadDateData()
{
    UErrorCode status = U_ZERO_ERROR;
    u_init(&status);
    return U_SUCCESS(status);
}

void registerDateLocale(const QString& localeName, const DatePatterns* patterns, const DateSymbols& symbols)
{
    if (!patterns)
        throw std::invalid_argument("date locale registered without patterns");
    if (localeName != symbols.localeName)
        throw std::invalid_argument("date locale registered under a name unlike its symbols' own");
    // Copies the patterns and symbols before taking the lock, so the caller's map need not outlive
    // the call and other threads wait only for the map update.
    auto registration = std::make_shared<const Registration>(Registration{*patterns, symbols});
    Stores& s = stores();
    std::lock_guard lock(s.mutex);
    s.registered[localeName] = std::move(registration);
}

QString datePattern(const QString& localeName, const QString& skeleton)
{
    // registrationOf has released the mutex by the time bestPattern locks it again.
    if (auto registration = registrationOf(localeName)) {
        auto it = registration->patterns.find(skeleton);
        if (it != registration->patterns.end())
            return it->second;
    }
    return bestPattern(localeName, skeleton);
}

bool hasDateSymbols(const QString& localeName)
{
    if (localeName.isEmpty())
        return false;
    if (registrationOf(localeName))
        return true;
    // Takes ICU's normalised spelling, so "pt-BR" is compared as "pt_BR" with the names in ICU's
    // list.
    const QByteArray name = icuLocale(localeName).getName();
    int32_t count = 0;
    const icu::Locale* available = icu::DateFormat::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        if (name == available[i].getName())
            return true;
    }
    return false;
}

QString formatDate(const QString& localeName, const QString& skeleton, const QDateTime& when)
{
    const QString pattern = datePattern(localeName, skeleton);
    UErrorCode status = U_ZERO_ERROR;
    // Built anew for each call, so no formatter is shared between threads. A pattern or locale ICU
    // fails on gives an empty string.
    icu::SimpleDateFormat format(toIcu(pattern), icuLocale(localeName), status);
    if (U_FAILURE(status))
        return {};
    // The formatter takes ownership of the symbols here and of the zone below, so neither is
    // deleted in this function.
    if (auto registration = registrationOf(localeName))
        format.adoptDateFormatSymbols(icuSymbols(registration->symbols));
    format.adoptTimeZone(zoneOf(when));
    icu::UnicodeString out;
    format.format(UDate(when.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

} // namespace pellavo::l10n
