// Writes the workspace's small files (open tabs, recent documents) off the
// interface thread: each one goes through an atomic, synced replacement, and
// a sync can hold a thread for tens of milliseconds.
//
// Writes run one at a time on a "pellavo.files" worker, in the order asked;
// when a file is asked again before its earlier content was written, only the
// newest content is written. A failed write is printed and forgotten, as the
// callers ignore these errors anyway. Safe to call from any thread.
#pragma once

#include "model/base/future.h"
#include "model/base/worker_pool.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace pellavo::core {

class BackgroundFileWriter {
public:
    BackgroundFileWriter();
    ~BackgroundFileWriter(); // waits for the pending writes
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    void write(const QString& path, QByteArray bytes);
    // Done once everything asked before is written (or failed).
    [[nodiscard]] model::Future<void> idle() const;

private:
    struct Shared;
    static void drain(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
    model::WorkerPool m_workers{QStringLiteral("pellavo.files")}; // last: joined first
};

} // namespace pellavo::core
