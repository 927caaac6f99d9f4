/*
 * Turns taps, hovers and drags of the primary pointer into selection changes and into edits of
 * objects, connectors and guides. dragStart tests what lies under the press and picks one
 * SelectDragMode; dragUpdate then dispatches on that mode, and dragEnd or dragCancel finishes and
 * calls reset. Move and handle drags share beginObjects, which records the start frames and scope
 * transform, and they commit their edits through one gesture transaction. Updates compute from the
 * recorded start plus the present pointer position, not from the previous update, so rounding and
 * snapping do not build up. Marquee and guide drags open no transaction and work through the
 * overlay and the guides value instead.
 */
#include "engine/editor/tools/select_tool.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/gesture_transaction.h"
#include "engine/editor/resize_frame.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/tools/adjust_handle_drag.h"

#include "model/document/document_state.h"
#include "model//edits/object_ops.h"
#include "model/objects/connector_object.h"
#include "model/objects/object_container.h"
#include "model/objects/slide_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellavo::engine {

using namespace pellavo::model;

namespace {

// Upper limit for guides added by a drag, counted separately for vertical and horizontal ones.
constexpr int kGuidesPerDirection = 32;
// The smallest size a resize may reach, in view pixels; the update methods convert it to document
// units at the current zoom.
constexpr double kMinSizePixels = 2;
constexpr double kAngleStep = 15;
// Degrees on either side of a kAngleStep multiple within which a free rotation is pulled onto it.
constexpr double kMagnetReach = 4;

// The result lies between -180 and 180, so the difference of two such angles can exceed a half
// turn and has to go through wrapDegrees.
double degreesOf(Vec2 v)
{
    return std::atan2(v.y, v.x) * 180 / std::numbers::pi;
}

// Into (-180, 180]: a half turn is always +180.
double wrapDegrees(double degrees)
{
    // fmod keeps the sign of its input and stays within one turn, so a single correction is
    // enough: 190 becomes -170, -190 becomes 170 and 540 becomes 180.
    double d = std::fmod(degrees, 360.0);
    if (d <= -180)
        d += 360;
    else if (d > 180)
        d -= 360;
    return d;
}

QSet<QString> setOf(const QStringList& ids)
{
    return QSet<QString>(ids.begin(), ids.end());
}

// Callers test the result for null, and leave out an object that is no longer found during a drag.
Ref<SlideObject> slideObjectIn(const Presentation& presentation, const QString& id)
{
    return entityCast<SlideObject>(presentation.find(EntityFilter::slideObject(), id));
}

// A snap result showing only its guide lines.
SnapResult linesOnly(const SnapResult& result)
{
    SnapResult shown;
    shown.guides = result.guides;
    return shown;
}

} // namespace

SelectTool::SelectTool(EditorController& controller) : PointerTool(controller) {}
SelectTool::~SelectTool() = default;

// Follows the running drag, while hover picks the cursor when none runs. Handle modes reuse the
// cursor stored in m_handle at the press, so it stays the same even if the pointer leaves the
// handle.
EditorCursor SelectTool::cursor() const
{
    switch (m_mode) {
    case SelectDragMode::move: return m_duplicating ? EditorCursor::copy : EditorCursor::move;
    case SelectDragMode::rotate: return EditorCursor::grabbing;
    case SelectDragMode::resize:
    case SelectDragMode::scale:
    case SelectDragMode::elbowMiddle: return m_handle ? m_handle->cursor : EditorCursor::basic;
    case SelectDragMode::lineEnd:
    case SelectDragMode::adjust: return EditorCursor::precise;
    case SelectDragMode::guide: return m_guideVertical ? EditorCursor::resizeColumn : EditorCursor::resizeRow;
    case SelectDragMode::marquee:
    case SelectDragMode::none: break;
    }
    return EditorCursor::basic;
}

// Pulls only when close: 43 is 2 degrees from 45 and becomes 45, while 50 is 5 degrees away and
// stays 50.
double SelectTool::magnetAngle(double degrees)
{
    const double nearest = std::round(degrees / kAngleStep) * kAngleStep;
    return std::abs(nearest - degrees) <= kMagnetReach ? nearest : degrees;
}

// --- Taps and hover ---------------------------------------------------------------------

void SelectTool::tap(EditorController& controller, const ToolPoint& point)
{
    // A tap on an adjust or frame handle does nothing. Without these two tests it would fall
    // through to the object or empty space beneath the handle and change the selection the handle
    // belongs to.
    if (controller.adjustHandleAt(point.kind, point.x, point.y))
        return;
    if (const auto frame = controller.selectionFrame();
        frame && frame->handleAt(controller.viewport(), point.kind, point.x, point.y, controller.profile().handleSize))
        return;
    const auto hit = controller.hitForTool(point, false);
    if (!hit) {
        // With the add modifier held, a tap that misses keeps the selection built up so far.
        if (!point.intents.addToSelection)
            controller.deselect();
        return;
    }
    if (point.intents.addToSelection)
        controller.toggleSelected(hit->id);
    else
        controller.select({hit->id}, controller.scopeId());
}

