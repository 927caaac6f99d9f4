/*
 * Turns numbers into label text by spreadsheet format codes, and typed text back into numbers. A
 * code is read once per thread into a cached reading, which is a number format, a date code or
 * neither; format then writes the value by that reading, or plainly when there is none. Number
 * text is built with a point and no separators first, and the caller's symbols are put in last.
 * Reading goes the other way: blanks and the percent sign come off, the caller's symbols are tried
 * strictly, and a looser guess at the separators follows only under certain conditions.
 */
#include "model/chart/chart_number_format.h"

#include "model/base/hash.h"

#include <QStringList>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace pellavo::model {

namespace {

// Digits written after the point at most; the fixed-point conversion has to stop
// somewhere, and no chart label needs more.
constexpr int kMaxWrittenDecimals = 20;
// Codes kept per thread before the map is emptied.
constexpr size_t kMaxCachedCodes = 256;

// QChar::isDigit would also accept the decimal digits of other scripts, which the conversion to
// double cannot read.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// True for an empty text, so callers that need a digit test the length as well.
bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

// Writes x with exactly places digits after a point, whatever the locale. An empty text means the
// conversion did not fit the buffer.
QString fixedText(double x, int places)
{
    // The largest double has 309 digits before the point. With a sign, the point and the 20 places
    // callers ask for at most, that is 331 characters, so raising kMaxWrittenDecimals a lot means
    // enlarging this too.
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, places);
    if (res.ec != std::errc())
        return {};
    // to_chars writes no terminating zero, so the length has to come from res.ptr.
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// Matches [+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)? over the whole text, ASCII digits only.
bool matchesNumberPattern(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qsizetype intDigits = 0;
    while (i < n && isAsciiDigit(s[i]))
        ++i, ++intDigits;
    qsizetype fracDigits = 0;
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && isAsciiDigit(s[i]))
            ++i, ++fracDigits;
    }
    // Refuses a lone sign or point: "5." and ".5" pass, "." does not.
    if (intDigits == 0 && fracDigits == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isAsciiDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

// The number of a text that matches the pattern above; nullopt when it does not or
// when it is out of the finite range.
std::optional<double> readNumber(QStringView s)
{
    // Has to come first: from_chars itself would take "inf" and "nan", and the Latin-1 conversion
    // below loses nothing only because the pattern admits ASCII alone.
    if (!matchesNumberPattern(s))
        return std::nullopt;
    QByteArray latin = s.toLatin1();
    // from_chars accepts a leading minus but no leading plus.
    if (latin.startsWith('+'))
        latin.remove(0, 1);
    // from_chars wants a digit on both sides of the point in every form we accept.
    const qsizetype dot = latin.indexOf('.');
    if (dot >= 0) {
        // The digit after the point goes in first, so that dot still marks the point for the
        // second test. "5.e3" becomes "5.0e3" and "-.5" becomes "-0.5".
        if (dot + 1 >= latin.size() || !std::isdigit(static_cast<unsigned char>(latin[dot + 1])))
            latin.insert(dot + 1, '0');
        if (dot == 0 || !std::isdigit(static_cast<unsigned char>(latin[dot - 1])))
            latin.insert(dot, '0');
    }
    double out = 0;
    const char* first = latin.constData();
    const char* last = first + latin.size();
    const auto res = std::from_chars(first, last, out);
    if (res.ec != std::errc() || res.ptr != last || !std::isfinite(out))
        return std::nullopt;
    return out;
}

// Reads a code as a fixed-point number format by sorting its characters into a prefix, a digit
// pattern and a suffix. "$#,##0.00" gives the prefix "$" and the pattern "#,##0.00", hence two
// decimals and grouping. Returns nullopt for an empty or general code and for one that holds no
// digit placeholder, which leaves readingOf free to try it as a date.
std::optional<ChartNumberFormat::Parsed> readCode(const QString& code)
{
    const qsizetype semi = code.indexOf(u';');
    // Just the section before the first semicolon is read. Negative values use it too, with the
    // minus added by format.
    const QString s = semi < 0 ? code : code.left(semi);
    const QString trimmed = s.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return std::nullopt;

    ChartNumberFormat::Parsed p;
    QString number;
    bool inNumber = false;
    bool afterNumber = false;
    const auto literal = [&](QStringView text) {
        if (inNumber || afterNumber)
            p.suffix += text;
        else
            p.prefix += text;
    };

    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'"') {
            const qsizetype close = s.indexOf(u'"', i + 1);
            literal(close < 0 ? QStringView(s).mid(i + 1) : QStringView(s).mid(i + 1, close - i - 1));
            if (inNumber)
                afterNumber = true;
            inNumber = false;
            i = close < 0 ? n : close + 1;
        } else if (c == u'\\' && i + 1 < n) {
            literal(QStringView(s).mid(i + 1, 1));
            i += 2;
        } else if (c == u'[') {
            const qsizetype close = s.indexOf(u']', i + 1);
            if (close < 0)
                break;
            // "[$€-407]" contributes "€", the part between the dollar sign and the dash. Other
            // brackets, such as a colour, are skipped without a trace.
            const QStringView inner = QStringView(s).mid(i + 1, close - i - 1);
            if (inner.startsWith(u'$')) {
                QStringView currency = inner.mid(1);
                const qsizetype dash = currency.indexOf(u'-');
                if (dash >= 0)
                    currency = currency.left(dash);
                literal(currency);
            }
            i = close + 1;
        } else if (c == u'%') {
            // Only a flag is kept: format multiplies by 100 and writes the sign right after the
            // digits, ahead of the suffix, wherever it stood in the code.
            p.percent = true;
            ++i;
        } else if (!afterNumber && (c == u'#' || c == u'0' || c == u'?' || c == u',' || c == u'.')) {
            number += c;
            inNumber = true;
            ++i;
        } else if (c == u'_' || c == u'*') {
            // Skips the character that follows as well, since in these codes it gives a width or a
            // fill and is not text to show.
            i += 2;
        } else if (c == u'E' || c == u'e' || c == u'/' || c == u'@') {
            // Exponents, fractions and text placeholders have no fixed-point form. A quoted or
            // escaped letter does not get here, because the branches above consume it.
            return std::nullopt;
        } else {
            // The first plain character after the digit pattern closes it for good. In "0 0" the
            // second zero is therefore suffix text, not a second digit.
            if (inNumber)
                afterNumber = true;
            if (afterNumber)
                p.suffix += c;
            else
                p.prefix += c;
            inNumber = false;
            ++i;
        }
    }
    // Separators alone hold no digit: "mmmm d, yyyy" and "d.m.yyyy" are dates.
    if (!number.contains(u'#') && !number.contains(u'0') && !number.contains(u'?'))
        return std::nullopt;
    const qsizetype dot = number.indexOf(u'.');
    if (dot >= 0) {
        for (QChar c : QStringView(number).mid(dot + 1))
            if (c == u'0' || c == u'#' || c == u'?')
                ++p.decimals;
    }
    // Only commas left of the point ask for grouping.
    p.grouping = (dot < 0 ? QStringView(number) : QStringView(number).left(dot)).contains(u',');
    return p;
}

