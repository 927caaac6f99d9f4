/*
 * Checks the morph between two slides at three levels: whole frames painted by StagePainter or
 * SlideStage, single calls to MorphTransition, and the layers and ops of a bare MorphPlan. Small
 * decks are built in memory, with an object on each slide given matching keys, and a hand-moved
 * clock sets the instant at which a frame is painted. Pixels then show where objects stand, while
 * the counters prepared(), adopted() and fallbacks() tell how the frame came about. Stage runs
 * need a fixed order: paint the still slide, run the prefetch pass, enter the next slide, move the
 * clock, paint again. Thread, blur and shadow cache counters are read just around the work they
 * judge, so that comparison drawings stay out of them.
 */
#include "engine/stage/morph_transition.h"

#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_painter.h"
#include "engine/stage/stage_slide_images.h"
#include "model/objects/image_object.h"
#include "model/playback/stage_object_state.h"
#include "model/resolve/resolved_object.h"
#include "model/text/text_body.h"
#include "render/backends/shadow_cache.h"
#include "render/canvas/canvas.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_text.h"
#include "render/frames/frame_clock.h"
#include "render/tests/pooled_threads.h"

#include "stage_fixture.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace morph_transition_test {

using namespace stage_fixture;
using namespace pellavo::engine;
using namespace std::chrono_literals;
using Canvas = pellavo::render::Canvas;
using pellavo::render::DrawGroup;
using pellavo::render::DrawOpRef;
using pellavo::render::DrawText;
using RunKey = MorphTransition::_RunKey;

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kWhite = 0xFFFFFFFF;

