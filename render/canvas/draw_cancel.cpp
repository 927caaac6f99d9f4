/*
 * Links the scopes open on a thread from the innermost outwards, so that drawingStopped can put
 * their questions one after another and latch the first true answer.
 */
#include "render/canvas/draw_cancel.h"

namespace pellavo::render {

namespace {

struct ScopeState {
    DrawCancelScope* innermost = nullptr;
    bool stopped = false; // latched for the innermost scope
};

thread_local ScopeState t_scope;

} // namespace

DrawCancelScope::DrawCancelScope(std::function<bool()> stopped)
    : m_stopped(std::move(stopped)), m_outer(t_scope.innermost)
{
    t_scope.innermost = this;
    t_scope.stopped = false;
}

DrawCancelScope::~DrawCancelScope()
{
    t_scope.innermost = m_outer;
    t_scope.stopped = false;
}

bool drawingStopped()
{
    if (t_scope.stopped)
        return true;
    // A scope given an empty function is passed over, and the ones around it still count.
    for (DrawCancelScope* scope = t_scope.innermost; scope; scope = scope->m_outer)
        if (scope->m_stopped && scope->m_stopped())
            return t_scope.stopped = true;
    return false;
}

} // namespace pellavo::render
