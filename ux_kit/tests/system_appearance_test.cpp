/*
 * Runs a fake settings portal on a private D-Bus and checks that SystemAppearance reads its first
 * answers and then follows its change signals. The portal object and the appearance meet only over
 * the bus, so values arrive as messages in the event loop, and the test waits for the changed
 * signal after an emit before it looks at a getter. Later steps start from the state earlier ones
 * left, so their order matters. The last part hangs a UxThemeHost on the same appearance and steps
 * the shared clock by hand to watch the window's palette move between dark and light.
 */
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/system_appearance.h"
#include "ox_kit/tests/fake_portal.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ux_kit/theme/ux_theme_host.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QWidget>

namespace system_appearance_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// The settings interface of a desktop portal, answering from a table.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Scheme 1 reads as dark and 2 as light; animations false reads as reduced motion, the inverse
    // of the flag. Contrast 0 is the one starting answer that changes nothing.
    uint scheme = 1;
    uint contrast = 0;
    bool animations = false;
    double textScale = 1.25;

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
            // The slot's result is itself a variant, so the caller gets a variant inside a
            // variant. SettingChanged below carries its value with one wrapping only, and
            // SystemAppearance has to unwrap both forms.
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        }
        if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("contrast")) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(contrast)));
        }
        if (nameSpace == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("text-scaling-factor")) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(textScale)));
        }
        // Every pair not matched above gets the animations flag, so an unknown key is never
        // answered with an error.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(animations)));
    }

signals:
    // Emitting this leaves the fields as they were: Read would still give the old value after a
    // signal.
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

TEST(SystemAppearance, ReadsAndFollowsAPortalOnAPrivateBus)
{
    pellavo::ox::testing::kitTestApp();
    pellavo::ox::testing::PrivateBus bus;
    if (bus.address.isEmpty()) {
        // An empty address ends the test as skipped, not failed.
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    QDBusConnection portalSide = QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-portal"));
    ASSERT_TRUE(portalSide.isConnected());
    FakePortal portal;
    // The object is registered before the service name, and both before the appearance is made, so
    // its first reads already find something that answers.
    ASSERT_TRUE(portalSide.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(portalSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    SystemAppearance appearance(bus.address);
    QSignalSpy changed(&appearance, &SystemAppearance::changed);
    // Real replies over a real bus: wait for them, not for a time.
    // Three of the four answers change something: scheme, motion and text scale.
    ASSERT_TRUE(changed.wait(5000));
    // One wait can see several signals, so the count decides. Five seconds without a signal also
    // end the loop, and the getters below then show what is missing.
    while (changed.count() < 3 && changed.wait(5000)) {
    }
    EXPECT_TRUE(appearance.portalAnswered());
    EXPECT_TRUE(appearance.prefersDark());
    EXPECT_TRUE(appearance.reduceMotion());
    EXPECT_EQ(appearance.textScale(), 1.25);

    changed.clear();
    emit portal.SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                               QDBusVariant(true));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_FALSE(appearance.reduceMotion());
    EXPECT_FALSE(appearance.highContrast());
    changed.clear();
    emit portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"),
                               QDBusVariant(1u));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(appearance.highContrast());
    EXPECT_EQ(appearance.textScale(), 1.25);
    changed.clear();
    emit portal.SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("text-scaling-factor"),
                               QDBusVariant(1.5));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(appearance.textScale(), 1.5);
    changed.clear();
    emit portal.SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("text-scaling-factor"),
                               QDBusVariant(40.0));
    ASSERT_TRUE(changed.wait(5000));
    // The rejected 40.0 puts the scale back to 1.0 and does not keep the earlier 1.5, which is why
    // a changed signal still comes.
    EXPECT_EQ(appearance.textScale(), 1.0) << "out of range is no scale";
    emit portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"),
                               QDBusVariant(0u));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_FALSE(appearance.highContrast());

    // A window following the desktop, started dark, turns light and then dark again,
    // as the portal says so.
    KitClock::shared().setManual(true);
    QWidget window;
    // Declared after the window and the appearance, the host is destroyed before both objects it
    // was given pointers to.
    UxThemeHost host(&window, &appearance);
    auto theme = [](OxBrightness b, const OxThemePalette& p) {
        return UxThemeFactory::build(b, OxFontFamily::notoSans, QLocale(), p, OxTargetPlatform::linuxDesktop);
    };
    host.setThemes(theme(OxBrightness::light, OxThemePalette::standardLight()),
                   theme(OxBrightness::dark, OxThemePalette::standardDark()), OxThemeMode::system);
    EXPECT_EQ(OxThemePalette::of(&window), OxThemePalette::standardDark());

    changed.clear();
    emit portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                               QDBusVariant(2u));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_FALSE(appearance.prefersDark());
    // The ease to the new palette moves only with the manual clock: 200 is enough to finish it,
    // while the way back below is looked at halfway, at 100, and again at 200.
    KitClock::shared().advance(200);
    EXPECT_EQ(OxThemePalette::of(&window), OxThemePalette::standardLight());

    emit portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                               QDBusVariant(1u));
    ASSERT_TRUE(changed.wait(5000));
    KitClock::shared().advance(100);
    EXPECT_NE(OxThemePalette::of(&window), OxThemePalette::standardDark());  // on its way
    KitClock::shared().advance(100);
    EXPECT_EQ(OxThemePalette::of(&window), OxThemePalette::standardDark());
    // The clock is shared by the whole process, so later tests need it running by itself again.
    KitClock::shared().setManual(false);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}

} // namespace system_appearance_test

#include "system_appearance_test.moc"
