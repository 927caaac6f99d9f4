// The recovery folder of one session and the copies written into it.
//
// Each copy is a generation: the entries with new bytes go into "g<n>/",
// unchanged entries of the opened package are copied raw once into "base/" and
// reused while their size and CRC-32 match, and "recovery.json" names them
// all. The record is moved into place in one step and only then is anything
// it no longer names deleted (the previous generation folder, raw copies it
// superseded), so a crash at any moment leaves a record whose files exist.
// New raw copies never take a number that a file in "base/" already has.
// Into a folder without a record, a generation first moves its record
// unsynced, before it waits for the device: a kill of the program then keeps
// the edit, and a power cut at that moment shows at the rebuild what did not
// reach the device (a record over another always waits for its files).
// A generation that still has raw copies to make of the original file puts a
// record of the change in place first (its unchanged entries read from the
// original, which the record fingerprints), then makes them and puts the full
// record in place: a crash while hundreds of parts are copied keeps the edit.
// The raw copies of a first copy can be made ahead (prepare, at the first
// change, while the copy's timer runs); until a record names them they are
// files without a record, which the next start deletes with the folder.
// So can that copy's changed parts and its record (prewrite, once its package
// is staged): the copy then begins by moving the record into place, which the
// disk job holding it does the moment it is told.
//
// The folder is locked ("session.lock") from open to close; lockFolder makes
// and locks it on the caller's thread. Every disk job (a generation, a clear,
// the final removal) runs on a "pellavo.recovery" worker, each after the one
// before it, so that the interface thread does not wait for writes and syncs;
// it does one thing on the disk itself: the record a prewrite holds ready is
// renamed into place by write, at once, rather than when the worker wakes.
// The writer's own fields are touched only on the interface thread and follow
// the jobs as they are issued; the destructor waits for the job under way.
#pragma once

#include "core/documents/recovery_record.h"
#include "formats/actor/document_actor.h"
#include "model/base/future.h"
#include "model/base/worker_pool.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace pellavo::core {

struct AppDataDirs;
class SessionLock;

// What a recovery copy is made of.
struct RecoveryCopyRequest {
    QDateTime started;
    QString format;
    bool generated = false;
    std::optional<FileFingerprint> original;
    formats::StagedPackage staged;
    QString title;
    int64_t changes = 0;
    // The package staged ahead this copy comes with (prewrite's token), 0 none.
    int64_t ahead = 0;
};

class RecoveryWriter {
public:
    struct StoredCopy {
        QString file; // "base/<n>.bin"
        int64_t size = 0;
        uint32_t crc32 = 0;
        bool operator==(const StoredCopy&) const = default;
    };
    using CopyCache = std::map<QString, StoredCopy>; // by entry name
    struct GenerationResult {
        RecoveryRecord record;
        CopyCache cache;
    };

    // Creates "<recovery>/<id>" and locks it. Throws formats::FileSystemError
    // when the folder cannot be made or another holder has the lock.
    [[nodiscard]] static std::unique_ptr<RecoveryWriter> open(const AppDataDirs& dirs, const QString& id);

    // open() in two steps: the locked folder, made on any thread (while the
    // deck is read), then the writer over it.
    struct LockedFolder {
        QString path;
        std::unique_ptr<SessionLock> lock;
    };
    [[nodiscard]] static LockedFolder lockFolder(const AppDataDirs& dirs, const QString& id);
    [[nodiscard]] static std::unique_ptr<RecoveryWriter> open(LockedFolder folder, const QString& id);

    ~RecoveryWriter(); // releases the lock, leaves the folder (a crash would too)
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // Writes the next generation in the background; fails with
    // std::logic_error "a sessão fechou" once closed. The generation number
    // is taken now, so a failed write never reuses it.
    [[nodiscard]] model::Future<RecoveryRecord> write(RecoveryCopyRequest copy);
    // Makes the raw copies of the package at `base` in the background ahead of
    // the first copy that needs them (the first change of a document is
    // copied after a delay: the copies are made meanwhile), unless copies of
    // that package are made or on their way. A generation takes the ones it
    // would have made itself; the others go once its record is in place.
    void prepare(const QString& base);
    // A copy is being staged: raw copies being made ahead stop, so that the
    // copy's record of the change need not wait for them.
    void copyBegins();
    // While no record is in place or on its way: writes the changed parts and
    // the record of `copy` (a package staged ahead, named by `token`) beside
    // their place, unsynced, and holds them ready on the recovery worker. A
    // write with copy.ahead == token moves the record into place before it
    // answers (one rename, on the calling thread, when the files are written;
    // else the worker does it as soon as they are), its instant that of
    // `copy`: the moment its package was staged. Any other write, a clear, a
    // close, a later prewrite or dropAhead drops them. A held prewrite keeps
    // the jobs after it waiting until one of those comes.
    void prewrite(RecoveryCopyRequest copy, int64_t token);
    // Whether the last prewrite's files are written and held ready: its copy's
    // write would move the record into place before it answers.
    [[nodiscard]] bool aheadReady() const;
    void dropAhead();
    // Removes the copy ("recovery.json" first), keeps the lock; the generation
    // numbers go on. The files go in the background, moved aside at once and
    // deleted beside the next jobs; the writer forgets the copy at once.
    // With RawCopies::keep the raw copies in "base/" stay for the next copy of
    // the same file (a save in place keeps its unchanged entries: the next
    // copy takes those whose size and CRC-32 still match, and drops the rest
    // once its record is in place); without a record they are files a crash
    // leaves to the next start, which deletes them with the folder.
    enum class RawCopies { discard, keep };
    void clear(RawCopies raw = RawCopies::discard);
    // Deletes "recovery.json", releases the lock and deletes the folder, after
    // the jobs already issued; the future completes when the folder is gone.
    model::Future<void> close();
    // Whether close's job is on the writer's threads already (none was issued
    // before it, or all had ended): the writer's destruction then waits for
    // it, with no turn of the event loop needed.
    [[nodiscard]] bool closeUnderWay() const { return m_closeUnderWay; }
    // Whether a copy is in place or on its way (a write issued and not failed,
    // no clear since).
    [[nodiscard]] bool hasRecord() const { return m_hasRecord; }
    // Completes when every job issued so far has ended, and what clears set
    // aside is deleted.
    [[nodiscard]] model::Future<void> settled() const;
    [[nodiscard]] bool isClosed() const { return m_closed; }
    [[nodiscard]] const QString& folder() const { return m_folder; }
    [[nodiscard]] int64_t generation() const { return m_generation; }

