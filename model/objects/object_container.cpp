#include "model/objects/object_container.h"

namespace pellavo::model {

const ObjectContainer* ObjectContainer::of(const Entity& entity)
{
    // The kind test keeps the cast off the common path of non-containers.
    if (!isContainerKind(entity.kind()))
        return nullptr;
    return dynamic_cast<const ObjectContainer*>(&entity);
}

} // namespace pellavo::model
