#include "model/diagram/diagram_outline.h"

#include <gtest/gtest.h>

namespace diagram_outline_test {

using namespace pellavo::model;

namespace {

DiagramItem leaf(const QString& text) { return DiagramItem{text, {}}; }

} // namespace

TEST(DiagramOutline, ReadsRelativeLevels)
{
    struct Case {
        QString text;
        DiagramItems items;
    };
    const DiagramItem a{"A", {leaf("B"), leaf("C")}};
    const Case cases[] = {
        {"A\n\tB\n\tC\nD", {a, leaf("D")}},
        {"A\n  B\n    C", {DiagramItem{"A", {DiagramItem{"B", {leaf("C")}}}}}},
        {"A\n B", {leaf("A"), leaf("B")}},
        {"A\n   B", {DiagramItem{"A", {leaf("B")}}}},
        // Three levels deeper still attaches to A; C pops B (level 3 is not below 1).
        {"A\n\t\t\tB\n\tC", {a}},
        {"A\r\n\r\n\tB\r\n", {DiagramItem{"A", {leaf("B")}}}},
        {"A\n   \n\t\t\nB", {leaf("A"), leaf("B")}},
        // A space right before a tab counts nothing.
        {"A\n \tB", {DiagramItem{"A", {leaf("B")}}}},
        // Shallower than the first line but deeper than the root: still top level.
        {"\t\tA\n\tB", {leaf("A"), leaf("B")}},
        {"  A  \n", {leaf("A")}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiagramOutline::parse(c.text), c.items) << c.text.toStdString();
}

TEST(DiagramOutline, FormatsWithOneTabALevelAndRoundTrips)
{
    const DiagramItems items{DiagramItem{"A", {leaf("B"), DiagramItem{"C", {leaf("E")}}}}, leaf("D")};
    const QString text = DiagramOutline::format(items);
    EXPECT_EQ(text, QStringLiteral("A\n\tB\n\tC\n\t\tE\nD"));
    EXPECT_EQ(DiagramOutline::parse(text), items);

    EXPECT_EQ(DiagramOutline::format({leaf("a\tb\r\n\nc")}), QStringLiteral("a b c"));
    // An empty item leaves a line of tabs that the next read drops; its children
    // then attach to the previous item of a lower level.
    const DiagramItems withEmpty{leaf("A"), DiagramItem{"", {leaf("B")}}};
    EXPECT_EQ(DiagramOutline::format(withEmpty), QStringLiteral("A\n\n\tB"));
    EXPECT_EQ(DiagramOutline::parse(DiagramOutline::format(withEmpty)), (DiagramItems{DiagramItem{"A", {leaf("B")}}}));
}

} // namespace diagram_outline_test
