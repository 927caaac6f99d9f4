// Drawing a new shape, text box, line or connector. The object exists from the
// first pointer move and is committed again on every move under one gesture, so a
// creation is one undo step; a click makes it at the default size. Line and
// connector ends attach to the connection sites of other objects within 10 px.
#pragma once

#include "engine/editor/snap/snap_session.h"
#include "engine/editor/tools/pointer_tool.h"
#include "model/base/ref.h"
#include "model/geometry/box.h"
#include "model/geometry/vec2.h"
#include "model/objects/connector_object.h"

#include <memory>
#include <optional>

namespace pellavo::model {
class SlideObject;
}

namespace pellavo::engine {

class GestureTransaction;

class CreateTool final : public PointerTool {
public:
    CreateTool(EditorController& controller, EditorToolSpec spec);
    ~CreateTool() override;

    void tap(EditorController& controller, const ToolPoint& point) override;
    void doubleTap(EditorController&, const ToolPoint&) override {}
    EditorCursor hover(EditorController& controller, PointerKind kind, double x, double y) override;
    DragOutcome dragStart(EditorController& controller, const ToolPoint& point, double pressX,
                          double pressY) override;
    void dragUpdate(EditorController& controller, const GestureIntents& intents, double x, double y) override;
    void dragEnd(EditorController& controller, const GestureIntents& intents, double x, double y) override;
    void dragCancel(EditorController& controller) override;
    [[nodiscard]] bool isActive() const override { return m_active; }
    // While drawing; the text-box tool waits with the text cursor (its base cursor).
    [[nodiscard]] EditorCursor cursor() const override { return EditorCursor::precise; }

    // The box a drag from the start point to p spans (slide EMU).
    [[nodiscard]] model::Box constrainedBox(model::Vec2 p, const GestureIntents& intents) const;

private:
    [[nodiscard]] bool drawsLine() const;
    void reset(EditorController& controller);
    // Selects the new object and returns to the select tool; the tool may be gone
    // when this returns.
    static void finish(EditorController& controller, const std::optional<QString>& id, bool textBox,
                       model::Vec2 at);

    EditorToolSpec m_spec;
    std::unique_ptr<GestureTransaction> m_transaction;
    model::Ref<model::SlideObject> m_object;
    model::Vec2 m_startPoint;
    std::optional<SnapSession> m_snap;
    std::optional<model::ConnectorEnd> m_startConnection;
    bool m_active = false;
};

} // namespace pellavo::engine
