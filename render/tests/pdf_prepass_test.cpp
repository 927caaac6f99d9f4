#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/fonts/font_registry.h"
#include "render/pdf/pdf_document.h"
#include "render/pdf/pdf_prepass.h"
#include "render/tests/gui_app.h"
#include "model/base/worker_pool.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace pdf_prepass_test {

using namespace pellavo::render;
using pellavo::model::Affine;
using pellavo::model::Box;
using pellavo::model::ImageCrop;
using pellavo::model::PathData;

namespace {

QByteArray encoded(const QImage& image, const char* format, int compression = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setCompression(compression);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

QImage filled(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

DrawOpRef picture(const QString& id, double w, double h, std::optional<std::vector<double>> matrix = std::nullopt)
{
    DrawImageSpec spec;
    spec.assetId = id;
    spec.width = w;
    spec.height = h;
    spec.colorMatrix = std::move(matrix);
    return DrawImage::make(std::nullopt, spec);
}

// Transparent white on the left half, opaque blue on the right.
QImage halfClear(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 255, 0));
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            image.setPixelColor(x, y, Qt::blue);
    return image;
}

// A picture source over a fixed set, counting what it is asked.
struct Pictures {
    std::map<QString, QByteArray> bytes;
    std::map<QString, int> asked;

    PdfPictureSource source()
    {
        return [this](const QString& id) -> std::optional<QByteArray> {
            ++asked[id];
            const auto it = bytes.find(id);
            return it == bytes.end() ? std::nullopt : std::optional<QByteArray>(it->second);
        };
    }
};

} // namespace

TEST(PdfPrepass, ImageKeys)
{
    std::vector<double> identity(20, 0.0);
    identity[0] = identity[6] = identity[12] = identity[18] = 1;
    EXPECT_EQ(imageKey(QStringLiteral("a"), std::nullopt), QStringLiteral("a"));
    EXPECT_EQ(imageKey(QStringLiteral("a"), identity),
              QStringLiteral("a#1.0000,0.0000,0.0000,0.0000,0.0000,0.0000,1.0000,0.0000,0.0000,0.0000,"
                             "0.0000,0.0000,1.0000,0.0000,0.0000,0.0000,0.0000,0.0000,1.0000,0.0000"));
    EXPECT_EQ(imageKey(QStringLiteral("a"), std::vector<double>(12, 0.5)), QStringLiteral("a"));
    EXPECT_EQ(toString(PdfImageEncoding::rgbaAsJpeg), QStringLiteral("PdfImageEncoding.rgbaAsJpeg"));
}

TEST(PdfPrepass, PictureSizesFromHeaders)
{
    const QByteArray png = encoded(filled(300, 200, Qt::red), "png");
    const QByteArray jpeg = encoded(filled(64, 48, Qt::red), "jpeg");
    EXPECT_EQ(imagePixelSize(png), std::make_pair(300, 200));
    EXPECT_EQ(imagePixelSize(jpeg), std::make_pair(64, 48));
    EXPECT_TRUE(isJpeg(jpeg));
    EXPECT_FALSE(isJpeg(png));
    // A JPEG begins FF D8 FF: a bitmap whose size ends in FF, or the first two bytes
    // alone, are no JPEG to embed as it is.
    EXPECT_FALSE(isJpeg(QByteArray("BM\xFF\x00\x01\x00\x00\x00", 8)));
    EXPECT_FALSE(isJpeg(QByteArray("\xFF\xD8\x00\xE0\x00\x10", 6)));
    // Markers that run out before the frame header give no size.
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    EXPECT_EQ(imagePixelSize(jpeg.left(sof)), std::nullopt);
    EXPECT_EQ(imagePixelSize(QByteArray("GIF89a\x01\x00\x01\x00", 10)), std::nullopt);

    QByteArray pixels("\x33\x66\x99\x80\xFF\xFF\xFF\x00", 8);
    toGrey(pixels);
    EXPECT_EQ(pixels, QByteArray("\x5F\x5F\x5F\x80\xFF\xFF\xFF\x00", 8));
}

TEST(PdfPrepass, PlansPicturesAtTheSizeTheyAreShown)
{
    gui_app::ensureGuiApp();
    Pictures pictures;
    pictures.bytes[QStringLiteral("big")] = encoded(filled(1000, 500, Qt::blue), "png");
    PdfPrepass prepass(false, pictures.source(), PdfImageQuality::dpi150, FontRegistry::shared());

    (void)prepass.prepare({picture(QStringLiteral("big"), 5, 5)});
    const PdfImagePlan small = prepass.imagePlans().at(QStringLiteral("big"));
    EXPECT_EQ(std::max(small.pixelWidth, small.pixelHeight), 16) << "never below 16 pixels";
    EXPECT_EQ(small.naturalWidth, 1000);
    EXPECT_EQ(small.encoding, PdfImageEncoding::rgbaAsJpeg);

    (void)prepass.prepare({picture(QStringLiteral("big"), 200, 100)});
    const PdfImagePlan larger = prepass.imagePlans().at(QStringLiteral("big"));
    EXPECT_EQ(larger.pixelWidth, 417) << "ceil(200 × 150 / 72)";
    EXPECT_EQ(larger.pixelHeight, 209);
    EXPECT_EQ(larger.bytes.size(), 417 * 209 * 4);

    // A later, smaller use keeps the plan and does not fetch the picture again.
    (void)prepass.prepare({picture(QStringLiteral("big"), 50, 25)}, 2.0);
    EXPECT_EQ(prepass.imagePlans().at(QStringLiteral("big")).pixelWidth, 417);
    EXPECT_EQ(pictures.asked[QStringLiteral("big")], 2);

    // The page scale and the crop raise the need.
    DrawImageSpec cropped;
    cropped.assetId = QStringLiteral("big");
    cropped.width = 100;
    cropped.height = 50;
    cropped.crop = ImageCrop{0, 0, 0.5, 0.5};
    (void)prepass.prepare({DrawImage::make(std::nullopt, cropped)}, 1.5);
    EXPECT_EQ(prepass.imagePlans().at(QStringLiteral("big")).pixelWidth, 625) << "ceil(100 / 0.5 × 1.5 × 150 / 72)";
}

