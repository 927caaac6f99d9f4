/*
 * Checks how pictures, picture fills and shadows get into a PDF: placement, encoding, sharing and
 * what stands in for a missing one. Some tests hand writeSlides image plans and patches made by
 * hand and match the written bytes. Others let a PdfPrepass make them from the draw ops, then
 * render the page and compare pixels. In those the order counts: prepare runs on the same ops that
 * are written, takeImagePlans follows it, and its plans go into the job under the ids the ops use.
 */
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_path.h"
#include "render/fonts/font_registry.h"
#include "render/pdf/pdf_document.h"
#include "render/pdf/pdf_prepass.h"
#include "render/pdf/pdf_writer.h"
#include "render/tests/gui_app.h"
#include "render/tests/metafile_builder.h"
#include "render/tests/pdf_test_support.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPdfDocument>

namespace pdf_pictures_test {

using namespace pellavo::render;
using namespace pdf_test_support;
using pellavo::model::Affine;
using pellavo::model::Box;
using pellavo::model::ImageCrop;
using pellavo::model::PathData;

namespace {

// Image and mask dictionaries are looked for in the raw file, placements and drawing operators in
// the inflated streams.
struct Written {
    QByteArray pdf;
    QByteArray streams;
    PdfWriteReport report;
};

// One page per slide, each the size of its slide, so op coordinates appear unscaled. The image
// plans belong to the job and not to a slide, which is what lets several pages share one picture.
Written writeSlides(const std::vector<std::vector<DrawOpRef>>& slides, std::map<QString, PdfImagePlan> images,
                    std::vector<PdfPrepared> prepared = {}, bool grayscale = false)
{
    PdfJob job;
    job.grayscale = grayscale;
    for (size_t i = 0; i < slides.size(); ++i) {
        PdfSlide slide;
        slide.drawList = std::make_shared<DrawList>(Box{0, 0, 200, 100}, slides[i], 0, QString());
        // The prepared list may be shorter than the slides; the rest are written with nothing
        // prepared.
        slide.prepared = i < prepared.size() ? prepared[i] : PdfPrepared{};
        slide.id = QString::number(i);
        job.slides.push_back(slide);
        job.pages.push_back(PdfPageSpec{200, 100, {PdfPlacedSlide{int(i), Box{0, 0, 200, 100}}}});
    }
    job.images = std::move(images);
    Written out;
    out.pdf = writePdf(job, {}, out.report);
    out.streams = allStreams(out.pdf);
    expectQpdfClean(out.pdf);
    return out;
}

// The alpha picks the encoding: 255 gives opaque pixels to be stored as JPEG, anything lower gives
// RGBA that keeps its alpha. The natural size defaults to the pixel size; rgbaPlan(2, 1, 255, 96,
// 48) holds two pixels that count as 96 by 48 wherever the natural size matters.
PdfImagePlan rgbaPlan(int w, int h, uint8_t alpha = 255, int naturalW = 0, int naturalH = 0)
{
    QByteArray pixels;
    for (int i = 0; i < w * h; ++i)
        pixels += QByteArray::fromRawData("\x20\x40\x60", 3) + char(alpha);
    return PdfImagePlan{pixels, w, h, alpha == 255 ? PdfImageEncoding::rgbaAsJpeg : PdfImageEncoding::rgba,
                        naturalW ? naturalW : w, naturalH ? naturalH : h};
}

QByteArray jpegOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has one to return.
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// The spec is taken by value, so a test can change its own copy and call again. A width of 0 means
// no size was given and sets both sides to 100 by 50; a spec with a width keeps its own height.
DrawOpRef picture(const QString& id, DrawImageSpec spec = {})
{
    spec.assetId = id;
    if (spec.width == 0) {
        spec.width = 100;
        spec.height = 50;
    }
    return DrawImage::make(std::nullopt, spec);
}

} // namespace

TEST(PdfPictures, CropWindowFillsTheBox)
{
    DrawImageSpec spec;
    // The right half of the picture: left, top, width and height as fractions. To show half of it
    // in 100 points the whole is drawn 100 / 0.5 = 200 wide and moved left by 0.5 x 200 = 100,
    // with a clip to the box that hides the other half.
    spec.crop = ImageCrop{0.5, 0, 0.5, 1};
    const Written w = writeSlides({{picture(QStringLiteral("p"), spec)}}, {{QStringLiteral("p"), rgbaPlan(4, 2)}});
    EXPECT_TRUE(w.streams.contains("0 0 100 50 re\nW n\nq\n200 0 0 -50 -100 50 cm\n/Im")) << w.streams.toStdString();
    EXPECT_EQ(w.report.missingImages, 0);
}

TEST(PdfPictures, MissingPicturesAreGreyBoxesAndFallbacksStandIn)
{
    // Three cases: neither the picture nor its fallback exists, only the fallback exists, and a
    // fill whose picture is gone.
    DrawImageSpec both;
    both.fallback = QStringLiteral("also-gone");
    DrawImageSpec fallback;
    fallback.fallback = QStringLiteral("there");
    const auto fill = DrawPath::make({}, PathData::rect(0, 60, 10, 10),
                                     ImageFill::make(QStringLiteral("gone"), ImageCrop::whole(), false, 1, 1));
    const Written w = writeSlides({{picture(QStringLiteral("gone"), both), picture(QStringLiteral("gone"), fallback),
                                    fill}},
                                  {{QStringLiteral("there"), rgbaPlan(2, 2)}});
    // A picture replaced by its fallback does not count as missing.
    EXPECT_EQ(w.report.missingImages, 2) << "the op with neither picture and the fill";
    // The two greys differ, 230 / 255 = 0.902 and 224 / 255 = 0.878, which tells the two code
    // paths apart.
    EXPECT_TRUE(w.streams.contains("0.902 0.902 0.902 rg\n0 0 100 50 re\nf\n")) << "0xE6 for a picture op";
    EXPECT_TRUE(w.streams.contains("0.878 0.878 0.878 rg\n0 60 m")) << "0xE0 for a picture fill";
    EXPECT_EQ(w.pdf.count("/Subtype /Image"), 1) << "the fallback's picture is drawn";
}

TEST(PdfPictures, InvisiblePictureWritesOnlyItsTransform)
{
    DrawImageSpec spec;
    spec.transform = Affine::translation(5, 7);
    spec.opacity = 0;
    // A plan for the picture is supplied, so its absence from the file comes from the opacity and
    // not from a missing picture.
    const Written w = writeSlides({{picture(QStringLiteral("p"), spec)}}, {{QStringLiteral("p"), rgbaPlan(2, 2)}});
    EXPECT_TRUE(w.streams.contains("q\n1 0 0 1 5 7 cm\nQ\n")) << w.streams.toStdString();
    EXPECT_FALSE(w.pdf.contains("/Subtype /Image"));

    spec.opacity = 0.25;
    const Written faint = writeSlides({{picture(QStringLiteral("p"), spec)}}, {{QStringLiteral("p"), rgbaPlan(2, 2)}});
    EXPECT_TRUE(faint.pdf.contains("/ca 0.25 /CA 0.25"));
}

TEST(PdfPictures, EachPictureIsEmbeddedOnceWhateverItsUses)
{
    const auto op = picture(QStringLiteral("p"));
    const Written w = writeSlides({{op, op}, {op}, {op, op}}, {{QStringLiteral("p"), rgbaPlan(3, 3)}});
    EXPECT_EQ(w.pdf.count("/Subtype /Image"), 1);
    // Two, one and two uses on the three pages, all naming the one embedded image.
    EXPECT_EQ(w.streams.count("/Im"), 5);
}

// A tile is the natural size times the fill's scale: 96 x 0.75 = 72 by 48 x 0.75 = 36 points. The
// picture has only 2 by 1 pixels, so a writer that went by pixels would give other numbers.
TEST(PdfPictures, TiledFillUsesNaturalSizeAndStopsAt400Tiles)
{
    const auto tiled = [](double w, double h) {
        return DrawPath::make({}, PathData::rect(0, 0, w, h),
                              ImageFill::make(QStringLiteral("t"), ImageCrop::whole(), true, 0.75, 1,
                                              FillSpace{Box{0, 0, w, h}}));
    };
    const std::map<QString, PdfImagePlan> images{{QStringLiteral("t"), rgbaPlan(2, 1, 255, 96, 48)}};
    const Written w = writeSlides({{tiled(144, 72)}}, images);
    // Two columns and two rows fill 144 by 72. The last number is a tile's bottom edge, hence 36
    // and 72 for rows that start at 0 and 36.
    for (const char* at : {"72 0 0 -36 0 36 cm", "72 0 0 -36 72 36 cm", "72 0 0 -36 0 72 cm", "72 0 0 -36 72 72 cm"})
        EXPECT_TRUE(w.streams.contains(at)) << at;
    EXPECT_EQ(w.streams.count("72 0 0 -36 "), 4);
    // Covering this box would take 1389 columns and 3 rows, 4167 tiles; the cap keeps a small
    // picture in a huge shape from swelling the file.
    const Written big = writeSlides({{tiled(100000, 100)}}, images);
    EXPECT_EQ(big.streams.count("72 0 0 -36 "), 400);
    // A fill with its own scale tiles at it.
    const auto half = DrawPath::make({}, PathData::rect(0, 0, 96, 24),
                                     ImageFill::make(QStringLiteral("t"), ImageCrop::whole(), true, 0.5, 1,
                                                     FillSpace{Box{0, 0, 96, 24}}));
    // 96 x 0.5 = 48 by 48 x 0.5 = 24, so two tiles fill the 96 by 24 box.
    EXPECT_EQ(writeSlides({{half}}, images).streams.count("48 0 0 -24 "), 2);
}

TEST(PdfPictures, EncodingsAsPlanned)
{
    QImage photo(8, 4, QImage::Format_RGB32);
    photo.fill(QColor(10, 120, 200));
    const QByteArray jpeg = jpegOf(photo);
    // One plan for each encoding: a finished JPEG file, opaque pixels and pixels with an alpha of
    // 100.
    const std::map<QString, PdfImagePlan> images{
        {QStringLiteral("file"), PdfImagePlan{jpeg, 8, 4, PdfImageEncoding::jpegFile, 8, 4}},
        {QStringLiteral("opaque"), rgbaPlan(3, 2)},
        {QStringLiteral("clear"), rgbaPlan(3, 2, 100)},
    };
    const Written w = writeSlides(
        {{picture(QStringLiteral("file")), picture(QStringLiteral("opaque")), picture(QStringLiteral("clear"))}},
        images);
    EXPECT_TRUE(w.pdf.contains(jpeg)) << "the file goes in unchanged";
    EXPECT_TRUE(w.pdf.contains("/Width 8 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode"));
    EXPECT_TRUE(w.pdf.contains("/Width 3 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode"))
        << "opaque pixels re-encoded as JPEG";
    EXPECT_EQ(w.pdf.count("/SMask"), 1) << "only the translucent picture keeps its alpha";
    // Three pictures and the soft mask of the translucent one, which is an image object as well.
    EXPECT_EQ(w.pdf.count("/Subtype /Image"), 4);
}

TEST(PdfPictures, ShadowPatches)
{
    // The same group is drawn four times but only three entries are prepared, so the uses meet, in
    // turn, an empty patch, a coverage patch, no patch and the end of the list.
    const auto shadowed = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{picture(QStringLiteral("x"))},
                                          std::nullopt, 1.0, std::nullopt, DrawShadow{0x80203040, 4, 2, 2});
    PdfPrepared prepared;
    // An empty RGBA patch draws nothing; an alpha-only one is its colour through a mask.
    prepared.shadowPatches = {PdfRasterPatch{{}, std::nullopt, 0, 10, 0, 0, 5, 5},
                              PdfRasterPatch{QByteArray(6, char(200)), 0xFF203040u, 3, 2, 10, 20, 30, 20},
                              std::nullopt};
    const Written w = writeSlides({{shadowed, shadowed, shadowed, shadowed}}, {{QStringLiteral("x"), rgbaPlan(1, 1)}},
                                  {prepared});
    EXPECT_EQ(w.report.shadows, 2) << "patches that exist count, the empty entry and the one past the list do not";
    EXPECT_TRUE(w.pdf.contains("/SMask << /Type /Mask /S /Luminosity /G "));
    // A bounding box holds corners, not sizes: the patch at (10, 20), 30 by 20, ends at (40, 40).
    EXPECT_TRUE(w.pdf.contains("/BBox [10 20 40 40] /Group << /Type /Group /S /Transparency /CS /DeviceGray >>"));
    EXPECT_TRUE(w.pdf.contains("/Width 3 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /DCTDecode"));
    EXPECT_TRUE(w.streams.contains("30 0 0 -20 10 40 cm")) << "the coverage placed over the patch box";
    // The patch's box is filled with the shadow's colour while the mask lets the coverage through:
    // 0x20, 0x30 and 0x40 over 255 are 0.125, 0.188 and 0.251.
    EXPECT_TRUE(w.streams.contains(" gs\n0.125 0.188 0.251 rg\n10 20 30 20 re\nf\n"));
    // The empty patch adds no image, and the picture used four times is there once.
    EXPECT_EQ(w.pdf.count("/Subtype /Image"), 2) << "the grey mask and the picture";

