#include "render/fonts/font_file_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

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

namespace {

// Size and two independent checksums name the content (a cryptographic digest of
// the 18 MB of built-in faces would cost a third of a second at every start).
QString contentName(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const size_t length = size_t(bytes.size());
    return QStringLiteral("%1-%2-%3")
        .arg(bytes.size())
        .arg(libdeflate_crc32(0, data, length), 8, 16, QLatin1Char('0'))
        .arg(libdeflate_adler32(1, data, length), 8, 16, QLatin1Char('0'));
}

// Whether the file at `path` holds a whole standalone face: every table its
// directory lists lies within the file. A file cut short by hand fails.
bool wholeFace(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const QByteArray head = file.read(12);
    if (head.size() != 12)
        return false;
    const int tables = qFromBigEndian<quint16>(head.constData() + 4);
    const QByteArray directory = file.read(16 * qint64(tables));
    if (tables == 0 || directory.size() != 16 * tables)
        return false;
    for (int i = 0; i < tables; ++i) {
        const qint64 offset = qFromBigEndian<quint32>(directory.constData() + 16 * i + 8);
        const qint64 length = qFromBigEndian<quint32>(directory.constData() + 16 * i + 12);
        if (offset + length > size)
            return false;
    }
    return true;
}

} // namespace

QString FontFileCache::write(const QString& path, const QByteArray& bytes) const
{
    if (!QDir().mkpath(m_folder))
        return {};
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return path;
}

QString FontFileCache::placeMade(const QByteArray& source, const QString& recipe,
                                 const std::function<QByteArray()>& make) const
{
    if (m_folder.isEmpty() || source.isEmpty())
        return {};
    const QByteArray how = recipe.toUtf8();
    const QString path = m_folder + u'/' + contentName(source) + u'-'
        + QStringLiteral("%1").arg(libdeflate_crc32(0, how.constData(), size_t(how.size())), 8, 16, QLatin1Char('0'))
        + QStringLiteral(".ttf");
    if (wholeFace(path))
        return path;
    const QByteArray made = make();
    return made.isEmpty() ? QString() : write(path, made);
}

} // namespace pellavo::render
