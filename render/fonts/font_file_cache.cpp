#include "render/fonts/font_file_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <libdeflate.h>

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
    // Size and two independent checksums name the content (a cryptographic digest of
    // the 18 MB of built-in faces would cost a third of a second at every start).
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const size_t length = size_t(bytes.size());
    const QString name = QStringLiteral("%1-%2-%3.ttf")
                             .arg(bytes.size())
                             .arg(libdeflate_crc32(0, data, length), 8, 16, QLatin1Char('0'))
                             .arg(libdeflate_adler32(1, data, length), 8, 16, QLatin1Char('0'));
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
