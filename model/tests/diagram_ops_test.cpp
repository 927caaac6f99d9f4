/*
 * Runs diagram edits end to end on small decks held in memory. A deck is assembled from the
 * objects that createDiagram returns; an edit then yields a status and perhaps a change, and
 * applying that change gives a second presentation to compare with the first. The starting deck is
 * left as it was, which is why old child ids can be checked against new ones. Ids come from seeded
 * sources, so building the same deck twice gives the same ids, and two tests depend on that.
 */
#include "model/edits/diagram_ops.h"

#include "model/entity/ids.h"
#include "model/entity/model_limits.h"
#include "model/objects/diagram_object.h"
#include "model/objects/preserved_object.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace diagram_ops_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;

namespace {

// Position first, then size. The size of 9000000 by 5000000 comes back as the child extent in the
// creation test, while the position does not.
const EmuFrame kFrame(1000000, 500000, 9000000, 5000000);

// Builds a flat list: each text becomes a top-level item with no children. Nested trees are
// written out in the tests that need them.
DiagramItems itemsOf(std::initializer_list<const char*> texts)
{
    DiagramItems items;
    for (const char* t : texts)
        items.push_back(DiagramItem{QString::fromUtf8(t), {}});
    return items;
}

struct Deck {
    // The child ids are noted at build time, so a test can still compare against them after an
    // edit has replaced the diagram.
    Presentation presentation;
    QStringList children; // the diagram's generated children
};

// Slide s1 holds the diagram "d" built from the items, and the extra objects.
Deck deckWith(const QString& kind, const DiagramItems& items, std::vector<EntityRef> extra = {},
              std::vector<Effect> effects = {})
{
    // The seed is fixed, so two calls with the same kind and items give the generated children the
    // same ids. Tests that need a child's id before they can build the final deck rely on this.
    auto ids = RandomIdSource::seeded(7);
    // This first presentation only gives createDiagram a deck with the slide in it. The one
    // returned is assembled afresh below, because the slide has to list the diagram and the extras
    // among its children.
    const Presentation empty = Presentation::fromEntities({root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}),
                                                           layout("l1", "m1"), slide("s1", "l1")});
    const auto objects = DiagramOps::createDiagram(empty, "d", "s1", kFrame, kind, items, *ids, "Diagrama");
    // The diagram comes first, followed by the extras whose parent is s1, in the order given.
    // Other extras, such as media, are stored without being listed. For the extras k, n and i1 the
    // list is d, k, n.
    QStringList slideChildren{"d"};
    for (const auto& e : extra)
        if (auto o = entityCast<SlideObject>(e); o && o->base().parentId == u"s1")
            slideChildren.push_back(o->id());
    std::vector<EntityRef> entities{root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1"),
                                    slide("s1", "l1", slideChildren, std::move(effects))};
    // The generated boxes and lines are stored here as well, but they hang from the diagram, so
    // the slide does not list them.
    entities.insert(entities.end(), objects.begin(), objects.end());
    entities.insert(entities.end(), extra.begin(), extra.end());
    // The diagram is the first object that createDiagram returns, so its child list is read from
    // there.
    return {Presentation::fromEntities(entities), entityCast<DiagramObject>(objects[0])->children()};
}

Ref<DiagramObject> diagramIn(const Presentation& p)
{
    return p.find<DiagramObject>("d");
}

} // namespace

TEST(DiagramOps, CreateDiagramPutsTheDiagramFirstAndItsChildrenInPartOrder)
{
    auto ids = RandomIdSource::seeded(1);
    const auto objects = DiagramOps::createDiagram(Presentation(), "d", "s1", kFrame, "process", itemsOf({"a", "b"}),
                                                   *ids, "Diagrama");
    ASSERT_EQ(objects.size(), 4u); // diagram, box, arrow, box
    const auto diagram = entityCast<DiagramObject>(objects[0]);
    ASSERT_TRUE(diagram);
    EXPECT_EQ(diagram->base().name, u"Diagrama");
    // The extent starts at zero and takes only the frame's size: the frame's offset of 1000000 by
    // 500000 does not appear in it.
    EXPECT_EQ(diagram->childExtent(), (EmuRect{0, 0, 9000000, 5000000}));
    EXPECT_EQ(diagram->options(), newDiagramOptions());
    // The diagram takes index 0, so object i is child i - 1. With two process items, children 0, 1
    // and 2 are box, arrow and box.
    for (size_t i = 1; i < objects.size(); ++i) {
        EXPECT_EQ(diagram->children()[qsizetype(i - 1)], objects[i]->id());
        EXPECT_EQ(objects[i]->base().parentId, u"d");
        EXPECT_NE(objects[i]->id(), u"d");
    }
}

