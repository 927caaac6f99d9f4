// The controller's side of input: who gets a routed tap, drag or key (the ruler band,
// the current tool, the key bindings), and the camera moves the router asks for.
#include "engine/editor/editor_controller.h"

#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/tools/pointer_tool.h"
#include "engine/editor/tools/select_tool.h"
#include "model/geometry/affine.h"

namespace pellavo::engine {

using namespace pellavo::model;

namespace {

// Width of the ruler strips in view pixels, compared with the press point to tell the left ruler
// from the top one.
constexpr double kEditorInputRulerBand = 20;
// A point is 12700 EMU; key nudges count in points while object frames are stored in EMU.
constexpr double kEditorInputEmuPerPoint = 12700;

// Gives null both for an empty pointer and for a tool that takes no pointer input, so callers need
// a single test.
PointerTool* pointerToolOf(const std::shared_ptr<EditorTool>& tool)
{
    return dynamic_cast<PointerTool*>(tool.get());
}

} // namespace

// --- Pointer path ---------------------------------------------------------------------------

ToolPoint EditorController::toolPoint(const GesturePoint& point)
{
    // The modifiers come from the event itself, mapped by the platform profile, not from the last
    // setModifiers call.
    return ToolPoint{point.x, point.y, point.kind,
                     m_intents.intents(InputModifiers::forGestures(m_profile, point.modifiers))};
}

PointerIntent EditorController::pointerIntentAt(double x, double y)
{
    // The order decides who wins: without a slide nothing reacts, a temporary hand navigates even
    // over the rulers, and the rulers take input even when the current tool would not.
    if (!m_slideId.value() || m_disposed)
        return PointerIntent::ignore;
    if (m_temporaryHand)
        return PointerIntent::navigate;
    if (inRulerBand(x, y))
        return PointerIntent::interact;
    const PointerTool* tool = pointerToolOf(currentTool());
    return tool ? tool->pointerIntent() : PointerIntent::ignore;
}

void EditorController::tap(const GesturePoint& point)
{
    // Closes the undo step of a held nudge or rotation first, so that an edit made by the tap does
    // not join it.
    endKeyBurst();
    if (inRulerBand(point.x, point.y))
        return;
    const bool taken = m_tableEditing && m_tableEditing->tap(*this, toolPoint(point));
    if (!taken)
        if (PointerTool* tool = pointerToolOf(currentTool()))
            tool->tap(*this, toolPoint(point));
    // The tap may have changed the selection or the tool, so the cursor is worked out again for
    // the same point.
    hoverAt(point.kind, point.x, point.y);
}

void EditorController::doubleTap(const GesturePoint& point)
{
    if (inRulerBand(point.x, point.y))
        return;
    if (m_tableEditing && m_tableEditing->doubleTap(*this, toolPoint(point)))
        return;
    if (PointerTool* tool = pointerToolOf(currentTool()))
        tool->doubleTap(*this, toolPoint(point));
}

void EditorController::longPress(const GesturePoint&)
{
    // No tool acts on a long press; the router's only visible effect is that the
    // release makes no tap.
}

DragOutcome EditorController::dragStart(const DragStart& start)
{
    endKeyBurst();
    // Joins the modifiers carried by the drag start with those currently tracked; later updates of
    // the drag use the tracked ones alone.
    const GestureIntents intents = GestureIntents::merge(
        m_intents.intents(InputModifiers::forGestures(m_profile, start.modifiers)), m_intents.current());
    const ToolPoint point{start.x, start.y, start.kind, intents};
    // Kept for the rest of the drag: followDragOnCamera replays the position, and the pointer kind
    // decides about edge scrolling and the hover after the release.
    m_dragX = start.x;
    m_dragY = start.y;
    m_pointerKind = start.kind;
    m_overlay.mark(std::nullopt);

    // The press point decides, not the point where the drag was recognised: a press at y = 10
    // still pulls a guide out when the drag starts at y = 30.
    if (inRulerBand(start.downX, start.downY)) {
        if (!m_viewOptions.value().userGuides)
            setViewOptions(m_viewOptions.value().copyWith({.userGuides = true}));
        const auto tool = selectTool();
        if (auto* select = dynamic_cast<SelectTool*>(tool.get())) {
            // The left ruler below the top band makes a vertical guide; the top ruler
            // and the corner a horizontal one.
            const bool vertical = start.downX < kEditorInputRulerBand && start.downY >= kEditorInputRulerBand;
            // A press at (5, 100) gives a vertical guide, one at (5, 5) or (100, 5) a horizontal
            // guide. The update that follows places the guide at the pointer at once instead of on
            // the next move.
            select->beginGuideDrag(*this, -1, vertical);
            beginDrag(tool);
            m_inToolUpdate = true;
            select->dragUpdate(*this, intents, start.x, start.y);
            m_inToolUpdate = false;
        }
        updateCursor();
        return DragOutcome::tool;
    }

    std::shared_ptr<EditorTool> tool;
    if (m_tableEditing)
        tool = m_tableEditing->dragFor(*this, point, start.downX, start.downY);
    // Table editing had the first chance at the drag; without a handler from it, the current tool
    // is asked.
    if (!tool)
        tool = currentTool();
    PointerTool* pointer = pointerToolOf(tool);
    if (!pointer)
        return DragOutcome::navigate;
    const DragOutcome outcome = pointer->dragStart(*this, point, start.downX, start.downY);
    // The drag is registered just when the tool accepts it. For the other outcomes no tool is
    // recorded here, and the router gets the answer to act on.
    if (outcome == DragOutcome::tool)
        beginDrag(tool);
    updateCursor();
    return outcome;
}

void EditorController::dragUpdate(double x, double y)
{
    m_dragX = x;
    m_dragY = y;
    PointerTool* tool = pointerToolOf(m_dragTool);
    if (!tool)
        return;
    // The flag keeps followDragOnCamera from calling the tool again if this update itself moves
    // the camera.
    m_inToolUpdate = true;
    tool->dragUpdate(*this, m_intents.current(), x, y);
    m_inToolUpdate = false;
    // m_dragTool is read again because the update may have ended the drag. Edge scrolling also
    // needs a mouse, a profile that allows it and a known viewport size to measure the edges
    // against.
    if (m_profile.edgeScroll && m_pointerKind == PointerKind::mouse && m_dragTool && m_dragTool->active()
        && camera().viewportKnown())
        m_camera.edgeScrollAt(x, y);
}

// Does nothing for camera motions other than an edge scroll, nor while the tool is inside an
// update, which would recurse.
void EditorController::followDragOnCamera()
{
    // An edge scroll moves the slide under a pointer that stands still: the tool hears
    // the same view point again, so what it drags stays under the pointer.
    if (m_inToolUpdate || !m_dragTool || !dynamic_cast<const EdgeScrollMotion*>(animator().motion()))
        return;
    if (PointerTool* tool = pointerToolOf(m_dragTool)) {
        m_inToolUpdate = true;
        tool->dragUpdate(*this, m_intents.current(), m_dragX, m_dragY);
        m_inToolUpdate = false;
    }
}

void EditorController::dragEnd(double x, double y)
{
    // Emptied before the tool finishes, because hoverAt below returns early while a drag tool is
    // set. The local pointer keeps the tool alive through its dragEnd.
    const auto tool = std::exchange(m_dragTool, nullptr);
    m_camera.stopEdgeScroll();
    if (PointerTool* pointer = pointerToolOf(tool))
        pointer->dragEnd(*this, m_intents.current(), x, y);
    hoverAt(m_pointerKind, x, y);
    updateCursor();
    // Comes last, so that deferred work such as the waiters of waitForGestureIdle runs after the
    // tool has finished its gesture.
    runDeferred();
}

void EditorController::holdCamera()
{
    m_camera.holdCamera();
    m_panning = true;
    updateCursor();
}

void EditorController::navigate(double ax, double ay, double tx, double ty, double factor)
{
    m_camera.navigate(ax, ay, tx, ty, factor);
}

void EditorController::releaseCamera(double vx, double vy)
{
    endPan(vx, vy);
}

void EditorController::restoreCamera()
{
    m_camera.restoreCamera();
    updateCursor();
}

void EditorController::multiTap(int fingers)
{
    if (fingers == 2)
        undo();
    else if (fingers == 3)
        redo();
}

void EditorController::hover(const HoverSample& sample)
{
    hoverAt(PointerKind::mouse, sample.x, sample.y);
}

void EditorController::hoverAt(PointerKind kind, double x, double y)
{
    // While a drag runs, its tool owns the cursor and the overlay marks, so hover must not disturb
    // them.
    if (m_dragTool || !m_slideId.value() || m_disposed)
        return;
    if (inRulerBand(x, y)) {
        m_overlay.mark(std::nullopt);
        updateCursor(EditorCursor::basic);
        return;
    }
    // An answer from table editing ends the search; without one the current tool chooses the
    // cursor.
    if (m_tableEditing)
        if (const auto cursor = m_tableEditing->hover(*this, kind, x, y)) {
            updateCursor(*cursor);
            return;
        }
    PointerTool* tool = pointerToolOf(currentTool());
    updateCursor(tool ? tool->hover(*this, kind, x, y) : EditorCursor::basic);
}

void EditorController::pointerExit()
{
    m_overlay.mark(std::nullopt);
    m_overlay.setSite(std::nullopt);
    // During a drag the pointer may leave the view and come back, so the drag's cursor stays.
    if (!m_dragTool)
        updateCursor(EditorCursor::basic);
}

void EditorController::contextClick(const GesturePoint& point)
{
    endKeyBurst();
    if (inRulerBand(point.x, point.y) || !m_slideId.value())
        return;
    const bool taken = m_tableEditing && m_tableEditing->contextClick(*this, toolPoint(point));
    // The select tool does the picking whichever tool is current. It runs before the menu is
    // requested, because the request copies the selected ids.
    if (!taken)
        if (auto* select = dynamic_cast<SelectTool*>(selectTool().get()))
            select->contextPick(*this, toolPoint(point));
    requestContextMenu(point.x, point.y);
}

void EditorController::requestContextMenu(double x, double y)
{
    if (onContextMenu)
        onContextMenu(EditorContextMenuRequest{x, y, m_selection.value().ids});
}

void EditorController::openContextMenu()
{
    // Opened without a pointer position: the menu goes to the centre of the selection, or to the
    // middle of the viewport when there is no selection frame.
    if (const auto frame = selectionFrame()) {
        const Vec2 at = viewport().toView(frame->center());
        requestContextMenu(at.x, at.y);
        return;
    }
    requestContextMenu(camera().viewportWidth() / 2, camera().viewportHeight() / 2);
}

// --- Keyboard path ------------------------------------------------------------------------------

InputModifiers EditorController::setModifiers(InputModifiers modifiers)
{
    // The tracker and the caller both get the mapped modifiers, so they agree on what the held
    // keys mean.
    const InputModifiers effective = InputModifiers::forGestures(m_profile, modifiers);
    m_intents.setModifiers(effective);
    return effective;
}

bool EditorController::handleKey(const EditorKeyCombo& combo, EditorKeyPhase phase)
{
    if (!m_slideId.value() || m_disposed)
        return false;
    // Table editing hears key releases too, since it is asked before the phase is looked at.
    if (m_tableEditing && m_tableEditing->handleKey(combo, phase))
        return true;
    if (phase == EditorKeyPhase::up) {
        // A held nudge or rotation is one undo step until its key is released.
        endKeyBurst();
        return false;
    }
    const auto decision = EditorKeyboard(keyBindings).decide(combo, phase);
    if (!decision) {
        // Escape without a binding still works. With a modifier held it counts just during a drag,
        // where such keys may be changing the gesture; elsewhere Shift+Escape is left to others.
        // Only the down phase is taken, so holding the key does not step out repeatedly.
        const bool plain = !combo.primary && !combo.shift && !combo.alt;
        if (combo.key == Qt::Key_Escape && phase == EditorKeyPhase::down && (plain || m_dragTool))
            return escape();
        return false;
    }
    const bool anything = !m_selection.value().ids.isEmpty();
    switch (decision->intent) {
    case EditorIntent::nudgeLeft:
    case EditorIntent::nudgeRight:
    case EditorIntent::nudgeUp:
    case EditorIntent::nudgeDown:
    case EditorIntent::nudgeLeftLarge:
    case EditorIntent::nudgeRightLarge:
    case EditorIntent::nudgeUpLarge:
    case EditorIntent::nudgeDownLarge: {
        if (!anything)
            return false;
        const EditorViewOptions& options = m_viewOptions.value();
        // Only a step of exactly 1 follows the grid: with snapping on and a spacing of 180000 it
        // moves 180000 EMU, otherwise 12700. A step of 10 would move 127000 EMU whether or not
        // snapping is on.
        const double step = decision->step == 1 && options.snapToGrid ? double(options.gridSpacing)
                                                                      : decision->step * kEditorInputEmuPerPoint;
        // The result of nudge is ignored: with something selected the key counts as taken even if
        // no object could move.
        nudge(decision->dx * step, decision->dy * step);
        return true;
    }
    case EditorIntent::rotateLeft:
    case EditorIntent::rotateRight:
        if (!anything)
            return false;
        rotate(decision->degrees, true);
        return true;
    case EditorIntent::bringForward: return runIfEnabled(EditorCommand::bringForward);
    case EditorIntent::sendBackward: return runIfEnabled(EditorCommand::sendBackward);
    case EditorIntent::bringToFront: return runIfEnabled(EditorCommand::bringToFront);
    case EditorIntent::sendToBack: return runIfEnabled(EditorCommand::sendToBack);
    case EditorIntent::nextObject: cycleSelection(1); return true;
    case EditorIntent::previousObject: cycleSelection(-1); return true;
    case EditorIntent::enterText:
        // A current tool that handles Enter itself goes first; otherwise the key enters the
        // selected group.
        if (auto* keys = dynamic_cast<ShapeToolKeys*>(currentTool().get()); keys && keys->onEnter(*this))
            return true;
        return enterGroup();
    case EditorIntent::exitText: return escape();
    case EditorIntent::deleteObjects:
        // As with Enter, the tool may use the key for its own parts before whole objects are
        // deleted.
        if (auto* keys = dynamic_cast<ShapeToolKeys*>(currentTool().get()); keys && keys->onDelete(*this))
            return true;
        return runIfEnabled(EditorCommand::delete_);
    case EditorIntent::previousSlide:
    case EditorIntent::nextSlide:
        if (!onStepSlide)
            return false;
        onStepSlide(decision->intent == EditorIntent::nextSlide ? 1 : -1);
        return true;
    }
    return true;
}

// Returns false for a disabled command, which leaves its key untaken.
bool EditorController::runIfEnabled(EditorCommand command)
{
    if (!canRun(command))
        return false;
    run(command);
    return true;
}

void EditorController::cycleSelection(int step)
{
    const QStringList order = scene()->visibleChildIds(scopeId());
    if (order.isEmpty())
        return;
    const QStringList& selected = m_selection.value().ids;
    // The last selected object is the anchor. The index is -1 when nothing is selected or the
    // anchor is not among the visible children.
    const qsizetype at = selected.isEmpty() ? -1 : order.indexOf(selected.back());
    qsizetype next = 0;
    // Without an anchor a forward step starts at the first object and a backward step at the last.
    // The other branch wraps around; adding the size is needed because % keeps the sign: with 3
    // objects, stepping back from 0 gives (-1 + 3) % 3 = 2.
    if (at < 0)
        next = step > 0 ? 0 : order.size() - 1;
    else
        next = ((at + step) % order.size() + order.size()) % order.size();
    select({order[next]}, scopeId());
}

bool EditorController::nudge(double dx, double dy)
{
    const QStringList movable = editableIds();
    if (movable.isEmpty() || (dx == 0 && dy == 0))
        return false;
    // Arrow keys move along the slide's axes, also inside a rotated or scaled group.
    const auto inverse = scene()->objectTransform(scopeId()).invert();
    // A transform that cannot be inverted, such as a scale of zero, leaves no way to express the
    // move inside the group.
    if (!inverse)
        return false;
    // Applied as a vector, so the group's position plays no part: in a group scaled by 2, a slide
    // step of 12700 becomes 6350 in the frame's own units.
    const Vec2 delta = inverse->applyVector({dx, dy});
    return commitFramesOf(
        movable,
        [&](const ObjectFrame& frame) {
            ObjectFrame moved = frame;
            moved.x += delta.x;
            moved.y += delta.y;
            return moved;
        },
        EditName::moveObjects, keyGestureToken(EditName::moveObjects, true));
}

// Leaves one layer per call, from the innermost out: the running drag, a tool other than select,
// table editing, the group, and last the selection. False means there was nothing left to leave.
bool EditorController::escape()
{
    // The router is asked first so that it drops its side of the gesture; m_dragTool is tested
    // again because that call may already have ended the drag.
    if ((router && router->cancelDrag()) || m_dragTool) {
        if (m_dragTool)
            cancelDrag();
        updateCursor();
        return true;
    }
    if (m_toolSpec.value().kind != EditorToolKind::select) {
        setTool(EditorToolSpec{});
        return true;
    }
    if (m_tableEditing && m_tableEditing->escape())
        return true;
    if (!scopeId()) {
        if (m_selection.value().ids.isEmpty())
            return false;
        deselect();
        return true;
    }
    exitGroup();
    return true;
}

// --- Waiting for gestures and pickers ------------------------------------------------------------

void EditorController::waitForGestureIdle(std::function<void(bool)> done)
{
    if (!done)
        return;
    if (m_disposed) {
        done(false);
        return;
    }
    if (!m_dragTool) {
        done(true);
        return;
    }
    // The callback is stored under a key and the deferred closure holds just the key, so a waiter
    // removed from the map in the meantime is skipped.
    const int key = ++m_nextIdleWaiter;
    m_idleWaiters.emplace(key, std::move(done));
    defer([this, key] {
        const auto it = m_idleWaiters.find(key);
        if (it == m_idleWaiters.end())
            return;
        // Moved out and erased before the call, so the callback may register new waiters and
        // cannot run twice.
        auto waiter = std::move(it->second);
        m_idleWaiters.erase(it);
        waiter(true);
    });
}

void EditorController::showIconPicker(std::function<void(std::optional<SlideIcon>)> done)
{
    if (!done)
        return;
    // The caller gets an empty answer here too, so it is not left waiting.
    if (!iconPicker || m_disposed) {
        done(std::nullopt);
        return;
    }
    iconPicker(std::move(done));
}

void EditorController::pickAndInsertIcon(std::function<void(std::optional<QString>)> done)
{
    // Watches the controller's lifetime: the picker's answer may come when this no longer exists,
    // so the token is checked before m_disposed is read. The caller's callback still runs then,
    // with no id.
    const std::weak_ptr<int> alive = m_alive;
    showIconPicker([this, alive, done = std::move(done)](std::optional<SlideIcon> icon) {
        std::optional<QString> id;
        // The dialog may answer after its editor closed.
        if (icon && icon->path && !alive.expired() && !m_disposed)
            id = insertIcon(icon->name, *icon->path);
        if (done)
            done(id);
    });
}

} // namespace pellavo::engine
