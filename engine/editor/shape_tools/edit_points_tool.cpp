/*
 * Hit-tests the vertices, control handles and segments of one shape's path and writes edited paths
 * back as freeform geometry with a matching frame. Preset geometry is converted to a path on the
 * way, so the first edit replaces it. Taps and key presses make one-shot changes through
 * applyPath, while a drag keeps one gesture open from dragStart until dragEnd or dragCancel and
 * recomputes the path from the geometry saved at its start. The selected vertex index is shared by
 * all of these and decides which control handles are shown and can be grabbed.
 */
#include "engine/editor/shape_tools/edit_points_tool.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/gesture_transaction.h"
#include "engine/editor/scene/editor_scene.h"

#include "model/document/document_state.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolved_object.h"
#include "model/shapes/freeform_shape.h"
#include "model/shapes/shape_geometry.h"

#include <cmath>

namespace pellavo::engine {

using namespace pellavo::model;

namespace {

// Vertices and handles are compared in view pixels directly; segmentAt and nearFrame convert this
// reach to the shape's own units.
constexpr double kPointReachPixels = 7;

double viewDistance(Vec2 a, double x, double y)
{
    return std::hypot(a.x - x, a.y - y);
}

} // namespace

EditPointsTool::EditPointsTool(EditorController& controller, QString targetId)
    : PointerTool(controller), m_targetId(std::move(targetId))
{
}

EditPointsTool::~EditPointsTool() = default;

Ref<SceneObject> EditPointsTool::target(EditorController& controller) const
{
    const auto object = controller.scene()->objectFor(m_targetId);
    if (!object || object->locked() || object->object()->type() != ObjectType::shape)
        return nullptr;
    if (controller.selection().value().single() != m_targetId)
        return nullptr;
    return object;
}

// Gives points in box coordinates, from 0,0 to the frame's width and height, which is the space
// boxToSlide() maps from. A shape without geometry is treated as a rectangle, so it has points to
// edit too.
Ref<PathGeometry> EditPointsTool::pathOf(const SceneObject& object)
{
    const auto& resolved = object.resolved();
    Ref<ShapeGeometry> geometry = resolved->geometry;
    if (!geometry)
        geometry = PresetGeometry::make(QStringLiteral("rect"));
    return ShapeGeometry::toPathGeometry(geometry, object.frame().width, object.frame().height);
}

std::optional<int> EditPointsTool::vertexAt(EditorController& controller, const SceneObject& object, double x,
                                            double y) const
{
    std::optional<int> found;
    // Starting at the reach makes it the outer limit, and the nearest vertex within it wins. On an
    // exact tie the later one is taken, so of two coinciding vertices the second is picked.
    double best = kPointReachPixels;
    for (const PathVertex& vertex : PathPoints::fromPath(pathOf(object)->path)) {
        const Vec2 at = controller.viewport().toView(object.boxToSlide().apply(vertex.point));
        const double d = viewDistance(at, x, y);
        if (d <= best) {
            best = d;
            found = vertex.index;
        }
    }
    return found;
}

// Considers the selected vertex only, matching the handle lines showMarks draws. The incoming
// handle wins where both are in reach.
std::optional<CurveHandle> EditPointsTool::handleAt(EditorController& controller, const SceneObject& object,
                                                    double x, double y) const
{
    if (!m_selected)
        return std::nullopt;
    for (const PathVertex& vertex : PathPoints::fromPath(pathOf(object)->path)) {
        if (vertex.index != *m_selected)
            continue;
        const auto near = [&](const std::optional<Vec2>& control) {
            return control
                && viewDistance(controller.viewport().toView(object.boxToSlide().apply(*control)), x, y)
                <= kPointReachPixels;
        };
        if (near(vertex.incoming))
            return CurveHandle::incoming;
        if (near(vertex.outgoing))
            return CurveHandle::outgoing;
    }
    return std::nullopt;
}

std::optional<SegmentHit> EditPointsTool::segmentAt(EditorController& controller, const SceneObject& object,
                                                    double x, double y) const
{
    const auto inverse = object.boxToSlide().invert();
    if (!inverse)
        return std::nullopt;
    const Vec2 local = inverse->apply(controller.viewport().toSlide(x, y));
    // The path is tested in box units, so the pixel reach is converted: with pixelEmu() at 9525
    // and a scale of 1 it is 7 * 9525 = 66675. The lower bound on the scale prevents a division by
    // zero.
    const double tolerance = controller.viewport().pixelEmu() * kPointReachPixels / std::max(object.boxToSlide().scaleFactor(), 1e-12);
    return PathPoints::hitSegment(pathOf(object)->path, local, tolerance);
}

// Tells whether a point lies in the frame grown by the pixel reach. The test runs in the shape's
// unrotated box, so it also fits rotated shapes. Callers use it to decide whether a press is far
// enough away to end editing.
bool EditPointsTool::nearFrame(EditorController& controller, const SceneObject& object, double x, double y)
{
    const auto inverse = object.boxToSlide().invert();
    if (!inverse)
        return false;
    const Vec2 local = inverse->apply(controller.viewport().toSlide(x, y));
    const double reach = controller.viewport().pixelEmu() * kPointReachPixels / std::max(object.boxToSlide().scaleFactor(), 1e-12);
    return Box{0, 0, object.frame().width, object.frame().height}.inflate(reach).contains(local);
}

void EditPointsTool::showMarks(EditorController& controller)
{
    const auto object = target(controller);
    if (!object) {
        controller.overlay().setEditMarks(std::nullopt);
        return;
    }
    ShapeEditMarks marks;
    const Affine& toSlide = object->boxToSlide();
    const auto vertices = PathPoints::fromPath(pathOf(*object)->path);
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vec2 at = toSlide.apply(vertices[i].point);
        marks.vertices.push_back(at);
        if (m_selected && vertices[i].index == *m_selected) {
            // The overlay gets the position in marks.vertices, whereas m_selected holds the
            // vertex's own index; the two must not be interchanged.
            marks.selected = int(i);
            if (vertices[i].incoming)
                marks.handleLines.emplace_back(at, toSlide.apply(*vertices[i].incoming));
            if (vertices[i].outgoing)
                marks.handleLines.emplace_back(at, toSlide.apply(*vertices[i].outgoing));
        }
    }
    controller.overlay().setEditMarks(marks);
}