    // A sharp one keeps its edges: its coverage goes in without loss, as the soft mask
    // of one pixel of the colour, placed over the patch box.
    const QByteArray edges("\x00\xFF\xFF\x00\x80\x00", 6);
    PdfPrepared sharp;
    // The last field marks the patch as sharp. Everything else matches the patch above, so the
    // different encoding follows from it. The coverage holds zero bytes, which is why its length
    // is spelled out.
    sharp.shadowPatches = {PdfRasterPatch{edges, 0xFF203040u, 3, 2, 10, 20, 30, 20, true}};
    const Written s = writeSlides({{shadowed}}, {{QStringLiteral("x"), rgbaPlan(1, 1)}}, {sharp});
    EXPECT_EQ(s.report.shadows, 1);
    EXPECT_TRUE(s.pdf.contains("/Width 3 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length "));
    // Compares compressed bytes, which works because pdfDeflate gives the same output for the same
    // input. Coverage that had been through a lossy step would not match.
    EXPECT_TRUE(s.pdf.contains(pdfDeflate(edges))) << "the coverage bytes as they are";
    EXPECT_TRUE(s.pdf.contains("/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask "));
    EXPECT_TRUE(s.pdf.contains(pdfDeflate(QByteArray("\x20\x30\x40", 3)))) << "the shadow's colour";
    EXPECT_FALSE(s.pdf.contains("/ColorSpace /DeviceGray /Filter /DCTDecode")) << "not as JPEG";
    EXPECT_TRUE(s.streams.contains("30 0 0 -20 10 40 cm"));
    EXPECT_EQ(s.pdf.count("/Subtype /Image"), 3) << "the mask, its colour and the picture";
    // In grey, the colour's luminance: 0.2126 x 32 + 0.7152 x 48 + 0.0722 x 64 = 45.75.
    const Written grey = writeSlides({{shadowed}}, {{QStringLiteral("x"), rgbaPlan(1, 1)}}, {sharp}, true);
    // 45.75 rounds to 46, which is 0x2E, repeated for the three channels.
    EXPECT_TRUE(grey.pdf.contains(pdfDeflate(QByteArray("\x2E\x2E\x2E", 3)))) << "a grey shadow";
}