TEST(DiagramOps, LimitsApplyAtEveryEntryPoint)
{
    // One character more than the maximum of 500, in a single item, so no other limit can be the
    // one reported.
    const DiagramItems tooLong{DiagramItem{QString(501, u'x'), {}}};
    auto ids = RandomIdSource::seeded(1);
    try {
        (void)DiagramOps::createDiagram(Presentation(), "d", "s1", kFrame, "list", tooLong, *ids, "");
        FAIL() << "no exception";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), u"diagramItemText");
        EXPECT_EQ(e.value(), 501);
        EXPECT_EQ(e.max(), 500);
    }
    // The deck is built from a valid item, so the exception caught below can only come from the
    // edit.
    const Deck deck = deckWith("list", itemsOf({"a"}));
    try {
        (void)DiagramOps::editDiagram(deck.presentation, "d", *ids, tooLong, "list", {});
        FAIL() << "no exception";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), u"diagramItemText");
        EXPECT_EQ(e.value(), 501);
    }
    // The preview turns the refusal into the unchanged document.
    EXPECT_TRUE(DiagramOps::preview(deck.presentation, "d", tooLong, "list", {}).sameAs(deck.presentation));
}

TEST(DiagramOps, EditingTextKeepsEveryChildId)
{
    const Deck deck = deckWith("process", itemsOf({"a", "b", "c"}));
    auto ids = RandomIdSource::seeded(3);
    // Kind and options equal those the diagram was created with, so the two changed texts are the
    // whole difference.
    const DiagramEdit edit = DiagramOps::editDiagram(deck.presentation, "d", *ids, itemsOf({"A", "b", "C"}), "process",
                                                     newDiagramOptions());
    // The change is dereferenced on the next line, so a wrong status has to end the test here.
    ASSERT_EQ(edit.status, DiagramEditStatus::changed);
    const Presentation after = deck.presentation.apply(*edit.change);
    EXPECT_EQ(diagramIn(after)->children(), deck.children);
    // Only the diagram and the two retitled boxes change; no object is created or removed.
    ASSERT_EQ(edit.change->ops().size(), 3u);
    // An op with both sides replaces an object. One without a before creates it, and one without
    // an after removes it.
    for (const auto& op : edit.change->ops()) {
        EXPECT_TRUE(op.before);
        EXPECT_TRUE(op.after);
    }
    EXPECT_EQ(after.object(deck.children[0])->text()->plainText(), u"A");
}

TEST(DiagramOps, AddingAProcessItemReusesOldIdsAndAddsABoxAndAnArrow)
{
    const Deck deck = deckWith("process", itemsOf({"a", "b"}));
    auto ids = RandomIdSource::seeded(3);
    const DiagramEdit edit = DiagramOps::editDiagram(deck.presentation, "d", *ids, itemsOf({"a", "b", "c"}),
                                                     "process", newDiagramOptions());
    ASSERT_TRUE(edit.change);
    const Presentation after = deck.presentation.apply(*edit.change);
    const QStringList children = diagramIn(after)->children();
    ASSERT_EQ(children.size(), 5);
    // The old box, arrow and box keep their ids and places. The new arrow and box follow them,
    // which makes five children.
    EXPECT_EQ(children.mid(0, 3), deck.children);
    // Counts the ops that have no before, that is, the objects the edit creates.
    int created = 0;
    for (const auto& op : edit.change->ops())
        created += op.before ? 0 : 1;
    EXPECT_EQ(created, 2);
}

TEST(DiagramOps, RefusalsAreToldApartFromNothingToDo)
{
    // An ordinary shape on the same slide: its id exists but does not name a diagram, unlike
    // "nope", which names nothing.
    const Ref<ShapeObject> plain = shape("x", "s1");
    const Deck deck = deckWith("list", itemsOf({"a", "b"}), {plain});
    auto ids = RandomIdSource::seeded(3);
    // Items, kind and options all match the stored diagram. That is a success with nothing to
    // record, so there is no change although the edit was not refused.
    const auto same = DiagramOps::editDiagram(deck.presentation, "d", *ids, itemsOf({"a", "b"}), "list",
                                              newDiagramOptions());
    EXPECT_EQ(same.status, DiagramEditStatus::unchanged);
    EXPECT_FALSE(same.refused());
    EXPECT_FALSE(same.change);
    const auto missing = DiagramOps::editDiagram(deck.presentation, "nope", *ids, itemsOf({"a"}), "list", {});
    EXPECT_EQ(missing.status, DiagramEditStatus::missing);
    EXPECT_TRUE(missing.refused());
    EXPECT_EQ(DiagramOps::editDiagram(deck.presentation, "x", *ids, itemsOf({"a"}), "list", {}).status,
              DiagramEditStatus::notADiagram);
    EXPECT_EQ(DiagramOps::editDiagram(deck.presentation, "d", *ids, itemsOf({"a"}), "venn", {}).status,
              DiagramEditStatus::unknownKind);
}

