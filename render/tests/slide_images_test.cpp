#include "render/frames/frame_clock.h"
#include "render/pictures/picture_decoder.h"
#include "render/pictures/slide_images.h"

#include "model/document/presentation.h"
#include "model/media/media_item.h"

#include "render/tests/gui_app.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

namespace slide_images_test {

using namespace pellavo;
using namespace pellavo::render;

namespace {

struct Decode {
    QByteArray bytes;
    int side = 0;
    std::function<void(PictureResult)> done;
};

// A document of pictures whose bytes are their ids, decoded by hand.
struct Fixture {
    model::Presentation presentation;
    std::set<QString> missingBytes;
    std::vector<Decode> decodes;
    std::vector<bool> notices;
    MediaImageSource source;
    PictureBudget budget; // the program's size, but not shared with other tests
    std::unique_ptr<SlideImages> images;

    Fixture()
        : source([this] { return presentation; },
                 [this](const model::MediaItem& item, MediaImageSource::BytesDone done) {
                     if (missingBytes.count(item.id()))
                         done(std::nullopt);
                     else
                         done(item.id().toUtf8());
                 })
    {
        gui_app::ensureGuiApp();
        images = std::make_unique<SlideImages>(
            source, [this](QByteArray bytes, int side, QObject*, std::function<void(PictureResult)> done) {
                decodes.push_back({std::move(bytes), side, std::move(done)});
            },
            budget);
        images->onChanged = [this](bool structural) { notices.push_back(structural); };
    }

