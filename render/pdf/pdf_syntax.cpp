/*
 * Turns numbers, names, strings and object references into the bytes that PDF syntax expects for
 * them. Each function builds a fresh QByteArray from its argument and keeps no state between
 * calls, so they can be called in any order and from several threads. Numbers go through
 * std::to_chars, which ignores the locale, so the decimal separator is a point everywhere.
 */
#include "render/pdf/pdf_syntax.h"

#include <charconv>
#include <cmath>

namespace pellavo::render {

QByteArray pdfNumber(double value)
{
    if (!std::isfinite(value))
        return QByteArrayLiteral("0");
    // Fixed form at every magnitude: PDF readers take no exponents.
    char buf[400];
    // The largest double has 309 digits before the point; with sign, point and three decimals that
    // makes 314 characters, so 400 hold any value.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
    QByteArray text(buf, r.ptr - buf);
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    // -0.0004 is written as "-0.000" and trimmed to "-0" above.
    if (text == "-0")
        return QByteArrayLiteral("0");
    return text;
}

QByteArray pdfFineNumber(double value)
{
    if (!std::isfinite(value))
        return QByteArrayLiteral("0");
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    QByteArray text(buf, r.ptr - buf);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArrayLiteral("0") : text;
}

QByteArray pdfInteger(qint64 value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QByteArray(buf, r.ptr - buf);
}

QByteArray pdfName(const QString& name)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = name.toUtf8();
    QByteArray out("/");
    out.reserve(utf8.size() + 1);
    for (const char ch : utf8) {
        const auto c = uint8_t(ch);
        // A blank is 0x20 and fails the first test: "A B" becomes /A#20B.
        const bool plain = c > 0x20 && c < 0x7F && !QByteArrayView("()<>[]{}/%#").contains(char(c));
        if (plain) {
            out.append(char(c));
        } else {
            out.append('#');
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        }
    }
    return out;
}

QByteArray pdfTextString(const QString& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out("<FEFF");
    out.reserve(text.size() * 4 + 6);
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        for (int shift = 12; shift >= 0; shift -= 4)
            out.append(hex[(u >> shift) & 15]);
    }
    out.append('>');
    return out;
}

QByteArray pdfByteString(const QByteArray& bytes)
{
    QByteArray out("(");
    out.reserve(bytes.size() + 2);
    for (const char ch : bytes) {
        const auto c = uint8_t(ch);
        if (c == '(' || c == ')' || c == '\\') {
            out.append('\\');
            out.append(char(c));
        } else if (c < 0x20 || c > 0x7E) {
            out.append('\\');
            // Three digits each time, or a digit that follows in the text would be read as part of
            // the escape: byte 0xE9 gives \351.
            out.append(char('0' + (c >> 6)));
            out.append(char('0' + ((c >> 3) & 7)));
            out.append(char('0' + (c & 7)));
        } else {
            out.append(char(c));
        }
    }
    out.append(')');
    return out;
}

QByteArray pdfRef(int objectNumber)
{
    return pdfInteger(objectNumber) + " 0 R";
}

} // namespace pellavo::render
