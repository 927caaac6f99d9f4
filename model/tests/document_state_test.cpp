/*
 * Checks how DocumentState applies, records, undoes, redoes and saves changes to a small in-memory
 * deck. A test builds a fresh state from deck(), makes Change objects against what the state holds
 * at that moment, and applies them with options for anchors, gesture tokens or recording. The
 * results are then read back from the current presentation, the history lists, the revision and
 * version counters, and the events a Recorder has collected. The integrity check is the one thing
 * shared beyond a single state, so tests that replace it put the earlier one back when they end.
 */
#include "model/document/document_state.h"

#include "model/document/integrity.h"
#include "model/tests/test_entities.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace document_state_test {

using namespace pellavo::model;
using namespace pellavo::model::testing;

namespace {

// s1 and s3 use layout l1 of master m1; s2 uses l2 of master m2. Objects a and b
// sit on s1, group g with c inside on s2, d on s3. t1 is the theme.
Presentation deck()
{
    Presentation::Store store;
    const std::vector<EntityRef> entities = {
        root({"s1", "s2", "s3"}, {"m1", "m2"}),
        master("m1", {"l1"}), master("m2", {"l2"}), layout("l1", "m1"), layout("l2", "m2"),
        slide("s1", "l1", {"a", "b"}), slide("s2", "l2", {"g"}), slide("s3", "l1", {"d"}),
        object("a", "s1"), object("b", "s1"), object("g", "s2", EntityKind::groupObject, {"c"}), object("c", "g"),
        object("d", "s3"), probe("t1", EntityKind::deckTheme)};
    // put hands back the store that holds the new entity, so the result has to be assigned;
    // calling it alone would leave the deck without that entity.
    for (const auto& e : entities)
        store = store.put(e->id(), e);
    return Presentation(store);
}

ChangeName named(EditName n, int count = 1) { return ChangeName{n, count}; }

// The change that sets one facet of an entity to value.
Change edit(const DocumentState& state, const QString& id, const QString& value, Facet facet = Facet::geometry,
            EditName name = EditName::moveObjects)
{
    // The entity held now becomes the op's before side and a copy with one facet replaced becomes
    // its after side. The change therefore fits only as long as nobody else touches this entity,
    // which is why the tests build it right inside the apply call.
    const EntityRef now = state.current()[id];
    return Change({EntityOp{id, now, with(now, facet, value)}}, named(name));
}

Change editMany(const DocumentState& state, const std::vector<QString>& ids, const QString& value)
{
    // One geometry op per id, all in a single Change, so the ids form one history step. The name
    // carries the number of ids: {"a", "b"} gives a count of 2.
    std::vector<EntityOp> ops;
    for (const QString& id : ids) {
        const EntityRef now = state.current()[id];
        ops.push_back(EntityOp{id, now, with(now, Facet::geometry, value)});
    }
    return Change(std::move(ops), named(EditName::moveObjects, int(ids.size())));
}

// The cast is unchecked, so the id must exist in the current presentation and belong to an entity
// built as a Probe. An object of deck() that was never edited yields an empty string.
QString geometryOf(const DocumentState& state, const QString& id)
{
    return static_cast<const Probe&>(*state.current()[id]).facets[size_t(Facet::geometry)];
}

// Collects the events sent after its construction, so where a test declares it decides which event
// is number 0. The listener captures this and is not removed again, so a Recorder must stay at its
// address and the state must send nothing after it is gone.
struct Recorder {
    std::vector<DocumentEvent> events;
    explicit Recorder(DocumentState& state)
    {
        state.addListener([this](const DocumentEvent& e) { events.push_back(e); });
    }
};

ViewAnchor anchor(const char* slide, std::vector<QString> selected = {})
{
    return ViewAnchor{QString::fromLatin1(slide), std::move(selected)};
}

} // namespace

