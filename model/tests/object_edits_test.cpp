/*
 * Checks the edits that ObjectEdits and ObjectOps build for objects on slides: reordering, locking
 * and deleting. Each call takes a Presentation and a list of ids and returns a Change, which takes
 * effect only when Presentation::apply produces a new Presentation from it. The tests therefore
 * look at the Change itself, by its name, count and operations, and at the presentation that
 * results. The starting presentation stays available for comparison.
 */
#include "model/edits/object_edits.h"

#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/edits/object_ops.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace object_edits_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;

namespace {

// s1 holds A..E (back to front), group g with x and y inside, and connector k
// glued from x to E; effects animate x (e1) and A (e2). s2 holds F.
Presentation deck()
{
    // The tree is spelled out in both directions: containers list their children, and each object
    // names its container. A new object has to be entered in both places.
    return Presentation::fromEntities({root({"s1", "s2"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}),
                                       layout("l1", "m1"),
                                       slide("s1", "l1", {"A", "B", "C", "D", "E", "g", "k"},
                                             {effect("e1", "x"), effect("e2", "A")}),
                                       slide("s2", "l1", {"F"}), shape("A", "s1"), shape("B", "s1"),
                                       shape("C", "s1"), shape("D", "s1"), shape("E", "s1"),
                                       group("g", "s1", {"x", "y"}), shape("x", "g"), shape("y", "g"),
                                       connector("k", "s1", QStringLiteral("x"), QStringLiteral("E")),
                                       shape("F", "s2")});
}

// Five objects only, so that the orders read plainly.
Presentation fiveDeck()
{
    return Presentation::fromEntities({root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}),
                                       layout("l1", "m1"), slide("s1", "l1", {"A", "B", "C", "D", "E"}),
                                       shape("A", "s1"), shape("B", "s1"), shape("C", "s1"), shape("D", "s1"),
                                       shape("E", "s1")});
}

// Dereferences the change unchecked, so a caller must expect an edit here and not an empty result.
QStringList childrenAfter(const Presentation& p, const std::optional<Change>& change, const QString& container)
{
    const Presentation next = p.apply(*change);
    return childIdsOf(*next[container]);
}

// Marks an edited entity with "~", an added one with "+" and a removed one with "-", judged by
// which of before and after is present. The order of the operations is kept, so "s1~", "g-" means
// that s1 is edited before g is removed.
QStringList opIds(const Change& change)
{
    QStringList ids;
    for (const EntityOp& op : change.ops())
        ids.push_back(op.id + (op.after ? (op.before ? "~" : "+") : "-"));
    return ids;
}

} // namespace

TEST(ObjectEdits, ReorderMovesTheSelectionAsABlock)
{
    const Presentation p = fiveDeck();
    // B and D are not neighbours, so the rows show that a move closes the gap between them. One
    // step forward takes D past E and B joins it, which here gives the same order as moving to the
    // front; backward, B passes A in the same way.
    const QStringList bd{"B", "D"};
    struct Row {
        bool forward;
        bool toEnd;
        QStringList expected;
    };
    const Row rows[] = {
        {true, false, {"A", "C", "E", "B", "D"}},
        {false, false, {"B", "D", "A", "C", "E"}},
        {true, true, {"A", "C", "E", "B", "D"}},
        {false, true, {"B", "D", "A", "C", "E"}},
    };
    for (const Row& row : rows) {
        const auto change = ObjectEdits::reorder(p, bd, row.forward, row.toEnd);
        ASSERT_TRUE(change.has_value());
        // The count in the name is the number of objects moved, not the number of entities edited,
        // which is only s1.
        EXPECT_EQ(change->name(), (ChangeName{EditName::reorderObjects, 2}));
        EXPECT_EQ(childrenAfter(p, change, "s1"), row.expected) << row.forward << row.toEnd;
    }
}

TEST(ObjectEdits, ReorderOneStepPassesOneUnselectedObject)
{
    // Forward means later in the child list: B changes places with C. Backward, D changes places
    // with C.
    const Presentation p = fiveDeck();
    EXPECT_EQ(childrenAfter(p, ObjectEdits::reorder(p, {"B"}, true, false), "s1"),
              (QStringList{"A", "C", "B", "D", "E"}));
    EXPECT_EQ(childrenAfter(p, ObjectEdits::reorder(p, {"D"}, false, false), "s1"),
              (QStringList{"A", "B", "D", "C", "E"}));
}

