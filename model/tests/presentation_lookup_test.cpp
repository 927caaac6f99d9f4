/*
 * Checks how entities of a presentation are found by id, by kind and through the tree of slides,
 * layouts and groups, and how edits to that tree move slide versions. Downward lookups follow
 * child lists, while ownerOf and groupChainOf climb parent ids, and these climbs stop after a
 * fixed number of steps so that cyclic or very deep stores still end. Most tests share one small
 * deck; deliberately broken stores are built through unchecked instead. The last test applies
 * changes to a document state and watches versions and undo entries.
 */
#include "model/document/presentation.h"

#include "model/document/change.h"
#include "model/document/document_state.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace presentation_lookup_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;

namespace {

using Entities = std::vector<EntityRef>;

// s1 holds a, a placeholder-linked title ph and group g (holding ga and group gg,
// which holds ggx); s2 holds c. Masters m1 (layouts l1, l2) and m2 (l3).
Entities deckEntities()
{
    ObjectBase title = baseIn("s1");
    title.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
    ObjectBase layoutTitle = baseIn("l1");
    layoutTitle.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
    return {root({"s1", "s2"}, {"m1", "m2"}),
            theme("t1"),
            theme("t2"),
            master("m1", "t1", {"l1", "l2"}),
            master("m2", "t2", {"l3"}),
            layout("l1", "m1", {"lt"}),
            layout("l2", "m1"),
            layout("l3", "m2"),
            shapeWith("lt", layoutTitle),
            slide("s1", "l1", {"a", "ph", "g"}),
            slide("s2", "l3", {"c"}),
            shape("a", "s1"),
            shapeWith("ph", title),
            group("g", "s1", {"ga", "gg"}),
            shape("ga", "g"),
            group("gg", "g", {"ggx"}),
            shape("ggx", "gg"),
            shape("c", "s2"),
            media("im1")};
}

Presentation deck()
{
    return Presentation::fromEntities(deckEntities());
}

// groups g1..gN nested on s1 (g1 outermost) with x inside the innermost; not checked.
Presentation nested(int depth)
{
    Entities entities = deckEntities();
    // Slide s1 is replaced by one that also lists g1, so the chain can be reached from above as
    // well as from below.
    for (EntityRef& e : entities)
        if (e->id() == QStringLiteral("s1"))
            e = slide("s1", "l1", {"a", "ph", "g", "g1"});
    // For depth 2 this gives g1 with parent s1 and child g2, then g2 with parent g1 and child x.
    // The shape x is added after the loop with g2 as its parent.
    for (int i = 1; i <= depth; ++i) {
        const QString parent = i == 1 ? QStringLiteral("s1") : QStringLiteral("g") + intText(i - 1);
        const QString child = i == depth ? QStringLiteral("x") : QStringLiteral("g") + intText(i + 1);
        entities.push_back(group(QStringLiteral("g") + intText(i), parent, {child}));
    }
    entities.push_back(shape("x", QStringLiteral("g") + intText(depth)));
    return unchecked(entities);
}

// Returns the message of a std::logic_error, or "no error" when the call returns normally.
// Exceptions of other types pass through and fail the test.
template <class F>
std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "no error";
}

template <class T>
QStringList idsOf(const std::vector<Ref<T>>& entities)
{
    QStringList ids;
    for (const auto& e : entities)
        ids.push_back(e->id());
    return ids;
}

} // namespace

