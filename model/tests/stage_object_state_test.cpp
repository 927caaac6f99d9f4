/*
 * Checks how animated values become the states a stage draws, first by converting plain
 * properties, then by asking a player for a slide at a given step and time. The player tests build
 * a small deck in memory, create a player on the standard catalog and look results up by object
 * id. Step 0 is the moment before the first click, and step n is what the nth click started. Where
 * one player answers several calls, its counters show whether timelines and paragraph bands were
 * reused.
 */
#include "model/playback/stage_object_state.h"

#include "model/tests/anim_deck.h"

#include <gtest/gtest.h>

namespace stage_object_state_test {

using namespace pellavo::model;
using namespace pellavo::model::testing;
using anim::deck;
using anim::fileEffect;
using anim::recipeEffect;
using namespace std::chrono_literals;

namespace {

constexpr auto onClick = EffectTrigger::onClick;
constexpr auto withPrev = EffectTrigger::withPrevious;

// Bands of fixed fractions for every object with text, whatever its size.
class FixedBands final : public ParagraphBandSource {
public:
    explicit FixedBands(std::vector<ParagraphBand> bands) : m_bands(std::move(bands)) {}
    std::vector<ParagraphBand> bandsOf(const Presentation& p, const QString& id) const override
    {
        // The object is tested before its text is read, because an unknown id finds nothing. Such
        // an id gives no bands, and neither does an object without text.
        auto object = p.find<SlideObject>(id);
        return object && object->text() ? m_bands : std::vector<ParagraphBand>{};
    }

private:
    std::vector<ParagraphBand> m_bands;
};

} // namespace

TEST(StageObjectState, FromPropsScalesOffsetsToPointsAndClampsOpacity)
{
    AnimatedProps props;
    props.dx = 0.25;
    props.dy = -0.5;
    props.opacity = 1.2;
    props.scaleX = 2;
    props.rotation = 45;
    props.fill = FixedColor(0xff0000);
    // Offsets are fractions of the slide, so 0.25 of 960 is 240 and -0.5 of 540 is -270. Scale and
    // rotation pass through unchanged, and the opacity of 1.2 is cut to 1.
    const StageObjectState s = StageObjectState::fromProps(props, 960, 540);
    EXPECT_DOUBLE_EQ(s.dx, 240);
    EXPECT_DOUBLE_EQ(s.dy, -270);
    EXPECT_DOUBLE_EQ(s.opacity, 1);
    EXPECT_DOUBLE_EQ(s.scaleX, 2);
    EXPECT_DOUBLE_EQ(s.rotation, 45);
    EXPECT_FALSE(s.clip);
    EXPECT_FALSE(s.parts);

    props.opacity = -0.5;
    // Left and right are both 0.5, so nothing is revealed. The result is a clip with an all-zero
    // rectangle, which differs from having no clip at all, and the flag is kept.
    props.clip = RevealClip{0.5, 0, 0.5, 1, true};
    const StageObjectState clipped = StageObjectState::fromProps(props, 960, 540);
    EXPECT_DOUBLE_EQ(clipped.opacity, 0);
    EXPECT_EQ(clipped.clip, (StageClip{StageRect{0, 0, 0, 0}, true}));
    props.clip = RevealClip{0, 0.25, 1, 0.75, false};
    EXPECT_EQ(StageObjectState::fromProps(props, 960, 540).clip, (StageClip{StageRect{0, 0.25, 1, 0.75}, false}));
}

TEST(SlideAnimationPlayer, StatesOfTopLevelObjectsInPoints)
{
    auto group = real::group("g", "s1", {"x", "y"});
    const Presentation p =
        deck({real::shape("a", "s1"), group, real::shape("x", "g"), real::shape("y", "g")}, {"a", "g"},
             {fileEffect("e1", "a", {anim::moveBehavior(1000, 0.25, 0)}),
              fileEffect("e2", "y", {anim::moveBehavior(1000, 0, 0.5)}, withPrev),
              fileEffect("e3", "x", {anim::moveBehavior(1000, 0.5, 0)}, withPrev)});
    SlideAnimationPlayer player(AnimationCatalog::standard());
    // All three effects belong to step 1 and last 1000 ms. The time asked for lies just past that,
    // so the states hold the end values.
    const auto states = player.statesAt(p, "s1", 1, 1000999us);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_DOUBLE_EQ(states.at("a").dx, 240); // 12192000 EMU = 960 pt
    // Both shapes of the group animate; the first in the frame moves the group.
    EXPECT_DOUBLE_EQ(states.at("g").dy, 270);
    // The effect on "y" comes before the one on "x", so the group takes 0.5 * 540 = 270 downwards.
    // The move of "x", which would be 480 sideways, is not added.
    EXPECT_DOUBLE_EQ(states.at("g").dx, 0);

    // An unknown slide and a slide without effects both give an empty map, not an error or a list
    // of neutral states.
    EXPECT_TRUE(player.statesAt(p, "missing", 1, 0us).empty());
    EXPECT_TRUE(player.statesAt(deck({real::shape("a", "s1")}, {"a"}, {}), "s1", 0, 0us).empty());
}

TEST(SlideAnimationPlayer, CompilesEachSlideOncePerRevision)
{
    const Presentation p = deck({real::shape("a", "s1")}, {"a"}, {recipeEffect("e1", EffectClass::entrance, "fade", "a")});
    SlideAnimationPlayer player(AnimationCatalog::standard());
    auto first = player.timelineOf(p, "s1");
    for (int i = 0; i < 3; ++i)
        (void)player.statesAt(p, "s1", 1, std::chrono::microseconds(i * 100000));
    // The three reads at 0, 100 and 200 ms and this second request all use the timeline compiled
    // first, so the counter stays at 1.
    EXPECT_EQ(player.timelineOf(p, "s1"), first);
    EXPECT_EQ(player.compilations(), 1);

    // Slide, object and effect ids are the same as before and only the effect's class differs. A
    // cache that looked at ids alone would return the old entrance here.
    const Presentation next = deck({real::shape("a", "s1")}, {"a"}, {recipeEffect("e1", EffectClass::exit, "fade", "a")});
    auto second = player.timelineOf(next, "s1");
    EXPECT_NE(second, first);
    EXPECT_EQ(player.compilations(), 2);
    EXPECT_EQ(second->effects()[0].effect.effectClass, EffectClass::exit);
}

TEST(SlideAnimationPlayer, AnimatedParagraphsBecomeParts)
{
    auto text = real::textWithKeys({1, 2, 3});
    const Presentation p = deck({real::shape("t", "s1", text)}, {"t"},
                                {recipeEffect("e1", EffectClass::entrance, "fly", "t", onClick, 1000, 2, 2)});
    SlideAnimationPlayer player(AnimationCatalog::standard());
    const auto states = player.statesAt(p, "s1", 1, 0us);
    ASSERT_EQ(states.size(), 1u);
    // This reference, and `parts` below, point into `states`, so the map has to be kept in a
    // variable for as long as they are used.
    const StageObjectState& s = states.at("t");
    ASSERT_TRUE(s.parts);
    // Part 0 is the object itself and parts 1 to 3 are its paragraphs, which makes 4. The object
    // part covers the whole rectangle with one hole per paragraph, so text drawn by a paragraph's
    // part is not drawn twice.
    ASSERT_EQ(s.parts->size(), 4u);
    const auto& parts = *s.parts;
    EXPECT_EQ(parts[0].rect, (StageRect{0, 0, 1, 1}));
    EXPECT_EQ(parts[0].state, StageObjectState{});
    ASSERT_EQ(parts[0].holes.size(), 3u);
    EXPECT_EQ(parts[0].holes[1], (StageRect{0, 1.0 / 3, 1, 2.0 / 3}));
    EXPECT_FALSE(parts[0].pivot);
    EXPECT_EQ(parts[1].state, StageObjectState{});
    EXPECT_EQ(parts[3].state, StageObjectState{});
    EXPECT_EQ(parts[2].rect, (StageRect{0, 1.0 / 3, 1, 2.0 / 3}));
    ASSERT_TRUE(parts[2].pivot);
    // The pivot lies in the middle of the paragraph's band: (1/3 + 2/3) / 2 = 0.5.
    EXPECT_DOUBLE_EQ(parts[2].pivot->y, 0.5);
    EXPECT_GT(parts[2].state.dy, 0); // the second paragraph flies in from below
    EXPECT_TRUE(parts[2].state.visible);
    // The layer itself stays neutral.
    EXPECT_DOUBLE_EQ(s.opacity, 1);
    EXPECT_DOUBLE_EQ(s.dy, 0);

    // Before its click the paragraph is hidden, the others shown.
    const auto before = player.statesAt(p, "s1", 0, 0us);
    EXPECT_FALSE(before.at("t").parts->at(2).state.visible);
    EXPECT_TRUE(before.at("t").parts->at(1).state.visible);
    // Two calls for different steps of the same deck share one computation of the bands.
    EXPECT_EQ(player.bandComputations(), 1);
}

TEST(SlideAnimationPlayer, ObjectEffectsApplyToTheObjectPartOnly)
{
    auto text = real::textWithKeys({1, 2});
    const Presentation p = deck({real::shape("t", "s1", text)}, {"t"},
                                {recipeEffect("e1", EffectClass::emphasis, "transparency", "t", onClick, 1000, 1, 1),
                                 fileEffect("e2", "t", {anim::moveBehavior(1000, 0.5, 0)}, withPrev)});
    // The bands are unequal and leave margins, so the rectangles checked below can only come from
    // the given source, not from an even split.
    SlideAnimationPlayer player(AnimationCatalog::standard(),
                                std::make_shared<FixedBands>(std::vector<ParagraphBand>{{0.1, 0.4}, {0.4, 0.9}}));
    // The state is copied out, since the map returned by the call is gone at the end of this
    // statement.
    const StageObjectState s = player.statesAt(p, "s1", 1, 1000000us).at("t");
    ASSERT_TRUE(s.parts);
    ASSERT_EQ(s.parts->size(), 3u);
    // The move of 0.5 * 960 = 480 stays on the object part. The first paragraph keeps dx 0 and
    // shows only its own transparency, while the second has no effect and stays opaque.
    EXPECT_DOUBLE_EQ(s.parts->at(0).state.dx, 480);
    EXPECT_DOUBLE_EQ(s.parts->at(1).state.dx, 0);
    EXPECT_DOUBLE_EQ(s.parts->at(1).state.opacity, 0.5);
    EXPECT_DOUBLE_EQ(s.parts->at(2).state.opacity, 1);
    EXPECT_EQ(s.parts->at(2).rect, (StageRect{0, 0.4, 1, 0.9}));
    EXPECT_DOUBLE_EQ(s.parts->at(2).pivot->y, 0.65);

    // Without bands the object's own state is the layer's.
    SlideAnimationPlayer noBands(AnimationCatalog::standard(), std::make_shared<FixedBands>(std::vector<ParagraphBand>{}));
    const StageObjectState plain = noBands.statesAt(p, "s1", 1, 1000000us).at("t");
    EXPECT_FALSE(plain.parts);
    EXPECT_DOUBLE_EQ(plain.dx, 480);
}

TEST(SlideAnimationPlayer, ParagraphsInsideGroupsAreNotDrawn)
{
    auto text = real::textWithKeys({1, 2});
    const Presentation p = deck({real::group("g", "s1", {"t"}), real::shape("t", "g", text)}, {"g"},
                                {recipeEffect("e1", EffectClass::entrance, "fade", "t", onClick, 1000, 1, 1)});
    SlideAnimationPlayer player(AnimationCatalog::standard());
    // Halfway through the fade there is still no entry, neither for the text shape nor for the
    // group around it.
    EXPECT_TRUE(player.statesAt(p, "s1", 1, 500000us).empty());
}

} // namespace stage_object_state_test

