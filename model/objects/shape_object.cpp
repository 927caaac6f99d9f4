/*
 * Holds a geometry and an optional text body by shared pointer; an edit builds a new shape that
 * shares whatever it does not replace, and facet comparison looks at the two values separately.
 */
#include "model/objects/shape_object.h"

#include "model/text/text_body.h"

namespace pellavo::model {

// Defined here because it needs the complete ShapeObject; whether the shape has a placeholder link
// is all that picks the default body.
const Ref<TextBody>& TextBody::defaultFor(const ShapeObject& shape)
{
    return defaultFor(shape.base().placeholder.has_value());
}

ShapeObject::ShapeObject(QString id, ObjectBase base, Ref<ShapeGeometry> geometry, Ref<TextBody> text)
    : SlideObjectOf(std::move(id), std::move(base)), m_geometry(std::move(geometry)), m_text(std::move(text))
{
}

ShapeObject::ShapeObject(const ShapeObject& other, QString id, ObjectBase base)
    : SlideObjectOf(std::move(id), std::move(base)), m_geometry(other.m_geometry), m_text(other.m_text)
{
}

Ref<ShapeObject> ShapeObject::withText(Ref<TextBody> text) const
{
    // Compares pointers, so an equal body built separately still gives a new shape; self() is null
    // for a shape no Ref holds, which then gets a copy.
    if (text == m_text)
        if (auto s = self())
            return s;
    return modified([&](ShapeObject& o) { o.m_text = std::move(text); });
}

Ref<ShapeObject> ShapeObject::withGeometry(Ref<ShapeGeometry> geometry) const
{
    if (geometry == m_geometry)
        if (auto s = self())
            return s;
    return modified([&](ShapeObject& o) { o.m_geometry = std::move(geometry); });
}

bool ShapeObject::ownFacetEqualsOf(Facet facet, const ShapeObject& other) const
{
    switch (facet) {
    case Facet::shape:
        return geometryEquals(m_geometry, other.m_geometry);
    case Facet::text:
        return refEquals(m_text, other.m_text);
    default:
        return true;
    }
}

} // namespace pellavo::model
