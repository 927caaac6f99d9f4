/*
 * Writes exported files so that a destination is only ever replaced by a finished part: the bytes
 * go to a part file, which is closed and flushed, and then moved over the destination.
 * ExportPartStream owns its part until finish hands it out as an ExportStaged; from then on the
 * holder of that entry has to commit or discard it. An entry's done flag means settled, whether
 * moved or dropped, and later commits and drops skip it. ExportFiles runs this work on its workers
 * and marks the callers' shared entries in continuations through m_context. While a records folder
 * is set, each part is recorded before it is created and forgotten once settled.
 */
#include "core/export/export_files.h"

#include "model/base/worker_pool.h"
#include "core/documents/document_session.h"
#include "core/documents/platform/mac_safe_write_platform.h"
#include "formats/codec/document_codec.h"
#include "formats/package/durable_io.h"
#include "formats/package/save_journal.h"
#include "model/document/presentation.h"
#include "model/media/media_item.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <cerrno>
#include <system_error>
#include <tuple>

namespace pellavo::core {

namespace {

// As many as an image export stages at once.
constexpr int kWorkers = 4;
constexpr int kWorkerIdleMs = 10000; // kept between the files of one export
// Bytes reach the part in blocks of 1 MiB; smaller writes are gathered until a block is full.
constexpr qint64 kChunk = 1048576;

std::mutex g_recordMutex;
QString g_recordFolder; // guarded by g_recordMutex

QString recordFolder()
{
    // Returns a copy taken under the lock, as workers ask for the folder while recordPartsIn may
    // be changing it.
    const std::lock_guard lock(g_recordMutex);
    return g_recordFolder;
}

// The owner of this process's part records: no session has such an id, so
// the start-up repair of a later run takes every one of them.
QString recordOwner()
{
    static const QString owner = QStringLiteral("exportacao-") + QString::number(::getpid());
    return owner;
}

// Records a part before it is created. Not synced: the record only has to
// outlive a kill of the program, which leaves what was written to the
// system; a power cut may take it with the part's name. A record that cannot
// be written does not stop the export (the data folder may be full where the
// destination is not).
void recordPart(const QString& destination, const QString& part) noexcept
{
    const std::optional<QString> record = ExportFiles::recordOf(part);
    if (!record)
        return;
    formats::JournalRecord entry;
    entry.session = recordOwner();
    entry.destination = destination;
    entry.temporary = part;
    entry.started = QDateTime::currentDateTimeUtc();
    entry.copy = true;
    QFile file(*record);
    if (!QDir().mkpath(QFileInfo(*record).absolutePath()) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    if (file.write(entry.toJson()) < 0 || !file.flush()) {
        // A record written only in part is removed, so that no cut-off JSON is left in the folder.
        file.close();
        file.remove();
    }
}

// Finds the record by working its name out again from the part's path; nothing has to be
// remembered between recordPart and here.
void forgetPart(const QString& part)
{
    if (const std::optional<QString> record = ExportFiles::recordOf(part))
        formats::deleteQuietly(*record);
}

} // namespace

ExportFiles::ExportFiles(const formats::SafeWritePlatform* platform, formats::SaveFaultCallback fault)
    : m_platform(platform ? platform : &safeWritePlatform(foundationBridgeLoads())), m_fault(std::move(fault)),
      m_context(std::make_unique<QObject>()), m_workers(QStringLiteral("pellavo.export"), kWorkers, kWorkerIdleMs)
{
}

ExportFiles::~ExportFiles() = default;

// Stages in one go on the calling thread. When write or finish throws, the stream has already
// removed its part, so the caller has nothing to clean up.
ExportStaged ExportFiles::stageWith(const formats::SafeWritePlatform& platform, const formats::SaveFaultCallback& fault,
                                    const QString& destination, const QByteArray& bytes)
{
    ExportPartStream part(platform, fault, destination);
    part.write(bytes);
    return part.finish();
}

ExportStaged ExportFiles::stageNow(const QString& destination, const QByteArray& bytes) const
{
    return stageWith(*m_platform, m_fault, destination, bytes);
}

// Metadata is copied before the move, because afterwards the old destination is no longer there to
// copy from. The record goes only after the move: a program that ends in between leaves a record
// too many, not an unrecorded part. When the move throws, the part, its record and done stay as
// they were, so the entry can still be dropped.
void ExportFiles::commitOne(const formats::SafeWritePlatform& platform, ExportStaged& entry, bool syncFolder)
{
    if (formats::pathExists(entry.destination))
        platform.copyMetadata(entry.destination, entry.part);
    if (syncFolder)
        platform.replace(entry.part, entry.destination);
    else
        platform.replaceUnsynced(entry.part, entry.destination);
    forgetPart(entry.part);
    entry.done = true;
}

// Moves the entries in order and stops at the first failure, which it returns beside the count
// instead of throwing it. The count therefore stands for a prefix of the entries not yet done:
// with three entries and the second failing, the answer is 1 and the failure, and the third was
// not tried. Callers rely on this to mark their own entries.
std::pair<int, std::optional<ExportException>> ExportFiles::commitNow(const formats::SafeWritePlatform& platform,
                                                                      std::vector<ExportStaged> entries)
{
    // A set of slides' images shares one folder: one sync makes all their
    // moves durable, where a sync per move waited for the disk each time.
    std::vector<QString> folders;
    const auto syncFolders = [&] {
        for (const QString& folder : folders)
            platform.syncFolder(folder);
    };
    int committed = 0;
    for (ExportStaged& entry : entries) {
        if (entry.done)
            continue;
        try {
            commitOne(platform, entry, false);
        } catch (...) {
            const ExportException failure = exportProblemOf(std::current_exception());
            // The moves made before the failure stay in place, so their folders are synced here
            // too.
            syncFolders();
            return {committed, failure};
        }
        ++committed;
        const QString folder = QFileInfo(entry.destination).absolutePath();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    syncFolders();
    return {committed, std::nullopt};
}

model::Future<std::shared_ptr<ExportStaged>> ExportFiles::stage(const QString& destination, const QByteArray& bytes,
                                                                const formats::CancelToken& cancel) const
{
    return stage(partStream(destination), bytes, cancel);
}

// Returns the stream at once while a worker opens it. The stage that follows need not wait for
// that: the stream's mutex orders the two, and whichever comes second finds the part already open.
std::shared_ptr<ExportPartStream> ExportFiles::openAhead(const QString& destination) const
{
    auto part = partStream(destination);
    // A failure stays with the part, whose stage answers it; an abandon that
    // came first leaves nothing to open.
    (void)m_workers.run([part] {
        try {
            part->open();
        } catch (...) {
        }
    });
    return part;
}

model::Future<std::shared_ptr<ExportStaged>> ExportFiles::stage(std::shared_ptr<ExportPartStream> part,
                                                                const QByteArray& bytes,
                                                                const formats::CancelToken& cancel) const
{
    using Answer = std::shared_ptr<ExportStaged>;
    // Cancelling is looked at only here, before the work is queued; a stage already handed to the
    // workers runs to its end.
    if (cancel.isCancelled())
        return model::Future<Answer>::failed(std::make_exception_ptr(ExportException::cancelled));
    return m_workers.run([part = std::move(part), bytes] {
                           part->write(bytes);
                           return std::make_shared<ExportStaged>(part->finish());
                       })
        .then(m_context.get(), [](Answer staged) { return staged; });
}

// Stages the last file and, if claim agrees, moves it together with the earlier ones in the same
// worker job. A failure to stage fails the future; a failure to move comes back in the answer,
// beside the number of files that were moved.
model::Future<ExportLastStage> ExportFiles::stageAndCommit(std::shared_ptr<ExportPartStream> part,
                                                           const QByteArray& bytes, const ExportStagedList& earlier,
                                                           std::function<bool()> claim,
                                                           const formats::CancelToken& cancel) const
{
    if (cancel.isCancelled())
        return model::Future<ExportLastStage>::failed(std::make_exception_ptr(ExportException::cancelled));
    // The worker gets copies with done unset; the shared entries themselves are marked in the
    // continuation.
    std::vector<ExportStaged> pending;
    for (const auto& entry : earlier)
        if (!entry->done)
            pending.push_back({entry->destination, entry->part, false});
    auto work = m_workers.run([platform = m_platform, part = std::move(part), bytes, pending = std::move(pending),
                               claim = std::move(claim)]() mutable {
        part->write(bytes);
        ExportLastStage out;
        out.staged = std::make_shared<ExportStaged>(part->finish());
        // Asked on the worker once the last part is complete and before anything is moved. On
        // false every part stays staged, with committing unset, and the caller still has to commit
        // or discard them.
        if (!claim())
            return out;
        out.committing = true;
        // The last file goes at the end, so it is moved only after all the earlier ones were.
        pending.push_back({out.staged->destination, out.staged->part, false});
        std::tie(out.committed, out.failure) = commitNow(*platform, std::move(pending));
        return out;
    });
    return work.then(m_context.get(), [earlier](ExportLastStage out) {
        // Hands the count out in the order pending was built. With two earlier entries not yet
        // done and a count of 3, both are marked and the 1 left over marks the last file; with a
        // count of 2 the last file stays unmarked and its part can still be discarded.
        int left = out.committed;
        for (const auto& entry : earlier)
            if (left > 0 && !entry->done) {
                entry->done = true;
                --left;
            }
        if (left > 0)
            out.staged->done = true;
        return out;
    });
}

model::Future<void> ExportFiles::commit(const ExportStagedList& staged) const
{
    std::vector<ExportStaged> pending;
    for (const auto& entry : staged)
        if (!entry->done)
            pending.push_back({entry->destination, entry->part, false});
    if (pending.empty())
        return model::Future<void>::ready();
    auto work = m_workers.run([platform = m_platform, pending = std::move(pending)]() mutable {
        return commitNow(*platform, std::move(pending));
    });
    return work.then(m_context.get(), [staged](std::pair<int, std::optional<ExportException>> answer) {
        int left = answer.first;
        for (const auto& entry : staged)
            if (left > 0 && !entry->done) {
                entry->done = true;
                --left;
            }
        // Thrown only after the marking, so that a discard following the failure drops just the
        // parts that were not moved.
        if (answer.second)
            throw *answer.second;
    });
}

// Drops staged parts and abandons streams that were opened ahead but not finished; null streams
// are ignored.
model::Future<void> ExportFiles::discard(const ExportStagedList& staged,
                                         std::vector<std::shared_ptr<ExportPartStream>> ahead) const
{
    std::vector<ExportStaged> parts;
    for (const auto& entry : staged) {
        // The copy is taken before done is set on the shared entry. The copy must still say not
        // done, or dropPart would skip it, while the shared entry is closed at once to a later
        // commit or a second discard.
        if (!entry->done)
            parts.push_back(*entry);
        entry->done = true;
    }
    std::erase(ahead, nullptr);
    if (parts.empty() && ahead.empty())
        return model::Future<void>::ready();
    return m_workers.run([parts = std::move(parts), ahead = std::move(ahead)]() mutable {
        // Abandoning takes the stream's mutex and may wait for a write in progress, so it is done
        // on a worker and not on the caller's thread.
        for (const auto& part : ahead)
            part->abandon();
        for (ExportStaged& part : parts)
            dropPart(part);
    });
}

// Stages and moves one file in a single worker job, leaving no part behind when the move fails.
model::Future<void> ExportFiles::writeNow(const QString& destination, const QByteArray& bytes,
                                          const formats::CancelToken& cancel) const
{
    if (cancel.isCancelled())
        return model::Future<void>::failed(std::make_exception_ptr(ExportException::cancelled));
    return m_workers.run([platform = m_platform, fault = m_fault, destination, bytes] {
        ExportStaged staged = stageWith(*platform, fault, destination, bytes);
        // commitNow works on a copy of the entry, so done has to be set by hand from the count;
        // otherwise dropPart would treat the moved part as one still to be deleted.
        auto [committed, failure] = commitNow(*platform, {staged});
        if (committed == 1)
            staged.done = true;
        dropPart(staged);
        if (failure)
            throw *failure;
    });
}

std::shared_ptr<ExportPartStream> ExportFiles::partStream(const QString& destination) const
{
    return std::make_shared<ExportPartStream>(*m_platform, m_fault, destination);
}

model::Future<void> ExportFiles::abandon(std::shared_ptr<ExportPartStream> part) const
{
    if (!part)
        return model::Future<void>::ready();
    return m_workers.run([part = std::move(part)] { part->abandon(); });
}

ExportPartStream::ExportPartStream(const formats::SafeWritePlatform& platform, formats::SaveFaultCallback fault,
                                   QString destination)
    : m_platform(platform), m_fault(std::move(fault)), m_destination(std::move(destination))
{
    m_staged.destination = m_destination;
}

// A stream let go before finish takes its part with it; after finish the part belongs to whoever
// holds the ExportStaged.
ExportPartStream::~ExportPartStream()
{
    abandon();
}

void ExportPartStream::open()
{
    const std::lock_guard lock(m_mutex);
    openLocked();
}

// Opens the part on first need, so open() is optional before write or finish, and finishing
// without any write still yields an empty file. Called with m_mutex held.
void ExportPartStream::openLocked()
{
    // Looked at before m_abandoned, since a failed open sets both and the caller should hear the
    // disk's reason, not cancelled.
    if (m_openFailure)
        std::rethrow_exception(m_openFailure);
    if (m_abandoned)
        throw ExportException(ExportProblem::cancelled);
    // After finish the descriptor is gone too; without m_handed this would go on to create a
    // second part.
    if (m_fd >= 0 || m_handed)
        return;
    // This refusal and the next are not kept in m_openFailure: a later write or finish tries again
    // and throws its own.
    if (!QFileInfo(QFileInfo(m_destination).absolutePath()).isDir())
        throw ExportException(ExportProblem::notWritable);
    try {
        m_staged.part = m_platform.partPathFor(m_destination);
    } catch (...) {
        // No place for the part beside the destination (a folder that cannot be listed, no memory): not
        // writable.
        throw ExportException(ExportProblem::notWritable);
    }
    recordPart(m_destination, m_staged.part);
    // Created anew (never an existing file or link); the umask decides a new
    // destination's mode, an existing one's is copied at commit.
    m_fd = ::open(QFile::encodeName(m_staged.part).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        // No room even for the name (no inode left) is a full disk too.
        const int error = errno;
        // Takes back the record made just above, along with anything under the part's name.
        ExportFiles::dropPart(m_staged);
        m_abandoned = true;
        m_openFailure = std::make_exception_ptr(ExportException(
            error == ENOSPC || error == EDQUOT ? ExportProblem::diskFull : ExportProblem::notWritable));
        std::rethrow_exception(m_openFailure);
    }
}

// Full blocks go straight from the caller's data while the buffer is empty; the rest is gathered.
// Writing 2.5 MiB to a fresh stream sends two blocks and keeps 524288 bytes; another 1 MiB first
// tops the buffer up with 524288 bytes, sends it, and keeps the remaining 524288.
void ExportPartStream::write(const char* data, qint64 size)
{
    const std::lock_guard lock(m_mutex);
    openLocked();
    if (m_handed)
        throw std::logic_error("parte de exportação escrita depois de terminada");
    // Counts what was accepted, so size() includes bytes still waiting in the buffer.
    m_size += size;
    try {
        while (size > 0) {
            if (m_pending.isEmpty() && size >= kChunk) {
                writeChunk(data, kChunk);
                data += kChunk;
                size -= kChunk;
                continue;
            }
            if (m_pending.capacity() < kChunk)
                m_pending.reserve(kChunk);
            const qint64 take = std::min(size, kChunk - m_pending.size());
            m_pending.append(data, take);
            data += take;
            size -= take;
            if (m_pending.size() == kChunk) {
                writeChunk(m_pending.constData(), kChunk);
                m_pending.clear();
            }
        }
    } catch (...) {
        failLocked(std::current_exception());
    }
}

qint64 ExportPartStream::size() const
{
    const std::lock_guard lock(m_mutex);
    return m_size;
}

// The system may take fewer bytes than asked, or be interrupted by a signal, so the loop goes on
// until the block is out. The fault callback runs after each block, inside the callers' try: an
// exception from it ends the part just as a failed write does.
void ExportPartStream::writeChunk(const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw formats::FileSystemError(QStringLiteral("a parte não foi escrita"), m_staged.part, errno);
        }
        data += n;
        size -= n;
    }
    if (m_fault)
        m_fault(formats::SavePoint{formats::SaveStep::writeTemporary, true});
}

ExportStaged ExportPartStream::finish()
{
    const std::lock_guard lock(m_mutex);
    return finishLocked();
}

// Sends the remaining bytes, closes and flushes, in that order, since a close can still report a
// write that failed. Called with m_mutex held.
ExportStaged ExportPartStream::finishLocked()
{
    openLocked();
    if (m_handed)
        throw std::logic_error("parte de exportação terminada duas vezes");
    try {
        if (!m_pending.isEmpty())
            writeChunk(m_pending.constData(), m_pending.size());
        m_pending = QByteArray();
        // The descriptor is cleared before the close, so that failLocked does not close the same
        // number again after a close that failed, when it may already belong to another file.
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0)
            throw formats::FileSystemError(QStringLiteral("a parte não foi fechada"), m_staged.part, errno);
        m_platform.flush(m_staged.part);
    } catch (...) {
        failLocked(std::current_exception());
    }
    // Set only once everything succeeded; from here on abandon and the destructor leave the part
    // alone.
    m_handed = true;
    return m_staged;
}