TEST(PdfPrepass, TiledFillsArePlannedAtTheSizeOfOneTile)
{
    gui_app::ensureGuiApp();
    struct Case {
        const char* name;
        QImage picture;
        const char* format;
        double tileScale;
        double worldScale;
        double pageScale;
        std::pair<int, int> planned;
    };
    // Each fill is a 10-point square at 150 dots per inch, far smaller than one tile.
    const std::vector<Case> cases{
        // A tile of 72 by 36 points wants ceil(72 × 150 / 72) pixels on its long side.
        {"downsampled to one tile", filled(800, 400, Qt::red), "png", 0.09, 1, 1, {150, 75}},
        {"the world's scale enlarges the tile", filled(800, 400, Qt::red), "png", 0.09, 2, 1, {300, 150}},
        {"so does the page's", filled(800, 400, Qt::red), "png", 0.09, 1, 1.5, {225, 113}},
        // 75 by 37.5 points want 157 pixels: never more than the file's own.
        {"a file smaller than its tile keeps its pixels", filled(100, 50, Qt::red), "png", 0.75, 1, 1, {100, 50}},
        // 800 × 0.75 × 0.5 = 300 points: ceil(300 × 150 / 72) = 625 pixels.
        {"no scale of its own: 0.75 points a pixel", filled(800, 400, Qt::red), "png", 0, 0.5, 1, {625, 313}},
        // No size in a header the prepass reads: the decoder tells it.
        {"a file whose header tells no size", filled(800, 400, Qt::red), "bmp", 0.09, 1, 1, {150, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pictures pictures;
        pictures.bytes[QStringLiteral("dog")] = encoded(c.picture, c.format);
        PdfPrepass prepass(false, pictures.source(), PdfImageQuality::dpi150, FontRegistry::shared());
        const auto fill = DrawPath::make({}, PathData::rect(0, 0, 10, 10),
                                         ImageFill::make(QStringLiteral("dog"), ImageCrop::whole(), true, c.tileScale, 1));
        (void)prepass.prepare({DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{fill},
                                               Affine::scale(c.worldScale, c.worldScale), 1.0)},
                              c.pageScale);
        const PdfImagePlan& plan = prepass.imagePlans().at(QStringLiteral("dog"));
        EXPECT_EQ(std::make_pair(plan.pixelWidth, plan.pixelHeight), c.planned);
        EXPECT_EQ(std::make_pair(plan.naturalWidth, plan.naturalHeight),
                  std::make_pair(c.picture.width(), c.picture.height()))
            << "the writer sizes the tiles by the file's pixels";
        EXPECT_EQ(pictures.asked[QStringLiteral("dog")], 1) << "read for its size and its pixels at once";
    }

    // A picture planned small for a stretched use is planned again for a tile.
    Pictures pictures;
    pictures.bytes[QStringLiteral("dog")] = encoded(filled(800, 400, Qt::red), "png");
    PdfPrepass prepass(false, pictures.source(), PdfImageQuality::dpi150, FontRegistry::shared());
    const auto filledWith = [](const QString& id, bool tile) {
        return DrawPath::make({}, PathData::rect(0, 0, 10, 10), ImageFill::make(id, ImageCrop::whole(), tile, 0.09, 1));
    };
    (void)prepass.prepare({filledWith(QStringLiteral("dog"), false)});
    EXPECT_EQ(prepass.imagePlans().at(QStringLiteral("dog")).pixelWidth, 21) << "ceil(10 × 150 / 72)";
    (void)prepass.prepare({filledWith(QStringLiteral("dog"), true)});
    EXPECT_EQ(prepass.imagePlans().at(QStringLiteral("dog")).pixelWidth, 150);
    (void)prepass.prepare({filledWith(QStringLiteral("dog"), true), filledWith(QStringLiteral("dog"), false)});
    EXPECT_EQ(pictures.asked[QStringLiteral("dog")], 2) << "a tile already planned is not fetched again";

    // A picture the source does not have is asked once, then no more.
    (void)prepass.prepare({filledWith(QStringLiteral("gone"), true)});
    (void)prepass.prepare({filledWith(QStringLiteral("gone"), true)});
    EXPECT_EQ(prepass.imagePlans().count(QStringLiteral("gone")), 0u);
    EXPECT_EQ(pictures.asked[QStringLiteral("gone")], 1);
}

TEST(PdfPrepass, EncodingsByQualityTransparencyAndGreyscale)
{
    gui_app::ensureGuiApp();
    Pictures pictures;
    pictures.bytes[QStringLiteral("clear")] = encoded(filled(20, 10, QColor(255, 0, 0, 100)), "png");
    pictures.bytes[QStringLiteral("opaque")] = encoded(filled(20, 10, QColor(0, 255, 0)), "png");
    pictures.bytes[QStringLiteral("photo")] = encoded(filled(40, 30, QColor(0, 0, 255)), "jpeg");
    const auto planOf = [&](PdfImageQuality quality, bool grey, const QString& id,
                            std::optional<std::vector<double>> matrix = std::nullopt) {
        PdfPrepass prepass(grey, pictures.source(), quality, FontRegistry::shared());
        (void)prepass.prepare({picture(id, 100, 50, matrix)});
        return prepass.imagePlans().at(imageKey(id, matrix));
    };
    EXPECT_EQ(planOf(PdfImageQuality::dpi300, false, QStringLiteral("clear")).encoding, PdfImageEncoding::rgba);
    EXPECT_EQ(planOf(PdfImageQuality::dpi300, false, QStringLiteral("opaque")).encoding, PdfImageEncoding::rgbaAsJpeg);
    EXPECT_EQ(planOf(PdfImageQuality::original, false, QStringLiteral("opaque")).encoding, PdfImageEncoding::rgba);

    const PdfImagePlan file = planOf(PdfImageQuality::original, false, QStringLiteral("photo"));
    EXPECT_EQ(file.encoding, PdfImageEncoding::jpegFile);
    EXPECT_EQ(file.bytes, pictures.bytes[QStringLiteral("photo")]);
    EXPECT_EQ(std::make_pair(file.pixelWidth, file.pixelHeight), std::make_pair(40, 30));

    const PdfImagePlan grey = planOf(PdfImageQuality::original, true, QStringLiteral("photo"));
    EXPECT_EQ(grey.encoding, PdfImageEncoding::rgba) << "greyscale decodes even a JPEG";
    ASSERT_EQ(grey.bytes.size(), 40 * 30 * 4);
    EXPECT_EQ(grey.bytes[0], grey.bytes[1]);
    EXPECT_EQ(grey.bytes[1], grey.bytes[2]);

    // A colour matrix that swaps red and blue, applied to the pixels.
    std::vector<double> swap(20, 0.0);
    swap[2] = swap[6] = swap[10] = swap[18] = 1;
    const PdfImagePlan swapped = planOf(PdfImageQuality::original, false, QStringLiteral("photo"), swap);
    EXPECT_EQ(swapped.encoding, PdfImageEncoding::rgba);
    EXPECT_GT(uint8_t(swapped.bytes[0]), 200);
    EXPECT_LT(uint8_t(swapped.bytes[2]), 50);
}

// The PDF plans the very pixels the editor decodes: a picture cut short shows the
// rows it holds, at its own size and shrunk, instead of the missing-picture box.
TEST(PdfPrepass, APictureCutShortIsPlannedAsTheEditorDecodesIt)
{
    gui_app::ensureGuiApp();
    QImage source(120, 80, QImage::Format_RGB32);
    source.fill(Qt::blue);
    // Stored without compression, so that the bytes follow the rows.
    const QByteArray png = encoded(source, "png", 0);
    const QByteArray cut = png.left(png.size() * 6 / 10);
    for (const int limit : {120, 60}) {
        const auto plan = planPicture(cut, std::nullopt, limit, PdfImageQuality::dpi300, false);
        ASSERT_TRUE(plan.has_value()) << limit;
        const QImage editor = RasterDecoder::decode(cut, limit).convertToFormat(QImage::Format_RGBA8888);
        ASSERT_EQ(std::make_pair(plan->pixelWidth, plan->pixelHeight), std::make_pair(editor.width(), editor.height()))
            << limit;
        EXPECT_EQ(plan->encoding, PdfImageEncoding::rgba) << "its missing rows are transparent";
        EXPECT_EQ(plan->bytes, QByteArray(reinterpret_cast<const char*>(editor.constBits()), editor.sizeInBytes()))
            << limit;
    }
}

// An orientation tag is applied by no reader: the file passes through as it is, and
// PDF viewers, which ignore the tag too, show what the editor shows.
TEST(PdfPrepass, EmbeddableJpegFilesPassThroughWhateverTheirOrientationTag)
{
    gui_app::ensureGuiApp();
    const QByteArray upright = encoded(filled(40, 30, QColor(200, 100, 0)), "jpeg");
    // The same file behind an orientation tag that turns it a quarter.
    QByteArray exif("\xFF\xE1\x00\x22" "Exif\0\0" "MM\x00\x2A\x00\x00\x00\x08"
                    "\x00\x01" "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00" "\x00\x00\x00\x00",
                    36);
    const QByteArray turned = upright.left(2) + exif + upright.mid(2);
    // Twelve-bit samples, which PDF viewers cannot show.
    QByteArray deep = upright;
    const qsizetype sof = deep.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    deep[sof + 4] = 12;
    EXPECT_TRUE(PdfDocument::canEmbedJpeg(upright));
    EXPECT_FALSE(PdfDocument::canEmbedJpeg(deep));

    Pictures pictures;
    pictures.bytes = {{QStringLiteral("upright"), upright}, {QStringLiteral("turned"), turned},
                      {QStringLiteral("deep"), deep}};
    PdfPrepass prepass(false, pictures.source(), PdfImageQuality::original, FontRegistry::shared());
    (void)prepass.prepare({picture(QStringLiteral("upright"), 40, 30), picture(QStringLiteral("turned"), 30, 40),
                           picture(QStringLiteral("deep"), 40, 30)});
    EXPECT_EQ(prepass.imagePlans().at(QStringLiteral("upright")).encoding, PdfImageEncoding::jpegFile);
    const PdfImagePlan& kept = prepass.imagePlans().at(QStringLiteral("turned"));
    EXPECT_EQ(kept.encoding, PdfImageEncoding::jpegFile);
    EXPECT_EQ(kept.bytes, turned);
    EXPECT_EQ(std::make_pair(kept.pixelWidth, kept.pixelHeight), std::make_pair(40, 30)) << "not turned";
    // Recoloured, it is decoded as the editor decodes it: not turned either.
    PdfPrepass grey(true, pictures.source(), PdfImageQuality::original, FontRegistry::shared());
    (void)grey.prepare({picture(QStringLiteral("turned"), 30, 40)});
    const PdfImagePlan& decoded = grey.imagePlans().at(QStringLiteral("turned"));
    EXPECT_EQ(decoded.encoding, PdfImageEncoding::rgba);
    EXPECT_EQ(std::make_pair(decoded.pixelWidth, decoded.pixelHeight), std::make_pair(40, 30)) << "not turned";
    EXPECT_EQ(RasterDecoder::decode(turned, 100).size(), QSize(40, 30));
    const auto deepPlan = prepass.imagePlans().find(QStringLiteral("deep"));
    EXPECT_TRUE(deepPlan == prepass.imagePlans().end() || deepPlan->second.encoding != PdfImageEncoding::jpegFile);
}

// The slides of a small deck: pictures shown at several sizes, one repeated, one
// tiled, one recoloured, one transparent, one missing and one that does not decode.
std::vector<std::vector<DrawOpRef>> aheadSlides()
{
    const auto tiled = DrawPath::make({}, PathData::rect(0, 0, 10, 10),
                                      ImageFill::make(QStringLiteral("tile"), ImageCrop::whole(), true, 0.09, 1));
    const std::vector<double> sepia{0.39, 0.77, 0.19, 0, 0, 0.35, 0.69, 0.17, 0, 0,
                                    0.27, 0.53, 0.13, 0, 0, 0,    0,    0,    1, 0};
    // Shadows, sharp and blurred, of a picture with holes and of a scaled box.
    const auto shadowed = [](std::vector<DrawOpRef> ops, double blur, std::optional<Affine> transform) {
        return DrawGroup::make(std::nullopt, std::move(ops), transform, 1.0, std::nullopt,
                               DrawShadow{0x80FF0000, blur, 3, 3});
    };
    const auto box = DrawPath::make({}, PathData::rect(0, 0, 30, 20), SolidFill::make(0xFF000000));
    return {
        {picture(QStringLiteral("photo"), 300, 200), picture(QStringLiteral("logo"), 40, 40),
         shadowed({picture(QStringLiteral("clear"), 60, 30)}, 0, std::nullopt)},
        {picture(QStringLiteral("clear"), 120, 80), tiled, picture(QStringLiteral("logo"), 40, 40),
         shadowed({box}, 6, Affine::scale(2, 2)), shadowed({picture(QStringLiteral("gone"), 20, 20)}, 0, std::nullopt)},
        {picture(QStringLiteral("photo"), 600, 400), picture(QStringLiteral("photo"), 100, 50, sepia),
         picture(QStringLiteral("gone"), 50, 50), picture(QStringLiteral("broken"), 50, 50)},
        {picture(QStringLiteral("logo"), 400, 400)},
    };
}

Pictures aheadPictures()
{
    Pictures pictures;
    pictures.bytes[QStringLiteral("photo")] = encoded(filled(900, 600, Qt::darkGreen), "png");
    pictures.bytes[QStringLiteral("logo")] = encoded(filled(300, 300, Qt::red), "jpeg");
    pictures.bytes[QStringLiteral("clear")] = encoded(halfClear(200, 100), "png");
    pictures.bytes[QStringLiteral("tile")] = encoded(filled(800, 400, Qt::blue), "png");
    pictures.bytes[QStringLiteral("broken")] = QByteArray("\x89PNG\r\n\x1a\n not a picture");
    return pictures;
}

// What each slide's prepass hands the writer, and the pictures it could not have.
struct Planned {
    std::vector<std::map<QString, PdfImagePlan>> perSlide;
    std::vector<std::vector<std::optional<PdfRasterPatch>>> shadows;
    int missing = 0;
};

Planned prepareSlides(PdfPrepass& prepass, const std::vector<std::vector<DrawOpRef>>& slides, double scale)
{
    Planned out;
    for (size_t i = 0; i < slides.size(); ++i) {
        out.shadows.push_back(prepass.prepare(slides[i], scale).shadowPatches);
        prepass.slidePrepared(int(i));
        out.perSlide.push_back(prepass.takeImagePlans());
        prepass.dispose();
    }
    out.missing = prepass.missingImages();
    return out;
}

// The slides prepared at 150 dpi by a prepass that takes what `ahead` made, which
// then decodes nothing itself.
Planned preparedFromAhead(const PdfPictureSource& source, std::shared_ptr<PdfPicturesAhead> ahead,
                          const std::vector<std::vector<DrawOpRef>>& slides)
{
    PdfPrepass prepass(false, source, PdfImageQuality::dpi150, FontRegistry::shared());
    prepass.setAhead(std::move(ahead));
    Planned got = prepareSlides(prepass, slides, 1.0);
    EXPECT_EQ(prepass.decodes(), 0);
    return got;
}

TEST(PdfPrepass, PlansAndShadowsMadeAheadOnOtherThreadsAreThePrepassOwn)
{
    gui_app::ensureGuiApp();
    const auto slides = aheadSlides();
    struct Case {
        const char* name;
        PdfImageQuality quality;
        bool grey;
        double offeredScale; // the page scale the drawing threads plan for
        int64_t budget;
        bool taken; // whether the prepass finds plans ready
        // What the other readers of the picture budget hold: an editor full of
        // pictures leaves the plans ahead room for one at a time.
        int64_t othersHold = 0;
    };
    const std::vector<Case> cases{
        {"150 dpi", PdfImageQuality::dpi150, false, 1.25, PictureBudget::kAheadBytes, true},
        {"original sizes in grey", PdfImageQuality::original, true, 1.25, PictureBudget::kAheadBytes, true},
        {"a budget of one byte makes one plan at a time", PdfImageQuality::screen, false, 1.25, 1, true},
        {"planned for another page scale: the prepass plans itself", PdfImageQuality::dpi300, false, 0.5,
         PictureBudget::kAheadBytes, false},
        {"the picture budget full: one plan at a time", PdfImageQuality::screen, false, 1.25,
         PictureBudget::kAheadBytes, true, PictureBudget::kBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pictures alone = aheadPictures();
        PdfPrepass serial(c.grey, alone.source(), c.quality, FontRegistry::shared());
        const Planned expected = prepareSlides(serial, slides, 1.25);

        Pictures read = aheadPictures();
        std::mutex readLock; // the drawing threads read at once
        const PdfPictureSource source = [&read, &readLock, inner = read.source()](const QString& id) {
            const std::lock_guard lock(readLock);
            return inner(id);
        };
        PictureBudget budget;
        PictureBudget::Share others(budget);
        others.add(c.othersHold);
        auto ahead = std::make_shared<PdfPicturesAhead>(source, c.quality, c.grey, std::function<bool()>{}, c.budget,
                                                        &FontRegistry::shared(), budget);
        PdfPrepass prepass(c.grey, source, c.quality, FontRegistry::shared());
        prepass.setAhead(ahead);
        // Every slide offered at once from a thread of its own, as the pool draws them.
        pellavo::model::WorkerPool drawing(QStringLiteral("pellavo.test"));
        for (size_t i = 0; i < slides.size(); ++i)
            drawing.start([&, i] { ahead->offer(int(i), slides[i], c.offeredScale); });
        const Planned got = prepareSlides(prepass, slides, 1.25);
        drawing.join();

        ASSERT_EQ(got.perSlide.size(), expected.perSlide.size());
        for (size_t i = 0; i < got.perSlide.size(); ++i) {
            EXPECT_EQ(got.perSlide[i], expected.perSlide[i]) << "slide " << i;
            EXPECT_EQ(got.shadows[i], expected.shadows[i]) << "slide " << i;
        }
        EXPECT_EQ(got.shadows[1].size(), 2u);
        EXPECT_EQ(got.missing, expected.missing);
        EXPECT_EQ(got.missing, 2) << "gone and broken";
        if (c.taken) {
            EXPECT_GT(ahead->taken(), 0);
        } else {
            EXPECT_EQ(ahead->taken(), 0);
        }
        EXPECT_EQ(ahead->heldBytes(), 0) << "what was not taken goes once its slide is prepared";
        EXPECT_EQ(budget.held(), c.othersHold) << "the plans ahead still hold part of the picture budget";
        EXPECT_EQ(budget.peak(), c.othersHold + ahead->peakBytes())
            << "the plans ahead were not counted in the picture budget";
    }
}

// A picture that a shadow paints is decoded once ahead, for its plan and its
// shadow alike, where the plan's decode is the shadow's (the picture at its own
// size); a plan scaled down leaves the shadow to decode the picture for itself. Either
// way the prepass takes both made and decodes nothing, and they are its own.
TEST(PdfPrepass, APictureUnderAShadowIsDecodedOnceAhead)
{
    gui_app::ensureGuiApp();
    struct Case {
        const char* name;
        QImage image;
        double shown; // points on the long side, at 150 dpi
        int decodes;
    };
    const std::vector<Case> cases{
        {"shown larger than its pixels", halfClear(100, 50), 120, 1},
        {"a JPEG shown larger than its pixels", filled(90, 60, Qt::red), 90, 1},
        {"scaled down for the page", halfClear(900, 600), 60, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pictures pictures;
        pictures.bytes[QStringLiteral("pic")] = encoded(c.image, c.image.hasAlphaChannel() ? "png" : "jpeg");
        const double w = c.shown, h = c.shown * c.image.height() / c.image.width();
        // Shown twice: bare and in a group with a shadow.
        const std::vector<std::vector<DrawOpRef>> slides{
            {picture(QStringLiteral("pic"), w / 2, h / 2),
             DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{picture(QStringLiteral("pic"), w, h)}, std::nullopt,
                             1.0, std::nullopt,
                             DrawShadow{0x80FF0000, 2, 3, 3})}};
        PdfPrepass serial(false, pictures.source(), PdfImageQuality::dpi150, FontRegistry::shared());
        const Planned expected = prepareSlides(serial, slides, 1.0);

        auto ahead = std::make_shared<PdfPicturesAhead>(pictures.source(), PdfImageQuality::dpi150, false,
                                                        std::function<bool()>{}, PictureBudget::kAheadBytes,
                                                        &FontRegistry::shared());
        ahead->offer(0, slides[0], 1.0);
        EXPECT_EQ(ahead->decodes(), c.decodes);
        const Planned got = preparedFromAhead(pictures.source(), ahead, slides);
        EXPECT_EQ(ahead->taken(), 2) << "the plan and the shadow";
        ASSERT_EQ(got.shadows.size(), 1u);
        ASSERT_EQ(got.shadows[0].size(), 1u);
        ASSERT_TRUE(got.shadows[0][0]);
        EXPECT_EQ(got.shadows[0][0], expected.shadows[0][0]);
        EXPECT_EQ(got.perSlide, expected.perSlide);
        EXPECT_EQ(got.missing, 0);
    }
}

// The prepass may claim a plan offered ahead before any thread begins it, while
// a shadow of the same slide paints that picture: the picture, needed whole by
// both, is decoded once for the two. Here the drawing thread's read of a second
// picture waits until the prepass has planned the first, so the prepass claims it.
TEST(PdfPrepass, APlanThePrepassClaimsSharesItsDecodeWithTheShadowMadeAhead)
{
    using namespace std::chrono_literals;
    gui_app::ensureGuiApp();
    Pictures pictures;
    pictures.bytes[QStringLiteral("pic")] = encoded(halfClear(100, 50), "png");
    pictures.bytes[QStringLiteral("other")] = encoded(halfClear(40, 30), "png");
    const std::vector<std::vector<DrawOpRef>> slides{
        {DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{picture(QStringLiteral("pic"), 120, 60)}, std::nullopt,
                         1.0, std::nullopt, DrawShadow{0x80FF0000, 2, 3, 3}),
         picture(QStringLiteral("other"), 40, 30)}};
    PdfPrepass serial(false, pictures.source(), PdfImageQuality::dpi150, FontRegistry::shared());
    const Planned expected = prepareSlides(serial, slides, 1.0);

    std::mutex lock;
    std::condition_variable read;
    bool prepassReadOther = false;
    bool offerReadPic = false;
    std::thread::id drawing;
    const PdfPictureSource source = [&, inner = pictures.source()](const QString& id) {
        std::unique_lock held(lock);
        if (id == QStringLiteral("pic") && std::this_thread::get_id() == drawing)
            offerReadPic = true;
        if (id == QStringLiteral("other")) {
            if (std::this_thread::get_id() == drawing) {
                read.wait_for(held, 5s, [&] { return prepassReadOther; });
            } else {
                prepassReadOther = true;
                read.notify_all();
            }
        }
        return inner(id);
    };
    auto ahead = std::make_shared<PdfPicturesAhead>(source, PdfImageQuality::dpi150, false, std::function<bool()>{},
                                                    PictureBudget::kAheadBytes, &FontRegistry::shared());
    PdfPrepass prepass(false, source, PdfImageQuality::dpi150, FontRegistry::shared());
    prepass.setAhead(ahead);
    std::promise<void> offered;
    pellavo::model::WorkerPool thread(QStringLiteral("pellavo.test"));
    thread.start([&] {
        {
            const std::lock_guard held(lock);
            drawing = std::this_thread::get_id();
        }
        offered.set_value();
        ahead->offer(0, slides[0], 1.0);
    });
    offered.get_future().wait();
    // The offer knows the slide's shadows once its first read is in.
    for (;;) {
        {
            const std::lock_guard held(lock);
            if (offerReadPic)
                break;
        }
        std::this_thread::sleep_for(1ms);
    }
    const Planned got = prepareSlides(prepass, slides, 1.0);
    thread.join();
    EXPECT_EQ(prepass.decodes() + ahead->decodes(), 2) << "each picture once";
    EXPECT_EQ(got.perSlide, expected.perSlide);
    EXPECT_EQ(got.shadows, expected.shadows);
    ASSERT_EQ(got.shadows[0].size(), 1u);
    EXPECT_TRUE(got.shadows[0][0]);
}

// One slide's shadows are made on several threads at once, not one after the other
// on the thread that drew the slide. Each of two shadows paints a picture its plan
// scaled down, so each reads and decodes its picture for itself: the shadows' reads
// wait in the source (a few seconds at most) until both are in it, which only two
// threads at once can do. The patches are the prepass's own all the same.
TEST(PdfPrepass, ASlidesShadowsAreMadeOnSeveralThreadsAtOnce)
{
    using namespace std::chrono_literals;
    gui_app::ensureGuiApp();
    Pictures pictures;
    pictures.bytes[QStringLiteral("wide")] = encoded(halfClear(900, 600), "png");
    pictures.bytes[QStringLiteral("tall")] = encoded(halfClear(600, 900), "png");
    const auto shadowed = [](const QString& id, double w, double h) {
        return DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{picture(id, w, h)}, std::nullopt, 1.0,
                               std::nullopt, DrawShadow{0x80FF0000, 4, 3, 3});
    };
    const std::vector<std::vector<DrawOpRef>> slides{
        {shadowed(QStringLiteral("wide"), 60, 40), shadowed(QStringLiteral("tall"), 40, 60)}};
    PdfPrepass serial(false, pictures.source(), PdfImageQuality::dpi150, FontRegistry::shared());
    const Planned expected = prepareSlides(serial, slides, 1.0);

    std::mutex lock;
    std::condition_variable arrived;
    int reads = 0;
    int inside = 0;
    bool together = false;
    bool missed = false;
    const PdfPictureSource source = [&, inner = pictures.source()](const QString& id) {
        std::unique_lock held(lock);
        // The first two reads are the plans'; the shadows' come after.
        if (++reads > 2 && !missed && !together) {
            ++inside;
            arrived.notify_all();
            together = arrived.wait_for(held, 5s, [&] { return inside >= 2; });
            missed = !together;
        }
        return inner(id);
    };
    auto ahead = std::make_shared<PdfPicturesAhead>(source, PdfImageQuality::dpi150, false, std::function<bool()>{},
                                                    PictureBudget::kAheadBytes, &FontRegistry::shared());
    ahead->offer(0, slides[0], 1.0);
    EXPECT_TRUE(together) << "the shadows were made one after the other";
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(ahead->decodes(), 4) << "two plans, and each shadow's own decode";

    const Planned got = preparedFromAhead(pictures.source(), ahead, slides);
    EXPECT_EQ(ahead->taken(), 4) << "both plans and both shadows";
    ASSERT_EQ(got.shadows.size(), 1u);
    ASSERT_EQ(got.shadows[0].size(), 2u);
    EXPECT_TRUE(got.shadows[0][0] && got.shadows[0][1]);
    EXPECT_EQ(got.shadows, expected.shadows);
    EXPECT_EQ(got.perSlide, expected.perSlide);
}

