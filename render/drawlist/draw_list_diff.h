// What changed between two draw lists painted in the same space, and the part of a
// list that can draw into an area: a view repaints only where an edit changed it.
#pragma once

#include "model/geometry/box.h"
#include "render/drawlist/draw_op.h"

#include <optional>
#include <vector>

namespace pellavo::render {

struct OpsChange {
    // The lists differ in shape (a different number of ops at some level, or a group
    // whose transform, opacity, clip or shadow changed): only a whole repaint is right.
    bool whole = false;
    // In the lists' space: every pixel an op that is not the same in both draws, before
    // or after. None with whole false: the lists draw the same.
    std::optional<model::Box> area;
};

// Ops are the same when they are one object or equal value by value (paths, text,
// pictures); groups with the same properties are compared child by child.
[[nodiscard]] OpsChange changeBetween(const std::vector<DrawOpRef>& before, const std::vector<DrawOpRef>& after);

// after, with each op that draws the same as the one at its place in before replaced
// by that one: what is unchanged keeps its identity from one list to the next, so what
// is kept by op (a blurred shadow) is found again.
[[nodiscard]] std::vector<DrawOpRef> keptWhereSame(const std::vector<DrawOpRef>& before,
                                                   std::vector<DrawOpRef> after);

// The ops whose bounds meet area (in the ops' space), with groups keeping only the
// children that meet it and texts only the runs that may draw there; a group casting a
// shadow stays whole, as its children's blur reaches beyond them. Painted under a clip to area, they give the very pixels of all
// the ops.
[[nodiscard]] std::vector<DrawOpRef> opsMeeting(const std::vector<DrawOpRef>& ops, const model::Box& area);

} // namespace pellavo::render
