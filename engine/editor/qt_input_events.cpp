/*
 * Translates Qt's mouse, touch, tablet, wheel, native gesture, key and focus events into
 * PointerAdapter calls. deliver picks the path by event type, and its result tells the caller
 * whether the event was used. Most paths treat an event by itself; native gestures instead keep a
 * running pan and scale in the object, which begin resets, zoom and pan events add to, and end
 * closes. qtCursorShape goes the other way and turns the editor's cursors into Qt's.
 */
#include "engine/editor/qt_input_events.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/pointer_adapter.h"

#include <QEvent>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>

namespace pellavo::engine {

namespace {

// Pointer ids: the mouse and the stylus one each, touch points above them.
constexpr int kMousePointerId = 1;
constexpr int kStylusPointerId = 2;
// The offset keeps touch ids clear of the other two: point 1 becomes 101 rather than the mouse's
// 1. The adapter tells pointers apart by id alone when it remembers secondary presses.
constexpr int kFirstTouchPointerId = 100;
// Without a notched profile a detent scrolls this far.
constexpr double kQtInputFallbackNotch = 53;

int64_t microsOf(const QInputEvent* event)
{
    // Qt stamps events in milliseconds: 16 becomes 16000.
    return static_cast<int64_t>(event->timestamp()) * 1000;
}

PointerKind kindOfDevice(const QInputDevice* device)
{
    // An event without a device is taken as the mouse, and so is a touchpad through the default
    // case, since its clicks and pointer moves arrive as mouse events.
    if (!device)
        return PointerKind::mouse;
    switch (device->type()) {
    case QInputDevice::DeviceType::TouchScreen: return PointerKind::touch;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush: return PointerKind::stylus;
    default: return PointerKind::mouse;
    }
}

int buttonsOf(Qt::MouseButtons buttons)
{
    // Keeps left 1, right 2 and middle 4, the bits PointerEvent carries.
    return static_cast<int>(buttons.toInt()) & 7;
}

bool deliverMouse(PointerAdapter& adapter, QMouseEvent* event)
{
    // Fingers and pens have their own way in through deliverTouch and deliverTablet; taking the
    // mouse copy too would press twice, under two ids.
    if (kindOfDevice(event->device()) != PointerKind::mouse)
        return false; // synthesised from touch or a stylus
    const QPointF p = event->position();
    PointerEvent pointer{kMousePointerId, PointerKind::mouse, p.x(), p.y(), microsOf(event),
                         buttonsOf(event->buttons()), event->modifiers()};
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends this in place of the second press of a double click, so without it the second click
    // would have a release but no press.
    case QEvent::MouseButtonDblClick:
        // The press's own button, so a second button held during a drag is no new press.
        pointer.buttons = buttonsOf(event->buttons());
        // The mouse is one pointer however many buttons it has: while a press is in progress, a
        // further one is consumed without another down.
        if (adapter.secondary(kMousePointerId) || adapter.controller().router->anyPointerDown())
            return true;
        adapter.down(pointer);
        return true;
    case QEvent::MouseMove:
        // Moving with no button held is a hover. If a secondary press is still recorded, the event
        // goes to move instead, which swallows it.
        if (event->buttons() == Qt::NoButton && !adapter.secondary(kMousePointerId))
            adapter.hover(p.x(), p.y(), event->modifiers());
        else
            adapter.move(pointer);
        return true;
    case QEvent::MouseButtonRelease:
        // The pointer lifts with its last button.
        if (event->buttons() == Qt::NoButton)
            adapter.up(pointer);
        return true;
    default: return false;
    }
}

bool deliverTouch(PointerAdapter& adapter, QTouchEvent* event)
{
    if (kindOfDevice(event->device()) != PointerKind::touch)
        return false; // a touchpad's fingers arrive as scrolls and gestures
    const int64_t time = microsOf(event);
    // One event carries all current points, each with its own state, so one finger can lift while
    // another moves. Stationary points match no case and send nothing.
    for (const QEventPoint& point : event->points()) {
        const QPointF p = point.position();
        const PointerEvent pointer{kFirstTouchPointerId + point.id(), PointerKind::touch, p.x(), p.y(), time,
                                   kPrimaryButton, event->modifiers()};
        // A cancel ends the whole sequence, so it overrides the state of the single points;
        // otherwise a point marked as released would be committed as a normal up.
        if (event->type() == QEvent::TouchCancel) {
            adapter.cancel(pointer);
            continue;
        }
        switch (point.state()) {
        case QEventPoint::State::Pressed: adapter.down(pointer); break;
        case QEventPoint::State::Updated: adapter.move(pointer); break;
        case QEventPoint::State::Released: adapter.up(pointer); break;
        default: break;
        }
    }
    return true;
}

bool deliverTablet(PointerAdapter& adapter, QTabletEvent* event)
{
    const QPointF p = event->position();
    const PointerEvent pointer{kStylusPointerId, PointerKind::stylus, p.x(), p.y(), microsOf(event), kPrimaryButton,
                               event->modifiers()};
    switch (event->type()) {
    case QEvent::TabletPress: adapter.down(pointer); break;
    case QEvent::TabletMove:
        // A pen near the surface reports moves without button or pressure. Either one is enough to
        // make the event a move.
        if (event->buttons() == Qt::NoButton && event->pressure() <= 0)
            adapter.hover(p.x(), p.y(), event->modifiers());
        else
            adapter.move(pointer);
        break;
    case QEvent::TabletRelease: adapter.up(pointer); break;
    default: return false;
    }
    // Qt synthesises a mouse event from a tablet event that is not accepted.
    event->accept();
    return true;
}

bool deliverWheel(PointerAdapter& adapter, QWheelEvent* event)
{
    const QPointF p = event->position();
    const bool touchpad = event->device() && event->device()->type() == QInputDevice::DeviceType::TouchPad;
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas count as a trackpad even when the device type does not say so. A touchpad
    // without them is still flagged as one but takes the detent calculation below.
    const bool trackpad = touchpad || !pixels.isNull();
    double dx = 0;
    double dy = 0;
    if (!pixels.isNull()) {
        // Qt's deltas are positive for scrolling up and the adapter's dy is positive for scrolling
        // down, hence the minus signs here and below.
        dx = -pixels.x();
        dy = -pixels.y();
    } else {
        const double notch = adapter.controller().profile().wheelNotch;
        const double perDetent = notch > 0 ? notch : kQtInputFallbackNotch;
        // Qt reports 120 units per wheel detent. With a step of 53, a delta of -120 scrolls by 53
        // and a half detent of -60 by 26.5, so fine-grained wheels keep their fractions.
        dx = -event->angleDelta().x() / 120.0 * perDetent;
        dy = -event->angleDelta().y() / 120.0 * perDetent;
    }
    adapter.scroll(p.x(), p.y(), dx, dy, microsOf(event), event->modifiers(), trackpad);
    return true;
}

} // namespace

