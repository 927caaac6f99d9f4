// The content resolver of each object type: what turns a table's model or a chart's
// model into its settled content. Object resolution calls the resolver of the
// object's type, when it has one, and keeps the result as the resolved content.
#pragma once

#include "model/objects/slide_object.h"
#include "model/resolve/resolved_object.h"

namespace pellavo::model {

class ObjectResolution;

using ContentResolver = ResolvedContent (*)(const ObjectResolution& context, const SlideObject& object);

// The content resolver of a type; null for the types without settled content.
[[nodiscard]] ContentResolver contentResolverOf(ObjectType type);

} // namespace pellavo::model