TEST(PresentationLookups, TypedAccessorsRequireTheirKind)
{
    const Presentation p = deck();
    EXPECT_EQ(p.slide("s1")->id(), QStringLiteral("s1"));
    EXPECT_EQ(p.master("m2")->themeId(), QStringLiteral("t2"));
    EXPECT_EQ(p.layout("l2")->masterId(), QStringLiteral("m1"));
    EXPECT_EQ(p.object("g")->id(), QStringLiteral("g"));
    EXPECT_EQ(p.theme("t1")->id(), QStringLiteral("t1"));
    // Comparing raw pointers shows that the accessor hands out the stored entity itself and not an
    // equal copy.
    EXPECT_EQ(p.themeOf(*p.master("m2")).get(), p["t2"].get());
    EXPECT_EQ(p.mediaItem("im1").get(), p["im1"].get());
    EXPECT_EQ(p.require<GroupObject>("g").get(), p["g"].get());

    // The message separates the two failures: an id that is absent, and an id that exists but
    // names another kind of entity.
    EXPECT_EQ(errorOf([&] { (void)p.slide("zz"); }), "não há entidade com o identificador zz");
    EXPECT_EQ(errorOf([&] { (void)p.master("s1"); }), "a entidade s1 não é um Master");
    EXPECT_EQ(errorOf([&] { (void)p.object("s1"); }), "a entidade s1 não é um SlideObject");
    EXPECT_EQ(errorOf([&] { (void)p.theme("m1"); }), "a entidade m1 não é um DeckTheme");
    EXPECT_EQ(errorOf([&] { (void)p.mediaItem("a"); }), "a entidade a não é um MediaItem");
    EXPECT_EQ(errorOf([&] { (void)p.layout("a"); }), "a entidade a não é um Layout");
    EXPECT_EQ(errorOf([&] { (void)p.slide("a"); }), "a entidade a não é um Slide");
    EXPECT_EQ(errorOf([&] { (void)p.require<GroupObject>("a"); }), "a entidade a não é um GroupObject");
    // find never throws.
    EXPECT_EQ(p.find<Master>("s1"), nullptr);
    EXPECT_EQ(p.find<Slide>("zz"), nullptr);
    EXPECT_NE(p.find<SlideObject>("ggx"), nullptr);
}

TEST(PresentationLookups, OrderedListsFollowTheRootMastersAndContainers)
{
    const Presentation p = deck();
    EXPECT_EQ(idsOf(p.slides()), (QStringList{"s1", "s2"}));
    EXPECT_EQ(idsOf(p.masters()), (QStringList{"m1", "m2"}));
    EXPECT_EQ(idsOf(p.layoutsOf(*p.master("m1"))), (QStringList{"l1", "l2"}));
    EXPECT_EQ(idsOf(p.objectsOf(*p.slide("s1"))), (QStringList{"a", "ph", "g"}));
    EXPECT_EQ(idsOf(p.objectsOf(*p["g"])), (QStringList{"ga", "gg"}));
    // A plain shape has no children, so asking for them gives an empty list and not an error.
    EXPECT_TRUE(p.objectsOf(*p["a"]).empty());
    EXPECT_EQ(idsOf(p.placeholderObjects(*p["s1"])), (QStringList{"ph"}));
    EXPECT_EQ(idsOf(p.placeholderObjects(*p["l1"])), (QStringList{"lt"}));

    // A child list naming a missing object: objectsOf throws, placeholderObjects skips it.
    const auto broken = slide("s1", "l1", {"zz", "ph", "t1"});
    EXPECT_EQ(errorOf([&] { (void)p.objectsOf(*broken); }), "não há entidade com o identificador zz");
    // The theme t1 does exist but is no slide object, and it is skipped just like the missing zz.
    EXPECT_EQ(idsOf(p.placeholderObjects(*broken)), (QStringList{"ph"}));

    // Without a root the ordered lists fail.
    const Presentation rootless = unchecked({theme("t1")});
    // The root is looked up under the fixed id doc, hence that id in the message.
    EXPECT_EQ(errorOf([&] { (void)rootless.slides(); }), "não há entidade com o identificador doc");
    EXPECT_EQ(errorOf([&] { (void)rootless.masters(); }), "não há entidade com o identificador doc");
}

