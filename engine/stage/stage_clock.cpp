/*
 * Keeps the listeners of a stage clock and drives them, either from frames or by hand. In the
 * frame-driven clock an active owner leads to one frame request; that frame notifies the listeners
 * and, if an owner remains, requests the next. The manual clock notifies only when advanced.
 */
#include "engine/stage/stage_clock.h"

#include "render/frames/frame_clock.h"

#include <utility>
#include <vector>

namespace pellavo::engine {

int StageClock::addListener(Listener listener)
{
    // Ids start at 1, so 0 can stand for no listener.
    const int id = m_nextId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void StageClock::removeListener(int id)
{
    m_listeners.erase(id);
}

void StageClock::notifyListeners()
{
    // A listener may add or remove listeners (a stage rebuilding): work on the ids
    // present now and skip those removed meanwhile.
    std::vector<int> ids;
    ids.reserve(m_listeners.size());
    for (const auto& [id, listener] : m_listeners)
        ids.push_back(id);
    for (const int id : ids) {
        // Listeners added during this round wait for the next one.
        const auto it = m_listeners.find(id);
        if (it == m_listeners.end())
            continue;
        const Listener listener = it->second; // a copy: the listener may remove itself
        listener();
    }
}

FrameDrivenStageClock::FrameDrivenStageClock(render::FrameClock* frames)
    : m_frames(frames ? *frames : render::FrameClock::shared())
{
}

FrameDrivenStageClock::~FrameDrivenStageClock()
{
    dispose();
}

void FrameDrivenStageClock::setActive(const void* owner, bool active)
{
    if (m_disposed)
        return;
    if (active)
        m_owners.insert(owner);
    else
        m_owners.erase(owner);
    // Deactivating does not cancel a pending frame, so one more tick may follow.
    ensureTicking();
}

void FrameDrivenStageClock::ensureTicking()
{
    if (m_owners.empty() || m_pending != 0 || m_disposed || standsStill())
        return;
    m_pending = m_frames.addFrameStartCallback([this] { tick(); });
    m_frames.requestFrame();
}

void FrameDrivenStageClock::tick()
{
    // Cleared first, so a listener that activates an owner can request the next frame itself.
    m_pending = 0;
    if (m_disposed)
        return;
    notifyListeners();
    ensureTicking();
}

void FrameDrivenStageClock::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // The queued callback captures this and must not outlive the clock.
    if (m_pending != 0)
        m_frames.cancelFrameStart(m_pending);
    m_pending = 0;
    m_owners.clear();
    clearListeners();
}

FrameStageClock::FrameStageClock(render::FrameClock* frames)
    : FrameDrivenStageClock(frames), m_started(std::chrono::steady_clock::now())
{
}

std::chrono::microseconds FrameStageClock::now() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_started);
}

void ManualStageClock::setActive(const void* owner, bool active)
{
    if (active)
        m_owners.insert(owner);
    else
        m_owners.erase(owner);
}

void ManualStageClock::advance(std::chrono::microseconds by)
{
    if (by.count() <= 0)
        return;
    // Time moves before the listeners run, so they read the new time.
    m_now += by;
    notifyListeners();
}

} // namespace pellavo::engine
