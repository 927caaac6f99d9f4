#include "render/decode/png_direct.h"

#include "render/canvas/pixel_images.h"

#include <libdeflate.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pellavo::render {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// libpng refuses wider or taller pictures unless told otherwise.
constexpr uint32_t kMaxSide = 1000000;
constexpr qsizetype kMaxTextChunk = qsizetype(1) << 20;
constexpr int kMaxTexts = 64;

enum ColourType : uint8_t { grey = 0, rgb = 2, palette = 3, greyAlpha = 4, rgba = 6 };

uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool isType(const uint8_t* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

// Ancillary chunks libpng reads and Qt's reader may act on (colour spaces, offsets,
// compressed or international text, backgrounds, histograms, animation): their
// pictures go to the reader. Unknown ancillary chunks libpng skips, as here.
bool isKnownAncillary(const uint8_t* type)
{
    static constexpr const char* kKnown[] = {"bKGD", "gAMA", "hIST", "iCCP", "iTXt", "oFFs", "pCAL", "sCAL",
                                             "sPLT", "sRGB", "zTXt", "eXIf", "cICP", "mDCV", "cLLI", "mDCv",
                                             "cLLi", "acTL", "fcTL", "fdAT", "vpAg"};
    return std::any_of(std::begin(kKnown), std::end(kKnown), [type](const char* k) { return isType(type, k); });
}

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t colour = 0;
    int channels = 0;
};

struct Parsed {
    Header header;
    std::vector<std::pair<const uint8_t*, uint32_t>> idat;
    const uint8_t* plte = nullptr;
    int paletteSize = 0;
    const uint8_t* trns = nullptr;
    uint32_t trnsSize = 0;
    uint32_t dpmX = 0, dpmY = 0;
    std::vector<std::pair<QString, QString>> texts;
};

int channelsOf(uint8_t colour)
{
    switch (colour) {
    case grey: return 1;
    case rgb: return 3;
    case palette: return 1;
    case greyAlpha: return 2;
    case rgba: return 4;
    default: return 0;
    }
}

// The header's fields (width, height, depth at 8, colour type at 9,
// compression, filtering, interlace at 10-12) when the bytes begin with the
// signature and a header chunk of its length; null otherwise.
const uint8_t* headerFields(const uint8_t* data, qsizetype size)
{
    if (size < 33 || std::memcmp(data, kSignature, 8) != 0 || be32(data + 8) != 13 || !isType(data + 12, "IHDR"))
        return nullptr;
    return data + 16;
}

std::optional<Header> readHeader(const uint8_t* data, qsizetype size)
{
    const uint8_t* h = headerFields(data, size);
    if (!h)
        return std::nullopt;
    Header header{be32(h), be32(h + 4), h[9], channelsOf(h[9])};
    // Depth 8, compression 0, filtering 0, no interlace.
    if (h[8] != 8 || h[10] != 0 || h[11] != 0 || h[12] != 0 || header.channels == 0)
        return std::nullopt;
    if (header.width == 0 || header.height == 0 || header.width > kMaxSide || header.height > kMaxSide)
        return std::nullopt;
    return header;
}

