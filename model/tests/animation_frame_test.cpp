/*
 * Samples compiled timelines at a step and a time within it, and checks the visibility, opacity,
 * position, scale, rotation, clip and colours that result. Effects pass through compileShapes into
 * a timeline; frameAt then yields a frame from which object or paragraph returns the properties to
 * compare. Local time mapping, easing and text forms are tested directly, without a deck. Most
 * runs last 1000 ms, so 250 means a quarter of the way and expected values can be read as simple
 * fractions. Effects given without a trigger wait for a click, which is why sampling often begins
 * at step 1.
 */
#include "model/playback/animation_compiler.h"
#include "model/playback/animation_frame.h"

#include "model/tests/anim_deck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace animation_frame_test {

using namespace pellavo::model;
using namespace pellavo::model::testing;
using anim::deck;
using anim::fileEffect;
using anim::recipeEffect;

namespace {

constexpr auto onClick = EffectTrigger::onClick;
constexpr auto withPrev = EffectTrigger::withPrevious;

// Each id becomes a shape on s1 and is also listed in the slide's object order.
CompiledTimeline compileShapes(const QStringList& ids, std::vector<Effect> effects)
{
    std::vector<EntityRef> objects;
    for (const auto& id : ids)
        objects.push_back(real::shape(id, "s1"));
    return CompiledTimeline::compile(deck(objects, ids, std::move(effects)), "s1", AnimationCatalog::standard());
}

// Skips the compiler so that one run and the total active time can be set independently. The
// target and behaviours stay at their defaults, since only the time mapping is tested.
CompiledEffect effectWith(int durationMs, int activeMs, bool autoReverse, double accelerate = 0, double decelerate = 0)
{
    CompiledEffect e;
    e.effect.autoReverse = autoReverse;
    e.effect.accelerate = accelerate;
    e.effect.decelerate = decelerate;
    e.durationMs = durationMs;
    e.activeMs = activeMs;
    return e;
}

Behavior reveal(const char* shape, const char* direction, bool in)
{
    Behavior b;
    b.kind = BehaviorKind::reveal;
    b.durationMs = 1000;
    b.reveal = QString::fromLatin1(shape);
    // A null direction leaves the field unset, which lets a test check what a shape does by
    // default.
    if (direction)
        b.revealDirection = QString::fromLatin1(direction);
    b.revealIn = in;
    return b;
}

} // namespace

TEST(CompiledEffect, MapsLocalTimeThroughRepetitionAndReversal)
{
    Effect twiceReversed;
    twiceReversed.durationMs = 1000;
    twiceReversed.autoReverse = true;
    twiceReversed.repeat.count = 2;
    const int active = twiceReversed.activeMs(1000);
    // Two repeats of 1000 ms there and 1000 ms back.
    EXPECT_EQ(active, 4000);
    const CompiledEffect e = effectWith(1000, active, true);
    EXPECT_DOUBLE_EQ(e.iterationTime(500), 500);
    // A full cycle is 2000 ms, so 1500 is 500 ms into the way back: 2000 - 1500 = 500.
    EXPECT_DOUBLE_EQ(e.iterationTime(1500), 500); // on the way back
    EXPECT_DOUBLE_EQ(e.iterationTime(1000), 1000);
    EXPECT_DOUBLE_EQ(e.iterationTime(4000), 0); // over: rests at its first state
    EXPECT_DOUBLE_EQ(e.iterationTime(9000), 0);
    // Times before the start are held at 0.
    EXPECT_DOUBLE_EQ(e.iterationTime(-5), 0);

    const CompiledEffect twoAndAHalf = effectWith(1000, 2500, false);
    // Time is first held at the active length, 2500, which is 500 ms into the third run. The
    // effect therefore rests halfway through.
    EXPECT_DOUBLE_EQ(twoAndAHalf.iterationTime(99999), 500);
    // The plain remainder of 2000 by 1000 would be 0 and make the object jump back to its first
    // state. A whole number of runs counts as the end of the last one.
    EXPECT_DOUBLE_EQ(twoAndAHalf.iterationTime(2000), 1000); // a whole period ends it

    const CompiledEffect unbounded = effectWith(1000, EffectTiming::kUnboundedMs, false);
    // Still repeating after 100 full runs, with 250 ms left over in the current one.
    EXPECT_DOUBLE_EQ(unbounded.iterationTime(100250), 250);
}