// However many drawing threads offer at once, what the plans ahead hold, those
// ready and those being made (each with the decode it holds), stays under the
// budget; under one plan's worth, one plan is made at a time.
TEST(PdfPrepass, PlansAheadHoldNoMoreThanTheirBudget)
{
    using namespace std::chrono_literals;
    gui_app::ensureGuiApp();
    Pictures pictures;
    std::vector<std::vector<DrawOpRef>> slides;
    for (int i = 0; i < 8; ++i) {
        const QString id = QStringLiteral("photo%1").arg(i);
        pictures.bytes[id] = encoded(filled(800, 600, QColor(i * 30, 80, 160)), "png");
        slides.push_back({picture(id, 300, 225)});
    }
    const PdfPictureSource source = [&pictures, lock = std::make_shared<std::mutex>()](const QString& id) {
        const std::lock_guard held(*lock);
        return pictures.source()(id);
    };
    const auto planned = planPicture(pictures.bytes.begin()->second, std::nullopt, 625, PdfImageQuality::dpi150, false);
    ASSERT_TRUE(planned);
    // A plan in the making holds the whole decode beside its scaled pixels.
    const int64_t one = int64_t(800) * 600 * 4 + int64_t(planned->pixelWidth) * planned->pixelHeight * 4;
    for (const int64_t budget : {int64_t(1), 2 * one}) {
        SCOPED_TRACE(budget);
        auto ahead = std::make_shared<PdfPicturesAhead>(source, PdfImageQuality::dpi150, false,
                                                        std::function<bool()>{}, budget);
        std::atomic<int> offered{0};
        pellavo::model::WorkerPool drawing(QStringLiteral("pellavo.test"));
        for (size_t i = 0; i < slides.size(); ++i)
            drawing.start([&, i] {
                ahead->offer(int(i), slides[i], 1.0);
                ++offered;
            });
        // The prepass comes once the threads have offered all or wait for it.
        for (int64_t seen = -1, round = 0; offered < int(slides.size()) && round < 20; ++round) {
            std::this_thread::sleep_for(100ms);
            const int64_t held = ahead->heldBytes();
            if (held > 0 && held == seen)
                break;
            seen = held;
        }
        PdfPrepass prepass(false, source, PdfImageQuality::dpi150, FontRegistry::shared());
        prepass.setAhead(ahead);
        const Planned got = prepareSlides(prepass, slides, 1.0);
        drawing.join();
        EXPECT_EQ(got.missing, 0);
        EXPECT_GT(ahead->taken(), 0);
        EXPECT_GE(ahead->peakBytes(), one) << "a plan in the making counts what it holds";
        EXPECT_LE(ahead->peakBytes(), std::max(budget, one));
        EXPECT_EQ(ahead->heldBytes(), 0);
    }
}