std::optional<Parsed> parse(const uint8_t* data, qsizetype size)
{
    const auto header = readHeader(data, size);
    if (!header)
        return std::nullopt;
    Parsed out;
    out.header = *header;
    bool seenPhys = false, seenIdat = false, idatEnded = false, seenEnd = false;
    for (qsizetype at = 8; at + 12 <= size;) {
        const uint32_t length = be32(data + at);
        const uint8_t* type = data + at + 4;
        const uint8_t* body = type + 4;
        if (length > 0x7FFFFFFFu || qsizetype(length) > size - at - 12)
            return std::nullopt;
        if (libdeflate_crc32(0, type, size_t(length) + 4) != be32(body + length))
            return std::nullopt;
        const bool first = at == 8;
        at += qsizetype(length) + 12;
        if (first)
            continue; // the header, read above
        if (isType(type, "IHDR"))
            return std::nullopt;
        if (seenIdat && !isType(type, "IDAT"))
            idatEnded = true;
        if (isType(type, "IEND")) {
            seenEnd = true;
            break;
        }
        if (isType(type, "IDAT")) {
            if (idatEnded)
                return std::nullopt;
            seenIdat = true;
            out.idat.emplace_back(body, length);
        } else if (isType(type, "PLTE")) {
            if (out.plte || seenIdat || out.trns || out.header.colour != palette || length == 0 || length % 3 != 0
                || length > 768)
                return std::nullopt;
            out.plte = body;
            out.paletteSize = int(length / 3);
        } else if (isType(type, "tRNS")) {
            if (out.trns || seenIdat)
                return std::nullopt;
            if (out.header.colour == palette) {
                if (!out.plte || length == 0 || int(length) > out.paletteSize)
                    return std::nullopt;
            } else if (out.header.colour == rgb) {
                // Samples above the depth are refused.
                if (length != 6 || body[0] != 0 || body[2] != 0 || body[4] != 0)
                    return std::nullopt;
            } else {
                return std::nullopt; // grey ones become a palette in the reader
            }
            out.trns = body;
            out.trnsSize = length;
        } else if (isType(type, "pHYs")) {
            if (seenPhys || seenIdat || length != 9)
                return std::nullopt;
            seenPhys = true;
            if (body[8] == 1) { // per metre; other units tell no size
                out.dpmX = be32(body);
                out.dpmY = be32(body + 4);
                if (out.dpmX > 0x7FFFFFFFu || out.dpmY > 0x7FFFFFFFu)
                    return std::nullopt;
            }
        } else if (isType(type, "tEXt")) {
            const auto* end = body + length;
            const auto* nul = std::find(body, end, uint8_t(0));
            const qsizetype keyLength = nul - body;
            if (length > kMaxTextChunk || nul == end || keyLength == 0 || keyLength > 79
                || std::find(nul + 1, end, uint8_t(0)) != end || out.texts.size() >= size_t(kMaxTexts))
                return std::nullopt;
            out.texts.emplace_back(QString::fromLatin1(reinterpret_cast<const char*>(body), keyLength),
                                   QString::fromLatin1(reinterpret_cast<const char*>(nul + 1), end - nul - 1));
        } else if (isType(type, "cHRM") || isType(type, "sBIT") || isType(type, "tIME")) {
            // Read by libpng; the reader does nothing with them here (primaries
            // without a gamma give no colour space).
            if (seenIdat && !isType(type, "tIME"))
                return std::nullopt;
        } else if ((type[0] & 0x20) == 0 || isKnownAncillary(type)) {
            return std::nullopt;
        }
    }
    if (!seenEnd || out.idat.empty() || (out.header.colour == palette && !out.plte))
        return std::nullopt;
    return out;
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* decompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> kept(libdeflate_alloc_decompressor());
    return kept.get();
}

// Inflates the image data into out[0, expected); false unless the stream gives
// exactly that many bytes and ends with the data.
bool inflate(const Parsed& parsed, uint8_t* out, size_t expected)
{
    std::vector<uint8_t> joined;
    const uint8_t* in = parsed.idat.front().first;
    size_t inSize = parsed.idat.front().second;
    if (parsed.idat.size() > 1) {
        size_t total = 0;
        for (const auto& [p, n] : parsed.idat)
            total += n;
        joined.reserve(total);
        for (const auto& [p, n] : parsed.idat)
            joined.insert(joined.end(), p, p + n);
        in = joined.data();
        inSize = joined.size();
    }
    libdeflate_decompressor* d = decompressor();
    if (!d)
        return false;
    size_t used = 0, made = 0;
    return libdeflate_zlib_decompress_ex(d, in, inSize, out, expected, &used, &made) == LIBDEFLATE_SUCCESS
           && used == inSize && made == expected;
}

