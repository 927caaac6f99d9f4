// Frames followed by further transforms.
//
// An object inside groups has a frame in its group's child space; on the slide (or in
// another group) it needs a frame whose transform equals the frame transform followed
// by the group transforms. A general affine map has no exact frame, so the result takes
// the images of the local axes: their lengths become the size, the x axis image gives
// the rotation, and a map that mirrors always shows as a flip, never as a negative
// size. Of the two ways to express a mirror (flipH with some angle, or flipV with the
// opposite one) the one whose angle stays closer to the old rotation wins.
#pragma once

#include "model/geometry/affine.h"
#include "model/geometry/object_frame.h"
#include "model/geometry/box.h"
#include "model/geometry/vec2.h"

#include <span>

namespace pellavo::model::FrameMath {

// One way of expressing the transformed axes as rotation and flips.
struct Candidate {
    double rotation = 0; // degrees in (-180, 180]
    bool flipH = false;
    bool flipV = false;

    bool operator==(const Candidate&) const = default;
};

// The candidate with vertical flag flipV for an x axis image u, given whether the
// transformed axes are mirrored; oldRotation stands in when u is exactly (0, 0).
[[nodiscard]] Candidate candidate(Vec2 u, bool mirrored, bool flipV, double oldRotation);

// The frame an object takes when the transform of frame is followed by m. The
// rotation lies in (-180, 180] and is normalised only when stored.
[[nodiscard]] ObjectFrame transform(const ObjectFrame& frame, const Affine& m);

// Whether a convex polygon and an axis-aligned box overlap (a separating-axis test;
// touching counts as overlapping). Edges of zero length are skipped.
[[nodiscard]] bool touchesBox(std::span<const Vec2> polygon, const Box& box);

} // namespace pellavo::model::FrameMath