TEST(PdfPrepass, PlansAheadStopWithTheExport)
{
    gui_app::ensureGuiApp();
    const auto slides = aheadSlides();
    Pictures pictures = aheadPictures();
    const PdfPictureSource source = pictures.source();
    {
        // Closed: nothing is planned, and the prepass plans for itself.
        auto ahead = std::make_shared<PdfPicturesAhead>(source, PdfImageQuality::dpi150, false);
        ahead->close();
        ahead->offer(0, slides[0], 1.0);
        EXPECT_EQ(ahead->heldBytes(), 0);
        EXPECT_FALSE(ahead->take(imageKey(QStringLiteral("photo"), std::nullopt), 625).has_value());
    }
    {
        // Planned and never taken: held until the export closes.
        auto ahead = std::make_shared<PdfPicturesAhead>(source, PdfImageQuality::dpi150, false);
        ahead->offer(0, slides[0], 1.0);
        EXPECT_GT(ahead->heldBytes(), 0);
        ahead->close();
        EXPECT_EQ(ahead->heldBytes(), 0);
    }
    {
        // A cancelled export plans nothing more.
        std::atomic<bool> stopped{true};
        auto ahead = std::make_shared<PdfPicturesAhead>(source, PdfImageQuality::dpi150, false,
                                                        [&stopped] { return stopped.load(); });
        ahead->offer(0, slides[0], 1.0);
        EXPECT_EQ(ahead->heldBytes(), 0);
    }
}