// Opens a group by entering its scope, passing along the child that holds the hit leaf. Any other
// object becomes the sole selection and is activated at the tapped slide position.
void SelectTool::doubleTap(EditorController& controller, const ToolPoint& point)
{
    const auto hit = controller.hitForTool(point, false);
    if (!hit)
        return;
    const auto scene = controller.scene();
    const auto object = scene->objectFor(hit->id);
    if (object && object->object()->type() == ObjectType::group) {
        // hit->id is the group in the current scope and hit->leafId the innermost object hit;
        // childOfScope finds the group's child on the path between them, so nested groups open one
        // level at a time.
        controller.enterScope(hit->id, scene->childOfScope(hit->leafId, hit->id));
        return;
    }
    controller.select({hit->id}, controller.scopeId());
    controller.activate(hit->id, controller.viewport().toSlide(point.x, point.y));
}

void SelectTool::contextPick(EditorController& controller, const ToolPoint& point)
{
    const auto hit = controller.hitForTool(point, true);
    if (!hit) {
        controller.deselect();
        return;
    }
    // A pick on an object that is already selected keeps the whole selection, so a context action
    // can apply to several objects.
    if (!controller.selection().value().contains(hit->id))
        controller.select({hit->id}, controller.scopeId());
}

// Tests targets in the same order as dragStart: adjust handle, frame handle, object, guide. Keep
// the two in step, or the cursor will promise a different action than the drag performs. Every
// path also sets or clears the overlay mark, so no stale highlight stays behind.
EditorCursor SelectTool::hover(EditorController& controller, PointerKind kind, double x, double y)
{
    EditorOverlay& overlay = controller.overlay();
    if (controller.adjustHandleAt(kind, x, y)) {
        overlay.mark(std::nullopt);
        return EditorCursor::precise;
    }
    if (const auto frame = controller.selectionFrame()) {
        if (const auto handle = frame->handleAt(controller.viewport(), kind, x, y, controller.profile().handleSize)) {
            overlay.mark(std::nullopt);
            return handleCursorFor(*frame, *handle, controller.viewport());
        }
    }
    if (const auto hit = controller.hitAt(kind, x, y)) {
        // Only unselected objects are marked; a selected one under the pointer clears the mark.
        overlay.mark(controller.selection().value().contains(hit->id) ? std::nullopt
                                                                        : std::optional<QString>(hit->id));
        return EditorCursor::move;
    }
    overlay.mark(std::nullopt);
    if (const auto guide = controller.guideAt(x, y))
        return guide->first ? EditorCursor::resizeColumn : EditorCursor::resizeRow;
    return EditorCursor::basic;
}

// --- Drag start --------------------------------------------------------------------------

DragOutcome SelectTool::dragStart(EditorController& controller, const ToolPoint& point, double pressX, double pressY)
{
    // A drag still running is cancelled first, because the code below overwrites the state that is
    // needed to roll it back.
    if (isActive())
        dragCancel(controller);

    // Hit tests use the press position, not the current one, since the pointer has already
    // travelled by the time a drag is recognised and may have left a small handle.
    if (auto hit = controller.adjustHandleAt(point.kind, pressX, pressY)) {
        m_scopeId = controller.scopeId();
        m_startSelection = controller.selection().value().ids;
        m_adjust = std::make_unique<AdjustHandleDrag>(controller, std::move(*hit));
        m_mode = SelectDragMode::adjust;
        // Applies the travel since the press at once. With a press at x 100 and a drag recognised
        // at x 106, the first update already covers those 6 pixels. The other branches do the
        // same, except the guide branch, which waits for the next update.
        dragUpdate(controller, point.intents, point.x, point.y);
        return DragOutcome::tool;
    }

    if (const auto frame = controller.selectionFrame()) {
        if (const auto handle =
                frame->handleAt(controller.viewport(), point.kind, pressX, pressY, controller.profile().handleSize)) {
            beginHandle(controller, *frame, *handle, pressX, pressY);
            // beginHandle leaves the mode at none when the drag cannot start, for instance when
            // every selected object is locked. The tool still claims the gesture, and later
            // updates do nothing.
            if (m_mode != SelectDragMode::none)
                dragUpdate(controller, point.intents, point.x, point.y);
            return DragOutcome::tool;
        }
    }

    const ToolPoint press{pressX, pressY, point.kind, point.intents};
    if (const auto hit = controller.hitForTool(press, false)) {
        // Selection changes before beginMove, which moves whatever is selected. Pressing an
        // unselected object therefore drags that object, and pressing a selected one drags the
        // whole selection. A cancel returns to the selection as it stands after this step.
        if (!controller.selection().value().contains(hit->id)) {
            if (point.intents.addToSelection)
                controller.toggleSelected(hit->id);
            else
                controller.select({hit->id}, controller.scopeId());
        }
        beginMove(controller, pressX, pressY);
        if (m_mode != SelectDragMode::none)
            dragUpdate(controller, point.intents, point.x, point.y);
        return DragOutcome::tool;
    }

    if (const auto guide = controller.guideAt(pressX, pressY)) {
        beginGuideDrag(controller, guide->second, guide->first);
        return DragOutcome::tool;
    }

    const EditorSelection& selection = controller.selection().value();
    m_mode = SelectDragMode::marquee;
    m_scopeId = selection.scopeId;
    m_startSelection = selection.ids;
    // Fixed at the start: releasing the modifier during the marquee does not change whether the
    // hits are added to the old selection.
    m_marqueeAdditive = point.intents.addToSelection;
    // Kept in slide coordinates, so the origin stays on the same spot of the slide if the viewport
    // changes during the drag.
    m_marqueeOrigin = controller.viewport().toSlide(pressX, pressY);
    controller.overlay().mark(std::nullopt);
    dragUpdate(controller, point.intents, point.x, point.y);
    return DragOutcome::tool;
}

