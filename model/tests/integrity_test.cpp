/*
 * Runs the integrity rules of a deck against hand-built entities and compares the issues by entity
 * id, code and Portuguese message. soundEntities gives a valid deck, and with and without turn it
 * into variants that break a chosen rule. Whole-deck cases go through unchecked and
 * checkIntegrity, which hands back the full list of issues. Change cases apply put and del
 * operations to a Presentation and read the issue out of the exception. The last test swaps the
 * installed checks, which outlive a single call, so it has to put them back before it ends.
 */
#include "model/document/integrity.h"

#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/tests/real_deck.h"
#include "model/tests/test_entities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace pellavo::model {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// IntegrityIssue. With it a failed comparison prints the issue's text instead of its raw bytes.
void PrintTo(const IntegrityIssue& issue, std::ostream* os)
{
    *os << issue.toString().toStdString();
}
} // namespace pellavo::model

namespace integrity_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using ::testing::UnorderedElementsAreArray;

namespace {

using Entities = std::vector<EntityRef>;

// Builds an expected issue in the order entity, code, message. The message arrives as a QString
// converted from a UTF-8 literal, so its accents survive, while the code is read as Latin-1 and
// should stay plain ASCII.
IntegrityIssue is(const QString& entityId, const char* code, const QString& message)
{
    return IntegrityIssue{entityId, QString::fromLatin1(code), message};
}

// s1 holds a (styled), b (text with keys 1, 2, 3), group g with ga inside, picture
// p of media im1, and connector k from a to ga; s1 animates paragraphs 2..3 of b.
// s2 holds c. One master m1 with theme t1 and layout l1.
Entities soundEntities()
{
    // Shape a is the one user of st1, which lets later tests break or delete a style that is in
    // use.
    ObjectBase styled = baseIn("s1");
    styled.styleId = QStringLiteral("st1");
    // References run both ways here: s1 lists a, and a names s1 as its parent; m1 lists l1, and l1
    // names m1. Replacing one entity therefore breaks one side at a time. The root has the id doc,
    // and the tables below rely on these exact ids, so a new entity or reference here can change
    // the expected issues of many rows.
    return {root({"s1", "s2"}, {"m1"}),
            theme("t1"),
            master("m1", "t1", {"l1"}),
            layout("l1", "m1"),
            slide("s1", "l1", {"a", "b", "g", "p", "k"}, {effect("e1", "b", 2, 3)}),
            slide("s2", "l1", {"c"}),
            shapeWith("a", styled),
            shape("b", "s1", textWithKeys({1, 2, 3})),
            group("g", "s1", {"ga"}),
            shape("ga", "g"),
            picture("p", "s1", "im1"),
            connector("k", "s1", QStringLiteral("a"), QStringLiteral("ga")),
            shape("c", "s2"),
            style("st1"),
            media("im1")};
}

// The entities with e in place of the entity of its id (or added at the end).
Entities with(Entities entities, const EntityRef& e)
{
    // The list is taken by value, so the caller's base deck stays as it was and can serve the next
    // case. Because a match is replaced instead of added, this helper cannot produce a repeated
    // id; the duplicateId test writes its list out by hand for that reason.
    for (EntityRef& x : entities)
        if (x->id() == e->id()) {
            // Assigning in place keeps the entity's position in the list; returning at once keeps
            // the push below from adding it again.
            x = e;
            return entities;
        }
    entities.push_back(e);
    return entities;
}

Entities without(Entities entities, const QString& id)
{
    // Removes the entity alone. Lists and references that name the id stay, and an id that is not
    // there leaves the deck unchanged.
    std::erase_if(entities, [&](const EntityRef& e) { return e->id() == id; });
    return entities;
}

// groups g1..gN nested on s1 (g1 outermost), and object x inside the innermost.
Entities nestedGroups(int depth)
{
    // s1 is replaced so that it also lists g1; otherwise g1 itself would be reported as an
    // unlisted child and blur the depth result. The other children and the effect are repeated
    // because the new slide replaces the old one whole.
    Entities entities = with(soundEntities(), slide("s1", "l1", {"a", "b", "g", "p", "k", "g1"}, {effect("e1", "b", 2, 3)}));
    // For depth 2 this gives g1 in s1 holding g2, and g2 in g1 holding x. The depth must be at
    // least 1: with 0 the loop adds no group, s1 lists a g1 that is not there, and x names g0 as
    // its parent.
    for (int i = 1; i <= depth; ++i) {
        const QString id = QStringLiteral("g") + intText(i);
        const QString parent = i == 1 ? QStringLiteral("s1") : QStringLiteral("g") + intText(i - 1);
        const QString child = i == depth ? QStringLiteral("x") : QStringLiteral("g") + intText(i + 1);
        entities.push_back(group(id, parent, {child}));
    }
    entities.push_back(shape("x", QStringLiteral("g") + intText(depth)));
    return entities;
}

// Styles y0 based on y1 ... based on y<links>: a chain of that many links.
Entities styleChain(int links)
{
    Entities entities = soundEntities();
    // The bound is inclusive because a chain of n links needs n + 1 styles. styleChain(2) gives y0
    // based on y1, y1 based on y2, and y2 based on nothing, so the chain ends without a missing
    // style.
    for (int i = 0; i <= links; ++i) {
        std::optional<QString> basedOn;
        if (i < links)
            basedOn = QStringLiteral("y") + intText(i + 1);
        entities.push_back(style(QStringLiteral("y") + intText(i), basedOn));
    }
    return entities;
}

// Goes through unchecked because Presentation::fromEntities throws on a broken deck, while these
// cases need the full list of issues.
std::vector<IntegrityIssue> issuesOf(const Entities& entities)
{
    return checkIntegrity(unchecked(entities));
}

// The state before is read from p, so operations are built from the same revision they are applied
// to. A test that first derives another revision passes that one here, as with animated, two and
// extra below.
EntityOp put(const Presentation& p, const EntityRef& e)
{
    return EntityOp{e->id(), p[e->id()], e};
}

// A null state after the change means deletion. Nothing else is touched: a list, effect or
// connector that names the id needs its own put in the same change.
EntityOp del(const Presentation& p, const QString& id)
{
    return EntityOp{id, p[id], nullptr};
}

// The issue that fails the change, or none when it applies.
std::optional<IntegrityIssue> changeIssue(const Presentation& p, std::vector<EntityOp> ops)
{
    // Only an integrity failure is turned into a result; another exception leaves the helper and
    // fails the test. The revision that apply returns is dropped, so a test can try one change
    // after another on the same p.
    try {
        (void)p.apply(Change(std::move(ops), ChangeName{EditName::delete_}));
    } catch (const ChangeIntegrityException& e) {
        // A failed change reports a single issue, unlike fromEntities, which counts all of them.
        // The expectation is not fatal, so the issue is still returned and compared.
        EXPECT_EQ(e.count(), 1);
        return e.issue();
    }
    return std::nullopt;
}

// Unlike issuesOf this goes through the real check, so a mistake in soundEntities makes it throw
// before a change test gets to its own case.
Presentation sound()
{
    return Presentation::fromEntities(soundEntities());
}

} // namespace

