/*
 * Scales offsets from the camera centre: at the default settings slide point (12700, 0) lands at
 * view (481, 270). toSlide undoes the steps in reverse and needs a nonzero zoom.
 */
#include "engine/editor/editor_viewport.h"

namespace pellavo::engine {

using model::Vec2;

Vec2 EditorViewport::toView(Vec2 slide) const
{
    return {(slide.x / kEmuPerPoint - scrollX) * zoom + viewWidth / 2,
            (slide.y / kEmuPerPoint - scrollY) * zoom + viewHeight / 2};
}

Vec2 EditorViewport::toSlide(Vec2 view) const
{
    return {((view.x - viewWidth / 2) / zoom + scrollX) * kEmuPerPoint,
            ((view.y - viewHeight / 2) / zoom + scrollY) * kEmuPerPoint};
}

} // namespace pellavo::engine
