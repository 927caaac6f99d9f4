/*
 * Checks how a DualWindowSurface spreads a show over an audience window and a presenter window,
 * and how it falls back to one full-screen window when that fails. Fakes stand in for the window,
 * the windows port and the timers, so the tests decide when the launch copy arrives, when the
 * audience window answers and when the wait for it runs out. The usual order is open, the launch
 * answer, then a ready event, after which state changes go out as numbered messages. The port's
 * log records window calls in order, and many checks compare the whole log, so an extra call or a
 * changed order fails them.
 */
#include "engine/stage/presentation_surface.h"

#include "engine/stage/audience_state.h"
#include "engine/stage/presentation_controller.h"

#include "show_deck.h"

#include <gtest/gtest.h>

namespace presentation_surface_test {

using namespace show_deck;
using namespace pellavo::engine;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Displays are all 1920 wide, so x values of 0, 1920, 3840 and 5760 set them side by side without
// overlap.
PresentationDisplay display(const QString& id, const QString& name, double x, bool primary = false)
{
    return PresentationDisplay{id, name, QRectF(x, 0, 1920, 1080), 1, 60.0, primary};
}

// Counts entries into full screen besides keeping the flag, so a test can tell one entry from
// several that end in the same state.
struct FakeWindow final : PresentationWindowPort {
    bool isFullScreen() override { return fullScreen; }
    bool enterFullScreen() override
    {
        fullScreen = true;
        ++entered;
        return true;
    }
    void exitFullScreen() override { fullScreen = false; }
    PresentationDisplay currentDisplay() override { return display("w", "", 0, true); }

    bool fullScreen = false;
    int entered = 0;
};

// Records window calls in the log and messages in sent. The two are kept apart so that a test can
// compare window order without listing the messages between.
struct FakePort final : PresentationWindowsPort {
    DisplaySetup displays() override
    {
        if (failDisplays)
            throw std::runtime_error("displays");
        return setup;
    }
    bool placePresenter(const PresentationDisplay& d) override
    {
        log.push_back("place " + d.id.toStdString());
        return true;
    }
    bool openAudience(const PresentationDisplay& d, const Json&) override
    {
        log.push_back("open " + d.id.toStdString());
        // Runs inside openAudience, before it returns. A test uses this to close the show while
        // the window is still opening, an order that separate calls could not produce.
        if (duringOpen)
            duringOpen();
        return openWorks;
    }
    bool moveAudience(const PresentationDisplay& d) override
    {
        log.push_back("move " + d.id.toStdString());
        return true;
    }
    void closeAudience() override { log.push_back("close"); }
    void restorePresenter() override { log.push_back("restore"); }
    bool sendToAudience(const Json& message) override
    {
        sent.push_back(message);
        return true;
    }
    // Replaces both listeners. Empty functions mean nobody is subscribed, which is how tests see
    // that a surface has let go of the port.
    void subscribe(DisplaysListener d, EventListener e) override
    {
        onDisplays = std::move(d);
        onEvent = std::move(e);
    }

    // Needs a live subscription, since calling an empty std::function throws.
    void event(AudienceEvent::Kind kind, int slides = 0) { onEvent(AudienceEvent{kind, Json::object(), slides}); }

    DisplaySetup setup;
    bool failDisplays = false;
    bool openWorks = true;
    std::function<void()> duringOpen;
    std::vector<std::string> log;
    std::vector<Json> sent;
    DisplaysListener onDisplays;
    EventListener onEvent;
};

// Holds callbacks until a test fires them. Nothing here looks at the clock, so advancing the
// show's clock does not set off a timeout.
struct FakeTimers final : ShowTimers {
    int start(std::chrono::milliseconds after, std::function<void()> callback) override
    {
        pending[next] = {after, std::move(callback)};
        return next++;
    }
    void cancel(int id) override { pending.erase(id); }
    void fireAll()
    {
        // The map is emptied before the callbacks run. A callback may start or cancel timers, and
        // doing that on the map being walked could invalidate the loop; new timers wait for the
        // next call.
        auto fired = std::move(pending);
        pending.clear();
        for (auto& [id, timer] : fired)
            timer.second();
    }
    std::map<int, std::pair<std::chrono::milliseconds, std::function<void()>>> pending;
    int next = 1;
};

// Starts with two displays: the app sits on the built-in one, a, which leaves b for the audience.
// The surface is declared last so that it is destroyed before the port, window and timers it uses.
struct SurfaceTest : ::testing::Test {
    SurfaceTest()
    {
        port.setup.displays = {display("a", "Built-in", 0, true), display("b", "Projector", 1920)};
        port.setup.app = "a";
    }

