/*
 * Gives tool kinds their names and their resting cursors. Both functions are plain switches
 * without a default, so a compiler can point out a kind that was added to the enum but not here.
 */
#include "engine/editor/editor_tool.h"

namespace pellavo::engine {

QString editorToolKindName(EditorToolKind kind)
{
    switch (kind) {
    case EditorToolKind::select: return QStringLiteral("select");
    case EditorToolKind::hand: return QStringLiteral("hand");
    case EditorToolKind::shape: return QStringLiteral("shape");
    case EditorToolKind::textBox: return QStringLiteral("textBox");
    case EditorToolKind::line: return QStringLiteral("line");
    case EditorToolKind::connector: return QStringLiteral("connector");
    case EditorToolKind::freeform: return QStringLiteral("freeform");
    case EditorToolKind::crop: return QStringLiteral("crop");
    case EditorToolKind::editPoints: return QStringLiteral("editPoints");
    }
    // Reached just for a value outside the enum, which gets a null string.
    return {};
}

EditorCursor baseCursorOf(EditorToolKind kind)
{
    switch (kind) {
    case EditorToolKind::select:
    case EditorToolKind::crop:
    case EditorToolKind::editPoints: return EditorCursor::basic;
    case EditorToolKind::hand: return EditorCursor::grab;
    case EditorToolKind::textBox: return EditorCursor::text;
    // The tools that draw by placing points or corners share the precise cursor.
    case EditorToolKind::shape:
    case EditorToolKind::line:
    case EditorToolKind::connector:
    case EditorToolKind::freeform: return EditorCursor::precise;
    }
    // A value outside the enum falls back to the arrow.
    return EditorCursor::basic;
}

} // namespace pellavo::engine
