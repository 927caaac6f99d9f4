/*
 * Maps a drawing from one frame onto another; frames are in EMU but the result works in points, so
 * the chain converts on entry and exit.
 */
#include "model/playback/morph_transition.h"

#include "model/geometry/object_frame.h"

namespace pellavo::model {

namespace {

constexpr double kMorphEmuPerPoint = 12700.0;

ObjectFrame unflipped(const EmuFrame& frame)
{
    ObjectFrame out = frame.toFrame();
    out.flipH = false;
    out.flipV = false;
    return out;
}

} // namespace

Affine MorphTransition::frameAffine(const EmuFrame& from, const EmuFrame& to)
{
    if (from == to)
        return Affine::identity;
    const ObjectFrame a = unflipped(from);
    const ObjectFrame b = unflipped(to);
    if (a.width != 0 && a.height != 0) {
        if (const auto intoFrom = Affine::fromFrame(a).invert()) {
            // Read from the last factor to the first: points to EMU, into from's box, resize,
            // place in to, back to points. Widths 100 and 200 give a horizontal scale of 2.
            return Affine::scale(1 / kMorphEmuPerPoint, 1 / kMorphEmuPerPoint)
                .multiply(Affine::fromFrame(b))
                .multiply(Affine::scale(b.width / a.width, b.height / a.height))
                .multiply(*intoFrom)
                .multiply(Affine::scale(kMorphEmuPerPoint, kMorphEmuPerPoint));
        }
    }
    const Vec2 shift = (b.center() - a.center()) * (1 / kMorphEmuPerPoint);
    return Affine::translation(shift.x, shift.y);
}

} // namespace pellavo::model
