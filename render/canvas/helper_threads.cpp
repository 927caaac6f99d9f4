/*
 * Shares numbered tasks out through one atomic counter, so that a thread takes work by taking the
 * next number. The maker runs tasks itself in finish and then waits for those claimed elsewhere,
 * while lend hands the same tasks to sleeping helpers. A helper sleeps on its lent flag, runs work
 * once and goes back to idle. The busy flags and the idle count change together under one mutex.
 */
#include "render/canvas/helper_threads.h"

#include <algorithm>

namespace pellavo::render {


SharedTasks::SharedTasks(int count, std::function<void(int)> task)
    : m_task(std::move(task)), m_count(std::max(count, 0))
{
}

int SharedTasks::unclaimed() const
{
    return std::max(0, m_count - m_next.load(std::memory_order_relaxed));
}

void SharedTasks::workUntil(const std::function<void()>& between)
{
    // A worker takes one number too many before it leaves: 3 tasks and two workers end the counter
    // at 5, which is why unclaimed clamps at 0.
    for (int i = m_next.fetch_add(1, std::memory_order_relaxed); i < m_count;
         i = m_next.fetch_add(1, std::memory_order_relaxed)) {
        try {
            m_task(i);
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::current_exception();
        }
        if (m_finished.fetch_add(1, std::memory_order_acq_rel) + 1 == m_count) {
            // Without the lock the notice could fall between the maker's check of the count and
            // its going to sleep, and be lost.
            const std::lock_guard lock(m_mutex);
            m_done.notify_all();
        }
        // A single task left is the maker's own next claim, so no help is asked for it.
        if (between && unclaimed() > 1)
            between();
    }
}

void SharedTasks::finish(const std::function<void()>& between)
{
    workUntil(between);
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_finished.load(std::memory_order_acquire) == m_count; });
    if (m_failure)
        std::rethrow_exception(m_failure);
}

HelperThreads::HelperThreads(int threads, const char* name)
    : m_threads(QString::fromLatin1(name), std::max(threads, 1))
{
    const int count = std::max(threads, 0);
    m_idle = count;
    for (int i = 0; i < count; ++i)
        m_helpers.push_back(std::make_unique<Helper>());
    // Started once the list is full, since stop walks it and may run on these threads.
    for (int i = 0; i < count; ++i)
        m_threads.start([this, me = m_helpers[size_t(i)].get()] { run(*me); });
}

HelperThreads::~HelperThreads()
{
    stop();
    m_threads.join();
}

void HelperThreads::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    for (const auto& helper : m_helpers) {
        helper->lent.store(true, std::memory_order_release);
        helper->lent.notify_one();
    }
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
    std::vector<Helper*> woken;
    {
        const std::lock_guard lock(m_mutex);
        // The first idle ones in order, so that a few small pictures keep to
        // the same threads.
        for (const auto& helper : m_helpers) {
            if (int(woken.size()) == most)
                break;
            if (helper->busy)
                continue;
            helper->busy = true;
            helper->tasks = tasks;
            woken.push_back(helper.get());
        }
        m_idle -= int(woken.size());
    }
    // Woken outside the lock, which each would otherwise wait for in turn.
    for (Helper* helper : woken) {
        helper->lent.store(true, std::memory_order_release);
        helper->lent.notify_one();
    }
    return int(woken.size());
}

void HelperThreads::run(Helper& me)
{
    // Helpers still kept as the process ends stop as their owner's end stops them.
    const std::stop_callback ending(m_threads.stopToken(), [this] { stop(); });
    for (;;) {
        me.lent.wait(false, std::memory_order_acquire);
        std::shared_ptr<SharedTasks> tasks;
        {
            const std::lock_guard lock(m_mutex);
            tasks = std::move(me.tasks);
            if (!tasks && m_stopping)
                return;
        }
        if (tasks)
            tasks->work();
        tasks.reset();
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            me.busy = false;
            ++m_idle;
            // Cleared under the lock along with busy: done later, it could wipe out the wake-up of
            // a lend that already saw this helper idle.
            me.lent.store(false, std::memory_order_relaxed);
        }
    }
}

} // namespace pellavo::render