TEST(PresentationLookups, ObjectsUnderWalksTheTreeInPreOrderLazily)
{
    const Presentation p = deck();
    QStringList seen;
    for (const Ref<SlideObject>& o : p.objectsUnder(*p["s1"]))
        seen.push_back(o->id());
    // A group comes before its children, and a nested group is finished before the walk moves on
    // to the next sibling.
    EXPECT_EQ(seen, (QStringList{"a", "ph", "g", "ga", "gg", "ggx"}));

    // Stopping early visits nothing further; ids that name no object are skipped.
    const auto odd = slide("s1", "l1", {"zz", "t1", "gg", "c"});
    const ObjectRange range = p.objectsUnder(*odd);
    // begin already steps over zz and t1, so the first object seen is gg.
    auto it = range.begin();
    ASSERT_NE(it, range.end());
    EXPECT_EQ((*it)->id(), QStringLiteral("gg"));
    ++it;
    EXPECT_EQ((*it)->id(), QStringLiteral("ggx"));
    ++it;
    // The shape c has s2 as its parent but is still visited, because the walk goes by the child
    // lists and not by parent ids.
    EXPECT_EQ((*it)->id(), QStringLiteral("c"));
    ++it;
    EXPECT_EQ(it, range.end());

    EXPECT_EQ(p.objectsUnder(*p["a"]).begin(), p.objectsUnder(*p["a"]).end());

    // A broken store whose group lists itself still ends.
    ObjectBase selfParent = baseIn("loop");
    const Presentation looped =
        unchecked({slide("s1", "l1", {"loop"}), makeRef<GroupObject>("loop", selfParent, QStringList{"loop"}, EmuRect{})});
    int count = 0;
    for (const auto& o : looped.objectsUnder(*looped["s1"])) {
        EXPECT_EQ(o->id(), QStringLiteral("loop"));
        ++count;
    }
    // Each visit lies one level deeper than the last, so 34 visits mean the top level plus 33
    // nested ones before the descent stops.
    EXPECT_EQ(count, 34);
}

TEST(PresentationLookups, OwnerOfFollowsAtMost33ParentSteps)
{
    const Presentation p = deck();
    // Three steps up: ggx to gg, gg to g, g to s1.
    EXPECT_EQ(p.ownerOf("ggx").get(), p["s1"].get());
    EXPECT_EQ(p.ownerOf("lt").get(), p["l1"].get());
    // Slides, layouts and masters end the climb; a slide or master asked for directly is its own
    // owner.
    EXPECT_EQ(p.ownerOf("s1").get(), p["s1"].get());
    EXPECT_EQ(p.ownerOf("m1").get(), p["m1"].get());
    EXPECT_EQ(p.ownerOf("zz"), nullptr);
    // A parent id that leads nowhere gives null, the same answer as an unknown starting id.
    EXPECT_EQ(unchecked({shape("x", "gone")}).ownerOf("x"), nullptr);

    // From x to g32 is one step, from g32 to g1 are 31 and from g1 to s1 one more: 33, exactly the
    // limit. One more group makes 34 and the owner is no longer found.
    const Presentation p32 = nested(32);
    EXPECT_EQ(p32.ownerOf("x").get(), p32["s1"].get());
    EXPECT_EQ(nested(33).ownerOf("x"), nullptr);

    ObjectBase selfParent = baseIn("loop");
    const Presentation looped = unchecked({makeRef<GroupObject>("loop", selfParent, QStringList{"loop"}, EmuRect{})});
    // A group that is its own parent uses up the steps without reaching an owner, so the result is
    // null and not an endless loop.
    EXPECT_EQ(looped.ownerOf("loop"), nullptr);
}

