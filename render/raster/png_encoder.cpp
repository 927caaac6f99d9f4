#include "render/raster/png_encoder.h"

#include "render/canvas/helper_threads.h"
#include "render/raster/row_deflater.h"

#include <QBuffer>
#include <QImage>
#include <QCoreApplication>
#include <QDir>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QThread>

#include <libdeflate.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <optional>
#include <cstring>
#include <stdexcept>

namespace pellavo::render {

namespace {

constexpr qsizetype kIdatChunkBytes = 1048576;
constexpr size_t kDeflateOutBytes = 65536;

void putBigEndian32(QByteArray& out, uint32_t v)
{
    out.append(char(v >> 24));
    out.append(char(v >> 16));
    out.append(char(v >> 8));
    out.append(char(v));
}

void storeBigEndian32(char* at, uint32_t v)
{
    at[0] = char(v >> 24);
    at[1] = char(v >> 16);
    at[2] = char(v >> 8);
    at[3] = char(v);
}

constexpr char kPngSignature[] = {char(137), 'P', 'N', 'G', '\r', '\n', char(26), '\n'};

QByteArray pngHeaderData(int width, int height, char colourType)
{
    QByteArray header;
    putBigEndian32(header, uint32_t(width));
    putBigEndian32(header, uint32_t(height));
    header.append(char(8)); // bit depth
    header.append(colourType);
    header.append(char(0)); // deflate
    header.append(char(0)); // adaptive filtering
    header.append(char(0)); // no interlace
    return header;
}

// Buffers of the thread's last picture stay allocated for its next one, up to
// this size: fresh buffers of a few MiB cost more in page faults than the work.
constexpr size_t kKeptScratchBytes = size_t(32) << 20;

// One band of rows tokenized on whichever thread took it.
struct PngBand {
    std::vector<uint8_t> row;
    std::vector<uint32_t> tokens;
    std::vector<uint32_t> rowEnds; // tokens of the band after each of its rows
    uint32_t adler = 1;            // of the band's filtered rows alone
    row_tokens::TokenCounts counts;
    size_t touched = 0; // the most tokens it has held
    bool notOpaque = false;
};

// Bits written apart, from bit 0, to be joined to the stream in order.
struct PngBits {
    std::vector<uint8_t> bytes;
    row_tokens::StreamBits end;
};

// A piece of a block's tokens: a whole band's (whose counts are made) or part of one.
struct PngSpan {
    const uint32_t* begin = nullptr;
    const uint32_t* end = nullptr;
    const row_tokens::TokenCounts* whole = nullptr;
    row_tokens::TokenCounts counts; // of a part of a band
    size_t bytes = 0;               // the most its bits take
    PngBits bits;
};

struct PngBlock {
    size_t firstSpan = 0;
    size_t spanCount = 0;
    bool last = false;
    std::optional<row_tokens::BlockCode> code;
    PngBits header;
};

struct WholePngScratch {
    std::vector<uint8_t> row;
    std::vector<uint8_t> stream;
    std::vector<PngBand> bands;
    std::vector<PngBlock> blocks;
    std::vector<PngSpan> spans;
    std::vector<uint32_t> carry; // tokens of a block still open after a window
};

WholePngScratch& wholePngScratch()
{
    thread_local WholePngScratch scratch;
    return scratch;
}

template <class T>
size_t capacityBytes(const std::vector<T>& v)
{
    return v.capacity() * sizeof(T);
}

// A band's room is reserved for the most its rows can make; only the part
// used takes memory.
template <class T>
size_t usedBytes(const std::vector<T>& v)
{
    return v.size() * sizeof(T);
}

// What a photograph's encoding grew beyond a slide's usual needs goes.
void releaseLargeScratch(WholePngScratch& scratch)
{
    if (scratch.stream.size() > kKeptScratchBytes)
        std::vector<uint8_t>().swap(scratch.stream);
    size_t kept = capacityBytes(scratch.carry);
    for (const PngBand& band : scratch.bands)
        kept += band.touched * sizeof(uint32_t) + usedBytes(band.rowEnds) + usedBytes(band.row);
    for (const PngSpan& span : scratch.spans)
        kept += capacityBytes(span.bits.bytes);
    if (kept > kKeptScratchBytes / 4) {
        scratch.bands.clear();
        scratch.spans.clear();
        std::vector<uint32_t>().swap(scratch.carry);
    }
}

// Each byte of a minus the same byte of b, modulo 256, four at a time.
uint32_t byteDifferences(uint32_t a, uint32_t b)
{
    return ((a | 0x80808080u) - (b & 0x7F7F7F7Fu)) ^ ((a ^ ~b) & 0x80808080u);
}

// One row of straight 32-bit pixels filtered with Up against the row above, as
// R, G, B (and A) bytes; out must have 4 bytes to spare past the row (each pixel
// is stored as 4 bytes, the next one written over the last). Answers the AND of
// the row's pixels: its alpha byte is 255 only when every pixel is opaque.
uint32_t upFilteredRow(const uint32_t* row, const uint32_t* above, int width, bool withAlpha, uint8_t* out)
{
    uint32_t all = ~0u;
    if (!withAlpha) {
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time: the differences of all their bytes in one step.
        __m128i allFour = _mm_set1_epi32(-1);
        for (; x + 4 <= width; x += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            allFour = _mm_and_si128(allFour, pixels);
            uint32_t d[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                             _mm_sub_epi8(pixels, _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x))));
            for (int k = 0; k < 4; ++k, out += 3) {
                const uint32_t rgb = __builtin_bswap32(d[k]) >> 8;
                std::memcpy(out, &rgb, 4);
            }
        }
        uint32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), allFour);
        all = lanes[0] & lanes[1] & lanes[2] & lanes[3];
