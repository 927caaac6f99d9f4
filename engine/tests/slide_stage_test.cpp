#include "engine/stage/slide_stage.h"

#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_painter.h"
#include "engine/stage/stage_slide_images.h"
#include "model/playback/stage_object_state.h"
#include "render/canvas/canvas.h"
#include "render/frames/frame_clock.h"
#include "render/tests/pooled_threads.h"

#include "stage_fixture.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace slide_stage_test {

using namespace stage_fixture;
using namespace pellavo::engine;
using namespace std::chrono_literals;
namespace anim = pellavo::model::testing::anim;

struct SlideStageTest : ::testing::Test {
    SlideStageTest() { frames.setFrameRequester([] {}); }

    QImage paint(SlideStage& stage, QSize size)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        stage.paintStage(painter, QSizeF(size), 1.0);
        return image;
    }

    Drawing drawing;
    render::FrameClock frames;
    ManualStageClock clock;
};

TEST_F(SlideStageTest, FitsTheSlideCentredOrNothing)
{
    EXPECT_EQ(fitSlideRect(QSizeF(1000, 1000), 960, 540), QRectF(0, 218.75, 1000, 562.5));
    EXPECT_EQ(fitSlideRect(QSizeF(400, 100), 960, 540), QRectF(200 - 88.888888888888886, 0, 177.77777777777777, 100));
    EXPECT_TRUE(fitSlideRect(QSizeF(0, 100), 960, 540).isEmpty());
    EXPECT_TRUE(fitSlideRect(QSizeF(100, 100), 0, 540).isEmpty());
}

TEST_F(SlideStageTest, PushLeftHalfwayShowsTheOutgoingLeftAndTheIncomingRight)
{
    const Presentation deck = colourDeck({0xff0000, 0x0000ff}, {std::nullopt, transition("push", "left", 1000)});
    StageFrame frame;
    frame.slideId = "s2";
    frame.transition = StageTransitionRun{"s1", 0, 0us, StageTransitionSpec{"push", QString("left"), 1000ms}, 0us};
    const StageTransitions builtIn = StageTransitions::builtIn();
    SlideStage stage(deck, drawing.renderer, drawing.pictures, frame, clock, nullptr, &frames);
    stage.setTransitions(&builtIn);
    EXPECT_TRUE(clock.isActive(&stage));
    clock.advance(500ms);
    const QImage image = paint(stage, QSize(640, 360));
    EXPECT_DOUBLE_EQ(stage.pixelScale(), 640.0 / 960);
    for (const double y : {0.1, 0.5, 0.9}) {
        EXPECT_EQ(pixel(image, 0.02, y), 0xFFFF0000u);
        EXPECT_EQ(pixel(image, 0.48, y), 0xFFFF0000u);
        EXPECT_EQ(pixel(image, 0.52, y), 0xFF0000FFu);
        EXPECT_EQ(pixel(image, 0.98, y), 0xFF0000FFu);
    }
    // The widget paints the same through its paint event.
    stage.resize(640, 360);
    const QImage grabbed = stage.grab().toImage();
    EXPECT_EQ(pixel(grabbed, 0.48, 0.5), 0xFFFF0000u);
    EXPECT_EQ(pixel(grabbed, 0.52, 0.5), 0xFF0000FFu);
    clock.advance(500ms); // the transition is over: the stage lets the clock rest
    EXPECT_FALSE(clock.isActive(&stage));
    EXPECT_EQ(pixel(paint(stage, QSize(640, 360)), 0.02, 0.5), 0xFF0000FFu);
}

