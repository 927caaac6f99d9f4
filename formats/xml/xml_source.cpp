#include "formats/xml/xml_source.h"
#include "formats/xml/xml_write.h"

#include "formats/zip/package_problem.h"
#include "model/base/enum_names.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pellavo::formats {

namespace {

constexpr std::array<const char*, 5> kEncodingNames{"utf8", "utf16le", "utf16be", "ascii", "latin1"};

[[noreturn]] void refuse(const QString& entryName)
{
    throw PackageRejected(PackageProblem::xmlEncoding, entryName);
}

bool regexSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

#ifdef __SSE2__
// The sum of the sixteen byte lanes.
int64_t laneSum(__m128i lanes)
{
    alignas(16) uint64_t halves[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(halves), _mm_sad_epu8(lanes, _mm_setzero_si128()));
    return int64_t(halves[0] + halves[1]);
}
#endif

// Copies the run of ASCII bytes from p[i] on to d (widened for UTF-16),
// sixteen at a time, counting its "<" into angles; gives the index after it.
template <class Out>
size_t copyAscii(const unsigned char* p, size_t i, size_t n, Out*& d, int64_t& angles)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i angle = _mm_set1_epi8('<');
    __m128i lanes = zero; // a byte lane counts up to 255 steps
    int steps = 0;
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(v))
            break;
        lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, angle));
        if (++steps == 255) {
            angles += laneSum(lanes);
            lanes = zero;
            steps = 0;
        }
        if constexpr (sizeof(Out) == 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(v, zero));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
        }
        i += 16;
        d += 16;
    }
    if (steps)
        angles += laneSum(lanes);
#endif
    while (i < n && p[i] < 0x80) {
        angles += p[i] == '<';
        *d++ = p[i++];
    }
    return i;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence) to UTF-16 in one pass; false on the first
// fault. out has room for n units; *written gets the count. The "<" are
// counted on the way (the XML reader refuses a part with more elements than
// it may hold before it builds any), into *openings.
bool decodeUtf8(const unsigned char* p, size_t n, char16_t* out, size_t* written, int64_t* openings)
{
    size_t i = 0;
    char16_t* d = out;
    int64_t angles = 0;
    while (i < n) {
        // Runs of ASCII widen sixteen bytes at a time.
        i = copyAscii(p, i, n, d, angles);
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c >= 0xC2 && c <= 0xDF) {
            if (i + 2 > n || (p[i + 1] & 0xC0) != 0x80)
                return false;
            *d++ = char16_t(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80; // overlong
            const unsigned char hi = c == 0xED ? 0x9F : 0xBF; // surrogates
            if (i + 3 > n || p[i + 1] < lo || p[i + 1] > hi || (p[i + 2] & 0xC0) != 0x80)
                return false;
            *d++ = char16_t(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            const unsigned char lo = c == 0xF0 ? 0x90 : 0x80; // overlong
            const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF; // above U+10FFFF
            if (i + 4 > n || p[i + 1] < lo || p[i + 1] > hi || (p[i + 2] & 0xC0) != 0x80
                || (p[i + 3] & 0xC0) != 0x80)
                return false;
            const char32_t cp = (char32_t(c & 0x07) << 18) | (char32_t(p[i + 1] & 0x3F) << 12)
                | (char32_t(p[i + 2] & 0x3F) << 6) | char32_t(p[i + 3] & 0x3F);
            *d++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            *d++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            i += 4;
        } else {
            return false;
        }
    }
    *written = size_t(d - out);
    *openings = angles;
    return true;
}

// The same into one byte per character, for text whose characters all lie
// below U+0100: stops at the first lead byte of a wider character, whose
// index goes to *stop (n when none), leaving the rest to decodeUtf8.
bool decodeUtf8Narrow(const unsigned char* p, size_t n, unsigned char* out, size_t* written, int64_t* openings,
                      size_t* stop)
{
    size_t i = 0;
    unsigned char* d = out;
    int64_t angles = 0;
    while (i < n) {
        i = copyAscii(p, i, n, d, angles);
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c == 0xC2 || c == 0xC3) {
            if (i + 2 > n || (p[i + 1] & 0xC0) != 0x80)
                return false;
            *d++ = static_cast<unsigned char>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xC4) {
            break;
        } else {
            return false; // a continuation byte or an overlong lead
        }
    }
    *written = size_t(d - out);
    *openings = angles;
    *stop = i;
    return true;
}

bool isUtfName(const QString& name)
{
    static const std::array<const char*, 6> names{"utf-8", "utf8", "utf-16", "utf16", "utf-16le", "utf-16be"};
    for (const char* n : names)
        if (name == QLatin1StringView(n))
            return true;
    return false;
}