bool QtInputEvents::deliver(QEvent* event)
{
    // The event type decides which class the casts below may assume, so a new type must join the
    // group that matches its Qt class.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: return deliverMouse(m_adapter, static_cast<QMouseEvent*>(event));
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: return deliverTouch(m_adapter, static_cast<QTouchEvent*>(event));
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: return deliverTablet(m_adapter, static_cast<QTabletEvent*>(event));
    case QEvent::Wheel: return deliverWheel(m_adapter, static_cast<QWheelEvent*>(event));
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        const QPointF p = gesture->position();
        const int id = static_cast<int>(gesture->pointingDevice() ? gesture->pointingDevice()->systemId() : 0);
        const int64_t time = microsOf(gesture);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_gesture = true;
            m_gestureScale = 1;
            m_gesturePan = {};
            m_adapter.panZoom(PanZoomSample{id, PanZoomPhase::start, p.x(), p.y(), 0, 0, 1, time});
            return true;
        case Qt::ZoomNativeGesture:
        case Qt::PanNativeGesture:
            // Without a begin there is no running total to add to, so the event is reported as
            // unused.
            if (!m_gesture)
                return false;
            // Qt delivers increments, while the update sample carries totals since the begin. Two
            // zoom steps of 0.1 give 1.1 * 1.1 = 1.21, and pans of 3 and 4 give 7.
            if (gesture->gestureType() == Qt::ZoomNativeGesture)
                m_gestureScale *= 1 + gesture->value();
            else
                m_gesturePan += gesture->delta();
            m_adapter.panZoom(PanZoomSample{id, PanZoomPhase::update, p.x(), p.y(), m_gesturePan.x(),
                                            m_gesturePan.y(), m_gestureScale, time});
            return true;
        case Qt::EndNativeGesture:
            if (!m_gesture)
                return false;
            m_gesture = false;
            m_adapter.panZoom(PanZoomSample{id, PanZoomPhase::end, p.x(), p.y(), 0, 0, 1, time});
            return true;
        default: return false;
        }
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyRelease && key->isAutoRepeat())
            return true; // X11 pairs each repeat with a release: the key is still held
        // Telling repeats from the first press matters to PointerAdapter::key, which opens the
        // context menu on down alone.
        const EditorKeyPhase phase = event->type() == QEvent::KeyRelease ? EditorKeyPhase::up
                                     : key->isAutoRepeat()                ? EditorKeyPhase::repeat
                                                                          : EditorKeyPhase::down;
        return m_adapter.key(key->key(), phase, key->modifiers());
    }
    // Reported as unused, like Leave below, so that the caller can still let Qt do its own
    // handling.
    case QEvent::FocusOut: m_adapter.focusLost(); return false;
    case QEvent::Leave: m_adapter.exit(); return false;
    default: return false;
    }
}

Qt::CursorShape qtCursorShape(EditorCursor cursor)
{
    switch (cursor) {
    case EditorCursor::basic: return Qt::ArrowCursor;
    case EditorCursor::move: return Qt::SizeAllCursor;
    case EditorCursor::grab: return Qt::OpenHandCursor;
    case EditorCursor::grabbing: return Qt::ClosedHandCursor;
    case EditorCursor::precise: return Qt::CrossCursor;
    case EditorCursor::text: return Qt::IBeamCursor;
    case EditorCursor::resizeLeftRight: return Qt::SizeHorCursor;
    case EditorCursor::resizeUpDown: return Qt::SizeVerCursor;
    case EditorCursor::resizeUpLeftDownRight: return Qt::SizeFDiagCursor;
    case EditorCursor::resizeUpRightDownLeft: return Qt::SizeBDiagCursor;
    case EditorCursor::resizeColumn: return Qt::SplitHCursor;
    case EditorCursor::resizeRow: return Qt::SplitVCursor;
    case EditorCursor::copy: return Qt::DragCopyCursor;
    }
    // Reached for a value outside the enumerators above. The switch has no default, which lets
    // compilers warn when a new cursor is not mapped.
    return Qt::ArrowCursor;
}

} // namespace pellavo::engine
