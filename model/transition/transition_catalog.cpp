/*
 * Corrects a transition's direction and times, with isNormal and normalized built on the same
 * per-field helpers so that check and correction agree.
 */
#include "model/transition/transition_catalog.h"

#include "model/transition/transition_kind.h"

#include <algorithm>

namespace pellavo::model {

int clampDurationMs(int durationMs)
{
    return std::clamp(durationMs, kMinTransitionMs, kMaxTransitionMs);
}

int clampAdvanceMs(int advanceMs)
{
    return std::clamp(advanceMs, 0, kMaxAdvanceMs);
}

namespace {

// A kind outside the catalogue keeps its direction, as there is no list to test it against. Push
// without a direction gives left; fade keeps black but turns left into none.
std::optional<QString> normalDirection(const DeckTransition& t)
{
    const TransitionKind* kind = TransitionKind::named(t.type);
    if (!kind)
        return t.direction;
    if (t.direction && kind->directions.contains(*t.direction))
        return t.direction;
    return kind->defaultDirection;
}

// A negative time becomes 0, which is still an automatic advance; only an absent one stays none.
std::optional<int> normalAdvance(const DeckTransition& t)
{
    if (!t.advanceAfterMs)
        return std::nullopt;
    return clampAdvanceMs(*t.advanceAfterMs);
}

} // namespace

bool TransitionCatalog::isNormal(const DeckTransition& transition)
{
    // Must test each field that normalized changes, or the pointer overload would return an
    // uncorrected value as it is.
    return normalDirection(transition) == transition.direction
        && clampDurationMs(transition.durationMs) == transition.durationMs
        && normalAdvance(transition) == transition.advanceAfterMs;
}

DeckTransition TransitionCatalog::normalized(const DeckTransition& transition)
{
    DeckTransition out = transition;
    out.direction = normalDirection(transition);
    out.durationMs = clampDurationMs(transition.durationMs);
    out.advanceAfterMs = normalAdvance(transition);
    return out;
}

Ref<DeckTransition> TransitionCatalog::normalized(const Ref<DeckTransition>& transition)
{
    if (!transition || isNormal(*transition))
        return transition;
    return makeRef<DeckTransition>(normalized(*transition));
}

} // namespace pellavo::model
