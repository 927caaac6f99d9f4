/*
 * Maps editor cursors to their names and picks a cursor for a handle or a direction on screen. For
 * a handle, the fixed cases of rotation and line handles are answered first. The remaining handles
 * are turned into a vector from the frame's centre to the handle in view space, and
 * editorCursorForDirection reduces that vector to one of four resize cursors.
 */
#include "engine/editor/editor_cursor.h"

#include "engine/editor/selection_frame.h"

#include <cmath>

namespace pellavo::engine {

QString editorCursorName(EditorCursor cursor)
{
    switch (cursor) {
    case EditorCursor::basic: return QStringLiteral("basic");
    case EditorCursor::move: return QStringLiteral("move");
    case EditorCursor::grab: return QStringLiteral("grab");
    case EditorCursor::grabbing: return QStringLiteral("grabbing");
    case EditorCursor::precise: return QStringLiteral("precise");
    case EditorCursor::text: return QStringLiteral("text");
    case EditorCursor::resizeLeftRight: return QStringLiteral("resizeLeftRight");
    case EditorCursor::resizeUpDown: return QStringLiteral("resizeUpDown");
    case EditorCursor::resizeUpLeftDownRight: return QStringLiteral("resizeUpLeftDownRight");
    case EditorCursor::resizeUpRightDownLeft: return QStringLiteral("resizeUpRightDownLeft");
    case EditorCursor::resizeColumn: return QStringLiteral("resizeColumn");
    case EditorCursor::resizeRow: return QStringLiteral("resizeRow");
    case EditorCursor::copy: return QStringLiteral("copy");
    }
    // The switch has no default, so a compiler can warn when an enumerator lacks a name; a value
    // outside the enum gives a null string.
    return {};
}

EditorCursor editorCursorForHandle(const SelectionFrame& frame, FrameHandle handle,
                                   const EditorViewport& viewport)
{
    switch (handle) {
    case FrameHandle::rotate: return EditorCursor::grab;
    case FrameHandle::lineStart:
    case FrameHandle::lineEnd: return EditorCursor::precise;
    case FrameHandle::lineMiddle: {
        // A segment running up and down moves sideways.
        const auto elbow = frame.elbowHandle();
        return !elbow || elbow->vertical ? EditorCursor::resizeLeftRight : EditorCursor::resizeUpDown;
    }
    default: break;
    }
    model::Vec2 direction = frame.handlePosition(handle, viewport) - viewport.toView(frame.center());
    // The test is on the squared length, so it catches distances up to 1e-6. Below that atan2
    // would see noise or (0, 0), and the cursor would no longer depend on the handle.
    if (direction.x * direction.x + direction.y * direction.y <= 1e-12) {
        // A frame collapsed on screen: the handle's nominal place, turned with the frame.
        const auto [dx, dy] = handleOffsets(handle);
        direction = model::Vec2{double(dx), double(dy)}.rotate(model::geometry_detail::toRadians(frame.frame.rotation));
    }
    return editorCursorForDirection(direction);
}

EditorCursor editorCursorForDirection(model::Vec2 direction)
{
    // The result lies in -4 .. 4. Opposite directions differ by 4, so the low two bits below give
    // them the same cursor: (1, 1) rounds to 1 and (-1, -1) to -3, and -3 & 3 is also 1, the
    // up-left to down-right cursor.
    const double eighths = std::round(std::atan2(direction.y, direction.x) / (model::geometry_detail::kPi / 4));
    switch (static_cast<int>(eighths) & 3) {
    case 0: return EditorCursor::resizeLeftRight;
    case 1: return EditorCursor::resizeUpLeftDownRight;
    case 2: return EditorCursor::resizeUpDown;
    default: return EditorCursor::resizeUpRightDownLeft;
    }
}

} // namespace pellavo::engine
