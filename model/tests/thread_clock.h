// The processor time the calling thread has used. A test that must tell whether
// this thread did some work measures it so: a busy machine stretches the time on
// the clock, not the work a thread does.
#pragma once

#include <chrono>
#include <ctime>

namespace thread_clock {

inline std::chrono::nanoseconds threadCpuTime()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

} // namespace thread_clock
