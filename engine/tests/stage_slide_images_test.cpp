/*
 * Checks how a store cuts a slide into image layers, bands of still objects and a layer for an
 * animated one, and when it reuses, replaces or drops them. preparedFor works at once on the
 * calling thread; prepareAhead hands the slide to a worker whose answer comes in through the event
 * loop, so tests spin the loop until isComing turns false and then call find. A heavy path met on
 * the interface thread is left out at first, and the arrival listener tells when the slide can be
 * prepared again with it. The stopping tests read raster counts shared by the whole process, so
 * they first wait for running jobs to finish.
 */
#include "engine/stage/stage_slide_images.h"

#include "model/playback/stage_object_state.h"
#include "model/style/fill.h"
#include "render/canvas/heavy_path_jobs.h"
#include "render/canvas/path_raster.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"

#include "stage_fixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

namespace stage_slide_images_test {

using namespace stage_fixture;
using pellavo::engine::StageLayer;
using pellavo::engine::StageSlideImages;
namespace anim = pellavo::model::testing::anim;
namespace real = pellavo::model::testing::real;

// A renderer that fails, to count attempts.
class FailingRenderer final : public render::SlidePainter {
public:
    // The store turns the text thrown here into its failure and returns no slide. The count rises
    // before the throw, so failed attempts are counted too.
    render::DrawListRef renderSlide(const Presentation&, const QString&, const render::ExcludedIds&) override
    {
        ++calls;
        throw std::runtime_error("no slide today");
    }
    render::DrawListRef drawObject(const Presentation&, const QString&) override { return nullptr; }
    render::NotesDrawing renderNotes(const Presentation&, const QString&, const Box&) override { return {}; }
    int calls = 0;
};

// The store is built from the drawing's renderer and pictures and from the player, so both are
// declared before it and destroyed after it.
struct StageSlideImagesTest : ::testing::Test {
    Drawing drawing;
    SlideAnimationPlayer player{AnimationCatalog::standard()};
    StageSlideImages images{drawing.renderer, drawing.pictures, player};
};

std::vector<QString> actorsOf(const std::vector<StageLayer>& layers)
{
    std::vector<QString> out;
    for (const StageLayer& layer : layers)
        out.push_back(layer.isActor() ? layer.objectId : QStringLiteral("band"));
    return out;
}

TEST_F(StageSlideImagesTest, LayersFollowThePaintOrderAroundActors)
{
    const auto a = box("a", 10, 10, 100, 50, 0xff0000);
    const auto b = box("b", 200, 10, 100, 50, 0x00ff00);
    const auto cc = box("c", 400, 10, 100, 50, 0x0000ff);
    struct Case {
        const char* name;
        std::vector<Effect> effects;
        std::vector<QString> layers;
    };
    // An actor splits the objects around it into bands below and above. The first band exists even
    // when the lowest object is the actor, since it carries the background; no empty band stands
    // between neighbouring actors or after an actor on top. A target that is not on the slide
    // splits nothing.
    const Case cases[] = {
        {"still", {}, {"band"}},
        {"first animated", {fadeIn("e1", "a")}, {"band", "a", "band"}},
        {"two in a row", {fadeIn("e1", "a"), fadeIn("e2", "b")}, {"band", "a", "b", "band"}},
        {"last animated", {fadeIn("e1", "c")}, {"band", "c"}},
        {"missing target", {fadeIn("e1", "zz")}, {"band"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Presentation p = anim::deck({a, b, cc}, {"a", "b", "c"}, c.effects);
        images.clear();
        const auto prepared = images.preparedFor(p, "s1", 1.0);
        ASSERT_TRUE(prepared) << images.failureOf("s1").value_or("").toStdString();
        EXPECT_EQ(actorsOf(prepared->layers()), c.layers);
        const StageLayer& first = prepared->layers().front();
        EXPECT_EQ(first.rect, QRect(0, 0, 960, 540));
        EXPECT_EQ(first.image.size(), QSize(960, 540));
        // The first band carries the background (white on this master).
        EXPECT_EQ(first.image.pixel(900, 500), 0xFFFFFFFFu);
        for (const StageLayer& layer : prepared->layers())
            EXPECT_FALSE(layer.image.isNull());
    }
}

TEST_F(StageSlideImagesTest, AnActorHoldsItsObjectOnlyAndBandsTheRest)
{
    const Presentation p = anim::deck({box("a", 10, 20, 100, 50, 0xff0000), box("b", 200, 10, 100, 50, 0x0000ff)},
                                      {"a", "b"}, {fadeIn("e1", "a")});
    // At two pixels a point, a at (10, 20) measuring 100 × 50 becomes (20, 40, 200, 100), with its
    // centre at (120, 90). The centre is red in the actor's own image and white in the background
    // band, where the box must be missing.
    const auto prepared = images.preparedFor(p, "s1", 2.0);
    ASSERT_TRUE(prepared);
    ASSERT_EQ(prepared->layers().size(), 3u);
    const StageLayer& actor = prepared->layers()[1];
    EXPECT_EQ(actor.objectId, "a");
    EXPECT_EQ(actor.box, QRectF(20, 40, 200, 100));
    EXPECT_EQ(actor.image.pixel(actor.image.width() / 2, actor.image.height() / 2), 0xFFFF0000u);
    // The background band does not hold the actor.
    EXPECT_EQ(prepared->layers()[0].image.pixel(120, 90), 0xFFFFFFFFu);
    // In slide pixels b spans 400 to 600 across. This band is cut to what it holds, about 200
    // pixels wide instead of the slide's 1920.
    const StageLayer& rest = prepared->layers()[2];
    EXPECT_TRUE(QRect(400, 20, 200, 100).contains(rest.rect.center()));
    EXPECT_LT(rest.rect.width(), 220); // b and its outline, not the slide
}

TEST_F(StageSlideImagesTest, AnAnimatedShapeInAGroupMakesTheGroupTheActor)
{
    // The group measures 1270000 EMU, which is 100 points. Since x and y are its children and the
    // slide itself lists just g, an effect on y has to move g as a whole: x gets no band of its
    // own, and nothing follows g.
    auto group = makeRef<GroupObject>("g", real::baseIn("s1", EmuFrame(0, 0, 1270000, 1270000)),
                                      QStringList{"x", "y"}, EmuRect{0, 0, 1270000, 1270000});
    const Presentation p = anim::deck({group, box("x", 0, 0, 50, 50, 0xff0000, "g"), box("y", 50, 50, 50, 50, 0xff, "g")},
                                      {"g"}, {fadeIn("e1", "y")});
    const auto prepared = images.preparedFor(p, "s1", 1.0);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(actorsOf(prepared->layers()), (std::vector<QString>{"band", "g"}));
}

TEST_F(StageSlideImagesTest, AnActorOffTheSlideIsNotDrawn)
{
    // The box a begins at 2000 points on a slide 960 wide, so no part of it shows and it gets no
    // layer. The cut at its place in the order stays: the background and b remain two bands.
    const Presentation p = anim::deck({box("a", 2000, 10, 100, 50, 0xff0000), box("b", 10, 10, 100, 50, 0xff)},
                                      {"a", "b"}, {fadeIn("e1", "a")});
    const auto prepared = images.preparedFor(p, "s1", 1.0);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(actorsOf(prepared->layers()), (std::vector<QString>{"band", "band"}));
}

TEST_F(StageSlideImagesTest, ScalesReuseWithinToleranceAndReplaceOtherwise)
{
    const Presentation p = anim::deck({box("a", 10, 10, 100, 50, 0xff0000)}, {"a"}, {});
    const auto first = images.preparedFor(p, "s1", 1.0);
    ASSERT_TRUE(first);
    EXPECT_EQ(images.preparedFor(p, "s1", 1.0 + 1e-12), first);
    EXPECT_EQ(images.attempts(), 1);
    // A slide is kept at one scale at a time. Asking for 2.0 disposes the images at 1.0 although
    // the test still holds a reference, so whoever keeps one has to ask isDisposed.
    const auto second = images.preparedFor(p, "s1", 2.0);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->isDisposed());
    EXPECT_EQ(second->pixelWidth(), 1920);

    // Another revision starts over.
    const Presentation edited = anim::deck({box("a", 20, 10, 100, 50, 0xff0000)}, {"a"}, {});
    // Slide id and scale are as before, but the deck is another one, so nothing prepared from the
    // old deck is reused.
    const auto third = images.preparedFor(edited, "s1", 2.0);
    EXPECT_TRUE(second->isDisposed());
    EXPECT_NE(third, second);

    images.prune({});
    EXPECT_TRUE(third->isDisposed());
    EXPECT_EQ(images.preparedCount(), 0u);
}

TEST_F(StageSlideImagesTest, ATinySlideIsOnePixel)
{
    // At 12700 EMU a point, 3810 is 0.3 points, which would round to no pixels at all; the size is
    // held at one pixel at least.
    const Presentation p = anim::deck({}, {}, {}, SlideSize{3810, 3810}); // 0.3 × 0.3 pt
    const auto prepared = images.preparedFor(p, "s1", 1.0);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->pixelWidth(), 1);
    EXPECT_EQ(prepared->pixelHeight(), 1);
    EXPECT_EQ(prepared->layers().front().image.size(), QSize(1, 1));
}

TEST_F(StageSlideImagesTest, AFailureIsRememberedPerScale)
{
    FailingRenderer failing;
    // This store has the failing renderer in place of the real one. Asking again at 2.0 is
    // answered from the remembered failure without a call, while 2.5 counts as a new attempt and
    // calls the renderer a second time.
    StageSlideImages store(failing, drawing.pictures, player);
    const Presentation p = anim::deck({}, {}, {});
    EXPECT_FALSE(store.preparedFor(p, "s1", 2.0));
    EXPECT_EQ(store.failureOf("s1"), "no slide today");
    EXPECT_FALSE(store.preparedFor(p, "s1", 2.0));
    EXPECT_EQ(failing.calls, 1);
    EXPECT_FALSE(store.preparedFor(p, "s1", 2.5));
    EXPECT_EQ(failing.calls, 2);

    EXPECT_FALSE(images.preparedFor(p, "nope", 1.0));
    EXPECT_TRUE(images.failureOf("nope"));
}

TEST_F(StageSlideImagesTest, AnImageThatCannotBeAllocatedIsAFailureNotACrash)
{
    const Presentation p = anim::deck({box("a", 10, 10, 100, 50, 0xff0000)}, {"a"}, {});
    // 960 000 × 540 000 pixels: the allocation fails and Qt answers a null image.
    EXPECT_FALSE(images.preparedFor(p, "s1", 1000.0));
    ASSERT_TRUE(images.failureOf("s1"));
    EXPECT_TRUE(images.failureOf("s1")->contains("no memory")) << images.failureOf("s1")->toStdString();
    // The slide still prepares at a sane scale afterwards, and the failure goes.
    EXPECT_TRUE(images.preparedFor(p, "s1", 1.0));
    // A success clears the failure text, so an old failure is not reported for a slide that has
    // images.
    EXPECT_FALSE(images.failureOf("s1"));
}

TEST(StageSlideWorker, PreparesWhatTheInterfaceThreadWouldAskingForPicturesOnThatThreadOnly)
{
    int asked = 0;
    int askedOffThread = 0;
    // Counts all requests and, apart, those made off the application's thread. The picture is
    // green for the id the deck uses and magenta for any other, so a wrong id would show in the
    // pixels.
    Drawing drawing([&](const QString& id, double, double) -> render::ResolvedPicture {
        ++asked;
        askedOffThread += QThread::currentThread() == qApp->thread() ? 0 : 1;
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(id == u"pic" ? 0xFF00FF00 : 0xFFFF00FF);
        return image;
    });
    const auto pictured = builder_deck::shapeOf("p", builder_deck::Look{PictureFill::make("pic")}, nullptr,
                                                QStringLiteral("rect"), EmuFrame{0, 0, 1270000, 1270000},
                                                QStringLiteral("s1"));
    const auto a = box("a", 200, 10, 100, 50, 0xff0000);
    struct Case {
        const char* name;
        Presentation deck;
    };
    const Case cases[] = {
        {"a still slide with a picture", anim::deck({pictured, a}, {"p", "a"}, {})},
        {"a slide cut around an actor", anim::deck({pictured, a}, {"p", "a"}, {fadeIn("e1", "a")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlideAnimationPlayer player{AnimationCatalog::standard()};
        StageSlideImages here{drawing.renderer, drawing.pictures, player};
        StageSlideImages ahead{drawing.renderer, drawing.pictures, player};
        ahead.useWorker({}, Drawing::loadedRegistry());
        const auto mine = here.preparedFor(c.deck, "s1", 0.5);
        ASSERT_TRUE(mine);
        ASSERT_TRUE(ahead.prepareAhead(c.deck, "s1", 0.5));
        EXPECT_TRUE(ahead.isComing("s1", 0.5));
        ASSERT_TRUE(spinUntil([&] { return !ahead.isComing("s1", 0.5); }));
        const auto theirs = ahead.find("s1");
        ASSERT_TRUE(theirs) << ahead.failureOf("s1").value_or("").toStdString();
        // The worker's slide is counted by preparedAhead and not by attempts, which shows that
        // this thread did not prepare it in its place.
        EXPECT_EQ(ahead.attempts(), 0);
        EXPECT_EQ(ahead.preparedAhead(), 1);
        // This check is fatal because the loop below uses one index for both lists and needs them
        // equally long.
        ASSERT_EQ(actorsOf(theirs->layers()), actorsOf(mine->layers()));
        for (size_t i = 0; i < mine->layers().size(); ++i) {
            EXPECT_EQ(theirs->layers()[i].rect, mine->layers()[i].rect) << i;
            EXPECT_TRUE(theirs->layers()[i].image == mine->layers()[i].image) << "layer " << i;
        }
        // The picture is drawn, not its placeholder.
        EXPECT_EQ(theirs->layers().front().image.pixel(10, 10), 0xFF00FF00u);
    }
    // Without this check the next one would hold even if no picture had been asked for.
    EXPECT_GT(asked, 0);
    EXPECT_EQ(askedOffThread, 0);
}

TEST(StageSlideWorker, AnAnswerForARevisionTheStoreLeftIsDropped)
{
    Drawing drawing;
    SlideAnimationPlayer player{AnimationCatalog::standard()};
    StageSlideImages images{drawing.renderer, drawing.pictures, player};
    images.useWorker({}, Drawing::loadedRegistry());
    const Presentation first = anim::deck({box("a", 10, 10, 100, 50, 0xff0000)}, {"a"}, {});
    const Presentation second = anim::deck({box("a", 10, 10, 100, 50, 0x0000ff)}, {"a"}, {});
    // The event loop does not run between the two requests, so the first answer cannot have been
    // taken in when the second revision is asked for.
    ASSERT_TRUE(images.prepareAhead(first, "s1", 0.5));
    // Another revision asked for before the first one's answer came: that answer is not kept.
    ASSERT_TRUE(images.prepareAhead(second, "s1", 0.5));
    ASSERT_TRUE(spinUntil([&] { return !images.isComing("s1", 0.5); }));
    // One more turn of the loop gives a late answer for the first revision the chance to arrive,
    // so that the count below would show it.
    QCoreApplication::processEvents();
    const auto prepared = images.find("s1");
    ASSERT_TRUE(prepared);
    EXPECT_EQ(images.preparedAhead(), 1);
    // At half scale the box spans pixels 5 to 55 across and 5 to 30 down, so (30, 15) lies inside
    // it. Blue is the second revision; red would be the first.
    EXPECT_EQ(prepared->layers().front().image.pixel(30, 15), 0xFF0000FFu);
}

// The slides of another painter with a red outline of 200,000 random segments on
// top: past the size a canvas on the interface thread leaves to a worker. Or a row
// of such outlines, each of `segments` in a square of 30 points.
class HeavyOutlinePainter final : public render::SlidePainter {
public:
    // The wrapped painter is kept by reference and must outlive this one. The seed is fixed, so
    // repeated runs draw the same outlines.
    explicit HeavyOutlinePainter(render::SlidePainter& slides, int outlines = 1, int segments = 200000)
        : m_slides(slides)
    {
        std::mt19937 random(11);
        for (int n = 0; n < outlines; ++n) {
            // A single outline fills the square from 100 to 400 points both ways. In a row,
            // squares of 30 points start every 40: the twelfth, n = 11, spans 450 to 480 across.
            // Downwards they begin at 100, which keeps them clear of the box in these tests, whose
            // lower edge is at 60.
            const double left = outlines == 1 ? 100 : 10 + 40.0 * n;
            std::uniform_real_distribution<double> at(left, left + (outlines == 1 ? 300 : 30));
            std::vector<model::Vec2> points;
            for (int i = 0; i < segments; ++i)
                points.push_back({at(random), at(random) - left + 100});
            m_outlines.push_back(render::DrawPath::make(QStringLiteral("heavy"), model::PathData::polygon(points),
                                                        nullptr, render::DrawStroke{1.0, 0xFFFF0000u}));
        }
    }
    render::DrawListRef renderSlide(const Presentation& p, const QString& id, const render::ExcludedIds& ex) override
    {
        const render::DrawListRef list = m_slides.renderSlide(p, id, ex);
        // The list is shared and const, so its operations are copied before the outlines go in at
        // the end, where they paint on top. Box, background and source id carry over to the new
        // list.
        std::vector<render::DrawOpRef> ops = list->ops;
        ops.insert(ops.end(), m_outlines.begin(), m_outlines.end());
        return std::make_shared<const render::DrawList>(list->box, std::move(ops), list->background, list->sourceId);
    }
    render::DrawListRef drawObject(const Presentation& p, const QString& id) override
    {
        return m_slides.drawObject(p, id);
    }
    render::NotesDrawing renderNotes(const Presentation& p, const QString& id, const Box& box) override
    {
        return m_slides.renderNotes(p, id, box);
    }

private:
    render::SlidePainter& m_slides;
    std::vector<render::DrawOpRef> m_outlines;
};

// Counts pixels that are nearly pure red. White fails by its green and blue, the tests' blue box
// by its blue, and strongly blended stroke edges drop out as well.
int redPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            count += qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
        }
    return count;
}

// Prepared on the interface thread, a slide is shown at once without its heavy
// outline; once the outline's worker has rastered it the stage is told, and the
// slide it prepares then holds the outline.
TEST(StageSlideImagesHeavy, ASlidePreparedWithoutItsHeavyPathIsPreparedAgainOnceItIsRastered)
{
    Drawing drawing;
    HeavyOutlinePainter painter(drawing.renderer);
    SlideAnimationPlayer player{AnimationCatalog::standard()};
    StageSlideImages images{painter, drawing.pictures, player};
    std::vector<QString> told;
    images.setArrivalListener([&](const QString& id) { told.push_back(id); });
    const Presentation p = anim::deck({box("a", 10, 10, 50, 50, 0x0000ff)}, {"a"}, {});
    const auto first = images.preparedFor(p, "s1", 1.0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->heavyPathsLeftOut(), 1);
    EXPECT_LT(redPixels(first->layers().front().image), 100);
    ASSERT_TRUE(spinUntil([&] { return !told.empty(); }, 60000)) << "the stage was not told the outline came";
    EXPECT_EQ(told.front(), "s1");
    // The arrival has disposed the first images, so asking again at the same scale prepares the
    // slide anew instead of giving back the one without the outline.
    EXPECT_TRUE(first->isDisposed());
    const auto second = images.preparedFor(p, "s1", 1.0);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->heavyPathsLeftOut(), 0);
    EXPECT_GT(redPixels(second->layers().front().image), 5000);
}

// A slide of more heavy outlines than the rasters kept for every view, prepared on
// the interface thread: prepared again as they come, it ends with all of them.
TEST(StageSlideImagesHeavy, ASlideOfMoreHeavyPathsThanTheRastersKeptEndsPreparedWithAllOfThem)
{
    Drawing drawing;
    HeavyOutlinePainter painter(drawing.renderer, 12, render::kHeavyPathElements);
    SlideAnimationPlayer player{AnimationCatalog::standard()};
    StageSlideImages images{painter, drawing.pictures, player};
    const Presentation p = anim::deck({box("a", 10, 10, 50, 50, 0x0000ff)}, {"a"}, {});
    engine::StagePreparedRef prepared = images.preparedFor(p, "s1", 1.0);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->heavyPathsLeftOut(), 12);
    // The condition does the work of a stage: whenever arriving rasters have disposed the slide in
    // hand, it prepares the slide again, until a pass leaves nothing out. An outline rastered
    // early must still be there for a later pass, or the count would not reach 0 in time.
    const bool whole = spinUntil(
        [&] {
            if (prepared->isDisposed())
                prepared = images.preparedFor(p, "s1", 1.0);
            return prepared && prepared->heavyPathsLeftOut() == 0;
        },
        20000);
    ASSERT_TRUE(whole) << "still prepared without " << prepared->heavyPathsLeftOut() << " outlines";
    // At one pixel a point each square is about 900 pixels, so 6000 asks for more than half of the
    // row's 10,800.
    EXPECT_GT(redPixels(prepared->layers().front().image), 12 * 500);
}

