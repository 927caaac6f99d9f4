/*
 * Paints single stage frames into images in memory and judges them by a few pixels. The fixture
 * prepares a slide's layers at half scale, hands them with clock, player and transitions to a
 * painter, and the frame's step, settled flag, curtain, pointer and transition decide what
 * appears. Time comes from a manual clock, so a test moves it between paints to reach a chosen
 * moment of a fade or push. The last test paints nothing and compares painters that differ in one
 * field.
 */
#include "engine/stage/stage_painter.h"

#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_transitions.h"
#include "model/playback/stage_object_state.h"
#include "render/canvas/canvas.h"

#include "stage_fixture.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace stage_painter_test {

using namespace stage_fixture;
using namespace pellavo::engine;
using namespace std::chrono_literals;
namespace anim = pellavo::model::testing::anim;
using Canvas = pellavo::render::Canvas;

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kWhite = 0xFFFFFFFF;

// Slide s1 (960 × 540 pt, white) with a red box "a" in its middle that fades in
// on the first click, painted on a 480 × 270 canvas at half scale.
struct StagePainterTest : ::testing::Test {
    Drawing drawing;
    SlideAnimationPlayer player{AnimationCatalog::standard()};
    StageSlideImages images{drawing.renderer, drawing.pictures, player};
    ManualStageClock clock;
    StageTransitions transitions = StageTransitions::builtIn();
    // The box spans 380 to 580 points across and 220 to 320 down, at half scale pixels 190 to 290
    // and 110 to 160, so (240, 135) is its centre.
    Presentation deck = anim::deck({box("a", 380, 220, 200, 100, 0xff0000)}, {"a"}, {fadeIn("e1", "a", 1000)});

    // The painter keeps pointers to the fixture's deck, clock, player and transitions, so it must
    // not outlive the fixture, and a test that replaces the deck does so before calling this. The
    // 0.5 fits stageRect: 960 points become 480 pixels.
    StagePainter painterFor(StageFrame frame)
    {
        StagePainter painter;
        painter.presentation = &deck;
        painter.frame = std::move(frame);
        if (painter.frame.slideId)
            painter.current = images.preparedFor(deck, *painter.frame.slideId, 0.5);
        painter.clock = &clock;
        painter.animations = &player;
        painter.transitions = &transitions;
        painter.stageRect = QRectF(0, 0, 480, 270);
        return painter;
    }

    static QImage paint(const StagePainter& painter, QSize size = QSize(480, 270))
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // Green differs from the white, red and black that the tests expect, so a pixel the
        // painter leaves alone fails those checks.
        image.fill(Qt::green);
        QPainter qp(&image);
        Canvas canvas(qp);
        painter.paint(canvas, QSizeF(size));
        return image;
    }

    static StageFrame frameOf(const char* slide, int step)
    {
        StageFrame frame;
        frame.slideId = QString::fromLatin1(slide);
        frame.step = step;
        return frame;
    }
};

TEST_F(StagePainterTest, ActorsFollowTheirStepAndASettledFrameShowsItsEnd)
{
    // Before the click the entrance has not run: the box is hidden.
    EXPECT_EQ(paint(painterFor(frameOf("s1", 0))).pixel(240, 135), kWhite);
    StageFrame clicked = frameOf("s1", 1);
    EXPECT_EQ(paint(painterFor(clicked)).pixel(240, 135), kWhite); // the fade starts at opacity 0
    clock.advance(500ms);
    const QRgb half = paint(painterFor(clicked)).pixel(240, 135);
    // Red and white share a full red channel, so a mix of them keeps 255 there. Green falls from
    // 255 towards 0 as the box gains opacity: at opacity 0.5 it is about 128, and the wide range
    // leaves room for an eased fade.
    EXPECT_EQ(qRed(half), 255);
    EXPECT_GT(qGreen(half), 60);
    EXPECT_LT(qGreen(half), 200);
    clicked.settled = true;
    clock.advance(-500ms); // ignored; a settled frame ignores time anyway
    EXPECT_EQ(paint(painterFor(clicked)).pixel(240, 135), kRed);
}

TEST_F(StagePainterTest, TheBlackCurtainHidesSlideLetterboxAndPointer)
{
    StageFrame frame = frameOf("s1", 1);
    frame.settled = true;
    frame.curtain = StageCurtain::black;
    frame.pointer = QPointF(0.5, 0.5);
    // The canvas is larger than the 480 × 270 stage rectangle: (599, 299) lies outside the stage
    // and the other three points inside it.
    const QImage image = paint(painterFor(frame), QSize(600, 300));
    for (const QPoint p : {QPoint(0, 0), QPoint(300, 150), QPoint(599, 299), QPoint(40, 150)})
        EXPECT_EQ(image.pixel(p), 0xFF000000u) << p.x() << "," << p.y();
}