    // Replaces any earlier surface, so references to that one end here. The launch factory only
    // stores the callback it is given, which leaves the surface preparing until the test answers.
    DualWindowSurface& make(AudienceDisplayPreference preference = {})
    {
        surface.emplace(port, [this](auto answer) { launchAnswer = std::move(answer); }, show.clock, preference,
                        DisplaySetup{}, window, &timers);
        return *surface;
    }
    // The launch factory answers with a copy of this many slides.
    void answerLaunch(int slides = 3)
    {
        auto answer = std::move(launchAnswer);
        // The clean-up belongs to the launch, and counting its calls shows whether the surface ran
        // it once, twice or not at all.
        answer(AudienceLaunch{Json::object(), slides, [this] { ++cleanUps; }});
    }

    Show show;
    FakeWindow window;
    FakePort port;
    FakeTimers timers;
    std::function<void(std::optional<AudienceLaunch>)> launchAnswer;
    int cleanUps = 0;
    std::optional<DualWindowSurface> surface;
};

// The show's own timers on Qt's loop: each fires once, one cancelled never fires,
// and a callback may start the next. Qt fires due timers in the order they fall
// due, so a later timer firing first means an earlier one was not live.
TEST(ShowTimers, QtsFireOnceEachCancelledOnesNeverAndACallbackMayStartTheNext)
{
    // Qt timers need an application object and a running event loop. Nothing fires until spinUntil
    // below turns the loop.
    stage_fixture::ensureApp();
    ShowTimers& timers = ShowTimers::qt();
    std::vector<std::string> fired;
    (void)timers.start(10ms, [&] {
        fired.push_back("once");
        (void)timers.start(1ms, [&] { fired.push_back("started by a callback"); });
    });
    const int cancelled = timers.start(20ms, [&] { fired.push_back("cancelled"); });
    // Cancelled before the loop runs, so even a slow machine cannot fire it first. The 150 ms
    // timer falls due well after its 20 ms, which gives a failed cancel time to show.
    timers.cancel(cancelled);
    bool last = false;
    (void)timers.start(150ms, [&] { last = true; });
    // Behind a busy loop the one a callback starts may come after the last.
    const auto started = [&] { return std::find(fired.begin(), fired.end(), "started by a callback") != fired.end(); };
    ASSERT_TRUE(stage_fixture::spinUntil([&] { return last && started(); }, 30000)) << "a timer never fired";
    // Comparing the whole list covers both rules: a repeated callback would add an entry, and so
    // would the cancelled one.
    EXPECT_EQ(fired, (std::vector<std::string>{"once", "started by a callback"}));
}

TEST_F(SurfaceTest, OneDisplayOrThisScreenIsOneFullScreenWindow)
{
    // With only the built-in display left there is nowhere to put a second window.
    port.setup.displays.pop_back();
    DualWindowSurface& s = make();
    s.open(display("a", "", 0));
    EXPECT_EQ(s.status().value(), DualStatus::single);
    EXPECT_TRUE(window.fullScreen);
    EXPECT_EQ(s.arrangement().value(), PresentationArrangement::presenter);
    // The one-window show uses the window itself and asks the port to place, open or restore
    // nothing.
    EXPECT_TRUE(port.log.empty());
    s.close();
    EXPECT_FALSE(window.fullScreen);

    port.setup.displays.push_back(display("b", "Projector", 1920));
    // Two displays are present again, but the preference for this screen wins over them. The
    // slides fill the window, where the one-display show above had the presenter arrangement.
    DualWindowSurface& here = make({AudienceDisplayMode::thisScreen, {}, {}});
    here.open(std::nullopt);
    EXPECT_EQ(here.status().value(), DualStatus::single);
    EXPECT_EQ(here.arrangement().value(), PresentationArrangement::audience);
    EXPECT_FALSE(port.onDisplays); // a one-window show does not follow display changes

    // A window that was full screen before the show stays so.
    window.fullScreen = true;
    DualWindowSurface& again = make({AudienceDisplayMode::thisScreen, {}, {}});
    again.open(std::nullopt);
    again.close();
    EXPECT_TRUE(window.fullScreen);
}

// Placement tries the stored id first, then the stored name if exactly one display bears it, and
// otherwise falls to the automatic choice. Ids can change between connections, which is what the
// name is there for.
TEST_F(SurfaceTest, ThePreferenceFindsItsDisplayByIdThenByAUniqueName)
{
    // Two displays share the name Projector and only one is called Wall, so a lookup by name can
    // be tried both with and without a clear answer.
    const DisplaySetup setup{{display("a", "Built-in", 0, true), display("b", "Projector", 1920),
                              display("c", "Projector", 3840), display("d", "Wall", 5760)},
                             QString("a")};
    // Writes a placement as audience id, slash, presenter id. For example, b/a puts the slides on
    // b and leaves the presenter on a, where the app is.
    const auto audienceOf = [&](AudienceDisplayPreference preference) {
        const auto placement = choosePlacement(setup, preference);
        return placement ? placement->audience.id + "/" + placement->presenter.id : QString("none");
    };
    EXPECT_EQ(audienceOf({}), "b/a");
    EXPECT_EQ(audienceOf({AudienceDisplayMode::display, "d", ""}), "d/a");
    EXPECT_EQ(audienceOf({AudienceDisplayMode::display, "gone", "Wall"}), "d/a");
    EXPECT_EQ(audienceOf({AudienceDisplayMode::display, "gone", "Projector"}), "b/a"); // two of that name
    // In automatic mode the stored id and name are ignored, even though d exists.
    EXPECT_EQ(audienceOf({AudienceDisplayMode::automatic, "d", "Wall"}), "b/a");
    EXPECT_EQ(audienceOf({AudienceDisplayMode::display, "a", ""}), "a/b"); // the presenter moves away
    EXPECT_EQ(audienceOf({AudienceDisplayMode::thisScreen, {}, {}}), "none");

    // The port's forms.
    const DisplaySetup read = DisplaySetup::fromMap(Json::parse(R"({"displays": [
        {"id": 7, "name": "X", "x": 10, "y": 20, "w": 100, "h": 50, "scale": 0, "hz": 0, "primary": 1},
        {"name": "no id"}, 3,
        {"id": "s2", "scale": 2, "hz": 59.9, "primary": true}], "app": 7})"));
    // Four entries go in and two come out: the one without an id and the bare number are skipped
    // without failing the rest.
    ASSERT_EQ(read.displays.size(), 2u);
    // The numeric id becomes text, a scale of 0 becomes 1 and a rate of 0 becomes no rate. The
    // primary flag of 1 reads as false, because only a real boolean counts.
    EXPECT_EQ(read.displays[0], (PresentationDisplay{"7", "X", QRectF(10, 20, 100, 50), 1, std::nullopt, false}));
    // A missing name and missing bounds become empty values; only the id is required.
    EXPECT_EQ(read.displays[1], (PresentationDisplay{"s2", "", QRectF(), 2, 59.9, true}));
    EXPECT_EQ(read.app, QString("7"));
    EXPECT_EQ(read.toJson()["monitores"][0],
              Json::parse(R"({"id": "7", "name": "X", "bounds": [10, 20, 100, 50], "dpr": 1, "hz": null,
                             "primary": false})"));
    // Something other than an object at the top level gives an empty set-up and no exception.
    EXPECT_EQ(DisplaySetup::fromMap(Json::array()), DisplaySetup{});
    EXPECT_EQ((DualPlacement{read.displays[0], read.displays[1]}).toJson(),
              Json::parse(R"({"publico": "7", "apresentador": "s2"})"));
}

