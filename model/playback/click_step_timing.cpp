/*
 * Answers how long a click step plays and what its objects look like, using the player's compiled
 * timeline. Steps beyond the player's step count take no time and keep showing the end of the last
 * step.
 */
#include "model/playback/click_step_timing.h"

#include "model/document/presentation.h"

namespace pellavo::model {

using std::chrono::microseconds;

microseconds ClickStepTiming::animationStep(SlideAnimationPlayer& player, const Presentation& presentation,
                                            const QString& slideId, int step)
{
    const auto& ends = player.timelineOf(presentation, slideId)->stepEnds();
    // stepEnds is indexed by step, so a step outside it is answered with zero before the access.
    if (step < 0 || size_t(step) >= ends.size())
        return microseconds(0);
    // The ends are in milliseconds; the conversion to microseconds is exact, 500 becoming 500000.
    return std::chrono::milliseconds(ends[size_t(step)]);
}

microseconds ClickStepTiming::clickStep(SlideAnimationPlayer& player, const Presentation& presentation,
                                        const QString& slideId, int step)
{
    if (step > player.stepCount(presentation, slideId))
        return microseconds(0);
    return animationStep(player, presentation, slideId, step);
}

std::map<QString, StageObjectState> ClickStepTiming::statesAt(SlideAnimationPlayer& player,
                                                              const Presentation& presentation,
                                                              const QString& slideId, int step, microseconds elapsed)
{
    const int last = player.stepCount(presentation, slideId);
    // The elapsed time is ignored here: the last step is sampled at its own end, so the picture
    // stays the same however long the extra step lasts.
    if (step > last)
        return player.statesAt(presentation, slideId, last, animationStep(player, presentation, slideId, last));
    return player.statesAt(presentation, slideId, step, elapsed);
}

} // namespace pellavo::model