TEST(CompiledEffect, EasesWithConstantAccelerationAndDeceleration)
{
    EXPECT_DOUBLE_EQ(animationEase(0.3, 0, 0), 0.3);
    // 0.8 and 0.8 behave as 0.5 and 0.5.
    for (double u : {0.1, 0.25, 0.5, 0.8, 0.95})
        EXPECT_DOUBLE_EQ(animationEase(u, 0.8, 0.8), animationEase(u, 0.5, 0.5)) << u;
    EXPECT_DOUBLE_EQ(animationEase(0.5, 0.5, 0.5), 0.5);
    // Whatever the shares, 0 must stay 0 and 1 must stay 1, or effects would miss their exact
    // first and last states.
    EXPECT_DOUBLE_EQ(animationEase(1, 0.3, 0.2), 1);
    EXPECT_DOUBLE_EQ(animationEase(0, 0.3, 0.2), 0);
    EXPECT_LT(animationEase(0.1, 0.5, 0), 0.1); // slow start
    EXPECT_GT(animationEase(0.9, 0, 0.5), 0.9); // slow end
    // Equal shares make the curve symmetrical, so the midpoint stays at 500.
    EXPECT_DOUBLE_EQ(effectWith(1000, 1000, false, 0.5, 0.5).iterationTime(500), 500);
}

TEST(AnimationFrame, EarlierStepsShowTheirEndAndLaterOnesNothing)
{
    // step 1: a appears; step 2: b fades in, c fades in after a delay; step 3: d.
    Effect delayedFade = recipeEffect("ec", EffectClass::entrance, "fade", "c", withPrev, 1000);
    delayedFade.delayMs = 500;
    const CompiledTimeline t = compileShapes(
        {"a", "b", "c", "d"},
        {recipeEffect("ea", EffectClass::entrance, "fade", "a", onClick, 1000),
         recipeEffect("eb", EffectClass::entrance, "fade", "b", onClick, 1000), delayedFade,
         recipeEffect("ed", EffectClass::entrance, "fade", "d", onClick, 1000)});
    const AnimationFrame f = t.frameAt(2, 0);
    ASSERT_EQ(f.objects.size(), 4u);
    // The effect on a belongs to an earlier step and is complete, so a is back to the plain
    // defaults.
    EXPECT_EQ(*f.object("a"), AnimatedProps{});
    // At time 0 b has already started: it is visible but fully transparent. c shares the step but
    // is hidden until its delay of 500 ms has passed, and d waits for the next click.
    EXPECT_TRUE(f.object("b")->visible);
    EXPECT_DOUBLE_EQ(f.object("b")->opacity, 0);
    EXPECT_FALSE(f.object("c")->visible);
    EXPECT_FALSE(f.object("d")->visible);

    const AnimationFrame mid = t.frameAt(2, 750);
    EXPECT_DOUBLE_EQ(mid.object("b")->opacity, 0.75);
    // c has run for 750 - 500 = 250 of its 1000 ms.
    EXPECT_DOUBLE_EQ(mid.object("c")->opacity, 0.25);

    // Before any click everything that enters later is hidden.
    const AnimationFrame start = t.frameAt(0, 0);
    for (const auto& [id, props] : start.objects)
        EXPECT_FALSE(props.visible) << id.toStdString();
}

TEST(AnimationFrame, CombinesEffectsOnOneObject)
{
    const CompiledTimeline t = compileShapes(
        {"a"}, {fileEffect("m1", "a", {anim::moveBehavior(1000, 0.1, 0)}, onClick),
                fileEffect("m2", "a", {anim::moveBehavior(1000, 0.2, 0.3)}, withPrev),
                fileEffect("s1", "a", {anim::scaleBehavior(1000, 2)}, withPrev),
                fileEffect("s2", "a", {anim::scaleBehavior(1000, 3)}, withPrev),
                fileEffect("o1", "a", {anim::opacityBehavior(0, 1000, 1, 0.2)}, withPrev),
                fileEffect("o2", "a", {anim::opacityBehavior(0, 1000, 1, 0.6)}, withPrev)});
    // The frame is a temporary, so the properties are copied out before it goes away.
    const AnimatedProps p = *t.frameAt(1, 1000).object("a");
    EXPECT_DOUBLE_EQ(p.dx, 0.3);
    EXPECT_DOUBLE_EQ(p.dy, 0.3);
    EXPECT_DOUBLE_EQ(p.scaleX, 6);
    EXPECT_DOUBLE_EQ(p.scaleY, 6);
    EXPECT_DOUBLE_EQ(p.opacity, 0.6);
}

