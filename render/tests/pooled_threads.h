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
#include <thread>

namespace pooled_threads {

inline int64_t pooledThreadSleeps()
{
    int64_t total = 0;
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
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

// The sleeps of the pool's threads while draw runs, with time for them to fall
// asleep before and after.
inline int64_t pooledSleepsDuring(const std::function<void()>& draw)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int64_t before = pooledThreadSleeps();
    draw();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return pooledThreadSleeps() - before;
}

} // namespace pooled_threads
