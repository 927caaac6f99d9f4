#include "core/base/worker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace pellavo::core {

struct KeptWorkers::State {
    QString name;
    int maxThreads = 1;
    std::chrono::milliseconds idleFor{0};
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    int idle = 0; // threads waiting for a job
    bool stopping = false;
    std::vector<std::thread> threads;   // made and not joined
    std::vector<std::thread::id> ended; // of those, the ones that ended idle

    // Only threads that the job which destroyed the owner started after are
    // left here: they end by themselves.
    ~State()
    {
        for (std::thread& thread : threads)
            if (thread.joinable())
                thread.detach();
    }

    // Takes out the threads that ended by themselves, for the caller to join
    // outside the lock.
    std::vector<std::thread> takeEnded()
    {
        std::vector<std::thread> taken;
        for (auto it = threads.begin(); it != threads.end();) {
            if (std::find(ended.begin(), ended.end(), it->get_id()) != ended.end()) {
                taken.push_back(std::move(*it));
                it = threads.erase(it);
            } else {
                ++it;
            }
        }
        ended.clear();
        return taken;
    }

    static void run(const std::shared_ptr<State>& state)
    {
        model::nameCurrentThread(state->name);
        std::unique_lock lock(state->mutex);
        for (;;) {
            if (!state->jobs.empty()) {
                std::function<void()> job = std::move(state->jobs.front());
                state->jobs.pop_front();
                lock.unlock();
                job();
                job = nullptr; // what the job holds goes before the next one is taken
                lock.lock();
                continue;
            }
            if (state->stopping)
                break;
            ++state->idle;
            const bool woken =
                state->wake.wait_for(lock, state->idleFor, [&] { return state->stopping || !state->jobs.empty(); });
            --state->idle;
            if (!woken)
                break;
        }
        state->ended.push_back(std::this_thread::get_id());
    }
};

KeptWorkers::KeptWorkers(QString name, int maxThreads, int idleMs) : m_state(std::make_shared<State>())
{
    m_state->name = std::move(name);
    m_state->maxThreads = std::max(1, maxThreads);
    m_state->idleFor = std::chrono::milliseconds(std::max(0, idleMs));
}

KeptWorkers::~KeptWorkers()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    // A job may start another while this waits: that one's thread is joined too.
    const std::thread::id self = std::this_thread::get_id();
    for (;;) {
        std::vector<std::thread> all;
        {
            const std::lock_guard lock(m_state->mutex);
            all = std::move(m_state->threads);
            m_state->threads.clear();
            m_state->ended.clear();
        }
        if (all.empty())
            return;
        for (std::thread& thread : all) {
            if (thread.get_id() == self)
                thread.detach(); // a job cannot wait for itself
            else
                thread.join();
        }
    }
}

void KeptWorkers::start(std::function<void()> job)
{
    std::vector<std::thread> ended;
    {
        const std::lock_guard lock(m_state->mutex);
        ended = m_state->takeEnded();
        m_state->jobs.push_back(std::move(job));
        const bool waiting = size_t(m_state->idle) >= m_state->jobs.size();
        if (!waiting && int(m_state->threads.size()) < m_state->maxThreads)
            m_state->threads.emplace_back([state = m_state] { State::run(state); });
    }
    m_state->wake.notify_one();
    for (std::thread& thread : ended)
        thread.join();
}

int KeptWorkers::threads() const
{
    const std::lock_guard lock(m_state->mutex);
    return int(m_state->threads.size());
}

} // namespace pellavo::core