TEST(IntegrityCheck, SoundDeckHasNoIssues)
{
    EXPECT_TRUE(checkIntegrity(unchecked(soundEntities())).empty());
    const Presentation p = sound();
    // The sizes agree only if each entity is kept under an id of its own.
    EXPECT_EQ(p.size(), soundEntities().size());
    // Two paragraphs without a key are not a repeat; a placeholder-linked object
    // may go without a frame.
    ObjectBase linked = baseIn("s2", std::nullopt);
    linked.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
    // Key 0 stands for no key, so {0, 0, 4} passes where {2, 2} in the notes fails in the table
    // below. s2 is replaced as well, because ph would otherwise be reported as unlisted.
    EXPECT_TRUE(issuesOf(with(with(with(soundEntities(), shape("c", "s2", textWithKeys({0, 0, 4}))),
                                   slide("s2", "l1", {"c", "ph"})),
                              shapeWith("ph", linked)))
                    .empty());
}

// Each row holds a deck and the complete set of issues it must raise. A defect that sets off a
// second rule fails its row, so the decks are kept sound in everything but the point under test.
TEST(IntegrityCheck, EveryIssueCodeOfTheWholeCheckWithItsEntityAndMessage)
{
    // No frame and no placeholder link: the combination that raises noFrame. The linked object of
    // the test above differs by its placeholder and passes.
    ObjectBase frameless = baseIn("s2", std::nullopt);
    ObjectBase missingStyle = baseIn("s1");
    missingStyle.styleId = QStringLiteral("y9");
    // Names gx as the parent of the object that will itself be gx, and the row also lists gx as
    // its own child. Parent and list agree, so the cycle is the only thing left to report.
    ObjectBase selfParent = baseIn("gx");

    struct Row {
        const char* what;
        // A function, so that a deck is built when its row runs and not while the table is filled.
        std::function<Entities()> deck;
        std::vector<IntegrityIssue> expected;
    };
    // The lambdas capture this by reference, so it has to be declared before the table and live
    // until the loop ends.
    const Entities base = soundEntities();
    // Repeats are counted in two ways. A list that repeats an id, or a text that repeats a key,
    // gives one issue however often it occurs: ga three times is one issue, and so is key 7 three
    // times. Effects give one issue for each repeat, so three effects called e1 give two. A new
    // row has to follow the count of its rule.
    const std::vector<Row> rows = {
        {"no root", [&] { return without(base, "doc"); }, {is("doc", "noRoot", "falta a raiz do documento")}},
        {"a theme under the root's id", [&] { return with(without(base, "doc"), theme("doc")); },
         {is("doc", "noRoot", "falta a raiz do documento")}},
        {"an id with a space", [&] { return with(base, theme("t 2")); },
         {is("t 2", "badId", "o identificador não é bem formado")}},
        {"an id of 65 characters", [&] { return with(base, theme(QString(65, u'x'))); },
         {is(QString(65, u'x'), "badId", "o identificador não é bem formado")}},
        {"a second root", [&] { return with(base, pellavo::model::testing::probe("doc2", EntityKind::documentRoot)); },
         {is("doc2", "secondRoot", "há mais de uma raiz")}},
        {"a slide outside the root's order", [&] { return with(base, slide("s9", "l1")); },
         {is("s9", "orphanSlide", "o slide não está na ordem da raiz")}},
        {"a master outside the root's order", [&] { return with(base, master("m9", "t1", {})); },
         {is("m9", "orphanMaster", "o mestre não está na ordem da raiz")}},
        {"a repeated slide id", [&] { return with(base, root({"s1", "s2", "s1"}, {"m1"})); },
         {is("doc", "duplicateInList", "a lista de slides repete um identificador")}},
        {"a repeated master id", [&] { return with(base, root({"s1", "s2"}, {"m1", "m1"})); },
         {is("doc", "duplicateInList", "a lista de mestres repete um identificador")}},
        {"a repeated child", [&] { return with(base, slide("s2", "l1", {"c", "c"})); },
         {is("s2", "duplicateInList", "a lista de filhos repete um identificador")}},
        {"a repeated child of a group", [&] { return with(base, group("g", "s1", {"ga", "ga", "ga"})); },
         {is("g", "duplicateInList", "a lista de filhos repete um identificador")}},
        {"a repeated layout", [&] { return with(base, master("m1", "t1", {"l1", "l1"})); },
         {is("m1", "duplicateInList", "a lista de leiautes repete um identificador")}},
        {"paragraph key 7 three times", [&] { return with(base, shape("c", "s2", textWithKeys({7, 1, 7, 7}))); },
         {is("c", "duplicateParagraphKey", "dois parágrafos com a chave 7")}},
        {"a repeated key in the notes",
         [&] { return with(base, slide("s2", "l1", {"c"}, {}, textWithKeys({2, 2}))); },
         {is("s2", "duplicateParagraphKey", "dois parágrafos com a chave 2")}},
        {"an object without frame or placeholder", [&] { return with(base, shapeWith("c", frameless)); },
         {is("c", "noFrame", "só um objeto ligado a um espaço reservado pode não ter caixa")}},
        {"an object in 32 nested groups", [] { return nestedGroups(32); },
         {is("x", "tooDeep", "os grupos passam de 32 níveis ou fazem um ciclo")}},
        {"a group that is its own parent", [&] { return with(base, makeRef<GroupObject>("gx", selfParent, QStringList{"gx"}, EmuRect{})); },
         {is("gx", "tooDeep", "os grupos passam de 32 níveis ou fazem um ciclo")}},
        {"a style chain of 65 links", [] { return styleChain(65); },
         {is("y0", "styleCycle", "a cadeia de estilos é longa demais ou faz um ciclo")}},
        {"a style based on itself", [&] { return with(base, style("st1", QStringLiteral("st1"))); },
         {is("st1", "styleCycle", "a cadeia de estilos é longa demais ou faz um ciclo")}},
        {"two effects with one id",
         [&] { return with(base, slide("s1", "l1", {"a", "b", "g", "p", "k"}, {effect("e1", "a"), effect("e1", "b"), effect("e1", "g")})); },
         {is("s1", "duplicateEffect", "dois efeitos com o identificador e1"),
          is("s1", "duplicateEffect", "dois efeitos com o identificador e1")}},
        {"an effect on another slide's object", [&] { return with(base, slide("s2", "l1", {"c"}, {effect("e7", "a")})); },
         {is("s2", "foreignTarget", "o efeito e7 anima um objeto de outro slide")}},
        {"an effect on an object nested in this slide's group",
         [&] { return with(base, slide("s1", "l1", {"a", "b", "g", "p", "k"}, {effect("e1", "ga")})); }, {}},
        {"a parent that does not exist", [&] { return with(base, shape("x", "nope")); },
         {is("x", "missingParent", "o pai nope não existe ou não tem filhos")}},
        {"a parent that holds no objects", [&] { return with(base, shape("x", "t1")); },
         {is("x", "missingParent", "o pai t1 não existe ou não tem filhos")}},
        {"a parent that does not list the object", [&] { return with(base, shape("x", "s2")); },
         {is("x", "unlistedChild", "o pai s2 não lista este objeto")}},
        {"a child that does not exist", [&] { return with(base, slide("s2", "l1", {"c", "zz"})); },
         {is("s2", "missingChild", "o filho zz não existe")}},
        {"a child that is no object", [&] { return with(base, slide("s2", "l1", {"c", "t1"})); },
         {is("s2", "missingChild", "o filho t1 não existe")}},
        {"a child that names another parent", [&] { return with(base, slide("s2", "l1", {"c", "a"})); },
         {is("s2", "strayChild", "o filho a aponta outro pai")}},
        {"a slide that does not exist", [&] { return with(base, root({"s1", "s2", "s9"}, {"m1"})); },
         {is("doc", "missingSlide", "o slide s9 não existe")}},
        {"a master of the root that does not exist", [&] { return with(base, root({"s1", "s2"}, {"m1", "m9"})); },
         {is("doc", "missingMaster", "o mestre m9 não existe")}},
        {"a layout's master that does not exist", [&] { return with(base, layout("l9", "m9")); },
         {is("l9", "missingMaster", "o mestre m9 não existe")}},
        {"a master that does not list its layout", [&] { return with(base, layout("l9", "m1")); },
         {is("l9", "unlistedLayout", "o mestre m1 não lista este leiaute")}},
        {"a slide's layout that does not exist", [&] { return with(base, slide("s2", "l9", {"c"})); },
         {is("s2", "missingLayout", "o leiaute l9 não existe")}},
        {"a master's layout that does not exist", [&] { return with(base, master("m1", "t1", {"l1", "l9"})); },
         {is("m1", "missingLayout", "o leiaute l9 não existe")}},
        {"a master listing another master's layout",
         [&] {
             // m2 and l2 are complete and agree with each other, and the root lists m2 so that it
             // is no orphan. The one thing wrong is that m1 lists l2 too, while l2 names m2 as its
             // master; hence the issue falls on m1 and not on l2.
             return with(with(with(with(base, root({"s1", "s2"}, {"m1", "m2"})), master("m2", "t1", {"l2"})),
                              layout("l2", "m2")),
                         master("m1", "t1", {"l1", "l2"}));
         },
         {is("m1", "strayLayout", "o leiaute l2 aponta outro mestre")}},
        {"a theme that does not exist", [&] { return with(base, master("m1", "t9", {"l1"})); },
         {is("m1", "missingTheme", "o tema t9 não existe")}},
        {"a style that does not exist", [&] { return with(base, shapeWith("a", missingStyle)); },
         {is("a", "missingStyle", "o estilo y9 não existe")}},
        {"a style based on a missing style", [&] { return with(base, style("st1", QStringLiteral("y9"))); },
         {is("st1", "missingStyle", "o estilo y9 não existe")}},
        {"a media item that does not exist", [&] { return with(base, picture("p", "s1", "im9")); },
         {is("p", "missingMedia", "a mídia im9 não existe")}},
        {"a connector end on a missing object", [&] { return with(base, connector("k", "s1", QStringLiteral("zz"))); },
         {is("k", "missingObject", "o objeto zz não existe")}},
        {"an effect on a missing object",
         [&] { return with(base, slide("s1", "l1", {"a", "b", "g", "p", "k"}, {effect("e1", "zz")})); },
         {is("s1", "missingObject", "o objeto zz não existe")}},
    };
    // The matcher ignores order but not number, so a missing, extra or doubled issue fails. The
    // row's text is printed because the loop gives failures of all rows the same source position.
    for (const Row& row : rows)
        EXPECT_THAT(issuesOf(row.deck()), UnorderedElementsAreArray(row.expected)) << row.what;
}

