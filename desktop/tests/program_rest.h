// Whether the program has come to rest: a test that looks for something a command
// may bring up later, or for something that must not come, waits for the work to
// end rather than for a time a busy machine can outlast.
#pragma once

#include "desktop/tests/desktop_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <map>

namespace pellavo::desktop::apptest {

// The state letter of a thread of this process ('R' on a run queue, 'D' waiting
// for the disk, 'S' asleep), or 0 once it has ended.
inline char threadStateOf(const QString& task)
{
    QFile stat(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    return name >= 0 && name + 2 < line.size() ? line[name + 2] : 0;
}

// Whether the program stayed at rest for `ms` of this thread's event loop waiting:
// the loop answered nothing that took a while, and every other thread slept (on no
// run queue, not waiting for the disk) without working. A timer due later than
// `ms` is not work under way.
inline bool restedFor(int ms)
{
    ensureGuiApp();
    const QString self = QFileInfo(QStringLiteral("/proc/thread-self")).symLinkTarget().section(u'/', -1);
    const std::map<QString, ThreadStat> before = allThreadStats();
    const auto ownBefore = ownSchedulerTimes();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    const auto ownAfter = ownSchedulerTimes();
    if (!ownBefore || !ownAfter || ownAfter->first - ownBefore->first > 2'000'000)
        return false;
    for (const auto& [task, stat] : allThreadStats()) {
        if (task == self)
            continue;
        const auto was = before.find(task);
        if (was == before.end() || stat.ranNs - was->second.ranNs > 1'000'000)
            return false;
        if (const char state = threadStateOf(task); state == 'R' || state == 'D')
            return false;
    }
    return true;
}

// Runs the event loop until `done` holds or the program has rested for restMs:
// whether `done` held. The deadline only stops a program that never rests.
template <class Done>
bool untilDoneOrRested(Done done, int restMs = 100, int ms = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (restedFor(restMs) || waited.elapsed() > ms)
            return done();
    }
    return true;
}

// Runs the event loop until the program has rested for restMs.
inline void untilRested(int restMs = 100, int ms = 20000)
{
    (void)untilDoneOrRested([] { return false; }, restMs, ms);
}

} // namespace pellavo::desktop::apptest
