// The kits' one input filter (presses counted once however far they propagate, the
// keyboard mode), the one accessibility factory and the platform a widget follows.
#include "l10n/localizations_scope.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/kit_input.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/tests/kit_test_app.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kit_input_test {

using namespace pellavo::ox;

// The application must exist before any QWidget is built; bases are constructed before members, so
// WithKitApp comes ahead of `outer` and `inner`. `outer` owns `inner`. `input` is one instance
// shared by the tests, so its mode and press count carry over: each test sets the mode it starts
// from or compares with a count taken first.
struct KitInputTest : ::testing::Test, pellavo::ox::testing::WithKitApp {
    QWidget outer;
    QWidget* inner = new QWidget(&outer);
    KitInput& input = KitInput::instance();

    // sendEvent() delivers synchronously, so the input's state can be checked as soon as this
    // returns.
    void key(bool autoRepeat)
    {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), autoRepeat);
        QCoreApplication::sendEvent(inner, &e);
    }
    // One press as Qt delivers it: to the widget under the pointer, then to each
    // parent it propagates to, all with one time stamp.
    void mouse(QEvent::Type type, Qt::MouseButton button, QPointF global, uint64_t timestamp, bool propagate = true)
    {
        QMouseEvent e(type, QPointF(3, 4), QPointF(3, 4), global, button, button, Qt::ShiftModifier);
        e.setTimestamp(timestamp);
        QCoreApplication::sendEvent(inner, &e);
        if (propagate) {
            // The same press seen by the parent: its local position differs, (5, 6) against (3,
            // 4), while the global position, button and time stamp agree. Recognising a repeat
            // therefore cannot rest on local coordinates.
            QMouseEvent again(type, QPointF(5, 6), QPointF(5, 6), global, button, button, Qt::ShiftModifier);
            again.setTimestamp(timestamp);
            QCoreApplication::sendEvent(&outer, &again);
        }
    }
};

TEST_F(KitInputTest, AKeyTurnsTheKeyboardModeOnAndAPressTurnsItOffOncePerChange)
{
    // Set before the spy is attached, so a mode left on by an earlier test is not counted as a
    // change.
    input.setKeyboardMode(false);
    QSignalSpy changes(&input, &KitInput::keyboardModeChanged);
    key(/*autoRepeat=*/true);
    EXPECT_FALSE(input.keyboardMode()) << "a held key's repeats are not a new key press";
    key(false);
    EXPECT_TRUE(input.keyboardMode());
    key(false);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPointF(100, 100), 1000);
    EXPECT_FALSE(input.keyboardMode());
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPointF(100, 100), 1010);
    // Of two keys and two presses after the held one, the first key turns the mode on and the
    // first press turns it off; the others find it as they want it and emit nothing.
    ASSERT_EQ(changes.count(), 2) << "the mode is heard only when it changes";
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(changes.at(1).at(0).toBool());
    key(false);
    // Qt sends a double click in place of the second press, so handling MouseButtonPress alone
    // would miss it.
    mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, QPointF(100, 100), 1020);
    EXPECT_FALSE(input.keyboardMode()) << "a double click is a press too";
}

TEST_F(KitInputTest, APressIsCountedOnceHoweverManyWidgetsItReachesAndKeptAsItCame)
{
    // Counts are compared with this one because the instance may have counted presses in earlier
    // tests.
    const uint64_t before = input.pressCount();
    mouse(QEvent::MouseButtonPress, Qt::RightButton, QPointF(40, 50), 2000);
    EXPECT_EQ(input.pressCount(), before + 1);
    const KitPress& last = input.lastPress();
    // The id of a press is the count it brought the total to.
    EXPECT_EQ(last.id, before + 1);
    EXPECT_EQ(last.button, Qt::RightButton);
    EXPECT_EQ(last.buttons, Qt::MouseButtons(Qt::RightButton));
    EXPECT_EQ(last.modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
    EXPECT_EQ(last.globalPosition, QPointF(40, 50));
    EXPECT_EQ(last.timestamp, 2000u);

    // Anything that differs makes it another press: the time, the button, the place.
    mouse(QEvent::MouseButtonPress, Qt::RightButton, QPointF(40, 50), 2001, false);
    // Each of these three differs from the press before it in one thing: time 2000 to 2001, then
    // right to left button, then x from 40 to 41. With the first press that makes before + 4.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPointF(40, 50), 2001, false);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPointF(41, 50), 2001, false);
    EXPECT_EQ(input.pressCount(), before + 4);
    // A release is no press.
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(41, 50), 2002);
    EXPECT_EQ(input.pressCount(), before + 4);
}

