/*
 * Runs one-shot timers, per-frame tickers and the animations built on them from one millisecond
 * clock, which follows real time or is stepped by hand. In real time two Qt timers drive it, one
 * set for the earliest due shot and one repeating each frame; in manual mode both are stopped and
 * advance does their work. Adding work, or finishing a pass over it, ends in rearm, which sets the
 * Qt timers to match. An animation is a ticker that reads its easing curve at the clock's time.
 */
#include "ox_kit/base/kit_clock.h"

#include "render/frames/frame_clock.h"

#include <QElapsedTimer>
#include <QEasingCurve>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <vector>

namespace pellavo::ox {

namespace {

int64_t monotonicNs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.nsecsElapsed();
}

} // namespace

struct KitClock::Timer {
    int64_t due;
    QPointer<QObject> context;
    std::function<void()> fn;
};

struct KitClock::Ticker {
    QPointer<QObject> context;
    std::function<void(int64_t)> fn;
};

KitClock::KitClock() : m_startNs(monotonicNs())
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        fireDue();
        rearm();
    });
    m_frameTimer = new QTimer(this);
    m_frameTimer->setInterval(static_cast<int>(kFrameMs));
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_frameTimer, &QTimer::timeout, this, [this] { tick(); });
}

KitClock::~KitClock() = default;

KitClock& KitClock::shared()
{
    static auto* clock = new KitClock();
    return *clock;
}

void KitClock::setManual(bool manual)
{
    if (manual == m_manual) {
        return;
    }
    if (manual) {
        m_manualNow = now();
    } else {
        // Moves the origin so that time goes on from the manual value: at manual 5000 ms with the
        // monotonic timer at 9000 ms, the origin becomes 4000 ms and now() still gives 5000.
        m_startNs = monotonicNs() - m_manualNow * 1000000;
    }
    m_manual = manual;
    rearm();
}

int64_t KitClock::now() const
{
    return m_manual ? m_manualNow : (monotonicNs() - m_startNs) / 1000000;
}

void KitClock::advance(int64_t ms)
{
    if (!m_manual) {
        return;
    }
    const int64_t target = m_manualNow + std::max<int64_t>(ms, 0);
    // Steps are at most one frame long, so tickers see the frames in between: two and a half
    // frames take three steps. The body runs once even for 0 ms, which fires what is already due.
    do {
        m_manualNow = std::min(target, m_manualNow + kFrameMs);
        fireDue();
        tick();
    } while (m_manualNow < target);
}

int KitClock::singleShot(int64_t ms, QObject* context, std::function<void()> fn)
{
    const int id = m_nextId++;
    const int64_t due = now() + std::max<int64_t>(ms, 0);
    m_timers.emplace(id, std::make_unique<Timer>(Timer{due, context, std::move(fn)}));
    m_due.emplace(due, id);
    rearm();
    return id;
}

void KitClock::cancel(int id)
{
    // The entry in m_due stays behind; fireDue skips it, and rearm drops it once it is at the
    // front.
    m_timers.erase(id);
}

int KitClock::addTicker(QObject* context, std::function<void(int64_t)> fn)
{
    const int id = m_nextId++;
    m_tickers.emplace(id, std::make_unique<Ticker>(Ticker{context, std::move(fn)}));
    rearm();
    return id;
}

void KitClock::removeTicker(int id)
{
    m_tickers.erase(id);
    rearm();
}

void KitClock::driveFrames(render::FrameClock& frames)
{
    frames.setFrameRequester([this, &frames] {
        // The frame clock is held by reference, so it must outlive the pending shot.
        singleShot(kFrameMs, this, [&frames] {
            // A painter may have run the frame already.
            if (frames.frameRequested()) {
                frames.runFrame();
            }
        });
    });
}

