/*
 * Watches the application's events and condenses them into the latest press and a keyboard flag.
 * eventFilter packs each pointer press into a KitPress with id 0; press drops it when it matches
 * the last one, else numbers it and turns keyboard mode off. The filter only observes: the events
 * go on to their receivers.
 */
#include "ox_kit/base/kit_input.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTouchEvent>

namespace pellavo::ox {

KitInput& KitInput::instance()
{
    // The application object must exist by the first call, since the filter is installed on it
    // here.
    static KitInput* input = [] {
        auto* i = new KitInput();
        QCoreApplication::instance()->installEventFilter(i);
        return i;
    }();
    return *input;
}

KitInput::KitInput() = default;

void KitInput::setKeyboardMode(bool keyboard)
{
    if (keyboard != m_keyboard) {
        m_keyboard = keyboard;
        emit keyboardModeChanged(keyboard);
    }
}

void KitInput::press(const KitPress& p)
{
    // One press reaches the window and then each widget it propagates to; they
    // share its time stamp, button and position.
    if (m_last.id != 0 && m_last.timestamp == p.timestamp && m_last.button == p.button &&
        m_last.globalPosition == p.globalPosition && m_last.device == p.device) {
        return;
    }
    // Ids count up from 1, which lets pressCount read the last id as the count.
    const uint64_t id = m_last.id + 1;
    m_last = p;
    m_last.id = id;
    setKeyboardMode(false);
}

bool KitInput::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // A held key goes on repeating after a pointer press; taking repeats would turn keyboard
        // mode straight back on.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            setKeyboardMode(true);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        press({0, e->buttons(), e->button(), e->modifiers(), e->globalPosition(),
               e->device() ? e->device()->type() : QInputDevice::DeviceType::Mouse, e->timestamp()});
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TabletPress: {
        auto* e = static_cast<QPointerEvent*>(event);
        const QPointF pos = e->pointCount() > 0 ? e->point(0).globalPosition() : QPointF();
        // A touch carries no button, so it is recorded as a left press.
        press({0, event->type() == QEvent::TabletPress ? static_cast<QTabletEvent*>(event)->buttons() : Qt::LeftButton,
               event->type() == QEvent::TabletPress ? static_cast<QTabletEvent*>(event)->button() : Qt::LeftButton,
               e->modifiers(), pos, e->device() ? e->device()->type() : QInputDevice::DeviceType::TouchScreen,
               e->timestamp()});
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pellavo::ox
