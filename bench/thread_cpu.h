#pragma once

#include <ctime>

// CPU time the calling thread has used, in milliseconds: a frame or a turn's own
// work, apart from the time the machine gave to other threads and processes.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
