// Editing the path of one shape point by point: dragging a vertex or a control
// handle reshapes it, a double click on a segment inserts a vertex and one on a
// vertex removes it. After every change the frame is refitted around the path so
// that untouched points keep their place on the slide. Each drag, insertion or
// deletion is one "editPoints" step.
#pragma once

#include "engine/editor/tools/pointer_tool.h"
#include "model/base/ref.h"
#include "model/geometry/affine.h"
#include "model/geometry/object_frame.h"
#include "model/geometry/path_points.h"

#include <QString>

#include <memory>
#include <optional>

namespace pellavo::model {
class PathData;
class PathGeometry;
} // namespace pellavo::model

namespace pellavo::engine {

class GestureTransaction;
class SceneObject;

enum class PointDrag : uint8_t { none, vertex, handle };

class EditPointsTool final : public PointerTool, public ShapeToolKeys {
public:
    EditPointsTool(EditorController& controller, QString targetId);
    ~EditPointsTool() override;

    void tap(EditorController& controller, const ToolPoint& point) override;
    void doubleTap(EditorController& controller, const ToolPoint& point) override;
    EditorCursor hover(EditorController& controller, PointerKind kind, double x, double y) override;
    DragOutcome dragStart(EditorController& controller, const ToolPoint& point, double pressX,
                          double pressY) override;
    void dragUpdate(EditorController& controller, const GestureIntents& intents, double x, double y) override;
    void dragEnd(EditorController& controller, const GestureIntents& intents, double x, double y) override;
    void dragCancel(EditorController& controller) override;
    [[nodiscard]] bool isActive() const override { return m_drag != PointDrag::none; }
    [[nodiscard]] EditorCursor cursor() const override { return EditorCursor::grabbing; }
    void shown() override { showMarks(m_controller); }
    void deactivate() override;

    bool onEnter(EditorController& controller) override;
    bool onDelete(EditorController& controller) override;

    [[nodiscard]] std::optional<int> selectedVertex() const { return m_selected; }

private:
    [[nodiscard]] model::Ref<SceneObject> target(EditorController& controller) const;
    // The shape's path at its frame size.
    [[nodiscard]] static model::Ref<model::PathGeometry> pathOf(const SceneObject& object);
    [[nodiscard]] std::optional<int> vertexAt(EditorController& controller, const SceneObject& object, double x,
                                              double y) const;
    [[nodiscard]] std::optional<model::CurveHandle> handleAt(EditorController& controller, const SceneObject& object,
                                                            double x, double y) const;
    [[nodiscard]] std::optional<model::SegmentHit> segmentAt(EditorController& controller, const SceneObject& object,
                                                             double x, double y) const;
    [[nodiscard]] static bool nearFrame(EditorController& controller, const SceneObject& object, double x, double y);
    void deleteVertex(EditorController& controller, const SceneObject& object, int index);
    void applyPath(EditorController& controller, const SceneObject& object, const model::PathData& path);
    void showMarks(EditorController& controller);
    void reset(EditorController& controller);
    // Ends point editing; the tool may be gone when this returns.
    static void leave(EditorController& controller);

    QString m_targetId;
    std::optional<int> m_selected;
    PointDrag m_drag = PointDrag::none;
    std::optional<model::CurveHandle> m_handle;
    std::unique_ptr<GestureTransaction> m_transaction;
    model::Ref<SceneObject> m_startObject;
    model::Ref<model::PathGeometry> m_startGeometry;
    std::optional<model::Affine> m_inverse;
};

} // namespace pellavo::engine
