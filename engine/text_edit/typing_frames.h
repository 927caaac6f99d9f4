// Keeps the display producing frames for a short hold after each message of the
// platform text input, so typed text appears on the next refresh rather than when
// the next idle repaint comes.
//
// The owner runs the ticker (start and stop) and reports the time since it started
// through tick; nothing is drawn here. `enabled` is one process-wide switch: while
// off no ticker starts (the typing bench measures with and without).
#pragma once

#include <cstdint>
#include <functional>

namespace pellavo::engine {

class TypingFrames {
public:
    static constexpr int64_t kHoldMicros = 120000;
    static inline bool enabled = true;

    // run(true) starts the owner's frame ticker, run(false) stops it.
    explicit TypingFrames(std::function<void(bool run)> run) : m_run(std::move(run)) {}

    // A message of the platform arrived: frames run until the hold past the last
    // tick reported.
    void bump();
    // The ticker's time since it started.
    void tick(int64_t elapsedMicros);
    void stop();
    [[nodiscard]] bool running() const { return m_running; }

private:
    std::function<void(bool)> m_run;
    bool m_running = false;
    int64_t m_elapsed = 0;
    int64_t m_deadline = 0;
};

} // namespace pellavo::engine