TEST(DocumentState, EmptyOrNoOpChangeRecordsNothingAndNotifiesNobody)
{
    DocumentState state(deck());
    Recorder rec(state);
    const Presentation before = state.current();

    // There are two ways to change nothing: a change without ops, and one whose only op replaces a
    // with twin(a). Both must leave even the revision at 0.
    state.apply(Change({}, named(EditName::moveObjects)));
    const EntityRef a = state.current()["a"];
    state.apply(Change({{"a", a, twin(a)}}, named(EditName::moveObjects)));

    EXPECT_TRUE(state.current().sameAs(before));
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(state.revision(), 0);
    EXPECT_FALSE(state.history().canUndo());
    EXPECT_TRUE(state.changedIds().isEmpty());

    // A no-op change still goes through the conflict checks.
    const EntityRef stale = with(a, Facet::geometry, "elsewhere");
    EXPECT_THROW(state.apply(Change({{"a", stale, stale}}, named(EditName::moveObjects))), ChangeConflictException);
}

TEST(DocumentState, AppliedChangeIsRecordedNotifiedAndStrippedOfNoOps)
{
    DocumentState state(deck());
    Recorder rec(state);
    const Presentation before = state.current();
    const EntityRef b = state.current()["b"];
    const EntityRef a = state.current()["a"];
    const EntityRef moved = with(a, Facet::geometry, "5,5");
    // The no-op on b comes first and the real edit of a second, so the check on the ops shows that
    // stripping picks by content and not by position.
    state.apply(Change({{"b", b, twin(b)}, {"a", a, moved}}, named(EditName::moveObjects, 2)),
                {.anchorBefore = anchor("s1"), .anchorAfter = anchor("s1", {"a"})});

    ASSERT_EQ(rec.events.size(), 1u);
    const DocumentEvent& e = rec.events[0];
    EXPECT_EQ(e.kind, DocumentEventKind::applied);
    EXPECT_TRUE(e.before.sameAs(before));
    EXPECT_TRUE(e.after.sameAs(state.current()));
    ASSERT_TRUE(e.change.has_value());
    EXPECT_EQ(e.change->ops(), (std::vector<EntityOp>{{"a", a, moved}}));
    // An applied event has no anchor even though the call passed two; they are stored in the
    // history step and come out again on undo and redo.
    EXPECT_FALSE(e.anchor.has_value());
    EXPECT_EQ(state.revision(), 1);
    // The name stays as the caller gave it, with a count of 2, although only one op is left after
    // stripping.
    EXPECT_EQ(state.lastUndoRecord(), named(EditName::moveObjects, 2));
    ASSERT_EQ(state.history().undoList().size(), 1u);
    EXPECT_EQ(state.history().undoList()[0].change.ops().size(), 1u);
    EXPECT_EQ(state.history().undoList()[0].anchorAfter, anchor("s1", {"a"}));
    EXPECT_TRUE(state.changedIds().contains("a"));
    EXPECT_FALSE(state.changedIds().contains("b"));
    EXPECT_EQ(documentEventKindText(DocumentEventKind::undone), QStringLiteral("DocumentEventKind.undone"));
}

TEST(DocumentState, ApplyWithoutRecordLeavesTheHistoryAlone)
{
    DocumentState state(deck());
    Recorder rec(state);
    // Skipping the record affects the history alone: the listener still hears the change and the
    // revision still goes up by one.
    state.apply(edit(state, "a", "1"), {.record = false});
    EXPECT_EQ(geometryOf(state, "a"), QStringLiteral("1"));
    EXPECT_FALSE(state.history().canUndo());
    EXPECT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(state.revision(), 1);
}

TEST(DocumentState, ChangesOfOneGestureMergeIntoOneStep)
{
    DocumentState state(deck());
    const GestureToken drag = newGestureToken();
    // Three changes share one token. Geometry of a runs from empty to 1, 2 and 3, and b joins in
    // the last change, going from empty to 3. The merged step holds one op per entity, from its
    // first before to its last after.
    state.apply(edit(state, "a", "1"), {.anchorBefore = anchor("s1"), .anchorAfter = anchor("s1", {"a"}), .gesture = drag});
    state.apply(edit(state, "a", "2"), {.gesture = drag});
    state.apply(editMany(state, {"a", "b"}, "3"), {.anchorAfter = anchor("s1", {"a", "b"}), .gesture = drag});
    ASSERT_EQ(state.history().undoList().size(), 1u);
    const HistoryStep& step = state.history().undoList()[0];
    EXPECT_EQ(step.change.ops().size(), 2u);
    // The merged step takes its start anchor from the first change and its end anchor and name
    // from the last one, so undo returns to the view before the drag and redo to the view after
    // it.
    EXPECT_EQ(step.anchorBefore, anchor("s1"));
    EXPECT_EQ(step.anchorAfter, anchor("s1", {"a", "b"}));
    EXPECT_EQ(step.change.name(), named(EditName::moveObjects, 2));

    // One undo takes the whole gesture back.
    state.undo();
    EXPECT_EQ(geometryOf(state, "a"), QString());
    EXPECT_EQ(geometryOf(state, "b"), QString());
    EXPECT_FALSE(state.history().canUndo());
}