TEST(ObjectEdits, ReorderThatChangesNothingGivesNone)
{
    // Covers objects already at the end they should move to, alone or as a block, and an empty
    // selection. The result is no Change at all, unlike moveToIndex, which returns an empty one.
    const Presentation p = fiveDeck();
    EXPECT_FALSE(ObjectEdits::reorder(p, {"E"}, true, false).has_value());
    EXPECT_FALSE(ObjectEdits::reorder(p, {"E"}, true, true).has_value());
    EXPECT_FALSE(ObjectEdits::reorder(p, {"A"}, false, false).has_value());
    EXPECT_FALSE(ObjectEdits::reorder(p, {"D", "E"}, true, true).has_value());
    EXPECT_FALSE(ObjectEdits::reorder(p, {}, true, false).has_value());
}

TEST(ObjectEdits, ReorderMovesOnlyObjectsOfTheFirstContainer)
{
    const Presentation p = deck();
    // y is in g; A and B on the slide follow y's container and stay.
    const auto change = ObjectEdits::reorder(p, {"y", "A"}, false, true);
    ASSERT_TRUE(change.has_value());
    // The first id decides the container. With y first, only g is edited, and A, which sits
    // directly on the slide, is left out.
    ASSERT_EQ(change->ops().size(), 1u);
    EXPECT_EQ(change->ops()[0].id, "g");
    EXPECT_EQ(childrenAfter(p, change, "g"), (QStringList{"y", "x"}));
}

TEST(ObjectEdits, ReorderDropsObjectsInsideSelectedGroups)
{
    const Presentation p = deck();
    // x is inside g, which is selected too: only g moves.
    const auto change = ObjectEdits::reorder(p, {"g", "x"}, false, true);
    ASSERT_TRUE(change.has_value());
    // x counts as part of g, so one object moves although two ids were given.
    EXPECT_EQ(change->name().count, 1);
    EXPECT_EQ(childrenAfter(p, change, "s1"), (QStringList{"g", "A", "B", "C", "D", "E", "k"}));
}

TEST(ObjectEdits, MoveToIndexClampsAndIgnoresStrangers)
{
    const Presentation p = fiveDeck();
    // Ids that are not children of s1 drop out, which leaves A and E. They keep their order on the
    // slide, not the order asked for. Without them B, C and D remain, so index 99 is held at 3 and
    // the two go to the end.
    const Change change = ObjectEdits::moveToIndex(p, "s1", {"E", "A", "nobody", "F"}, 99);
    EXPECT_EQ(change.name(), (ChangeName{EditName::reorderObjects, 2}));
    EXPECT_EQ(childIdsOf(*p.apply(change)["s1"]), (QStringList{"B", "C", "D", "A", "E"}));

    // Index -3 is held at 0, where A already is. The change has no operations, yet its name still
    // counts A.
    const Change same = ObjectEdits::moveToIndex(p, "s1", {"A"}, -3);
    EXPECT_TRUE(same.isEmpty());
    EXPECT_EQ(same.name(), (ChangeName{EditName::reorderObjects, 1}));
}

TEST(ObjectEdits, SetLockedSkipsObjectsAlreadyThereAndCountsEveryId)
{
    Presentation p = fiveDeck();
    // Locks B beforehand, so that the next edit meets an object that is already in the wanted
    // state.
    p = p.apply(ObjectEdits::setLocked(p, {"B"}, true));
    EXPECT_TRUE(p.object("B")->base().locked);

    const Change change = ObjectEdits::setLocked(p, {"A", "B", "C", "s1", "missing"}, true);
    // The count covers every id passed in, even the slide s1 and an unknown id, while operations
    // exist only for A and C.
    EXPECT_EQ(change.name(), (ChangeName{EditName::lock, 5}));
    EXPECT_EQ(opIds(change), (QStringList{"A~", "C~"}));
    const Presentation locked = p.apply(change);
    EXPECT_TRUE(locked.object("A")->base().locked);
    EXPECT_TRUE(locked.object("C")->base().locked);
    EXPECT_FALSE(locked.object("D")->base().locked);
    // Only the flag changes.
    EXPECT_EQ(locked.object("A")->base().frame, p.object("A")->base().frame);

    // A is given twice: it counts twice but is edited once. D was never locked, so it is counted
    // without an operation.
    const Change unlock = ObjectEdits::setLocked(locked, {"A", "A", "D"}, false);
    EXPECT_EQ(unlock.name(), (ChangeName{EditName::unlock, 3}));
    EXPECT_EQ(opIds(unlock), (QStringList{"A~"}));
}

