// The time the editor's timers run on.
//
// Everything in the editor that waits (the camera's settle timer, long presses,
// inertia frames) asks an EditorClock for the time and for one-shot timers, so tests
// can stand time still and move it by hand with ManualEditorClock instead of
// sleeping. The system clock follows the monotonic clock and fires its timers on the
// Qt event loop of the interface thread. Interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace pellavo::engine {

class EditorClock {
public:
    using Callback = std::function<void()>;
    using TimerId = int;

    virtual ~EditorClock() = default;

    // Microseconds on a monotonic scale with an arbitrary origin.
    [[nodiscard]] virtual int64_t nowMicros() const = 0;
    // Runs callback once, delayMicros from now; answers an id (never 0) for cancelTimer.
    virtual TimerId startTimer(int64_t delayMicros, Callback callback) = 0;
    // An id that has fired, was cancelled or is 0 is ignored.
    virtual void cancelTimer(TimerId id) = 0;

    // The process's clock on the monotonic clock and the event loop.
    [[nodiscard]] static EditorClock& system();
};

// Time moves only through advance, which fires the timers falling due on the way in
// order of their due time (and of starting, for equal times), with nowMicros at each
// timer's due time while it runs.
class ManualEditorClock final : public EditorClock {
public:
    explicit ManualEditorClock(int64_t startMicros = 0) : m_now(startMicros) {}

    [[nodiscard]] int64_t nowMicros() const override { return m_now; }
    TimerId startTimer(int64_t delayMicros, Callback callback) override;
    void cancelTimer(TimerId id) override;

    void advance(int64_t micros);
    void advanceMs(int64_t ms) { advance(ms * 1000); }
    [[nodiscard]] int pendingTimers() const { return static_cast<int>(m_timers.size()); }

private:
    struct Pending {
        int64_t due;
        Callback callback;
    };
    int64_t m_now;
    TimerId m_nextId = 1;
    std::map<TimerId, Pending> m_timers;
};

} // namespace pellavo::engine