// White 960 × 540 pt slides holding the given children, on one layout and master,
// entered with the transitions given by slide id.
Presentation slidesWith(const std::vector<std::pair<QString, QStringList>>& slides, std::vector<EntityRef> objects,
                        const std::map<QString, DeckTransition>& transitions = {})
{
    namespace real = model::testing::real;
    // The root lists the slides in the order given here, so the vector's order is the deck's
    // order.
    QStringList ids;
    for (const auto& slide : slides)
        ids << slide.first;
    // A point is 12700 EMU, so 12192000 by 6858000 is the 960 by 540 pt slide that the pixel
    // checks count on: at scale 1 a point is a pixel.
    objects.insert(objects.end(), {real::root(ids, {"m1"})->copyWith({.slideSize = SlideSize{12192000, 6858000}}),
                                   real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1")});
    for (const auto& [id, children] : slides) {
        const auto entering = transitions.find(id);
        // A slide without an entry in transitions gets nullopt, so the stage tests that rely on
        // planning ahead must name the morph for s2 here.
        objects.push_back(makeRef<Slide>(
            id, "l1", QString(), false, builder_deck::solid(0xffffff), std::nullopt, true, children, nullptr,
            AnimationTimeline::empty(),
            entering == transitions.end() ? std::nullopt : std::optional<DeckTransition>(entering->second)));
    }
    return real::unchecked(objects);
}

// Copies an object with its match key set; the object passed in stays as it was. The tests mostly
// key the incoming object with the outgoing one's id and leave the outgoing one without a key of
// its own, which is enough for the two to pair.
template <class T>
EntityRef keyed(const Ref<T>& object, const QString& key)
{
    return object->withBase(object->base().withMatchKey(key));
}

// A grey 300 by 80 pt box with plain text at (x, y) in points. Its texts are what the plan
// compares to decide between moving one copy and cross-fading two.
Ref<ShapeObject> textBox(const QString& id, double x, double y, const QString& text, const QString& parent)
{
    const EmuFrame frame{int64_t(x * 12700), int64_t(y * 12700), 300 * 12700, 80 * 12700};
    return builder_deck::shapeOf(id, builder_deck::Look{builder_deck::solid(0xdddddd)}, TextBody::plain(text),
                                 QStringLiteral("rect"), frame, parent);
}

// A red 100 pt square at (x, 220) casting a soft half-black shadow.
Ref<ShapeObject> shadowed(const QString& id, double x, const QString& parent)
{
    // The blur tests pass eased, fractional positions, so x is rounded to the nearest EMU instead
    // of cut off; the still slide then stands within half an EMU of the place asked for.
    const EmuFrame frame{int64_t(std::llround(x * 12700)), 220 * 12700, 100 * 12700, 100 * 12700};
    builder_deck::Look look{builder_deck::solid(0xff0000)};
    // In points the shadow's lengths are 4, 4 and 10. The 10 pt blur is where the sigma of 5
    // pixels in the blur tests comes from, and the alpha of 0.5 gives the 128 in their bounds.
    look.shadow = makeRef<OuterShadow>(OuterShadow{true, FixedColor::make(0x000000, 0.5), 50800, 50800, 127000});
    return builder_deck::shapeOf(id, look, nullptr, QStringLiteral("rect"), frame, parent);
}

int countTexts(const std::vector<DrawOpRef>& ops)
{
    return int(builder_deck::opsOf<DrawText>(ops).size());
}

// Tells whether some op among ops, as walkOps visits them, carries the given object's id as its
// source.
bool draws(const std::vector<DrawOpRef>& ops, const QString& objectId)
{
    bool found = false;
    pellavo::render::walkOps(ops, [&](const pellavo::render::DrawOp& op) {
        // Keeps an earlier match; a plain assignment would let the last op visited decide the
        // answer alone.
        found = found || op.sourceId == objectId;
        return true;
    });
    return found;
}

// Resolves nothing it is asked to draw, counting the attempts.
struct FailingRenderer final : pellavo::render::SlidePainter {
    // Counts calls to drawObject alone; renderSlide throws without touching it. An unchanged count
    // after a failed paint therefore means that the pair was skipped without asking the renderer
    // for an object.
    int draws = 0;
    pellavo::render::DrawListRef renderSlide(const Presentation&, const QString&,
                                             const pellavo::render::ExcludedIds&) override
    {
        throw std::runtime_error("no slide");
    }
    pellavo::render::DrawListRef drawObject(const Presentation&, const QString&) override
    {
        // Counted before the throw, or a failing attempt would leave no trace.
        ++draws;
        throw std::runtime_error("no object");
    }
    pellavo::render::NotesDrawing renderNotes(const Presentation&, const QString&, const Box&) override { return {}; }
};

// A stage showing s1 of a deck, s2 to be prepared after each frame, with the
// built-in transitions, a manual clock and a frame clock of its own.
struct MorphStage {
    MorphStage(const Presentation& deck, Drawing& drawing)
        : stage(deck, drawing.renderer, drawing.pictures, still(), clock, nullptr, &frames)
    {
        // The requester does nothing, so asking for a frame has no effect by itself and the
        // prefetch pass waits until a test calls runFrame().
        frames.setFrameRequester([] {});
        stage.setTransitions(&transitions);
    }
    // Static because the constructor calls it in its initialiser list, while the stage is still
    // being built. The frame names no transition, only the slide shown and the one to prefetch.
    static StageFrame still()
    {
        StageFrame frame;
        frame.slideId = QStringLiteral("s1");
        frame.prefetch = {QStringLiteral("s2")};
        return frame;
    }
    // The very morph the stage paints with, since the stage was handed the address of transitions;
    // its counters therefore show what the stage caused. A transition of another type under this
    // name throws std::bad_cast.
    [[nodiscard]] const MorphTransition& morph() const
    {
        return dynamic_cast<const MorphTransition&>(*transitions.lookup("morph"));
    }

    // The order of these members matters: stage is built from clock and frames and is later given
    // transitions, so it stands last, is constructed last and is destroyed first, while the things
    // it points to still exist.
    const StageTransitions transitions = StageTransitions::builtIn();
    ManualStageClock clock;
    pellavo::render::FrameClock frames;
    SlideStage stage;
};

// Paints s1 still on image, runs the prefetch pass (which plans the morph into s2
// and draws its bases), enters s2 with a morph of 1000 ms, paints the run's first
// frame at 500 ms and moves the clock 16 ms on. Answers what paints the stage on
// image.
std::function<void()> intoMorph(MorphStage& shown, QImage& image)
{
    // Both captures are references, and this lambda is what the caller gets back, so the stage and
    // the image must outlive the returned function.
    const auto paintStage = [&shown, &image] {
        QPainter painter(&image);
        shown.stage.paintStage(painter, QSizeF(image.size()), 1.0);
    };
    paintStage();
    // Must follow the still paint: the prefetch pass is what plans the morph, and it runs once the
    // still frame has been shown.
    shown.frames.runFrame();
    StageFrame entering;
    entering.slideId = QStringLiteral("s2");
    entering.transition = StageTransitionRun{"s1", 0, 0us, StageTransitionSpec{"morph", std::nullopt, 1000ms}, 0us};
    shown.stage.setFrame(entering);
    shown.clock.advance(500ms);
    // Painting the first frame here keeps any work that only a run's first frame does out of what
    // the caller measures with the returned function.
    paintStage();
    // The next paint is at 516 of 1000 ms, a different instant from the first, so it has to draw
    // the objects at a new place.
    shown.clock.advance(16ms);
    return paintStage;
}

// GoogleTest builds a new fixture for each test, so no test sees a renderer or pictures that
// another one has used.
struct MorphTransitionTest : ::testing::Test {
    Drawing drawing;

    // A scene at half size: the 960 by 540 pt slide on 480 by 270 pixels, hence the scale of 0.5.
    // It holds pointers into the fixture's drawing and must not be used after it. Progress is time
    // before easing, so 0.516 stands for 516 ms of a 1000 ms run.
    StageScene sceneOf(const Presentation& deck, const QString& from, const QString& to, double progress = 0.5)
    {
        StageScene scene;
        scene.presentation = deck;
        scene.renderer = &drawing.renderer;
        scene.pictures = &drawing.pictures;
        scene.fromSlideId = from;
        scene.toSlideId = to;
        scene.stageRect = QRectF(0, 0, 480, 270);
        scene.pixelScale = 0.5;
        scene.progress = progress;
        return scene;
    }

    // Paints one frame straight through the morph, without a stage around it, and answers whether
    // the morph took it; false means that it fell back.
    static bool paint(const MorphTransition& morph, const StageScene& scene)
    {
        QImage image(480, 270, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter qp(&image);
        Canvas canvas(qp);
        const bool painted = morph.paintScene(canvas, scene);
        // A count of zero means that each save was matched by a restore. It is checked for refused
        // scenes too, since a failure halfway must not leave the canvas with a changed state.
        EXPECT_EQ(canvas.saveCount(), 0);
        return painted;
    }
};

TEST_F(MorphTransitionTest, ASquareMovingRightIsHalfwayAtHalfTimeOnTheStage)
{
    // A red 100 pt square at x 100 on s1 and, under the same match key, at x 760
    // on s2: halfway its left edge is at 430 and its centre at 480.
    const Presentation deck =
        slidesWith({{"s1", {"a"}}, {"s2", {"b"}}},
                   {box("a", 100, 220, 100, 100, 0xff0000, "s1"), keyed(box("b", 760, 220, 100, 100, 0xff0000, "s2"), "a")});
    SlideAnimationPlayer player(AnimationCatalog::standard());
    StageSlideImages images(drawing.renderer, drawing.pictures, player);
    ManualStageClock clock;
    const StageTransitions transitions = StageTransitions::builtIn();
    const auto& morph = dynamic_cast<const MorphTransition&>(*transitions.lookup("morph"));

    StagePainter painter;
    painter.presentation = &deck;
    painter.frame.slideId = QStringLiteral("s2");
    painter.frame.transition =
        StageTransitionRun{"s1", 0, 0us, StageTransitionSpec{"morph", std::nullopt, 1000ms}, 0us};
    // Both slides are prepared at one pixel per point, the scale of the 960 by 540 stage rectangle
    // below.
    painter.current = images.preparedFor(deck, "s2", 1.0);
    painter.outgoing = images.preparedFor(deck, "s1", 1.0);
    painter.clock = &clock;
    painter.animations = &player;
    painter.transitions = &transitions;
    painter.renderer = &drawing.renderer;
    painter.pictures = &drawing.pictures;
    painter.stageRect = QRectF(0, 0, 960, 540);

    const auto frameAt = [&](std::chrono::microseconds at) {
        // The clock moves by differences, so callers give times from the start of the run: 500 ms
        // and then 750 ms advance it by 500 and by 250.
        clock.advance(at - clock.now());
        QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
        // Green is neither of the colours checked below, so a pixel the stage leaves unpainted
        // fails the comparison.
        image.fill(Qt::green);
        QPainter qp(&image);
        Canvas canvas(qp);
        painter.paint(canvas, QSizeF(960, 540));
        return image;
    };
    const QImage half = frameAt(500ms);
    EXPECT_EQ(half.pixel(480, 270), kRed);
    // Halfway the square covers x 430 to 530 and y 220 to 320. This probe and the next lie about 4
    // pixels inside opposite corners, the two after them 5 outside the left and right edges, which
    // pins the position to a few pixels.
    EXPECT_EQ(half.pixel(434, 225), kRed);
    EXPECT_EQ(half.pixel(526, 315), kRed);
    EXPECT_EQ(half.pixel(425, 270), kWhite);
    EXPECT_EQ(half.pixel(535, 270), kWhite);
    // Neither end shows: the square is one object travelling, not two fading.
    EXPECT_EQ(half.pixel(150, 270), kWhite);
    // The start square covered x 100 to 200 and the end square x 760 to 860; a cross-fade would
    // tint the points 150 and 810.
    EXPECT_EQ(half.pixel(810, 270), kWhite);

    // Eased progress at 750 ms is 1 - 0.5³ / 2 = 0.9375, so the left edge is at 100 + 660 × 0.9375
    // = 718.75 and the middle of the slide is white again.
    const QImage later = frameAt(750ms);
    EXPECT_EQ(later.pixel(480, 270), kWhite);
    // Two frames, one plan: the second frame reused what the first one had prepared.
    EXPECT_EQ(morph.prepared(), 1);
    EXPECT_EQ(morph.fallbacks(), 0);
}

// A shadowed square that only moves is drawn from ops built once, moved onto every
// frame: its soft shadow is blurred when first seen and when kept, then reused, and
// every frame shows what a slide holding the square at the frame's place shows,
// within the shadow cache's bound (a Gaussian edge of alpha A and sigma s moved
// along one axis: A / (4 s sqrt(2 pi)) + A / (33 s^2) + 1 of 255).
TEST_F(MorphTransitionTest, AShadowedShapeThatOnlyMovesIsBlurredOnceAndDrawsWhereASlideWould)
{
    const Presentation deck = slidesWith({{"s1", {"a"}}, {"s2", {"b"}}},
                                         {shadowed("a", 100, "s1"), keyed(shadowed("b", 760, "s2"), "a")});
    SlideAnimationPlayer player(AnimationCatalog::standard());
    StageSlideImages images(drawing.renderer, drawing.pictures, player);
    ManualStageClock clock;
    const StageTransitions transitions = StageTransitions::builtIn();
    StagePainter painter;
    painter.presentation = &deck;
    painter.frame.slideId = QStringLiteral("s2");
    painter.frame.transition =
        StageTransitionRun{"s1", 0, 0us, StageTransitionSpec{"morph", std::nullopt, 1000ms}, 0us};
    painter.current = images.preparedFor(deck, "s2", 1.0);
    painter.outgoing = images.preparedFor(deck, "s1", 1.0);
    painter.clock = &clock;
    painter.animations = &player;
    painter.transitions = &transitions;
    painter.renderer = &drawing.renderer;
    painter.pictures = &drawing.pictures;
    painter.stageRect = QRectF(0, 0, 960, 540);
    const auto paintAt = [&](std::chrono::microseconds at) {
        clock.advance(at - clock.now());
        QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::green);
        QPainter qp(&image);
        Canvas canvas(qp);
        painter.paint(canvas, QSizeF(960, 540));
        return image;
    };
    // The same square on a slide of its own, where the frame puts it.
    const auto slideAt = [&](double x) {
        // The reference is an ordinary slide with no morph involved, drawn with a player and slide
        // images of its own, so the moved shadow is measured against a shadow drawn in place.
        const Presentation still = slidesWith({{"s3", {"c"}}}, {shadowed("c", x, "s3")});
        SlideAnimationPlayer none(AnimationCatalog::standard());
        StageSlideImages alone(drawing.renderer, drawing.pictures, none);
        const auto prepared = alone.preparedFor(still, "s3", 1.0);
        return prepared->layers().front().image.convertToFormat(QImage::Format_ARGB32);
    };
    const double sigma = 5; // pixels: a 10 pt blur at one pixel per point
    // With alpha 128 and sigma 5 the terms are 128 / 50.1 = 2.55 and 128 / 825 = 0.16; their sum
    // of 2.71 rounds up to 3, and 1 more makes a bound of 4 levels per channel.
    const int bound = int(std::ceil(128 / (4 * sigma * std::sqrt(2 * std::numbers::pi)) + 128 / (33 * sigma * sigma))) + 1;

    const int64_t before = pellavo::render::gaussianBlurCount();
    std::vector<std::pair<double, QImage>> frames;
    // Times 16 to 992 ms make 62 frames. Each is kept with the x its square should have: at 160 ms
    // progress eases to 4 × 0.16³ = 0.0164, which gives 110.8.
    for (int ms = 16; ms < 1000; ms += 16)
        frames.emplace_back(100 + 660 * easeInOutCubic(ms / 1000.0), paintAt(std::chrono::milliseconds(ms)));
    // Read before the reference slides are drawn below, because blurs made for them would count
    // too. Two blurs for 62 frames are the one at first sight and the one made when the shadow is
    // kept.
    EXPECT_LE(pellavo::render::gaussianBlurCount() - before, 2);
    // Compares every ninth frame, seven in all, since each one needs a slide drawn afresh and a
    // pass over all its pixels.
    for (size_t i = 0; i < frames.size(); i += 9) {
        const auto& [x, frame] = frames[i];
        SCOPED_TRACE(x);
        const QImage expected = slideAt(x);
        const QImage got = frame.convertToFormat(QImage::Format_ARGB32);
        int largest = 0;
        for (int py = 0; py < 540; ++py)
            for (int px = 0; px < 960; ++px) {
                const QRgb p = got.pixel(px, py);
                const QRgb q = expected.pixel(px, py);
                // The largest difference of a single channel over the whole frame is what the
                // bound speaks of; an average would hide a few badly placed pixels.
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            }
        EXPECT_LE(largest, bound);
        // The shadow is there: below and right of the square, darker than the slide.
        EXPECT_LT(qRed(got.pixel(int(x) + 103, 322)), 230);
    }
}

// Prepared ahead, a morph keeps the shadow of a shape that only moves in every
// quarter pixel before its first frame: no frame blurs or moves a shadow, and each
// shows what a slide holding the square at the frame's place shows, within the bound
// of a quarter-pixel move of the shadow along both axes.
TEST_F(MorphTransitionTest, APreparedMorphBlursAndMovesNoShadowInItsFrames)
{
    const Presentation deck = slidesWith({{"s1", {"a"}}, {"s2", {"b"}}},
                                         {shadowed("a", 100, "s1"), keyed(shadowed("b", 760, "s2"), "a")});
    SlideAnimationPlayer player(AnimationCatalog::standard());
    StageSlideImages images(drawing.renderer, drawing.pictures, player);
    ManualStageClock clock;
    const StageTransitions transitions = StageTransitions::builtIn();
    const auto& morph = dynamic_cast<const MorphTransition&>(*transitions.lookup("morph"));
    // The scene prepared has to describe the frames painted later, so the fixture's half-size
    // rectangle and scale are replaced by the full-size ones the painter uses. If the two did not
    // match, the frames would prepare a run of their own and the last check, prepared() equal to
    // 1, would fail.
    StageScene ahead = sceneOf(deck, "s1", "s2", 0);
    ahead.stageRect = QRectF(0, 0, 960, 540);
    ahead.pixelScale = 1;
    ASSERT_TRUE(morph.prepare(ahead));

    StagePainter painter;
    painter.presentation = &deck;
    painter.frame.slideId = QStringLiteral("s2");
    painter.frame.transition =
        StageTransitionRun{"s1", 0, 0us, StageTransitionSpec{"morph", std::nullopt, 1000ms}, 0us};
    painter.current = images.preparedFor(deck, "s2", 1.0);
    painter.outgoing = images.preparedFor(deck, "s1", 1.0);
    painter.clock = &clock;
    painter.animations = &player;
    painter.transitions = &transitions;
    painter.renderer = &drawing.renderer;
    painter.pictures = &drawing.pictures;
    painter.stageRect = QRectF(0, 0, 960, 540);
    const auto slideAt = [&](double x) {
        const Presentation still = slidesWith({{"s3", {"c"}}}, {shadowed("c", x, "s3")});
        SlideAnimationPlayer none(AnimationCatalog::standard());
        StageSlideImages alone(drawing.renderer, drawing.pictures, none);
        return alone.preparedFor(still, "s3", 1.0)->layers().front().image.convertToFormat(QImage::Format_ARGB32);
    };
    const double sigma = 5;
    // Moving along both axes multiplies the one-axis error of 2.71 by the square root of 2: 3.83,
    // rounded up to 4, plus 1 gives 5 levels.
    const int bound = int(std::ceil(std::sqrt(2.0)
                                    * (128 / (4 * sigma * std::sqrt(2 * std::numbers::pi)) + 128 / (33 * sigma * sigma))))
        + 1;
    int64_t blurs = 0;
    int64_t misses = 0;
    // Starts at 0 ms, unlike the test above, because the very first frame too must find its shadow
    // ready.
    for (int ms = 0; ms < 1000; ms += 16) {
        clock.advance(std::chrono::milliseconds(ms) - clock.now());
        QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::green);
        // Both counters are read right around the paint. The reference slides are drawn in this
        // same loop, and a single reading before and after the loop would take in their blurs and
        // misses.
        const int64_t blurredBefore = pellavo::render::gaussianBlurCount();
        const int64_t missedBefore = pellavo::render::ShadowCache::totalMisses();
        {
            // The block ends the painter before the image is read below.
            QPainter qp(&image);
            Canvas canvas(qp);
            painter.paint(canvas, QSizeF(960, 540));
        }
        blurs += pellavo::render::gaussianBlurCount() - blurredBefore;
        misses += pellavo::render::ShadowCache::totalMisses() - missedBefore;
        // 144 is nine steps of 16 ms, so the frames at 0, 144 and so on up to 864 ms are compared,
        // seven of the 63; the blur and miss counts still cover all of them.
        if (ms % 144 != 0)
            continue;
        const double x = 100 + 660 * easeInOutCubic(ms / 1000.0);
        SCOPED_TRACE(x);
        const QImage expected = slideAt(x);
        const QImage got = image.convertToFormat(QImage::Format_ARGB32);
        int largest = 0;
        for (int py = 0; py < 540; ++py)
            for (int px = 0; px < 960; ++px) {
                const QRgb p = got.pixel(px, py);
                const QRgb q = expected.pixel(px, py);
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            }
        EXPECT_LE(largest, bound);
        EXPECT_LT(qRed(got.pixel(int(x) + 103, 322)), 230); // the shadow is there
    }
    EXPECT_EQ(blurs, 0);
    EXPECT_EQ(misses, 0);
    // The one run is the one made by prepare(); the frames added none.
    EXPECT_EQ(morph.prepared(), 1);
}

// A morph over an opaque background overwrites every pixel inside the stage, so the
// stage painter fills only around it: on a stage rectangle with edges inside pixels,
// a frame painted over leftover pixels is the very frame painted over the background,
// and the bands around the stage take the background.
TEST_F(MorphTransitionTest, AMorphFrameIsTheSameWhateverLayUnderItsStage)
{
    const Presentation deck =
        slidesWith({{"s1", {"a"}}, {"s2", {"b"}}},
                   {box("a", 100, 220, 100, 100, 0xff0000, "s1"), keyed(box("b", 760, 220, 100, 100, 0xff0000, "s2"), "a")});
    SlideAnimationPlayer player(AnimationCatalog::standard());
    StageSlideImages images(drawing.renderer, drawing.pictures, player);
    ManualStageClock clock;
    const StageTransitions transitions = StageTransitions::builtIn();
    StagePainter painter;
    painter.presentation = &deck;
    painter.frame.slideId = QStringLiteral("s2");
    painter.frame.transition =
        StageTransitionRun{"s1", 0, 0us, StageTransitionSpec{"morph", std::nullopt, 1000ms}, 0us};
    painter.current = images.preparedFor(deck, "s2", 0.5);
    painter.outgoing = images.preparedFor(deck, "s1", 0.5);
    painter.clock = &clock;
    painter.animations = &player;
    painter.transitions = &transitions;
    painter.renderer = &drawing.renderer;
    painter.pictures = &drawing.pictures;
    painter.background = 0xFF0000FF;
    // The edges fall inside pixels on all four sides: left 10.5, top 20.25, right 480.8 and bottom
    // 270.85. Such partly covered pixels are where leftovers could shine through.
    painter.stageRect = QRectF(10.5, 20.25, 470.3, 250.6);
    // The clock is moved once and then stands still, so the three frames compared show the same
    // instant and can differ only by what lay underneath.
    clock.advance(400ms);
    const auto frameOver = [&](QRgb under) {
        QImage image(500, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(under);
        QPainter qp(&image);
        Canvas canvas(qp);
        painter.paint(canvas, QSizeF(500, 300));
        return image;
    };
    // The reference starts from the background colour itself, so a pixel that neither the fill nor
    // the morph overwrites shows up as a difference in the frames that start from green or from
    // transparent.
    const QImage overBackground = frameOver(0xFF0000FF);
    EXPECT_EQ(frameOver(0xFF00FF00), overBackground);
    EXPECT_EQ(frameOver(0x00000000), overBackground);
    // One point in each band outside the stage: left of 10.5, right of 480.8, above 20.25 and
    // below 270.85.
    for (const QPoint band : {QPoint(5, 150), QPoint(490, 150), QPoint(250, 10), QPoint(250, 285)})
        EXPECT_EQ(overBackground.pixel(band), 0xFF0000FFu) << band.x() << "," << band.y();
    EXPECT_EQ(overBackground.pixel(250, 150), kWhite); // the slide, and the square on it
    // Three equal frames of an empty slide would pass the checks above, so the square must be
    // found too. At 400 ms progress eases to 0.256 and its left edge is near 269 of 960 pt, well
    // left of the white point just tested.
    EXPECT_TRUE([&] {
        for (int x = 10; x < 490; ++x)
            if (overBackground.pixel(x, 150) == kRed)
                return true;
        return false;
    }());
}

TEST_F(MorphTransitionTest, TheStagePlansTheMorphIntoTheNextSlideBeforeItsFirstFrame)
{
    // The deck itself names the morph for s2. The still frame carries no transition, so this is
    // where the prefetch pass can learn which one to plan.
    const Presentation deck =
        slidesWith({{"s1", {"a"}}, {"s2", {"b"}}},
                   {box("a", 100, 220, 100, 100, 0xff0000, "s1"), keyed(box("b", 760, 220, 100, 100, 0xff0000, "s2"), "a")},
                   {{"s2", transition("morph", std::nullopt, 1000)}});
    MorphStage shown(deck, drawing);
    const auto paintStage = [&] {
        QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        shown.stage.paintStage(painter, QSizeF(960, 540), 1.0);
        return image;
    };
    (void)paintStage();
    // Painting the still slide plans nothing; the planning belongs to the pass that follows.
    EXPECT_EQ(shown.morph().prepared(), 0);
    shown.frames.runFrame(); // the prefetch pass, once the still frame is on screen
    EXPECT_EQ(shown.morph().prepared(), 1);

    StageFrame entering;
    entering.slideId = QStringLiteral("s2");
    entering.transition = StageTransitionRun{"s1", 0, 0us, StageTransitionSpec{"morph", std::nullopt, 1000ms}, 0us};
    shown.stage.setFrame(entering);
    // The clock stood at 0 until here, so this is the middle of the run, where easing gives
    // exactly 0.5 and the square covers x 430 to 530.
    shown.clock.advance(500ms);
    const QImage half = paintStage();
    EXPECT_EQ(half.pixel(480, 270), kRed);
    EXPECT_EQ(half.pixel(150, 270), kWhite);
    EXPECT_EQ(shown.morph().prepared(), 1) << "the first frame paints the plan made ahead";
    EXPECT_EQ(shown.morph().fallbacks(), 0);
}

// With a worker, the stage has the morph into the next slide planned, its bases
// drawn and its shadows blurred there, not on this thread, and its frames are
// those of a morph prepared here: the texts shaped here, the shadows the worker's.
TEST_F(MorphTransitionTest, AStageWithAWorkerHasTheMorphPreparedThereAndPaintsTheSameFrames)
{
    const Presentation deck = slidesWith(
        {{"s1", {"a", "x1"}}, {"s2", {"b", "x2"}}},
        {shadowed("a", 100, "s1"), keyed(shadowed("b", 760, "s2"), "a"), textBox("x1", 100, 400, "Hello world", "s1"),
         keyed(textBox("x2", 500, 440, "Hello world", "s2"), "x1")},
        {{"s2", transition("morph", std::nullopt, 1000)}});
    const auto paintOn = [](MorphStage& shown) {
        QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
        // Both stages paint over the same black, so the pixel count below compares only what the
        // stages drew.
        image.fill(Qt::black);
        QPainter painter(&image);
        shown.stage.paintStage(painter, QSizeF(960, 540), 1.0);
        return image;
    };
    const auto enter = [](MorphStage& shown) {
        StageFrame entering;
        entering.slideId = QStringLiteral("s2");
        entering.transition =
            StageTransitionRun{"s1", 0, 0us, StageTransitionSpec{"morph", std::nullopt, 1000ms}, 0us};
        shown.stage.setFrame(entering);
    };

    // The first stage prepares the morph on this thread and its frame at 500 ms becomes the
    // reference for the second.
    MorphStage here(deck, drawing);
    (void)paintOn(here);
    here.frames.runFrame();
    ASSERT_EQ(here.morph().prepared(), 1);
    enter(here);
    here.clock.advance(500ms);
    const QImage expected = paintOn(here);

    // A renderer and pictures apart from those of the first stage, so the worker's morph cannot
    // lean on what they have already drawn. Declared before the stage, which refers to them until
    // it is destroyed.
    Drawing own;
    MorphStage ahead(deck, own);
    ahead.stage.setPreparesAhead(true);
    (void)paintOn(ahead);
    // With preparation moved to the worker, the slide shown may itself still be on its way. The
    // stage is painted again once s1 has arrived, so that the prefetch pass follows a frame
    // showing it.
    ASSERT_TRUE(spinUntil([&] { return !ahead.stage.images().isComing("s1", 1.0); }));
    (void)paintOn(ahead);
    ahead.frames.runFrame(); // the prefetch pass: s2 and the morph asked of the worker
    // Neither counter may have moved yet: prepared() would mean work done on this thread,
    // adopted() a result already taken over.
    EXPECT_EQ(ahead.morph().prepared() + ahead.morph().adopted(), 0) << "nothing made on this thread";
    // Makes sure that something was really asked of the worker; otherwise the wait below could end
    // at once without proving anything.
    ASSERT_TRUE(ahead.stage.preparingAhead());
    // Waits for the morph and for the image of s2 alike, since the frame after entering needs
    // both.
    ASSERT_TRUE(spinUntil([&] { return !ahead.stage.preparingAhead() && !ahead.stage.images().isComing("s2", 1.0); }));
    EXPECT_EQ(ahead.morph().adopted(), 1);
    enter(ahead);
    ahead.clock.advance(500ms);
    const QImage half = paintOn(ahead);
    EXPECT_EQ(ahead.morph().prepared(), 0) << "the first frame paints the run the worker made";
    EXPECT_EQ(ahead.morph().fallbacks(), 0);
    // Guards against two frames that agree only because the square is missing from both.
    EXPECT_EQ(half.pixel(480, 270), kRed);
    // Counts all differing pixels rather than stopping at the first, so a failure shows whether an
    // edge or the whole frame is off.
    int differing = 0;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 960; ++x)
            differing += half.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "pixels unlike the morph prepared on this thread";
}

// A ball filled with a radial gradient travels on the painting thread alone: the
// stage's morph frame hands nothing to the raster engine's threads, which the same
// frame painted on a plain canvas does, and waits for.
TEST_F(MorphTransitionTest, AGradientBallTravelsOnThePaintingThreadAlone)
{
    // A 300 pt ball, red in the middle and blue at the rim, so a red pixel shows where its centre
    // is and not merely that the ball covers it.
    const auto ball = [](const QString& id, double x, const QString& parent) {
        const EmuFrame frame{int64_t(x * 12700), 120 * 12700, 300 * 12700, 300 * 12700};
        const builder_deck::Look look{GradientFill::make(
            GradientKind::radial, {ColorStop{0, FixedColor::make(0xff0000)}, ColorStop{1, FixedColor::make(0x2040c0)}})};
        return builder_deck::shapeOf(id, look, nullptr, QStringLiteral("ellipse"), frame, parent);
    };
    const Presentation deck = slidesWith({{"s1", {"a"}}, {"s2", {"b"}}},
                                         {ball("a", 60, "s1"), keyed(ball("b", 560, "s2"), "a")},
                                         {{"s2", transition("morph", std::nullopt, 1000)}});
    MorphStage shown(deck, drawing);
    QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
    const std::function<void()> paintStage = intoMorph(shown, image);
    // Measures the frame at 516 ms; the frame at 500 ms was already painted inside intoMorph.
    EXPECT_EQ(pooled_threads::pooledSleepsDuring(paintStage), 0);
    // At 516 ms (0.547 eased) the ball's centre has left 210 for 483.
    const QRgb centre = image.pixel(483, 270);
    EXPECT_GT(qRed(centre), 200);
    EXPECT_LT(qBlue(centre), 60);
    // The ball now spans x 333 to 633. At the start it covered 60 to 360, so a white pixel at 180
    // shows that nothing stayed behind at the old place.
    EXPECT_EQ(image.pixel(180, 270), kWhite);
    EXPECT_EQ(shown.morph().fallbacks(), 0);

    const StageScene scene = sceneOf(deck, "s1", "s2", 0.516);
    // The counterpart to the zero above: on a plain canvas the same moment does make this thread
    // wait for pooled ones, which proves that the counter would have noticed.
    EXPECT_GT(pooled_threads::pooledSleepsDuring([&] { EXPECT_TRUE(paint(shown.morph(), scene)); }), 0);
}

// A picture turned inside an oval mask and a shape tiled with a picture travel on
// the painting thread alone, with their pictures' own colours: the stage's morph
// frame hands nothing to the raster engine's threads, which the same frame painted
// on a plain canvas does, and waits for.
TEST_F(MorphTransitionTest, TurnedMaskedAndTiledPicturesTravelOnThePaintingThreadAlone)
{
    QImage photo(64, 48, QImage::Format_RGB32); // magenta above, cyan below
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, y < 24 ? 0xFFFF00FF : 0xFF00FFFF);
    // Answers each picture request with the same photo, whatever id or size is asked for. The
    // lambda holds its own copy of the image, so it does not depend on the local one.
    Drawing pictured([photo](const QString&, double, double) { return render::ResolvedPicture(photo); });
    const auto picture = [](const QString& id, double x, const QString& parent) {
        // The fifth value is what turns the picture; the other frames built here leave it out.
        const EmuFrame frame{int64_t(x * 12700), 60 * 12700, 280 * 12700, 220 * 12700, 20};
        return makeRef<ImageObject>(id, builder_deck::based(parent, frame), QStringLiteral("i1"), ImageCrop::whole(),
                                    PresetGeometry::make(QStringLiteral("ellipse")));
    };
    const auto tiled = [](const QString& id, double x, const QString& parent) {
        const EmuFrame frame{int64_t(x * 12700), 320 * 12700, 300 * 12700, 180 * 12700};
        return builder_deck::shapeOf(id, builder_deck::Look{PictureFill::make("i1", PictureFillMode::tile)}, nullptr,
                                     QStringLiteral("roundRect"), frame, parent);
    };
    const Presentation deck =
        slidesWith({{"s1", {"a", "c"}}, {"s2", {"b", "d"}}},
                   {model::testing::real::media("i1"), picture("a", 40, "s1"), keyed(picture("b", 600, "s2"), "a"),
                    tiled("c", 60, "s1"), keyed(tiled("d", 560, "s2"), "c")},
                   {{"s2", transition("morph", std::nullopt, 1000)}});
    MorphStage shown(deck, pictured);
    QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
    const std::function<void()> paintStage = intoMorph(shown, image);
    EXPECT_EQ(pooled_threads::pooledSleepsDuring(paintStage), 0);
    EXPECT_EQ(shown.morph().fallbacks(), 0);
    // Both pictures show, not the grey of a picture that cannot be drawn.
    int magenta = 0;
    int cyan = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Only exact colours count. Pixels blended at edges or between the two halves are left
            // out, and so is the grey of a failed picture, so the totals rest on picture content
            // drawn unaltered.
            magenta += image.pixel(x, y) == 0xFFFF00FFu;
            cyan += image.pixel(x, y) == 0xFF00FFFFu;
        }
    EXPECT_GT(magenta, 20000);
    EXPECT_GT(cyan, 20000);

    StageScene scene = sceneOf(deck, "s1", "s2", 0.516);
    // sceneOf points at the fixture's own drawing, which lacks the photo; renderer and pictures
    // both have to be those the stage used.
    scene.renderer = &pictured.renderer;
    scene.pictures = &pictured.pictures;
    EXPECT_GT(pooled_threads::pooledSleepsDuring([&] { EXPECT_TRUE(paint(shown.morph(), scene)); }), 0);
}