// Tests each limit from both sides, so moving it by one in either direction fails.
TEST(IntegrityCheck, NestingAndStyleChainsPassUpToTheirBounds)
{
    EXPECT_TRUE(issuesOf(nestedGroups(31)).empty());
    // Only x is reported. The innermost group g32 lies inside 31 groups and still passes, just as
    // x does in the deck above.
    EXPECT_EQ(issuesOf(nestedGroups(32)).size(), 1u);
    EXPECT_TRUE(issuesOf(styleChain(64)).empty());
    // Only y0 is reported: from y1 on there are 64 links left, which is within the limit.
    EXPECT_EQ(issuesOf(styleChain(65)).size(), 1u);
}

TEST(IntegrityCheck, FromEntitiesRejectsRepeatedIdsFirstThenReportsFirstIssueAndCount)
{
    // The repeat is found before anything else, even a missing root.
    try {
        (void)Presentation::fromEntities({theme("t1"), shape("a", "nope"), theme("t1")});
        // Reached only when nothing was thrown. FAIL leaves the test at once, so the rest does not
        // run after a missing exception.
        FAIL() << "expected duplicateId";
    } catch (const ChangeIntegrityException& e) {
        EXPECT_EQ(e.issue(), is("t1", "duplicateId", "o identificador aparece duas vezes"));
        // The deck also lacks a root, and a names a parent that does not exist, yet the count is
        // 1: with a repeated id the other rules are not counted.
        EXPECT_EQ(e.count(), 1);
    }

    // Three defects with one issue each: the id with a space, x under a missing parent, and s9
    // absent from the root's order.
    const Entities broken = with(with(with(soundEntities(), theme("t 2")), shape("x", "nope")), slide("s9", "l1"));
    const std::vector<IntegrityIssue> all = issuesOf(broken);
    // Fatal, because front() below needs a list that is not empty.
    ASSERT_EQ(all.size(), 3u);
    try {
        (void)Presentation::fromEntities(broken);
        FAIL() << "expected an integrity failure";
    } catch (const ChangeIntegrityException& e) {
        // Ties the two ways of checking together: fromEntities reports the issue that
        // checkIntegrity lists first. Here order matters, unlike in the table above.
        EXPECT_EQ(e.issue(), all.front());
        EXPECT_EQ(e.count(), 3);
        // The message names one issue and counts the rest, so 3 issues give 2 more.
        EXPECT_THAT(e.what(), ::testing::HasSubstr(", e mais 2)"));
    }
}

