/*
 * Numbers become text through std::to_chars into stack buffers and come back through
 * std::from_chars or a digit loop, with no state kept between calls. The parsers report failure by
 * their bool result alone, and parseDouble reads back whatever doubleText writes, "NaN" and
 * "-Infinity" included.
 */
#include "model/base/text_form.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace pellavo::model {

QString doubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");

    char buf[64];
    const double mag = std::fabs(value);
    // Bounds the fixed form to about 25 characters, so buf always suffices and res.ec needs no
    // check; 1e300 written out in full would not fit. Zero stays fixed, and -0.0 gives "-0.0".
    const bool exponent = mag != 0 && (mag < 1e-6 || mag >= 1e21);
    auto res = std::to_chars(buf, buf + sizeof buf, value,
                             exponent ? std::chars_format::scientific : std::chars_format::fixed);
    std::string s(buf, res.ptr);
    if (exponent) {
        // to_chars writes "1.5e+21" and "1e-07"; drop the exponent's leading zeros.
        auto e = s.find('e');
        std::string mant = s.substr(0, e);
        char sign = s[e + 1];
        std::string digits = s.substr(e + 2);
        while (digits.size() > 1 && digits[0] == '0')
            digits.erase(0, 1);
        s = mant + 'e' + sign + digits;
    } else if (s.find('.') == std::string::npos) {
        s += ".0";
    }
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString intText(int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, res.ptr - buf);
}

bool parseDouble(QStringView text, double& out)
{
    const QByteArray latin = text.toLatin1();
    const char* first = latin.constData();
    const char* last = first + latin.size();
    auto res = std::from_chars(first, last, out);
    // Text left over fails too: "2.5x" returns false, though out already holds 2.5.
    return res.ec == std::errc() && res.ptr == last;
}

bool parseHexRgb(QStringView text, int32_t& out)
{
    if (text.size() != 6)
        return false;
    // Collected apart so that out stays untouched on failure; six digits reach at most 0xFFFFFF,
    // which fits. "FF8000" gives 16744448.
    int32_t value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return false;
        value = value * 16 + digit;
    }
    out = value;
    return true;
}

} // namespace pellavo::model