TEST(DocumentState, ChangesAreSeparateStepsAcrossSealsTokensAndUntokenedChanges)
{
    // Each row puts something between two edits of a that could otherwise merge. The last row puts
    // nothing there and gives the second edit a token of its own instead.
    struct Row {
        const char* what;
        std::function<void(DocumentState&, const GestureToken&)> between;
        bool secondUsesOtherToken;
    };
    const std::vector<Row> rows = {
        {"seal", [](DocumentState& s, const GestureToken&) { s.sealHistory(); }, false},
        {"change without token", [](DocumentState& s, const GestureToken&) { s.apply(edit(s, "d", "x")); }, false},
        {"undo", [](DocumentState& s, const GestureToken&) {
             // This undo removes the d step, so the step on a, made with the same token, is the
             // newest again. The next edit must still not merge into it, which means undo has to
             // end the gesture as well.
             s.apply(edit(s, "d", "x"));
             s.undo();
         }, false},
        {"another token", [](DocumentState&, const GestureToken&) {}, true},
    };
    for (const Row& r : rows) {
        DocumentState state(deck());
        const GestureToken token = newGestureToken();
        state.apply(edit(state, "a", "1"), {.gesture = token});
        r.between(state, token);
        // Counted after the row's own action, because some rows add steps themselves: the change
        // without a token leaves two here, the undo row one.
        const size_t stepsBefore = state.history().undoList().size();
        state.apply(edit(state, "a", "2"), {.gesture = r.secondUsesOtherToken ? newGestureToken() : token});
        EXPECT_EQ(state.history().undoList().size(), stepsBefore + 1) << r.what;
    }
}

TEST(DocumentState, DragThatReturnsToItsStartLeavesNoStepAndGivesBackRedo)
{
    DocumentState state(deck());
    // Applied and undone only to leave one step in the redo list. It uses another object, facet
    // and name than the drag, so it can be recognised when it returns.
    state.apply(edit(state, "b", "9", Facet::appearance, EditName::formatObjects));
    state.undo();
    ASSERT_TRUE(state.history().canRedo());
    const Presentation start = state.current();

    const GestureToken drag = newGestureToken();
    state.apply(edit(state, "a", "1"), {.gesture = drag});
    EXPECT_FALSE(state.history().canRedo()); // a new step discards redo...
    state.apply(edit(state, "a", "2"), {.gesture = drag});
    // The merged op now runs from empty to empty, so the whole step disappears. The redo steps
    // discarded by the first edit of the drag must have been kept somewhere until this moment, or
    // there would be nothing to give back.
    state.apply(edit(state, "a", ""), {.gesture = drag}); // ...back where it began
    EXPECT_FALSE(state.history().canUndo());
    ASSERT_TRUE(state.history().canRedo()); // ...and the redo steps are back
    EXPECT_EQ(state.lastRedoRecord(), named(EditName::formatObjects));
    EXPECT_TRUE(state.current() == start);

    state.redo();
    EXPECT_EQ(static_cast<const Probe&>(*state.current()["b"]).facets[size_t(Facet::appearance)], QStringLiteral("9"));

    // A drag that ends elsewhere keeps its step and the redo list stays empty.
    state.undo();
    // The undo above put the formatting step back into the redo list. This drag merges to empty to
    // 7, which is a real change, so its step stays and the formatting step is gone for good.
    const GestureToken drag2 = newGestureToken();
    state.apply(edit(state, "a", "1"), {.gesture = drag2});
    state.apply(edit(state, "a", "7"), {.gesture = drag2});
    EXPECT_EQ(state.history().undoList().size(), 1u);
    EXPECT_FALSE(state.history().canRedo());
}

