// Resizing one object by a box handle.
//
// The computation runs in the object's own unrotated frame, so a rotated object
// resizes along its own axes: the edge or corner opposite the dragged handle stays
// fixed on the page (the centre, when resizing from the centre), the size never falls
// below a minimum, proportions can be kept, and a handle dragged across the fixed
// edge flips the object instead of giving it a negative size.
#pragma once

#include "engine/editor/frame_handle.h"
#include "model/geometry/object_frame.h"
#include "model/geometry/vec2.h"

namespace pellavo::engine {

// The frame after dragging handle (a box handle) of frame to point (parent space,
// the pointer plus its grab offset). minimum is the smallest side the drag may make
// (an object already smaller keeps its size); keepAspect keeps the proportions. The
// rotation never changes; a flip toggles on an axis whose signed size turned negative.
// A pointer without a place (NaN) gives the minimum size.
[[nodiscard]] model::ObjectFrame resizeFrame(const model::ObjectFrame& frame, FrameHandle handle, model::Vec2 point,
                                             bool fromCenter, bool keepAspect, double minimum);

} // namespace pellavo::engine
