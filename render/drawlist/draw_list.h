// One page or object as a draw list: a page box, a background and ops in painter's order.
#pragma once

#include "model/base/once_memo.h"
#include "model/geometry/box.h"
#include "render/drawlist/draw_op.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pellavo::render {

class DrawList {
public:
    DrawList(model::Box box, std::vector<DrawOpRef> ops, uint32_t background, QString sourceId)
        : box(box), ops(std::move(ops)), background(background), sourceId(std::move(sourceId))
    {
    }

    const model::Box box;              // the page in points
    const std::vector<DrawOpRef> ops;  // the first is drawn first
    const uint32_t background;         // 0: none (lists of single objects)
    const QString sourceId;            // slide, layout, master or object shown

    // The picture asset ids the list needs: images and picture fills, not fallbacks.
    // Computed on first call; the same set object on every later call.
    [[nodiscard]] const std::shared_ptr<const QSet<QString>>& assetIds() const;

private:
    model::OnceMemo<std::shared_ptr<const QSet<QString>>> m_assetIds;
};

// Pre-order walk: each op, and right after a group its own ops, depth first. The
// visitor returns false to stop the walk; walkOps then returns false too.
bool walkOps(const std::vector<DrawOpRef>& ops, const std::function<bool(const DrawOp&)>& visit);

} // namespace pellavo::render