// A deck of one freeform of 400,000 crossing segments: seconds to draw.
Presentation crossingSegmentsDeck()
{
    // Coordinates run from 0 to 99999, within the 100000 × 100000 given to the geometry, and the
    // frame of 4572000 EMU is 360 points, or 540 pixels at scale 1.5. The fixed seed gives the
    // same path in repeated runs.
    PathCommands commands{MoveTo::make({0, 0})};
    std::mt19937 random(107);
    std::uniform_int_distribution<int> at(0, 99999);
    for (int i = 0; i < 400000; ++i) {
        const double x = at(random);
        commands.push_back(LineTo::make({x, double(at(random))}));
    }
    commands.push_back(ClosePath::instance());
    const auto freeform = makeRef<ShapeObject>(
        "f", builder_deck::based("s1", EmuFrame{0, 0, 4572000, 4572000},
                                 builder_deck::Look{builder_deck::solid(0x00FF00),
                                                    builder_deck::line(builder_deck::solid(0xFF0000), 9525)}),
        PathGeometry::make(PathData(std::move(commands)), 100000, 100000), nullptr);
    return anim::deck({freeform}, {"f"}, {});
}

// The stage asks for a slide at one size and, the window going full screen, at
// another: the slide in hand, whose freeform of crossing segments takes seconds to
// draw, stops inside its raster and is dropped, and the one the stage wants now
// comes alone.
TEST(StageSlideWorker, ASlideInHandAskedForAgainAtAnotherScaleStopsAndOnlyTheNewOneArrives)
{
    const Presentation deck = crossingSegmentsDeck();

    Drawing drawing;
    SlideAnimationPlayer player{AnimationCatalog::standard()};
    StageSlideImages images{drawing.renderer, drawing.pictures, player};
    images.useWorker({}, Drawing::loadedRegistry());
    std::vector<QString> told;
    images.setArrivalListener([&](const QString& id) { told.push_back(id); });
    // Rasters of earlier tests still under way would blur the counts.
    ASSERT_TRUE(spinUntil([] { return render::HeavyPathJobs::shared().running() == 0; }, 60000));
    // The counters are shared and keep their totals from earlier tests, so the checks work with
    // differences from this reading.
    const render::PathRasterCounts start = render::pathRasterCounts();
    ASSERT_TRUE(images.prepareAhead(deck, "s1", 1.5));
    // The worker is in the freeform once its first raster has begun.
    ASSERT_TRUE(spinUntil([&] { return render::pathRasterCounts().paths > start.paths; }, 60000));
    ASSERT_TRUE(images.prepareAhead(deck, "s1", 2.0));
    // Read after the second request: if pixels or stopped has moved since the start, the first
    // raster is no longer under way and there is nothing left to interrupt, so the test is skipped
    // instead of failing on a fast machine.
    const render::PathRasterCounts asked = render::pathRasterCounts();
    if (asked.pixels != start.pixels || asked.stopped != start.stopped)
        GTEST_SKIP() << "the freeform's first raster at 1.5 had ended before the slide was asked for at 2.0: "
                        "nothing in hand to stop";
    ASSERT_TRUE(spinUntil([&] { return !images.isComing("s1", 2.0); }, 120000));
    // An answer of the first job, had it been sent, would have come before this one.
    QCoreApplication::processEvents();
    EXPECT_GE(render::pathRasterCounts().stopped - start.stopped, 1)
        << "the slide asked for at 1.5 was drawn to the end before it was dropped";
    const auto prepared = images.find("s1");
    ASSERT_TRUE(prepared) << images.failureOf("s1").value_or("").toStdString();
    EXPECT_DOUBLE_EQ(prepared->scale(), 2.0);
    EXPECT_EQ(images.preparedAhead(), 1) << "the slide asked for at 1.5 was delivered";
    EXPECT_EQ(told, std::vector<QString>{"s1"});
    // The worker draws the heavy path itself, where preparedFor on the interface thread would have
    // left it out at first.
    EXPECT_EQ(prepared->heavyPathsLeftOut(), 0);
}