    // The disk work of one generation (what write() runs in its worker):
    // blocking, throws on any failure that leaves no new record.
    // `prepared` (may be null) are raw copies made ahead from the staged
    // package's base; unless `preparedSynced`, those it takes are synced with
    // its own files, and any that fails is left out. The record is staged
    // beside its place before the syncs and synced with the files it names,
    // then moved into place once they all reached the device.
    // `inPlaceAhead`: a prewrite of this generation moved its record (naming
    // raw copies of `cache` and, when synced, of `prepared`) into place, and
    // its changed parts are written.
    [[nodiscard]] static GenerationResult writeGeneration(const QString& folder, const QString& sessionId,
                                                          int64_t generation, const RecoveryCopyRequest& copy,
                                                          CopyCache cache, const CopyCache* prepared = nullptr,
                                                          bool preparedSynced = true, bool inPlaceAhead = false);
    // The disk work of prepare(): raw copies of the XML-like entries and of
    // the small media (within the limits a generation keeps) of the package
    // at `base`, under numbers no file in "base/" has. Once they are written
    // they are synced when `syncNow` (asked then) answers true or is empty;
    // else they are left to the generation that takes them, which syncs them
    // with its own files (a first copy already on its way waits for one
    // wave of syncs instead of two). Once `stop` (when given) answers true,
    // the copies not begun are left to that generation.
    struct PreparedCopies {
        CopyCache copies;
        bool synced = false;
    };
    [[nodiscard]] static PreparedCopies prepareCopies(const QString& folder, const QString& base,
                                                      const std::function<bool()>& syncNow = {},
                                                      const std::function<bool()>& stop = {});

private:
    RecoveryWriter(QString folder, QString sessionId, std::unique_ptr<SessionLock> lock);
    // Runs `job` on the recovery worker once the jobs issued before it ended.
    template <class T, class F>
    model::Future<T> afterPrevious(F job);

    QString m_folder;
    QString m_sessionId;
    std::shared_ptr<SessionLock> m_lock;
    model::Future<void> m_previous = model::Future<void>::ready();
    // The deletion of what the clears set aside, which runs beside the jobs.
    model::Future<void> m_discarding = model::Future<void>::ready();
    bool m_hasRecord = false;
    int64_t m_jobs = 0; // writes, clears and the close issued so far
    bool m_closeUnderWay = false;
    // The raw copies the last record in place names, and the package they come
    // from: touched only by the disk jobs (one after another), so that a write
    // takes what the jobs before it, a clear among them, left in "base/".
    struct StoredCopies {
        std::optional<QString> base;
        CopyCache copies;
        [[nodiscard]] CopyCache copiesOf(const std::optional<QString>& package) const
        {
            return package == base ? copies : CopyCache();
        }
    };
    std::shared_ptr<StoredCopies> m_stored = std::make_shared<StoredCopies>();
    // The package whose raw copies are made or on their way, as the answers and
    // clears so far tell (prepare makes none again); the clears that discard
    // raw copies, counted, so that a write answering after one adopts nothing.
    std::optional<QString> m_copiesBase;
    int64_t m_discards = 0;
    // Raw copies made ahead, touched only by the disk jobs (one after another).
    struct Prepared {
        std::optional<QString> base;
        CopyCache copies;
        bool synced = true;
    };
    std::shared_ptr<Prepared> m_prepared = std::make_shared<Prepared>();
    // Writes issued whose disk job has not ended: raw copies prepared
    // meanwhile are left for them to sync.
    std::shared_ptr<std::atomic<int>> m_queuedWrites = std::make_shared<std::atomic<int>>(0);
    // A copy is being staged or written ahead (from copyBegins or prewrite
    // until the next prepare).
    std::shared_ptr<std::atomic<bool>> m_copyBegun = std::make_shared<std::atomic<bool>>(false);
    std::optional<QString> m_preparing; // the base asked for ahead, until a clear
    // The prewrite held on the worker, shared with its job.
    struct Ahead {
        std::mutex mutex;
        std::condition_variable told;
        int64_t token = 0; // the prewrite to hold, 0 none (dropped)
        bool ready = false;    // its files are written
        bool commit = false;   // the copy came before they were
        int64_t committed = 0; // the generation whose record was moved into place
    };
    std::shared_ptr<Ahead> m_ahead = std::make_shared<Ahead>();
    int64_t m_aheadToken = 0;
    std::optional<int64_t> m_aheadGeneration; // taken by the prewrite, kept for the next write
    int64_t m_generation = 0;
    bool m_closed = false;
    std::unique_ptr<QObject> m_context; // where worker answers land
    // On the process's spare threads: one made for each session cost every deck's close its start.
    model::PoolJobs m_workers{model::spareThreads(), QStringLiteral("pellavo.recovery")}; // last: waited for first
};

// Whether an entry name is XML-like: ends with ".xml" or ".rels", or is "mimetype".
[[nodiscard]] bool isXmlLikeEntry(const QString& name);

} // namespace pellavo::core
