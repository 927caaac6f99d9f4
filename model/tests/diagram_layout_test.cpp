/*
 * Checks the geometry that turns a tree of text items into positioned boxes and lines for each
 * kind of diagram. Small helpers create the items, run the layout on one fixed area and split the
 * mixed result by type, keeping its order. Many tests rely on that order, since they pick parts by
 * index, and recompute the expected positions from the area's size. The last tests cover font
 * sizing and the starter items.
 */
#include "model/diagram/diagram_kinds.h"
#include "model/edits/diagram_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace diagram_layout_test {

using namespace pellavo::model;

namespace {

constexpr double W = 9000000;
// The height is the shorter side, so it decides the sizes that depend on the smaller dimension,
// such as the matrix gap.
constexpr double H = 5000000;

DiagramItems flatItems(int n)
{
    DiagramItems items;
    for (int i = 0; i < n; ++i)
        items.push_back(DiagramItem{QStringLiteral("Item %1").arg(i + 1), {}});
    return items;
}

DiagramParts layoutOf(const char* kind, const DiagramItems& items, const DiagramOptions& options = {})
{
    return DiagramLayout::layout(QString::fromLatin1(kind), items, options, W, H);
}

std::vector<DiagramBox> boxesOf(const DiagramParts& parts)
{
    std::vector<DiagramBox> out;
    for (const auto& p : parts)
        if (const auto* b = std::get_if<DiagramBox>(&p))
            out.push_back(*b);
    return out;
}

std::vector<DiagramLine> linesOf(const DiagramParts& parts)
{
    std::vector<DiagramLine> out;
    for (const auto& p : parts)
        if (const auto* l = std::get_if<DiagramLine>(&p))
            out.push_back(*l);
    return out;
}

} // namespace

TEST(DiagramLayout, NothingToLayOutGivesNoParts)
{
    // An empty item list and a zero or negative area are tried on every known kind, so a newly
    // added kind is held to the same rule.
    for (const QString& kind : DiagramKinds::known()) {
        EXPECT_TRUE(DiagramLayout::layout(kind, {}, {}, W, H).empty()) << kind.toStdString();
        EXPECT_TRUE(DiagramLayout::layout(kind, flatItems(2), {}, 0, H).empty());
        EXPECT_TRUE(DiagramLayout::layout(kind, flatItems(2), {}, W, -1).empty());
    }
    // Kind names are case-sensitive, and an unknown one gives an empty result rather than an
    // error.
    EXPECT_TRUE(DiagramLayout::layout(QStringLiteral("List"), flatItems(2), {}, W, H).empty());
}

TEST(DiagramLayout, ProcessAlternatesBoxesAndArrowsAndEndsWithABox)
{
    for (int n : {1, 2, 5}) {
        const auto parts = layoutOf("process", flatItems(n));
        // There are n boxes with n - 1 arrows between them, so five items give nine parts and a
        // single item has no arrow.
        ASSERT_EQ(parts.size(), size_t(2 * n - 1)) << n;
        for (size_t i = 0; i < parts.size(); ++i) {
            // Arrows are also DiagramBox parts, told apart by their preset. std::get would throw
            // if a line turned up here.
            const auto& box = std::get<DiagramBox>(parts[i]);
            if (i % 2 == 0) {
                EXPECT_EQ(box.preset, u"roundRect");
                EXPECT_EQ(box.title, QStringLiteral("Item %1").arg(i / 2 + 1));
            } else {
                EXPECT_EQ(box.preset, u"rightArrow");
                EXPECT_FALSE(box.title.has_value());
                EXPECT_EQ(box.fontSize, 1800);
            }
        }
    }
    // Three boxes: a = W / 3.92; the second box starts 1.46 a along, the first arrow 1.08 a.
    const auto parts = layoutOf("process", flatItems(3));
    // Three boxes and two gaps of 0.46 a fill the width, so a is about 2295918. An arrow of 0.3 a
    // starting at 1.08 a ends at 1.38 a, leaving 0.08 a free on both sides.
    const double a = W / (3 + 2 * 0.46);
    EXPECT_NEAR(std::get<DiagramBox>(parts[2]).x, 1.46 * a, 1e-6);
    EXPECT_NEAR(std::get<DiagramBox>(parts[1]).x, 1.08 * a, 1e-6);
    EXPECT_NEAR(std::get<DiagramBox>(parts[1]).width, 0.3 * a, 1e-6);
}