TEST(ObjectOpsDelete, DeletingAGroupRemovesItsChildrenEffectsAndGlue)
{
    const Presentation p = deck();
    const Change change = ObjectOps::delete_(p, {"g"}, EditName::delete_);
    EXPECT_EQ(change.name(), (ChangeName{EditName::delete_, 1}));
    // Edits come before removals. s1 loses the child g and the effect e1, which animates x inside
    // g; k loses the end glued to x; then the group goes with both its children.
    EXPECT_EQ(opIds(change), (QStringList{"s1~", "k~", "g-", "x-", "y-"}));

    const Presentation next = p.apply(change);
    const auto slide = next.slide("s1");
    EXPECT_EQ(slide->children(), (QStringList{"A", "B", "C", "D", "E", "k"}));
    ASSERT_EQ(slide->timeline()->effects.size(), 1u);
    EXPECT_EQ(slide->timeline()->effects[0].id, "e2");
    const auto k = next.require<ConnectorObject>("k");
    EXPECT_FALSE(k->start().has_value());
    ASSERT_TRUE(k->end().has_value());
    EXPECT_EQ(k->end()->objectId, "E");
    // Losing its glue must not move the connector: the frame stays as it was.
    EXPECT_EQ(k->base().frame, p.object("k")->base().frame);
}

TEST(ObjectOpsDelete, GroupAndChildCountOneRootInEitherOrder)
{
    const Presentation p = deck();
    const Change groupFirst = ObjectOps::delete_(p, {"g", "x"}, EditName::cut);
    // x lies inside g, so the two ids count as one deleted object.
    EXPECT_EQ(groupFirst.name(), (ChangeName{EditName::cut, 1}));
    EXPECT_EQ(opIds(groupFirst), (QStringList{"s1~", "k~", "g-", "x-", "y-"}));

    const Change childFirst = ObjectOps::delete_(p, {"x", "g"}, EditName::delete_);
    EXPECT_EQ(childFirst.name().count, 1);
    // The removals follow the order of the selection, and x is not removed a second time with its
    // group. Since g goes too, no edit of its child list is needed.
    EXPECT_EQ(opIds(childFirst), (QStringList{"s1~", "k~", "x-", "g-", "y-"}));
    // Here a child is removed before its group, an order that apply must accept.
    EXPECT_NO_THROW((void)p.apply(childFirst));
}

TEST(ObjectOpsDelete, DeletingAMemberEditsTheGroupAndKeepsOtherSlidesAlone)
{
    const Presentation p = deck();
    const Change change = ObjectOps::delete_(p, {"x", "F", "nothing", "s2"}, EditName::delete_);
    // Only x and F count; the unknown id and the slide s2 are passed over, as this edit deletes
    // objects only.
    EXPECT_EQ(change.name().count, 2);
    // g and s2 each lose a child. s1 is edited only because its effect e1 animates x, and k
    // because it is glued to x.
    EXPECT_EQ(opIds(change), (QStringList{"g~", "s2~", "s1~", "k~", "x-", "F-"}));
    const Presentation next = p.apply(change);
    EXPECT_EQ(next.require<GroupObject>("g")->children(), (QStringList{"y"}));
    EXPECT_TRUE(next.slide("s2")->children().isEmpty());
    // The effect was taken from s1, but its own children, g among them, stay as they were.
    EXPECT_EQ(next.slide("s1")->children(), p.slide("s1")->children());
}

TEST(ObjectOpsDelete, BothEndsOfAConnectorDetach)
{
    const Presentation p = deck();
    // k is glued from x to E, so a single edit of k has to clear both ends.
    const Change change = ObjectOps::delete_(p, {"E", "x"}, EditName::delete_);
    const auto k = p.apply(change).require<ConnectorObject>("k");
    EXPECT_FALSE(k->start().has_value());
    EXPECT_FALSE(k->end().has_value());
}

TEST(ObjectOpsDelete, NothingToDeleteGivesAnEmptyChange)
{
    const Presentation p = deck();
    // Neither id names an object that can be deleted, so the count is 0. Unlike setLocked,
    // deletion does not count ids it passes over.
    const Change change = ObjectOps::delete_(p, {"s1", "nothing"}, EditName::delete_);
    EXPECT_TRUE(change.isEmpty());
    EXPECT_EQ(change.name().count, 0);
}

} // namespace object_edits_test
