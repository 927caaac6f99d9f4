// Thread-local state whose clean-up, run as its thread ends, takes a while: an
// owner that returns before a worker's clean-up ran lets a test read the count
// too early, or the process end under it. A thread that marks its state used
// counts once in `cleanedUp` when its clean-up is done.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace pellavo::test {

struct SlowThreadState {
    static inline std::atomic<int> cleanedUp{0};
    bool used = false;
    ~SlowThreadState()
    {
        if (!used)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ++cleanedUp;
    }
};

// The calling thread's own.
inline SlowThreadState& slowThreadState()
{
    thread_local SlowThreadState state;
    return state;
}

// Asks `done` every 2 ms for at most 2 s; answers its last answer.
template <class Done>
bool waitFor(Done done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
}

} // namespace pellavo::test