TEST_F(MorphTransitionTest, PlansAreKeptForTheFourPairsPaintedMostRecently)
{
    std::vector<std::pair<QString, QStringList>> slides;
    std::vector<EntityRef> objects;
    for (int i = 1; i <= 6; ++i) {
        const QString slide = QStringLiteral("s%1").arg(i);
        const QString id = QStringLiteral("o%1").arg(i);
        slides.emplace_back(slide, QStringList{id});
        // All six objects share the key k, so each slide pairs with the one after it and six
        // slides give five different pairs.
        objects.push_back(keyed(box(id, 100.0 * i, 100, 80, 80, 0xff0000, slide), "k"));
    }
    const Presentation deck = slidesWith(slides, objects);
    // Builds a new scene on each call, so a plan can be reused only because equal scenes give
    // equal run keys, not because the same scene object comes back.
    const auto pair = [&](int i) {
        return sceneOf(deck, QStringLiteral("s%1").arg(i), QStringLiteral("s%1").arg(i + 1));
    };
    MorphTransition morph;
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(paint(morph, pair(i)));
    // After this the pairs stand, oldest first, as 2, 3, 4, 1. Without the repaint pair 1 would be
    // the next to go.
    EXPECT_TRUE(paint(morph, pair(1))); // reused, and now the most recent
    EXPECT_EQ(morph.prepared(), 4);

    // A fifth pair pushes out pair 2, the one unused the longest, and not pair 1, which was made
    // first.
    EXPECT_TRUE(paint(morph, pair(5)));
    EXPECT_EQ(morph.prepared(), 5);
    // Asks by key instead of painting, because painting would prepare a dropped pair again and
    // hide that it was gone.
    EXPECT_TRUE(morph.holdsRun(RunKey::of(pair(1))));
    EXPECT_FALSE(morph.holdsRun(RunKey::of(pair(2))));
    // The dropped pair still paints; it only costs a new plan, the sixth.
    EXPECT_TRUE(paint(morph, pair(2)));
    EXPECT_EQ(morph.prepared(), 6);
    EXPECT_EQ(morph.fallbacks(), 0);
}