    void addPicture(const QString& id, std::optional<int> width, std::optional<int> height)
    {
        presentation = model::Presentation(presentation.store().put(
            id, model::makeRef<model::MediaItem>(id, model::MediaKind::image, QStringLiteral("image/png"), 10,
                                                 QString(), model::MediaSource{model::MediaSourceKind::package, id},
                                                 width, height)));
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Asks once so that the metadata is read, then lets it arrive.
    void known(const QString& id)
    {
        ImageView view;
        images->lookup(id, ImageLevel::small, view);
        settle();
        notices.clear();
    }

    // Answers decode i with an image of the side it asked for (at most 1024, to stay light).
    void finish(size_t i)
    {
        Decode& d = decodes.at(i);
        const int side = std::min(d.side, 1024);
        d.done(PictureResult{QImage(side, side / 2, QImage::Format_ARGB32_Premultiplied), nullptr, {}});
    }

    bool lookup(const QString& id, ImageLevel level, ImageView& view) { return images->lookup(id, level, view); }

    // Pictures of that size, each decoded at medium in turn.
    void heldAtMedium(std::initializer_list<const char*> ids, int width, int height)
    {
        for (const char* id : ids) {
            addPicture(QString::fromLatin1(id), width, height);
            known(QString::fromLatin1(id));
        }
        ImageView view;
        for (const char* id : ids) {
            lookup(QString::fromLatin1(id), ImageLevel::medium, view);
            settle();
            finish(decodes.size() - 1);
            settle();
        }
    }
};

void nextFrame()
{
    FrameClock::shared().runFrame();
}

} // namespace

TEST(SlideImages, LevelForTakesTheSmallestLevelCoveringNinetyPercent)
{
    const struct {
        int width, height;
        double targetWidth, targetHeight;
        ImageLevel level;
    } cases[] = {
        {200, 100, 5000, 5000, ImageLevel::small},     // the whole picture fits small
        {256, 10, 1e9, 1e9, ImageLevel::small},
        {0, 0, 100, 100, ImageLevel::small},
        {4000, 2000, 200, 100, ImageLevel::small},     // 256 × 128 covers it
        {4000, 2000, 1137, 568, ImageLevel::medium},   // 1024 ≥ 0.9 × 1137
        {4000, 2000, 1138, 100, ImageLevel::large},    // 1024 < 0.9 × 1138
        {4000, 2000, 1000, 570, ImageLevel::large},    // 512 < 0.9 × 570
        {20000, 10000, 9000, 4000, ImageLevel::full},  // the largest level when none covers
        {20000, 10000, 1e6, 1e6, ImageLevel::full},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlideImages::levelFor(c.width, c.height, c.targetWidth, c.targetHeight), c.level)
            << c.width << "x" << c.height << " for " << c.targetWidth << "x" << c.targetHeight;

    EXPECT_EQ(SlideImages::scaledSize({4000, 2001}, ImageLevel::medium), (ImageMeta{1024, 512}));
    EXPECT_EQ(SlideImages::scaledSize({3, 5000}, ImageLevel::small), (ImageMeta{1, 256}));
    EXPECT_EQ(SlideImages::scaledSize({100, 50}, ImageLevel::small), (ImageMeta{100, 50}));
    EXPECT_EQ(SlideImages::estimatedBytes(1024, 512), 2796202);
    for (size_t i = 1; i < kImageLevels.size(); ++i)
        EXPECT_LT(maxSide(kImageLevels[i - 1]), maxSide(kImageLevels[i]));
}

TEST(SlideImages, NothingIsQueuedUntilTheMetadataArrivesThenTheDecodeFillsTheLevel)
{
    Fixture f;
    f.addPicture(QStringLiteral("a"), 4000, 2000);
    ImageView view;
    EXPECT_FALSE(f.lookup(QStringLiteral("a"), ImageLevel::medium, view));
    EXPECT_EQ(f.images->stateOf(QStringLiteral("a")), ImageState::loading);
    f.settle();
    EXPECT_TRUE(f.decodes.empty());
    EXPECT_EQ(f.notices, std::vector<bool>{true});
    EXPECT_EQ(f.images->metaOf(QStringLiteral("a")), (ImageMeta{4000, 2000}));

    EXPECT_FALSE(f.lookup(QStringLiteral("a"), ImageLevel::medium, view));
    EXPECT_EQ(view.wanted, ImageLevel::medium);
    f.settle();
    ASSERT_EQ(f.decodes.size(), 1u);
    EXPECT_EQ(f.decodes[0].bytes, QByteArray("a"));
    EXPECT_EQ(f.decodes[0].side, 1024);
    f.finish(0);
    f.settle();
    EXPECT_EQ(f.notices, (std::vector<bool>{true, false}));
    ASSERT_TRUE(f.lookup(QStringLiteral("a"), ImageLevel::medium, view));
    EXPECT_EQ(view.image.width(), 1024);
    EXPECT_EQ(view.level, ImageLevel::medium);
    EXPECT_EQ(f.images->stateOf(QStringLiteral("a")), ImageState::ready);
    EXPECT_EQ(f.images->totalBytes(), SlideImages::estimatedBytes(1024, 512));
    EXPECT_EQ(f.images->decodeCount(), 1);
    EXPECT_EQ(f.decodes.size(), 1u); // held: nothing new is queued
}

TEST(SlideImages, BigDecodesAreDowngradedWhenTheyWouldNotFit)
{
    Fixture f;
    f.addPicture(QStringLiteral("huge"), 10000, 10000); // full would take 8192² × 16 / 3 > 320 MiB
    f.known(QStringLiteral("huge"));
    ImageView view;
    f.lookup(QStringLiteral("huge"), ImageLevel::full, view);
    EXPECT_EQ(view.wanted, ImageLevel::large);
    f.settle();
    ASSERT_EQ(f.decodes.size(), 1u);
    EXPECT_EQ(f.decodes[0].side, 2048);

    Fixture g;
    g.budget.setBytes(10 << 20); // large (2048² × 16 / 3) no longer fits either
    g.addPicture(QStringLiteral("huge"), 10000, 10000);
    g.known(QStringLiteral("huge"));
    g.lookup(QStringLiteral("huge"), ImageLevel::full, view);
    EXPECT_EQ(view.wanted, ImageLevel::medium);
}

TEST(SlideImages, AnEmptyLevelAnswersWithTheNearestHeldLevel)
{
    Fixture f;
    for (const char* id : {"p", "q"}) {
        f.addPicture(QString::fromLatin1(id), 3000, 3000);
        f.known(QString::fromLatin1(id));
    }
    ImageView view;
    // p holds large and full, q holds full and small.
    const auto fill = [&](const char* id, ImageLevel level) {
        f.lookup(QString::fromLatin1(id), level, view);
        f.settle();
        f.finish(f.decodes.size() - 1);
        f.settle();
    };
    fill("p", ImageLevel::full);
    fill("p", ImageLevel::large);
    fill("q", ImageLevel::full);
    fill("q", ImageLevel::small);
    ASSERT_TRUE(f.lookup(QStringLiteral("p"), ImageLevel::medium, view));
    EXPECT_EQ(view.level, ImageLevel::large);
    EXPECT_EQ(view.wanted, ImageLevel::medium);
    ASSERT_TRUE(f.lookup(QStringLiteral("q"), ImageLevel::medium, view));
    EXPECT_EQ(view.level, ImageLevel::full);
    ASSERT_TRUE(f.lookup(QStringLiteral("q"), ImageLevel::large, view));
    EXPECT_EQ(view.level, ImageLevel::full);
}

TEST(SlideImages, TwoDecodesRunAtOnceAndTheNewestWaitingStartsFirst)
{
    Fixture f;
    for (const char* id : {"a", "b", "c", "d"}) {
        f.addPicture(QString::fromLatin1(id), 500, 500);
        f.known(QString::fromLatin1(id));
    }
    ImageView view;
    for (const char* id : {"a", "b", "c", "d"})
        f.lookup(QString::fromLatin1(id), ImageLevel::medium, view);
    EXPECT_EQ(f.images->activeLoads(), 2);
    f.settle();
    ASSERT_EQ(f.decodes.size(), 2u);
    EXPECT_EQ(f.decodes[0].bytes, QByteArray("a"));
    EXPECT_EQ(f.decodes[1].bytes, QByteArray("b"));
    f.finish(1);
    f.settle();
    ASSERT_EQ(f.decodes.size(), 3u);
    EXPECT_EQ(f.decodes[2].bytes, QByteArray("d")); // asked after c, started before it
    f.finish(0);
    f.settle();
    ASSERT_EQ(f.decodes.size(), 4u);
    EXPECT_EQ(f.decodes[3].bytes, QByteArray("c"));
}

TEST(SlideImages, SmallDecodesOvertakeWaitingBigOnesWhileABigOneRuns)
{
    Fixture f;
    for (const char* id : {"big1", "big2", "small"}) {
        f.addPicture(QString::fromLatin1(id), 3000, 3000);
        f.known(QString::fromLatin1(id));
    }
    ImageView view;
    f.lookup(QStringLiteral("big1"), ImageLevel::large, view);
    f.lookup(QStringLiteral("big2"), ImageLevel::full, view); // waits: one big decode at a time
    f.lookup(QStringLiteral("small"), ImageLevel::small, view);
    f.settle();
    ASSERT_EQ(f.decodes.size(), 2u);
    EXPECT_EQ(f.decodes[0].bytes, QByteArray("big1"));
    EXPECT_EQ(f.decodes[1].bytes, QByteArray("small"));
    f.finish(1);
    f.settle();
    EXPECT_EQ(f.decodes.size(), 2u); // big2 still waits for big1
    f.finish(0);
    f.settle();
    ASSERT_EQ(f.decodes.size(), 3u);
    EXPECT_EQ(f.decodes[2].bytes, QByteArray("big2"));
}

TEST(SlideImages, TrimEvictsTheLeastRecentlyUsedButNeverWhatThisFrameUsed)
{
    Fixture f;
    f.heldAtMedium({"old", "new"}, 1000, 1000);
    ImageView view;
    nextFrame();
    ASSERT_TRUE(f.lookup(QStringLiteral("old"), ImageLevel::medium, view));
    ASSERT_TRUE(f.lookup(QStringLiteral("new"), ImageLevel::medium, view));
    const int64_t one = SlideImages::estimatedBytes(1024, 512);
    EXPECT_EQ(f.images->totalBytes(), 2 * one);
    f.budget.setBytes(0);
    f.images->fitBudget();
    EXPECT_EQ(f.images->heldImages(), 2); // both used in this frame: kept over budget
    nextFrame();
    f.lookup(QStringLiteral("new"), ImageLevel::medium, view);
    f.budget.setBytes(one);
    f.images->fitBudget();
    EXPECT_EQ(f.images->heldImages(), 1);
    EXPECT_TRUE(f.lookup(QStringLiteral("new"), ImageLevel::medium, view));
    EXPECT_FALSE(f.lookup(QStringLiteral("old"), ImageLevel::medium, view)); // evicted: queued again
    EXPECT_EQ(f.images->peakBytes(), 2 * one);
}

// The cache takes from the one budget beside the other readers: what they hold
// counts against it, and when one of them is refused room the cache lets go, on
// its own thread, of what its last frame did not draw, keeping what it did.
TEST(SlideImages, OtherReadersOfTheBudgetGetTheRoomItDoesNotDraw)
{
    Fixture f;
    const int64_t one = SlideImages::estimatedBytes(1024, 512);
    f.budget.setBytes(3 * one);
    f.heldAtMedium({"old", "new"}, 2000, 1000);
    ImageView view;
    for (int frame = 0; frame < 2; ++frame) { // "old" is not drawn any more
        nextFrame();
        f.lookup(QStringLiteral("new"), ImageLevel::medium, view);
    }
    EXPECT_EQ(f.budget.held(), 2 * one);

    PictureBudget::Share exportPictures(f.budget);
    EXPECT_FALSE(exportPictures.fits(2 * one)) << "the cache's images did not count";
    exportPictures.add(one); // what the export could not do without
    f.settle();              // the cache hears of the refusal on its own thread
    EXPECT_EQ(f.budget.held(), 2 * one) << "the cache did not give room back";
    ASSERT_TRUE(f.lookup(QStringLiteral("new"), ImageLevel::medium, view)) << "the image drawn was let go";
    EXPECT_FALSE(f.lookup(QStringLiteral("old"), ImageLevel::medium, view)) << "the image not drawn was kept";
    EXPECT_EQ(f.budget.held(), 2 * one);
    EXPECT_TRUE(exportPictures.fits(one));
    exportPictures.remove(one);
    f.images->dispose();
    EXPECT_EQ(f.budget.held(), 0) << "a disposed cache still holds part of the budget";
}

// One refusal is enough, the first one and each after the cache last let go: a
// reader refused room once must not wait for a second refusal to get it.
TEST(SlideImages, EachSingleRefusalIsHeardTheFirstAndEveryOneAfter)
{
    Fixture f;
    const int64_t one = SlideImages::estimatedBytes(1024, 512);
    f.budget.setBytes(3 * one);
    f.heldAtMedium({"old", "new"}, 2000, 1000);
    ImageView view;
    PictureBudget::Share other(f.budget);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int frame = 0; frame < 2; ++frame) { // "old" is not drawn any more
            nextFrame();
            f.lookup(QStringLiteral("new"), ImageLevel::medium, view);
        }
        ASSERT_EQ(f.budget.held(), 2 * one);
        EXPECT_FALSE(other.fits(2 * one)); // one refusal, nothing added
        f.settle();
        EXPECT_EQ(f.budget.held(), one) << "a single refusal went unheard";
        // "old" is drawn again: decoded anew and held.
        EXPECT_FALSE(f.lookup(QStringLiteral("old"), ImageLevel::medium, view));
        f.settle();
        f.finish(f.decodes.size() - 1);
        f.settle();
        ASSERT_TRUE(f.lookup(QStringLiteral("old"), ImageLevel::medium, view));
    }
}

