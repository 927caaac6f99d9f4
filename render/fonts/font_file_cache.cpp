#include "render/fonts/font_file_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace pellavo::render {

FontFileCache::FontFileCache(QString folder) : m_folder(std::move(folder)) {}

FontFileCache& FontFileCache::shared()
{
    // No cache location (no home folder): an empty folder, so faces load from memory.
    static FontFileCache cache([] {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        return base.isEmpty() ? QString() : base + QStringLiteral("/pellavo/faces");
    }());
    return cache;
}

QString FontFileCache::place(const QByteArray& bytes) const
{
    if (m_folder.isEmpty() || bytes.isEmpty())
        return {};
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())
        + QStringLiteral(".ttf");
    const QString path = m_folder + u'/' + name;
    const QFileInfo existing(path);
    // A file under its digest's name was renamed into place whole; its size tells
    // it apart from anything else put there by hand.
    if (existing.isFile() && existing.size() == bytes.size())
        return path;
    if (!QDir().mkpath(m_folder))
        return {};
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return path;
}

} // namespace pellavo::render
