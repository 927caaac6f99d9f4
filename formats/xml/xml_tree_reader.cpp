#include "formats/xml/xml_tree_reader.h"

#include "formats/zip/package_problem.h"
#include "formats/xml/xml_arena.h"

#include <QHash>

#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pellavo::formats {

namespace {

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Classes of ASCII characters in names: 1 may start one, 2 may continue one.
constexpr auto kAsciiName = [] {
    std::array<uint8_t, 128> t{};
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = 3;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = 3;
    t['_'] = t[':'] = 3;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = 2;
    t['-'] = t['.'] = 2;
    return t;
}();

// Name characters of XML 1.0 (fifth edition) in the basic plane above ASCII;
// code points beyond it are checked on their surrogate pair.
bool isWideNameStart(char16_t c)
{
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
        || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
        || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF)
        || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool isWideNameChar(char16_t c)
{
    return isWideNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The text is UTF-16 (char16_t) or, for a large part, Latin-1 (Narrow),
// where no character needs a pair and none is a non-character.
using Narrow = unsigned char;

// The code unit at i of a text: in a Latin-1 one a zero byte may stand for a
// wider character kept aside.
inline char16_t unitAt(const char16_t* p, qsizetype i, const XWideUnits*)
{
    return p[i];
}
inline char16_t unitAt(const Narrow* p, qsizetype i, const XWideUnits* wider)
{
    return p[i] == 0 && wider ? wider->at(i) : char16_t(p[i]);
}

// The end of the Name starting at i, or i when there is none.
template <class Unit>
qsizetype scanName(const Unit* p, qsizetype i, qsizetype n, const XWideUnits* wider = nullptr)
{
    qsizetype k = i;
    uint8_t need = 1; // the first character must be able to start a name
    while (k < n) {
        const char16_t c = unitAt(p, k, wider);
        if (c == 0) {
            break;
        } else if (c < 0x80) {
            if (!(kAsciiName[c] & need))
                break;
            ++k;
        } else if (c >= 0xD800 && c <= 0xDB7F) {
            // U+10000 to U+EFFFF
            const char16_t low = k + 1 < n ? unitAt(p, k + 1, wider) : char16_t(0);
            if (low < 0xDC00 || low > 0xDFFF)
                break;
            k += 2;
        } else if (need == 1 ? isWideNameStart(c) : isWideNameChar(c)) {
            ++k;
        } else {
            break;
        }
        need = 2;
    }
    return k;
}

// U+FFFE and U+FFFF are no characters of XML.
bool isNonCharacter(char16_t c)
{
    return c >= 0xFFFE;
}

#ifdef __SSE2__
// Lanes holding U+FFFE or U+FFFF: the only two whose value with the lowest bit
// set is 0xFFFF.
__m128i nonCharacters(__m128i v)
{
    const __m128i ones = _mm_set1_epi16(-1);
    return _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(1)), ones);
}
#endif

// The first index from i on (n when none) of the quote, "<", "&", a
// character below U+0020 or a non-character: all that can end or mark an
// attribute value.
template <class Unit>
qsizetype scanValue(const Unit* p, qsizetype i, qsizetype n, char16_t quote);

template <>
qsizetype scanValue(const Narrow* p, qsizetype i, qsizetype n, char16_t quote)
{
#ifdef __SSE2__
    const __m128i q = _mm_set1_epi8(char(quote));
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i control = _mm_set1_epi8(0x1F);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i low = _mm_cmpeq_epi8(_mm_subs_epu8(v, control), _mm_setzero_si128());
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, q), _mm_cmpeq_epi8(v, lt)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, amp), low));
        const int mask = _mm_movemask_epi8(hit);
        if (mask)
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < n; ++i) {
        const Narrow c = p[i];
        if (c == quote || c == '<' || c == '&' || c < 0x20)
            return i;
    }
    return n;
}

template <>
qsizetype scanValue(const char16_t* p, qsizetype i, qsizetype n, char16_t quote)
{
#ifdef __SSE2__
    const __m128i q = _mm_set1_epi16(short(quote));
    const __m128i lt = _mm_set1_epi16(u'<');
    const __m128i amp = _mm_set1_epi16(u'&');
    const __m128i control = _mm_set1_epi16(0x1F);
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // v <= 0x1F, unsigned: nothing left after subtracting 0x1F with saturation.
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(v, control), _mm_setzero_si128());
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, q), _mm_cmpeq_epi16(v, lt)),
                                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, amp), low), nonCharacters(v)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask)
            return i + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c == quote || c == u'<' || c == u'&' || c < 0x20 || isNonCharacter(c))
            return i;
    }
    return n;
}

// Below U+0020 XML allows tab, line feed and carriage return only.
bool isForbiddenControl(char16_t c)
{
    return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}

// The first index from i on (n when none) of "<", "&", ">" (which may end a
// "]]>"), a non-character, or a character below U+0020 other than tab and
// line feed (a carriage return, or one refused).
template <class Unit>
qsizetype scanText(const Unit* p, qsizetype i, qsizetype n);

template <>
qsizetype scanText(const Narrow* p, qsizetype i, qsizetype n)
{
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i control = _mm_set1_epi8(0x1F);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i low = _mm_cmpeq_epi8(_mm_subs_epu8(v, control), _mm_setzero_si128());
        const __m128i allowed = _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf));
        const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)),
                                           _mm_cmpeq_epi8(v, gt));
        const __m128i hit = _mm_or_si128(marks, _mm_andnot_si128(allowed, low));
        const int mask = _mm_movemask_epi8(hit);
        if (mask)
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < n; ++i) {
        const Narrow c = p[i];
        if (c == '<' || c == '&' || c == '>' || (c < 0x20 && c != '\t' && c != '\n'))
            return i;
    }
    return n;
}

template <>
qsizetype scanText(const char16_t* p, qsizetype i, qsizetype n)
{
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi16(u'<');
    const __m128i gt = _mm_set1_epi16(u'>');
    const __m128i amp = _mm_set1_epi16(u'&');
    const __m128i control = _mm_set1_epi16(0x1F);
    const __m128i tab = _mm_set1_epi16(u'\t');
    const __m128i lf = _mm_set1_epi16(u'\n');
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(v, control), _mm_setzero_si128());
        const __m128i allowed = _mm_or_si128(_mm_cmpeq_epi16(v, tab), _mm_cmpeq_epi16(v, lf));
        const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, amp)),
                                           _mm_or_si128(_mm_cmpeq_epi16(v, gt), nonCharacters(v)));
        const __m128i hit = _mm_or_si128(marks, _mm_andnot_si128(allowed, low));
        const int mask = _mm_movemask_epi8(hit);
        if (mask)
            return i + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c == u'<' || c == u'&' || c == u'>' || isNonCharacter(c) || (c < 0x20 && c != u'\t' && c != u'\n'))
            return i;
    }
    return n;
}

// The length of text cut to at most limit code units, never inside a
// surrogate pair.
qsizetype cutLength(QStringView text, qsizetype limit)
{
    if (text.size() <= limit)
        return text.size();
    if (limit > 0 && text[limit - 1].isHighSurrogate())
        return limit - 1;
    return std::max<qsizetype>(limit, 0);
}

// A reference's semicolon stands at most this far after its "&": longer
// digit strings (leading zeros) are refused rather than scanned.
constexpr qsizetype kMaxReference = 64;