void EditPointsTool::leave(EditorController& controller)
{
    // Clearing comes before setTool, which may destroy the tool; callers return straight after
    // leave for the same reason.
    controller.overlay().setEditMarks(std::nullopt);
    controller.setTool(EditorToolSpec{});
}

void EditPointsTool::deactivate()
{
    PointerTool::deactivate();
    m_controller.overlay().setEditMarks(std::nullopt);
}

// Commits a finished path as a complete gesture of its own. The frame and geometry come from the
// scene object, but the shape to change is read from the current document. Nothing is committed
// when the path cannot be fitted or the entity is no longer a shape.
void EditPointsTool::applyPath(EditorController& controller, const SceneObject& object, const PathData& path)
{
    const auto geometry = pathOf(object);
    const auto fitted = FreeformShape::fitInto(object.frame(), path, geometry->filled);
    const auto shape = entityCast<ShapeObject>(controller.document().current()[m_targetId]);
    if (!fitted || !shape)
        return;
    const auto next = shape->withGeometry(fitted->second)->withObjectFrame(fitted->first);
    auto transaction = controller.beginGesture({m_targetId});
    transaction->commit({{m_targetId, next}}, ChangeName(EditName::editPoints, 1),
                        {{}, controller.scopeId(), std::nullopt});
    transaction->end();
    controller.settle();
    // Drawn after settle, and from m_selected, so callers must update the selection before calling
    // applyPath.
    showMarks(controller);
}

void EditPointsTool::deleteVertex(EditorController& controller, const SceneObject& object, int index)
{
    const auto path = PathPoints::deleteVertex(pathOf(object)->path, index);
    // An empty result means the vertex cannot be removed; the shape and the selection then stay as
    // they are.
    if (!path)
        return;
    // The old index would point to a different vertex, or to none, once the path is shorter.
    m_selected.reset();
    applyPath(controller, object, *path);
}

void EditPointsTool::tap(EditorController& controller, const ToolPoint& point)
{
    const auto object = target(controller);
    if (!object) {
        leave(controller);
        return;
    }
    if (const auto vertex = vertexAt(controller, *object, point.x, point.y)) {
        m_selected = vertex;
        showMarks(controller);
        return;
    }
    // A control handle can lie well outside the frame, so it is tested separately; otherwise
    // tapping it would end editing.
    if (!handleAt(controller, *object, point.x, point.y) && !nearFrame(controller, *object, point.x, point.y))
        leave(controller);
}

void EditPointsTool::doubleTap(EditorController& controller, const ToolPoint& point)
{
    const auto object = target(controller);
    if (!object) {
        leave(controller);
        return;
    }
    // The vertex test comes before the segment test because a vertex also lies on its adjoining
    // segments. In the other order a double click meant to remove it would insert a point.
    if (const auto vertex = vertexAt(controller, *object, point.x, point.y)) {
        deleteVertex(controller, *object, *vertex);
        return;
    }
    if (const auto hit = segmentAt(controller, *object, point.x, point.y)) {
        const PathData path = PathPoints::insertPoint(pathOf(*object)->path, *hit);
        m_selected = hit->index;
        applyPath(controller, *object, path);
        return;
    }
    if (!nearFrame(controller, *object, point.x, point.y))
        leave(controller);
}