uint8_t paeth(uint8_t a, uint8_t b, uint8_t c)
{
    const int pa = std::abs(int(b) - int(c));
    const int pb = std::abs(int(a) - int(c));
    const int pc = std::abs(int(a) + int(b) - 2 * int(c));
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Undoes one row's filter from `in` into `out`; `prior` is the row above,
// unfiltered (zeros above the first). False for a filter type PNG does not define.
template <int Bpp>
bool unfilterBytes(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* prior, size_t n)
{
    switch (filter) {
    case 0: std::memcpy(out, in, n); return true;
    case 1:
        std::memcpy(out, in, std::min<size_t>(Bpp, n));
        for (size_t i = Bpp; i < n; ++i)
            out[i] = uint8_t(in[i] + out[i - Bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < n; ++i)
            out[i] = uint8_t(in[i] + prior[i]);
        return true;
    case 3:
        for (size_t i = 0; i < Bpp && i < n; ++i)
            out[i] = uint8_t(in[i] + (prior[i] >> 1));
        for (size_t i = Bpp; i < n; ++i)
            out[i] = uint8_t(in[i] + ((unsigned(out[i - Bpp]) + prior[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < Bpp && i < n; ++i)
            out[i] = uint8_t(in[i] + prior[i]);
        for (size_t i = Bpp; i < n; ++i)
            out[i] = uint8_t(in[i] + paeth(out[i - Bpp], prior[i], prior[i - Bpp]));
        return true;
    default: return false;
    }
}

#if defined(__SSE2__)
// Three or four bytes a pixel, a pixel at a time in the lanes of one register
// (a three-byte pixel's fourth lane is never stored).
template <int Bpp>
__m128i loadPixel(const uint8_t* p)
{
    uint32_t v = 0;
    std::memcpy(&v, p, Bpp);
    return _mm_cvtsi32_si128(int(v));
}

template <int Bpp>
void storePixel(uint8_t* p, __m128i v)
{
    const uint32_t bits = uint32_t(_mm_cvtsi128_si32(v));
    std::memcpy(p, &bits, Bpp);
}

template <int Bpp>
bool unfilterPixels(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* prior, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    switch (filter) {
    case 1: {
        __m128i a = zero;
        for (size_t i = 0; i + Bpp <= n; i += Bpp) {
            a = _mm_add_epi8(a, loadPixel<Bpp>(in + i));
            storePixel<Bpp>(out + i, a);
        }
        return true;
    }
    case 3: {
        __m128i a = zero;
        const __m128i one = _mm_set1_epi8(1);
        for (size_t i = 0; i + Bpp <= n; i += Bpp) {
            const __m128i b = loadPixel<Bpp>(prior + i);
            // The rounded-up mean less the odd bit: the mean rounded down.
            const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
            a = _mm_add_epi8(loadPixel<Bpp>(in + i), mean);
            storePixel<Bpp>(out + i, a);
        }
        return true;
    }
    case 4: {
        // In 16-bit lanes: pa = |b - c|, pb = |a - c|, pc = |a + b - 2c|; the first of
        // a, b, c whose distance is the least.
        __m128i a = zero, c = zero;
        for (size_t i = 0; i + Bpp <= n; i += Bpp) {
            const __m128i b = _mm_unpacklo_epi8(loadPixel<Bpp>(prior + i), zero);
            __m128i pa = _mm_sub_epi16(b, c);
            __m128i pb = _mm_sub_epi16(a, c);
            __m128i pc = _mm_add_epi16(pa, pb);
            pa = _mm_max_epi16(pa, _mm_sub_epi16(zero, pa));
            pb = _mm_max_epi16(pb, _mm_sub_epi16(zero, pb));
            pc = _mm_max_epi16(pc, _mm_sub_epi16(zero, pc));
            const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
            const __m128i takeA = _mm_cmpeq_epi16(least, pa);
            const __m128i takeB = _mm_cmpeq_epi16(least, pb);
            const __m128i bOrC = _mm_or_si128(_mm_and_si128(takeB, b), _mm_andnot_si128(takeB, c));
            const __m128i predicted = _mm_or_si128(_mm_and_si128(takeA, a), _mm_andnot_si128(takeA, bOrC));
            const __m128i x = _mm_add_epi8(_mm_unpacklo_epi8(loadPixel<Bpp>(in + i), zero), predicted);
            a = _mm_and_si128(x, _mm_set1_epi16(0xFF));
            c = b;
            storePixel<Bpp>(out + i, _mm_packus_epi16(a, zero));
        }
        return true;
    }
    default: return unfilterBytes<Bpp>(filter, in, out, prior, n);
    }
}
#else
template <int Bpp>
bool unfilterPixels(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* prior, size_t n)
{
    return unfilterBytes<Bpp>(filter, in, out, prior, n);
}
#endif

bool unfilterRow(int bpp, uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* prior, size_t n)
{
    switch (bpp) {
    case 1: return unfilterBytes<1>(filter, in, out, prior, n);
    case 2: return unfilterBytes<2>(filter, in, out, prior, n);
    case 3: return unfilterPixels<3>(filter, in, out, prior, n);
    default: return unfilterPixels<4>(filter, in, out, prior, n);
    }
}

QImage::Format formatOf(const Parsed& parsed)
{
    switch (parsed.header.colour) {
    case grey: return QImage::Format_Grayscale8;
    case palette: return QImage::Format_Indexed8;
    case rgb: return parsed.trns ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    default: return QImage::Format_ARGB32;
    }
}

// One unfiltered row in the image's own pixels.
void convertRow(const Parsed& parsed, const uint8_t* in, uchar* out)
{
    const uint32_t w = parsed.header.width;
    auto* px = reinterpret_cast<uint32_t*>(out);
    switch (parsed.header.colour) {
    case grey:
    case palette: std::memcpy(out, in, w); return;
    case rgb:
        if (parsed.trns) {
            const uint8_t tr = parsed.trns[1], tg = parsed.trns[3], tb = parsed.trns[5];
            for (uint32_t x = 0; x < w; ++x, in += 3) {
                const uint32_t alpha = in[0] == tr && in[1] == tg && in[2] == tb ? 0u : 0xFF000000u;
                px[x] = alpha | (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
            }
        } else {
            for (uint32_t x = 0; x < w; ++x, in += 3)
                px[x] = 0xFF000000u | (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
        }
        return;
    case greyAlpha:
        for (uint32_t x = 0; x < w; ++x, in += 2)
            px[x] = (uint32_t(in[1]) << 24) | (uint32_t(in[0]) * 0x010101u);
        return;
    default:
        // Bytes R G B A read as one little-endian word, red and blue swapped.
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t v;
            std::memcpy(&v, in + size_t(x) * 4, 4);
            v = qFromLittleEndian(v);
            px[x] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
        }
        return;
    }
}

// The image data inflated a row at a time, as the reader's zlib does, so that a
// picture shrunk as it is read never holds more than a few of its rows. The
// zlib header and check sum are read here and the deflate data inflated raw:
// zlib's own sum of every row costs more than a fast one of the same bytes.
class RowInflater {
public:
    explicit RowInflater(const Parsed& parsed) : m_parsed(parsed)
    {
        m_ok = inflateInit2(&m_z, -15) == Z_OK;
        m_live = m_ok;
        uint8_t header[2];
        // As zlib's inflate checks the header: a deflate method, a window it
        // can hold, the check bits, and no preset dictionary (which a PNG never has).
        m_ok = m_ok && pull(header, 2) && (header[0] & 0x0F) == Z_DEFLATED && (header[0] >> 4) + 8 <= 15
               && (unsigned(header[0]) << 8 | header[1]) % 31 == 0 && !(header[1] & 0x20);
    }
    ~RowInflater()
    {
        if (m_live)
            inflateEnd(&m_z);
    }
    RowInflater(const RowInflater&) = delete;
    RowInflater& operator=(const RowInflater&) = delete;

    // The next n bytes; false once the stream fails or ends before them.
    bool next(uint8_t* out, size_t n)
    {
        m_z.next_out = out;
        m_z.avail_out = uInt(n);
        while (m_ok && m_z.avail_out > 0) {
            if (m_z.avail_in == 0 && !feed())
                return m_ok = false;
            const int ret = inflate(&m_z, Z_NO_FLUSH);
            m_ended = ret == Z_STREAM_END;
            if (m_ended ? m_z.avail_out > 0 : ret != Z_OK && ret != Z_BUF_ERROR)
                m_ok = false;
        }
        if (m_ok)
            m_adler = libdeflate_adler32(m_adler, out, n);
        return m_ok;
    }
    // Whether the stream ends just there, its check sum right, with no data after it.
    bool endsHere()
    {
        uint8_t extra = 0;
        while (m_ok && !m_ended) {
            if (m_z.avail_in == 0 && !feed())
                return false; // cut short
            m_z.next_out = &extra;
            m_z.avail_out = 1;
            const int ret = inflate(&m_z, Z_NO_FLUSH);
            if (m_z.avail_out == 0)
                return false; // more data than the rows hold
            m_ended = ret == Z_STREAM_END;
            if (!m_ended && ret != Z_OK && ret != Z_BUF_ERROR)
                return false;
        }
        uint8_t sum[4];
        if (!m_ok || !pull(sum, 4) || be32(sum) != m_adler || m_z.avail_in > 0)
            return false;
        while (m_chunk < m_parsed.idat.size())
            if (m_parsed.idat[m_chunk++].second > 0)
                return false;
        return true;
    }

private:
    bool feed()
    {
        while (m_chunk < m_parsed.idat.size()) {
            const auto& [data, size] = m_parsed.idat[m_chunk++];
            if (size == 0)
                continue;
            m_z.next_in = const_cast<Bytef*>(data);
            m_z.avail_in = uInt(size);
            return true;
        }
        return false;
    }
    // n bytes of the stream itself, past what inflate reads; false when it is cut short.
    bool pull(uint8_t* out, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            if (m_z.avail_in == 0 && !feed())
                return false;
            out[i] = *m_z.next_in++;
            --m_z.avail_in;
        }
        return true;
    }

    const Parsed& m_parsed;
    z_stream m_z{};
    size_t m_chunk = 0;
    uint32_t m_adler = 1;
    bool m_ok = false;
    bool m_live = false;
    bool m_ended = false;
};

// n / d rounded down, for n up to 255 d (a sum of d bytes): a multiply and a shift
// (exact for every n below 2^(8 + l), l the bits of d, by the choice of multiplier:
// d m lies in (2^(8 + 2l), 2^(8 + 2l) + d]). A table of quotients would not stay in
// the cache for the widths of photographs.
class Divider {
public:
    // A side of at most 2^20 pixels: m <= 2^(9 + l) fits a lane of 32 bits, and the
    // product n m fits in 64.
    static_assert(kMaxSide <= (1u << 20));

    explicit Divider(uint32_t d)
    {
        uint32_t bits = 0;
        while ((uint64_t(1) << bits) < d)
            ++bits;
        m_shift = 8 + 2 * bits;
        m_multiplier = (uint64_t(1) << m_shift) / d + 1;
    }
    uint8_t operator()(uint32_t n) const { return uint8_t((uint64_t(n) * m_multiplier) >> m_shift); }
    // out[i] = in[i] / d over count values.
    void divide(const uint32_t* in, uint8_t* out, size_t count) const
    {
        size_t i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= count; i += 4) {
            const __m128i q = divide4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
            const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), q));
            std::memcpy(out + i, &packed, 4);
        }
#endif
        for (; i < count; ++i)
            out[i] = (*this)(in[i]);
    }
#if defined(__SSE2__)
    // Four values of 32 bits divided at once, the quotients in the same lanes.
    [[nodiscard]] __m128i divide4(__m128i n) const
    {
        const __m128i m = _mm_set1_epi64x(int64_t(m_multiplier));
        const __m128i shift = _mm_cvtsi32_si128(int(m_shift));
        const __m128i even = _mm_srl_epi64(_mm_mul_epu32(n, m), shift);
        const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(n, 32), m), shift);
        return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    }