#endif
        for (; x < width; ++x, out += 3) {
            all &= row[x];
            // 0xAARRGGBB byte-swapped is B, G, R, A in memory order from the high end;
            // shifted down it stores R, G, B (and a zero the next pixel overwrites).
            const uint32_t rgb = __builtin_bswap32(byteDifferences(row[x], above[x])) >> 8;
            std::memcpy(out, &rgb, 4);
        }
        return all;
    }
    for (int x = 0; x < width; ++x, out += 4) {
        const uint32_t d = __builtin_bswap32(byteDifferences(row[x], above[x]));
        const uint32_t rgba = d >> 8 | d << 24;
        std::memcpy(out, &rgba, 4);
    }
    return all;
}

// The zlib stream of image's rows (straight or opaque pixels) filtered with Up,
// into scratch.stream; answers its size, or 0 as soon as a row turns out to hold
// a pixel that is not opaque while writing without alpha. A row equal to the one
// above is all zeros once filtered and is never filtered at all.
size_t deflateWholeImage(const QImage& image, bool withAlpha, WholePngScratch& scratch)
{
    const int width = image.width();
    const int height = image.height();
    const int pixelBytes = withAlpha ? 4 : 3;
    const size_t rowBytes = size_t(width) * size_t(pixelBytes);
    scratch.row.resize(rowBytes + 1 + 8);
    RowDeflater deflater(int(rowBytes), pixelBytes, scratch.stream);
    const std::vector<uint32_t> zeros(size_t(width), 0); // above the first row
    const uint32_t* above = zeros.data();
    for (int y = 0; y < height; ++y) {
        const auto* pixels = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        if (y > 0 && std::memcmp(pixels, above, size_t(width) * 4) == 0) {
            deflater.addZeroRow(2); // Up
        } else {
            uint8_t* row = scratch.row.data();
            row[0] = 2; // Up
            if (upFilteredRow(pixels, above, width, withAlpha, row + 1) < 0xFF000000u && !withAlpha)
                return 0;
            deflater.addRow(row);
        }
        above = pixels;
    }
    return deflater.finish();
}

// Tokens of rows tokenized at once: the band buffers of a window hold at most
// about this many (4 bytes each), however large the picture.
constexpr size_t kWindowTokens = size_t(4) << 20;

// Appends bits written from bit 0 to the stream at `at`: whole bytes when the
// stream ends on a byte, shifted in otherwise.
void appendBits(std::vector<uint8_t>& stream, row_tokens::StreamBits& at, const PngBits& block)
{
    const size_t size = block.end.pos;
    if (stream.size() < at.pos + size + 16)
        stream.resize(std::max(at.pos + size + 16, stream.size() * 2));
    if (at.count == 0) {
        std::memcpy(stream.data() + at.pos, block.bytes.data(), size);
        at.pos += size;
        at.bits = block.end.bits;
        at.count = block.end.count;
        return;
    }
    uint8_t* out = stream.data() + at.pos;
    uint64_t bits = at.bits;
    const int shift = at.count;
    const uint8_t* in = block.bytes.data();
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        uint32_t word;
        std::memcpy(&word, in + i, 4);
        bits |= uint64_t(word) << shift;
        const auto low = uint32_t(bits);
        std::memcpy(out, &low, 4);
        out += 4;
        bits >>= 32;
    }
    for (; i < size; ++i) {
        bits |= uint64_t(in[i]) << shift;
        *out++ = uint8_t(bits);
        bits >>= 8;
    }
    // shift bits wait from before, then the block's own last bits.
    bits |= block.end.bits << shift;
    int count = shift + block.end.count;
    if (count >= 8) {
        *out++ = uint8_t(bits);
        bits >>= 8;
        count -= 8;
    }
    at.pos = size_t(out - stream.data());
    at.bits = bits;
    at.count = count;
}

