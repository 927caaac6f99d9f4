// The transition commands: what each panel control stores on the target slides,
// when nothing is stored, and that every action is one counted undo step.
#include "desktop/features/transitions/transition_actions.h"

#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "model/document/document_state.h"
#include "model/entity/ids.h"
#include "model/tests/real_deck.h"
#include "model/transition/transition_kind.h"

#include <gtest/gtest.h>

namespace transition_actions_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using pellavo::core::SlideClipboard;
using pellavo::desktop::SlidePanelController;
using pellavo::desktop::SlideRejection;
using pellavo::desktop::TransitionActions;

namespace {

// The defaults, 750 ms, advance on click and no timer, are also what a slide without a transition
// gets when a kind is first set, so tests can compare whole values with this helper's result.
DeckTransition transition(const char* type, std::optional<QString> direction = std::nullopt, int durationMs = 750)
{
    return DeckTransition{QString::fromLatin1(type), std::move(direction), durationMs, true, std::nullopt, {}};
}

// Slides s1..sN; each given transition goes to the slide of its place.
std::vector<EntityRef> deck(int count, const std::vector<std::optional<DeckTransition>>& transitions = {})
{
    QStringList ids;
    for (int i = 1; i <= count; ++i)
        ids.push_back("s" + QString::number(i));
    // Ids must agree along the chain: the root lists the slides and m1, m1 names t1 and l1, and
    // each slide uses l1.
    std::vector<EntityRef> list{root(ids, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1")};
    for (int i = 0; i < count; ++i) {
        auto s = slide(ids[i], "l1");
        // A list shorter than `count` is allowed; this check keeps the index in range and leaves
        // the later slides as slide() made them.
        if (size_t(i) < transitions.size())
            s = s->copyWith({.transition = transitions[size_t(i)]});
        list.push_back(s);
    }
    return list;
}

// One open document with its panel controller and the actions under test. Members are initialised
// in declaration order, so clipboard, state and ids must stay above the controller built from
// them, and the controller above the actions.
struct Tab {
    explicit Tab(const std::vector<EntityRef>& entities)
        : state(Presentation::fromEntities(entities)), ids(RandomIdSource::seeded(3)),
          controller(clipboard, state, {}, *ids, [](SlideRejection) {})
    {
    }
    // Looks the slide up in the current document on each call, so a read after an edit or an undo
    // sees the new value. The id must be in the deck, because the result of find is dereferenced
    // unchecked.
    [[nodiscard]] std::optional<DeckTransition> of(const QString& id) const
    {
        return state.current().find<Slide>(id)->transition();
    }
    [[nodiscard]] size_t steps() const { return state.history().undoList().size(); }
    // Needs at least one step in the history, since back() on an empty list is undefined.
    [[nodiscard]] QString lastStep() const { return state.history().undoList().back().change.name().toString(); }

    SlideClipboard clipboard;
    DocumentState state;
    std::unique_ptr<RandomIdSource> ids;
    SlidePanelController controller;
    TransitionActions actions{controller};
};

// One item keyed to the transition element and one to something else, so a test can tell dropping
// the first from clearing everything.
Extras fileExtras()
{
    return Extras(SourceFormat::pptx, {ExtraItem{"transition", "p:prism", "<p:prism/>"}, ExtraItem{"sound", "snd", "<x/>"}});
}

} // namespace

TEST(TransitionActions, APlainNoneStoresNothingButATimerKeepsIt)
{
    Tab tab(deck(1, {transition("fade")}));
    ASSERT_TRUE(tab.actions.current());
    // The helper's value has no timer and advances on click, so once the kind is none nothing is
    // left worth storing and the whole value goes.
    ASSERT_TRUE(tab.actions.setType("none"));
    EXPECT_FALSE(tab.of("s1"));
    EXPECT_FALSE(tab.actions.current());
    EXPECT_EQ(tab.lastStep(), "ChangeName(editTransition, 1)");
    EXPECT_FALSE(tab.actions.setType("none")); // nothing left to change
    EXPECT_FALSE(tab.actions.setType("Unknown")); // an unknown kind is none

    // The slide holds no transition here, so the timer alone creates a stored value of kind none;
    // clearing the timer removes that value again.
    ASSERT_TRUE(tab.actions.setAdvanceAfterMs(3000));
    ASSERT_TRUE(tab.of("s1"));
    EXPECT_EQ(tab.of("s1")->type, "none");
    EXPECT_EQ(tab.of("s1")->advanceAfterMs, 3000);
    ASSERT_TRUE(tab.actions.setAdvanceAfterMs(std::nullopt));
    EXPECT_FALSE(tab.of("s1"));

    // Not advancing on click is worth storing too.
    ASSERT_TRUE(tab.actions.setAdvanceOnClick(false));
    EXPECT_EQ(tab.of("s1")->advanceOnClick, false);
}

TEST(TransitionActions, ANewKindKeepsAnOfferedDirectionElseTakesItsDefault)
{
    struct Row {
        DeckTransition from;
        const char* to;
        std::optional<QString> direction;
    };
    // Push and wipe both offer "up", so it survives that change, while "black" means nothing to
    // push and gives way to "left". Going to fade or morph leaves no direction at all.
    for (const Row& row : {Row{transition("fade", "black"), "push", QString("left")},
                           Row{transition("push", "up"), "wipe", QString("up")},
                           Row{transition("push", "up"), "fade", std::nullopt},
                           Row{transition("wipe", "down"), "split", QString("horizontalOut")},
                           Row{transition("cover", "leftUp"), "reveal", QString("leftUp")},
                           Row{transition("push", "left"), "morph", std::nullopt}}) {
        Tab tab(deck(1, {row.from}));
        ASSERT_TRUE(tab.actions.setType(row.to)) << row.to;
        EXPECT_EQ(tab.of("s1")->type, row.to);
        EXPECT_EQ(tab.of("s1")->direction, row.direction) << row.from.toString().toStdString() << " to " << row.to;
    }
}

TEST(TransitionActions, OnlyAnotherKindDropsTheKeptFileElement)
{
    DeckTransition kept = transition("fade");
    kept.extras = fileExtras();
    Tab tab(deck(1, {kept}));
    ASSERT_TRUE(tab.actions.setDurationMs(900));
    EXPECT_EQ(tab.of("s1")->extras, fileExtras());
    // Choosing the kind already stored is no change: it returns false and must leave the file
    // element alone.
    EXPECT_FALSE(tab.actions.setType("fade"));
    EXPECT_EQ(tab.of("s1")->extras, fileExtras());
    ASSERT_TRUE(tab.actions.setType("push"));
    // Stops the test here if the count is wrong, so that the next line never indexes an empty
    // list.
    ASSERT_EQ(tab.of("s1")->extras.items().size(), 1u);
    EXPECT_EQ(tab.of("s1")->extras.items()[0].key, "sound");
}

TEST(TransitionActions, TimesAreClampedNeverRefused)
{
    struct Row {
        std::function<bool(TransitionActions&)> set;
        std::function<int(const DeckTransition&)> read;
        int stored;
    };
    const auto duration = [](const DeckTransition& t) { return t.durationMs; };
    // -99 stands for a missing timer. It equals no expected value, so a timer that was dropped
    // can't pass for one clamped to 0.
    const auto advance = [](const DeckTransition& t) { return t.advanceAfterMs.value_or(-99); };
    // The bounds are 10 to 60000 ms for the duration and 0 to 86400000 ms, one day, for the timer.
    // A timer of -1 becomes 0, which is still a timer and not its removal.
    for (const Row& row : {Row{[](TransitionActions& a) { return a.setDurationMs(5); }, duration, 10},
                           Row{[](TransitionActions& a) { return a.setDurationMs(120000); }, duration, 60000},
                           Row{[](TransitionActions& a) { return a.setAdvanceAfterMs(-1); }, advance, 0},
                           Row{[](TransitionActions& a) { return a.setAdvanceAfterMs(90000000); }, advance, 86400000}}) {
        Tab tab(deck(1, {transition("push", "left")}));
        ASSERT_TRUE(row.set(tab.actions));
        EXPECT_EQ(row.read(*tab.of("s1")), row.stored);
    }
    // A duration read from a file out of bounds is stored bounded by any edit.
    Tab tab(deck(1, {transition("push", "diagonal", 5)}));
    // Advance on click is already true, yet the call reports a change: the stored value differs
    // because 5 ms becomes 10 and "diagonal", which push does not offer, becomes "left".
    ASSERT_TRUE(tab.actions.setAdvanceOnClick(true));
    EXPECT_EQ(tab.of("s1")->durationMs, 10);
    EXPECT_EQ(tab.of("s1")->direction, "left");
}

TEST(TransitionActions, SelectedSlidesChangeInOneCountedStep)
{
    Tab tab(deck(4, {transition("fade"), transition("push", "left"), std::nullopt, std::nullopt}));
    tab.controller.select("s1");
    // With these flags the slide joins the selection instead of replacing it, as the target list
    // below confirms.
    tab.controller.select("s2", false, true);
    tab.controller.select("s3", false, true);
    ASSERT_EQ(tab.controller.targetSlideIds(), (QStringList{"s1", "s2", "s3"}));
    const size_t before = tab.steps();
    ASSERT_TRUE(tab.actions.setType("push"));
    EXPECT_EQ(tab.steps(), before + 1);
    // Three slides are targeted but the name counts 2, because s2 already holds exactly push,
    // left, 750 ms.
    EXPECT_EQ(tab.lastStep(), "ChangeName(editTransition, 2)");
    for (const char* id : {"s1", "s2", "s3"})
        EXPECT_EQ(tab.of(id), transition("push", "left")) << id;
    EXPECT_FALSE(tab.of("s4"));

    // A single undo must bring back both changed slides, s1 to its fade and s3 to nothing.
    tab.state.undo();
    EXPECT_EQ(tab.of("s1"), transition("fade"));
    EXPECT_FALSE(tab.of("s3"));
    EXPECT_EQ(tab.of("s2"), transition("push", "left"));
}

TEST(TransitionActions, ApplyToAllCopiesTheStoredFormOrNothing)
{
    Tab tab(deck(3, {transition("push", "up", 500), transition("fade"), std::nullopt}));
    const size_t before = tab.steps();
    // Nothing has been selected, so s1 is the source. The result counts the slides that changed,
    // here s2 and s3.
    EXPECT_EQ(tab.actions.applyToAll(), 2);
    EXPECT_EQ(tab.steps(), before + 1);
    EXPECT_EQ(tab.lastStep(), "ChangeName(editTransition, 2)");
    for (const char* id : {"s1", "s2", "s3"})
        EXPECT_EQ(tab.of(id), transition("push", "up", 500)) << id;
    // All slides now match the source, so a repeat returns 0 and adds no undo step.
    EXPECT_EQ(tab.actions.applyToAll(), 0);
    EXPECT_EQ(tab.steps(), before + 1);
    tab.state.undo();
    EXPECT_EQ(tab.of("s2"), transition("fade"));
    EXPECT_FALSE(tab.of("s3"));

    // From a slide without a transition: the others lose theirs.
    tab.controller.goTo("s3");
    // After the undo s1 has its push and s2 its fade, so clearing both gives 2; s3 was already
    // empty.
    EXPECT_EQ(tab.actions.applyToAll(), 2);
    for (const char* id : {"s1", "s2", "s3"})
        EXPECT_FALSE(tab.of(id)) << id;

    // The current slide's own value is bounded too.
    Tab bounded(deck(2, {transition("wipe", "left", 90000), transition("wipe", "left", 60000)}));
    // The source's 90000 ms is cut to 60000 before comparing. That makes it equal to s2, so the
    // one slide counted is s1 itself.
    EXPECT_EQ(bounded.actions.applyToAll(), 1);
    EXPECT_EQ(bounded.of("s1")->durationMs, 60000);
}

} // namespace transition_actions_test
