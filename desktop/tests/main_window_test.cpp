/*
 * Runs the desktop services on a preferences file in a temporary folder and checks closing and
 * quitting, the stored window layout, and how a running DesktopApp follows theme, language and
 * contrast. The window tests build a Services, most of them attach its window and then its close
 * guard, and they read the outcome from the shell or the app. Results come back through futures or
 * after some turns of the event loop, so the tests wait for both. The last tests cover the helpers
 * that put work off until a frame or a paint is over, the notice of a program already running, and
 * the reading of the command line.
 */
#include "desktop/app/desktop_app.h"
#include "desktop/app/desktop_seeds.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/service_registry.h"
#include "desktop/shared/desktop_preferences.h"
#include "desktop/tests/desktop_support.h"
#include "ox_kit/base/system_appearance.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ox_kit/channel/method_channel.h"
#include "ux_kit/window/ux_close_guard.h"
#include "ux_kit/window/ux_window.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>

namespace main_window_test {

using namespace pellavo;
using namespace pellavo::desktop;
using desktop::apptest::awaitFuture;
using desktop::apptest::spinUntil;
using ux::UxCloseAnswer;

// Preferences whose writes fail.
class FailingStorage final : public ux::UxWindowPrefsStorage {
public:
    model::Future<std::optional<QString>> getString(const QString&) override
    {
        // A read succeeds and finds nothing, so the failure under test can come from the write
        // alone.
        return model::Future<std::optional<QString>>::ready(std::nullopt);
    }
    model::Future<void> setString(const QString&, const QString&) override
    {
        // The error travels inside the returned future and is not thrown out of the call, so the
        // caller meets it when it takes the result.
        return model::Future<void>::failed(std::make_exception_ptr(std::runtime_error("disk gone")));
    }
};

// Keeps the temporary folder and the services together. The folder is declared first: it exists
// before the services are given a path in it, and it is removed after they are destroyed.
struct Services {
    // The comma operator has the GUI application made before the services are constructed; its
    // result is dropped and the file path alone is passed on.
    Services() : services((desktop::apptest::ensureGuiApp(), dir.filePath("prefs.ini"))) {}
    // Kept out of the constructor, because asking for the window or the guard would build what the
    // registry test must first find unbuilt.
    void attach()
    {
        services.window().attach(std::nullopt, QSizeF(700, 500), QSizeF(300, 200), QStringLiteral("Pellavo"));
        services.closeGuard().attach();
    }
    QTemporaryDir dir;
    DesktopServices services;
};

TEST(ServiceRegistry, TheGuardBuildsTheWindowFirstAndServicesAreBuiltOnce)
{
    Services s;
    EXPECT_FALSE(s.services.hasWindow());
    // Nothing before this line asked for the window, so the guard must be what builds it.
    ux::UxCloseGuard& guard = s.services.closeGuard();
    EXPECT_TRUE(s.services.hasWindow());
    // Addresses are compared: a second instance with the same contents would fail here.
    EXPECT_EQ(&guard, &s.services.closeGuard());
    EXPECT_EQ(&s.services.preferences(), &s.services.preferences());
    EXPECT_EQ(&s.services.appearance(), &s.services.appearance());
    EXPECT_EQ(s.services.preferences().file(), s.dir.filePath("prefs.ini"));
}

TEST(MainWindow, AFailedLayoutWriteIsReportedButDoesNotBlockQuitting)
{
    Services s;
    s.attach();
    FailingStorage storage;
    ux::UxWindowPrefs prefs(&storage, {});
    ux::UxWindowLayoutController layout({}, &prefs, &s.services.window());
    // The signal is emitted by hand in place of a real move. It leaves the controller with bounds
    // not yet written, and without those the flush would have no write that could fail.
    emit s.services.window().boundsChanged(ux::UxWindowBounds{QRectF(10, 10, 700, 500), false});
    ASSERT_TRUE(layout.hasPendingBounds());
    EXPECT_TRUE(awaitFuture(flushLayoutCheck(&layout, &s.services.shell())));
    // The same check is now asked through the guard. A no at this point would keep the program
    // open over a window position that could not be stored.
    s.services.closeGuard().addCheck([&] { return flushLayoutCheck(&layout, &s.services.shell()); });
    EXPECT_TRUE(awaitFuture(s.services.closeGuard().canExit()));
}

TEST(MainWindow, TheExitTimerStartsOnlyOnTheGuardsFinalYes)
{
    Services s;
    s.attach();
    ux::UxCloseGuard& guard = s.services.closeGuard();
    MainWindowShell& shell = s.services.shell();
    int ended = 0;
    ExitTimer timer([&] { ++ended; });
    // Nothing else in the test arms the timer, so an armed timer means that the shell announced an
    // approved close.
    QObject::connect(&shell, &MainWindowShell::approvedClose, [&] { timer.arm(); });
    int handlerAsked = 0;
    guard.addHandler([&] {
        ++handlerAsked;
        return model::Future<UxCloseAnswer>::ready(UxCloseAnswer::proceed);
    });
    // The id is kept for removeCheck, which later takes this refusal out in favour of a check that
    // agrees.
    const int check = guard.addCheck([] { return model::Future<bool>::ready(false); });

    // The window's own handler agrees but a check refuses: the program stays.
    ASSERT_TRUE(shell.isVisible());
    // As the window manager closes it: through the platform window.
    shell.windowHandle()->close();
    // Waits for the handler's count and not for the window: it is visible before and after a
    // refusal, so only the count shows that the question was put.
    spinUntil([&] { return handlerAsked == 1; }, 5000);
    // The refused question settles over a few turns of the loop.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(shell.isVisible());
    EXPECT_FALSE(timer.armed());

    guard.removeCheck(check);
    guard.addCheck([&] { return model::Future<bool>::ready(true); });
    shell.windowHandle()->close();
    spinUntil([&] { return !shell.isVisible(); }, 5000);
    // Two in all: once for the refused close and once for the approved one.
    EXPECT_EQ(handlerAsked, 2);
    EXPECT_TRUE(timer.armed());
    EXPECT_EQ(ended, 1);
}

TEST(MainWindow, AFailingQuitQuestionAnswersCancel)
{
    Services s;
    s.attach();
    s.services.closeGuard().addHandler([]() -> model::Future<UxCloseAnswer> {
        throw std::runtime_error("the prompt broke");
    });
    QObject context;
    ox::MethodChannel channel(QStringLiteral("desktop_ox/window"));
    // Asked by method name over the channel, so the answer comes back as text. The handler throws
    // before it returns a future, and that has to read as cancel, which leaves the window open.
    const QVariant answer = awaitFuture(channel.invokeMethod(&context, QStringLiteral("exitRequested")));
    EXPECT_EQ(answer.toString(), QStringLiteral("cancel"));
    EXPECT_TRUE(s.services.shell().isVisible());
}

TEST(MainWindow, StoredLayoutRestoresClampedWidthsAndOnlyVisibleFrames)
{
    Services s;
    DesktopPreferences& prefs = s.services.preferences();
    // Both widths lie outside their range: 1000 comes back as 480 and 100 as 280. The inspector's
    // visibility is not stored at all and reads as shown.
    awaitFuture(prefs.setString("desktop_sidebar_width", "1000"));
    awaitFuture(prefs.setString("desktop_inspector_width", "100"));
    awaitFuture(prefs.setString("desktop_sidebar_visible", "false"));
    awaitFuture(prefs.setString("desktop_window_bounds",
                                R"({"x":100,"y":100,"width":1100,"height":700,"maximized":true})"));
    const ux::UxWindowLayout layout = awaitFuture(s.services.windowPrefs().load());
    EXPECT_EQ(layout.sidebarWidth, 480);
    EXPECT_EQ(layout.inspectorWidth, 280);
    EXPECT_FALSE(layout.sidebarVisible);
    EXPECT_TRUE(layout.inspectorVisible);
    ASSERT_TRUE(layout.bounds);
    EXPECT_TRUE(layout.bounds->maximized);

    // The frames are 1100 wide, so 20 % is 220 and 30 % is 330 pixels left of the screen's right
    // edge at 1440. The frame at y = -200 still has 500 of its 700 pixels of height on the screen,
    // yet it is refused because its top is out of reach.
    const std::vector<QRectF> screen{QRectF(0, 0, 1440, 900)};
    struct Case {
        const char* name;
        QRectF frame;
        bool used;
    };
    for (const Case& c : std::vector<Case>{
             {"on the screen", QRectF(100, 100, 1100, 700), true},
             {"on a removed display", QRectF(3000, 100, 1100, 700), false},
             {"title strip above every area", QRectF(100, -200, 1100, 700), false},
             {"20 % on the screen", QRectF(1440 - 220, 100, 1100, 700), false},
             {"30 % on the screen", QRectF(1440 - 330, 100, 1100, 700), true}}) {
        EXPECT_EQ((ux::UxWindowBounds{c.frame, false}.isVisibleOn(screen)), c.used) << c.name;
    }
}

TEST(DesktopApp, ScheduledModeArmsTheSwitchAndOtherModesCancelIt)
{
    Services s;
    s.attach();
    AppearanceSettings& appearance = s.services.appearance();
    DesktopSeeds seeds;
    seeds.themeMode = ox::OxThemeMode::scheduled;
    appearance.setValue(seeds);
    FailingStorage storage;
    ux::UxWindowPrefs prefs(&storage, {});
    ux::UxWindowLayoutController layout({}, &prefs, &s.services.window());
    // Deleted by hand at the end, while the controllers and the shell it was given still exist.
    auto* app = new DesktopApp(&s.services.shell(), &appearance, &layout, &s.services.closeGuard(), new QWidget);
    EXPECT_TRUE(app->switchScheduled());
    // Compared with the same rule at the present time, so the result does not depend on the hour
    // of the run.
    EXPECT_EQ(app->showsDark(), scheduledIsDark(QTime::currentTime()));
    seeds.themeMode = ox::OxThemeMode::dark;
    appearance.setValue(seeds);
    EXPECT_FALSE(app->switchScheduled());
    EXPECT_TRUE(app->showsDark());
    EXPECT_FALSE(app->showsHighContrast());
    delete app;
}

TEST(DesktopApp, QtsOwnTextsFollowTheInterfaceLanguageAndEsperantoKeepsThemEnglish)
{
    Services s;
    s.attach();
    AppearanceSettings& appearance = s.services.appearance();
    DesktopSeeds seeds;
    seeds.language = AppLanguages::deutsch;
    appearance.setValue(seeds);
    FailingStorage storage;
    ux::UxWindowPrefs prefs(&storage, {});
    ux::UxWindowLayoutController layout({}, &prefs, &s.services.window());
    auto* app = new DesktopApp(&s.services.shell(), &appearance, &layout, &s.services.closeGuard(), new QWidget);
    // Looks up a text of Qt's own in Qt's own context, so it tells which of Qt's translations the
    // application has at this moment.
    auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    EXPECT_EQ(cancel(), QStringLiteral("Abbrechen"));
    seeds.language = AppLanguages::japanese;
    appearance.setValue(seeds);
    EXPECT_EQ(cancel(), QStringLiteral("キャンセル"));
    seeds.language = AppLanguages::esperanto;
    appearance.setValue(seeds);
    // Japanese was set just before, so English here also shows that the earlier translation was
    // taken out again.
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
    delete app;
}

TEST(DesktopApp, TheDesktopsHighContrastIsBlackOnWhiteEvenInTheDarkMode)
{
    Services s;
    s.attach();
    AppearanceSettings& appearance = s.services.appearance();
    DesktopSeeds seeds;
    seeds.themeMode = ox::OxThemeMode::dark;
    appearance.setValue(seeds);
    // The variables are set around the construction of SystemAppearance and cleared right after
    // it, so later tests in this process do not see them. What follows rests on what the object
    // took in while it was built.
    qputenv("PELLAVO_COLOR_SCHEME", "dark");
    qputenv("PELLAVO_REDUCE_MOTION", "1");
    qputenv("PELLAVO_HIGH_CONTRAST", "1");
    ox::SystemAppearance system;
    qunsetenv("PELLAVO_COLOR_SCHEME");
    qunsetenv("PELLAVO_REDUCE_MOTION");
    qunsetenv("PELLAVO_HIGH_CONTRAST");
    FailingStorage storage;
    ux::UxWindowPrefs prefs(&storage, {});
    ux::UxWindowLayoutController layout({}, &prefs, &s.services.window());
    auto* app = new DesktopApp(&s.services.shell(), &appearance, &layout, &s.services.closeGuard(), new QWidget,
                               &system);
    EXPECT_TRUE(app->showsHighContrast());
    EXPECT_FALSE(app->showsDark());
    EXPECT_TRUE(ox::OxThemePalette::of(&s.services.shell(), false).highContrast);
    delete app;
}

} // namespace main_window_test

