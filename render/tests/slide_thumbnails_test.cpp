#include "render/canvas/canvas.h"
#include "render/canvas/heavy_path_jobs.h"
#include "render/canvas/path_raster.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_list.h"
#include "render/frames/frame_clock.h"
#include "render/thumbnails/slide_thumbnails.h"

#include "model/decks/morph_decks.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"

#include "render/tests/gui_app.h"
#include "model/tests/qstring_print.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <gtest/gtest.h>

namespace slide_thumbnails_test {

using namespace pellavo;
using namespace pellavo::render;

namespace {

// Four slides mf_s0 … mf_s3 in deck order.
model::Presentation deck()
{
    static const model::Presentation presentation = model::MorphDecks::sampleDeck(4);
    return presentation;
}

QString slide(int i)
{
    return QStringLiteral("mf_s") + QString::number(i);
}

model::Presentation withSlides(const model::Presentation& base, const QStringList& ids)
{
    const auto root = base.require<model::DocumentRoot>(model::Presentation::rootId());
    return model::Presentation(base.store().put(model::Presentation::rootId(), root->copyWith({.slideIds = ids})));
}

// Frames driven by hand, a clock moved by hand, a renderer and a painter that
// record what they are asked.
struct Fixture {
    int64_t nowUs = 1000000;
    int64_t renderCostUs = 0;
    int64_t frameCostUs = 0; // between a frame's start and its end
    model::Box page{0, 0, 960, 540};
    std::set<QString> withPicture;
    std::optional<bool> imagesReady = true;
    int64_t fontRevision = 0;
    std::vector<QPainterPath> heavyOnFirst; // painted in blue on slide 0, through a canvas
    QStringList rendered;
    int painted = 0;
    int notified = 0;
    int frameRequests = 0;
    FrameClock& frames = FrameClock::shared();
    std::unique_ptr<SlideThumbnails> thumbs;

    Fixture()
    {
        gui_app::ensureGuiApp();
        frames.setFrameRequester([this] { ++frameRequests; });
        SlideThumbnails::Options options;
        options.imagesReady = [this](const DrawList&, double) { return imagesReady; };
        options.fontRevision = [this] { return fontRevision; };
        options.clockUs = [this] { return nowUs; };
        thumbs = std::make_unique<SlideThumbnails>(
            [](const QString&, double, double) { return QImage(); },
            [this](const model::Presentation&, const QString& id) {
                rendered << id;
                nowUs += renderCostUs;
                std::vector<DrawOpRef> ops;
                if (withPicture.count(id))
                    ops.push_back(DrawImage::make(id, DrawImageSpec{.assetId = QStringLiteral("pic"), .width = 10, .height = 10}));
                return std::make_shared<const DrawList>(page, std::move(ops), 0xFFFFFFFF, id);
            },
            [this](QPainter& painter, const DrawList& list, double, const SlideThumbnails::ImageLookup&) {
                ++painted;
                painter.fillRect(QRectF(list.box.x, list.box.y, list.box.width, list.box.height), Qt::red);
                if (list.sourceId == slide(0)) {
                    Canvas canvas(painter);
                    for (const QPainterPath& path : heavyOnFirst)
                        canvas.fillPath(path, QBrush(Qt::blue));
                }
            },
            240, options);
        thumbs->addListener([this] { ++notified; });
    }
    ~Fixture()
    {
        thumbs.reset();
        frames.setFrameRequester({});
    }

