#include "render/pdf/pdf_predicted_rows.h"

#include "render/canvas/helper_threads.h"
#include "render/pdf/pdf_syntax.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pellavo::render {

namespace {

// Bytes of predicted rows in a band: enough that a band's start-up and its
// flush cost little, small enough that a large picture has a band for each
// thread and some over for threads that come late.
constexpr qsizetype kRowBandBytes = 256 * 1024;
// Samples deflated to tell a photograph from a drawn picture.
constexpr qsizetype kProbeBytes = 64 * 1024;
// The whole window a band's compressor may look back over.
constexpr int kDeflateWindow = 32768;
// zlib's quickest effort: predicted, a photograph's rows come out at a quarter
// fewer bytes than its samples deflated as they are at libdeflate's level 6, for
// about the same work, which the bands then share; more effort gains a few per
// cent at twice the work.
constexpr int kRowsLevel = 1;

// How far a residue is from zero, read as a signed byte.
inline unsigned cost(uint8_t v)
{
    return v < 128 ? v : 256u - v;
}

// The row's filter byte and residues into out (1 + n bytes): of the filters that
// take the sample itself, its difference from the one to the left, from the one
// above, or from their mean, the one whose residues are smallest in sum (ties to
// the first). Paeth's would be a little smaller still, but cost as much again
// as the deflate of the rows.
void predictRow(const uint8_t* row, const uint8_t* up, int n, int bpp, uint8_t* out)
{
    unsigned sums[4] = {};
    for (int i = 0; i < bpp && i < n; ++i) {
        sums[0] += cost(row[i]);
        sums[1] += cost(row[i]);
        sums[2] += cost(uint8_t(row[i] - up[i]));
        sums[3] += cost(uint8_t(row[i] - (up[i] >> 1)));
    }
    for (int i = bpp; i < n; ++i) {
        const uint8_t x = row[i];
        const uint8_t a = row[i - bpp];
        const uint8_t b = up[i];
        sums[0] += cost(x);
        sums[1] += cost(uint8_t(x - a));
        sums[2] += cost(uint8_t(x - b));
        sums[3] += cost(uint8_t(x - uint8_t((unsigned(a) + b) >> 1)));
    }
    const int filter = int(std::min_element(sums, sums + 4) - sums);
    out[0] = uint8_t(filter);
    uint8_t* r = out + 1;
    const int head = std::min(bpp, n);
    switch (filter) {
    case 0: std::memcpy(r, row, size_t(n)); break;
    case 1:
        std::memcpy(r, row, size_t(head));
        for (int i = bpp; i < n; ++i)
            r[i] = uint8_t(row[i] - row[i - bpp]);
        break;
    case 2:
        for (int i = 0; i < n; ++i)
            r[i] = uint8_t(row[i] - up[i]);
        break;
    default:
        for (int i = 0; i < head; ++i)
            r[i] = uint8_t(row[i] - (up[i] >> 1));
        for (int i = bpp; i < n; ++i)
            r[i] = uint8_t(row[i] - uint8_t((unsigned(row[i - bpp]) + up[i]) >> 1));
        break;
    }
}

struct Rows {
    const uint8_t* pixels;
    int width;
    int height;
    qsizetype stride;
    int pixelBytes;
    int first;
    int colors;
    [[nodiscard]] int rowBytes() const { return width * colors; }
    // Row y's samples, packed, into out.
    void samples(int y, uint8_t* out) const
    {
        const uint8_t* in = pixels + qsizetype(y) * stride + first;
        if (pixelBytes == colors) {
            std::memcpy(out, in, size_t(rowBytes()));
            return;
        }
        for (int x = 0; x < width; ++x, in += pixelBytes)
            for (int k = 0; k < colors; ++k)
                *out++ = in[k];
    }
};

struct Band {
    QByteArray deflated;
    uLong adler = 1;
    qsizetype length = 0; // predicted bytes
};

// Rows [begin, end) predicted, after the rows before them that fill the window
// (predicted again here as their own band predicts them), deflated with those as
// the dictionary; the last band ends the deflate stream, the others flush it to
// a byte.
Band deflateBand(const Rows& rows, int begin, int end, bool last)
{
    const int n = rows.rowBytes();
    const int line = n + 1;
    const int lead = std::min(begin, (kDeflateWindow + line - 1) / line);
    const int from = begin - lead;
    std::vector<uint8_t> predicted(size_t(end - from) * size_t(line));
    std::vector<uint8_t> up(size_t(n), 0);
    std::vector<uint8_t> row(static_cast<size_t>(n));
    if (from > 0)
        rows.samples(from - 1, up.data());
    for (int y = from; y < end; ++y) {
        rows.samples(y, row.data());
        predictRow(row.data(), up.data(), n, rows.colors, predicted.data() + size_t(y - from) * size_t(line));
        std::swap(row, up);
    }
    const uint8_t* own = predicted.data() + size_t(lead) * size_t(line);
    const size_t ownBytes = size_t(end - begin) * size_t(line);

    z_stream z{};
    if (deflateInit2(&z, kRowsLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("compressor deflate indisponível");
    const std::unique_ptr<z_stream, int (*)(z_stream*)> closer(&z, &deflateEnd);
    if (lead > 0) {
        const size_t dictionary = std::min<size_t>(kDeflateWindow, size_t(lead) * size_t(line));
        if (deflateSetDictionary(&z, own - dictionary, uInt(dictionary)) != Z_OK)
            throw std::runtime_error("dicionário deflate recusado");
    }
    Band band;
    band.length = qsizetype(ownBytes);
    band.adler = adler32(1, own, uInt(ownBytes));
    band.deflated.resize(qsizetype(deflateBound(&z, uLong(ownBytes)) + 16));
    z.next_in = const_cast<uint8_t*>(own);
    z.avail_in = uInt(ownBytes);
    z.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
    z.avail_out = uInt(band.deflated.size());
    const int done = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    // A flush that filled the buffer to its end may not be whole.
    if ((last && done != Z_STREAM_END) || (!last && (done != Z_OK || z.avail_out == 0)) || z.avail_in != 0)
        throw std::runtime_error("compressão deflate falhou");
    band.deflated.truncate(qsizetype(z.total_out));
    return band;
}

} // namespace

bool predictsColour(const uint8_t* pixels, int width, int height, qsizetype stride, int pixelBytes)
{
    // Smaller pictures are deflated whole on one thread, as they are.
    if (width <= 0 || height <= 0 || pixelBytes < 3 || qsizetype(width) * height * 3 < 2 * kRowBandBytes)
        return false;
    // Drawn pictures (flat fills, lines, bands of colour) repeat whole runs of
    // pixels, which the samples deflated as they are keep and the residues break
    // up: there predicted rows came out up to ten times larger. Photographs do
    // not, and deflate poorly as they are; there the residues win. A quick
    // deflate of a few rows from the middle tells which it is.
    const int probeRows = std::min(height, int(std::max<qsizetype>(1, kProbeBytes / (qsizetype(width) * 3))));
    const int top = (height - probeRows) / 2;
    std::vector<uint8_t> samples(size_t(probeRows) * size_t(width) * 3);
    uint8_t* out = samples.data();
    for (int y = top; y < top + probeRows; ++y) {
        const uint8_t* in = pixels + qsizetype(y) * stride;
        for (int x = 0; x < width; ++x, in += pixelBytes, out += 3)
            std::memcpy(out, in, 3);
    }
    thread_local const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> probe(
        libdeflate_alloc_compressor(1), &libdeflate_free_compressor);
    if (!probe)
        return false;
    std::vector<uint8_t> packed(libdeflate_deflate_compress_bound(probe.get(), samples.size()));
    const size_t size
        = libdeflate_deflate_compress(probe.get(), samples.data(), samples.size(), packed.data(), packed.size());
    // Photographs took a third of their bytes or more; drawn pictures a few per cent.
    return size == 0 || size * 10 > samples.size() * 3;
}

QByteArray deflatePredictedRows(const uint8_t* pixels, int width, int height, qsizetype stride, int pixelBytes,
                                int first, int colors, const BandThreads& threads)
{
    if (width <= 0 || height <= 0 || colors <= 0 || first < 0 || first + colors > pixelBytes
        || stride < qsizetype(width) * pixelBytes)
        throw std::invalid_argument("linhas de amostras com tamanho errado");
    const Rows rows{pixels, width, height, stride, pixelBytes, first, colors};
    const qsizetype line = qsizetype(rows.rowBytes()) + 1;
    const int bandRows = int(std::max<qsizetype>(1, (kRowBandBytes + line - 1) / line));
    const int count = (height + bandRows - 1) / bandRows;
    std::vector<Band> bands(static_cast<size_t>(count));
    auto tasks = std::make_shared<SharedTasks>(count, [&rows, &bands, bandRows, height, count](int i) {
        const int begin = i * bandRows;
        bands[size_t(i)] = deflateBand(rows, begin, std::min(height, begin + bandRows), i + 1 == count);
    });
    // The bands are read through this frame: every task ends in finish() before it
    // returns, and a thread lent late finds none left to claim.
    if (threads)
        for (int i = 1; i < count; ++i)
            if (!threads([tasks] { tasks->work(); }))
                break;
    tasks->finish();

    qsizetype size = 2 + 4;
    for (const Band& band : bands)
        size += band.deflated.size();
    QByteArray out;
    out.reserve(size);
    out.append(char(0x78)).append(char(0x01)); // deflate, 32 KiB window, quickest effort
    uLong adler = 1;
    for (const Band& band : bands) {
        out.append(band.deflated);
        adler = adler32_combine(adler, band.adler, z_off_t(band.length));
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((adler >> shift) & 0xFF));
    return out;
}

QByteArray predictorParameters(int width, int colors)
{
    return "/DecodeParms << /Predictor 15 /Colors " + pdfInteger(colors) + " /BitsPerComponent 8 /Columns "
           + pdfInteger(width) + " >>";
}

} // namespace pellavo::render