TEST_F(MorphTransitionTest, AMissingSlideFallsBackOnEveryFrameAndBuildsNoPlan)
{
    const Presentation deck = slidesWith({{"s1", {"a"}}}, {box("a", 100, 100, 80, 80, 0xff0000, "s1")});
    MorphTransition morph;
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_FALSE(paint(morph, sceneOf(deck, "s1", "gone")));
        // The counter goes up on each refused frame, not once for the pair, while no plan is
        // counted at the end.
        EXPECT_EQ(morph.fallbacks(), frame);
    }
    EXPECT_EQ(morph.prepared(), 0);
}

TEST_F(MorphTransitionTest, AFailedPairIsTriedAgainOnlyAfterFourNewerFailures)
{
    const Presentation deck = slidesWith({{"s1", {"a"}}, {"s2", {"b"}}},
                                         {box("a", 100, 100, 80, 80, 0xff0000, "s1"),
                                          box("b", 100, 100, 80, 80, 0xff0000, "s2")});
    FailingRenderer failing;
    StageScene broken = sceneOf(deck, "s1", "s2");
    broken.renderer = &failing;
    MorphTransition morph;

    EXPECT_FALSE(paint(morph, broken));
    // One attempt makes one call although both slides hold an object: the first throw ends it.
    // Each further attempt therefore adds exactly one.
    EXPECT_EQ(failing.draws, 1);
    EXPECT_FALSE(paint(morph, broken));
    EXPECT_EQ(failing.draws, 1); // skipped at once
    // These pairs use the fixture's own renderer and fail for want of a slide, so they fill the
    // list of failures without touching failing.draws.
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(paint(morph, sceneOf(deck, "s1", QStringLiteral("gone%1").arg(i))));
    EXPECT_FALSE(paint(morph, broken));
    EXPECT_EQ(failing.draws, 1); // still among the last four failures
    // The fourth newer failure pushes the broken pair out. The skip just before did not renew its
    // place; if it had, gone1 would have been dropped instead and the next paint would still be
    // skipped.
    EXPECT_FALSE(paint(morph, sceneOf(deck, "s1", "gone4")));
    EXPECT_FALSE(paint(morph, broken));
    EXPECT_EQ(failing.draws, 2);
    // Skipped frames are fallbacks too: four paints of the broken pair and four of missing slides
    // make 8.
    EXPECT_EQ(morph.fallbacks(), 8);
    EXPECT_EQ(morph.prepared(), 0);
}

