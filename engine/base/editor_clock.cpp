#include "engine/base/editor_clock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>

namespace pellavo::engine {

namespace {

class SystemEditorClock final : public EditorClock {
public:
    SystemEditorClock() { m_elapsed.start(); }

    int64_t nowMicros() const override { return m_elapsed.nsecsElapsed() / 1000; }

    TimerId startTimer(int64_t delayMicros, Callback callback) override
    {
        const TimerId id = m_nextId++;
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // Round up so a timer never fires before its time.
        const int64_t ms = std::clamp<int64_t>((delayMicros + 999) / 1000, 0,
                                               std::numeric_limits<int>::max());
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id, callback = std::move(callback)] {
            // Forget the timer first: the callback may start or cancel others. The
            // QTimer itself is deleted once control is back in the event loop.
            const auto it = m_timers.find(id);
            if (it == m_timers.end())
                return;
            it->second.release()->deleteLater();
            m_timers.erase(it);
            callback();
        });
        timer->start(static_cast<int>(ms));
        m_timers.emplace(id, std::move(timer));
        return id;
    }

    void cancelTimer(TimerId id) override { m_timers.erase(id); }

private:
    QElapsedTimer m_elapsed;
    TimerId m_nextId = 1;
    std::map<TimerId, std::unique_ptr<QTimer>> m_timers;
};

} // namespace

EditorClock& EditorClock::system()
{
    static SystemEditorClock clock;
    return clock;
}

EditorClock::TimerId ManualEditorClock::startTimer(int64_t delayMicros, Callback callback)
{
    const TimerId id = m_nextId++;
    m_timers.emplace(id, Pending{m_now + std::max<int64_t>(delayMicros, 0), std::move(callback)});
    return id;
}

void ManualEditorClock::cancelTimer(TimerId id)
{
    m_timers.erase(id);
}

void ManualEditorClock::advance(int64_t micros)
{
    const int64_t target = m_now + std::max<int64_t>(micros, 0);
    for (;;) {
        // The earliest due timer, the first started among equals (ids grow).
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.due <= target && (next == m_timers.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_timers.end())
            break;
        m_now = std::max(m_now, next->second.due);
        Callback callback = std::move(next->second.callback);
        m_timers.erase(next);
        callback();
    }
    m_now = target;
}

} // namespace pellavo::engine