// ---------------------------------------------------------------- date codes

// One piece of a date code: literal text, or a field of the date or time.
struct DatePiece {
    enum class Kind : uint8_t {
        literal,
        day,       // d, dd
        weekday,   // ddd, dddd
        month,     // m, mm
        monthName, // mmm, mmmm, mmmmm (the first letter)
        minute,    // m, mm after an hour or before a second
        year,      // yy, yyyy
        hour,      // h, hh
        second,    // s, ss
        halfDay,   // AM/PM
    };
    Kind kind = Kind::literal;
    int width = 0;  // letters of the field (1 or 2 for numbers; 3, 4, 5 for names; 2 or 4 for years)
    QString text;   // a literal, or the "AM/PM" as written
};

struct DateCode {
    std::vector<DatePiece> pieces;
    // Kept for the whole code because the marker usually follows the hour: in "h:mm AM/PM" the
    // hour piece is already stored when the marker is met.
    bool twelveHour = false;
};

// The letters of spreadsheet date codes. Anything else that is not plain
// punctuation makes the code unrecognised, so a number is never shown as a
// half-understood date.
std::optional<DateCode> readDateCode(const QString& code)
{
    const qsizetype semi = code.indexOf(u';');
    const QString s = semi < 0 ? code : code.left(semi);
    DateCode out;
    const auto literal = [&out](QStringView text) {
        if (text.isEmpty())
            return;
        if (out.pieces.empty() || out.pieces.back().kind != DatePiece::Kind::literal)
            out.pieces.push_back(DatePiece{});
        out.pieces.back().text += text;
    };
    const auto field = [&out](DatePiece::Kind kind, int width) { out.pieces.push_back(DatePiece{kind, width, {}}); };

    bool fields = false;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const char16_t lower = c.toLower().unicode();
        // Length of the run of this letter, ignoring case, so "YYYY" reads like "yyyy". The field
        // branches take their width from it and step over the whole run.
        qsizetype run = 1;
        while (i + run < n && s[i + run].toLower() == lower)
            ++run;
        if (c == u'"') {
            const qsizetype close = s.indexOf(u'"', i + 1);
            literal(close < 0 ? QStringView(s).mid(i + 1) : QStringView(s).mid(i + 1, close - i - 1));
            i = close < 0 ? n : close + 1;
        } else if (c == u'\\') {
            // A backslash at the very end stands for itself.
            literal(QStringView(s).mid(i + 1 < n ? i + 1 : i, 1));
            i += 2;
        } else if (c == u'[') {
            const qsizetype close = s.indexOf(u']', i + 1);
            if (close < 0)
                break;
            const QStringView inner = QStringView(s).mid(i + 1, close - i - 1);
            if (inner.startsWith(u'$')) {
                // A locale ("[$-409]") adds nothing; a currency text is written.
                QStringView currency = inner.mid(1);
                const qsizetype dash = currency.indexOf(u'-');
                literal(dash < 0 ? currency : currency.left(dash));
            } else {
                // Elapsed time ("[h]", "[mm]") is not a clock reading.
                bool elapsed = !inner.isEmpty();
                for (QChar k : inner)
                    elapsed = elapsed && (k.toLower() == u'h' || k.toLower() == u'm' || k.toLower() == u's');
                if (elapsed)
                    return std::nullopt;
            }
            i = close + 1;
        } else if (c == u'_' || c == u'*') {
            i += 2;
        } else if (QStringView(s).mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out.pieces.push_back(DatePiece{DatePiece::Kind::halfDay, 5, s.mid(i, 5)});
            out.twelveHour = true;
            i += 5;
        } else if (lower == u'd') {
            field(run <= 2 ? DatePiece::Kind::day : DatePiece::Kind::weekday, int(std::min<qsizetype>(run, 4)));
            fields = true;
            i += run;
        } else if (lower == u'm') {
            if (run > 5)
                return std::nullopt;
            field(run <= 2 ? DatePiece::Kind::month : DatePiece::Kind::monthName, int(run));
            fields = true;
            i += run;
        } else if (lower == u'y') {
            field(DatePiece::Kind::year, run <= 2 ? 2 : 4);
            fields = true;
            i += run;
        } else if (lower == u'h' || lower == u's') {
            field(lower == u'h' ? DatePiece::Kind::hour : DatePiece::Kind::second, run >= 2 ? 2 : 1);
            fields = true;
            i += run;
        } else if (c.isLetterOrNumber() || c == u'#' || c == u'?' || c == u'%' || c == u'@') {
            // A digit or placeholder outside quotes lands here too, so a code mixing dates with
            // digit patterns is not read as a date.
            return std::nullopt;
        } else {
            literal(QStringView(s).mid(i, 1));
            ++i;
        }
    }
    // Punctuation, literals or an AM/PM marker alone make no date code.
    if (!fields)
        return std::nullopt;
    // m and mm count minutes right after an hour or right before a second
    // (literal text between them does not matter).
    const auto neighbour = [&out](size_t from, int step) -> const DatePiece* {
        for (auto k = qsizetype(from) + step; k >= 0 && k < qsizetype(out.pieces.size()); k += step)
            if (out.pieces[size_t(k)].kind != DatePiece::Kind::literal)
                return &out.pieces[size_t(k)];
        return nullptr;
    };
    // Needs the finished list, since an "mm" may depend on a second that follows it. In "d/m h:mm"
    // the first m lies between a day and an hour and stays a month, while the second follows an
    // hour and becomes minutes. Names of three letters or more are left alone.
    for (size_t k = 0; k < out.pieces.size(); ++k) {
        if (out.pieces[k].kind != DatePiece::Kind::month)
            continue;
        const DatePiece* before = neighbour(k, -1);
        const DatePiece* after = neighbour(k, 1);
        if ((before && before->kind == DatePiece::Kind::hour) || (after && after->kind == DatePiece::Kind::second))
            out.pieces[k].kind = DatePiece::Kind::minute;
    }
    return out;
}

constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, which puts the leap day at the end of the year and lets one
    // formula give the day of the year for each month. January and February so belong to the year
    // before.
    y -= m <= 2;
    // Floor division into spans of 400 years, each 146097 days long; the adjustment is for
    // negative years, where C++ would round toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 itself, era is 4,
    // yoe 369, doy 306 and doe 135080, and 584388 + 135080 - 719468 is 0.
    return era * 146097 + doe - 719468;
}

struct CivilDate {
    int64_t year;
    int month;
    int day;
};

// The inverse of daysFromCivil, by the same March-based years.
CivilDate civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365, so the last day of a leap year does not
    // spill into the next year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0, so 10 and 11 are January and February, for which the return
    // below adds the year back.
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2), month, day};
}

// Fills up with zeros to width but does not shorten: 12 with width 1 stays "12".
QString padded(int64_t value, int width)
{
    QString text = QString::number(value);
    return text.size() < width ? QString(width - text.size(), u'0') + text : text;
}

// The serial number as a date with the code; nullopt for a serial before the
// first day or after the year 9999, which no date shows.
std::optional<QString> formatDate(const DateCode& code, double serial, bool date1904)
{
    const int64_t lastDay = date1904 ? 2957003 : 2958465; // 9999-12-31
    // Written as a negation so that NaN is refused as well.
    if (!(serial >= 0) || serial >= double(lastDay + 1))
        return std::nullopt;
    // To the nearest second, which may carry into the next day.
    const auto seconds = int64_t(std::round(serial * 86400.0));
    const int64_t days = seconds / 86400;
    const int64_t clock = seconds % 86400;
    // Tested again because rounding can carry the last half second of 9999-12-31 past the final
    // day.
    if (days > lastDay)
        return std::nullopt;

    CivilDate date;
    int weekday; // 0 is Sunday
    if (date1904) {
        date = civilFromDays(daysFromCivil(1904, 1, 1) + days);
        weekday = int((days + 5) % 7); // 1904-01-01 was a Friday
    } else {
        // The spreadsheet's calendar: day 1 is 1900-01-01, day 0 its eve
        // ("January 0"), and day 60 a 29 February 1900 that never was. Its
        // weekdays run on through that day, so day 1 is a Sunday.
        if (days == 0)
            date = {1900, 1, 0};
        else if (days == 60)
            date = {1900, 2, 29};
        else
            date = civilFromDays(daysFromCivil(1899, 12, days < 60 ? 31 : 30) + days);
        // From day 61 on this matches the real calendar: (61 + 6) % 7 is 4, and 1 March 1900 was a
        // Thursday.
        weekday = int((days + 6) % 7);
    }
    const int hour = int(clock / 3600);
    const int minute = int(clock / 60 % 60);
    const int second = int(clock % 60);

    QString out;
    for (const DatePiece& piece : code.pieces) {
        switch (piece.kind) {
        case DatePiece::Kind::literal:
            out += piece.text;
            break;
        case DatePiece::Kind::day:
            out += padded(date.day, piece.width);
            break;
        case DatePiece::Kind::weekday: {
            const QString name = QLatin1String(kDayNames[weekday]);
            out += piece.width == 3 ? name.left(3) : name;
            break;
        }
        case DatePiece::Kind::month:
            out += padded(date.month, piece.width);
            break;
        case DatePiece::Kind::monthName: {
            const QString name = QLatin1String(kMonthNames[date.month - 1]);
            out += name.left(piece.width == 4 ? name.size() : piece.width == 5 ? 1 : 3);
            break;
        }
        case DatePiece::Kind::minute:
            out += padded(minute, piece.width);
            break;
        case DatePiece::Kind::year:
            out += piece.width == 2 ? padded(date.year % 100, 2) : padded(date.year, 4);
            break;
        case DatePiece::Kind::hour:
            // On the twelve-hour clock both midnight and noon read 12, and 13 reads 1.
            out += padded(code.twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour, piece.width);
            break;
        case DatePiece::Kind::second:
            out += padded(second, piece.width);
            break;
        case DatePiece::Kind::halfDay: {
            // The first letter of the marker decides the case: "am/pm" writes "pm", "AM/PM" writes
            // "PM".
            const bool lowerCase = piece.text.front().isLower();
            const char* text = hour < 12 ? (lowerCase ? "am" : "AM") : (lowerCase ? "pm" : "PM");
            out += QLatin1String(text);
            break;
        }
        }
    }
    return out;
}

