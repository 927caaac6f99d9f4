#include "core/instance/instance_lock.h"

#include "core/documents/app_data_dirs.h"
#include "formats/package/durable_io.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace pellavo::core {

namespace instance_lock_file {

// Lock file -> its descriptor, kept open (and so locked) until the process ends.
QHash<QString, int>& heldLocks()
{
    static QHash<QString, int> held;
    return held;
}

} // namespace instance_lock_file

bool InstanceLock::acquire(const AppDataDirs& dirs)
{
    const QString path = dirs.lockFile();
    if (instance_lock_file::heldLocks().contains(path))
        return true;
    if (!QDir().mkpath(dirs.dataDir))
        throw formats::FileSystemError(QStringLiteral("a pasta não foi criada"), dirs.dataDir, errno);
    const QByteArray native = QFile::encodeName(path);
    int fd;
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
        ::close(fd);
        return false;
    }
    instance_lock_file::heldLocks().insert(path, fd);
    return true;
}

bool InstanceLock::held(const AppDataDirs& dirs)
{
    return instance_lock_file::heldLocks().contains(dirs.lockFile());
}

} // namespace pellavo::core
