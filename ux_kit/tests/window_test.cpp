/*
 * Tests the window, its close guard, its stored layout and its drag area, mostly over a fake
 * platform and, for the closing tests, over real Qt widgets. The fake logs what the window asks
 * for, and the tests call its listener by hand to play the desktop's part. Quit questions go in
 * through the messenger the window was given, and draining the event loop lets the futures behind
 * the answers finish. The layout tests also put the shared clock in manual mode, so a delay passes
 * only when a test advances it.
 */
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/channel/method_channel.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ux_kit/window/ux_close_guard.h"
#include "ux_kit/window/ux_window.h"
#include "ux_kit/window/ux_window_drag_area.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

namespace window_test {

using namespace pellavo::ux;
using pellavo::model::Future;
using pellavo::model::Promise;
using pellavo::ox::BinaryMessenger;
using pellavo::ox::KitClock;
using pellavo::ox::MethodChannel;

// Gives work that posts further work up to 50 passes to finish. The count is fixed so that a
// future nobody completes leaves the test running: it is simply still not done afterwards, which
// some tests assert. It does not move a manual KitClock.
void drain()
{
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
    }
}

// Takes four edges, unlike the plain QRectF constructor, which takes a position and a size.
// ltrb(100, 20, 1380, 840) is therefore 1280 wide and 820 high.
QRectF ltrb(double l, double t, double r, double b)
{
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// Window management that records what the kit asks of it.
class FakePlatform : public UxWindowPlatform {
public:
    bool hasWindow() const override { return present; }
    bool placesWindows() const override { return places; }
    void setTitle(const QString& t) override { titleText = t; }
    QString title() const override { return titleText; }
    // Leaves no trace in the log, like setTitle() and show(), so an expected log lists only the
    // calls that size, place or maximise the window.
    void setMinimumSize(QSizeF) override {}
    void setSize(QSizeF s) override
    {
        // A double formatted this way prints without a decimal point when it is whole, so 1280.0
        // is logged as 1280. The expected logs rely on that.
        log.push_back(QStringLiteral("size %1x%2").arg(s.width()).arg(s.height()));
        // Only the size changes; the origin keeps its last value, as no position was given.
        frameRect.setSize(s);
    }
    void center() override { log.push_back(QStringLiteral("center")); }
    void setFrame(const QRectF& f) override
    {
        log.push_back(QStringLiteral("frame %1,%2 %3x%4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()));
        frameRect = f;
    }
    QRectF frame() const override { return frameRect; }
    // Sets the flag but does not call the listener. A test that wants the change published has to
    // call frameChanged() itself.
    void maximize() override
    {
        log.push_back(QStringLiteral("maximize"));
        maximized = true;
    }
    void unmaximize() override
    {
        log.push_back(QStringLiteral("unmaximize"));
        maximized = false;
    }
    bool isMaximized() const override { return maximized; }
    bool isFullScreen() const override { return false; }
    void setFullScreen(bool) override {}
    bool isVisible() const override { return visible; }
    void show() override { visible = true; }
    void focus() override {}
    void close() override {}
    void startDrag() override { ++drags; }
    void titleBarDoubleClick() override { ++doubleClicks; }
    std::vector<QRectF> workAreas() const override
    {
        // Stands for a desktop that cannot list its displays. The window has to cope with the
        // exception during attach().
        if (screensFail) {
            throw std::runtime_error("no displays");
        }
        return screens;
    }
    // Kept so that tests can raise desktop events. They set frameRect or maximized first and then
    // call the listener, because the window reads the new state back through this object.
    void setListener(Listener l) override { listener = std::move(l); }

    bool present = true;
    bool places = true;
    bool screensFail = false;
    bool maximized = false;
    bool visible = false;
    int drags = 0;
    int doubleClicks = 0;
    QString titleText;
    QRectF frameRect;
    // x, y, width, height, as Qt lists them.
    std::vector<QRectF> screens{QRectF(0, 0, 1920, 1080)};
    std::vector<QString> log;
    Listener listener;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { pellavo::ox::testing::kitTestApp(); }

    UxWindow& makeWindow()
    {
        // Ownership goes to the window, so the raw pointer is taken before the move.
        auto owned = std::make_unique<FakePlatform>();
        platform = owned.get();
        // On a repeated call the new window is built while the old one still exists, and the
        // assignment then destroys the old one and its platform. Both happen before attach(), so
        // the old window is gone when the new one registers itself.
        window = std::make_unique<UxWindow>(std::move(owned), &messenger);
        return *window;
    }
    // The default size is the same for every test, which is why a window with nothing to restore
    // logs "size 1280x820".
    void attach(const std::optional<UxWindowBounds>& restored)
    {
        window->attach(restored, QSizeF(1280, 820), QSizeF(900, 600), QStringLiteral("Pellavo"));
    }
    // Asks as the platform would when the application is told to quit. The channel object is a
    // temporary, and the answer still arrives in the returned future after it is gone.
    Future<QVariant> askExit()
    {
        return MethodChannel(QStringLiteral("desktop_ox/window"), &messenger)
            .invokeMethod(&context, QStringLiteral("exitRequested"));
    }

    // Declared before the window, and so destroyed after it, because the window holds its address.
    BinaryMessenger messenger;
    QObject context;
    // Borrowed from the window: valid only until makeWindow() runs again or the fixture ends.
    FakePlatform* platform = nullptr;
    std::unique_ptr<UxWindow> window;
};

TEST_F(WindowTest, PlacesTheRestoredFrameOnlyWhereTheUserCanReachIt)
{
    const QRectF left(0, 0, 1920, 1080);
    const QRectF right(1920, 0, 1920, 1080);
    struct Case {
        const char* name;
        std::optional<UxWindowBounds> restored;
        std::vector<QRectF> screens;
        std::vector<QString> log;
    };
    const std::vector<QString> byDefault = {QStringLiteral("size 1280x820"), QStringLiteral("center")};
    // The expected log is compared whole, so an extra call or another order fails the row. In the
    // two-display row the frame covers 800x600 = 480000 px: 200x30 = 6000 lie on the first display
    // and 600x600 = 360000 on the second, so it is restored as stored. In the last row the frame
    // must come before the maximise.
    const Case cases[] = {
        {"nothing stored", std::nullopt, {left}, byDefault},
        {"on a display that is gone", UxWindowBounds{ltrb(4000, 100, 4800, 700)}, {left, right}, byDefault},
        // 100 of 800 px wide on screen: an eighth of its area.
        {"under a quarter showing", UxWindowBounds{ltrb(1820, 100, 2620, 700)}, {left}, byDefault},
        // Most of it on the left display, but its title strip above every work area.
        {"title strip on no display", UxWindowBounds{ltrb(100, -40, 900, 760)}, {left}, byDefault},
        {"strip on one display, three quarters on the other",
         UxWindowBounds{ltrb(1720, 100, 2520, 700)},
         {QRectF(0, 0, 1920, 130), right},
         {QStringLiteral("frame 1720,100 800x600")}},
        {"maximised after the frame",
         UxWindowBounds{ltrb(10, 20, 810, 520), true},
         {left},
         {QStringLiteral("frame 10,20 800x500"), QStringLiteral("maximize")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh window and platform, otherwise the log would still hold the calls
        // of the row before.
        makeWindow();
        platform->screens = c.screens;
        attach(c.restored);
        EXPECT_EQ(platform->log, c.log);
        EXPECT_TRUE(platform->visible);
        // Holds from the second row on only if destroying the previous window does not leave the
        // pointer on it.
        EXPECT_EQ(UxWindow::current(), window.get());
    }

    // Displays that cannot be listed accept any frame.
    makeWindow();
    platform->screensFail = true;
    // This frame lies far off every display in the fake's list, so it would be refused if the
    // listing had worked.
    attach(UxWindowBounds{ltrb(-5000, -5000, -4000, -4000)});
    EXPECT_EQ(platform->log, std::vector<QString>{QStringLiteral("frame -5000,-5000 1000x1000")});

    // Without positions (Wayland) only the size and the maximised state come back.
    makeWindow();
    platform->places = false;
    attach(UxWindowBounds{ltrb(4000, 100, 4800, 700), true});
    // The frame is handed over with its position, though 4000 is beyond the fake's only display,
    // which ends at 1920. So the reachability check does not apply when the platform cannot place
    // windows.
    EXPECT_EQ(platform->log, (std::vector<QString>{QStringLiteral("frame 4000,100 800x600"), QStringLiteral("maximize")}));

    // No native window: nothing happens and nothing answers the channel.
    makeWindow();
    platform->present = false;
    attach(std::nullopt);
    EXPECT_TRUE(platform->log.empty());
    // Earlier windows in this test were attached to the same messenger, so this also needs their
    // destruction to have removed their handler.
    EXPECT_FALSE(messenger.hasHandler(QStringLiteral("desktop_ox/window")));
    EXPECT_EQ(window->currentBounds(), std::nullopt);
}

TEST_F(WindowTest, PublishesEachFrameChangeWithItsMaximisedState)
{
    makeWindow();
    attach(std::nullopt);
    std::vector<UxWindowBounds> seen;
    QObject::connect(window.get(), &UxWindow::boundsChanged, [&](const UxWindowBounds& b) { seen.push_back(b); });
    platform->frameRect = QRectF(30, 40, 1000, 700);
    platform->listener.frameChanged();
    // Goes through the window to the fake's maximize(), which reports nothing by itself; hence the
    // frameChanged() on the next line.
    window->toggleMaximized();
    platform->listener.frameChanged();
    // ASSERT rather than EXPECT, because the lines below index both entries.
    ASSERT_EQ(seen.size(), 2u);
    // 30 + 1000 gives the right edge 1030 and 40 + 700 the bottom edge 740.
    EXPECT_EQ(seen[0], (UxWindowBounds{ltrb(30, 40, 1030, 740), false}));
    EXPECT_TRUE(seen[1].maximized);
    EXPECT_EQ(seen[0].toString(),
              QStringLiteral("UxWindowBounds(Rect.fromLTRB(30.0, 40.0, 1030.0, 740.0), maximized: false)"));
}

TEST_F(WindowTest, ExitRequestedWithoutAGuardExitsAndAFailureWhileAskingCancels)
{
    makeWindow();
    attach(std::nullopt);
    auto plain = askExit();
    drain();
    // value() is empty while a future is pending, and an empty value equals no QVariant. The
    // comparison therefore also checks that the answer has arrived.
    EXPECT_EQ(plain.value(), QVariant(QStringLiteral("exit")));

    // The callback returns normally and its future carries the failure. It must end in "cancel",
    // so that an error while asking never closes the application.
    window->setCanExit([] { return Future<bool>::failed(std::make_exception_ptr(std::runtime_error("store gone"))); });
    auto failed = askExit();
    drain();
    EXPECT_EQ(failed.value(), QVariant(QStringLiteral("cancel")));

    // "reopen" is an event, and other methods answer nothing.
    int reopens = 0;
    QObject::connect(window.get(), &UxWindow::reopenRequested, [&] { ++reopens; });
    MethodChannel channel(QStringLiteral("desktop_ox/window"), &messenger);
    auto reopened = channel.invokeMethod(&context, QStringLiteral("reopen"));
    auto other = channel.invokeMethod(&context, QStringLiteral("somethingElse"));
    drain();
    EXPECT_EQ(reopens, 1);
    EXPECT_TRUE(reopened.isDone() && !reopened.isFailed());
    // An invalid QVariant is still an answer: the call completed with nothing in it, rather than
    // staying pending.
    EXPECT_EQ(other.value(), QVariant());
}

// A guard over a window whose handlers and checks answer futures the test completes.
class GuardTest : public WindowTest {
protected:
    // The order matters: the guard takes the window's address, so the window must exist and be
    // attached before the guard is built and attached in turn.
    void SetUp() override
    {
        WindowTest::SetUp();
        makeWindow();
        attach(std::nullopt);
        guard = std::make_unique<UxCloseGuard>(window.get(), [this](std::exception_ptr) { ++errors; });
        guard->attach();
    }
    // The lambda holds a copy of the promise, and completing the test's own copy completes the
    // future handed out here, so copies share one state. Once completed, the promise gives the
    // same answer to every later question without waiting.
    void addHandler(Promise<UxCloseAnswer> answer, const QString& name)
    {
        guard->addHandler([this, answer, name] {
            asked.push_back(name);
            return answer.future();
        });
    }
    void addCheck(std::function<Future<bool>()> check, const QString& name)
    {
        guard->addCheck([this, check, name] {
            // Recorded before the check runs, so that a check that throws still shows up in the
            // list.
            asked.push_back(name);
            return check();
        });
    }

    // A member of the derived fixture, so it is destroyed before the window it points to.
    std::unique_ptr<UxCloseGuard> guard;
    std::vector<QString> asked;
    int errors = 0;
};

TEST_F(GuardTest, TwoQuitQuestionsDuringOnePromptShareOneAnswerAndAYesIsFinal)
{
    Promise<UxCloseAnswer> prompt;
    addHandler(prompt, QStringLiteral("save prompt"));
    addCheck([] { return Future<bool>::ready(true); }, QStringLiteral("layout"));
    auto first = askExit();
    auto second = askExit();
    drain();
    EXPECT_FALSE(first.isDone());
    // Two questions are open but the handler was asked once, and the check has not run: checks
    // wait until the handlers have agreed.
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("save prompt")});
    prompt.complete(UxCloseAnswer::proceed);
    drain();
    EXPECT_EQ(first.value(), QVariant(QStringLiteral("exit")));
    EXPECT_EQ(second.value(), first.value());
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("save prompt"), QStringLiteral("layout")}));
    EXPECT_TRUE(guard->isApproved());

    auto later = askExit();
    drain();
    EXPECT_EQ(later.value(), QVariant(QStringLiteral("exit")));
    // Still two entries: after approval the third question is answered without asking a handler or
    // check again.
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(GuardTest, ACancelStopsBeforeTheOtherHandlersAndEveryCheck)
{
    Promise<UxCloseAnswer> first, second;
    addHandler(first, QStringLiteral("first"));
    addHandler(second, QStringLiteral("second"));
    addCheck([] { return Future<bool>::ready(true); }, QStringLiteral("layout"));
    auto reply = askExit();
    drain();
    first.complete(UxCloseAnswer::cancel);
    drain();
    EXPECT_EQ(reply.value(), QVariant(QStringLiteral("cancel")));
    // The second handler was never asked, so handlers are asked one after the other and not all at
    // once. Its promise can stay incomplete without blocking the answer.
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("first")});
    EXPECT_FALSE(guard->isApproved());

    // Not approved: the next question asks again.
    auto again = askExit();
    drain();
    EXPECT_EQ(again.value(), QVariant(QStringLiteral("cancel")));
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("first")}));
}

