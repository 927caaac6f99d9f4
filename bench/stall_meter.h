// How long the event loop of this thread could not serve a 1 ms timer: the
// longest gap between its ticks while the meter runs, and the most CPU time the
// thread itself spent between two ticks (the same work apart from the other
// processes of a busy machine, and from Qt's drawing threads it waits for).
#pragma once

#include "bench/thread_cpu.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace pellavo::bench {

class StallMeter {
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double cpu = threadCpuMs();
            if (m_last >= 0) {
                m_longest = std::max(m_longest, now - m_last);
                m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
            }
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    // A pause between runs is not a stall: the first tick after start() only sets the mark.
    void start()
    {
        if (!m_clock.isValid())
            m_clock.start();
        m_last = -1;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    [[nodiscard]] double longestMs() const { return double(m_longest) / 1e6; }
    [[nodiscard]] double longestCpuMs() const { return m_longestCpu; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_longest = 0;
    double m_lastCpu = 0;
    double m_longestCpu = 0;
};

} // namespace pellavo::bench