// What deflateWholeImage writes, its rows tokenized in bands and its blocks
// coded on the calling thread and threads lent by help, a window of rows at a
// time. Each window: its bands tokenized, the tokens cut into the blocks
// RowDeflater would cut, each block's codes made, every piece of every block
// coded apart, then all joined in order; a block still open at the window's end
// is carried to the next.
class BandedDeflate {
public:
    BandedDeflate(const QImage& image, bool withAlpha, const PngHelp& help, int helpers, WholePngScratch& scratch)
        : m_image(image), m_withAlpha(withAlpha), m_help(help), m_helpers(helpers), m_scratch(scratch),
          m_width(image.width()), m_height(image.height()), m_pixelBytes(withAlpha ? 4 : 3),
          m_rowBytes(m_width * m_pixelBytes), m_n(m_rowBytes + 1), m_tail(m_rowBytes),
          m_bandRows(help.bandRows > 0 ? help.bandRows
                                       : std::max(8, (m_height + 4 * (helpers + 1) - 1) / (4 * (helpers + 1)))),
          m_windowRows(std::max(m_bandRows, int(std::min<size_t>(kWindowTokens / size_t(m_n), size_t(INT_MAX)))
                                                / m_bandRows * m_bandRows)),
          m_zeros(size_t(m_width), 0)
    {
    }

    // The stream's size, or 0 as soon as a row turns out not opaque while
    // writing without alpha.
    size_t run()
    {
        startStream();
        for (int y0 = 0; y0 < m_height; y0 += m_windowRows) {
            const int rows = std::min(m_windowRows, m_height - y0);
            const int bandCount = (rows + m_bandRows - 1) / m_bandRows;
            reserveBands(rows, bandCount);
            if (!tokenizeBands(y0, rows, bandCount))
                return 0;
            cutBlocks(y0, rows, bandCount);
            const bool lastWindow = y0 + rows >= m_height;
            size_t coded = m_blockCount - 1; // the open one waits for the next window
            if (lastWindow) {
                m_scratch.blocks[m_blockCount - 1].last = true;
                coded = m_blockCount;
            }
            codeBlocks(coded);
            writeSpans(coded);
            joinBlocks(coded);
            if (!lastWindow)
                carryOpenBlock();
        }
        return row_tokens::finishStream(m_scratch.stream, m_at, m_adler);
    }

private:
    // Threads are asked for at the start and again after each task this
    // thread runs, as they come free.
    void runTasks(int count, std::function<void(int)> task)
    {
        const auto tasks = std::make_shared<SharedTasks>(count, std::move(task));
        int lent = 0;
        const auto ask = [&] {
            const int want = std::min(m_helpers - lent, tasks->unclaimed() - 1);
            if (want > 0)
                lent += m_help.helpers->lend(tasks, want);
        };
        ask();
        tasks->finish(ask);
    }

    void startStream()
    {
        std::vector<uint8_t>& stream = m_scratch.stream;
        if (stream.size() < 64)
            stream.resize(64);
        stream[0] = 0x78; // zlib header, as RowDeflater writes it
        stream[1] = 0x01;
        m_at = {2, 0, 0};
        m_adler = 1;
        m_open = 0;
        m_scratch.carry.clear();
    }

    // Room for the most a band's rows can make, reserved here: untouched it
    // costs no memory, and the helpers allocate nothing.
    void reserveBands(int rows, int bandCount)
    {
        if (m_scratch.bands.size() < size_t(bandCount))
            m_scratch.bands.resize(size_t(bandCount));
        for (int b = 0; b < bandCount; ++b) {
            PngBand& band = m_scratch.bands[size_t(b)];
            const int bandRowCount = std::min(m_bandRows, rows - b * m_bandRows);
            band.tokens.reserve(size_t(bandRowCount) * size_t(m_n));
            band.rowEnds.reserve(size_t(bandRowCount));
            band.row.resize(size_t(m_n) + 8);
        }
    }