TEST_F(GuardTest, AFailingCheckCountsAsNoAndTheOtherChecksStillRun)
{
    int handlerId = 0;
    Promise<UxCloseAnswer> removed;
    handlerId = guard->addHandler([&] {
        asked.push_back(QStringLiteral("removed"));
        return removed.future();
    });
    guard->removeHandler(handlerId);
    // The four checks cover a throw before any future exists, a future that fails, a plain no and
    // a yes. One refusal decides the answer, yet all four run, in the order they were added.
    addCheck([]() -> Future<bool> { throw std::runtime_error("disk full"); }, QStringLiteral("throws"));
    addCheck([] { return Future<bool>::failed(std::make_exception_ptr(std::runtime_error("late"))); },
             QStringLiteral("fails"));
    addCheck([] { return Future<bool>::ready(false); }, QStringLiteral("no"));
    addCheck([] { return Future<bool>::ready(true); }, QStringLiteral("yes"));
    auto reply = askExit();
    drain();
    EXPECT_EQ(reply.value(), QVariant(QStringLiteral("cancel")));
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("throws"), QStringLiteral("fails"), QStringLiteral("no"),
                                           QStringLiteral("yes")}));
    // Only the throw and the failed future count as errors; a check that answers false is a normal
    // refusal.
    EXPECT_EQ(errors, 2);

    // A failing handler is reported and refuses too.
    asked.clear();
    // The new guard is built first, then the assignment destroys the old one with its handlers and
    // checks, and only then is the new one attached.
    guard = std::make_unique<UxCloseGuard>(window.get(), [this](std::exception_ptr) { ++errors; });
    guard->attach();
    guard->addHandler([]() -> Future<UxCloseAnswer> { throw std::runtime_error("prompt broke"); });
    addCheck([] { return Future<bool>::ready(true); }, QStringLiteral("layout"));
    auto refused = askExit();
    drain();
    EXPECT_EQ(refused.value(), QVariant(QStringLiteral("cancel")));
    // This handler does not record itself, so the empty list says that the layout check was not
    // reached after the handler failed.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(errors, 3);
}

