#include "render/vector/metafile_document.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace pellavo::render::metafile {

namespace {

// The power of two at which a long double's last significand bit is worth 1.
constexpr long double unitsBias()
{
    long double bias = 1;
    for (int i = 1; i < std::numeric_limits<long double>::digits; ++i)
        bias *= 2;
    return bias;
}
constexpr long double kUnitsBias = unitsBias();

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
    if (isFull())
        return;
    openClips(clips);
    m_body += element;
    ++m_elementCount;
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
    char buffer[400];
    char* end = buffer;
    if (std::abs(value) < 1e15) {
        // Exact: a 53-bit mantissa times 100 fits the 64 bits of long double, so
        // rounding to the nearest (ties to even) gives what to_chars gives.
        // Adding kUnitsBias leaves the sum no bits below the units, so the
        // addition itself rounds to the nearest integer, and taking it off
        // again is exact: nearbyint's result without the cost of switching the
        // floating-point environment on every number.
        const long double scaled = std::fabs(static_cast<long double>(value) * 100);
        uint64_t magnitude = static_cast<uint64_t>((scaled + kUnitsBias) - kUnitsBias);
        if (std::signbit(value))
            *end++ = '-';
        const auto whole = std::to_chars(end, buffer + sizeof buffer, magnitude / 100);
        end = whole.ptr;
        magnitude %= 100;
        *end++ = '.';
        *end++ = char('0' + magnitude / 10);
        *end++ = char('0' + magnitude % 10);
    } else {
        end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr;
    }
    // Always two decimals, so the point is there: drop trailing zeros, then a bare point.
    while (end > buffer && end[-1] == '0')
        --end;
    if (end > buffer && end[-1] == '.')
        --end;
    out += QLatin1String(buffer, end - buffer);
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
