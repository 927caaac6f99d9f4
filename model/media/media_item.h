// Media items: pictures, audio, video and fonts a document embeds.
//
// A media item is an entity of its own, referred to by id from fills, pictures,
// media objects and backgrounds. It describes the bytes (kind, type, size, digest,
// pixel size, display name) and says where they are (MediaSource); the bytes live
// outside the model, in the document's package or in the open document's media
// cache. Items with equal digests hold the same bytes; an empty digest says
// nothing (pictures opened from a package are described from their headers,
// and a digest would need every byte).
#pragma once

#include "model/entity/entity.h"
#include "model/entity/extras.h"
#include "model/media/media_format.h"
#include "model/media/media_source.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::model {

struct MediaEntryProbe;

class MediaItem final : public Entity {
public:
    MediaItem(QString id, MediaKind mediaKind, QString mimeType, int64_t byteSize, QString digest,
              MediaSource source, std::optional<int> pixelWidth = std::nullopt,
              std::optional<int> pixelHeight = std::nullopt, std::optional<QString> name = std::nullopt);

    [[nodiscard]] static bool matches(EntityKind kind) { return kind == EntityKind::mediaItem; }

    // The item of a package entry: kind and MIME type from the recognised format,
    // size and digest from the probe, a package source at the entry path, no pixel
    // size, and as name the entry's file name made safe (safeFileName: last
    // segment, no controls or bidi marks, never "." or ".."); no name when nothing
    // of it is left.
    [[nodiscard]] static Ref<MediaItem> fromProbe(const MediaEntryProbe& probe, QString id);

    // The field called "kind" in the file formats; kind() is the entity kind.
    [[nodiscard]] MediaKind mediaKind() const { return m_mediaKind; }
    [[nodiscard]] const QString& mimeType() const { return m_mimeType; } // may be empty
    [[nodiscard]] int64_t byteSize() const { return m_byteSize; }
    // sha256Hex of the bytes; empty when not computed.
    [[nodiscard]] const QString& digest() const { return m_digest; }
    [[nodiscard]] const MediaSource& source() const { return m_source; }
    [[nodiscard]] std::optional<int> pixelWidth() const { return m_pixelWidth; }
    [[nodiscard]] std::optional<int> pixelHeight() const { return m_pixelHeight; }
    [[nodiscard]] const std::optional<QString>& name() const { return m_name; }
    // Always the empty Extras.
    [[nodiscard]] const Extras& extras() const { return Extras::none(); }

    [[nodiscard]] EntityKind kind() const override { return EntityKind::mediaItem; }
    // Every field but id and extras forms the content facet; extras is always
    // empty; the other facets are absent.
    [[nodiscard]] bool facetEquals(Facet facet, const Entity& other) const override;
    // A media item refers to nothing.
    void forEachRef(const RefVisitor& visit) const override;
    // "MediaItem(i_abc, image, 2048 bytes)"
    [[nodiscard]] QString toString() const override;

private:
    MediaKind m_mediaKind;
    QString m_mimeType;
    int64_t m_byteSize;
    QString m_digest;
    MediaSource m_source;
    std::optional<int> m_pixelWidth;
    std::optional<int> m_pixelHeight;
    std::optional<QString> m_name;
};

} // namespace pellavo::model