TEST(PresentationLookups, GroupChainListsAtMost33ContainersInnermostFirst)
{
    const Presentation p = deck();
    EXPECT_EQ(idsOf(p.groupChainOf("ggx")), (QStringList{"gg", "g"}));
    EXPECT_EQ(idsOf(groupChainOf(p, "ga")), (QStringList{"g"}));
    // The slide itself is not part of the chain, so an object lying directly on it has an empty
    // one. An unknown id also gives an empty chain and no error.
    EXPECT_TRUE(p.groupChainOf("a").empty());
    EXPECT_TRUE(p.groupChainOf("s1").empty());
    EXPECT_TRUE(p.groupChainOf("zz").empty());

    const Presentation p40 = nested(40);
    const auto chain = p40.groupChainOf("x");
    // Of the 40 groups only the innermost 33 are listed, g40 down to g8; the outer g7 to g1 are
    // cut off without any sign in the result.
    ASSERT_EQ(chain.size(), 33u);
    EXPECT_EQ(chain.front()->id(), QStringLiteral("g40"));
    EXPECT_EQ(chain.back()->id(), QStringLiteral("g8"));
    EXPECT_EQ(p40.groupChainIdsOf("x"), idsOf(chain));
}

TEST(PresentationLookups, WithoutNestedKeepsTheOutermostOfASelection)
{
    const Presentation p = deck();
    struct Row {
        QStringList ids;
        QStringList expected;
    };
    // An id is dropped when one of its ancestors is selected too, wherever that ancestor stands in
    // the list, and repeats keep their first place. ggx and ga both stay since neither contains
    // the other, and an unknown id such as zz is kept. The order of the remaining ids does not
    // change.
    const std::vector<Row> rows = {
        {{"ga", "g", "g"}, {"g"}},
        {{"c", "a"}, {"c", "a"}},
        {{"a", "c", "a"}, {"a", "c"}},
        {{"ggx", "ga"}, {"ggx", "ga"}},
        {{"ggx", "g", "zz"}, {"g", "zz"}},
        {{"ggx", "gg"}, {"gg"}},
        {{}, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(p.withoutNested(row.ids), row.expected) << row.ids.join(u',').toStdString();
}

TEST(DocumentState, MovingARealObjectBumpsOnlyItsSlidesVersion)
{
    DocumentState state(deck());
    const auto moveTo = [&](const QString& id, int64_t x) {
        // The entity is read from the current state on each call, so the op's before side matches
        // what the document holds at that moment, even after earlier moves.
        const EntityRef now = state.current()[id];
        const auto object = entityCast<SlideObject>(now);
        state.apply(Change({EntityOp{id, now, object->withFrame(EmuFrame(x, 0, 100, 100))}},
                           ChangeName{EditName::moveObjects}));
    };
    // Versions are compared with these starting values, so the test does not depend on the number
    // a fresh state begins with.
    const int64_t s1 = state.slideVersion("s1");
    const int64_t s2 = state.slideVersion("s2");

    moveTo("a", 10);
    EXPECT_EQ(state.slideVersion("s1"), s1 + 1);
    EXPECT_EQ(state.slideVersion("s2"), s2);

    // Nested two groups deep: still its slide only.
    moveTo("ggx", 20);
    EXPECT_EQ(state.slideVersion("s1"), s1 + 2);
    EXPECT_EQ(state.slideVersion("s2"), s2);

    moveTo("c", 30);
    EXPECT_EQ(state.slideVersion("s1"), s1 + 2);
    EXPECT_EQ(state.slideVersion("s2"), s2 + 1);
    // Each of the three moves left its own undo entry; moves of the same kind were not merged into
    // one.
    EXPECT_EQ(state.history().undoList().size(), 3u);

    // A move that would break the document is refused before anything changes.
    const EntityRef a = state.current()["a"];
    // Building the change without a frame raises nothing here; the refusal comes from apply.
    const Change bad({EntityOp{"a", a, entityCast<SlideObject>(a)->withFrame(std::nullopt)}},
                     ChangeName{EditName::moveObjects});
    EXPECT_THROW(state.apply(bad), ChangeIntegrityException);
    // Version and undo list are as they were before the refused change, so a caller that catches
    // the exception can go on with the same state.
    EXPECT_EQ(state.slideVersion("s1"), s1 + 2);
    EXPECT_EQ(state.history().undoList().size(), 3u);
}

} // namespace presentation_lookup_test
