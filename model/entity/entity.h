// Entities: everything a document stores, each under its id.
//
// A Presentation is a persistent map from id to Entity. Entities refer to each
// other by id only, never by pointer, so any one of them can be replaced by storing
// a new value under the same id while every other entity is shared between the two
// revisions. Entities are immutable; "editing" one means storing a new value.
//
// Entities compare facet by facet: two entities are equal when they are of the same
// concrete kind, have the same id and every one of the twelve value facets compares
// equal. Revision diffs report which facets differ. A facet value is never stored:
// each kind compares its own fields per facet in facetEquals.
#pragma once

#include "model/base/ref.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace pellavo::model {

// The aspects by which entities compare and differ. The first twelve are value
// facets, compared in this order; existence is used only by revision diffs.
enum class Facet : uint8_t {
    geometry,
    shape,
    appearance,
    text,
    naming,
    children,
    links,
    content,
    behavior,
    animation,
    transition,
    extras,
    existence,
};
inline constexpr int kValueFacetCount = 12;
[[nodiscard]] QString facetName(Facet facet);

// The kind of one reference from an entity to another (order fixed).
enum class RefKind : uint8_t {
    parent,
    child,
    slide,
    masterOfRoot,
    layoutOfMaster,
    layout,
    master,
    theme,
    style,
    media,
    object,
};
[[nodiscard]] QString refKindName(RefKind kind);

// Concrete entity kinds. The slide object kinds form one contiguous range.
enum class EntityKind : uint8_t {
    documentRoot,
    slide,
    mediaItem,
    layout,
    master,
    namedStyle,
    deckTheme,
    shapeObject,
    imageObject,
    groupObject,
    connectorObject,
    tableObject,
    chartObject,
    mediaObject,
    diagramObject,
    preservedObject,
};

[[nodiscard]] constexpr bool isSlideObjectKind(EntityKind k)
{
    return k >= EntityKind::shapeObject && k <= EntityKind::preservedObject;
}
// Entities that hold an ordered list of slide-object ids.
[[nodiscard]] constexpr bool isContainerKind(EntityKind k)
{
    return k == EntityKind::slide || k == EntityKind::layout || k == EntityKind::master
        || k == EntityKind::groupObject || k == EntityKind::diagramObject;
}
// The class name of a kind ("Slide", "ShapeObject", ...).
[[nodiscard]] QString entityKindName(EntityKind kind);

using RefVisitor = std::function<void(const QString& id, RefKind kind)>;

class Entity {
public:
    explicit Entity(QString id) : m_id(std::move(id)) {}
    virtual ~Entity() = default;
    Entity(const Entity&) = default;
    Entity& operator=(const Entity&) = delete;

    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] virtual EntityKind kind() const = 0;

    // Whether this entity and other (of the same concrete kind) agree on one value
    // facet. A facet the kind has nothing under compares equal.
    [[nodiscard]] virtual bool facetEquals(Facet facet, const Entity& other) const = 0;

    // Reports every reference to another entity, in the kind's fixed order.
    virtual void forEachRef(const RefVisitor& visit) const = 0;

    [[nodiscard]] virtual QString toString() const;

    // Same object, or same kind, same id and every value facet equal.
    [[nodiscard]] bool operator==(const Entity& other) const;
    // The concrete kind and the id only: entities differing in content hash alike.
    [[nodiscard]] size_t hash() const;

    template <class T>
    [[nodiscard]] bool is() const { return T::matches(kind()); }

    // Checked downcast; throws std::logic_error on a kind mismatch.
    template <class T>
    [[nodiscard]] const T& as() const
    {
        if (!T::matches(kind()))
            throw std::logic_error("entity kind mismatch");
        return static_cast<const T&>(*this);
    }

private:
    QString m_id;
};

using EntityRef = Ref<Entity>;

// Downcast of a shared entity; null when absent or of another kind.
template <class T>
[[nodiscard]] Ref<T> entityCast(const EntityRef& e)
{
    if (!e || !T::matches(e->kind()))
        return nullptr;
    return std::static_pointer_cast<const T>(e);
}

// Equality of two possibly absent entities (absent equals only absent).
[[nodiscard]] bool entityEquals(const EntityRef& a, const EntityRef& b);

} // namespace pellavo::model
