/*
 * Sends synthetic mouse and key events to one interactive surface in a real window and checks what
 * it does with them: callbacks run, menus opened, states, focus and cursor. A test fills a Props,
 * hands it over with setProps and then plays the input, since the callbacks present in the props
 * decide whether the surface is enabled, clickable or focusable. Platform, theme and motion
 * settings are context values set on the window, which the surface and its children read from
 * above them.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_input.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>

#include <memory>
#include <vector>

namespace ux_interactive_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// The window is a member, and a QWidget needs a QApplication before it is constructed. Bases are
// built before members, so the application has to exist once WithKitApp is constructed; the call
// in SetUp runs after the window is made.
class Surface : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        pellavo::ox::testing::kitTestApp();
        window.resize(300, 200);
        surface = new UxInteractive(&window);
        surface->setGeometry(10, 10, 100, 40);
        window.show();
        // Qt gives keyboard focus to a widget only in the active window, so the hasFocus checks
        // depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    UxInteractive* surface = nullptr;
    int pressed = 0;
    std::vector<QPointF> menus;
};

TEST_F(Surface, WithoutCallbacksItIsInertAndDisabled)
{
    surface->setProps({});
    EXPECT_EQ(surface->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(surface->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(surface->states().disabled);
    // Press and release are sent apart so that the pressed state can be read while the button is
    // still down.
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(surface->states().pressed);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(5, 5));
    auto* node = QAccessible::queryAccessibleInterface(surface);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_TRUE(node->state().disabled);
}

TEST_F(Surface, OnlyAContextMenuOpensFromShiftF10AtTheCentre)
{
    UxInteractive::Props props;
    props.onContextMenu = [this](QPointF at) { menus.push_back(at); };
    props.semanticLabel = QStringLiteral("Slide 3");
    surface->setProps(props);
    // Qt::TabFocus lets Tab reach the surface while a click does not focus it. A menu callback is
    // enough for that, but without onPressed the surface still counts as disabled and keeps the
    // arrow cursor.
    EXPECT_EQ(surface->focusPolicy(), Qt::TabFocus);
    EXPECT_TRUE(surface->states().disabled);
    EXPECT_EQ(surface->cursor().shape(), Qt::ArrowCursor);
    surface->setFocus();
    QTest::keyClick(surface, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menus.size(), 1u);
    // The surface is 100 by 40, so its centre is (50, 20) in its own coordinates; the callback
    // receives it in global ones.
    EXPECT_EQ(menus[0], QPointF(surface->mapToGlobal(QPointF(50, 20))));
    QTest::keyClick(surface, Qt::Key_Menu);
    EXPECT_EQ(menus.size(), 2u);
    QTest::keyClick(surface, Qt::Key_F10);  // without Shift: nothing
    EXPECT_EQ(menus.size(), 2u);
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(surface->states().pressed);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(surface)->text(QAccessible::Name), QStringLiteral("Slide 3"));

    // Not laid out: a keyboard request does nothing.
    surface->resize(0, 0);
    QTest::keyClick(surface, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(menus.size(), 2u);
}

TEST_F(Surface, ControlClickOnMacOpensTheMenuAndSwallowsThatTap)
{
    setContextValue(&window, OxTargetPlatform::macOS);
    UxInteractive::Props props;
    props.onPressed = [this] { ++pressed; };
    props.onContextMenu = [this](QPointF at) { menus.push_back(at); };
    surface->setProps(props);
    QTest::mouseClick(surface, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 6));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], QPointF(surface->mapToGlobal(QPoint(5, 6))));
    // mouseClick sends a press and a release. The press has opened the menu, so the release must
    // not run onPressed as well; the plain click that follows shows that this lasts for one tap.
    EXPECT_EQ(pressed, 0);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(menus.size(), 1u);

    // Elsewhere Control-click is a plain click.
    setContextValue(&window, OxTargetPlatform::linuxDesktop);
    QTest::mouseClick(surface, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 6));
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(menus.size(), 1u);
}

TEST_F(Surface, NestedSurfacesOpenOnlyTheInnerMenu)
{
    int outerMenus = 0;
    UxInteractive::Props outer;
    outer.onContextMenu = [&](QPointF) { ++outerMenus; };
    surface->setProps(outer);
    auto* inner = new UxInteractive(surface);
    inner->setGeometry(5, 5, 30, 30);
    inner->show();
    int innerMenus = 0;
    UxInteractive::Props innerProps;
    innerProps.onContextMenu = [&](QPointF) { ++innerMenus; };
    inner->setProps(innerProps);
    QTest::mouseClick(inner, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(innerMenus, 1);
    EXPECT_EQ(outerMenus, 0);
    // The same press reaching the outer surface (as an ignored press would) opens
    // nothing either.
    const KitPress last = KitInput::instance().lastPress();
    // Repeats the inner press with its global position and timestamp, now addressed to the outer
    // surface, so that it stands for the same physical press and not for a second one.
    QMouseEvent again(QEvent::MouseButtonPress, surface->mapFromGlobal(last.globalPosition), last.globalPosition,
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    again.setTimestamp(last.timestamp);
    QApplication::sendEvent(surface, &again);
    EXPECT_EQ(outerMenus, 0);
    // The inner surface covers 5 to 34 both ways, so (80, 30) hits the outer one alone, and a new
    // press opens its menu.
    QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(80, 30));
    EXPECT_EQ(outerMenus, 1);
}

TEST_F(Surface, TouchAndStylusSecondaryPressesOpenNoMenu)
{
    UxInteractive::Props props;
    props.onContextMenu = [this](QPointF at) { menus.push_back(at); };
    surface->setProps(props);
    // Declared before the event that points to it, so the device outlives the event.
    std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen));
    // The right button inside the surface would open the menu if it came from a mouse; here the
    // event's device is a touch screen, and that decides.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), surface->mapToGlobal(QPointF(5, 5)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier, touch.get());
    QApplication::sendEvent(surface, &press);
    EXPECT_TRUE(menus.empty());
}

TEST_F(Surface, RingsShowAfterAKeyAndGoAfterAClick)
{
    UxInteractive::Props props;
    props.onPressed = [this] { ++pressed; };
    props.focusOnTap = true;
    surface->setProps(props);
    std::vector<UxStates> seen;
    QObject::connect(surface, &UxInteractive::statesChanged, [&](UxStates s) { seen.push_back(s); });

    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(surface->hasFocus());  // focus on tap
    EXPECT_FALSE(UxFocusVisibility::isKeyboard());
    // The surface has the focus, but the last input was a pointer, so its focused state, which
    // stands for the visible ring, stays off.
    EXPECT_FALSE(surface->states().focused);

    // Shift activates nothing and moves no focus. Being a key is enough to switch to keyboard mode
    // and light the ring of the surface that already has the focus.
    QTest::keyClick(surface, Qt::Key_Shift);
    EXPECT_TRUE(UxFocusVisibility::isKeyboard());
    EXPECT_TRUE(surface->states().focused);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().focused);

    // The surface spans x 10 to 109 and y 10 to 49, so this click lands on the bare window and
    // still turns the ring off.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(250, 150));
    EXPECT_FALSE(UxFocusVisibility::isKeyboard());
    EXPECT_FALSE(surface->states().focused);
    EXPECT_FALSE(seen.back().focused);
}

TEST_F(Surface, KeysActivateOnceAndFocusCanBeWithdrawn)
{
    UxInteractive::Props props;
    props.onPressed = [this] { ++pressed; };
    surface->setProps(props);
    EXPECT_EQ(surface->cursor().shape(), Qt::PointingHandCursor);
    surface->setFocus();
    QTest::keyClick(surface, Qt::Key_Space);
    QTest::keyClick(surface, Qt::Key_Return);
    EXPECT_EQ(pressed, 2);
    // The last argument marks the event as an auto-repeat, as sent while a key is held down; it
    // must not activate again.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(surface, &repeat);
    EXPECT_EQ(pressed, 2);

    // A click without focusOnTap does not take the focus away from elsewhere...
    surface->clearFocus();
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(pressed, 3);
    EXPECT_FALSE(surface->hasFocus());
    // ...and withdrawing canRequestFocus drops the focus it holds.
    surface->setFocus();
    ASSERT_TRUE(surface->hasFocus());
    // The callback stays in place, so the lost focus and the NoFocus policy come from this flag
    // alone.
    props.canRequestFocus = false;
    surface->setProps(props);
    EXPECT_FALSE(surface->hasFocus());
    EXPECT_EQ(surface->focusPolicy(), Qt::NoFocus);
}

TEST_F(Surface, ReducedMotionZeroesDurations)
{
    auto* child = new QWidget(surface);
    setContextValue(&window, OxMediaSettings{false});
    // The value is set on the window and read through a grandchild, so the lookup has to climb
    // past the surface.
    EXPECT_EQ(uxMotionDuration(child, 120), 120);
    setContextValue(&window, OxMediaSettings{true});
    EXPECT_EQ(uxMotionDuration(child, 120), 0);
    EXPECT_EQ(uxMotionDuration(child, 180), 0);
}

TEST_F(Surface, FocusRingFollowsContrast)
{
    setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
    auto ring = uxFocusRingDecoration(surface);
    EXPECT_EQ(ring.color, OxThemePalette::standardLight().accent);
    EXPECT_EQ(ring.width, 2);
    EXPECT_EQ(ring.radius, 6);
    auto contrast = OxThemePalette::standardDark();  // accent and foreground differ
    contrast.highContrast = true;
    setContextValue(&window, OxThemeData{OxBrightness::dark, contrast});
    // High contrast takes the foreground colour for the ring in place of the accent, and the
    // radius passed here replaces the default of 6.
    ring = uxFocusRingDecoration(surface, 4);
    EXPECT_EQ(ring.color, contrast.foreground);
    EXPECT_EQ(ring.radius, 4);
}

} // namespace ux_interactive_test
