/*
 * Produces the draw ops of one side, or of a pair's texts, at a given moment of a morph and
 * appends them to the caller's list. drawSide either moves ops that exist already or has the
 * object's builder make new ones, drawTexts moves text ops, and both pass what fades through
 * addFaded. The functions are static and keep nothing between calls; what can be used again at the
 * next frame lives in the caller's MorphSide.
 */
#include "render/slide/morph_transition.h"

#include "model/playback/morph_transition.h"
#include "model/resolve/resolved_object.h"
#include "render/build/object_build.h"
#include "render/build/placement.h"
#include "render/drawlist/draw_group.h"

#include <cmath>

namespace pellavo::render {

namespace {

// A side's own ops carried from its frame onto another.
DrawOpRef morphMovedGroup(const MorphSide& side, const std::vector<DrawOpRef>& ops, const model::EmuFrame& frame)
{
    return DrawGroup::make(side.resolved->object->id(), ops,
                           model::MorphTransition::frameAffine(side.resolved->frame, frame));
}

} // namespace

model::Affine MorphTransition::frameAffine(const model::EmuFrame& from, const model::EmuFrame& to)
{
    return model::MorphTransition::frameAffine(from, to);
}

std::vector<DrawOpRef> MorphTransition::buildResolved(const MorphPlan& plan,
                                                      const model::Ref<model::ResolvedObject>& resolved)
{
    std::vector<DrawOpRef> ops;
    ObjectBuild build{plan.presentation,
                      resolved,
                      Placement::of(plan.presentation, *resolved),
                      plan.layouter,
                      {},
                      ops,
                      plan.context};
    ObjectBuilders::builderFor(resolved->object->type())(build);
    return ops;
}

std::optional<DrawOpRef> MorphTransition::movedOnto(const MorphPlan& plan, const model::ResolvedObject& at,
                                                    const std::vector<DrawOpRef>& built, const model::EmuFrame& frame)
{
    const model::EmuFrame& own = at.frame;
    if (built.empty() || frame.width() != own.width() || frame.height() != own.height()
        || frame.rotation() != own.rotation())
        return std::nullopt;
    const Placement from = Placement::of(plan.presentation, at);
    const Placement to = Placement::of(plan.presentation, *at.withFrame(frame));
    const model::Affine& a = from.transform;
    const model::Affine& b = to.transform;
    // The translation is left out of the comparison, being the part allowed to differ. The
    // tolerance covers rounding in the two placements.
    constexpr double kSame = 1e-12;
    if (from.mirrored != to.mirrored || std::abs(a.a - b.a) > kSame || std::abs(a.b - b.b) > kSame
        || std::abs(a.c - b.c) > kSame || std::abs(a.d - b.d) > kSame)
        return std::nullopt;
    // With the same linear part, adding the difference of the translations turns one placement
    // into the other: from tx 100 to tx 140 the group moves by 40 and nothing is rebuilt.
    return DrawGroup::make(at.object->id(), built, model::Affine::translation(b.tx - a.tx, b.ty - a.ty));
}

void MorphTransition::drawSide(const MorphPlan& plan, std::vector<DrawOpRef>& out, const MorphSide& side,
                               const model::EmuFrame& frame, double opacity)
{
    const model::ObjectType type = side.resolved->object->type();
    if (type == model::ObjectType::shape || type == model::ObjectType::image || type == model::ObjectType::connector) {
        // An empty built, or a frame of another size or turn, gives none here, and the object is
        // built again at the frame.
        if (const auto moved = movedOnto(plan, *side.resolved, side.built, frame)) {
            addFaded(out, {*moved}, opacity);
            return;
        }
        addFaded(out, buildResolved(plan, side.resolved->withFrame(frame)), opacity);
        return;
    }
    if (side.ops.empty())
        return;
    addFaded(out, {morphMovedGroup(side, side.ops, frame)}, opacity);
}

void MorphTransition::addFaded(std::vector<DrawOpRef>& out, const std::vector<DrawOpRef>& ops, double opacity)
{
    // Written as a negation so that a NaN opacity also draws nothing.
    if (ops.empty() || !(opacity > 0))
        return;
    if (opacity >= 1) {
        out.insert(out.end(), ops.begin(), ops.end());
        return;
    }
    out.push_back(DrawGroup::make(std::nullopt, ops, std::nullopt, opacity));
}

void MorphTransition::drawTexts(const MorphPlan& plan, std::vector<DrawOpRef>& out, const MorphSide& from,
                                const MorphSide& to, const model::EmuFrame& frame, bool textCarried, double t)
{
    (void)plan;
    if (textCarried) {
        if (!to.textOps.empty())
            out.push_back(morphMovedGroup(to, to.textOps, frame));
        return;
    }
    // At t = 0.25 the outgoing text has opacity 0.75 and the incoming 0.25. At t = 0 the incoming
    // text adds nothing, and at t = 1 the outgoing adds nothing.
    if (!from.textOps.empty())
        addFaded(out, {morphMovedGroup(from, from.textOps, frame)}, 1 - t);
    if (!to.textOps.empty())
        addFaded(out, {morphMovedGroup(to, to.textOps, frame)}, t);
}

} // namespace pellavo::render