// What a code was read as: a fixed-point number format, else a date code,
// else nothing (the number is then written plainly).
struct CodeReading {
    std::optional<ChartNumberFormat::Parsed> number;
    std::optional<DateCode> date;
};

using CodeCache = std::unordered_map<QString, CodeReading>;

// Each thread formats with its own map: workers share nothing, so no lock.
CodeCache& codeCache()
{
    thread_local CodeCache cache;
    return cache;
}

} // namespace

size_t ChartNumberSymbols::hash() const
{
    return hashAll(decimal, group);
}

QString ChartNumberSymbols::toString() const
{
    return QStringLiteral("ChartNumberSymbols(") + decimal + QStringLiteral(", ") + group + u')';
}

namespace {

// Returns the reading of a code, made on first use. Codes that read as nothing are stored too, so
// they are not scanned again for each label. The reference lasts only until the next call on the
// same thread, which may empty the map; do not hold it across one.
const CodeReading& readingOf(const QString& code)
{
    CodeCache& cache = codeCache();
    // Tested before the lookup, so that clearing cannot invalidate the entry about to be returned.
    // The map can hold 257 codes before the next call empties it.
    if (cache.size() > kMaxCachedCodes)
        cache.clear();
    const auto found = cache.find(code);
    if (found != cache.end())
        return found->second;
    CodeReading reading{readCode(code), std::nullopt};
    // Only a code that reads as no number format may be a date code.
    if (!reading.number)
        reading.date = readDateCode(code);
    return cache.emplace(code, std::move(reading)).first->second;
}

} // namespace