#endif

private:
    uint64_t m_multiplier = 0;
    uint32_t m_shift = 0;
};

// acc[i] (or 0 when `fresh`) + fact * in[i] over n bytes.
void accumulate(uint32_t* acc, const uint8_t* in, uint32_t fact, size_t n, bool fresh)
{
    size_t i = 0;
#if defined(__SSE2__)
    if (fact <= 0xFFFF) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i f = _mm_set1_epi16(short(uint16_t(fact)));
        for (; i + 16 <= n; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            for (int half = 0; half < 2; ++half) {
                const __m128i words = half == 0 ? _mm_unpacklo_epi8(bytes, zero) : _mm_unpackhi_epi8(bytes, zero);
                const __m128i lo = _mm_mullo_epi16(words, f);
                const __m128i hi = _mm_mulhi_epu16(words, f);
                auto* at = reinterpret_cast<__m128i*>(acc + i + size_t(half) * 8);
                __m128i first = _mm_unpacklo_epi16(lo, hi), second = _mm_unpackhi_epi16(lo, hi);
                if (!fresh) {
                    first = _mm_add_epi32(first, _mm_loadu_si128(at));
                    second = _mm_add_epi32(second, _mm_loadu_si128(at + 1));
                }
                _mm_storeu_si128(at, first);
                _mm_storeu_si128(at + 1, second);
            }
        }
    }
