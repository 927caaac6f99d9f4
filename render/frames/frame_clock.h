// The frame scheduler that interface-thread background work is timed by.
//
// A frame runs in three phases: the one-off frame-start callbacks registered for it,
// then the persistent callbacks, then the post-frame callbacks queued for it. Whoever
// paints (the editor canvas, the slide panel, the stage) calls runFrame around its
// paint; work that needs a frame asks for one with requestFrame, which by default
// runs one on the event loop at once when the clock is idle, else 16 ms after the
// last frame, unless one runs sooner. Tests replace the
// requester and call runFrame themselves. Interface thread only.
#pragma once

#include <QElapsedTimer>

class QObject;

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pellavo::render {

// One painted frame of a top-level window, on the monotonic microsecond clock.
// A phase that could not be told apart from its neighbour spans zero.
struct FrameTiming {
    int64_t frame = 0;
    int64_t vsyncStartUs = 0; // when the frame was due
    int64_t buildStartUs = 0;
    int64_t buildFinishUs = 0;
    int64_t rasterStartUs = 0;
    int64_t rasterFinishUs = 0;
};

class FrameClock {
public:
    using Callback = std::function<void()>;

    FrameClock();
    ~FrameClock();
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // The process's clock.
    [[nodiscard]] static FrameClock& shared();

    // Runs at the start of the next frame only; answers an id for cancelFrameStart.
    int addFrameStartCallback(Callback callback);
    void cancelFrameStart(int id);
    // Runs in every frame from now on; never removed.
    void addPersistentCallback(Callback callback);
    // Runs once at the end of the next frame.
    void addPostFrameCallback(Callback callback);

    // Asks for a frame; several requests before it runs give one frame.
    void requestFrame();
    // Replaces how a frame is asked for (none restores the event-loop timer).
    void setFrameRequester(std::function<void()> requester);

    // One frame. Callbacks added while a phase runs wait for the next frame.
    void runFrame();

    // CLOCK_MONOTONIC in microseconds: frame timings and the measuring timeline.
    [[nodiscard]] static int64_t monotonicUs();

    // Painted frames are reported to listeners in batches, on the event loop after
    // the paint. Listeners live as long as the clock unless removed.
    using TimingsListener = std::function<void(const std::vector<FrameTiming>&)>;
    int addTimingsListener(TimingsListener listener);
    void removeTimingsListener(int id);
    [[nodiscard]] bool hasTimingsListeners() const { return !m_listeners.empty(); }
    // A window finished painting: the record takes the number of the frame whose
    // post-frame phase follows it (framesRun() + 1) and, as its due instant, the
    // first frame request since the last frame, or its build start when there was none.
    void recordPaint(int64_t buildStartUs, int64_t buildFinishUs, int64_t rasterStartUs, int64_t rasterFinishUs);
    // Hands the pending batch to the listeners now.
    void deliverTimings();

    [[nodiscard]] int64_t framesRun() const { return m_framesRun; }
    // The number of the frame the last recorded paint belongs to; 0 before any.
    [[nodiscard]] int64_t paintedFrame() const { return m_paintedFrame; }
    [[nodiscard]] bool frameRequested() const { return m_requested; }

private:
    void armTimer(int ms);

    std::map<int, Callback> m_frameStart;
    std::vector<Callback> m_persistent;
    std::vector<Callback> m_postFrame;
    std::function<void()> m_requester;
    int m_nextId = 1;
    bool m_requested = false;
    bool m_timerPending = false;
    QElapsedTimer m_sinceFrame;
    // Timers die with the clock.
    std::unique_ptr<QObject> m_timerContext;
    int64_t m_framesRun = 0;
    int64_t m_paintedFrame = 0;
    int64_t m_dueUs = 0;
    std::map<int, TimingsListener> m_listeners;
    std::vector<FrameTiming> m_batch;
    bool m_deliveryPosted = false;
};

} // namespace pellavo::render