TEST(DocumentState, HistoryKeepsTheNewest200Steps)
{
    DocumentState state(deck());
    // No token is passed, so the 201 edits stay 201 separate steps. The limit drops the first one,
    // from empty to 1.
    for (int i = 1; i <= 201; ++i)
        state.apply(edit(state, "a", QString::number(i)));
    const auto& steps = state.history().undoList();
    ASSERT_EQ(steps.size(), 200u);
    // The oldest kept step is the second change (geometry "1" to "2").
    const auto& oldest = steps.front().change.ops().front();
    EXPECT_EQ(static_cast<const Probe&>(*oldest.before).facets[size_t(Facet::geometry)], QStringLiteral("1"));
    EXPECT_EQ(static_cast<const Probe&>(*steps.back().change.ops().front().after).facets[size_t(Facet::geometry)],
              QStringLiteral("201"));
    int undone = 0;
    // The loop ends when undo returns an empty optional. After 200 undos the geometry is 1 and not
    // empty, because the step that set it to 1 is no longer in the history.
    while (state.undo())
        ++undone;
    EXPECT_EQ(undone, 200);
    EXPECT_EQ(geometryOf(state, "a"), QStringLiteral("1"));
}

TEST(DocumentState, UndoAndRedoMoveStepsAndCarryTheirAnchors)
{
    DocumentState state(deck());
    const Presentation start = state.current();
    state.apply(edit(state, "a", "1"), {.anchorBefore = anchor("s1"), .anchorAfter = anchor("s1", {"a"})});
    const Presentation afterEdit = state.current();
    const Change recorded = state.history().undoList()[0].change;
    // Registered after the first edit, so event 0 is the undo and event 1 the redo.
    Recorder rec(state);

    auto undone = state.undo();
    ASSERT_TRUE(undone.has_value());
    EXPECT_EQ(undone->name, named(EditName::moveObjects));
    EXPECT_TRUE(state.current() == start);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].kind, DocumentEventKind::undone);
    // The undone event carries the inverse of the recorded change, so a listener can follow it
    // from before to after like any other change. The redone event carries the recorded change
    // itself.
    EXPECT_EQ(rec.events[0].change->ops(), Change::inverse(recorded).ops());
    EXPECT_EQ(rec.events[0].anchor, anchor("s1"));
    EXPECT_EQ(state.lastRedoRecord(), named(EditName::moveObjects));
    EXPECT_FALSE(state.lastUndoRecord().has_value());
    EXPECT_TRUE(state.changedIds().isEmpty());

    auto redone = state.redo();
    ASSERT_TRUE(redone.has_value());
    EXPECT_TRUE(state.current() == afterEdit);
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[1].kind, DocumentEventKind::redone);
    EXPECT_TRUE(rec.events[1].change->sameAs(recorded));
    EXPECT_EQ(rec.events[1].anchor, anchor("s1", {"a"}));
    // Apply, undo and redo count one revision each; the revision never goes back on undo.
    EXPECT_EQ(state.revision(), 3);

    EXPECT_FALSE(state.redo().has_value());
    EXPECT_EQ(rec.events.size(), 2u);
}

TEST(DocumentState, UndoWithEmptyHistoryReturnsNothingAndSendsNoEvent)
{
    DocumentState state(deck());
    Recorder rec(state);
    EXPECT_FALSE(state.undo().has_value());
    EXPECT_FALSE(state.redo().has_value());
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(state.revision(), 0);
}

