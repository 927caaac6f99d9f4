// The mouse cursors the editor asks its view for.
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::model {
struct Vec2;
}

namespace pellavo::engine {

struct EditorViewport;
struct SelectionFrame;
enum class FrameHandle : uint8_t;

// Order fixed. Each is shown as the platform's system cursor of the same meaning
// (basic is the default arrow).
enum class EditorCursor : uint8_t {
    basic,
    move,
    grab,
    grabbing,
    precise,
    text,
    resizeLeftRight,
    resizeUpDown,
    resizeUpLeftDownRight,
    resizeUpRightDownLeft,
    resizeColumn,
    resizeRow,
    copy,
};

[[nodiscard]] QString editorCursorName(EditorCursor cursor); // "resizeUpDown"

// The cursor over a handle of frame as the viewport shows it: grab to rotate, precise
// on a line's ends, and otherwise the resize cursor along the direction the handle
// moves in on screen.
[[nodiscard]] EditorCursor editorCursorForHandle(const SelectionFrame& frame, FrameHandle handle,
                                                 const EditorViewport& viewport);
// The resize cursor closest to a view direction (y down), by eighths of a turn.
[[nodiscard]] EditorCursor editorCursorForDirection(model::Vec2 direction);

} // namespace pellavo::engine
