/*
 * Turns the last moves of a pointer into a release velocity: add() keeps a short queue, oldest
 * first, and velocityAt() reads it backwards from the newest.
 */
#include "engine/input/fling_velocity.h"

namespace pellavo::engine {

void FlingVelocity::add(int64_t timeMicros, double x, double y)
{
    m_samples.push_back({timeMicros, {x, y}});
    while (m_samples.size() > kMaxSamples)
        m_samples.pop_front();
}

model::Vec2 FlingVelocity::velocityAt(int64_t nowMicros, int64_t newestAge, int64_t window) const
{
    if (m_samples.size() < 2)
        return {};
    const Sample& newest = m_samples.back();
    if (nowMicros - newest.time > newestAge)
        return {};
    // Samples at 0, 40, 90 and 130 ms with a 100 ms window use 40 to 130; 45 px gives 500 px/s.
    size_t oldest = m_samples.size() - 1;
    while (oldest > 0 && newest.time - m_samples[oldest - 1].time <= window)
        --oldest;
    const int64_t span = newest.time - m_samples[oldest].time;
    if (span < 8000)
        return {};
    const double perSecond = 1e6 / static_cast<double>(span);
    return (newest.position - m_samples[oldest].position) * perSecond;
}

} // namespace pellavo::engine