TEST_F(StagePainterTest, PointerAndPlaceholder)
{
    // The radius does not grow in proportion: a stage ten times as high gives 12 instead of 30.
    EXPECT_DOUBLE_EQ(StagePainter::pointerRadius(QRectF(0, 0, 177, 100)), 3);
    EXPECT_DOUBLE_EQ(StagePainter::pointerRadius(QRectF(0, 0, 1777, 1000)), 12);

    StageFrame frame = frameOf("s1", 0);
    // The pointer is a fraction of the stage: 0.25 of 480 and 0.5 of 270 put the dot's centre at
    // (120, 135). Pixel (200, 135) lies where the box would be, but at step 0 the box is still
    // hidden, so white shows.
    frame.pointer = QPointF(0.25, 0.5);
    const QImage image = paint(painterFor(frame));
    EXPECT_EQ(image.pixel(120, 135), StagePainter::kDotArgb);
    EXPECT_EQ(image.pixel(200, 135), kWhite);

    // A slide that could not be prepared shows the placeholder; no slide shows
    // only the background.
    StagePainter missing = painterFor(frameOf("s1", 0));
    missing.current = nullptr;
    EXPECT_EQ(paint(missing).pixel(10, 10), StagePainter::kPlaceholderArgb);
    EXPECT_EQ(paint(painterFor(StageFrame{})).pixel(10, 10), 0xFF000000u);
}