    // False when a row is not opaque while writing without alpha.
    bool tokenizeBands(int y0, int rows, int bandCount)
    {
        std::atomic<bool> notOpaque{false};
        runTasks(bandCount, [&](int b) {
            const int first = y0 + b * m_bandRows;
            tokenizeBand(m_scratch.bands[size_t(b)], first, std::min(first + m_bandRows, y0 + rows), notOpaque);
        });
        return !notOpaque;
    }

    void tokenizeBand(PngBand& band, int first, int last, std::atomic<bool>& notOpaque)
    {
        band.tokens.clear();
        band.rowEnds.clear();
        band.adler = 1;
        band.notOpaque = false;
        for (int y = first; y < last; ++y) {
            if (notOpaque.load(std::memory_order_relaxed))
                return;
            const auto* pixels = reinterpret_cast<const uint32_t*>(m_image.constScanLine(y));
            const uint32_t* above =
                y > 0 ? reinterpret_cast<const uint32_t*>(m_image.constScanLine(y - 1)) : m_zeros.data();
            if (y > 0 && std::memcmp(pixels, above, size_t(m_width) * 4) == 0) {
                band.adler = row_tokens::adlerAfterZeroRow(band.adler, 2, m_rowBytes);
                band.tokens.push_back(row_tokens::zeroRowToken(2)); // Up
            } else {
                uint8_t* row = band.row.data();
                row[0] = 2; // Up
                if (upFilteredRow(pixels, above, m_width, m_withAlpha, row + 1) < 0xFF000000u && !m_withAlpha) {
                    band.notOpaque = true;
                    notOpaque = true;
                    return;
                }
                band.adler = libdeflate_adler32(band.adler, row, size_t(m_n));
                row_tokens::tokenizeRow(row, m_n, m_pixelBytes, band.tokens);
            }
            band.rowEnds.push_back(uint32_t(band.tokens.size()));
        }
        band.touched = std::max(band.touched, band.tokens.size());
        band.counts = {};
        row_tokens::countTokens(band.tokens.data(), band.tokens.data() + band.tokens.size(), band.counts);
    }

    void addSpan(const uint32_t* begin, const uint32_t* end, const row_tokens::TokenCounts* whole)
    {
        if (m_scratch.spans.size() <= m_spanCount)
            m_scratch.spans.resize(m_spanCount + 1);
        PngSpan& span = m_scratch.spans[m_spanCount++];
        span.begin = begin;
        span.end = end;
        span.whole = whole;
        ++m_scratch.blocks[m_blockCount - 1].spanCount;
    }

    void newBlock()
    {
        if (m_scratch.blocks.size() <= m_blockCount)
            m_scratch.blocks.resize(m_blockCount + 1);
        PngBlock& block = m_scratch.blocks[m_blockCount++];
        block.firstSpan = m_spanCount;
        block.spanCount = 0;
        block.last = false;
    }

    // The blocks RowDeflater would cut: after each row that brings the open
    // block to kBlockTokens tokens or more. The window's adler joins the stream's.
    void cutBlocks(int y0, int rows, int bandCount)
    {
        m_blockCount = 0;
        m_spanCount = 0;
        newBlock();
        if (!m_scratch.carry.empty())
            addSpan(m_scratch.carry.data(), m_scratch.carry.data() + m_scratch.carry.size(), nullptr);
        for (int b = 0; b < bandCount; ++b) {
            const PngBand& band = m_scratch.bands[size_t(b)];
            const int bandRowCount = std::min(m_bandRows, y0 + rows - (y0 + b * m_bandRows));
            m_adler = uint32_t(adler32_combine(m_adler, band.adler, z_off_t(bandRowCount) * z_off_t(m_n)));
            uint32_t from = 0;
            uint32_t before = 0;
            const uint32_t* tokens = band.tokens.data();
            for (const uint32_t end : band.rowEnds) {
                m_open += end - before;
                before = end;
                if (m_open >= row_tokens::kBlockTokens) {
                    addSpan(tokens + from, tokens + end, from == 0 && end == band.tokens.size() ? &band.counts : nullptr);
                    from = end;
                    m_open = 0;
                    newBlock();
                }
            }
            if (from < before)
                addSpan(tokens + from, tokens + before, from == 0 ? &band.counts : nullptr);
        }
    }

