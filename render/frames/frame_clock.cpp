#include "render/frames/frame_clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace pellavo::render {

namespace {

constexpr int kFrameIntervalMs = 16;

} // namespace

FrameClock::FrameClock() = default;

FrameClock& FrameClock::shared()
{
    static FrameClock* clock = new FrameClock(); // callbacks may run at exit: never destroyed
    return *clock;
}

int FrameClock::addFrameStartCallback(Callback callback)
{
    const int id = m_nextId++;
    m_frameStart.emplace(id, std::move(callback));
    return id;
}

void FrameClock::cancelFrameStart(int id)
{
    m_frameStart.erase(id);
}

void FrameClock::addPersistentCallback(Callback callback)
{
    m_persistent.push_back(std::move(callback));
}

void FrameClock::addPostFrameCallback(Callback callback)
{
    m_postFrame.push_back(std::move(callback));
}

void FrameClock::requestFrame()
{
    if (m_requested)
        return;
    m_requested = true;
    if (m_requester) {
        m_requester();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        m_requested = false; // no event loop: the next request tries again
        return;
    }
    QTimer::singleShot(kFrameIntervalMs, app, [this] {
        if (m_requested)
            runFrame();
    });
}

void FrameClock::setFrameRequester(std::function<void()> requester)
{
    m_requester = std::move(requester);
}

void FrameClock::runFrame()
{
    m_requested = false;
    ++m_framesRun;
    std::map<int, Callback> starts;
    starts.swap(m_frameStart);
    for (auto& [id, callback] : starts)
        callback();
    // Persistent callbacks added by a frame-start callback join from the next frame.
    const size_t persistent = m_persistent.size();
    for (size_t i = 0; i < persistent; ++i)
        m_persistent[i]();
    std::vector<Callback> post;
    post.swap(m_postFrame);
    for (auto& callback : post)
        callback();
}

} // namespace pellavo::render
