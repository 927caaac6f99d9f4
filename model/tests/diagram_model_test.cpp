/*
 * Checks diagram items and option maps as plain values, along with the fixed list of kinds and the
 * reading of the colour setting. Item trees are built from the leaves up, then compared, hashed
 * and printed. The string lookups are fed near misses, so letter case, stray spaces and wrong keys
 * all count. No presentation is involved, and each test builds its own values.
 */
#include "model/base/hash.h"
#include "model/diagram/diagram_item.h"
#include "model/diagram/diagram_kinds.h"
#include "model/diagram/diagram_options.h"
#include "model/edits/diagram_ops.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace diagram_model_test {

using namespace pellavo::model;

namespace {

DiagramItem leaf(const char* text)
{
    return DiagramItem{QString::fromUtf8(text), {}};
}

DiagramItem node(const char* text, std::vector<DiagramItem> children)
{
    return DiagramItem{QString::fromUtf8(text), std::move(children)};
}

} // namespace

TEST(DiagramItem, EqualTreesAreEqualAndHashAlike)
{
    const DiagramItem a = node("Root", {node("A", {leaf("A1")}), leaf("B")});
    const DiagramItem b = node("Root", {node("A", {leaf("A1")}), leaf("B")});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // The lists are hashed through the generic helper, which has to agree with item equality just
    // as the item's own hash does.
    EXPECT_EQ(hashOf(DiagramItems{a, leaf("x")}), hashOf(DiagramItems{b, leaf("x")}));
}

TEST(DiagramItem, DiffersByTextChildOrderOrDepth)
{
    const DiagramItem base = node("Root", {leaf("A"), leaf("B")});
    const DiagramItem variants[] = {
        node("root", {leaf("A"), leaf("B")}),            // text, case-sensitive
        node("Root", {leaf("B"), leaf("A")}),            // child order
        node("Root", {leaf("A")}),                       // child count
        node("Root", {node("A", {leaf("B")})}),          // same texts, other nesting
        node("Root", {leaf("A"), node("B", {leaf("")})}), // an empty grandchild still counts
    };
    for (const auto& v : variants) {
        EXPECT_NE(base, v) << qPrintable(v.toString());
        // Unequal values may share a hash in general, but these small trees must not: a hash that
        // ignored child order or nesting would fail here.
        EXPECT_NE(base.hash(), v.hash()) << qPrintable(v.toString());
    }
}

TEST(DiagramItem, WorksAsHashKey)
{
    std::unordered_set<DiagramItem, ValueHash> set;
    set.insert(node("A", {leaf("x")}));
    set.insert(node("A", {leaf("x")}));
    set.insert(node("A", {leaf("y")}));
    // The second insert equals the first and is dropped. The third differs in a child's text
    // alone, so two entries remain.
    EXPECT_EQ(set.size(), 2u);
}

TEST(DiagramItem, TextFormListsChildren)
{
    EXPECT_EQ(node("A", {leaf("b"), node("c", {leaf("d")})}).toString(),
              QStringLiteral("DiagramItem(A, [DiagramItem(b, []), DiagramItem(c, [DiagramItem(d, [])])])"));
}

TEST(DiagramKinds, KnownKindsInOrder)
{
    const std::vector<QString> expected{"list", "process", "cycle", "hierarchy", "matrix", "timeline"};
    EXPECT_EQ(DiagramKinds::known(), expected);
    // The lookup and the list are checked against each other, so a kind added to one of them alone
    // is noticed.
    for (const auto& k : expected)
        EXPECT_TRUE(DiagramKinds::isKnown(k)) << qPrintable(k);
}

TEST(DiagramKinds, AnythingElseIsUnknown)
{
    for (const char* k : {"", "List", "PROCESS", "list ", " cycle", "pyramid", "timelines", "accent1"})
        EXPECT_FALSE(DiagramKinds::isKnown(QString::fromUtf8(k))) << k;
}

TEST(DiagramOps, ColorsOptionKeepsEveryValidSetting)
{
    for (const auto& setting : diagramColorSettings())
        EXPECT_EQ(DiagramOps::colorsOption({{"colors", setting}}), setting);
    // The loop above would also pass on an empty list, so the number of settings is pinned too.
    EXPECT_EQ(diagramColorSettings().size(), 7u);
}

TEST(DiagramOps, ColorsOptionFallsBackToAccent1)
{
    // A setting has to match exactly, with no trimming or case folding, and anything else reads as
    // accent1.
    const DiagramOptions cases[] = {
        {},
        {{"colors", ""}},
        {{"colors", "accent7"}},
        {{"colors", "accent0"}},
        {{"colors", "Colorful"}},
        {{"colors", " accent2"}},
        {{"color", "accent3"}}, // wrong key
        {{"other", "x"}},
    };
    for (const auto& options : cases)
        EXPECT_EQ(DiagramOps::colorsOption(options), QStringLiteral("accent1"));
}

TEST(DiagramOps, ColorsOptionIgnoresOtherOptions)
{
    EXPECT_EQ(DiagramOps::colorsOption({{"a", "b"}, {"colors", "accent5"}, {"z", "colorful"}}),
              QStringLiteral("accent5"));
}

TEST(DiagramOptions, NewDiagramsStartWithAccent1)
{
    const DiagramOptions expected{{"colors", "accent1"}};
    EXPECT_EQ(newDiagramOptions(), expected);
}

TEST(DiagramOptions, EqualityAndHashIgnoreInsertionOrder)
{
    // Both maps get the same two entries in opposite order, so a result that depended on insertion
    // order would differ.
    DiagramOptions a;
    a["colors"] = "colorful";
    a["extra"] = "1";
    DiagramOptions b;
    b["extra"] = "1";
    b["colors"] = "colorful";
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashOf(a), hashOf(b));
    b["extra"] = "2";
    EXPECT_NE(a, b);
}

} // namespace diagram_model_test
