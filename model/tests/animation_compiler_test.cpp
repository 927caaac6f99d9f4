/*
 * Compiles small in-memory presentations into timelines and checks the static result: the step an
 * effect lands on, when it starts, what it targets, what is hidden at first and which boxes and
 * colours it works with. Objects and effects go through deck into a Presentation, which is then
 * compiled for one slide with the standard catalogue. Steps count clicks, step 0 holds what runs
 * before the first click, and start times count from the beginning of their own step. The tests
 * share only constants and helper functions, so their order does not matter. Expected numbers are
 * worked out by hand, so changing a duration, delay or frame means recomputing them.
 */
#include "model/playback/animation_compiler.h"

#include "model/style/fill.h"
#include "model/tests/anim_deck.h"

#include <gtest/gtest.h>

namespace animation_compiler_test {

using namespace pellavo::model;
using namespace pellavo::model::testing;
using anim::deck;
using anim::fileEffect;
using anim::recipeEffect;

namespace {

constexpr auto E = EffectClass::entrance;
constexpr auto X = EffectClass::exit;
constexpr auto onClick = EffectTrigger::onClick;
constexpr auto withPrev = EffectTrigger::withPrevious;
constexpr auto afterPrev = EffectTrigger::afterPrevious;

// The slide id is fixed, so objects and effects must sit on s1 to reach the timeline.
CompiledTimeline compile(const Presentation& p)
{
    return CompiledTimeline::compile(p, "s1", AnimationCatalog::standard());
}

// Keeps the order of the ids and makes s1 the parent, which is the slide that compile reads.
std::vector<EntityRef> shapes(const QStringList& ids)
{
    std::vector<EntityRef> out;
    for (const auto& id : ids)
        out.push_back(real::shape(id, "s1"));
    return out;
}

// Works on its own copy, so a delay can be added inline while the list of effects is being
// written.
Effect delayed(Effect e, int delayMs)
{
    e.delayMs = delayMs;
    return e;
}

} // namespace

TEST(CompiledTimeline, MissingSlideOrNoEffectsGivesTheEmptyTimeline)
{
    const Presentation p = deck(shapes({"a"}), {"a"}, {});
    // Three ways to end up with nothing to play: a slide without effects, an id that does not
    // exist, and an id that belongs to a shape instead of a slide. The asked-for id is kept in
    // each case.
    for (const QString& id : {QStringLiteral("s1"), QStringLiteral("nope"), QStringLiteral("a")}) {
        const CompiledTimeline t = CompiledTimeline::compile(p, id, AnimationCatalog::standard());
        EXPECT_EQ(t.slideId(), id);
        EXPECT_TRUE(t.effects().empty());
        EXPECT_EQ(t.clicks(), 0);
        // The list has one entry per step, step 0 included, so its size is clicks() + 1 even when
        // nothing plays.
        EXPECT_EQ(t.stepEnds(), std::vector<int64_t>{0});
        EXPECT_FALSE(t.isIndefinite(0));
        EXPECT_TRUE(t.frameAt(0, 100).isEmpty());
    }
    EXPECT_EQ(CompiledTimeline("s1").toString(), "CompiledTimeline(s1, 0 efeitos, 0 cliques)");
}

TEST(CompiledTimeline, PlacesEffectsOnStepsAndChains)
{
    // step 0: a (with previous, 1000). step 1: b (click, delay 100, 500), c (with
    // previous, delay 50, 1000), d (after previous: after c's end 1050, not b's 600),
    // e (with previous: d's base without d's delay).
    const Presentation p = deck(shapes({"a", "b", "c", "d", "e"}), {"a", "b", "c", "d", "e"},
                                {recipeEffect("ea", E, "fade", "a", withPrev, 1000),
                                 delayed(recipeEffect("eb", E, "fade", "b", onClick, 500), 100),
                                 delayed(recipeEffect("ec", E, "fade", "c", withPrev, 1000), 50),
                                 delayed(recipeEffect("ed", E, "fade", "d", afterPrev, 200), 10),
                                 recipeEffect("ee", E, "fade", "e", withPrev, 300)});
    const CompiledTimeline t = compile(p);
    ASSERT_EQ(t.effects().size(), 5u);
    EXPECT_EQ(t.clicks(), 1);
    const struct {
        int step;
        int64_t start;
    } expected[] = {{0, 0}, {1, 100}, {1, 50}, {1, 1060}, {1, 1050}};
    // Effects stay in their listed order, not in order of start time: b starts at 100 and still
    // comes before c at 50.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t.effects()[i].step, expected[i].step) << i;
        EXPECT_EQ(t.effects()[i].startMs, expected[i].start) << i;
    }
    // A step ends with its latest effect. In step 1, b ends at 600, c at 1050, d at 1060 + 200 =
    // 1260 and e at 1050 + 300 = 1350, so the end is 1350.
    EXPECT_EQ(t.stepEnds(), (std::vector<int64_t>{1000, 1350}));
    // The printed start already includes the delay of 10 ms.
    EXPECT_EQ(t.effects()[3].toString(), "CompiledEffect(ed, passo 1, 1060+200 ms)");
    EXPECT_EQ(t.toString(), "CompiledTimeline(s1, 5 efeitos, 1 cliques)");
}

