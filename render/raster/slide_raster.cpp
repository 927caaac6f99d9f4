/*
 * Paints a draw list into pixels and turns them into the bytes of a PNG or JPEG. The painting
 * routes meet in paintRegion, which renders one rectangle of the scaled page: a whole image is a
 * single call, a large one a loop of calls at one scale, whose tiles copyRows puts side by side.
 * paintSlideFile picks the route by format and size and leaves either a finished file or an
 * encoding still to run, which renderFile hands to a worker and renderFileHere runs in place.
 */
#include "render/raster/slide_raster.h"

#include "model/base/worker_pool.h"
#include "render/backends/draw_list_painter.h"
#include "render/canvas/canvas.h"
#include "render/canvas/draw_cancel.h"
#include "render/canvas/pixel_images.h"
#include "render/drawlist/draw_list.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <optional>
#include <cstring>

namespace pellavo::render {

namespace {

constexpr double kMinPageWidth = 1e-9;
constexpr int64_t kBandBytes = 16777216;

// Pixels per list unit: a box 960 wide drawn at 1920 pixels gives 2. The floor on the box width
// keeps a page without width from dividing by zero.
double scaleFor(const DrawList& list, double fullWidth)
{
    return fullWidth / std::max(list.box.width, kMinPageWidth);
}

// The list at scale, translated so that pixel (left, top) of the whole lands at 0.
QImage paintRegion(const DrawList& list, const DrawListPainter& painter, int width, int height, double scale,
                   double left, double top)
{
    checkRasterSize(width, height);
    QImage image = newPixelImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // An opaque background that covers every pixel is the image's first fill
    // rather than a second pass over it.
    const bool opaqueCover = (list.background >> 24) == 0xFF && left >= 0 && top >= 0
        && list.box.width * scale - left >= width && list.box.height * scale - top >= height;
    // The page has to reach the far edges of the region. A box of 960 x 540 drawn at 1000 x 563
    // scales to a height of 562.5, short of 563, so the image starts transparent and the painter
    // is told to draw the background.
    if (opaqueCover)
        image.fill(QColor::fromRgba(list.background));
    else
        image.fill(Qt::transparent);
    QPainter qp(&image);
    {
        Canvas canvas(qp);
        // A raster is a file's or a caller's picture: every path in it, now.
        canvas.setDeferredHeavyPaths(false);
        // Read from the last call up: a point loses the box's origin, is scaled to pixels, then
        // shifted by the region's corner. With a scale of 2 and left at 2048, a point 1030 units
        // into the page lands at pixel 12.
        canvas.translate(-left, -top);
        canvas.scale(scale, scale);
        canvas.translate(-list.box.x, -list.box.y);
        painter.paintList(canvas, list, !opaqueCover, scale);
    }
    qp.end();
    return image;
}

// into must already have its full size, and tile must be packed at 4 bytes a pixel, as rgbaOf
// returns it. In a target 10000 wide, row 1 of a tile at x 8192, y 0 starts at byte (10000 + 8192)
// * 4 = 72768.
void copyRows(const QByteArray& tile, int tileWidth, int rows, QByteArray& into, int intoWidth, int x, int y)
{
    const qsizetype rowBytes = qsizetype(tileWidth) * 4;
    for (int r = 0; r < rows; ++r)
        std::memcpy(into.data() + ((qsizetype(y) + r) * intoWidth + x) * 4, tile.constData() + r * rowBytes,
                    size_t(rowBytes));
}

SlideImageFile encodeJpegFile(const QByteArray& rgba, int width, int height, int quality)
{
    SlideImageFile file{encodeJpegOverWhite(rgba, width, height, quality)};
    if (file.bytes.isEmpty())
        throw RasterStateError("o JPEG não saiu");
    return file;
}

// Read in place: an opaque slide needs neither the straight copy nor the
// flattening, which cost more than the encoding itself.
SlideImageFile encodeOpaqueJpegFile(const QImage& image, int quality)
{
    SlideImageFile file{encodeOpaqueJpeg(image, quality)};
    if (file.bytes.isEmpty())
        throw RasterStateError("o JPEG não saiu");
    return file;
}

SlideImageFile encodePngFile(const QImage& image, const PngHelp& help)
{
    SlideImageFile file{encodeWholePng(image, help)};
    if (file.bytes.isEmpty())
        throw RasterStateError("o PNG não saiu");
    return file;
}

// A future already fulfilled, so a file finished while painting is returned the same way as one
// still being encoded.
template <class T>
std::future<T> ready(T value)
{
    std::promise<T> promise;
    promise.set_value(std::move(value));
    return promise.get_future();
}

} // namespace

void checkRasterSize(int64_t width, int64_t height)
{
    if (width < 1 || height < 1)
        throw std::invalid_argument("Invalid image dimensions.");
    // Both sides fit in 32 bits, so the product cannot overflow 64.
    if (width > kPixelLimit || height > kPixelLimit || width * height > kPixelLimit)
        throw ImageOverPixelLimit(width, height);
}

// A row 10000 pixels wide takes 40000 bytes, which gives 419 rows. A width of 1000 would give 4194
// and is held to 2048; one of 100000 would give 41 and is raised to 64, so that band is larger
// than kBandBytes.
int pngBandRows(int width)
{
    const int64_t rows = kBandBytes / (std::max<int64_t>(width, 1) * 4);
    return int(std::clamp<int64_t>(rows, 64, 2048));
}

// A caller asking for part of the picture must give the whole's fullWidth, or the part is scaled
// as if it were the whole page. The result is null when the image could not be made.
QImage rasterise(const DrawList& list, const DrawListPainter& painter, int width, int height, int fullWidth,
                 double left, double top)
{
    return paintRegion(list, painter, width, height, scaleFor(list, fullWidth > 0 ? fullWidth : width), left, top);
}

QByteArray rgbaOf(const QImage& image)
{
    if (image.isNull())
        throw RasterStateError("os pixels não saíram");
    const QImage straight = image.convertToFormat(QImage::Format_RGBA8888);
    if (straight.isNull())
        throw RasterStateError("os pixels não saíram");
    // Rows are copied one at a time so the result is packed whatever line stride the QImage has.
    const qsizetype rowBytes = qsizetype(straight.width()) * 4;
    QByteArray out(rowBytes * straight.height(), Qt::Uninitialized);
    for (int y = 0; y < straight.height(); ++y)
        std::memcpy(out.data() + y * rowBytes, straight.constScanLine(y), size_t(rowBytes));
    return out;
}

QByteArray rasterTiles(const DrawList& list, const DrawListPainter& painter, int width, int height)
{
    checkRasterSize(width, height);
    QByteArray out(qsizetype(width) * height * 4, Qt::Uninitialized);
    // The scale comes from the whole width, not the tile's, so neighbouring tiles meet. At 10000 x
    // 5625 there are two tiles, 8192 and 1808 pixels wide; together they fill out, which starts
    // uninitialised.
    const double scale = scaleFor(list, width);
    for (int y = 0; y < height; y += kMaxTileSide) {
        for (int x = 0; x < width; x += kMaxTileSide) {
            const int tw = std::min(kMaxTileSide, width - x);
            const int th = std::min(kMaxTileSide, height - y);
            const QByteArray tile = rgbaOf(paintRegion(list, painter, tw, th, scale, x, y));
            copyRows(tile, tw, th, out, width, x, y);
        }
    }
    return out;
}

// plan.scale is used as given, so it has to agree with plan.width, as paintSlideFile sets it. At
// 10000 x 5625 there are thirteen bands of 419 rows and a last one of 178, each painted as four
// tiles of 2048 and one of 1808.
void writeTiledPng(const DrawList& list, const ByteSink& sink, const DrawListPainter& painter, const PngPlan& plan)
{
    checkRasterSize(plan.width, plan.height);
    PngEncoder encoder(sink, plan.width, plan.height);
    const int bandRows = pngBandRows(plan.width);
    for (int y = 0; y < plan.height; y += bandRows) {
        const int rows = std::min(bandRows, plan.height - y);
        QByteArray band(qsizetype(plan.width) * rows * 4, Qt::Uninitialized);
        for (int x = 0; x < plan.width; x += kPngTileWidth) {
            const int tw = std::min(kPngTileWidth, plan.width - x);
            const QImage tile = paintRegion(list, painter, tw, rows, plan.scale, x, y);
            if (tile.isNull())
                throw RasterStateError("o ladrilho não virou pixels");
            // The band buffer holds its own rows alone, so the tile is painted at y but copied to
            // row 0.
            copyRows(rgbaOf(tile), tw, rows, band, plan.width, x, 0);
        }
        encoder.addRows(band);
    }
    encoder.finish();
}

namespace {

// What renderFile and renderFileHere share: the pixels made here, then either the
// finished file (a tiled PNG is encoded band by band as it is painted) or the
// encoding still to run, which the caller runs where it likes.
struct PaintedSlide {
    // When this is set, encode is empty and encoderName null.
    std::optional<SlideImageFile> file;
    // Owns the pixels it encodes, so it can run after the list, resolver and painter are gone.
    std::function<SlideImageFile()> encode;
    const char* encoderName = nullptr; // of the worker renderFile encodes on
};

PaintedSlide paintSlideFile(const DrawList& list, SlideImageFormat format, int width, int height, int quality,
                            const PictureResolver& resolver, const PictureSizer& sizes = {},
                            const PngHelp& help = {})
{
    DrawListPainter painter(resolver);
    painter.setPictureSizer(sizes);
    checkRasterSize(width, height);
    const bool tiled = SlideImageExport::isTiled(width, height);
    if (format == SlideImageFormat::png) {
        if (tiled) {
            PngBytes bytes;
            writeTiledPng(list, bytes.sink(), painter, PngPlan{width, height, scaleFor(list, width)});
            return {SlideImageFile{bytes.takeBytes()}, {}};
        }
        QImage image = rasterise(list, painter, width, height);
        if (image.isNull())
            throw RasterStateError("o PNG não saiu");
        return {std::nullopt, [image = std::move(image), help] { return encodePngFile(image, help); },
                "pellavo.png"};
    }
    if (!tiled) {
        QImage image = rasterise(list, painter, width, height);
        // At full alpha, premultiplied and straight colours are the same, so the image needs no
        // conversion. Otherwise the pixels are made straight here, on the painting thread.
        if (everyPixelOpaque(image))
            return {std::nullopt, [image = std::move(image), quality] { return encodeOpaqueJpegFile(image, quality); },
                    "pellavo.jpeg"};
        QByteArray pixels = rgbaOf(image);
        return {std::nullopt, [pixels = std::move(pixels), width, height, quality] {
                    return encodeJpegFile(pixels, width, height, quality);
                },
                "pellavo.jpeg"};
    }
    QByteArray pixels = rasterTiles(list, painter, width, height);
    return {std::nullopt, [pixels = std::move(pixels), width, height, quality] {
                return encodeJpegFile(pixels, width, height, quality);
            },
            "pellavo.jpeg"};
}

} // namespace

std::future<SlideImageFile> SlideImageExport::renderFile(const DrawList& list, SlideImageFormat format, int width,
                                                         int height, int quality, const PictureResolver& resolver)
{
    PaintedSlide painted = paintSlideFile(list, format, width, height, quality, resolver);
    if (painted.file)
        return ready(std::move(*painted.file));
    // A driver's call, that waits for the file itself.
    static model::WorkerPool* const encoders = new model::WorkerPool(QStringLiteral("pellavo.png"));
    // One pool, made on first use and never deleted, serves both formats; the name given to the
    // task tells them apart.
    return encoders->task(QString::fromLatin1(painted.encoderName), std::move(painted.encode));
}

SlideImageFile SlideImageExport::renderFileHere(const DrawList& list, SlideImageFormat format, int width, int height,
                                                int quality, const PictureResolver& resolver,
                                                const std::function<void()>& painted, const PictureSizer& sizes,
                                                const PngHelp& help)
{
    PaintedSlide slide = paintSlideFile(list, format, width, height, quality, resolver, sizes, help);
    // Called even when the drawing was stopped, but not when painting threw. A tiled PNG is
    // already encoded by then.
    if (painted)
        painted();
    // Told to stop, the painting is cut short: its caller throws the picture away.
    if (drawingStopped())
        return {};
    return slide.file ? std::move(*slide.file) : slide.encode();
}

} // namespace pellavo::render