TEST(DocumentState, UndoSkipsStepsOvertakenByUnrecordedChanges)
{
    DocumentState state(deck());
    state.apply(edit(state, "a", "1"));
    state.apply(edit(state, "b", "1"));
    // The step on b expects to find 1 but now meets "outside", so it cannot be undone without
    // overwriting the unrecorded edit. A single undo call drops it, goes on to the step on a, and
    // puts only that one into the redo list.
    state.apply(edit(state, "b", "outside"), {.record = false});

    auto undone = state.undo();
    ASSERT_TRUE(undone.has_value());
    EXPECT_EQ(geometryOf(state, "a"), QString());        // the step on a was undone
    EXPECT_EQ(geometryOf(state, "b"), QStringLiteral("outside")); // b's step was skipped
    EXPECT_FALSE(state.history().canUndo());
    ASSERT_EQ(state.history().redoList().size(), 1u);
    EXPECT_EQ(state.history().redoList()[0].change.ops()[0].id, QStringLiteral("a"));
}

TEST(DocumentState, UndoOfAPartlyOvertakenStepUndoesAndKeepsOnlyWhatStillFits)
{
    DocumentState state(deck());
    state.apply(editMany(state, {"a", "b"}, "1"));
    // One of the two ops in the step no longer fits. Undo reverts a, leaves b alone and stores the
    // reduced step for redo; if the op on b were kept, a later redo would try to replay an edit
    // that was never undone.
    state.apply(edit(state, "b", "outside"), {.record = false});

    ASSERT_TRUE(state.undo().has_value());
    EXPECT_EQ(geometryOf(state, "a"), QString());
    EXPECT_EQ(geometryOf(state, "b"), QStringLiteral("outside"));
    ASSERT_EQ(state.history().redoList().size(), 1u);
    const auto& redoOps = state.history().redoList()[0].change.ops();
    ASSERT_EQ(redoOps.size(), 1u);
    EXPECT_EQ(redoOps[0].id, QStringLiteral("a"));

    ASSERT_TRUE(state.redo().has_value());
    EXPECT_EQ(geometryOf(state, "a"), QStringLiteral("1"));
    EXPECT_EQ(geometryOf(state, "b"), QStringLiteral("outside"));
}

namespace {
// Must be off until fragile has been created: the check looks only at the resulting presentation,
// so it would refuse each change made before that.
bool g_rejectDeletingFragile = false;
std::optional<IntegrityIssue> rejectDeletingFragile(const Presentation&, const Presentation& after, const Change&)
{
    if (g_rejectDeletingFragile && !after.contains(QStringLiteral("fragile")))
        return IntegrityIssue{"fragile", "missingObject", "o objeto fragile não existe"};
    return std::nullopt;
}
} // namespace

TEST(DocumentState, UndoDiscardsAStepWhoseReplayFailsTheIntegrityCheck)
{
    DocumentState state(deck());
    // Installing a check returns the earlier one, which the destructor puts back. A destructor
    // also runs when an ASSERT returns early or an exception passes through, so later tests do not
    // inherit this check.
    struct Guard {
        ChangeIntegrityCheck previous = installChangeIntegrityCheck(rejectDeletingFragile);
        ~Guard()
        {
            installChangeIntegrityCheck(previous);
            g_rejectDeletingFragile = false;
        }
    } guard;
    g_rejectDeletingFragile = false;
    // Three steps with three different names, so the name returned by undo tells which step was
    // taken back.
    state.apply(edit(state, "b", "1", Facet::geometry, EditName::resizeObjects));
    state.apply(Change({{"fragile", nullptr, object("fragile", "s1")}}, named(EditName::create)));
    state.apply(edit(state, "a", "1"));
    g_rejectDeletingFragile = true;

    Recorder rec(state);
    EXPECT_EQ(state.undo()->name, named(EditName::moveObjects));
    // Undoing the creation would delete fragile: that step is lost, the one before is undone.
    EXPECT_EQ(state.undo()->name, named(EditName::resizeObjects));
    EXPECT_TRUE(state.current().contains("fragile"));
    EXPECT_EQ(geometryOf(state, "b"), QString());
    // Two undo calls give two events; the lost creation step sends none.
    EXPECT_EQ(rec.events.size(), 2u);
    const auto redo = state.history().redoList();
    ASSERT_EQ(redo.size(), 2u);
    // The redo list starts with the step undone last, so resizing comes before moving, in the
    // order the edits were first made.
    EXPECT_EQ(redo[0].change.name(), named(EditName::resizeObjects));
    EXPECT_EQ(redo[1].change.name(), named(EditName::moveObjects));
}

