/*
 * Collects embedded parts in the order they are added and gives out object names whose folder is
 * neither reserved nor added; the counter advances with every name tried.
 */
#include "formats/odp/odp_embedded.h"

namespace pellavo::formats {

QString OdpCollectedParts::newObjectName()
{
    for (;;) {
        const QString candidate = QStringLiteral("Object ") + QString::number(m_next++);
        const QString folder = candidate + u'/';
        if (!m_reserved.count(folder) && !m_paths.count(folder))
            return candidate;
    }
}

void OdpCollectedParts::add(const QString& path, const QString& mediaType, std::optional<QByteArray> bytes)
{
    m_paths.insert(path);
    m_entries.push_back({path, mediaType, std::move(bytes)});
}

} // namespace pellavo::formats
