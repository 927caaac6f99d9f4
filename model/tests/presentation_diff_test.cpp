/*
 * Checks the comparison of two revisions of a presentation, first entity by entity and then as a
 * whole. EntityDiff::of returns nothing for equal sides, the changed facets for an edit, and
 * existence alone for a creation, deletion or change of kind. A PresentationDiff gathers such
 * entries, picks one id as its summary and can turn them into a change that carries the older
 * revision to the newer one.
 */
#include "model/document/presentation_diff.h"

#include "model/document/change.h"
#include "model/document/integrity.h"
#include "model/document/presentation.h"
#include "model/tests/test_entities.h"

#include <gtest/gtest.h>

namespace presentation_diff_test {

using namespace pellavo::model;
using namespace pellavo::model::testing;

TEST(EntityDiff, FacetsAreTheChangedValueFacetsInFacetOrder)
{
    const auto shape = object("o1", "s1");
    // Appearance is changed before geometry, yet the text form below lists geometry first: the
    // order comes from the facets, not from the edits.
    const auto movedAndRecoloured = with(with(shape, Facet::appearance, "red"), Facet::geometry, "10,10");
    const auto d = EntityDiff::of("o1", shape, movedAndRecoloured);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->facets, (FacetSet{Facet::geometry, Facet::appearance}));
    EXPECT_EQ(d->toString(), QStringLiteral("EntityDiff(o1, geometry appearance)"));

    const auto renamed = EntityDiff::of("s1", slide("s1", "l1"), with(slide("s1", "l1"), Facet::naming, "Intro"));
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->facets, FacetSet{Facet::naming});
    EXPECT_TRUE(renamed->touches(Facet::naming));
    EXPECT_FALSE(renamed->touches(Facet::text));
}

TEST(EntityDiff, NoneForTheSameOrAnEqualEntity)
{
    const auto shape = object("o1", "s1");
    EXPECT_FALSE(EntityDiff::of("o1", shape, shape).has_value());
    EXPECT_FALSE(EntityDiff::of("o1", shape, twin(shape)).has_value());
    EXPECT_FALSE(EntityDiff::of("o1", nullptr, nullptr).has_value());
    EXPECT_TRUE(changedFacets(*shape, *shape).isEmpty());
}

TEST(EntityDiff, CreationDeletionAndKindChangeAreExistenceAndTouchEveryFacet)
{
    const auto shape = object("o1", "s1");
    const auto picture = object("o1", "s1", EntityKind::imageObject);
    // The third pair keeps the id o1 but turns a shape into an image object, which counts as a
    // replacement and not as an edit.
    for (const auto& [before, after] : {std::pair<EntityRef, EntityRef>{nullptr, shape}, {shape, nullptr}, {shape, picture}}) {
        const auto d = EntityDiff::of("o1", before, after);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->facets, FacetSet{Facet::existence});
        // The set holds existence alone, but touches answers true for value facets too, so code
        // watching one facet also notices creations and deletions. The cast relies on value facets
        // being numbered from 0.
        for (int f = 0; f < kValueFacetCount; ++f)
            EXPECT_TRUE(d->touches(static_cast<Facet>(f)));
    }
}

TEST(PresentationDiff, SummaryNamesTheFirstCreationElseTheFirstEntry)
{
    const auto s1 = slide("s1", "l1");
    const auto o9 = object("o9", "s1");
    // The creation of o9 stands second on purpose: it must win over the earlier edit of s1 in the
    // summary.
    const PresentationDiff diff({*EntityDiff::of("s1", s1, with(s1, Facet::naming, "x")),
                                 *EntityDiff::of("o9", nullptr, o9)});
    EXPECT_EQ(diff.summary(), QStringLiteral("o9"));
    EXPECT_EQ(diff.toString(), QStringLiteral("PresentationDiff(2 entidades)"));
    EXPECT_EQ(diff.find("o9")->after.get(), o9.get());
    EXPECT_EQ(diff.find("zz"), nullptr);

    const PresentationDiff edits({*EntityDiff::of("s1", s1, with(s1, Facet::naming, "x"))});
    EXPECT_EQ(edits.summary(), QStringLiteral("s1"));
    EXPECT_EQ(PresentationDiff().summary(), QStringLiteral("citações"));
    EXPECT_TRUE(PresentationDiff().isEmpty());
}

TEST(PresentationDiff, ReplayBringsTheOlderRevisionToTheNewer)
{
    // A shape of a deck, not a sound one: the replay is checked for its mechanics only.
    const ChangeIntegrityCheck previous = installChangeIntegrityCheck(nullptr);
    // Puts the former check back when the scope ends, also if an exception leaves the test;
    // otherwise later tests in the same process would run without it.
    struct Restore {
        ChangeIntegrityCheck check;
        ~Restore() { installChangeIntegrityCheck(check); }
    } restore{previous};
    const auto a = object("a", "s1"), b = object("b", "s1");
    Presentation::Store store;
    for (const EntityRef& e : {EntityRef(root({"s1"})), EntityRef(slide("s1", "l1", {"a", "b"})), EntityRef(a), EntityRef(b)})
        store = store.put(e->id(), e);
    const Presentation older(store);
    const auto c = object("c", "s1");
    // The result of put and remove is a new store, so the one behind the older revision keeps a
    // and b unchanged. Slide s1 still lists b and never lists c, which is why the integrity check
    // has to be off.
    const Presentation newer(store.put("a", with(a, Facet::geometry, "5")).remove("b").put("c", c));

    std::vector<EntityDiff> entries;
    older.forEachChangedEntity(newer, [&](const QString& id, const EntityRef& x, const EntityRef& y) {
        entries.push_back(*EntityDiff::of(id, x, y));
    });
    const PresentationDiff diff(entries);
    const Change replay = diff.replayChange();
    EXPECT_EQ(replay.name(), ChangeName{EditName::save});
    // One op per changed entity: a edited, b removed, c created. The untouched root and slide add
    // none.
    EXPECT_EQ(replay.ops().size(), 3u);
    EXPECT_TRUE(older.apply(replay) == newer);
    EXPECT_TRUE(older.apply(PresentationDiff().replayChange()).sameAs(older));
}

} // namespace presentation_diff_test
