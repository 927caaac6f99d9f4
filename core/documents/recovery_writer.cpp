#include "core/documents/recovery_writer.h"

#include "core/base/when_settled.h"
#include "core/documents/app_data_dirs.h"
#include "core/documents/session_lock.h"
#include "formats/package/durable_io.h"
#include "formats/package/package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <functional>
#include <thread>
#include <set>
#include <stdexcept>
#include <utility>

namespace pellavo::core {

namespace {

constexpr int64_t kMaxCopiedEntry = 4194304;  // 4 MiB
constexpr int64_t kMaxCopiedTotal = 67108864; // 64 MiB
// Threads that sync the files of a generation at once (they wait on the
// device, not on the processor).
constexpr size_t kSyncThreads = 32;

uint32_t crcOf(const QByteArray& bytes)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const uInt chunk = uInt(std::min<qsizetype>(left, 1 << 30));
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(data), chunk);
        data += chunk;
        left -= chunk;
    }
    return uint32_t(crc);
}

// Creates or truncates the file, writes it whole and starts its writeback
// without waiting: a copy writes hundreds of files, and a sync after each one
// waits for the device hundreds of times. The caller syncs the files
// (durableFlush) once all are written, before a record names them: each
// sync then seldom waits for more than the commit the first one forced.
// Starting the writeback can itself wait while the device is busy: what must
// be written at once (a first copy's changed parts and record) leaves it to
// the sync.
void writeStarted(const QString& path, const QByteArray& bytes, bool writeback = true)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw formats::FileSystemError(QStringLiteral("não abriu para escrever"), path, errno);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            // Half a copy is no copy: a full disk must not keep empty files.
            (void)::unlink(native.constData());
            throw formats::FileSystemError(QStringLiteral("a escrita falhou"), path, error);
        }
        data += n;
        left -= n;
    }
    if (writeback)
        formats::startWriteback(fd, 0, bytes.size());
    ::close(fd);
}

// One raw copy of an unchanged entry: the entry, its size and CRC-32 as the
// package lists them, and the file it goes to.
struct RawCopy {
    QString name;
    int64_t size = 0;
    uint32_t crc32 = 0;
    QString file; // "base/<n>.bin"
    bool done = false;
};

// Runs `work` here and on count - 1 threads beside, until all are done.
void onThreads(size_t count, const std::function<void()>& work)
{
    model::WorkerPool others(QStringLiteral("pellavo.recovery"));
    for (size_t k = 1; k < count; ++k)
        others.start(work);
    work();
}

// Reads each entry of `copies` from the package at `source` and writes it
// into its file (writeStarted) when its bytes are the ones listed, marking it
// in `written`; once `stop` (when given) answers true, the entries not begun
// are left unwritten. Answers false when the package could not be opened
// (nothing is then written).
bool writeRaw(const QString& folder, const QString& source, const std::vector<RawCopy>& copies,
              std::vector<char>& written, const std::function<bool()>& stop = {})
{
    written.assign(copies.size(), 0);
    if (copies.empty())
        return true;
    const auto openBase = [&] {
        formats::FormatLimits limits = formats::FormatLimits::defaults;
        limits.maxExpansionRatio = 1073741824;
        return formats::openPackageFile(source, limits);
    };
    // Each helper reads through a package of its own (a package serves one thread).
    std::atomic<bool> baseFailed = false;
    std::atomic<size_t> nextJob = 0;
    onThreads(std::min<size_t>(copies.size() / 32 + 1, 4), [&] {
        std::optional<formats::Package> base;
        for (size_t i = nextJob++; i < copies.size() && !baseFailed; i = nextJob++) {
            if (stop && stop())
                break;
            try {
                if (!base)
                    base.emplace(openBase());
                const QByteArray bytes = base->readBytes(copies[i].name);
                if (bytes.size() != copies[i].size || crcOf(bytes) != copies[i].crc32)
                    continue;
                writeStarted(folder + u'/' + copies[i].file, bytes);
                written[i] = 1;
            } catch (...) {
                // A part that does not read or write here (a base that does not open, a full disk, no
                // memory) stays unmarked in `written`, and is the caller's to write and to fail on.
                if (!base)
                    baseFailed = true;
            }
        }
        if (base)
            base->close();
    });
    return !baseFailed;
}

// What one sync of a generation's wave is for: a file (its failure kept), or
// a folder (synced as syncDirectory does, never failing).
struct SyncJob {
    QString path; // relative to the session folder
    bool folder = false;
};

// Syncs every file and folder of `jobs` at once: a sync waits for the
// device's cache flush, and the flushes that concurrent syncs ask for while
// one is under way are served together, so many waiting at once cost a few
// flushes instead of one each. Answers the failure of each job (null when it
// reached the device).
std::vector<std::exception_ptr> syncAll(const QString& folder, const std::vector<SyncJob>& jobs)
{
    std::vector<std::exception_ptr> failures(jobs.size());
    std::atomic<size_t> nextJob = 0;
    onThreads(std::min<size_t>(jobs.size() / 16 + 1, kSyncThreads), [&] {
        for (size_t i = nextJob++; i < jobs.size(); i = nextJob++) {
            const QString path = jobs[i].path.isEmpty() ? folder : folder + u'/' + jobs[i].path;
            if (jobs[i].folder) {
                formats::syncDirectory(path);
                continue;
            }
            try {
                formats::durableFlush(path);
            } catch (const formats::FileSystemError&) {
                failures[i] = std::current_exception();
            }
        }
    });
    return failures;
}