TEST(AnimationFrame, RotatesFromZeroWithoutAStartAngle)
{
    const CompiledTimeline t =
        compileShapes({"a"}, {recipeEffect("e1", EffectClass::emphasis, "spin", "a", onClick, 2000)});
    // A spin covers 360 degrees, so 500 of 2000 ms gives 90. At its end it stays at 360 instead of
    // returning to 0.
    EXPECT_DOUBLE_EQ(t.frameAt(1, 500).object("a")->rotation, 90);
    EXPECT_DOUBLE_EQ(t.frameAt(1, 2000).object("a")->rotation, 360);
    EXPECT_DOUBLE_EQ(t.frameAt(0, 0).object("a")->rotation, 0);
}

// A zoom grows an entering object from nothing as it fades in and shrinks a leaving one
// to nothing as it fades out, hidden at the end; a disappear hides its object at once.
TEST(AnimationFrame, ZoomsScaleWithTheirFadeAndADisappearHidesAtOnce)
{
    const struct {
        const char* what;
        EffectClass effectClass;
        const char* kind;
        int step;
        int ms;
        bool visible;
        double opacity;
        double scale;
    } rows[] = {
        {"zoom in, before its click", EffectClass::entrance, "zoom", 0, 0, false, 0, 1},
        {"zoom in, a quarter in", EffectClass::entrance, "zoom", 1, 250, true, 0.25, 0.25},
        {"zoom in, at its end", EffectClass::entrance, "zoom", 1, 1000, true, 1, 1},
        {"zoom out, before its click", EffectClass::exit, "zoom", 0, 0, true, 1, 1},
        {"zoom out, a quarter in", EffectClass::exit, "zoom", 1, 250, true, 0.75, 0.75},
        {"zoom out, at its end", EffectClass::exit, "zoom", 1, 1000, false, 0, 0},
        {"disappear, before its click", EffectClass::exit, "disappear", 0, 0, true, 1, 1},
        {"disappear, at its click", EffectClass::exit, "disappear", 1, 0, false, 1, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const CompiledTimeline t = compileShapes({"a"}, {recipeEffect("e1", row.effectClass, row.kind, "a", onClick, 1000)});
        const AnimationFrame frame = t.frameAt(row.step, row.ms);
        // An object that the frame does not mention is drawn with the default properties, so a
        // missing entry is compared as such. The frame is kept in a variable because object
        // returns a pointer.
        const AnimatedProps props = frame.object("a") ? *frame.object("a") : AnimatedProps{};
        EXPECT_EQ(props.visible, row.visible) << "shown";
        // Opacity and scale mean nothing for a hidden object, so the numbers in those rows are not
        // compared.
        if (!props.visible)
            continue;
        EXPECT_NEAR(props.opacity, row.opacity, 1e-9) << "opacity";
        EXPECT_NEAR(props.scaleX, row.scale, 1e-9) << "width";
        EXPECT_NEAR(props.scaleY, row.scale, 1e-9) << "height";
    }
}

TEST(AnimationFrame, WipesClipTheBox)
{
    Effect wipeOut = recipeEffect("e1", EffectClass::exit, "wipe", "a", onClick, 1000);
    wipeOut.params = {{"direction", "top"}}; // travels down
    const CompiledTimeline t = compileShapes({"a"}, {wipeOut});
    const AnimatedProps half = *t.frameAt(1, 500).object("a");
    // The clip gives left, top, right and bottom as fractions of the object's box, followed by the
    // ellipse flag; what lies inside stays visible.
    EXPECT_EQ(half.clip, (RevealClip{0, 0, 1, 0.5, false}));
    EXPECT_TRUE(half.visible);
    const AnimatedProps end = *t.frameAt(1, 1000).object("a");
    // At its end an exit has both an empty clip and visibility off.
    EXPECT_EQ(end.clip, RevealClip::nothing());
    EXPECT_FALSE(end.visible);

    // Sampled at a quarter of the run. An incoming wipe to the left starts at the right edge, so
    // its border is at 1 - 0.25 = 0.75. Box and split open from the centre, 0.5 ± 0.125. A split
    // without a direction opens as a horizontal band. The last row is an exit, so three quarters
    // remain: 0.5 ± 0.375.
    const struct {
        const char* shape;
        const char* direction;
        bool in;
        RevealClip clip;
    } rows[] = {
        {"wipe", "left", true, {0.75, 0, 1, 1, false}},
        {"wipe", "right", true, {0, 0, 0.25, 1, false}},
        {"wipe", "up", true, {0, 0.75, 1, 1, false}},
        {"box", "in", true, {0.375, 0.375, 0.625, 0.625, false}},
        {"split", "verticalIn", true, {0.375, 0, 0.625, 1, false}},
        {"split", nullptr, true, {0, 0.375, 1, 0.625, false}},
        {"box", "out", false, {0.125, 0.125, 0.875, 0.875, false}},
    };
    for (const auto& row : rows) {
        const CompiledTimeline r =
            compileShapes({"a"}, {fileEffect("e1", "a", {reveal(row.shape, row.direction, row.in)})});
        EXPECT_EQ(r.frameAt(1, 250).object("a")->clip, row.clip) << row.shape;
    }
    const CompiledTimeline circle = compileShapes({"a"}, {fileEffect("e1", "a", {reveal("circle", "in", true)})});
    const RevealClip c = *circle.frameAt(1, 1000 - 1).object("a")->clip;
    EXPECT_TRUE(c.ellipse);
    // The full circle has to reach the corners of the box, so its half-width grows to √2 / 2,
    // about 0.707, and the clip runs past the box: left is about -0.206 here.
    EXPECT_NEAR(c.left, 0.5 - 0.999 * std::sqrt(2.0) / 2, 1e-12);
    // A finished entrance drops its clip altogether, so nothing is cut from the resting object.
    EXPECT_FALSE(circle.frameAt(1, 1000).object("a")->clip.has_value());
}

TEST(AnimationFrame, UnknownRevealShapesFade)
{
    const CompiledTimeline in = compileShapes({"a"}, {fileEffect("e1", "a", {reveal("pptx:dissolve", nullptr, true)})});
    // An entrance fades in with its progress and an exit fades out, 1 - 0.25 = 0.75, both without
    // a clip until the end.
    EXPECT_DOUBLE_EQ(in.frameAt(1, 250).object("a")->opacity, 0.25);
    EXPECT_FALSE(in.frameAt(1, 250).object("a")->clip.has_value());
    const CompiledTimeline out =
        compileShapes({"a"}, {fileEffect("e1", "a", {reveal("odp:random", nullptr, false)})});
    EXPECT_DOUBLE_EQ(out.frameAt(1, 250).object("a")->opacity, 0.75);
    // The end state is the same as for known shapes: an exit leaves nothing visible.
    EXPECT_EQ(out.frameAt(1, 1000).object("a")->clip, RevealClip::nothing());
}

TEST(AnimationFrame, BlendsColoursFromThePresentColour)
{
    Behavior text;
    text.kind = BehaviorKind::color;
    text.durationMs = 1000;
    text.colorTarget = ColorTarget::text;
    text.toColor = FixedColor(0x00ff00);
    // Copied from the text behaviour to share its timing; target and colours are then replaced.
    Behavior fill = text;
    fill.colorTarget = ColorTarget::fill;
    fill.fromColor = FixedColor(0x000000, 0.0);
    fill.toColor = FixedColor(0xff8001, 1.0);
    const CompiledTimeline t = compileShapes({"a"}, {fileEffect("e1", "a", {text, fill})});
    const AnimatedProps p = *t.frameAt(1, 500).object("a");
    EXPECT_EQ(p.text, FixedColor(0x00ff00)); // no present text colour: the end colour from the start
    // Halfway, the channels are 127.5, 64 and 0.5, and halves round up to 0x80, 0x40 and 0x01.
    // Colour and alpha are blended separately, so the transparent start still darkens the colour.
    EXPECT_EQ(p.fill, FixedColor(0x804001, 0.5));
    EXPECT_FALSE(p.stroke.has_value());
}

TEST(AnimationFrame, MovesByFormulas)
{
    Behavior b;
    b.kind = BehaviorKind::move;
    b.durationMs = 1000;
    b.fromPosition = AnimPosition{"x", "y"};
    b.toPosition = AnimPosition{"x+0.1", "y"};
    // Differs from b only in its end position, whose vertical formula divides by zero.
    Behavior broken = b;
    broken.toPosition = AnimPosition{"x", "1/0"};
    const CompiledTimeline t =
        compileShapes({"a", "b"}, {fileEffect("e1", "a", {b}), fileEffect("e2", "b", {broken}, withPrev)});
    const AnimatedProps a = *t.frameAt(1, 1000).object("a");
    // A formula gives a position on the slide, while the frame holds an offset from the resting
    // place, so x + 0.1 becomes 0.1.
    EXPECT_NEAR(a.dx, 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(a.dy, 0); // both vertical sides stand still
    const AnimatedProps bb = *t.frameAt(1, 1000).object("b");
    EXPECT_DOUBLE_EQ(bb.dy, 0); // an infinite side counts as no offset
    EXPECT_DOUBLE_EQ(bb.dx, 0);

    // A fly-in from the bottom starts just below the slide: 1 + h/2 - y.
    const CompiledTimeline fly = compileShapes({"c"}, {recipeEffect("e1", EffectClass::entrance, "fly", "c")});
    const AnimBox box = fly.boxOf("c");
    // The formula places the centre at 1 + height/2, and subtracting the resting centre y turns it
    // into an offset.
    EXPECT_DOUBLE_EQ(fly.frameAt(1, 0).object("c")->dy, 1 + box.height / 2 - box.y);
    EXPECT_DOUBLE_EQ(fly.frameAt(1, 1000).object("c")->dy, 0);
}

TEST(AnimationFrame, FollowsMotionPathsFromTheirFirstPoint)
{
    Behavior b;
    b.kind = BehaviorKind::move;
    b.durationMs = 1000;
    b.path = *MotionPath::parse(u"M 0.1 0.1 L 0.5 0.1");
    const CompiledTimeline t = compileShapes({"a"}, {fileEffect("e1", "a", {b})});
    // The first point of the path stands for the object's resting place. Halfway the path is at
    // 0.3, so the offset is 0.3 - 0.1 = 0.2; the starting 0.1, 0.1 itself does not shift the
    // object.
    EXPECT_DOUBLE_EQ(t.frameAt(1, 500).object("a")->dx, 0.2);
    EXPECT_DOUBLE_EQ(t.frameAt(1, 500).object("a")->dy, 0);
}

TEST(AnimationFrame, AnimatesParagraphsSeparately)
{
    auto text = real::textWithKeys({1, 2, 3});
    const Presentation p = deck({real::shape("a", "s1", text)}, {"a"},
                                {recipeEffect("e1", EffectClass::entrance, "fade", "a", onClick, 1000, 2, 2),
                                 recipeEffect("e2", EffectClass::emphasis, "spin", "a", onClick, 1000)});
    const CompiledTimeline t = CompiledTimeline::compile(p, "s1", AnimationCatalog::standard());
    const AnimationFrame before = t.frameAt(0, 0);
    // The effect names key 2, but paragraphs are looked up by zero-based index, here 1.
    ASSERT_NE(before.paragraph("a", 1), nullptr);
    EXPECT_FALSE(before.paragraph("a", 1)->visible);
    // No effect touches this paragraph, so it has no entry; callers must expect a null pointer.
    EXPECT_EQ(before.paragraph("a", 0), nullptr);
    ASSERT_NE(before.object("a"), nullptr); // the object's own effect comes later, still visible
    EXPECT_TRUE(before.object("a")->visible);

    const AnimationFrame after = t.frameAt(1, 500);
    EXPECT_DOUBLE_EQ(after.paragraph("a", 1)->opacity, 0.5);
    EXPECT_TRUE(after.paragraph("a", 1)->visible);
}

TEST(AnimationFrame, EffectsRepeatingUntilTheEndKeepRunningInLaterSteps)
{
    Effect spin = recipeEffect("e1", EffectClass::emphasis, "spin", "a", onClick, 1000);
    spin.repeat = EffectRepeat{1.0, false, true};
    Effect untilClick = recipeEffect("e2", EffectClass::emphasis, "spin", "b", withPrev, 1000);
    untilClick.repeat = EffectRepeat{1.0, true, false};
    const CompiledTimeline t =
        compileShapes({"a", "b", "c"}, {spin, untilClick, recipeEffect("e3", EffectClass::entrance, "fade", "c")});
    const AnimationFrame f = t.frameAt(2, 250);
    // A quarter of the 1000 ms run gives 90 degrees.
    EXPECT_DOUBLE_EQ(f.object("a")->rotation, 90); // phase from the start of step 2
    // The click that starts step 2 ends this one, and it is held at its final state instead of the
    // angle it had when the click came.
    EXPECT_DOUBLE_EQ(f.object("b")->rotation, 360); // rests at the end of one run
}

TEST(AnimationFrame, TextForms)
{
    AnimatedProps p;
    p.clip = RevealClip{0, 0, 1, 0.5, false};
    // The clip is added only when it is set; the second text below ends after the rotation.
    EXPECT_EQ(p.toString(), "AnimatedProps(visível, op 1.0, (0.0, 0.0), ×(1.0, 1.0), 0.0°, RevealClip(0.0, 0.0, 1.0, 0.5))");
    p.visible = false;
    p.clip.reset();
    EXPECT_EQ(p.toString(), "AnimatedProps(escondido, op 1.0, (0.0, 0.0), ×(1.0, 1.0), 0.0°)");
    // The ellipse flag is printed only when true. The parentheses around the value keep its commas
    // from splitting the macro arguments.
    EXPECT_EQ((RevealClip{0, 0, 1, 1, true}).toString(), "RevealClip(0.0, 0.0, 1.0, 1.0, elipse)");
}

} // namespace animation_frame_test