// Follows a shadow through the whole path, from the prepass that paints the patch to a viewer that
// renders the page, instead of matching bytes.
TEST(PdfPictures, ShadowsAreDrawnByAViewerWhereTheSlideHasThem)
{
    gui_app::ensureGuiApp();
    // A black box (20, 20, 40 by 20) whose half-opaque red shadow falls 10 points
    // right and down, sharp and blurred; a viewer draws the page at 2 pixels a point.
    for (const double blur : {0.0, 2.0}) {
        SCOPED_TRACE(blur);
        const auto group = DrawGroup::make(
            std::nullopt,
            std::vector<DrawOpRef>{DrawPath::make({}, PathData::rect(20, 20, 40, 20), SolidFill::make(0xFF000000))},
            std::nullopt, 1.0, std::nullopt, DrawShadow{0x80FF0000, blur, 10, 10});
        // The picture source is left empty, as the group holds only a path.
        PdfPrepass prepass(false, {}, PdfImageQuality::screen, FontRegistry::shared());
        // The prepass gets the same group that is written, because patches are matched to groups
        // by their order.
        const Written w = writeSlides({{group}}, {}, {prepass.prepare({group})});
        // QBuffer wants a pointer it could write through, but it is opened for reading only, so
        // the bytes stay as they are. The viewer reads from this buffer, so both the buffer and
        // the written PDF have to outlive it; declaring them first sees to that.
        QBuffer file(const_cast<QByteArray*>(&w.pdf));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QPdfDocument viewer;
        viewer.load(&file);
        ASSERT_EQ(viewer.pageCount(), 1);
        QImage page = viewer.render(0, QSize(400, 200));
        ASSERT_FALSE(page.isNull());
        // What the page shows over white, in case the viewer leaves its ground clear.
        QImage seen(page.size(), QImage::Format_RGB32);
        seen.fill(Qt::white);
        // The temporary painter ends with this statement, so the image is finished before its
        // pixels are read.
        QPainter(&seen).drawImage(0, 0, page);
        // Takes slide points and doubles them to page pixels. Each channel may be off by 6, which
        // leaves room for rounding and JPEG loss but not for a wrong colour.
        const auto near = [&](int x, int y, QRgb expected) {
            const QRgb p = seen.pixel(2 * x, 2 * y);
            return std::abs(qRed(p) - qRed(expected)) <= 6 && std::abs(qGreen(p) - qGreen(expected)) <= 6
                   && std::abs(qBlue(p) - qBlue(expected)) <= 6;
        };
        const auto show = [&](int x, int y) { return QString::number(seen.pixel(2 * x, 2 * y), 16).toStdString(); };
        // The shadow covers (30, 30) to (70, 50). Red at 128 / 255 over white keeps red at 255 and
        // brings green and blue to 127. The probes stay at least 3 points away from the shadow's
        // edges, so one expected colour serves both the sharp and the blurred case.
        EXPECT_TRUE(near(65, 45, qRgb(255, 127, 127))) << "the shadow beside the box: " << show(65, 45);
        EXPECT_TRUE(near(40, 47, qRgb(255, 127, 127))) << "the shadow under the box: " << show(40, 47);
        EXPECT_TRUE(near(40, 30, qRgb(0, 0, 0))) << "the box over its shadow: " << show(40, 30);
        EXPECT_TRUE(near(25, 45, qRgb(255, 255, 255))) << "beside the shadow: " << show(25, 45);
        EXPECT_TRUE(near(65, 15, qRgb(255, 255, 255))) << "above the shadow: " << show(65, 15);
    }
}

