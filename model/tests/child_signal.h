// Sends a signal to the child a QProcess runs, and only to it. A process that
// has ended has no id (0), and kill(0, ...) reaches every process of the test
// run's group: the test runner and every test running beside this one.
#pragma once

#include <QProcess>

#include <csignal>
#include <sys/types.h>

namespace pellavo::test {

inline bool signalChild(const QProcess& process, int signal)
{
    const qint64 pid = process.processId();
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

} // namespace pellavo::test