TEST(PdfPrepass, FailedPicturesAreAskedOnceAndCountedOnce)
{
    gui_app::ensureGuiApp();
    Pictures pictures;
    pictures.bytes[QStringLiteral("junk")] = QByteArray("not a picture");
    PdfPrepass prepass(false, pictures.source(), PdfImageQuality::screen, FontRegistry::shared());
    DrawImageSpec spec;
    spec.assetId = QStringLiteral("gone");
    spec.fallback = QStringLiteral("junk");
    spec.width = spec.height = 10;
    const auto op = DrawImage::make(std::nullopt, spec);
    (void)prepass.prepare({op});
    (void)prepass.prepare({op, picture(QStringLiteral("gone"), 300, 300)});
    EXPECT_EQ(pictures.asked[QStringLiteral("gone")], 1);
    EXPECT_EQ(pictures.asked[QStringLiteral("junk")], 1);
    EXPECT_EQ(prepass.missingImages(), 2);
    EXPECT_TRUE(prepass.imagePlans().empty());
}

TEST(PdfPrepass, WalkVisitsShadowsBeforeChildrenWithTheirTransforms)
{
    const auto text = DrawText::make(std::nullopt, {DrawTextRun{QStringLiteral("a")}, DrawTextRun{QStringLiteral("b")}},
                                     Affine::scale(2, 2));
    const auto inner = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{text}, Affine::translation(5, 0), 1.0,
                                       std::nullopt, DrawShadow{0xFF000000, 0, 1, 1});
    const auto outer = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{inner, picture(QStringLiteral("p"), 10, 4)},
                                       Affine::scale(3, 3), 1.0, std::nullopt, DrawShadow{0x00000000, 0, 1, 1});
    const auto fill = DrawPath::make({}, PathData::rect(0, 0, 8, 8),
                                     ImageFill::make(QStringLiteral("f"), ImageCrop{0, 0, 0.5, 1}, false, 1, 1,
                                                     FillSpace{Box{0, 0, 20, 10}}));
    // A tiled fill goes to onTile alone, with the scale of its space.
    const auto tiled = DrawPath::make({}, PathData::rect(0, 0, 8, 8),
                                      ImageFill::make(QStringLiteral("t"), ImageCrop::whole(), true, 1, 1,
                                                      FillSpace{Box{0, 0, 20, 10}, Affine::scale(2, 2)}));
    std::vector<QString> seen;
    walkOps({outer, fill, tiled}, Affine::identity,
            PdfWalk{[&](const QString& id, const auto&, double w, double h) {
                        seen.push_back(id + ' ' + QString::number(w) + 'x' + QString::number(h));
                    },
                    [&](const DrawText&, const DrawTextRun& run, const Affine& t) {
                        seen.push_back(run.text + ' ' + QString::number(t.a) + ' ' + QString::number(t.tx));
                    },
                    [&](const DrawGroup&, const Affine& t) { seen.push_back("shadow " + QString::number(t.tx)); },
                    [&](const ImageFill& tile, double scale) {
                        seen.push_back("tile " + tile.assetId + ' ' + QString::number(scale));
                    }});
    EXPECT_EQ(seen, (std::vector<QString>{"shadow 15", "a 6 15", "b 6 15", "p 30x12", "f 40x10", "tile t 2"}));
}