#include "desktop/app/startup.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/deferred_rebuild.h"
#include "l10n/locale.h"
#include "ox_kit/base/kit_text.h"
#include "render/frames/after_paints.h"
#include "render/frames/frame_clock.h"

#include <QTimer>

namespace main_window_test {

TEST(DeferredRebuild, NotificationsDuringAFrameRebuildOnceAfterIt)
{
    desktop::apptest::ensureGuiApp();
    auto* owner = new QWidget;
    int rebuilt = 0;
    DeferredRebuild deferred(owner, [&] { ++rebuilt; });
    deferred.notify();
    EXPECT_EQ(rebuilt, 1); // outside a frame: at once
    {
        // As long as a FramePhase lives, a notification only marks the rebuild as due. Three of
        // them therefore make one rebuild when the next frame runs, and the count goes from 1 to
        // 2, not to 4.
        FramePhase layoutPass;
        deferred.notify();
        deferred.notify();
        deferred.notify();
        EXPECT_EQ(rebuilt, 1);
    }
    render::FrameClock::shared().runFrame();
    EXPECT_EQ(rebuilt, 2);
    {
        FramePhase layoutPass;
        deferred.notify();
    }
    // The owner goes while a rebuild is still due. Neither the next frame nor a notification
    // outside a frame may call back after that.
    delete owner;
    render::FrameClock::shared().runFrame();
    deferred.notify();
    EXPECT_EQ(rebuilt, 2);
}

TEST(RunAfterPaints, WorkWaitsForThePendingPaintAndGoesWithItsContext)
{
    desktop::apptest::ensureGuiApp();
    struct Recorder : QWidget {
        // The paints and the callbacks write to one list, so their order can be read from it.
        std::vector<QString>* order = nullptr;
        void paintEvent(QPaintEvent*) override { order->push_back(QStringLiteral("paint")); }
    };
    std::vector<QString> order;
    Recorder widget;
    widget.order = &order;
    widget.resize(50, 50);
    widget.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Forgets the paints that came with showing the widget; what is recorded from here on belongs
    // to the one update below.
    order.clear();
    auto* gone = new QObject;
    // Asked for before the paint is: it still comes after it.
    render::runAfterPaints(&widget, [&] { order.push_back(QStringLiteral("first")); });
    // An ordinary zero timer runs before the paint: "queued" comes first although it was asked for
    // after "first".
    QTimer::singleShot(0, &widget, [&] { order.push_back(QStringLiteral("queued")); });
    widget.update();
    render::runAfterPaints(gone, [&] { order.push_back(QStringLiteral("gone")); });
    render::runAfterPaints(nullptr, [&] { order.push_back(QStringLiteral("unbound")); });
    // The context dies before its callback's turn, so "gone" must not appear. The callback without
    // a context has nothing to go with and still runs.
    delete gone;
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("queued"), QStringLiteral("paint"), QStringLiteral("first"),
                                           QStringLiteral("unbound")}));
    // With no paint waiting it runs on the next turn.
    order.clear();
    render::runAfterPaints(&widget, [&] { order.push_back(QStringLiteral("alone")); });
    // Even with nothing to wait for, the callback does not run inside the call itself.
    EXPECT_TRUE(order.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(order, std::vector<QString>{QStringLiteral("alone")});
}

