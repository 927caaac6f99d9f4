// The mouse cursors the editor asks its view for.
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::engine {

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

} // namespace pellavo::engine
