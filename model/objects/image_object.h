// A picture: a media item shown through a crop, optionally masked by a shape.
#pragma once

#include "model/objects/slide_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/image_crop.h"

namespace pellavo::model {

class ImageObject final : public SlideObjectOf<ImageObject, EntityKind::imageObject> {
public:
    // brightness and contrast lie in -1..1. svgMediaId names the vector version of
    // the picture, for which mediaId holds the raster fallback.
    ImageObject(QString id, ObjectBase base, QString mediaId, ImageCrop crop = ImageCrop::whole(),
                Ref<ShapeGeometry> geometry = nullptr, double brightness = 0.0, double contrast = 0.0,
                bool grayscale = false, std::optional<QString> svgMediaId = std::nullopt);
    ImageObject(const ImageObject& other, QString id, ObjectBase base);

    [[nodiscard]] const QString& mediaId() const { return m_mediaId; }
    [[nodiscard]] const ImageCrop& crop() const { return m_crop; }
    // The mask shape; null for the plain rectangle.
    [[nodiscard]] const Ref<ShapeGeometry>& geometry() const { return m_geometry; }
    [[nodiscard]] double brightness() const { return m_brightness; }
    [[nodiscard]] double contrast() const { return m_contrast; }
    [[nodiscard]] bool grayscale() const { return m_grayscale; }
    [[nodiscard]] const std::optional<QString>& svgMediaId() const { return m_svgMediaId; }

    // mediaId, then svgMediaId when set.
    [[nodiscard]] QStringList mediaIds() const override;

    struct Changes {
        std::optional<double> brightness = std::nullopt;
        std::optional<double> contrast = std::nullopt;
        std::optional<ImageCrop> crop = std::nullopt;
        std::optional<bool> grayscale = std::nullopt;
        std::optional<QString> mediaId = std::nullopt;
    };
    // A new picture with the given fields replaced. A different mediaId drops
    // svgMediaId (the vector version belongs to the raster picture it came with); the
    // same or no mediaId keeps it.
    [[nodiscard]] Ref<ImageObject> copyWith(const Changes& changes) const;

private:
    friend class SlideObjectOf<ImageObject, EntityKind::imageObject>;
    // shape: the mask; content: media, crop, adjustments and the vector version.
    [[nodiscard]] bool ownFacetEqualsOf(Facet facet, const ImageObject& other) const;

    QString m_mediaId;
    ImageCrop m_crop;
    Ref<ShapeGeometry> m_geometry;
    double m_brightness;
    double m_contrast;
    bool m_grayscale;
    std::optional<QString> m_svgMediaId;
};

} // namespace pellavo::model