// A slide fitted to a stage whose size falls on a fraction of a pixel (563.06 rows
// for the 564 the slide is prepared at) is shown with its prepared pixels copied at
// the nearest whole pixel, not resampled on every frame.
TEST_F(SlideStageTest, ASlideFittedOnAFractionOfAPixelShowsItsPreparedPixels)
{
    const Presentation deck = anim::deck({box("a", 100.3, 60.7, 300, 200, 0xff0000)}, {"a"}, {});
    StageFrame frame;
    frame.slideId = "s1";
    SlideStage stage(deck, drawing.renderer, drawing.pictures, frame, clock, nullptr, &frames);
    stage.setBackground(0xFF000000);
    const QSize size(1001, 1000);
    (void)paint(stage, size); // prepares the slide
    const StagePreparedRef prepared = stage.images().find("s1");
    ASSERT_TRUE(prepared);
    const QRectF fitted = stage.stageRect();
    ASSERT_GT(std::abs(prepared->pixelHeight() - fitted.height()), 0.01);
    QImage shown;
    EXPECT_EQ(pooled_threads::pooledSleepsDuring([&] { shown = paint(stage, size); }), 0);
    // The band laid over the stage's background at the nearest whole pixel.
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(0xFF000000);
    {
        QPainter painter(&expected);
        painter.drawImage(QPoint(int(std::round(fitted.left())), int(std::round(fitted.top()))),
                          prepared->layers().front().image);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(stage.images().attempts(), 1); // the frame only drew
}

// An object that grows is drawn stretched on every frame; the stage draws it on the
// painting thread alone, where one draw of the same image would hand work to the
// raster engine's threads and wait for them.
TEST_F(SlideStageTest, AGrowingObjectIsDrawnOnThePaintingThreadAlone)
{
    const Presentation deck =
        anim::deck({box("a", 100, 60, 500, 400, 0x3366cc)}, {"a"},
                   {anim::recipeEffect("e1", EffectClass::emphasis, "growShrink", "a", EffectTrigger::onClick, 1000)});
    SlideAnimationPlayer player(AnimationCatalog::standard());
    StageFrame frame;
    frame.slideId = "s1";
    frame.step = 1;
    SlideStage stage(deck, drawing.renderer, drawing.pictures, frame, clock, nullptr, &frames);
    stage.setAnimations(player);
    const QSize size(960, 540);
    (void)paint(stage, size); // prepares the slide
    clock.advance(400ms);
    QImage shown;
    EXPECT_EQ(pooled_threads::pooledSleepsDuring([&] { shown = paint(stage, size); }), 0);
    const StagePreparedRef prepared = stage.images().find("s1");
    ASSERT_TRUE(prepared);
    const auto actor = std::find_if(prepared->layers().begin(), prepared->layers().end(),
                                    [](const StageLayer& layer) { return layer.isActor(); });
    ASSERT_NE(actor, prepared->layers().end());
    // Grown: the box covers what lay around it before it grew.
    EXPECT_EQ(pixel(shown, 95.0 / 960, 300.0 / 540), 0xFF3366CCu);
    EXPECT_GT(pooled_threads::pooledSleepsDuring([&] {
                  QImage image(size, QImage::Format_ARGB32_Premultiplied);
                  QPainter painter(&image);
                  render::Canvas canvas(painter);
                  canvas.drawImage(actor->image, QRectF(actor->image.rect()), QRectF(actor->rect).adjusted(-40, -30, 40, 30));
              }),
              0);
}

// Pushed in on a stage that falls on a fraction of a pixel, the incoming slide keeps
// its prepared rows: a thin line across it shows in the frame with the very values
// the prepared slide holds, not spread over the rows around it.
TEST_F(SlideStageTest, ASlidePushedInOnAFractionOfAPixelKeepsItsPreparedRows)
{
    namespace real = pellavo::model::testing::real;
    const auto plainSlide = [](const QString& id, const QStringList& children, std::optional<DeckTransition> entry) {
        return makeRef<Slide>(id, "l1", QString(), false, builder_deck::solid(0xffffff), std::nullopt, true, children,
                              nullptr, AnimationTimeline::empty(), std::move(entry));
    };
    const Presentation deck = real::unchecked(
        {real::root({"s1", "s2"}, {"m1"})->copyWith({.slideSize = SlideSize{12192000, 6858000}}), real::theme("t1"),
         real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"), plainSlide("s1", {}, std::nullopt),
         plainSlide("s2", {"line"}, transition("push", QString("left"), 1000)),
         box("line", 0, 270.3, 960, 0.7, 0x000000, "s2")});
    const StageTransitions builtIn = StageTransitions::builtIn();
    StageFrame frame;
    frame.slideId = "s2";
    frame.transition = StageTransitionRun{"s1", 0, 0us, StageTransitionSpec{"push", QString("left"), 1000ms}, 0us};
    SlideStage stage(deck, drawing.renderer, drawing.pictures, frame, clock, nullptr, &frames);
    stage.setTransitions(&builtIn);
    const QSize size(1001, 1000);
    clock.advance(500ms);
    (void)paint(stage, size); // prepares both slides
    const QImage shown = paint(stage, size);
    const StagePreparedRef in = stage.images().find("s2");
    ASSERT_TRUE(in);
    const QRectF fitted = stage.stageRect();
    ASSERT_GT(std::abs(in->pixelHeight() - fitted.height()), 0.01);
    const QImage& band = in->layers().front().image;
    const int top = int(std::round(fitted.top()));
    int darkRows = 0;
    for (int y = 0; y < band.height(); ++y) {
        SCOPED_TRACE(y);
        if (qAlpha(band.pixel(600, y)) < 255)
            continue; // the slide's edge row, partly covered, falls outside the stage's clip
        // The incoming half, the line's length along.
        EXPECT_EQ(shown.pixel(900, top + y), band.pixel(600, y));
        darkRows += qRed(band.pixel(600, y)) < 200;
    }
    EXPECT_GE(darkRows, 1); // the line is there to be seen
}

// Once a step has played out, the prefetch pass composes the two images the
// transition into the next slide starts from: its first frame composes nothing and
// shows the outgoing slide as the step left it.
// s1 and s2, each with a box that fades in over 500 ms on a click; s2 enters with a
// push of 1000 ms.
Presentation fadingBoxesPushedIn()
{
    namespace real = pellavo::model::testing::real;
    const auto animatedSlide = [](const QString& id, const QString& objectId, std::optional<DeckTransition> entry) {
        return makeRef<Slide>(id, "l1", QString(), false, builder_deck::solid(0xffffff), std::nullopt, true,
                              QStringList{objectId}, nullptr,
                              makeRef<AnimationTimeline>(AnimationTimeline{{fadeIn("e" + objectId, objectId, 500)}, {}}),
                              std::move(entry));
    };
    return real::unchecked(
        {real::root({"s1", "s2"}, {"m1"})->copyWith({.slideSize = SlideSize{12192000, 6858000}}), real::theme("t1"),
         real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"), animatedSlide("s1", "a", std::nullopt),
         animatedSlide("s2", "b", transition("push", QString("left"), 1000)),
         box("a", 380, 220, 200, 100, 0xff0000), box("b", 0, 0, 100, 100, 0x0000ff, "s2")});
}

TEST_F(SlideStageTest, TheImagesATransitionStartsFromAreComposedBeforeItsFirstFrame)
{
    const Presentation deck = fadingBoxesPushedIn();
    SlideAnimationPlayer player(AnimationCatalog::standard());
    const StageTransitions builtIn = StageTransitions::builtIn();
    StageFrame shown;
    shown.slideId = "s1";
    shown.step = 1; // the box has faded in
    shown.stepStart = 0us;
    shown.prefetch = {QStringLiteral("s2")};
    SlideStage stage(deck, drawing.renderer, drawing.pictures, shown, clock, nullptr, &frames);
    stage.setAnimations(player);
    stage.setTransitions(&builtIn);
    (void)paint(stage, QSize(960, 540));
    frames.runFrame(); // while the fade still runs: nothing is composed yet
    const auto out = stage.images().find("s1");
    const auto in = stage.images().find("s2");
    ASSERT_TRUE(out && in);
    EXPECT_EQ(out->compositions() + in->compositions(), 0);
    clock.advance(600ms);
    (void)paint(stage, QSize(960, 540));
    frames.runFrame();
    EXPECT_EQ(out->compositions(), 1);
    EXPECT_EQ(in->compositions(), 1);

    StageFrame entering;
    entering.slideId = "s2";
    entering.transition = StageTransitionRun{"s1", 1, 0us, StageTransitionSpec{"push", QString("left"), 1000ms}, 5s};
    stage.setFrame(entering);
    clock.advance(5s - clock.now() + 100ms);
    const QImage first = paint(stage, QSize(960, 540));
    EXPECT_EQ(out->compositions(), 1);
    EXPECT_EQ(in->compositions(), 1);
    // 100 ms into the push the outgoing box, shown, has barely moved.
    EXPECT_EQ(first.pixel(476, 270), 0xFFFF0000u);
}

// With a worker, the two images a transition starts from are composed there once
// the step has played out, not in the frame that ends the step, and are those
// composed here.
TEST_F(SlideStageTest, WithAWorkerTheImagesATransitionStartsFromAreComposedThere)
{
    const Presentation deck = fadingBoxesPushedIn();
    SlideAnimationPlayer player(AnimationCatalog::standard());
    const StageTransitions builtIn = StageTransitions::builtIn();
    StageFrame shown;
    shown.slideId = "s1";
    shown.step = 1; // the box fades in
    shown.stepStart = 0us;
    shown.prefetch = {QStringLiteral("s2")};
    SlideStage stage(deck, drawing.renderer, drawing.pictures, shown, clock, nullptr, &frames);
    stage.setAnimations(player);
    stage.setTransitions(&builtIn);
    stage.setPreparesAhead(true);
    (void)paint(stage, QSize(960, 540));
    ASSERT_TRUE(spinUntil([&] { return !stage.images().isComing("s1", 1.0); }));
    (void)paint(stage, QSize(960, 540));
    frames.runFrame();
    ASSERT_TRUE(spinUntil([&] { return stage.images().find("s2") != nullptr; }));
    const auto out = stage.images().find("s1");
    const auto in = stage.images().find("s2");
    ASSERT_TRUE(out && in);
    clock.advance(600ms);
    (void)paint(stage, QSize(960, 540)); // the step's last frame
    frames.runFrame();
    EXPECT_EQ(out->compositions() + in->compositions(), 0) << "composed in the frame that ended the step";
    EXPECT_TRUE(stage.preparingAhead());
    ASSERT_TRUE(spinUntil([&] { return !stage.preparingAhead(); }));
    EXPECT_EQ(out->compositions(), 1);
    EXPECT_EQ(in->compositions(), 1);

    // The same images as those composed on this thread.
    StagePainter here;
    here.presentation = &deck;
    here.animations = &player;
    const std::chrono::microseconds end = player.stepDuration(deck, "s1", 1);
    const StageCompositeKey outKey{QStringLiteral("out"), 1, end};
    const StageCompositeKey inKey{QStringLiteral("in"), 0, std::nullopt};
    ASSERT_TRUE(out->compositeFor(outKey) && in->compositeFor(inKey));
    EXPECT_EQ(*out->compositeFor(outKey), StagePainter::composed(*out, here.statesFor("s1", 1, end)));
    EXPECT_EQ(*in->compositeFor(inKey), StagePainter::composed(*in, here.statesFor("s2", 0, 0us)));

    StageFrame entering;
    entering.slideId = "s2";
    entering.transition = StageTransitionRun{"s1", 1, 0us, StageTransitionSpec{"push", QString("left"), 1000ms}, 5s};
    stage.setFrame(entering);
    clock.advance(5s - clock.now() + 100ms);
    (void)paint(stage, QSize(960, 540));
    EXPECT_EQ(out->compositions(), 1) << "the transition's first frame composes nothing";
    EXPECT_EQ(in->compositions(), 1);
}

TEST_F(SlideStageTest, PaintsAreNumberedAsTheFrameWhoseTimingTheyEndUpIn)
{
    const Presentation deck = colourDeck({0xff0000}, {std::nullopt});
    StageFrame frame;
    frame.slideId = "s1";
    SlideStage stage(deck, drawing.renderer, drawing.pictures, frame, clock, nullptr, &frames);
    struct Log final : StagePaintObserver {
        void painted(const StageFrame&, int64_t number, bool) override { numbers.push_back(number); }
        std::vector<int64_t> numbers;
    } log;
    stage.setObserver(&log);
    std::vector<int64_t> timed;
    frames.addTimingsListener([&timed](const std::vector<pellavo::render::FrameTiming>& batch) {
        for (const auto& t : batch)
            timed.push_back(t.frame);
    });
    // As a window paints: the stage draws, the paint is recorded, the frame runs.
    for (int i = 0; i < 2; ++i) {
        (void)paint(stage, QSize(320, 180));
        frames.recordPaint(1, 2, 2, 3);
        frames.runFrame();
    }
    frames.deliverTimings();
    ASSERT_EQ(log.numbers.size(), 2u);
    EXPECT_EQ(log.numbers, timed);
    EXPECT_EQ(log.numbers[1], log.numbers[0] + 1);
}

TEST_F(SlideStageTest, TicksOnlyWhileSomethingMoves)
{
    const Presentation deck = anim::deck({box("a", 10, 10, 100, 50, 0xff0000)}, {"a"}, {fadeIn("e1", "a", 1000)});
    SlideAnimationPlayer player(AnimationCatalog::standard());
    ManualStageClock other; // outlives the stages

    SlideStage empty(deck, drawing.renderer, drawing.pictures, StageFrame{}, clock, nullptr, &frames);
    (void)paint(empty, QSize(320, 180));
    EXPECT_FALSE(clock.isActive(&empty));

    StageFrame frame;
    frame.slideId = "s1";
    frame.step = 1;
    SlideStage stage(deck, drawing.renderer, drawing.pictures, frame, clock, nullptr, &frames);
    EXPECT_FALSE(clock.isActive(&stage)); // nothing animates with the still source
    stage.setAnimations(player);
    EXPECT_TRUE(clock.isActive(&stage));
    clock.advance(999ms);
    EXPECT_TRUE(clock.isActive(&stage));
    clock.advance(1ms);
    EXPECT_FALSE(clock.isActive(&stage));

    // Settled, but a transition runs: ticks until it ends.
    frame.settled = true;
    frame.transition = StageTransitionRun{"s1", 0, 0us, StageTransitionSpec{"fade", std::nullopt, 500ms}, 1s};
    stage.setFrame(frame);
    EXPECT_TRUE(clock.isActive(&stage));
    // A clock handed over mid-transition ticks the stage at once; the old one stops.
    stage.setClock(other);
    EXPECT_TRUE(other.isActive(&stage));
    EXPECT_FALSE(clock.isActive(&stage));
    stage.setClock(clock);
    EXPECT_TRUE(clock.isActive(&stage));
    clock.advance(500ms);
    EXPECT_FALSE(clock.isActive(&stage));
}

TEST_F(SlideStageTest, ANewClockKeepsThePreparedSlidesANewSourceDropsThem)
{
    const Presentation deck = colourDeck({0xff0000, 0x00ff00, 0x0000ff}, {});
    StageFrame frame;
    frame.slideId = "s2";
    frame.prefetch = {"s3", "s1"};
    ManualStageClock other; // both outlive the stage
    SlideAnimationPlayer player(AnimationCatalog::standard());
    SlideStage stage(deck, drawing.renderer, drawing.pictures, frame, clock, nullptr, &frames);
    (void)paint(stage, QSize(320, 180));
    EXPECT_EQ(stage.images().preparedCount(), 1u);
    frames.runFrame(); // the prefetch pass runs after the frame
    EXPECT_EQ(stage.images().preparedCount(), 3u);
    const StagePreparedRef s2 = stage.images().find("s2");

    frame.prefetch = {"s3"};
    stage.setFrame(frame);
    (void)paint(stage, QSize(320, 180));
    frames.runFrame();
    EXPECT_EQ(stage.images().preparedCount(), 2u);
    EXPECT_FALSE(stage.images().find("s1"));

    stage.setClock(other);
    EXPECT_EQ(stage.images().find("s2"), s2);
    EXPECT_FALSE(s2->isDisposed());

    stage.setAnimations(player);
    EXPECT_TRUE(s2->isDisposed());
    EXPECT_EQ(stage.images().preparedCount(), 0u);

    // New decoded pictures: everything is recorded and prepared anew.
    (void)paint(stage, QSize(320, 180));
    const StagePreparedRef again = stage.images().find("s2");
    ASSERT_TRUE(again);
    const int generation = drawing.pictures.generation();
    stage.imagesChanged();
    EXPECT_TRUE(again->isDisposed());
    EXPECT_EQ(drawing.pictures.generation(), generation + 1);
}

// A preview given the deck again after an edit shows the edited slide, not the one it
// prepared before.
TEST_F(SlideStageTest, ANewRevisionOfTheDeckShowsItsSlideAsEdited)
{
    StageFrame frame;
    frame.slideId = "s1";
    SlideStage stage(colourDeck({0xff0000}, {std::nullopt}), drawing.renderer, drawing.pictures, frame, clock, nullptr,
                     &frames);
    ASSERT_EQ(pixel(paint(stage, QSize(320, 180)), 0.5, 0.5), 0xFFFF0000u);
    stage.setPresentation(colourDeck({0x00ff00}, {std::nullopt}));
    EXPECT_EQ(pixel(paint(stage, QSize(320, 180)), 0.5, 0.5), 0xFF00FF00u) << "the stage still shows the slide as it was";
}

TEST_F(SlideStageTest, AMissingSlideShowsThePlaceholderOverTheStageOnly)
{
    const Presentation deck = colourDeck({0xff0000}, {});
    StageFrame frame;
    frame.slideId = "nowhere";
    SlideStage stage(deck, drawing.renderer, drawing.pictures, frame, clock, nullptr, &frames);
    const QImage image = paint(stage, QSize(400, 400));
    EXPECT_EQ(image.pixel(200, 200), 0xFF2A2A2Au);
    EXPECT_EQ(image.pixel(200, 10), 0xFF000000u); // letterbox: the background
}

TEST_F(SlideStageTest, AFailedSlideShowsTheErrorElementOverTheStage)
{
    class Failing final : public render::SlidePainter {
    public:
        render::DrawListRef renderSlide(const Presentation&, const QString&, const render::ExcludedIds&) override
        {
            throw std::runtime_error("broken slide");
        }
        render::DrawListRef drawObject(const Presentation&, const QString&) override { return nullptr; }
        render::NotesDrawing renderNotes(const Presentation&, const QString&, const Box&) override { return {}; }
    } failing;
    const Presentation deck = colourDeck({0xff0000, 0x00ff00}, {});
    StageFrame frame;
    frame.slideId = "s1";
    SlideStage stage(deck, failing, drawing.pictures, frame, clock, nullptr, &frames);
    QString told;
    stage.setErrorBuilder([&](QWidget* parent, const QString& error) {
        told = error;
        return new QWidget(parent);
    });
    const QImage image = paint(stage, QSize(400, 400));
    EXPECT_EQ(image.pixel(200, 200), 0xFF2A2A2Au);
    EXPECT_EQ(told, "broken slide");
    const auto children = stage.findChildren<QWidget*>();
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.front()->geometry(), QRect(0, 87, 400, 226)); // (0, 87.5, 400, 225) covered

    // Another slide prepares: the element goes.
    stage.setRenderer(drawing.renderer, drawing.pictures);
    (void)paint(stage, QSize(400, 400));
    EXPECT_TRUE(stage.findChildren<QWidget*>().isEmpty());
}

} // namespace slide_stage_test