// One picture is drawn as a picture op, a stretched fill and a tiled fill. All three have to share
// an embedded image whose alpha sits in a soft mask.
TEST(PdfPictures, TransparentPixelsStayTransparentOnEveryPathThatDrawsAPicture)
{
    gui_app::ensureGuiApp();
    // Clear white, half-covering orange, opaque dark blue, clear black.
    QImage dog(4, 1, QImage::Format_ARGB32);
    dog.setPixelColor(0, 0, QColor(255, 255, 255, 0));
    dog.setPixelColor(1, 0, QColor(200, 100, 50, 128));
    dog.setPixelColor(2, 0, QColor(10, 20, 30, 255));
    dog.setPixelColor(3, 0, QColor(0, 0, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "png").write(dog));
    // The source returns the same file whatever id it is asked for. It holds the bytes by
    // reference, so they have to live as long as the prepass.
    PdfPrepass prepass(
        false, [&png](const QString&) { return std::optional<QByteArray>(png); }, PdfImageQuality::screen,
        FontRegistry::shared());
    const auto filled = [](double y, bool tile) {
        return DrawPath::make({}, PathData::rect(0, y, 100, 20),
                              ImageFill::make(QStringLiteral("dog"), ImageCrop::whole(), tile, 5, 1));
    };
    const std::vector<DrawOpRef> ops{picture(QStringLiteral("dog"), DrawImageSpec{.width = 100, .height = 20}),
                                     filled(30, false), filled(60, true)};
    // Has to run before takeImagePlans, since preparing the ops is what gathers the plans.
    const PdfPrepared prepared = prepass.prepare(ops);
    const Written w = writeSlides({ops}, prepass.takeImagePlans(), {prepared});

    // Captures the object numbers of the picture and of its mask, so that the samples of each can
    // be read below.
    static const QRegularExpression image(
        QStringLiteral("\\n(\\d+) 0 obj\\n<< /Type /XObject /Subtype /Image /Width 4 /Height 1 "
                       "/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask (\\d+) 0 R"));
    // Latin-1 maps every byte to one character, so binary data in the file cannot upset the match.
    const auto found = image.match(QString::fromLatin1(w.pdf));
    ASSERT_TRUE(found.hasMatch()) << "the picture is written with a soft mask";
    EXPECT_EQ(w.pdf.count("/Subtype /Image"), 2) << "the picture and its mask, once for every use";
    // The marker is 10 bytes long, so what follows starts at the first sample.
    const auto samples = [&w](int object) {
        const QByteArray body = objectBody(w.pdf, object);
        return body.mid(body.indexOf(">>\nstream\n") + 10);
    };
    // One byte a pixel: 0, 128, 255 and 0, the alphas set above. The length is given because the
    // bytes include zeros.
    EXPECT_EQ(samples(found.captured(2).toInt()).left(4), QByteArray("\x00\x80\xff\x00", 4))
        << "the mask is the alpha: nothing shows where the picture is clear";
    // Skips the three bytes of the first, clear pixel and reads the next two. Orange stays 200,
    // 100, 50; multiplied by its alpha, its red would be about 100.
    EXPECT_EQ(samples(found.captured(1).toInt()).mid(3, 6), QByteArray("\xc8\x64\x32\x0a\x14\x1e", 6))
        << "the colours are straight, not darkened by their alpha";

    // The picture, the stretched fill and each of the 4 by 1 tiles of 20 by 5 points.
    const QString name = QStringLiteral("/Im%1 Do").arg(found.captured(1));
    // At a scale of 5 the 4 by 1 pixels make tiles of 20 by 5 points, so the 100 by 20 box takes 5
    // across and 4 down: 22 uses in all.
    EXPECT_EQ(w.streams.count(name.toLatin1()), 1 + 1 + 5 * 4) << w.streams.toStdString();
}

