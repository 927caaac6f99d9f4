#include "engine/editor/editor_cursor.h"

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
    return {};
}

} // namespace pellavo::engine