    // Each of the first `coded` blocks' codes from its counts, and its header.
    void codeBlocks(size_t coded)
    {
        runTasks(int(coded), [&](int i) {
            PngBlock& block = m_scratch.blocks[size_t(i)];
            row_tokens::TokenCounts counts;
            for (size_t k = block.firstSpan; k < block.firstSpan + block.spanCount; ++k) {
                PngSpan& span = m_scratch.spans[k];
                if (!span.whole) {
                    span.counts = {};
                    row_tokens::countTokens(span.begin, span.end, span.counts);
                }
                counts.add(span.whole ? *span.whole : span.counts);
            }
            block.code.emplace(counts, m_tail);
            block.header.end = {};
            block.code->writeHeader(block.last, block.header.bytes, block.header.end);
        });
    }

    // Every piece of the coded blocks written apart. Each piece's room is made
    // here, exactly as large as its codes ask: the helpers then allocate
    // nothing (memory a thread allocates stays in its own arena).
    void writeSpans(size_t coded)
    {
        const size_t codedSpans =
            coded == 0 ? 0 : m_scratch.blocks[coded - 1].firstSpan + m_scratch.blocks[coded - 1].spanCount;
        std::vector<const row_tokens::BlockCode*> codeOf(codedSpans);
        for (size_t i = 0; i < coded; ++i)
            for (size_t k = 0; k < m_scratch.blocks[i].spanCount; ++k) {
                PngSpan& span = m_scratch.spans[m_scratch.blocks[i].firstSpan + k];
                codeOf[m_scratch.blocks[i].firstSpan + k] = &*m_scratch.blocks[i].code;
                span.bytes = m_scratch.blocks[i].code->bytesOf(span.whole ? *span.whole : span.counts);
                if (span.bits.bytes.size() < span.bytes + 16)
                    span.bits.bytes.resize(span.bytes + 16);
            }
        runTasks(int(codedSpans), [&](int k) {
            PngSpan& span = m_scratch.spans[size_t(k)];
            span.bits.end = {};
            codeOf[size_t(k)]->writeTokens(span.begin, span.end, span.bytes, span.bits.bytes, span.bits.end);
        });
    }

    void joinBlocks(size_t coded)
    {
        for (size_t i = 0; i < coded; ++i) {
            const PngBlock& block = m_scratch.blocks[i];
            appendBits(m_scratch.stream, m_at, block.header);
            for (size_t k = block.firstSpan; k < block.firstSpan + block.spanCount; ++k)
                appendBits(m_scratch.stream, m_at, m_scratch.spans[k].bits);
            block.code->writeEnd(m_scratch.stream, m_at);
        }
    }

    // The open block's tokens outlive the bands, which the next window reuses.
    void carryOpenBlock()
    {
        std::vector<uint32_t> carry;
        carry.reserve(m_open);
        const PngBlock& block = m_scratch.blocks[m_blockCount - 1];
        for (size_t k = block.firstSpan; k < block.firstSpan + block.spanCount; ++k)
            carry.insert(carry.end(), m_scratch.spans[k].begin, m_scratch.spans[k].end);
        m_scratch.carry.swap(carry);
    }

    const QImage& m_image;
    const bool m_withAlpha;
    const PngHelp& m_help;
    const int m_helpers;
    WholePngScratch& m_scratch;
    const int m_width;
    const int m_height;
    const int m_pixelBytes;
    const int m_rowBytes;
    const int m_n; // bytes of a filtered row, its filter byte included
    const row_tokens::ZeroRowTail m_tail;
    const int m_bandRows;
    const int m_windowRows;
    const std::vector<uint32_t> m_zeros; // above the first row
    row_tokens::StreamBits m_at{2, 0, 0};
    uint32_t m_adler = 1;
    size_t m_open = 0; // tokens of the block still open
    size_t m_blockCount = 0;
    size_t m_spanCount = 0;
};

size_t deflateBanded(const QImage& image, bool withAlpha, const PngHelp& help, int helpers,
                     WholePngScratch& scratch)
{
    return BandedDeflate(image, withAlpha, help, helpers, scratch).run();
}

} // namespace

QByteArray pngChunk(const char (&type)[5], const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size() + 12);
    putBigEndian32(out, uint32_t(data.size()));
    out.append(type, 4);
    out.append(data);
    uLong crc = crc32_z(0, nullptr, 0);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.constData()), z_size_t(data.size()));
    putBigEndian32(out, uint32_t(crc));
    return out;
}