bool isLatin1Name(const QString& name)
{
    static const std::array<const char*, 9> names{"iso-8859-1", "iso8859-1", "latin1",  "latin-1", "l1",
                                                  "iso_8859-1", "windows-1252", "cp1252", "x-cp1252"};
    for (const char* n : names)
        if (name == QLatin1StringView(n))
            return true;
    return false;
}

void appendReference(QByteArray& out, char32_t cp)
{
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, uint32_t(cp));
    out += "&#";
    out.append(digits, r.ptr - digits);
    out += ';';
}

} // namespace

QString valueName(XmlEncoding v)
{
    return model::detail::enumName(kEncodingNames, v);
}

QString enumText(XmlEncoding v)
{
    return model::detail::enumText("XmlEncoding", kEncodingNames, v);
}

std::optional<QString> XmlSourceText::declaredEncoding(const QByteArray& bytes)
{
    // Matches ^\s*<\?xml[^>]*?\sencoding\s*=\s*["']([^"']+)["'] over the first
    // 200 bytes, with every byte above 127 standing as "?".
    std::string s(bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), 200)));
    for (char& c : s)
        if (static_cast<unsigned char>(c) >= 128)
            c = '?';
    const size_t n = s.size();
    size_t i = 0;
    while (i < n && regexSpace(s[i]))
        ++i;
    if (s.compare(i, 5, "<?xml") != 0)
        return std::nullopt;
    for (size_t p = i + 5; p < n && s[p] != '>'; ++p) {
        if (!regexSpace(s[p]) || s.compare(p + 1, 8, "encoding") != 0)
            continue;
        size_t k = p + 9;
        while (k < n && regexSpace(s[k]))
            ++k;
        if (k >= n || s[k] != '=')
            continue;
        ++k;
        while (k < n && regexSpace(s[k]))
            ++k;
        if (k >= n || (s[k] != '"' && s[k] != '\''))
            continue;
        const size_t valueStart = ++k;
        while (k < n && s[k] != '"' && s[k] != '\'')
            ++k;
        if (k >= n || k == valueStart)
            continue;
        return QString::fromLatin1(s.data() + valueStart, qsizetype(k - valueStart)).trimmed().toLower();
    }
    return std::nullopt;
}

std::optional<QString> XmlSourceText::trueDeclaration(const QString& markup) const
{
    if (encoding == XmlEncoding::utf8 && !markup.contains(u"16"))
        return std::nullopt; // what nearly every part declares
    // The value of the encoding pseudo-attribute, which the reader checked is
    // a quoted name="value" pair.
    static const QRegularExpression pattern(QStringLiteral("\\sencoding\\s*=\\s*([\"'])([^\"']*)\\1"));
    const QRegularExpressionMatch found = pattern.match(markup);
    if (!found.hasMatch())
        return std::nullopt;
    const QString declared = found.captured(2).trimmed().toLower();
    QString named;
    switch (encoding) {
    case XmlEncoding::utf8:
        if (declared.startsWith(u"utf-16") || declared.startsWith(u"utf16"))
            named = QStringLiteral("UTF-8");
        break;
    case XmlEncoding::utf16le:
    case XmlEncoding::utf16be: {
        const bool le = encoding == XmlEncoding::utf16le;
        if (declared != u"utf-16" && declared != u"utf16" && declared != (le ? u"utf-16le" : u"utf-16be"))
            named = QStringLiteral("UTF-16");
        break;
    }
    case XmlEncoding::ascii:
    case XmlEncoding::latin1:
        break; // read by the very name declared
    }
    if (named.isEmpty())
        return std::nullopt;
    QString out = markup;
    out.replace(found.capturedStart(2), found.capturedLength(2), named);
    return out;
}

QString XmlSourceText::decodeUtf16(const char* data, int64_t size, bool littleEndian, const QString& entryName)
{
    if (size % 2 != 0)
        refuse(entryName);
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const qsizetype units = qsizetype(size / 2);
    QString out(units, Qt::Uninitialized);
    auto* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned a = p[2 * i], b = p[2 * i + 1];
        dst[i] = char16_t(littleEndian ? (a | (b << 8)) : ((a << 8) | b));
    }
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t c = dst[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units || dst[i + 1] < 0xDC00 || dst[i + 1] > 0xDFFF)
                refuse(entryName);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            refuse(entryName);
        }
    }
    return out;
}

