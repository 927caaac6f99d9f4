// Where an object's frame coordinates land on the slide.
#pragma once

#include "model/geometry/affine.h"

#include <QString>

namespace pellavo::model {

class Presentation;

// The transform from the coordinates an object's frame is given in (its parent's
// child space) to slide coordinates: the child transforms of its enclosing groups,
// innermost applied first (a group without frame counts as at the zero frame). The
// identity for an object directly on a slide, layout or master, or for an id naming
// no object; a broken parent chain gives the transform of the groups found. Costs one
// lookup per enclosing group; never throws.
[[nodiscard]] Affine groupTransformOf(const Presentation& document, const QString& objectId);

} // namespace pellavo::model