// The deck's pictures change while the worker draws a heavy slide: the images are
// emptied, and the slide in hand stops inside its raster instead of holding up the
// slides asked for next.
TEST(StageSlideWorker, ASlideInHandWhenTheImagesAreEmptiedStopsAndTheNextOneComes)
{
    const Presentation deck = crossingSegmentsDeck();
    const Presentation light = anim::deck({box("a", 10, 10, 100, 50, 0x0000ff)}, {"a"}, {});

    Drawing drawing;
    SlideAnimationPlayer player{AnimationCatalog::standard()};
    StageSlideImages images{drawing.renderer, drawing.pictures, player};
    images.useWorker({}, Drawing::loadedRegistry());
    ASSERT_TRUE(spinUntil([] { return render::HeavyPathJobs::shared().running() == 0; }, 60000));
    const render::PathRasterCounts start = render::pathRasterCounts();
    ASSERT_TRUE(images.prepareAhead(deck, "s1", 1.5));
    ASSERT_TRUE(spinUntil([&] { return render::pathRasterCounts().paths > start.paths; }, 60000));
    // Emptying has to stop the worker's job as well; dropping its answer alone would leave the
    // next slide waiting behind seconds of drawing.
    images.clear();
    const render::PathRasterCounts emptied = render::pathRasterCounts();
    if (emptied.pixels != start.pixels || emptied.stopped != start.stopped)
        GTEST_SKIP() << "the freeform's raster had ended before the images were emptied: nothing in hand to stop";
    // At the same scale: a slide asked for at another would stop the one in hand anyway.
    ASSERT_TRUE(images.prepareAhead(light, "s1", 1.5));
    ASSERT_TRUE(spinUntil([&] { return !images.isComing("s1", 1.5); }, 120000));
    QCoreApplication::processEvents();
    EXPECT_GE(render::pathRasterCounts().stopped - start.stopped, 1)
        << "the slide in hand was drawn to the end after the images were emptied";
    const auto prepared = images.find("s1");
    ASSERT_TRUE(prepared) << images.failureOf("s1").value_or("").toStdString();
    EXPECT_DOUBLE_EQ(prepared->scale(), 1.5);
    // At 1.5 the box spans pixels 15 to 165 across and 15 to 90 down. Blue there tells the light
    // deck from the freeform, which is green and red; the scale alone could not, being the same
    // for both.
    EXPECT_EQ(prepared->layers().front().image.pixel(90, 45), 0xFF0000FFu) << "the slide asked for next";
}

} // namespace stage_slide_images_test