TEST_F(MorphTransitionTest, RunKeysHoldTheRevisionAndCompareRendererAndPicturesByIdentity)
{
    const Presentation deck = slidesWith({{"s1", {}}, {"s2", {}}}, {});
    const StageScene scene = sceneOf(deck, "s1", "s2");
    EXPECT_EQ(RunKey::of(scene), RunKey::of(scene));
    EXPECT_EQ(RunKey::of(scene).hash(), RunKey::of(scene).hash());

    // The same entities in a new revision: a new key, though no slide changed.
    StageScene edited = scene;
    // A second presentation over the same store: its contents are equal, so only the revision can
    // tell the two keys apart.
    edited.presentation = Presentation(deck.store());
    EXPECT_FALSE(RunKey::of(edited) == RunKey::of(scene));
    StageScene reversed = scene;
    // Direction is part of the key, as a morph from s2 to s1 is not the one from s1 to s2.
    std::swap(reversed.fromSlideId, reversed.toSlideId);
    EXPECT_FALSE(RunKey::of(reversed) == RunKey::of(scene));

    // Pictures made at the address of freed ones are other pictures.
    std::optional<pellavo::render::SlidePictures> pictures(std::in_place);
    StageScene first = scene;
    first.pictures = &*pictures;
    const RunKey before = RunKey::of(first);
    pictures.reset();
    pictures.emplace();
    // The comparison below means something only if the address is unchanged; with a different one
    // the keys would differ for a trivial reason.
    ASSERT_EQ(first.pictures, &*pictures);
    EXPECT_FALSE(RunKey::of(first) == before);
}

