#include "render/decode/raster_decoder.h"

#include "model/media/image_format.h"
#include "render/decode/png_direct.h"

#include "render/canvas/pixel_images.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pellavo::render {

namespace {

// Qt's own cap on one image allocation, raised so that every picture within the
// pixel limit decodes at four bytes a pixel.
constexpr int kDecodeAllocationMiB = int((kPixelLimit * 4 + (1 << 20) - 1) >> 20);

// The image reader's name of a raster format; null for the others.
const char* readerFormatOf(model::ImageFormat format)
{
    switch (format) {
    case model::ImageFormat::jpeg: return "jpeg";
    case model::ImageFormat::png: return "png";
    case model::ImageFormat::gif: return "gif";
    case model::ImageFormat::bmp: return "bmp";
    case model::ImageFormat::webp: return "webp";
    default: return nullptr;
    }
}

// A reader of the bytes in that format, never guessing another, with the raised cap.
class RasterReader {
public:
    RasterReader(const QByteArray& bytes, const char* format)
    {
        m_buffer.setData(bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_reader.setDevice(&m_buffer);
        m_reader.setFormat(format);
        m_reader.setDecideFormatFromContent(false);
        m_reader.setAllocationLimit(kDecodeAllocationMiB);
    }
    QImageReader* operator->() { return &m_reader; }

private:
    QBuffer m_buffer;
    QImageReader m_reader;
};

// The picture's own size as its header declares it. Qt's BMP reader tells a
// top-down bitmap's height as negative, and reads it right side up all the same.
QSize declaredSize(RasterReader& reader)
{
    const QSize size = reader->size();
    return QSize(size.width(), std::abs(size.height()));
}

// Above this the part of a damaged picture is not looked for: it takes two more
// decodes at full size.
constexpr int64_t kMaxPartialPixels = 25000000;

// What a damaged or cut-short raster picture holds before its damage, at its
// natural size: decoded twice over opposite fills, the pixels both decodes agree
// on are the picture's and the others transparent. Null when nothing decoded.
QImage decodedPart(const QByteArray& bytes, const char* format, QSize natural)
{
    if (int64_t(natural.width()) * natural.height() > kMaxPartialPixels)
        return {};
    std::array<QImage, 2> over;
    for (size_t i = 0; i < over.size(); ++i) {
        RasterReader reader(bytes, format);
        // The reader draws into an image of its own size and format as it is.
        const QImage::Format own = reader->imageFormat();
        if (own == QImage::Format_Invalid)
            return {};
        over[i] = QImage(natural, own);
        if (over[i].isNull())
            return {};
        over[i].fill(i == 0 ? 0u : ~0u);
        (void)reader->read(&over[i]);
        if (over[i].size() != natural || over[i].format() != own)
            return {};
    }
    const int depth = over[0].depth();
    QImage out = over[0].convertToFormat(QImage::Format_ARGB32);
    bool any = false;
    for (int y = 0; y < natural.height(); ++y) {
        const uchar* a = over[0].constScanLine(y);
        const uchar* b = over[1].constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < natural.width(); ++x) {
            const bool same = depth % 8 == 0
                                  ? std::memcmp(a + x * (depth / 8), b + x * (depth / 8), size_t(depth / 8)) == 0
                                  : over[0].pixelIndex(x, y) == over[1].pixelIndex(x, y);
            if (same)
                any = true;
            else
                row[x] = 0;
        }
    }
    return any ? out : QImage();
}

} // namespace

PictureFormatUnsupported::PictureFormatUnsupported(const QString& formatName)
    : m_what((QStringLiteral("imagem fora dos formatos lidos (") + formatName + QLatin1Char(')')).toStdString())
{
}

PictureCodecError::PictureCodecError(const QString& reason) : m_what(reason.toStdString()) {}

bool RasterDecoder::handles(const QByteArray& bytes)
{
    return readerFormatOf(model::ImageFormats::detect(bytes)) != nullptr;
}

QSize RasterDecoder::targetSize(int width, int height, int side)
{
    if (std::max(width, height) <= side)
        return {width, height};
    // The longer side becomes `side`; the other follows the proportion.
    if (width < height)
        return {std::max(1, int(std::round(double(width) * side / height))), side};
    return {side, std::max(1, int(std::round(double(height) * side / width)))};
}

QImage RasterDecoder::decode(const QByteArray& bytes, int side, QSize* natural)
{
    side = std::max(1, side);
    const model::ImageFormat detected = model::ImageFormats::detect(bytes);
    const char* format = readerFormatOf(detected);
    if (!format)
        throw PictureFormatUnsupported(model::imageFormatName(detected));
    // A plain PNG picture decodes to the reader's image several times faster.
    if (detected == model::ImageFormat::png)
        if (const auto declared = PngDirect::declaredSize(bytes))
            if (auto image = PngDirect::decode(bytes, targetSize(declared->width(), declared->height(), side))) {
                if (natural)
                    *natural = *declared;
                return std::move(*image);
            }
    RasterReader reader(bytes, format);
    const QSize own = declaredSize(reader);
    if (!own.isValid() || own.isEmpty())
        throw PictureCodecError(QStringLiteral("sem dimensões: ") + reader->errorString());
    if (int64_t(own.width()) * own.height() > kPixelLimit)
        throw ImageOverPixelLimit(own.width(), own.height());
    if (natural)
        *natural = own;
    const QSize target = targetSize(own.width(), own.height(), side);
    if (target != own)
        reader->setScaledSize(target);
    // The reader fills an image of the very size and format it makes in place: one
    // of the thread's kept buffers, where a fresh one a picture costs more in page
    // faults than the decode.
    QImage image;
    if (const QImage::Format made = reader->imageFormat(); made != QImage::Format_Invalid)
        image = newPixelImage(target.width(), target.height(), made);
    if (reader->read(&image) && !image.isNull())
        return image;
    // A picture cut short (a file copied in part) still shows what it holds.
    const QString reason = reader->errorString();
    const QImage part = decodedPart(bytes, format, own);
    if (part.isNull())
        throw PictureCodecError(reason);
    return target == own ? part : part.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool RasterDecoder::decodes(const QByteArray& bytes)
{
    try {
        return !decode(bytes, kNaturalSide).isNull();
    } catch (const std::exception&) {
        // What it raised is the answer: no image.
        return false;
    }
}

std::optional<QSize> RasterDecoder::naturalSize(const QByteArray& bytes)
{
    const model::ImageFormat detected = model::ImageFormats::detect(bytes);
    const char* format = readerFormatOf(detected);
    if (!format)
        return std::nullopt;
    // A PNG's header answers as the reader would, without the reader's first use
    // (it looks for image plugins then).
    if (detected == model::ImageFormat::png)
        if (const auto own = PngDirect::readerSize(bytes))
            return own;
    RasterReader reader(bytes, format);
    const QSize own = declaredSize(reader);
    if (!own.isValid() || own.isEmpty())
        return std::nullopt;
    return own;
}

std::optional<QSize> RasterDecoder::sizeAt(const QByteArray& bytes, int side)
{
    const auto own = naturalSize(bytes);
    if (!own)
        return std::nullopt;
    return targetSize(own->width(), own->height(), std::max(1, side));
}

} // namespace pellavo::render
