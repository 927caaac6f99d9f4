// Where a resolved object sits on the slide, in points.
//
// The model keeps frames in whole EMU relative to the enclosing group; drawing works
// in points in slide space. A placement gives each builder the object's size after
// all group scaling, the transform of its local point box to the slide (flips
// included), and an upright transform for what must never be mirrored (text, charts,
// table cells): a rotation about the object's centre only.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/affine.h"
#include "model/geometry/box.h"
#include "model/shapes/shape_outline.h"

#include <memory>
#include <utility>

namespace pellavo::model {
class Presentation;
class PresetGeometry;
struct ResolvedObject;
} // namespace pellavo::model

namespace pellavo::render {

struct Placement {
    double width = 0;  // points along the local x axis
    double height = 0; // points along the local y axis
    model::Affine transform = model::Affine::identity; // local point box to slide points
    model::Affine upright = model::Affine::identity;   // the same box, rotated only
    bool mirrored = false;
    bool unscaled = true; // no group scaling

    [[nodiscard]] static Placement of(const model::Presentation& presentation, const model::ResolvedObject& resolved);
    // The box as used (mirrored about the vertical centre line when the placement is
    // mirrored) and the transform of that box's own coordinates to slide points.
    [[nodiscard]] static std::pair<model::Box, model::Affine> boxFrame(const Placement& placement,
                                                                       const model::Box& box);
    // The object's outline in local points at the placement's size; an unscaled
    // object reuses its resolved outline converted once.
    [[nodiscard]] static model::ShapeOutline outlineOf(const Placement& placement,
                                                       const model::Ref<model::ResolvedObject>& resolved);
    // An EMU outline in points, cached for as long as its resolved object lives.
    [[nodiscard]] static const model::ShapeOutline& inPoints(const model::Ref<model::ResolvedObject>& resolved);
    // A preset's outline at width × height points, shared by every caller asking for
    // the same preset, adjust values and size.
    [[nodiscard]] static std::shared_ptr<const model::ShapeOutline>
    presetOutline(const model::Ref<model::PresetGeometry>& preset, double width, double height);
};

} // namespace pellavo::render
