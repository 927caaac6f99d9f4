// Entities that hold an ordered list of slide-object ids: slides, layouts, masters,
// groups and diagrams.
//
// The list is the z-order (first = backmost); each listed object names the container
// back in its parentId. A container is an Entity as well; this interface is what
// code walking the object tree needs without knowing which kind of container it has.
#pragma once

#include "model/entity/entity.h"

#include <QStringList>

namespace pellavo::model {

class ObjectContainer {
public:
    virtual ~ObjectContainer() = default;

    // The ordered child ids. Shares the list; no copy.
    [[nodiscard]] virtual const QStringList& children() const = 0;

    // The same kind of entity, same id, with that child list and everything else kept.
    // Kinds offer a typed withChildren of their own that hides this one.
    [[nodiscard]] EntityRef withChildren(QStringList children) const
    {
        return entityWithChildren(std::move(children));
    }

    // The container side of an entity, or null when the entity holds no objects.
    [[nodiscard]] static const ObjectContainer* of(const Entity& entity);
    [[nodiscard]] static const ObjectContainer* of(const EntityRef& entity)
    {
        return entity ? of(*entity) : nullptr;
    }

protected:
    ObjectContainer() = default;
    ObjectContainer(const ObjectContainer&) = default;
    ObjectContainer& operator=(const ObjectContainer&) = default;

    [[nodiscard]] virtual EntityRef entityWithChildren(QStringList children) const = 0;
};

} // namespace pellavo::model
