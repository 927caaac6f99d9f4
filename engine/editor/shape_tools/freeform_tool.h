// Drawing a freeform shape: clicks place the vertices of a polygon, a drag draws a
// freehand stroke thinned to a few vertices, and both mix. A click near the first
// vertex closes the shape; a double click, Enter or a lone freehand drag finishes
// it. The finished shape goes in as one "drawFreeform" step and the editor returns
// to the select tool.
#pragma once

#include "engine/editor/tools/pointer_tool.h"
#include "model/geometry/vec2.h"

#include <optional>
#include <span>
#include <vector>

namespace pellavo::engine {

// The stroke thinned by the Ramer-Douglas-Peucker rule at tolerance (EMU), after
// dropping samples that are not finite or within 0.5 EMU of the previous kept one.
[[nodiscard]] std::vector<model::Vec2> simplifyStroke(std::span<const model::Vec2> samples, double tolerance);

class FreeformTool final : public PointerTool, public ShapeToolKeys {
public:
    FreeformTool(EditorController& controller, bool curve);

    void tap(EditorController& controller, const ToolPoint& point) override;
    void doubleTap(EditorController& controller, const ToolPoint& point) override;
    EditorCursor hover(EditorController& controller, PointerKind kind, double x, double y) override;
    DragOutcome dragStart(EditorController& controller, const ToolPoint& point, double pressX,
                          double pressY) override;
    void dragUpdate(EditorController& controller, const GestureIntents& intents, double x, double y) override;
    void dragEnd(EditorController& controller, const GestureIntents& intents, double x, double y) override;
    void dragCancel(EditorController& controller) override;
    [[nodiscard]] bool isActive() const override { return m_drawing; }
    [[nodiscard]] EditorCursor cursor() const override { return EditorCursor::precise; }
    void deactivate() override;

    bool onEnter(EditorController& controller) override;
    bool onDelete(EditorController& controller) override;

    [[nodiscard]] const std::vector<model::Vec2>& points() const { return m_points; }

private:
    // More than 2 points and the first within 8 view pixels of p.
    [[nodiscard]] bool closesAt(EditorController& controller, model::Vec2 p) const;
    void showMarks(EditorController& controller);
    void clear();
    // Inserts the shape and returns to the select tool; the tool may be gone after.
    void finish(EditorController& controller, bool closed);

    bool m_curve;
    std::vector<model::Vec2> m_points;
    std::vector<model::Vec2> m_stroke;
    bool m_drawing = false;
    std::optional<model::Vec2> m_rubberBand;
};

} // namespace pellavo::engine