TEST_F(GuardTest, ClosingTheWindowIgnoresTheEventAsksOnceWithAPendingQuitAndClosesAfterYes)
{
    // Declared before the window and the guard, so it outlives both; the platform works on this
    // widget through a pointer.
    QWidget widget;
    UxWindow real(uxQtWindowPlatform(&widget), &messenger);
    real.attach(std::nullopt, QSizeF(640, 480), QSizeF(300, 200), QStringLiteral("Pellavo"));
    UxCloseGuard realGuard(&real, nullptr);
    realGuard.attach();
    Promise<UxCloseAnswer> prompt;
    int prompts = 0;
    realGuard.addHandler([&] {
        ++prompts;
        return prompt.future();
    });
    ASSERT_TRUE(widget.isVisible());
    EXPECT_EQ(widget.windowTitle(), QStringLiteral("Pellavo"));
    auto quit = askExit();
    drain();
    // QWidget::close() returns false when the close event is ignored. The answer comes later
    // through a future, so the event cannot wait for it.
    EXPECT_FALSE(widget.close());  // ignored while the guard asks
    drain();
    EXPECT_TRUE(widget.isVisible());
    // The close request joined the question the quit had already opened instead of prompting a
    // second time.
    EXPECT_EQ(prompts, 1);
    prompt.complete(UxCloseAnswer::proceed);
    drain();
    EXPECT_EQ(quit.value(), QVariant(QStringLiteral("exit")));
    // Nobody calls close() again: the yes alone closes the window whose event was ignored before.
    EXPECT_FALSE(widget.isVisible());
    EXPECT_EQ(prompts, 1);
}

