/*
 * Converts pointer positions into the values a handle drag works with. beginHandleDrag maps the
 * press into the frame's parent space and records a grab offset, or a start angle for rotate. For
 * a multiple selection, resizeFactors turns a point in that space into two factors and an anchor,
 * which scaledFrame applies to one member at a time. Inputs without a usable result, such as NaN
 * or a zero width, mostly fall back to fixed values.
 */
#include "engine/editor/handle_drags.h"

#include "model/geometry/angles.h"

#include <algorithm>
#include <cmath>

namespace pellavo::engine {

using namespace pellavo::model;
using geometry_detail::kPi;
using geometry_detail::toDegrees;
using geometry_detail::toRadians;

EditorCursor handleCursor(Vec2 direction)
{
    // y grows downwards, so direction (1, 1) has the angle π/4 and gives k = 1, the
    // up-left/down-right cursor.
    const double k = std::round(std::atan2(direction.y, direction.x) / (kPi / 4));
    // atan2 lies in [−π, π], so k is within [−4, 4] unless it is NaN.
    const int eighth = std::isfinite(k) ? int(k) : 0;
    // Opposite directions share a cursor. Adding 4 makes a negative remainder positive: (−1, −1)
    // gives k = −3, which becomes 1, the same as (1, 1).
    switch (((eighth % 4) + 4) % 4) {
    case 1: return EditorCursor::resizeUpLeftDownRight;
    case 2: return EditorCursor::resizeUpDown;
    case 3: return EditorCursor::resizeUpRightDownLeft;
    default: return EditorCursor::resizeLeftRight;
    }
}

EditorCursor handleCursorFor(const SelectionFrame& frame, FrameHandle handle, const EditorViewport& viewport)
{
    switch (handle) {
    case FrameHandle::rotate: return EditorCursor::grab;
    case FrameHandle::lineStart:
    case FrameHandle::lineEnd: return EditorCursor::precise;
    case FrameHandle::lineMiddle: {
        const auto middle = frame.elbowHandle();
        // A vertical segment moves sideways, hence left-right. A frame without an elbow handle
        // gets up-down.
        return middle && middle->vertical ? EditorCursor::resizeLeftRight : EditorCursor::resizeUpDown;
    }
    default: break;
    }
    Vec2 d = frame.handlePosition(handle, viewport) - viewport.toView(frame.center());
    // The length is squared, so this catches vectors shorter than 0.001 view points, whose
    // direction says little.
    if (d.x * d.x + d.y * d.y < 1e-6) {
        const auto [dx, dy] = handleOffsets(handle);
        d = Vec2{double(dx), double(dy)}.rotate(toRadians(frame.frame.rotation));
    }
    return handleCursor(d);
}

std::optional<HandleDragStart> beginHandleDrag(const SelectionFrame& frame, FrameHandle handle,
                                               const EditorViewport& viewport, double x, double y)
{
    const auto local = frame.toLocal(viewport.toSlide(x, y));
    if (!local)
        return std::nullopt;
    HandleDragStart start;
    start.frame = frame;
    start.handle = handle;
    start.cursor = handleCursorFor(frame, handle, viewport);
    const ObjectFrame& f = frame.frame;
    switch (handle) {
    case FrameHandle::rotate:
        start.snapping = false;
        start.pivot = f.center();
        // Taken in parent space like the pivot, so later angles must be measured there too.
        start.startAngle = toDegrees(std::atan2(local->y - start.pivot.y, local->x - start.pivot.x));
        start.mode = SelectDragMode::rotate;
        break;
    case FrameHandle::lineStart:
    case FrameHandle::lineEnd: {
        const auto [from, to] = f.lineEnds();
        start.snapping = true;
        // Handle minus pointer: with the handle at x = 100 and the press at 103 the offset is −3,
        // and a pointer at 203 later gives 200.
        start.grabOffset = (handle == FrameHandle::lineStart ? from : to) - *local;
        start.mode = SelectDragMode::lineEnd;
        break;
    }
    case FrameHandle::lineMiddle:
        start.snapping = false;
        // 50000, the middle of the width, stands in when the frame has no elbow value.
        start.grabOffset = elbowHandleAt(f, frame.elbow.value_or(50000)).point - *local;
        start.mode = SelectDragMode::elbowMiddle;
        break;
    default:
        start.snapping = quarterTurns(f.rotation) == 0 && frame.transform.isAxisAligned();
        start.grabOffset = handlePoint(f, handle) - *local;
        start.mode = frame.kind == SelectionFrameKind::multiple ? SelectDragMode::scale : SelectDragMode::resize;
        break;
    }
    return start;
}

ResizeFactors resizeFactors(const Box& box, FrameHandle handle, Vec2 point, bool fromCenter, bool keepAspect,
                            bool uniformOnly, double minScale)
{
    const auto [dx, dy] = handleOffsets(handle);
    Vec2 anchor = box.center();
    // Steps from the centre to the side opposite the handle: for right (1, 0) the anchor is the
    // middle of the left edge.
    if (!fromCenter)
        anchor = anchor - Vec2{dx * box.width / 2, dy * box.height / 2};
    const Vec2 d = point - anchor;
    // From the centre the handle is only half a side away. With width 200 and the pointer 150 to
    // the right of the centre, sx is 150 / (200 · 0.5) = 1.5.
    const double k = fromCenter ? 0.5 : 1;
    // Multiplying by dx makes an outward drag positive for left handles as well. An axis the
    // handle does not drag, or one without extent, keeps the factor 1 and avoids a division by
    // zero.
    double sx = dx != 0 && box.width != 0 ? d.x * dx / (box.width * k) : 1;
    double sy = dy != 0 && box.height != 0 ? d.y * dy / (box.height * k) : 1;
    // std::max(minScale, NaN) is minScale: a pointer without a place stops at the minimum.
    sx = std::max(minScale, sx);
    sy = std::max(minScale, sy);
    if (keepAspect || uniformOnly) {
        if (dx != 0 && dy != 0)
            sx = sy = std::max(sx, sy);
        else if (dx != 0)
            sy = sx;
        else
            sx = sy;
    }
    return {sx, sy, anchor};
}

ObjectFrame scaledFrame(const ObjectFrame& frame, double sx, double sy, Vec2 anchor)
{
    const Vec2 c = frame.center();
    double fx = sx;
    double fy = sy;
    switch (quarterTurns(frame.rotation)) {
    case 0:
    case 2: break;
    case 1:
    case 3:
        // The member's own width lies along the selection's height.
        fx = sy;
        fy = sx;
        break;
    // Factors 4 and 1 scale both sides by 2, which keeps the member's proportions and multiplies
    // its area by sx · sy.
    default: fx = fy = std::sqrt(sx * sy); break;
    }
    // Uses sx and sy unswapped, because the centre moves along the selection's axes whatever the
    // member's rotation.
    const Vec2 centre{anchor.x + (c.x - anchor.x) * sx, anchor.y + (c.y - anchor.y) * sy};
    ObjectFrame result = frame;
    result.width = frame.width * fx;
    result.height = frame.height * fy;
    // x and y are the unrotated box's corner, so they follow from the new centre and the new size.
    result.x = centre.x - result.width / 2;
    result.y = centre.y - result.height / 2;
    return result;
}

int64_t elbowAdjustAt(const ObjectFrame& frame, Vec2 point)
{
    constexpr int64_t kMiddle = 50000;
    const auto inverse = Affine::fromFrame(frame).invert();
    // The negated comparison also rejects a NaN width, which a plain less-than test would let
    // through.
    if (!inverse || !(frame.width >= 1e-6))
        return kMiddle;
    // The unit is a hundred-thousandth of the width: a local x of 30 on a width of 120 gives
    // 25000.
    const double a = std::round(inverse->apply(point).x / frame.width * 100000);
    // A pointer without a place (NaN) leaves the segment in the middle.
    if (std::isnan(a))
        return kMiddle;
    // Clamping comes before the cast, so huge or infinite values are in range when converted to an
    // integer.
    return int64_t(std::clamp(a, -500000.0, 600000.0));
}

Box selectionBoundsOf(const LeafObjects& leafObjects, const SceneObject& object)
{
    if (!object.isContainer() || !leafObjects)
        return object.bounds();
    std::optional<Box> bounds;
    for (const auto& leaf : leafObjects(object.id())) {
        if (!leaf)
            continue;
        // The first leaf starts the union; starting from an empty box instead could pull its
        // origin into the result.
        bounds = bounds ? bounds->unionWith(leaf->bounds()) : leaf->bounds();
    }
    return bounds.value_or(object.bounds());
}

Vec2 objectPointToView(const EditorViewport& viewport, const SceneObject& object, Vec2 point)
{
    // The object's own transform goes first, since toView expects slide coordinates.
    return viewport.toView(object.boxToSlide().apply(point));
}

} // namespace pellavo::engine