XmlSourceText XmlSourceText::decode(const QByteArray& bytes, const QString& entryName)
{
    const qsizetype n = bytes.size();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return {decodeUtf16(bytes.constData() + 2, n - 2, true, entryName), XmlEncoding::utf16le, true};
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return {decodeUtf16(bytes.constData() + 2, n - 2, false, entryName), XmlEncoding::utf16be, true};
    if (n >= 2 && ((b[0] == '<' && b[1] == 0) || (b[0] == 0 && b[1] == '<')))
        refuse(entryName);

    const bool utf8Mark = n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
    if (!utf8Mark) {
        const auto declared = declaredEncoding(bytes);
        if (declared && !isUtfName(*declared)) {
            if (isLatin1Name(*declared))
                return {QString::fromLatin1(bytes), XmlEncoding::latin1, false};
            for (qsizetype i = 0; i < n; ++i)
                if (b[i] >= 128)
                    refuse(entryName);
            return {QString::fromLatin1(bytes), XmlEncoding::ascii, false};
        }
    }
    const qsizetype skip = utf8Mark ? 3 : 0;
    // Every character survives, a second mark at the start included. UTF-8
    // never takes fewer bytes than UTF-16 code units.
    QString text(n - skip, Qt::Uninitialized);
    size_t units = 0;
    int64_t openings = 0;
    if (!decodeUtf8(b + skip, size_t(n - skip), reinterpret_cast<char16_t*>(text.data()), &units, &openings))
        refuse(entryName);
    text.truncate(qsizetype(units));
    return {std::move(text), XmlEncoding::utf8, utf8Mark, openings};
}

bool XmlSourceText::decodesAsUtf8(const QByteArray& head)
{
    const qsizetype n = head.size();
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
        return false;
    if (n >= 2 && ((b[0] == '<' && b[1] == 0) || (b[0] == 0 && b[1] == '<')))
        return false;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return true;
    const auto declared = declaredEncoding(head);
    return !declared || isUtfName(*declared);
}

namespace {

// The length of the longest start of p[0, n) that cuts no sequence: a lead
// byte among the last three whose sequence needs more than is left is held
// back (malformed bytes are left for the decoder to refuse).
size_t wholeSequences(const unsigned char* p, size_t n)
{
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char c = p[n - back];
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? n - back : n;
    }
    return n;
}

} // namespace

Utf8TextDecoder::Utf8TextDecoder(int64_t size, QString entryName, int64_t narrowFrom)
    : m_entryName(std::move(entryName)),
      m_capacity(size_t(std::max<int64_t>(size, 0))),
      m_narrow(size >= narrowFrom)
{
    // UTF-8 never takes fewer bytes than UTF-16 code units; pages past what
    // is written are never touched. A narrow text is written one byte per
    // unit into the start of the same memory, so that widening it needs no
    // second copy.
    m_text = QString(qsizetype(m_capacity), Qt::Uninitialized);
}

void Utf8TextDecoder::widen()
{
    // In place, from the end: unit i goes to bytes 2i and 2i + 1, at or
    // past the byte it is read from, and past every byte still to be read.
    auto* d = reinterpret_cast<char16_t*>(m_text.data());
    const auto* s = reinterpret_cast<const unsigned char*>(m_text.constData());
    for (size_t i = m_units; i-- > 0;)
        d[i] = s[i];
    if (m_wider)
        m_wider->copyInto(d, 0, int64_t(m_units));
    m_wider.reset();
    m_narrow = false;
}

void Utf8TextDecoder::decode(const unsigned char* p, size_t n)
{
    if (m_failed || n == 0)
        return;
    if (m_units + n > m_capacity) {
        m_failed = true;
        return;
    }
    size_t written = 0;
    int64_t openings = 0;
    while (m_narrow) {
        auto* latin1 = reinterpret_cast<unsigned char*>(m_text.data());
        size_t stop = 0;
        if (!decodeUtf8Narrow(p, n, latin1 + m_units, &written, &openings, &stop)) {
            m_failed = true;
            return;
        }
        m_units += written;
        m_openings += openings;
        if (stop == n)
            return;
        // A character beyond Latin-1, kept aside with a zero byte in its place.
        p += stop;
        n -= stop;
        const size_t length = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : 2;
        char16_t units[4];
        size_t count = 0;
        int64_t none = 0;
        if (length > n || !decodeUtf8(p, length, units, &count, &none)) {
            m_failed = true;
            return;
        }
        if (!m_wider)
            m_wider = std::make_shared<XWideUnits>();
        for (size_t k = 0; k < count; ++k) {
            m_wider->push(int64_t(m_units), units[k]);
            latin1[m_units++] = 0;
        }
        p += length;
        n -= length;
        written = 0;
        openings = 0;
        // Once what is kept aside outweighs a share of the text, it costs less
        // as UTF-16.
        if (m_wider->size() > 4096 && int64_t(m_wider->bytes()) * kWideShare > int64_t(m_units) * kAsideShare)
            widen();
        if (n == 0)
            return;
    }
    if (!decodeUtf8(p, n, reinterpret_cast<char16_t*>(m_text.data()) + m_units, &written, &openings)) {
        m_failed = true;
        return;
    }
    m_units += written;
    m_openings += openings;
}