TEST_F(GuardTest, AWindowCloseRefusedKeepsTheWindowOpen)
{
    QWidget widget;
    UxWindow real(uxQtWindowPlatform(&widget), &messenger);
    real.attach(std::nullopt, QSizeF(640, 480), QSizeF(300, 200), QStringLiteral("Pellavo"));
    UxCloseGuard realGuard(&real, nullptr);
    realGuard.attach();
    realGuard.addHandler([] { return Future<UxCloseAnswer>::ready(UxCloseAnswer::cancel); });
    widget.close();
    drain();
    EXPECT_TRUE(widget.isVisible());
    // Without a guard the request goes ahead.
    QWidget plain;
    // Works without a messenger too: there is no quit channel then, but the window can still be
    // closed.
    UxWindow unguarded(uxQtWindowPlatform(&plain), nullptr);
    unguarded.attach(std::nullopt, QSizeF(640, 480), QSizeF(300, 200), QStringLiteral("x"));
    // With no guard to ask, the event is accepted at once, so no drain is needed before the
    // checks.
    EXPECT_TRUE(plain.close());
    EXPECT_FALSE(plain.isVisible());
}

TEST(WindowBounds, StoredFormReadsBackAndBadFormsReadAsNone)
{
    const UxWindowBounds b{ltrb(100, 20, 1380, 840), true};
    // The stored form has a position and a size, not the edges toString() prints: 1380 - 100 is
    // the width 1280 and 840 - 20 the height 820. Whole numbers are written with ".0".
    EXPECT_EQ(b.toJsonText(), QStringLiteral(R"({"x":100.0,"y":20.0,"width":1280.0,"height":820.0,"maximized":true})"));
    EXPECT_EQ(UxWindowBounds::fromJsonText(b.toJsonText()), b);
    struct Case {
        const char* text;
        std::optional<UxWindowBounds> expected;
    };
    // Position and size must be JSON numbers and the size above zero, or the whole text reads as
    // none. The maximised flag is more lenient: when it is missing or is the string "true" it
    // reads as false and the frame is kept.
    const Case cases[] = {
        {R"({"x":10,"y":20,"width":800,"height":500})", UxWindowBounds{ltrb(10, 20, 810, 520), false}},
        {R"({"x":10,"y":20,"width":0,"height":500})", std::nullopt},
        {R"({"x":10,"y":20,"width":800,"height":-1})", std::nullopt},
        {R"({"x":10,"y":20,"width":800,"height":500,"maximized":"true"})", UxWindowBounds{ltrb(10, 20, 810, 520), false}},
        {R"({"x":"10","y":20,"width":800,"height":500})", std::nullopt},
        {R"({"y":20,"width":800,"height":500})", std::nullopt},
        {R"([10,20,800,500])", std::nullopt},
        {R"({"x":10,)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UxWindowBounds::fromJsonText(QString::fromUtf8(c.text)), c.expected);
    }
}

class LayoutTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Must precede any timer a test starts, so that its delay is measured on the manual clock.
        KitClock::shared().setManual(true);
    }
    // The clock is shared by the whole process, so a later test would otherwise find its time
    // standing still.
    void TearDown() override { KitClock::shared().setManual(false); }

    UxMemoryPrefsStorage storage;
    int errors = 0;
    // Holds the address of the storage, which is why the storage is declared first.
    UxWindowPrefs prefs{&storage, [this](std::exception_ptr) { ++errors; }};

    UxWindowLayout load()
    {
        auto f = prefs.load();
        drain();
        EXPECT_TRUE(f.isDone());
        // The check above does not stop the test, so an unfinished load falls back to a default
        // layout instead of reading an empty value.
        return f.value().value_or(UxWindowLayout{});
    }
};

