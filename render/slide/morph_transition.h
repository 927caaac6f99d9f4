// The drawing half of the morph transition: draw ops of a resolved object built the
// way the slide renderer builds them, a side moved onto an interpolated frame, faded
// layers and the texts of a pair. The pairing, interpolation and frame maths are the
// model's (model/playback/morph_transition.h); the stage's morph painter calls these
// for every couple at every frame.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/affine.h"
#include "model/geometry/emu_frame.h"
#include "render/drawlist/draw_op.h"
#include "render/text/text_layout_context.h"

#include <optional>
#include <vector>

namespace pellavo::model {
class Presentation;
struct ResolvedObject;
} // namespace pellavo::model

namespace pellavo::render {

class SlideTextLayouter;

// What every build of one transition shares.
struct MorphPlan {
    const model::Presentation& presentation;
    SlideTextLayouter& layouter;
    TextLayoutContext context;
};

// One side of a couple: the resolved object, its ops and its text ops.
struct MorphSide {
    model::Ref<model::ResolvedObject> resolved;
    std::vector<DrawOpRef> ops;
    std::vector<DrawOpRef> textOps;
    // Shapes, pictures and connectors: what the builder makes for the side at its own
    // frame without text, moved onto a frame of the same size and turn instead of
    // being built again (see movedOnto); empty when not made.
    std::vector<DrawOpRef> built{};
};

class MorphTransition {
public:
    [[nodiscard]] static model::Affine frameAffine(const model::EmuFrame& from, const model::EmuFrame& to);

    // The ops the object's builder makes for it, without field texts.
    [[nodiscard]] static std::vector<DrawOpRef> buildResolved(const MorphPlan& plan,
                                                              const model::Ref<model::ResolvedObject>& resolved);
    // Shapes, pictures and connectors are built again at the frame (their own flips
    // kept, text left out); other kinds move their own ops onto it. Faded at opacity.
    static void drawSide(const MorphPlan& plan, std::vector<DrawOpRef>& out, const MorphSide& side,
                         const model::EmuFrame& frame, double opacity);
    // built (ops of at, built at its frame) carried onto frame as one group moved by
    // the difference of the two placements, when frame only moves at (same size and
    // turn, placements with the same linear part); none otherwise. The same ops every
    // frame keep their shadows reusable, and painting them moved draws what building
    // them at frame would, to rounding.
    [[nodiscard]] static std::optional<DrawOpRef> movedOnto(const MorphPlan& plan, const model::ResolvedObject& at,
                                                            const std::vector<DrawOpRef>& built,
                                                            const model::EmuFrame& frame);
    // Nothing for no ops or an opacity not above 0; the ops themselves from 1 up;
    // otherwise one group at that opacity.
    static void addFaded(std::vector<DrawOpRef>& out, const std::vector<DrawOpRef>& ops, double opacity);
    // Carried text: only the incoming text, mapped onto the frame. Otherwise the
    // outgoing text fading out and the incoming fading in, both mapped onto it.
    static void drawTexts(const MorphPlan& plan, std::vector<DrawOpRef>& out, const MorphSide& from,
                          const MorphSide& to, const model::EmuFrame& frame, bool textCarried, double t);
};

} // namespace pellavo::render