TEST(DiagramLayout, MatrixOfFiveIsThreeColumnsByTwoRows)
{
    const auto boxes = boxesOf(layoutOf("matrix", flatItems(5)));
    ASSERT_EQ(boxes.size(), 5u);
    // In numbers: the gap is 150000, a cell is 2900000 wide and 2425000 high. Item 4 falls in
    // column 1 of row 1, at x = 3050000 and y = 2575000, and the sixth cell stays empty.
    const double g = 0.03 * std::min(W, H);
    const double cw = (W - 2 * g) / 3;
    const double ch = (H - g) / 2;
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(boxes[size_t(i)].x, (i % 3) * (cw + g), 1e-6) << i;
        EXPECT_NEAR(boxes[size_t(i)].y, (i / 3) * (ch + g), 1e-6) << i;
        EXPECT_NEAR(boxes[size_t(i)].width, cw, 1e-6);
        EXPECT_NEAR(boxes[size_t(i)].height, ch, 1e-6);
    }
}

TEST(DiagramLayout, SingleListItemFillsTheArea)
{
    const auto boxes = boxesOf(layoutOf("list", flatItems(1)));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].x, 0);
    EXPECT_EQ(boxes[0].y, 0);
    EXPECT_EQ(boxes[0].width, W);
    EXPECT_EQ(boxes[0].height, H);
}

TEST(DiagramLayout, SingleCycleItemIsOneCentredEllipse)
{
    const auto parts = layoutOf("cycle", flatItems(1));
    ASSERT_EQ(parts.size(), 1u);
    const auto& box = std::get<DiagramBox>(parts[0]);
    EXPECT_EQ(box.preset, u"ellipse");
    // The diameter is half the height, 2500000, which puts the ellipse at x = 3250000 and y =
    // 1250000.
    EXPECT_DOUBLE_EQ(box.width, H / 2);
    EXPECT_DOUBLE_EQ(box.x + box.width / 2, W / 2);
    EXPECT_DOUBLE_EQ(box.y + box.height / 2, H / 2);
}

TEST(DiagramLayout, CycleArrowsFollowTheNodesAndPointClockwise)
{
    const auto parts = layoutOf("cycle", flatItems(4));
    // Four nodes come first and then four arrows, so the arrow that leaves node i is part 4 + i.
    ASSERT_EQ(parts.size(), 8u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::get<DiagramBox>(parts[i]).preset, u"ellipse");
    // The first node sits on top; the first arrow is halfway to the second node
    // (at 45° past the top), turned 45° clockwise.
    const auto& top = std::get<DiagramBox>(parts[0]);
    EXPECT_NEAR(top.x + top.width / 2, W / 2, 1e-6);
    EXPECT_LT(top.y + top.height / 2, H / 2);
    const auto& arrow = std::get<DiagramBox>(parts[4]);
    EXPECT_EQ(arrow.preset, u"rightArrow");
    EXPECT_NEAR(arrow.rotation, 45.0, 1e-9);
    // Each arrow is turned 90° further than the one before: 45 + 3 * 90 = 315 for the one leading
    // back to the top.
    EXPECT_NEAR(std::get<DiagramBox>(parts[7]).rotation, 315.0, 1e-9);
}