TEST(DocumentState, FailingListenerDoesNotKeepLaterListenersFromTheChange)
{
    DocumentState state(deck());
    std::vector<int> heard;
    state.addListener([&](const DocumentEvent&) { heard.push_back(1); });
    state.addListener([&](const DocumentEvent&) {
        heard.push_back(2);
        throw std::runtime_error("first failure");
    });
    state.addListener([&](const DocumentEvent&) {
        heard.push_back(3);
        throw std::logic_error("second failure");
    });
    state.addListener([&](const DocumentEvent&) { heard.push_back(4); });

    // Listeners 2 and 3 both throw, and the first exception is the one passed on once all four
    // have been called. std::logic_error is not a std::runtime_error, so if the second failure
    // arrived instead it would miss this catch and fail the test.
    try {
        state.apply(edit(state, "a", "1"));
        FAIL() << "the listener failure must reach the caller";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first failure");
    }
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 3, 4}));
    // The change stands.
    EXPECT_EQ(geometryOf(state, "a"), QStringLiteral("1"));
    EXPECT_EQ(state.revision(), 1);
    EXPECT_TRUE(state.history().canUndo());

    heard.clear();
    // Undo follows the same rule: the failure reaches the caller, but only after the step has been
    // taken back and moved to the redo list.
    EXPECT_THROW(state.undo(), std::runtime_error);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(geometryOf(state, "a"), QString());
    EXPECT_TRUE(state.history().canRedo());
}

TEST(DocumentState, ListenersChangedDuringNotificationTakeEffectNextEvent)
{
    DocumentState state(deck());
    int late = 0, removedCalls = 0;
    // Captured by reference and filled in only after the first listener is registered, so that
    // listener reads the real id when an event arrives. The order matters: the first listener must
    // run before the one it removes.
    ListenerId removable = 0;
    state.addListener([&](const DocumentEvent&) {
        state.removeListener(removable);
        state.addListener([&](const DocumentEvent&) { ++late; });
    });
    removable = state.addListener([&](const DocumentEvent&) { ++removedCalls; });

    state.apply(edit(state, "a", "1"));
    EXPECT_EQ(removedCalls, 1); // removed during the event, still heard it
    EXPECT_EQ(late, 0);         // added during the event, did not
    // The listener added during the first event now counts once. This event adds another, which
    // stays silent until the next one, so late is 1 and not 2.
    state.apply(edit(state, "a", "2"));
    EXPECT_EQ(removedCalls, 1);
    EXPECT_EQ(late, 1);
}

TEST(DocumentState, PreApplyHookAdjustsAppliedChangesButNotUndoOrRedo)
{
    DocumentState state(deck());
    int calls = 0;
    // Stands in for paragraph following: every edit of a also retimes slide s1.
    state.setPreApplyHook([&](const Presentation& current, const Change& change) {
        ++calls;
        for (const EntityOp& op : change.ops()) {
            if (op.id == QStringLiteral("a")) {
                std::vector<EntityOp> ops = change.ops();
                const EntityRef s1 = current["s1"];
                ops.push_back(EntityOp{"s1", s1, with(s1, Facet::animation, QString::number(calls))});
                return Change(std::move(ops), change.name());
            }
        }
        return change;
    });
    state.apply(edit(state, "a", "1"));
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(state.history().undoList()[0].change.ops().size(), 2u);
    EXPECT_EQ(static_cast<const Probe&>(*state.current()["s1"]).facets[size_t(Facet::animation)], QStringLiteral("1"));

    // The recorded step already contains the op on s1, so undo and redo replay both ops without
    // the hook. Running it again would retime the slide a second time.
    state.undo();
    state.redo();
    EXPECT_EQ(calls, 1);

    // A hook that throws stops apply before anything is touched: the presentation is the same and
    // the history still has just the step from the first edit.
    state.setPreApplyHook([](const Presentation&, const Change&) -> Change { throw std::runtime_error("hook"); });
    const Presentation before = state.current();
    EXPECT_THROW(state.apply(edit(state, "b", "1")), std::runtime_error);
    EXPECT_TRUE(state.current().sameAs(before));
    EXPECT_EQ(state.history().undoList().size(), 1u);
}