TEST(CompiledTimeline, StartingWithAClickLeavesStepZeroEmpty)
{
    const Presentation p = deck(shapes({"a"}), {"a"}, {recipeEffect("ea", E, "fade", "a", onClick, 700)});
    const CompiledTimeline t = compile(p);
    EXPECT_EQ(t.clicks(), 1);
    // Step 0 exists with length 0 even though nothing plays before the click. Step numbers
    // therefore match the number of clicks made, and the first click leads to step 1.
    EXPECT_EQ(t.stepEnds(), (std::vector<int64_t>{0, 700}));
    EXPECT_EQ(t.effects()[0].step, 1);
}

// Effects name paragraphs by key, while the compiled target holds zero-based indices, so keys 11,
// 12, 13 become 0, 1, 2. An effect is dropped when its object is missing (e1) or when neither key
// of its range is found (e2). One found key is enough to keep it.
TEST(CompiledTimeline, LeavesOutEffectsWithoutTargetsAndTheirClicks)
{
    auto text = real::textWithKeys({11, 12, 13});
    const Presentation p = deck({real::shape("a", "s1", text)}, {"a"},
                                {recipeEffect("e1", E, "fade", "gone", onClick),
                                 recipeEffect("e2", E, "fade", "a", onClick, 1000, 98, 99),
                                 recipeEffect("e3", E, "fade", "a", onClick, 1000, 12, 99),
                                 recipeEffect("e4", E, "fade", "a", onClick, 1000, 13, 11),
                                 recipeEffect("e5", E, "fade", "a", onClick, 1000, 99, 12)});
    const CompiledTimeline t = compile(p);
    ASSERT_EQ(t.effects().size(), 3u);
    // Five click effects are listed, but the two dropped ones take their clicks with them.
    // Otherwise the viewer would have to click twice with nothing happening.
    EXPECT_EQ(t.clicks(), 3);
    // e3 runs from key 12 to the unknown key 99, so the range shrinks to the one known paragraph,
    // index 1.
    EXPECT_EQ(t.effects()[0].target, (AnimTarget{"a", 1, 1}));
    // e4 names its keys backwards, 13 to 11. The ends are put in order, giving 0..2 instead of an
    // empty range.
    EXPECT_EQ(t.effects()[1].target, (AnimTarget{"a", 0, 2}));
    // e5 is the mirror case of e3: the first key is unknown and the last one, 12, stands for both
    // ends.
    EXPECT_EQ(t.effects()[2].target, (AnimTarget{"a", 1, 1}));
    EXPECT_EQ(t.effects()[1].target.toString(), "AnimTarget(a ¶0..2)");

    // A paragraph target on an object without text animates the whole object.
    const Presentation plain = deck(shapes({"b"}), {"b"}, {recipeEffect("e1", E, "fade", "b", onClick, 1000, 1, 1)});
    // The key cannot be found here either, yet the effect is kept, unlike e2 above, because the
    // object has no paragraphs to choose from.
    EXPECT_TRUE(compile(plain).effects()[0].target.isWholeObject());
}

