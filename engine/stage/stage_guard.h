// A show never stops for one part that fails: whatever a step of it throws (a
// timing or a drawing that does not resolve, a port or a player that fails, no
// memory) is answered by a fallback, and the show goes on from there.
#pragma once

#include <utility>

namespace pellavo::engine {

template <class F, class T>
T stageGuard(F&& call, T otherwise)
{
    try {
        return std::forward<F>(call)();
    } catch (...) {
        return otherwise;
    }
}

template <class F>
void stageGuard(F&& call)
{
    try {
        std::forward<F>(call)();
    } catch (...) {
        // Nothing to answer: the step is skipped.
    }
}

} // namespace pellavo::engine
