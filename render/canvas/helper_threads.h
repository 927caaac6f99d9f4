// Threads lent to the parts of one piece of work while they have nothing else to do.
//
// A slide's file is painted and encoded on one drawing thread. When a person
// exports a deck of a few slides, most of the pool's threads wait while those
// few paint and encode; a shadow's blur and the encoder cut their work into
// tasks and ask for the idle ones.
// The thread that made the tasks works through them too, so they are done when
// no thread is lent, and a thread lent late finds nothing left and goes back.
#pragma once

#include "model/base/worker_pool.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pellavo::render {

// Tasks 0 … count-1, each claimed by one thread.
class SharedTasks {
public:
    SharedTasks(int count, std::function<void(int)> task);
    SharedTasks(const SharedTasks&) = delete;
    SharedTasks& operator=(const SharedTasks&) = delete;

    // Claims and runs tasks until none is left to claim. A task that throws ends
    // nothing else; its failure is kept for finish().
    void work() { workUntil({}); }
    // work(), then waits for the tasks other threads claimed; rethrows the first
    // failure. Called once, by the maker; `between`, when given, is called
    // after each task the maker ran while tasks are left to claim (to ask for
    // threads that have come free meanwhile).
    void finish(const std::function<void()>& between = {});
    // Tasks not claimed yet.
    [[nodiscard]] int unclaimed() const;

private:
    void workUntil(const std::function<void()>& between);

    std::function<void(int)> m_task;
    const int m_count;
    std::atomic<int> m_next{0};
    std::atomic<int> m_finished{0};
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::exception_ptr m_failure;
};

class TaskHelpers {
public:
    virtual ~TaskHelpers() = default;
    // How many threads would take tasks now; a hint, which may be stale at once.
    [[nodiscard]] virtual int idle() const = 0;
    // Whether threads may be lent during a piece of work starting now, though
    // none is idle yet; no means the work is best done whole.
    [[nodiscard]] virtual bool mayLend() const { return idle() > 0; }
    // Has at most `most` threads that have nothing else to do call tasks->work()
    // once each; answers how many were asked. Never waits for them.
    virtual int lend(const std::shared_ptr<SharedTasks>& tasks, int most) = 0;
};

// Kept threads that do nothing but help: idle until lent, on a pool of their
// own that their owner joins.
class HelperThreads final : public TaskHelpers {
public:
    // threads below 0 count as 0; name is the threads' name for the system.
    HelperThreads(int threads, const char* name);
    ~HelperThreads() override;
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    [[nodiscard]] int threads() const { return int(m_helpers.size()); }
    [[nodiscard]] int idle() const override;
    int lend(const std::shared_ptr<SharedTasks>& tasks, int most) override;

private:
    struct Helper {
        std::shared_ptr<SharedTasks> tasks; // under the lock
        bool busy = false;                  // under the lock
        // Set once tasks are given (or the threads stop); the helper sleeps on it.
        std::atomic<bool> lent{false};
    };
    void run(Helper& me);
    void stop();

    mutable std::mutex m_mutex;
    bool m_stopping = false; // under the lock
    int m_idle = 0;
    std::vector<std::unique_ptr<Helper>> m_helpers;
    model::WorkerPool m_threads; // last: joined first
};

} // namespace pellavo::render
