#include "render/raster/slide_raster.h"

#include "render/backends/draw_list_painter.h"
#include "render/canvas/canvas.h"
#include "render/canvas/draw_cancel.h"
#include "render/canvas/pixel_images.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"

#include "model/geometry/path_data.h"
#include "model/tests/other_thread.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <climits>
#include <thread>

namespace slide_raster_test {

using namespace pellavo;
using namespace pellavo::render;
using model::PathData;

namespace {

uint32_t be32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData() + at);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// (type, data length) of every chunk after the signature.
std::vector<std::pair<QByteArray, qsizetype>> chunksOf(const QByteArray& png)
{
    std::vector<std::pair<QByteArray, qsizetype>> out;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = be32(png, at);
        out.emplace_back(png.mid(at + 4, 4), length);
        at += length + 12;
    }
    return out;
}

QImage decoded(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(0);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// A page with a gradient across it, a diagonal band and a translucent square, so
// that tiles and bands have something to join.
std::shared_ptr<const DrawList> busyPage(double width, double height)
{
    std::vector<DrawOpRef> ops;
    ops.push_back(DrawPath::make(QString(), PathData::rect(0, 0, width, height),
                                 LinearGradientFill::make({{0, 0xFFFF0000}, {1, 0xFF0000FF}}, 0)));
    ops.push_back(DrawPath::make(QString(),
                                 PathData::polygon({{0, height}, {width * 0.6, 0}, {width * 0.7, 0}, {width * 0.1, height}}),
                                 SolidFill::make(0xC0FFFFFF)));
    ops.push_back(DrawPath::make(QString(), PathData::rect(width * 0.2, height * 0.2, width * 0.3, height * 0.5),
                                 SolidFill::make(0x6000FF00)));
    return std::make_shared<const DrawList>(model::Box{0, 0, width, height}, std::move(ops), 0x00000000,
                                            QStringLiteral("s"));
}

int maxDifference(const QImage& a, const QImage& b)
{
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

} // namespace

// Large pixel buffers come from memory of the program's own: they must behave as
// QImage's own (rows, copies that detach, freeing with the last copy).
TEST(PixelImages, LargeImagesBehaveAsTheEnginesOwn)
{
    struct Case {
        int width;
        int height;
        QImage::Format format;
    };
    for (const Case& c : {Case{1920, 1080, QImage::Format_ARGB32_Premultiplied}, Case{64, 32, QImage::Format_ARGB32},
                          Case{4097, 513, QImage::Format_RGB888}, Case{3000, 2000, QImage::Format_Grayscale8}}) {
        SCOPED_TRACE(c.width);
        QImage image = newPixelImage(c.width, c.height, c.format);
        QImage plain(c.width, c.height, c.format);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), plain.size());
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(image.bytesPerLine(), plain.bytesPerLine());
        for (QImage* each : {&image, &plain}) {
            each->fill(Qt::red);
            QPainter painter(each);
            painter.fillRect(QRect(0, 0, 8, 8), Qt::blue);
            painter.fillRect(QRect(c.width - 3, c.height - 3, 3, 3), Qt::green);
        }
        EXPECT_EQ(image, plain);
        QImage copy = image;
        copy.setPixelColor(1, 1, Qt::white);
        EXPECT_EQ(image, plain) << "a copy changed the original";
        EXPECT_NE(copy, plain);
        image = QImage(); // the copy keeps its own pixels
        copy.setPixelColor(1, 1, Qt::blue);
        EXPECT_EQ(copy, plain);
    }
    EXPECT_TRUE(newPixelImage(0, 10, QImage::Format_ARGB32).isNull());
    EXPECT_TRUE(newPixelImage(10, -1, QImage::Format_ARGB32).isNull());
}

