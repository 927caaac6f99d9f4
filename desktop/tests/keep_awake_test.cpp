#include "desktop/shared/keep_awake.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/screen_saver_stand_in.h"
#include "ox_kit/channel/method_channel.h"

#include <gtest/gtest.h>

namespace keep_awake_test {

using namespace pellavo;
using desktop::SystemKeepAwake;
using desktop::apptest::awaitFuture;
using desktop::apptest::PrivateScreenSaverBus;
using desktop::apptest::spinUntil;

TEST(KeepAwakeLinux, RepeatedEnablesHoldOnceAndADisableReleasesThatCookie)
{
    desktop::apptest::ensureGuiApp();
    PrivateScreenSaverBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    // The platform is passed as text, so the test picks the Linux path itself; the bus address
    // keeps it away from the desktop's real screen saver.
    SystemKeepAwake awake(QStringLiteral("linux"), nullptr, bus.address);
    awake.enable();
    EXPECT_TRUE(awaitFuture(awake.settled()));
    awake.enable();
    EXPECT_TRUE(awaitFuture(awake.settled()));
    ASSERT_EQ(bus.saver.inhibits.size(), 1u);
    EXPECT_EQ(bus.saver.inhibits[0], std::make_pair(QStringLiteral("Pellavo"), QStringLiteral("Apresentação")));
    EXPECT_EQ(awake.cookie(), std::optional<uint>(41));
    // Counts the connections on the bus itself, so a connection left open is noticed even if the
    // object reports that it has none.
    EXPECT_EQ(bus.clients(), 1);
    awake.disable();
    EXPECT_FALSE(awaitFuture(awake.settled()));
    EXPECT_EQ(bus.saver.released, std::vector<uint>{41});
    EXPECT_FALSE(awake.connected());
    spinUntil([&] { return bus.clients() == 0; }, 5000); // the private connection is closed

    // A later show holds again on a new connection.
    awake.enable();
    EXPECT_TRUE(awaitFuture(awake.settled()));
    EXPECT_EQ(bus.saver.inhibits.size(), 2u);
    awake.disable();
    EXPECT_FALSE(awaitFuture(awake.settled()));
    EXPECT_EQ(bus.saver.released, (std::vector<uint>{41, 42}));
}

TEST(KeepAwakeLinux, ADisableAloneOpensNoConnection)
{
    desktop::apptest::ensureGuiApp();
    PrivateScreenSaverBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    SystemKeepAwake awake(QStringLiteral("linux"), nullptr, bus.address);
    // With nothing held there is no cookie to give back, so a disable must not open a connection
    // merely to find that out.
    awake.disable();
    EXPECT_FALSE(awaitFuture(awake.settled()));
    EXPECT_FALSE(awake.connected());
    EXPECT_EQ(bus.clients(), 0);
    EXPECT_TRUE(bus.saver.inhibits.empty());
    EXPECT_TRUE(bus.saver.released.empty());
}

TEST(KeepAwakeLinux, CallsAskedWhileAnInhibitIsPendingWaitForItAndLeakNoCookie)
{
    desktop::apptest::ensureGuiApp();
    PrivateScreenSaverBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    // The saver takes the request but keeps its answer back, which holds the object in the state
    // between asking and having a cookie.
    bus.saver.holdReplies = true;
    SystemKeepAwake awake(QStringLiteral("linux"), nullptr, bus.address);
    awake.enable();
    // The calls below must come while the request is pending, so the test waits until it has
    // reached the saver.
    spinUntil([&] { return bus.saver.heldReplies() == 1; }, 5000);
    awake.enable();  // would send a second Inhibit and lose one cookie
    awake.disable(); // would leave the late cookie holding the display
    // Taken after all three calls, so it finishes with the last of them. It must still be open
    // here, since the first answer has not come.
    const model::Future<bool> settled = awake.settled();
    EXPECT_FALSE(settled.isDone());
    bus.saver.answerHeld();
    EXPECT_FALSE(awaitFuture(settled));
    EXPECT_EQ(bus.saver.inhibits.size(), 1u);
    // The late answer brings cookie 41, the waiting enable finds the display already held, and the
    // waiting disable then releases 41. One inhibit and one release remain.
    EXPECT_EQ(bus.saver.released, std::vector<uint>{41});
    EXPECT_FALSE(awake.held());
    EXPECT_FALSE(awake.cookie());
    EXPECT_FALSE(awake.connected());
}

TEST(KeepAwakeLinux, ABusWithoutAScreenSaverHoldsNothingAndTriesAgainLater)
{
    desktop::apptest::ensureGuiApp();
    PrivateScreenSaverBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    // Takes the service name away while the bus keeps running, so the connection works but the
    // request finds nobody to answer it.
    QDBusConnection(QStringLiteral("screen-saver-stand-in")).unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    SystemKeepAwake awake(QStringLiteral("linux"), nullptr, bus.address);
    awake.enable();
    EXPECT_FALSE(awaitFuture(awake.settled()));
    EXPECT_FALSE(awake.held());
    QDBusConnection(QStringLiteral("screen-saver-stand-in")).registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
    awake.enable();
    EXPECT_TRUE(awaitFuture(awake.settled()));
    awake.disable();
    EXPECT_FALSE(awaitFuture(awake.settled()));
    // The failed try never reached the saver, so the first cookie given out is still 41.
    EXPECT_EQ(bus.saver.released, std::vector<uint>{41});

    // Here the connection itself fails. The future must still finish, with false, or a caller
    // waiting on it would hang.
    SystemKeepAwake unreachable(QStringLiteral("linux"), nullptr, QStringLiteral("unix:path=/nonexistent/pellavo-bus"));
    unreachable.enable();
    EXPECT_FALSE(awaitFuture(unreachable.settled()));
    EXPECT_FALSE(unreachable.connected());
}

TEST(KeepAwake, OtherPlatformsHoldThroughTheRunnerOrNotAtAll)
{
    desktop::apptest::ensureGuiApp();
    ox::BinaryMessenger runner;
    std::vector<QVariant> asked;
    // Answers true only when asked to hold. The handler stays registered with the messenger under
    // the channel's name, so the temporary channel object is not needed afterwards.
    ox::MethodChannel(QStringLiteral("pellavo/presentation"), &runner).setMethodCallHandler([&](const ox::MethodCall& c) {
        asked.push_back(c.arguments);
        return model::Future<QVariant>::ready(QVariant(c.arguments == QVariant(true)));
    });
    SystemKeepAwake mac(QStringLiteral("macos"), &runner);
    mac.enable();
    spinUntil([&] { return mac.held(); });
    mac.enable();
    mac.disable();
    // Checked without waiting: a disable drops the held state at once, before the runner has
    // answered.
    EXPECT_FALSE(mac.held());
    spinUntil([&] { return asked.size() == 2; });
    // Three calls but two messages, since the repeated enable is not passed on.
    EXPECT_EQ(asked, (std::vector<QVariant>{true, false}));

    SystemKeepAwake other(QStringLiteral("haiku"));
    other.enable();
    EXPECT_FALSE(other.held());
}

TEST(ProofPresentationWindow, CountsCoversAndKeepsTheRunnersSize)
{
    desktop::apptest::ensureGuiApp();
    ox::BinaryMessenger runner;
    bool refuse = true;
    std::vector<QString> asked;
    // Works on the encoded bytes and not through a method channel, so the test can choose between
    // an error reply and a success reply holding four numbers.
    runner.setMessageHandler(QStringLiteral("pellavo/presentation"), [&](const QByteArray& bytes) {
        namespace codec = ox::standard_method_codec;
        const ox::MethodCall call = codec::decodeCall(bytes);
        asked.push_back(call.method);
        if (call.method == QLatin1String("proofCover"))
            return model::Future<QByteArray>::ready(refuse ? codec::encodeError("not-proof", QString())
                                                           : codec::encodeSuccess(QVariantList{0, 0, 1920.0, 1080.0}));
        return model::Future<QByteArray>::ready(codec::encodeSuccess(QVariant()));
    });
    desktop::ProofPresentationWindow window(&runner);
    EXPECT_TRUE(window.enterFullScreen()); // refused, still entered
    EXPECT_TRUE(window.covering());
    EXPECT_FALSE(window.coverSize());
    // A refused cover is counted as well: entering succeeds and only the size stays unknown.
    EXPECT_EQ(window.covers(), 1);
    window.exitFullScreen();
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_EQ(window.restores(), 1);
    refuse = false;
    EXPECT_TRUE(window.enterFullScreen());
    // The size is taken from the last two numbers of the reply, 1920 and 1080; the first two are
    // zero.
    EXPECT_EQ(window.coverSize(), std::optional<QSizeF>(QSizeF(1920, 1080)));
    EXPECT_EQ(asked, (std::vector<QString>{"proofCover", "proofRestore", "proofCover"}));

    desktop::ProofPresentationWindow alone(nullptr); // no runner: silently no size
    EXPECT_TRUE(alone.enterFullScreen());
    EXPECT_FALSE(alone.coverSize());
}

TEST(DesktopPresentationWindow, EntersFullScreenOnlyFromAWindowThatIsNot)
{
    desktop::apptest::ensureGuiApp();
    QWidget shell;
    shell.show();
    desktop::DesktopPresentationWindow window(&shell);
    EXPECT_TRUE(window.enterFullScreen());
    EXPECT_TRUE(shell.isFullScreen());
    // False here means that nothing was changed, so a caller can tell that the window was already
    // full screen before the show.
    EXPECT_FALSE(window.enterFullScreen()); // already: no change
    EXPECT_TRUE(shell.isFullScreen());
    window.exitFullScreen();
    EXPECT_FALSE(shell.isFullScreen());
    desktop::DesktopPresentationWindow none(nullptr);
    EXPECT_FALSE(none.enterFullScreen());
}

} // namespace keep_awake_test