TEST(PdfPrepass, ShadowPatchesByBlur)
{
    gui_app::ensureGuiApp();
    PdfPrepass prepass(false, {}, PdfImageQuality::screen, FontRegistry::shared());
    const auto shadowed = [](double w, double h, double blur) {
        return DrawGroup::make(std::nullopt,
                               std::vector<DrawOpRef>{DrawPath::make({}, PathData::rect(0, 0, w, h),
                                                                     SolidFill::make(0xFF000000))},
                               std::nullopt, 1.0, std::nullopt, DrawShadow{0x80FF0000, blur, 3, 3});
    };
    // Sharp: coverage at 4 pixels a point, kept lossless, and the opaque colour. The
    // path's box (10 by 10) grows by a point of anti-aliasing and then by 1: 14 points.
    const auto sharp = prepass.shadowPatch(*shadowed(10, 10, 0), 1);
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->color, std::optional<uint32_t>(0xFFFF0000u));
    EXPECT_TRUE(sharp->sharp);
    EXPECT_EQ(sharp->pixelWidth, 56);
    EXPECT_EQ(sharp->x, 1);
    EXPECT_EQ(sharp->width, 14);
    ASSERT_EQ(sharp->pixels.size(), 56 * 56);
    EXPECT_EQ(uint8_t(sharp->pixels[28 * 56 + 28]), 128) << "the shadow's own opacity";
    EXPECT_EQ(uint8_t(sharp->pixels[0]), 0) << "outside the silhouette";

    // Blurred: coverage only, at clamp(3 / 4, 0.5, 2) = 0.75 pixels a point.
    const auto soft = prepass.shadowPatch(*shadowed(10, 10, 8), 1);
    ASSERT_TRUE(soft);
    EXPECT_EQ(soft->color, std::optional<uint32_t>(0xFFFF0000u));
    EXPECT_FALSE(soft->sharp);
    EXPECT_EQ(soft->width, 12 + 2 * 17);
    EXPECT_EQ(soft->pixelWidth, 35);
    ASSERT_EQ(soft->pixels.size(), 35 * 35);
    const uint8_t centre = uint8_t(soft->pixels[17 * 35 + 17]);
    EXPECT_GT(centre, 30);
    EXPECT_LT(centre, 129);
    EXPECT_LT(uint8_t(soft->pixels[0]), centre) << "the blur fades outwards";

    // A huge shadow is capped at six million pixels.
    const auto huge = prepass.shadowPatch(*shadowed(3998, 2998, 0), 1);
    ASSERT_TRUE(huge);
    EXPECT_LE(double(huge->pixelWidth) * huge->pixelHeight, 6'010'000);
    EXPECT_NEAR(huge->pixelWidth / huge->width, std::sqrt(6e6 / (4002.0 * 3002.0)), 0.001);

    EXPECT_EQ(prepass.shadowPatch(*DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{}, std::nullopt, 1.0,
                                                   std::nullopt, DrawShadow{0xFF000000, 0, 1, 1}),
                                  1),
              std::nullopt)
        << "no children, no patch";
    EXPECT_THROW((void)prepass.shadowPatch(*picture(QStringLiteral("p"), 1, 1), 1), PdfPrepassError);
}

