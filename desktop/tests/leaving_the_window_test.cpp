// The keyboard focus leaving the window, as the X server tells it, asks for a
// recovery copy at once; a grab or a move inside the window does not. The
// events are the server's own, handed to the window's event filters as the X11
// plugin hands them.
#include "desktop/tests/program_rest.h"
#include "desktop/tests/themed_window.h"

#include "core/documents/recovery_writer.h"
#include "engine/editor/editor_controller.h"

#include <QAbstractEventDispatcher>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace leaving_the_window_test {

using namespace pellavo;
using namespace pellavo::desktop;
using apptest::spinUntil;

namespace {

// What the X server sends a window whose focus goes.
bool sendFocusOut(const QWindow& window, uint8_t detail, uint8_t mode)
{
    xcb_focus_out_event_t event{};
    event.response_type = XCB_FOCUS_OUT;
    event.detail = detail;
    event.event = xcb_window_t(window.winId());
    event.mode = mode;
    qintptr result = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &event,
                                                                   &result);
}

} // namespace

TEST(LeavingTheWindow, TheServersFocusOutAsksForTheCopyAtOnce)
{
    struct Case {
        const char* what;
        uint8_t detail;
        uint8_t mode;
        bool copies;
    };
    const Case cases[] = {
        {"to another program's window", XCB_NOTIFY_DETAIL_NONLINEAR, XCB_NOTIFY_MODE_NORMAL, true},
        {"to the desktop, nothing focused", XCB_NOTIFY_DETAIL_NONE, XCB_NOTIFY_MODE_NORMAL, true},
        {"while the keyboard is grabbed", XCB_NOTIFY_DETAIL_NONLINEAR, XCB_NOTIFY_MODE_WHILE_GRABBED, true},
        {"a grab taking the keys", XCB_NOTIFY_DETAIL_ANCESTOR, XCB_NOTIFY_MODE_GRAB, false},
        {"to a window inside this one", XCB_NOTIFY_DETAIL_INFERIOR, XCB_NOTIFY_MODE_NORMAL, false},
        {"only the pointer's", XCB_NOTIFY_DETAIL_POINTER, XCB_NOTIFY_MODE_NORMAL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        apptest::WorkspaceWindow w;
        TabEditor& tab = w.newDeck();
        tab.slides().newSlide(); // unsaved work: a copy is due, 15 s from now
        const QWindow* top = w.host.windowHandle();
        ASSERT_TRUE(top);
        ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive) << "no inactive state to wait for";
        EXPECT_FALSE(sendFocusOut(*top, c.detail, c.mode)) << "the plugin still gets the event";
        // A copy asked for goes to the disk at once, so the program does not rest
        // before it is there, however loaded the machine.
        const bool copied = apptest::untilDoneOrRested([&] { return tab.session().recovery().hasRecord(); });
        EXPECT_EQ(copied, c.copies) << (c.copies ? "no recovery copy was asked for as the focus left"
                                                 : "a recovery copy was asked for, though the focus stayed");
    }
}

} // namespace leaving_the_window_test