// The surface holds the latest state until the audience window reports ready with the expected
// slide count. From then on the held state, later updates and steps of a manual clock are sent,
// numbered from 1 without gaps.
TEST_F(SurfaceTest, ReadyMakesItDualAndEveryChangeSendsANumberedMessage)
{
    DualWindowSurface& s = make();
    const Presentation p = deck(plain(3));
    PresentationController controller(p, show.clock, show.steps);
    s.open(std::nullopt);
    EXPECT_EQ(s.status().value(), DualStatus::preparing);
    EXPECT_EQ(s.arrangement().value(), PresentationArrangement::presenter);
    // While preparing, the window stays as it was. It goes full screen only if the show ends up in
    // a single window.
    EXPECT_FALSE(window.fullScreen);
    s.update(controller.state()); // kept until ready
    answerLaunch();
    EXPECT_EQ(port.log, (std::vector<std::string>{"place a", "open b"}));
    EXPECT_TRUE(port.sent.empty());

    // The count of 3 matches the copy handed over by answerLaunch. This event also cancels the
    // wait, so no timeout can later bring down a working show.
    port.event(AudienceEvent::Kind::ready, 3);
    EXPECT_EQ(s.status().value(), DualStatus::dual);
    EXPECT_TRUE(timers.pending.empty());
    controller.apply(PresentationCommand::next);
    s.update(controller.state());
    show.clock.advance(16ms); // a manual clock is resent on each step
    // Three messages: the state kept from before ready, the update after next, and the clock step.
    ASSERT_EQ(port.sent.size(), 3u);
    for (size_t i = 0; i < port.sent.size(); ++i)
        EXPECT_EQ(port.sent[i]["seq"], int(i + 1));
    // The clock is sent in microseconds: 10,016,000 is the 16 ms step on top of 10 s. The message
    // for a clock step still carries the slide, index 1 here.
    EXPECT_EQ(port.sent[2]["relogio"], Json({{"manual", 10'016'000}}));
    EXPECT_EQ(port.sent[2]["i"], 1);

    // Other events pass on; a closed window falls back.
    std::vector<AudienceEvent::Kind> passed;
    s.setEventsListener([&](const AudienceEvent& e) { passed.push_back(e.kind); });
    port.event(AudienceEvent::Kind::click);
    EXPECT_EQ(passed, std::vector<AudienceEvent::Kind>{AudienceEvent::Kind::click});
    // Someone closing the audience window counts as a loss. The launch clean-up runs and the
    // slides take over the remaining window.
    port.event(AudienceEvent::Kind::closed);
    EXPECT_EQ(s.loss(), DualLoss::audienceClosed);
    EXPECT_EQ(cleanUps, 1);
    EXPECT_TRUE(window.fullScreen);
    EXPECT_EQ(s.arrangement().value(), PresentationArrangement::audience);
}

