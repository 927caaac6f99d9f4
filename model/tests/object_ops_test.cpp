/*
 * Checks the edits that copy, remove, group and ungroup objects and that rename media references,
 * mostly on one small deck that the helpers assemble from entities. Grouping and ungrouping give
 * an optional change together with the ids concerned. The tests look at its effect by applying it
 * to the presentation, which yields a new one to compare with the old. New ids come from a seeded
 * source that the caller passes in, and expectations go through the returned ids rather than
 * literal ones.
 */
#include "model/edits/object_edits.h"
#include "model/edits/object_ops.h"
#include "model/objects/object_media.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"

#include "model/entity/ids.h"
#include "model/geometry/object_frame.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace object_ops_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;

namespace {

// This sets the link from child to parent only. The list of children is given separately where the
// parent is built, and the two have to agree.
Ref<ShapeObject> shapeAt(const QString& id, const QString& parent, EmuFrame frame)
{
    return shapeWith(id, baseIn(parent, frame));
}

// s1 holds a, b, group g (holding ga, gb) and connector c glued from a to ga.
std::vector<EntityRef> deckEntities(EmuFrame groupFrame = EmuFrame(0, 0, 914400, 914400),
                                    EmuRect extent = EmuRect{0, 0, 914400, 914400}, std::vector<Effect> effects = {})
{
    // The frame says where the group lies in its parent, and the extent is the coordinate box its
    // children are placed in. Their ratio is the scale of the children, which is 1 with the
    // default arguments.
    ObjectBase groupBase = baseIn("s1", groupFrame);
    auto g = makeRef<GroupObject>("g", groupBase, QStringList{"ga", "gb"}, extent);
    auto c = makeRef<ConnectorObject>("c", baseIn("s1"), ConnectorKind::straight, std::vector<int64_t>{},
                                      ConnectorEnd{"a", 1}, ConnectorEnd{"ga", 2});
    // Some tests replace entities by position: index 5 is a, and the last one is the connector c.
    // Adding or reordering entries here would make them replace the wrong object.
    return {root({"s1"}, {"m1"}),
            theme("t1"),
            master("m1", "t1", {"l1"}),
            layout("l1", "m1"),
            slide("s1", "l1", {"a", "b", "g", "c"}, std::move(effects)),
            shapeAt("a", "s1", EmuFrame(100, 100, 1000, 1000)),
            shapeAt("b", "s1", EmuFrame(5000, 200, 1000, 500)),
            g,
            shapeAt("ga", "g", EmuFrame(0, 0, 457200, 457200)),
            shapeAt("gb", "g", EmuFrame(457200, 457200, 457200, 457200)),
            c};
}

Presentation deck()
{
    return Presentation::fromEntities(deckEntities());
}

// The slide-space corners of an object's frame, through its groups.
std::array<Vec2, 4> cornersOnSlide(const Presentation& p, const QString& id)
{
    auto object = p.object(id);
    auto corners = object->base().frameOrZero().toFrame().corners();
    // Climbs from the innermost group outwards, since each childTransform leads only one level up.
    // The loop ends at the slide, which is not a SlideObject, so the cast gives null.
    for (auto parent = entityCast<SlideObject>(p[object->base().parentId]); parent;
         parent = entityCast<SlideObject>(p[parent->base().parentId])) {
        const Affine t = parent->childTransform();
        for (auto& c : corners)
            c = t.apply(c);
    }
    return corners;
}

} // namespace

TEST(ObjectOps, ConnectorCopiedAloneLosesBothEnds)
{
    const Presentation p = deck();
    auto ids = RandomIdSource::seeded(5);
    const ObjectCopy copy = ObjectOps::copy(p, {"c"}, "s1", *ids);
    // Stops the test before objects[0] is read from a list of another size.
    ASSERT_EQ(copy.objects.size(), 1u);
    const auto c = entityCast<ConnectorObject>(copy.objects[0]);
    ASSERT_TRUE(c);
    EXPECT_NE(c->id(), u"c");
    EXPECT_FALSE(c->start().has_value());
    EXPECT_FALSE(c->end().has_value());
    // Copied together with one glued object, that end follows the copy at the same site.
    const ObjectCopy withA = ObjectOps::copy(p, {"c", "a"}, "s1", *ids);
    // The copies come in the order asked for, so the connector is first even though the shape it
    // is glued to comes after it. The glue must therefore be resolved through the finished id map.
    const auto c2 = entityCast<ConnectorObject>(withA.objects[0]);
    ASSERT_TRUE(c2->start().has_value());
    EXPECT_EQ(*c2->start(), (ConnectorEnd{withA.idMap.value("a"), 1}));
    // This end was glued to ga, which is not part of the copy. Keeping it would tie the new
    // connector to the original object.
    EXPECT_FALSE(c2->end().has_value());
}

