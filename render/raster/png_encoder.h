// PNG files written band by band, for exports too large to hold as one image,
// and the flattening of RGBA pixels for JPEG output.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QImage;

namespace pellavo::render {

class TaskHelpers;

// One PNG chunk: big-endian data length, the four letters of the type, the data,
// and the CRC-32 of type and data, big-endian.
[[nodiscard]] QByteArray pngChunk(const char (&type)[5], const QByteArray& data);

// The failure of a PNG finished with the wrong number of rows.
class PngStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Receives the bytes of a file as they are produced.
using ByteSink = std::function<void(const QByteArray&)>;

// A growing file kept as the appended pieces themselves (shared, not copied) until
// the whole is taken.
class PngBytes {
public:
    void add(const QByteArray& bytes);
    [[nodiscard]] ByteSink sink();
    // Everything appended so far as one byte array; the builder is left empty.
    [[nodiscard]] QByteArray takeBytes();

private:
    std::vector<QByteArray> m_pieces;
    qsizetype m_size = 0;
};

// Writes a PNG of 8-bit straight RGBA rows (filter Sub on every row, one zlib
// stream cut into IDAT chunks of 1 MiB or more except the last) without ever
// holding the uncompressed image.
class PngEncoder {
public:
    // Writes the signature and the header chunk to the output at once.
    PngEncoder(ByteSink output, int width, int height);
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // Whole rows of width * 4 bytes, top to bottom; a trailing part row is ignored.
    void addRows(const QByteArray& rgba);
    // Writes the last IDAT and IEND chunks. Throws PngStateError
    // "o PNG recebeu N linhas de H" when the rows received are not the height.
    void finish();

    [[nodiscard]] int rowsReceived() const { return m_rows; }

private:
    class IdatSink;
    class Deflater;

    ByteSink m_output;
    int m_width;
    int m_height;
    std::unique_ptr<IdatSink> m_idat;
    std::unique_ptr<Deflater> m_zlib;
    int m_rows = 0;
};

// A picture held whole as one PNG file: straight 8-bit RGB, its pixels read in
// place, when every pixel is opaque; RGBA otherwise (premultiplied pixels divided
// back exactly as the image codecs do, on a converted copy). Each row is filtered
// with Up (the row above subtracted, byte by byte) and the rows are compressed by
// RowDeflater into one IDAT chunk: a row equal to the one above costs a comparison,
// which is most rows of a slide. Buffers are kept per thread, so pictures may be
// encoded on several threads at once. Empty when the stream would not fit a
// chunk; throws std::invalid_argument for a null image.
[[nodiscard]] QByteArray encodeWholePng(const QImage& image);

// Threads a whole PNG's encoding may spread over: its rows tokenized in bands and
// its blocks coded apart, on the calling thread and up to `most` threads that
// `helpers` lends as they come free, then joined in order. No helpers, or none
// to lend (TaskHelpers::mayLend): as encodeWholePng(image).
struct PngHelp {
    TaskHelpers* helpers = nullptr;
    int most = 0;
    int bandRows = 0; // rows a band; 0: enough bands for every thread to take a few
};
// The same bytes as encodeWholePng(image), for every image and any help.
[[nodiscard]] QByteArray encodeWholePng(const QImage& image, const PngHelp& help);

// Straight RGBA composited over white into RGB; a trailing part pixel is ignored.
[[nodiscard]] QByteArray flattenOverWhite(const QByteArray& rgba);
// The quality the JPEG encoder is given: clamped to 1..100.
[[nodiscard]] int clampJpegQuality(int quality);
// The image encoded as JPEG at quality (clamped to 1..100): the bytes QImageWriter
// writes for it; empty when the encoder fails.
[[nodiscard]] QByteArray encodeJpeg(const QImage& image, int quality);
// Straight RGBA of width x height flattened over white and encoded as JPEG; empty
// when the encoder fails or the pixels are fewer than the size asks for.
[[nodiscard]] QByteArray encodeJpegOverWhite(const QByteArray& rgba, int width, int height, int quality);
// Whether every pixel of a 32-bit picture (RGB32, ARGB32 or premultiplied ARGB32)
// has full alpha; false for any other format and for a null picture.
[[nodiscard]] bool everyPixelOpaque(const QImage& image);
// An opaque 32-bit picture encoded as JPEG, its pixels read in place: the same
// bytes encodeJpegOverWhite gives for its RGBA, as over white an opaque pixel is
// itself. Empty when the encoder fails or the picture is not opaque.
[[nodiscard]] QByteArray encodeOpaqueJpeg(const QImage& image, int quality);

} // namespace pellavo::render
