#include "core/documents/recovery_writer.h"

#include "core/base/worker.h"
#include "core/documents/app_data_dirs.h"
#include "core/documents/session_lock.h"
#include "formats/package/durable_io.h"
#include "formats/package/package.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <functional>
#include <thread>
#include <set>
#include <stdexcept>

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
void writeStarted(const QString& path, const QByteArray& bytes)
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
            throw formats::FileSystemError(QStringLiteral("a escrita falhou"), path, error);
        }
        data += n;
        left -= n;
    }
    formats::startWriteback(fd, 0, bytes.size());
    ::close(fd);
}

void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw formats::FileSystemError(QStringLiteral("a pasta não foi criada"), path, EIO);
}

// The number of a stored "base/<n>.bin" name, or -1.
int64_t baseNumber(const QString& file)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:base/)?(\\d{1,6})\\.bin$"));
    const QRegularExpressionMatch m = pattern.match(file);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Deletes the record first: a crash mid-way must not leave a record that
// names files already gone.
void emptyFolder(const QString& folder)
{
    formats::deleteQuietly(folder + QStringLiteral("/recovery.json"));
    const QDir dir(folder);
    const QFileInfoList items = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        if (item.fileName() == QLatin1StringView("session.lock"))
            continue;
        if (item.isDir() && !item.isSymLink())
            formats::deleteDirectoryQuietly(item.absoluteFilePath());
        else
            QFile::remove(item.absoluteFilePath());
    }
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

RecoveryWriter::~RecoveryWriter() = default;

std::unique_ptr<RecoveryWriter> RecoveryWriter::open(const AppDataDirs& dirs, const QString& id)
{
    const QString folder = dirs.recoveryDir() + u'/' + id;
    makeFolder(folder);
    std::unique_ptr<SessionLock> lock = SessionLock::acquire(folder + QStringLiteral("/session.lock"));
    return std::unique_ptr<RecoveryWriter>(new RecoveryWriter(folder, id, std::move(lock)));
}

template <class T, class F>
model::Future<T> RecoveryWriter::afterPrevious(F job)
{
    model::Future<T> next =
        whenSettled(m_previous, m_context.get(), [this, job = std::move(job)](const model::Future<void>&) {
            return runInWorker(m_workers, QStringLiteral("pellavo.recovery"), job);
        });
    m_previous = whenSettled(next, m_context.get(), [](const model::Future<T>&) {});
    return next;
}

model::Future<RecoveryRecord> RecoveryWriter::write(RecoveryCopyRequest copy)
{
    if (m_closed)
        return model::Future<RecoveryRecord>::failed(std::make_exception_ptr(std::logic_error("a sessão fechou")));
    const int64_t generation = ++m_generation;
    const std::optional<QString> base = copy.staged.sourcePath;
    CopyCache cache = base == m_copiesBase ? m_copies : CopyCache();
    auto work = [folder = m_folder, session = m_sessionId, generation, copy = std::move(copy),
                 cache = std::move(cache)]() { return writeGeneration(folder, session, generation, copy, cache); };
    const bool had = m_hasRecord;
    const int64_t job = ++m_jobs;
    m_hasRecord = true;
    return whenSettled(afterPrevious<GenerationResult>(std::move(work)), m_context.get(),
                       [this, base, had, job](const model::Future<GenerationResult>& done) {
                           if (done.error()) {
                               // The record before stands, unless a later job changed it.
                               if (job == m_jobs)
                                   m_hasRecord = had;
                               std::rethrow_exception(done.error());
                           }
                           const GenerationResult result = *done.value();
                           m_copies = result.cache;
                           m_copiesBase = base;
                           return result.record;
                       });
}

