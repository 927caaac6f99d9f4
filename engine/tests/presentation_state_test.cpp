/*
 * Drives a PresentationController through commands, typed digits, pointer moves and a clock the
 * tests move by hand, then checks the PresentationState it leaves behind. Time passes only when a
 * test advances the clock, so a press made without advancing falls at the very moment of the press
 * before it, and exact start times can be compared. The fixture builds a deck and a fresh
 * controller per start call, and the tests read the result through the state, the stage frame
 * derived from it and its JSON dump. The later tests also check which frame comes next and how
 * click-started media add steps behind a slide's animations.
 */
#include "engine/stage/presentation_controller.h"

#include "engine/stage/auto_advance.h"
#include "engine/stage/slide_stage.h"

#include "show_deck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace presentation_state_test {

using namespace show_deck;
using namespace pellavo::engine;
using namespace std::chrono_literals;
using std::chrono::microseconds;
using Cmd = PresentationCommand;

// Members are destroyed in reverse order, so the controller goes before the deck and the clock it
// was built with. Keep it declared last.
struct ShowTest : ::testing::Test {
    // May be called again within one test: emplace destroys the old controller and builds a new
    // one, so a reference returned by an earlier call is dead afterwards. Tests that restart go
    // through the controller member instead.
    PresentationController& start(const std::vector<SlideSpec>& slides, PresentationStart from = {},
                                  TransitionPicker picker = &SlideTransitions::pick)
    {
        presentation = deck(slides);
        controller.emplace(presentation, show.clock, show.steps, from, std::move(picker));
        return *controller;
    }
    const PresentationState& state() const { return controller->state(); }
    microseconds now() const { return show.clock.now(); }

    Show show;
    Presentation presentation;
    std::optional<PresentationController> controller;
};

// With no visible slide there is nothing to show, so the show opens on the end screen with the
// timer at zero and not started. One next is then enough to end it, where a normal deck needs one
// to reach the end screen and another to leave it.
TEST_F(ShowTest, AnAllHiddenDeckStartsAtTheEndAndNextEndsIt)
{
    PresentationController& c = start({{.hidden = true}, {.hidden = true}});
    EXPECT_TRUE(state().atEnd);
    EXPECT_EQ(state().index, 0);
    EXPECT_EQ(state().timer, PresenterTimer::zero());
    // The index still reads 0 here, so a stage that went by the index would show a hidden slide.
    // The frame's empty slide id is what keeps the stage blank.
    EXPECT_FALSE(state().stageFrame().slideId);
    c.apply(Cmd::next);
    EXPECT_TRUE(state().ended);
    EXPECT_EQ(state().toString(), "PresentationState(fim de 2, passo 0, terminou)");

    // A named start slide is used even when hidden.
    start({{.hidden = true}, {.hidden = true}}, PresentationStart{"s2"});
    EXPECT_FALSE(state().atEnd);
    EXPECT_EQ(state().index, 1);
    EXPECT_TRUE(state().timer.running());
    // Home and End find no slide to show: the hidden one in hand stays.
    for (const Cmd command : {Cmd::first, Cmd::last}) {
        controller->apply(command);
        EXPECT_FALSE(state().atEnd) << (command == Cmd::first ? "Home" : "End") << " went to the end screen";
        EXPECT_EQ(state().index, 1);
    }
}

