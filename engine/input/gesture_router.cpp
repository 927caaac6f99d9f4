/*
 * Turns pointer, wheel and trackpad samples into calls on the target, keeping one record per
 * pointer whose role decides what its later moves and its lift do. A down assigns the role;
 * m_primaryId and m_state then run the tool gesture, while nav pointers share an anchor, a spread
 * and m_velocity. Camera work is a holdCamera, navigate calls measured from that held pose, and a
 * releaseCamera, or a restoreCamera when a stylus aborts a young navigation. Gesture state is
 * cleared before the call that ends a gesture, so a target that re-enters finds it already over.
 */
#include "engine/input/gesture_router.h"

#include "engine/base/editor_clock.h"

#include <algorithm>
#include <cmath>

namespace pellavo::engine {

using namespace gesture_config;

GestureRouter::GestureRouter(GestureTarget& target) : GestureRouter(target, EditorClock::system()) {}

GestureRouter::GestureRouter(GestureTarget& target, EditorClock& clock) : m_target(target), m_clock(clock) {}

GestureRouter::~GestureRouter()
{
    // The timer's callback captures this, so it must not outlive the router; the clock has to
    // outlive it for the same reason.
    dispose();
}

void GestureRouter::dispose()
{
    // Also keeps classifyTap() from starting another timer for samples that still arrive.
    m_disposed = true;
    cancelLongPress();
}

std::optional<GestureRouter::Role> GestureRouter::roleOf(int pointerId) const
{
    for (const Pointer& p : m_pointers) {
        if (p.id == pointerId)
            return p.role;
    }
    return std::nullopt;
}

GestureRouter::Pointer* GestureRouter::find(int id)
{
    for (Pointer& p : m_pointers) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

GestureRouter::Pointer& GestureRouter::add(const PointerSample& sample, Role role)
{
    m_pointers.push_back(Pointer{sample.id, sample.kind, sample.time, sample.x, sample.y, sample.buttons,
                                 sample.modifiers, sample.x, sample.y, role});
    // The reference points into the vector and holds only until the next add or erase.
    return m_pointers.back();
}

int GestureRouter::count(Role role) const
{
    return static_cast<int>(std::count_if(m_pointers.begin(), m_pointers.end(),
                                          [role](const Pointer& p) { return p.role == role; }));
}

bool GestureRouter::beyondSlop(const Pointer& pointer) const
{
    const double slop = pointer.kind == PointerKind::touch ? kTouchSlop : kMouseSlop;
    // Measured from the down point, not along the path: a touch moved by (6, 5) is 7.8 px away and
    // still a tap, one moved by (6, 6) is 8.5 px away and beyond.
    return std::hypot(pointer.x - pointer.downX, pointer.y - pointer.downY) > slop;
}

InputModifiers GestureRouter::forGestures(InputModifiers modifiers) const
{
    return InputModifiers::forGestures(m_profile, modifiers);
}

// --- Routing ------------------------------------------------------------------------------

void GestureRouter::route(const PointerSample& sample)
{
    // Set before dispatch: releasePrimary() takes it as the time of the tap, and reset() ends a
    // navigation with it.
    m_lastTime = sample.time;
    switch (sample.phase) {
    case PointerPhase::down: down(sample); break;
    case PointerPhase::move: move(sample); break;
    case PointerPhase::up: release(sample, false); break;
    case PointerPhase::cancel: release(sample, true); break;
    }
}

void GestureRouter::down(const PointerSample& sample)
{
    // A down for an id still on record cancels the old record first, so ids stay unique and find()
    // has one answer.
    if (find(sample.id)) {
        PointerSample stale = sample;
        stale.phase = PointerPhase::cancel;
        stale.buttons = kPrimaryButton;
        stale.modifiers = InputModifiers::none();
        release(stale, true);
    }
    // During a trackpad gesture new pointers are recorded but ignored, so their moves and lifts
    // are recognized and do nothing.
    if (m_panZoomDevice) {
        add(sample, Role::ignored);
        return;
    }
    if (sample.kind == PointerKind::stylus) {
        stylusDown(sample);
        return;
    }
    if (sample.kind == PointerKind::mouse && (sample.buttons & kMiddleButton) && !(sample.buttons & kPrimaryButton)
        && m_profile.middlePans) {
        // A middle press pans only when no other gesture runs; it never interrupts a drag or joins
        // a navigation.
        if (m_navigating || m_primaryId) {
            add(sample, Role::ignored);
        } else {
            add(sample, Role::nav);
            startNavigation(sample.time, false);
        }
        return;
    }
    // With a stylus lifted at 1.0 s, a touch at 1.3 s is ignored and one at 1.4 s counts again.
    // The check comes before the navigation and primary branches, so a palm can neither join a
    // pinch nor cancel a stroke.
    if (sample.kind == PointerKind::touch && m_stylusSeen
        && (m_stylusDown > 0 || sample.time - m_lastStylusLift < kPalmWindow)) {
        add(sample, Role::ignored);
        return;
    }
    if (m_navigating) {
        const bool mouseNavigates = std::any_of(m_pointers.begin(), m_pointers.end(), [](const Pointer& p) {
            return p.role == Role::nav && p.kind == PointerKind::mouse;
        });
        if (m_profile.hover && mouseNavigates) {
            add(sample, Role::ignored);
        } else if (count(Role::nav) < 2) {
            add(sample, Role::nav);
            m_largestFingers = std::max(m_largestFingers, count(Role::nav));
            // A second finger shifts the centroid, so the anchor is retaken; otherwise the camera
            // would jump by half the distance between the fingers.
            anchor(true);
        } else {
            // Extra fingers stay out of the centroid and the spread, but raise the finger count
            // that a multi-finger tap reports.
            add(sample, Role::extra);
            m_largestFingers = std::max(m_largestFingers, count(Role::nav) + count(Role::extra));
        }
        return;
    }
    if (!m_primaryId) {
        takePrimary(sample, m_target.pointerIntentAt(sample.x, sample.y));
        return;
    }
    // A second pointer: a quick one cancels the primary's gesture, a late one finishes
    // it; either way both navigate.
    const int primaryId = *m_primaryId;
    const Pointer* primary = find(primaryId);
    // With the primary down at 0 ms, a second pointer at 100 ms cancels its drag and one at 200 ms
    // commits it. A primary still pending gets no tap either way.
    const int64_t primaryDown = primary ? primary->downTime : sample.time;
    if (sample.time - primaryDown > kSecondPointerWindow)
        finishPrimary();
    else
        cancelPrimary();
    // Looked up again because dragCancel or dragEnd may have reset the router and emptied
    // m_pointers.
    if (Pointer* former = find(primaryId))
        former->role = Role::nav;
    add(sample, Role::nav);
    // Counted from the first finger's down, so the length of a two-finger tap includes the time
    // before the second finger landed.
    startNavigation(primaryDown, false);
}

// Expects no current primary: it overwrites m_primaryId and m_state without ending an earlier
// gesture.
void GestureRouter::takePrimary(const PointerSample& sample, PointerIntent intent)
{
    switch (intent) {
    case PointerIntent::interact: {
        const Pointer& pointer = add(sample, Role::primary);
        m_primaryId = sample.id;
        classifyTap(pointer);
        break;
    }
    case PointerIntent::stroke:
        // A touch left of or above the area's origin starts no stroke.
        if (sample.kind == PointerKind::touch && (sample.x < 0 || sample.y < 0)) {
            add(sample, Role::ignored);
        } else {
            add(sample, Role::primary);
            m_primaryId = sample.id;
            // The router only tracks a stroke's state; its moves and its lift make no target
            // calls.
            m_state = PrimaryState::stroking;
        }
        break;
    case PointerIntent::ignore: add(sample, Role::ignored); break;
    case PointerIntent::navigate:
        add(sample, Role::nav);
        startNavigation(sample.time, false);
        break;
    }
}

// Decides at the down whether this press can become a double tap. The window runs from the
// previous lift to this down, and the kinds must match. For touch, a tap lifted at 1.0 s at (100,
// 100) and a down at 1.25 s at (120, 130) pair up: 250 ms is within 300, and 400 + 900 = 1300 is
// within 40 squared, 1600.
void GestureRouter::classifyTap(const Pointer& pointer)
{
    const bool mouse = pointer.kind == PointerKind::mouse;
    const int64_t window = mouse ? m_profile.effectiveDoubleClickTime() : kTouchDoubleTapWindow;
    const double distance = mouse ? m_profile.effectiveDoubleClickDistance() : kTouchDoubleTapDistance;
    if (m_lastTap && m_lastTap->kind == pointer.kind && pointer.downTime - m_lastTap->time <= window) {
        const double dx = pointer.downX - m_lastTap->x;
        const double dy = pointer.downY - m_lastTap->y;
        if (dx * dx + dy * dy <= distance * distance) {
            // Returns before the timer is started, so a second tap that is held never becomes a
            // long press.
            m_state = PrimaryState::secondTap;
            return;
        }
    }
    m_state = PrimaryState::pending;
    cancelLongPress();
    // Touch and stylus only; a held mouse button stays pending until it moves or lifts.
    if (!mouse && !m_disposed)
        m_longPressTimer = m_clock.startTimer(kLongPressDelay, [this] { onLongPressTimer(); });
}

void GestureRouter::onLongPressTimer()
{
    // The timer has fired, so its handle is dropped first and cancelLongPress() will not cancel it
    // later.
    m_longPressTimer = 0;
    if (!m_primaryId || m_state != PrimaryState::pending)
        return;
    const Pointer* primary = find(*m_primaryId);
    if (!primary)
        return;
    m_state = PrimaryState::pressed;
    m_target.longPress(GesturePoint{primary->x, primary->y, primary->kind, InputModifiers::none()});
}

void GestureRouter::cancelLongPress()
{
    // The handle is zeroed as it is cancelled, so repeated calls are harmless; 0 means no timer.
    if (m_longPressTimer != 0)
        m_clock.cancelTimer(std::exchange(m_longPressTimer, 0));
}

// A stylus takes over from whatever is running: first the primary is ended, then the navigation,
// then every other pointer is ignored, and only then does the stylus get its own intent.
void GestureRouter::stylusDown(const PointerSample& sample)
{
    m_stylusSeen = true;
    ++m_stylusDown;
    if (m_primaryId) {
        const int primaryId = *m_primaryId;
        if (const Pointer* primary = find(primaryId)) {
            // A touch drag 200 ms old is cancelled, one 400 ms old is committed where it stands. A
            // stroke by touch or mouse is cancelled at any age, and a primary that is itself a
            // stylus is always finished.
            const bool young = sample.time - primary->downTime < kStylusTakeover;
            if (primary->kind != PointerKind::stylus && (m_state == PrimaryState::stroking || young))
                cancelPrimary();
            else
                finishPrimary();
        } else {
            cancelPrimary();
        }
        if (Pointer* former = find(primaryId))
            former->role = Role::ignored;
    }
    if (m_navigating) {
        // A navigation of 300 ms or more keeps the camera where it is, without fling. A younger
        // one is treated as a resting hand: it is dismantled here rather than in endNavigation(),
        // which would release the camera instead of restoring it.
        if (sample.time - m_navigationStart >= kStylusTakeover) {
            endNavigation(false, sample.time);
        } else {
            m_navigating = false;
            m_moving = false;
            for (Pointer& p : m_pointers) {
                if (p.role == Role::nav || p.role == Role::extra)
                    p.role = Role::ignored;
            }
            m_target.restoreCamera();
        }
    }
    for (Pointer& p : m_pointers) {
        if (p.kind != PointerKind::stylus)
            p.role = Role::ignored;
    }
    takePrimary(sample, m_target.pointerIntentAt(sample.x, sample.y));
}

void GestureRouter::move(const PointerSample& sample)
{
    Pointer* pointer = find(sample.id);
    if (!pointer)
        return;
    pointer->x = sample.x;
    pointer->y = sample.y;
    switch (pointer->role) {
    case Role::primary:
        // cancelPrimary() leaves the record's role as it was, so a pointer can still be marked
        // primary after its gesture has ended; this check makes its moves inert.
        if (m_primaryId != sample.id)
            return;
        switch (m_state) {
        case PrimaryState::pending:
        case PrimaryState::pressed:
            if (beyondSlop(*pointer))
                startDrag(sample.id);
            break;
        case PrimaryState::secondTap:
            if (!beyondSlop(*pointer))
                break;
            // Once the second press moves it is no double tap, and the first tap must not pair
            // with a later press either.
            m_lastTap.reset();
            if (pointer->kind == PointerKind::mouse && !m_profile.mouseDoubleDragZooms) {
                startDrag(sample.id);
            } else {
                m_state = PrimaryState::oneHandZoom;
                // Zooms about the down point, but measures from the y where the slop was passed,
                // so the factor starts at 1.
                m_zoomAnchor = {pointer->downX, pointer->downY};
                m_zoomStartY = sample.y;
                m_target.holdCamera();
            }
            break;
        case PrimaryState::dragging: m_target.dragUpdate(sample.x, sample.y); break;
        case PrimaryState::oneHandZoom:
            // Exponential, so equal travel multiplies equally: 120 px down gives a factor of about
            // 2.72, 120 px up about 0.37.
            m_target.navigate(m_zoomAnchor.x, m_zoomAnchor.y, m_zoomAnchor.x, m_zoomAnchor.y,
                              std::exp((sample.y - m_zoomStartY) / kOneHandZoomPixels));
            break;
        case PrimaryState::stroking:
        case PrimaryState::none: break;
        }
        break;
    case Role::nav:
        // m_moved rules out a multi-finger tap and stays set even if the finger returns. It is
        // separate from m_moving, which says that the camera already follows.
        if (beyondSlop(*pointer))
            m_moved = true;
        updateNavigation(sample.time);
        break;
    case Role::extra:
        if (beyondSlop(*pointer))
            m_moved = true;
        break;
    case Role::ignored: break;
    }
}

void GestureRouter::startDrag(int pointerId)
{
    cancelLongPress();
    const Pointer* pointer = find(pointerId);
    if (!pointer)
        return;
    // Carries both the down point and the current one. The modifiers are those recorded at the
    // down, since moves do not update them.
    const DragStart start{pointer->downX, pointer->downY, pointer->x,
                          pointer->y,     pointer->kind,  forGestures(pointer->modifiers)};
    const DragOutcome outcome = m_target.dragStart(start);
    // dragStart may have reset the router or ended this primary; then neither dragging nor
    // navigation may begin.
    Pointer* after = find(pointerId);
    if (!after || m_primaryId != pointerId)
        return;
    if (outcome == DragOutcome::navigate) {
        // The same drag pans the camera.
        m_primaryId.reset();
        m_state = PrimaryState::none;
        after->role = Role::nav;
        // Passed as already moved, so panning waits for no second slop and cannot end as a tap.
        // The anchor is the current position, which keeps the camera from jumping by the drag's
        // slop.
        startNavigation(after->downTime, true);
        return;
    }
    m_state = PrimaryState::dragging;
}

void GestureRouter::release(const PointerSample& sample, bool cancel)
{
    Pointer* found = find(sample.id);
    if (!found)
        return;
    found->x = sample.x;
    found->y = sample.y;
    // Copied, because the erase invalidates found. The record goes before any target call, so the
    // target no longer counts this pointer as down.
    const Pointer pointer = *found;
    m_pointers.erase(m_pointers.begin() + (found - m_pointers.data()));
    if (pointer.kind == PointerKind::stylus) {
        // Clamped because a stylus that landed during a trackpad gesture was recorded without
        // being counted.
        m_stylusDown = std::max(0, m_stylusDown - 1);
        m_lastStylusLift = sample.time;
    }
    switch (pointer.role) {
    case Role::primary:
        if (m_primaryId == pointer.id) {
            if (cancel)
                cancelPrimary();
            else
                releasePrimary(pointer);
        }
        return;
    case Role::nav:
        // A cancelled finger spoils the multi-finger tap for those still down.
        if (cancel)
            m_moved = true;
        // Fingers remain: the anchor moves to them, and the lift time is kept so that the last
        // finger's lift soon after does not fling. The last lift itself is not recorded, or it
        // would suppress its own fling.
        if (count(Role::nav) > 0) {
            m_lastLift = sample.time;
            anchor(true);
        }
        break;
    case Role::extra:
        if (cancel)
            m_moved = true;
        break;
    case Role::ignored: return;
    }
    checkNavigationEnd(sample.time, cancel);
}

void GestureRouter::releasePrimary(const Pointer& pointer)
{
    cancelLongPress();
    const PrimaryState state = std::exchange(m_state, PrimaryState::none);
    m_primaryId.reset();
    const GesturePoint point{pointer.x, pointer.y, pointer.kind, forGestures(pointer.modifiers)};
    switch (state) {
    case PrimaryState::pending:
        // Stored before the call, so a reset() made from within tap() forgets it too.
        m_lastTap = LastTap{m_lastTime, pointer.x, pointer.y, pointer.kind};
        m_target.tap(point);
        break;
    case PrimaryState::pressed:
        m_target.longPress(GesturePoint{pointer.x, pointer.y, pointer.kind, InputModifiers::none()});
        break;
    case PrimaryState::secondTap:
        // Cleared so that a third quick press starts a new tap instead of a second double tap.
        m_lastTap.reset();
        m_target.doubleTap(point);
        break;
    case PrimaryState::dragging: m_target.dragEnd(pointer.x, pointer.y); break;
    case PrimaryState::oneHandZoom: m_target.releaseCamera(0, 0); break;
    case PrimaryState::stroking:
    case PrimaryState::none: break;
    }
}

// Only a drag and a one-hand zoom have something to undo or release at the target; the other
// states end silently. The zoom reached so far is kept. The pointer's record stays, and the caller
// decides its new role.
void GestureRouter::cancelPrimary()
{
    cancelLongPress();
    if (!m_primaryId)
        return;
    const PrimaryState state = std::exchange(m_state, PrimaryState::none);
    m_primaryId.reset();
    if (state == PrimaryState::dragging)
        m_target.dragCancel();
    else if (state == PrimaryState::oneHandZoom)
        m_target.releaseCamera(0, 0);
}

void GestureRouter::finishPrimary()
{
    cancelLongPress();
    if (!m_primaryId)
        return;
    const Pointer* primary = find(*m_primaryId);
    // Read before the state is cleared: a drag is committed at the last position seen.
    const model::Vec2 at = primary ? model::Vec2{primary->x, primary->y} : model::Vec2{};
    const PrimaryState state = std::exchange(m_state, PrimaryState::none);
    m_primaryId.reset();
    if (state == PrimaryState::dragging)
        m_target.dragEnd(at.x, at.y);
    else if (state == PrimaryState::oneHandZoom)
        m_target.releaseCamera(0, 0);
}

bool GestureRouter::cancelDrag()
{
    if (!m_primaryId || (m_state != PrimaryState::dragging && m_state != PrimaryState::stroking))
        return false;
    const int id = *m_primaryId;
    cancelPrimary();
    // The finger is still down; ignoring it keeps its remaining moves and its lift from starting
    // anything. A pending press or a one-hand zoom is left alone and returns false.
    if (Pointer* pointer = find(id))
        pointer->role = Role::ignored;
    return true;
}

// --- Navigation ------------------------------------------------------------------------------

void GestureRouter::startNavigation(int64_t startTime, bool moved)
{
    m_navigating = true;
    m_moving = moved;
    // A finger that had already left its slop as primary counts as movement, so the pair cannot
    // end as a tap.
    m_moved = moved || std::any_of(m_pointers.begin(), m_pointers.end(), [this](const Pointer& p) {
                  return p.role == Role::nav && beyondSlop(p);
              });
    m_navigationStart = startTime;
    m_largestFingers = count(Role::nav);
    m_target.holdCamera();
    // The camera was held just above, so the anchor needs no settling.
    anchor(false);
}

std::pair<model::Vec2, double> GestureRouter::centroidAndSpread() const
{
    model::Vec2 sum;
    int n = 0;
    const Pointer* first = nullptr;
    const Pointer* second = nullptr;
    for (const Pointer& p : m_pointers) {
        if (p.role != Role::nav)
            continue;
        sum = sum + model::Vec2{p.x, p.y};
        ++n;
        if (!first)
            first = &p;
        else if (!second)
            second = &p;
    }
    const model::Vec2 centroid = n > 0 ? sum * (1.0 / n) : model::Vec2{};
    // With a single finger the spread is 0, which scaleOf() in updateNavigation() treats as no
    // zoom.
    const double spread = second ? std::hypot(second->x - first->x, second->y - first->y) : 0;
    return {centroid, spread};
}

// Takes the current centroid and spread as the new reference. With settle the camera is released
// and held again first, so the held pose includes the movement so far; a new anchor against the
// old pose would undo it. Velocity samples are dropped because the centroid they followed has
// changed.
void GestureRouter::anchor(bool settle)
{
    if (settle) {
        m_target.releaseCamera(0, 0);
        m_target.holdCamera();
    }
    const auto [centroid, spread] = centroidAndSpread();
    m_anchor = centroid;
    m_anchorSpread = spread;
    m_velocity.clear();
}

void GestureRouter::updateNavigation(int64_t time)
{
    auto scaleOf = [this](double spread) {
        // A spread of 1 px or less is no usable divisor, so fingers that start on one spot pan
        // without zooming.
        return count(Role::nav) >= 2 && m_anchorSpread > 1 ? spread / m_anchorSpread : 1.0;
    };
    auto [centroid, spread] = centroidAndSpread();
    double scale = scaleOf(spread);
    if (!m_moving) {
        const double dx = centroid.x - m_anchor.x;
        const double dy = centroid.y - m_anchor.y;
        // Either a pan of more than 4 px or a pinch of more than 6 px gets the camera going. The
        // second term is the change of spread in pixels: from 200 to 207 the scale is 1.035, and
        // 0.035 times 200 is 7.
        if (dx * dx + dy * dy <= kNavigationSlop * kNavigationSlop
            && std::abs(scale - 1) * m_anchorSpread <= kNavigationSpreadSlop)
            return;
        // Re-anchored here, so the camera does not jump by the slop.
        m_moving = true;
        anchor(false);
        scale = 1;
    }
    // Only one finger feeds the fling; after a pinch, samples are collected afresh from the finger
    // that stays.
    if (count(Role::nav) == 1)
        m_velocity.add(time, centroid.x, centroid.y);
    m_target.navigate(m_anchor.x, m_anchor.y, centroid.x, centroid.y, scale);
}

void GestureRouter::checkNavigationEnd(int64_t time, bool cancel)
{
    if (!m_navigating || count(Role::nav) + count(Role::extra) > 0)
        return;
    // Two fingers down at 0 and 50 ms and both up by 250 ms, within their slop, make a two-finger
    // tap. One finger alone never does, nor do four.
    const bool tap = !cancel && !m_moving && !m_moved && (m_largestFingers == 2 || m_largestFingers == 3)
                     && time - m_navigationStart <= kMultiTapLongest;
    const int fingers = m_largestFingers;
    // Navigation ends before the tap is reported, so an action that resets the router or moves the
    // camera finds none running.
    endNavigation(!cancel && !tap, time);
    if (tap)
        m_target.multiTap(fingers);
}

void GestureRouter::endNavigation(bool flingAllowed, int64_t now)
{
    model::Vec2 velocity;
    // A finger lifted 100 ms after its partner gives no fling, since the end of a pinch rarely
    // lifts both at once.
    if (flingAllowed && m_moving && now - m_lastLift > kFlingSettle)
        velocity = m_velocity.velocityAt(now);
    m_navigating = false;
    m_moving = false;
    // Fingers still down keep their records but do nothing more until they lift.
    for (Pointer& p : m_pointers) {
        if (p.role == Role::nav || p.role == Role::extra)
            p.role = Role::ignored;
    }
    m_target.releaseCamera(velocity.x, velocity.y);
}

void GestureRouter::reset()
{
    cancelPrimary();
    if (m_navigating)
        endNavigation(false, m_lastTime);
    if (m_panZoomDevice) {
        m_panZoomDevice.reset();
        m_target.releaseCamera(0, 0);
    }
    // Later moves and lifts of pointers that are still down find no record and are dropped.
    m_pointers.clear();
    m_stylusDown = 0;
    m_lastTap.reset();
}

// --- Hover, context clicks, wheel and trackpad ------------------------------------------------------

void GestureRouter::hover(const HoverSample& sample)
{
    // Any recorded pointer blocks hovering, even an ignored one.
    if (!m_profile.hover || !m_pointers.empty() || m_panZoomDevice)
        return;
    m_target.hover(sample);
}

void GestureRouter::secondaryPress(InputModifiers modifiers, double x, double y)
{
    if (!m_pointers.empty() || m_panZoomDevice)
        return;
    m_target.contextClick(GesturePoint{x, y, PointerKind::mouse, forGestures(modifiers)});
}

void GestureRouter::exit()
{
    if (m_profile.hover)
        m_target.pointerExit();
}

void GestureRouter::panZoom(const PanZoomSample& sample)
{
    m_lastTime = sample.time;
    switch (sample.phase) {
    case PanZoomPhase::start:
        // A refused start leaves m_panZoomDevice unset or on the other device, so the refused
        // gesture's updates and end are dropped as well.
        if (m_navigating || m_panZoomDevice || m_primaryId)
            return;
        m_panZoomDevice = sample.id;
        m_panZoomStart = {sample.x, sample.y};
        m_lastScaleChange = kLongAgo;
        if (m_profile.trackpadInertia) {
            m_lastScale = 1;
            // m_velocity is shared with finger navigation; the two cannot mix, because neither
            // starts while the other runs.
            m_velocity.clear();
            m_velocity.add(sample.time, 0, 0);
        }
        m_target.holdCamera();
        break;
    case PanZoomPhase::update: {
        if (m_panZoomDevice != sample.id)
            return;
        // A scale of zero or less is taken as no zoom, so the target never gets such a factor from
        // here.
        const double scale = sample.scale > 0 ? sample.scale : 1;
        if (m_profile.trackpadInertia) {
            if (std::abs(scale - m_lastScale) > 0.001)
                m_lastScaleChange = sample.time;
            m_lastScale = scale;
            m_velocity.add(sample.time, sample.panX, sample.panY);
        }
        // Pan and scale are totals since the start, not steps, because navigate works from the
        // pose held at the start.
        m_target.navigate(m_panZoomStart.x, m_panZoomStart.y, m_panZoomStart.x + sample.panX,
                          m_panZoomStart.y + sample.panY, scale);
        break;
    }
    case PanZoomPhase::end: {
        if (m_panZoomDevice != sample.id)
            return;
        m_panZoomDevice.reset();
        model::Vec2 velocity;
        // A pinch that changed within the last 200 ms gives no fling. kLongAgo is a quarter of the
        // smallest int64, so the subtraction cannot overflow when the scale never changed.
        if (m_profile.trackpadInertia && sample.time - m_lastScaleChange > kFlingSettle)
            velocity = trackpadVelocity(sample.time);
        m_target.releaseCamera(velocity.x, velocity.y);
        break;
    }
    }
}

model::Vec2 GestureRouter::trackpadVelocity(int64_t end) const
{
    // Trackpads report often and stop sharply: shorter windows than a finger's.
    const model::Vec2 v = m_velocity.velocityAt(end, 40000, 50000);
    const double speed = std::hypot(v.x, v.y);
    if (speed < 450)
        return {};
    // The cap keeps the direction: (6000, 8000) has speed 10000 and becomes (4800, 6400).
    return speed > 8000 ? v * (8000 / speed) : v;
}

void GestureRouter::scroll(const ScrollSample& sample)
{
    // Wheel input during another camera or tool gesture is dropped, since its hold would replace
    // the pose that gesture works from.
    if (m_navigating || m_panZoomDevice || m_primaryId)
        return;
    if (sample.dx == 0 && sample.dy == 0)
        return;
    if (m_profile.wheelNotch > 0 && !sample.scale && !sample.trackpad) {
        notchedWheel(sample);
        return;
    }
    if (sample.zoom) {
        m_target.holdCamera();
        // Continuous zoom about the cursor: a dy of 100 gives a factor of about 0.82, -100 about
        // 1.22.
        m_target.navigate(sample.x, sample.y, sample.x, sample.y, std::exp(-0.002 * sample.dy));
        m_target.releaseCamera(0, 0);
    } else {
        panBy(sample.x, sample.y, sample.dx, sample.dy);
    }
}

void GestureRouter::panBy(double x, double y, double dx, double dy)
{
    m_target.holdCamera();
    // The content moves against the scroll: a positive dy shifts it up.
    m_target.navigate(x, y, x - dx, y - dy, 1);
    m_target.releaseCamera(0, 0);
}

void GestureRouter::notchedWheel(const ScrollSample& sample)
{
    const double notch = m_profile.wheelNotch;
    double dx = sample.dx;
    double dy = sample.dy;
    const bool sideways = m_profile.shiftScrollsSideways && sample.modifiers.shift;
    // A plain wheel reports only dy, so Shift turns it sideways; a dx that is already there is
    // kept, along with dy.
    if (sideways && dx == 0) {
        dx = dy;
        dy = 0;
    }
    if (sideways || dy == 0 || !sample.zoom) {
        // A pan ends the zoom burst: no direction matches 0, so the next zoom event counts a full
        // notch at once.
        m_wheelDirection = 0;
        panBy(sample.x, sample.y, dx, dy);
        return;
    }
    // Zooms in whole detents; the first event of a burst always counts one.
    const int direction = dy >= 0 ? 1 : -1;
    int notches = 0;
    if (sample.time - m_lastWheel > kWheelBurst || direction != m_wheelDirection) {
        // Starts nearly full, so the next small step already counts. With a notch of 100 the first
        // event zooms once and leaves 90; a dy of 20 then makes 110, which zooms again and leaves
        // 10.
        m_wheelAccumulator = 0.9 * notch;
        notches = 1;
    } else {
        // Capped at one notch per event, so a large delta cannot zoom several steps at once.
        m_wheelAccumulator += std::min(std::abs(dy), notch);
        notches = static_cast<int>(std::floor(m_wheelAccumulator / notch));
        m_wheelAccumulator -= notches * notch;
    }
    // Updated even when no notch is reached, so the 150 ms gap is counted between events, not from
    // the start of the burst.
    m_lastWheel = sample.time;
    m_wheelDirection = direction;
    if (notches == 0)
        return;
    m_target.holdCamera();
    // One notch with a positive dy zooms out by 1 / 1.1, about 0.91; a negative one zooms in by
    // 1.1.
    const int k = dy < 0 ? notches : -notches;
    m_target.navigate(sample.x, sample.y, sample.x, sample.y, std::pow(1.1, k));
    m_target.releaseCamera(0, 0);
}

} // namespace pellavo::engine
