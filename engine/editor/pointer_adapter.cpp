/*
 * Passes pointer, scroll, gesture and key input on to the controller and its router. Ordinary
 * presses, moves, releases, hovers and keys first store the held modifiers in the controller,
 * while cancels, scrolls and pinches just read them for their sample. down decides whether a press
 * is secondary and records its id in m_secondary; move, up and cancel check that set before doing
 * anything else. The router may be absent, in which case samples meant for it are dropped.
 */
#include "engine/editor/pointer_adapter.h"

#include "engine/editor/editor_controller.h"
#include "ox_kit/base/modifier_keys.h"

#include <cmath>

namespace pellavo::engine {

InputModifiers PointerAdapter::readAndUpdate(Qt::KeyboardModifiers held)
{
    const InputModifiers modifiers = InputModifiers::read(m_controller.profile(), held);
    m_controller.setModifiers(modifiers);
    return modifiers;
}

PointerSample PointerAdapter::sampleOf(const PointerEvent& event, PointerPhase phase, InputModifiers modifiers) const
{
    // The mask keeps left, right and middle: a mouse report of 9 (left plus a side button) becomes
    // 1. Touch and stylus count as the primary button whatever the event says.
    const int buttons = event.kind == PointerKind::mouse ? (event.buttons & 7) : kPrimaryButton;
    return PointerSample{event.id, event.kind, phase, event.x, event.y, event.time, buttons, modifiers};
}

void PointerAdapter::down(const PointerEvent& event)
{
    const InputModifiers modifiers = readAndUpdate(event.held);
    const PointerSample sample = sampleOf(event, PointerPhase::down, modifiers);
    if (event.kind == PointerKind::mouse) {
        // Where the profile allows it, Control with exactly the left button stands in for the
        // right one.
        const bool controlClick = m_controller.profile().controlClick && ox::OxModifierKeys::of(event.held).control
                                  && sample.buttons == kPrimaryButton;
        if ((sample.buttons & kSecondaryButton) || controlClick) {
            // Recorded even without a router, so that the moves and the release of this press are
            // swallowed either way.
            m_secondary.insert(event.id);
            if (m_controller.router)
                m_controller.router->secondaryPress(modifiers, event.x, event.y);
            return;
        }
    }
    if (m_controller.router)
        m_controller.router->route(sample);
}

void PointerAdapter::move(const PointerEvent& event)
{
    // Returns before the modifiers are read, so a secondary drag leaves the controller's intents
    // untouched.
    if (m_secondary.contains(event.id))
        return;
    const InputModifiers modifiers = readAndUpdate(event.held);
    if (m_controller.router)
        m_controller.router->route(sampleOf(event, PointerPhase::move, modifiers));
}

void PointerAdapter::up(const PointerEvent& event)
{
    // remove is true when the id was recorded: one call swallows the release and frees the id for
    // the next press.
    if (m_secondary.remove(event.id))
        return;
    const InputModifiers modifiers = readAndUpdate(event.held);
    if (m_controller.router)
        m_controller.router->route(sampleOf(event, PointerPhase::up, modifiers));
}

void PointerAdapter::cancel(const PointerEvent& event)
{
    if (m_secondary.remove(event.id))
        return;
    // A cancel says nothing about the keys: the intents stay as they are.
    const InputModifiers modifiers = InputModifiers::read(m_controller.profile(), event.held);
    if (m_controller.router)
        m_controller.router->route(sampleOf(event, PointerPhase::cancel, modifiers));
}

void PointerAdapter::hover(double x, double y, Qt::KeyboardModifiers held)
{
    readAndUpdate(held);
    if (m_controller.router)
        m_controller.router->hover(HoverSample{x, y});
}

void PointerAdapter::scroll(double x, double y, double dx, double dy, int64_t time, Qt::KeyboardModifiers held,
                            bool trackpad)
{
    const InputModifiers modifiers = InputModifiers::read(m_controller.profile(), held);
    if (m_controller.router)
        m_controller.router->scroll(ScrollSample{x, y, dx, dy, time, modifiers.primary, modifiers, false, trackpad});
}

void PointerAdapter::pinch(double x, double y, double scale, int64_t time, Qt::KeyboardModifiers held)
{
    const InputModifiers modifiers = InputModifiers::read(m_controller.profile(), held);
    // Zero and negative scales have no logarithm; they count as 1, which gives dy 0 and no zoom.
    const double s = scale > 0 ? scale : 1;
    // The router zooms by e^(-0.002 dy): this dy gives exactly s.
    if (m_controller.router)
        m_controller.router->scroll(ScrollSample{x, y, 0, -std::log(s) / 0.002, time, true, modifiers, true, false});
}

void PointerAdapter::panZoom(const PanZoomSample& sample)
{
    PanZoomSample s = sample;
    // Start and end carry no movement of their own, so stray values from the caller are replaced
    // by the neutral pan and scale.
    if (s.phase != PanZoomPhase::update) {
        s.panX = 0;
        s.panY = 0;
        s.scale = 1;
    }
    if (m_controller.router)
        m_controller.router->panZoom(s);
}

bool PointerAdapter::key(int key, EditorKeyPhase phase, Qt::KeyboardModifiers held)
{
    const InputModifiers modifiers = readAndUpdate(held);
    // Auto-repeats count as still held, so the hand stays on until the key goes up. Space with
    // Shift, Alt or the primary modifier goes on to handleKey.
    if (key == Qt::Key_Space && !modifiers.shift && !modifiers.alt && !modifiers.primary) {
        m_controller.setSpacePan(phase != EditorKeyPhase::up);
        return true;
    }
    // Opens on the first press; a repeat of the same key goes to handleKey instead of opening the
    // menu again.
    if (phase == EditorKeyPhase::down && (key == Qt::Key_Menu || (key == Qt::Key_F10 && modifiers.shift))) {
        m_controller.openContextMenu();
        return true;
    }
    return m_controller.handleKey(EditorKeyCombo{key, modifiers.primary, modifiers.shift, modifiers.alt}, phase);
}

void PointerAdapter::exit()
{
    if (m_controller.router)
        m_controller.router->exit();
}

void PointerAdapter::focusLost()
{
    // The release may never arrive once focus is gone, and an id left here would keep swallowing
    // that pointer's moves.
    m_secondary.clear();
    if (m_controller.temporaryHand())
        m_controller.setSpacePan(false);
    m_controller.setModifiers(InputModifiers::none());
    m_controller.cancelInteraction();
}

} // namespace pellavo::engine