// Shared setup for moves and handle drags. On success m_movingIds is not empty, each id in it has
// a start frame, and the scope transform is invertible; the update methods rely on all three. On
// false no mode is set and the caller must not open a transaction.
bool SelectTool::beginObjects(EditorController& controller, bool snap)
{
    const auto scene = controller.scene();
    const EditorSelection& selection = controller.selection().value();
    m_scopeId = selection.scopeId;
    m_startSelection = selection.ids;
    m_movingIds.clear();
    // Locked objects stay selected but are left out of the drag; if nothing else is selected, the
    // drag does not start.
    for (const QString& id : selection.ids) {
        const auto object = scene->objectFor(id);
        if (object && !object->locked())
            m_movingIds.push_back(id);
    }
    const Affine transform = scene->objectTransform(m_scopeId);
    // Pointer travel is measured on the slide while frames are stored in the scope's own
    // coordinates. A scope that cannot be inverted offers no way back, so the drag is refused.
    const auto inverse = transform.invert();
    if (m_movingIds.isEmpty() || !inverse)
        return false;
    m_scopeTransform = transform;
    m_scopeInverse = *inverse;
    m_startFrames.clear();
    for (const QString& id : m_movingIds)
        m_startFrames.insert(id, scene->objectFor(id)->frame());
    m_snap = snap ? controller.snapSession(m_movingIds, m_scopeId) : std::nullopt;
    // The document as it was before the first edit. Copies are made from it, and a move that
    // returns to its start takes the untouched objects from it.
    m_startDocument = scene->presentation();
    m_copies.reset();
    m_duplicating = false;
    return true;
}

void SelectTool::beginMove(EditorController& controller, double x, double y)
{
    if (!beginObjects(controller, true))
        return;
    // Bounds and start point are both in slide coordinates, so updateMove can shift the box by the
    // pointer delta and snap it without any conversion.
    m_startBounds = controller.scene()->boundsOf(m_movingIds).value_or(Box{});
    m_startPoint = controller.viewport().toSlide(x, y);
    m_transaction = controller.beginGesture(setOf(m_movingIds));
    m_mode = SelectDragMode::move;
}

void SelectTool::beginHandle(EditorController& controller, const SelectionFrame& frame, FrameHandle handle, double x,
                             double y)
{
    const auto start = beginHandleDrag(frame, handle, controller.viewport(), x, y);
    if (!start)
        return;
    // m_handle, the transaction and the mode are set only after both checks have passed, so a
    // failed start leaves no half-begun drag.
    if (!beginObjects(controller, start->snapping))
        return;
    m_handle = start;
    m_transaction = controller.beginGesture(setOf(m_movingIds));
    m_mode = start->mode;
}

// Does not record a selection or a scope, so m_startSelection may still hold values from an
// earlier drag; dragCancel must not restore it for this mode.
void SelectTool::beginGuideDrag(EditorController& controller, int index, bool vertical)
{
    if (isActive())
        dragCancel(controller);
    m_guidesAtStart = controller.guides().value();
    m_guideVertical = vertical;
    // An index outside the list stands for a guide that does not exist yet; updateGuide then
    // appends one instead of moving one.
    m_guideIndex = index;
    m_mode = SelectDragMode::guide;
    controller.overlay().mark(std::nullopt);
}