void PngBytes::add(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    m_pieces.push_back(bytes);
    m_size += bytes.size();
}

ByteSink PngBytes::sink()
{
    return [this](const QByteArray& bytes) { add(bytes); };
}

QByteArray PngBytes::takeBytes()
{
    QByteArray out;
    out.reserve(m_size);
    for (const auto& piece : m_pieces)
        out.append(piece);
    m_pieces.clear();
    m_size = 0;
    return out;
}

// Buffers compressed data into IDAT chunks of 1 MiB; the rest goes out on close.
class PngEncoder::IdatSink {
public:
    explicit IdatSink(ByteSink& output) : m_output(output) {}

    void add(const char* data, qsizetype size)
    {
        m_buffer.append(data, size);
        // Cut at exactly 1 MiB: every chunk but the last is that size, none larger.
        while (m_buffer.size() >= kIdatChunkBytes) {
            m_output(pngChunk("IDAT", m_buffer.first(kIdatChunkBytes)));
            m_buffer.remove(0, kIdatChunkBytes);
        }
    }
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        m_output(pngChunk("IDAT", std::exchange(m_buffer, QByteArray())));
    }
    void close() { flush(); }

private:
    ByteSink& m_output;
    QByteArray m_buffer;
};

// One zlib stream (level 6, 15-bit window, memory level 8) fed in slices.
class PngEncoder::Deflater {
public:
    explicit Deflater(IdatSink& sink) : m_sink(sink), m_out(kDeflateOutBytes)
    {
        if (deflateInit2(&m_stream, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("zlib não iniciou");
    }
    ~Deflater() { deflateEnd(&m_stream); }

    void add(const QByteArray& bytes) { run(bytes.constData(), bytes.size(), Z_NO_FLUSH); }
    void close() { run(nullptr, 0, Z_FINISH); }

private:
    void run(const char* data, qsizetype size, int flush)
    {
        qsizetype offset = 0;
        for (;;) {
            // zlib counts input in 32 bits: hand over large slices in parts.
            const qsizetype part = std::min<qsizetype>(size - offset, 1 << 30);
            m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data ? data + offset : nullptr));
            m_stream.avail_in = uInt(part);
            const bool last = offset + part == size;
            const int mode = last ? flush : Z_NO_FLUSH;
            int rc = Z_OK;
            do {
                m_stream.next_out = m_out.data();
                m_stream.avail_out = uInt(m_out.size());
                rc = deflate(&m_stream, mode);
                if (rc == Z_STREAM_ERROR)
                    throw std::runtime_error("zlib falhou");
                const auto produced = qsizetype(m_out.size() - m_stream.avail_out);
                if (produced > 0)
                    m_sink.add(reinterpret_cast<const char*>(m_out.data()), produced);
            } while (m_stream.avail_out == 0 || (mode == Z_FINISH && rc != Z_STREAM_END));
            offset += part;
            if (last)
                return;
        }
    }

    IdatSink& m_sink;
    z_stream m_stream{};
    std::vector<Bytef> m_out;
};

PngEncoder::PngEncoder(ByteSink output, int width, int height)
    : m_output(std::move(output)), m_width(width), m_height(height)
{
    // PNG has no empty images; a zero side would also make the row size zero.
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("o PNG precisa de largura e altura positivas");
    m_output(QByteArray(kPngSignature, 8));
    m_output(pngChunk("IHDR", pngHeaderData(width, height, 6)));
    m_idat = std::make_unique<IdatSink>(m_output);
    m_zlib = std::make_unique<Deflater>(*m_idat);
}

PngEncoder::~PngEncoder() = default;

