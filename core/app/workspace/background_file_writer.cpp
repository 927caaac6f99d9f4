/*
 * Collects file contents in a shared queue and lets one drain at a time write them on a worker.
 * write queues and starts a drain only when none is running; drain takes whole batches until the
 * queue is empty, then completes the futures that idle gave out.
 */
#include "core/app/workspace/background_file_writer.h"

#include "formats/package/durable_io.h"

#include <QDebug>

#include <mutex>
#include <utility>
#include <vector>

namespace pellavo::core {

// Guarded by mutex throughout. Held by shared_ptr so that a drain keeps it alive by itself.
struct BackgroundFileWriter::Shared {
    std::mutex mutex;
    // In the order first asked; a newer content replaces a waiting one.
    std::vector<std::pair<QString, QByteArray>> pending;
    bool running = false;
    std::vector<model::Promise<void>> waiters;
};

BackgroundFileWriter::BackgroundFileWriter() : m_shared(std::make_shared<Shared>()) {}

BackgroundFileWriter::~BackgroundFileWriter() = default;

void BackgroundFileWriter::write(const QString& path, QByteArray bytes)
{
    {
        std::lock_guard lock(m_shared->mutex);
        auto& pending = m_shared->pending;
        const auto found =
            std::find_if(pending.begin(), pending.end(), [&](const auto& entry) { return entry.first == path; });
        // A replaced content keeps its old place: asking for a, b and then a again writes the new
        // a before b.
        if (found != pending.end())
            found->second = std::move(bytes);
        else
            pending.emplace_back(path, std::move(bytes));
        if (m_shared->running)
            return;
        m_shared->running = true;
    }
    m_workers.start([shared = m_shared] { drain(shared); });
}

model::Future<void> BackgroundFileWriter::idle() const
{
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->running)
        return model::Future<void>::ready();
    // Completed only when the queue is found empty, so writes added meanwhile delay it too.
    m_shared->waiters.emplace_back();
    return m_shared->waiters.back().future();
}

void BackgroundFileWriter::drain(const std::shared_ptr<Shared>& shared)
{
    for (;;) {
        std::vector<std::pair<QString, QByteArray>> batch;
        std::vector<model::Promise<void>> done;
        {
            std::lock_guard lock(shared->mutex);
            if (shared->pending.empty()) {
                // Cleared under the same lock that saw the queue empty, so no write can slip in
                // between and be left without a drain.
                shared->running = false;
                done.swap(shared->waiters);
            } else {
                batch.swap(shared->pending);
            }
        }
        if (batch.empty()) {
            // Completed after the lock is released, since a continuation may call write or idle,
            // which take the mutex again.
            for (auto& waiter : done)
                waiter.complete();
            return;
        }
        for (const auto& [path, bytes] : batch) {
            try {
                formats::writeFileAtomically(path, bytes);
            } catch (const std::exception& e) {
                qWarning().noquote() << "not written:" << path << e.what();
            }
        }
    }
}

} // namespace pellavo::core