TEST_F(MorphTransitionTest, AnIncomingObjectWhoseEntranceHasNotRunIsNeitherPairedNorDrawn)
{
    // b would pair with a by key, but its entrance is still to come: a leaves and c
    // arrives, b takes no part.
    const Presentation deck =
        slidesWith({{"s1", {"a"}}, {"s2", {"b", "c"}}},
                   {box("a", 100, 100, 80, 80, 0xff0000, "s1"), keyed(box("b", 500, 100, 80, 80, 0xff0000, "s2"), "a"),
                    box("c", 100, 300, 80, 80, 0x0000ff, "s2")});
    StageScene scene = sceneOf(deck, "s1", "s2");
    StageObjectState unseen;
    unseen.visible = false;
    // States are looked up by object id, and this one marks b as not visible yet on the incoming
    // slide.
    scene.toStates.emplace("b", unseen);

    const auto plan = MorphPlan::build(scene);
    ASSERT_EQ(plan->layers.size(), 2u);
    // std::get throws if the layer is a couple, so this line also checks that a was not paired.
    // The outgoing object comes first in the plan and is drawn beneath the arriving one.
    const auto& leaving = std::get<MorphLone>(plan->layers[0]);
    const auto& arriving = std::get<MorphLone>(plan->layers[1]);
    EXPECT_TRUE(leaving.outgoing);
    EXPECT_EQ(leaving.side.resolved->object->id(), "a");
    EXPECT_FALSE(arriving.outgoing);
    EXPECT_EQ(arriving.side.resolved->object->id(), "c");
    const auto ops = plan->opsAt(0.5, drawing.layouter);
    EXPECT_TRUE(draws(ops, "a"));
    EXPECT_TRUE(draws(ops, "c"));
    EXPECT_FALSE(draws(ops, "b"));
    // At the ends the lone objects of the other slide are gone.
    EXPECT_FALSE(draws(plan->opsAt(0, drawing.layouter), "c"));
    // Progress 0 must look like s1 and progress 1 like s2, so a lone object is left out altogether
    // at the end where it does not belong.
    EXPECT_FALSE(draws(plan->opsAt(1, drawing.layouter), "a"));
}