// In this deck an animation step lasts 1000 ms. A press during a step completes it, a press after
// it takes the next step, and when the steps run out the show goes to the end screen and then
// ends. Slide s2 is hidden, so s1 is also the last visible slide.
TEST_F(ShowTest, NextCompletesRunningAnimationsThenStepsThenEnds)
{
    PresentationController& c = start({{.clicks = 2}, {.hidden = true}});
    EXPECT_EQ(c.stepCount("s1"), 2);
    c.apply(Cmd::next);
    EXPECT_EQ(state().step, 1);
    EXPECT_EQ(state().stepStartedAt, now());

    // 300 ms into a 1000 ms step the fade is unfinished. The press sets the start to now minus
    // 1000 ms, which makes the step exactly complete without changing its number.
    show.clock.advance(300ms);
    c.apply(Cmd::next); // the fade still plays: only the step start moves back
    EXPECT_EQ(state().step, 1);
    EXPECT_EQ(state().stepStartedAt, now() - 1000ms);
    // The clock has not moved since the last press, yet this one advances: the step counts as
    // finished because its start was moved back.
    c.apply(Cmd::next);
    EXPECT_EQ(state().step, 2);

    // Two seconds outlast the 1000 ms step. Without this the press would be spent on completing
    // step 2 instead of leaving the slide.
    show.clock.advance(2s);
    c.apply(Cmd::next); // the last step of the last visible slide: the end screen
    EXPECT_TRUE(state().atEnd);
    EXPECT_FALSE(state().ended);
    EXPECT_FALSE(state().timer.running());
    // The end screen keeps the index of the last visible slide, which is where previous returns
    // to.
    EXPECT_EQ(state().index, 0);

    c.apply(Cmd::previous); // back to the last visible slide, fully built
    EXPECT_FALSE(state().atEnd);
    EXPECT_EQ(state().step, 2);
    EXPECT_EQ(state().stepStartedAt, now() - 1000ms);
    EXPECT_TRUE(state().timer.running());
    // Going back also sets the start a full duration into the past, so the earlier step appears
    // finished and does not play again.
    c.apply(Cmd::previous); // the previous step shown complete
    EXPECT_EQ(state().step, 1);
    EXPECT_EQ(state().stepStartedAt, now() - 1000ms);

    // The jump lands on s1 with no step taken, so the four presses give step 1, step 2, the end
    // screen and the end. The two seconds before each keep a press from being used up by a running
    // animation.
    c.apply(Cmd::last);
    for (int i = 0; i < 4; ++i) { // two steps, the end screen, the end
        show.clock.advance(2s);
        c.apply(Cmd::next);
    }
    EXPECT_TRUE(state().ended);
    // A full copy of the state is compared, so a digit, a pointer or a jump that left any trace in
    // a compared field after the end would show up here.
    const PresentationState ended = state();
    c.apply(Cmd::first);
    c.typeDigit(1);
    c.setPointer({0.5, 0.5});
    c.goToNumber(1);
    EXPECT_EQ(state(), ended);
}

// Moving forward onto a slide that has a transition records its spec, the slide left behind and
// the start time. The index changes at once, so during the transition the state already names the
// new slide.
TEST_F(ShowTest, TransitionsPlayForwardOnlyAndAPressFinishesThem)
{
    const DeckTransition push = stage_fixture::transition("push", QStringLiteral("left"), 1000);
    PresentationController& c = start({{}, {.transition = push}, {}});
    c.apply(Cmd::next);
    ASSERT_TRUE(state().transition);
    EXPECT_EQ(state().transition->spec, (StageTransitionSpec{"push", QStringLiteral("left"), 1000ms}));
    EXPECT_EQ(state().transition->fromSlideId, "s1");
    EXPECT_EQ(state().transition->start, now());
    EXPECT_EQ(state().index, 1);

    // 400 of the 1000 ms have passed, so the transition is still running and the press is spent on
    // it.
    show.clock.advance(400ms);
    c.apply(Cmd::next); // during the transition: only finishes it
    EXPECT_EQ(state().index, 1);
    EXPECT_FALSE(state().transition);

    c.apply(Cmd::next); // s3 has no transition
    EXPECT_EQ(state().index, 2);
    EXPECT_FALSE(state().transition);
    c.apply(Cmd::previous); // going back never plays one
    EXPECT_EQ(state().index, 1);
    EXPECT_FALSE(state().transition);

    // A failing picker cuts.
    start({{}, {.transition = push}}, {}, [](const Presentation&, const QString&, const QString&) -> StageTransitionSpec {
        throw std::runtime_error("picker");
    });
    // The picker throws during this press. The error must not escape apply, and the move itself
    // still has to happen, only without a transition.
    controller->apply(Cmd::next);
    EXPECT_EQ(state().index, 1);
    EXPECT_FALSE(state().transition);
}

// Digits collect in the typed text until confirm turns them into a one-based slide number. A
// number outside the deck is remembered as rejected and moves nothing.
TEST_F(ShowTest, TypedNumbersKeepFiveDigitsAndRejectWhatNamesNoSlide)
{
    PresentationController& c = start(plain(10));
    // A zero in first place is dropped, so a number cannot begin with one.
    c.typeDigit(0);
    EXPECT_EQ(state().typed, "");
    // Digits 1 to 6 are typed but the sixth finds five already there and is ignored: the text
    // stays 12345 rather than shifting to 23456.
    for (int d = 1; d <= 6; ++d)
        c.typeDigit(d);
    EXPECT_EQ(state().typed, "12345");
    // Ten is not a single digit. Appending it as text would add two characters, so it is refused.
    c.typeDigit(10);
    EXPECT_EQ(state().typed, "12345");

    c.apply(Cmd::black); // any other command abandons the number
    EXPECT_EQ(state().typed, "");
    // The same curtain command again lifts the curtain, so the confirm below meets a plain slide.
    c.apply(Cmd::black);

    // The two digits make 99 in a deck of ten: the typed text is cleared, 99 is kept as the
    // rejected number and the index stays at 0.
    c.typeDigit(9);
    c.typeDigit(9);
    c.apply(Cmd::confirm);
    EXPECT_EQ(state().typed, "");
    EXPECT_EQ(state().rejectedNumber, 99);
    EXPECT_EQ(state().index, 0);
    EXPECT_EQ(state().toMap(now())["recusado"], 99);
    c.apply(Cmd::notes); // every command clears the rejection
    EXPECT_FALSE(state().rejectedNumber);

    // Number 7 becomes index 6, since the index counts from zero.
    c.typeDigit(7);
    c.apply(Cmd::confirm);
    EXPECT_EQ(state().index, 6);
    EXPECT_EQ(state().step, 0);

    // Numbers count hidden slides.
    start({{}, {.hidden = true}, {}});
    controller->typeDigit(2);
    controller->apply(Cmd::confirm);
    EXPECT_EQ(state().index, 1);
    EXPECT_EQ(state().stageFrame().slideId, QString("s2"));
}

