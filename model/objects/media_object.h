// An audio or video clip on a slide.
#pragma once

#include "model/objects/slide_object.h"

namespace pellavo::model {

// When a clip starts. Order fixed.
enum class MediaStart : uint8_t { onEnter, onClick };

[[nodiscard]] QString mediaStartName(MediaStart start); // "onClick"
[[nodiscard]] QString toString(MediaStart start);       // "MediaStart.onClick"

class MediaObject final : public SlideObjectOf<MediaObject, EntityKind::mediaObject> {
public:
    // posterId: the media item of the poster picture; volume: 0..1, 1 is full volume.
    MediaObject(QString id, ObjectBase base, QString mediaId, std::optional<QString> posterId = std::nullopt,
                MediaStart start = MediaStart::onClick, bool loop = false, double volume = 1.0);
    MediaObject(const MediaObject& other, QString id, ObjectBase base);

    [[nodiscard]] const QString& mediaId() const { return m_mediaId; }
    [[nodiscard]] const std::optional<QString>& posterId() const { return m_posterId; }
    [[nodiscard]] MediaStart start() const { return m_start; }
    [[nodiscard]] bool loop() const { return m_loop; }
    [[nodiscard]] double volume() const { return m_volume; }

    // mediaId, then posterId when set.
    [[nodiscard]] QStringList mediaIds() const override;

private:
    friend class SlideObjectOf<MediaObject, EntityKind::mediaObject>;
    // content: every own field.
    [[nodiscard]] bool ownFacetEqualsOf(Facet facet, const MediaObject& other) const;

    QString m_mediaId;
    std::optional<QString> m_posterId;
    MediaStart m_start;
    bool m_loop;
    double m_volume;
};

} // namespace pellavo::model