// A large image let go keeps its pixels for the next image of about that size, on
// whichever thread it is made (an export decodes a picture on one thread and lets
// it go on another), so that an export painting slide after slide is not handed
// fresh pages each time; a buffer in use or too small is never handed out, and
// what is kept stays under its total.
TEST(PixelImages, ALargeBufferLetGoIsReusedOnAnyThread)
{
    releaseKeptPixels();
    ASSERT_EQ(keptPixelBytes(), size_t(0));
    QImage first = newPixelImage(1280, 720, QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(first.isNull());
    const uchar* pixels = first.constBits();
    pellavo::test::onAnotherThread([&first] { first = QImage(); });
    EXPECT_EQ(keptPixelBytes(), size_t(1280 * 720 * 4)) << "the buffer let go on another thread was not kept";
    QImage again = newPixelImage(1280, 720, QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(again.constBits(), pixels) << "the buffer kept was not reused";
    EXPECT_EQ(keptPixelBytes(), size_t(0)) << "a buffer handed out is still counted as kept";
    const QImage beside = newPixelImage(1280, 720, QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(beside.isNull());
    EXPECT_NE(beside.constBits(), again.constBits()) << "a buffer in use was handed out again";
    again = QImage();
    QImage larger = newPixelImage(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(larger.isNull());
    EXPECT_NE(larger.constBits(), pixels) << "a buffer too small was handed out";
    larger.fill(Qt::red);
    EXPECT_EQ(larger.pixel(1919, 1079), qRgb(255, 0, 0));

    std::vector<QImage> many;
    for (int i = 0; i < 12; ++i)
        many.push_back(newPixelImage(1920, 1080, QImage::Format_ARGB32_Premultiplied));
    many.clear();
    EXPECT_GT(keptPixelBytes(), kKeptPixelBytes / 2);
    EXPECT_LE(keptPixelBytes(), kKeptPixelBytes) << "the buffers kept went past their total";
}

TEST(SlideRaster, BandsHoldAboutSixteenMebibytesOfRows)
{
    const std::pair<int, int> cases[] = {{3000, 1398}, {100000, 64}, {500, 2048}, {8193, 511}, {1, 2048}};
    for (const auto& [width, rows] : cases)
        EXPECT_EQ(pngBandRows(width), rows) << width;
    EXPECT_FALSE(SlideImageExport::isTiled(8192, 8192));
    EXPECT_TRUE(SlideImageExport::isTiled(8193, 100));
    EXPECT_TRUE(SlideImageExport::isTiled(100, 8193));
}

TEST(SlideRaster, SizesAreCheckedInSixtyFourBitsAgainstThePixelLimit)
{
    EXPECT_NO_THROW(checkRasterSize(10000, 10000));
    try {
        checkRasterSize(10001, 10000);
        ADD_FAILURE() << "no refusal";
    } catch (const ImageOverPixelLimit& e) {
        EXPECT_EQ(e.width(), 10001);
        EXPECT_EQ(e.height(), 10000);
        EXPECT_STREQ(e.what(), "imagem de 10001 × 10000 px, acima de 100 megapixels");
    }
    // 65536 x 65536 x 4 is 0 in 32 bits; INT_MAX squared overflows 64-bit int only
    // when multiplied by 4 carelessly.
    EXPECT_THROW(checkRasterSize(65536, 65536), ImageOverPixelLimit);
    EXPECT_THROW(checkRasterSize(INT_MAX, INT_MAX), ImageOverPixelLimit);
    EXPECT_THROW(checkRasterSize(0, 10), std::invalid_argument);
    EXPECT_THROW(checkRasterSize(10, -1), std::invalid_argument);

    const auto page = busyPage(100, 100);
    for (const SlideImageFormat format : {SlideImageFormat::png, SlideImageFormat::jpeg})
        EXPECT_THROW((void)SlideImageExport::renderFile(*page, format, 10001, 10000, 90),
                     ImageOverPixelLimit);
}

TEST(SlideRaster, WidePngIsStreamedInTilesAndBandsAndDecodesToTheSamePixels)
{
    const auto page = busyPage(8193, 100);
    const QByteArray png = SlideImageExport::renderFile(*page, SlideImageFormat::png, 8193, 100, 0)
                               .get()
                               .bytes;
    const auto chunks = chunksOf(png);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().first, "IHDR");
    EXPECT_EQ(chunks.back().first, "IEND");
    for (const auto& [type, length] : chunks)
        EXPECT_LE(length, 1048576) << type.constData();
    // The whole image painted at once is the reference.
    const QImage whole = rasterise(*page, DrawListPainter(), 8193, 100).convertToFormat(QImage::Format_ARGB32);
    EXPECT_LE(maxDifference(decoded(png), whole), 1);

    // A small page is painted and encoded whole, every pixel kept.
    const auto small = busyPage(300, 150);
    const QByteArray direct
        = SlideImageExport::renderFile(*small, SlideImageFormat::png, 300, 150, 0).get().bytes;
    EXPECT_LE(maxDifference(decoded(direct),
                            rasterise(*small, DrawListPainter(), 300, 150).convertToFormat(QImage::Format_ARGB32)),
              0);
}

TEST(SlideRaster, OpaqueBackgroundGivesThePixelsOfOnePaintedOverClearPixels)
{
    struct Case {
        const char* name;
        double pageHeight; // page 300 wide
        int width, height, fullWidth;
        double left, top;
    } cases[] = {
        {"page covers the image", 150, 300, 150, 0, 0, 0},
        {"last row only partly covered", 99.9, 300, 100, 0, 0, 0},
        {"tile inside a larger image", 150, 100, 60, 600, 250, 170},
        {"tile past the page's bottom", 150, 100, 60, 600, 250, 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The busy page without its gradient, so that the background shows.
        const auto busy = busyPage(300, c.pageHeight);
        const DrawList page(busy->box, {busy->ops.begin() + 1, busy->ops.end()}, 0xFF336699, QStringLiteral("s"));
        const int full = c.fullWidth > 0 ? c.fullWidth : c.width;
        const double scale = full / 300.0;
        QImage expected(c.width, c.height, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter qp(&expected);
            Canvas canvas(qp);
            canvas.translate(-c.left, -c.top);
            canvas.scale(scale, scale);
            DrawListPainter().paintList(canvas, page, true, scale);
        }
        EXPECT_EQ(rasterise(page, DrawListPainter(), c.width, c.height, c.fullWidth, c.left, c.top), expected);
    }
}

// A slide whose painting was told to stop is cut short, and a picture cut short is
// thrown away: its file is not encoded (a cancelled export's thread is free at
// once), while a painting that goes on gives the whole file.
TEST(SlideRaster, APaintingToldToStopIsNotEncoded)
{
    const auto page = busyPage(300, 150);
    for (const SlideImageFormat format : {SlideImageFormat::png, SlideImageFormat::jpeg}) {
        SCOPED_TRACE(format == SlideImageFormat::png ? "png" : "jpeg");
        int painted = 0;
        const auto file = [&](bool stop) {
            int asked = 0;
            // Stopped at its second op: partly painted.
            const DrawCancelScope scope([&] { return stop && ++asked > 1; });
            return SlideImageExport::renderFileHere(*page, format, 600, 300, 90, {}, [&] { ++painted; }).bytes;
        };
        EXPECT_EQ(decoded(file(false)).size(), QSize(600, 300));
        EXPECT_TRUE(file(true).isEmpty()) << "a picture cut short was encoded";
        EXPECT_EQ(painted, 2) << "its pictures are let go either way";
    }
}

TEST(SlideRaster, PngsEncodedTogetherAreTheBytesOfOnesEncodedOneByOne)
{
    // Pages of different sizes and content, opaque and translucent, so that each
    // encoding thread's kept buffers are reused at other sizes.
    std::vector<std::shared_ptr<const DrawList>> pages;
    for (int i = 0; i < 6; ++i) {
        const auto busy = busyPage(300 + 40 * i, 150 + 25 * i);
        pages.push_back(std::make_shared<const DrawList>(busy->box, busy->ops, i % 2 ? 0xFFFFFFFF : 0x00000000,
                                                         QStringLiteral("s")));
    }
    const auto sizeOf = [](const DrawList& page) { return QSize(int(page.box.width), int(page.box.height)); };
    std::vector<QByteArray> oneByOne;
    for (const auto& page : pages) {
        const QSize size = sizeOf(*page);
        oneByOne.push_back(
            SlideImageExport::renderFile(*page, SlideImageFormat::png, size.width(), size.height(), 0).get().bytes);
    }
    std::vector<std::future<SlideImageFile>> together;
    for (const auto& page : pages) {
        const QSize size = sizeOf(*page);
        together.push_back(
            SlideImageExport::renderFile(*page, SlideImageFormat::png, size.width(), size.height(), 0));
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const QSize size = sizeOf(*pages[i]);
        const QByteArray bytes = together[i].get().bytes;
        EXPECT_EQ(bytes, oneByOne[i]) << "page " << i;
        EXPECT_EQ(decoded(bytes), rasterise(*pages[i], DrawListPainter(), size.width(), size.height())
                                      .convertToFormat(QImage::Format_ARGB32))
            << "page " << i;
    }
}

TEST(SlideRaster, TiledPngPaintsOneTileAt2048ColumnsPerBand)
{
    // A picture over the whole page asks the resolver once per painted tile.
    DrawImageSpec spec;
    spec.assetId = QStringLiteral("p");
    spec.width = 3000;
    spec.height = 3000;
    std::vector<DrawOpRef> ops{DrawImage::make(std::nullopt, spec)};
    const DrawList page(model::Box{0, 0, 3000, 3000}, ops, 0xFFFFFFFF, QStringLiteral("s"));
    int asked = 0;
    const DrawListPainter counting([&](const QString&, double, double) {
        ++asked;
        return QImage();
    });
    PngBytes bytes;
    writeTiledPng(page, bytes.sink(), counting, PngPlan{3000, 3000, 1.0});
    EXPECT_EQ(asked, 3 * 2); // bands of 1398 rows: 1398, 1398, 204; columns of 2048 and 952
    const QImage image = decoded(bytes.takeBytes());
    ASSERT_EQ(image.size(), QSize(3000, 3000));
    EXPECT_EQ(image.pixel(2047, 1397), image.pixel(2048, 1398)); // the placeholder over white, seamless
}

TEST(SlideRaster, JpegTilesMeetWithoutSeamAndFlattenOverWhite)
{
    const auto page = busyPage(8200, 4);
    const QByteArray tiled = rasterTiles(*page, DrawListPainter(), 8200, 4);
    EXPECT_EQ(tiled, rgbaOf(rasterise(*page, DrawListPainter(), 8200, 4)));

    // Half-transparent black on nothing: grey over white, white where nothing is.
    const DrawList shade(model::Box{0, 0, 64, 32},
                         {DrawPath::make(QString(), PathData::rect(0, 0, 32, 32), SolidFill::make(0x80000000))}, 0,
                         QStringLiteral("s"));
    const QByteArray jpeg
        = SlideImageExport::renderFile(shade, SlideImageFormat::jpeg, 64, 32, 95).get().bytes;
    const QImage image = decoded(jpeg);
    ASSERT_EQ(image.size(), QSize(64, 32));
    EXPECT_NEAR(qGreen(image.pixel(12, 16)), 127, 3);
    EXPECT_NEAR(qGreen(image.pixel(52, 16)), 255, 3);

    const auto at = [&](int quality) {
        return SlideImageExport::renderFile(shade, SlideImageFormat::jpeg, 64, 32, quality)
            .get()
            .bytes;
    };
    EXPECT_EQ(at(0), at(1));
    EXPECT_EQ(at(150), at(100));
    EXPECT_NE(at(1), at(100));
}

TEST(SlideRaster, PageWithoutWidthIsScaledAsIfItWereAlmostNothingWide)
{
    // 1e-9 points across 10 pixels: a square of one point covers everything.
    const DrawList page(model::Box{0, 0, 0, 10},
                        {DrawPath::make(QString(), PathData::rect(0, 0, 1, 1), SolidFill::make(0xFFFF0000))}, 0,
                        QStringLiteral("s"));
    const QImage image = rasterise(page, DrawListPainter(), 10, 10).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(9, 9), 0xFFFF0000u);
}

TEST(SlideRaster, ExportsShowTheResolversPictures)
{
    DrawImageSpec spec;
    spec.assetId = QStringLiteral("g");
    spec.width = 20;
    spec.height = 20;
    const DrawList page(model::Box{0, 0, 40, 20}, {DrawImage::make(std::nullopt, spec)}, 0xFFFFFFFF,
                        QStringLiteral("s"));
    QImage green(4, 4, QImage::Format_ARGB32);
    green.fill(0xFF00FF00);
    double askedWidth = 0;
    const PictureResolver resolver = [&](const QString& id, double w, double) {
        askedWidth = w;
        return id == u"g" ? green : QImage();
    };
    const QImage png = decoded(SlideImageExport::renderFile(page, SlideImageFormat::png, 80, 40, 0, resolver).get().bytes);
    EXPECT_DOUBLE_EQ(askedWidth, 40); // 20 points at 2 pixels per point
    EXPECT_EQ(png.pixel(20, 20), 0xFF00FF00u);
    EXPECT_EQ(png.pixel(60, 20), 0xFFFFFFFFu);
    const QImage placeholder = decoded(SlideImageExport::renderFile(page, SlideImageFormat::png, 80, 40, 0).get().bytes);
    EXPECT_LT(qRed(placeholder.pixel(20, 20)), 255); // grey over white
    EXPECT_EQ(qRed(placeholder.pixel(20, 20)), qGreen(placeholder.pixel(20, 20)));
}

// A picture's own placement and clip end with it: a shape and a second picture
// drawn after it stay where they are and whole.
TEST(SlideRaster, WhatFollowsAPictureKeepsItsPlaceAndIsNotCutByThePicturesClip)
{
    const auto picture = [](const char* asset, double x) {
        DrawImageSpec spec;
        spec.assetId = QString::fromLatin1(asset);
        spec.width = 20;
        spec.height = 20;
        spec.transform = model::Affine::translation(x, 0);
        spec.mask = PathData::rect(0, 0, 20, 20);
        return DrawImage::make(std::nullopt, spec);
    };
    std::vector<DrawOpRef> ops;
    ops.push_back(picture("g", 10));
    ops.push_back(DrawPath::make(QString(), PathData::rect(40, 0, 20, 20), SolidFill::make(0xFFFF0000)));
    ops.push_back(picture("b", 70));
    const DrawList page(model::Box{0, 0, 100, 20}, std::move(ops), 0xFFFFFFFF, QStringLiteral("s"));
    QImage green(4, 4, QImage::Format_ARGB32);
    green.fill(0xFF00FF00);
    QImage blue(4, 4, QImage::Format_ARGB32);
    blue.fill(0xFF0000FF);
    const PictureResolver resolver = [&](const QString& id, double, double) {
        return id == u"g" ? green : id == u"b" ? blue : QImage();
    };
    // Two pixels a point: sample the middle of each object and the gaps.
    const QImage png = decoded(SlideImageExport::renderFile(page, SlideImageFormat::png, 200, 40, 0, resolver).get().bytes);
    const std::pair<int, uint32_t> expected[] = {
        {10, 0xFFFFFFFF}, {40, 0xFF00FF00}, {70, 0xFFFFFFFF}, {100, 0xFFFF0000},
        {125, 0xFFFFFFFF}, {160, 0xFF0000FF}, {195, 0xFFFFFFFF},
    };
    for (const auto& [x, colour] : expected)
        EXPECT_EQ(png.pixel(x, 20), colour) << "at x " << x;
}

TEST(SlideRaster, MissingPixelsAreReported)
{
    try {
        (void)rgbaOf(QImage());
        ADD_FAILURE() << "no error";
    } catch (const RasterStateError& e) {
        EXPECT_STREQ(e.what(), "os pixels não saíram");
    }
}

} // namespace slide_raster_test