// --- Updates ---------------------------------------------------------------------------------

void SelectTool::dragUpdate(EditorController& controller, const GestureIntents& intents, double x, double y)
{
    switch (m_mode) {
    case SelectDragMode::none: return;
    case SelectDragMode::move: updateMove(controller, intents, controller.viewport().toSlide(x, y)); return;
    case SelectDragMode::marquee: updateMarquee(controller, intents, controller.viewport().toSlide(x, y)); return;
    case SelectDragMode::guide: updateGuide(controller, x, y); return;
    case SelectDragMode::resize: updateResize(controller, intents, x, y); return;
    case SelectDragMode::scale: updateScale(controller, intents, x, y); return;
    case SelectDragMode::rotate: updateRotate(controller, intents, x, y); return;
    case SelectDragMode::adjust: m_adjust->update(controller, x, y); return;
    case SelectDragMode::elbowMiddle: updateElbow(controller, x, y); return;
    case SelectDragMode::lineEnd: updateLineEnd(controller, intents, x, y); return;
    }
}

// Works out one slide delta from modifiers and snapping, then writes it either to the objects
// themselves or to copies of them. The duplicate modifier is read on each update, so the drag can
// switch between the two at any time.
void SelectTool::updateMove(EditorController& controller, const GestureIntents& intents, Vec2 point)
{
    Vec2 delta = point - m_startPoint;
    bool xOnly = false;
    bool yOnly = false;
    if (intents.keepProportions) {
        // Keeps the larger component and drops the other: (30, -12) becomes (30, 0). On a tie the
        // horizontal one wins.
        if (std::abs(delta.x) >= std::abs(delta.y)) {
            delta.y = 0;
            xOnly = true;
        } else {
            delta.x = 0;
            yOnly = true;
        }
    }
    EditorOverlay& overlay = controller.overlay();
    if (!intents.noSnap && m_snap) {
        SnapResult result = m_snap->snap(m_startBounds.shift(delta), controller.snapTolerance());
        // Snapping must not move the locked axis, so its correction is dropped before the delta is
        // applied.
        if (yOnly)
            result.dx = 0;
        if (xOnly)
            result.dy = 0;
        delta = delta + Vec2{result.dx, result.dy};
        if (xOnly || yOnly) {
            // Lines of the locked axis would show an alignment the move cannot reach.
            SnapResult shown;
            // Lines are looked up again for the box in its final place, because the full result
            // may include lines for the axis whose correction was just dropped.
            for (const GuideLine& line : m_snap->targets().guideLines(m_startBounds.shift(delta))) {
                if (line.vertical ? xOnly : yOnly)
                    shown.guides.push_back(line);
            }
            for (const SpacingMark& mark : result.marks) {
                if (mark.vertical ? yOnly : xOnly)
                    shown.marks.push_back(mark);
            }
            overlay.setSnap(shown);
        } else {
            overlay.setSnap(result);
        }
    } else {
        // Clears guide lines left by the previous update when snapping is switched off in the
        // middle of a drag.
        overlay.setSnap(SnapResult{});
    }
    // A delta is a direction, not a position, so only the linear part of the inverse applies. In a
    // group drawn at twice its size, 20 units on the slide become 10 in the scope.
    const Vec2 scopeDelta = m_scopeInverse.applyVector(delta);
    const Presentation current = controller.document().current();
    const int count = int(m_movingIds.size());

    m_duplicating = intents.duplicate;
    if (!intents.duplicate) {
        EntityEdits edits;
        for (const QString& id : m_movingIds) {
            const auto object = slideObjectIn(current, id);
            if (!object)
                continue;
            if (scopeDelta.x == 0 && scopeDelta.y == 0) {
                // Back at the start the object is as it began, so the step folds away;
                // storing its start frame would pin down a frame it may only inherit.
                const auto start = slideObjectIn(*m_startDocument, id);
                edits.emplace_back(id, start ? start : object);
                continue;
            }
            ObjectFrame frame = m_startFrames.value(id);
            frame.x += scopeDelta.x;
            frame.y += scopeDelta.y;
            edits.emplace_back(id, object->withFrame(frame.toEmu()));
        }
        // Points the selection back at the originals, in case the previous update had selected the
        // copies.
        controller.setGestureSelection(m_startSelection, setOf(m_movingIds), m_scopeId);
        m_transaction->commit(edits, ChangeName(EditName::moveObjects, count),
                              {setOf(m_movingIds), m_scopeId, m_startSelection});
        return;
    }

    // Copies go into the container being edited: the open group if there is one, otherwise the
    // current slide.
    const std::optional<QString> containerId = m_scopeId ? m_scopeId : controller.slideId().value();
    if (!containerId)
        return;
    const EntityRef containerEntity = current[*containerId];
    const ObjectContainer* container = ObjectContainer::of(containerEntity);
    if (!container)
        return;
    // Copies are created once per drag and reused afterwards, even if the duplicate modifier is
    // released and pressed again. Creating them on each update would give them new ids every time.
    if (!m_copies) {
        auto copies = std::make_unique<ObjectCopy>(
            ObjectOps::copy(*m_startDocument, m_movingIds, *containerId, controller.idSource()));
        // The limit is checked before the copies are stored, so when it refuses them nothing is
        // committed and the next update tries again.
        if (!controller.checkObjectLimit(int(copies->objects.size())))
            return;
        m_copies = std::move(copies);
    }
    QStringList copyIds;
    QSet<QString> copySet;
    QHash<QString, QString> sourceOf;
    for (const QString& id : m_movingIds) {
        const QString copyId = m_copies->idMap.value(id);
        copyIds.push_back(copyId);
        copySet.insert(copyId);
        sourceOf.insert(copyId, id);
    }
    // Each copy sits directly above its source.
    QStringList children;
    // Copies that are already listed are skipped and then inserted again after their source, so
    // repeated updates do not add them twice. Moving a in [a, b] gives [a, a', b], and the next
    // update gives the same list.
    for (const QString& child : container->children()) {
        if (copySet.contains(child))
            continue;
        children.push_back(child);
        if (m_copies->idMap.contains(child) && m_startFrames.contains(child))
            children.push_back(m_copies->idMap.value(child));
    }
    EntityEdits edits;
    edits.emplace_back(*containerId, container->withChildren(children));
    for (const auto& copy : m_copies->objects) {
        // Only copies placed directly in the container get the offset. Objects nested inside a
        // copied group are added as they are, since the group's own frame carries them along.
        if (copy->base().parentId == *containerId && sourceOf.contains(copy->id())) {
            ObjectFrame frame = m_startFrames.value(sourceOf.value(copy->id()));
            frame.x += scopeDelta.x;
            frame.y += scopeDelta.y;
            edits.emplace_back(copy->id(), copy->withFrame(frame.toEmu()));
        } else {
            edits.emplace_back(copy->id(), copy);
        }
    }
    // The commit comes before the selection change because it is what adds the copies that the
    // selection names.
    m_transaction->commit(edits, ChangeName(EditName::duplicate, count), {copySet, m_scopeId, copyIds});
    controller.setGestureSelection(copyIds, copySet, m_scopeId);
}

