#include "desktop/app/focus_leaving.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace pellavo::desktop {

namespace {

bool isOurTopLevel(xcb_window_t window)
{
    for (const QWindow* top : QGuiApplication::topLevelWindows())
        if (top->handle() && top->winId() == WId(window))
            return true;
    return false;
}

} // namespace

FocusLeaving::FocusLeaving(std::function<void()> left) : m_left(std::move(left))
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

FocusLeaving::~FocusLeaving()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FocusLeaving::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != QByteArrayLiteral("xcb_generic_event_t") || !message || !m_left)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_FOCUS_OUT)
        return false;
    const auto* out = static_cast<const xcb_focus_out_event_t*>(message);
    // To a window inside this one, or only the pointer's: the focus stays.
    if (out->detail == XCB_NOTIFY_DETAIL_INFERIOR || out->detail == XCB_NOTIFY_DETAIL_POINTER)
        return false;
    // A grab takes the keys for a while (a menu of ours, among others) and
    // gives them back.
    if (out->mode == XCB_NOTIFY_MODE_GRAB || out->mode == XCB_NOTIFY_MODE_UNGRAB)
        return false;
    if (isOurTopLevel(out->event))
        m_left();
    return false; // Qt goes on with the event as usual
}

} // namespace pellavo::desktop
