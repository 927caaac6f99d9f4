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

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

QString fixedText(double x, int places)
{
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, places);
    if (res.ec != std::errc())
        return {};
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
    if (!matchesNumberPattern(s))
        return std::nullopt;
    QByteArray latin = s.toLatin1();
    if (latin.startsWith('+'))
        latin.remove(0, 1);
    // from_chars wants a digit on both sides of the point in every form we accept.
    const qsizetype dot = latin.indexOf('.');
    if (dot >= 0) {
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

std::optional<ChartNumberFormat::Parsed> readCode(const QString& code)
{
    const qsizetype semi = code.indexOf(u';');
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
            p.percent = true;
            ++i;
        } else if (!afterNumber && (c == u'#' || c == u'0' || c == u'?' || c == u',' || c == u'.')) {
            number += c;
            inNumber = true;
            ++i;
        } else if (c == u'_' || c == u'*') {
            i += 2;
        } else if (c == u'E' || c == u'e' || c == u'/' || c == u'@') {
            return std::nullopt;
        } else {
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
    if (number.isEmpty())
        return std::nullopt;
    const qsizetype dot = number.indexOf(u'.');
    if (dot >= 0) {
        for (QChar c : QStringView(number).mid(dot + 1))
            if (c == u'0' || c == u'#' || c == u'?')
                ++p.decimals;
    }
    p.grouping = (dot < 0 ? QStringView(number) : QStringView(number).left(dot)).contains(u',');
    return p;
}

using CodeCache = std::unordered_map<QString, std::optional<ChartNumberFormat::Parsed>>;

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

std::optional<ChartNumberFormat::Parsed> ChartNumberFormat::parse(const QString& code)
{
    CodeCache& cache = codeCache();
    if (cache.size() > kMaxCachedCodes)
        cache.clear();
    const auto found = cache.find(code);
    if (found != cache.end())
        return found->second;
    auto parsed = readCode(code);
    cache.emplace(code, parsed);
    return parsed;
}

size_t ChartNumberFormat::cachedCodes()
{
    return codeCache().size();
}

double ChartNumberFormat::roundTo(double x, int n)
{
    n = std::clamp(n, 0, 12);
    const double scale = std::pow(10.0, n);
    const double scaled = x * scale;
    // So large that no decimals are left to round (and scaling overflowed).
    if (!std::isfinite(scaled))
        return x;
    const double r = std::round(scaled) / scale;
    return r == 0 ? 0.0 : r;
}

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

QString ChartNumberFormat::format(const std::optional<QString>& code, const ChartNumberSymbols& symbols,
                                  double value, std::optional<int> decimals)
{
    if (!std::isfinite(value))
        return {};
    if (code) {
        if (const auto p = parse(*code)) {
            const double v = p->percent ? value * 100 : value;
            if (!std::isfinite(v))
                return {};
            const double r = roundTo(v, p->decimals);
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
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, int64_t(value));
        out = QString::fromLatin1(buf, int(res.ptr - buf));
    } else {
        out = fixedText(value, 10);
        if (out.contains(u'.')) {
            while (out.endsWith(u'0'))
                out.chop(1);
            if (out.endsWith(u'.'))
                out.chop(1);
        }
        if (out == QLatin1String("-0"))
            out = QStringLiteral("0");
    }
    if (decimal != QLatin1String("."))
        out.replace(u'.', decimal);
    return out;
}

namespace {

std::optional<double> readStrict(const QString& text, const ChartNumberSymbols& symbols)
{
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
                    if (digits.size() < 1 || digits.size() > 3 || !allDigits(digits))
                        return std::nullopt;
                } else if (digits.size() != 3 || !allDigits(digits)) {
                    return std::nullopt;
                }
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
    text.replace(QChar(0x2212), u'-');
    const auto finish = [percent](std::optional<double> v) -> std::optional<double> {
        if (v && percent)
            return *v / 100;
        return v;
    };

    if (symbols) {
        if (const auto strict = readStrict(text, *symbols))
            return finish(strict);
        const auto foreign = [&](QChar sep) {
            const QString s(sep);
            return text.contains(sep) && s != symbols->decimal && s != symbols->group;
        };
        if (!foreign(u'.') && !foreign(u','))
            return std::nullopt;
    }

    const bool hasDot = text.contains(u'.');
    const bool hasComma = text.contains(u',');
    if (hasDot && hasComma) {
        if (text.lastIndexOf(u'.') < text.lastIndexOf(u',')) {
            text.remove(u'.');
            text.replace(u',', u'.');
        } else {
            text.remove(u',');
        }
    } else if (hasComma) {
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