TEST_F(MorphTransitionTest, UnchangedTextMovesAsOneCopyAndAChangedWordCrossFades)
{
    // x2 and x3 both carry the key x1, so s2 also pairs with s3, although neither object's id is
    // that key.
    const Presentation deck = slidesWith(
        {{"s1", {"x1"}}, {"s2", {"x2"}}, {"s3", {"x3"}}},
        {textBox("x1", 100, 100, "Hello world", "s1"), keyed(textBox("x2", 400, 300, "Hello world", "s2"), "x1"),
         keyed(textBox("x3", 100, 300, "Hello there", "s3"), "x1")});

    const auto moved = MorphPlan::build(sceneOf(deck, "s1", "s2"));
    ASSERT_EQ(moved->layers.size(), 1u);
    const auto& same = std::get<MorphCouple>(moved->layers[0]);
    EXPECT_EQ(same.mode, MorphMode::morph);
    EXPECT_TRUE(same.sameText);
    const int texts = countTexts(same.to.textOps);
    ASSERT_GT(texts, 0);
    // As many texts halfway as the target has alone: the text is drawn once and moved. A
    // cross-fade would give twice the number.
    EXPECT_EQ(countTexts(moved->opsAt(0.5, drawing.layouter)), texts);

    const auto changed = MorphPlan::build(sceneOf(deck, "s2", "s3"));
    ASSERT_EQ(changed->layers.size(), 1u);
    const auto& other = std::get<MorphCouple>(changed->layers[0]);
    EXPECT_FALSE(other.sameText);
    const auto ops = changed->opsAt(0.5, drawing.layouter);
    // With a word changed, both versions are drawn in full, so the texts of the two sides add up.
    EXPECT_EQ(countTexts(ops), countTexts(other.from.textOps) + countTexts(other.to.textOps));
    int halfFaded = 0;
    for (const DrawGroup* group : builder_deck::opsOf<DrawGroup>(ops))
        if (group->opacity == 0.5)
            ++halfFaded;
    EXPECT_EQ(halfFaded, 2);
}

