#include "formats/package/durable_io.h"

#include "formats/package/save_journal.h"
#include "model/base/worker_pool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <unistd.h>

namespace pellavo::formats {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

std::string describe(const QString& message, const QString& path)
{
    std::string out = message.toStdString();
    if (!path.isEmpty())
        out += ", path = '" + path.toStdString() + '\'';
    return out;
}

int openRetrying(const QByteArray& path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Full sync where the platform has it (it also empties the drive's cache),
// fsync where it does not or where the file system refuses it.
int syncDescriptor(int fd)
{
#ifdef F_FULLFSYNC
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
#endif
    return ::fsync(fd);
}

// The same for a file whose size and blocks did not change since its last
// sync: its data alone.
int syncDescriptorData(int fd)
{
#ifdef F_FULLFSYNC
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
#endif
    return ::fdatasync(fd);
}

} // namespace

FileSystemError::FileSystemError(const QString& message, const QString& path, int osError)
    : std::system_error(osError, std::generic_category(), describe(message, path)),
      m_message(message), m_path(path)
{
}

void durableFlush(const QString& path)
{
    const QByteArray name = native(path);
    int fd = openRetrying(name, O_WRONLY);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = openRetrying(name, O_RDONLY); // a read-only file still syncs
    if (fd < 0)
        throw FileSystemError(QStringLiteral("não abriu para descarregar"), path, errno);
    const int result = syncDescriptor(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0)
        throw FileSystemError(QStringLiteral("o descarregar falhou"), path, error);
}

void startWriteback(int fd, int64_t from, int64_t to) noexcept
{
#ifdef __linux__
    if (to > from)
        (void)::sync_file_range(fd, off64_t(from), off64_t(to - from), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)from;
    (void)to;
#endif
}

void syncDirectory(const QString& path)
{
    const int fd = openRetrying(native(path), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

bool hardLink(const QString& from, const QString& to)
{
    return ::link(native(from).constData(), native(to).constData()) == 0;
}

void copyPermissions(const QString& from, const QString& to)
{
    struct stat st;
    if (::stat(native(from).constData(), &st) != 0)
        throw FileSystemError(QStringLiteral("as permissões não foram copiadas"), to, errno);
    if (::chmod(native(to).constData(), st.st_mode & 07777) != 0)
        throw FileSystemError(QStringLiteral("as permissões não foram copiadas"), to, errno);
}

namespace {

// Writes all of `bytes` at `fd`'s offset: 0, or the errno of the write that failed.
int writeWhole(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, p, size_t(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += done;
        left -= done;
    }
    return 0;
}

// Writes the staging file of an atomic replacement of `path` and answers its
// path; syncs it when `sync`, else only starts its writeback. With `keep`,
// the file stays open (read-write) and its descriptor goes there.
QString stageReplacement(const QString& path, const QByteArray& bytes, bool sync, int* keep = nullptr)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("a pasta não foi criada"), folder, EACCES);
    const QString staging = folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp");
    const QByteArray stagingName = native(staging);

    // A leftover staging file is never written through: whoever made it would
    // decide who may read the content (and a link in its place would take the
    // bytes elsewhere). The file is made anew with the destination's mode.
    struct stat destination;
    const bool replacing = ::stat(native(path).constData(), &destination) == 0 && S_ISREG(destination.st_mode);
    (void)::unlink(stagingName.constData());
    const int fd = openRetrying(stagingName, (keep ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        throw FileSystemError(QStringLiteral("não abriu para escrever"), staging, errno);
    // Creation applied the process's mask; an existing file keeps its own bits.
    if (replacing && ::fchmod(fd, destination.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(fd);
        (void)::unlink(stagingName.constData());
        throw FileSystemError(QStringLiteral("não abriu para escrever"), staging, error);
    }
    int error = writeWhole(fd, bytes);
    // Without the sync a crash after the rename can leave an empty file
    // under the final name.
    if (error == 0 && sync && syncDescriptor(fd) != 0)
        error = errno;
    if (error == 0 && !sync)
        startWriteback(fd, 0, bytes.size());
    if (keep && error == 0) {
        *keep = fd;
        return staging;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        // A disk that filled up would otherwise keep a part of it until the
        // next write of the same file.
        (void)::unlink(stagingName.constData());
        throw FileSystemError(QStringLiteral("não foi escrito"), staging, error);
    }
    return staging;
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QString staging = stageReplacement(path, bytes, true);
    try {
        replaceWithStaging(staging, path);
    } catch (...) {
        deleteQuietly(staging);
        throw;
    }
}

void writeFileUnsynced(const QString& path, const QByteArray& bytes)
{
    const QString staging = stageReplacement(path, bytes, false);
    if (::rename(native(staging).constData(), native(path).constData()) != 0) {
        const int error = errno;
        deleteQuietly(staging);
        throw FileSystemError(QStringLiteral("não foi renomeado"), path, error);
    }
}

int writeFileUnsyncedKeepingOpen(const QString& path, const QByteArray& bytes)
{
    int fd = -1;
    const QString staging = stageReplacement(path, bytes, false, &fd);
    if (::rename(native(staging).constData(), native(path).constData()) != 0) {
        const int error = errno;
        ::close(fd);
        deleteQuietly(staging);
        throw FileSystemError(QStringLiteral("não foi renomeado"), path, error);
    }
    return fd;
}

int makeSpareFile(const QString& folder, const QString& prefix, QString* path, int flags, mode_t mode)
{
    const QByteArray folderName = native(folder);
    if (::mkdir(folderName.constData(), 0700) != 0 && errno != EEXIST)
        return -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name = folder + u'/' + prefix + u'.'
            + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
            + QStringLiteral(".spare");
        const int fd = openRetrying(native(name), flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
            *path = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

namespace {

// Whether `folder` carries the extended attribute `name`, or might (it cannot tell).
bool mayCarry(const QByteArray& folder, const char* name)
{
#ifdef __linux__
    if (::getxattr(folder.constData(), name, nullptr, 0) >= 0)
        return true;
    return errno != ENODATA && errno != ENOTSUP;
#else
    (void)folder;
    (void)name;
    return true;
#endif
}

} // namespace

bool spareStandsInFor(const QString& spareFolder, const QString& folder)
{
    const QByteArray from = native(spareFolder);
    const QByteArray to = native(folder);
    struct stat a;
    struct stat b;
    if (::stat(from.constData(), &a) != 0 || ::stat(to.constData(), &b) != 0 || a.st_dev != b.st_dev
        || (b.st_mode & S_ISGID) != 0)
        return false;
    return !mayCarry(to, "system.posix_acl_default") && !mayCarry(to, "security.selinux")
        && !mayCarry(from, "security.selinux");
}

bool placeSpare(int fd, const QString& spare, const QString& path, const QByteArray& bytes)
{
    struct stat destination;
    if (::stat(native(path).constData(), &destination) == 0 && S_ISREG(destination.st_mode)
        && ::fchmod(fd, destination.st_mode & 07777) != 0)
        return false;
    if (writeWhole(fd, bytes) != 0)
        return false;
    startWriteback(fd, 0, bytes.size());
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return ::rename(native(spare).constData(), native(path).constData()) == 0;
}

void syncOpenFile(int fd, const QString& path)
{
    if (syncDescriptor(fd) != 0)
        throw FileSystemError(QStringLiteral("o descarregar falhou"), path, errno);
}

void overwriteDurably(int fd, int64_t offset, const QByteArray& bytes, const QString& path)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::pwrite(fd, p, size_t(left), off_t(offset));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            throw FileSystemError(QStringLiteral("não foi escrito"), path, errno);
        }
        p += done;
        left -= done;
        offset += done;
    }
    if (syncDescriptorData(fd) != 0)
        throw FileSystemError(QStringLiteral("não foi escrito"), path, errno);
}

QString writeStagingFile(const QString& path, const QByteArray& bytes)
{
    return stageReplacement(path, bytes, false);
}

void replaceWithStaging(const QString& staging, const QString& path)
{
    if (::rename(native(staging).constData(), native(path).constData()) != 0)
        throw FileSystemError(QStringLiteral("não foi renomeado"), path, errno);
    syncDirectory(QFileInfo(path).absolutePath());
}

// How long a save's helpers wait for the next save before they end.
constexpr int kHelpersIdleMs = 30000;

model::WorkerPool& saveHelpers()
{
    // A forked child (a test's) has none of the threads its parent's pool
    // counts as idle and would wait on them for ever: it makes a pool of its
    // own, the parent's left as it is.
    static std::mutex mutex;
    static pid_t owner = 0;
    static model::WorkerPool* pool = nullptr;
    const std::lock_guard lock(mutex);
    if (owner != ::getpid()) {
        pool = new model::WorkerPool(QStringLiteral("pellavo.flush"), model::WorkerPool::kThreadPerJob,
                                     kHelpersIdleMs);
        owner = ::getpid();
    }
    return *pool;
}

void closeLater(int fd) noexcept
{
    if (fd < 0)
        return;
    try {
        if (saveHelpers().start([fd] { ::close(fd); }))
            return;
    } catch (...) {
        // No helper to be had: closed here.
    }
    ::close(fd);
}

bool pathExists(const QString& path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

void deleteQuietly(const QString& path)
{
    (void)::unlink(native(path).constData());
}

void discardTemp(const QString& path, SaveJournal* journal)
{
    deleteQuietly(path);
    if (!pathExists(path) && journal)
        journal->setCopy(std::nullopt);
}

bool deleteDirectoryQuietly(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return true;
    return dir.removeRecursively();
}

} // namespace pellavo::formats