void PngEncoder::addRows(const QByteArray& rgba)
{
    if (!m_zlib)
        throw PngStateError("o PNG já foi terminado");
    const qsizetype rowBytes = qsizetype(m_width) * 4;
    const qsizetype rows = rgba.size() / rowBytes;
    if (rows == 0)
        return;
    QByteArray filtered(rows * (rowBytes + 1), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const uint8_t*>(rgba.constData());
    auto* out = reinterpret_cast<uint8_t*>(filtered.data());
    for (qsizetype i = 0; i < rows; ++i) {
        const uint8_t* src = in + i * rowBytes;
        uint8_t* dst = out + i * (rowBytes + 1);
        dst[0] = 1; // Sub
        std::copy(src, src + 4, dst + 1);
        for (qsizetype j = 4; j < rowBytes; ++j)
            dst[j + 1] = uint8_t(src[j] - src[j - 4]);
    }
    m_zlib->add(filtered);
    m_rows += int(rows);
}

void PngEncoder::finish()
{
    if (!m_zlib)
        throw PngStateError("o PNG já foi terminado");
    if (m_rows != m_height)
        throw PngStateError("o PNG recebeu " + std::to_string(m_rows) + " linhas de " + std::to_string(m_height));
    m_zlib->close();
    m_zlib.reset();
    m_idat->close();
    m_output(pngChunk("IEND", {}));
}

QByteArray encodeWholePng(const QImage& picture)
{
    return encodeWholePng(picture, PngHelp{});
}

QByteArray encodeWholePng(const QImage& picture, const PngHelp& help)
{
    if (picture.isNull())
        throw std::invalid_argument("o PNG precisa de pixels");
    QImage converted;
    const QImage* image = &picture;
    const QImage::Format format = picture.format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32
        && format != QImage::Format_RGB32) {
        converted = picture.convertToFormat(QImage::Format_ARGB32);
        image = &converted;
    }
    const int width = image->width();
    const int height = image->height();
    // Threads are asked for only while some are idle: with every one drawing,
    // the picture is encoded whole here, as fast as any split.
    const int helpers = help.helpers && help.helpers->mayLend() ? help.most : 0;
    WholePngScratch& scratch = wholePngScratch();
    const auto deflate = [&](const QImage& pixels, bool withAlpha) {
        return helpers > 0 ? deflateBanded(pixels, withAlpha, help, helpers, scratch)
                           : deflateWholeImage(pixels, withAlpha, scratch);
    };
    // Slides are nearly always opaque: written as RGB, and started again with
    // alpha at the first pixel that shows otherwise.
    size_t packed = deflate(*image, false);
    const bool withAlpha = packed == 0;
    if (withAlpha) {
        // Divided back by the engine's own conversion, so that the file holds what
        // its image codecs would write.
        if (image->format() == QImage::Format_ARGB32_Premultiplied) {
            converted = image->convertToFormat(QImage::Format_ARGB32);
            image = &converted;
        }
        packed = deflate(*image, true);
    }
    if (packed == 0 || packed > size_t(INT32_MAX) - 64)
        return {};

    const QByteArray header = pngChunk("IHDR", pngHeaderData(width, height, withAlpha ? 6 : 2));
    const QByteArray end = pngChunk("IEND", {});
    const qsizetype idatAt = 8 + header.size();
    QByteArray png(idatAt + 12 + qsizetype(packed) + end.size(), Qt::Uninitialized);
    char* at = png.data() + idatAt;
    std::memcpy(png.data(), kPngSignature, 8);
    std::memcpy(png.data() + 8, header.constData(), size_t(header.size()));
    storeBigEndian32(at, uint32_t(packed));
    std::memcpy(at + 4, "IDAT", 4);
    std::memcpy(at + 8, scratch.stream.data(), packed);
    const uint32_t crc = libdeflate_crc32(0, at + 4, packed + 4);
    storeBigEndian32(at + 8 + packed, crc);
    std::memcpy(at + 12 + packed, end.constData(), size_t(end.size()));
    releaseLargeScratch(scratch);
    return png;
}

