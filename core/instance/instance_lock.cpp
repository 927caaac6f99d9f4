#include "core/instance/instance_lock.h"

#include "core/documents/app_data_dirs.h"
#include "core/documents/session_lock.h"
#include "formats/package/durable_io.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <map>
#include <memory>

namespace pellavo::core {

namespace instance_lock_file {

// Lock file -> its lock, kept (and so held) until the process ends.
std::map<QString, std::unique_ptr<SessionLock>>& heldLocks()
{
    static std::map<QString, std::unique_ptr<SessionLock>> held;
    return held;
}

} // namespace instance_lock_file

bool InstanceLock::acquire(const AppDataDirs& dirs)
{
    const QString path = dirs.lockFile();
    if (instance_lock_file::heldLocks().count(path) > 0)
        return true;
    if (!QDir().mkpath(dirs.dataDir))
        throw formats::FileSystemError(QStringLiteral("a pasta não foi criada"), dirs.dataDir, errno);
    std::unique_ptr<SessionLock> lock;
    try {
        lock = SessionLock::acquire(path);
    } catch (const formats::FileSystemError& e) {
        // Another process holds it: the answer, not an error.
        if (e.code().value() == EWOULDBLOCK)
            return false;
        throw;
    }
    instance_lock_file::heldLocks().emplace(path, std::move(lock));
    return true;
}

bool InstanceLock::held(const AppDataDirs& dirs)
{
    return instance_lock_file::heldLocks().count(dirs.lockFile()) > 0;
}

} // namespace pellavo::core
