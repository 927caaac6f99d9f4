/*
 * Spreads the numbered calls of one task over the calling thread and whichever helper threads are
 * idle. The helpers sleep until lend hands them a shared task; they and the caller, inside finish,
 * then claim indexes from one atomic counter until none is left. finish waits for calls still
 * running elsewhere and rethrows the first exception kept.
 */
#include "render/raster/helper_threads.h"

#include <pthread.h>

#include <algorithm>

namespace pellavo::render {

SharedTasks::SharedTasks(int count, std::function<void(int)> task)
    : m_task(std::move(task)), m_count(std::max(count, 0))
{
}

void SharedTasks::work()
{
    // The counter runs past m_count, once per thread that finds nothing left: with 3 calls and two
    // threads, 3 and 4 are claimed too and run nothing.
    for (int i = m_next.fetch_add(1, std::memory_order_relaxed); i < m_count;
         i = m_next.fetch_add(1, std::memory_order_relaxed)) {
        try {
            m_task(i);
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::current_exception();
        }
        // A call that threw counts as well, or the wait in finish would never end. Notifying under
        // the lock keeps the wake-up from falling between the waiter's check and its sleep.
        if (m_finished.fetch_add(1, std::memory_order_acq_rel) + 1 == m_count) {
            const std::lock_guard lock(m_mutex);
            m_done.notify_all();
        }
    }
}

void SharedTasks::finish()
{
    work();
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_finished.load(std::memory_order_acquire) == m_count; });
    if (m_failure)
        std::rethrow_exception(m_failure);
}

HelperThreads::HelperThreads(int threads, const char* name)
{
    const int count = std::max(threads, 0);
    m_idle = count;
    for (int i = 0; i < count; ++i)
        m_helpers.push_back(std::make_unique<Helper>());
    m_threads.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        m_threads.emplace_back([this, me = m_helpers[size_t(i)].get(), name] { run(*me, name); });
}

HelperThreads::~HelperThreads()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const auto& helper : m_helpers)
            helper->wake.notify_one();
    }
    for (std::thread& thread : m_threads)
        thread.join();
}

int HelperThreads::idle() const
{
    const std::lock_guard lock(m_mutex);
    return m_idle;
}

int HelperThreads::lend(const std::shared_ptr<SharedTasks>& tasks, int most)
{
    if (!tasks || most <= 0)
        return 0;
    const std::lock_guard lock(m_mutex);
    int lent = 0;
    // The first idle ones in order, so that a few small pictures keep to the
    // same threads.
    for (const auto& helper : m_helpers) {
        if (lent == most)
            break;
        if (helper->tasks)
            continue;
        helper->tasks = tasks;
        helper->wake.notify_one();
        ++lent;
    }
    m_idle -= lent;
    return lent;
}

void HelperThreads::run(Helper& me, const char* name)
{
    pthread_setname_np(pthread_self(), name);
    std::unique_lock lock(m_mutex);
    for (;;) {
        me.wake.wait(lock, [&] { return m_stopping || me.tasks; });
        // Checked before leaving, so tasks lent before the destructor ran are still worked
        // through.
        if (me.tasks) {
            const std::shared_ptr<SharedTasks> tasks = me.tasks;
            lock.unlock();
            tasks->work();
            lock.lock();
            // Held until the work is over, because a non-null pointer is what makes lend pass this
            // helper by.
            me.tasks.reset();
            ++m_idle;
            continue;
        }
        return;
    }
}

} // namespace pellavo::render
