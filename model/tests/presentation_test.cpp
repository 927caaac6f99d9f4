/*
 * Tests the presentation as an immutable set of entities keyed by id: typed lookup, iteration by
 * kind, media references, equality, difference and text form. Most tests start from the same
 * nine-entity deck, and the revisions are made by putting into or removing from a copy of its
 * store, which leaves the first presentation as it was. Expected contents are compared as sets
 * where the order comes from the store, and as lists where the order is part of the promise.
 */
#include "model/document/presentation.h"

#include "model/document/change.h"
#include "model/tests/test_entities.h"

#include <gtest/gtest.h>

#include <set>

namespace presentation_test {

using namespace pellavo::model;
using namespace pellavo::model::testing;

namespace {

// Each put returns a new store and leaves the old one alone, so the result has to be assigned back
// or the entity would be lost.
Presentation deckOf(const std::vector<EntityRef>& entities)
{
    Presentation::Store store;
    for (const auto& e : entities)
        store = store.put(e->id(), e);
    return Presentation(store);
}

// A small deck: root, one master with one layout, two slides, objects and a media item.
std::vector<EntityRef> smallDeck()
{
    return {root({"s1", "s2"}, {"m1"}),  master("m1", {"l1"}),         layout("l1", "m1"),
            slide("s1", "l1", {"o1"}),   slide("s2", "l1", {"g1"}),    object("o1", "s1"),
            object("g1", "s2", EntityKind::groupObject, {"o2"}),       object("o2", "g1"),
            probe("media1", EntityKind::mediaItem)};
}

// Turns the outcome into a string, so that one comparison covers both whether f threw and what it
// said. "no error" matches none of the expected messages. An exception that is not a
// std::logic_error passes through and fails the test.
template <class F>
std::string logicErrorOf(F&& f)
{
    try {
        f();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(Presentation, RequireNamesTheMissingIdOrTheRequestedKind)
{
    const Presentation p = deckOf(smallDeck());
    EXPECT_EQ(logicErrorOf([&] { (void)p.require(EntityKind::slide, QStringLiteral("nada")); }),
              "não há entidade com o identificador nada");
    // The id exists but belongs to a slide, so the message names the requested kind. An id that is
    // absent gets the other message whatever filter was used.
    EXPECT_EQ(logicErrorOf([&] { (void)p.require(EntityKind::master, QStringLiteral("s1")); }),
              "a entidade s1 não é um Master");
    EXPECT_EQ(logicErrorOf([&] { (void)p.require(EntityFilter::slideObject(), QStringLiteral("s1")); }),
              "a entidade s1 não é um SlideObject");
    EXPECT_EQ(logicErrorOf([&] { (void)p.require(EntityFilter::anyEntity(), QStringLiteral("x")); }),
              "não há entidade com o identificador x");

    // g1 is a group, yet the slideObject filter accepts it: the filter spans several kinds, unlike
    // a single EntityKind.
    EXPECT_EQ(p.require(EntityFilter::slideObject(), QStringLiteral("g1"))->id(), QStringLiteral("g1"));
    EXPECT_EQ(p.require(EntityFilter::anyEntity(), QStringLiteral("s1")).get(), p[QStringLiteral("s1")].get());
    // The template form selects by C++ class, not by kind, so a Probe that plays a layout is
    // returned with its kind intact.
    EXPECT_EQ(p.require<Probe>(QStringLiteral("l1"))->kind(), EntityKind::layout);
}

TEST(Presentation, FindOfAnotherKindIsAbsentNotAnError)
{
    // The same mismatches that make require throw give null here, so callers of find must test the
    // result before using it.
    const Presentation p = deckOf(smallDeck());
    EXPECT_EQ(p.find(EntityKind::master, QStringLiteral("s1")), nullptr);
    EXPECT_EQ(p.find(EntityFilter::slideObject(), QStringLiteral("l1")), nullptr);
    EXPECT_EQ(p.find(EntityKind::slide, QStringLiteral("missing")), nullptr);
    EXPECT_EQ(p.find(EntityKind::slide, QStringLiteral("s1")).get(), p[QStringLiteral("s1")].get());
    EXPECT_EQ(p[QStringLiteral("missing")], nullptr);
    EXPECT_TRUE(p.contains(QStringLiteral("o2")));
    EXPECT_FALSE(p.contains(QStringLiteral("o3")));
    EXPECT_EQ(p.find<Probe>(QStringLiteral("missing")), nullptr);
}

TEST(Presentation, WhereTypeYieldsEveryEntityOfTheKindInStoreOrder)
{
    const Presentation p = deckOf(smallDeck());
    auto idsOf = [](const EntityRange& range) {
        std::vector<QString> ids;
        for (const EntityRef& e : range)
            ids.push_back(e->id());
        return ids;
    };
    const auto all = idsOf(p.whereType());
    EXPECT_EQ(all.size(), p.size());
    // The store's own walk is the reference order; whereType without a filter and entities must
    // both reproduce it exactly, with nothing skipped or repeated.
    std::vector<QString> storeOrder;
    p.store().forEach([&](const QString& id, const EntityRef&) { storeOrder.push_back(id); });
    EXPECT_EQ(all, storeOrder);
    EXPECT_EQ(idsOf(p.entities()), storeOrder);

    const auto slides = idsOf(p.whereType(EntityKind::slide));
    // Compared as a set because the order among the slides is whatever the store yields, not the
    // order in which the deck was listed.
    EXPECT_EQ(std::set<QString>(slides.begin(), slides.end()), (std::set<QString>{"s1", "s2"}));
    const auto objects = idsOf(p.whereType(EntityFilter::slideObject()));
    EXPECT_EQ(std::set<QString>(objects.begin(), objects.end()), (std::set<QString>{"o1", "g1", "o2"}));
    EXPECT_TRUE(idsOf(p.whereType(EntityKind::deckTheme)).empty());
}

TEST(Presentation, ReferencedMediaIdsListsEachIdOnceInFirstReferenceOrder)
{
    // The references run s1, mB, st, mA, mB. The parent and the style are passed over and the
    // second mB is a repeat, which leaves mB, mA. Sorting the result would give mA first and fail.
    auto shape = probe("o1", EntityKind::imageObject,
                       {{"s1", RefKind::parent}, {"mB", RefKind::media}, {"st", RefKind::style},
                        {"mA", RefKind::media}, {"mB", RefKind::media}});
    EXPECT_EQ(deckOf({shape}).referencedMediaIds(), (std::vector<QString>{"mB", "mA"}));

    auto other = probe("bg", EntityKind::slide, {{"mC", RefKind::media}, {"mA", RefKind::media}});
    const auto ids = deckOf({shape, other}).referencedMediaIds();
    // mA is referenced by both entities, so four media references must give three ids. The size is
    // checked separately because the set below would hide a duplicate.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(std::set<QString>(ids.begin(), ids.end()), (std::set<QString>{"mA", "mB", "mC"}));
    EXPECT_TRUE(deckOf(smallDeck()).referencedMediaIds().empty());
}

TEST(Presentation, EqualityComparesEntitiesNotIdentity)
{
    const Presentation a = deckOf(smallDeck());
    const Presentation b = deckOf(smallDeck()); // built independently from equal entities
    // sameAs asks whether both are the same revision, while == looks at the contents; equal
    // contents built twice satisfy only the second.
    EXPECT_FALSE(a.sameAs(b));
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_TRUE(a == a);

    // A revision that differs only by an equal entity under another object is equal.
    const Presentation twinned(a.store().put(QStringLiteral("o1"), twin(a[QStringLiteral("o1")])));
    // The stores now hold different objects under o1, so a comparison by pointer alone would
    // wrongly report a change.
    EXPECT_TRUE(a == twinned);

    const Presentation moved(a.store().put(QStringLiteral("o1"), with(a[QStringLiteral("o1")], Facet::geometry, "x")));
    EXPECT_FALSE(a == moved);
    // Unequal presentations may share a hash: moving a shape changes neither the number of slides
    // nor the number of entities. Equal hashes therefore never prove equality.
    EXPECT_EQ(a.hash(), moved.hash());

    const Presentation smaller(a.store().remove(QStringLiteral("media1")));
    EXPECT_FALSE(a == smaller);

    // Same id, same facets, another kind: unequal.
    auto asImage = probe("o1", EntityKind::imageObject, {{"s1", RefKind::parent}});
    // Both probes have the same id and the same parent reference, so the kind is the only thing
    // that can tell them apart.
    auto asShape = probe("o1", EntityKind::shapeObject, {{"s1", RefKind::parent}});
    EXPECT_FALSE(*asImage == *asShape);
    EXPECT_FALSE(deckOf({asImage}) == deckOf({asShape}));
}

// Builds one revision with each possible fate of an entity. The callback gets null on the side
// where the id is absent: media1 arrives as (present, null), o3 as (null, present) and o2 with
// both present.
TEST(Presentation, ForEachChangedEntityReportsUnequalAndMissingEntitiesOnly)
{
    const Presentation a = deckOf(smallDeck());
    Presentation::Store s = a.store();
    s = s.put(QStringLiteral("o1"), twin(a[QStringLiteral("o1")]));                               // equal: silent
    s = s.put(QStringLiteral("o2"), with(a[QStringLiteral("o2")], Facet::text, QStringLiteral("hi"))); // changed
    s = s.remove(QStringLiteral("media1"));                                                       // deleted
    s = s.put(QStringLiteral("o3"), object("o3", "s1"));                                          // created
    const Presentation b(s);

    // Keyed by id, so the check does not depend on the order in which the changes are reported.
    std::map<QString, std::pair<bool, bool>> seen;
    a.forEachChangedEntity(b, [&](const QString& id, const EntityRef& here, const EntityRef& there) {
        seen[id] = {here != nullptr, there != nullptr};
        if (here) {
            // The callback must receive the very objects held by the two presentations, not
            // copies, hence the comparison of pointers.
            EXPECT_EQ(here.get(), a[id].get());
        }
        if (there) {
            EXPECT_EQ(there.get(), b[id].get());
        }
    });
    EXPECT_EQ(seen, (std::map<QString, std::pair<bool, bool>>{
                        {"o2", {true, true}}, {"media1", {true, false}}, {"o3", {false, true}}}));
}

TEST(Presentation, TextFormAndHashCountSlidesOfTheRoot)
{
    const Presentation p = deckOf(smallDeck());
    // Nine counts everything in the store, including the root, the group's child o2 and the media
    // item; the two slides are those listed by the root.
    EXPECT_EQ(p.toString(), QStringLiteral("Presentation(2 slides, 9 entidades)"));
    // An empty presentation has no root to ask for slides, and must still print and count as zero
    // rather than throw.
    EXPECT_EQ(Presentation().toString(), QStringLiteral("Presentation(0 slides, 0 entidades)"));
    EXPECT_TRUE(Presentation().sameAs(Presentation()));

    // Same number of entities, different slide counts: the slide count takes part in the hash.
    const Presentation oneSlide(p.store().put(QStringLiteral("doc"), root({"s1"}, {"m1"})));
    // Slide s2 is still in the store, but the root no longer lists it, so it is not counted.
    EXPECT_EQ(oneSlide.slideIdCount(), 1u);
    EXPECT_NE(p.hash(), oneSlide.hash());
}

} // namespace presentation_test