// Changes only the overlay. The hits stored there become the selection in dragEnd, so a cancelled
// marquee leaves the selection alone.
void SelectTool::updateMarquee(EditorController& controller, const GestureIntents& intents, Vec2 point)
{
    const Box box = Box::fromPoints(m_marqueeOrigin, point);
    controller.overlay().setMarquee(box, controller.scene()->objectsInBox(box, m_scopeId, intents.touching));
}

void SelectTool::updateGuide(EditorController& controller, double x, double y)
{
    const Vec2 slide = controller.viewport().toSlide(x, y);
    const int64_t position = std::llround(m_guideVertical ? slide.x : slide.y);
    const Box page = controller.scene()->slideBox();
    const double low = m_guideVertical ? page.x : page.y;
    const double high = m_guideVertical ? page.x + page.width : page.y + page.height;
    // Dropping a guide on a ruler or outside the page removes it. A position exactly on the page
    // edge still counts as inside.
    const bool remove = controller.inRulerBand(x, y) || double(position) < low || double(position) > high;

    // Each update starts from the guides at the press, so a guide that vanished over the ruler
    // comes back when the pointer returns to the page, and a new one is not appended twice.
    EditorGuides next = m_guidesAtStart;
    std::vector<int64_t>& list = m_guideVertical ? next.vertical : next.horizontal;
    if (m_guideIndex >= 0 && size_t(m_guideIndex) < list.size()) {
        if (remove)
            list.erase(list.begin() + m_guideIndex);
        else
            list[size_t(m_guideIndex)] = position;
    } else if (!remove && list.size() < size_t(kGuidesPerDirection)) {
        list.push_back(position);
    }
    controller.guides().set(next);
}

