/*
 * Compares the click steps of ClickStepTiming with the timeline a SlideAnimationPlayer builds for
 * the same slide. For a step of the animation the states are the player's own; for a step past the
 * last one the duration is zero and the states stay those at the end of the last step.
 */
#include "model/playback/click_step_timing.h"

#include "model/tests/anim_deck.h"

#include <gtest/gtest.h>

namespace click_step_timing_test {

using namespace pellavo::model;
using namespace pellavo::model::testing;
using anim::deck;
using anim::recipeEffect;
using namespace std::chrono_literals;

TEST(ClickStepTiming, ASlideWithoutEffectsHasOneStepOfZero)
{
    SlideAnimationPlayer player(AnimationCatalog::standard());
    const Presentation still = deck({real::shape("a", "s1")}, {"a"}, {});
    EXPECT_EQ(player.timelineOf(still, "s1")->stepEnds(), (std::vector<int64_t>{0}));
    // The timeline has step 0 alone, so -1, 1 and 2 lie outside it and must still give zero rather
    // than fail.
    for (int step : {-1, 0, 1, 2}) {
        EXPECT_EQ(ClickStepTiming::animationStep(player, still, "s1", step), 0us) << step;
        EXPECT_EQ(ClickStepTiming::clickStep(player, still, "s1", step), 0us) << step;
        EXPECT_TRUE(ClickStepTiming::statesAt(player, still, "s1", step, 100ms).empty()) << step;
    }
}

TEST(ClickStepTiming, AStepAfterTheAnimationLastsZeroAndHoldsItsEnd)
{
    SlideAnimationPlayer player(AnimationCatalog::standard());
    const Presentation p = deck({real::shape("a", "s1"), real::shape("b", "s1")}, {"a", "b"},
                                {recipeEffect("e1", EffectClass::entrance, "fade", "a", EffectTrigger::onClick, 700),
                                 recipeEffect("e2", EffectClass::entrance, "fly", "b", EffectTrigger::onClick, 400)});
    ASSERT_EQ(player.stepCount(p, "s1"), 2);
    EXPECT_EQ(ClickStepTiming::clickStep(player, p, "s1", 1), 700ms);
    EXPECT_EQ(ClickStepTiming::clickStep(player, p, "s1", 2), 400ms);
    EXPECT_EQ(ClickStepTiming::clickStep(player, p, "s1", 3), 0us); // a media click
    EXPECT_EQ(ClickStepTiming::animationStep(player, p, "s1", 3), 0us);

    const auto endOfTwo = player.statesAt(p, "s1", 2, 400ms);
    const auto startOfTwo = player.statesAt(p, "s1", 2, 0us);
    // If both states were equal, the checks below could not tell a held end from a step that
    // starts again.
    ASSERT_NE(endOfTwo, startOfTwo); // fly moves b in during step 2
    EXPECT_EQ(ClickStepTiming::statesAt(player, p, "s1", 3, 0us), endOfTwo);
    // Neither the distance past step 2 nor the 5 s elapsed changes the held state.
    EXPECT_EQ(ClickStepTiming::statesAt(player, p, "s1", 7, 5s), endOfTwo);
    EXPECT_EQ(ClickStepTiming::statesAt(player, p, "s1", 2, 0us), startOfTwo);
}

} // namespace click_step_timing_test