TEST_F(LayoutTest, LoadClampsWidthsAndFallsBackOnWhatDoesNotRead)
{
    struct Case {
        std::optional<QString> sidebar;
        double expected;
    };
    // A number outside the range moves to the nearer limit, 200 or 480, while text that gives no
    // usable number yields the default 260. Infinity belongs to the second group: it gives 260,
    // not the upper limit.
    const Case cases[] = {{QStringLiteral("100"), 200},       {QStringLiteral("9999"), 480},
                          {QStringLiteral("abc"), 260},       {std::nullopt, 260},
                          {QStringLiteral("NaN"), 260},       {QStringLiteral("Infinity"), 260},
                          {QStringLiteral("300.5"), 300.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sidebar.value_or(QStringLiteral("<missing>")).toStdString());
        // The row without a value needs the key to be absent, not left over from the row before.
        storage.values.clear();
        if (c.sidebar) {
            storage.values[QStringLiteral("desktop_sidebar_width")] = *c.sidebar;
        }
        EXPECT_EQ(load().sidebarWidth, c.expected);
    }
    // "yes" is not a readable flag, so the inspector stays visible by default, while "false" is
    // honoured for the sidebar. The inspector has its own limits: 100 becomes 280 here, where the
    // sidebar's 100 became 200.
    storage.values = {{QStringLiteral("desktop_inspector_visible"), QStringLiteral("yes")},
                      {QStringLiteral("desktop_sidebar_visible"), QStringLiteral("false")},
                      {QStringLiteral("desktop_inspector_width"), QStringLiteral("100")},
                      {QStringLiteral("desktop_window_bounds"), QStringLiteral(R"({"x":10,"y":20,"width":800,"height":500})")}};
    const UxWindowLayout layout = load();
    EXPECT_EQ(layout.toString(),
              QStringLiteral("UxWindowLayout(UxWindowBounds(Rect.fromLTRB(10.0, 20.0, 810.0, 520.0), maximized: false), "
                             "sidebar: 260.0/false, inspector: 280.0/true)"));
    // Unreadable values are replaced silently; the error callback is for a store that fails.
    EXPECT_EQ(errors, 0);
}

