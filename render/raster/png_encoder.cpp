#include "render/raster/png_encoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <zlib.h>

#include <algorithm>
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
    static constexpr char signature[] = {char(137), 'P', 'N', 'G', '\r', '\n', char(26), '\n'};
    m_output(QByteArray(signature, 8));
    QByteArray header;
    putBigEndian32(header, uint32_t(width));
    putBigEndian32(header, uint32_t(height));
    header.append(char(8)); // bit depth
    header.append(char(6)); // RGBA
    header.append(char(0)); // deflate
    header.append(char(0)); // adaptive filtering
    header.append(char(0)); // no interlace
    m_output(pngChunk("IHDR", header));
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

QByteArray flattenOverWhite(const QByteArray& rgba)
{
    const qsizetype pixels = rgba.size() / 4;
    QByteArray rgb(pixels * 3, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const uint8_t*>(rgba.constData());
    auto* out = reinterpret_cast<uint8_t*>(rgb.data());
    for (qsizetype i = 0; i < pixels; ++i) {
        const uint8_t* p = in + i * 4;
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c)
            out[i * 3 + c] = a == 255 ? p[c] : uint8_t((p[c] * a + 255 * (255 - a)) / 255);
    }
    return rgb;
}

int clampJpegQuality(int quality)
{
    return std::clamp(quality, 1, 100);
}

QByteArray encodeJpegOverWhite(const QByteArray& rgba, int width, int height, int quality)
{
    if (width <= 0 || height <= 0 || rgba.size() / 4 < qsizetype(width) * height)
        return {};
    const QByteArray rgb = flattenOverWhite(rgba);
    const QImage image(reinterpret_cast<const uchar*>(rgb.constData()), width, height, qsizetype(width) * 3,
                       QImage::Format_RGB888);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(clampJpegQuality(quality));
    if (!writer.write(image))
        return {};
    return jpeg;
}

} // namespace pellavo::render