// Resizes the single object whose frame is shown; only the first moving id is used. The pointer is
// taken into the frame's local space, so a rotated object is resized along its own axes.
void SelectTool::updateResize(EditorController& controller, const GestureIntents& intents, double x, double y)
{
    const SelectionFrame& frame = m_handle->frame;
    const auto local = frame.toLocal(controller.viewport().toSlide(x, y));
    const QString& id = m_movingIds.front();
    const auto object = slideObjectIn(controller.document().current(), id);
    if (!local || !object)
        return;
    const FrameHandle handle = m_handle->handle;
    const auto [hx, hy] = handleOffsets(handle);
    // The frame's own wish to keep its aspect counts only for handles that move both axes; a side
    // handle may still stretch the object unless the modifier asks for proportions.
    const bool keepAspect = intents.keepProportions || (frame.keepsAspect && hx != 0 && hy != 0);
    const double scale = frame.transform.scaleFactor();
    // Two pixels expressed in local units. If a pixel covers 10000 units and the scope is scaled
    // by 2, the minimum is 20000 / 2 = 10000. A scale of zero would divide by zero, so 1 is used
    // instead.
    const double minimum = controller.viewport().pixelEmu() * kMinSizePixels / (scale > 0 ? scale : 1);
    const ObjectFrame& start = m_startFrames.value(id);
    // grabOffset makes up for the gap between the press and the exact handle position, so the edge
    // does not jump to the pointer.
    Vec2 target = *local + m_handle->grabOffset;
    ObjectFrame next = resizeFrame(start, handle, target, intents.fromCenter, keepAspect, minimum);

    if (m_snap && !intents.noSnap) {
        // Once the dragged edge passes the opposite one the object flips, and the edge under the
        // pointer is on the other side of the box. Reversing the direction keeps the snap on that
        // edge.
        const int xDirection = next.flipH != start.flipH ? -hx : hx;
        const int yDirection = next.flipV != start.flipV ? -hy : hy;
        const SnapResult result = m_snap->snapEdges(frame.transform.mapBox(next.box()), keepAspect, xDirection,
                                                    yDirection, controller.snapTolerance());
        if (result.dx != 0 || result.dy != 0) {
            if (const auto inverse = frame.transform.invert()) {
                // The snap correction moves the target and the frame is computed again, rather
                // than shifting the finished frame. Aspect, centre and minimum size rules thus
                // still hold after snapping.
                target = target + inverse->applyVector(Vec2{result.dx, result.dy});
                next = resizeFrame(start, handle, target, intents.fromCenter, keepAspect, minimum);
            }
        }
        controller.overlay().setSnap(linesOnly(result));
    } else {
        controller.overlay().setSnap(SnapResult{});
    }
    m_transaction->commit({{id, object->withObjectFrame(next)}}, ChangeName(EditName::resizeObjects, 1),
                          {{id}, m_scopeId, std::nullopt});
}

// Resizes several objects, or a frame with its own scaling rules, by one pair of factors about a
// common anchor. Each object is scaled from its start frame, so their relative layout is kept.
void SelectTool::updateScale(EditorController& controller, const GestureIntents& intents, double x, double y)
{
    const SelectionFrame& frame = m_handle->frame;
    const auto local = frame.toLocal(controller.viewport().toSlide(x, y));
    if (!local)
        return;
    const FrameHandle handle = m_handle->handle;
    const Box box = frame.frame.box();
    const double largest = std::max(box.width, box.height);
    const double pixel = controller.viewport().pixelEmu() * kMinSizePixels;
    // The smallest factor that leaves the longer side two pixels long: 20000 units against a side
    // of 4000000 give 0.005. The clamp keeps it from going under 0.001 or over 1, which would
    // force a tiny selection to grow.
    const double minScale = largest > 0 ? std::clamp(pixel / largest, 0.001, 1.0) : 0.01;
    Vec2 target = *local + m_handle->grabOffset;
    ResizeFactors factors = resizeFactors(box, handle, target, intents.fromCenter, intents.keepProportions,
                                          frame.cornersOnly, minScale);

    if (m_snap && !intents.noSnap) {
        const auto [hx, hy] = handleOffsets(handle);
        const auto scaled = [&](const ResizeFactors& f) {
            // Scales the box about the anchor: with the anchor at 100, the left edge at 200 and a
            // factor of 0.5, the new edge is at 150.
            const Vec2 origin{f.anchor.x + (box.x - f.anchor.x) * f.sx, f.anchor.y + (box.y - f.anchor.y) * f.sy};
            return Box{origin.x, origin.y, box.width * f.sx, box.height * f.sy};
        };
        const SnapResult result =
            m_snap->snapEdges(frame.transform.mapBox(scaled(factors)),
                              intents.keepProportions ? true : frame.cornersOnly, hx, hy, controller.snapTolerance());
        if (result.dx != 0 || result.dy != 0) {
            if (const auto inverse = frame.transform.invert()) {
                target = target + inverse->applyVector(Vec2{result.dx, result.dy});
                factors = resizeFactors(box, handle, target, intents.fromCenter, intents.keepProportions,
                                        frame.cornersOnly, minScale);
            }
        }
        controller.overlay().setSnap(linesOnly(result));
    } else {
        controller.overlay().setSnap(SnapResult{});
    }

    const Presentation current = controller.document().current();
    EntityEdits edits;
    for (const QString& id : m_movingIds) {
        const auto object = slideObjectIn(current, id);
        if (!object)
            continue;
        edits.emplace_back(id,
                           object->withObjectFrame(scaledFrame(m_startFrames.value(id), factors.sx, factors.sy,
                                                               factors.anchor)));
    }
    m_transaction->commit(edits, ChangeName(EditName::resizeObjects, int(m_movingIds.size())),
                          {setOf(m_movingIds), m_scopeId, std::nullopt});
}