TEST_F(StagePainterTest, AnActorAtZeroScaleOrOpacityDrawsNothing)
{
    const auto prepared = images.preparedFor(deck, "s1", 0.5);
    ASSERT_TRUE(prepared);
    const StageLayer& actor = prepared->layers()[1];
    ASSERT_EQ(actor.objectId, "a");
    StageObjectState flat;
    flat.scaleY = 0;
    StageObjectState clear;
    clear.opacity = 0;
    StageObjectState shown;
    shown.dx = 20; // points: 10 pixels at this scale
    // Shifted by 10 pixels the box covers 200 to 300, so the sample at 292 is red; unshifted it
    // would end at 290.
    for (const auto& [state, expected] : {std::pair{flat, kWhite}, {clear, kWhite}, {shown, kRed}}) {
        QImage image(480, 270, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter qp(&image);
        Canvas canvas(qp);
        StagePainter::paintActor(canvas, *prepared, actor, state, nullptr);
        EXPECT_EQ(image.pixel(240 + 52, 135), expected);
    }
}

TEST_F(StagePainterTest, AClipShowsOnlyItsPartOfTheActor)
{
    const auto prepared = images.preparedFor(deck, "s1", 0.5);
    ASSERT_TRUE(prepared);
    const StageLayer& actor = prepared->layers()[1];
    ASSERT_EQ(actor.objectId, "a");
    // The box covers pixels 190 to 290 across and 110 to 160 down.
    struct Case {
        const char* name;
        std::optional<StageClip> clip;
        QRgb leftMiddle, rightMiddle, corner;
    };
    // Clip rectangles are fractions of the actor's box. The left half ends at pixel 240, between
    // the samples at 215 and 265. In the oval those two lie halfway from centre to edge, so
    // inside, while (192, 112), two pixels in from the box's corner, falls outside the curve.
    const Case cases[] = {
        {"no clip", std::nullopt, kRed, kRed, kRed},
        {"the left half", StageClip{StageRect{0, 0, 0.5, 1}, false}, kRed, kWhite, kRed},
        {"the right half", StageClip{StageRect{0.5, 0, 1, 1}, false}, kWhite, kRed, kWhite},
        {"an oval", StageClip{StageRect{0, 0, 1, 1}, true}, kRed, kRed, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageObjectState state;
        state.clip = c.clip;
        QImage image(480, 270, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter qp(&image);
        Canvas canvas(qp);
        StagePainter::paintActor(canvas, *prepared, actor, state, nullptr);
        qp.end();
        EXPECT_EQ(image.pixel(215, 135), c.leftMiddle);
        EXPECT_EQ(image.pixel(265, 135), c.rightMiddle);
        EXPECT_EQ(image.pixel(192, 112), c.corner);
    }
}

TEST_F(StagePainterTest, ATransitionComposesEachSideOncePerKey)
{
    namespace real = pellavo::model::testing::real;
    deck = real::unchecked({real::root({"s1", "s2"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                            real::layout("l1", "m1"), real::slide("s1", "l1", {"a"}, {fadeIn("e1", "a")}),
                            real::slide("s2", "l1", {"b"}, {fadeIn("e2", "b")}),
                            box("a", 380, 220, 200, 100, 0xff0000), box("b", 0, 0, 100, 100, 0x0000ff, "s2")});
    const auto out = images.preparedFor(deck, "s1", 0.5);
    StageFrame frame = frameOf("s2", 0);
    frame.transition = StageTransitionRun{"s1", 1, -1s, StageTransitionSpec{"push", QString("left"), 1s}, 400ms};
    StagePainter painter = painterFor(frame);
    painter.outgoing = out;
    ASSERT_TRUE(painter.current && out);
    for (int i = 0; i < 4; ++i) {
        clock.advance(100ms);
        const QImage image = paint(painter);
        // 100 ms into the push the outgoing slide, frozen with its box shown, has barely moved.
        if (i == 0) {
            // A push at even speed would have moved the box left by 48 of 480 pixels by now, which
            // puts its right edge at 242, still past pixel 238.
            EXPECT_EQ(image.pixel(238, 135), kRed);
        }
    }
    EXPECT_EQ(out->compositions(), 1);
    EXPECT_EQ(painter.current->compositions(), 1);

    // The observer hears of every paint and of the road taken.
    struct Log final : StagePaintObserver {
        void painted(const StageFrame& frame, int64_t, bool transition) override
        {
            seen.emplace_back(frame.slideId.value_or(""), transition);
        }
        std::vector<std::pair<QString, bool>> seen;
    } log;
    painter.observer = &log;
    (void)paint(painter);
    // This takes the clock past the end of the push. The frame still carries its transition, but
    // the painter now takes the plain road and reports false.
    clock.advance(1s);
    (void)paint(painter);
    EXPECT_EQ(log.seen, (std::vector<std::pair<QString, bool>>{{"s2", true}, {"s2", false}}));
}

TEST_F(StagePainterTest, ATransitionWithoutItsOutgoingSlideShowsTheIncomingOne)
{
    StageFrame frame = frameOf("s1", 1);
    frame.settled = true;
    // The painter's outgoing slide is left unset. In the middle of the push the incoming slide
    // must then stand in place, its box at the centre, instead of being shifted.
    frame.transition = StageTransitionRun{"gone", 0, 0us, StageTransitionSpec{"push", QString("left"), 1s}, 0us};
    StagePainter painter = painterFor(frame);
    clock.advance(500ms);
    const QImage image = paint(painter);
    EXPECT_EQ(image.pixel(240, 135), kRed);
    EXPECT_EQ(image.pixel(20, 135), kWhite);
}

// A painter built anew for the same moment asks for no repaint; one that shows
// anything else does, whichever field holds the difference.
TEST_F(StagePainterTest, ARepaintIsAskedForExactlyWhenTheNewPainterShowsSomethingElse)
{
    const StagePainter previous = painterFor(frameOf("s1", 0));
    StagePainter same = previous;
    same.frameNumber = previous.frameNumber + 7; // the count of frames is not what is shown
    EXPECT_FALSE(same.shouldRepaint(previous));

    // These are built like the fixture's own objects but have other addresses. The painter holds
    // pointers, so another object counts as a change.
    SlideAnimationPlayer otherPlayer{AnimationCatalog::standard()};
    StageTransitions otherTransitions = StageTransitions::builtIn();
    // Asking for the slide at 0.25 replaces the images previous.current refers to, so from then on
    // the cases may compare painters but not paint them. painterFor leaves renderer and pictures
    // unset, so setting either is a difference.
    const std::vector<std::pair<const char*, std::function<void(StagePainter&)>>> changes = {
        {"another step", [](StagePainter& p) { p.frame.step = 1; }},
        {"another current slide", [this](StagePainter& p) { p.current = images.preparedFor(deck, "s1", 0.25); }},
        {"an outgoing slide", [&previous](StagePainter& p) { p.outgoing = previous.current; }},
        {"another stage rectangle", [](StagePainter& p) { p.stageRect = QRectF(0, 0, 480, 271); }},
        {"another background", [](StagePainter& p) { p.background = 0xFF000001; }},
        {"a failure", [](StagePainter& p) { p.failed = true; }},
        {"other animations", [&otherPlayer](StagePainter& p) { p.animations = &otherPlayer; }},
        {"other transitions", [&otherTransitions](StagePainter& p) { p.transitions = &otherTransitions; }},
        {"another renderer", [this](StagePainter& p) { p.renderer = &drawing.renderer; }},
        {"other pictures", [this](StagePainter& p) { p.pictures = &drawing.pictures; }},
    };
    for (const auto& [what, change] : changes) {
        StagePainter next = previous; // each change alone
        change(next);
        EXPECT_TRUE(next.shouldRepaint(previous)) << what << " asked for no repaint";
    }
}

} // namespace stage_painter_test