// A store whose reads or writes fail.
class FailingStorage : public UxMemoryPrefsStorage {
public:
    Future<std::optional<QString>> getString(const QString& key) override
    {
        if (failReads) {
            // Reads fail through the future and writes below throw directly, so the preferences
            // have to catch both kinds.
            return Future<std::optional<QString>>::failed(std::make_exception_ptr(std::runtime_error("locked")));
        }
        return UxMemoryPrefsStorage::getString(key);
    }
    Future<void> setString(const QString& key, const QString& value) override
    {
        if (failWrites) {
            throw std::runtime_error("read-only");
        }
        return UxMemoryPrefsStorage::setString(key, value);
    }
    bool failReads = false;
    bool failWrites = false;
};

TEST_F(LayoutTest, StoreFailuresGoToOnErrorAndNeverToTheCaller)
{
    FailingStorage failing;
    failing.values[QStringLiteral("desktop_sidebar_width")] = QStringLiteral("300");
    failing.failReads = true;
    UxWindowPrefs p(&failing, [this](std::exception_ptr) { ++errors; });
    auto loaded = p.load();
    auto read = p.readString(QStringLiteral("notes_visible"));
    drain();
    // The store holds 300, so getting the defaults shows that the failed read was not used.
    EXPECT_EQ(loaded.value(), UxWindowPrefs::defaults());
    ASSERT_TRUE(read.isDone());
    // The outer optional is the future's result and the inner one the string, so this means the
    // read finished and found no string.
    EXPECT_EQ(*read.value(), std::nullopt);
    EXPECT_EQ(errors, 2);
    failing.failReads = false;
    failing.failWrites = true;
    auto written = p.saveSidebarWidth(300);
    drain();
    EXPECT_TRUE(written.isDone() && !written.isFailed());
    EXPECT_EQ(errors, 3);

    // The application's own settings share the prefix.
    auto never = prefs.readString(QStringLiteral("notes_height"));
    (void)prefs.writeString(QStringLiteral("notes_visible"), QStringLiteral("false"));
    drain();
    ASSERT_TRUE(never.isDone());
    EXPECT_EQ(*never.value(), std::nullopt);
    // The caller passes "notes_visible" and the key in the store gets "desktop_" in front.
    EXPECT_EQ(storage.values[QStringLiteral("desktop_notes_visible")], QStringLiteral("false"));
}