// Nullopt covers general codes, date codes and unrecognised ones alike; isDateCode tells the
// second apart.
std::optional<ChartNumberFormat::Parsed> ChartNumberFormat::parse(const QString& code)
{
    return readingOf(code).number;
}

bool ChartNumberFormat::isDateCode(const QString& code)
{
    return readingOf(code).date.has_value();
}

size_t ChartNumberFormat::cachedCodes()
{
    return codeCache().size();
}

// Rounds half away from zero to n decimals, with n held to 0 to 12: 1234.5678 with n 2 goes
// through 123457 to 1234.57, and -2.5 with n 0 gives -3.
double ChartNumberFormat::roundTo(double x, int n)
{
    n = std::clamp(n, 0, 12);
    const double scale = std::pow(10.0, n);
    const double scaled = x * scale;
    // So large that no decimals are left to round (and scaling overflowed).
    if (!std::isfinite(scaled))
        return x;
    const double r = std::round(scaled) / scale;
    // Negative zero compares equal to 0 and is replaced by plain zero, so -0.004 under "0.00" is
    // written without a minus.
    return r == 0 ? 0.0 : r;
}

// Expects text as fixedText writes it: an optional minus, digits and a point. The minus is set
// aside first, because it would otherwise count as a digit in the grouping.
QString ChartNumberFormat::applySymbols(const QString& plain, const ChartNumberSymbols& symbols, bool grouping)
{
    const bool negative = plain.startsWith(u'-');
    const QStringView body = negative ? QStringView(plain).mid(1) : QStringView(plain);
    const qsizetype dot = body.indexOf(u'.');
    const QStringView intPart = dot < 0 ? body : body.left(dot);
    const QStringView fraction = dot < 0 ? QStringView() : body.mid(dot + 1);

    QString out;
    if (negative)
        out += u'-';
    if (grouping && intPart.size() > 3 && !symbols.group.isEmpty()) {
        for (qsizetype i = 0; i < intPart.size(); ++i) {
            // A separator goes in wherever a multiple of three digits remains: in "1234567" before
            // the 2 and the 5, giving "1,234,567" with a comma.
            const qsizetype fromEnd = intPart.size() - i;
            if (i > 0 && fromEnd % 3 == 0)
                out += symbols.group;
            out += intPart[i];
        }
    } else {
        out += intPart;
    }
    if (!fraction.isEmpty()) {
        out += symbols.decimal;
        out += fraction;
    }
    return out;
}

