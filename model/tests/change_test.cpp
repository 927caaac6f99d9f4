/*
 * Checks how edits to a presentation are described, applied, merged and undone. A change is a
 * named list of operations, each holding an entity before and after, with null standing for
 * absence; applying it to one revision yields another and leaves the first as it was. Conflicts
 * between the operations and the current entities are found first, and then an installable
 * integrity check judges the result. That check is shared by the tests, so guards swap it in and
 * restore it. The later tests cover folding two changes into one and reversing a change.
 */
#include "model/document/change.h"

#include "model/document/integrity.h"
#include "model/document/presentation.h"
#include "model/tests/test_entities.h"

#include <gtest/gtest.h>

namespace change_test {

using namespace pellavo::model;
using namespace pellavo::model::testing;

namespace {

// Builds the revision straight from a store, without going through fromEntities, so a test can
// start from a deck that is not sound. put returns the updated store, which has to be assigned
// back or the entity is lost.
Presentation deckOf(const std::vector<EntityRef>& entities)
{
    Presentation::Store store;
    for (const auto& e : entities)
        store = store.put(e->id(), e);
    return Presentation(store);
}

// Four entities: the root, slide s1 and its objects a and b. Tests that apply a change
// successfully replace or remove the integrity check first.
Presentation sample()
{
    return deckOf({root({"s1"}), slide("s1", "l1", {"a", "b"}), object("a", "s1"), object("b", "s1")});
}

ChangeName named(EditName n, int count = 1) { return ChangeName{n, count}; }

// Hands the conflict back by value so that a table of cases can compare it. If apply succeeds, the
// returned placeholder has the id "-", which matches no expected row, and the row fails with its
// own description.
ChangeConflictException conflictOf(const Presentation& p, const Change& c)
{
    // Only conflicts are caught; an integrity failure would pass through and fail the calling
    // test.
    try {
        (void)p.apply(c);
    } catch (const ChangeConflictException& e) {
        return e;
    }
    return ChangeConflictException(QStringLiteral("-"), QStringLiteral("no conflict"));
}

// Installs a change check for one test and puts the previous one back.
struct ScopedChangeCheck {
    // Installing returns the check that was there before, so one initialiser both swaps and saves.
    // The destructor restores it even when the test leaves early through an exception or a fatal
    // assertion.
    explicit ScopedChangeCheck(ChangeIntegrityCheck check) : previous(installChangeIntegrityCheck(check)) {}
    ~ScopedChangeCheck() { installChangeIntegrityCheck(previous); }
    ChangeIntegrityCheck previous;
};
// The same guard for the check of a whole document, which fromEntities consults.
struct ScopedWholeCheck {
    explicit ScopedWholeCheck(WholeIntegrityCheck check) : previous(installWholeIntegrityCheck(check)) {}
    ~ScopedWholeCheck() { installWholeIntegrityCheck(previous); }
    WholeIntegrityCheck previous;
};

// Lives at namespace level so the check lambdas can count without capturing anything. Each test
// that reads it sets it to 0 first.
int g_checkRuns = 0;

} // namespace

TEST(ChangeName, CatalogueHoldsSeventyNamesInLookupOrderPlusOpenAndSave)
{
    EXPECT_EQ(kEditNameCount, 72);
    EXPECT_EQ(editNameText(EditName::create), QStringLiteral("create"));
    // The enumerator has a trailing underscore because delete is a C++ keyword; the text does not
    // carry it.
    EXPECT_EQ(editNameText(EditName::delete_), QStringLiteral("delete"));
    EXPECT_EQ(editNameText(EditName::moveGuides), QStringLiteral("moveGuides"));
    // Counted from zero, 69 is the seventieth place, which leaves two of the 72 for open and save.
    EXPECT_EQ(int(EditName::moveGuides), 69);
    EXPECT_EQ(editNameText(EditName::open), QStringLiteral("open"));
    EXPECT_EQ(editNameText(EditName::save), QStringLiteral("save"));
    int takingCount = 0;
    for (int i = 0; i < kEditNameCount; ++i) {
        const auto n = static_cast<EditName>(i);
        // The round trip also proves the texts distinct: if two names shared one text, at least
        // one of them would come back as the other.
        EXPECT_EQ(editNameFromText(editNameText(n)), n) << i;
        takingCount += editNameTakesCount(n) ? 1 : 0;
    }
    EXPECT_EQ(takingCount, 26);
    EXPECT_TRUE(editNameTakesCount(EditName::importMedia));
    EXPECT_FALSE(editNameTakesCount(EditName::typing));
    // An unknown text gives an empty optional, not a default name.
    EXPECT_FALSE(editNameFromText(u"notAName").has_value());
}

TEST(ChangeName, ValueEqualityAndTextForms)
{
    const ChangeName plain{EditName::moveObjects, 3};
    const ChangeName withSubject{EditName::renameObject, 1, QStringLiteral("shape")};
    EXPECT_EQ(plain.toString(), QStringLiteral("ChangeName(moveObjects, 3)"));
    // The subject appears as a third part only when there is one.
    EXPECT_EQ(withSubject.toString(), QStringLiteral("ChangeName(renameObject, 1, shape)"));
    EXPECT_EQ(ChangeName{EditName::typing}.count, 1);
    EXPECT_EQ(plain, (ChangeName{EditName::moveObjects, 3}));
    EXPECT_EQ(plain.hash(), (ChangeName{EditName::moveObjects, 3}).hash());
    EXPECT_NE(plain, (ChangeName{EditName::moveObjects, 2}));
    // Name and count agree here, so the subject alone makes the two differ.
    EXPECT_NE(withSubject, (ChangeName{EditName::renameObject, 1}));
}

TEST(Change, TextFormsOfOpsChangesAndExceptions)
{
    const auto a = object("a", "s1");
    // The missing side picks the word: no before is a creation, no after a deletion, and both
    // present a replacement, even when they are the same entity.
    EXPECT_EQ((EntityOp{"a", nullptr, a}).toString(), QStringLiteral("EntityOp(a, criar)"));
    EXPECT_EQ((EntityOp{"a", a, nullptr}).toString(), QStringLiteral("EntityOp(a, apagar)"));
    EXPECT_EQ((EntityOp{"a", a, a}).toString(), QStringLiteral("EntityOp(a, trocar)"));
    const Change c({EntityOp{"a", a, nullptr}, EntityOp{"b", nullptr, object("b", "s1")}}, named(EditName::delete_, 2));
    // The first 2 is the count carried by the name, the second the number of operations; neither
    // is derived from the other.
    EXPECT_EQ(c.toString(), QStringLiteral("Change(ChangeName(delete, 2), 2 operações)"));

    const ChangeConflictException conflict(QStringLiteral("a"), conflictBeforeIsNotCurrent());
    EXPECT_EQ(conflict.toString(), QStringLiteral("ChangeConflictException(a: o antes não é a entidade de agora)"));
    // what() carries the same text as toString(), as bytes that must match this literal, accents
    // included.
    EXPECT_STREQ(conflict.what(), "ChangeConflictException(a: o antes não é a entidade de agora)");

    const IntegrityIssue issue{QStringLiteral("s1"), QStringLiteral("missingChild"), QStringLiteral("o filho x não existe")};
    EXPECT_EQ(issue.toString(), QStringLiteral("IntegrityIssue(s1: missingChild \u2014 o filho x não existe)"));
    EXPECT_EQ(ChangeIntegrityException(issue, 1).toString(),
              QStringLiteral("ChangeIntegrityException(") + issue.toString() + u')');
    // The count includes the issue that is printed, so 3 leaves "e mais 2" and a count of 1 adds
    // no suffix.
    EXPECT_EQ(ChangeIntegrityException(issue, 3).toString(),
              QStringLiteral("ChangeIntegrityException(") + issue.toString() + QStringLiteral(", e mais 2)"));
}

TEST(Change, EntityOpsCompareEntitiesByValue)
{
    const auto a = object("a", "s1");
    // The twin is a separate object with equal content, so comparing pointers would fail here.
    EXPECT_EQ((EntityOp{"a", a, nullptr}), (EntityOp{"a", twin(a), nullptr}));
    EXPECT_NE((EntityOp{"a", a, nullptr}), (EntityOp{"a", nullptr, a}));
    // The ids and befores match; a change in one facet of the after is enough to make the
    // operations differ.
    EXPECT_NE((EntityOp{"a", a, a}), (EntityOp{"a", a, with(a, Facet::geometry, "moved")}));
    EXPECT_NE((EntityOp{"a", a, nullptr}), (EntityOp{"b", a, nullptr}));
}

TEST(PresentationApply, EmptyChangeReturnsTheSameRevisionWithoutChecking)
{
    // This check reports an issue for whatever it is given, so apply would throw if it ran for an
    // empty change.
    ScopedChangeCheck check([](const Presentation&, const Presentation&, const Change&) -> std::optional<IntegrityIssue> {
        ++g_checkRuns;
        return IntegrityIssue{"doc", "noRoot", "falta a raiz do documento"};
    });
    g_checkRuns = 0;
    const Presentation p = sample();
    // sameAs asks for the very same revision, which is stricter than equal content.
    EXPECT_TRUE(p.apply(Change({}, named(EditName::moveObjects))).sameAs(p));
    EXPECT_EQ(g_checkRuns, 0);
}

TEST(PresentationApply, ConflictsNameTheOffendingOperation)
{
    const Presentation p = sample();
    const EntityRef a = p[QStringLiteral("a")];
    const EntityRef moved = with(a, Facet::geometry, "10,10");

    struct Row {
        const char* what;
        std::vector<EntityOp> ops;
        const char* id;
        QString message;
    };
    // In the first row each operation would be valid alone; the repeated id is the conflict. In
    // the id mismatch row the before is current, so only the after can be at fault. In the last
    // row both operations are bad, and b is reported because it comes first.
    const std::vector<Row> rows = {
        {"two ops on one id, even identical", {{"a", a, moved}, {"a", a, moved}}, "a", conflictTwoOpsForOneEntity()},
        {"creating an id that exists", {{"b", nullptr, object("b", "s1")}}, "b", conflictBeforeIsNotCurrent()},
        {"deleting an id that does not exist", {{"zz", object("zz", "s1"), nullptr}}, "zz", conflictBeforeIsNotCurrent()},
        {"replacing with a stale before", {{"a", with(a, Facet::geometry, "old"), moved}}, "a", conflictBeforeIsNotCurrent()},
        {"after under another id", {{"a", a, object("b", "s1")}}, "a", conflictIdMismatch()},
        {"first offending op decides", {{"b", nullptr, object("b", "s1")}, {"a", a, object("x", "s1")}}, "b",
         conflictBeforeIsNotCurrent()},
    };
    for (const Row& r : rows) {
        const auto e = conflictOf(p, Change(r.ops, named(EditName::moveObjects)));
        EXPECT_EQ(e.id(), QString::fromLatin1(r.id)) << r.what;
        EXPECT_EQ(e.message(), r.message) << r.what;
    }
    // The rows compare against these same functions and would not notice a changed wording, so the
    // texts are pinned here.
    EXPECT_EQ(conflictTwoOpsForOneEntity(), QStringLiteral("duas operações para a mesma entidade na mesma mudança"));
    EXPECT_EQ(conflictBeforeIsNotCurrent(), QStringLiteral("o antes não é a entidade de agora"));
    EXPECT_EQ(conflictIdMismatch(), QStringLiteral("a operação e a entidade têm identificadores diferentes"));
}

TEST(PresentationApply, StoresAftersRemovesDeletionsAndLeavesTheReceiverAlone)
{
    // The sample is a shape of a deck, not a sound one (it has no layout l1).
    ScopedChangeCheck none(nullptr);
    const Presentation p = sample();
    const EntityRef a = p[QStringLiteral("a")];
    const EntityRef moved = with(a, Facet::geometry, "10,10");
    const EntityRef c = object("c", "s1");
    // A before that is an equal twin of the stored entity is accepted.
    const Change change({{"a", twin(a), moved}, {"b", p[QStringLiteral("b")], nullptr}, {"c", nullptr, c}},
                        named(EditName::moveObjects));
    const Presentation next = p.apply(change);
    // Comparing pointers shows that the after itself is stored, not a copy. The same holds for s1
    // below, which no operation names: both revisions share it.
    EXPECT_EQ(next[QStringLiteral("a")].get(), moved.get());
    EXPECT_EQ(next[QStringLiteral("b")], nullptr);
    EXPECT_EQ(next[QStringLiteral("c")].get(), c.get());
    EXPECT_EQ(next[QStringLiteral("s1")].get(), p[QStringLiteral("s1")].get());
    // One entity goes and one comes, so the size stays at 4.
    EXPECT_EQ(next.size(), p.size());

    EXPECT_EQ(p[QStringLiteral("a")].get(), a.get());
    EXPECT_NE(p[QStringLiteral("b")], nullptr);
    EXPECT_FALSE(p.contains(QStringLiteral("c")));

    // Applying then applying the inverse gives back an equal revision.
    const Presentation back = next.apply(Change::inverse(change));
    // The inverse puts back the twin given as the before, not the original a. The revisions are
    // therefore equal in content but not the same one.
    EXPECT_TRUE(back == p);
    EXPECT_FALSE(back.sameAs(p));

    // An operation whose before equals its after is stored anyway (dropped only by the history).
    const Presentation same = p.apply(Change({{"a", a, twin(a)}}, named(EditName::moveObjects)));
    // No entity differs in value, yet apply still makes a new revision; of the cases here, only a
    // change without operations returned the receiver itself.
    EXPECT_FALSE(same.sameAs(p));
    EXPECT_TRUE(same == p);
}

TEST(PresentationApply, IntegrityIssueOfTheCheckFailsTheChangeWithCountOne)
{
    const Presentation p = sample();
    const EntityRef a = p[QStringLiteral("a")];
    // Deleting a while s1 still lists it as a child leaves a dangling reference, the kind of
    // damage the check below reports.
    const Change change({{"a", a, nullptr}}, named(EditName::delete_));

    // With the check suppressed nothing is reported.
    {
        // The inner block ends this guard before the next one starts, so each guard restores what
        // it found.
        ScopedChangeCheck none(nullptr);
        EXPECT_NO_THROW((void)p.apply(change));
    }

    ScopedChangeCheck check([](const Presentation& before, const Presentation& after,
                               const Change& c) -> std::optional<IntegrityIssue> {
        ++g_checkRuns;
        // The check sees both revisions and the change.
        if (before.contains(QStringLiteral("a")) && !after.contains(QStringLiteral("a")) && c.ops().size() == 1)
            return IntegrityIssue{"s1", "missingChild", "o filho a não existe"};
        return std::nullopt;
    });
    g_checkRuns = 0;
    try {
        (void)p.apply(change);
        // FAIL records the failure and returns; it throws nothing that the catch below could
        // mistake for the expected exception.
        FAIL() << "expected an integrity failure";
    } catch (const ChangeIntegrityException& e) {
        EXPECT_EQ(e.issue().code, QStringLiteral("missingChild"));
        // A change check returns at most one issue, so the count is 1 here.
        EXPECT_EQ(e.count(), 1);
    }
    EXPECT_EQ(g_checkRuns, 1);
    // A conflict is found before any check runs.
    EXPECT_THROW((void)p.apply(Change({{"zz", object("zz", "s1"), nullptr}}, named(EditName::delete_))),
                 ChangeConflictException);
    // The count is still 1: the conflicting change never reached the check.
    EXPECT_EQ(g_checkRuns, 1);
}

TEST(PresentationFromEntities, RejectsDuplicateIdsFirstThenReportsTheWholeCheck)
{
    // The two entities named a sit on different slides. Sharing the id is enough, whatever the
    // rest holds.
    try {
        (void)Presentation::fromEntities({object("a", "s1"), object("b", "s1"), object("a", "s2")});
        FAIL();
    } catch (const ChangeIntegrityException& e) {
        EXPECT_EQ(e.issue(), (IntegrityIssue{"a", "duplicateId", "o identificador aparece duas vezes"}));
        EXPECT_EQ(e.count(), 1);
    }
    const Presentation built = Presentation::fromEntities({root({}), probe("t1", EntityKind::deckTheme)});
    EXPECT_EQ(built.size(), 2u);

    ScopedWholeCheck check([](const Presentation&) {
        return std::vector<IntegrityIssue>{{"x", "badId", "o identificador não é bem formado"},
                                           {"y", "noFrame", "n"},
                                           {"z", "noFrame", "n"}};
    });
    try {
        (void)Presentation::fromEntities({root({})});
        FAIL();
    } catch (const ChangeIntegrityException& e) {
        // The whole check may return several issues. The exception carries the first one, and its
        // count covers all three.
        EXPECT_EQ(e.issue().entityId, QStringLiteral("x"));
        EXPECT_EQ(e.count(), 3);
    }
}

TEST(ChangeMerge, FoldsOperationsOnOneIdAtTheFirstPlace)
{
    const auto a0 = object("a", "s1");
    const auto a1 = with(a0, Facet::geometry, "1");
    const auto a2 = with(a0, Facet::geometry, "2");
    const auto b0 = object("b", "s1");
    const auto b1 = with(b0, Facet::geometry, "1");

    // A creation followed by an edit is one creation of the edited value, in its place.
    Change created({{"a", nullptr, a1}, {"b", b0, b1}}, named(EditName::create));
    // c stands first in the later change but comes last after merging: operations on known ids
    // fold into their old place, and new ids are appended.
    Change edited({{"c", nullptr, object("c", "s1")}, {"a", a1, a2}}, named(EditName::resizeObjects));
    Change m = Change::merge(created, edited);
    ASSERT_EQ(m.ops().size(), 3u);
    // Nothing to a1, then a1 to a2, becomes nothing to a2; the intermediate value drops out.
    EXPECT_EQ(m.ops()[0], (EntityOp{"a", nullptr, a2}));
    EXPECT_EQ(m.ops()[1].id, QStringLiteral("b"));
    EXPECT_EQ(m.ops()[2].id, QStringLiteral("c"));
    EXPECT_EQ(m.name(), named(EditName::create)); // still creates: keeps "create"

    // A creation followed by a deletion disappears.
    Change deleted({{"a", a1, nullptr}}, named(EditName::delete_));
    // The two fold into an operation with neither before nor after, which is dropped. With no
    // creation left, the later name is used.
    Change gone = Change::merge(Change({{"a", nullptr, a1}}, named(EditName::create)), deleted);
    EXPECT_TRUE(gone.isEmpty());
    EXPECT_EQ(gone.name(), named(EditName::delete_));

    // An edit taken back (to an equal value) disappears; the rest stays.
    Change there({{"a", a0, a1}, {"b", b0, b1}}, named(EditName::moveObjects, 2));
    // Ends on a twin of a0, so the operation is recognised as taken back by value, not by pointer.
    Change back({{"a", a1, twin(a0)}}, named(EditName::moveObjects));
    Change rest = Change::merge(there, back);
    ASSERT_EQ(rest.ops().size(), 1u);
    EXPECT_EQ(rest.ops()[0].id, QStringLiteral("b"));

    // Names: later wins unless earlier is a creation that still creates.
    EXPECT_EQ(Change::merge(Change({{"a", a0, a1}}, named(EditName::moveObjects)),
                            Change({{"a", a1, a2}}, named(EditName::resizeObjects)))
                  .name(),
              named(EditName::resizeObjects));
    // The earlier change is named create, but its operation has a before and so creates nothing.
    // The operations decide, and the later name wins.
    EXPECT_EQ(Change::merge(Change({{"a", a0, a1}}, named(EditName::create)),
                            Change({{"a", a1, a2}}, named(EditName::resizeObjects)))
                  .name(),
              named(EditName::resizeObjects));
}

TEST(ChangeInverse, ReversesOrderAndSwapsBeforeAndAfter)
{
    const auto a = object("a", "s1"), b = object("b", "s1"), c = object("c", "s1");
    const auto b1 = with(b, Facet::text, "t");
    // One creation, one replacement and one deletion, so each kind of reversal is covered.
    const Change change({{"a", nullptr, a}, {"b", b, b1}, {"c", c, nullptr}}, named(EditName::paste, 3));
    const Change inv = Change::inverse(change);
    // The last operation is undone first. The deletion of c becomes its creation, b goes from b1
    // back to b, and the creation of a becomes its deletion.
    EXPECT_EQ(inv.ops(), (std::vector<EntityOp>{{"c", nullptr, c}, {"b", b1, b}, {"a", a, nullptr}}));
    // The name and its count of 3 stay, so the inverse still says which edit it belongs to.
    EXPECT_EQ(inv.name(), change.name());
    EXPECT_EQ(inv.ops()[1].before.get(), b1.get()); // the very entities, not copies
}

} // namespace change_test
