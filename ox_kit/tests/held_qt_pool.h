// Every thread of QThreadPool::globalInstance() held busy, as a window finds it
// while workers' fills occupy it: a painting that hands a fill to that pool
// waits until the hold ends. The hold ends when it is destroyed, or, so that such
// a painting ends at all, after `guard`; waitedForIt() tells whether the guard
// had to end it.
#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pellavo::ox::testing {

class HeldQtPool {
public:
    explicit HeldQtPool(std::chrono::milliseconds guard = std::chrono::seconds(10))
        : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        QSemaphore started;
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([this, &started] {
                started.release();
                m_release.acquire();
            });
        started.acquire(m_threads);
        m_guard = std::thread([this, guard] {
            std::unique_lock lock(m_mutex);
            if (!m_ended.wait_for(lock, guard, [this] { return m_ending; })) {
                m_guardEnded = true;
                m_release.release(m_threads);
            }
        });
    }
    ~HeldQtPool() { end(); }
    HeldQtPool(const HeldQtPool&) = delete;
    HeldQtPool& operator=(const HeldQtPool&) = delete;

    // Ends the hold; true when the guard had ended it already, that is, when
    // something waited for the pool for the whole guard.
    bool end()
    {
        if (m_guard.joinable()) {
            {
                const std::lock_guard lock(m_mutex);
                m_ending = true;
            }
            m_ended.notify_one();
            m_guard.join();
            if (!m_guardEnded)
                m_release.release(m_threads);
            QThreadPool::globalInstance()->waitForDone();
        }
        return m_guardEnded;
    }
    [[nodiscard]] bool waitedForIt() const { return m_guardEnded.load(); }

private:
    const int m_threads;
    QSemaphore m_release;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_ending = false;
    std::atomic<bool> m_guardEnded{false};
    std::thread m_guard;
};

} // namespace pellavo::ox::testing
