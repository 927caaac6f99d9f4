// Geometry the morph transition painter shares when it draws one pair at a time t.
#pragma once

#include "model/geometry/affine.h"
#include "model/geometry/emu_frame.h"

namespace pellavo::model {

class MorphTransition {
public:
    // The transform, in points, that carries what was drawn in the `from` frame onto the
    // `to` frame: the identity for equal frames; through from's rotation (flips left out)
    // back into its box, scaled to to's size and turned by to's rotation; a translation
    // of centre onto centre when from has no area or its transform cannot be inverted.
    [[nodiscard]] static Affine frameAffine(const EmuFrame& from, const EmuFrame& to);
};

} // namespace pellavo::model
