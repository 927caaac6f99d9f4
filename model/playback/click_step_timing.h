// How long each click step of a slide lasts and what it shows, for the preview over
// the editor and for the show's media and auto-advance code.
//
// A show numbers the clicks that start media after the animation's own click steps;
// during those extra steps the animation stands still where its last step ended.
// These are pure queries over the player's compiled timeline (cached per revision),
// so a call per frame costs a lookup and, for states, one sampling.
#pragma once

#include "model/playback/stage_object_state.h"

#include <QString>

#include <chrono>
#include <map>

namespace pellavo::model {

class Presentation;

struct ClickStepTiming {
    // The compiled length of an animation step; zero for a negative step or one past
    // the list (a slide without effects has the one entry 0).
    [[nodiscard]] static std::chrono::microseconds animationStep(SlideAnimationPlayer& player,
                                                                 const Presentation& presentation,
                                                                 const QString& slideId, int step);
    // A click step of the show: zero for a step after the animation's last (a media
    // click), else the animation step's length.
    [[nodiscard]] static std::chrono::microseconds clickStep(SlideAnimationPlayer& player,
                                                             const Presentation& presentation, const QString& slideId,
                                                             int step);
    // The object states at `elapsed` into a click step; a step after the animation's
    // last shows the end of the last animation step.
    [[nodiscard]] static std::map<QString, StageObjectState> statesAt(SlideAnimationPlayer& player,
                                                                     const Presentation& presentation,
                                                                     const QString& slideId, int step,
                                                                     std::chrono::microseconds elapsed);
};

} // namespace pellavo::model
