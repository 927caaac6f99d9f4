/*
 * Implements what the kinds of slide object share: edits, comparison by facet, the transform from
 * child to parent space, and the listing of references. An edit that finds the held value
 * unchanged returns the object itself; otherwise it goes through the virtual rebased(), which
 * builds a new object of the same kind with its own fields kept. Comparison and references handle
 * the common base here and ask the kind for the rest through ownFacetEquals, mediaIds, text and
 * forEachOwnRef.
 */
#include "model/objects/slide_object.h"

#include "model/geometry/emu_rect.h"
#include "model/geometry/object_frame.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/base/enum_names.h"
#include "model/text/text_body.h"

#include <array>

namespace pellavo::model {

namespace {

// Indexed by the value of ObjectType, so the names must stay in the order of that enum.
constexpr std::array<const char*, 9> kTypeNames{"shape", "image",  "group",   "connector", "table",
                                                "chart", "media", "diagram", "preserved"};

} // namespace

QString objectTypeName(ObjectType type)
{
    return detail::enumName(kTypeNames, type);
}

QString toString(ObjectType type)
{
    return detail::enumText("ObjectType", kTypeNames, type);
}

ObjectType objectTypeOf(EntityKind kind)
{
    // Works only while the entity kinds of slide objects are consecutive and in ObjectType's
    // order: shapeObject gives 0, shape, and the kind two after it gives 2, group.
    return ObjectType(int(kind) - int(EntityKind::shapeObject));
}

EntityKind entityKindOf(ObjectType type)
{
    return EntityKind(int(EntityKind::shapeObject) + int(type));
}

Ref<SlideObject> SlideObject::withId(QString id) const
{
    if (id == this->id())
        if (auto self = selfRef())
            return self;
    return rebased(std::move(id), m_base);
}

Ref<SlideObject> SlideObject::withBase(ObjectBase base) const
{
    return rebased(id(), std::move(base));
}

Ref<SlideObject> SlideObject::withFrame(std::optional<EmuFrame> frame) const
{
    if (frame == m_base.frame)
        if (auto self = selfRef())
            return self;
    return rebased(id(), m_base.withFrame(std::move(frame)));
}

Ref<SlideObject> SlideObject::withObjectFrame(const ObjectFrame& frame) const
{
    // Rounding comes before the comparison in withFrame, so moving x from 100 to 100.3 with
    // nothing else changed returns the same object.
    return withFrame(frame.toEmu());
}

Ref<SlideObject> SlideObject::withAppearance(Ref<AppearanceProps> appearance) const
{
    // Null is replaced before the comparison, so clearing an appearance that is already the empty
    // one changes nothing.
    if (!appearance)
        appearance = AppearanceProps::empty();
    if (appearance == m_base.appearance)
        if (auto self = selfRef())
            return self;
    return rebased(id(), m_base.copyWith({.appearance = std::move(appearance)}));
}

Affine SlideObject::childTransform(const EmuFrame& frame) const
{
    EmuRect extent = EmuRect::of(frame);
    if (kind() == EntityKind::groupObject)
        extent = static_cast<const GroupObject&>(*this).childExtent();
    else if (kind() == EntityKind::diagramObject)
        extent = static_cast<const DiagramObject&>(*this).childExtent();
    // A side of zero length is left unscaled to avoid dividing by zero. With a child extent at
    // (10, 20) sized 400 by 100 and a frame sized 200 by 100, sx is 0.5 and sy is 1: child point
    // (210, 70) moves to (200, 50), then scales to (100, 50), the middle of the frame, before the
    // frame's placement applies.
    const double sx = extent.width == 0 ? 1.0 : double(frame.width()) / double(extent.width);
    const double sy = extent.height == 0 ? 1.0 : double(frame.height()) / double(extent.height);
    return Affine::fromFrame(frame.toFrame())
        .multiply(Affine::scale(sx, sy))
        .multiply(Affine::translation(-double(extent.x), -double(extent.y)));
}

bool SlideObject::facetEquals(Facet facet, const Entity& other) const
{
    // Must come first: the cast below and the one in SlideObjectOf::ownFacetEquals are valid only
    // between objects of one kind.
    if (other.kind() != kind())
        return false;
    const auto& o = static_cast<const SlideObject&>(other);
    const ObjectBase& a = m_base;
    const ObjectBase& b = o.m_base;
    switch (facet) {
    case Facet::geometry:
        return a.frame == b.frame && ownFacetEquals(facet, o);
    case Facet::shape:
    case Facet::text:
    case Facet::children:
    case Facet::content:
        return ownFacetEquals(facet, o);
    case Facet::appearance:
        return refEquals(a.appearance, b.appearance);
    case Facet::naming:
        return a.name == b.name && a.altText == b.altText && a.decorative == b.decorative;
    case Facet::links:
        return a.parentId == b.parentId && a.placeholder == b.placeholder && a.styleId == b.styleId;
    case Facet::behavior:
        // Without a match key the id pairs the object, so two objects with different
        // ids can still agree here.
        return a.locked == b.locked && a.hidden == b.hidden && a.action == b.action
            && a.matchKey.value_or(id()) == b.matchKey.value_or(o.id());
    case Facet::extras:
        return a.extras == b.extras; // no kind keeps extras of its own
    case Facet::animation:
    case Facet::transition:
    case Facet::existence:
        return true;
    }
    return true;
}

void SlideObject::forEachRef(const RefVisitor& visit) const
{
    visit(m_base.parentId, RefKind::parent);
    if (m_base.styleId)
        visit(*m_base.styleId, RefKind::style);
    if (m_base.appearance)
        for (const QString& media : m_base.appearance->mediaIds())
            visit(media, RefKind::media);
    for (const QString& media : mediaIds())
        visit(media, RefKind::media);
    // A table has no text() and reports its cell styles through forEachOwnRef instead. Ids are not
    // made unique, so a visitor may meet one several times.
    if (const auto body = text())
        for (const QString& style : body->paragraphStyleIds())
            visit(style, RefKind::style);
    forEachOwnRef(visit);
}

QString SlideObject::toString() const
{
    QString text = objectTypeName(type()) + u'(' + id();
    if (!m_base.name.isEmpty())
        text += QStringLiteral(" \"") + m_base.name + u'"';
    return text + u')';
}

} // namespace pellavo::model
