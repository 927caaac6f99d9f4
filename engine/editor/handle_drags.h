// The geometry of handle drags on the selection frame.
//
// Pure computations the select tool runs on pointer down and on every pointer move:
// the cursor of a handle, what a handle drag records when it starts, the scale
// factors of a resize drag on a multiple selection and the member frames they give,
// the adjust value under an elbow connector's middle handle, and the box a rubber
// band must enclose. The tool's state, snapping and the gesture transaction are the
// editor's; nothing here keeps state between calls.
#pragma once

#include "engine/editor/editor_cursor.h"
#include "engine/editor/editor_viewport.h"
#include "engine/editor/frame_handle.h"
#include "engine/editor/scene_object.h"
#include "engine/editor/selection_frame.h"
#include "model/base/ref.h"
#include "model/geometry/box.h"
#include "model/geometry/object_frame.h"
#include "model/geometry/vec2.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pellavo::engine {

// The resize cursor whose axis is nearest to a view direction: the angle in eighths
// of a turn, rounded, modulo 4 gives left-right, up-left/down-right, up-down,
// up-right/down-left. A direction without an angle (NaN) gives left-right.
[[nodiscard]] EditorCursor handleCursor(model::Vec2 direction);

// The cursor of one handle of a frame: grab for rotate, precise for the line ends,
// left-right or up-down for an elbow middle by the direction it moves, and for the
// box handles handleCursor of the view vector from the frame centre to the handle
// (the handle's offsets turned by the frame rotation when that vector has no length).
[[nodiscard]] EditorCursor handleCursorFor(const SelectionFrame& frame, FrameHandle handle,
                                           const EditorViewport& viewport);

// The drag modes of the select tool, in declaration order. A handle drag starts
// rotate, lineEnd, elbowMiddle, scale or resize; the others are the tool's own.
enum class SelectDragMode : uint8_t { none, move, marquee, resize, scale, rotate, lineEnd, elbowMiddle, guide, adjust };

// What a handle drag records when it starts.
struct HandleDragStart {
    SelectDragMode mode = SelectDragMode::none;
    SelectionFrame frame;
    FrameHandle handle = FrameHandle::topLeft;
    EditorCursor cursor = EditorCursor::basic;
    // Whether the common drag set-up may snap: always for the line ends, never for
    // rotate and the elbow middle, for the box handles only on a frame that is not
    // turned and whose transform is axis-aligned.
    bool snapping = false;
    // Added to later pointer positions (parent space) so that the handle does not
    // jump to the pointer. Zero for rotate.
    model::Vec2 grabOffset;
    // rotate only: the frame centre (parent space) and the pointer's start angle
    // about it in degrees.
    model::Vec2 pivot;
    double startAngle = 0;
};

// The geometric part of pressing a handle at view point (x, y): absent when the
// pointer has no place in the frame's parent space (its transform has no inverse).
// The caller still runs its common drag set-up with the snapping permission and
// opens the gesture transaction.
[[nodiscard]] std::optional<HandleDragStart> beginHandleDrag(const SelectionFrame& frame, FrameHandle handle,
                                                             const EditorViewport& viewport, double x, double y);

struct ResizeFactors {
    double sx = 1;
    double sy = 1;
    model::Vec2 anchor; // the point that stays put

    bool operator==(const ResizeFactors&) const = default;
};

// The scale factors of a box-handle drag on a multiple selection: box is the
// selection's unrotated box in its parent space, point the pointer plus the grab
// offset. The point opposite the handle (or the centre, fromCenter) stays put; a
// factor never falls below minScale, so a drag across the anchor stops instead of
// mirroring; keepAspect or uniformOnly make the factors equal (the larger one for a
// corner, the dragged axis's for a side).
[[nodiscard]] ResizeFactors resizeFactors(const model::Box& box, FrameHandle handle, model::Vec2 point,
                                          bool fromCenter, bool keepAspect, bool uniformOnly, double minScale);

// One member's frame under the selection's factors: its centre scaled about the
// anchor; its size by the factors along its own axes (swapped at a quarter or three
// quarter turn, their geometric mean at any other angle); rotation and flips kept.
[[nodiscard]] model::ObjectFrame scaledFrame(const model::ObjectFrame& frame, double sx, double sy,
                                             model::Vec2 anchor);

// The elbow adjust value that puts the middle segment of a connector at frame under
// point (parent space): rounded, within five widths on either side of the box
// ([−500000, 600000]); 50000 for a frame of no width or without an inverse.
[[nodiscard]] int64_t elbowAdjustAt(const model::ObjectFrame& frame, model::Vec2 point);

// The scene objects under a container, descending through groups and diagrams.
using LeafObjects = std::function<std::vector<model::Ref<SceneObject>>(const QString& id)>;

// The box a rubber band must enclose to select object: for a group or diagram the
// union of its leaves' bounds (its own bounds when it has none), otherwise its own.
[[nodiscard]] model::Box selectionBoundsOf(const LeafObjects& leafObjects, const SceneObject& object);

// A point of the object's box coordinates in the view.
[[nodiscard]] model::Vec2 objectPointToView(const EditorViewport& viewport, const SceneObject& object,
                                            model::Vec2 point);

} // namespace pellavo::engine