TEST(ChangeIntegrity, MovingAnObjectExaminesThatObjectAlone)
{
    // A revision broken elsewhere: s1 lists a child that does not exist, and a's
    // style is gone. A move of a touches neither, so neither is re-examined.
    ObjectBase styledMissing = baseIn("s1");
    // A reference to a style that is in no entity; the deck can hold it only because it is built
    // with unchecked.
    styledMissing.styleId = QStringLiteral("gone");
    const Presentation p = unchecked(with(with(soundEntities(), slide("s1", "l1", {"a", "b", "g", "p", "k", "zz"})),
                                          shapeWith("a", styledMissing)));
    // withFrame works on the a of this revision, so its style reference stays "gone" before and
    // after the move. An unchanged reference is not looked up again, and the change passes.
    const auto a = p.find<ShapeObject>("a");
    EXPECT_FALSE(changeIssue(p, {put(p, a->withFrame(EmuFrame(5, 5, 10, 10)))}));

    // The object itself is examined: its frame, children and paragraph keys.
    EXPECT_EQ(changeIssue(p, {put(p, a->withFrame(std::nullopt))}),
              is("a", "noFrame", "só um objeto ligado a um espaço reservado pode não ter caixa"));
    // Keys are examined even though the missing style is still passed over, so it is the repeated
    // key that gets reported.
    EXPECT_EQ(changeIssue(p, {put(p, a->withText(textWithKeys({3, 3})))}),
              is("a", "duplicateParagraphKey", "dois parágrafos com a chave 3"));
    const auto g = p.find<GroupObject>("g");
    // A group's own list is examined when the group is put. ga exists and names g as its parent,
    // so this passes although s1, which holds g, lists the missing zz.
    EXPECT_EQ(changeIssue(p, {put(p, g->withFrame(EmuFrame(1, 1, 2, 2)))}), std::nullopt);

    // Changing a reference re-examines the entities on both ends.
    ObjectBase restyled = baseIn("s1");
    // Takes a from the missing style to st1. That makes a itself sound, but s1 is now examined
    // too, and its child zz comes to light. The same deck let the plain move above pass.
    restyled.styleId = QStringLiteral("st1");
    EXPECT_EQ(changeIssue(p, {put(p, shapeWith("a", restyled))}),
              is("s1", "missingChild", "o filho zz não existe"));
}