TEST(CompiledTimeline, StretchesFileBehavioursOverTheEffectDuration)
{
    // Starts at 100 and lasts 400, so the behaviours span 500 ms, counted from 0 and not from the
    // first start.
    Behavior b = anim::opacityBehavior(100, 400, 0, 1);
    const Presentation p = deck(shapes({"a"}), {"a"}, {fileEffect("e1", "a", {b}, onClick, 2000)});
    const CompiledTimeline t = compile(p);
    const CompiledEffect& e = t.effects()[0];
    EXPECT_EQ(e.durationMs, 2000);
    ASSERT_EQ(e.behaviors.size(), 1u);
    // The effect lasts 2000 ms against a span of 500, a factor of 4. Offsets and durations are
    // both scaled: 100 becomes 400 and 400 becomes 1600, which ends exactly at 2000.
    EXPECT_DOUBLE_EQ(e.behaviors[0].start, 400);
    EXPECT_DOUBLE_EQ(e.behaviors[0].duration, 1600);

    // A recipe effect runs as long as its behaviours span, whatever durationMs says.
    Effect pulse = recipeEffect("e2", EffectClass::emphasis, "pulse", "a", onClick, 1);
    EXPECT_EQ(compile(deck(shapes({"a"}), {"a"}, {pulse})).effects()[0].durationMs, 1);
}

TEST(CompiledTimeline, SortsBehavioursByStartKeepingTheirOrder)
{
    // The end values 1, 0.5 and 0.7 serve as labels to tell the behaviours apart. The span is 300
    // + 100 = 400, equal to the effect duration, so no stretching interferes.
    const Presentation p = deck(shapes({"a"}), {"a"},
                                {fileEffect("e1", "a",
                                            {anim::opacityBehavior(300, 100, 0, 1), anim::opacityBehavior(0, 100, 0, 0.5),
                                             anim::opacityBehavior(0, 200, 0, 0.7)},
                                            onClick, 400)});
    const CompiledTimeline compiled = compile(p);
    // This reference points into the timeline, so the timeline has to be held in a named variable
    // for as long as the list is read.
    const auto& behaviors = compiled.effects()[0].behaviors;
    ASSERT_EQ(behaviors.size(), 3u);
    // The two behaviours starting at 0 keep their listed order, so the sort must be stable. The
    // one starting at 300 moves from first to last.
    EXPECT_EQ(behaviors[0].behavior.to, 0.5);
    EXPECT_EQ(behaviors[1].behavior.to, 0.7);
    EXPECT_EQ(behaviors[2].behavior.to, 1.0);
}

TEST(CompiledTimeline, FlagsStepsThatNeverEnd)
{
    Effect untilClick = recipeEffect("e1", EffectClass::emphasis, "spin", "a", onClick, 800);
    // The two flags after the count are untilNextClick and then untilEndOfSlide.
    untilClick.repeat = EffectRepeat{1.0, true, false};
    Effect plain = recipeEffect("e2", EffectClass::emphasis, "spin", "b", onClick, 500);
    Effect untilEnd = recipeEffect("e3", EffectClass::emphasis, "spin", "b", onClick, 600);
    untilEnd.repeat = EffectRepeat{1.0, false, true};
    Effect last = recipeEffect("e4", EffectClass::emphasis, "spin", "a", onClick, 500);

    const CompiledTimeline t = compile(deck(shapes({"a", "b"}), {"a", "b"}, {untilClick, plain, untilEnd, last}));
    // An endless effect adds the length of one run to its step, 800 and 600 here, and not the
    // unbounded value, so step ends stay usable as times.
    EXPECT_EQ(t.stepEnds(), (std::vector<int64_t>{0, 800, 500, 600, 500}));
    EXPECT_EQ(t.effects()[0].activeMs, EffectTiming::kUnboundedMs);
    // Repeating until the next click makes only step 1 endless, so step 2 can end. Repeating until
    // the end of the slide marks step 3 and also step 4, although the effect started there is
    // finite.
    EXPECT_EQ(t.indefinite(), (std::vector<bool>{false, true, false, true, true}));
    // There are steps 0 to 4. A number outside that range answers false instead of reading past
    // the list.
    EXPECT_FALSE(t.isIndefinite(5));
    EXPECT_FALSE(t.isIndefinite(-1));
}

