/*
 * Builds two fixed PNG pictures in memory, a black pixel and a grey speaker symbol, without an
 * image library. Each accessor encodes its picture on first use and hands out the same bytes
 * afterwards. Both share one encoder, which wraps raw scanlines in PNG chunks and leaves
 * compression to zlib. Stored posters are recognised byte for byte, so changing a pixel, the chunk
 * order or the compression level would stop earlier files from matching.
 */
#include "formats/pptx/media_poster_placeholder.h"
#include <array>
#include <cmath>
#include <cstdint>
#include <zlib.h>

namespace pellavo::formats {

namespace {

void appendBigEndian(QByteArray& out, uint32_t value)
{
    out.append(static_cast<char>(value >> 24));
    out.append(static_cast<char>(value >> 16));
    out.append(static_cast<char>(value >> 8));
    out.append(static_cast<char>(value));
}

// The length counts the data alone, while the CRC runs over type and data together, hence the
// joined copy. An empty chunk such as IEND still takes 12 bytes.
void appendChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    appendBigEndian(out, static_cast<uint32_t>(data.size()));
    QByteArray typed(type, 4);
    typed += data;
    out += typed;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size()));
    appendBigEndian(out, static_cast<uint32_t>(crc));
}

// A PNG of the given scanlines (each led by its filter byte), compressed the
// same way every time so that the bytes never change.
QByteArray encodePng(uint32_t width, uint32_t height, uint8_t colourType, const QByteArray& scanlines,
                     const QByteArray& sBit)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.append(char(8));
    header.append(static_cast<char>(colourType));
    header.append(char(0));
    header.append(char(0));
    header.append(char(0));
    appendChunk(png, "IHDR", header);
    // PNG wants both chunks ahead of IDAT. The one-pixel picture passes an empty sBit and so gets
    // neither.
    if (!sBit.isEmpty()) {
        appendChunk(png, "sBIT", sBit);
        appendChunk(png, "sRGB", QByteArray(1, char(0)));
    }
    // size goes in as the buffer's capacity and comes back as the length written, which the
    // truncate relies on.
    uLongf size = compressBound(static_cast<uLong>(scanlines.size()));
    QByteArray compressed(static_cast<qsizetype>(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(scanlines.constData()),
              static_cast<uLong>(scanlines.size()), Z_DEFAULT_COMPRESSION);
    compressed.truncate(static_cast<qsizetype>(size));
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

// Whether the speaker symbol covers the pixel centre (x, y) of the 96 x 96
// picture: a box, a cone opening to the right and two sound arcs.
bool speakerCovers(double x, double y)
{
    const double cy = 48;
    if (x >= 14 && x <= 30 && std::abs(y - cy) <= 12)
        return true;
    if (x >= 30 && x <= 50) {
        // Half the cone's height grows from 12 at x = 30, flush with the box, to 38 at x = 50, so
        // its mouth spans y 10 to 86.
        const double half = 12 + (x - 30) * (26.0 / 20.0);
        if (std::abs(y - cy) <= half)
            return true;
    }
    const double dx = x - 50;
    const double dy = y - cy;
    const double r = std::sqrt(dx * dx + dy * dy);
    const bool inFront = dx > 0 && std::abs(dy) < dx * 1.2;
    return inFront && ((r >= 12 && r <= 17) || (r >= 24 && r <= 29));
}

QByteArray makeSpeaker()
{
    constexpr int kSide = 96;
    QByteArray scanlines;
    scanlines.reserve(kSide * (1 + kSide * 4));
    for (int y = 0; y < kSide; ++y) {
        scanlines.append(char(0));
        for (int x = 0; x < kSide; ++x) {
            const bool on = speakerCovers(x + 0.5, y + 0.5);
            // A mid grey that reads on light and dark slides alike.
            scanlines.append(char(0x59));
            scanlines.append(char(0x59));
            scanlines.append(char(0x59));
            // Colour is the same in every pixel; alpha alone draws the shape.
            scanlines.append(on ? char(0xFF) : char(0));
        }
    }
    return encodePng(kSide, kSide, 6, scanlines, QByteArray("\x08\x08\x08\x08", 4));
}

} // namespace

const QByteArray& MediaPosterPlaceholder::png()
{
    // Four zero bytes: the row's filter byte, then red, green and blue.
    static const QByteArray bytes = encodePng(1, 1, 2, QByteArray(4, char(0)), {});
    return bytes;
}

const QByteArray& MediaPosterPlaceholder::speakerPng()
{
    static const QByteArray bytes = makeSpeaker();
    return bytes;
}

} // namespace pellavo::formats