TEST(ObjectOps, CopyingAGroupCopiesItsChildrenOnce)
{
    const Presentation p = deck();
    auto ids = RandomIdSource::seeded(5);
    // ga is asked for by itself and also comes with g, which is listed twice. Three copies result,
    // g, ga and gb, and ga stays inside the copied group instead of becoming a second object on
    // the target.
    const ObjectCopy copy = ObjectOps::copy(p, {"ga", "g", "g"}, "s9", *ids);
    ASSERT_EQ(copy.objects.size(), 3u);
    EXPECT_EQ(copy.idMap.size(), 3);
    const auto group = entityCast<GroupObject>(copy.objects[0]);
    ASSERT_TRUE(group);
    // The deck has no s9: copying only writes the given parent id into the outermost copies, and
    // nested ones point to their copied group instead.
    EXPECT_EQ(group->base().parentId, u"s9");
    EXPECT_EQ(group->children(), (QStringList{copy.idMap.value("ga"), copy.idMap.value("gb")}));
    EXPECT_EQ(copy.objects[1]->base().parentId, group->id());
    EXPECT_EQ(copy.objects[1]->id(), copy.idMap.value("ga"));
    for (const auto& o : copy.objects)
        EXPECT_FALSE(p.contains(o->id()));
}

TEST(ObjectOps, MatchKeysAreKeptOnlyWhenAsked)
{
    const Presentation p = deck();
    auto ids = RandomIdSource::seeded(5);
    // When asked for, the match key of the copy is the id of its source, here a.
    EXPECT_EQ(ObjectOps::copy(p, {"a"}, "s1", *ids, true).objects[0]->base().matchKey, std::optional<QString>("a"));
    EXPECT_FALSE(ObjectOps::copy(p, {"a"}, "s1", *ids, false).objects[0]->base().matchKey.has_value());
}

TEST(ObjectOps, RemovalCollectionVisitsNestedObjectsOnce)
{
    const Presentation p = deck();
    QSet<QString> removed;
    QStringList order;
    // The set carries over between calls, so ga, already reached through g, is not added to the
    // order again. Passing a slide id adds nothing.
    ObjectOps::collectForRemoval(p, "g", removed, &order);
    ObjectOps::collectForRemoval(p, "ga", removed, &order);
    ObjectOps::collectForRemoval(p, "s1", removed, &order); // not an object
    EXPECT_EQ(order, (QStringList{"g", "ga", "gb"}));
    EXPECT_TRUE(ObjectOps::parentRemoved(p, "ga", removed));
    // g was removed for its own sake, because its parent s1 is not in the set, while ga goes along
    // with its parent.
    EXPECT_FALSE(ObjectOps::parentRemoved(p, "g", removed));
}

TEST(ObjectEdits, GroupingNeedsTwoObjectsOfOneParent)
{
    const Presentation p = deck();
    auto ids = RandomIdSource::seeded(5);
    // Repeating an id does not make a second member, and a and ga lie in different parents, s1 and
    // g. Each case gives an empty result rather than a change.
    EXPECT_FALSE(ObjectEdits::group(p, {"a"}, *ids));
    EXPECT_FALSE(ObjectEdits::group(p, {"a", "a"}, *ids));
    EXPECT_FALSE(ObjectEdits::group(p, {"a", "ga"}, *ids));
}