TEST_F(LayoutTest, TwoSecondsOfMovingWriteOnceHalfASecondAfterTheLastMove)
{
    makeWindow();
    attach(std::nullopt);
    UxWindowLayoutController controller(UxWindowPrefs::defaults(), &prefs, window.get());
    const QString key = QStringLiteral("desktop_window_bounds");
    auto& clock = KitClock::shared();
    // 125 moves, 16 ms apart, the last at 1984 ms. Each falls within the delay of the one before,
    // so the write keeps being put off.
    for (int t = 0; t < 2000; t += 16) {
        platform->frameRect.moveTo(t / 10.0, 50);
        platform->listener.frameChanged();
        clock.advance(16);
    }
    // The last move was one frame ago.
    clock.advance(500 - 16 - 1);
    drain();
    EXPECT_EQ(storage.writes[key], 0);
    clock.advance(1);
    drain();
    EXPECT_EQ(storage.writes[key], 1);
    EXPECT_EQ(UxWindowBounds::fromJsonText(storage.values[key]), controller.layout().bounds);
    clock.advance(2000);
    drain();
    EXPECT_EQ(storage.writes[key], 1);
}

TEST_F(LayoutTest, QuittingWithinTheDelayStillWritesTheFrameThroughTheGuard)
{
    makeWindow();
    attach(std::nullopt);
    UxWindowLayoutController controller(UxWindowPrefs::defaults(), &prefs, window.get());
    UxCloseGuard guard(window.get(), nullptr);
    guard.attach();
    // The check answers yes only once the write has finished, so the exit reply cannot overtake
    // it.
    guard.addCheck([&] { return controller.flushBounds().then(&controller, [] { return true; }); });
    platform->frameRect = QRectF(200, 100, 1000, 700);
    platform->listener.frameChanged();
    // Well inside the 500 ms delay, so the timer has not written yet and the single write must
    // come from the flush.
    KitClock::shared().advance(100);
    auto reply = askExit();
    drain();
    EXPECT_EQ(reply.value(), QVariant(QStringLiteral("exit")));
    EXPECT_EQ(storage.writes[QStringLiteral("desktop_window_bounds")], 1);
    EXPECT_EQ(UxWindowBounds::fromJsonText(storage.values[QStringLiteral("desktop_window_bounds")]),
              (UxWindowBounds{ltrb(200, 100, 1200, 800), false}));
    // The cancelled timer writes nothing more.
    KitClock::shared().advance(1000);
    drain();
    EXPECT_EQ(storage.writes[QStringLiteral("desktop_window_bounds")], 1);
}

