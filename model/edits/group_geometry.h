// Where the objects inside groups are on the slide, and keeping a group's box
// around its children after they were edited.
//
// An object's frame is given in its parent's child space; a group maps its child
// extent onto its frame (SlideObject::childTransform). Chaining those maps from the
// innermost group outwards takes a point of an object's frame to the slide.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/affine.h"

#include <QHash>
#include <QString>

namespace pellavo::model {

class GroupObject;
class Presentation;

// The transform from the coordinates an object's frame is given in (its parent's
// child space) to slide coordinates: the child transforms of the enclosing groups,
// innermost first (a group without a frame counts as the zero frame). The identity
// for an object directly on a slide; only the containers found when the chain
// stops early (missing parent, 33 containers).
[[nodiscard]] Affine groupTransformOf(const Presentation& document, const QString& objectId);

// The group and the groups above it with child extents fitted to their children
// again (GroupObject::refitAncestors): at most 34 groups, by id. A group whose
// extent already fits is in the map unchanged (the same object); the walk stops at
// a group without frame or without a child that has a frame, and at the first
// parent that is not a group. The frames are moved so that nothing moves on the
// slide.
[[nodiscard]] QHash<QString, Ref<GroupObject>> refitGroupAncestors(const Presentation& document,
                                                                   const QString& groupId);

} // namespace pellavo::model