// The first effect on a target decides whether it starts hidden. Object a leaves before it enters,
// so it must be visible at the start; b enters first, so it is hidden.
TEST(CompiledTimeline, CollectsWhatIsHiddenAtTheStart)
{
    auto text = real::textWithKeys({1, 2, 3});
    const Presentation p = deck({real::shape("a", "s1"), real::shape("b", "s1"), real::shape("c", "s1", text)},
                                {"a", "b", "c"},
                                {recipeEffect("e1", X, "fade", "a"), recipeEffect("e2", E, "fade", "a"),
                                 recipeEffect("e3", E, "appear", "b"),
                                 recipeEffect("e4", EffectClass::emphasis, "spin", "c", onClick, 500, 2, 2),
                                 recipeEffect("e5", E, "fade", "c", onClick, 500, 1, 3)});
    const CompiledTimeline t = compile(p);
    EXPECT_EQ(t.hiddenObjects(), QStringList{"b"});
    ASSERT_EQ(t.hiddenParagraphs().size(), 1u);
    EXPECT_EQ(t.hiddenParagraphs()[0].first, "c");
    // Paragraph 1 is spun by e4 before e5 brings in the whole range, so it has to be visible
    // already. Only 0 and 2 wait for their entrance.
    EXPECT_EQ(t.hiddenParagraphs()[0].second, (std::vector<int>{0, 2}));

    const Presentation onlyEmphasis = deck({real::shape("c", "s1", text)}, {"c"},
                                           {recipeEffect("e4", EffectClass::emphasis, "spin", "c", onClick, 500, 2, 2)});
    const CompiledTimeline u = compile(onlyEmphasis);
    // An object with paragraph effects keeps its entry even when no paragraph is hidden. Callers
    // must look at the index list, not just at whether the object is listed.
    ASSERT_EQ(u.hiddenParagraphs().size(), 1u);
    EXPECT_TRUE(u.hiddenParagraphs()[0].second.empty());
}

TEST(CompiledTimeline, BoxesAreFractionsOfTheSlideThroughGroups)
{
    // The box holds the centre of the object, not its corner. With a slide of 12192000 x 6858000,
    // the centre is at 1219200 + 2438400 / 2 = 2438400, a fraction of 0.2; vertically, 1371600 /
    // 6858000 is 0.2 too.
    ObjectBase base = real::baseIn("s1", EmuFrame(1219200, 685800, 2438400, 1371600));
    // The group shows its child space 0..100 x 0..100 at (0, 0) 1219200 x 685800.
    auto group = makeRef<GroupObject>("g", real::baseIn("s1", EmuFrame(0, 0, 1219200, 685800)), QStringList{"inner"},
                                      EmuRect{0, 0, 100, 100});
    // Its frame is in the child units of the group, covering the lower right quarter of the 100 x
    // 100 space.
    auto inner = real::shapeWith("inner", real::baseIn("g", EmuFrame(50, 50, 50, 50)));
    const Presentation p = deck({real::shapeWith("a", base), group, inner}, {"a", "g"},
                                {recipeEffect("e1", E, "fade", "a"), recipeEffect("e2", E, "fade", "inner")});
    const CompiledTimeline t = compile(p);
    const AnimBox a = t.boxOf("a");
    EXPECT_DOUBLE_EQ(a.x, 0.2);
    EXPECT_DOUBLE_EQ(a.y, 0.2);
    EXPECT_DOUBLE_EQ(a.width, 0.2);
    EXPECT_DOUBLE_EQ(a.height, 0.2);
    const AnimBox in = t.boxOf("inner");
    // One child unit is 1219200 / 100 = 12192 across, so the shape runs from 609600 to 1219200.
    // Its centre, 914400, divided by 12192000 gives 0.075, and its width gives 609600 / 12192000 =
    // 0.05.
    EXPECT_DOUBLE_EQ(in.x, 0.075);
    EXPECT_DOUBLE_EQ(in.y, 0.075);
    EXPECT_DOUBLE_EQ(in.width, 0.05);
    EXPECT_DOUBLE_EQ(in.height, 0.05);
    EXPECT_EQ(t.boxOf("missing"), AnimBox{});

    const Presentation empty = deck({real::shapeWith("a", base)}, {"a"}, {recipeEffect("e1", E, "fade", "a")},
                                    SlideSize{0, 0});
    // A slide without size cannot be divided by, so the result is the default box instead of
    // infinities or NaN.
    EXPECT_EQ(compile(empty).boxOf("a"), AnimBox{});
}

