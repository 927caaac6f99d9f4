// The size limits of a diagram's item tree.
#pragma once

#include "model/diagram/diagram_item.h"

namespace pellavo::model {

struct DiagramLimits {
    // Returns, or throws ModelLimitException for the first limit broken, in this
    // order: "diagramItemText" (text length in UTF-16 units, 500) at the first
    // over-long item met depth-first; then
    // "diagramItems" (count at every level, 100); "diagramDepth" (deepest level
    // holding an item, 5); finally "diagramEmpty" (0, 1) when there is no item.
    // The walk ends once the count passes 100 or the depth passes 5, so the value
    // reported for those two is the first one past the maximum (101, 6), and a long
    // text after that point is not looked at. Iterative and bounded: any tree is safe.
    static void check(const DiagramItems& items);
};

} // namespace pellavo::model