void appendCodePoint(QString& out, char32_t cp)
{
    if (cp > 0xFFFF) {
        cp -= 0x10000;
        out += QChar(char16_t(0xD800 + (cp >> 10)));
        out += QChar(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
        out += QChar(char16_t(cp));
    }
}

// The decoded value of raw, at most limit code units of it and never ending
// inside a surrogate pair; cut tells whether anything was left out.
template <bool Attribute>
QString decodeRaw(QStringView raw, qsizetype limit, bool& cut)
{
    const auto* p = reinterpret_cast<const char16_t*>(raw.utf16());
    const qsizetype n = raw.size();
    qsizetype first = 0;
    while (first < n) {
        const char16_t c = p[first];
        if (c == u'&' || c == u'\r' || (Attribute && (c == u'\n' || c == u'\t')))
            break;
        ++first;
    }
    if (first == n) {
        const qsizetype keep = cutLength(raw, limit);
        cut = keep < n;
        return raw.left(keep).toString();
    }
    // Decoding never lengthens: one unit past the limit shows a cut, and no
    // more than that is ever copied.
    const qsizetype want = std::min(limit, n) + 1;
    QString out;
    out.reserve(want);
    qsizetype run = 0; // start of the stretch not yet copied
    const auto copyRun = [&](qsizetype to) { out.append(raw.mid(run, std::min(to - run, want - out.size()))); };
    for (qsizetype i = first; i < n; ++i) {
        const char16_t c = p[i];
        if (c != u'\r' && c != u'&' && !(Attribute && (c == u'\n' || c == u'\t')))
            continue;
        copyRun(i);
        run = i + 1;
        if (c == u'\r') {
            out += Attribute ? u' ' : u'\n';
            if (i + 1 < n && p[i + 1] == u'\n')
                run = ++i + 1;
        } else if (c != u'&') {
            out += u' ';
        } else {
            const qsizetype end = std::min(n, i + kMaxReference + 1);
            qsizetype semi = i + 1;
            while (semi < end && p[semi] != u';')
                ++semi;
            std::optional<char32_t> cp;
            if (semi < end && semi > i + 1)
                cp = XmlTreeReader::entity(raw.mid(i + 1, semi - i - 1));
            if (cp) {
                appendCodePoint(out, *cp);
                i = semi;
                run = semi + 1;
            } else {
                out += u'&';
            }
        }
        if (out.size() >= want)
            break;
    }
    if (out.size() < want)
        copyRun(n);
    cut = out.size() > limit;
    if (cut)
        out.truncate(cutLength(out, limit));
    return out;
}

// Whether a code point is a character XML allows.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

std::optional<char32_t> parseNumber(QStringView digits, int base)
{
    if (digits.isEmpty())
        return std::nullopt;
    char32_t value = 0;
    for (const QChar qc : digits) {
        const char16_t c = qc.unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * char32_t(base) + char32_t(d);
        if (value > 0x10FFFF)
            return std::nullopt;
    }
    if (!isXmlChar(value))
        return std::nullopt;
    return value;
}

// How many "<" the text holds: at least as many as its start tags, counted
// at the speed of memory.
int64_t countOpenings(const Narrow* p, qsizetype n)
{
    return int64_t(std::count(p, p + n, Narrow('<')));
}

int64_t countOpenings(const char16_t* p, qsizetype n)
{
    int64_t count = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi16(u'<');
    while (i + 16 <= n) {
        // A 16-bit lane gains at most two a step: sum the lanes up before
        // they could overflow.
        __m128i lanes = _mm_setzero_si128();
        const qsizetype chunkEnd = i + qsizetype(16) * 16383;
        for (; i + 16 <= n && i < chunkEnd; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
            lanes = _mm_sub_epi16(lanes, _mm_add_epi16(_mm_cmpeq_epi16(a, lt), _mm_cmpeq_epi16(b, lt)));
        }
        alignas(16) int32_t sums[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(lanes, _mm_set1_epi16(1)));
        count += int64_t(sums[0]) + sums[1] + sums[2] + sums[3];
    }
#endif
    for (; i < n; ++i)
        count += p[i] == u'<';
    return count;
}

// Whether the text holds more than max start tags, counted before anything
// is built: every "<" that begins neither an end tag nor a comment, CDATA
// section, processing instruction or document type, with what those hold
// skipped. In a well-formed part that is exactly its elements; a part that
// only this count refuses could not have been read anyway.
// Where the ASCII text s, or the character c, stands first from `from` on;
// -1 when nowhere.
qsizetype findUnits(const char16_t* p, qsizetype n, std::string_view s, qsizetype from)
{
    char16_t needle[16];
    for (size_t i = 0; i < s.size(); ++i)
        needle[i] = char16_t(s[i]);
    return QStringView(p, n).indexOf(QStringView(needle, qsizetype(s.size())), from);
}

qsizetype findUnits(const Narrow* p, qsizetype n, std::string_view s, qsizetype from)
{
    if (from > n)
        return -1;
    const size_t at = std::string_view(reinterpret_cast<const char*>(p), size_t(n)).find(s, size_t(from));
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

qsizetype findUnit(const char16_t* p, qsizetype n, char16_t c, qsizetype from)
{
    return QStringView(p, n).indexOf(QChar(c), from);
}

qsizetype findUnit(const Narrow* p, qsizetype n, char16_t c, qsizetype from)
{
    if (from >= n)
        return -1;
    const void* at = std::memchr(p + from, int(c), size_t(n - from));
    return at ? qsizetype(static_cast<const Narrow*>(at) - p) : -1;
}

// Whether the ASCII text s stands at i.
template <class Unit>
bool unitsAt(const Unit* p, qsizetype n, qsizetype i, std::string_view s)
{
    if (i + qsizetype(s.size()) > n)
        return false;
    for (size_t k = 0; k < s.size(); ++k)
        if (p[i + qsizetype(k)] != Unit(s[k]))
            return false;
    return true;
}

// Whether the text holds more than max start tags, counted before anything
// is built: every "<" that begins neither an end tag nor a comment, CDATA
// section, processing instruction or document type, with what those hold
// skipped. In a well-formed part that is exactly its elements; a part that
// only this count refuses could not have been read anyway.
template <class Unit>
bool exceedsStartTags(const Unit* text, qsizetype n, int64_t max, int64_t openings)
{
    // Each element takes at least four characters ("<a/>").
    if (n / 4 <= max)
        return false;
    if (openings < 0)
        openings = countOpenings(text, n);
    if (openings <= max)
        return false;
    const auto skipTo = [&](std::string_view close, qsizetype from) {
        const qsizetype at = findUnits(text, n, close, from);
        return at < 0 ? at : at + qsizetype(close.size());
    };
    int64_t count = 0;
    qsizetype i = findUnit(text, n, u'<', 0);
    while (i >= 0 && i + 1 < n) {
        const char16_t next = text[i + 1];
        qsizetype resume = i + 1;
        if (next == u'?') {
            resume = skipTo("?>", i + 2);
        } else if (next == u'!') {
            if (unitsAt(text, n, i, "<!--")) {
                resume = skipTo("-->", i + 4);
            } else if (unitsAt(text, n, i, "<![CDATA[")) {
                resume = skipTo("]]>", i + 9);
            } else {
                // A document type: quoted literals may hold "<" and ">".
                qsizetype k = i + 2;
                while (k < n && text[k] != u'>') {
                    const char16_t c = text[k];
                    if (c == u'[')
                        return false; // refused unread
                    if (c == u'"' || c == u'\'') {
                        k = findUnit(text, n, c, k + 1);
                        if (k < 0)
                            return false;
                    }
                    ++k;
                }
                resume = k;
            }
        } else if (next != u'/' && ++count > max) {
            return true;
        }
        if (resume < 0)
            return false; // unclosed: refused as malformed
        i = findUnit(text, n, u'<', resume);
    }
    return false;
}

uint64_t load4(const char16_t* p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Names hash from their length and a few fixed pieces (the first, middle and
// last four code units): no loop, and the table compares the whole text
// anyway. Only names and namespace URIs come here.
uint64_t textHash(const char16_t* p, qsizetype n)
{
    uint64_t a = 0;
    uint64_t b = 0;
    if (n >= 4) {
        a = load4(p);
        b = load4(p + n - 4) ^ (n > 8 ? load4(p + n / 2 - 2) << 1 : 0);
    } else {
        for (qsizetype i = 0; i < n; ++i)
            a |= uint64_t(p[i]) << (16 * i);
    }
    uint64_t h = (a ^ (uint64_t(n) * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 32) ^ b) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

// Whether n code units at x and y are equal, eight bytes at a time.
bool sameUnits(const char16_t* x, const char16_t* y, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4)
        if (load4(x + i) != load4(y + i))
            return false;
    for (; i < n; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

// A Latin-1 text against a name's UTF-16.
bool sameUnits(const Narrow* x, const char16_t* y, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

bool sameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0, n = a.size(); i < n; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

} // namespace

// The name table of one read. Named rather than unnamed: the builder, a
// friend of the tree's nodes and so not unnamed itself, holds it.
namespace xml_reader_names {

// Names and namespace URIs kept once for the process rather than by each
// part's arena: every slide of a deck repeats the same hundred or so, and an
// open deck keeps every slide's tree. Never let go (nodes of any part may
// point at them); bounded, so that parts of made-up names keep theirs in
// their own arenas once the table is full.
class SharedNames {
public:
    static constexpr qsizetype kMaxLength = 128;
    static constexpr qsizetype kMaxNames = 4096;

    // The process's string of that text, or null when it is not shared.
    static const QString* find(QStringView text)
    {
        if (text.size() > kMaxLength)
            return nullptr;
        // Each reading thread asks the table once per name: the parts of a
        // deck are read on several threads at once.
        thread_local QHash<QStringView, const QString*> seen;
        if (const auto found = seen.constFind(text); found != seen.cend())
            return *found;
        const QString* kept = instance().keep(text);
        if (kept)
            seen.insert(QStringView(*kept), kept);
        return kept;
    }

private:
    const QString* keep(QStringView text)
    {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_index.constFind(text); found != m_index.cend())
            return *found;
        if (m_index.size() >= kMaxNames)
            return nullptr;
        const QString* kept = &m_strings.emplace_back(text.toString());
        m_index.insert(QStringView(*kept), kept);
        return kept;
    }
    static SharedNames& instance()
    {
        static auto* const names = new SharedNames; // never destroyed, as the nodes may outlive statics
        return *names;
    }
    std::mutex m_mutex;
    std::deque<QString> m_strings; // stable addresses
    QHash<QStringView, const QString*> m_index;
};

// A name of the part as the table shares it, with what every use asks of it,
// and what followed it when last seen.
struct NameInfo {
    const QString* text;
    const char16_t* units; // of text
    qsizetype size;
    int32_t colon;    // the first ':', or -1
    bool declaration; // xmlns or xmlns:p
    bool qualified;   // a name XML namespaces allow: no colon, or one between two parts
    // Parts repeat the same few shapes of markup over and over: the names
    // of the next start tags after one with this name (the latest first),
    // and the attribute names of such a tag by place, let most names be
    // matched where they stand instead of scanned and looked up.
    NameInfo* nextStart[2] = {};
    static constexpr int kPlaces = 8;
    NameInfo* attributes[kPlaces] = {};
};

// Open addressing from name text to one shared QString, kept by the arena of
// the read (so nodes can point at it).
class NameTable {
public:
    explicit NameTable(XArena* arena) : m_arena(arena), m_slots(takeSpare()) {}
    ~NameTable() { giveBack(std::move(m_slots)); }
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;

    NameInfo* intern(const char16_t* p, qsizetype n)
    {
        const uint64_t h = textHash(p, n) | 1; // 0 marks a free slot
        const QStringView key(p, n);
        size_t i = size_t(h) & (m_slots.size() - 1);
        while (m_slots[i].hash) {
            const Slot& slot = m_slots[i];
            if (slot.hash == h && slot.size == n
                && (n <= kInline ? sameUnits(slot.text, p, n) : sameText(*slot.info->text, key)))
                return slot.info;
            i = (i + 1) & (m_slots.size() - 1);
        }
        const QString* shared = SharedNames::find(key);
        const QString& name = shared ? *shared : m_arena->keep(key.toString());
        const qsizetype colon = detail::colonIndex(key);
        const bool qualified =
            colon < 0 || (colon > 0 && colon + 1 < n && detail::colonIndex(key.mid(colon + 1)) < 0);
        NameInfo& info = m_infos.emplace_back(NameInfo{&name, reinterpret_cast<const char16_t*>(name.utf16()), n,
                                                       int32_t(colon), detail::isDeclarationName(key),
                                                       qualified});
        Slot& slot = m_slots[i];
        slot.hash = h;
        slot.info = &info;
        slot.size = uint32_t(n);
        if (n <= kInline)
            std::memcpy(slot.text, p, size_t(n) * 2);
        if (++m_count * 2 > m_slots.size())
            grow();
        return &info;
    }

private:
    // Names are read back while the parse streams through memory that evicts
    // them: a slot holds short names itself, so a lookup touches one line.
    static constexpr qsizetype kInline = 22;
    struct alignas(64) Slot {
        uint64_t hash = 0;
        NameInfo* info = nullptr;
        uint32_t size = 0;
        char16_t text[kInline];
    };
    static_assert(sizeof(Slot) == 64);

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const auto& slot : old) {
            if (!slot.hash)
                continue;
            size_t i = size_t(slot.hash) & (m_slots.size() - 1);
            while (m_slots[i].hash)
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = slot;
        }
    }

    // A deck is read part after part, each with a table of its own: tables of
    // finished reads are cleared and kept for the next read on the thread,
    // instead of every part paying for fresh memory and its page faults.
    static constexpr size_t kFirstSize = 256;
    static constexpr size_t kSpares = 4;
    // A table may outlive its thread's spares (one kept by a process-wide
    // cache goes at exit): the flag, which needs no destruction, says so.
    struct Spares {
        std::vector<std::vector<Slot>> kept;
        ~Spares() { gone = true; }
        static inline thread_local bool gone = false;
    };
    static Spares* spares()
    {
        thread_local Spares pool;
        return Spares::gone ? nullptr : &pool;
    }
    static std::vector<Slot> takeSpare()
    {
        Spares* pool = spares();
        if (!pool || pool->kept.empty())
            return std::vector<Slot>(kFirstSize);
        std::vector<Slot> table = std::move(pool->kept.back());
        pool->kept.pop_back();
        return table;
    }
    static void giveBack(std::vector<Slot> table)
    {
        Spares* pool = table.size() == kFirstSize ? spares() : nullptr;
        if (!pool || pool->kept.size() >= kSpares)
            return;
        std::fill(table.begin(), table.end(), Slot{});
        pool->kept.push_back(std::move(table));
    }

    XArena* m_arena;
    std::vector<Slot> m_slots;
    std::deque<NameInfo> m_infos; // stable addresses
    size_t m_count = 0;
};

} // namespace xml_reader_names

namespace {

using xml_reader_names::NameInfo;
using xml_reader_names::NameTable;

} // namespace

std::optional<char32_t> XmlTreeReader::entity(QStringView name)
{
    const char16_t* c = name.utf16();
    switch (name.size()) {
    case 2:
        if (c[1] == u't' && (c[0] == u'l' || c[0] == u'g'))
            return c[0] == u'l' ? U'<' : U'>';
        break;
    case 3:
        if (c[0] == u'a' && c[1] == u'm' && c[2] == u'p')
            return U'&';
        break;
    case 4:
        if (c[0] == u'a' && c[1] == u'p' && c[2] == u'o' && c[3] == u's')
            return U'\'';
        if (c[0] == u'q' && c[1] == u'u' && c[2] == u'o' && c[3] == u't')
            return U'"';
        break;
    }
    if (name.size() >= 2 && name[0] == u'#') {
        if (name[1] == u'x')
            return parseNumber(name.mid(2), 16);
        return parseNumber(name.mid(1), 10);
    }
    return std::nullopt;
}

QString XmlTreeReader::decodeText(QStringView raw)
{
    bool cut = false;
    return decodeRaw<false>(raw, raw.size(), cut);
}

QString XmlTreeReader::decodeAttribute(QStringView raw)
{
    bool cut = false;
    return decodeRaw<true>(raw, raw.size(), cut);
}

// A namespace declaration in scope.
struct Binding {
    QStringView prefix; // "" for the default namespace
    const QString* uri;
    bool operator==(const Binding& other) const
    {
        return prefix.utf16() == other.prefix.utf16() && prefix.size() == other.prefix.size() && uri == other.uri;
    }
};

// What the read of a large part keeps in its arena for building, later, the
// children it left unbuilt: its names (so that nodes built later share
// them), how it cut texts, and the namespaces in scope of each such element.
struct DeferredState final : XArena::Deferred {
    DeferredState(XArena* arena, const QString& entry, const FormatLimits& readLimits, int64_t deferFrom)
        : names(arena), entryName(entry), limits(readLimits), deferLength(deferFrom)
    {
    }
    NameTable names;
    QString entryName;
    FormatLimits limits;
    int64_t deferLength;
    std::deque<std::vector<Binding>> scopes; // stable addresses
};

// One read of one part. Builds each element when its start tag is read and
// fills in its end when the end tag comes, so children go straight into their
// parent's list. Nodes, lists and the strings nodes point at all come from the
// part's arena; values with nothing to decode stay views of the text.
template <class Unit>
class XmlTreeBuilder {
public:
    XmlTreeBuilder(const XSource& text, const QString& entryName, const FormatLimits& limits, XmlReadReport& report,
                   int64_t openings, size_t deferDepth, int64_t deferLength)
        : m_text(text),
          m_p(unitsOf(text)),
          m_n(text.size()),
          m_entry(entryName),
          m_limits(limits),
          m_openings(openings),
          m_textLimit(qsizetype(std::max<int64_t>(limits.maxXmlTextLength, 0))),
          m_report(report),
          m_arena{XArena::create(), &m_credit},
          m_ownState(std::make_unique<DeferredState>(m_arena.arena, entryName, limits, deferLength)),
          m_state(m_ownState.get()),
          m_names(m_state->names),
          m_deferDepth(deferDepth)
    {
        m_arena->text = text;
        m_arena->followRead(&m_pos, m_n);
    }

    XDocumentPtr run()
    {
        if (exceedsStartTags(m_p, m_n, m_limits.maxXmlElements, m_openings))
            fail(PackageProblem::xmlTooManyElements);
        parse();
        if (!m_stack.empty() || !m_rootSeen)
            fail();
        XDocumentPtr document = make<XDocument>(std::move(m_documentChildren));
        if (!m_ownState->scopes.empty())
            m_arena->deferred = std::move(m_ownState);
        m_report.treeBytes = m_arena->blockBytes();
        m_report.treeUsedBytes = m_arena->usedBytes();
        return document;
    }

    // Builds the children of an element that a read left unbuilt, from the
    // part text, as the read would have built them (the text was checked
    // then, so nothing here fails).
    static void expand(XElement& element)
    {
        XArena* arena = element.arena();
        auto& state = static_cast<DeferredState&>(*arena->deferred);
        const auto* scope = reinterpret_cast<const std::vector<Binding>*>(element.m_kids.m_data);
        XmlReadReport report;
        arena->retain(); // the builder's own reference, given back when it ends
        XmlTreeBuilder builder(element, state, report, element.arena()->text.lastEndTag(qsizetype(element.end()) - 1));
        builder.m_bindings = *scope;
        builder.m_pos = element.startTagEnd();
        builder.m_rootSeen = true;
        builder.m_stack.push_back({&element, 0, element.m_name});
        builder.m_childScratch.emplace_back();
        builder.parse();
        if (builder.m_stack.size() != 1)
            throw std::logic_error("XML element built from its source does not close");
        auto& kids = builder.m_childScratch[0];
        auto& list = element.m_kids;
        list.m_data = nullptr; // held the scope
        list.reserve(arena, kids.size());
        for (XNode* kid : kids)
            new (list.m_data + list.m_size++) XNodePtr(XNodePtr::Adopt(), kid);
        kids.clear();
        element.m_deferred = false;
    }

    // Builds the attributes of an element that a read left unbuilt, from its
    // start tag, as the read would have built them (checked then too).
    static void attributes(XElement& element)
    {
        XArena* arena = element.arena();
        auto& state = static_cast<DeferredState&>(*arena->deferred);
        const auto* scope = reinterpret_cast<const std::vector<Binding>*>(element.m_attributes.m_data);
        XmlReadReport report;
        arena->retain(); // the builder's own reference, given back when it ends
        XmlTreeBuilder builder(element, state, report, qsizetype(element.startTagEnd()));
        builder.m_bindings = *scope;
        const qsizetype nameEnd = qsizetype(element.nameEnd());
        bool selfClosing = false;
        builder.scanAttributes(builder.intern(qsizetype(element.start()) + 1, nameEnd), nameEnd, selfClosing);
        builder.resolveAttributes(builder.m_attrScratch);
        element.m_attributes.m_data = nullptr; // held the scope
        element.m_attributesDeferred = false;
        builder.fillAttributes(element, builder.m_attrScratch);
    }

private:
    // For expand() and attributes(): what element holds up to end, read into
    // its arena.
    XmlTreeBuilder(XElement& element, DeferredState& state, XmlReadReport& report, qsizetype end)
        : m_text(element.arena()->text),
          m_p(unitsOf(m_text)),
          m_n(end),
          m_entry(state.entryName),
          m_limits(state.limits),
          m_openings(-1),
          m_textLimit(qsizetype(std::max<int64_t>(state.limits.maxXmlTextLength, 0))),
          m_report(report),
          m_arena{element.arena(), &m_credit},
          m_state(&state),
          m_names(state.names),
          // An element as long as a large part (a page holding half a million
          // shapes) builds its children with theirs unbuilt in turn.
          m_deferDepth(int64_t(element.end()) - int64_t(element.start()) >= state.deferLength ? 1 : SIZE_MAX)
    {
    }

    // The unit at i, a character kept aside included.
    char16_t unit(qsizetype i) const { return unitAt(m_p, i, m_text.wider.get()); }
    // A zero byte of a Latin-1 text standing for a character kept aside: its
    // unit, else 0.
    char16_t widerAt(qsizetype i) const
    {
        if constexpr (sizeof(Unit) == 1) {
            if (m_p[i] != 0 || !m_text.wider)
                return 0;
            // The read goes forward: most often in the run of the last one.
            return m_text.wider->at(int64_t(i), m_widerNext);
        } else {
            return 0;
        }
    }
    qsizetype nameEndFrom(qsizetype i, qsizetype n) const { return scanName(m_p, i, n, m_text.wider.get()); }
    // Whether the n units at i are those of y.
    bool unitsAre(qsizetype i, const char16_t* y, qsizetype n) const
    {
        if constexpr (sizeof(Unit) == 2) {
            return sameUnits(m_p + i, y, n);
        } else {
            for (qsizetype k = 0; k < n; ++k)
                if (unit(i + k) != y[k])
                    return false;
            return true;
        }
    }

    static const Unit* unitsOf(const XSource& text)
    {
        if constexpr (sizeof(Unit) == 1)
            return reinterpret_cast<const Unit*>(text.narrow.constData());
        else
            return reinterpret_cast<const Unit*>(text.wide.utf16());
    }

    // The text [from, to) as UTF-16: a view of the part's own text, or for a
    // Latin-1 one a copy in scratch (valid until the next call).
    QStringView wide(qsizetype from, qsizetype to) const
    {
        if constexpr (sizeof(Unit) == 2) {
            return QStringView(m_p + from, to - from);
        } else {
            m_wideScratch.clear();
            m_text.appendTo(m_wideScratch, from, to);
            return m_wideScratch;
        }
    }

    void parse()
    {
        while (m_pos < m_n) {
            if (m_p[m_pos] != u'<') {
                readText();
                continue;
            }
            const char16_t next = m_pos + 1 < m_n ? m_p[m_pos + 1] : u'\0';
            if (next == u'/')
                readEndTag();
            else if (next == u'?')
                readProcessing();
            else if (next == u'!')
                readBang();
            else
                readStartTag();
        }
    }

    struct Open {
        XElement* element; // null for one left unbuilt
        size_t bindingsMark;
        const QString* name;
    };
    struct RawAttribute {
        const QString* name; // interned
        const QString* uri;  // its namespace
        int32_t colon;       // in name, or -1
        qsizetype start;
        qsizetype valueStart;
        qsizetype valueEnd;
        char16_t quote;
        bool plain;       // nothing to decode
        bool declaration; // xmlns or xmlns:p
    };
    // Nodes are counted into the arena in batches rather than one by one.
    static constexpr int64_t kNodeCredit = 4096;

    [[noreturn]] void fail(PackageProblem problem = PackageProblem::xmlMalformed) const
    {
        m_report.treeBytes = m_arena->blockBytes();
        m_report.treeUsedBytes = m_arena->usedBytes();
        throw PackageRejected(problem, m_entry);
    }

    // The index after the reference whose "&" stands at i: one of the five
    // predefined entities or a character reference to a character XML allows.
    // Anything else, a bare "&" included, is refused: no DTD declares more.
    qsizetype skipReference(qsizetype i) const
    {
        const qsizetype end = std::min(m_n, i + kMaxReference + 1);
        qsizetype semi = i + 1;
        while (semi < end && m_p[semi] != u';')
            ++semi;
        if (semi >= end || semi == i + 1 || !XmlTreeReader::entity(wide(i + 1, semi)))
            fail();
        return semi + 1;
    }

    // Comments, CDATA sections, processing instructions and the document type
    // hold any character but the controls and non-characters XML forbids.
    void checkControls(qsizetype from, qsizetype to) const
    {
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = m_p[i];
            if ((isForbiddenControl(c) && !widerAt(i)) || isNonCharacter(c) || isNonCharacter(widerAt(i)))
                fail();
        }
    }

    // The value a node keeps of raw: a view of it when there is nothing to
    // decode, cut to the text limit either way. A cut goes into the report.
    template <bool Attribute>
    QStringView keptValue(qsizetype from, qsizetype to, bool plain)
    {
        const qsizetype limit = m_textLimit;
        if constexpr (sizeof(Unit) == 1) {
            // Nothing of a Latin-1 text is UTF-16 to point into: the value is
            // widened into the arena, with no string of its own.
            if (plain)
                return widenedValue(from, to, limit);
        }
        const QStringView raw = wide(from, to);
        if (plain && raw.size() <= limit)
            return raw;
        bool cut = false;
        QStringView value;
        if (plain) {
            value = raw.left(cutLength(raw, limit));
            cut = true;
        } else {
            value = m_arena->keep(decodeRaw<Attribute>(raw, limit, cut));
        }
        m_report.textCut = m_report.textCut || cut;
        return value;
    }

    // The units [from, to) of a Latin-1 text as UTF-16 in the arena, cut to
    // limit (never inside a pair) as keptValue() cuts, the cut reported.
    QStringView widenedValue(qsizetype from, qsizetype to, qsizetype limit)
    {
        qsizetype n = to - from;
        if (n > limit) {
            n = std::max<qsizetype>(limit, 0);
            if (n > 0 && QChar::isHighSurrogate(unit(from + n - 1)))
                --n;
            m_report.textCut = true;
        }
        auto* d = static_cast<char16_t*>(m_arena->allocate(size_t(std::max<qsizetype>(n, 1)) * 2, alignof(char16_t)));
        for (qsizetype k = 0; k < n; ++k)
            d[k] = m_p[from + k];
        if (const XWideUnits* wider = m_text.wider.get())
            wider->copyInto(d, int64_t(from), int64_t(from + n));
        return QStringView(d, n);
    }

    // For a value no node keeps (inside an element whose children are left
    // unbuilt): only whether keeping it would cut it, reported the same way.
    template <bool Attribute>
    void noteCut(qsizetype from, qsizetype to, bool plain)
    {
        // Decoding never lengthens: a value within the limit as written is
        // within it decoded.
        if (to - from <= m_textLimit)
            return;
        bool cut = true;
        if (!plain)
            (void)decodeRaw<Attribute>(wide(from, to), m_textLimit, cut);
        m_report.textCut = m_report.textCut || cut;
    }

    // Whether nodes are made at the current depth: not inside an element
    // whose children are left for later.
    [[nodiscard]] bool building() const { return m_stack.size() <= m_deferDepth; }

    // The namespaces in scope now, kept once for every run of elements that
    // share them.
    const std::vector<Binding>* keptScope()
    {
        auto& scopes = m_state->scopes;
        if (scopes.empty() || scopes.back() != m_bindings)
            scopes.push_back(m_bindings);
        return &scopes.back();
    }

    bool at(qsizetype i, std::string_view s) const { return unitsAt(m_p, m_n, i, s); }

    qsizetype skipSpace(qsizetype i) const
    {
        while (i < m_n && isSpace(m_p[i]))
            ++i;
        return i;
    }

    qsizetype find(std::string_view s, qsizetype from) const { return findUnits(m_p, m_n, s, from); }

    // Shares one QString per distinct name of the part.
    NameInfo* intern(qsizetype from, qsizetype to)
    {
        if constexpr (sizeof(Unit) == 2) {
            return m_names.intern(m_p + from, to - from);
        } else {
            const QStringView name = wide(from, to);
            return m_names.intern(name.utf16(), name.size());
        }
    }

    // Whether the name at i is exactly this one: its text, and after it a
    // character that cannot go on with a name.
    bool nameAt(const NameInfo* name, qsizetype i) const
    {
        if (!name || i + name->size >= m_n)
            return false;
        const char16_t after = m_p[i + name->size];
        // (a zero byte of a Latin-1 text may stand for a name character)
        if (after >= 0x80 || kAsciiName[after] || (sizeof(Unit) == 1 && after == 0))
            return false;
        return sameUnits(m_p + i, name->units, name->size);
    }

    // The URI bound to prefix by the nearest declaration; "" for no prefix
    // outside a default namespace. A prefix bound nowhere fails the read.
    const QString* resolve(QStringView prefix) const
    {
        if (prefix.size() == 3 && prefix == u"xml")
            return &kXmlNamespace;
        for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
            if (sameText(it->prefix, prefix))
                return it->uri;
        if (!prefix.isEmpty())
            fail();
        return &detail::kNoText;
    }

    // What XML namespaces forbid a declaration: un-declaring a prefix
    // (only the default namespace may be), binding "xmlns", binding "xml"
    // to another namespace or its namespace (or that of xmlns) to another
    // prefix.
    void checkBinding(QStringView prefix, QStringView uri) const
    {
        const bool xmlPrefix = prefix == u"xml";
        if (prefix == u"xmlns" || xmlPrefix != (uri == kXmlNamespace) || uri == kXmlnsNamespace
            || (!prefix.isEmpty() && uri.isEmpty()))
            fail();
    }

    // A node in the arena, counted there.
    template <class T, class... Args>
    XPtr<T> make(Args&&... args)
    {
        if (m_credit == 0) {
            m_arena->retain(kNodeCredit);
            m_credit = kNodeCredit;
        }
        void* memory = m_arena->allocate(sizeof(T), alignof(T));
        T* node = new (memory) T(XSourceKey(), m_arena.arena, std::forward<Args>(args)...);
        --m_credit;
        return XPtr<T>(node);
    }

    // Children are collected per level and stored in their parent, at its
    // exact size, when its end tag comes.
    void add(XNodePtr node)
    {
        if (m_stack.empty()) {
            m_documentChildren.push_back(std::move(node));
            return;
        }
        node->m_parent = m_stack.back().element;
        m_childScratch[m_stack.size() - 1].push_back(node.detach());
    }

    void readText()
    {
        // White space first (all of it, often); past it, only "<", "&", ">"
        // and carriage returns matter.
        bool plain = true;
        qsizetype lt = m_pos;
        while (lt < m_n && isSpace(m_p[lt])) {
            plain = plain && m_p[lt] != u'\r';
            ++lt;
        }
        const bool blank = lt >= m_n || m_p[lt] == u'<';
        while (true) {
            lt = scanText(m_p, lt, m_n);
            if (lt >= m_n || m_p[lt] == u'<')
                break;
            const char16_t c = m_p[lt];
            if (const char16_t kept = widerAt(lt)) {
                if (isNonCharacter(kept))
                    fail();
                ++lt;
                continue;
            }
            if (c == u'>') {
                // Character data never holds "]]>", the end of a CDATA section.
                if (lt - m_pos >= 2 && m_p[lt - 1] == u']' && m_p[lt - 2] == u']')
                    fail();
                ++lt;
                continue;
            }
            plain = false;
            if (c == u'&')
                lt = skipReference(lt);
            else if (c == u'\r')
                ++lt;
            else
                fail();
        }
        if (m_stack.empty() && !blank)
            fail();
        if (building())
            add(make<XText>(m_pos, lt, keptValue<false>(m_pos, lt, plain)));
        else
            noteCut<false>(m_pos, lt, plain);
        m_pos = lt;
    }

    void readBang()
    {
        if (at(m_pos, "<!--")) {
            const qsizetype close = find("-->", m_pos + 4);
            if (close < 0)
                fail();
            checkControls(m_pos + 4, close);
            if (building())
                add(make<XComment>(m_pos, close + 3));
            m_pos = close + 3;
        } else if (at(m_pos, "<![CDATA[")) {
            if (m_stack.empty())
                fail();
            const qsizetype close = find("]]>", m_pos + 9);
            if (close < 0)
                fail();
            checkControls(m_pos + 9, close);
            if (building())
                add(make<XText>(m_pos, close + 3, keptValue<false>(m_pos + 9, close, true)));
            else
                noteCut<false>(m_pos + 9, close, true);
            m_pos = close + 3;
        } else if (at(m_pos, "<!DOCTYPE")) {
            readDoctype();
        } else {
            fail();
        }
    }

    void readDoctype()
    {
        qsizetype i = m_pos + 9;
        if (i >= m_n || !isSpace(m_p[i]))
            fail();
        i = skipSpace(i);
        const qsizetype nameEnd = nameEndFrom(i, m_n);
        if (nameEnd == i)
            fail();
        i = nameEnd;
        // Optional external id (keywords and quoted literals), then ">" or an
        // internal subset, which is refused unread.
        while (true) {
            i = skipSpace(i);
            if (i >= m_n)
                fail();
            const char16_t c = m_p[i];
            if (c == u'[')
                fail(PackageProblem::xmlDoctype);
            if (c == u'>')
                break;
            if (c == u'"' || c == u'\'') {
                qsizetype close = i + 1;
                while (close < m_n && m_p[close] != c)
                    ++close;
                if (close >= m_n)
                    fail();
                i = close + 1;
                continue;
            }
            const qsizetype wordEnd = nameEndFrom(i, m_n);
            if (wordEnd == i)
                fail();
            i = wordEnd;
        }
        if (m_rootSeen || !m_stack.empty())
            fail();
        checkControls(m_pos, i);
        m_report.doctypeSeen = true;
        add(make<XDoctype>(m_pos, i + 1));
        m_pos = i + 1;
    }

    void readProcessing()
    {
        const qsizetype targetStart = m_pos + 2;
        const qsizetype targetEnd = nameEndFrom(targetStart, m_n);
        if (targetEnd == targetStart)
            fail();
        qsizetype close;
        if (at(targetEnd, "?>")) {
            close = targetEnd;
        } else {
            if (targetEnd >= m_n || !isSpace(m_p[targetEnd]))
                fail();
            close = find("?>", targetEnd);
            if (close < 0)
                fail();
        }
        checkControls(targetEnd, close);
        const qsizetype end = close + 2;
        if (targetEnd - targetStart == 3 && at(targetStart, "xml")) {
            if (m_pos != 0)
                fail();
            checkDeclaration(targetEnd, close);
            add(make<XDeclaration>(m_pos, end));
        } else if (building()) {
            add(make<XProcessing>(m_pos, end));
        }
        m_pos = end;
    }

    // The declaration holds name="value" pairs only. Besides well-formedness
    // this keeps the encoding found in it (by pattern, over the bytes) the
    // same once the part is edited: an unclosed quote could otherwise reach
    // into the content and catch a quote that an edit put there.
    void checkDeclaration(qsizetype i, qsizetype close)
    {
        while (true) {
            const qsizetype j = skipSpace(i);
            if (j == close)
                return;
            if (j == i)
                fail();
            const qsizetype nameEnd = nameEndFrom(j, close);
            if (nameEnd == j)
                fail();
            qsizetype k = skipSpace(nameEnd);
            if (k >= close || m_p[k] != u'=')
                fail();
            k = skipSpace(k + 1);
            if (k >= close || (m_p[k] != u'"' && m_p[k] != u'\''))
                fail();
            const char16_t quote = m_p[k];
            qsizetype v = k + 1;
            while (v < close && m_p[v] != quote)
                ++v;
            if (v >= close)
                fail();
            i = v + 1;
        }
    }

    void readEndTag()
    {
        if (m_stack.empty())
            fail();
        // The end tag must repeat the open element's name, and white space or
        // ">" must follow it: no need to scan it as a name of its own.
        const Open open = m_stack.back();
        const QString& name = *open.name;
        const qsizetype nameStart = m_pos + 2;
        const qsizetype nameEnd = nameStart + name.size();
        if (nameEnd > m_n || !unitsAre(nameStart, reinterpret_cast<const char16_t*>(name.utf16()), name.size()))
            fail();
        const qsizetype close = skipSpace(nameEnd);
        if (close >= m_n || m_p[close] != u'>')
            fail();
        if (open.element && !open.element->m_deferred) {
            auto& kids = m_childScratch[m_stack.size() - 1];
            auto& list = open.element->m_kids;
            list.reserve(m_arena.arena, kids.size());
            for (XNode* kid : kids)
                new (list.m_data + list.m_size++) XNodePtr(XNodePtr::Adopt(), kid);
            kids.clear();
        }
        m_stack.pop_back();
        m_bindings.resize(open.bindingsMark);
        if (open.element)
            open.element->m_end = close + 1;
        m_pos = close + 1;
    }

    void readStartTag()
    {
        if (++m_elementCount > m_limits.maxXmlElements)
            fail(PackageProblem::xmlTooManyElements);
        if (int64_t(m_stack.size()) + 1 > m_limits.maxXmlDepth)
            fail(PackageProblem::xmlTooDeep);
        if (m_stack.empty()) {
            if (m_rootSeen)
                fail();
            m_rootSeen = true;
        }

        const qsizetype start = m_pos;
        NameInfo* name = nullptr;
        if (m_lastStart) {
            NameInfo** next = m_lastStart->nextStart;
            if (nameAt(next[0], start + 1)) {
                name = next[0];
            } else if (nameAt(next[1], start + 1)) {
                name = next[1];
                std::swap(next[0], next[1]);
            }
        }
        qsizetype nameEnd;
        if (name) {
            nameEnd = start + 1 + name->size;
        } else {
            nameEnd = nameEndFrom(start + 1, m_n);
            if (nameEnd == start + 1 || nameEnd >= m_n)
                fail();
            name = intern(start + 1, nameEnd);
            // Names matched where they stand passed this when first read.
            if (!name->qualified)
                fail();
            if (m_lastStart) {
                m_lastStart->nextStart[1] = m_lastStart->nextStart[0];
                m_lastStart->nextStart[0] = name;
            }
        }
        m_lastStart = name;
        {
            const char16_t c = m_p[nameEnd];
            if (!isSpace(c) && c != u'/' && c != u'>')
                fail();
        }

        // Attributes are first taken as spans, then built once in place.
        std::vector<RawAttribute>& found = m_attrScratch;
        bool selfClosing = false;
        const qsizetype tagEnd = scanAttributes(name, nameEnd, selfClosing);
        bool declares = false;
        bool prefixed = false;
        for (const auto& a : found) {
            declares = declares || a.declaration;
            prefixed = prefixed || (!a.declaration && a.colon >= 0);
        }
        // Offsets within a tag are kept in 32 bits.
        if (tagEnd - start > qsizetype(UINT32_MAX))
            fail();
        checkNamesDistinct(found);

        const size_t mark = m_bindings.size();
        if (declares) {
            for (const auto& a : found) {
                if (!a.declaration)
                    continue;
                const QStringView prefix = a.name->size() == 5 ? QStringView() : QStringView(*a.name).mid(6);
                const QStringView value = valueOf(a);
                checkBinding(prefix, value);
                const QString* uri = value.isEmpty() ? &detail::kNoText : m_names.intern(value.utf16(), value.size())->text;
                m_bindings.push_back({prefix, uri});
            }
        }

        const qsizetype colon = name->colon;
        const QString* ns = resolve(colon < 0 ? QStringView() : QStringView(name->units, colon));
        resolveAttributes(found);
        if (prefixed)
            checkExpandedNamesDistinct(found);

        if (!building()) {
            for (const auto& r : found)
                noteCut<true>(r.valueStart, r.valueEnd, r.plain);
            if (selfClosing)
                m_bindings.resize(mark);
            else
                m_stack.push_back({nullptr, mark, name->text});
            m_pos = tagEnd;
            return;
        }

        auto element = make<XElement>(start, name->text, ns);
        XElement* raw = element.get();
        if (m_stack.size() == m_deferDepth && !declares && !found.empty()) {
            // Like its children, its attributes are built when first asked
            // for (of half a million shapes a reader looks at a few thousand).
            // A tag declaring namespaces is built at once: they decide its
            // own name and the scope of what it holds.
            for (const auto& r : found)
                noteCut<true>(r.valueStart, r.valueEnd, r.plain);
            raw->m_attributesDeferred = true;
            raw->m_attributes.m_data =
                reinterpret_cast<XAttribute*>(const_cast<std::vector<Binding>*>(keptScope()));
        } else {
            fillAttributes(*raw, found);
        }

        raw->m_nameEndDelta = uint32_t(nameEnd - start);
        raw->m_startTagSize = uint32_t(tagEnd - start);
        raw->m_selfClosing = selfClosing;
        if (selfClosing) {
            raw->m_end = tagEnd;
            m_bindings.resize(mark);
        } else if (m_stack.size() == m_deferDepth) {
            // Its children are built when first asked for, in the namespaces
            // in scope here; until then the list's memory holds those.
            raw->m_deferred = true;
            raw->m_kids.m_data = reinterpret_cast<XNodePtr*>(const_cast<std::vector<Binding>*>(keptScope()));
        }
        add(std::move(element));
        if (!selfClosing) {
            m_stack.push_back({raw, mark, name->text});
            if (m_childScratch.size() < m_stack.size())
                m_childScratch.emplace_back();
        }
        m_pos = tagEnd;
    }

    // The namespace of each attribute, in the bindings now in scope.
    void resolveAttributes(std::vector<RawAttribute>& found) const
    {
        for (auto& r : found) {
            if (r.declaration)
                r.uri = &kXmlnsNamespace;
            else if (r.colon > 0)
                r.uri = resolve(QStringView(*r.name).left(r.colon));
        }
    }

    void fillAttributes(XElement& element, const std::vector<RawAttribute>& found)
    {
        auto& attrs = element.m_attributes;
        attrs.reserve(m_arena.arena, found.size());
        for (const auto& r : found) {
            XAttribute& a = attrs.emplace_back(m_arena.arena);
            a.m_name = r.name;
            a.m_namespaceUri = r.uri;
            a.m_quote = r.quote;
            a.m_start = r.start;
            a.m_valueStartDelta = uint32_t(r.valueStart - r.start);
            a.m_valueSizeInSource = uint32_t(r.valueEnd - r.valueStart);
            a.setValue(valueOf(r));
        }
    }

    // The attributes of the start tag whose name ends at nameEnd, as spans
    // into m_attrScratch; gives the end of the tag.
    qsizetype scanAttributes(NameInfo* name, qsizetype nameEnd, bool& selfClosing)
    {
        std::vector<RawAttribute>& found = m_attrScratch;
        found.clear();
        qsizetype h = nameEnd;
        while (true) {
            const qsizetype j = skipSpace(h);
            if (j >= m_n)
                fail();
            const char16_t c = m_p[j];
            if (c == u'>') {
                return j + 1;
            }
            if (c == u'/') {
                if (j + 1 >= m_n || m_p[j + 1] != u'>')
                    fail();
                selfClosing = true;
                return j + 2;
            }
            if (j == h)
                fail();
            const size_t place = found.size();
            NameInfo* attrName = place < NameInfo::kPlaces ? name->attributes[place] : nullptr;
            qsizetype attrNameEnd;
            if (nameAt(attrName, j)) {
                attrNameEnd = j + attrName->size;
            } else {
                attrNameEnd = nameEndFrom(j, m_n);
                if (attrNameEnd == j)
                    fail();
                attrName = intern(j, attrNameEnd);
                if (!attrName->qualified)
                    fail();
                if (place < NameInfo::kPlaces)
                    name->attributes[place] = attrName;
            }
            qsizetype k = skipSpace(attrNameEnd);
            if (k >= m_n || m_p[k] != u'=')
                fail();
            k = skipSpace(k + 1);
            if (k >= m_n || (m_p[k] != u'"' && m_p[k] != u'\''))
                fail();
            const char16_t quote = m_p[k];
            const qsizetype valueStart = k + 1;
            qsizetype valueEnd = valueStart;
            bool plain = true;
            while (true) {
                valueEnd = scanValue(m_p, valueEnd, m_n, quote);
                if (valueEnd >= m_n)
                    fail();
                const char16_t v = m_p[valueEnd];
                if (v == quote)
                    break;
                if (const char16_t kept = widerAt(valueEnd)) {
                    if (isNonCharacter(kept))
                        fail();
                    ++valueEnd;
                    continue;
                }
                if (v == u'<' || isForbiddenControl(v) || isNonCharacter(v))
                    fail();
                plain = false;
                valueEnd = v == u'&' ? skipReference(valueEnd) : valueEnd + 1;
            }

            RawAttribute& a = found.emplace_back();
            a.name = attrName->text;
            a.uri = &detail::kNoText;
            a.colon = attrName->colon;
            a.quote = quote;
            a.start = h;
            a.valueStart = valueStart;
            a.valueEnd = valueEnd;
            a.plain = plain;
            a.declaration = attrName->declaration;
            h = valueEnd + 1;
        }
    }

    // The decoded value: a view of the text when there is nothing to decode,
    // else of a decoded copy kept by the arena.
    QStringView valueOf(const RawAttribute& a)
    {
        return keptValue<true>(a.valueStart, a.valueEnd, a.plain);
    }

    // Two attributes with the same qualified name: names are interned, so
    // equal names are the same string.
    void checkNamesDistinct(const std::vector<RawAttribute>& attrs)
    {
        if (attrs.size() < 2)
            return;
        if (attrs.size() <= 16) {
            for (size_t i = 0; i < attrs.size(); ++i)
                for (size_t k = i + 1; k < attrs.size(); ++k)
                    if (attrs[i].name == attrs[k].name)
                        fail();
            return;
        }
        std::unordered_set<const QString*> seen;
        for (const auto& a : attrs)
            if (!seen.insert(a.name).second)
                fail();
    }

    // Two attributes, declarations aside, with the same namespace and local
    // name. Every element of a part comes through here: no allocation and no
    // second search for the colon for the usual handful of attributes.
    void checkExpandedNamesDistinct(const std::vector<RawAttribute>& found)
    {
        const auto local = [&found](size_t i) { return QStringView(*found[i].name).mid(found[i].colon + 1); };
        const auto same = [&](size_t i, size_t k) {
            return !found[k].declaration && local(i) == local(k) && *found[i].uri == *found[k].uri;
        };
        // Shapes and their styles carry a few dozen attributes: pairs compared
        // directly still cost less than hashing every name.
        if (found.size() <= 48) {
            for (size_t i = 0; i < found.size(); ++i) {
                if (found[i].declaration)
                    continue;
                for (size_t k = i + 1; k < found.size(); ++k)
                    if (same(i, k))
                        fail();
            }
            return;
        }
        std::unordered_set<std::u16string> seen;
        for (size_t i = 0; i < found.size(); ++i) {
            if (found[i].declaration)
                continue;
            const QString key = *found[i].uri + QChar(0) + local(i).toString();
            if (!seen.emplace(reinterpret_cast<const char16_t*>(key.utf16()), size_t(key.size())).second)
                fail();
        }
    }

    const XSource& m_text;
    const Unit* m_p;
    const qsizetype m_n;
    const QString& m_entry;
    const FormatLimits& m_limits;
    const int64_t m_openings;
    const qsizetype m_textLimit;
    XmlReadReport& m_report;

    qsizetype m_pos = 0;
    int64_t m_elementCount = 0;
    bool m_rootSeen = false;
    // The builder's own reference and the node credit not yet used, given
    // back when the read ends either way.
    int64_t m_credit = 0;
    struct ArenaRef {
        XArena* arena;
        int64_t* credit;
        ~ArenaRef()
        {
            arena->followRead(nullptr, 0);
            arena->release(*credit + 1);
        }
        XArena* operator->() const { return arena; }
    } m_arena;
    std::unique_ptr<DeferredState> m_ownState; // a read's own, handed to the arena when it defers
    DeferredState* m_state;
    NameTable& m_names;
    // Elements this deep (the root at 0) are read without building their
    // children; SIZE_MAX builds everything at once.
    const size_t m_deferDepth;
    NameInfo* m_lastStart = nullptr; // the name of the latest start tag
    std::vector<XNodePtr> m_documentChildren;
    std::vector<Open> m_stack;
    std::vector<Binding> m_bindings;
    // By depth: each node holds one count for its place here until its
    // parent's end tag hands it on (or the read fails).
    struct ChildScratch : std::vector<std::vector<XNode*>> {
        ~ChildScratch()
        {
            for (auto& level : *this)
                for (XNode* node : level)
                    XNodePtr(XNodePtr::Adopt(), node);
        }
    } m_childScratch;
    std::vector<RawAttribute> m_attrScratch;
    mutable QString m_wideScratch; // see wide()
    mutable size_t m_widerNext = 0; // see widerAt()
};

XDocumentPtr XmlTreeReader::read(const XSource& text, const QString& entryName, const FormatLimits& limits,
                                 XmlReadReport& report, int64_t openings, int64_t deferLength)
{
    const size_t deferDepth = text.size() >= deferLength ? size_t(kDeferDepth) : SIZE_MAX;
    if (text.isNarrow)
        return XmlTreeBuilder<Narrow>(text, entryName, limits, report, openings, deferDepth, deferLength).run();
    return XmlTreeBuilder<char16_t>(text, entryName, limits, report, openings, deferDepth, deferLength).run();
}

XDocumentPtr XmlTreeReader::read(const QString& text, const QString& entryName, const FormatLimits& limits,
                                 XmlReadReport& report, int64_t openings, int64_t deferLength)
{
    return read(XSource(text), entryName, limits, report, openings, deferLength);
}

void XElement::buildAttributes() const
{
    auto& element = const_cast<XElement&>(*this);
    if (arena()->text.isNarrow)
        XmlTreeBuilder<Narrow>::attributes(element);
    else
        XmlTreeBuilder<char16_t>::attributes(element);
}

void XParent::buildDeferred() const
{
    auto& element = static_cast<XElement&>(const_cast<XParent&>(*this));
    if (arena()->text.isNarrow)
        XmlTreeBuilder<Narrow>::expand(element);
    else
        XmlTreeBuilder<char16_t>::expand(element);
}

bool XmlTreeReader::isQualifiedName(QStringView name)
{
    const auto isPlainName = [](QStringView part) {
        if (part.isEmpty() || part.contains(u':'))
            return false;
        const auto* p = reinterpret_cast<const char16_t*>(part.utf16());
        return scanName(p, 0, part.size()) == part.size();
    };
    const qsizetype colon = name.indexOf(u':');
    if (colon < 0)
        return isPlainName(name);
    return isPlainName(name.first(colon)) && isPlainName(name.sliced(colon + 1));
}

} // namespace pellavo::formats