TEST(SlideImages, ADecodeForAReplacedOrDisposedCacheIsDropped)
{
    Fixture f;
    f.addPicture(QStringLiteral("a"), 500, 500);
    f.known(QStringLiteral("a"));
    ImageView view;
    f.lookup(QStringLiteral("a"), ImageLevel::medium, view);
    f.settle();
    ASSERT_EQ(f.decodes.size(), 1u);
    f.source.announceChanged(QStringLiteral("a"));
    f.finish(0);
    f.settle();
    EXPECT_EQ(f.images->heldImages(), 0);
    EXPECT_EQ(f.images->totalBytes(), 0);
    EXPECT_EQ(f.notices, std::vector<bool>{true}); // the drop and the re-read metadata
    EXPECT_EQ(f.images->activeLoads(), 0);
    // The fresh entry decodes anew.
    f.lookup(QStringLiteral("a"), ImageLevel::medium, view);
    f.settle();
    ASSERT_EQ(f.decodes.size(), 2u);

    const SlideImagesTotals before = SlideImages::totals();
    f.images->dispose();
    EXPECT_EQ(SlideImages::totals().liveCaches, before.liveCaches - 1);
    f.notices.clear();
    f.finish(1);
    f.settle();
    EXPECT_TRUE(f.notices.empty());
    EXPECT_EQ(SlideImages::totals().images, before.images);
    EXPECT_FALSE(f.lookup(QStringLiteral("a"), ImageLevel::medium, view));
}