// Copies each entry raw from the package at `source` into its file when its
// bytes are the ones listed, then syncs those files and `alsoSync` (files
// already written in the folder) all at once (syncAll). A copy is done only
// once it reached the device; a file of `alsoSync` that does not throws.
// Answers false when the package could not be opened (no copy is then done).
bool copyRaw(const QString& folder, const QString& source, std::vector<RawCopy>& copies,
             const std::vector<QString>& alsoSync)
{
    std::vector<char> written;
    const bool opened = writeRaw(folder, source, copies, written);
    std::vector<SyncJob> jobs;
    std::vector<size_t> copyOf;
    for (size_t i = 0; i < copies.size(); ++i) {
        if (written[i]) {
            jobs.push_back(SyncJob{copies[i].file});
            copyOf.push_back(i);
        }
    }
    const size_t firstOther = jobs.size();
    for (const QString& file : alsoSync)
        jobs.push_back(SyncJob{file});
    const std::vector<std::exception_ptr> failures = syncAll(folder, jobs);
    for (size_t i = firstOther; i < jobs.size(); ++i)
        if (failures[i])
            std::rethrow_exception(failures[i]);
    for (size_t k = 0; k < firstOther; ++k)
        copies[copyOf[k]].done = !failures[k];
    return opened;
}

void makeFolder(const QString& path)
{
    if (QDir().mkpath(path))
        return;
    // The system's own reason (a full disk, a read-only folder) is what the person is told.
    const int error = ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST ? EIO : errno;
    throw formats::FileSystemError(QStringLiteral("a pasta não foi criada"), path, error);
}

// The number of a stored "base/<n>.bin" name, or -1.
int64_t baseNumber(const QString& file)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:base/)?(\\d{1,6})\\.bin$"));
    const QRegularExpressionMatch m = pattern.match(file);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Empties the folder but for its lock, the record first (a crash mid-way must
// not leave a record that names files already gone), by moving each item
// aside (a rename) and answering the items moved, to be deleted later: deleting
// the hundreds of files of a large deck's copy takes seconds on a busy disk,
// and the next copy, its record first, must not wait for that.
QStringList setAside(const QString& folder, bool keepBase)
{
    formats::deleteQuietly(folder + QStringLiteral("/recovery.json"));
    QStringList moved;
    const QDir dir(folder);
    const QFileInfoList items = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int next = 0;
    for (const QFileInfo& item : items) {
        const QString name = item.fileName();
        if (name == QLatin1StringView("session.lock") || name.startsWith(QLatin1StringView(".apagado-"))
            || (keepBase && name == QLatin1StringView("base")))
            continue;
        QString aside;
        do
            aside = folder + QStringLiteral("/.apagado-") + QString::number(next++);
        while (formats::pathExists(aside));
        if (::rename(QFile::encodeName(item.absoluteFilePath()).constData(), QFile::encodeName(aside).constData()) == 0)
            moved.push_back(aside);
        else if (item.isDir() && !item.isSymLink())
            formats::deleteDirectoryQuietly(item.absoluteFilePath());
        else
            QFile::remove(item.absoluteFilePath());
    }
    return moved;
}

void deleteItems(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QFileInfo item(path);
        if (item.isDir() && !item.isSymLink())
            formats::deleteDirectoryQuietly(path);
        else
            QFile::remove(path);
    }
}

// What a generation that failed wrote and no record names: its folder, its
// staged record and the raw copies it made (those of the record in place,
// `named`, and those made ahead, `ahead`, stay). The space goes back at once,
// which on a full disk is what the next try needs.
void dropFailedGeneration(const QString& folder, int64_t generation, const RecoveryWriter::CopyCache& named,
                          const RecoveryWriter::CopyCache& ahead)
{
    formats::deleteDirectoryQuietly(folder + QStringLiteral("/g") + QString::number(generation));
    formats::deleteQuietly(folder + QStringLiteral("/.recovery.json.tmp"));
    std::set<QString> kept;
    for (const auto* cache : {&named, &ahead})
        for (const auto& [name, stored] : *cache)
            kept.insert(stored.file);
    for (const QString& name : QDir(folder + QStringLiteral("/base")).entryList(QDir::Files | QDir::Hidden))
        if (!kept.count(QStringLiteral("base/") + name))
            QFile::remove(folder + QStringLiteral("/base/") + name);
}

// The record of a generation whose raw copies in "base" are `stored`.
RecoveryRecord recordFor(const QString& sessionId, int64_t generation, const RecoveryCopyRequest& copy,
                         const RecoveryWriter::CopyCache& stored)
{
    const formats::StagedPackage& staged = copy.staged;
    const QString g = QStringLiteral("g") + QString::number(generation);
    RecoveryRecord record;
    record.session = sessionId;
    record.title = copy.title;
    record.documentFormat = copy.format;
    record.original = copy.original;
    record.changes = copy.changes;
    record.instant = copy.started;
    record.generation = generation;
    record.generated = copy.generated;
    record.losses = staged.losses;
    bool originalOnly = false;
    for (size_t i = 0; i < staged.entries.size(); ++i) {
        const formats::StagedEntry& entry = staged.entries[i];
        RecoveryEntry out;
        out.name = entry.name;
        out.stored = entry.stored;
        if (entry.bytes) {
            const QString file = g + u'/' + QString::number(i) + QStringLiteral(".bin");
            out.size = entry.bytes->size();
            out.crc32 = crcOf(*entry.bytes);
            out.origin = RecoveryEntry::Origin::folder;
            out.file = file;
        } else {
            out.size = entry.size;
            out.crc32 = entry.crc.value_or(0);
            out.origin = RecoveryEntry::Origin::original;
            const auto it = stored.find(entry.name);
            if (it != stored.end() && it->second.size == entry.size && entry.crc && it->second.crc32 == *entry.crc)
                out.file = it->second.file;
            else
                originalOnly = true;
        }
        record.entries.push_back(std::move(out));
    }
    if (staged.sourcePath && originalOnly && !(copy.original && copy.original->path == *staged.sourcePath))
        record.origin = FileFingerprint::of(*staged.sourcePath);
    return record;
}

} // namespace

