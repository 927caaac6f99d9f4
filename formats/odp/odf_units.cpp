/*
 * Turns ODF attribute texts into model numbers and model numbers back into ODF texts. On the way
 * in, the parsers for lengths and decimal numbers measure the number by hand and pass just that
 * span to model::parseDouble, applying the sign afterwards. emu rounds what lengthEmu gives, while
 * percent and angle cut their suffix and go through number; integer builds its value digit by
 * digit instead. On the way out, the centimetre, point and percentage texts go through fixed,
 * which does the rounding and cuts the zeros.
 */
#include "formats/odp/odf_units.h"

#include "model/base/text_form.h"

#include <QChar>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cmath>
#include <limits>

namespace pellavo::formats {

namespace {

// ASCII digits only: QChar::isDigit would also take the digits of other scripts, and integer
// subtracts u'0' from what passes here.
bool odfUnitIsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Length of the decimal number at the start of text: digits with an optional
// fraction (or a fraction alone) and an optional exponent; 0 when there is none.
qsizetype odfNumberSpan(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    qsizetype digits = 0;
    while (i < n && odfUnitIsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && odfUnitIsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // The count covers both sides of the point, so "5." and ".5" are numbers and "." alone is not.
    if (digits == 0)
        return 0;
    // An exponent needs at least one digit. In "2em" the e is left to the unit and the span is 1;
    // in "2e3cm" the span is 3.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        const qsizetype expStart = j;
        while (j < n && odfUnitIsDigit(text[j]))
            ++j;
        if (j > expStart)
            i = j;
    }
    return i;
}

qsizetype odfSkipSpace(QStringView text, qsizetype i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

// digits comes without a sign and already measured by odfNumberSpan, so parseDouble sees plain
// decimal text only.
std::optional<double> odfReadDouble(QStringView digits, bool negative)
{
    double value = 0;
    if (!model::parseDouble(digits, value))
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

std::optional<double> OdfUnits::lengthEmu(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    const QStringView s = *text;
    qsizetype i = odfSkipSpace(s, 0);
    const bool negative = i < s.size() && s[i] == u'-';
    if (negative)
        ++i;
    // The number must follow the minus directly: "- 5cm" has a span of 0 here and gives nothing.
    const qsizetype span = odfNumberSpan(s.mid(i));
    if (span == 0)
        return std::nullopt;
    const QStringView digits = s.mid(i, span);
    i = odfSkipSpace(s, i + span);
    qsizetype unitEnd = i;
    while (unitEnd < s.size() && !s[unitEnd].isSpace())
        ++unitEnd;
    const QStringView unit = s.mid(i, unitEnd - i);
    if (odfSkipSpace(s, unitEnd) != s.size())
        return std::nullopt;
    // EMU per unit: "2.54cm" comes to 2.54 * 360000 = 914400, as "1in" does. A pixel is 1/96 inch,
    // 914400 / 96 = 9525.
    double factor = 0;
    if (unit.isEmpty())
        factor = 360;
    else if (unit == u"cm")
        factor = 360000;
    else if (unit == u"mm")
        factor = 36000;
    else if (unit == u"in" || unit == u"inch")
        factor = 914400;
    else if (unit == u"pt")
        factor = 12700;
    else if (unit == u"pc")
        factor = 12700.0 * 12;
    else if (unit == u"px")
        factor = 9525;
    else
        return std::nullopt;
    const std::optional<double> value = odfReadDouble(digits, negative);
    if (!value)
        return std::nullopt;
    return *value * factor;
}

std::optional<int64_t> OdfUnits::emu(std::optional<QStringView> text)
{
    const std::optional<double> value = lengthEmu(text);
    // The range is tested before the cast, since converting a double that int64_t cannot hold is
    // undefined.
    if (!value || !std::isfinite(*value) || std::abs(*value) > 1e15)
        return std::nullopt;
    return int64_t(std::round(*value));
}

std::optional<double> OdfUnits::number(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    QStringView s = text->trimmed();
    bool negative = false;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        s = s.mid(1);
    }
    // The rest must be one number to its end, so a second sign or a unit is refused. Empty text
    // needs its own test, as its span of 0 would equal its size.
    if (s.isEmpty() || odfNumberSpan(s) != s.size())
        return std::nullopt;
    const std::optional<double> value = odfReadDouble(s, negative);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<int64_t> OdfUnits::integer(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    QStringView s = text->trimmed();
    bool negative = false;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        s = s.mid(1);
    }
    if (s.isEmpty())
        return std::nullopt;
    int64_t value = 0;
    for (QChar c : s) {
        if (!odfUnitIsDigit(c))
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tested before multiplying, so the step cannot overflow. Once at the maximum, further
        // digits leave it there, but a later non-digit still refuses the text.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            value = std::numeric_limits<int64_t>::max();
        else
            value = value * 10 + digit;
    }
    // The lowest result is the negated maximum, one above the minimum of int64_t, so the negation
    // cannot overflow.
    return negative ? -value : value;
}

std::optional<double> OdfUnits::percent(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    const QStringView s = text->trimmed();
    if (!s.endsWith(u'%'))
        return std::nullopt;
    // number trims again, so "50 %" gives 0.5 too; a lone "%" leaves empty text and gives nothing.
    const std::optional<double> value = number(s.chopped(1));
    if (!value)
        return std::nullopt;
    return *value / 100;
}

int64_t OdfUnits::hundredthsOfPoint(int64_t emu)
{
    // 12700 EMU per point: one hundredth of a point is 127 EMU.
    return int64_t(std::round(double(emu) / 127));
}

int64_t OdfUnits::per100k(double fraction)
{
    const double scaled = std::round(fraction * 100000);
    if (std::isnan(scaled))
        return 0;
    // 2^63 as a double; every double below it converts exactly.
    constexpr double kLimit = 9223372036854775808.0;
    // The maximum of int64_t is not a double and would round up to 2^63, hence >= here; -2^63 is a
    // double and fits, hence < below.
    if (scaled >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (scaled < -kLimit)
        return std::numeric_limits<int64_t>::min();
    return int64_t(scaled);
}

double OdfUnits::angle(std::optional<QStringView> text)
{
    if (!text)
        return 0;
    const QStringView s = text->trimmed();
    if (s.endsWith(u"grad") || s.endsWith(u"rad"))
        return 0;
    std::optional<double> degrees;
    if (s.endsWith(u"deg")) {
        degrees = number(s.chopped(3));
    } else if (const std::optional<double> tenths = number(s)) {
        degrees = *tenths / 10;
    }
    if (!degrees || !std::isfinite(*degrees))
        return 0;
    // fmod keeps the sign: "-4500" is -450 degrees and gives -90, "3700" gives 10.
    return std::fmod(*degrees, 360.0);
}

QString OdfUnits::fixed(int decimals, double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (std::fabs(value) >= 1e21)
        return model::doubleText(value);
    decimals = std::clamp(decimals, 0, 20);
    // Printed with enough digits that a decimal tie shows exactly (a double
    // that is no tie lies at least 2^e / 10^d away from one), then rounded
    // half away from zero by hand: to_chars alone rounds ties to even.
    const int precision = 2 * decimals + 20;
    // Below 1e21 there are at most 21 digits before the point and, at 20 decimals, 60 after it: 82
    // characters, so to_chars has room.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, precision);
    std::string digits(buf, res.ptr);
    const size_t point = digits.find('.');
    const bool up = digits[point + 1 + size_t(decimals)] >= '5';
    digits.resize(point + 1 + size_t(decimals));
    // The carry runs leftwards across the point. With 2 decimals, 9.999 is cut to "9.99", becomes
    // "0.00" and gets a leading 1. i has then wrapped to size_t(-1), which tells this from a carry
    // that stopped at a digit.
    if (up) {
        size_t i = digits.size();
        while (i-- > 0) {
            if (digits[i] == '.')
                continue;
            if (digits[i] == '9') {
                digits[i] = '0';
                continue;
            }
            ++digits[i];
            break;
        }
        if (i == size_t(-1))
            digits.insert(digits.begin(), '1');
    }
    std::string_view text(digits);
    // The point is still in the text and stops the trimming, so "100.00" keeps the zeros of 100.
    while (text.back() == '0')
        text.remove_suffix(1);
    if (text.back() == '.')
        text.remove_suffix(1);
    // Zero returns before the sign is looked at, so -0.001 at 2 decimals gives "0".
    if (text == "0" || text.empty())
        return QStringLiteral("0");
    QString out = QString::fromLatin1(text.data(), qsizetype(text.size()));
    if (value < 0)
        out.prepend(u'-');
    return out;
}

QString OdfUnits::percentText(double fraction)
{
    return fixed(3, fraction * 100) + u'%';
}

// Six decimals are off by at most 0.0000005 cm, or 0.18 EMU, so emu reads ordinary lengths back
// unchanged: 1 EMU is written "0.000003cm", which is 1.08 EMU and rounds to 1.
QString OdfUnits::cm(int64_t emu)
{
    return fixed(6, double(emu) / 360000.0) + QStringLiteral("cm");
}

QString OdfUnits::cmOf(double emu)
{
    return fixed(6, emu / 360000.0) + QStringLiteral("cm");
}

QString OdfUnits::pt(int64_t hundredths)
{
    return fixed(2, double(hundredths) / 100.0) + QStringLiteral("pt");
}

// Undoes hundredthsOfPoint: 1050 gives 133350 EMU, and 133350 / 127 is 1050 again.
int64_t OdfUnits::hundredthsPtToEmu(int64_t hundredths)
{
    return int64_t(std::round(double(hundredths) * 12700.0 / 100.0));
}

QString OdfUnits::hexColor(uint32_t rgb)
{
    static const char digits[] = "0123456789abcdef";
    // Filled from the end, lowest four bits first, so 0x12AB keeps its leading zeros: "#0012ab".
    QString out(7, u'#');
    for (int i = 0; i < 6; ++i)
        out[6 - i] = QLatin1Char(digits[(rgb >> (4 * i)) & 0xF]);
    return out;
}

double clampUnit(double value)
{
    // NaN fails both comparisons below and would come out unchanged.
    if (std::isnan(value))
        return 1;
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

int clampToInt(int64_t value)
{
    // Both limits are tested in 64 bits before narrowing: 3000000000 gives 2147483647.
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(value);
}

} // namespace pellavo::formats
