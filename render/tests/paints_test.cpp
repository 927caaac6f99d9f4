/*
 * Checks how resolved fills and lines become drawing values: a colour, a dash pattern, a complete
 * stroke, and the heads added at the ends of a line. Model widths go in as EMU and strokes come
 * out in points, at 12700 EMU to the point. A fill or line with nothing to show gives an empty
 * result, not a transparent one. The line end tests start from a finished stroke, whose width
 * sizes the heads and whose colour they take.
 */
#include "render/drawlist/line_end_ops.h"
#include "render/drawlist/paints.h"

#include "model/geometry/path_command.h"
#include "model/style/color.h"

#include <gtest/gtest.h>

namespace paints_test {

using namespace pellavo;
using namespace pellavo::render;
using model::Dash;
using model::DashPreset;

namespace {

model::Ref<model::Fill> fixedFill(uint32_t rgb, double alpha = 1.0)
{
    return model::ColorFill::make(model::FixedColor::make(rgb, alpha));
}

// Sets only the fill and the width, in EMU; a test changes the other properties on the returned
// copy.
model::ResolvedAppearance lineOf(model::Ref<model::Fill> fill, int64_t width)
{
    model::ResolvedAppearance appearance;
    appearance.lineFill = std::move(fill);
    appearance.lineWidth = width;
    return appearance;
}

} // namespace

TEST(Paints, ArgbOfFixedAndGradientFills)
{
    EXPECT_EQ(Paints::argbOf(fixedFill(0x336699), 1.0), 0xFF336699u);
    // The fill's own alpha and the opacity passed in multiply: 0.5 * 0.5 = 0.25, and 0.25 * 255 =
    // 63.75 rounds to 64, which is 0x40.
    EXPECT_EQ(Paints::argbOf(fixedFill(0x336699, 0.5), 0.5), 0x40336699u);
    // A gradient is reduced to the colour of its first stop, so one without stops has no colour,
    // the same answer as for no fill and for null.
    const auto gradient = model::GradientFill::make(
        model::GradientKind::linear,
        {model::ColorStop{0.0, model::FixedColor::make(0x112233)}, model::ColorStop{1.0, model::FixedColor::make(0xFFFFFF)}});
    EXPECT_EQ(Paints::argbOf(gradient, 1.0), 0xFF112233u);
    EXPECT_EQ(Paints::argbOf(model::GradientFill::make(model::GradientKind::linear, {}), 1.0), std::nullopt);
    EXPECT_EQ(Paints::argbOf(model::NoFill::instance(), 1.0), std::nullopt);
    EXPECT_EQ(Paints::argbOf(nullptr, 1.0), std::nullopt);
}

TEST(Paints, DashPatternsScaleWithTheWidth)
{
    using Pattern = std::optional<std::vector<double>>;
    // The preset lengths are multiples of the line width: dash is 4 on and 3 off, so width 2 gives
    // 8 and 6. No pattern is expected for solid, for a custom list with a single entry, or for one
    // whose entries all count as 0.
    const struct {
        Dash dash;
        double width;
        Pattern expected;
    } cases[] = {
        {DashPreset::solid, 2, std::nullopt},
        {DashPreset::dash, 2, std::vector<double>{8, 6}},
        {DashPreset::dot, 1, std::vector<double>{1, 3}},
        {DashPreset::longDashDotDot, 1, std::vector<double>{8, 3, 1, 3, 1, 3}},
        {DashPreset::sysDashDot, 2, std::vector<double>{6, 2, 2, 2}},
        // A width that is not positive and finite counts as 1.
        {DashPreset::sysDash, 0, std::vector<double>{3, 1}},
        {DashPreset::sysDash, std::nan(""), std::vector<double>{3, 1}},
        // Custom dashes are in 1/100000 of the width; negative entries count as 0.
        {Dash::custom({300000, 100000}), 2, std::vector<double>{6, 2}},
        {Dash::custom({300000, -5}), 1, std::vector<double>{3, 0}},
        {Dash::custom({300000}), 1, std::nullopt},
        {Dash::custom({0, -100000}), 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Paints::dashPattern(c.dash, c.width), c.expected) << c.width;
}

TEST(Paints, StrokeOfAResolvedLine)
{
    // 25400 EMU are 2 points, so the preset dash becomes {8, 6} here as well.
    auto appearance = lineOf(fixedFill(0xFF0000), 25400);
    appearance.dash = DashPreset::dash;
    appearance.cap = model::LineCap::square;
    appearance.join = model::LineJoin::bevel;
    appearance.strokeAlign = model::StrokeAlign::inside;
    const auto stroke = Paints::strokeOf(appearance);
    // An ASSERT, because the lines below dereference the stroke.
    ASSERT_TRUE(stroke);
    EXPECT_DOUBLE_EQ(stroke->width, 2.0);
    EXPECT_EQ(stroke->argb, 0xFFFF0000u);
    EXPECT_EQ(stroke->dashes, (std::vector<double>{8, 6}));
    EXPECT_EQ(stroke->cap, DrawCap::square);
    EXPECT_EQ(stroke->join, DrawJoin::bevel);
    EXPECT_EQ(stroke->alignment, DrawStrokeAlign::inside);
}

TEST(Paints, InvisibleLinesGiveNoStrokeButAZeroWidthLineStillStrokes)
{
    // A line can vanish in three ways, each enough alone: no fill, a fill with alpha 0, or an
    // opacity of 0 on the whole appearance.
    EXPECT_FALSE(Paints::strokeOf(lineOf(model::NoFill::instance(), 12700)));
    EXPECT_FALSE(Paints::strokeOf(lineOf(fixedFill(0x000000, 0.0), 12700)));
    auto transparent = lineOf(fixedFill(0x000000), 12700);
    transparent.opacity = 0;
    EXPECT_FALSE(Paints::strokeOf(transparent));

    // Width 0 is not one of those ways: the stroke keeps width 0, and only the dash lengths are
    // computed as if it were 1.
    auto hairline = lineOf(fixedFill(0x000000), 0);
    hairline.dash = DashPreset::dot;
    const auto stroke = Paints::strokeOf(hairline);
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->width, 0.0);
    EXPECT_EQ(stroke->dashes, (std::vector<double>{1, 3})); // measured at width 1
}

TEST(LineEndOps, PointedHeadsAreFilledAndPullTheLineBack)
{
    const DrawStroke stroke{0.5, 0xFF0000FFu, std::vector<double>{1, 1}, DrawCap::round};
    // With the default head size the factor is 3, applied to 0.7 mm, or 1.984 points, because the
    // 0.5 point line is thinner than that. The head is about 5.95 points long.
    const model::ArrowHead triangle{model::ArrowType::triangle};
    const auto [heads, path] =
        addLineEnds(model::PathData::line(0, 0, 100, 0), stroke, triangle, triangle, QStringLiteral("o_1"));
    ASSERT_EQ(heads.size(), 2u);
    const double head = 3 * 1.984251968503937; // hairlines are sized as 0.7 mm lines
    for (const auto& op : heads) {
        EXPECT_EQ(op->sourceId, QStringLiteral("o_1"));
        ASSERT_TRUE(op->fill);
        // A pointed head is a solid shape in the line's colour with no outline, so the line's
        // dashes cannot show on it.
        EXPECT_EQ(op->fill->as<SolidFill>().argb, stroke.argb);
        EXPECT_FALSE(op->stroke);
        ASSERT_TRUE(op->pathBounds());
        EXPECT_NEAR(op->pathBounds()->width, head, 1e-9);
    }
    const auto& commands = path.commands();
    // Each end moves inwards by half a head, to about 2.98 and 97.02, so the line stops beneath
    // the filled head and does not show at its tip.
    EXPECT_NEAR(commands[0]->as<model::MoveTo>().point.x, head / 2, 1e-9);
    EXPECT_NEAR(commands[1]->as<model::LineTo>().point.x, 100 - head / 2, 1e-9);
}

TEST(LineEndOps, OpenArrowIsStrokedLikeTheLineWithoutDashes)
{
    const DrawStroke stroke{4, 0xFF00FF00u, std::vector<double>{12, 4}, DrawCap::round, DrawJoin::bevel,
                            DrawStrokeAlign::inside};
    const auto op = arrowHeadOp(model::ArrowType::open, {10, 0}, {1, 0}, stroke, QStringLiteral("o_2"), 12, 12);
    EXPECT_FALSE(op->fill);
    ASSERT_TRUE(op->stroke);
    // Width, colour and cap are taken from the line, while the dashes are dropped and the join and
    // alignment become miter and center whatever the line has.
    EXPECT_EQ(*op->stroke, (DrawStroke{4, 0xFF00FF00u, std::nullopt, DrawCap::round, DrawJoin::miter,
                                       DrawStrokeAlign::center}));
    EXPECT_FALSE(op->path.isClosed());

    const model::ArrowHead open{model::ArrowType::open};
    const auto line = model::PathData::line(0, 0, 100, 0);
    // The default ArrowHead given for the start adds no head, so only the one at the end is
    // returned.
    const auto [heads, path] = addLineEnds(line, stroke, {}, open, QStringLiteral("o_2"));
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(path.commands()[1]->as<model::LineTo>().point.x, 100); // an open head never shortens the line
}

} // namespace paints_test
