/*
 * Turns a metafile bitmap, given as header and bits, into a base64 PNG inside an SVG image
 * element. decodeBitmap wraps plain bits as a BMP file in memory, or takes JPEG or PNG data as it
 * stands, then crops the decoded picture and encodes it again. Player::drawBitmap passes in what
 * is left of the document's pixel budget, charges the document for the result and adds the element
 * under the current clips. A bitmap that is refused on the way adds no element.
 */
#include "render/vector/metafile_bitmaps.h"

#include "model/media/image_format.h"
#include "render/decode/raster_decoder.h"
#include "render/vector/metafile_state.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdlib>

namespace pellavo::render::metafile {

namespace {

// Limit for one bitmap, beside the document's total of 32000000, which two bitmaps of this size
// use up.
constexpr int64_t maxBitmapPixels = 16000000;

void putLe32(QByteArray& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// A picture file of that format at its own size, within the budgets; none otherwise.
std::optional<QImage> readFile(const QByteArray& file, model::ImageFormat format, int64_t pixelBudget,
                               int64_t& pixels)
{
    if (model::ImageFormats::detect(file) != format)
        return std::nullopt;
    // The size is asked for before decoding, so an oversized picture is turned away before decode
    // is called.
    const auto size = RasterDecoder::naturalSize(file);
    if (!size)
        return std::nullopt;
    const int64_t count = int64_t(size->width()) * size->height();
    if (count > maxBitmapPixels || count > pixelBudget)
        return std::nullopt;
    try {
        QImage image = RasterDecoder::decode(file, RasterDecoder::kNaturalSide);
        // The budget is charged by the announced size, so a picture that decodes to another size
        // is refused.
        if (image.isNull() || image.size() != *size)
            return std::nullopt;
        pixels = count;
        return image;
    } catch (const std::exception&) {
        // The record draws nothing, as one whose bitmap is missing.
        return std::nullopt;
    }
}

} // namespace

// The source height comes before the width here, unlike in drawBitmap. All four are int, so a
// swapped call still compiles.
std::optional<DecodedBitmap> decodeBitmap(QByteArrayView header, QByteArrayView bits, int64_t pixelBudget,
                                          int srcHeight, int srcWidth, int srcX, int srcY)
{
    try {
        const LeReader reader(header, 0, header.size());
        const uint32_t headerSize = reader.u32(0);
        int64_t width = 0;
        int64_t height = 0;
        uint32_t compression = 0;
        if (headerSize == 12) {
            width = reader.u16(4);
            height = reader.s16(6);
        } else {
            if (header.size() < 40)
                return std::nullopt;
            width = reader.s32(4);
            height = reader.s32(8);
            compression = reader.u32(16);
        }
        // A negative height marks rows stored from the top, hence the abs. Both factors come from
        // at most 32 bits, so the 64-bit product cannot overflow.
        if (width <= 0 || height == 0 || width * std::abs(height) > maxBitmapPixels)
            return std::nullopt;

        QImage image;
        int64_t pixels = 0;
        // Here the bits are a complete JPEG (4) or PNG (5) file, and readFile tests the budget
        // against that file's own size.
        if (compression == 4 || compression == 5) {
            auto embedded = readFile(bits.toByteArray(), compression == 4 ? model::ImageFormat::jpeg
                                                                            : model::ImageFormat::png,
                                     pixelBudget, pixels);
            if (!embedded)
                return std::nullopt;
            image = std::move(*embedded);
        } else {
            if (pixelBudget < width * std::abs(height))
                return std::nullopt;
            QByteArray file;
            file.reserve(14 + header.size() + bits.size());
            file += "BM";
            // The 14-byte BMP file header: signature, file size, a reserved zero and the offset of
            // the pixels. A 40-byte header gives offset 54, so any colour table has to be part of
            // `header`.
            putLe32(file, uint32_t(14 + header.size() + bits.size()));
            putLe32(file, 0);
            putLe32(file, uint32_t(14 + header.size()));
            file.append(header.data(), header.size());
            file.append(bits.data(), bits.size());
            auto bitmap = readFile(file, model::ImageFormat::bmp, pixelBudget, pixels);
            if (!bitmap)
                return std::nullopt;
            image = std::move(*bitmap);
        }

        const int w = image.width();
        const int h = image.height();
        const bool whole = srcX == 0 && srcY == 0 && srcWidth == w && srcHeight == h;
        if (srcWidth > 0 && srcHeight > 0 && !whole) {
            int64_t y = srcY;
            // Rows stored bottom-up count from the lower edge, while QImage counts from the top.
            // With h 100, srcY 10 and srcHeight 30, the crop starts at row 60.
            if (height > 0)
                y = int64_t(h) - srcY - srcHeight;
            // Clamping the corner first leaves at least one pixel to copy: w 100, srcX 90 and
            // srcWidth 20 give a crop 10 wide.
            const int64_t x = std::clamp<int64_t>(srcX, 0, w - 1);
            y = std::clamp<int64_t>(y, 0, h - 1);
            const int64_t cropWidth = std::min<int64_t>(srcWidth, w - x);
            const int64_t cropHeight = std::min<int64_t>(srcHeight, h - y);
            image = image.copy(int(x), int(y), int(cropWidth), int(cropHeight));
            if (image.isNull())
                return std::nullopt;
        }

        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        QImageWriter writer(&out, "png");
        writer.setCompression(6);
        if (!writer.write(image))
            return std::nullopt;
        return DecodedBitmap{png.toBase64(), pixels};
    } catch (const RecordFault&) {
        return std::nullopt;
    }
}

void Player::drawBitmap(QByteArrayView header, QByteArrayView bits, int srcX, int srcY, int srcWidth, int srcHeight,
                        double dstX, double dstY, double dstWidth, double dstHeight)
{
    // Only zero is turned away: a negative size becomes a negative scale in the matrix and mirrors
    // the picture.
    if (dstWidth == 0 || dstHeight == 0 || header.size() < 12)
        return;
    const auto decoded = decodeBitmap(header, bits, SvgDocument::maxDecodedPixels - m_doc.decodedPixels, srcHeight,
                                      srcWidth, srcX, srcY);
    if (!decoded)
        return;
    // Charged before the character test, so a picture dropped there still pays for its decoding.
    m_doc.decodedPixels += decoded->pixels;
    const auto length = int64_t(decoded->pngBase64.size());
    if (m_doc.pictureCharacters + length > SvgDocument::maxPictureCharacters)
        return;
    m_doc.pictureCharacters += length;
    const Affine m = deviceTransform() * Affine{dstWidth, 0, 0, dstHeight, dstX, dstY};
    QString element;
    element.reserve(decoded->pngBase64.size() + 200);
    // The raw string ends at the first bracket followed by a quote, so the text stops after
    // "matrix(". The closing bracket is written after the last offset.
    element += QLatin1String(R"(<image x="0" y="0" width="1" height="1" preserveAspectRatio="none" transform="matrix()");
    // Scale terms keep six decimals, since appendNumber would turn 0.004 into 0.
    element += coefficientText(m.a) + QLatin1Char(' ') + coefficientText(m.b) + QLatin1Char(' ') + coefficientText(m.c)
               + QLatin1Char(' ') + coefficientText(m.d) + QLatin1Char(' ');
    appendNumber(element, m.e);
    element += QLatin1Char(' ');
    appendNumber(element, m.f);
    element += QLatin1String(")\" xlink:href=\"data:image/png;base64,");
    element += QLatin1String(decoded->pngBase64);
    element += QLatin1String("\"/>");
    m_doc.addElement(element, m_state.clips);
}

} // namespace pellavo::render::metafile