// Runs each way of losing the audience window through the same checks. The end is the same
// throughout: status fellBack, one full-screen window with the slides and no placement. What
// differs is the recorded loss and which port calls were needed to get there.
TEST_F(SurfaceTest, EachLossFallsBackToTheSlidesFullScreenForGood)
{
    struct Case {
        const char* name;
        std::function<void(SurfaceTest&)> act;
        DualLoss loss;
        // The expected calls. A close appears only where a window had really opened; without a
        // copy or without a window, the presenter is just restored.
        std::vector<std::string> log;
    };
    const std::vector<Case> cases{
        {"no ready in 20 s", [](SurfaceTest& t) {
             t.answerLaunch();
             // The single timer is the wait for ready. Firing it by hand stands for 20 seconds
             // without an answer.
             ASSERT_EQ(t.timers.pending.size(), 1u);
             EXPECT_EQ(t.timers.pending.begin()->second.first, 20s);
             t.timers.fireAll();
         }, DualLoss::timeout, {"place a", "open b", "close", "restore"}},
        {"another slide count", [](SurfaceTest& t) {
             t.answerLaunch(3);
             // The copy had 3 slides but the window reports 4, so its slide numbers could not be
             // relied on to match the presenter's.
             t.port.event(AudienceEvent::Kind::ready, 4);
         }, DualLoss::audienceFailed, {"place a", "open b", "close", "restore"}},
        {"a failure", [](SurfaceTest& t) {
             t.answerLaunch();
             t.port.event(AudienceEvent::Kind::ready, 3);
             t.port.event(AudienceEvent::Kind::failed);
         }, DualLoss::audienceFailed, {"place a", "open b", "close", "restore"}},
        {"no copy", [](SurfaceTest& t) { t.launchAnswer(std::nullopt); }, DualLoss::copyFailed,
         {"place a", "restore"}},
        {"no window", [](SurfaceTest& t) {
             t.port.openWorks = false;
             t.answerLaunch();
         }, DualLoss::openFailed, {"place a", "open b", "restore"}},
        {"the audience display unplugged", [](SurfaceTest& t) {
             t.answerLaunch();
             t.port.event(AudienceEvent::Kind::ready, 3);
             // Only a remains, and the presenter is on it, so there is no second display to move
             // the audience to.
             t.port.onDisplays(DisplaySetup{{display("a", "Built-in", 0, true)}, QString("a")});
         }, DualLoss::displayGone, {"place a", "open b", "close", "restore"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so what an earlier case left behind is cleared first. The
        // sent messages are not, which is why the check on them below compares against a count
        // taken on the spot.
        port.log.clear();
        port.openWorks = true;
        window.fullScreen = false;
        cleanUps = 0;
        DualWindowSurface& s = make();
        s.open(std::nullopt);
        c.act(*this);
        EXPECT_EQ(s.status().value(), DualStatus::fellBack);
        EXPECT_EQ(s.loss(), c.loss);
        EXPECT_EQ(port.log, c.log);
        EXPECT_TRUE(window.fullScreen);
        EXPECT_EQ(s.arrangement().value(), PresentationArrangement::audience);
        EXPECT_FALSE(s.placement());
        // Never again: the display coming back, a late ready, a second loss.
        port.onDisplays(port.setup);
        // The surface is still subscribed after falling back, so these events do reach it. It has
        // to ignore them by its status: log, loss and clean-up count all stay as they were.
        port.event(AudienceEvent::Kind::ready, 3);
        port.event(AudienceEvent::Kind::failed);
        EXPECT_EQ(s.status().value(), DualStatus::fellBack);
        EXPECT_EQ(s.loss(), c.loss);
        EXPECT_EQ(port.log, c.log);
        // A failed copy never handed over a clean-up, so there is none to run. In the other cases
        // it runs once, even after the second failure.
        EXPECT_EQ(cleanUps, c.loss == DualLoss::copyFailed ? 0 : 1);
        // Entered once: the later events must not put the window into full screen again.
        EXPECT_EQ(window.entered, 1);
        // Slide changes and clock steps reach the audience no more.
        const size_t sent = port.sent.size();
        const Presentation p = deck(plain(3));
        PresentationController controller(p, show.clock, show.steps);
        controller.apply(PresentationCommand::next);
        s.update(controller.state());
        show.clock.advance(16ms);
        EXPECT_EQ(port.sent.size(), sent);
        window.entered = 0;
    }
}

// Losing the audience display is no fall-back while another display is free. The open window is
// moved, so no new copy or ready event is needed.
TEST_F(SurfaceTest, AnUnpluggedAudienceMovesWhenADisplayRemains)
{
    port.setup.displays.push_back(display("c", "Wall", 3840));
    DualWindowSurface& s = make();
    s.open(std::nullopt);
    answerLaunch();
    port.event(AudienceEvent::Kind::ready, 3);
    // Display b is gone and c is left beside the presenter's a, so the audience goes to c.
    port.onDisplays(DisplaySetup{{display("a", "Built-in", 0, true), display("c", "Wall", 3840)}, QString("a")});
    EXPECT_EQ(s.status().value(), DualStatus::dual);
    EXPECT_EQ(s.placement()->audience.id, "c");
    EXPECT_EQ(port.log.back(), "move c");

    // Swapping exchanges the two displays: the audience moves from c to a first, then the
    // presenter is placed on c. The window is moved and not reopened.
    s.swap();
    EXPECT_EQ(s.placement()->audience.id, "a");
    EXPECT_EQ(port.log, (std::vector<std::string>{"place a", "open b", "move c", "move a", "place c"}));
}

// A show that is done with its surface while the audience window is still coming up:
// the wait for it ends, and the audience window's events reach nothing more.
TEST_F(SurfaceTest, ADisposedSurfaceWaitsForNothingAndHearsNoMore)
{
    DualWindowSurface& s = make();
    s.open(std::nullopt);
    answerLaunch();
    // Without a wait in progress the check after dispose would pass for nothing.
    ASSERT_FALSE(timers.pending.empty()) << "no wait for the audience window's answer";
    std::vector<AudienceEvent::Kind> passed;
    s.setEventsListener([&](const AudienceEvent& e) { passed.push_back(e.kind); });
    ASSERT_TRUE(port.onEvent);
    // A copy taken before dispose, because dispose clears the port's own. It plays the part of an
    // event that was already being delivered when the show let go.
    const PresentationWindowsPort::EventListener events = port.onEvent;
    s.dispose();
    EXPECT_TRUE(timers.pending.empty()) << "the wait for the audience window outlives the show";
    EXPECT_FALSE(port.onEvent) << "the surface still listens to the audience window";
    events(AudienceEvent{AudienceEvent::Kind::click, Json::object(), 0}); // one already under way
    EXPECT_TRUE(passed.empty()) << "an audience click reached the show after it was done";
    s.dispose(); // twice is harmless
}

TEST_F(SurfaceTest, ClosingDuringTheLaunchCleansUpAndClosesALateWindow)
{
    DualWindowSurface& s = make();
    s.open(std::nullopt);
    // No window has been opened yet, so close only restores the presenter. It cannot clean up the
    // copy either, which does not exist at this point.
    s.close();
    answerLaunch(); // the copy arrives after the close
    // The late copy is cleaned up as soon as it arrives and no window is opened for it, as the log
    // shows.
    EXPECT_EQ(cleanUps, 1);
    EXPECT_EQ(port.log, (std::vector<std::string>{"place a", "restore"}));
    EXPECT_FALSE(port.onEvent); // unsubscribed

    // The window opens while the show closes: it is closed again.
    port.log.clear();
    cleanUps = 0;
    DualWindowSurface& late = make();
    late.open(std::nullopt);
    // The close happens inside openAudience, before the surface has learned that the window
    // opened.
    port.duringOpen = [&] { late.close(); };
    answerLaunch();
    // Restore comes before close: the show's own close restores the presenter at once, and the
    // window is closed only after openAudience returns and reports success.
    EXPECT_EQ(port.log, (std::vector<std::string>{"place a", "open b", "restore", "close"}));
    EXPECT_EQ(cleanUps, 1);
    EXPECT_FALSE(late.audienceOpen());
    // No wait for ready is left behind for a window that is already closed.
    EXPECT_TRUE(timers.pending.empty());

    // A failing port reads as no answer: the known set-up stays, and the show still runs.
    port.failDisplays = true;
    DualWindowSurface& blind = make();
    blind.open(std::nullopt);
    EXPECT_EQ(blind.status().value(), DualStatus::single);
    // The surface was built with an empty set-up and the port gave none, yet one display is still
    // listed.
    EXPECT_EQ(blind.displays().size(), 1u);
}

} // namespace presentation_surface_test
