/*
 * Finds the two per-user folders through QStandardPaths and creates them, with their fixed
 * subfolders, one path level at a time.
 */
#include "core/documents/app_data_dirs.h"

#include "formats/package/durable_io.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>

namespace pellavo::core {

namespace {

QString withoutTrailingSlash(QString path)
{
    // Stops at one character, so the root "/" is not cut to nothing.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

void makePrivateFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    // The search starts at 1 to skip the leading slash. "/a/b" gives "/a" at end 2, then the whole
    // path at end -1, which is the last turn.
    for (qsizetype end = clean.indexOf(u'/', 1); ; end = clean.indexOf(u'/', end + 1)) {
        const QString sofar = end < 0 ? clean : clean.left(end);
        const QByteArray native = QFile::encodeName(sofar);
        struct stat st {};
        // EEXIST passes because another process may create the folder between the stat and the
        // mkdir.
        if (::stat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                throw formats::FileSystemError(QStringLiteral("não é uma pasta"), sofar, ENOTDIR);
        } else if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            throw formats::FileSystemError(QStringLiteral("a pasta não foi criada"), sofar, errno);
        }
        if (end < 0)
            break;
    }
}

AppDataDirs AppDataDirs::locate()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        throw std::runtime_error("the platform names no application data folder");
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        throw std::runtime_error("the platform names no application cache folder");
    return AppDataDirs{withoutTrailingSlash(data), withoutTrailingSlash(cache)};
}

void AppDataDirs::ensureAll() const
{
    // Parents come before their subfolders. The first failure throws and leaves the folders
    // already made in place.
    for (const QString& folder : {dataDir, cacheDir, inboxDir(), recoveryDir(), savesDir(), stageDir()})
        makePrivateFolder(folder);
}

QString base36Micros(int64_t micros)
{
    // A negative time becomes "0", since the unsigned cast would turn it into a huge number; 1295
    // gives "zz".
    return QString::number(qulonglong(micros < 0 ? 0 : micros), 36);
}

} // namespace pellavo::core
