// Every file an export writes reaches the disk through ExportFiles: each output
// is written whole into a part file beside its destination and synced
// (staging); only when all are ready are the parts moved onto their
// destinations, in order, each destination's permissions carried over
// (committing); whatever was not committed is deleted (discarding). A failed or
// cancelled export so leaves neither a half-written destination nor a stray
// part, provided its driver commits on success and discards otherwise.
//
// The file work runs on a few threads named "pellavo.export" that the object
// keeps while it is used and joins before it goes; they get paths and bytes by
// copy and answer paths, counts and failures. ExportStaged entries stay on the
// calling thread, whose event loop runs the continuations.
#pragma once

#include "model/base/worker_pool.h"
#include "core/export/export_problem.h"
#include "formats/package/safe_write.h"
#include "model/base/future.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo::formats {
class CancelToken;
}

namespace pellavo::model {
class MediaItem;
}

namespace pellavo::core {

class DocumentSession;

// One staged output. Done: its part needs no more cleaning up (it was moved
// onto the destination, or deleted); it becomes done exactly once.
struct ExportStaged {
    QString destination;
    QString part;
    bool done = false;
};

using ExportStagedList = std::vector<std::shared_ptr<ExportStaged>>;

class ExportPartStream;

// What ExportFiles::stageAndCommit answers: the entry staged and, when its
// claim let the moves begin, how many entries were moved and the first failure.
struct ExportLastStage {
    std::shared_ptr<ExportStaged> staged;
    bool committing = false;
    int committed = 0;
    std::optional<ExportException> failure;
};

class ExportFiles {
public:
    // Without a platform: the macOS one when its bridge loads, else POSIX. The
    // fault callback (test runs) is called after each chunk of a part is
    // written, at SavePoint(writeTemporary, midway).
    explicit ExportFiles(const formats::SafeWritePlatform* platform = nullptr, formats::SaveFaultCallback fault = {});
    ~ExportFiles();
    ExportFiles(const ExportFiles&) = delete;
    ExportFiles& operator=(const ExportFiles&) = delete;

    [[nodiscard]] const formats::SafeWritePlatform& platform() const { return *m_platform; }

    // Fails with ExportException(cancelled) at once when the token is set;
    // otherwise stages in a worker and answers the new entry (not done).
    [[nodiscard]] model::Future<std::shared_ptr<ExportStaged>> stage(const QString& destination,
                                                                     const QByteArray& bytes,
                                                                     const formats::CancelToken& cancel) const;
    // A part whose file a worker creates now (the folder checked, the part
    // recorded and created as an open does), ahead of the bytes, so that the
    // stage that takes it later only writes and syncs it: creating a file can
    // cost as much as syncing it. A failure of that open is the stage's.
    // Abandon the part (discard) unless it is staged.
    [[nodiscard]] std::shared_ptr<ExportPartStream> openAhead(const QString& destination) const;
    // stage() into a part from openAhead; the part is the caller's to discard
    // when this fails.
    [[nodiscard]] model::Future<std::shared_ptr<ExportStaged>> stage(std::shared_ptr<ExportPartStream> part,
                                                                     const QByteArray& bytes,
                                                                     const formats::CancelToken& cancel) const;
    // The last file of a set: stage() into a part from openAhead and, once it
    // is synced, when `claim` (called once, on the worker) answers true, the
    // commit() of `earlier` and then the new entry, in the same worker, so that
    // the set goes onto its names without a turn through the calling thread.
    // Entries moved are marked done before the answer; a failure of the moves
    // is answered, not thrown; one of the staging fails the future.
    [[nodiscard]] model::Future<ExportLastStage> stageAndCommit(std::shared_ptr<ExportPartStream> part,
                                                                const QByteArray& bytes,
                                                                const ExportStagedList& earlier,
                                                                std::function<bool()> claim,
                                                                const formats::CancelToken& cancel) const;
    // Staging on the current thread: the folder must exist (notWritable), the
    // part is created anew, written in 1 MiB chunks, closed and flushed. Any
    // failure deletes the part first; throws ExportException.
    [[nodiscard]] ExportStaged stageNow(const QString& destination, const QByteArray& bytes) const;

    // Moves every entry not done onto its destination, in list order, in one
    // worker that stops at the first failure, and syncs each folder moved into
    // once, after its last move and before the answer (whether it failed or
    // not); then marks done as many not-done entries, from the first, as were
    // moved, and fails with the worker's ExportException if any. Completes at
    // once, with no worker, when every entry is done.
    [[nodiscard]] model::Future<void> commit(const ExportStagedList& staged) const;
    // Marks every entry done and deletes, in one worker, the parts of those
    // that were not, and abandons the parts opened ahead; no worker when there
    // is nothing to delete. Never fails.
    [[nodiscard]] model::Future<void> discard(const ExportStagedList& staged,
                                              std::vector<std::shared_ptr<ExportPartStream>> ahead = {}) const;
    // Stage, commit and in every case drop the part, in one worker; fails with
    // the ExportException of the failing step, or cancelled at once.
    [[nodiscard]] model::Future<void> writeNow(const QString& destination, const QByteArray& bytes,
                                               const formats::CancelToken& cancel) const;

