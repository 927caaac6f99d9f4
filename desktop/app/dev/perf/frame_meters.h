// The measuring instruments of a proof run: percentile figures, a frame meter that
// records painted frames between a start and a finish, a store of recent frame
// timings matched to the wall clock, and a 1 ms ticker that finds stalls of the
// interface thread. Interface thread only.
#pragma once

#include "desktop/app/dev/dev_registry.h"
#include "render/frames/frame_clock.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <deque>
#include <unordered_set>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace pellavo::desktop {

// Wall-clock microseconds since the Unix epoch.
[[nodiscard]] int64_t wallClockUs();
// r(v): the nearest integer, halves away from zero.
[[nodiscard]] int64_t roundHalfAway(double v);
// r(v × 100) / 100.
[[nodiscard]] double roundTo2(double v);

// {"n": 0}, or {"n", "p50", "p90", "p99", "max"} of the values.
[[nodiscard]] DevJson percentileSummary(const std::vector<double>& values);
// The same figures without "n", with the mean as "media".
[[nodiscard]] DevJson frameStats(const std::vector<double>& values);

[[nodiscard]] inline int64_t buildTimeUs(const render::FrameTiming& t) { return t.buildFinishUs - t.buildStartUs; }
[[nodiscard]] inline int64_t rasterTimeUs(const render::FrameTiming& t) { return t.rasterFinishUs - t.rasterStartUs; }
[[nodiscard]] inline int64_t workTimeUs(const render::FrameTiming& t) { return buildTimeUs(t) + rasterTimeUs(t); }
[[nodiscard]] inline int64_t wholeFrameUs(const render::FrameTiming& t) { return t.rasterFinishUs - t.vsyncStartUs; }

// Asks for a frame that paints: every visible top-level window is marked for
// update and the shared clock is asked for a frame.
void requestPaintedFrame();

class FrameMeter {
public:
    explicit FrameMeter(render::FrameClock& clock = render::FrameClock::shared());
    ~FrameMeter();
    FrameMeter(const FrameMeter&) = delete;
    FrameMeter& operator=(const FrameMeter&) = delete;

    void start();
    [[nodiscard]] DevJson finish();
    // "—", then the last frame's "build + raster ms".
    [[nodiscard]] const QString& label() const { return m_label; }
    void setOnLabel(std::function<void(const QString&)> onLabel) { m_onLabel = std::move(onLabel); }
    [[nodiscard]] bool recording() const { return m_recording; }

    void onTimings(const std::vector<render::FrameTiming>& batch);

private:
    render::FrameClock& m_clock;
    int m_listener = 0;
    QString m_label;
    std::function<void(const QString&)> m_onLabel;
    bool m_recording = false;
    std::vector<render::FrameTiming> m_collected;
};

// The frame that follows an operation: its number, and the stopwatch time at
// which its post-frame phase ran.
struct FrameMark {
    int64_t frameNumber = 0;
    int64_t atUs = 0;
};

class Timings {
public:
    static constexpr size_t kCapacity = 4000;

    explicit Timings(render::FrameClock& clock = render::FrameClock::shared());
    ~Timings();
    Timings(const Timings&) = delete;
    Timings& operator=(const Timings&) = delete;

    void onTimings(const std::vector<render::FrameTiming>& batch);
    void reset();
    // Frames a mark waits through for one a paint belongs to; then it takes the last.
    static constexpr int kMarkFrames = 8;
    // Stamps the next frame's begin on the wall clock; answers its mark after its
    // post-frame phase, of the next frame a paint belongs to.
    [[nodiscard]] model::Future<FrameMark> nextFrameMark(const QElapsedTimer& stopwatch);
    // The stopwatch time at which the mark's frame finished rasterising, when known.
    [[nodiscard]] std::optional<int64_t> frameEndUs(const FrameMark& mark) const;
    [[nodiscard]] DevJson report(int64_t startWallUs, bool pumped) const;

    [[nodiscard]] size_t stored() const { return m_order.size(); }
    [[nodiscard]] bool has(int64_t frame) const;
    [[nodiscard]] std::optional<render::FrameTiming> timingOf(int64_t frame) const;
    void addStamp(int64_t frame, int64_t wallUs) { m_stamps.emplace_back(frame, wallUs); }
    // The display's refresh rate; the first view's screen when unset.
    std::function<double()> refreshRate;
    // How a frame is asked for; requestPaintedFrame when unset.
    std::function<void()> askFrame;

private:
    void markFrame(model::Promise<FrameMark> done, const QElapsedTimer& stopwatch, int framesLeft);

    render::FrameClock& m_clock;
    int m_listener = 0;
    std::deque<render::FrameTiming> m_order; // insertion order, oldest first
    std::unordered_set<int64_t> m_numbers;
    std::vector<std::pair<int64_t, int64_t>> m_stamps;
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};

class MainLine {
public:
    static constexpr int64_t kStallUs = 4000;

    explicit MainLine(render::FrameClock& clock = render::FrameClock::shared());
    ~MainLine();

    void start(bool pump);
    [[nodiscard]] DevJson stop();
    [[nodiscard]] bool pumping() const { return m_pumping; }
    [[nodiscard]] bool running() const { return m_timer != nullptr; }
    [[nodiscard]] int64_t beats() const { return m_beats; }
    [[nodiscard]] int64_t startWallUs() const { return m_startWall; }

    // One tick of the ticker; public so a test can beat without an event loop.
    void beat();
    // How a frame is asked for while pumping; requestPaintedFrame when unset.
    std::function<void()> askFrame;
    // The stopwatch in microseconds; injectable for tests.
    std::function<int64_t()> elapsedUs;

private:
    void tick();

    render::FrameClock& m_clock;
    std::unique_ptr<QTimer> m_timer;
    QElapsedTimer m_stopwatch;
    int64_t m_lastBeat = 0;
    int64_t m_beats = 0;
    bool m_pumping = false;
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
    bool m_started = false;
    int64_t m_startWall = 0;
    int64_t m_startTrace = 0;
    std::vector<std::pair<int64_t, int64_t>> m_stalls;
};

} // namespace pellavo::desktop