// A curtain stops the presenter timer and lifting it lets the timer go on from the time already
// counted. The elapsed value is therefore time spent with the stage uncovered, not time since the
// start.
TEST_F(ShowTest, CurtainsToggleAndHoldTheTimer)
{
    PresentationController& c = start(plain(3));
    show.clock.advance(1s);
    c.apply(Cmd::black);
    EXPECT_EQ(state().curtain, StageCurtain::black);
    EXPECT_FALSE(state().timer.running());
    EXPECT_EQ(state().timer.elapsed(now()), 1s);
    show.clock.advance(5s);
    EXPECT_EQ(state().toMap(now())["cronometroMs"], 1000); // nothing counted behind the curtain
    // White replaces black directly, with no uncovered moment between them, so the timer stays
    // held. Only repeating the curtain that is already down lifts it.
    c.apply(Cmd::white);
    EXPECT_EQ(state().curtain, StageCurtain::white);
    EXPECT_EQ(state().toString(), "PresentationState(1 de 3, passo 0, white)");
    c.apply(Cmd::white);
    EXPECT_EQ(state().curtain, StageCurtain::none);
    EXPECT_TRUE(state().timer.running());
    // One second before the curtain plus one after gives 2 s. The five seconds in between are left
    // out.
    show.clock.advance(1s);
    EXPECT_EQ(state().timer.elapsed(now()), 2s);

    c.apply(Cmd::black);
    c.apply(Cmd::next); // lifts without moving
    EXPECT_EQ(state().curtain, StageCurtain::none);
    EXPECT_EQ(state().index, 0);
    c.apply(Cmd::white);
    c.apply(Cmd::last); // a jump clears it
    EXPECT_EQ(state().curtain, StageCurtain::none);
    EXPECT_EQ(state().index, 2);

    // A timer paused by hand stays paused through a reset. The second pauseTimer releases it, and
    // it then counts from the current moment with nothing carried over.
    c.apply(Cmd::pauseTimer);
    c.apply(Cmd::resetTimer); // held: stays at zero, stopped
    EXPECT_EQ(state().timer, PresenterTimer::zero());
    c.apply(Cmd::pauseTimer);
    EXPECT_EQ(state().timer, (PresenterTimer{0us, now()}));
    show.clock.advance(1s);
    c.apply(Cmd::resetTimer); // otherwise it runs again from zero
    EXPECT_EQ(state().timer, (PresenterTimer{0us, now()}));
}

// Help and the grid react differently to next: help closes, the grid stays. In both cases the
// slide still advances, so the overlay does not swallow the press.
TEST_F(ShowTest, OverlaysGridAndHelp)
{
    PresentationController& c = start(plain(4));
    c.apply(Cmd::help);
    c.apply(Cmd::next); // closes help and goes on
    EXPECT_EQ(state().overlay, PresentationOverlay::none);
    EXPECT_EQ(state().index, 1);

    c.apply(Cmd::grid);
    EXPECT_EQ(state().overlay, PresentationOverlay::grid);
    // The grid opens with its selection on the current slide.
    EXPECT_EQ(state().gridIndex, 1);
    c.apply(Cmd::next); // the grid stays open through next
    EXPECT_EQ(state().overlay, PresentationOverlay::grid);
    EXPECT_EQ(state().index, 2);
    // The selection is clamped to the deck: 99 becomes 3, the last index of four slides. Confirm
    // then goes to that selection and closes the grid.
    c.setGridIndex(99);
    EXPECT_EQ(state().gridIndex, 3);
    c.apply(Cmd::confirm);
    EXPECT_EQ(state().overlay, PresentationOverlay::none);
    EXPECT_EQ(state().index, 3);

    c.apply(Cmd::previous);
    c.apply(Cmd::previous);
    c.apply(Cmd::previous);
    EXPECT_EQ(state().index, 0);
    c.apply(Cmd::previous); // on the first slide at step 0: stays
    EXPECT_EQ(state().index, 0);

    // One past the last of four slides is refused in the same way as a typed number.
    c.goToNumber(5);
    EXPECT_EQ(state().rejectedNumber, 5);
    // A valid direct jump closes the grid it was made from and leaves no rejection behind.
    c.apply(Cmd::grid);
    c.goToNumber(3);
    EXPECT_EQ(state().index, 2);
    EXPECT_EQ(state().overlay, PresentationOverlay::none);
    EXPECT_FALSE(state().rejectedNumber);

    c.apply(Cmd::end);
    EXPECT_TRUE(state().ended);
    EXPECT_FALSE(state().timer.running());
}