QByteArray flattenOverWhite(const QByteArray& rgba)
{
    const qsizetype pixels = rgba.size() / 4;
    QByteArray rgb(pixels * 3, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const uint8_t*>(rgba.constData());
    auto* out = reinterpret_cast<uint8_t*>(rgb.data());
    // Slides are mostly opaque: those pixels are copied as they are. Reading each
    // pixel into locals first also frees the compiler from re-reading the source
    // after every byte written (both are bytes, so they might overlap).
    for (qsizetype i = 0; i < pixels; ++i, in += 4, out += 3) {
        const unsigned r = in[0];
        const unsigned g = in[1];
        const unsigned b = in[2];
        const unsigned a = in[3];
        if (a == 255) {
            out[0] = uint8_t(r);
            out[1] = uint8_t(g);
            out[2] = uint8_t(b);
            continue;
        }
        const unsigned white = 255 * (255 - a);
        out[0] = uint8_t((r * a + white) / 255);
        out[1] = uint8_t((g * a + white) / 255);
        out[2] = uint8_t((b * a + white) / 255);
    }
    return rgb;
}

int clampJpegQuality(int quality)
{
    return std::clamp(quality, 1, 100);
}

namespace {

// Qt's JPEG plugin, found once. QImageWriter loads every image plugin before the
// one that writes JPEG (each of its dozen libraries: 3-7 ms in the first write of
// a process, a PDF's first shadow or a deck's first JPEG slide); this loads that
// one plugin, from where the writer would look, and asks it for the same handler.
QImageIOPlugin* jpegPlugin()
{
    struct Found {
        QPluginLoader* loader = nullptr; // never unloaded, as the writer's own plugins are not
        QImageIOPlugin* plugin = nullptr;
    };
    static const Found found = []() -> Found {
        for (const QString& path : QCoreApplication::libraryPaths()) {
            const QDir folder(path + QStringLiteral("/imageformats"));
            for (const QString& name : folder.entryList(QDir::Files)) {
                if (!QLibrary::isLibrary(name))
                    continue;
                auto loader = std::make_unique<QPluginLoader>(folder.absoluteFilePath(name));
                const QJsonArray keys = loader->metaData().value(QStringLiteral("MetaData")).toObject()
                                            .value(QStringLiteral("Keys")).toArray();
                if (!keys.contains(QStringLiteral("jpeg")))
                    continue;
                if (auto* plugin = qobject_cast<QImageIOPlugin*>(loader->instance())) {
                    // Where Qt's own plugin loader puts a plugin made on a worker: the
                    // readers and writers of other threads are handed this object too.
                    QCoreApplication* app = QCoreApplication::instance();
                    if (app && !plugin->parent() && plugin->thread() == QThread::currentThread())
                        plugin->moveToThread(app->thread());
                    return Found{loader.release(), plugin};
                }
            }
        }
        return Found{};
    }();
    return found.plugin;
}

} // namespace

QByteArray encodeJpeg(const QImage& image, int quality)
{
    if (image.isNull())
        return {};
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageIOPlugin* plugin = jpegPlugin();
    std::unique_ptr<QImageIOHandler> handler;
    if (plugin && (plugin->capabilities(&buffer, "jpeg") & QImageIOPlugin::CanWrite))
        handler.reset(plugin->create(&buffer, "jpeg"));
    if (!handler) {
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(clampJpegQuality(quality));
        if (!writer.write(image))
            return {};
        return jpeg;
    }
    // The options QImageWriter::write gives a handler, with the writer's defaults.
    const auto set = [&](QImageIOHandler::ImageOption option, const QVariant& value) {
        if (handler->supportsOption(option))
            handler->setOption(option, value);
    };
    set(QImageIOHandler::Quality, clampJpegQuality(quality));
    set(QImageIOHandler::CompressionRatio, -1);
    set(QImageIOHandler::Gamma, 0.0f);
    set(QImageIOHandler::OptimizedWrite, false);
    set(QImageIOHandler::ProgressiveScanWrite, false);
    set(QImageIOHandler::ImageTransformation, int(QImageIOHandler::TransformationNone));
    if (!handler->write(image))
        return {};
    return jpeg;
}

QByteArray encodeJpegOverWhite(const QByteArray& rgba, int width, int height, int quality)
{
    if (width <= 0 || height <= 0 || rgba.size() / 4 < qsizetype(width) * height)
        return {};
    const QByteArray rgb = flattenOverWhite(rgba);
    const QImage image(reinterpret_cast<const uchar*>(rgb.constData()), width, height, qsizetype(width) * 3,
                       QImage::Format_RGB888);
    return encodeJpeg(image, quality);
}

bool everyPixelOpaque(const QImage& image)
{
    const QImage::Format format = image.format();
    if (image.isNull()
        || (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32
            && format != QImage::Format_RGB32))
        return false;
    if (format == QImage::Format_RGB32)
        return true;
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        uint32_t all = ~0u;
        int x = 0;
#if defined(__SSE2__)
        __m128i allFour = _mm_set1_epi32(-1);
        for (; x + 4 <= width; x += 4)
            allFour = _mm_and_si128(allFour, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
        uint32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), allFour);
        all = lanes[0] & lanes[1] & lanes[2] & lanes[3];
#endif
        for (; x < width; ++x)
            all &= row[x];
        if (all < 0xFF000000u)
            return false;
    }
    return true;
}

QByteArray encodeOpaqueJpeg(const QImage& picture, int quality)
{
    if (!everyPixelOpaque(picture))
        return {};
    // The same pixels seen as RGB32, without a copy: the writer takes the colour
    // bytes of each and no alpha.
    const QImage image(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                       QImage::Format_RGB32);
    return encodeJpeg(image, quality);
}

} // namespace pellavo::render