namespace stage_object_state_test {

TEST(SlideAnimationPlayer, AnswersAsAStageSource)
{
    SlideAnimationPlayer player(AnimationCatalog::standard());
    const Presentation still = deck({real::shape("a", "s1")}, {"a"}, {});
    EXPECT_EQ(player.stepCount(still, "s1"), 0);
    EXPECT_EQ(player.stepDuration(still, "s1", 0), 0us);
    EXPECT_FALSE(player.loopsAt(still, "s1", 0));
    EXPECT_TRUE(player.animatedIds(still, "s1").isEmpty());
    EXPECT_TRUE(player.statesAt(still, "s1", 0, 0us).empty());

    auto group = real::group("g", "s1", {"x"});
    const Presentation p = deck({real::shape("a", "s1"), group, real::shape("x", "g")}, {"a", "g"},
                                {recipeEffect("e1", EffectClass::entrance, "fade", "a", onClick, 700),
                                 recipeEffect("e2", EffectClass::emphasis, "spin", "x", onClick, 400)});
    // Each click effect opens a step, and steps count from 1. Step 0 and steps outside the range,
    // such as 3 or -1, last 0 rather than failing.
    EXPECT_EQ(player.stepCount(p, "s1"), 2);
    EXPECT_EQ(player.stepDuration(p, "s1", 0), 0us);
    EXPECT_EQ(player.stepDuration(p, "s1", 1), 700ms);
    EXPECT_EQ(player.stepDuration(p, "s1", 2), 400ms);
    EXPECT_EQ(player.stepDuration(p, "s1", 3), 0us);
    EXPECT_EQ(player.stepDuration(p, "s1", -1), 0us);
    // The ids are those of the effects' own targets, so "x" is listed and its group "g" is not,
    // unlike the states, which are kept per top-level object.
    EXPECT_EQ(player.animatedIds(p, "s1"), (QSet<QString>{"a", "x"}));
    EXPECT_FALSE(player.loopsAt(p, "s1", 2));
    EXPECT_FALSE(player.loopsAt(p, "s1", 9));

    Effect endless = recipeEffect("e3", EffectClass::emphasis, "spin", "a", withPrev, 400);
    endless.repeat.untilEndOfSlide = true;
    const Presentation looping = deck({real::shape("a", "s1")}, {"a"},
                                      {recipeEffect("e1", EffectClass::entrance, "fade", "a", onClick, 700), endless});
    // The endless effect starts with the one before it and so belongs to step 1. Step 0 comes
    // before it and does not loop.
    EXPECT_TRUE(player.loopsAt(looping, "s1", 1));
    EXPECT_FALSE(player.loopsAt(looping, "s1", 0));

    StillAnimationSource& none = StillAnimationSource::shared();
    // The still source reports no animation even for a deck that has effects. It also lacks the
    // looping interface, so code that casts to it has to handle null.
    EXPECT_EQ(none.stepDuration(p, "s1", 1), 0us);
    EXPECT_TRUE(none.statesAt(p, "s1", 1, 100ms).empty());
    EXPECT_TRUE(none.animatedIds(p, "s1").isEmpty());
    EXPECT_EQ(dynamic_cast<StageLoopingSource*>(&none), nullptr);
}

} // namespace stage_object_state_test