RecoveryWriter::GenerationResult RecoveryWriter::writeGeneration(const QString& folder, const QString& sessionId,
                                                                 int64_t generation, const RecoveryCopyRequest& copy,
                                                                 CopyCache cache)
{
    const QString g = QStringLiteral("g") + QString::number(generation);
    makeFolder(folder + u'/' + g);
    const formats::StagedPackage& staged = copy.staged;

    // Numbers already on disk or in the cache stay taken: the current record
    // may still name them.
    makeFolder(folder + QStringLiteral("/base"));
    int64_t nextNumber = 0;
    for (const QString& name : QDir(folder + QStringLiteral("/base")).entryList(QDir::Files | QDir::Hidden))
        nextNumber = std::max(nextNumber, baseNumber(name) + 1);
    for (const auto& [name, stored] : cache)
        nextNumber = std::max(nextNumber, baseNumber(stored.file) + 1);

    int64_t copied = 0;
    for (const auto& [name, stored] : cache)
        if (!isXmlLikeEntry(name))
            copied += stored.size;

    const auto cached = [&](const formats::StagedEntry& entry) -> const StoredCopy* {
        const auto it = cache.find(entry.name);
        if (it == cache.end() || it->second.size != entry.size || !entry.crc || it->second.crc32 != *entry.crc)
            return nullptr;
        return &it->second;
    };

    // The raw copies are planned in order as if every one succeeds, made by a
    // few helpers at once (inflating and creating hundreds of files one after
    // the other is what a first copy of a large deck waits for), then taken in
    // order. Only a failed copy of a medium can leave budget that the plan
    // gave away; the entries it left out are then tried one by one.
    struct Planned {
        const formats::StagedEntry* entry;
        bool xml;
        QString file;
        bool done = false;
    };
    std::vector<Planned> plan;
    std::vector<const formats::StagedEntry*> overBudget;
    if (staged.sourcePath) {
        int64_t planned = copied;
        for (const bool xmlPass : {true, false}) {
            for (const formats::StagedEntry& entry : staged.entries) {
                if (entry.bytes || isXmlLikeEntry(entry.name) != xmlPass || cached(entry) || !entry.crc)
                    continue;
                if (!xmlPass && entry.size > kMaxCopiedEntry)
                    continue;
                if (!xmlPass && planned + entry.size > kMaxCopiedTotal) {
                    overBudget.push_back(&entry);
                    continue;
                }
                if (!xmlPass)
                    planned += entry.size;
                plan.push_back(Planned{&entry, xmlPass,
                                       QStringLiteral("base/") + QString::number(nextNumber++) + QStringLiteral(".bin")});
            }
        }
    }

    const auto openBase = [&] {
        formats::FormatLimits limits = formats::FormatLimits::defaults;
        limits.maxExpansionRatio = 1073741824;
        return formats::openPackageFile(*staged.sourcePath, limits);
    };
    // Copies the entry's bytes from the base to the file when they are the staged ones.
    const auto copyOne = [&](formats::Package& base, const formats::StagedEntry& entry, const QString& file) {
        const QByteArray bytes = base.readBytes(entry.name);
        if (bytes.size() != entry.size || crcOf(bytes) != *entry.crc)
            return false;
        writeStarted(folder + u'/' + file, bytes);
        return true;
    };
    // Each helper reads through a package of its own (a package serves one
    // thread). A base that cannot open serves none.
    const auto onThreads = [](size_t count, const std::function<void()>& work) {
        std::vector<std::jthread> others;
        for (size_t k = 1; k < count; ++k)
            others.emplace_back(work);
        work();
    };
    std::atomic<bool> baseFailed = false;
    std::atomic<size_t> nextJob = 0;
    std::vector<char> written(plan.size(), 0);
    onThreads(std::min<size_t>(plan.size() / 32 + 1, 4), [&] {
        std::optional<formats::Package> base;
        for (size_t i = nextJob++; i < plan.size() && !baseFailed; i = nextJob++) {
            try {
                if (!base)
                    base.emplace(openBase());
                written[i] = copyOne(*base, *plan[i].entry, plan[i].file);
            } catch (...) {
                if (!base)
                    baseFailed = true;
            }
        }
        if (base)
            base->close();
    });

    // The entries with new bytes go to the generation folder, written but not
    // yet synced; a failure here fails the generation.
    std::vector<QString> changed;
    for (size_t i = 0; i < staged.entries.size(); ++i) {
        if (const formats::StagedEntry& entry = staged.entries[i]; entry.bytes) {
            changed.push_back(g + u'/' + QString::number(i) + QStringLiteral(".bin"));
            writeStarted(folder + u'/' + changed.back(), *entry.bytes);
        }
    }

    // Every file is synced before the record names it, all of them at once:
    // a sync waits for the device's cache flush, and the flushes that
    // concurrent syncs ask for while one is under way are served together,
    // so many waiting at once cost a few flushes instead of one each. A raw
    // copy that does not reach the device is no copy; a changed entry that
    // does not fails the generation.
    std::vector<const QString*> toSync;
    for (size_t i = 0; i < plan.size(); ++i)
        if (written[i])
            toSync.push_back(&plan[i].file);
    const size_t firstChanged = toSync.size();
    for (const QString& file : changed)
        toSync.push_back(&file);
    std::vector<char> ok(toSync.size(), 0);
    std::vector<std::exception_ptr> failures(toSync.size());
    nextJob = 0;
    onThreads(std::min<size_t>(toSync.size() / 16 + 1, kSyncThreads), [&] {
        for (size_t i = nextJob++; i < toSync.size(); i = nextJob++) {
            try {
                formats::durableFlush(folder + u'/' + *toSync[i]);
                ok[i] = 1;
            } catch (const formats::FileSystemError&) {
                failures[i] = std::current_exception();
            }
        }
    });
    for (size_t i = firstChanged; i < toSync.size(); ++i)
        if (failures[i])
            std::rethrow_exception(failures[i]);
    for (size_t i = 0, k = 0; i < plan.size(); ++i)
        if (written[i])
            plan[i].done = ok[k++];
    for (const Planned& job : plan) {
        if (!job.done)
            continue;
        cache[job.entry->name] = StoredCopy{job.file, job.entry->size, *job.entry->crc};
        if (!job.xml)
            copied += job.entry->size;
    }
    if (!overBudget.empty() && !baseFailed) {
        std::optional<formats::Package> base;
        try {
            for (const formats::StagedEntry* entry : overBudget) {
                if (copied + entry->size > kMaxCopiedTotal)
                    continue;
                if (!base)
                    base.emplace(openBase());
                const QString file = QStringLiteral("base/") + QString::number(nextNumber++) + QStringLiteral(".bin");
                try {
                    if (!copyOne(*base, *entry, file))
                        continue;
                    formats::durableFlush(folder + u'/' + file);
                } catch (...) {
                    continue; // this entry stays without a copy
                }
                cache[entry->name] = StoredCopy{file, entry->size, *entry->crc};
                copied += entry->size;
            }
        } catch (...) {
            // A base that cannot open serves none.
        }
        if (base)
            base->close();
    }
    if (!plan.empty())
        formats::syncDirectory(folder + QStringLiteral("/base"));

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
            if (const StoredCopy* stored = cached(entry))
                out.file = stored->file;
            else
                originalOnly = true;
        }
        record.entries.push_back(std::move(out));
    }
    formats::syncDirectory(folder + u'/' + g);
    if (staged.sourcePath && originalOnly && !(copy.original && copy.original->path == *staged.sourcePath))
        record.origin = FileFingerprint::of(*staged.sourcePath);

    formats::writeFileAtomically(folder + QStringLiteral("/recovery.json"), record.toJson());

    // The new record is in place: what it no longer names may go.
    static const QRegularExpression generationName(QStringLiteral("^g\\d+$"));
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (name != g && generationName.match(name).hasMatch())
            formats::deleteDirectoryQuietly(folder + u'/' + name);
    std::set<QString> kept;
    for (const auto& [name, stored] : cache)
        kept.insert(stored.file);
    for (const QString& name : QDir(folder + QStringLiteral("/base")).entryList(QDir::Files | QDir::Hidden))
        if (!kept.count(QStringLiteral("base/") + name))
            QFile::remove(folder + QStringLiteral("/base/") + name);

    return GenerationResult{std::move(record), std::move(cache)};
}

void RecoveryWriter::clear()
{
    m_copies.clear();
    m_copiesBase.reset();
    m_hasRecord = false;
    ++m_jobs;
    (void)afterPrevious<void>([folder = m_folder] { emptyFolder(folder); });
}

model::Future<void> RecoveryWriter::close()
{
    if (m_closed)
        return m_previous;
    m_closed = true;
    m_hasRecord = false;
    ++m_jobs;
    return afterPrevious<void>([folder = m_folder, lock = m_lock] {
        formats::deleteQuietly(folder + QStringLiteral("/recovery.json"));
        if (lock)
            lock->release();
        formats::deleteDirectoryQuietly(folder);
    });
}

} // namespace pellavo::core