TEST_F(ShowTest, APointerThatIsNotFiniteIsIgnored)
{
    PresentationController& c = start(plain(2));
    // Counts notifications, to show that ignored and repeated points cause none. Listeners would
    // otherwise redo their work for a pointer that has not moved.
    int notified = 0;
    c.addListener([&] { ++notified; });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One bad coordinate is enough to refuse the point, whether it is the first or the second, and
    // whether it is not a number or infinite.
    c.setPointer({nan, 0.5});
    c.setPointer({0.5, std::numeric_limits<double>::infinity()});
    EXPECT_FALSE(state().pointer);
    EXPECT_EQ(notified, 0);
    c.setPointer({0.25, 0.5});
    c.setPointer({0.25, 0.5}); // the same point tells nobody
    EXPECT_EQ(notified, 1);
    // The state remembers the pointer even with the laser off, and only the stage frame leaves it
    // out. Turning the laser on therefore shows the point at once, without another move.
    EXPECT_FALSE(state().stageFrame().pointer); // laser off
    c.apply(Cmd::laser);
    EXPECT_EQ(state().stageFrame().pointer, QPointF(0.25, 0.5));
    // The two calls build separate frames, which must compare equal with a pointer in them.
    EXPECT_EQ(state().stageFrame(), state().stageFrame());
    // The laser follows a move straight down and one straight across.
    for (const QPointF to : {QPointF(0.25, 0.75), QPointF(0.5, 0.75)}) {
        c.setPointer(to);
        EXPECT_EQ(state().stageFrame().pointer, to);
    }
}

// The prefetch list names the neighbours worth loading early, skipping hidden slides and putting
// the next slide before the previous one.
TEST_F(ShowTest, StageFrameAndDumpFollowTheState)
{
    PresentationController& c = start({{}, {.hidden = true}, {.clicks = 1}, {}});
    StageFrame frame = state().stageFrame();
    EXPECT_EQ(frame.slideId, QString("s1"));
    // From s1 the next visible slide is s3, because s2 is hidden, and there is no previous slide
    // to add.
    EXPECT_EQ(frame.prefetch, QStringList{"s3"});
    EXPECT_FALSE(frame.settled);
    // Slide s1 has no steps, so a single press reaches s3. Its neighbours are s4 ahead and s1
    // behind, again passing over s2.
    c.apply(Cmd::next);
    EXPECT_EQ(state().stageFrame().prefetch, (QStringList{"s4", "s1"}));
    c.apply(Cmd::last);
    c.apply(Cmd::next);
    frame = state().stageFrame();
    EXPECT_FALSE(frame.slideId);
    // On the end screen the frame has no slide of its own, but s4 stays in the list because
    // previous would bring it back.
    EXPECT_EQ(frame.prefetch, QStringList{"s4"});

    const nlohmann::ordered_json map = state().toMap(now());
    // An ordered_json keeps its keys in insertion order, so this compares the order of the dump as
    // well as the names in it.
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"slide", "numero", "total", "passo", "fim", "terminou", "tela", "digitado",
                                              "recusado", "sobreposicao", "grade", "laser", "notas", "cronometroMs",
                                              "cronometroCorrendo", "transicao"}));
    EXPECT_TRUE(map["slide"].is_null());
    // At the end the slide is null while the number still counts the slide the state holds on to:
    // index 3 reads as 4.
    EXPECT_EQ(map["numero"], 4);
    EXPECT_EQ(map["fim"], true);
    EXPECT_EQ(map["cronometroCorrendo"], false);

    // Equal states hash alike; the same fields over another slide list differ.
    const PresentationState copy = state();
    EXPECT_EQ(copy.hash(), state().hash());
    PresentationState other = copy;
    // The new list has the same contents and only the shared pointer is new. The inequality shows
    // that states compare their list by identity, not by reading the ids.
    other.slideIds = std::make_shared<const QStringList>(*copy.slideIds);
    EXPECT_FALSE(other == copy);
}

