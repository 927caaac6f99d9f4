/*
 * Creates a new object from a tap or a drag, according to the tool's spec. A tap makes one of
 * default size in a single step. A drag goes through dragStart, any number of dragUpdate calls,
 * then dragEnd or dragCancel; m_active marks that span, and calls outside it do nothing. During
 * the drag the growing object is already in the document, written by a gesture transaction that
 * dragEnd closes and dragCancel cancels. Tap and dragEnd both hand over to finish, which selects
 * the result and changes the tool.
 */
#include "engine/editor/shape_tools/create_tool.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/gesture_transaction.h"
#include "engine/editor/scene/editor_scene.h"

#include "model/document/document_state.h"
#include "model/objects/object_container.h"
#include "model/objects/slide_object.h"

#include <algorithm>
#include <cmath>

namespace pellavo::engine {

using namespace pellavo::model;

namespace {

// Multiplied by pixelEmu where it is used, so the reach stays the same in pixels while its length
// on the slide changes with zoom.
constexpr double kSiteReachPixels = 10;

// Leaves dx and dy at their defaults: the tool has applied the shift itself, and the overlay needs
// just the lines.
SnapResult guideLinesOf(const SnapResult& result)
{
    SnapResult shown;
    shown.guides = result.guides;
    return shown;
}

} // namespace

CreateTool::CreateTool(EditorController& controller, EditorToolSpec spec)
    : PointerTool(controller), m_spec(std::move(spec))
{
}

CreateTool::~CreateTool() = default;

bool CreateTool::drawsLine() const
{
    return m_spec.kind == EditorToolKind::line || m_spec.kind == EditorToolKind::connector;
}

Box CreateTool::constrainedBox(Vec2 p, const GestureIntents& intents) const
{
    double dx = p.x - m_startPoint.x;
    double dy = p.y - m_startPoint.y;
    if (intents.keepProportions && m_spec.kind != EditorToolKind::textBox) {
        // The longer side wins and copysign keeps the drag's quadrant: (30, -50) becomes (50,
        // -50). Text boxes are exempt and follow the pointer freely.
        const double side = std::max(std::abs(dx), std::abs(dy));
        dx = std::copysign(side, dx);
        dy = std::copysign(side, dy);
    }
    // The press point becomes the centre, so a drag of (30, 20) gives a box of 60 by 40.
    if (intents.fromCenter)
        return {m_startPoint.x - std::abs(dx), m_startPoint.y - std::abs(dy), 2 * std::abs(dx), 2 * std::abs(dy)};
    return Box::fromPoints(m_startPoint, m_startPoint + Vec2{dx, dy});
}

void CreateTool::tap(EditorController& controller, const ToolPoint& point)
{
    const Vec2 at = controller.viewport().toSlide(point.x, point.y);
    const auto [width, height] = controller.defaultSize(m_spec);
    ObjectFrame frame;
    // A line starts at the tapped point and runs level to the right; other objects are centred on
    // it.
    if (drawsLine()) {
        frame = ObjectFrame{at.x, at.y, double(width), 0};
    } else {
        frame = ObjectFrame{at.x - double(width) / 2, at.y - double(height) / 2, double(width), double(height)};
    }
    const auto id = controller.createFromTool(m_spec, frame);
    finish(controller, id, m_spec.kind == EditorToolKind::textBox, at);
}

EditorCursor CreateTool::hover(EditorController& controller, PointerKind, double x, double y)
{
    controller.overlay().mark(std::nullopt);
    if (drawsLine()) {
        const auto site = controller.connectionSiteAt(controller.viewport().toSlide(x, y),
                                                      controller.viewport().pixelEmu() * kSiteReachPixels);
        controller.overlay().setSite(site ? std::optional<Vec2>(site->second) : std::nullopt);
    }
    return m_spec.kind == EditorToolKind::textBox ? EditorCursor::text : EditorCursor::precise;
}

DragOutcome CreateTool::dragStart(EditorController& controller, const ToolPoint& point, double pressX, double pressY)
{
    // An unfinished drag is cancelled first, since its transaction would otherwise be replaced
    // below without being closed.
    if (isActive())
        dragCancel(controller);
    controller.exitGroup(true);
    controller.deselect();
    // Returning here leaves m_active false, so the updates and the end of this drag are ignored.
    // The selection has already been cleared by then.
    if (!controller.slideId().value() || !controller.checkObjectLimit(1))
        return DragOutcome::tool;
    // The object starts where the pointer was pressed, not where it had moved to when the drag was
    // recognised.
    m_startPoint = controller.viewport().toSlide(pressX, pressY);
    m_startConnection.reset();
    if (drawsLine() && !point.intents.noSnap) {
        if (const auto site = controller.connectionSiteAt(m_startPoint,
                                                          controller.viewport().pixelEmu() * kSiteReachPixels)) {
            m_startConnection = site->first;
            m_startPoint = site->second;
        }
    }
    // This zero-sized object stays the template for the whole drag: each update derives a new
    // object from it, so changes do not pile up from one move to the next.
    m_object = controller.newShape(m_spec, ObjectFrame{m_startPoint.x, m_startPoint.y, 0, 0});
    if (!m_object)
        return DragOutcome::tool;
    m_snap = controller.snapSession({}, std::nullopt);
    m_transaction = controller.beginGesture({m_object->id()});
    m_active = true;
    // The first update runs at once, so the object already reaches the pointer without waiting for
    // another move.
    dragUpdate(controller, point.intents, point.x, point.y);
    return DragOutcome::tool;
}

void CreateTool::dragUpdate(EditorController& controller, const GestureIntents& intents, double x, double y)
{
    if (!m_active || !m_object)
        return;
    const std::optional<QString>& slideId = controller.slideId().value();
    const EntityRef slide = slideId ? controller.document().current()[*slideId] : nullptr;
    const ObjectContainer* container = ObjectContainer::of(slide);
    if (!container)
        return;
    Vec2 p = controller.viewport().toSlide(x, y);
    const bool snapping = !intents.noSnap && m_snap;
    EditorOverlay& overlay = controller.overlay();
    // Marks from the previous move are cleared first, as the branches below set them again just
    // where they apply.
    overlay.setSnap(SnapResult{});
    overlay.setSite(std::nullopt);

    Ref<SlideObject> next;
    if (drawsLine()) {
        // The angle is applied before the site search, so a connection site in reach still
        // overrides it. Guide snapping is skipped with this intent because its shift could turn
        // the line off that angle.
        if (intents.keepProportions)
            p = snapAngle(m_startPoint, p);
        std::optional<ConnectorEnd> endConnection;
        if (!intents.noSnap) {
            const auto site = controller.connectionSiteAt(p, controller.viewport().pixelEmu() * kSiteReachPixels,
                                                          m_object->id());
            if (site) {
                endConnection = site->first;
                p = site->second;
                overlay.setSite(site->second);
            } else if (snapping && !intents.keepProportions) {
                const SnapResult result = m_snap->snap(Box{p.x, p.y, 0, 0}, controller.snapTolerance());
                p = p + Vec2{result.dx, result.dy};
                overlay.setSnap(guideLinesOf(result));
            }
        }
        next = m_object->withObjectFrame(ObjectFrame::between(m_startPoint, p));
        // Both ends are set on every move, so leaving a site also drops the connection to it.
        if (const auto connector = entityCast<ConnectorObject>(next))
            next = connector->withEnds(m_startConnection, endConnection);
    } else {
        Box box = constrainedBox(p, intents);
        if (snapping) {
            // The directions tell the snap which way the box grows from the press point; a pointer
            // level with the start counts as positive.
            const int xDirection = p.x >= m_startPoint.x ? 1 : -1;
            const int yDirection = p.y >= m_startPoint.y ? 1 : -1;
            const SnapResult result = m_snap->snapEdges(box, intents.keepProportions, xDirection, yDirection,
                                                        controller.snapTolerance());
            if (result.dx != 0 || result.dy != 0) {
                // The shift moves the pointer, not the box, and the box is then rebuilt so that
                // proportions and centring still hold. From a start of (100, 100), a pointer at
                // (190, 150) with dx = 10 gives a box 100 wide.
                p = p + Vec2{result.dx, result.dy};
                box = constrainedBox(p, intents);
            }
            overlay.setSnap(guideLinesOf(result));
        }
        next = m_object->withObjectFrame(ObjectFrame{box.x, box.y, box.width, box.height});
    }

    const QString& id = m_object->id();
    QStringList children;
    for (const QString& child : container->children()) {
        // The id is left out here and appended once below, so repeated commits do not list the
        // object twice and it stays last.
        if (child != id)
            children.push_back(child);
    }
    children.push_back(id);
    // Slide and object go into one commit, so the child list and the object it names change
    // together.
    m_transaction->commit({{*slideId, container->withChildren(children)}, {id, next}},
                          ChangeName(EditName::create, 1, objectTypeName(m_object->type())),
                          {{id}, std::nullopt, QStringList{id}});
}

void CreateTool::dragEnd(EditorController& controller, const GestureIntents& intents, double x, double y)
{
    if (!m_active)
        return;
    // The release point may differ from the last move, so it is applied before the transaction
    // ends.
    dragUpdate(controller, intents, x, y);
    // The id is copied out before reset drops m_object. It stays empty when the document does not
    // hold the object, and finish then selects nothing.
    const std::optional<QString> id =
        m_object && controller.document().current()[m_object->id()] ? std::optional<QString>(m_object->id())
                                                                     : std::nullopt;
    const bool textBox = m_spec.kind == EditorToolKind::textBox;
    m_transaction->end();
    reset(controller);
    finish(controller, id, textBox, controller.viewport().toSlide(x, y));
}

void CreateTool::dragCancel(EditorController& controller)
{
    if (!m_active)
        return;
    m_transaction->cancel(ChangeName(EditName::create, 1));
    reset(controller);
}

void CreateTool::reset(EditorController& controller)
{
    // The drag's state is cleared before settle, so the controller settles with no gesture active
    // in this tool.
    m_active = false;
    m_transaction.reset();
    m_object.reset();
    m_snap.reset();
    m_startConnection.reset();
    controller.settle();
}

void CreateTool::finish(EditorController& controller, const std::optional<QString>& id, bool textBox, Vec2 at)
{
    controller.overlay().setSite(std::nullopt);
    // Without an object the site mark is still cleared, but the selection and the tool stay as
    // they are.
    if (!id)
        return;
    controller.select({*id}, std::nullopt);
    controller.setTool(EditorToolSpec{});
    // Activation comes after the selection and the tool change, and passes the slide point where
    // the pointer was released or tapped.
    if (textBox)
        controller.activate(*id, at);
}

} // namespace pellavo::engine