TEST(DocumentState, ChangedIdsFollowTheBaselineAndDiffSinceSavedListsThem)
{
    // Creates an object its slide does not list: fine for the ids, not for the checker.
    const ChangeIntegrityCheck previous = installChangeIntegrityCheck(nullptr);
    struct Restore {
        ChangeIntegrityCheck check;
        ~Restore() { installChangeIntegrityCheck(check); }
    } restore{previous};
    DocumentState state(deck());
    state.apply(edit(state, "a", "1"));
    state.apply(Change({{"n", nullptr, object("n", "s1")}}, named(EditName::create)));
    state.apply(edit(state, "b", "1"));
    // The history has two steps for b, but the changed ids compare values with the baseline, so b
    // drops out as soon as its geometry is empty again.
    state.apply(edit(state, "b", "")); // back to the baseline's value
    EXPECT_FALSE(state.changedIds().contains("b"));
    EXPECT_EQ(std::vector<QString>(state.changedIds().begin(), state.changedIds().end()),
              (std::vector<QString>{"a", "n"}));

    const PresentationDiff diff = state.diffSinceSaved();
    ASSERT_EQ(diff.size(), 2u);
    EXPECT_EQ(diff.entries()[0].toString(), QStringLiteral("EntityDiff(a, geometry)"));
    EXPECT_EQ(diff.entries()[1].facets, FacetSet{Facet::existence});
    EXPECT_EQ(diff.summary(), QStringLiteral("n"));
    // The diff is complete: replaying it on the baseline, including the creation of n, gives the
    // current presentation.
    EXPECT_TRUE(state.baseline().apply(diff.replayChange()) == state.current());

    Recorder rec(state);
    const Presentation oldBaseline = state.baseline();
    const Presentation saved = state.current();
    // Edits d after the snapshot to be saved was taken, as when the user goes on working during a
    // save. Marking that snapshot as saved moves the baseline to it, so d alone remains changed.
    state.apply(edit(state, "d", "9"));
    state.markSaved(saved);
    EXPECT_EQ(std::vector<QString>(state.changedIds().begin(), state.changedIds().end()), (std::vector<QString>{"d"}));
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[1].kind, DocumentEventKind::saved);
    // In a saved event before and after are the old and new baseline, not the current
    // presentation, which saving leaves as it is.
    EXPECT_TRUE(rec.events[1].before.sameAs(oldBaseline));
    EXPECT_TRUE(rec.events[1].after.sameAs(saved));
    EXPECT_FALSE(rec.events[1].change.has_value());
    EXPECT_TRUE(state.history().canUndo()); // the history is kept

    state.markSaved(state.current());
    EXPECT_TRUE(state.changedIds().isEmpty());
    EXPECT_TRUE(state.diffSinceSaved().isEmpty());
}

TEST(DocumentState, ResetReplacesEverythingAndStillCountsARevision)
{
    DocumentState state(deck());
    state.apply(edit(state, "a", "1"));
    state.apply(edit(state, "b", "1"));
    // Leaves the edit of a in the undo list and the edit of b in the redo list, so the checks
    // below show that reset empties both.
    state.undo();
    Recorder rec(state);
    const Presentation old = state.current();
    const int64_t version = state.documentVersion();
    const Presentation fresh = deck();
    state.reset(fresh);

    EXPECT_TRUE(state.current().sameAs(fresh));
    EXPECT_TRUE(state.baseline().sameAs(fresh));
    EXPECT_FALSE(state.history().canUndo());
    EXPECT_FALSE(state.history().canRedo());
    EXPECT_TRUE(state.history().isSealed());
    EXPECT_TRUE(state.changedIds().isEmpty());
    // Two edits, one undo and the reset make 4; the counter carries on across a reset instead of
    // starting again.
    EXPECT_EQ(state.revision(), 4);
    EXPECT_EQ(state.documentVersion(), version + 1);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].kind, DocumentEventKind::reset);
    EXPECT_TRUE(rec.events[0].before.sameAs(old));
    EXPECT_FALSE(rec.events[0].change.has_value());
}