#endif
    for (; i < n; ++i)
        acc[i] = (fresh ? 0 : acc[i]) + fact * in[i];
}

// The reader's own downscale of four-byte pixels, as it reads rows: each output
// row sums the input rows it covers weighted by their share, divided and cut to a
// byte, then each output pixel likewise over the columns of that row.
QImage boxScaled(QSize natural, QImage::Format format, QSize target, const std::function<const uint8_t*()>& nextRow)
{
    const uint32_t ixsz = uint32_t(natural.width()), iysz = uint32_t(natural.height());
    const uint32_t oxsz = uint32_t(target.width()), oysz = uint32_t(target.height());
    const size_t ibw = size_t(ixsz) * 4;
    QImage out = newPixelImage(target.width(), target.height(), format);
    if (out.isNull())
        return out;
    std::vector<uint32_t> acc(ibw);
    std::vector<uint8_t> zero(ibw, 0);
    std::vector<uint8_t> outRow(ibw);
    const uint8_t* inRow = zero.data();
    uint32_t next = 0;
    const Divider byRows(iysz), byColumns(ixsz);
    int64_t rval = 0;
    for (uint32_t oy = 0; oy < oysz; ++oy) {
        accumulate(acc.data(), inRow, uint32_t(rval), ibw, true);
        for (rval = int64_t(iysz) - rval; rval > 0; rval -= oysz) {
            if (next < iysz) {
                inRow = nextRow();
                ++next;
            }
            accumulate(acc.data(), inRow, uint32_t(std::min<int64_t>(oysz, rval)), ibw, false);
        }
        rval = -rval;
        byRows.divide(acc.data(), outRow.data(), ibw);
        uint32_t a[4];
        int64_t cval = oxsz;
        size_t ix = 0;
        uint8_t* dest = out.scanLine(int(oy));
#if defined(__SSE2__)
        // A pixel's four bytes weighted at once (every weight is at most oxsz).
        if (oxsz <= 0xFFFF) {
            const __m128i zero128 = _mm_setzero_si128();
            const auto weighted = [&](size_t at, uint32_t fact) {
                int bytes = 0;
                std::memcpy(&bytes, outRow.data() + at, 4);
                const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero128);
                const __m128i f = _mm_set1_epi16(short(uint16_t(fact)));
                return _mm_unpacklo_epi16(_mm_mullo_epi16(words, f), _mm_mulhi_epu16(words, f));
            };
            for (uint32_t ox = 0; ox < oxsz; ++ox) {
                __m128i sum = weighted(ix, uint32_t(cval));
                for (cval = int64_t(ixsz) - cval; cval > 0; cval -= oxsz) {
                    ix += 4;
                    if (ix >= ibw)
                        break;
                    sum = _mm_add_epi32(sum, weighted(ix, uint32_t(std::min<int64_t>(oxsz, cval))));
                }
                cval = -cval;
                const __m128i q = byColumns.divide4(sum);
                const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), q));
                std::memcpy(dest + size_t(ox) * 4, &packed, 4);
            }
            continue;
        }
