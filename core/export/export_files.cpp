#include "core/export/export_files.h"

#include "core/base/worker.h"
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

namespace pellavo::core {

namespace {

const QString kWorkerName = QStringLiteral("pellavo.export");
constexpr qint64 kChunk = 1048576;

std::mutex g_recordMutex;
QString g_recordFolder; // guarded by g_recordMutex

QString recordFolder()
{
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
        file.close();
        file.remove();
    }
}

void forgetPart(const QString& part)
{
    if (const std::optional<QString> record = ExportFiles::recordOf(part))
        formats::deleteQuietly(*record);
}

// A part file open for writing only, closed on every path out.
class PartFile {
public:
    explicit PartFile(const QString& path)
    {
        // Created anew (never an existing file or link); the umask decides a new
        // destination's mode, an existing one's is copied at commit.
        m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0)
            throw formats::FileSystemError(QStringLiteral("a parte não foi criada"), path, errno);
    }
    ~PartFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    void write(const char* data, qint64 size, const QString& path)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw formats::FileSystemError(QStringLiteral("a parte não foi escrita"), path, errno);
            }
            data += n;
            size -= n;
        }
    }
    void close(const QString& path)
    {
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0)
            throw formats::FileSystemError(QStringLiteral("a parte não foi fechada"), path, errno);
    }

private:
    int m_fd = -1;
};

} // namespace

ExportFiles::ExportFiles(const formats::SafeWritePlatform* platform, formats::SaveFaultCallback fault)
    : m_platform(platform ? platform : &safeWritePlatform(foundationBridgeLoads())), m_fault(std::move(fault)),
      m_context(std::make_unique<QObject>())
{
}

ExportFiles::~ExportFiles() = default;

ExportStaged ExportFiles::stageNow(const QString& destination, const QByteArray& bytes) const
{
    if (!QFileInfo(QFileInfo(destination).absolutePath()).isDir())
        throw ExportException(ExportProblem::notWritable);
    ExportStaged staged{destination, {}, false};
    try {
        staged.part = m_platform->partPathFor(destination);
    } catch (...) {
        throw ExportException(ExportProblem::notWritable);
    }
    try {
        std::optional<PartFile> file;
        recordPart(destination, staged.part);
        try {
            file.emplace(staged.part);
        } catch (const std::system_error& e) {
            // No room even for the name (no inode left) is a full disk too.
            const int error = e.code().value();
            throw ExportException(error == ENOSPC || error == EDQUOT ? ExportProblem::diskFull
                                                                     : ExportProblem::notWritable);
        } catch (...) {
            throw ExportException(ExportProblem::notWritable);
        }
        for (qint64 at = 0; at < bytes.size(); at += kChunk) {
            file->write(bytes.constData() + at, std::min(kChunk, bytes.size() - at), staged.part);
            if (m_fault)
                m_fault(formats::SavePoint{formats::SaveStep::writeTemporary, true});
        }
        file->close(staged.part);
        m_platform->flush(staged.part);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        dropPart(staged);
        throw exportProblemOf(failure);
    }
    return staged;
}

std::pair<int, std::optional<ExportException>> ExportFiles::commitNow(std::vector<ExportStaged> entries) const
{
    int committed = 0;
    for (ExportStaged& entry : entries) {
        if (entry.done)
            continue;
        try {
            if (formats::pathExists(entry.destination))
                m_platform->copyMetadata(entry.destination, entry.part);
            m_platform->replace(entry.part, entry.destination);
        } catch (...) {
            return {committed, exportProblemOf(std::current_exception())};
        }
        forgetPart(entry.part);
        entry.done = true;
        ++committed;
    }
    return {committed, std::nullopt};
}

model::Future<std::shared_ptr<ExportStaged>> ExportFiles::stage(const QString& destination, const QByteArray& bytes,
                                                                const formats::CancelToken& cancel) const
{
    using Answer = std::shared_ptr<ExportStaged>;
    if (cancel.isCancelled())
        return model::Future<Answer>::failed(std::make_exception_ptr(ExportException::cancelled));
    // The worker copies what it uses; the platform is a process-wide value.
    return runInWorker(m_workers, kWorkerName,
                       [platform = m_platform, fault = m_fault, destination, bytes] {
                           ExportFiles local(platform, fault);
                           return std::make_shared<ExportStaged>(local.stageNow(destination, bytes));
                       })
        .then(m_context.get(), [](Answer staged) { return staged; });
}

model::Future<void> ExportFiles::commit(const ExportStagedList& staged) const
{
    std::vector<ExportStaged> pending;
    for (const auto& entry : staged)
        if (!entry->done)
            pending.push_back({entry->destination, entry->part, false});
    if (pending.empty())
        return model::Future<void>::ready();
    auto work = runInWorker(m_workers, kWorkerName, [platform = m_platform, pending = std::move(pending)]() mutable {
        ExportFiles local(platform);
        return local.commitNow(std::move(pending));
    });
    return work.then(m_context.get(), [staged](std::pair<int, std::optional<ExportException>> answer) {
        int left = answer.first;
        for (const auto& entry : staged)
            if (left > 0 && !entry->done) {
                entry->done = true;
                --left;
            }
        if (answer.second)
            throw *answer.second;
    });
}

model::Future<void> ExportFiles::discard(const ExportStagedList& staged) const
{
    std::vector<ExportStaged> parts;
    for (const auto& entry : staged) {
        if (!entry->done)
            parts.push_back(*entry);
        entry->done = true;
    }
    if (parts.empty())
        return model::Future<void>::ready();
    return runInWorker(m_workers, kWorkerName, [parts = std::move(parts)]() mutable {
        for (ExportStaged& part : parts)
            dropPart(part);
    });
}

model::Future<void> ExportFiles::writeNow(const QString& destination, const QByteArray& bytes,
                                          const formats::CancelToken& cancel) const
{
    if (cancel.isCancelled())
        return model::Future<void>::failed(std::make_exception_ptr(ExportException::cancelled));
    return runInWorker(m_workers, kWorkerName, [platform = m_platform, fault = m_fault, destination, bytes] {
        ExportFiles local(platform, fault);
        ExportStaged staged = local.stageNow(destination, bytes);
        auto [committed, failure] = local.commitNow({staged});
        if (committed == 1)
            staged.done = true;
        dropPart(staged);
        if (failure)
            throw *failure;
    });
}

void ExportFiles::dropPart(ExportStaged& staged)
{
    if (staged.done)
        return;
    staged.done = true;
    formats::deleteQuietly(staged.part);
    (void)removeSandboxTempOf(staged.part);
    forgetPart(staged.part);
}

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
    return folder + u'/' + recordOwner() + QStringLiteral(".parte.") + key + QStringLiteral(".json");
}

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
        case EDQUOT: return ExportException(ExportProblem::diskFull);
        default: return ExportException(ExportProblem::writeFailed);
        }
    } catch (...) {
    }
    return ExportException(ExportProblem::writeFailed);
}

model::Future<std::optional<QByteArray>> SessionImageBytes::bytesOf(const QString& assetId) const
{
    const auto item = m_session->state().current().find<model::MediaItem>(assetId);
    if (!item)
        return model::Future<std::optional<QByteArray>>::ready(std::nullopt);
    return m_session->mediaBytes(*item);
}

} // namespace pellavo::core
