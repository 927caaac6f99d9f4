#include "model/media/media_item.h"

#include "model/base/safe_file_name.h"
#include "model/base/text_form.h"
#include "model/media/media_entry_probe.h"

namespace pellavo::model {

MediaItem::MediaItem(QString id, MediaKind mediaKind, QString mimeType, int64_t byteSize, QString digest,
                     MediaSource source, std::optional<int> pixelWidth, std::optional<int> pixelHeight,
                     std::optional<QString> name)
    : Entity(std::move(id))
    , m_mediaKind(mediaKind)
    , m_mimeType(std::move(mimeType))
    , m_byteSize(byteSize)
    , m_digest(std::move(digest))
    , m_source(std::move(source))
    , m_pixelWidth(pixelWidth)
    , m_pixelHeight(pixelHeight)
    , m_name(std::move(name))
{
}

Ref<MediaItem> MediaItem::fromProbe(const MediaEntryProbe& probe, QString id)
{
    // Entry paths come from files we did not write: the name is shown and may be
    // offered as a file name, so it must not carry folders, controls or bidi tricks.
    QString name = safeFileName(probe.path);
    std::optional<QString> displayName;
    if (!name.isEmpty())
        displayName = std::move(name);
    return makeRef<MediaItem>(std::move(id), probe.format.kind, probe.format.mimeType, probe.byteSize, probe.digest,
                              MediaSource{MediaSourceKind::package, probe.path}, std::nullopt, std::nullopt,
                              std::move(displayName));
}

bool MediaItem::facetEquals(Facet facet, const Entity& other) const
{
    if (!other.is<MediaItem>())
        return false;
    if (facet != Facet::content)
        return true; // extras are always empty; nothing else is held
    const auto& o = static_cast<const MediaItem&>(other);
    return m_mediaKind == o.m_mediaKind && m_mimeType == o.m_mimeType && m_byteSize == o.m_byteSize
        && m_digest == o.m_digest && m_source == o.m_source && m_pixelWidth == o.m_pixelWidth
        && m_pixelHeight == o.m_pixelHeight && m_name == o.m_name;
}

void MediaItem::forEachRef(const RefVisitor&) const
{
}

QString MediaItem::toString() const
{
    return QStringLiteral("MediaItem(") + id() + QStringLiteral(", ") + mediaKindName(m_mediaKind)
        + QStringLiteral(", ") + intText(m_byteSize) + QStringLiteral(" bytes)");
}

} // namespace pellavo::model