namespace {

// A metafile filled red to its frame (2 by 1 inches: 192 by 96 pixels of its own).
QByteArray redEmf()
{
    using pellavo::render::testing::EmfBuilder;
    EmfBuilder::Header header;
    // The frame is measured in hundredths of a millimetre: 5080 is 50.8 mm, or 2 inches.
    header.frameRight = 5080;
    header.frameBottom = 2540;
    // The order matters: the brush is created as object 1 before it is selected, and brush and pen
    // are both selected before the rectangle uses them. The rectangle reaches past the 192 by 96
    // frame, so no edge is left unpainted.
    return EmfBuilder(header)
        .record(39, {1, 0, 0x0000FF, 0})    // EMR_CREATEBRUSHINDIRECT: solid red
        .record(37, {1})                    // EMR_SELECTOBJECT
        .record(37, {int64_t(0x80000008)})  // EMR_SELECTOBJECT: the null pen
        .record(43, {0, 0, 204, 102})       // EMR_RECTANGLE over the frame
        .bytes();
}

// Twice as wide as high, like the box it is drawn in, so it fills that box without distortion. The
// case with a DOCTYPE puts its own prologue in front of these same bytes.
const QByteArray kBlueSvg = QByteArrayLiteral(
    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20' viewBox='0 0 40 20'>"
    "<rect width='40' height='20' fill='#0000ff'/></svg>");

} // namespace

