/*
 * Turns Qt's pointer, key and focus events into the callbacks and the state set of one surface.
 * setProps() stores what the control wants; the event handlers flip the hover, press and focus
 * flags and then call changed(), which compares the whole set with the last one and, on a
 * difference, repaints and signals. paintEvent() hands the same set to the control's paint
 * callback. Screen readers are served from the same props, through an accessibility node that
 * reads them at each query.
 */
#include "ux_kit/interactive/ux_interactive.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/kit_input.h"
#include "ox_kit/base/modifier_keys.h"
#include "ox_kit/base/system_appearance.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

// The press that last opened a context menu, shared by all surfaces: an enclosing
// surface reached by the same press opens nothing.
uint64_t g_lastContextMenuPress = 0;

class UxInteractiveAccessible : public QAccessibleWidget {
public:
    explicit UxInteractiveAccessible(UxInteractive* w)
        : QAccessibleWidget(w, w->props().isButton ? QAccessible::Button
                                                   : (w->props().isContainer ? QAccessible::Grouping
                                                                             : QAccessible::Client))
    {
    }
    UxInteractive* surface() const { return static_cast<UxInteractive*>(widget()); }

    // The props may change after the node is made.
    QAccessible::Role role() const override
    {
        // Group membership outranks isButton, which is true by default.
        const auto& p = surface()->props();
        if (p.inMutuallyExclusiveGroup) {
            return QAccessible::RadioButton;
        }
        return p.isButton ? QAccessible::Button : (p.isContainer ? QAccessible::Grouping : QAccessible::Client);
    }

