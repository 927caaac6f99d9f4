#include "render/drawlist/draw_list.h"

#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"

#include <algorithm>

namespace pellavo::render {

namespace {

model::Box emptyBox()
{
    return {};
}

model::Box intersectBoxes(const model::Box& a, const model::Box& b)
{
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    // Nothing left: a zero-size box at the larger left and top, never a negative size.
    return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
}

} // namespace

model::Box DrawText::computeBounds() const
{
    std::optional<model::Box> all;
    for (const DrawTextRun& run : runs) {
        const model::Box runBox{run.x, run.baselineY - run.ascent, run.width, run.ascent + run.descent};
        const model::Box mapped = transform.mapBox(runBox);
        all = all ? all->unionWith(mapped) : mapped;
    }
    return all.value_or(emptyBox()).inflate(2);
}

model::Box DrawImage::computeBounds() const
{
    return transform.mapBox(model::Box{0, 0, width, height}).inflate(1);
}

model::Box DrawGroup::computeBounds() const
{
    std::optional<model::Box> children;
    for (const DrawOpRef& op : ops)
        children = children ? children->unionWith(op->bounds()) : op->bounds();
    model::Box box = children.value_or(emptyBox());
    if (clip) {
        if (const std::optional<model::Box> clipBox = clip->bounds())
            box = intersectBoxes(box, *clipBox);
    }
    if (shadow)
        box = box.unionWith(box.translate(shadow->dx, shadow->dy).inflate(2 * shadow->blur));
    if (transform)
        box = transform->mapBox(box);
    return box;
}

bool walkOps(const std::vector<DrawOpRef>& ops, const std::function<bool(const DrawOp&)>& visit)
{
    for (const DrawOpRef& op : ops) {
        if (!visit(*op))
            return false;
        if (op->is<DrawGroup>() && !walkOps(op->as<DrawGroup>().ops, visit))
            return false;
    }
    return true;
}

const std::shared_ptr<const QSet<QString>>& DrawList::assetIds() const
{
    return m_assetIds.get([this] {
        QSet<QString> ids;
        walkOps(ops, [&ids](const DrawOp& op) {
            if (op.is<DrawImage>()) {
                ids.insert(op.as<DrawImage>().assetId);
            } else if (op.is<DrawPath>()) {
                const auto& fill = op.as<DrawPath>().fill;
                if (fill && fill->is<ImageFill>())
                    ids.insert(fill->as<ImageFill>().assetId);
            }
            return true;
        });
        return std::make_shared<const QSet<QString>>(std::move(ids));
    });
}

} // namespace pellavo::render
