// The clock every kit timer and animation runs on. In real mode it follows the
// monotonic clock and ticks animations about every 16 ms on the event loop; in
// manual mode (tests, scripted gallery runs) time stands still until advance()
// moves it, firing the timers that fall due and ticking animations on the way.
// Interface thread only.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;
class QVariantAnimation;

namespace pellavo::render {
class FrameClock;
}

namespace pellavo::ox {

class KitClock : public QObject {
    Q_OBJECT
public:
    static constexpr int64_t kFrameMs = 16;

    KitClock();
    ~KitClock() override;

    [[nodiscard]] static KitClock& shared();

    [[nodiscard]] bool isManual() const { return m_manual; }
    // Switching to manual keeps the current time and stops the event-loop timers.
    void setManual(bool manual);
    // Milliseconds since the clock started.
    [[nodiscard]] int64_t now() const;
    // Manual mode only: moves time on, in frame steps, firing what falls due.
    void advance(int64_t ms);

    // Runs fn once after `ms`, unless the context is gone; answers an id for cancel.
    int singleShot(int64_t ms, QObject* context, std::function<void()> fn);
    void cancel(int id);
    // Timers and tickers waiting.
    [[nodiscard]] int pending() const { return static_cast<int>(m_timers.size() + m_tickers.size()); }

    // Called with the current time on every frame until removed.
    int addTicker(QObject* context, std::function<void(int64_t)> fn);
    void removeTicker(int id);

    // Makes the frames the frame clock asks for run on this clock, a frame after the
    // request, so that in manual mode advance() runs them (and their post-frame
    // work) too. The frame clock must outlive this clock's use of it.
    void driveFrames(render::FrameClock& frames);

private:
    struct Timer;
    struct Ticker;
    void fireDue();
    void tick();
    void rearm();

    bool m_manual = false;
    int64_t m_manualNow = 0;
    int64_t m_startNs = 0;
    int m_nextId = 1;
    std::multimap<int64_t, int> m_due;
    std::map<int, std::unique_ptr<Timer>> m_timers;
    std::map<int, std::unique_ptr<Ticker>> m_tickers;
    QTimer* m_timer = nullptr;
    QTimer* m_frameTimer = nullptr;
};

// A kit animation: a QVariantAnimation from 0 to 1 with the given easing, whose
// time is the kit clock's. A zero duration completes at start.
class KitAnimation : public QObject {
    Q_OBJECT
public:
    explicit KitAnimation(QObject* parent = nullptr, KitClock* clock = nullptr);
    ~KitAnimation() override;

    void setDuration(int ms);
    // The cubic Bézier from (0, 0) through (x1, y1), (x2, y2) to (1, 1).
    void setBezier(double x1, double y1, double x2, double y2);
    void start();
    void stop();
    [[nodiscard]] bool isRunning() const { return m_ticker != 0; }
    // The eased progress, 0..1.
    [[nodiscard]] double value() const { return m_value; }

signals:
    void valueChanged(double value);
    void finished();

private:
    void step(int64_t now);

    KitClock* m_clock;
    QVariantAnimation* m_curve;
    int m_ticker = 0;
    int64_t m_startedAt = 0;
    double m_value = 0;
};

} // namespace pellavo::ox