TEST(ChangeIntegrity, DeletedObjectsMustLeaveTheirListsAndTheEffectsAndConnectorsOnThem)
{
    // In the first case c alone is in the change, yet the issue falls on s2: a deletion also
    // examines the parent that held the object.
    const Presentation p = sound();
    // Still listed by its slide.
    EXPECT_EQ(changeIssue(p, {del(p, "c")}), is("s2", "missingChild", "o filho c não existe"));
    // Deleted and unlisted together: fine.
    EXPECT_EQ(changeIssue(p, {del(p, "c"), put(p, slide("s2", "l1", {}))}), std::nullopt);

    // Animated by an effect of its slide.
    const Presentation animated =
        p.apply(Change({put(p, slide("s2", "l1", {"c"}, {effect("e5", "c")}))}, ChangeName{EditName::editAnimation}));
    // s2 stops listing c but keeps effect e5 on it. Without the empty child list the change would
    // also break the rule about missing children, and the effect would not be tested by itself.
    EXPECT_EQ(changeIssue(animated, {del(animated, "c"), put(animated, slide("s2", "l1", {}, {effect("e5", "c")}))}),
              is("s2", "missingObject", "o objeto c não existe"));

    // The connector k is attached to ga and untouched by the change.
    EXPECT_EQ(changeIssue(p, {del(p, "ga"), put(p, group("g", "s1", {}))}),
              is("k", "missingObject", "a ponta do conector aponta um objeto apagado"));
    // Detaching it in the same change passes.
    const auto k = p.find<ConnectorObject>("k");
    // Only the end on ga is let go; the start stays on a, which still exists. In the failing case
    // above k is not part of the change, so it was found by what it points to, and the message
    // differs from the one the whole check gives for a missing end.
    EXPECT_EQ(changeIssue(p, {del(p, "ga"), put(p, group("g", "s1", {})), put(p, k->withEnds(k->start(), std::nullopt))}),
              std::nullopt);
}

