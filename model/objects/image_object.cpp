/*
 * Holds a picture's media ids, crop, mask and adjustments, and makes changed copies of it. The
 * copy constructor hands the fields to the main constructor, and copyWith then overwrites the
 * chosen ones on the copy. The facet comparison keeps the mask apart from the rest, so a new mask
 * alone leaves content equal.
 */
#include "model/objects/image_object.h"

namespace pellavo::model {

ImageObject::ImageObject(QString id, ObjectBase base, QString mediaId, ImageCrop crop, Ref<ShapeGeometry> geometry,
                         double brightness, double contrast, bool grayscale, std::optional<QString> svgMediaId)
    : SlideObjectOf(std::move(id), std::move(base))
    , m_mediaId(std::move(mediaId))
    , m_crop(crop)
    , m_geometry(std::move(geometry))
    , m_brightness(brightness)
    , m_contrast(contrast)
    , m_grayscale(grayscale)
    , m_svgMediaId(std::move(svgMediaId))
{
}

ImageObject::ImageObject(const ImageObject& o, QString id, ObjectBase base)
    : ImageObject(std::move(id), std::move(base), o.m_mediaId, o.m_crop, o.m_geometry, o.m_brightness, o.m_contrast,
                  o.m_grayscale, o.m_svgMediaId)
{
}

QStringList ImageObject::mediaIds() const
{
    QStringList ids{m_mediaId};
    if (m_svgMediaId)
        ids.append(*m_svgMediaId);
    return ids;
}

Ref<ImageObject> ImageObject::copyWith(const Changes& c) const
{
    // Values are stored as given, without clamping, so the caller keeps brightness and contrast
    // within -1..1. The mask cannot be changed here.
    return modified([&](ImageObject& o) {
        if (c.brightness)
            o.m_brightness = *c.brightness;
        if (c.contrast)
            o.m_contrast = *c.contrast;
        if (c.crop)
            o.m_crop = *c.crop;
        if (c.grayscale)
            o.m_grayscale = *c.grayscale;
        // Passing the current mediaId again must not lose the vector version, hence the comparison
        // and not just a presence test.
        if (c.mediaId && *c.mediaId != o.m_mediaId) {
            o.m_mediaId = *c.mediaId;
            o.m_svgMediaId.reset();
        }
    });
}

bool ImageObject::ownFacetEqualsOf(Facet facet, const ImageObject& other) const
{
    switch (facet) {
    case Facet::shape:
        return geometryEquals(m_geometry, other.m_geometry);
    case Facet::content:
        // The doubles compare exactly, so even a tiny adjustment counts as changed content.
        return m_mediaId == other.m_mediaId && m_crop == other.m_crop && m_brightness == other.m_brightness
            && m_contrast == other.m_contrast && m_grayscale == other.m_grayscale
            && m_svgMediaId == other.m_svgMediaId;
    default:
        return true;
    }
}

} // namespace pellavo::model