TEST(DiagramLayout, HierarchyShowsFiveRowsAndCentresOverHiddenLeaves)
{
    // A chain of six levels whose fifth level holds two leaves below it.
    DiagramItem level5{"e", {DiagramItem{"f1", {}}, DiagramItem{"f2", {}}}};
    DiagramItem root{"a", {DiagramItem{"b", {DiagramItem{"c", {DiagramItem{"d", {level5}}}}}}}};
    DiagramItems items{root, DiagramItem{"z", {}}};
    const auto parts = layoutOf("hierarchy", items);
    const auto boxes = boxesOf(parts);
    ASSERT_EQ(boxes.size(), 6u); // a..e and z: the sixth level is not drawn
    // Lines come first, then the boxes ordered by row.
    EXPECT_TRUE(std::holds_alternative<DiagramLine>(parts.front()));
    // Neighbours may share a row, as "a" and "z" do in the top one, so equal y values are allowed.
    for (size_t i = 1; i < boxes.size(); ++i)
        EXPECT_LE(boxes[i - 1].y, boxes[i].y);
    // Three leaves in all; "e" stands over its two leaves: centre at u.
    const double u = W / 3;
    const auto e = std::find_if(boxes.begin(), boxes.end(), [](const DiagramBox& b) { return b.title == u"e"; });
    ASSERT_NE(e, boxes.end());
    EXPECT_NEAR(e->x + e->width / 2, u, 1e-6);
    // Five rows and four gaps of 0.6 r fill the height, so r is H / 7.4 and rows start 1.6 r
    // apart. "e" is in the fifth row, at 6.4 r.
    const double r = H / (5 + 4 * 0.6);
    EXPECT_NEAR(e->y, 4 * 1.6 * r, 1e-6);
    // Every row shares the colour of its level.
    const auto colorful = boxesOf(layoutOf("hierarchy", items, {{"colors", "colorful"}}));
    // Dividing y by the row distance recovers the level, and rounding absorbs floating-point
    // error. For "e" that is 4, hence accent5.
    for (const auto& b : colorful)
        EXPECT_EQ(b.color, QStringLiteral("accent%1").arg(int(std::lround(b.y / (1.6 * r))) + 1));
}

TEST(DiagramLayout, HierarchyNodeWithOneChildHasStemAndDropButNoBar)
{
    const auto lines = linesOf(layoutOf("hierarchy", {DiagramItem{"a", {DiagramItem{"b", {}}}}}));
    // A stem leaves the parent and a drop enters the child. Two children need one stem, one bar
    // and two drops, which makes the four lines checked below.
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.x1, line.x2); // both vertical
        EXPECT_EQ(line.width, 19050);
        EXPECT_FALSE(line.arrow);
    }
    const auto withTwo = linesOf(layoutOf("hierarchy", {DiagramItem{"a", {DiagramItem{"b", {}}, DiagramItem{"c", {}}}}}));
    ASSERT_EQ(withTwo.size(), 4u);
    EXPECT_EQ(withTwo[1].y1, withTwo[1].y2); // the horizontal bar
}

TEST(DiagramLayout, TimelineWithOneItemHasAxisMarkerAndLabelAbove)
{
    const auto parts = layoutOf("timeline", {DiagramItem{"t", {DiagramItem{"d", {}}}}});
    ASSERT_EQ(parts.size(), 3u);
    const auto& axis = std::get<DiagramLine>(parts[0]);
    EXPECT_EQ(axis.y1, H / 2);
    EXPECT_EQ(axis.x2, W);
    EXPECT_TRUE(axis.arrow);
    EXPECT_EQ(axis.width, 38100);
    const auto& marker = std::get<DiagramBox>(parts[1]);
    EXPECT_EQ(marker.preset, u"ellipse");
    EXPECT_FALSE(marker.title.has_value());
    const auto& label = std::get<DiagramBox>(parts[2]);
    EXPECT_EQ(label.preset, u"rect");
    // The label starts at the top of the area and its text is anchored to the bottom, so the text
    // sits close to the axis.
    EXPECT_EQ(label.y, 0);
    EXPECT_EQ(label.anchor, DiagramAnchor::bottom);
    EXPECT_EQ(label.tone, DiagramTextTone::dark);
    EXPECT_FALSE(label.color.has_value());
    EXPECT_EQ(label.details, QStringList{"d"});
    // Odd items stand below the axis.
    const auto two = boxesOf(layoutOf("timeline", flatItems(2)));
    // The axis is a line and is filtered out, leaving a marker and a label per item; the last box
    // is the label of the second item, index 1.
    EXPECT_EQ(two[3].anchor, DiagramAnchor::top);
    EXPECT_GT(two[3].y, H / 2);
}