TEST(ObjectEdits, GroupTakesTheTopmostMembersPlaceAndTheUnionFrame)
{
    const Presentation p = deck();
    auto ids = RandomIdSource::seeded(5);
    // The ids are given as b, a, yet the members end up as a, b: they keep their stacking order
    // from the slide, whatever the order of selection.
    const auto grouped = ObjectEdits::group(p, {"b", "a"}, *ids);
    ASSERT_TRUE(grouped);
    const auto& [change, groupId] = *grouped;
    EXPECT_EQ(change.name().count, 2);
    const Presentation after = p.apply(change);
    EXPECT_EQ(after.slide("s1")->children(), (QStringList{groupId, "g", "c"}));
    const auto group = after.find<GroupObject>(groupId);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->children(), (QStringList{"a", "b"}));
    // a spans 100 to 1100 in both axes, and b spans 5000 to 6000 by 200 to 700. The union is
    // therefore 5900 wide and 1000 high. The extent equals the frame, so the scale is 1 and the
    // members can keep their own frames.
    EXPECT_EQ(*group->base().frame, EmuFrame(100, 100, 5900, 1000));
    EXPECT_EQ(group->childExtent(), (EmuRect{100, 100, 5900, 1000}));
    EXPECT_EQ(after.object("a")->base().parentId, groupId);
}

TEST(ObjectEdits, GroupFrameIsRoundedOutward)
{
    std::vector<EntityRef> entities = deckEntities();
    // A rotated square has fractional bounds.
    entities[5] = shapeWith("a", baseIn("s1", EmuFrame(100, 100, 1000, 1000, 45)));
    const Presentation p = Presentation::fromEntities(entities);
    auto ids = RandomIdSource::seeded(5);
    const auto grouped = ObjectEdits::group(p, {"a", "b"}, *ids);
    ASSERT_TRUE(grouped);
    const Presentation after = p.apply(grouped->first);
    // The square's centre is (600, 600) and half its diagonal is about 707.1, so the bounds run
    // from about -107.1 to 1307.1. Rounding outward gives -108 and 1308. Rounding to nearest would
    // cut off the tips. The right edge comes from b and is not compared here.
    const Box bounds = EmuFrame(100, 100, 1000, 1000, 45).toFrame().bounds();
    const EmuFrame frame = *after.object(grouped->second)->base().frame;
    EXPECT_EQ(frame.x(), int64_t(std::floor(bounds.x)));
    EXPECT_EQ(frame.y(), int64_t(std::floor(bounds.y)));
    EXPECT_EQ(frame.y() + frame.height(), int64_t(std::ceil(bounds.y + bounds.height)));
}

TEST(ObjectEdits, UngroupingARotatedFlippedGroupKeepsChildrenWhereTheyWereDrawn)
{
    // The frame is twice as wide as the extent, so children are stretched by 2 in x and 1 in y,
    // then mirrored and turned by 30. Ungrouping has to fold all of this into each child's own
    // frame.
    const EmuFrame frame(2000000, 1000000, 1828800, 914400, 30, true, false);
    const Presentation p = Presentation::fromEntities(deckEntities(frame, EmuRect{0, 0, 914400, 914400}));
    const auto before = cornersOnSlide(p, "gb");
    const auto ungrouped = ObjectEdits::ungroup(p, {"g"});
    ASSERT_TRUE(ungrouped);
    EXPECT_EQ(ungrouped->second, (QStringList{"ga", "gb"}));
    const Presentation after = p.apply(ungrouped->first);
    EXPECT_FALSE(after.contains("g"));
    // The children take the group's place between b and c, which preserves what is drawn above and
    // below them.
    EXPECT_EQ(after.slide("s1")->children(), (QStringList{"a", "b", "ga", "gb", "c"}));
    EXPECT_EQ(after.object("gb")->base().parentId, u"s1");
    const auto now = cornersOnSlide(after, "gb");
    for (size_t i = 0; i < 4; ++i) {
        // Frames hold whole EMU, so rounding position and size may shift a corner slightly. The
        // tolerance allows 2 EMU.
        EXPECT_NEAR(now[i].x, before[i].x, 2.0) << i;
        EXPECT_NEAR(now[i].y, before[i].y, 2.0) << i;
    }
}

