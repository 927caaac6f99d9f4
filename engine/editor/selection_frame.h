// The selection frame: the box drawn around the selection, with its handles.
//
// Three coordinate spaces meet here. The frame's ObjectFrame is given in the
// selection's parent space (the slide for top-level objects, a group's child space
// when a group is entered); transform maps that space to the slide (EMU); the
// EditorViewport maps the slide to the view. Handle positions are worked out in view
// points, so a handle keeps its screen distance at every zoom. Every operation here is
// a pure computation on the value; building a frame from a scene and a selection is
// the editor's.
#pragma once

#include "engine/editor/editor_viewport.h"
#include "engine/editor/frame_handle.h"
#include "engine/input/pointer_kind.h"
#include "model/geometry/affine.h"
#include "model/geometry/object_frame.h"
#include "model/geometry/vec2.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::engine {

class EditorScene;
struct EditorSelection;

// single: one object that is not a connector; multiple: two or more objects; line:
// one connector.
enum class SelectionFrameKind : uint8_t { single, multiple, line };

// The middle handle of an elbow connector: where it stands, and whether the middle
// segment runs (more) vertically, so that the handle moves left and right.
struct ElbowHandle {
    model::Vec2 point;
    bool vertical = false;

    bool operator==(const ElbowHandle&) const = default;
};

struct SelectionFrame {
    SelectionFrameKind kind = SelectionFrameKind::single;
    // In the parent space: a single object's frame with both flips cleared, a
    // connector's frame as stored, or for several objects the union of their bounds,
    // unrotated and unflipped.
    model::ObjectFrame frame;
    // From the parent space to the slide.
    model::Affine transform = model::Affine::identity;
    bool canResize = true;
    bool canRotate = true;
    // A member of a multiple selection is turned off the quarter turns: the frame
    // resizes only in proportion and offers no edge handles.
    bool cornersOnly = false;
    bool keepsAspect = false; // corner drags keep the proportions without the modifier
    bool locked = false;      // a selected object is locked: no handles
    // For an elbow connector with at most one adjust value: that value (50000 when
    // it stores none), the middle segment's place across the width in 1/100000.
    std::optional<int64_t> elbow;

    // transform applied to frame.pointAt(u, v).
    [[nodiscard]] model::Vec2 toSlide(double u, double v) const;
    [[nodiscard]] model::Vec2 center() const { return toSlide(0, 0); }
    // A slide point in the parent space; absent when transform has no inverse.
    [[nodiscard]] std::optional<model::Vec2> toLocal(model::Vec2 slide) const;
    // The line's start and end on the slide.
    [[nodiscard]] std::pair<model::Vec2, model::Vec2> lineEnds() const;
    // The elbow middle handle on the slide; absent without an elbow value.
    [[nodiscard]] std::optional<ElbowHandle> elbowHandle() const;
    // Unit view vector out of the frame's own top edge (it turns with the frame).
    [[nodiscard]] model::Vec2 rotateDirection(const EditorViewport& viewport) const;
    // The handle's position in view points. rotate stands 24 view points beyond the
    // middle of the top edge; lineMiddle without an elbow value at the centre.
    [[nodiscard]] model::Vec2 handlePosition(FrameHandle handle, const EditorViewport& viewport) const;
    // View distances across the frame between the side midpoints.
    [[nodiscard]] double viewWidth(const EditorViewport& viewport) const;
    [[nodiscard]] double viewHeight(const EditorViewport& viewport) const;
    // The handles to show now: none when locked; a line's two ends (and its middle
    // with an elbow value) when it can be resized; otherwise the corners when it can
    // be resized, unless cornersOnly top and bottom from a view width of 40 and left
    // and right from a view height of 40; rotate last when it can be rotated.
    [[nodiscard]] std::vector<FrameHandle> handles(const EditorViewport& viewport) const;

    // The frame of the selected ids that have a scene object, in the selection's
    // scope; none when no id has one.
    [[nodiscard]] static std::optional<SelectionFrame> of(const EditorScene& scene, const EditorSelection& selection);
    // The nearest shown handle within reach of view point (x, y): half the hit size
    // (48 touch, 24 stylus, mouseSize for a mouse) away, and for the box handles
    // while the pointer is inside the frame at most a quarter of the frame's smaller
    // view side, so that a small object can still be grabbed. On equal distances
    // the earlier handle wins.
    [[nodiscard]] std::optional<FrameHandle> handleAt(const EditorViewport& viewport, PointerKind kind, double x,
                                                      double y, double mouseSize = 16) const;

    bool operator==(const SelectionFrame&) const = default;
};

// The middle-handle point of an elbow connector in its parent space for an adjust
// value: (width·adjust/100000, height/2) through Affine::fromFrame; vertical when
// the frame's local y axis runs more vertically than horizontally.
[[nodiscard]] ElbowHandle elbowHandleAt(const model::ObjectFrame& frame, int64_t adjust);

} // namespace pellavo::engine
