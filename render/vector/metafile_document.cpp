#include "render/vector/metafile_document.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace pellavo::render::metafile {

namespace {

bool sameClips(const ClipList& a, const ClipList& b)
{
    if (a == b)
        return true;
    const size_t sizeA = a ? a->size() : 0;
    const size_t sizeB = b ? b->size() : 0;
    if (sizeA != sizeB)
        return false;
    return sizeA == 0 || *a == *b;
}

} // namespace

void SvgDocument::addElement(const QString& element, const ClipList& clips)
{
    if (QString* body = beginElement(clips))
        *body += element;
}

QString* SvgDocument::beginElement(const ClipList& clips)
{
    if (isFull())
        return nullptr;
    openClips(clips);
    ++m_elementCount;
    return &m_body;
}

bool SvgDocument::isFull() const
{
    return m_elementCount >= maxElements || m_body.size() + m_definitions.size() > maxTextUnits;
}

void SvgDocument::openClips(const ClipList& clips)
{
    if (sameClips(clips, m_open))
        return;
    if (m_open) {
        for (size_t i = 0; i < m_open->size(); ++i)
            m_body += QLatin1String("</g>");
    }
    if (clips) {
        for (const QString& path : *clips) {
            auto found = m_clipIds.constFind(path);
            if (found == m_clipIds.constEnd()) {
                const QString id = QLatin1Char('c') + QString::number(m_clipIds.size());
                found = m_clipIds.insert(path, id);
                m_definitions += QLatin1String("<clipPath id=\"") + id + QLatin1String("\"><path d=\"") + path
                                 + QLatin1String("\"/></clipPath>");
            }
            m_body += QLatin1String("<g clip-path=\"url(#") + *found + QLatin1String(")\">");
        }
    }
    m_open = clips;
}

QString SvgDocument::finish()
{
    if (m_open) {
        for (size_t i = 0; i < m_open->size(); ++i)
            m_body += QLatin1String("</g>");
    }
    m_open.reset();
    QString out;
    out.reserve(m_body.size() + m_definitions.size() + 256);
    out += QLatin1String(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width=")");
    appendNumber(out, width > 0 ? width : viewWidth);
    out += QLatin1String("\" height=\"");
    appendNumber(out, height > 0 ? height : viewHeight);
    out += QLatin1String("\" viewBox=\"");
    appendNumber(out, viewX);
    out += QLatin1Char(' ');
    appendNumber(out, viewY);
    out += QLatin1Char(' ');
    appendNumber(out, viewWidth);
    out += QLatin1Char(' ');
    appendNumber(out, viewHeight);
    out += QLatin1String("\" preserveAspectRatio=\"none\">");
    if (!m_definitions.isEmpty())
        out += QLatin1String("<defs>") + m_definitions + QLatin1String("</defs>");
    out += m_body;
    out += QLatin1String("</svg>");
    return out;
}

void appendNumber(QString& out, double value)
{
    if (!std::isfinite(value)) {
        out += QLatin1Char('0');
        return;
    }
    if (!(std::abs(value) < 1e15)) {
        char buffer[400];
        char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr;
        // Always two decimals, so the point is there: drop trailing zeros, then a bare point.
        while (end > buffer && end[-1] == '0')
            --end;
        if (end > buffer && end[-1] == '.')
            --end;
        out += QLatin1String(buffer, end - buffer);
        return;
    }
    // The cents, rounded to the nearest with ties to even as to_chars does,
    // in integers: the value is m × 2^e exactly, m below 2^53, so m × 100
    // fits 64 bits and the bits shifted out decide the rounding. Below 1e15
    // e is negative.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    int shift = 1074; // subnormal
    if (biased != 0) {
        mantissa |= uint64_t(1) << 52;
        shift = 1075 - biased;
    }
    const uint64_t scaled = mantissa * 100;
    uint64_t cents = 0;
    if (shift < 64) {
        cents = scaled >> shift;
        const uint64_t rest = scaled & ((uint64_t(1) << shift) - 1);
        const uint64_t half = uint64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (cents & 1)))
            ++cents;
    }
    char16_t text[32];
    char16_t* end = text;
    if (std::signbit(value))
        *end++ = u'-';
    char digits[24];
    const char* digitsEnd = std::to_chars(digits, digits + sizeof digits, cents / 100).ptr;
    for (const char* d = digits; d != digitsEnd; ++d)
        *end++ = char16_t(*d);
    const int fraction = int(cents % 100);
    if (fraction != 0) {
        *end++ = u'.';
        *end++ = char16_t(u'0' + fraction / 10);
        if (fraction % 10 != 0)
            *end++ = char16_t(u'0' + fraction % 10);
    }
    out.append(reinterpret_cast<const QChar*>(text), end - text);
}

QString numberText(double value)
{
    QString out;
    appendNumber(out, value);
    return out;
}

QString coefficientText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

void appendColour(QString& out, uint32_t colour)
{
    static constexpr char digits[] = "0123456789abcdef";
    QChar text[7] = {QLatin1Char('#')};
    for (int i = 0; i < 3; ++i) {
        const uint32_t byte = (colour >> (8 * i)) & 0xFF;
        text[1 + 2 * i] = QLatin1Char(digits[byte >> 4]);
        text[2 + 2 * i] = QLatin1Char(digits[byte & 15]);
    }
    out.append(text, 7);
}

void appendEscaped(QString& out, const QString& text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
}

} // namespace pellavo::render::metafile