TEST(DocumentState, SlideVersionsGrowOnlyForSlidesThatMayLookDifferent)
{
    auto versions = [](const DocumentState& s) {
        return std::vector<int64_t>{s.slideVersion("s1"), s.slideVersion("s2"), s.slideVersion("s3")};
    };
    // The change is built by a function because its ops must refer to the entities of the row's
    // own state. The numbers in grows are the expected increases for s1, s2 and s3.
    struct Row {
        const char* what;
        std::function<Change(const DocumentState&)> change;
        std::vector<int64_t> grows;
    };
    // The effect is followed up and down the deck: c sits in g, which sits on s2; l1 is used by s1
    // and s3; m2 reaches s2 through l2.
    const std::vector<Row> rows = {
        {"moving an object bumps its slide", [](const DocumentState& s) { return edit(s, "a", "1"); }, {1, 0, 0}},
        {"an object inside a group bumps the group's slide", [](const DocumentState& s) { return edit(s, "c", "1"); },
         {0, 1, 0}},
        {"editing a layout bumps every slide using it",
         [](const DocumentState& s) { return edit(s, "l1", "x", Facet::appearance, EditName::editLayout); }, {1, 0, 1}},
        {"editing a master bumps the slides of its layouts",
         [](const DocumentState& s) { return edit(s, "m2", "x", Facet::appearance, EditName::editMaster); }, {0, 1, 0}},
        {"editing the theme bumps every slide",
         [](const DocumentState& s) { return edit(s, "t1", "x", Facet::appearance, EditName::editTheme); }, {1, 1, 1}},
        {"renaming a slide changes nothing drawn",
         [](const DocumentState& s) { return edit(s, "s2", "Intro", Facet::naming, EditName::renameSlide); }, {0, 0, 0}},
        {"a slide background bumps that slide",
         [](const DocumentState& s) { return edit(s, "s2", "blue", Facet::appearance, EditName::changeBackground); },
         {0, 1, 0}},
        {"reordering bumps the slides whose position changed",
         [](const DocumentState& s) {
             // s1 stays first while s2 and s3 trade places, so only the last two grow.
             return Change({{"doc", s.current()["doc"], root({"s1", "s3", "s2"}, {"m1", "m2"})}}, ChangeName{EditName::moveSlides});
         },
         {0, 1, 1}},
        {"deleting an object bumps its old slide",
         [](const DocumentState& s) {
             // The slide is rewritten in the same change as the deletion, so it does not go on
             // listing an object that no longer exists.
             return Change({{"d", s.current()["d"], nullptr}, {"s3", s.current()["s3"], slide("s3", "l1")}},
                           ChangeName{EditName::delete_});
         },
         {0, 0, 1}},
    };
    for (const Row& r : rows) {
        DocumentState state(deck());
        const auto before = versions(state);
        const int64_t docVersion = state.documentVersion();
        state.apply(r.change(state));
        const auto after = versions(state);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(after[i] - before[i], r.grows[i]) << r.what << " slide " << i + 1;
        // The row is recognised by the word "theme" in its text, so the wording of the rows
        // matters here. Only that row raises the document version; the layout edit reaches two of
        // three slides and leaves it alone.
        const bool everySlide = std::string(r.what).find("theme") != std::string::npos;
        EXPECT_EQ(state.documentVersion() - docVersion, everySlide ? 1 : 0) << r.what;
    }
}

TEST(ViewAnchor, TextFormNamesTheSlideAndCountsTheSelection)
{
    EXPECT_EQ(anchor("s1", {"a", "b"}).toString(), QStringLiteral("ViewAnchor(s1, 2 selecionados)"));
    // A default anchor has no slide and is written as null; the selection is given as a number,
    // not as ids.
    EXPECT_EQ(ViewAnchor{}.toString(), QStringLiteral("ViewAnchor(null, 0 selecionados)"));
    EXPECT_EQ(anchor("s1", {"a"}), anchor("s1", {"a"}));
    EXPECT_NE(anchor("s1", {"a"}), anchor("s2", {"a"}));
}

} // namespace document_state_test