TEST(PdfPrepass, ShadowOfAPictureFollowsItsAlpha)
{
    gui_app::ensureGuiApp();
    Pictures pictures;
    pictures.bytes[QStringLiteral("half")] = encoded(halfClear(20, 10), "png");
    PdfPrepass prepass(false, pictures.source(), PdfImageQuality::screen, FontRegistry::shared());
    const auto group = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{picture(QStringLiteral("half"), 20, 10)},
                                       std::nullopt, 1.0, std::nullopt, DrawShadow{0xFF000000, 0, 0, 0});
    const PdfPrepared prepared = prepass.prepare({group});
    ASSERT_EQ(prepared.shadowPatches.size(), 1u);
    const auto& patch = prepared.shadowPatches[0];
    ASSERT_TRUE(patch);
    // The picture's box (0, 0, 20, 10) grown by 1: row 24 is mid-height.
    const auto alphaAt = [&](double x) {
        return uint8_t(patch->pixels[24 * patch->pixelWidth + int((x + 1) * 4)]);
    };
    EXPECT_EQ(alphaAt(4), 0) << "transparent half";
    EXPECT_EQ(alphaAt(15), 255) << "opaque half";
    EXPECT_EQ(prepass.imagePlans().at(QStringLiteral("half")).encoding, PdfImageEncoding::rgba);
}