EditorCursor EditPointsTool::hover(EditorController& controller, PointerKind, double x, double y)
{
    const auto object = target(controller);
    if (!object)
        return EditorCursor::basic;
    showMarks(controller);
    // Uses the same reach as dragStart, so the grab cursor appears where a drag would take hold.
    if (vertexAt(controller, *object, x, y) || handleAt(controller, *object, x, y))
        return EditorCursor::grab;
    if (segmentAt(controller, *object, x, y))
        return EditorCursor::precise;
    return EditorCursor::basic;
}

DragOutcome EditPointsTool::dragStart(EditorController& controller, const ToolPoint& point, double pressX,
                                      double pressY)
{
    if (isActive())
        dragCancel(controller);
    const auto object = target(controller);
    if (!object) {
        leave(controller);
        return DragOutcome::navigate;
    }
    const auto handle = handleAt(controller, *object, pressX, pressY);
    // Handles take precedence, so a handle of the selected vertex can still be grabbed when it
    // lies within reach of a vertex.
    const auto vertex = handle ? std::nullopt : vertexAt(controller, *object, pressX, pressY);
    if (!handle && !vertex) {
        if (!nearFrame(controller, *object, pressX, pressY))
            leave(controller);
        // A press inside the frame that misses the points navigates but keeps the tool open; one
        // beyond the frame has ended it by now.
        return DragOutcome::navigate;
    }
    // Dragging an unselected vertex selects it in the same movement. A handle drag needs no such
    // step, since handleAt finds handles of the selected vertex only.
    if (vertex)
        m_selected = vertex;
    m_drag = handle ? PointDrag::handle : PointDrag::vertex;
    m_handle = handle;
    // Object, geometry and inverse are frozen together because each commit refits the frame and so
    // moves the origin of the box coordinates. If a left vertex of an unrotated shape goes to x =
    // -20, the refitted box starts there, and the same slide point would read as about 0 through a
    // fresh transform.
    m_startObject = object;
    m_startGeometry = pathOf(*object);
    m_inverse = object->boxToSlide().invert();
    m_transaction = controller.beginGesture({m_targetId});
    dragUpdate(controller, point.intents, point.x, point.y);
    return DragOutcome::tool;
}

void EditPointsTool::dragUpdate(EditorController& controller, const GestureIntents&, double x, double y)
{
    // A shape whose transform cannot be inverted has no m_inverse; its drag then runs to the end
    // without committing anything.
    if (m_drag == PointDrag::none || !m_startGeometry || !m_inverse || !m_selected)
        return;
    const auto shape = entityCast<ShapeObject>(controller.document().current()[m_targetId]);
    if (!shape)
        return;
    const Vec2 local = m_inverse->apply(controller.viewport().toSlide(x, y));
    const PathData path = m_drag == PointDrag::vertex
        ? PathPoints::moveVertex(m_startGeometry->path, *m_selected, local)
        : PathPoints::moveControl(m_startGeometry->path, *m_selected, *m_handle, local);
    // The path is in the coordinates of the start frame, so it is fitted against that frame and
    // not the one from the last commit.
    const auto fitted = FreeformShape::fitInto(m_startObject->frame(), path, m_startGeometry->filled);
    // A path that cannot be fitted skips this move; the previous commit stands until a later
    // position works.
    if (!fitted)
        return;
    const auto next = shape->withGeometry(fitted->second)->withObjectFrame(fitted->first);
    m_transaction->commit({{m_targetId, next}}, ChangeName(EditName::editPoints, 1),
                          {{}, controller.scopeId(), std::nullopt});
    showMarks(controller);
}

void EditPointsTool::dragEnd(EditorController& controller, const GestureIntents& intents, double x, double y)
{
    if (m_drag == PointDrag::none)
        return;
    // Takes in the release position while the transaction is still open.
    dragUpdate(controller, intents, x, y);
    m_transaction->end();
    reset(controller);
}

void EditPointsTool::dragCancel(EditorController& controller)
{
    if (m_drag == PointDrag::none)
        return;
    m_transaction->cancel(ChangeName(EditName::editPoints, 1));
    reset(controller);
}

void EditPointsTool::reset(EditorController& controller)
{
    // m_selected is deliberately not cleared here, so the vertex stays marked after the drag and
    // onDelete can act on it.
    m_drag = PointDrag::none;
    m_handle.reset();
    m_transaction.reset();
    m_startObject.reset();
    m_startGeometry.reset();
    m_inverse.reset();
    controller.settle();
    showMarks(controller);
}

bool EditPointsTool::onEnter(EditorController& controller)
{
    // The tool may be gone after this call, so only a constant is returned.
    leave(controller);
    return true;
}

bool EditPointsTool::onDelete(EditorController& controller)
{
    const auto object = target(controller);
    // False means there was nothing to act on. Once a vertex is selected the result is true, even
    // if deleteVertex leaves the path unchanged.
    if (!object || !m_selected)
        return false;
    deleteVertex(controller, *object, *m_selected);
    return true;
}

} // namespace pellavo::engine