#endif
        for (uint32_t ox = 0; ox < oxsz; ++ox) {
            for (int i = 0; i < 4; ++i)
                a[i] = uint32_t(cval) * outRow[ix + size_t(i)];
            for (cval = int64_t(ixsz) - cval; cval > 0; cval -= oxsz) {
                ix += 4;
                if (ix >= ibw)
                    break;
                const uint32_t fact = uint32_t(std::min<int64_t>(oxsz, cval));
                for (int i = 0; i < 4; ++i)
                    a[i] += fact * outRow[ix + size_t(i)];
            }
            cval = -cval;
            for (int i = 0; i < 4; ++i)
                dest[size_t(ox) * 4 + size_t(i)] = byColumns(a[i]);
        }
    }
    return out;
}

// A four-byte picture shrunk as the reader shrinks it, its rows inflated,
// unfiltered and turned into pixels one at a time on their way to the scaler.
std::optional<QImage> shrunk(const Parsed& parsed, QSize target)
{
    const Header& h = parsed.header;
    // The reader's scaled dots per metre, in its unsigned arithmetic.
    if (uint64_t(parsed.dpmX) * uint64_t(target.width()) > 0xFFFFFFFFu
        || uint64_t(parsed.dpmY) * uint64_t(target.height()) > 0xFFFFFFFFu)
        return std::nullopt;
    const size_t rowBytes = size_t(h.width) * size_t(h.channels);
    RowInflater inflater(parsed);
    std::vector<uint8_t> rows(3 * rowBytes + 1, 0);
    uint8_t* filtered = rows.data();
    uint8_t* prior = filtered + rowBytes + 1;
    uint8_t* current = prior + rowBytes;
    std::vector<uint8_t> pixels(size_t(h.width) * 4);
    bool failed = false;
    const auto nextRow = [&]() -> const uint8_t* {
        if (failed || !inflater.next(filtered, rowBytes + 1)
            || !unfilterRow(h.channels, filtered[0], filtered + 1, current, prior, rowBytes)) {
            failed = true;
            return pixels.data();
        }
        convertRow(parsed, current, pixels.data());
        std::swap(prior, current);
        return pixels.data();
    };
    QImage out = boxScaled(QSize(int(h.width), int(h.height)), formatOf(parsed), target, nextRow);
    if (out.isNull() || failed || !inflater.endsHere())
        return std::nullopt;
    out.setDotsPerMeterX(int(uint32_t(uint64_t(parsed.dpmX) * uint32_t(target.width()) / h.width)));
    out.setDotsPerMeterY(int(uint32_t(uint64_t(parsed.dpmY) * uint32_t(target.height()) / h.height)));
    for (const auto& [key, value] : parsed.texts)
        out.setText(key, value);
    return out;
}

} // namespace