bool isXmlLikeEntry(const QString& name)
{
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1StringView(".xml")) || lower.endsWith(QLatin1StringView(".rels"))
        || lower == QLatin1StringView("mimetype");
}

RecoveryWriter::RecoveryWriter(QString folder, QString sessionId, std::unique_ptr<SessionLock> lock)
    : m_folder(std::move(folder)), m_sessionId(std::move(sessionId)), m_lock(std::move(lock)),
      m_context(std::make_unique<QObject>())
{
}

RecoveryWriter::~RecoveryWriter()
{
    // A prewrite held on the worker lets go: the workers are joined next.
    {
        std::lock_guard lock(m_ahead->mutex);
        m_ahead->token = 0;
    }
    m_ahead->told.notify_all();
}

std::unique_ptr<RecoveryWriter> RecoveryWriter::open(const AppDataDirs& dirs, const QString& id)
{
    return open(lockFolder(dirs, id), id);
}

RecoveryWriter::LockedFolder RecoveryWriter::lockFolder(const AppDataDirs& dirs, const QString& id)
{
    const QString folder = dirs.recoveryDir() + u'/' + id;
    makeFolder(folder);
    return LockedFolder{folder, SessionLock::acquire(folder + QStringLiteral("/session.lock"))};
}

std::unique_ptr<RecoveryWriter> RecoveryWriter::open(LockedFolder folder, const QString& id)
{
    return std::unique_ptr<RecoveryWriter>(new RecoveryWriter(std::move(folder.path), id, std::move(folder.lock)));
}

template <class T, class F>
model::Future<T> RecoveryWriter::afterPrevious(F job)
{
    model::Future<T> next =
        whenSettled(m_previous, m_context.get(), [this, job = std::move(job)](const model::Future<void>&) {
            return m_workers.run(job);
        });
    m_previous = whenSettled(next, m_context.get(), [](const model::Future<T>&) {});
    return next;
}

model::Future<RecoveryRecord> RecoveryWriter::write(RecoveryCopyRequest copy)
{
    if (m_closed)
        return model::Future<RecoveryRecord>::failed(std::make_exception_ptr(std::logic_error("a sessão fechou")));
    // The number a prewrite took is this write's, whether it takes the
    // prewrite or not: numbers are never skipped nor reused.
    const int64_t generation = m_aheadGeneration ? *std::exchange(m_aheadGeneration, std::nullopt) : ++m_generation;
    if (copy.ahead != 0 && copy.ahead == m_aheadToken) {
        // The record held ready goes into place now: a kill from here on
        // keeps the edit. One rename of a file in the folder, here rather than
        // on the worker, which a busy machine may wake milliseconds later.
        m_aheadToken = 0;
        {
            std::lock_guard lock(m_ahead->mutex);
            if (m_ahead->token == copy.ahead) {
                if (m_ahead->ready
                    && ::rename(QFile::encodeName(m_folder + QStringLiteral("/.recovery.json.ahead")).constData(),
                                QFile::encodeName(m_folder + QStringLiteral("/recovery.json")).constData())
                        == 0) {
                    m_ahead->committed = generation;
                    m_ahead->token = 0;
                } else {
                    m_ahead->commit = true; // moved in by the worker once written
                }
            }
        }
        m_ahead->told.notify_all();
    } else {
        dropAhead();
    }
    const std::optional<QString> base = copy.staged.sourcePath;
    ++*m_queuedWrites;
    auto work = [folder = m_folder, session = m_sessionId, generation, copy = std::move(copy), stored = m_stored,
                 prepared = m_prepared, queued = m_queuedWrites, held = m_ahead]() {
        struct Done {
            std::atomic<int>& queued;
            ~Done() { --queued; }
        } done{*queued};
        const CopyCache cache = stored->copiesOf(copy.staged.sourcePath);
        const bool ahead = prepared->base && prepared->base == copy.staged.sourcePath;
        // The prewrite's job ended before this one began.
        const bool inPlaceAhead = [&] {
            std::lock_guard lock(held->mutex);
            return std::exchange(held->committed, 0) == generation;
        }();
        GenerationResult result;
        try {
            result = writeGeneration(folder, session, generation, copy, cache, ahead ? &prepared->copies : nullptr,
                                     prepared->synced, inPlaceAhead);
        } catch (...) {
            dropFailedGeneration(folder, generation, cache, prepared->copies);
            throw;
        }
        // The record is in place: the copies it took are in its cache, the others are gone.
        *prepared = Prepared{};
        *stored = StoredCopies{copy.staged.sourcePath, result.cache};
        return result;
    };
    const bool had = m_hasRecord;
    const int64_t job = ++m_jobs;
    const int64_t discards = m_discards;
    m_hasRecord = true;
    return whenSettled(afterPrevious<GenerationResult>(std::move(work)), m_context.get(),
                       [this, base, had, job, discards](const model::Future<GenerationResult>& done) {
                           if (done.error()) {
                               // The record before stands, unless a later job changed it.
                               if (job == m_jobs)
                                   m_hasRecord = had;
                               std::rethrow_exception(done.error());
                           }
                           // A clear issued meanwhile deletes the raw copies this write made.
                           if (discards == m_discards)
                               m_copiesBase = base;
                           return done.value()->record;
                       });
}