TEST(DiagramOps, ListToHierarchyReusesShapesAndMakesNoConnectorsToRemove)
{
    const Deck deck = deckWith("list", itemsOf({"a", "b", "c"}));
    auto ids = RandomIdSource::seeded(3);
    const auto edit = DiagramOps::editDiagram(deck.presentation, "d", *ids, itemsOf({"a", "b", "c"}), "hierarchy",
                                              newDiagramOptions());
    ASSERT_TRUE(edit.change);
    const Presentation after = deck.presentation.apply(*edit.change);
    // Three flat items have no parent among them, so the hierarchy draws no lines and its three
    // boxes take over the ids of the three list boxes.
    EXPECT_EQ(diagramIn(after)->children(), deck.children);
    for (const auto& op : edit.change->ops())
        EXPECT_TRUE(op.after);
}

TEST(DiagramOps, HierarchyToListDeletesConnectorsTheirEffectsAndGlue)
{
    const DiagramItems tree{DiagramItem{"a", {DiagramItem{"b", {}}, DiagramItem{"c", {}}}}};
    // Built once just to learn the id of a line, because the glued connector and the effect in the
    // real deck have to name it.
    const Deck built = deckWith("hierarchy", tree);
    // The first child of a hierarchy is a line; glue an outside connector to it and animate it.
    const QString line = built.children[0];
    ASSERT_TRUE(built.presentation.find<ConnectorObject>(line));
    const Deck deck = deckWith("hierarchy", tree, {connector("glued", "s1", line, std::nullopt)},
                               {effect("e1", line), effect("e2", "glued")});
    // deckWith draws the same ids again, so the children are the same.
    ASSERT_EQ(deck.children, built.children);
    auto ids = RandomIdSource::seeded(3);
    const auto edit = DiagramOps::editDiagram(deck.presentation, "d", *ids, itemsOf({"a", "b", "c"}), "list",
                                              newDiagramOptions());
    ASSERT_TRUE(edit.change);
    const Presentation after = deck.presentation.apply(*edit.change);
    for (const QString& child : deck.children) {
        // Only the old lines are checked for removal. The ids of the old boxes may live on in the
        // list.
        if (deck.presentation.find<ConnectorObject>(child)) {
            EXPECT_FALSE(after.contains(child));
        }
    }
    EXPECT_EQ(diagramIn(after)->children().size(), 3);
    const auto slide = after.slide("s1");
    // Effect e1 goes with the line it targeted. Effect e2 stays because its target, the outside
    // connector, is still on the slide.
    ASSERT_EQ(slide->timeline()->effects.size(), 1u);
    EXPECT_EQ(slide->timeline()->effects[0].id, u"e2");
    // The outside connector itself survives. It just loses the start that was attached to the
    // deleted line.
    EXPECT_FALSE(after.find<ConnectorObject>("glued")->start().has_value());
}

TEST(DiagramOps, PreviewIsRepeatableAndRecordsNothing)
{
    const Deck deck = deckWith("process", itemsOf({"a"}));
    // No id source is passed to a preview, yet both calls have to give the added objects the same
    // ids, or the child lists would differ.
    const auto first = DiagramOps::preview(deck.presentation, "d", itemsOf({"a", "b", "c"}), "process", {});
    const auto second = DiagramOps::preview(deck.presentation, "d", itemsOf({"a", "b", "c"}), "process", {});
    EXPECT_FALSE(first.sameAs(deck.presentation));
    EXPECT_EQ(diagramIn(first)->children(), diagramIn(second)->children());
    // Three boxes with an arrow between neighbours make five children.
    EXPECT_EQ(diagramIn(first)->children().size(), 5);
    EXPECT_TRUE(first == second);
}