// Takes the pen's press, so Qt makes no mouse press of it.
struct PenTarget : QWidget {
    void tabletEvent(QTabletEvent* e) override { e->accept(); }
};

TEST_F(KitInputTest, ATouchAndAPenPressAreCountedWithTheirDeviceAndPlace)
{
    // Turned on first, so that finding it off after the touch shows the touch did it.
    input.setKeyboardMode(true);
    const uint64_t before = input.pressCount();
    auto touch = std::make_unique<QPointingDevice>(
        QStringLiteral("kit test touch"), 7001, QInputDevice::DeviceType::TouchScreen,
        QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
    QEventPoint point(1, QEventPoint::Pressed, QPointF(5, 5), QPointF(70, 80));
    // Qt hands a touch only to a widget that takes touches.
    inner->setAttribute(Qt::WA_AcceptTouchEvents);
    QTouchEvent begin(QEvent::TouchBegin, touch.get(), Qt::NoModifier, {point});
    begin.setTimestamp(3000);
    QCoreApplication::sendEvent(inner, &begin);
    EXPECT_EQ(input.pressCount(), before + 1);
    EXPECT_EQ(input.lastPress().device, QInputDevice::DeviceType::TouchScreen);
    EXPECT_EQ(input.lastPress().globalPosition, QPointF(70, 80));
    // A touch has no button of its own; it is reported as a left press, so readers of lastPress()
    // need no special case.
    EXPECT_EQ(input.lastPress().button, Qt::LeftButton);
    EXPECT_EQ(input.lastPress().buttons, Qt::MouseButtons(Qt::LeftButton));
    EXPECT_FALSE(input.keyboardMode());

    auto pen = std::make_unique<QPointingDevice>(
        QStringLiteral("kit test pen"), 7002, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    QTabletEvent press(QEvent::TabletPress, pen.get(), QPointF(1, 1), QPointF(90, 95), 0.5, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::MiddleButton, Qt::MiddleButton);
    press.setTimestamp(3001);
    // A window of its own, outside `outer`: the input hears presses anywhere in the application,
    // not just in one widget tree.
    PenTarget target;
    QCoreApplication::sendEvent(&target, &press);
    EXPECT_EQ(input.pressCount(), before + 2);
    EXPECT_EQ(input.lastPress().device, QInputDevice::DeviceType::Stylus);
    // Unlike a touch, a pen keeps the button it came with.
    EXPECT_EQ(input.lastPress().button, Qt::MiddleButton);
    EXPECT_EQ(input.lastPress().buttons, Qt::MouseButtons(Qt::MiddleButton));
    EXPECT_EQ(input.lastPress().globalPosition, QPointF(90, 95));
}

// Three classes of controls: the factory asks the nearest registered one.
class Control : public QWidget {
    Q_OBJECT
};
// Q_OBJECT gives each class its own staticMetaObject, the key for registration. Without it, the
// class would share its base's, and the two could not be registered apart.
class FancyControl : public Control {
    Q_OBJECT
};
// Never registered, so its role has to come from FancyControl, one step up, and not from Control,
// two steps up.
class FancierControl : public FancyControl {
    Q_OBJECT
};

QAccessible::Role roleOf(QObject& object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&object);
    // An object without an interface gives NoRole, so a failed lookup shows as a wrong role and
    // not as a null dereference.
    return iface ? iface->role() : QAccessible::NoRole;
}

// The role is captured by value because the maker outlives this call. The cast is unchecked: a
// maker from here may be registered for QWidget classes alone.
KitAccessibleMaker makerOf(QAccessible::Role role)
{
    return [role](QObject* o) { return new QAccessibleWidget(static_cast<QWidget*>(o), role); };
}

TEST(KitAccessibility, TheNearestRegisteredClassMakesTheInterfaceAndALaterRegistrationReplacesIt)
{
    pellavo::ox::testing::kitTestApp();
    registerKitAccessible(Control::staticMetaObject, makerOf(QAccessible::Chart));
    registerKitAccessible(FancyControl::staticMetaObject, makerOf(QAccessible::Graphic));
    {
        Control control;
        FancyControl fancy;
        FancierControl fancier;
        QWidget plain;
        EXPECT_EQ(roleOf(control), QAccessible::Chart);
        EXPECT_EQ(roleOf(fancy), QAccessible::Graphic) << "the most derived registered class wins";
        EXPECT_EQ(roleOf(fancier), QAccessible::Graphic) << "an unregistered class takes its nearest base's";
        EXPECT_NE(roleOf(plain), QAccessible::Chart);
        // A plain QWidget is a base of the registered classes, not derived from them, so neither
        // maker may apply to it.
        EXPECT_NE(roleOf(plain), QAccessible::Graphic);
    }
    registerKitAccessible(FancyControl::staticMetaObject, makerOf(QAccessible::Canvas));
    // New objects are needed here: Qt caches the interface it made for an object, so one queried
    // earlier would keep its old role.
    FancyControl fancy;
    Control control;
    EXPECT_EQ(roleOf(fancy), QAccessible::Canvas);
    EXPECT_EQ(roleOf(control), QAccessible::Chart);
}

TEST(KitPlatform, AWidgetFollowsThePlatformItsWindowCarriesAndOnlyApplesAreApple)
{
    pellavo::ox::testing::kitTestApp();
    // Both a null widget and one whose parents carry no platform fall back to linuxDesktop.
    EXPECT_EQ(targetPlatformOf(nullptr), OxTargetPlatform::linuxDesktop);
    QWidget root;
    QWidget* child = new QWidget(&root);
    EXPECT_EQ(targetPlatformOf(child), OxTargetPlatform::linuxDesktop);
    // Set on the root and read from the child, which carries no value itself: the lookup goes up
    // through the parents, and also finds a value set after the child was made.
    setContextValue(&root, OxTargetPlatform::macOS);
    EXPECT_EQ(targetPlatformOf(child), OxTargetPlatform::macOS);
    const struct {
        OxTargetPlatform platform;
        bool apple;
    } rows[] = {
        {OxTargetPlatform::linuxDesktop, false}, {OxTargetPlatform::macOS, true},   {OxTargetPlatform::windows, false},
        {OxTargetPlatform::iOS, true},           {OxTargetPlatform::android, false}, {OxTargetPlatform::fuchsia, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(isApplePlatform(row.platform), row.apple) << static_cast<int>(row.platform);
}

TEST(KitLocalizations, AWidgetFindsTheScopeItsWindowCarries)
{
    pellavo::ox::testing::kitTestApp();
    QWidget root;
    QWidget* child = new QWidget(&root);
    // Unlike the platform, the scope has no default: with none set the result is null, and callers
    // must be ready for that.
    EXPECT_EQ(localizationsScopeOf(child), nullptr);
    const pellavo::l10n::LocalizationsScope german(pellavo::l10n::Locale{QStringLiteral("de"), {}, {}}, {}, {});
    setLocalizationsScope(&root, german);
    const auto* found = localizationsScopeOf(child);
    // An assertion that ends the test, since the next line dereferences the pointer.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->locale().language, QStringLiteral("de"));
}

} // namespace kit_input_test

#include "kit_input_test.moc"