std::optional<QSize> PngDirect::declaredSize(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (bytes.size() < 24 || std::memcmp(data, kSignature, 8) != 0 || !isType(data + 12, "IHDR"))
        return std::nullopt;
    const uint32_t w = be32(data + 16), h = be32(data + 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu)
        return std::nullopt;
    return QSize(int(w), int(h));
}

std::optional<QSize> PngDirect::readerSize(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const qsizetype size = bytes.size();
    const uint8_t* h = headerFields(data, size);
    if (!h)
        return std::nullopt;
    const uint32_t width = be32(h), height = be32(h + 4);
    const uint8_t depth = h[8], colour = h[9];
    if (libdeflate_crc32(0, data + 12, 17) != be32(data + 29))
        return std::nullopt;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || h[10] != 0 || h[11] != 0 || h[12] > 1)
        return std::nullopt;
    // The depths each colour type allows.
    const bool depthFits = colour == grey ? (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)
                           : colour == palette ? (depth == 1 || depth == 2 || depth == 4 || depth == 8)
                           : (colour == rgb || colour == greyAlpha || colour == rgba) && (depth == 8 || depth == 16);
    if (!depthFits)
        return std::nullopt;
    // libpng reads every chunk before the image data as the reader asks for the
    // size; any of them damaged, cut short or one it may stop at leaves the answer
    // to the reader. Of the image data only the length is read, which must be one
    // libpng takes (no more than the rows it holds, or a bound below any it sets).
    const int channels = channelsOf(colour);
    const uint64_t rowBytes = (uint64_t(width) * uint64_t(channels) * depth + 7) / 8;
    const uint64_t dataLimit = std::max<uint64_t>(uint64_t(kMaxTextChunk), uint64_t(height) * (rowBytes + 1));
    bool seenPlte = false;
    for (qsizetype at = 8 + 25; at + 8 <= size;) {
        const uint32_t length = be32(data + at);
        const uint8_t* type = data + at + 4;
        if (isType(type, "IDAT")) {
            if (length > dataLimit || (colour == palette && !seenPlte))
                return std::nullopt;
            return QSize(int(width), int(height));
        }
        if (length > 0x7FFFFFFFu || qsizetype(length) > size - at - 12)
            return std::nullopt;
        if (libdeflate_crc32(0, type, size_t(length) + 4) != be32(type + 4 + length))
            return std::nullopt;
        at += qsizetype(length) + 12;
        if (isType(type, "PLTE")) {
            if (seenPlte || colour != palette || length == 0 || length % 3 != 0 || length / 3 > (1u << depth))
                return std::nullopt;
            seenPlte = true;
        } else if (length > kMaxTextChunk
                   || !(isType(type, "tRNS") || isType(type, "pHYs") || isType(type, "tEXt") || isType(type, "zTXt")
                        || isType(type, "iTXt") || isType(type, "gAMA") || isType(type, "cHRM")
                        || isType(type, "sRGB") || isType(type, "iCCP") || isType(type, "sBIT")
                        || isType(type, "tIME") || isType(type, "bKGD"))) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<QImage> PngDirect::decode(const QByteArray& bytes, QSize target)
{
    const auto parsed = parse(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
    if (!parsed)
        return std::nullopt;
    const Header& h = parsed->header;
    if (int64_t(h.width) * h.height > kPixelLimit)
        return std::nullopt;
    const QSize natural(int(h.width), int(h.height));
    const bool scaled = target.isValid() && target != natural;
    if (scaled && (target.width() > natural.width() || target.height() > natural.height() || target.isEmpty()))
        return std::nullopt;
    const QImage::Format format = formatOf(*parsed);
    const bool fourBytes = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
    const size_t rowBytes = size_t(h.width) * size_t(h.channels);
    const size_t rawSize = size_t(h.height) * (rowBytes + 1);
    if (scaled && !fourBytes && int64_t(rawSize) > kMaxScaledRawBytes)
        return std::nullopt;
    if (scaled && fourBytes)
        return shrunk(*parsed, target);

    // Four-byte pixels are made in the image's own buffer, the data inflated at its
    // end (past the pixels by as many bytes as the data is longer: one a row for
    // RGBA) and each row turned into pixels at its start, never reaching a row not
    // yet read. Narrower pixels get an image of their own beside the data. The
    // buffers are the thread's kept ones where it has them: a fresh one costs more
    // in page faults than the decode.
    const size_t bpl = fourBytes ? size_t(h.width) * 4 : 0;
    const size_t slack = fourBytes && rawSize > bpl * h.height ? rawSize - bpl * h.height : 0;
    QImage full = newPixelImage(natural.width(), natural.height(), format, qsizetype(slack));
    if (full.isNull())
        return std::nullopt;
    std::unique_ptr<uint8_t, decltype(&std::free)> rawRows(nullptr, &std::free);
    uint8_t* pixels = fourBytes ? full.bits() : nullptr;
    uint8_t* raw = nullptr;
    if (fourBytes) {
        raw = pixels + (bpl * h.height + slack - rawSize);
    } else {
        rawRows.reset(static_cast<uint8_t*>(std::malloc(rawSize)));
        if (!rawRows)
            return std::nullopt;
        raw = rawRows.get();
    }
    if (!inflate(*parsed, raw, rawSize))
        return std::nullopt;

    // Each row is unfiltered into one of two rows of its own, the other holding the row above.
    std::vector<uint8_t> rows(2 * rowBytes, 0);
    uint8_t* prior = rows.data();
    uint8_t* current = rows.data() + rowBytes;
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint8_t* row = raw + size_t(y) * (rowBytes + 1);
        if (!unfilterRow(h.channels, row[0], row + 1, current, prior, rowBytes))
            return std::nullopt;
        convertRow(*parsed, current, fourBytes ? pixels + size_t(y) * bpl : full.scanLine(int(y)));
        std::swap(prior, current);
    }
    if (h.colour == palette) {
        // An index past the palette is the reader's to judge.
        for (uint32_t y = 0; y < h.height; ++y) {
            const uchar* line = full.constScanLine(int(y));
            if (*std::max_element(line, line + h.width) >= parsed->paletteSize)
                return std::nullopt;
        }
        QList<QRgb> table(parsed->paletteSize);
        for (int i = 0; i < parsed->paletteSize; ++i) {
            const uint8_t* p = parsed->plte + 3 * i;
            const int alpha = uint32_t(i) < parsed->trnsSize ? parsed->trns[i] : 0xFF;
            table[i] = qRgba(p[0], p[1], p[2], alpha);
        }
        full.setColorTable(table);
    }
    full.setDotsPerMeterX(int(parsed->dpmX));
    full.setDotsPerMeterY(int(parsed->dpmY));
    for (const auto& [key, value] : parsed->texts)
        full.setText(key, value);
    if (!scaled)
        return full;
    // The reader reads these whole and shrinks them as any image is.
    return full.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace pellavo::render
