// The editor's tools: what a tool is to the controller, the value that chooses one,
// and the hand tool.
//
// The controller routes every tap, hover and drag of the primary pointer to the one
// active tool (or to the tool that owns the running drag). Every tool but the select
// tool is made anew for each tool change and dropped at the next one.
#pragma once

#include "engine/editor/editor_cursor.h"
#include "engine/input/gesture_intents.h"
#include "engine/input/pointer_kind.h"
#include "model/shapes/connector_kind.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::engine {

class EditorController;
struct ToolPoint;

// Order fixed.
enum class EditorToolKind : uint8_t { select, hand, crop, freeform, editPoints, shape, textBox, line, connector };

[[nodiscard]] QString editorToolKindName(EditorToolKind kind); // "editPoints"

// The answer to a drag start: the tool owns the drag, or the drag pans the camera.
enum class DragOutcome : uint8_t { tool, navigate };

// What a press means to the active tool.
enum class PointerIntent : uint8_t { interact, navigate, stroke, ignore };

struct EditorToolSpec {
    model::ConnectorKind connectorKind = model::ConnectorKind::straight;
    EditorToolKind kind = EditorToolKind::select;
    // The preset name for the shape tool (none: "rect"); "curve" or "polygon" for
    // the freeform tool.
    std::optional<QString> variant{};
    bool arrow = false; // a drawn line or connector gets an end arrow
    std::optional<QString> target{}; // the object cropped or point-edited

    // The spec the editor starts with and returns to.
    [[nodiscard]] static EditorToolSpec select() { return {}; }
    [[nodiscard]] static EditorToolSpec hand() { return {.kind = EditorToolKind::hand}; }
    [[nodiscard]] static EditorToolSpec textBox() { return {.kind = EditorToolKind::textBox}; }
    // The tool drawing a gallery shape: "line" a plain line, the three connector
    // presets a connector of their kind with an arrow, any other name that shape.
    [[nodiscard]] static EditorToolSpec forGalleryShape(const QString& name);
    // smooth: "curve", else "polygon".
    [[nodiscard]] static EditorToolSpec freeform(bool smooth);
    [[nodiscard]] static EditorToolSpec crop(const QString& objectId);
    [[nodiscard]] static EditorToolSpec editPoints(const QString& objectId);

    // The cursor shown while the tool is chosen.
    [[nodiscard]] EditorCursor defaultCursor() const;

    bool operator==(const EditorToolSpec&) const = default;
    // "EditorToolSpec(shape ellipse)", "EditorToolSpec(select)".
    [[nodiscard]] QString toString() const;
};

class EditorTool {
public:
    virtual ~EditorTool() = default;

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
    // Leaving the tool: a running gesture is cancelled.
    virtual void deactivate(EditorController& controller)
    {
        if (isActive())
            dragCancel(controller);
    }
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
class HandTool final : public EditorTool {
public:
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
};

} // namespace pellavo::engine