TEST(SlideImages, AssetsTurnUnavailableWhenNothingCanBeShown)
{
    Fixture f;
    f.addPicture(QStringLiteral("fails"), 500, 500);
    f.addPicture(QStringLiteral("huge"), 500, 500);
    f.addPicture(QStringLiteral("nobytes"), 500, 500);
    f.missingBytes.insert(QStringLiteral("nobytes"));
    ImageView view;
    f.lookup(QStringLiteral("nothing"), ImageLevel::small, view); // no such item: no metadata
    for (const char* id : {"fails", "huge", "nobytes"})
        f.known(QString::fromLatin1(id));
    EXPECT_EQ(f.images->stateOf(QStringLiteral("nothing")), ImageState::unavailable);

    for (const char* id : {"fails", "huge", "nobytes"})
        f.lookup(QString::fromLatin1(id), ImageLevel::medium, view);
    f.settle();
    ASSERT_EQ(f.decodes.size(), 2u);
    const auto failWith = [](auto error) { return PictureResult{QImage(), std::make_exception_ptr(error), {}}; };
    f.decodes[0].done(failWith(PictureFormatUnsupported(QStringLiteral("heif"))));
    f.decodes[1].done(failWith(ImageOverPixelLimit(20000, 20000)));
    f.settle();
    EXPECT_EQ(f.images->stateOf(QStringLiteral("huge")), ImageState::unavailable);
    EXPECT_EQ(f.images->stateOf(QStringLiteral("nobytes")), ImageState::unavailable);
    // One failed level leaves the others to try; once every tried level failed, the
    // asset is unavailable.
    EXPECT_EQ(f.images->stateOf(QStringLiteral("fails")), ImageState::loading);
    EXPECT_FALSE(f.lookup(QStringLiteral("fails"), ImageLevel::medium, view));
    EXPECT_EQ(f.images->stateOf(QStringLiteral("fails")), ImageState::unavailable);
    f.settle();
    EXPECT_EQ(f.decodes.size(), 2u); // a failed level is never retried
}

