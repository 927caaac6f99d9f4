// Turns the editor area's input events into samples for the gesture router and key
// combinations for the controller.
//
// On the way it reads the held modifiers into the controller's intent source, takes
// secondary (context) clicks apart from ordinary presses (their moves and release are
// swallowed, so a right-button drag never selects or drags), and turns space into the
// temporary hand. The events here are already plain values; QtInputEvents converts
// Qt's events into these calls. One adapter per editor area and controller; interface
// thread only.
#pragma once

#include "engine/input/editor_keyboard.h"
#include "engine/input/pointer_samples.h"

#include <qnamespace.h>

#include <QSet>

namespace pellavo::engine {

class EditorController;

// One pointer event in editor-area coordinates.
struct PointerEvent {
    int id = 0;
    PointerKind kind = PointerKind::mouse;
    double x = 0;
    double y = 0;
    int64_t time = 0; // microseconds
    int buttons = kPrimaryButton; // as the device reported them (Qt's bits: left 1, right 2, middle 4)
    Qt::KeyboardModifiers held{};
};

class PointerAdapter {
public:
    explicit PointerAdapter(EditorController& controller) : m_controller(controller) {}

    [[nodiscard]] EditorController& controller() const { return m_controller; }

    void down(const PointerEvent& event);
    void move(const PointerEvent& event);
    void up(const PointerEvent& event);
    void cancel(const PointerEvent& event);
    void hover(double x, double y, Qt::KeyboardModifiers held);
    // A wheel or trackpad scroll; dy > 0 scrolls down.
    void scroll(double x, double y, double dx, double dy, int64_t time, Qt::KeyboardModifiers held,
                bool trackpad);
    // A pinch-scale signal: zooms by exactly scale about the pointer.
    void pinch(double x, double y, double scale, int64_t time, Qt::KeyboardModifiers held);
    void panZoom(const PanZoomSample& sample);
    // True when the editor used the key.
    bool key(int key, EditorKeyPhase phase, Qt::KeyboardModifiers held);
    void exit();
    // Cancels whatever runs (a drag is reverted, not committed) and forgets the keys.
    void focusLost();

    [[nodiscard]] bool secondary(int pointerId) const { return m_secondary.contains(pointerId); }

private:
    InputModifiers readAndUpdate(Qt::KeyboardModifiers held);
    [[nodiscard]] PointerSample sampleOf(const PointerEvent& event, PointerPhase phase, InputModifiers modifiers) const;

    EditorController& m_controller;
    QSet<int> m_secondary;
};

} // namespace pellavo::engine
