// The interaction surface every clickable or focusable desktop-kit control is drawn
// in: hover, press, focus, the cursor, tap and double tap, keyboard activation, the
// context menu (secondary click, Control-click on Apple platforms, Shift+F10 and
// the menu key) and the accessibility node. The control paints for the state set
// it is given; focus rings show only in keyboard mode.
//
// Beside it the helpers every kit control shares: the keyboard-mode switch, the
// focus ring, the reduced-motion test and uniform borders.
#pragma once

#include "ox_kit/theme/ox_color.h"

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

class QMouseEvent;
class QPainter;

namespace pellavo::ox {
class KitInput;
}

namespace pellavo::ux {

// A set of the five interaction states.
struct UxStates {
    bool hovered = false;
    bool pressed = false;
    bool focused = false;
    bool selected = false;
    bool disabled = false;
    bool operator==(const UxStates&) const = default;
};

class UxInteractive : public QWidget {
    Q_OBJECT
public:
    struct Props {
        // Paints the control for its states; the surface's children are the
        // control's content and are told nothing.
        std::function<void(QPainter&, const UxInteractive&, UxStates)> paint;
        std::function<void()> onPressed;
        std::function<void()> onDoubleTap{};
        std::function<void(QPointF globalPosition)> onContextMenu{};
        bool selected = false;
        bool focusOnTap = false;
        bool canRequestFocus = true;
        bool skipTraversal = false;
        std::optional<QString> semanticLabel;
        // Spoken as the node's value (a colour button's "#RRGGBB").
        std::optional<QString> semanticValue{};
        bool excludeSemantics = false;
        bool isButton = true;
        bool isContainer = true;
        // One of a row of exclusive choices: spoken as a radio button, checked while selected.
        bool inMutuallyExclusiveGroup = false;
        std::function<void(bool)> onFocusChange{};
    };

    explicit UxInteractive(QWidget* parent = nullptr);
    ~UxInteractive() override;

    // Equal callbacks cannot be told apart: every call applies the new props.
    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    // The states as the control sees them now.
    [[nodiscard]] UxStates states() const;
    // While its paint callback runs: the part of the control being painted (a
    // paint may skip what lies wholly outside it).
    [[nodiscard]] const QRect& paintRect() const { return m_paintRect; }

signals:
    // Whenever the state set changes.
    void statesChanged(pellavo::ux::UxStates states);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyFocusPolicy();
    void changed();

    Props m_props;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_focused = false;
    bool m_suppressNextTap = false;
    UxStates m_lastStates;
    QRect m_paintRect;
};

// The process-wide keyboard-mode switch: true from any key press, false from any
// pointer press anywhere in the application.
class UxFocusVisibility {
public:
    // Installs the application's input filter on first use and answers it; its
    // keyboardModeChanged signal is the notifier.
    static ox::KitInput& keyboard();
    static void ensureInstalled();
    [[nodiscard]] static bool isKeyboard();
};

// The ring focused controls draw over their content.
struct UxFocusRing {
    ox::OxColor color;
    double width = 2;
    double radius = 6;
};
[[nodiscard]] UxFocusRing uxFocusRingDecoration(const QWidget* context, double borderRadius = 6);
void paintUxFocusRing(QPainter& painter, const QRectF& rect, const UxFocusRing& ring);

struct UxBorder {
    ox::OxColor color;
    double width = 1;
};
[[nodiscard]] UxBorder uxBorderAll(const ox::OxColor& color, double width = 1);

// True when the platform's setting asks for no animations; with `listen` the widget
// is told of changes by a ContextChanged event.
[[nodiscard]] bool reduceMotionOf(const QWidget* context, bool listen = true);
// Zero under reduce motion, else `ms`.
[[nodiscard]] int uxMotionDuration(const QWidget* context, int ms, bool listen = true);
// Mouse and touchpad only: the secondary button, or on Apple platforms the primary
// with Control held.
[[nodiscard]] bool isContextMenuClick(const QWidget* context, const QMouseEvent& event);

} // namespace pellavo::ux
