#include "render/drawlist/draw_path.h"

#include "model/base/hash.h"

namespace pellavo::render {

size_t DrawStroke::hash() const
{
    return model::hashAll(width, argb, dashes, cap, join, alignment);
}

const std::optional<model::Box>& DrawPath::bounds() const
{
    return m_bounds.get([this] { return path.bounds(); });
}

} // namespace pellavo::render