TEST(ChangeIntegrity, DeletedLayoutsThemesStylesAndMediaStillInUse)
{
    // The deletions below leave the user of the entity out of the change, so it has to be found
    // from the deleted id.
    const Presentation p = sound();
    // l2 is used by s2 only, and s2 comes after s1 in the slide order.
    const Presentation two = p.apply(Change({put(p, master("m1", "t1", {"l1", "l2"})), put(p, layout("l2", "m1")),
                                             put(p, slide("s2", "l2", {"c"}))},
                                            ChangeName{EditName::createLayout}));
    // m1 gives up l2 in the same change, which leaves s2 as the only user. s1 comes first in the
    // order and uses l1, so the search must go on past a slide that is in order.
    EXPECT_EQ(changeIssue(two, {del(two, "l2"), put(two, master("m1", "t1", {"l1"}))}),
              is("s2", "missingLayout", "o leiaute do slide foi apagado"));
    // Passes because both slides end up on l2: s2 used it already, and s1 moves to it in this
    // change.
    EXPECT_EQ(changeIssue(two, {del(two, "l1"), put(two, master("m1", "t1", {"l2"})), put(two, slide("s1", "l2", {"a", "b", "g", "p", "k"}, {effect("e1", "b", 2, 3)}))}),
              std::nullopt);

    // A deleted theme or layout has its own message here, while a deleted style or media item gets
    // the same wording as in the whole check. Tests that compare messages have to keep the two
    // apart.
    EXPECT_EQ(changeIssue(p, {del(p, "t1")}), is("m1", "missingTheme", "o tema do mestre foi apagado"));
    EXPECT_EQ(changeIssue(p, {del(p, "st1")}), is("a", "missingStyle", "o estilo st1 não existe"));
    EXPECT_EQ(changeIssue(p, {del(p, "im1")}), is("p", "missingMedia", "a mídia im1 não existe"));
    // Unused ones go freely.
    const Presentation extra =
        p.apply(Change({put(p, style("st2")), put(p, media("im2")), put(p, theme("t2"))}, ChangeName{EditName::create}));
    // No entity names st2, im2 or t2, so deleting them leaves no one to report.
    EXPECT_EQ(changeIssue(extra, {del(extra, "st2"), del(extra, "im2"), del(extra, "t2")}), std::nullopt);
}

