// Dragging an adjust handle of a preset shape: every pointer position becomes the
// adjust values that bring the handle nearest to it, committed as one undo step.
#pragma once

#include "engine/editor/scene_object.h"
#include "model/base/ref.h"
#include "model/geometry/vec2.h"
#include "model/shapes/shape_adjust_handles.h"

#include <memory>
#include <optional>

namespace pellavo::model {
class ShapeObject;
}

namespace pellavo::engine {

class EditorController;
class GestureTransaction;

// An adjust handle of the selected shape, with its scene object and its place in
// the view.
struct AdjustHandleHit {
    model::AdjustHandle handle;
    model::Ref<SceneObject> object;
    model::Vec2 screen;
};

class AdjustHandleDrag {
public:
    // Opens the gesture over the shape.
    AdjustHandleDrag(EditorController& controller, AdjustHandleHit hit);
    ~AdjustHandleDrag();
    AdjustHandleDrag(const AdjustHandleDrag&) = delete;
    AdjustHandleDrag& operator=(const AdjustHandleDrag&) = delete;

    void update(EditorController& controller, double x, double y);
    void end();
    // Puts the shape back as it was, absent values included.
    void cancel();

private:
    std::unique_ptr<GestureTransaction> m_transaction;
    AdjustHandleHit m_hit;
    model::Ref<model::ShapeObject> m_startShape;
    std::optional<model::AdjustValues> m_latest;
};

} // namespace pellavo::engine
