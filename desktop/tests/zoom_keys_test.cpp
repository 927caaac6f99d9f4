// The zoom keys as a person presses them on the canvas: Ctrl and the key
// labelled "+ =" zooms in whether or not Shift is held, the keypad's + too.
#include "desktop/tests/themed_window.h"

#include "engine/editor/editor_controller.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace zoom_keys_test {

using namespace pellavo;
using namespace pellavo::desktop;
using apptest::spinUntil;

TEST(ZoomKeys, CtrlWithTheEqualsKeyZoomsInWithOrWithoutShiftAndSoDoesTheKeypad)
{
    apptest::WorkspaceWindow w;
    TabEditor& tab = w.newDeck();
    tab.area()->canvas().setFocus();
    spinUntil([&] { return tab.area()->canvas().hasFocus(); });
    struct Press {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Press presses[] = {
        {"Ctrl+=", Qt::Key_Equal, Qt::ControlModifier},
        {"Ctrl+Shift+= (+)", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl and the keypad's +", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        const double before = tab.controller().zoom().value();
        QTest::keyClick(QApplication::focusWidget(), p.key, p.modifiers);
        (void)QTest::qWaitFor([&] { return tab.controller().zoom().value() > before; }, 3000);
        EXPECT_GT(tab.controller().zoom().value(), before) << p.name << " did not zoom in";
    }
}

} // namespace zoom_keys_test