TEST(ChangeIntegrity, RemovedParagraphsThatAnEffectAnimatesAreDangling)
{
    // These cases change b alone, but the issue falls on s1, which holds effect e1. The paragraphs
    // are told apart by key, not by position.
    const Presentation p = sound();
    const auto b = p.find<ShapeObject>("b");
    // The effect animates paragraphs 2..3 of b.
    EXPECT_EQ(changeIssue(p, {put(p, b->withText(textWithKeys({1, 3})))}),
              is("s1", "danglingParagraph", "o efeito e1 anima um parágrafo que saiu do texto"));
    // {1, 3} above loses key 2, the first of the range, and {1, 2} loses key 3, the last. Losing
    // either end is enough.
    EXPECT_EQ(changeIssue(p, {put(p, b->withText(textWithKeys({1, 2})))}),
              is("s1", "danglingParagraph", "o efeito e1 anima um parágrafo que saiu do texto"));
    // Removing the whole text removes every paragraph.
    EXPECT_EQ(changeIssue(p, {put(p, b->withText(nullptr))}),
              is("s1", "danglingParagraph", "o efeito e1 anima um parágrafo que saiu do texto"));
    // A paragraph outside the range goes freely; so do new ones.
    EXPECT_EQ(changeIssue(p, {put(p, b->withText(textWithKeys({2, 3})))}), std::nullopt);
    // Key 1 goes and key 9 appears between the two ends. Both ends are still there, so the effect
    // keeps its range.
    EXPECT_EQ(changeIssue(p, {put(p, b->withText(textWithKeys({2, 9, 3})))}), std::nullopt);
    // The same text value: nothing is compared.
    EXPECT_EQ(changeIssue(p, {put(p, b->withFrame(EmuFrame(3, 3, 3, 3)))}), std::nullopt);
}