TEST(DiagramLayout, ColorfulRepeatsAfterSixItems)
{
    const auto boxes = boxesOf(layoutOf("list", flatItems(7), {{"colors", "colorful"}}));
    EXPECT_EQ(boxes[0].color, u"accent1");
    EXPECT_EQ(boxes[5].color, u"accent6");
    EXPECT_EQ(boxes[6].color, u"accent1");
    const auto plain = boxesOf(layoutOf("list", flatItems(3), {{"colors", "accent4"}}));
    for (const auto& b : plain)
        EXPECT_EQ(b.color, u"accent4");
    // An unknown colour name falls back to accent1. The second box is checked because a colourful
    // cycle would give it accent2.
    const auto unknown = boxesOf(layoutOf("list", flatItems(2), {{"colors", "pink"}}));
    EXPECT_EQ(unknown[1].color, u"accent1");
}

TEST(DiagramLayout, DetailsAreDescendantsInPreOrder)
{
    const DiagramItem item{"a", {DiagramItem{"b", {DiagramItem{"c", {}}}}, DiagramItem{"d", {}}}};
    // "c" comes before "d" because each child's subtree is finished first; going level by level
    // would give b, d, c.
    EXPECT_EQ(DiagramLayout::detailsOf(item), (QStringList{"b", "c", "d"}));
    const auto box = boxesOf(layoutOf("list", {item}))[0];
    EXPECT_EQ(box.details, (QStringList{"b", "c", "d"}));
}

TEST(DiagramLayout, FontSizeStaysInRangeOnHalfPoints)
{
    struct Row {
        int64_t lines;
        double w;
        double h;
        int expected;
    };
    // Expected sizes are in hundredths of a point. In the fourth row the width allows 12700 * 6 *
    // 20.3 / (12700 * 6) = 20.3 pt; doubled that is 40.6, which rounds to 41 half points, or 2050.
    // In the last row the height is the limit: 24.4 half points round to 24, or 1200.
    const Row rows[] = {
        {1, 1e9, 1e9, 4000},           // capped at 40 pt
        {1, 1000, 1000, 800},          // floored at 8 pt
        {1, -5, 100, 800},             // degenerate sizes stay in range
        {1, 12700 * 6 * 20.3, 1e9, 2050}, // 20.3 pt rounds to 20.5
        {2, 1e9, 12700 * (3.8 * 12.2), 1200}, // a = 12.2 pt -> 12
    };
    for (const Row& r : rows)
        EXPECT_EQ(DiagramLayout::fontSize(r.lines, r.w, r.h), r.expected) << r.lines << " " << r.w << " " << r.h;
}

TEST(DiagramLayout, StarterItemsPerKind)
{
    // The label function receives a zero-based number and adds one. The hierarchy's root takes
    // number 0, so its second child reads "Item 3".
    const auto label = [](int n) { return QStringLiteral("Item %1").arg(n + 1); };
    const auto hierarchy = starterDiagramItems("hierarchy", label);
    ASSERT_EQ(hierarchy.size(), 1u);
    EXPECT_EQ(hierarchy[0].text, u"Item 1");
    ASSERT_EQ(hierarchy[0].children.size(), 2u);
    EXPECT_EQ(hierarchy[0].children[1].text, u"Item 3");
    EXPECT_EQ(starterDiagramItems("matrix", label).size(), 4u);
    const auto list = starterDiagramItems("list", label);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].text, u"Item 3");
}

} // namespace diagram_layout_test
