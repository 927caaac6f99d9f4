#include "render/frames/frame_clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <ctime>
#include <utility>

namespace pellavo::render {

namespace {

constexpr int kFrameIntervalMs = 16;

} // namespace

FrameClock::FrameClock() = default;
FrameClock::~FrameClock() = default;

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

int64_t FrameClock::monotonicUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int FrameClock::addTimingsListener(TimingsListener listener)
{
    const int id = m_nextId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void FrameClock::removeTimingsListener(int id)
{
    m_listeners.erase(id);
}

void FrameClock::recordPaint(int64_t buildStartUs, int64_t buildFinishUs, int64_t rasterStartUs,
                             int64_t rasterFinishUs)
{
    m_paintedFrame = m_framesRun + 1;
    if (m_listeners.empty())
        return;
    const int64_t due = m_requested && m_dueUs > 0 && m_dueUs <= buildStartUs ? m_dueUs : buildStartUs;
    m_batch.push_back({m_framesRun + 1, due, buildStartUs, buildFinishUs, rasterStartUs, rasterFinishUs});
    if (m_deliveryPosted)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    m_deliveryPosted = true;
    if (!m_timerContext)
        m_timerContext = std::make_unique<QObject>();
    QTimer::singleShot(0, m_timerContext.get(), [this] { deliverTimings(); });
}

void FrameClock::deliverTimings()
{
    m_deliveryPosted = false;
    if (m_batch.empty())
        return;
    std::vector<FrameTiming> batch;
    batch.swap(m_batch);
    // A listener may add or remove listeners.
    std::vector<int> ids;
    for (const auto& entry : m_listeners)
        ids.push_back(entry.first);
    for (int id : ids) {
        auto it = m_listeners.find(id);
        if (it != m_listeners.end()) {
            TimingsListener listener = it->second;
            listener(batch);
        }
    }
}

void FrameClock::requestFrame()
{
    if (m_requested)
        return;
    m_requested = true;
    m_dueUs = monotonicUs();
    if (m_requester) {
        m_requester();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        m_requested = false; // no event loop: the next request tries again
        return;
    }
    // One timer at a time: a frame that a paint ran meanwhile leaves the timer in
    // place for the next request, which would otherwise start another and let two
    // timers run two frames back to back.
    if (m_timerPending)
        return;
    m_timerPending = true;
    // An idle clock answers at once; a busy one a frame's interval after its last frame.
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : kFrameIntervalMs;
    armTimer(since >= kFrameIntervalMs ? 0 : int(kFrameIntervalMs - since));
}

void FrameClock::armTimer(int ms)
{
    if (!m_timerContext)
        m_timerContext = std::make_unique<QObject>();
    QTimer::singleShot(ms, m_timerContext.get(), [this] {
        if (!m_requested) {
            m_timerPending = false;
            return;
        }
        // No sooner than a frame's interval after the last frame, however it ran.
        const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : kFrameIntervalMs;
        if (since < kFrameIntervalMs) {
            armTimer(int(kFrameIntervalMs - since));
            return;
        }
        m_timerPending = false;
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
    m_sinceFrame.start();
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
