#include "formats/pptx/write/pptx_quantize.h"

#include "formats/pptx/pptx_xml.h"

#include <cstdint>

namespace pellavo::formats {

namespace {

// "{" 8 "-" 4 "-" 4 "-" 4 "-" 12 "}" hexadecimal digits, either case, and
// nothing else. Checked by hand rather than with a pattern: no allocation per
// object, and no "$" that would let a trailing line feed through into an id.
bool isBracedGuid(QStringView text)
{
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return false;
    for (qsizetype i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != u'-' : !isHexDigit(text[i]))
            return false;
    }
    return true;
}

// Of value written as eight upper-case hexadecimal digits, zero-padded: the
// `count` digits from digit `from` (0 is the most significant).
void appendGuidHex(QString& out, uint32_t value, int from = 0, int count = 8)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    for (int i = from; i < from + count; ++i)
        out.append(QChar(kDigits[(value >> (28 - 4 * i)) & 0xF]));
}

} // namespace

QString PptxQuantize::guidFor(QStringView text)
{
    if (isBracedGuid(text))
        return text.toString();
    // Four 32-bit lanes make the 128 bits: h1 is FNV-1a, and each later lane
    // stirs in the one before it, so no lane repeats another.
    uint32_t h1 = 0x811C9DC5u;
    uint32_t h2 = 0x01000193u;
    uint32_t h3 = 0x9E3779B9u;
    uint32_t h4 = 0x7F4A7C15u;
    for (const QChar ch : text) {
        const uint32_t c = ch.unicode();
        h1 = (h1 ^ c) * 0x01000193u;
        h2 = (h2 + c) * 0x85EBCA6Bu + (h1 >> 7);
        h3 = (h3 ^ (c << 3)) * 0xC2B2AE35u + h2;
        h4 = ((h4 + h1 + c) * 0x27D4EB2Fu) ^ (h3 >> 5);
    }
    QString out;
    out.reserve(38);
    out.append(u'{');
    appendGuidHex(out, h1);
    out.append(u'-');
    appendGuidHex(out, h2, 4, 4);
    out.append(u'-');
    appendGuidHex(out, h2, 0, 4);
    out.append(u'-');
    appendGuidHex(out, h3, 4, 4);
    out.append(u'-');
    appendGuidHex(out, h3, 0, 4);
    appendGuidHex(out, h4);
    out.append(u'}');
    return out;
}

} // namespace pellavo::formats
