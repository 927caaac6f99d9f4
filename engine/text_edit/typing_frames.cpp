/*
 * Starts the ticker on the first message and stops it at the first tick to reach the deadline,
 * which a later message moves on: at elapsed 50000, to 170000.
 */
#include "engine/text_edit/typing_frames.h"

namespace pellavo::engine {

void TypingFrames::bump()
{
    if (!enabled)
        return;
    if (!m_running) {
        // The ticker's time starts again from zero, so the time kept from an earlier run must go.
        m_elapsed = 0;
        m_deadline = kHoldMicros;
        m_running = true;
        m_run(true);
        return;
    }
    m_deadline = m_elapsed + kHoldMicros;
}

void TypingFrames::tick(int64_t elapsedMicros)
{
    m_elapsed = elapsedMicros;
    if (m_running && m_elapsed >= m_deadline)
        stop();
}

void TypingFrames::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_run(false);
}

} // namespace pellavo::engine
