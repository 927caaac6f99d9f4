// Qt's input events of the editor area, fed to its PointerAdapter, and the system
// cursor of each EditorCursor.
//
// The area widget calls deliver from its event() for mouse, touch, tablet, wheel,
// native gesture, key, focus-out and leave events; it must accept touch events
// (Qt::WA_AcceptTouchEvents) for fingers to reach the editor. Mouse events that Qt
// synthesises from touch or a stylus are skipped: those devices arrive as their own
// events. Times become microseconds; a wheel detent (angle delta 120) is one
// wheelNotch of the profile, a pixel delta or a touchpad device is a trackpad scroll.
#pragma once

#include "engine/editor/editor_cursor.h"

#include <QPointF>
#include <qnamespace.h>

class QEvent;

namespace pellavo::engine {

class PointerAdapter;

class QtInputEvents {
public:
    explicit QtInputEvents(PointerAdapter& adapter) : m_adapter(adapter) {}

    // True when the editor took the event (a key it used, any pointer event).
    bool deliver(QEvent* event);

private:
    PointerAdapter& m_adapter;
    // A native pinch or pan reports steps; the router wants totals since its start.
    bool m_gesture = false;
    double m_gestureScale = 1;
    QPointF m_gesturePan;
};

[[nodiscard]] Qt::CursorShape qtCursorShape(EditorCursor cursor);

} // namespace pellavo::engine