void KitClock::fireDue()
{
    const int64_t t = now();
    while (!m_due.empty() && m_due.begin()->first <= t) {
        const int id = m_due.begin()->second;
        m_due.erase(m_due.begin());
        auto it = m_timers.find(id);
        if (it == m_timers.end()) {
            continue;
        }
        // Taken out of the map before the call, so the callback can cancel or add timers while its
        // own function stays alive. A shot whose context is gone is dropped without running.
        auto timer = std::move(it->second);
        m_timers.erase(it);
        if (timer->context) {
            timer->fn();
        }
    }
}

void KitClock::tick()
{
    const int64_t t = now();
    // Callbacks may add or remove tickers, so the pass goes over a snapshot of ids; a ticker added
    // meanwhile waits for the next tick.
    std::vector<int> ids;
    for (const auto& [id, ticker] : m_tickers) {
        ids.push_back(id);
    }
    for (int id : ids) {
        auto it = m_tickers.find(id);
        if (it == m_tickers.end()) {
            continue;
        }
        if (!it->second->context) {
            m_tickers.erase(it);
            continue;
        }
        // Copied because a callback that removes its own ticker would otherwise destroy the
        // function being run.
        auto fn = it->second->fn;
        fn(t);
    }
    rearm();
}

void KitClock::rearm()
{
    // Timers cancelled by id leave their due entry behind; drop those first.
    while (!m_due.empty() && !m_timers.count(m_due.begin()->second)) {
        m_due.erase(m_due.begin());
    }
    if (m_manual) {
        m_timer->stop();
        m_frameTimer->stop();
        return;
    }
    if (m_due.empty()) {
        m_timer->stop();
    } else {
        m_timer->start(static_cast<int>(std::max<int64_t>(0, m_due.begin()->first - now())));
    }
    if (m_tickers.empty()) {
        m_frameTimer->stop();
    } else if (!m_frameTimer->isActive()) {
        m_frameTimer->start();
    }
}

KitAnimation::KitAnimation(QObject* parent, KitClock* clock)
    : QObject(parent), m_clock(clock ? clock : &KitClock::shared()), m_curve(new QVariantAnimation(this))
{
    m_curve->setStartValue(0.0);
    m_curve->setEndValue(1.0);
    m_curve->setDuration(0);
}

KitAnimation::~KitAnimation()
{
    stop();
}

void KitAnimation::setDuration(int ms)
{
    m_curve->setDuration(std::max(ms, 0));
}

void KitAnimation::setBezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    m_curve->setEasingCurve(curve);
}

void KitAnimation::start()
{
    m_startedAt = m_clock->now();
    // With no duration both signals are emitted before start() returns, so slots must be connected
    // by then.
    if (m_curve->duration() == 0) {
        stop();
        m_value = 1;
        emit valueChanged(1);
        emit finished();
        return;
    }
    m_value = 0;
    emit valueChanged(0);
    // A restart keeps its ticker: taking it away and adding it again restarts the
    // clock's frame timer, so an animation restarted more often than once a frame
    // (a progress bar told of every page) would never tick.
    if (!m_ticker)
        m_ticker = m_clock->addTicker(this, [this](int64_t now) { step(now); });
}

void KitAnimation::stop()
{
    // Stopping leaves the value where it is and emits nothing; 0 marks that no ticker is held.
    if (m_ticker) {
        m_clock->removeTicker(m_ticker);
        m_ticker = 0;
    }
}

void KitAnimation::step(int64_t now)
{
    // Capped at the duration: for 200 ms started at 1000, a tick at 1230 reads 200 and ends at
    // exactly 1.
    const int elapsed = static_cast<int>(std::min<int64_t>(now - m_startedAt, m_curve->duration()));
    // The animation is never started: its value is read at the kit clock's time.
    m_curve->setCurrentTime(elapsed);
    m_value = elapsed >= m_curve->duration() ? 1.0 : m_curve->currentValue().toDouble();
    emit valueChanged(m_value);
    if (elapsed >= m_curve->duration()) {
        // Stopped before the signal, so that a slot calling start() from finished gets a new
        // ticker that is not removed afterwards.
        stop();
        emit finished();
    }
}

} // namespace pellavo::ox