namespace {

// The disk work of one generation, step by step.
class GenerationRun {
public:
    using StoredCopy = RecoveryWriter::StoredCopy;
    using CopyCache = RecoveryWriter::CopyCache;
    using GenerationResult = RecoveryWriter::GenerationResult;

    GenerationRun(const QString& folder, const QString& sessionId, int64_t generation, const RecoveryCopyRequest& copy,
                  CopyCache cache, const CopyCache* prepared, bool preparedSynced, bool inPlaceAhead)
        : m_folder(folder),
          m_sessionId(sessionId),
          m_generation(generation),
          m_copy(copy),
          m_staged(copy.staged),
          m_cache(std::move(cache)),
          m_prepared(prepared),
          m_preparedSynced(preparedSynced),
          m_inPlaceAhead(inPlaceAhead),
          m_g(QStringLiteral("g") + QString::number(generation)),
          m_recordPath(folder + QStringLiteral("/recovery.json"))
    {
    }

    GenerationResult run()
    {
        makeFolder(m_folder + u'/' + m_g);
        m_firstRecord = m_inPlaceAhead || !formats::pathExists(m_recordPath);
        writeChangedEntries();
        putFirstRecordUnsynced();
        // A generation that fails takes its unsynced record with it: the files it
        // names go.
        struct UnsyncedRecord {
            const QString& path;
            bool& inPlace;
            int exceptions = std::uncaught_exceptions();
            ~UnsyncedRecord()
            {
                if (inPlace && std::uncaught_exceptions() > exceptions)
                    formats::deleteQuietly(path);
            }
        } unsyncedRecord{m_recordPath, m_unsyncedInPlace};

        takeNumbersAndBudget();
        planRawCopies();
        if (changeGoesFirst())
            putChangeInPlace();
        try {
            Wave wave = writeRawCopies();
            syncWave(wave);
            copyOverBudget(wave.baseFailed);
            return putRecordInPlace(wave);
        } catch (...) {
            // The record of the change stands: the copy holds the revision, its
            // unchanged entries from the original.
            if (!m_first)
                throw;
            formats::deleteQuietly(m_folder + QStringLiteral("/.recovery.json.tmp"));
            dropUnnamed(m_first->cache);
            return std::move(*m_first);
        }
    }

private:
    struct Planned {
        RawCopy copy;
        bool xml;
    };
    // The raw copies made in one go and the record staged for them.
    struct Wave {
        std::vector<RawCopy> copies;
        std::vector<char> written;
        bool baseFailed = false;
        CopyCache expected; // the cache once every copy written reached the device
        std::optional<RecoveryRecord> record;
        std::optional<QString> staging;
    };

    RecoveryRecord recordOf(const CopyCache& stored) const
    {
        return recordFor(m_sessionId, m_generation, m_copy, stored);
    }

    // The entries with new bytes go to the generation folder, written but not
    // yet synced: they are synced with the record that names them.
    void writeChangedEntries()
    {
        for (size_t i = 0; i < m_staged.entries.size(); ++i) {
            if (const formats::StagedEntry& entry = m_staged.entries[i]; entry.bytes) {
                m_changed.push_back(m_g + u'/' + QString::number(i) + QStringLiteral(".bin"));
                if (!m_inPlaceAhead)
                    writeStarted(m_folder + u'/' + m_changed.back(), *entry.bytes, !m_firstRecord);
            }
        }
    }

    // No record in place (a first copy, or the first since a save): until one
    // is, a kill loses the edit, and the syncs below wait for the device for
    // tens of milliseconds. The record goes in place at once, unsynced, naming
    // what is already on the device (raw copies of earlier copies, those made
    // ahead and synced) and the original for the rest: a killed program leaves
    // what it wrote to the system, and a power cut that loses some of its files
    // shows them as lost at the rebuild, which checks each against its size
    // and CRC-32. The synced record replaces it.
    void putFirstRecordUnsynced()
    {
        m_unsyncedInPlace = m_inPlaceAhead;
        if (!m_firstRecord || m_inPlaceAhead)
            return;
        const QString unsyncedStaging = m_folder + QStringLiteral("/.recovery.json.tmp");
        CopyCache durable = m_cache;
        if (m_prepared && m_preparedSynced)
            durable.insert(m_prepared->begin(), m_prepared->end());
        writeStarted(unsyncedStaging, recordOf(durable).toJson(), false);
        if (::rename(QFile::encodeName(unsyncedStaging).constData(), QFile::encodeName(m_recordPath).constData()) != 0)
            throw formats::FileSystemError(QStringLiteral("não foi renomeado"), m_recordPath, errno);
        m_unsyncedInPlace = true;
    }

