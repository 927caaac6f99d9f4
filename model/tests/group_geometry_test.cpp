/*
 * Checks how nested groups map child coordinates to the slide, and how a group's frame and child
 * extent are refitted after a child changes. Each test builds a small presentation through the
 * helpers below, which wrap the given objects in one root, theme, master, layout and slide, and
 * then asks about ids in it. A refit returns a map from group id to replacement group. A test that
 * needs the next state therefore builds a new presentation around the returned group.
 */
#include "model/edits/group_geometry.h"

#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace group_geometry_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;

namespace {

Ref<GroupObject> groupAt(const QString& id, const QString& parentId, const QStringList& children, EmuFrame frame,
                         EmuRect extent)
{
    return makeRef<GroupObject>(id, baseIn(parentId, frame), children, extent);
}

// An empty frame gives a shape without a place of its own, which the refit has to pass over.
Ref<ShapeObject> shapeAt(const QString& id, const QString& parentId, std::optional<EmuFrame> frame)
{
    return shapeWith(id, baseIn(parentId, frame));
}

// The slide is always s1, so top holds the ids that lie directly on it, while members of a group
// are named in that group's child list. objects is taken by value and grows here without touching
// the caller's vector.
std::vector<EntityRef> frame(std::vector<EntityRef> objects, const QStringList& top)
{
    objects.insert(objects.end(), {root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}),
                                   layout("l1", "m1"), slide("s1", "l1", top)});
    return objects;
}

// g maps its extent (0, 0, 1000 × 1000) onto (0, 0, 2000 × 2000) and holds a and b.
Presentation deckWithB(EmuFrame b)
{
    return unchecked(frame({groupAt("g", "s1", {"a", "b"}, EmuFrame(0, 0, 2000, 2000), EmuRect{0, 0, 1000, 1000}),
                            shapeAt("a", "g", EmuFrame(0, 0, 500, 500)), shapeAt("b", "g", b)},
                           {"g"}));
}

} // namespace

TEST(GroupGeometry, TransformChainsEnclosingGroupsInnermostFirst)
{
    const Presentation p = unchecked(frame(
        {groupAt("outer", "s1", {"inner"}, EmuFrame(1000, 2000, 2000, 2000), EmuRect{0, 0, 1000, 1000}),
         groupAt("inner", "outer", {"leaf"}, EmuFrame(100, 100, 100, 100), EmuRect{0, 0, 1000, 1000}),
         shapeAt("leaf", "inner", EmuFrame(0, 0, 10, 10)), shapeAt("top", "s1", EmuFrame(5, 5, 5, 5))},
        {"outer", "top"}));
    // A transform covers the enclosing groups only. top lies directly on the slide, so its own
    // frame at (5, 5) plays no part.
    EXPECT_EQ(groupTransformOf(p, "top"), Affine::identity);
    // inner maps 1000 -> 100 from (100, 100); outer doubles from (1000, 2000).
    const Vec2 point = groupTransformOf(p, "leaf").apply({1000, 0});
    EXPECT_DOUBLE_EQ(point.x, 1000 + 2 * (100 + 100));
    EXPECT_DOUBLE_EQ(point.y, 2000 + 2 * 100);
    // For a group the result leaves out the group's own mapping: only outer applies, so 10 becomes
    // 1000 + 2 * 10.
    const Vec2 inOuter = groupTransformOf(p, "inner").apply({10, 10});
    EXPECT_DOUBLE_EQ(inOuter.x, 1020);
    EXPECT_DOUBLE_EQ(inOuter.y, 2020);
}

TEST(GroupGeometry, ZeroWidthExtentMapsWithScaleOne)
{
    const Presentation p = unchecked(
        frame({groupAt("g", "s1", {"a"}, EmuFrame(100, 0, 500, 500), EmuRect{10, 0, 0, 1000}),
               shapeAt("a", "g", EmuFrame(0, 0, 0, 10))},
              {"g"}));
    // The width 0 cannot be divided by, so x is only shifted: 30 - 10 + 100 = 120. The height
    // still scales by 500 / 1000.
    const Vec2 point = groupTransformOf(p, "a").apply({30, 1000});
    EXPECT_DOUBLE_EQ(point.x, 100 + 20);
    EXPECT_DOUBLE_EQ(point.y, 500);
}

