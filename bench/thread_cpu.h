#pragma once

#include <ctime>

#include <sys/resource.h>

// CPU time the calling thread has used, in milliseconds: a frame or a turn's own
// work, apart from the time the machine gave to other threads and processes.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// What the calling thread has been through so far: page faults served without and
// with a read from disk, and the times it left its core because it waited for
// something (a lock, a condition, a thread it joins, a read) or because the
// scheduler gave the core to another thread while it could have run on.
struct ThreadWaits {
    long minorFaults = 0;
    long majorFaults = 0;
    long waited = 0;    // voluntary context switches
    long preempted = 0; // involuntary context switches

    [[nodiscard]] static ThreadWaits now()
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return {usage.ru_minflt, usage.ru_majflt, usage.ru_nvcsw, usage.ru_nivcsw};
    }
    [[nodiscard]] ThreadWaits operator-(const ThreadWaits& earlier) const
    {
        return {minorFaults - earlier.minorFaults, majorFaults - earlier.majorFaults, waited - earlier.waited,
                preempted - earlier.preempted};
    }
};