    QString text(QAccessible::Text t) const override
    {
        // A label or value that is set wins even when it is an empty string; an unset one falls
        // back to Qt's own text.
        const auto& p = surface()->props();
        if (t == QAccessible::Name && p.semanticLabel) {
            return *p.semanticLabel;
        }
        if (t == QAccessible::Value && p.semanticValue) {
            return *p.semanticValue;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Follows onPressed and not the widget's enabled flag, so a surface with just a context
        // menu is reported as disabled too.
        s.disabled = !surface()->props().onPressed;
        if (surface()->props().inMutuallyExclusiveGroup) {
            s.checkable = true;
            s.checked = surface()->props().selected;
        } else if (surface()->props().selected) {
            s.selectable = true;
            s.selected = true;
        }
        return s;
    }
    int childCount() const override
    {
        const auto& p = surface()->props();
        // Hiding the children needs a label as well: without one the node would have nothing to
        // say for its content.
        return p.excludeSemantics && p.semanticLabel ? 0 : QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override
    {
        // Kept in step with childCount(), so hidden children cannot be reached by index either.
        return childCount() == 0 ? nullptr : QAccessibleWidget::child(index);
    }
    QStringList actionNames() const override
    {
        return surface()->props().onPressed ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && surface()->props().onPressed) {
            surface()->props().onPressed();
        }
    }
};

bool isActivationKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

UxInteractive::UxInteractive(QWidget* parent) : QWidget(parent)
{
    // The static initialiser runs once per process, with the first surface, so the factory is in
    // place before a node is asked for and is not registered again.
    static const bool registered = [] {
        registerKitAccessible(UxInteractive::staticMetaObject, [](QObject* o) -> QAccessibleInterface* {
            return new UxInteractiveAccessible(static_cast<UxInteractive*>(o));
        });
        return true;
    }();
    (void)registered;
    setObjectName(QStringLiteral("UxInteractive"));
    // Context clicks are handled on the press; Qt's own context-menu event would
    // reach the parents too.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Focus counts as a state in keyboard mode alone, so a switch of mode can alter states()
    // without any focus event.
    connect(&UxFocusVisibility::keyboard(), &KitInput::keyboardModeChanged, this, [this] { changed(); });
    applyFocusPolicy();
}

UxInteractive::~UxInteractive() = default;

void UxInteractive::setProps(Props props)
{
    m_props = std::move(props);
    // A press under way is dropped with its handler; otherwise the surface would paint as pressed
    // and disabled at once until the release.
    if (!m_props.onPressed) {
        m_pressed = false;
    }
    applyFocusPolicy();
    changed();
    // changed() repaints for a new state set alone; this covers a new paint callback whose states
    // are equal.
    update();
}

void UxInteractive::applyFocusPolicy()
{
    // A surface with just a context menu takes focus too, so that the menu can be opened by key.
    // skipTraversal takes it out of the Tab order, while setFocus() still works on it.
    const bool focusable = (m_props.onPressed || m_props.onContextMenu) && m_props.canRequestFocus;
    // Clicks focus only with focusOnTap (done on the tap itself).
    setFocusPolicy(focusable && !m_props.skipTraversal ? Qt::TabFocus : Qt::NoFocus);
    if (!m_props.canRequestFocus && hasFocus()) {
        clearFocus();
    }
    setCursor(m_props.onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

UxStates UxInteractive::states() const
{
    UxStates s;
    s.hovered = m_hovered;
    s.pressed = m_pressed;
    s.focused = m_focused && hasFocus() && UxFocusVisibility::isKeyboard();
    s.selected = m_props.selected;
    s.disabled = !m_props.onPressed;
    return s;
}

void UxInteractive::changed()
{
    const UxStates now = states();
    if (now != m_lastStates) {
        // Stored before the signal goes out, so a slot that leads back here compares with the new
        // set and does not signal it again.
        m_lastStates = now;
        update();
        emit statesChanged(now);
    }
}

void UxInteractive::paintEvent(QPaintEvent* event)
{
    if (m_props.paint) {
        m_paintRect = event->rect();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_props.paint(painter, *this, states());
    }
}

void UxInteractive::enterEvent(QEnterEvent*)
{
    if (!m_hovered) {
        m_hovered = true;
        changed();
    }
}

void UxInteractive::leaveEvent(QEvent*)
{
    if (m_hovered) {
        m_hovered = false;
        changed();
    }
}

void UxInteractive::mousePressEvent(QMouseEvent* event)
{
    // A flag left by a press that ended outside the surface must not swallow the tap of this one.
    m_suppressNextTap = false;
    bool handled = false;
    if (m_props.onContextMenu && isContextMenuClick(this, *event)) {
        handled = true;
        const uint64_t press = KitInput::instance().pressCount();
        if (press != g_lastContextMenuPress) {
            g_lastContextMenuPress = press;
            // A Control-click is a left press as well, so its release would run onPressed behind
            // the menu: the flag swallows that tap. With the right button down the flag stays
            // false, as its release is no tap anyway.
            m_suppressNextTap = !(event->buttons() & Qt::RightButton);
            m_props.onContextMenu(event->globalPosition());
        }
    }
    if (m_props.onPressed && event->button() == Qt::LeftButton) {
        m_pressed = true;
        handled = true;
        changed();
    }
    // An ignored press travels on to the parent widget, which may be an enclosing surface.
    event->setAccepted(handled);
}

void UxInteractive::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    changed();
    // Letting go outside the surface cancels the tap; the pressed look is already gone by then.
    if (!rect().contains(event->position().toPoint()) || !m_props.onPressed) {
        return;
    }
    if (m_suppressNextTap) {
        m_suppressNextTap = false;
        return;
    }
    // Taking focus runs onFocusChange and other widgets' focus handlers, any of which may delete
    // this surface or replace its props. Both are therefore tested again before the tap is
    // delivered.
    QPointer<UxInteractive> alive(this);
    if (m_props.focusOnTap && m_props.canRequestFocus) {
        setFocus(Qt::MouseFocusReason);
    }
    if (alive && m_props.onPressed) {
        // The copy keeps the callable alive while it runs, even if it calls setProps() or deletes
        // the surface.
        auto onPressed = m_props.onPressed;
        onPressed();
    }
}

void UxInteractive::mouseDoubleClickEvent(QMouseEvent* event)
{
    // m_pressed stays false here, so the release that follows is ignored. A double click thus runs
    // onPressed once, for its first click, and then onDoubleTap.
    if (event->button() == Qt::LeftButton && m_props.onDoubleTap) {
        auto onDoubleTap = m_props.onDoubleTap;
        onDoubleTap();
        event->accept();
        return;
    }
    // Without a double-tap handler the second click is a plain press.
    mousePressEvent(event);
}

void UxInteractive::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Enter on the keypad carries this modifier and would otherwise fail the test for no modifiers
    // below.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->isAutoRepeat() && (isActivationKey(key) || key == Qt::Key_Escape || key == Qt::Key_Tab ||
                                  key == Qt::Key_F2)) {
        // A held activating key acts once.
        event->setAccepted(isActivationKey(key) && m_props.onPressed);
        return;
    }
    if (isActivationKey(key) && mods == Qt::NoModifier && m_props.onPressed) {
        auto onPressed = m_props.onPressed;
        onPressed();
        event->accept();
        return;
    }
    // Other modifiers rule the key out: Shift+F10 opens the menu, Control+Shift+F10 goes to the
    // base class.
    const bool menuKey = (key == Qt::Key_F10 && mods == Qt::ShiftModifier) || (key == Qt::Key_Menu && mods == Qt::NoModifier);
    if (menuKey && m_props.onContextMenu) {
        event->accept();
        // An empty surface has no centre to anchor a menu at; the key is still consumed.
        if (!rect().isEmpty()) {
            auto onContextMenu = m_props.onContextMenu;
            onContextMenu(mapToGlobal(QRectF(rect()).center()));
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void UxInteractive::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_focused = true;
    // The state set is settled first, so onFocusChange already reads the new states().
    changed();
    if (m_props.onFocusChange) {
        m_props.onFocusChange(true);
    }
}

void UxInteractive::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_focused = false;
    changed();
    if (m_props.onFocusChange) {
        m_props.onFocusChange(false);
    }
}

