// The pointer side of the editor's tools, the specs the menus and the shape gallery
// choose, and the hand tool.
//
// The controller routes every tap, hover and drag of the primary pointer to the
// active tool (or to the tool that owns the running drag). Positions are view pixels
// relative to the editor area; a tool converts them through the controller's viewport.
#pragma once

#include "engine/editor/editor_cursor.h"
#include "engine/editor/editor_tool.h"
#include "engine/input/gesture_intents.h"
#include "engine/input/pointer_kind.h"
#include "engine/input/pointer_samples.h"

#include <QString>

#include <cstdint>

namespace pellavo::engine {

class EditorController;
struct ToolPoint;

// The tool drawing a gallery shape: "line" a plain line, the three connector presets
// a connector of their kind with an arrow, any other name that shape.
[[nodiscard]] EditorToolSpec galleryToolSpec(const QString& name);
// The freeform tool drawing smooth curves ("curve") or straight segments ("polygon").
[[nodiscard]] EditorToolSpec freeformToolSpec(bool smooth);
// "EditorToolSpec(shape ellipse)", "EditorToolSpec(select)".
[[nodiscard]] QString toolSpecText(const EditorToolSpec& spec);

class PointerTool : public EditorTool {
public:
    explicit PointerTool(EditorController& controller) : m_controller(controller) {}

    [[nodiscard]] virtual PointerIntent pointerIntent() const { return PointerIntent::interact; }
    virtual void tap(EditorController& controller, const ToolPoint& point) = 0;
    virtual void doubleTap(EditorController& controller, const ToolPoint& point) = 0;
    virtual EditorCursor hover(EditorController& controller, PointerKind kind, double x, double y) = 0;
    // point: the current pointer position; (pressX, pressY) where it went down.
    virtual DragOutcome dragStart(EditorController& controller, const ToolPoint& point, double pressX,
                                  double pressY) = 0;
    virtual void dragUpdate(EditorController& controller, const GestureIntents& intents, double x, double y) = 0;
    virtual void dragEnd(EditorController& controller, const GestureIntents& intents, double x, double y) = 0;
    virtual void dragCancel(EditorController& controller) = 0;
    [[nodiscard]] virtual bool isActive() const = 0;

    [[nodiscard]] bool active() const final { return isActive(); }
    void cancel() final { dragCancel(m_controller); }

protected:
    EditorController& m_controller;
};

// Tools that answer Enter and Delete before the controller's own key actions; true
// when the key was used.
class ShapeToolKeys {
public:
    virtual ~ShapeToolKeys() = default;
    virtual bool onEnter(EditorController& controller) = 0;
    virtual bool onDelete(EditorController& controller) = 0;
};

// Every press pans the camera.
class HandTool final : public PointerTool {
public:
    using PointerTool::PointerTool;

    [[nodiscard]] PointerIntent pointerIntent() const override { return PointerIntent::navigate; }
    void tap(EditorController&, const ToolPoint&) override {}
    void doubleTap(EditorController&, const ToolPoint&) override {}
    EditorCursor hover(EditorController&, PointerKind, double, double) override { return EditorCursor::grab; }
    DragOutcome dragStart(EditorController&, const ToolPoint&, double, double) override
    {
        return DragOutcome::navigate;
    }
    void dragUpdate(EditorController&, const GestureIntents&, double, double) override {}
    void dragEnd(EditorController&, const GestureIntents&, double, double) override {}
    void dragCancel(EditorController&) override {}
    [[nodiscard]] bool isActive() const override { return false; }
    // Never owns a drag: its pans show grabbing through the controller.
    [[nodiscard]] EditorCursor cursor() const override { return EditorCursor::basic; }
};

} // namespace pellavo::engine