TEST(GroupGeometry, RefitGrowsAndShrinksWithoutMovingTheOthers)
{
    const Presentation before = deckWithB(EmuFrame(500, 500, 500, 500));
    const Presentation moved = deckWithB(EmuFrame(500, 500, 1000, 500));
    const auto grown = GroupObject::refitAncestors(moved, "g");
    ASSERT_EQ(grown.size(), 1);
    const auto g = grown.value("g");
    // b now ends at x = 500 + 1000, so the children span 1500 x 1000. The frame grows by the old
    // scale of 2, to 3000 x 2000, which is what keeps a in place.
    EXPECT_EQ(g->childExtent(), (EmuRect{0, 0, 1500, 1000}));
    EXPECT_EQ(g->base().frame, EmuFrame(0, 0, 3000, 2000));
    // a stays where it was drawn.
    const Vec2 corner = before.require<GroupObject>("g")->childTransform().apply({500, 500});
    const Vec2 after = g->childTransform().apply({500, 500});
    EXPECT_DOUBLE_EQ(corner.x, after.x);
    EXPECT_DOUBLE_EQ(corner.y, after.y);

    // Moving b back shrinks both again.
    const Presentation back = unchecked(frame({g, shapeAt("a", "g", EmuFrame(0, 0, 500, 500)),
                                               shapeAt("b", "g", EmuFrame(500, 500, 500, 500))},
                                              {"g"}));
    const auto shrunk = refitGroupAncestors(back, "g").value("g");
    EXPECT_EQ(shrunk->childExtent(), (EmuRect{0, 0, 1000, 1000}));
    EXPECT_EQ(shrunk->base().frame, EmuFrame(0, 0, 2000, 2000));

    // A group that already fits comes back as it is.
    const auto same = refitGroupAncestors(before, "g");
    // The unchanged group is still an entry in the map, not left out of it.
    EXPECT_EQ(same.value("g"), before.require<GroupObject>("g"));
}

TEST(GroupGeometry, RefitKeepsRotationAndStopsWithoutFramedChildren)
{
    const Presentation p = unchecked(frame(
        {groupAt("g", "s1", {"a"}, EmuFrame(0, 0, 1000, 1000, 90, true), EmuRect{0, 0, 1000, 1000}),
         shapeAt("a", "g", EmuFrame(0, 0, 500, 1000)),
         groupAt("h", "s1", {"b"}, EmuFrame(0, 0, 1000, 1000), EmuRect{0, 0, 1000, 1000}),
         shapeAt("b", "h", std::nullopt)},
        {"g", "h"}));
    const auto g = refitGroupAncestors(p, "g").value("g");
    ASSERT_TRUE(g);
    // a fills only the left half of g, so the extent shrinks to 500 and, at scale 1, the frame's
    // width with it. Rotation and flip have to be carried over to the new frame.
    EXPECT_EQ(g->childExtent(), (EmuRect{0, 0, 500, 1000}));
    EXPECT_EQ(g->base().frame->rotation(), 90);
    EXPECT_TRUE(g->base().frame->flipH());
    EXPECT_EQ(g->base().frame->width(), 500);
    // The only child of h has no frame, so there is nothing to fit h to. In the next check the id
    // names a shape and not a group, which also gives an empty map.
    EXPECT_TRUE(refitGroupAncestors(p, "h").isEmpty());
    EXPECT_TRUE(refitGroupAncestors(p, "a").isEmpty());
}

TEST(GroupGeometry, RefitClimbsAtMost34Groups)
{
    std::vector<EntityRef> objects;
    // Builds a chain in which g0 lies on the slide, each group holds the next one and g39 holds
    // the leaf.
    for (int i = 0; i < 40; ++i) {
        const QString id = QStringLiteral("g") + QString::number(i);
        const QString parent = i == 0 ? QStringLiteral("s1") : QStringLiteral("g") + QString::number(i - 1);
        const QString child = i == 39 ? QStringLiteral("leaf") : QStringLiteral("g") + QString::number(i + 1);
        objects.push_back(groupAt(id, parent, {child}, EmuFrame(0, 0, 1000, 1000), EmuRect{0, 0, 1000, 1000}));
    }
    // The leaf is twice as wide as the extent of g39, so each refitted group outgrows its parent
    // and the climb has a reason to go on.
    objects.push_back(shapeAt("leaf", "g39", EmuFrame(0, 0, 2000, 1000)));
    const auto refitted = refitGroupAncestors(unchecked(frame(objects, {"g0"})), "g39");
    // Starting at g39 and counting it, 34 groups reach down to g6, so g5 is the first one left
    // alone.
    EXPECT_EQ(refitted.size(), 34);
    EXPECT_TRUE(refitted.contains("g6"));
    EXPECT_FALSE(refitted.contains("g5"));
}

} // namespace group_geometry_test