// A tiled fill repeats the picture's own pixels: each answer says how many there are,
// at whatever level it was decoded: as the decodes told it, else as the item records.
TEST(SlideImages, TheResolverTellsThePicturesOwnPixelSizeWithEveryLevel)
{
    Fixture f;
    f.addPicture(QStringLiteral("a"), 4000, 2000);
    f.addPicture(QStringLiteral("told"), std::nullopt, std::nullopt);
    f.addPicture(QStringLiteral("unsized"), std::nullopt, std::nullopt);
    SlideImagesResolver resolve(*f.images);
    for (const char* id : {"a", "told", "unsized"})
        f.known(QString::fromLatin1(id));
    EXPECT_TRUE(f.images->metaOf(QStringLiteral("a"))->recorded);
    EXPECT_FALSE(f.images->metaOf(QStringLiteral("unsized"))->recorded);
    // Asked at two sizes until every level asked for is decoded; only the decodes of
    // "told" tell its size.
    size_t finished = 0;
    for (int round = 0; round < 4; ++round) {
        for (const double width : {100.0, 1000.0})
            for (const char* id : {"a", "told", "unsized"})
                (void)resolve(QString::fromLatin1(id), width, width / 2);
        for (; finished < f.decodes.size(); ++finished) {
            Decode& d = f.decodes[finished];
            if (d.bytes != "told") {
                f.finish(finished);
                continue;
            }
            const int side = std::min(d.side, 1024);
            d.done(PictureResult{QImage(side, side / 2, QImage::Format_ARGB32_Premultiplied), nullptr, {3000, 1500}});
        }
        f.settle();
    }
    for (const double width : {100.0, 1000.0}) {
        const ResolvedPicture sized = resolve(QStringLiteral("a"), width, width / 2);
        ASSERT_FALSE(sized.image.isNull()) << width;
        EXPECT_EQ(sized.image.width(), width < 256 ? 256 : 1024);
        EXPECT_EQ(sized.source, QSize(4000, 2000)) << width;
        EXPECT_EQ(resolve(QStringLiteral("told"), width, width / 2).source, QSize(3000, 1500)) << width;
        // Told by nobody, its sides are a guess: the image is its own source.
        const ResolvedPicture unsized = resolve(QStringLiteral("unsized"), width, width / 2);
        ASSERT_FALSE(unsized.image.isNull()) << width;
        EXPECT_EQ(unsized.source, QSize()) << width;
        EXPECT_EQ(unsized.sourceSize(), unsized.image.size()) << width;
    }
}