// nextStageFrame looks ahead without moving the show. It gives the next step of the current slide
// while steps remain, then the first state of the next visible slide, and nothing after the last
// one.
TEST_F(ShowTest, NextFrameIsTheNextStepOrTheNextVisibleSlide)
{
    PresentationController& c = start({{.clicks = 3}, {.hidden = true}, {}});
    std::optional<StageFrame> next = nextStageFrame(state(), show.steps, presentation);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->slideId, QString("s1"));
    EXPECT_EQ(next->step, 1);
    // The frame shows the next step with its animation already finished, unlike the live frame at
    // the start of a step.
    EXPECT_TRUE(next->settled);
    // Three steps need three presses, each well past the 1000 ms of the step before, so that none
    // is spent finishing an animation.
    for (int i = 0; i < 3; ++i) {
        show.clock.advance(2s);
        c.apply(Cmd::next);
    }
    EXPECT_EQ(state().step, 3);
    next = nextStageFrame(state(), show.steps, presentation);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->slideId, QString("s3"));
    EXPECT_EQ(next->step, 0);
    // Slide s3 has no steps and nothing follows it. The end screen that another press would bring
    // does not count as a next frame.
    c.apply(Cmd::last);
    EXPECT_FALSE(nextStageFrame(state(), show.steps, presentation));
}

// Media started by a click get steps of their own, numbered after the slide's animation steps. Two
// animation clicks plus one video make three steps on s1, and step 3 has no duration because it
// animates nothing.
TEST(MediaClickSteps, ClickMediaTakeStepsAfterTheAnimations)
{
    Show show;
    const Presentation p = deck({
        {.clicks = 2, .media = {{}}},
        {.media = {{.start = MediaStart::onEnter}, {.inGroup = true}, {.missingItem = true},
                   {.kind = MediaKind::image}, {.kind = MediaKind::audio}}},
    });
    EXPECT_EQ(show.steps.stepCount(p, "s1"), 3);
    EXPECT_EQ(show.steps.animationSteps(p, "s1"), 2);
    EXPECT_EQ(show.steps.stepDuration(p, "s1", 2), 1000ms);
    EXPECT_EQ(show.steps.stepDuration(p, "s1", 3), 0us); // the video's step
    EXPECT_FALSE(show.steps.loopsAt(p, "s1", 3));
    // The media step shows the slide as the last animation left it.
    EXPECT_EQ(show.steps.statesAt(p, "s1", 3, 0us), show.player.statesAt(p, "s1", 2, 1000ms));
    // Guards the check above: step 2 at its start must differ from step 2 at its end. If both were
    // the same, the equality would hold even for a media step that showed the wrong moment.
    EXPECT_NE(show.steps.statesAt(p, "s1", 2, 0us), show.player.statesAt(p, "s1", 2, 1000ms));

    // Only the audio on the slide itself counts: not on entry, in a group, without
    // an item, or a picture.
    EXPECT_EQ(show.steps.stepCount(p, "s2"), 1);
    ASSERT_EQ(MediaClickSteps::clickMedia(p, "s2").size(), 1u);
    // The ids number a slide's media from zero, so s2v4 is the fifth entry, the audio.
    EXPECT_EQ(MediaClickSteps::clickMedia(p, "s2")[0]->id(), "s2v4");
    // This list is wider than clickMedia: four of the five entries appear in it, though just one
    // of them waits for a click.
    EXPECT_EQ(MediaClickSteps::mediaObjectsOf(p, "s2").size(), 4u);
    // Lookup is by slide id. The id of an object on a slide, or an unknown id, gives an empty list
    // and no error.
    EXPECT_TRUE(MediaClickSteps::mediaObjectsOf(p, "s2v0").empty());
    EXPECT_TRUE(MediaClickSteps::mediaObjectsOf(p, "nothing").empty());

    // The controller counts them: the third click takes the video's step.
    PresentationController c(p, show.clock, show.steps);
    for (int i = 0; i < 3; ++i) {
        show.clock.advance(2s);
        c.apply(PresentationCommand::next);
    }
    // After three presses the show is still on the first slide, at step 3. If media were not
    // counted, the third press would have gone on to s2.
    EXPECT_EQ(c.state().index, 0);
    EXPECT_EQ(c.state().step, 3);
}

} // namespace presentation_state_test