    // Numbers already on disk or in the cache stay taken: the current record
    // may still name them.
    void takeNumbersAndBudget()
    {
        makeFolder(m_folder + QStringLiteral("/base"));
        for (const QString& name : QDir(m_folder + QStringLiteral("/base")).entryList(QDir::Files | QDir::Hidden))
            m_nextNumber = std::max(m_nextNumber, baseNumber(name) + 1);
        for (const auto& [name, stored] : m_cache)
            m_nextNumber = std::max(m_nextNumber, baseNumber(stored.file) + 1);
        for (const auto& [name, stored] : m_cache)
            if (!isXmlLikeEntry(name))
                m_copied += stored.size;
    }

    static const StoredCopy* copyOf(const CopyCache& copies, const formats::StagedEntry& entry)
    {
        const auto it = copies.find(entry.name);
        if (it == copies.end() || it->second.size != entry.size || !entry.crc || it->second.crc32 != *entry.crc)
            return nullptr;
        return &it->second;
    }

    // A raw copy prepared ahead (before the first copy was asked for) serves
    // where this plan would make the same copy.
    const StoredCopy* preparedFor(const formats::StagedEntry& entry) const
    {
        return m_prepared ? copyOf(*m_prepared, entry) : nullptr;
    }

    QString nextBaseFile() { return QStringLiteral("base/") + QString::number(m_nextNumber++) + QStringLiteral(".bin"); }

    // The raw copies are planned in order as if every one succeeds, made by a
    // few helpers at once, then taken in order. Only a failed copy of a
    // medium can leave budget that the plan gave away; the entries it left
    // out are then tried one by one.
    void planRawCopies()
    {
        if (!m_staged.sourcePath)
            return;
        int64_t planned = m_copied;
        for (const bool xmlPass : {true, false}) {
            for (const formats::StagedEntry& entry : m_staged.entries) {
                if (entry.bytes || isXmlLikeEntry(entry.name) != xmlPass || copyOf(m_cache, entry) || !entry.crc)
                    continue;
                if (!xmlPass && entry.size > kMaxCopiedEntry)
                    continue;
                if (!xmlPass && planned + entry.size > kMaxCopiedTotal) {
                    m_overBudget.push_back(&entry);
                    continue;
                }
                if (!xmlPass)
                    planned += entry.size;
                if (const StoredCopy* ready = preparedFor(entry)) {
                    m_cache[entry.name] = *ready;
                    if (!m_preparedSynced)
                        m_unsynced.push_back(RawCopy{entry.name, ready->size, ready->crc32, ready->file});
                    if (!xmlPass)
                        m_copied += entry.size;
                    continue;
                }
                m_plan.push_back(Planned{RawCopy{entry.name, entry.size, *entry.crc, nextBaseFile()}, xmlPass});
            }
        }
    }

    // Once a record is in place, whatever it no longer names may go.
    void dropUnnamed(const CopyCache& kept) const
    {
        static const QRegularExpression generationName(QStringLiteral("^g\\d+$"));
        const QDir dir(m_folder);
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (name != m_g && generationName.match(name).hasMatch())
                formats::deleteDirectoryQuietly(m_folder + u'/' + name);
        std::set<QString> files;
        for (const auto& [name, stored] : kept)
            files.insert(stored.file);
        for (const QString& name : QDir(m_folder + QStringLiteral("/base")).entryList(QDir::Files | QDir::Hidden))
            if (!files.count(QStringLiteral("base/") + name))
                QFile::remove(m_folder + QStringLiteral("/base/") + name);
    }

    // Raw copies still to be made take a while on a large deck (hundreds of
    // files). When the package they come from is the original the record
    // names, the change goes first: a record whose unchanged entries come
    // from the original is put in place at once, so that a crash while the
    // raw copies are made still finds the change; the full record follows.
    bool changeGoesFirst() const
    {
        return m_staged.sourcePath && m_copy.original && m_copy.original->path == *m_staged.sourcePath
            && (!m_plan.empty() || !m_unsynced.empty() || !m_overBudget.empty());
    }

    void putChangeInPlace()
    {
        CopyCache durable = m_cache;
        for (const RawCopy& ready : m_unsynced)
            durable.erase(ready.name);
        RecoveryRecord early = recordOf(durable);
        const QString staging = formats::writeStagingFile(m_recordPath, early.toJson());
        std::vector<SyncJob> jobs;
        for (const QString& file : m_changed)
            jobs.push_back(SyncJob{file});
        jobs.push_back(SyncJob{QFileInfo(staging).fileName()});
        jobs.push_back(SyncJob{m_g, true});
        for (const std::exception_ptr& failure : syncAll(m_folder, jobs))
            if (failure)
                std::rethrow_exception(failure);
        formats::replaceWithStaging(staging, m_recordPath);
        m_unsyncedInPlace = false;
        m_first = GenerationResult{std::move(early), std::move(durable)};
        m_changed.clear(); // on the device
    }

