/*
 * Folds the child transforms of an object's enclosing groups into one transform.
 */
#include "model/objects/group_transform.h"

#include "model/document/presentation.h"
#include "model/objects/slide_object.h"

namespace pellavo::model {

Affine groupTransformOf(const Presentation& document, const QString& objectId)
{
    Affine transform = Affine::identity;
    // Each group multiplies from the left: groups A then B give B.multiply(A).
    for (const Ref<SlideObject>& group : document.groupChainOf(objectId))
        transform = group->childTransform(group->base().frameOrZero()).multiply(transform);
    return transform;
}

} // namespace pellavo::model
