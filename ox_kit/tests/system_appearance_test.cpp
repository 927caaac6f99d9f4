/*
 * Checks where SystemAppearance takes its settings from: defaults when no bus answers, environment
 * variables when they are set, and otherwise a desktop portal on D-Bus. The portal tests start a
 * bus of their own, put a fake portal on it, and only then build the object with that bus's
 * address. Replies and signals come in through the event loop, so these tests wait on the changed
 * signal before they look. Environment variables belong to the whole process, so each test that
 * sets them removes them right after construction.
 */
#include "ox_kit/base/system_appearance.h"
#include "ox_kit/tests/fake_portal.h"
#include "ox_kit/tests/kit_test_app.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace system_appearance_test {

using namespace pellavo::ox;

// An address nothing listens on, so connecting fails and the desktop the tests run on cannot
// colour the results.
const QString kNoBus = QStringLiteral("unix:path=/nonexistent/pellavo-bus");

TEST(SystemAppearance, WithoutABusItIsLightWithMotion)
{
    pellavo::ox::testing::kitTestApp();
    SystemAppearance appearance(kNoBus);
    EXPECT_FALSE(appearance.prefersDark());
    EXPECT_FALSE(appearance.reduceMotion());
    EXPECT_FALSE(appearance.highContrast());
    EXPECT_EQ(appearance.textScale(), 1.0);
    EXPECT_FALSE(appearance.portalAnswered());
}

// Scripted runs and tests settle each setting either way; a value the variable does
// not know leaves the desktop's default.
TEST(SystemAppearance, TheEnvironmentSettlesEachSettingEitherWay)
{
    pellavo::ox::testing::kitTestApp();
    struct Case {
        const char* scheme;
        const char* motion;
        const char* contrast;
        bool dark;
        bool reduce;
        bool high;
    };
    // No bus is there to fill a gap, so what comes out is the environment's doing or the default.
    // The third to fifth rows switch on one setting at a time, which would show two variables
    // being mixed up.
    const Case cases[] = {
        {"dark", "1", "1", true, true, true},
        {"light", "0", "0", false, false, false},
        {"dark", "0", "0", true, false, false},
        {"light", "1", "0", false, true, false},
        {"light", "0", "1", false, false, true},
        {"grey", "yes", "2", false, false, false},
    };
    for (const Case& c : cases) {
        qputenv("PELLAVO_COLOR_SCHEME", c.scheme);
        qputenv("PELLAVO_REDUCE_MOTION", c.motion);
        qputenv("PELLAVO_HIGH_CONTRAST", c.contrast);
        SystemAppearance appearance(kNoBus);
        // Removed before the values are read below: the constructor must have taken them in, and
        // the next test finds a clean environment.
        qunsetenv("PELLAVO_COLOR_SCHEME");
        qunsetenv("PELLAVO_REDUCE_MOTION");
        qunsetenv("PELLAVO_HIGH_CONTRAST");
        const std::string what = std::string(c.scheme) + " motion " + c.motion + " contrast " + c.contrast;
        EXPECT_EQ(appearance.prefersDark(), c.dark) << what;
        EXPECT_EQ(appearance.reduceMotion(), c.reduce) << what;
        EXPECT_EQ(appearance.highContrast(), c.high) << what;
    }
}

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnome = QStringLiteral("org.gnome.desktop.interface");

struct PortalState {
    bool dark, reduce, high;
    double scale;
};

void expectState(const SystemAppearance& appearance, const PortalState& want, const std::string& what)
{
    EXPECT_EQ(appearance.prefersDark(), want.dark) << what;
    EXPECT_EQ(appearance.reduceMotion(), want.reduce) << what;
    EXPECT_EQ(appearance.highContrast(), want.high) << what;
    EXPECT_EQ(appearance.textScale(), want.scale) << what;
}