    // The record, as it will be when every copy written reaches the device, is
    // staged beside its place and synced with them: one wait for the device
    // instead of two. Copies left over the budget are made one by one after
    // the wave, and the record then staged after them.
    Wave writeRawCopies() const
    {
        Wave wave;
        for (const Planned& job : m_plan)
            wave.copies.push_back(job.copy);
        wave.baseFailed = !writeRaw(m_folder, m_staged.sourcePath.value_or(QString()), wave.copies, wave.written);
        wave.expected = m_cache;
        for (size_t i = 0; i < wave.copies.size(); ++i)
            if (wave.written[i])
                wave.expected[wave.copies[i].name] =
                    StoredCopy{wave.copies[i].file, wave.copies[i].size, wave.copies[i].crc32};
        if (m_overBudget.empty()) {
            wave.record = recordOf(wave.expected);
            wave.staging = formats::writeStagingFile(m_recordPath, wave.record->toJson());
        }
        return wave;
    }

    // One wave of syncs: the raw copies written now and those prepared
    // unsynced (a failure leaves the entry without a copy), the changed
    // entries and the staged record (a failure fails the generation), and the
    // folders whose new names the record needs.
    void syncWave(const Wave& wave)
    {
        const std::vector<RawCopy>& copies = wave.copies;
        std::vector<SyncJob> jobs;
        std::vector<size_t> jobOfCopy(copies.size(), SIZE_MAX);
        for (size_t i = 0; i < copies.size(); ++i) {
            if (wave.written[i]) {
                jobOfCopy[i] = jobs.size();
                jobs.push_back(SyncJob{copies[i].file});
            }
        }
        const size_t firstUnsynced = jobs.size();
        for (const RawCopy& ready : m_unsynced)
            jobs.push_back(SyncJob{ready.file});
        const size_t firstRequired = jobs.size();
        for (const QString& file : m_changed)
            jobs.push_back(SyncJob{file});
        if (wave.staging)
            jobs.push_back(SyncJob{QFileInfo(*wave.staging).fileName()});
        const size_t firstFolder = jobs.size();
        if (!m_first)
            jobs.push_back(SyncJob{m_g, true});
        if (!copies.empty() || !m_unsynced.empty())
            jobs.push_back(SyncJob{QStringLiteral("base"), true});
        const std::vector<std::exception_ptr> failures = syncAll(m_folder, jobs);
        for (size_t i = firstRequired; i < firstFolder; ++i)
            if (failures[i])
                std::rethrow_exception(failures[i]);
        for (size_t k = 0; k < m_unsynced.size(); ++k) {
            if (!failures[firstUnsynced + k])
                continue;
            m_cache.erase(m_unsynced[k].name);
            if (!isXmlLikeEntry(m_unsynced[k].name))
                m_copied -= m_unsynced[k].size;
        }
        for (size_t i = 0; i < m_plan.size(); ++i) {
            if (jobOfCopy[i] == SIZE_MAX || failures[jobOfCopy[i]])
                continue;
            m_cache[copies[i].name] = StoredCopy{copies[i].file, copies[i].size, copies[i].crc32};
            if (!m_plan[i].xml)
                m_copied += copies[i].size;
        }
    }

    // The entries the plan left over the budget, one by one, as far as the
    // budget a failed copy gave back goes.
    void copyOverBudget(bool baseFailed)
    {
        if (m_overBudget.empty() || baseFailed)
            return;
        bool copiedOver = false;
        for (const formats::StagedEntry* entry : m_overBudget) {
            if (m_copied + entry->size > kMaxCopiedTotal)
                continue;
            if (const StoredCopy* ready = preparedFor(*entry)) {
                if (!m_preparedSynced) {
                    // Taken only once it reached the device.
                    std::vector<SyncJob> one{SyncJob{ready->file}};
                    if (syncAll(m_folder, one)[0])
                        continue;
                    copiedOver = true;
                }
                m_cache[entry->name] = *ready;
                m_copied += entry->size;
                continue;
            }
            std::vector<RawCopy> one{RawCopy{entry->name, entry->size, *entry->crc, nextBaseFile()}};
            if (!copyRaw(m_folder, *m_staged.sourcePath, one, {}))
                break; // a base that cannot open serves none
            if (!one[0].done)
                continue; // this entry stays without a copy
            m_cache[entry->name] = StoredCopy{one[0].file, entry->size, *entry->crc};
            m_copied += entry->size;
            copiedOver = true;
        }
        if (copiedOver)
            formats::syncDirectory(m_folder + QStringLiteral("/base"));
    }

    // A copy that did not reach the device leaves its entry to the original:
    // the record staged named it, so it is staged again.
    GenerationResult putRecordInPlace(Wave& wave)
    {
        if (wave.staging && m_cache == wave.expected) {
            formats::replaceWithStaging(*wave.staging, m_recordPath);
        } else {
            wave.record = recordOf(m_cache);
            formats::writeFileAtomically(m_recordPath, wave.record->toJson());
        }
        m_unsyncedInPlace = false;
        dropUnnamed(m_cache);
        return GenerationResult{std::move(*wave.record), std::move(m_cache)};
    }

    const QString& m_folder;
    const QString& m_sessionId;
    const int64_t m_generation;
    const RecoveryCopyRequest& m_copy;
    const formats::StagedPackage& m_staged;
    CopyCache m_cache;
    const CopyCache* const m_prepared; // may be null
    const bool m_preparedSynced;
    const bool m_inPlaceAhead;
    const QString m_g;          // the generation's folder, "g<n>"
    const QString m_recordPath; // "recovery.json"

