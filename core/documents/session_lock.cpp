/*
 * Takes an exclusive flock on a file without waiting and ties it to an object that owns the
 * descriptor, so closing the descriptor ends the lock.
 */
#include "core/documents/session_lock.h"

#include "formats/package/durable_io.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace pellavo::core {

std::unique_ptr<SessionLock> SessionLock::acquire(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    // A signal can interrupt open; only then is it tried again.
    do
        fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw formats::FileSystemError(QStringLiteral("lock failed"), path, errno);
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw formats::FileSystemError(QStringLiteral("lock failed"), path, error);
    }
    return std::unique_ptr<SessionLock>(new SessionLock(fd));
}

std::unique_ptr<SessionLock> SessionLock::tryAcquire(const QString& path)
{
    // A file that cannot be opened and a lock held elsewhere both end as null here.
    try {
        return acquire(path);
    } catch (const std::system_error&) {
        return nullptr;
    }
}

SessionLock::~SessionLock()
{
    release();
}

void SessionLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Marks the lock as released, so the destructor does not close a descriptor number that
        // may by then belong to another file.
        m_fd = -1;
    }
}

} // namespace pellavo::core