TEST(AlreadyRunningApp, SpeaksTheSystemLanguage)
{
    desktop::apptest::ensureGuiApp();
    AlreadyRunningApp screen(AppLanguages::deutsch);
    const auto german = lookupAppLocalizations(*l10n::Locale::fromTag(QStringLiteral("de")));
    auto* title = screen.findChild<ox::KitText*>("already-running-title");
    auto* hint = screen.findChild<ox::KitText*>("already-running-hint");
    ASSERT_TRUE(title && hint);
    EXPECT_EQ(title->props().text, german->alreadyRunningTitle());
    EXPECT_EQ(hint->props().text, german->alreadyRunningHint());
    // The expected texts come from the German table, so this line makes sure that German is not
    // just the English text again.
    EXPECT_NE(title->props().text, QStringLiteral("Pellavo is already open and didn't respond"));
}

TEST(Startup, FilesAreTheArgumentsWithoutADash)
{
    EXPECT_EQ(filesOfArguments({"-psn_0_123", "/a.pptx"}), QStringList{"/a.pptx"});
    EXPECT_EQ(filesOfArguments({"--pellavo-publico"}), QStringList{});
    EXPECT_FALSE(isAudienceLaunch({"--pellavo-publico"}));
    // The switch alone, or last behind a file, is no audience launch; standing first with another
    // argument after it, it is.
    EXPECT_FALSE(isAudienceLaunch({"/a.pptx", "--pellavo-publico"}));
    EXPECT_TRUE(isAudienceLaunch({"--pellavo-publico", "{}"}));
}

} // namespace main_window_test
