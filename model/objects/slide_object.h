// Slide objects: everything that stands on a slide, a layout or a master.
//
// There are nine kinds (shape, picture, group, connector, table, chart, audio or
// video, diagram, and an object kept only to be written back). Each is an immutable
// Entity holding the shared ObjectBase and the kind's own fields; an edit stores a
// new object under the same id. Objects compare facet by facet: SlideObject builds
// the facets from the base and asks the kind for its own part of each.
//
// The with... operations come twice: on SlideObject they return Ref<SlideObject>,
// and every kind hides them with versions returning its own type, so
// shape->withFrame(f) is a Ref<ShapeObject>. When nothing changes they hand back the
// very object (for objects held by a Ref; a stack copy always gets a new one).
#pragma once

#include "model/base/ref.h"
#include "model/entity/entity.h"
#include "model/geometry/affine.h"
#include "model/objects/object_base.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace pellavo::model {

struct ObjectFrame;
struct TextBody;

// The kind of a slide object. Order fixed (it is the order of the object kinds
// among the entity kinds).
enum class ObjectType : uint8_t { shape, image, group, connector, table, chart, media, diagram, preserved };

[[nodiscard]] QString objectTypeName(ObjectType type); // "shape"
[[nodiscard]] QString toString(ObjectType type);       // "ObjectType.shape"
// The object type of a slide-object entity kind; the kind must be one.
[[nodiscard]] ObjectType objectTypeOf(EntityKind kind);
[[nodiscard]] EntityKind entityKindOf(ObjectType type);

class SlideObject : public Entity, public std::enable_shared_from_this<SlideObject> {
public:
    [[nodiscard]] static bool matches(EntityKind kind) { return isSlideObjectKind(kind); }

    [[nodiscard]] const ObjectBase& base() const { return m_base; }
    [[nodiscard]] ObjectType type() const { return objectTypeOf(kind()); }
    [[nodiscard]] ObjectType objectType() const { return type(); }

    // The object's text, for the kinds that have one (a shape's body); else null.
    [[nodiscard]] virtual Ref<TextBody> text() const { return nullptr; }
    // The media items the kind's own fields name, in the kind's order (the
    // appearance's media are not among them). Duplicates kept.
    [[nodiscard]] virtual QStringList mediaIds() const { return {}; }

    [[nodiscard]] Ref<SlideObject> withId(QString id) const;
    [[nodiscard]] Ref<SlideObject> withBase(ObjectBase base) const; // always a new object
    [[nodiscard]] Ref<SlideObject> withFrame(std::optional<EmuFrame> frame) const;
    // Rounded to whole EMU (ObjectFrame::toEmu: negative sizes become 0); throws
    // EmuConversionError for a coordinate that is not finite or out of range.
    [[nodiscard]] Ref<SlideObject> withObjectFrame(const ObjectFrame& frame) const;
    [[nodiscard]] Ref<SlideObject> withAppearance(Ref<AppearanceProps> appearance) const;

    // From the child space of a group or diagram to the parent's space: the child
    // extent moved to the origin, scaled onto the frame (1 where the extent has no
    // size), then the frame's own placement. For other kinds the extent is the frame's
    // own rectangle. A missing frame counts as the zero frame.
    [[nodiscard]] Affine childTransform() const { return childTransform(m_base.frameOrZero()); }
    // The same with the object placed at frame instead of its own.
    [[nodiscard]] Affine childTransform(const EmuFrame& frame) const;

    // Per facet: geometry (frame, the kind's geometry), shape, text, children and
    // content (the kind's), appearance, naming (name, altText, decorative), links
    // (parentId, placeholder, styleId), behavior (locked, hidden, action, the match
    // key or else the id), extras (the base's). Animation and transition: none.
    [[nodiscard]] bool facetEquals(Facet facet, const Entity& other) const final;

    // Parent (parent), style id (style), the appearance's media then the kind's media
    // (media), the paragraph styles of its text (style), then the kind's own
    // references (children, connector ends, table cell styles).
    void forEachRef(const RefVisitor& visit) const final;

    // "image(o_1)", "shape(o_2 \"Title 1\")"
    [[nodiscard]] QString toString() const override;

protected:
    SlideObject(QString id, ObjectBase base) : Entity(std::move(id)), m_base(std::move(base)) {}
    SlideObject(const SlideObject&) = default;

    // The same kind with every own field kept, under that id and base.
    [[nodiscard]] virtual Ref<SlideObject> rebased(QString id, ObjectBase base) const = 0;
    // Whether other (of the same kind) agrees on the kind's own value of the facet.
    [[nodiscard]] virtual bool ownFacetEquals(Facet facet, const SlideObject& other) const = 0;
    // The kind's references after the common ones.
    virtual void forEachOwnRef(const RefVisitor&) const {}

    // This object when it is held by a Ref; else null.
    [[nodiscard]] Ref<SlideObject> selfRef() const { return weak_from_this().lock(); }

private:
    ObjectBase m_base;
};

using SlideObjectRef = Ref<SlideObject>;

// The common frame of the nine kinds: typed versions of the with... operations.
template <class Derived, EntityKind K>
class SlideObjectOf : public SlideObject {
public:
    static constexpr EntityKind kKind = K;
    [[nodiscard]] static bool matches(EntityKind kind) { return kind == K; }
    [[nodiscard]] EntityKind kind() const final { return K; }

    [[nodiscard]] Ref<Derived> withId(QString id) const { return cast(SlideObject::withId(std::move(id))); }
    [[nodiscard]] Ref<Derived> withBase(ObjectBase base) const { return cast(SlideObject::withBase(std::move(base))); }
    [[nodiscard]] Ref<Derived> withFrame(std::optional<EmuFrame> frame) const
    {
        return cast(SlideObject::withFrame(std::move(frame)));
    }
    [[nodiscard]] Ref<Derived> withObjectFrame(const ObjectFrame& frame) const
    {
        return cast(SlideObject::withObjectFrame(frame));
    }
    [[nodiscard]] Ref<Derived> withAppearance(Ref<AppearanceProps> appearance) const
    {
        return cast(SlideObject::withAppearance(std::move(appearance)));
    }

protected:
    using SlideObject::SlideObject;

    [[nodiscard]] const Derived& derived() const { return static_cast<const Derived&>(*this); }
    [[nodiscard]] Ref<Derived> self() const { return cast(selfRef()); }
    [[nodiscard]] static Ref<Derived> cast(const Ref<SlideObject>& object)
    {
        return std::static_pointer_cast<const Derived>(object);
    }
    // A copy of this object with some own fields changed by edit(Derived&).
    template <class Edit>
    [[nodiscard]] Ref<Derived> modified(Edit&& edit) const
    {
        auto copy = std::make_shared<Derived>(derived(), id(), base());
        edit(*copy);
        return copy;
    }

    [[nodiscard]] Ref<SlideObject> rebased(QString id, ObjectBase base) const final
    {
        return makeRef<Derived>(derived(), std::move(id), std::move(base));
    }
    [[nodiscard]] bool ownFacetEquals(Facet facet, const SlideObject& other) const final
    {
        return derived().ownFacetEqualsOf(facet, static_cast<const Derived&>(other));
    }
};

} // namespace pellavo::model