    bool m_firstRecord = false;
    bool m_unsyncedInPlace = false; // the record in place is this generation's, unsynced
    std::vector<QString> m_changed; // the changed entries' files not yet synced
    int64_t m_nextNumber = 0;
    int64_t m_copied = 0; // the bytes of media the cache holds
    std::vector<Planned> m_plan;
    std::vector<const formats::StagedEntry*> m_overBudget;
    // Prepared copies taken before they were synced (the sync was left to
    // this generation, which was on its way): synced with its own files.
    std::vector<RawCopy> m_unsynced;
    std::optional<GenerationResult> m_first; // the record of the change, put in place first
};

} // namespace

RecoveryWriter::GenerationResult RecoveryWriter::writeGeneration(const QString& folder, const QString& sessionId,
                                                                 int64_t generation, const RecoveryCopyRequest& copy,
                                                                 CopyCache cache, const CopyCache* prepared,
                                                                 bool preparedSynced, bool inPlaceAhead)
{
    return GenerationRun(folder, sessionId, generation, copy, std::move(cache), prepared, preparedSynced, inPlaceAhead)
        .run();
}

void RecoveryWriter::prewrite(RecoveryCopyRequest copy, int64_t token)
{
    if (m_closed || m_hasRecord || token == 0)
        return;
    dropAhead();
    if (!m_aheadGeneration)
        m_aheadGeneration = ++m_generation;
    const int64_t generation = *m_aheadGeneration;
    m_aheadToken = token;
    {
        std::lock_guard lock(m_ahead->mutex);
        m_ahead->token = token;
        m_ahead->ready = false;
        m_ahead->commit = false;
    }
    // Raw copies being made ahead stop for it, as for a copy (the copy makes
    // the rest once its record is in place): until it is written, a copy
    // asked for now would wait for them.
    *m_copyBegun = true;
    (void)afterPrevious<void>([folder = m_folder, session = m_sessionId, generation, token, copy = std::move(copy),
                               stored = m_stored, prepared = m_prepared, ahead = m_ahead] {
        const auto held = [&] { return ahead->token == token; };
        {
            std::lock_guard lock(ahead->mutex);
            if (!held())
                return;
        }
        const CopyCache cache = stored->copiesOf(copy.staged.sourcePath);
        const QString recordPath = folder + QStringLiteral("/recovery.json");
        const QString g = folder + QStringLiteral("/g") + QString::number(generation);
        const QString staging = folder + QStringLiteral("/.recovery.json.ahead");
        // What the copy's own first record would be: the changed parts and
        // the raw copies already on the device (earlier copies', and those
        // made ahead once synced), the original for the rest.
        bool written = false;
        try {
            if (!formats::pathExists(recordPath)) {
                CopyCache durable = cache;
                if (prepared->base && prepared->base == copy.staged.sourcePath && prepared->synced)
                    durable.insert(prepared->copies.begin(), prepared->copies.end());
                formats::deleteDirectoryQuietly(g);
                makeFolder(g);
                for (size_t i = 0; i < copy.staged.entries.size(); ++i)
                    if (const formats::StagedEntry& entry = copy.staged.entries[i]; entry.bytes)
                        writeStarted(g + u'/' + QString::number(i) + QStringLiteral(".bin"), *entry.bytes, false);
                writeStarted(staging, recordFor(session, generation, copy, durable).toJson(), false);
                written = true;
            }
        } catch (...) {
            // Whatever stopped the copy ahead (a disk that is full or gone, no memory): not written, the
            // generation is written whole below and tells its own failure.
        }
        std::unique_lock lock(ahead->mutex);
        if (!written) {
            // The copy writes them itself.
            if (held())
                ahead->token = 0;
            lock.unlock();
            formats::deleteQuietly(staging);
            formats::deleteDirectoryQuietly(g);
            return;
        }
        if (held())
            ahead->ready = true;
        ahead->told.wait(lock, [&] { return !held() || ahead->commit; });
        if (ahead->committed == generation)
            return; // moved into place by the write
        if (held() && ahead->commit
            && ::rename(QFile::encodeName(staging).constData(), QFile::encodeName(recordPath).constData()) == 0) {
            ahead->committed = generation;
            ahead->commit = false;
            ahead->token = 0;
            return;
        }
        ahead->commit = false;
        if (held())
            ahead->token = 0;
        lock.unlock();
        formats::deleteQuietly(staging);
        formats::deleteDirectoryQuietly(g);
    });
}

bool RecoveryWriter::aheadReady() const
{
    if (m_aheadToken == 0)
        return false;
    std::lock_guard lock(m_ahead->mutex);
    return m_ahead->token == m_aheadToken && m_ahead->ready;
}

void RecoveryWriter::dropAhead()
{
    if (m_aheadToken == 0)
        return;
    m_aheadToken = 0;
    {
        std::lock_guard lock(m_ahead->mutex);
        m_ahead->token = 0;
        m_ahead->commit = false;
    }
    m_ahead->told.notify_all();
}

void RecoveryWriter::prepare(const QString& base)
{
    if (m_closed || m_copiesBase == base || m_preparing == base)
        return;
    dropAhead(); // its job would hold this one back
    m_preparing = base;
    *m_copyBegun = false;
    (void)afterPrevious<void>([folder = m_folder, base, prepared = m_prepared, queued = m_queuedWrites,
                               begun = m_copyBegun] {
        try {
            // A copy already on its way syncs them with its own files, and
            // makes those not made yet after its record of the change.
            const auto copyComing = [&queued, &begun] { return *queued > 0 || *begun; };
            PreparedCopies made = prepareCopies(folder, base, [&] { return !copyComing(); }, copyComing);
            *prepared = Prepared{base, std::move(made.copies), made.synced};
        } catch (...) {
            // The first copy makes them itself.
        }
    });
}