// Finishes and moves on the calling thread. It takes the place of finish(): after one of them
// succeeds, the other throws a logic error.
void ExportPartStream::commit()
{
    const std::lock_guard lock(m_mutex);
    (void)finishLocked();
    try {
        ExportFiles::commitOne(m_platform, m_staged);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The part counts as handed over by now, so abandon would no longer remove it; it has to
        // be dropped here.
        ExportFiles::dropPart(m_staged);
        m_abandoned = true;
        throw ExportFiles::exportProblemOf(failure);
    }
    m_committed = true;
}

bool ExportPartStream::committed() const
{
    const std::lock_guard lock(m_mutex);
    return m_committed;
}

// May come before, during or after the other calls. Before an open, it makes that open throw
// cancelled; during a write, it waits for the mutex and then removes the part; after finish, it
// leaves the file to the holder of the entry.
void ExportPartStream::abandon() noexcept
{
    const std::lock_guard lock(m_mutex);
    m_abandoned = true;
    if (m_handed)
        return;
    closeLocked();
    m_pending = QByteArray();
    if (!m_staged.part.isEmpty())
        ExportFiles::dropPart(m_staged);
}

// Always throws, so callers do not go on after it. The part is closed and removed first, and later
// writes answer cancelled.
void ExportPartStream::failLocked(std::exception_ptr failure)
{
    closeLocked();
    m_pending = QByteArray();
    if (!m_staged.part.isEmpty())
        ExportFiles::dropPart(m_staged);
    m_abandoned = true; // nothing more goes into a part that is gone
    throw ExportFiles::exportProblemOf(failure);
}

