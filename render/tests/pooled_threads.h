// How often the raster engine's worker threads (the threads of Qt's global pool)
// have gone to sleep so far in this process: each task handed to one wakes it, and
// it sleeps again when done. A draw that hands nothing over leaves the count as it was.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <thread>

namespace pooled_threads {

// The sleeps so far of each of the pool's threads alive now, by thread id.
inline std::map<QString, int64_t> pooledThreadSleepsByThread()
{
    std::map<QString, int64_t> sleeps;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "Thread (pooled)")
            continue;
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                sleeps[tid] = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return sleeps;
}

// The sleeps of the pool's threads while draw runs, with time for them to fall
// asleep before and after. Counted thread by thread: a thread the pool lets go
// after it idled long enough takes its count with it, and one started meanwhile
// counts from nothing.
inline int64_t pooledSleepsDuring(const std::function<void()>& draw)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::map<QString, int64_t> before = pooledThreadSleepsByThread();
    draw();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int64_t total = 0;
    for (const auto& [tid, sleeps] : pooledThreadSleepsByThread()) {
        const auto was = before.find(tid);
        total += sleeps - (was == before.end() ? 0 : was->second);
    }
    return total;
}

} // namespace pooled_threads