RecoveryWriter::PreparedCopies RecoveryWriter::prepareCopies(const QString& folder, const QString& base,
                                                             const std::function<bool()>& syncNow,
                                                             const std::function<bool()>& stop)
{
    makeFolder(folder + QStringLiteral("/base"));
    int64_t nextNumber = 0;
    for (const QString& name : QDir(folder + QStringLiteral("/base")).entryList(QDir::Files | QDir::Hidden))
        nextNumber = std::max(nextNumber, baseNumber(name) + 1);
    formats::FormatLimits limits = formats::FormatLimits::defaults;
    limits.maxExpansionRatio = 1073741824;
    formats::Package package = formats::openPackageFile(base, limits);
    const std::vector<formats::ZipEntry> entries = package.index().entries();
    package.close();
    // What a first generation would copy, the entries it will find changed
    // aside: XML-like ones, then media within the limits.
    std::vector<RawCopy> copies;
    int64_t planned = 0;
    for (const bool xmlPass : {true, false}) {
        for (const formats::ZipEntry& entry : entries) {
            if (entry.name.endsWith(u'/') || isXmlLikeEntry(entry.name) != xmlPass)
                continue;
            if (!xmlPass && (entry.uncompressedSize > kMaxCopiedEntry || planned + entry.uncompressedSize > kMaxCopiedTotal))
                continue;
            if (!xmlPass)
                planned += entry.uncompressedSize;
            copies.push_back(RawCopy{entry.name, entry.uncompressedSize, entry.crc32,
                                     QStringLiteral("base/") + QString::number(nextNumber++) + QStringLiteral(".bin")});
        }
    }
    std::vector<char> written;
    if (!writeRaw(folder, base, copies, written, stop))
        return {};
    PreparedCopies made;
    if (!syncNow || syncNow()) {
        std::vector<SyncJob> jobs;
        std::vector<size_t> copyOf;
        for (size_t i = 0; i < copies.size(); ++i) {
            if (written[i]) {
                jobs.push_back(SyncJob{copies[i].file});
                copyOf.push_back(i);
            }
        }
        jobs.push_back(SyncJob{QStringLiteral("base"), true});
        const std::vector<std::exception_ptr> failures = syncAll(folder, jobs);
        for (size_t k = 0; k < copyOf.size(); ++k)
            if (failures[k])
                written[copyOf[k]] = 0;
        made.synced = true;
    }
    for (size_t i = 0; i < copies.size(); ++i)
        if (written[i])
            made.copies[copies[i].name] = StoredCopy{copies[i].file, copies[i].size, copies[i].crc32};
    return made;
}

void RecoveryWriter::copyBegins()
{
    *m_copyBegun = true;
}

void RecoveryWriter::clear(RawCopies raw)
{
    dropAhead();
    if (raw == RawCopies::discard) {
        m_copiesBase.reset();
        ++m_discards;
    }
    m_preparing.reset();
    m_hasRecord = false;
    ++m_jobs;
    // Decided on the worker, after the writes issued before: what they leave in
    // "base/" is what is kept or discarded.
    const model::Future<QStringList> aside = afterPrevious<QStringList>(
        [folder = m_folder, prepared = m_prepared, stored = m_stored, keepRaw = raw == RawCopies::keep] {
            *prepared = Prepared{};
            const bool keep = keepRaw && stored->base;
            if (!keep)
                *stored = StoredCopies{};
            return setAside(folder, keep);
        });
    // Deleted beside the jobs that follow, one clear's items after another's.
    m_discarding = whenSettled(aside, m_context.get(), [this, before = m_discarding](const model::Future<QStringList>& done) {
        const QStringList items = done.error() ? QStringList() : *done.value();
        return whenSettled(before, m_context.get(), [this, items](const model::Future<void>&) {
            return m_workers.run([items] { deleteItems(items); });
        });
    });
}

model::Future<void> RecoveryWriter::settled() const
{
    // A prewrite held ready would hold the jobs back until the next copy.
    {
        std::lock_guard lock(m_ahead->mutex);
        m_ahead->token = 0;
        m_ahead->commit = false;
    }
    m_ahead->told.notify_all();
    return whenSettled(m_previous, m_context.get(), [discarding = m_discarding](const model::Future<void>&) {
        return discarding;
    });
}

model::Future<void> RecoveryWriter::close()
{
    if (m_closed)
        return m_previous;
    dropAhead();
    m_closed = true;
    m_hasRecord = false;
    ++m_jobs;
    const bool idle = m_previous.isDone() && m_discarding.isDone();
    m_previous = settled(); // what clears set aside goes first
    auto job = [folder = m_folder, lock = m_lock] {
        formats::deleteQuietly(folder + QStringLiteral("/recovery.json"));
        if (lock)
            lock->release();
        formats::deleteDirectoryQuietly(folder);
    };
    if (!idle)
        return afterPrevious<void>(std::move(job));
    // Nothing to wait for: on the threads now, not a turn of the event loop later.
    model::Future<void> removed = m_workers.run(std::move(job));
    m_previous = whenSettled(removed, m_context.get(), [](const model::Future<void>&) {});
    m_closeUnderWay = true;
    return removed;
}

} // namespace pellavo::core
