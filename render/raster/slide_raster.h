// Draw lists turned into pixels and into PNG or JPEG files of any size.
//
// Up to 8192 pixels a side a slide is painted as one image, and a PNG made of it in
// one pass (encodeWholePng). Above that it is painted in tiles: a JPEG from tiles
// of at most 8192 x 8192 assembled into one RGBA buffer (the JPEG codec needs the
// whole image), a PNG in bands of rows written through the streaming PngEncoder
// from tiles at most 2048 pixels wide, so the whole image never exists at once.
// Every size is checked against the pixel limit before any pixel buffer is made.
#pragma once

#include "render/backends/draw_list_painter.h"
#include "render/decode/pixel_limit.h"
#include "render/raster/png_encoder.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <future>
#include <stdexcept>

class QImage;

namespace pellavo::render {

class DrawList;

// Largest side painted as one image.
inline constexpr int kMaxTileSide = 8192;
// Widest tile of a streamed PNG band.
inline constexpr int kPngTileWidth = 2048;

// A raster that did not come out: "o PNG não saiu", "os pixels não saíram",
// "o ladrilho não virou pixels", "o JPEG não saiu".
class RasterStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Throws std::invalid_argument "Invalid image dimensions." for a side below 1 and
// ImageOverPixelLimit when width x height (in 64 bits) is above the limit.
void checkRasterSize(int64_t width, int64_t height);

struct PngPlan {
    int width = 0;
    int height = 0;
    double scale = 0; // pixels per list unit
};

// Rows per band of a streamed PNG: about 16 MiB of RGBA, 64 to 2048 rows.
[[nodiscard]] int pngBandRows(int width);

// width x height pixels of the region starting at pixel (left, top) of the whole
// image that is fullWidth pixels wide (0: width); background painted. Premultiplied.
[[nodiscard]] QImage rasterise(const DrawList& list, const DrawListPainter& painter, int width, int height,
                               int fullWidth = 0, double left = 0, double top = 0);

// Straight RGBA bytes of image, rows top to bottom; throws RasterStateError
// "os pixels não saíram" for a null image.
[[nodiscard]] QByteArray rgbaOf(const QImage& image);

// Straight RGBA of the whole image painted tile by tile (one tile alive at a time).
[[nodiscard]] QByteArray rasterTiles(const DrawList& list, const DrawListPainter& painter, int width, int height);

// A complete PNG of plan.width x plan.height into sink, band by band.
void writeTiledPng(const DrawList& list, const ByteSink& sink, const DrawListPainter& painter, const PngPlan& plan);

enum class SlideImageFormat : uint8_t { png, jpeg };

struct SlideImageFile {
    QByteArray bytes;
};

class SlideImageExport {
public:
    [[nodiscard]] static bool isTiled(int width, int height)
    {
        return width > kMaxTileSide || height > kMaxTileSide;
    }

    // The list painted at width x height pixels, pictures from resolver (placeholders
    // without one), and encoded. Pixels are made on the calling thread (size errors
    // and raster failures throw here); the list is not used once this returns. A
    // whole PNG is encoded on a worker thread named "pellavo.png", a JPEG flattened
    // over white and encoded on one named "pellavo.jpeg"; their failures arrive
    // through the future, so a caller may paint the next slide while one encodes.
    // A PNG too large to paint whole is painted and encoded band by band here.
    // quality is used by JPEG only.
    [[nodiscard]] static std::future<SlideImageFile> renderFile(const DrawList& list, SlideImageFormat format,
                                                                int width, int height, int quality,
                                                                const PictureResolver& resolver = {});
    // The same file made wholly on the calling thread, for callers that already run
    // on a worker of their own; failures throw here. painted is called once the
    // pixels are made, before they are encoded: the pictures are no longer used.
    // sizes tells the sizes of the resolver's answers (DrawListPainter::setPictureSizer);
    // help, the threads a whole PNG's encoding may spread over. Painted under a
    // DrawCancelScope that says stop, nothing is encoded: the file is empty.
    [[nodiscard]] static SlideImageFile renderFileHere(const DrawList& list, SlideImageFormat format, int width,
                                                       int height, int quality, const PictureResolver& resolver = {},
                                                       const std::function<void()>& painted = {},
                                                       const PictureSizer& sizes = {}, const PngHelp& help = {});
};

} // namespace pellavo::render
