#include "model/diagram/diagram_limits.h"

#include "model/entity/model_limits.h"

#include <algorithm>
#include <vector>

namespace pellavo::model {

void DiagramLimits::check(const DiagramItems& items)
{
    // Depth-first, pre-order, with an explicit stack. The walk stops as soon as the
    // count or the depth is past its maximum: a stored tree may be arbitrarily large
    // or deep, and nothing further can turn the answer into a pass. A long text is
    // still reported first when it comes before that point.
    struct Frame {
        const DiagramItems* list;
        size_t next;
        int64_t level;
    };
    int64_t count = 0;
    int64_t depth = 0;
    std::vector<Frame> stack{{&items, 0, 1}};
    if (!items.empty())
        depth = 1;
    while (!stack.empty() && count <= ModelLimits::diagramItems.max && depth <= ModelLimits::diagramDepth.max) {
        Frame& top = stack.back();
        if (top.next == top.list->size()) {
            stack.pop_back();
            continue;
        }
        const DiagramItem& item = (*top.list)[top.next++];
        ++count;
        if (item.text.size() > ModelLimits::diagramItemText.max)
            throw ModelLimitException(ModelLimits::diagramItemText.key.toString(), item.text.size(),
                                      ModelLimits::diagramItemText.max);
        if (!item.children.empty()) {
            const int64_t level = top.level + 1; // top may move when the stack grows
            depth = std::max(depth, level);
            stack.push_back({&item.children, 0, level});
        }
    }
    checkModelLimit(ModelLimits::diagramItems, count);
    checkModelLimit(ModelLimits::diagramDepth, depth);
    if (count == 0)
        throw ModelLimitException(ModelLimits::diagramEmpty.key.toString(), 0, ModelLimits::diagramEmpty.max);
}

} // namespace pellavo::model
