/*
 * Counts the live FramePhase objects to choose between rebuilding at once and queuing a single
 * post-frame callback. The callback holds its own copies of the owner, the rebuild and the shared
 * flag, so it does not need the DeferredRebuild to be alive.
 */
#include "desktop/shared/deferred_rebuild.h"

#include "render/frames/frame_clock.h"

namespace pellavo::desktop {

namespace {
// A count and not a flag, so leaving a nested phase does not end the outer one.
int g_framePhases = 0;
}

FramePhase::FramePhase()
{
    ++g_framePhases;
}

FramePhase::~FramePhase()
{
    --g_framePhases;
}

bool FramePhase::active()
{
    return g_framePhases > 0;
}

DeferredRebuild::DeferredRebuild(QWidget* owner, std::function<void()> rebuild)
    : m_owner(owner)
    , m_rebuild(std::move(rebuild))
{
}

void DeferredRebuild::notify()
{
    if (!m_owner)
        return;
    if (!FramePhase::active()) {
        m_rebuild();
        return;
    }
    if (*m_scheduled)
        return;
    *m_scheduled = true;
    QPointer<QWidget> owner = m_owner;
    auto rebuild = m_rebuild;
    auto scheduled = m_scheduled;
    render::FrameClock::shared().addPostFrameCallback([owner, rebuild, scheduled] {
        *scheduled = false;
        if (owner)
            rebuild();
    });
    render::FrameClock::shared().requestFrame();
}

} // namespace pellavo::desktop