TEST(DiagramOps, DiagramWithoutFrameIsLaidOutAtItsChildExtent)
{
    Deck deck = deckWith("list", itemsOf({"a"}));
    auto d = diagramIn(deck.presentation);
    // The stored diagram is rebuilt without a frame and swapped in through a change. Its new
    // extent of 400000 by 200000 is much smaller than the old frame, so the box size shows which
    // of the two the layout used.
    ObjectBase base = d->base();
    base.frame = std::nullopt; // allowed for an object linked to a placeholder
    base.placeholder = PlaceholderLink{PlaceholderRole::body, 0};
    auto frameless = makeRef<DiagramObject>("d", base, "list", d->items(), d->options(), d->children(),
                                            EmuRect{0, 0, 400000, 200000});
    const Presentation p = deck.presentation.apply(Change({{"d", d, frameless}}, ChangeName(EditName::editDiagram)));
    auto ids = RandomIdSource::seeded(3);
    const auto edit = DiagramOps::editDiagram(p, "d", *ids, itemsOf({"b"}), "list", {});
    ASSERT_TRUE(edit.change);
    const Presentation after = p.apply(*edit.change);
    const auto box = after.object(deck.children[0]);
    // A list with a single item fills the whole area, so the box has exactly the size of the
    // extent.
    EXPECT_EQ(box->base().frame->width(), 400000);
    EXPECT_EQ(box->base().frame->height(), 200000);
}

TEST(DiagramOps, ShapeAndConnectorConversions)
{
    // The numbers exercise rounding and clamping: x 10.4 becomes 10, height 100.5 becomes 101, and
    // the negative width becomes 0.
    DiagramBox box;
    box.preset = "roundRect";
    box.x = 10.4;
    box.width = -3;
    box.height = 100.5;
    box.title = "T";
    box.details = {"d"};
    box.color = "accent3";
    box.fontSize = 2050;
    const auto shape = DiagramOps::shapeFor(box, "o_1", "d");
    EXPECT_EQ(shape->base().frame->width(), 0);
    EXPECT_EQ(shape->base().frame->height(), 101);
    EXPECT_EQ(shape->base().frame->x(), 10);
    ASSERT_TRUE(shape->text());
    // The title and its one detail each get a paragraph, so index 1 below is the detail.
    ASSERT_EQ(shape->text()->paragraphs().size(), 2u);
    EXPECT_EQ(shape->text()->paragraphs()[1]->props->key, 2);
    EXPECT_EQ(*shape->text()->paragraphs()[1]->runs[0]->props->size, 1650); // 2050 × 0.8 = 1640 -> 1650
    EXPECT_EQ(shape->base().appearance->stroke->width, 12700);

    // The line runs leftwards from x 500 to x 100 at a constant y of 10. The frame therefore
    // starts at 100, is 400 wide and is flipped horizontally but not vertically.
    DiagramLine line{500, 10, 100, 10, "accent2", 19050, true};
    const auto c = DiagramOps::connectorFor(line, "o_2", "d");
    EXPECT_EQ(c->base().frame->x(), 100);
    EXPECT_EQ(c->base().frame->width(), 400);
    EXPECT_TRUE(c->base().frame->flipH());
    EXPECT_FALSE(c->base().frame->flipV());
    EXPECT_FALSE(c->start().has_value());
    ASSERT_TRUE(c->base().appearance->stroke->tailEnd.has_value());
    EXPECT_EQ(c->base().appearance->stroke->tailEnd->type, ArrowType::triangle);
    EXPECT_EQ(DiagramOps::themeColorOf("accent6")->role, ThemeColorRole::accent6);
    // An unknown colour name falls back to accent1, as an unknown colour setting does.
    EXPECT_EQ(DiagramOps::themeColorOf("purple")->role, ThemeColorRole::accent1);
}

TEST(DiagramOps, ObjectLimitCountsNewAndRemovedObjects)
{
    // The slide holds the diagram, its three children and the extra shapes; the edit
    // adds an item (two objects) and passes exactly while the total stays at 5000.
    for (int extraCount : {4994, 4995}) {
        std::vector<EntityRef> extra;
        for (int i = 0; i < extraCount; ++i)
            extra.push_back(shape(QStringLiteral("x%1").arg(i), "s1"));
        const Deck deck = deckWith("process", itemsOf({"a", "b"}), extra);
        auto ids = RandomIdSource::seeded(3);
        const auto edit = [&] {
            return DiagramOps::editDiagram(deck.presentation, "d", *ids, itemsOf({"a", "b", "c"}), "process", {});
        };
        // With 4994 extras the slide holds 4998 objects, and the edit's two bring it to exactly
        // 5000. One extra more gives 5001, which is refused.
        if (extraCount == 4994) {
            EXPECT_NO_THROW((void)edit());
        } else {
            try {
                (void)edit();
                FAIL() << "no exception";
            } catch (const ModelLimitException& e) {
                EXPECT_EQ(e.key(), u"objectsPerSlide");
                EXPECT_EQ(e.value(), 5001);
            }
        }
    }
    // Shrinking by the same amount on a full slide passes: removals count.
    std::vector<EntityRef> extra;
    // 4996 extras, the diagram and its three children fill the slide to 5000 before the edit.
    for (int i = 0; i < 4996; ++i)
        extra.push_back(shape(QStringLiteral("x%1").arg(i), "s1"));
    const Deck full = deckWith("process", itemsOf({"a", "b"}), extra);
    auto ids = RandomIdSource::seeded(3);
    const auto edit = DiagramOps::editDiagram(full.presentation, "d", *ids, itemsOf({"a"}), "process", {});
    ASSERT_TRUE(edit.change);
    // Going from two items to one removes a box and the arrow, so the presentation ends up two
    // entities smaller.
    EXPECT_EQ(full.presentation.apply(*edit.change).size() + 2, full.presentation.size());
}

