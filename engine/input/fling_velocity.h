// The release velocity of a one-finger navigation, from its last moves.
//
// While exactly one pointer drives a navigation, each move is recorded with its time;
// at release the velocity is taken between the newest sample and the oldest one within
// 100 ms of it. A stale newest sample (more than 60 ms before the release) or a span
// under 8 ms gives no velocity, so a finger that stopped before lifting does not fling.
#pragma once

#include "model/geometry/vec2.h"

#include <cstdint>
#include <deque>

namespace pellavo::engine {

class FlingVelocity {
public:
    static constexpr int kMaxSamples = 24;

    // A move at timeMicros to view point (x, y); the oldest beyond 24 is dropped.
    void add(int64_t timeMicros, double x, double y);
    void clear() { m_samples.clear(); }
    [[nodiscard]] int size() const { return static_cast<int>(m_samples.size()); }

    // View pixels per second at nowMicros; (0, 0) when the samples do not show one.
    [[nodiscard]] model::Vec2 velocityAt(int64_t nowMicros) const { return velocityAt(nowMicros, 60000, 100000); }
    // The same with other windows: the newest sample at most newestAge before now,
    // older ones used while within window of the newest.
    [[nodiscard]] model::Vec2 velocityAt(int64_t nowMicros, int64_t newestAge, int64_t window) const;

private:
    struct Sample {
        int64_t time;
        model::Vec2 position;
    };
    std::deque<Sample> m_samples;
};

} // namespace pellavo::engine
