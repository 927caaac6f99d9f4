#include "render/vector/metafile_document.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

// Literals with their length known where they are written: no scan at run time.
using namespace std::string_view_literals;

namespace pellavo::render::metafile {

namespace {

// "00" to "99" as pairs of UTF-16 units, the first in the low half.
constexpr auto numberPairs = [] {
    std::array<uint32_t, 100> pairs{};
    for (uint32_t i = 0; i < 100; ++i)
        pairs[i] = uint32_t(u'0' + i / 10) | (uint32_t(u'0' + i % 10) << 16);
    return pairs;
}();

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

void SvgDocument::reserve(qsizetype units)
{
    if (!m_body.isEmpty())
        return;
    units = std::min(units, maxTextUnits + 4096);
    // The start tag and the definitions are known only at the end. A body
    // whose buffer has free room in front takes them there without moving: a
    // string erased from its start keeps that room, and a prepend uses it.
    const qsizetype front = 512 + units / 16;
    m_body = QString(front + 1 + units, Qt::Uninitialized);
    m_body.remove(0, front);
    m_body.truncate(0);
}

bool SvgDocument::isFull() const
{
    return m_elementCount >= maxElements || m_body.size() + m_definitions.size() > maxTextUnits;
}

void SvgDocument::openClips(const ClipList& clips)
{
    if (sameClips(clips, m_open))
        return;
    TextChunk body(m_body);
    if (m_open) {
        for (size_t i = 0; i < m_open->size(); ++i)
            body.put(u"</g>"sv);
    }
    if (clips) {
        for (const QString& path : *clips) {
            auto found = m_clipIds.constFind(path);
            if (found == m_clipIds.constEnd()) {
                QString id = QStringLiteral("c");
                TextChunk(id).number(double(m_clipIds.size()));
                found = m_clipIds.insert(path, id);
                TextChunk(m_definitions).put(u"<clipPath id=\""sv).put(id).put(u"\"><path d=\""sv).put(path).put(
                    u"\"/></clipPath>"sv);
            }
            body.put(u"<g clip-path=\"url(#"sv).put(*found).put(u")\">"sv);
        }
    }
    m_open = clips;
}

QString SvgDocument::finish()
{
    if (m_open) {
        TextChunk body(m_body);
        for (size_t i = 0; i < m_open->size(); ++i)
            body.put(u"</g>"sv);
    }
    m_open.reset();
    QString head;
    head.reserve(256 + m_definitions.size());
    {
        TextChunk out(head);
        out.put(u"<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\""sv);
        out.number(width > 0 ? width : viewWidth);
        out.put(u"\" height=\""sv).number(height > 0 ? height : viewHeight);
        out.put(u"\" viewBox=\""sv).pair(viewX, viewY).put(u' ').pair(viewWidth, viewHeight);
        out.put(u"\" preserveAspectRatio=\"none\">"sv);
        if (!m_definitions.isEmpty())
            out.put(u"<defs>"sv).put(m_definitions).put(u"</defs>"sv);
    }
    // The body is most of the text: the head goes in front of it in place.
    m_body.prepend(head);
    m_body += u"</svg>";
    return std::move(m_body);
}

namespace {

// Out of line, so the common case keeps a small frame: values that are not
// finite ("0"), and those of 1e15 and more.
Q_NEVER_INLINE int writeUnusualNumber(char16_t* out, double value)
{
    if (!std::isfinite(value)) {
        out[0] = u'0';
        return 1;
    }
    char buffer[kMaxNumberUnits];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr;
    // Always two decimals, so the point is there: drop trailing zeros, then a bare point.
    while (end > buffer && end[-1] == '0')
        --end;
    if (end > buffer && end[-1] == '.')
        --end;
    std::copy(buffer, end, out);
    return int(end - buffer);
}

// The digits of a whole part of 10000 and more at `p`; the end.
Q_NEVER_INLINE char16_t* writeLongWhole(char16_t* p, uint64_t whole)
{
    char16_t digits[24];
    char16_t* d = digits + 24;
    do {
        *--d = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    for (; d < digits + 24; ++d)
        *p++ = *d;
    return p;
}

} // namespace

int writeNumber(char16_t* out, double value)
{
    if (!(std::abs(value) < 1e15))
        return writeUnusualNumber(out, value);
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
        // Half to even without a branch (which way a value rounds is anyone's
        // guess): a rest below half stays below the next multiple of 2^shift,
        // one above it reaches it, and exactly half reaches it when the
        // quotient is odd. No overflow: scaled < 2^60 and half <= 2^62.
        const uint64_t half = uint64_t(1) << (shift - 1);
        cents = (scaled + (half - 1) + ((scaled >> shift) & 1)) >> shift;
    }
    // From here on the text is written with hardly a branch (numbers differ in
    // length at random, and every wrong guess costs more than the digits):
    // `out` has room to spare, so fixed-size pieces are stored and the end
    // moved by the part that counts.
    char16_t* p = out;
    *p = u'-';
    p += std::signbit(value) ? 1 : 0;
    const uint64_t whole = cents / 100;
    const auto fraction = uint32_t(cents - whole * 100);
    if (whole < 10000) {
        // Four digits in one 64-bit word, first digit lowest; the leading
        // zeros are shifted out.
        const auto w = uint32_t(whole);
        const uint32_t high = w / 100;
        const uint64_t four = uint64_t(numberPairs[high]) | (uint64_t(numberPairs[w - high * 100]) << 32);
        const int count = 1 + int(w >= 10) + int(w >= 100) + int(w >= 1000);
        const uint64_t kept = four >> (16 * (4 - count));
        for (int i = 0; i < 4; ++i)
            p[i] = char16_t(kept >> (16 * i));
        p += count;
    } else {
        p = writeLongWhole(p, whole);
    }
    p[0] = u'.';
    p[1] = char16_t(numberPairs[fraction]);
    p[2] = char16_t(numberPairs[fraction] >> 16);
    p += fraction == 0 ? 0 : fraction % 10 == 0 ? 2 : 3;
    return int(p - out);
}

void appendNumber(QString& out, double value)
{
    char16_t text[kMaxNumberUnits];
    out.append(reinterpret_cast<const QChar*>(text), writeNumber(text, value));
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
    TextChunk(out).colour(colour);
}

void appendEscaped(QString& out, const QString& text)
{
    TextChunk(out).escaped(text);
}

} // namespace pellavo::render::metafile

namespace pellavo::render {

TextChunk& TextChunk::colour(uint32_t colour)
{
    static constexpr char16_t digits[] = u"0123456789abcdef";
    if (m_size > kCapacity - 7)
        flush();
    char16_t* p = m_units + m_size;
    p[0] = u'#';
    for (int i = 0; i < 3; ++i) {
        const uint32_t byte = (colour >> (8 * i)) & 0xFF;
        p[1 + 2 * i] = digits[byte >> 4];
        p[2 + 2 * i] = digits[byte & 15];
    }
    m_size += 7;
    return *this;
}

TextChunk& TextChunk::escaped(QStringView text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': put(u"&amp;"sv); break;
        case u'<': put(u"&lt;"sv); break;
        case u'>': put(u"&gt;"sv); break;
        case u'"': put(u"&quot;"sv); break;
        default: put(c.unicode());
        }
    }
    return *this;
}

} // namespace pellavo::render
