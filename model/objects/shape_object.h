// A shape: a geometry and optionally a text body.
#pragma once

#include "model/objects/slide_object.h"
#include "model/shapes/shape_geometry.h"

namespace pellavo::model {

class ShapeObject final : public SlideObjectOf<ShapeObject, EntityKind::shapeObject> {
public:
    // geometry must not be null; text is null for a shape without text.
    ShapeObject(QString id, ObjectBase base, Ref<ShapeGeometry> geometry, Ref<TextBody> text = nullptr);
    // A copy of other under another id and base.
    ShapeObject(const ShapeObject& other, QString id, ObjectBase base);

    [[nodiscard]] const Ref<ShapeGeometry>& geometry() const { return m_geometry; }
    [[nodiscard]] Ref<TextBody> text() const override { return m_text; }

    // Same object when the value is the very one held.
    [[nodiscard]] Ref<ShapeObject> withText(Ref<TextBody> text) const;
    [[nodiscard]] Ref<ShapeObject> withGeometry(Ref<ShapeGeometry> geometry) const;

private:
    friend class SlideObjectOf<ShapeObject, EntityKind::shapeObject>;
    // shape: the geometry; text: the body.
    [[nodiscard]] bool ownFacetEqualsOf(Facet facet, const ShapeObject& other) const;

    Ref<ShapeGeometry> m_geometry;
    Ref<TextBody> m_text;
};

} // namespace pellavo::model
