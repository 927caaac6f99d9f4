/*
 * Checks the bounds that draw ops report, the assets a draw list names and the order in which ops
 * are walked, all without painting. Ops are built through their make functions and their boxes
 * compared with figures worked out by hand, so a change to a margin, or to how clip, shadow and
 * transform combine, shows up as a wrong number. The last two tests nest ops in groups to check
 * that assets and walks reach the children.
 */
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"

#include <gtest/gtest.h>

namespace draw_list_test {

using namespace pellavo;
using namespace pellavo::render;
using model::Affine;
using model::Box;
using model::PathData;

// Compares with a tolerance because a rotation leaves rounding errors; a side that fails prints
// the whole actual box.
void expectBox(const Box& actual, const Box& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << actual.toString().toStdString();
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << actual.toString().toStdString();
    EXPECT_NEAR(actual.width, expected.width, 1e-9) << actual.toString().toStdString();
    EXPECT_NEAR(actual.height, expected.height, 1e-9) << actual.toString().toStdString();
}

DrawStroke strokeOf(double width, DrawStrokeAlign align)
{
    DrawStroke stroke;
    stroke.width = width;
    stroke.argb = 0xFF000000;
    stroke.alignment = align;
    return stroke;
}

// The margin is the stroke's part beyond the path plus one point. A centred stroke of 4 puts 2
// outside, so 10,20 30x40 grows by 3 on each side to 7,17 36x46; an outside one grows it by 5, an
// inside one by 1, as with no stroke. An empty path counts as a zero-size box at the origin and
// takes the same margins.
TEST(DrawPathBounds, GrowByTheStrokePartOutsideThePathAndOnePoint)
{
    struct Case {
        const char* name;
        PathData path;
        std::optional<DrawStroke> stroke;
        Box expected;
    };
    const PathData rect = PathData::rect(10, 20, 30, 40);
    const std::vector<Case> cases = {
        {"empty, no stroke", PathData{}, std::nullopt, {-1, -1, 2, 2}},
        {"empty, centred 4", PathData{}, strokeOf(4, DrawStrokeAlign::center), {-3, -3, 6, 6}},
        {"rect, no stroke", rect, std::nullopt, {9, 19, 32, 42}},
        {"rect, centred 4", rect, strokeOf(4, DrawStrokeAlign::center), {7, 17, 36, 46}},
        {"rect, outside 4", rect, strokeOf(4, DrawStrokeAlign::outside), {5, 15, 40, 50}},
        {"rect, inside 4", rect, strokeOf(4, DrawStrokeAlign::inside), {9, 19, 32, 42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto op = DrawPath::make(QStringLiteral("o"), c.path, nullptr, c.stroke);
        expectBox(op->bounds(), c.expected);
        // The same address twice: bounds() hands out a reference to one stored box, not a fresh
        // box per call.
        EXPECT_EQ(&op->bounds(), &op->bounds());
    }
}

TEST(DrawPathBounds, EmptyOwnerMeansNoSource)
{
    EXPECT_FALSE(DrawPath::make(QString(), PathData{})->sourceId.has_value());
    EXPECT_EQ(DrawPath::make(QStringLiteral("s1"), PathData{})->sourceId, QStringLiteral("s1"));
}

// A run's box goes from baselineY - ascent to baselineY + descent, 2 to 12 for the first run. The
// union moved by (100, 200) is (100, 202) .. (150, 232), and two points on each side give 98,200
// 54x34.
TEST(DrawTextBounds, UnionOfMappedRunBoxesGrownByTwo)
{
    DrawTextRun a;
    a.x = 0;
    a.baselineY = 10;
    a.width = 20;
    a.ascent = 8;
    a.descent = 2;
    DrawTextRun b = a;
    b.x = 30;
    b.baselineY = 30;
    const auto text = DrawText::make(QStringLiteral("t"), {a, b}, Affine::translation(100, 200));
    // runs span (0, 2) .. (50, 32)
    expectBox(text->bounds(), {98, 200, 54, 34});
    // With no runs the translation has no effect: a zero-size box at the origin, grown by two.
    expectBox(DrawText::make(std::nullopt, {}, Affine::translation(5, 5))->bounds(), {-2, -2, 4, 4});
}

TEST(DrawImageBounds, MappedRectangleGrownByOne)
{
    DrawImageSpec spec;
    spec.assetId = QStringLiteral("m1");
    spec.width = 10;
    spec.height = 20;
    // In floating point the cosine of M_PI / 2 is not exactly zero, which expectBox's tolerance
    // absorbs.
    spec.transform = Affine::rotation(M_PI / 2);
    // (0..10, 0..20) turned a quarter: x in -20..0, y in 0..10
    expectBox(DrawImage::make(std::nullopt, spec)->bounds(), {-21, -1, 22, 12});
}

// In the shadow case the child's box moves to 9..21 across and, inflated by 2, spans 7..23 by
// -3..13. Joined with the child's own -1..11 that makes -1..23 by -3..13, or 24x16: the shadow
// adds to the children's box and does not replace it.
TEST(DrawGroupBounds, ChildrenThenClipThenShadowThenTransform)
{
    const auto child = DrawPath::make(QStringLiteral("c"), PathData::rect(0, 0, 10, 10)); // bounds -1..11
    // Unlike an empty path, a childless group gets no margin.
    expectBox(DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{})->bounds(), {0, 0, 0, 0});
    // An empty group still takes its transform: the empty box moved.
    expectBox(DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{}, Affine::translation(5, 7))->bounds(),
              {5, 7, 0, 0});

    expectBox(DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{child}, std::nullopt, 1.0,
                              PathData::rect(5, 5, 100, 100))
                  ->bounds(),
              {5, 5, 6, 6});
    // A clip that misses the children leaves a zero-size box at the larger left and top.
    expectBox(DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{child}, std::nullopt, 1.0,
                              PathData::rect(50, 60, 10, 10))
                  ->bounds(),
              {50, 60, 0, 0});
    // Shadow moved by (10, 0) and blurred by 1: inflated by 2.
    expectBox(DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{child}, std::nullopt, 1.0, std::nullopt,
                              DrawShadow{0xFF000000, 1, 10, 0})
                  ->bounds(),
              {-1, -3, 24, 16});
    // The child's margin is scaled too: -1..11 becomes -2..22 across and -3..33 down.
    expectBox(DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{child}, Affine::scale(2, 3))->bounds(),
              {-2, -3, 24, 36});
}