    // A part for an output written as it is made (a long PDF), which need not
    // be held whole: nothing is created before its open.
    [[nodiscard]] std::shared_ptr<ExportPartStream> partStream(const QString& destination) const;
    // Abandons the part in a worker, since an abandon waits for a write or a
    // commit under way; never fails.
    [[nodiscard]] model::Future<void> abandon(std::shared_ptr<ExportPartStream> part) const;

    // When not done: marks it done, deletes the part and, when the part's
    // folder is an item-replacement folder, that folder. Ignores file errors.
    static void dropPart(ExportStaged& staged);

    // Where every part of this process is recorded while it exists, as the
    // saves record theirs: a journal record per part in the saves folder,
    // owned by no session, which the next start repairs (the part deleted,
    // the destination untouched) and deletes. Empty (the default): parts are
    // not recorded. Set once at start-up.
    static void recordPartsIn(const QString& savesFolder);
    // The record of a part, while it exists; none when parts are not recorded.
    [[nodiscard]] static std::optional<QString> recordOf(const QString& part);

    // An ExportException as it is; a file error by its OS code (1, 13, 30:
    // notWritable; 28, 112 and the quota's EDQUOT: diskFull); anything else writeFailed.
    [[nodiscard]] static ExportException exportProblemOf(std::exception_ptr failure);

private:
    friend class ExportPartStream;
    static ExportStaged stageWith(const formats::SafeWritePlatform& platform, const formats::SaveFaultCallback& fault,
                                  const QString& destination, const QByteArray& bytes);
    // On the worker: commits the pairs in order, the folders synced once at
    // the end; answers how many were committed and the first failure.
    static std::pair<int, std::optional<ExportException>> commitNow(const formats::SafeWritePlatform& platform,
                                                                    std::vector<ExportStaged> entries);
    // Moves one part onto its destination, its permissions carried over, and
    // forgets its record; throws what failed. With `syncFolder` false the
    // move is durable only once the caller has synced the folder.
    static void commitOne(const formats::SafeWritePlatform& platform, ExportStaged& entry, bool syncFolder = true);

    const formats::SafeWritePlatform* m_platform;
    formats::SaveFaultCallback m_fault;
    // Continuations run on the thread that made this object; those still
    // pending when it is destroyed are dropped (their futures break).
    std::unique_ptr<QObject> m_context;
    mutable model::WorkerPool m_workers; // last: joined first
};

// One output's part written as its bytes come, so that a file as long as a
// deck's PDF is never held whole: the folder check, the part and its record,
// the 1 MiB chunks, the flush and the commit are those of stageNow and commit.
// Its calls may come from any thread and are taken one at a time. Any
// failure drops the part first and throws ExportException; once abandoned
// (a cancel), nothing more is created, written or committed (cancelled).
class ExportPartStream {
public:
    ExportPartStream(const formats::SafeWritePlatform& platform, formats::SaveFaultCallback fault, QString destination);
    ~ExportPartStream(); // abandons
    ExportPartStream(const ExportPartStream&) = delete;
    ExportPartStream& operator=(const ExportPartStream&) = delete;

    [[nodiscard]] const QString& destination() const { return m_destination; }
    // Checks the folder and creates the part; nothing when open already.
    void open();
    // Opens first when needed. Bytes are held until they fill a chunk.
    void write(const char* data, qint64 size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    // Bytes given so far.
    [[nodiscard]] qint64 size() const;
    // The last chunk written, the part closed and flushed: the staged entry,
    // whose part the caller now owns (commit or discard it).
    [[nodiscard]] ExportStaged finish();
    // finish, then the part moved onto the destination.
    void commit();
    // Drops the part unless it was committed or handed over; later calls fail
    // as cancelled. Never throws.
    void abandon() noexcept;
    // Whether commit put the part at its destination: an abandon that came too
    // late finds the file there.
    [[nodiscard]] bool committed() const;

private:
    void openLocked();
    void writeChunk(const char* data, qint64 size);
    ExportStaged finishLocked();
    [[noreturn]] void failLocked(std::exception_ptr failure);
    void closeLocked() noexcept;

    const formats::SafeWritePlatform& m_platform;
    formats::SaveFaultCallback m_fault;
    QString m_destination;
    mutable std::mutex m_mutex;
    ExportStaged m_staged;
    int m_fd = -1;
    bool m_abandoned = false;
    bool m_handed = false; // finished: the part is the caller's, or in place
    bool m_committed = false;
    // Why the part could not be created: every later call fails with it.
    std::exception_ptr m_openFailure;
    QByteArray m_pending;  // under a chunk, not written yet
    qint64 m_size = 0;
};

// The picture bytes of the document a session holds, for image exports.
class SessionImageBytes {
public:
    explicit SessionImageBytes(std::shared_ptr<DocumentSession> session) : m_session(std::move(session)) {}

    // The session's bytes of the media item with that id in its current
    // revision; none for an id of anything else or of nothing.
    [[nodiscard]] model::Future<std::optional<QByteArray>> bytesOf(const QString& assetId) const;

private:
    std::shared_ptr<DocumentSession> m_session;
};

} // namespace pellavo::core