    void frame()
    {
        frames.addFrameStartCallback([this] { nowUs += frameCostUs; });
        frames.runFrame();
    }
    void run(int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }
};

} // namespace

TEST(SlideThumbnails, VisibleSlidesFirstAtThePixelWidthAndThePagesProportion)
{
    Fixture f;
    f.thumbs->bind(deck());
    f.thumbs->setVisible({slide(1), slide(2)});
    EXPECT_GE(f.frameRequests, 1);
    EXPECT_TRUE(f.rendered.isEmpty()); // nothing happens inside bind
    f.run(2);                      // a whole frame passes before the first build
    EXPECT_EQ(f.rendered, QStringList({slide(1), slide(2), slide(0), slide(3)}));
    EXPECT_EQ(f.painted, 0); // painted at the start of the next frame
    EXPECT_TRUE(f.thumbs->imageFor(slide(0)).isNull());
    f.frame();
    EXPECT_EQ(f.painted, 4);
    EXPECT_EQ(f.notified, 1);
    const QImage image = f.thumbs->imageFor(slide(0));
    EXPECT_EQ(image.size(), QSize(240, 135));
    EXPECT_EQ(image.pixelColor(120, 67), QColor(Qt::red));
    EXPECT_FALSE(f.thumbs->anyStale());
    f.run(5);
    EXPECT_EQ(f.rendered.size(), 4); // settled: nothing more to do
    EXPECT_TRUE(f.thumbs->imageFor(QStringLiteral("unknown")).isNull());
}

TEST(SlideThumbnails, AThumbnailIsCurrentOnceDrawnWithEveryPicture)
{
    Fixture f;
    f.withPicture = {slide(1)};
    f.imagesReady = false;
    f.thumbs->bind(deck());
    f.thumbs->setVisible({slide(0), slide(1)});
    EXPECT_FALSE(f.thumbs->isCurrent(slide(0))) << "nothing drawn yet";
    f.run(3);
    EXPECT_TRUE(f.thumbs->isCurrent(slide(0)));
    EXPECT_FALSE(f.thumbs->isCurrent(slide(1))) << "drawn while its picture was loading";
    EXPECT_FALSE(f.thumbs->isCurrent(QStringLiteral("unknown")));
}

TEST(SlideThumbnails, TallPagesAreCutAt16384Pixels)
{
    Fixture f;
    f.page = model::Box{0, 0, 10, 1000};
    f.thumbs->bind(deck());
    f.run(3);
    EXPECT_EQ(f.thumbs->imageFor(slide(0)).size(), QSize(240, 16384));
}

TEST(SlideThumbnails, BuildsStopAfterTwoMillisecondsOnceOneIsBuilt)
{
    Fixture f;
    f.renderCostUs = 1500;
    f.thumbs->bind(deck());
    f.run(2);
    EXPECT_EQ(f.rendered.size(), 2); // 1500 µs, then 3000 µs: the budget is spent
    f.run(3);                    // paint, then a frame off, then the next slice
    EXPECT_EQ(f.rendered.size(), 4);
}

TEST(SlideThumbnails, BusyFramesPutSlicesOffAtMostThreeTimes)
{
    Fixture f;
    f.frameCostUs = 3000; // no frame leaves room
    f.thumbs->bind(deck());
    f.run(4);
    EXPECT_TRUE(f.rendered.isEmpty());
    EXPECT_EQ(f.thumbs->totalDeferrals(), 3);
    f.frame(); // forced
    EXPECT_EQ(f.rendered.size(), 4);
}

TEST(SlideThumbnails, ChangedSlidesWaitUntilEditingPauses)
{
    Fixture f;
    int64_t version = 1;
    const auto versionOf = [&version](const QString& id) { return id == slide(2) ? version : int64_t(0); };
    f.thumbs->bind(deck(), versionOf);
    f.run(3);
    ASSERT_EQ(f.rendered.size(), 4);
    f.rendered.clear();

    // Bound again with the same versions: nothing to draw.
    f.thumbs->bind(deck(), versionOf);
    f.run(3);
    EXPECT_TRUE(f.rendered.isEmpty());

    version = 2;
    f.thumbs->bind(deck(), versionOf); // noticed at t0
    f.run(3);
    f.nowUs += 50000;
    version = 3;
    f.thumbs->bind(deck(), versionOf); // noticed again 50 ms later
    f.nowUs += 99000;
    f.run(3);
    EXPECT_TRUE(f.rendered.isEmpty()); // 99 ms after the last change
    f.nowUs += 1000;
    f.run(3);
    EXPECT_EQ(f.rendered, QStringList{slide(2)}); // once, for both changes
}

TEST(SlideThumbnails, DeletedSlidesLoseTheirImages)
{
    Fixture f;
    f.thumbs->bind(deck());
    f.run(3);
    const int64_t held = SlideThumbnails::heldImages();
    f.thumbs->bind(withSlides(deck(), {slide(0), slide(2), slide(3)}));
    EXPECT_TRUE(f.thumbs->imageFor(slide(1)).isNull());
    EXPECT_EQ(SlideThumbnails::heldImages(), held - 1);
    // Bound back, the slide is drawn again without waiting for any settle time.
    f.rendered.clear();
    f.thumbs->bind(deck(), [](const QString&) { return int64_t(7); });
    f.run(3);
    EXPECT_EQ(f.rendered.size(), 4);
    EXPECT_FALSE(f.thumbs->imageFor(slide(1)).isNull());
}

TEST(SlideThumbnails, ThumbnailsDrawnBeforeTheirPicturesArrivedAreRedrawn)
{
    Fixture f;
    f.withPicture = {slide(0)};
    f.imagesReady = false;
    f.thumbs->bind(deck());
    f.run(3);
    ASSERT_EQ(f.rendered.size(), 4);
    f.rendered.clear();
    f.imagesReady = true;
    f.thumbs->markStale(); // pictures changed: only the incomplete one
    f.run(3);
    EXPECT_EQ(f.rendered, QStringList{slide(0)});
    f.rendered.clear();
    f.thumbs->markStale(); // complete now: nothing
    f.run(3);
    EXPECT_TRUE(f.rendered.isEmpty());
    f.fontRevision = 5;
    f.thumbs->markStale(); // fonts changed: everything
    f.run(3);
    EXPECT_EQ(f.rendered.size(), 4);
}

TEST(SlideThumbnails, AListBuiltForAReplacedRevisionIsBuiltAgain)
{
    Fixture f;
    f.thumbs->bind(deck());
    f.run(2); // built, not yet painted
    ASSERT_EQ(f.rendered.size(), 4);
    const model::Presentation newer = withSlides(deck(), {slide(0), slide(1), slide(2), slide(3)});
    f.thumbs->bind(newer);
    f.frame(); // the lists of the old revision are dropped
    EXPECT_EQ(f.painted, 0);
    f.run(3);
    EXPECT_EQ(f.rendered.size(), 8);
    EXPECT_EQ(f.painted, 4);
}

// A slide of more heavy paths than the rasters kept for every view: its thumbnail
// is drawn again as they come and comes to rest with all of them.
TEST(SlideThumbnails, AThumbnailOfMoreHeavyPathsThanTheRastersKeptComesToRestWithAllOfThem)
{
    Fixture f;
    for (int i = 0; i < 12; ++i) {
        // A square of 60 points whose top edge is a saw of many teeth.
        QPainterPath path;
        const double x = 20 + (i % 6) * 150, y = 60 + (i / 6) * 200;
        path.moveTo(x, y + 60);
        for (int t = 0; t <= kHeavyPathElements; ++t)
            path.lineTo(x + 60.0 * t / kHeavyPathElements, y + (t % 2 ? 0 : 1));
        path.lineTo(x + 60, y + 60);
        path.closeSubpath();
        f.heavyOnFirst.push_back(path);
    }
    f.thumbs->bind(deck());
    HeavyPathJobs& jobs = HeavyPathJobs::shared();
    QElapsedTimer clock;
    clock.start();
    int paintedBefore = -1, stillTurns = 0;
    while (stillTurns < 20 && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        f.frame();
        stillTurns = f.painted == paintedBefore && jobs.running() == 0 ? stillTurns + 1 : 0;
        paintedBefore = f.painted;
    }
    ASSERT_EQ(stillTurns, 20) << "still drawing the thumbnail after " << clock.elapsed() << " ms";
    const QImage image = f.thumbs->imageFor(slide(0));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(image.pixelColor(int((50 + (i % 6) * 150) / 4.0), int((90 + (i / 6) * 200) / 4.0)),
                  QColor(Qt::blue))
            << "heavy path " << i << " is not drawn";
}

TEST(SlideThumbnails, NothingRunsAfterDispose)
{
    Fixture f;
    f.thumbs->bind(deck());
    f.run(2); // built, the painting step pending
    const int64_t held = SlideThumbnails::heldImages();
    f.thumbs->dispose();
    f.run(4);
    EXPECT_EQ(f.painted, 0);
    EXPECT_EQ(f.notified, 0);
    EXPECT_EQ(SlideThumbnails::heldImages(), held);
    EXPECT_TRUE(f.thumbs->imageFor(slide(0)).isNull());
}

} // namespace slide_thumbnails_test
