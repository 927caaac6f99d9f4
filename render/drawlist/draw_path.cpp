/*
 * Works out how far a drawn path reaches: its own tight box, memoised apart from the op's bounds,
 * is grown by the outer part of the stroke and a margin.
 */
#include "render/drawlist/draw_path.h"

#include "model/base/hash.h"

namespace pellavo::render {

size_t DrawStroke::hash() const
{
    return model::hashAll(width, argb, dashes, cap, join, alignment);
}

const std::optional<model::Box>& DrawPath::pathBounds() const
{
    return m_pathBounds.get([this] { return path.bounds(); });
}

model::Box DrawPath::computeBounds() const
{
    double outside = 0;
    if (stroke) {
        switch (stroke->alignment) {
        case DrawStrokeAlign::center: outside = stroke->width / 2; break;
        case DrawStrokeAlign::outside: outside = stroke->width; break;
        case DrawStrokeAlign::inside: outside = 0; break;
        }
    }
    // A centred stroke 4 points wide gives 4 / 2 + 1 = 3.
    return pathBounds().value_or(model::Box{}).inflate(outside + 1);
}

} // namespace pellavo::render
