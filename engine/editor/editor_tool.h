// The editor's tools as the controller sees them: which tool is chosen (a spec) and
// what every tool answers while it may own a pointer drag.
#pragma once

#include "engine/editor/editor_cursor.h"
#include "model/shapes/connector_kind.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pellavo::engine {

class EditorController;

enum class EditorToolKind : uint8_t { select, hand, shape, textBox, line, connector, freeform, crop, editPoints };

[[nodiscard]] QString editorToolKindName(EditorToolKind kind); // "editPoints"

// The tool chosen from the toolbar, a shortcut or a command.
struct EditorToolSpec {
    EditorToolKind kind = EditorToolKind::select;
    model::ConnectorKind connectorKind = model::ConnectorKind::straight;
    // A preset name for shapes; "curve" or "polygon" for the freeform tool.
    QString variant{};
    bool arrow = false;
    // The picture being cropped or the shape whose points are edited.
    std::optional<QString> targetId{};

    // The creation tool of a gallery shape: "line" the line tool, the three
    // connector presets the connector tool of their route with an arrow head, any
    // other name the shape tool of that preset.
    [[nodiscard]] static EditorToolSpec forGalleryShape(const QString& preset);

    bool operator==(const EditorToolSpec&) const = default;
};

// The cursor a tool kind shows while it waits for a press.
[[nodiscard]] EditorCursor baseCursorOf(EditorToolKind kind);

class EditorTool {
public:
    virtual ~EditorTool() = default;

    // A gesture of the tool is under way.
    [[nodiscard]] virtual bool active() const = 0;
    // Reverts the running gesture: what it committed is undone and its transaction
    // closed.
    virtual void cancel() = 0;
    // Cancels a running gesture and takes the tool's marks off the overlay.
    virtual void deactivate()
    {
        if (active())
            cancel();
    }
    // What the tool wants shown during its gesture.
    [[nodiscard]] virtual EditorCursor cursor() const { return EditorCursor::basic; }
    // Called once the tool is current: the crop tool shows its image's marks, the
    // edit-points tool its shape's points.
    virtual void shown() {}
};

// Makes the tool of a spec for a controller. The controller asks for the select tool
// once and keeps it across switches; every other spec gets a new tool.
using EditorToolFactory =
    std::function<std::shared_ptr<EditorTool>(EditorController& controller, const EditorToolSpec& spec)>;

} // namespace pellavo::engine