TEST(DiagramOps, ConvertingADiagramRetargetsEffectsAndGlue)
{
    const Deck built = deckWith("list", itemsOf({"a", "b"}));
    const QString first = built.children[0];
    // The same items and seed give the child the same id as in the first build, so the glue and
    // the effect point at a real box.
    const Deck deck = deckWith("list", itemsOf({"a", "b"}), {connector("glued", "s1", first, std::nullopt)},
                               {effect("e1", first)});
    auto ids = RandomIdSource::seeded(9);
    EXPECT_TRUE(DiagramOps::isEditable(deck.presentation, "d"));
    EXPECT_FALSE(DiagramOps::isEditable(deck.presentation, "glued"));
    const auto change = DiagramOps::convertToShapes(deck.presentation, "d", *ids, "g_new");
    ASSERT_TRUE(change);
    const Presentation after = deck.presentation.apply(*change);
    const auto group = after.find<GroupObject>("g_new");
    ASSERT_TRUE(group);
    EXPECT_FALSE(after.contains("d"));
    // The group takes the diagram's place in the slide's child list, so the stacking order is
    // kept.
    EXPECT_EQ(after.slide("s1")->children().front(), u"g_new");
    ASSERT_EQ(group->children().size(), 2);
    // The group's children are copies under new ids in the old order, so index 0 stands for the
    // first box. The old id is gone, and both the effect and the glue have to follow to the copy.
    const QString copyOfFirst = group->children()[0];
    EXPECT_FALSE(after.contains(first));
    EXPECT_EQ(after.slide("s1")->timeline()->effects[0].target.objectId, copyOfFirst);
    EXPECT_EQ(after.find<ConnectorObject>("glued")->start()->objectId, copyOfFirst);
    EXPECT_FALSE(DiagramOps::convertToShapes(deck.presentation, "glued", *ids, "x"));
}

TEST(DiagramOps, KeptObjectWithAFallbackBecomesItsPicture)
{
    ObjectBase base = baseIn("s1", EmuFrame(10, 20, 300, 400));
    base.extras = Extras{};
    // This object carries the fallback media id i1, and the next one has none. That is the only
    // reason one can be converted and the other cannot.
    const auto kept = makeRef<PreservedObject>("k", base, "graphicFrame", QStringLiteral("i1"));
    const auto bare = makeRef<PreservedObject>("n", baseIn("s1"), "graphicFrame");
    const Deck deck = deckWith("list", itemsOf({"a"}), {kept, bare, media("i1")}, {effect("e1", "k")});
    EXPECT_TRUE(DiagramOps::isEditable(deck.presentation, "k"));
    EXPECT_FALSE(DiagramOps::isEditable(deck.presentation, "n"));
    auto ids = RandomIdSource::seeded(4);
    // The requested id is taken: another one is drawn.
    const auto change = DiagramOps::convertToShapes(deck.presentation, "k", *ids, "d");
    ASSERT_TRUE(change);
    EXPECT_EQ(change->name().name, EditName::convertToShapes);
    const Presentation after = deck.presentation.apply(*change);
    EXPECT_FALSE(after.contains("k"));
    // The slide listed d, k, n. The picture replaces k where it stood, so its newly drawn id is at
    // index 1.
    const QString newId = after.slide("s1")->children()[1];
    const auto picture = after.find<ImageObject>(newId);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->mediaId(), u"i1");
    EXPECT_EQ(*picture->base().frame, EmuFrame(10, 20, 300, 400));
    EXPECT_EQ(after.slide("s1")->timeline()->effects[0].target.objectId, newId);
    EXPECT_FALSE(DiagramOps::convertToShapes(deck.presentation, "n", *ids, "x"));
}

} // namespace diagram_ops_test