TEST(CompiledTimeline, TakesThePresentColourOfTheObject)
{
    ObjectBase themed = real::baseIn("s1");
    AppearanceProps look;
    look.fill = ColorFill::make(makeRef<ThemeColor>(ThemeColorRole::accent1));
    themed.appearance = makeRef<AppearanceProps>(look);
    ObjectBase fixed = real::baseIn("s1");
    // The first appearance was built as a copy of look, so look can be refilled here without
    // changing the themed object.
    look.fill = ColorFill::make(FixedColor::make(0x123456));
    fixed.appearance = makeRef<AppearanceProps>(look);

    // No start colour is set, so whatever fromColor the compiled behaviour has must come from the
    // object itself.
    auto colorEffect = [](const QString& id, const QString& objectId, ColorTarget target) {
        Behavior b;
        b.kind = BehaviorKind::color;
        b.durationMs = 100;
        b.colorTarget = target;
        b.toColor = FixedColor(0xffffff);
        return fileEffect(id, objectId, {b});
    };
    const Presentation p = deck({real::shapeWith("a", themed), real::shapeWith("b", fixed), real::shape("c", "s1")},
                                {"a", "b", "c"},
                                {colorEffect("e1", "a", ColorTarget::fill), colorEffect("e2", "b", ColorTarget::fill),
                                 colorEffect("e3", "b", ColorTarget::text), colorEffect("e4", "c", ColorTarget::fill)});
    const CompiledTimeline t = compile(p);
    // The theme role is settled to a plain colour at compile time, so blending needs no theme
    // later.
    EXPECT_EQ(t.effects()[0].behaviors[0].fromColor, FixedColor(0x4472C4));
    EXPECT_EQ(t.effects()[1].behaviors[0].fromColor, FixedColor(0x123456));
    // Object b has a fill but no text colour. The start colour is looked up for the part being
    // animated, so the fill is not borrowed and the value stays empty.
    EXPECT_FALSE(t.effects()[2].behaviors[0].fromColor.has_value());
    EXPECT_FALSE(t.effects()[3].behaviors[0].fromColor.has_value());
    EXPECT_EQ(t.effects()[3].behaviors[0].toColor, FixedColor(0xffffff));
}

TEST(CompiledTimeline, PreparesMotionSidesAndWalkers)
{
    const Presentation p = deck(shapes({"a"}), {"a"},
                                {recipeEffect("e1", E, "fly", "a"),
                                 recipeEffect("e2", EffectClass::motionPath, "line", "a")});
    const CompiledTimeline t = compile(p);
    const CompiledBehavior& fly = t.effects()[0].behaviors[1];
    ASSERT_TRUE(fly.fromY.formula);
    // Positions are centres in slide fractions, so 1 + height/2 puts the top edge of the object
    // exactly on the bottom edge of the slide.
    EXPECT_EQ(fly.fromY.formula->source(), "1+height/2");
    EXPECT_EQ(fly.toX.formula->source(), "x");
    // A move is driven either by formulas for its sides or by a walker along a path; a fly has no
    // path to walk.
    EXPECT_FALSE(fly.walker);
    const CompiledBehavior& line = t.effects()[1].behaviors[0];
    ASSERT_TRUE(line.walker);
    EXPECT_DOUBLE_EQ(line.walker->totalLength(), 0.25);

    // The text is not a complete formula, so the side falls back to the number given with it. With
    // neither text nor number it is 0.
    EXPECT_EQ(MoveSide::of(QStringLiteral("1+"), 0.3).value, 0.3);
    EXPECT_FALSE(MoveSide::of(QStringLiteral("1+"), 0.3).formula);
    EXPECT_EQ(MoveSide::of(std::nullopt, std::nullopt).value, 0);
}

TEST(CompiledTimeline, SettlesThemeColoursThroughTheSlideColourMap)
{
    ObjectBase themed = real::baseIn("s1");
    AppearanceProps look;
    look.fill = ColorFill::make(makeRef<ThemeColor>(ThemeColorRole::text1));
    themed.appearance = makeRef<AppearanceProps>(look);
    Behavior b;
    b.kind = BehaviorKind::color;
    b.durationMs = 100;
    b.colorTarget = ColorTarget::fill;
    b.toColor = FixedColor(0x00ff00);
    const Presentation p = deck({real::shapeWith("a", themed)}, {"a"}, {fileEffect("e1", "a", {b})});
    // With the slide's normal mapping, text1 settles to black.
    EXPECT_EQ(compile(p).effects()[0].behaviors[0].fromColor, FixedColor(0x000000));

    // The slide sends text1 to light1.
    auto slide = p.slide("s1")->copyWith(
        {.colorMapOverride = std::optional(ColorMap({{ThemeColorRole::text1, ThemeSlot::light1}}))});
    // The changed slide goes into a second presentation, which is compiled again. The same object
    // now starts from white, so the colour map must be applied before the theme lookup.
    const Presentation inverted(p.store().put("s1", slide));
    EXPECT_EQ(compile(inverted).effects()[0].behaviors[0].fromColor, FixedColor(0xffffff));
}

} // namespace animation_compiler_test
