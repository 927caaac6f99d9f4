// The gate every transition passes when it enters or leaves the model.
//
// Readers, writers, the transition panel and the stage all hand transitions from
// outside through TransitionCatalog::normalized, so a stored transition always has
// a direction its kind accepts and times within bounds. Kind names outside the
// catalogue are kept as read (the stage plays them as a fade); only their times
// are clamped.
#pragma once

#include "model/base/ref.h"
#include "model/transition/deck_transition.h"

namespace pellavo::model {

// Bounds of a transition's duration and of its automatic advance time.
inline constexpr int kMinTransitionMs = 10;
inline constexpr int kMaxTransitionMs = 60000;
inline constexpr int kMaxAdvanceMs = 86400000; // 24 hours

// The duration clamped to 10..60000 ms.
[[nodiscard]] int clampDurationMs(int durationMs);
// The advance time clamped to 0..86400000 ms.
[[nodiscard]] int clampAdvanceMs(int advanceMs);

class TransitionCatalog {
public:
    // A direction the kind does not accept becomes the kind's default (none for
    // kinds without directions); the duration and a set advance time are clamped.
    // Type, click advance and extras are never touched. Never fails.
    [[nodiscard]] static DeckTransition normalized(const DeckTransition& transition);
    // The same, sharing: the very same pointer when nothing changes. Null stays null.
    [[nodiscard]] static Ref<DeckTransition> normalized(const Ref<DeckTransition>& transition);
    // Whether normalized would change nothing.
    [[nodiscard]] static bool isNormal(const DeckTransition& transition);
};

} // namespace pellavo::model
