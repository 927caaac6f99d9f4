/*
 * Works out how nested groups place their contents, and refits groups around children that have
 * moved or changed size. Refitting climbs from the given group through its parent groups, each
 * step using the frames found by the step below. The document is only read; the groups come back
 * in a map by id for the caller to apply.
 */
#include "model/edits/group_geometry.h"

#include "model/document/presentation.h"
#include "model/geometry/angles.h"
#include "model/geometry/frame_math.h"
#include "model/geometry/object_frame.h"
#include "model/objects/group_object.h"

#include <cmath>

namespace pellavo::model {

namespace {

// The given group and up to 33 above it.
constexpr int kMaxRefitGroups = 34;

} // namespace

Affine groupTransformOf(const Presentation& document, const QString& objectId)
{
    Affine transform = Affine::identity;
    // Each group's transform is put in front of the product so far, so the result depends on the
    // order of the chain. An empty chain gives the identity.
    for (const Ref<SlideObject>& group : document.groupChainOf(objectId))
        transform = group->childTransform(group->base().frameOrZero()).multiply(transform);
    return transform;
}

QHash<QString, Ref<GroupObject>> refitGroupAncestors(const Presentation& document, const QString& groupId)
{
    QHash<QString, Ref<GroupObject>> result;
    QString id = groupId;
    for (int handled = 0; handled < kMaxRefitGroups; ++handled) {
        Ref<GroupObject> group = result.value(id);
        if (!group)
            group = document.find<GroupObject>(id);
        if (!group)
            break;

        std::optional<Box> bounds;
        for (const QString& childId : group->children()) {
            // Groups refitted in an earlier round come first, so that a parent is measured around
            // the new frame of its child group and not the one in the document.
            Ref<SlideObject> child = result.value(childId);
            if (!child)
                child = document.find<SlideObject>(childId);
            if (!child || !child->base().frame)
                continue;
            const Box box = child->base().frame->toFrame().bounds();
            bounds = bounds ? bounds->unionWith(box) : box;
        }
        const auto& frame = group->base().frame;
        // Without a frame or a measurable child the climb ends; groups already handled stay in the
        // result.
        if (!frame || !bounds)
            break;

        // Rounded outwards so that no child is cut. With x 10.4 and width 20.3 the edges are 10.4
        // and 30.7, giving left 10, right 31 and width 21.
        const int64_t left = int64_t(std::floor(bounds->x));
        const int64_t top = int64_t(std::floor(bounds->y));
        const int64_t right = int64_t(std::ceil(bounds->x + bounds->width));
        const int64_t bottom = int64_t(std::ceil(bounds->y + bounds->height));
        const EmuRect extent{left, top, right - left, bottom - top};
        if (!(extent == group->childExtent())) {
            // The new extent goes through the old child transform, so the group's scale is kept
            // and its children stay where they were. Frame and extent must change together for
            // this.
            const ObjectFrame mapped = FrameMath::transform(
                ObjectFrame{double(extent.x), double(extent.y), double(extent.width), double(extent.height)},
                group->childTransform(*frame));
            const EmuFrame newFrame(int64_t(std::round(mapped.x)), int64_t(std::round(mapped.y)),
                                    int64_t(std::round(mapped.width)), int64_t(std::round(mapped.height)),
                                    normalizeDegrees(frame->rotation()), frame->flipH(), frame->flipV());
            group = makeRef<GroupObject>(group->id(), group->base().withFrame(newFrame), group->children(), extent);
        }
        // Groups that already fitted are entered too, so being in the map does not mean having
        // changed.
        result.insert(id, group);

        const auto parent = document.find<GroupObject>(group->base().parentId);
        if (!parent)
            break;
        id = parent->id();
    }
    return result;
}

QHash<QString, Ref<GroupObject>> GroupObject::refitAncestors(const Presentation& document, const QString& groupId)
{
    return refitGroupAncestors(document, groupId);
}

} // namespace pellavo::model