bool UxInteractive::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        // Paint callbacks may read the palette or other context values, so a changed context needs
        // a repaint though the states are equal.
        update();
        return true;
    }
    return QWidget::event(event);
}

KitInput& UxFocusVisibility::keyboard()
{
    return KitInput::instance();
}

void UxFocusVisibility::ensureInstalled()
{
    (void)KitInput::instance();
}

bool UxFocusVisibility::isKeyboard()
{
    return KitInput::instance().keyboardMode();
}

UxFocusRing uxFocusRingDecoration(const QWidget* context, double borderRadius)
{
    const auto palette = OxThemePalette::of(context);
    return {palette.highContrast ? palette.foreground : palette.accent, 2, borderRadius};
}

void paintUxFocusRing(QPainter& painter, const QRectF& rect, const UxFocusRing& ring)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ring.color.toQColor(), ring.width);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so half the width is taken off each side: a ring 2 wide is
    // drawn 1 inside the rectangle and is not clipped at the widget's edge.
    const double inset = ring.width / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), ring.radius, ring.radius);
    painter.restore();
}

UxBorder uxBorderAll(const OxColor& color, double width)
{
    return {color, width};
}

bool reduceMotionOf(const QWidget* context, bool listen)
{
    if (context) {
        // The scope is listened to as well: its replacement rebuilds the caller too.
        (void)ComponentOxScope::maybeOf(context, listen);
        // Settings found in the widget's context win over the system's; without a context, or with
        // none found, the system decides.
        if (const auto* media = findContextValue<OxMediaSettings>(context, listen)) {
            return media->reduceMotion;
        }
    }
    return SystemAppearance::instance().reduceMotion();
}

int uxMotionDuration(const QWidget* context, int ms, bool listen)
{
    return reduceMotionOf(context, listen) ? 0 : ms;
}

bool isContextMenuClick(const QWidget* context, const QMouseEvent& event)
{
    // An event without a device is treated as a mouse event; touch and pen are turned away below.
    const auto device = event.device() ? event.device()->type() : QInputDevice::DeviceType::Mouse;
    if (device != QInputDevice::DeviceType::Mouse && device != QInputDevice::DeviceType::TouchPad) {
        return false;
    }
    if (event.buttons() & Qt::RightButton) {
        return true;
    }
    return isApplePlatform(targetPlatformOf(context, false)) && (event.buttons() & Qt::LeftButton) &&
           ox::OxModifierKeys::of(event.modifiers()).control;
}

} // namespace pellavo::ux