// SVG and metafile pictures reach the page drawn, as the image export draws them, at
// the size the page needs; what does not draw stays the grey box; raster pictures
// keep their own pixels.
TEST(PdfPictures, DrawnPicturesArePaintedAtThePageSize)
{
    gui_app::ensureGuiApp();
    QImage green(64, 32, QImage::Format_ARGB32);
    green.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "png").write(green));
    const std::map<QString, QByteArray> files{
        {QStringLiteral("emf"), redEmf()},
        {QStringLiteral("svg"), kBlueSvg},
        {QStringLiteral("bad-svg"), QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg'><rect")},
        // Not taken for SVG (its declarations hide the root), though Qt's own reader draws it.
        {QStringLiteral("doctype-svg"), "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY fill '#0000ff'>]>" + kBlueSvg},
        {QStringLiteral("png"), png},
    };
    // An unknown id gives no bytes instead of an error. The files are held by reference and have
    // to outlive the prepass.
    const PdfPictureSource source = [&files](const QString& id) -> std::optional<QByteArray> {
        const auto found = files.find(id);
        return found == files.end() ? std::nullopt : std::optional<QByteArray>(found->second);
    };
    // Each row says whether the prepass gets a font mapping and whether the picture is planned
    // ahead, then what should come out: a colour and a pixel width, or the grey box and 0 for no
    // plan. The mapping decides for the metafile, which is not drawn without one, while the SVG is
    // drawn either way.
    const struct {
        const char* name;
        QString id;
        bool fonts;
        bool ahead;
        std::optional<QRgb> colour; // none: the grey box
        int pixelWidth;             // of the plan embedded
    } cases[] = {
        // 100 points at 150 per inch: 209 pixels, more than the metafile's own 192.
        {"metafile", QStringLiteral("emf"), true, false, qRgb(255, 0, 0), 209},
        {"metafile planned ahead", QStringLiteral("emf"), true, true, qRgb(255, 0, 0), 209},
        {"svg", QStringLiteral("svg"), false, false, qRgb(0, 0, 255), 209},
        {"svg planned ahead", QStringLiteral("svg"), true, true, qRgb(0, 0, 255), 209},
        {"metafile without a font mapping", QStringLiteral("emf"), false, false, std::nullopt, 0},
        {"svg that does not draw", QStringLiteral("bad-svg"), true, false, std::nullopt, 0},
        {"svg with declarations of its own", QStringLiteral("doctype-svg"), true, false, std::nullopt, 0},
        {"png, never enlarged", QStringLiteral("png"), true, false, qRgb(0, 255, 0), 64},
        {"png planned ahead", QStringLiteral("png"), true, true, qRgb(0, 255, 0), 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawImageSpec spec;
        spec.transform = Affine::translation(50, 25);
        const std::vector<DrawOpRef> ops{picture(c.id, spec)};
        // A new prepass for every case, so no plan or font mapping carries over from the one
        // before.
        PdfPrepass prepass(false, source, PdfImageQuality::dpi150, FontRegistry::shared());
        std::shared_ptr<PdfPicturesAhead> ahead;
        if (c.ahead) {
            // Built with the same source and quality as the prepass, so the plan made ahead is one
            // the prepass can use.
            ahead = std::make_shared<PdfPicturesAhead>(source, PdfImageQuality::dpi150, false);
            ahead->setDrawnFonts(PictureDecoder::registryFonts());
            // The fonts are set before the ops are offered, so the work done ahead can draw a
            // metafile at once.
            ahead->offer(0, ops, 1.0);
            prepass.setAhead(ahead);
        }
        if (c.fonts)
            prepass.setDrawnFonts(PictureDecoder::registryFonts());
        const PdfPrepared prepared = prepass.prepare(ops);
        std::map<QString, PdfImagePlan> plans = prepass.takeImagePlans();
        if (c.ahead) {
            // The pixel width would be the same if the prepass had made the plan itself, so only
            // this count shows that the one made ahead was used.
            EXPECT_EQ(ahead->taken(), 1) << "the plan made ahead is the one embedded";
        }
        const auto plan = plans.find(c.id);
        // A picture without a plan reads as width 0. This has to come before the plans are moved
        // into the job, as the iterator points into them.
        EXPECT_EQ(plan == plans.end() ? 0 : plan->second.pixelWidth, c.pixelWidth);
        const Written w = writeSlides({ops}, std::move(plans), {prepared});
        EXPECT_EQ(w.report.missingImages, c.colour ? 0 : 1);
        // At 72 pixels per inch a pixel is a point, so slide coordinates can be used on the image
        // directly.
        const auto page = firstPageImage(w.pdf, 72);
        // Without the renderer the test ends as skipped at the first case; only the checks above
        // have run by then, and only for that case.
        if (!page)
            GTEST_SKIP() << "pdftoppm is not installed";
        ASSERT_EQ(page->size(), QSize(200, 100));
        // The picture spans 50..150 by 25..75; its middle and a point near its corner.
        for (const QPoint at : {QPoint(100, 50), QPoint(55, 30)}) {
            const QRgb seen = page->pixel(at);
            const QRgb want = c.colour.value_or(qRgb(0xE6, 0xE6, 0xE6));
            // The three channel differences are added up and may reach 12 together, which allows
            // for JPEG loss and rounding in the renderer.
            EXPECT_LE(std::abs(qRed(seen) - qRed(want)) + std::abs(qGreen(seen) - qGreen(want))
                          + std::abs(qBlue(seen) - qBlue(want)),
                      12)
                << std::hex << seen << " at " << at.x() << "," << at.y();
        }
        // Lies left of 50 and above 25, where nothing is drawn, so it has to be exactly white.
        EXPECT_EQ(page->pixel(10, 10), qRgb(255, 255, 255)) << "outside the picture";
    }
}

} // namespace pdf_pictures_test