// Turns the moving objects about the pivot fixed at the press. The delta compares the pointer's
// present angle with its starting angle, wrapped so that crossing the half-turn line does not
// cause a jump.
void SelectTool::updateRotate(EditorController& controller, const GestureIntents& intents, double x, double y)
{
    const auto local = m_handle->frame.toLocal(controller.viewport().toSlide(x, y));
    if (!local)
        return;
    const Vec2 pivot = m_handle->pivot;
    double delta = wrapDegrees(degreesOf(*local - pivot) - m_handle->startAngle);
    if (!intents.noSnap) {
        // One object lands on whole steps of its own angle, several turn by whole steps.
        const double base = m_movingIds.size() == 1 ? m_startFrames.value(m_movingIds.front()).rotation : 0;
        const double absolute = base + delta;
        // With one object at 10 degrees and a delta of 33, the absolute angle 43 snaps to 45 and
        // the delta becomes 35. For several objects the base is 0, so the delta itself is snapped.
        const double snapped = intents.keepProportions ? std::round(absolute / kAngleStep) * kAngleStep
                                                       : magnetAngle(absolute);
        delta = snapped - base;
    }
    const Presentation current = controller.document().current();
    EntityEdits edits;
    for (const QString& id : m_movingIds) {
        const auto object = slideObjectIn(current, id);
        if (!object)
            continue;
        edits.emplace_back(id, object->withObjectFrame(m_startFrames.value(id).rotatedAbout(pivot, delta)));
    }
    controller.overlay().setRotation(delta);
    m_transaction->commit(edits, ChangeName(EditName::rotateObjects, int(m_movingIds.size())),
                          {setOf(m_movingIds), m_scopeId, std::nullopt});
}

// Moves one end of a line or connector while the other stays fixed. A connection site near the
// target comes first, then alignment snapping; the frame is rebuilt from the two end points.
void SelectTool::updateLineEnd(EditorController& controller, const GestureIntents& intents, double x, double y)
{
    const QString& id = m_movingIds.front();
    const auto object = slideObjectIn(controller.document().current(), id);
    const SelectionFrame& frame = m_handle->frame;
    const auto local = frame.toLocal(controller.viewport().toSlide(x, y));
    const auto inverse = frame.transform.invert();
    if (!object || !local || !inverse)
        return;
    const bool start = m_handle->handle == FrameHandle::lineStart;
    const auto [from, to] = m_startFrames.value(id).lineEnds();
    const Vec2 fixed = start ? to : from;
    Vec2 target = *local + m_handle->grabOffset;
    if (intents.keepProportions)
        target = snapAngle(fixed, target);

    EditorOverlay& overlay = controller.overlay();
    overlay.setSnap(SnapResult{});
    std::optional<ConnectorEnd> attached;
    std::optional<Vec2> siteMark;
    if (!intents.noSnap) {
        const Vec2 onSlide = frame.transform.apply(target);
        // The reach is 10 view pixels at any zoom. A site found here overrides the angle
        // constraint, because the end has to sit exactly on it.
        if (const auto site = controller.connectionSiteAt(onSlide, controller.viewport().pixelEmu() * 10, id)) {
            attached = site->first;
            siteMark = site->second;
            target = inverse->apply(site->second);
        } else if (m_snap && !intents.keepProportions) {
            // A box without width or height makes the box snapping treat the line end as a single
            // point.
            const SnapResult result = m_snap->snap(Box{onSlide.x, onSlide.y, 0, 0}, controller.snapTolerance());
            target = inverse->apply(onSlide + Vec2{result.dx, result.dy});
            overlay.setSnap(linesOnly(result));
        }
    }
    overlay.setSite(siteMark);
    // Reshaped, not carried: the other end keeps its glue (a moved connector lets go).
    Ref<SlideObject> next = object->withObjectFrame(start ? ObjectFrame::between(target, fixed)
                                                          : ObjectFrame::between(fixed, target));
    // Plain lines have no attachments and keep just the new geometry. For a connector, the dragged
    // end takes the site found in this update, or none, so pulling it away from a site detaches
    // it.
    if (const auto connector = entityCast<ConnectorObject>(next)) {
        next = start ? connector->withEnds(attached, connector->end()) : connector->withEnds(connector->start(), attached);
    }
    m_transaction->commit({{id, next}}, ChangeName(EditName::editConnector, 1), {{}, m_scopeId, std::nullopt});
}