TEST_F(LayoutTest, SidebarChangesNotifyAndWriteOnlyWhenTheyChangeSomething)
{
    // The controller also works without a window; only the sidebar calls are used here.
    UxWindowLayoutController controller(UxWindowPrefs::defaults(), &prefs, nullptr);
    int notified = 0;
    QObject::connect(&controller, &UxWindowLayoutController::changed, [&] { ++notified; });
    // 260 and visible are the defaults, so neither call changes anything.
    controller.setSidebarWidth(260);
    controller.setSidebarVisible(true);
    drain();
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(storage.writes.empty());
    controller.setSidebarVisible(!controller.layout().sidebarVisible);
    // Setting does not clamp, but loading does: the 150 written here would come back as 200. Both
    // writes happen without the clock moving, so unlike the frame they are not delayed.
    controller.setSidebarWidth(150);  // stored as given
    drain();
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(storage.values[QStringLiteral("desktop_sidebar_visible")], QStringLiteral("false"));
    EXPECT_EQ(storage.writes[QStringLiteral("desktop_sidebar_visible")], 1);
    EXPECT_EQ(storage.values[QStringLiteral("desktop_sidebar_width")], QStringLiteral("150.0"));
}

TEST_F(LayoutTest, DragAreaPairsTapsCloseInTimeAndPlace)
{
    makeWindow();
    attach(std::nullopt);
    // The area is not given the window. Its taps and drags reach the fake through the current
    // window, so one has to be attached first.
    UxWindowDragArea area(new QWidget);
    area.resize(600, 40);
    area.show();
    auto& clock = KitClock::shared();
    auto tap = [&](int x) { QTest::mouseClick(&area, Qt::LeftButton, {}, QPoint(x, 20)); };
    struct Case {
        const char* name;
        int ms;
        int dx;
        int doubleClicks;
    };
    // The first row is inside both limits, and each of the others breaks just one of them.
    const Case cases[] = {{"250 ms and 40 px", 250, 40, 1}, {"350 ms apart", 350, 40, 0}, {"150 px apart", 250, 150, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform->doubleClicks = 0;
        // Puts the previous row's last tap out of reach, so it cannot pair with the first tap of
        // this row.
        clock.advance(1000);
        tap(100);
        clock.advance(c.ms);
        tap(100 + c.dx);
        EXPECT_EQ(platform->doubleClicks, c.doubleClicks);
    }
    // A third tap right after a pair starts a new pair.
    clock.advance(1000);
    platform->doubleClicks = 0;
    tap(100);
    clock.advance(100);
    tap(110);
    clock.advance(50);
    tap(120);
    // The third tap comes 50 ms and 10 px after the second, close enough to pair, but the second
    // was used up by the first pair. The fourth then pairs with the third.
    EXPECT_EQ(platform->doubleClicks, 1);
    clock.advance(50);
    tap(120);
    EXPECT_EQ(platform->doubleClicks, 2);

    // A drag hands the move to the desktop.
    QTest::mousePress(&area, Qt::LeftButton, {}, QPoint(300, 20));
    QTest::mouseMove(&area, QPoint(360, 25));
    QTest::mouseRelease(&area, Qt::LeftButton, {}, QPoint(360, 25));
    EXPECT_EQ(platform->drags, 1);
    // The press that began the drag did not count as a tap.
    EXPECT_EQ(platform->doubleClicks, 2);
}

} // namespace window_test
