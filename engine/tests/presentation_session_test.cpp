/*
 * Drives a presentation session, and in the last test a whole run, with in-memory doubles for the
 * window, the surface and the keep-awake service. A session test calls make, then start, then
 * feeds in clicks, keys, pointer moves or intents. It checks the session's state, the history of
 * states the surface was given, and the list of recorded problems. The doubles belong to the
 * fixture, so a second make within one test starts a new session on the same window, surface and
 * clock. Failures are thrown by the doubles or by a callback, and are read back as the step's name
 * with the exception type.
 */
#include "engine/stage/presentation_session.h"

#include "engine/stage/presentation_run.h"
#include "engine/stage/presentation_surface.h"

#include "show_deck.h"

#include <gtest/gtest.h>

namespace presentation_session_test {

using namespace show_deck;
using namespace pellavo::engine;
using namespace std::chrono_literals;
using I = PresentationIntent;

struct Window final : PresentationWindowPort {
    bool isFullScreen() override { return full; }
    // Assigns and returns in one step, so a request for full screen always succeeds.
    bool enterFullScreen() override { return full = true; }
    void exitFullScreen() override { full = false; }
    PresentationDisplay currentDisplay() override { return PresentationDisplay{"w", "", {}, 1, {}, true}; }
    bool full = false;
};

// Remembers what it was shown; can fail to open.
struct Surface final : SingleWindowSurface {
    explicit Surface(PresentationWindowPort& window) : SingleWindowSurface(window) {}
    void open(const std::optional<PresentationDisplay>& presenter) override
    {
        // Thrown before the base class opens anything, so a failed open leaves the base surface
        // untouched.
        if (failOpen)
            throw std::logic_error("no window");
        SingleWindowSurface::open(presenter);
    }
    void update(const PresentationState& state) override
    {
        // A copy is kept before the base class acts on the state, so later changes in the session
        // do not alter the history.
        shown.push_back(state);
        SingleWindowSurface::update(state);
    }
    bool failOpen = false;
    std::vector<PresentationState> shown;
};

struct KeepAwake final : SystemKeepAwake {
    void enable() override
    {
        // Thrown before the flag is set, so a failed enable leaves on as it was.
        if (fail)
            throw std::runtime_error("busy");
        on = true;
    }
    void disable() override { on = false; }
    bool on = false;
    bool fail = false;
};

// The show's keys as the application's table binds them on Linux.
PresentationKeyboard keys()
{
    using B = PresentationKeyboard::Binding;
    // Each code becomes a combination of its own: the list holds alternatives, not a sequence. A
    // letter such as 'n' is code 110 while Qt::Key_N is 78, yet the tests press Qt::Key_N with the
    // text "n" and expect this binding to hit.
    const auto plain = [](std::initializer_list<int> keys) {
        std::vector<EditorKeyCombo> combos;
        for (int k : keys)
            combos.push_back(EditorKeyCombo{k});
        return combos;
    };
    return PresentationKeyboard::fromBindings({
        B{I::next, plain({Qt::Key_Right, ' ', Qt::Key_Return, 'n'})},
        B{I::previous, plain({Qt::Key_Left, 'p'})},
        B{I::digit, plain({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'})},
        B{I::black, plain({'b'})},
        B{I::help, {EditorKeyCombo{'/', false, true}}, QStringLiteral("?")},
        B{I::end, plain({Qt::Key_Escape})},
    });
}

// The second field, which marks the keypad, is false here; tests that need it set build the event
// themselves.
PresentationKeyEvent press(int key, QString text = {}, EditorKeyPhase phase = EditorKeyPhase::down)
{
    return PresentationKeyEvent{key, false, std::move(text), phase};
}

struct SessionTest : ::testing::Test {
    // An empty advances means the slides' own click rule, which is read from document, so document
    // must be filled first. emplace destroys an earlier session before building the next, so after
    // a second make the tests go through session and no longer use the old reference.
    PresentationSession& make(const std::vector<SlideSpec>& slides, PresentationSession::ClickAdvances advances = {},
                              bool presenterView = false)
    {
        document = deck(slides);
        session.emplace(show.steps, advances ? advances : PresentationSession::slideClickAdvances(document),
                        show.clock, keepAwake, keys(), document, presenterView, PresentationStart{}, surface);
        return *session;
    }
    const PresentationState& state() const { return session->state(); }

    // Order matters: surface is built on window, and session is given the members above it.
    // Destruction runs backwards, so the session goes before the things it uses.
    Show show;
    Window window;
    Surface surface{window};
    KeepAwake keepAwake;
    Presentation document;
    std::optional<PresentationSession> session;
};

TEST_F(SessionTest, ClicksFollowTheSlideUnlessSomethingCoversIt)
{
    // Only the first slide refuses clicks, so the plain click below must leave the index at 0.
    DeckTransition noClick = stage_fixture::transition("none", std::nullopt, 0);
    noClick.advanceOnClick = false;
    PresentationSession& s = make({{.transition = noClick}, {}, {}});
    s.start();
    EXPECT_TRUE(window.full);
    EXPECT_TRUE(keepAwake.on);
    s.click();
    EXPECT_EQ(state().index, 0);
    s.handle(I::black);
    s.click(); // lifts the curtain
    EXPECT_EQ(state().curtain, StageCurtain::none);
    EXPECT_EQ(state().index, 0);
    // The first slide still refuses clicks, so the step from 0 to 1 shows that an open grid
    // bypasses the slide's own rule.
    s.handle(I::grid);
    s.click(); // advances behind the open grid
    EXPECT_EQ(state().index, 1);
    EXPECT_EQ(state().overlay, PresentationOverlay::grid);
    EXPECT_TRUE(s.problems().isEmpty());

    // A click rule that throws counts as permission: the index goes from 0 to 1. The problem text
    // names the step and the exception type, not its message.
    make(plain(2), [](const PresentationState&) -> bool { throw std::runtime_error("predicate"); });
    session->start();
    session->click();
    EXPECT_EQ(state().index, 1);
    EXPECT_EQ(session->problems(), QStringList{"click: std::runtime_error"});
}

TEST_F(SessionTest, KeysMapToIntentsAndEnterConfirms)
{
    PresentationSession& s = make(plain(5));
    s.start();
    // A digit is only collected at first. Enter then reads 3 as a slide number counted from one,
    // which gives index 2.
    EXPECT_TRUE(s.key(press('3'), false, false, false));
    EXPECT_EQ(state().typed, "3");
    EXPECT_TRUE(s.key(press(Qt::Key_Enter), false, false, false)); // the keypad's Enter: confirms
    EXPECT_EQ(state().index, 2);
    EXPECT_TRUE(s.key(press(Qt::Key_N, "n"), false, false, false));
    EXPECT_EQ(state().index, 3);
    // A held key repeats for previous, taking 3 to 2, but not for black, where each repeat would
    // switch the curtain again.
    EXPECT_TRUE(s.key(press(Qt::Key_Left, {}, EditorKeyPhase::repeat), false, false, false));
    EXPECT_EQ(state().index, 2);
    EXPECT_FALSE(s.key(press(Qt::Key_B, "b", EditorKeyPhase::repeat), false, false, false)); // held: not again
    EXPECT_FALSE(s.key(press(Qt::Key_Right, {}, EditorKeyPhase::up), false, false, false));
    EXPECT_FALSE(s.key(press(Qt::Key_N, "n"), false, true, false)); // primary+N is not bound
    EXPECT_EQ(state().index, 2);

    // "?" on a layout where it is not Shift+/; keypad digits even unbound.
    EXPECT_TRUE(s.key(press(Qt::Key_Question, "?"), false, false, true));
    EXPECT_EQ(state().overlay, PresentationOverlay::help);
    // With no bindings at all, a keypad 7 still yields the digit intent with value 7. The first
    // modifier flag is enough to refuse it.
    const PresentationKeyboard bare;
    EXPECT_EQ(bare.hit(PresentationKeyEvent{Qt::Key_7, true, "7"}, false, false, false),
              (PresentationKeyHit{I::digit, 7}));
    EXPECT_FALSE(bare.hit(PresentationKeyEvent{Qt::Key_7, true, "7"}, true, false, false));

    // Escape closes the help card first, then ends the show.
    EXPECT_TRUE(s.key(press(Qt::Key_Escape), false, false, false));
    EXPECT_EQ(state().overlay, PresentationOverlay::none);
    EXPECT_FALSE(s.isDone());
    EXPECT_TRUE(s.key(press(Qt::Key_Escape), false, false, false));
    EXPECT_TRUE(s.isDone());
    EXPECT_FALSE(surface.isOpen());
    EXPECT_FALSE(keepAwake.on);
    // Closed: only Escape reports itself used.
    EXPECT_TRUE(s.key(press(Qt::Key_Escape), false, false, false));
    EXPECT_FALSE(s.key(press(Qt::Key_Right), false, false, false));
}

TEST_F(SessionTest, EndingClosesOnceAndTheSurfaceSeesTheEndedStateOnlyWhenReached)
{
    PresentationSession& s = make(plain(1));
    int done = 0;
    s.onDone([&] { ++done; });
    s.start();
    // The end intent closes the surface first, so the last state it recorded is not an ended one
    // although the session's is.
    s.handle(I::end);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(state().ended);
    EXPECT_FALSE(surface.shown.back().ended); // closed before the end was applied

    make(plain(1));
    // The history is shared with the session before, so it is emptied to make the last entry
    // belong to this one. The counter is not reset: 2 means one call for each session.
    surface.shown.clear();
    session->onDone([&] { ++done; });
    session->start();
    // On a one-slide deck the first next reaches the end screen and the second ends the show. This
    // way the ended state is sent to the surface before it closes.
    session->handle(I::next);
    session->handle(I::next); // the end screen, then the end
    EXPECT_EQ(done, 2);
    ASSERT_FALSE(surface.shown.empty());
    EXPECT_TRUE(surface.shown.back().ended);
    session->handle(I::previous); // ignored once closed
    session->click();
    EXPECT_TRUE(state().ended);
}

// With the laser on, the pointer's dot follows the mouse or the audience window's
// pointer, goes when the pointer leaves the show, and nothing moves it once the show closed.
TEST_F(SessionTest, TheLaserFollowsThePointerGoesWhenItLeavesAndStopsWithTheShow)
{
    PresentationSession& s = make(plain(2));
    s.start();
    s.handle(I::laser);
    ASSERT_TRUE(state().laser);
    s.movePointer(QPointF(0.25, 0.5));
    EXPECT_EQ(state().stageFrame().pointer, QPointF(0.25, 0.5)) << "the dot is not where the mouse is";
    // Both entry points write the same dot, so the later call wins whichever of the two it came
    // through.
    s.pointer(QPointF(0.75, 0.25));
    EXPECT_EQ(state().stageFrame().pointer, QPointF(0.75, 0.25)) << "the dot is not where the audience pointer is";
    ASSERT_FALSE(surface.shown.empty());
    EXPECT_EQ(surface.shown.back().pointer, QPointF(0.75, 0.25)) << "the show's window was not told of the dot";
    s.movePointer(std::nullopt);
    EXPECT_FALSE(state().stageFrame().pointer) << "the dot stays after the pointer left the show";
    EXPECT_FALSE(surface.shown.back().pointer) << "the show's window still shows the dot";
    // Counted after the first leave, so an equal count afterwards proves that a leave with no dot
    // showing sends no update.
    const size_t told = surface.shown.size();
    s.movePointer(std::nullopt);
    EXPECT_EQ(surface.shown.size(), told) << "a second leave was told again";

    s.movePointer(QPointF(0.5, 0.5));
    s.handle(I::end);
    ASSERT_TRUE(state().ended);
    // Compared with the value found at the end and not with a fixed point, so the test does not
    // depend on whether ending clears the dot.
    const auto last = state().pointer;
    s.movePointer(QPointF(0.1, 0.1));
    s.pointer(QPointF(0.2, 0.2));
    s.movePointer(std::nullopt);
    EXPECT_EQ(state().pointer, last) << "the pointer moved after the show closed";
}

TEST_F(SessionTest, FailuresAreRecordedAndTheShowGoesOnOrCloses)
{
    // Losing keep-awake is not fatal: it is recorded and the show still moves on to index 1.
    keepAwake.fail = true;
    make(plain(2));
    session->start();
    EXPECT_EQ(session->problems(), QStringList{"keepAwake.enable: std::runtime_error"});
    EXPECT_FALSE(session->isDone());
    session->handle(I::next);
    EXPECT_EQ(state().index, 1);

    // Reset so that the surface is the only thing that fails. Without a surface there is no show:
    // the session reports done once and leaves keep-awake off.
    keepAwake.fail = false;
    surface.failOpen = true;
    int done = 0;
    make(plain(2));
    session->onDone([&] { ++done; });
    session->start();
    EXPECT_EQ(session->problems(), QStringList{"surface.open: std::logic_error"});
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(keepAwake.on);
}

TEST_F(SessionTest, NotesFirstShowThePresenterViewThenToggle)
{
    PresentationSession& s = make(plain(2));
    s.start();
    s.handle(I::notes); // hidden notes would be shown; visible ones stay
    EXPECT_EQ(surface.arrangement().value(), PresentationArrangement::presenter);
    EXPECT_TRUE(state().notesVisible);
    s.handle(I::notes);
    EXPECT_FALSE(state().notesVisible);
    s.handle(I::swap);
    EXPECT_EQ(surface.arrangement().value(), PresentationArrangement::audience);
    // The notes were switched off before the swap, so this press must both bring back the
    // presenter arrangement and turn them on. Only a press already in that arrangement toggles
    // them.
    s.handle(I::notes);
    EXPECT_EQ(surface.arrangement().value(), PresentationArrangement::presenter);
    EXPECT_TRUE(state().notesVisible);

    // With the presenter view asked for, the surface opens on the first display.
    make(plain(2), {}, true);
    session->start();
    EXPECT_EQ(surface.arrangement().value(), PresentationArrangement::presenter);
}

} // namespace presentation_session_test

namespace presentation_run_test {

using namespace show_deck;
using namespace pellavo::engine;
using namespace std::chrono_literals;

TEST(PresentationRun, OpensTheShowAdvancesOnItsOwnAndEndsOnce)
{
    presentation_session_test::Window window;
    presentation_session_test::Surface surface(window);
    presentation_session_test::KeepAwake keepAwake;
    DeckTransition timed = stage_fixture::transition("fade", std::nullopt, 500);
    timed.advanceAfterMs = 1000;
    auto clock = std::make_unique<ManualStageClock>();
    // Taken before the clock is moved into the run. Moving the unique_ptr hands over ownership
    // without moving the clock, so the reference holds for as long as the run keeps it.
    ManualStageClock& manual = *clock;
    int released = 0;
    {
        // The run gets plain pointers to the surface and keep-awake, which are declared outside
        // this scope and outlive it.
        PresentationRun run({.document = deck({{.transition = timed}, {}}),
                             .clock = std::move(clock),
                             .surface = &surface,
                             .keepAwake = &keepAwake,
                             .media = StageMediaSupport{nullptr, {}, [&] { ++released; }}});
        run.start();
        EXPECT_TRUE(window.full);
        EXPECT_TRUE(keepAwake.on);
        EXPECT_TRUE(run.autoAdvance().due());
        EXPECT_FALSE(run.autoAdvance().timerArmed()); // a manual clock moves the driver itself
        // One second meets the 1000 ms wait exactly, so the slide advances at the limit and not
        // only past it.
        manual.advance(1s);
        EXPECT_EQ(run.session().state().index, 1);
        run.session().handle(PresentationIntent::end);
        EXPECT_TRUE(run.session().isDone());
        // The session is already done here, so the two calls check that ending again is harmless
        // and that media is released once in total.
        run.end();
        run.end();
        EXPECT_EQ(released, 1);
    }
    // Checked again after the run is destroyed: its destructor must not release the media a second
    // time.
    EXPECT_EQ(released, 1);
}

} // namespace presentation_run_test