void Utf8TextDecoder::feed(QByteArrayView piece)
{
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    size_t n = size_t(piece.size());
    m_fed += int64_t(n);
    if (!m_started) {
        while (n > 0 && m_carried < 3) {
            m_carry[m_carried++] = *p++;
            --n;
        }
        if (m_carried < 3)
            return;
        m_started = true;
        if (m_carry[0] == 0xEF && m_carry[1] == 0xBB && m_carry[2] == 0xBF) {
            m_hasBom = true;
            m_carried = 0;
        } else {
            const size_t whole = wholeSequences(m_carry, m_carried);
            decode(m_carry, whole);
            std::memmove(m_carry, m_carry + whole, m_carried - whole);
            m_carried -= whole;
        }
    }
    if (m_carried > 0) {
        // The cut sequence, ended by the first bytes of this piece.
        unsigned char joint[8];
        std::memcpy(joint, m_carry, m_carried);
        const size_t take = std::min<size_t>(n, 4);
        std::memcpy(joint + m_carried, p, take);
        const size_t whole = wholeSequences(joint, m_carried + take);
        if (whole < m_carried || (whole == m_carried && take == n)) {
            // Still cut. No sequence is longer than four bytes.
            if (m_carried + n > 3) {
                m_failed = true;
                m_carried = 0;
                return;
            }
            std::memcpy(m_carry + m_carried, p, n);
            m_carried += n;
            return;
        }
        decode(joint, whole);
        p += whole - m_carried;
        n -= whole - m_carried;
        m_carried = 0;
    }
    const size_t whole = wholeSequences(p, n);
    decode(p, whole);
    std::memcpy(m_carry, p + whole, n - whole);
    m_carried = n - whole;
}

XmlSourceText Utf8TextDecoder::finish()
{
    if (!m_started) {
        decode(m_carry, m_carried); // fewer than three bytes
        m_carried = 0;
    }
    if (m_failed || m_carried > 0 || m_fed > int64_t(m_capacity))
        refuse(m_entryName);
    if (m_narrow) {
        const QByteArray latin1 = QByteArray::fromRawData(reinterpret_cast<const char*>(m_text.constData()),
                                                          qsizetype(m_units));
        return {QString(), XmlEncoding::utf8, m_hasBom, m_openings, latin1, std::move(m_wider), std::move(m_text), true};
    }
    m_text.truncate(qsizetype(m_units));
    return {std::move(m_text), XmlEncoding::utf8, m_hasBom, m_openings};
}

QByteArray XmlSourceText::encodeSingleByte(const QString& text, char32_t maxCodePoint)
{
    QByteArray out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = p[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        }
        if (cp <= maxCodePoint)
            out += char(cp);
        else
            appendReference(out, cp);
    }
    return out;
}

QByteArray XmlSourceText::encode(const QString& value) const
{
    switch (encoding) {
    case XmlEncoding::utf8: {
        static constexpr char kBom[] = "\xEF\xBB\xBF";
        return xmlTextToUtf8(value, hasBom ? QByteArrayView(kBom, 3) : QByteArrayView());
    }
    case XmlEncoding::utf16le:
    case XmlEncoding::utf16be: {
        const bool le = encoding == XmlEncoding::utf16le;
        QByteArray out(2 + 2 * value.size(), Qt::Uninitialized);
        auto* d = reinterpret_cast<unsigned char*>(out.data());
        d[0] = le ? 0xFF : 0xFE;
        d[1] = le ? 0xFE : 0xFF;
        const auto* p = reinterpret_cast<const char16_t*>(value.utf16());
        for (qsizetype i = 0; i < value.size(); ++i) {
            const unsigned c = p[i];
            d[2 + 2 * i] = (le ? c : c >> 8) & 0xFF;
            d[3 + 2 * i] = (le ? c >> 8 : c) & 0xFF;
        }
        return out;
    }
    case XmlEncoding::ascii:
        return encodeSingleByte(value, 0x7F);
    case XmlEncoding::latin1:
        return encodeSingleByte(value, 0xFF);
    }
    return {};
}

} // namespace pellavo::formats