// Moves the middle segment of an elbow connector by turning the pointer position into its adjust
// value; the frame and both ends are left as they are.
void SelectTool::updateElbow(EditorController& controller, double x, double y)
{
    const QString& id = m_movingIds.front();
    const auto connector = entityCast<ConnectorObject>(controller.document().current()[id]);
    const auto local = m_handle->frame.toLocal(controller.viewport().toSlide(x, y));
    if (!connector || !local)
        return;
    const int64_t value = elbowAdjustAt(m_startFrames.value(id), *local + m_handle->grabOffset);
    // The centre is the connector's default: it stores nothing.
    std::vector<int64_t> adjusts;
    if (value != 50000)
        adjusts.push_back(value);
    const auto next = connector->withKind(ConnectorKind::elbow, std::move(adjusts));
    m_transaction->commit({{id, next}}, ChangeName(EditName::editConnector, 1), {{}, m_scopeId, std::nullopt});
}

// --- End and cancel ------------------------------------------------------------------------

void SelectTool::dragEnd(EditorController& controller, const GestureIntents& intents, double x, double y)
{
    if (m_mode == SelectDragMode::none)
        return;
    // Applies the release position and the final modifiers, so the committed result matches the
    // place where the pointer was let go.
    dragUpdate(controller, intents, x, y);
    if (m_mode == SelectDragMode::marquee) {
        // An additive marquee keeps the old selection's order and appends new hits, skipping those
        // already in it; otherwise the hits alone form the result. Without hits, a plain marquee
        // ends with an empty selection.
        QStringList result = m_marqueeAdditive ? m_startSelection : QStringList{};
        for (const QString& id : controller.overlay().marqueeHits()) {
            if (!result.contains(id))
                result.push_back(id);
        }
        const std::optional<QString> scope = m_scopeId;
        reset(controller);
        controller.select(result, scope);
        return;
    }
    // At most one of these two exists: move and handle drags hold a transaction, while adjust
    // drags hold m_adjust.
    if (m_transaction)
        m_transaction->end();
    if (m_adjust)
        m_adjust->end();
    if (m_mode == SelectDragMode::guide) {
        // During the drag the guides value is written directly; only the end hands the final
        // guides to the controller's setGuides.
        const EditorGuides guides = controller.guides().value();
        controller.setGuides(guides);
    }
    reset(controller);
}

void SelectTool::dragCancel(EditorController& controller)
{
    // The mode is copied because reset clears it, and the choice to restore the selection comes
    // after that.
    const SelectDragMode mode = m_mode;
    if (mode == SelectDragMode::none)
        return;
    // AdjustHandleDrag undoes its own edits, so neither the transaction nor the selection needs
    // handling here.
    if (mode == SelectDragMode::adjust) {
        m_adjust->cancel();
        reset(controller);
        return;
    }
    if (mode == SelectDragMode::guide)
        controller.guides().set(m_guidesAtStart);
    if (m_transaction && m_transaction->isOpen())
        m_transaction->cancel(ChangeName(EditName::moveObjects));
    const QStringList selection = m_startSelection;
    const std::optional<QString> scope = m_scopeId;
    reset(controller);
    // A marquee has not touched the selection, and a guide drag has not recorded one, so neither
    // restores it. The other modes do, since a duplicating move may have selected copies.
    if (mode != SelectDragMode::marquee && mode != SelectDragMode::guide)
        controller.select(selection, scope);
}

// Drops everything that belongs to one drag, and with it the tool's hold on the start document and
// copies. m_scopeId and m_startSelection are kept, so their values count only in a drag that has
// set them itself. Callers must end or cancel an open transaction first.
void SelectTool::reset(EditorController& controller)
{
    m_mode = SelectDragMode::none;
    m_transaction.reset();
    m_movingIds.clear();
    m_startFrames.clear();
    m_snap.reset();
    m_handle.reset();
    m_adjust.reset();
    m_copies.reset();
    m_startDocument.reset();
    m_duplicating = false;
    m_guideIndex = -1;
    // Runs last, when the tool already reports no drag in progress.
    controller.settle();
}

} // namespace pellavo::engine