// A date code is tried first, then a number format, then plain digits. A date code whose serial
// lies outside the calendar falls through to the plain form, so -1 under "yyyy" shows as "-1". The
// decimals argument counts only in that last form; a number format brings its own.
QString ChartNumberFormat::format(const std::optional<QString>& code, const ChartNumberSymbols& symbols,
                                  double value, std::optional<int> decimals, bool date1904)
{
    if (!std::isfinite(value))
        return {};
    if (code) {
        const CodeReading& reading = readingOf(*code);
        if (reading.date)
            if (auto date = formatDate(*reading.date, value, date1904))
                return *date;
        if (const auto& p = reading.number) {
            const double v = p->percent ? value * 100 : value;
            // Multiplying by 100 can overflow a value that was finite before.
            if (!std::isfinite(v))
                return {};
            const double r = roundTo(v, p->decimals);
            // Formats the magnitude, because the sign belongs ahead of the prefix: -5 under
            // "$0.00" reads "-$5.00".
            const QString digits = fixedText(std::fabs(r), std::min(p->decimals, kMaxWrittenDecimals));
            QString out;
            if (r < 0)
                out += u'-';
            out += p->prefix;
            out += applySymbols(digits, symbols, p->grouping);
            if (p->percent)
                out += u'%';
            out += p->suffix;
            return out;
        }
    }
    const double x = decimals ? roundTo(value, *decimals) : value;
    return applySymbols(ChartNumbers::plain(x), symbols, false);
}

QString ChartNumbers::plain(double value, const QString& decimal)
{
    if (!std::isfinite(value))
        return {};
    QString out;
    // Whole numbers below 1e15 fit int64_t exactly and need no trimming. Negative zero also takes
    // this way and comes out as "0".
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, int64_t(value));
        out = QString::fromLatin1(buf, int(res.ptr - buf));
    } else {
        out = fixedText(value, 10);
        if (out.contains(u'.')) {
            // Trailing zeros go first and then a bare point, so "2.5000000000" becomes "2.5".
            while (out.endsWith(u'0'))
                out.chop(1);
            if (out.endsWith(u'.'))
                out.chop(1);
        }
        // A tiny negative value such as -1e-11 rounds to "-0.0000000000" and would be left as
        // "-0".
        if (out == QLatin1String("-0"))
            out = QStringLiteral("0");
    }
    if (decimal != QLatin1String("."))
        out.replace(u'.', decimal);
    return out;
}