TEST(PdfPrepass, ShadowOfAPictureFillFollowsItsAlpha)
{
    gui_app::ensureGuiApp();
    struct Case {
        const char* name;
        QImage picture;
        double width; // of the filled rectangle, 10 points high
        bool tile;
        double tileScale;
        double opacity;
        ImageCrop crop;
        std::vector<std::pair<double, int>> alphaAt; // x at mid-height, shadow alpha there
    };
    const std::vector<Case> cases{
        {"stretched", halfClear(20, 10), 40, false, 0.75, 1, ImageCrop::whole(),
         {{5, 0}, {15, 0}, {25, 255}, {35, 255}}},
        {"stretched at half opacity", halfClear(20, 10), 40, false, 0.75, 0.5, ImageCrop::whole(), {{5, 0}, {30, 128}}},
        {"stretched, cropped to the opaque half", halfClear(20, 10), 40, false, 0.75, 1, ImageCrop{0.5, 0, 0.5, 1},
         {{5, 255}, {35, 255}}},
        // Tiles of 10 by 5 points.
        {"tiled", halfClear(20, 10), 40, true, 0.5, 1, ImageCrop::whole(),
         {{2.5, 0}, {7.5, 255}, {12.5, 0}, {37.5, 255}}},
        // Decoded at half its 8192 pixels; a tile is still the file's 81.92 points.
        {"tiled from a picture decoded smaller than its file", halfClear(8192, 4), 100, true, 0.01, 1,
         ImageCrop::whole(), {{20, 0}, {60, 255}, {90, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pictures pictures;
        pictures.bytes[QStringLiteral("dog")] = encoded(c.picture, "png");
        PdfPrepass prepass(false, pictures.source(), PdfImageQuality::screen, FontRegistry::shared());
        const auto fill = DrawPath::make(
            {}, PathData::rect(0, 0, c.width, 10),
            ImageFill::make(QStringLiteral("dog"), c.crop, c.tile, c.tileScale, c.opacity));
        const auto group = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{fill}, std::nullopt, 1.0,
                                           std::nullopt, DrawShadow{0xFF000000, 0, 0, 0});
        const PdfPrepared prepared = prepass.prepare({group});
        ASSERT_EQ(prepared.shadowPatches.size(), 1u);
        const auto& patch = prepared.shadowPatches[0];
        ASSERT_TRUE(patch);
        ASSERT_TRUE(patch->sharp);
        const double perPoint = patch->pixelWidth / patch->width;
        const int row = int((5 - patch->y) * perPoint);
        for (const auto& [x, alpha] : c.alphaAt) {
            const int column = int((x - patch->x) * perPoint);
            EXPECT_NEAR(uint8_t(patch->pixels[row * patch->pixelWidth + column]), alpha, 1) << "at x " << x;
        }
    }
}

} // namespace pdf_prepass_test