TEST(DrawListAssets, ImagesAndPictureFillsOnceEachNotFallbacks)
{
    DrawImageSpec first;
    first.assetId = QStringLiteral("a");
    first.fallback = QStringLiteral("only-fallback");
    // Asset a is named by two images, one of them inside the group, and by a fill, yet counts
    // once; b is found only through the group's fill.
    DrawImageSpec again = first;
    const auto fillOp = DrawPath::make(QStringLiteral("p"), PathData::rect(0, 0, 1, 1),
                                       ImageFill::make(QStringLiteral("a"), {}, false, 0.75, 1.0));
    const auto other = DrawPath::make(QStringLiteral("p"), PathData::rect(0, 0, 1, 1),
                                      ImageFill::make(QStringLiteral("b"), {}, true, 0.75, 1.0));
    const auto nested = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{DrawImage::make(std::nullopt, again), other});
    const DrawList list({0, 0, 100, 100}, {DrawImage::make(std::nullopt, first), fillOp, nested}, 0xFFFFFFFF,
                        QStringLiteral("s"));
    EXPECT_EQ(*list.assetIds(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    // Both results are alive during the comparison, so a set rebuilt on each call would have
    // another address.
    EXPECT_EQ(list.assetIds().get(), list.assetIds().get());

    const DrawList empty({0, 0, 1, 1}, {}, 0, QStringLiteral("o"));
    EXPECT_TRUE(empty.assetIds()->isEmpty());
}

TEST(DrawListWalk, PreOrderDepthFirstAndStops)
{
    const auto leaf = [](const char* id) { return DrawPath::make(QString::fromLatin1(id), PathData{}); };
    const auto inner = DrawGroup::make(QStringLiteral("g2"), std::vector<DrawOpRef>{leaf("c")});
    const auto outer = DrawGroup::make(QStringLiteral("g1"), std::vector<DrawOpRef>{leaf("b"), inner, leaf("d")});
    const std::vector<DrawOpRef> ops{leaf("a"), outer, leaf("e")};
    QStringList seen;
    EXPECT_TRUE(walkOps(ops, [&](const DrawOp& op) {
        seen << op.sourceId.value_or(QString());
        return true;
    }));
    EXPECT_EQ(seen.join(','), QStringLiteral("a,g1,b,g2,c,d,e"));
    seen.clear();
    // Returning false at g2 ends the whole walk, not just that branch: its child c is skipped, and
    // so are d and e in the levels above.
    EXPECT_FALSE(walkOps(ops, [&](const DrawOp& op) {
        seen << op.sourceId.value_or(QString());
        return op.sourceId != QStringLiteral("g2");
    }));
    EXPECT_EQ(seen.join(','), QStringLiteral("a,g1,b,g2"));
}

} // namespace draw_list_test
