// An editing mode inside the editor that hears pointer and key input before the
// tools do (table editing while a table is selected or edited). Each answer says
// whether the mode took the input; what it leaves goes on to the current tool and
// the controller's own keys.
#pragma once

#include "engine/editor/editor_cursor.h"
#include "engine/input/editor_keyboard.h"
#include "engine/input/pointer_kind.h"

#include <memory>
#include <optional>

namespace pellavo::engine {

class EditorController;
class PointerTool;
struct ToolPoint;

class EditorInnerMode {
public:
    virtual ~EditorInnerMode() = default;
    virtual bool tap(EditorController& controller, const ToolPoint& point) = 0;
    virtual bool doubleTap(EditorController& controller, const ToolPoint& point) = 0;
    // A secondary click, before the context menu opens: true when the mode chose what
    // the menu acts on, so the select tool leaves the selection alone.
    virtual bool contextClick(EditorController& controller, const ToolPoint& point) = 0;
    // The cursor to show; none lets the tool decide.
    [[nodiscard]] virtual std::optional<EditorCursor> hover(EditorController& controller, PointerKind kind, double x,
                                                            double y) = 0;
    // The handler of a drag pressed at (pressX, pressY); none lets the tool take it.
    [[nodiscard]] virtual std::shared_ptr<PointerTool> dragFor(EditorController& controller, const ToolPoint& point,
                                                               double pressX, double pressY) = 0;
    virtual bool handleKey(const EditorKeyCombo& combo, EditorKeyPhase phase) = 0;
    virtual bool escape() = 0;
};

} // namespace pellavo::engine