TEST_F(MorphTransitionTest, AGroupOfTheSameSizeAndLookIsCarriedAResizedOneFused)
{
    namespace real = model::testing::real;
    // Groups stand at (100, 100) pt with one child each; only the size varies, 914400 EMU being 72
    // pt and 1828800 being 144 pt.
    const auto groupAt = [](const QString& id, const QString& slide, int64_t size, const QString& child) {
        const auto group = real::group(id, slide, {child});
        return group->withBase(group->base().withFrame(EmuFrame(1270000, 1270000, size, size)));
    };
    const Presentation deck = slidesWith(
        {{"s1", {"g1"}}, {"s2", {"g2"}}, {"s3", {"g3"}}},
        {groupAt("g1", "s1", 914400, "c1"), box("c1", 0, 0, 72, 72, 0xff0000, "g1"),
         keyed(groupAt("g2", "s2", 914400, "c2"), "g1"), box("c2", 0, 0, 72, 72, 0xff0000, "g2"),
         keyed(groupAt("g3", "s3", 1828800, "c3"), "g1"), box("c3", 0, 0, 72, 72, 0xff0000, "g3")});

    const auto carried = MorphPlan::build(sceneOf(deck, "s1", "s2"));
    ASSERT_EQ(carried->layers.size(), 1u);
    // Size and look are equal, so the group can travel as it is drawn.
    EXPECT_EQ(std::get<MorphCouple>(carried->layers[0]).mode, MorphMode::carry);
    const auto fused = MorphPlan::build(sceneOf(deck, "s2", "s3"));
    ASSERT_EQ(fused->layers.size(), 1u);
    // Twice the size rules out carrying, even though the child box is the same 72 pt red square in
    // both groups.
    EXPECT_EQ(std::get<MorphCouple>(fused->layers[0]).mode, MorphMode::fuse);
}

TEST_F(MorphTransitionTest, TextOpsAreTextsAndGroupsHoldingNothingElse)
{
    const Presentation deck = slidesWith({{"s1", {"a"}}}, {box("a", 0, 0, 10, 10, 0xff0000, "s1")});
    const auto drawn = drawing.renderer.drawObject(deck, "a")->ops;
    ASSERT_FALSE(drawn.empty());
    const DrawOpRef body = drawn.front();
    // The box has no text, and the check makes sure that its first op can stand for a drawing that
    // is not text.
    ASSERT_FALSE(body->is<DrawText>());
    const DrawOpRef text = DrawText::make(QStringLiteral("a"), {}, pellavo::model::Affine::identity);

    const DrawOpRef textGroup = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{text, text});
    // A group with a text and a shape body is dropped whole; its text is not picked out of it.
    const DrawOpRef mixed = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{text, body});
    // An empty group holds nothing but texts in the strict sense, yet it is not kept: a group
    // needs at least one text.
    const DrawOpRef empty = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{});
    const auto kept = MorphPlan::textOpsOf({body, textGroup, mixed, empty, text});
    // Of the five ops given, the group of texts and the bare text remain, in the order in which
    // they came.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], textGroup);
    EXPECT_EQ(kept[1], text);
}

} // namespace morph_transition_test