namespace {

// Reads text by exactly the given symbols and refuses misplaced separators instead of guessing.
// Expects text that parse has already freed of blanks.
std::optional<double> readStrict(const QString& text, const ChartNumberSymbols& symbols)
{
    // Without a decimal symbol of its own, the text cannot be split into whole part and fraction.
    if (symbols.decimal.isEmpty() || symbols.decimal == symbols.group)
        return std::nullopt;
    const qsizetype at = text.indexOf(symbols.decimal);
    QString intPart = text;
    QString fraction;
    const bool hasDecimal = at >= 0;
    if (hasDecimal) {
        if (text.indexOf(symbols.decimal, at + symbols.decimal.size()) >= 0)
            return std::nullopt;
        intPart = text.left(at);
        fraction = text.mid(at + symbols.decimal.size());
    }
    // A blank group symbol needs no check, since parse has removed blanks: "1 234" arrives as
    // "1234".
    if (!symbols.group.trimmed().isEmpty()) {
        if (fraction.contains(symbols.group))
            return std::nullopt;
        if (intPart.contains(symbols.group)) {
            const QStringList digitGroups = intPart.split(symbols.group);
            QString joined;
            for (qsizetype i = 0; i < digitGroups.size(); ++i) {
                QStringView digits = digitGroups[i];
                if (i == 0) {
                    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
                        digits = digits.mid(1);
                    // The first group has one to three digits and later ones exactly three:
                    // "1,234,567" passes, "12,34" and "1234,567" do not.
                    if (digits.size() < 1 || digits.size() > 3 || !allDigits(digits))
                        return std::nullopt;
                } else if (digits.size() != 3 || !allDigits(digits)) {
                    return std::nullopt;
                }
                // Adds the group with its sign; digits had it cut off just for the check.
                joined += digitGroups[i];
            }
            intPart = joined;
        }
    }
    return readNumber(hasDecimal ? intPart + u'.' + fraction : intPart);
}

} // namespace

std::optional<double> ChartNumbers::parse(const QString& input, const std::optional<ChartNumberSymbols>& symbols)
{
    QString text;
    // Inner blanks go too, so numbers grouped by spaces read as one and "5 %" ends in its percent
    // sign for the test below.
    for (QChar c : input.trimmed())
        if (!c.isSpace() && c != QChar(0x00A0) && c != QChar(0x202F))
            text += c;
    if (text.isEmpty())
        return std::nullopt;
    bool percent = false;
    if (text.endsWith(u'%')) {
        text.chop(1);
        percent = true;
    }
    // The typographic minus becomes a hyphen, the only minus the number pattern knows.
    text.replace(QChar(0x2212), u'-');
    const auto finish = [percent](std::optional<double> v) -> std::optional<double> {
        // "12.5%" gives 0.125.
        if (v && percent)
            return *v / 100;
        return v;
    };

    if (symbols) {
        if (const auto strict = readStrict(text, *symbols))
            return finish(strict);
        // A separator is foreign when it is neither of the caller's symbols. With a decimal comma
        // and a blank group, "1.234,5" fails the strict reading, but its point is foreign, so the
        // guess below reads 1234.5.
        const auto foreign = [&](QChar sep) {
            const QString s(sep);
            return text.contains(sep) && s != symbols->decimal && s != symbols->group;
        };
        // Without a foreign separator the strict refusal stands. With a decimal comma and a point
        // for groups, "1.5" gives nullopt and is not guessed to be 1.5 or 15.
        if (!foreign(u'.') && !foreign(u','))
            return std::nullopt;
    }

    const bool hasDot = text.contains(u'.');
    const bool hasComma = text.contains(u',');
    if (hasDot && hasComma) {
        // When both occur, the one that comes last is taken as the decimal: "1.234,5" and
        // "1,234.5" both read as 1234.5.
        if (text.lastIndexOf(u'.') < text.lastIndexOf(u',')) {
            text.remove(u'.');
            text.replace(u',', u'.');
        } else {
            text.remove(u',');
        }
    } else if (hasComma) {
        // A single comma is a decimal, so "1,234" reads as 1.234, while repeated commas can only
        // be groups: "1,234,567" is 1234567. Points follow the same rule below.
        if (text.count(u',') == 1)
            text.replace(u',', u'.');
        else
            text.remove(u',');
    } else if (hasDot && text.count(u'.') > 1) {
        text.remove(u'.');
    }
    return finish(readNumber(text));
}

} // namespace pellavo::model