// Real replies and signals over a real bus: the test waits for them, not for a time.
// A change that alters nothing is followed by one that does, which arrives after it.
TEST(SystemAppearance, ReadsThePortalAtStartAndFollowsEachSettingItChanges)
{
    pellavo::ox::testing::kitTestApp();
    pellavo::ox::testing::PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    pellavo::ox::testing::FakePortal portal;
    ASSERT_TRUE(portal.serve(bus.address, QStringLiteral("ox-fake-portal")));
    // Set before the object is built, because it is part of what the first read returns.
    portal.contrast = 1;
    SystemAppearance appearance(bus.address);
    QSignalSpy changed(&appearance, &SystemAppearance::changed);
    // Start values come in one signal per setting, four in all, since each differs from its
    // default. One wait may take in several, so the count decides; a timeout ends the loop and
    // leaves the failure to the checks below.
    while (changed.count() < 4 && changed.wait(5000)) {
    }
    ASSERT_TRUE(appearance.portalAnswered());
    expectState(appearance, {true, true, true, 1.25}, "as read at start");

    // Each step changes one setting and repeats the rest from the row before, so a stray change
    // shows as well. Motion is the inverse of enable-animations; of the colour schemes 0, 1 and 2
    // just 1 is dark; and a scale of 40 is refused and gives 1.0, not the earlier 1.5.
    const struct {
        QString nameSpace;
        const char* key;
        QVariant value;
        PortalState after;
    } steps[] = {
        {kGnome, "enable-animations", QVariant(true), {true, false, true, 1.25}},
        {kAppearance, "contrast", QVariant(0u), {true, false, false, 1.25}},
        {kAppearance, "color-scheme", QVariant(2u), {false, false, false, 1.25}},
        {kGnome, "text-scaling-factor", QVariant(1.5), {false, false, false, 1.5}},
        {kGnome, "text-scaling-factor", QVariant(40.0), {false, false, false, 1.0}},
        {kGnome, "enable-animations", QVariant(false), {false, true, false, 1.0}},
        {kAppearance, "color-scheme", QVariant(1u), {true, true, false, 1.0}},
        {kAppearance, "contrast", QVariant(1u), {true, true, true, 1.0}},
        {kAppearance, "color-scheme", QVariant(0u), {false, true, true, 1.0}},
    };
    for (const auto& step : steps) {
        changed.clear();
        portal.change(step.nameSpace, QString::fromLatin1(step.key), step.value);
        const std::string what = step.nameSpace.toStdString() + " " + step.key + " " + step.value.toString().toStdString();
        ASSERT_TRUE(changed.wait(5000)) << what << " was not heard";
        expectState(appearance, step.after, what);
    }
    // Another namespace's key of the same name is not the setting.
    portal.change(QStringLiteral("org.example.other"), QStringLiteral("color-scheme"), QVariant(1u));
    portal.change(kGnome, QStringLiteral("text-scaling-factor"), QVariant(2.0));
    ASSERT_TRUE(changed.wait(5000));
    expectState(appearance, {false, true, true, 2.0}, "after another namespace's key");
    QDBusConnection::disconnectFromBus(QStringLiteral("ox-fake-portal"));
}

// What the environment settled, the portal neither reads nor changes.
TEST(SystemAppearance, ASettingTheEnvironmentSettledStaysWhateverThePortalSays)
{
    pellavo::ox::testing::kitTestApp();
    pellavo::ox::testing::PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    pellavo::ox::testing::FakePortal portal;
    ASSERT_TRUE(portal.serve(bus.address, QStringLiteral("ox-fake-portal-fixed")));
    qputenv("PELLAVO_COLOR_SCHEME", "light");
    qputenv("PELLAVO_REDUCE_MOTION", "0");
    qputenv("PELLAVO_HIGH_CONTRAST", "0");
    portal.contrast = 1;
    SystemAppearance appearance(bus.address);
    qunsetenv("PELLAVO_COLOR_SCHEME");
    qunsetenv("PELLAVO_REDUCE_MOTION");
    qunsetenv("PELLAVO_HIGH_CONTRAST");
    QSignalSpy changed(&appearance, &SystemAppearance::changed);
    ASSERT_TRUE(changed.wait(5000)) << "the text scale is still read";
    // The fake's contrast was set to 1, so false here shows that the variable won.
    expectState(appearance, {false, false, false, 1.25}, "as read at start");
    portal.change(kAppearance, QStringLiteral("color-scheme"), QVariant(1u));
    portal.change(kAppearance, QStringLiteral("contrast"), QVariant(1u));
    portal.change(kGnome, QStringLiteral("enable-animations"), QVariant(false));
    portal.change(kGnome, QStringLiteral("text-scaling-factor"), QVariant(1.5));
    // The text scale is changed last, so once it is heard the three before it have been handled
    // too, and the count of 1 covers them. Signals are delivered while wait() runs, so clearing
    // here loses none.
    changed.clear();
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(changed.count(), 1) << "only the text scale changed";
    expectState(appearance, {false, false, false, 1.5}, "after the portal's changes");
    QDBusConnection::disconnectFromBus(QStringLiteral("ox-fake-portal-fixed"));
}

} // namespace system_appearance_test
