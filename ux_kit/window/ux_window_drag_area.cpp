/*
 * Turns raw mouse events into two window actions: a drag handed to the desktop and a double tap on
 * the title bar. Events reach pointer from the filter on the child and from the area's own
 * handlers; it tracks one left press until its release, and tapUp pairs taps with the help of a
 * timer.
 */
#include "ux_kit/window/ux_window_drag_area.h"

#include "ox_kit/base/kit_clock.h"
#include "ux_kit/window/ux_window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::ux {

UxWindowDragArea::UxWindowDragArea(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child) {
        layout->addWidget(m_child);
        m_child->installEventFilter(this);
    }
}

UxWindowDragArea::~UxWindowDragArea()
{
    cancelTimer();
}

bool UxWindowDragArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_child) {
        pointer(event);
    }
    return false;
}

void UxWindowDragArea::mousePressEvent(QMouseEvent* event)
{
    pointer(event);
}

void UxWindowDragArea::mouseMoveEvent(QMouseEvent* event)
{
    pointer(event);
}

void UxWindowDragArea::mouseReleaseEvent(QMouseEvent* event)
{
    pointer(event);
}

void UxWindowDragArea::pointer(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the double-click event in place of the second press, so without this case the
    // second release would find no m_downAt and the pair would be lost.
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            m_downAt = e->globalPosition();
            m_panning = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_downAt && !m_panning &&
            (e->globalPosition() - *m_downAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_panning = true;
            if (auto* window = UxWindow::current()) {
                window->startDragging();
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // An event the child ignores arrives twice, through the filter and then through the area's
        // own handler. Resetting m_downAt on the first release keeps the second from counting as
        // another tap.
        if (e->button() == Qt::LeftButton && m_downAt) {
            const bool tap = !m_panning;
            m_downAt.reset();
            m_panning = false;
            if (tap) {
                tapUp(e->globalPosition());
            }
        }
        break;
    }
    default:
        break;
    }
}

void UxWindowDragArea::tapUp(QPointF global)
{
    // Taps at (10, 10) and (70, 90) are exactly 100 apart and still pair; both are then forgotten,
    // so a third tap starts afresh. A tap too far away replaces the earlier one and restarts the
    // wait.
    if (m_timer && m_lastTap && std::hypot(global.x() - m_lastTap->x(), global.y() - m_lastTap->y()) <= kPairDistance) {
        cancelTimer();
        m_lastTap.reset();
        if (auto* window = UxWindow::current()) {
            window->performTitleBarDoubleClick();
        }
        return;
    }
    m_lastTap = global;
    cancelTimer();
    m_timer = ox::KitClock::shared().singleShot(kPairMs, this, [this] {
        m_timer = 0;
        m_lastTap.reset();
    });
}

void UxWindowDragArea::cancelTimer()
{
    if (m_timer) {
        ox::KitClock::shared().cancel(m_timer);
        m_timer = 0;
    }
}

} // namespace pellavo::ux