TEST(ChangeIntegrity, NewSlidesMastersAndRootsMustBeInTheirPlace)
{
    // For slides, masters and the root the place that counts is the root's order, so a new slide
    // needs a new root in the same change.
    const Presentation p = sound();
    EXPECT_EQ(changeIssue(p, {put(p, slide("s9", "l1"))}),
              is("s9", "orphanSlide", "o slide não está na ordem da raiz"));
    // The slide and the root that lists it are judged together, as the state after the whole
    // change: s9 is no orphan although its put comes before the root's.
    EXPECT_EQ(changeIssue(p, {put(p, slide("s9", "l1")), put(p, root({"s1", "s2", "s9"}, {"m1"}))}), std::nullopt);
    EXPECT_EQ(changeIssue(p, {put(p, master("m9", "t1", {}))}),
              is("m9", "orphanMaster", "o mestre não está na ordem da raiz"));
    // probe makes an entity of the root's kind under another id, so doc stays in place and the new
    // one is the surplus root.
    EXPECT_EQ(changeIssue(p, {put(p, pellavo::model::testing::probe("doc2", EntityKind::documentRoot))}),
              is("doc2", "secondRoot", "há mais de uma raiz"));
    EXPECT_EQ(changeIssue(p, {del(p, "doc")}), is("doc", "noRoot", "falta a raiz do documento"));
    // A slide deleted but still in the order.
    EXPECT_EQ(changeIssue(p, {del(p, "s2"), del(p, "c")}), is("doc", "missingSlide", "o slide s2 não existe"));
    // c goes along with s2, since it would otherwise name a parent that no longer exists. With s2
    // out of the order as well, the change is complete.
    EXPECT_EQ(changeIssue(p, {del(p, "s2"), del(p, "c"), put(p, root({"s1"}, {"m1"}))}), std::nullopt);
}

TEST(ChangeIntegrity, GroupingDeeperThanTheLimitFails)
{
    // The start is a valid deck right at the limit: fromEntities would throw if 31 groups were too
    // many.
    const Presentation p = Presentation::fromEntities(nestedGroups(31));
    // Wrapping x into one more group puts it 32 groups deep.
    const auto x = p.find<ShapeObject>("x");
    // Copies the rest of x's base and changes the parent alone, so that depth is the only rule the
    // new x can break.
    ObjectBase inNew = x->base();
    inNew.parentId = QStringLiteral("g32");
    // Three entities change together: g32 is new and holds x, g31 now lists g32 instead of x, and
    // x names g32. Leaving one out would break a rule about parents and lists instead of the one
    // on depth.
    EXPECT_EQ(changeIssue(p, {put(p, group("g32", "g31", {"x"})), put(p, group("g31", "g30", {"g32"})),
                              put(p, shapeWith("x", inNew))}),
              is("x", "tooDeep", "os grupos passam de 32 níveis ou fazem um ciclo"));
}

// Checks that installing null turns a check off, that installing hands back the one in force
// before, and that the returned value can be installed again.
TEST(ChangeIntegrity, OverridesSuppressTheCheckAndPuttingBackRestoresTheBuiltInOne)
{
    const Presentation p = sound();
    // changeIssue takes its operations by value, so the same list can be applied with the check
    // off and again with it on.
    const std::vector<EntityOp> breaking = {del(p, "c")};
    const ChangeIntegrityCheck builtIn = installChangeIntegrityCheck(nullptr);
    const WholeIntegrityCheck wholeBuiltIn = installWholeIntegrityCheck(nullptr);
    // Holds only if no earlier test in the same process left another check installed. The
    // expectations here are not fatal, so a failure still reaches the lines that restore the
    // checks.
    EXPECT_EQ(builtIn, &checkChangeIntegrityBuiltIn);
    EXPECT_EQ(wholeBuiltIn, &checkIntegrityBuiltIn);
    EXPECT_EQ(changeIssue(p, breaking), std::nullopt);
    EXPECT_TRUE(checkIntegrity(unchecked(without(soundEntities(), "doc"))).empty());
    // The installed checks are shared by the whole process. Without these two lines the tests that
    // run afterwards would find no issues at all.
    installChangeIntegrityCheck(builtIn);
    installWholeIntegrityCheck(wholeBuiltIn);
    EXPECT_EQ(changeIssue(p, breaking), is("s2", "missingChild", "o filho c não existe"));
    EXPECT_EQ(checkIntegrity(unchecked(without(soundEntities(), "doc"))).size(), 1u);
}

} // namespace integrity_test