TEST(SlideImages, TheResolverDecodesRealPicturesInTheBackground)
{
    gui_app::ensureGuiApp();
    QImage picture(800, 400, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "png"));

    model::Presentation presentation(
        model::Presentation::Store()
            .put(QStringLiteral("pic"),
                 model::makeRef<model::MediaItem>(QStringLiteral("pic"), model::MediaKind::image,
                                                  QStringLiteral("image/png"), png.size(), QString(),
                                                  model::MediaSource{}, 800, 400))
            .put(QStringLiteral("unrecorded"),
                 model::makeRef<model::MediaItem>(QStringLiteral("unrecorded"), model::MediaKind::image,
                                                  QStringLiteral("image/png"), png.size(), QString(),
                                                  model::MediaSource{})));
    MediaImageSource source([&] { return presentation; },
                            [&](const model::MediaItem&, MediaImageSource::BytesDone done) { done(png); });
    SlideImages images(source);
    int decoded = 0;
    images.onChanged = [&](bool structural) { decoded += structural ? 0 : 1; };
    SlideImagesResolver resolve(images);
    EXPECT_TRUE(resolve(QStringLiteral("pic"), 200, 100).image.isNull());
    QElapsedTimer timer;
    timer.start();
    QImage image;
    while (image.isNull() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        image = resolve(QStringLiteral("pic"), 200, 100).image;
    }
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(256, 128)); // small covers 200 × 100
    EXPECT_EQ(image.pixelColor(128, 64), QColor(Qt::green));
    // The picture can be there before the notice of it is delivered.
    while (decoded == 0 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(decoded, 1);
    // A picture whose item records no size learns it from its decode.
    ResolvedPicture unrecorded;
    while (unrecorded.image.isNull() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        unrecorded = resolve(QStringLiteral("unrecorded"), 20, 10);
    }
    EXPECT_EQ(unrecorded.image.size(), QSize(256, 128));
    EXPECT_EQ(unrecorded.source, QSize(800, 400));
}

} // namespace slide_images_test