void ExportPartStream::closeLocked() noexcept
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

// Works once per entry: done is set first, so a second drop, or one after a commit, deletes
// nothing. The file is deleted before its record, so that a stop in between still leaves the
// record to find it by.
void ExportFiles::dropPart(ExportStaged& staged)
{
    if (staged.done)
        return;
    staged.done = true;
    formats::deleteQuietly(staged.part);
    (void)removeSandboxTempOf(staged.part);
    forgetPart(staged.part);
}

// Set this before the first part is opened and keep it while parts are pending: records are looked
// up in the folder in force at that moment. An empty folder turns recording off.
void ExportFiles::recordPartsIn(const QString& savesFolder)
{
    const std::lock_guard lock(g_recordMutex);
    g_recordFolder = savesFolder;
}

std::optional<QString> ExportFiles::recordOf(const QString& part)
{
    const QString folder = recordFolder();
    if (folder.isEmpty())
        return std::nullopt;
    // Named after the part, so that whoever holds the part finds its record.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(part.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
    // For process 4711 the name is exportacao-4711.parte. followed by 24 hex digits and .json; the
    // same part gives the same name throughout the process.
    return folder + u'/' + recordOwner() + QStringLiteral(".parte.") + key + QStringLiteral(".json");
}

// Turns whatever was thrown into the problem an export reports. An ExportException keeps its own
// problem, so cancelled stays cancelled; a null pointer, or an exception that is not a system
// error, becomes writeFailed.
ExportException ExportFiles::exportProblemOf(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ExportException& e) {
        return e;
    } catch (const std::system_error& e) {
        switch (e.code().value()) {
        case 1:
        case 13:
        case 30: return ExportException(ExportProblem::notWritable);
        case 28:
        case 112:
        // A used-up quota counts as a full disk, as it does when the part is opened.
        case EDQUOT: return ExportException(ExportProblem::diskFull);
        default: return ExportException(ExportProblem::writeFailed);
        }
    } catch (...) {
        // Not a failure of the disk (no memory, a worker that ended): a write that failed.
    }
    return ExportException(ExportProblem::writeFailed);
}

// An id the session's current state does not know is answered with no bytes at once, not with a
// failure.
model::Future<std::optional<QByteArray>> SessionImageBytes::bytesOf(const QString& assetId) const
{
    const auto item = m_session->state().current().find<model::MediaItem>(assetId);
    if (!item)
        return model::Future<std::optional<QByteArray>>::ready(std::nullopt);
    return m_session->mediaBytes(*item);
}

} // namespace pellavo::core