// A width ratio of 914400 / 0 is not usable, so that axis falls back to a factor of 1. gb keeps
// its width of 457200 and is only moved by the group's left edge of 1000.
TEST(ObjectEdits, UngroupingWithAZeroWidthExtentScalesByOne)
{
    const Presentation p = Presentation::fromEntities(
        deckEntities(EmuFrame(1000, 2000, 914400, 914400), EmuRect{0, 0, 0, 914400}));
    const auto ungrouped = ObjectEdits::ungroup(p, {"g"});
    ASSERT_TRUE(ungrouped);
    const Presentation after = p.apply(ungrouped->first);
    EXPECT_EQ(after.object("gb")->base().frame->width(), 457200);
    EXPECT_EQ(after.object("gb")->base().frame->x(), 1000 + 457200);
}

TEST(ObjectEdits, UngroupingDropsEffectsOnTheGroupAndDetachesItsGlue)
{
    std::vector<EntityRef> entities = deckEntities(EmuFrame(0, 0, 914400, 914400), EmuRect{0, 0, 914400, 914400},
                                                   {effect("e1", "g"), effect("e2", "a")});
    // Replaces the connector, which is the last entity, by one whose start is glued to the group
    // itself.
    entities.back() = makeRef<ConnectorObject>("c", baseIn("s1"), ConnectorKind::straight, std::vector<int64_t>{},
                                               ConnectorEnd{"g", 1}, ConnectorEnd{"a", 2});
    const Presentation p = Presentation::fromEntities(entities);
    const auto ungrouped = ObjectEdits::ungroup(p, {"g", "a"});
    ASSERT_TRUE(ungrouped);
    // a is not a group and is passed over, so the change counts one object.
    EXPECT_EQ(ungrouped->first.name().count, 1);
    const Presentation after = p.apply(ungrouped->first);
    const auto& effects = after.slide("s1")->timeline()->effects;
    // Only the effect aimed at the group disappears, since its target no longer exists. The one on
    // a stays, as does the connector's end on a.
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].id, u"e2");
    const auto c = after.find<ConnectorObject>("c");
    EXPECT_FALSE(c->start().has_value());
    EXPECT_EQ(c->end(), (ConnectorEnd{"a", 2}));
    // With no group among the ids there is nothing to do, and the result is empty rather than an
    // empty change.
    EXPECT_FALSE(ObjectEdits::ungroup(p, {"a", "b"}));
}

TEST(SlideObjectMedia, RemapsEveryReferencedMediaIdAndKeepsUntouchedObjects)
{
    const auto rename = [](const QString& id) { return id == u"i1" ? QStringLiteral("i9") : id; };
    const Ref<SlideObject> pic = picture("p", "s1", "i1");
    const auto remapped = SlideObjectMedia::remapMedia(pic, rename);
    EXPECT_EQ(entityCast<ImageObject>(remapped)->mediaId(), u"i9");
    EXPECT_EQ(SlideObjectMedia::packageMediaIds(*remapped), QStringList{"i9"});
    const Ref<SlideObject> other = picture("q", "s1", "i2");
    // Comparing pointers shows that an object whose media ids do not change is handed back itself,
    // not as an equal copy.
    EXPECT_EQ(SlideObjectMedia::remapMedia(other, rename).get(), other.get());

    // A picture fill in the appearance follows as well.
    ObjectBase filled = baseIn("s1");
    AppearanceProps look;
    look.fill = PictureFill::make("i1");
    filled.appearance = makeRef<AppearanceProps>(look);
    // The picture is referenced only through the fill here, so the renaming has to look into the
    // appearance and not just at image objects.
    const Ref<SlideObject> shapeWithPicture = shapeWith("sp", filled);
    const auto shapeAfter = SlideObjectMedia::remapMedia(shapeWithPicture, rename);
    EXPECT_EQ(SlideObjectMedia::packageMediaIds(*shapeAfter), QStringList{"i9"});

    // A table without picture fills comes back as the very object.
    std::vector<std::vector<Ref<TableCellData>>> cells(1);
    cells[0].push_back(makeRef<TableCellData>(TableCellData{.body = TextBody::plain("x")}));
    const Ref<SlideObject> table = makeRef<TableObject>(
        "t", baseIn("s1"), makeRef<TableModel>(std::vector<int64_t>{100}, std::vector<int64_t>{50}, cells));
    // A table's cells can refer to pictures as well, and looking through them must not rebuild the
    // table when nothing in it was renamed.
    EXPECT_EQ(SlideObjectMedia::remapMedia(table, rename).get(), table.get());
}

} // namespace object_ops_test
