/*
 * Checks how a geometry becomes a drawable outline. rawOutline gives the evaluated result as it
 * is, while outline replaces a missing, empty or non-finite result with the plain rectangle of the
 * requested size. The tests also cover the ways back to simpler forms: toPathGeometry flattens a
 * geometry or a definition into one path, and connectorOf reads the connector kind and adjust
 * values from a preset. Expected fallbacks come from plainRectangle, whose sites are computed by
 * rectangleSites, which is itself checked against the fixed list kSites100By50.
 */
#include "model/shapes/preset_shapes.h"
#include "model/shapes/shape_geometry.h"
#include "model/shapes/shape_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pellavo::model;

namespace pellavo::model {
// GoogleTest finds this overload through argument-dependent lookup, so it has to stand in the
// namespace of ShapeOutline. A failed comparison then shows every path and site on its own line.
void PrintTo(const ShapeOutline& o, std::ostream* os)
{
    *os << o.toString().toStdString();
    for (const OutlinePath& p : o.paths)
        *os << "\n  " << p.toString().toStdString();
    for (const ConnectionSite& s : o.sites)
        *os << "\n  " << s.toString().toStdString();
}
} // namespace pellavo::model

namespace {

// The order is top, left, bottom, right, and it counts in comparisons. Angles are in degrees with
// y pointing down, so the top site {50, 0} faces 270 and the bottom site {50, 50} faces 90.
const std::vector<ConnectionSite> kSites100By50{{{50, 0}, 270}, {{0, 25}, 180}, {{50, 50}, 90}, {{100, 25}, 0}};

ShapeOutline plainRectangle(double w, double h)
{
    ShapeOutline o;
    o.paths.push_back({PathData::rect(0, 0, w, h), PathFillMode::norm, true});
    o.textBox = Box{0, 0, w, h};
    o.sites = ShapeOutline::rectangleSites(w, h);
    return o;
}

} // namespace

// Every preset of the catalogue, at one size, evaluates to a finite outline that
// draws something, so none of them ever needs the rectangle fallback.
class EveryPreset : public ::testing::TestWithParam<QString> {};

TEST_P(EveryPreset, OutlineAt1000By600IsFiniteAndNotEmpty)
{
    const QString& name = GetParam();
    const auto geometry = PresetGeometry::make(name);
    // Asks for the raw outline first, because outline() would hide a failed evaluation behind the
    // rectangle.
    const std::optional<ShapeOutline> raw = geometry->rawOutline(1000, 600);
    ASSERT_TRUE(raw.has_value());
    EXPECT_TRUE(raw->isFinite());
    // Has to stop the test when it fails, since front() is called on this list below.
    ASSERT_FALSE(raw->paths.empty());
    for (const OutlinePath& p : raw->paths) {
        ASSERT_FALSE(p.path.empty());
        EXPECT_EQ(p.path.commands().front()->kind(), PathCommandKind::moveTo);
    }
    const auto bounds = raw->paths.front().path.bounds();
    ASSERT_TRUE(bounds.has_value());
    // Adding width and height lets a flat path with one of them at 0 pass, while a path shrunk to
    // a single point fails.
    EXPECT_GT(bounds->width + bounds->height, 0);
    EXPECT_EQ(geometry->outline(1000, 600), *raw); // no fallback
    EXPECT_EQ(raw->sites.size(), PresetShapes::definition(name)->sites.size());
}

// The last argument names each case after its preset. GoogleTest needs these names to be unique
// and made of letters, digits and underscores, so a catalogue name outside that would break the
// suite.
INSTANTIATE_TEST_SUITE_P(PresetShapes, EveryPreset, ::testing::ValuesIn(PresetShapes::names()),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });

TEST(ShapeOutline, RectangleWithAndWithoutRoundedCorners)
{
    EXPECT_EQ(ShapeOutline::rectangle(100, 50), plainRectangle(100, 50));
    EXPECT_EQ(ShapeOutline::rectangleSites(100, 50), kSites100By50);

    const ShapeOutline r10 = ShapeOutline::rectangle(100, 50, 10);
    // The text box is inset by radius × 0.29289, here 10 × 0.29289 = 2.9289. That factor is 1 −
    // 1/√2 rounded to five places; the exact value would differ by about 3e-5 and miss the 1e-12
    // tolerance.
    EXPECT_NEAR(r10.textBox.x, 2.9289, 1e-12);
    EXPECT_NEAR(r10.textBox.y, 2.9289, 1e-12);
    EXPECT_NEAR(r10.textBox.width, 100 - 2 * 2.9289, 1e-12);
    EXPECT_NEAR(r10.textBox.height, 50 - 2 * 2.9289, 1e-12);
    EXPECT_EQ(r10.paths[0].path.size(), 10u); // four lines, four corners, move and close
    EXPECT_EQ(r10.sites, kSites100By50);

    // The radius is cut to half the shorter side, 50 / 2 = 25, so the inset is 25 × 0.29289 =
    // 7.32225 and not 40 × 0.29289.
    const ShapeOutline r40 = ShapeOutline::rectangle(100, 50, 40); // limited to 25
    EXPECT_NEAR(r40.textBox.x, 7.32225, 1e-12);
    EXPECT_NEAR(r40.textBox.height, 50 - 2 * 7.32225, 1e-12);
}

TEST(ShapeOutline, FinitenessCoversPointsControlPointsTextBoxAndSites)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(plainRectangle(10, 10).isFinite());
    ShapeOutline o = plainRectangle(10, 10);
    // The NaN sits in a control point while the end point {2, 2} is finite, so a check of end
    // points alone would miss it. The path is also unfilled and comes second, so neither fill mode
    // nor position may exempt it.
    o.paths.push_back({PathData({MoveTo::make({0, 0}), CubicTo::make({0, nan}, {1, 1}, {2, 2})}), PathFillMode::none, true});
    EXPECT_FALSE(o.isFinite());
    o = plainRectangle(10, 10);
    o.textBox.width = inf;
    EXPECT_FALSE(o.isFinite());
    o = plainRectangle(10, 10);
    o.sites[3].angle = nan;
    EXPECT_FALSE(o.isFinite());
    o = plainRectangle(10, 10);
    o.sites[1].position.y = -inf;
    EXPECT_FALSE(o.isFinite());
}

TEST(ShapeOutline, FillPathJoinsEveryFilledPathInOrder)
{
    // Magnetic disk: a filled path without stroke, then two stroked paths without fill.
    const ShapeOutline disk = PresetGeometry(u"flowChartMagneticDisk"_qs).outline(600, 600);
    ASSERT_EQ(disk.paths.size(), 3u);
    EXPECT_EQ(disk.fillPath(), disk.paths[0].path);
    EXPECT_EQ(disk.fillPath().commands()[1].get(), disk.paths[0].path.commands()[1].get()); // shared commands

    ShapeOutline two = plainRectangle(10, 10);
    two.paths.push_back({PathData::rect(2, 2, 3, 3), PathFillMode::darken, false});
    two.paths.push_back({PathData::line(0, 0, 9, 9), PathFillMode::none, true});
    const PathData fill = two.fillPath();
    // Two rectangles of five commands each make 10: darken counts as a fill even without a stroke,
    // and the line with fill mode none adds nothing. Index 5 is therefore the move that opens the
    // second rectangle.
    ASSERT_EQ(fill.size(), 10u);
    EXPECT_EQ(fill.commands()[5]->as<MoveTo>().point, (Vec2{2, 2}));
    EXPECT_TRUE(ShapeOutline{}.fillPath().empty());
}

TEST(ShapeGeometryOutline, UnknownPresetGivesTheRectangleWithItsFourSites)
{
    const PresetGeometry unknown(u"noSuchShape"_qs);
    // An unknown name gives no outline at all, which differs from an outline without paths;
    // outline() turns both into the rectangle.
    EXPECT_EQ(unknown.rawOutline(100, 50), std::nullopt);
    const ShapeOutline o = unknown.outline(100, 50);
    EXPECT_EQ(o, plainRectangle(100, 50));
    EXPECT_EQ(o.sites, kSites100By50);
    EXPECT_TRUE(o.paths[0].path.isClosed());
}

TEST(ShapeGeometryOutline, RectPresetWithAndWithoutCornerRadius)
{
    const PresetGeometry rect(u"rect"_qs);
    const ShapeOutline plain = rect.outline(100, 50);
    EXPECT_EQ(plain.sites, kSites100By50); // from the catalogue, same order as the fallback
    EXPECT_EQ(plain.paths[0].path, PathData::rect(0, 0, 100, 50));
    EXPECT_EQ(plain.textBox, (Box{0, 0, 100, 50}));
    EXPECT_EQ(rect.outline(100, 50, 10), ShapeOutline::rectangle(100, 50, 10));
    // The radius only rounds "rect".
    const PresetGeometry ellipse(u"ellipse"_qs);
    EXPECT_EQ(ellipse.outline(100, 50, 10), ellipse.outline(100, 50));
}

TEST(ShapeGeometryOutline, EmptyOrNonFiniteOutlinesFallBackToTheRectangle)
{
    // A custom geometry whose only path has no commands.
    ShapeDefinition empty;
    empty.paths.push_back({});
    EXPECT_EQ(OoxmlGeometry(makeRef<ShapeDefinition>(empty)).outline(100, 50), plainRectangle(100, 50));
    // No paths at all.
    EXPECT_EQ(OoxmlGeometry(makeRef<ShapeDefinition>()).outline(100, 50), plainRectangle(100, 50));
    // An empty plain path.
    EXPECT_EQ(PathGeometry(PathData(), 10, 10, true).outline(100, 50), plainRectangle(100, 50));
    // A preset evaluated at an infinite size.
    const double inf = std::numeric_limits<double>::infinity();
    // The fallback is not tested for finiteness again, so a caller that passes an infinite size
    // gets a non-finite outline back.
    const ShapeOutline o = PresetGeometry(u"ellipse"_qs).outline(inf, 50);
    EXPECT_FALSE(o.isFinite()); // the rectangle of an infinite size is what was asked for
    EXPECT_EQ(o.paths.size(), 1u);
    EXPECT_EQ(o.sites.size(), 4u);
    // Custom geometries with a non-finite site or control point.
    for (const char16_t* text : {u"c 0 1e308 0\nc 0 1e309 0\np - - norm 1\nM 0 0\nL r b\n",
                                 u"p - - norm 1\nM -1.5e308 0\nQ 1.5e308 0 0 0\n"}) {
        // In the first text 1e309 lies beyond the largest double, about 1.8e308, while 1e308 is
        // still within it. In the second each written number fits, but the distance 1.5e308 −
        // (−1.5e308) = 3e308 does not, so finite input can still give a non-finite outline.
        const auto bad = makeRef<ShapeDefinition>(ShapeDefinition::parse(QString::fromUtf16(text)));
        EXPECT_FALSE(OoxmlGeometry(bad).rawOutline(100, 50)->isFinite());
        EXPECT_EQ(OoxmlGeometry(bad).outline(100, 50), plainRectangle(100, 50));
    }
}

TEST(ShapeGeometryOutline, OoxmlGeometryEvaluatesItsDefinitionWithoutOverrides)
{
    const auto def = PresetShapes::definition(u"roundRect");
    const OoxmlGeometry custom(def);
    EXPECT_EQ(custom.outline(300, 100), def->outline(300, 100));
    EXPECT_EQ(custom.outline(300, 100), PresetGeometry(u"roundRect"_qs).outline(300, 100));
    // Asking the same object for a second size would expose a result wrongly kept from the first.
    EXPECT_EQ(custom.outline(30, 10), def->outline(30, 10)); // compiled once, any size
}

TEST(ShapeGeometryOutline, PathGeometryScalesToTheSizeAndHasNoSites)
{
    const PathGeometry path(PathData::polygon({Vec2{0, 0}, Vec2{10, 0}, Vec2{10, 10}}), 10, 10, false);
    const ShapeOutline o = path.outline(100, 200);
    ASSERT_EQ(o.paths.size(), 1u);
    // Each axis has its own factor, 100 / 10 = 10 across and 200 / 10 = 20 down, so {10, 10} lands
    // on {100, 200}.
    EXPECT_EQ(o.paths[0].path, PathData::polygon({Vec2{0, 0}, Vec2{100, 0}, Vec2{100, 200}}));
    // The filled flag affects the fill mode alone: an unfilled path is still stroked.
    EXPECT_EQ(o.paths[0].fillMode, PathFillMode::none);
    EXPECT_TRUE(o.paths[0].stroke);
    EXPECT_TRUE(o.sites.empty());
    EXPECT_EQ(o.textBox, (Box{0, 0, 100, 200}));
    // A stored size below 1 is not scaled.
    const PathGeometry unscaled(PathData::line(0, 0, 3, 4), 0, 0, true);
    // With a stored size of 0 there is nothing to divide by, so the point {3, 4} keeps its
    // coordinates while the shape is 100 by 200.
    EXPECT_EQ(unscaled.outline(100, 200).paths[0].path, PathData::line(0, 0, 3, 4));
}

TEST(ShapeGeometryOutline, OdfGeometryUsesItsEnhancedPathAndFallsBackWhenEmpty)
{
    OdfGeometry::Fields f;
    f.enhancedPath = u"M 0 0 L 21600 0 10800 21600 Z N"_qs;
    f.gluePoints = u"10800 0"_qs;
    const OdfGeometry triangle(f);
    const ShapeOutline o = triangle.outline(200, 100);
    ASSERT_EQ(o.paths.size(), 1u);
    // Without a view box the coordinates run over 21600 by 21600. The point 10800, 21600 becomes
    // 10800 / 21600 × 200 = 100 across and 21600 / 21600 × 100 = 100 down; the glue point 10800, 0
    // scales the same way to {100, 0}.
    EXPECT_EQ(o.paths[0].path, PathData::polygon({Vec2{0, 0}, Vec2{200, 0}, Vec2{100, 100}}));
    EXPECT_EQ(o.sites, (std::vector<ConnectionSite>{{{100, 0}, 0}}));
    EXPECT_EQ(triangle.rawOutline(200, 100), o);

    // A view box of width 0 on a shape of width 0 draws nothing: the rectangle.
    f.viewBox = u"0 0 0 0"_qs;
    // The raw outline exists but has no paths, so the fallback has to look at the path list as
    // well as at the optional.
    EXPECT_TRUE(OdfGeometry(f).rawOutline(0, 50)->paths.empty());
    EXPECT_EQ(OdfGeometry(f).outline(0, 50), plainRectangle(0, 50));
}

TEST(ShapeGeometryToPath, PlainPathOfAnyGeometry)
{
    const Ref<ShapeGeometry> path = PathGeometry::make(PathData::rect(0, 0, 100, 50), 100, 50, false);
    // 99.6 and 50.4 round to the stored 100 and 50, so the very same object comes back; the test
    // compares pointers.
    EXPECT_EQ(ShapeGeometry::toPathGeometry(path, 99.6, 50.4).get(), path.get());
    const auto tiny = ShapeGeometry::toPathGeometry(path, 0.2, 0.2);
    // 0.2 rounds to 0 and is raised to 1, the smallest size used, and the path is scaled down to
    // match.
    EXPECT_EQ(tiny->width, 1);
    EXPECT_EQ(tiny->height, 1);
    EXPECT_FALSE(tiny->filled); // keeps its own flag
    EXPECT_EQ(tiny->path, PathData::rect(0, 0, 1, 1));
    // A NaN width also ends up as 1 instead of reaching the scale factors.
    EXPECT_EQ(ShapeGeometry::toPathGeometry(path, std::nan(""), 2.5)->width, 1);
    // Halves round up: 2.5 gives 3.
    EXPECT_EQ(ShapeGeometry::toPathGeometry(path, 1, 2.5)->height, 3);

    // Donut: both subpaths in one path, every coordinate whole.
    const auto donut = ShapeGeometry::toPathGeometry(PresetGeometry::make(u"donut"_qs), 200, 100);
    EXPECT_EQ(donut->width, 200);
    int moves = 0;
    for (const auto& c : donut->path.commands()) {
        // The comparison adds 1 for each move and 0 otherwise, so the sum counts the subpaths.
        moves += c->kind() == PathCommandKind::moveTo;
        // Commands without an end point are skipped; for the others the rounding is checked at the
        // end point, not at control points.
        if (const auto p = c->endPoint()) {
            EXPECT_EQ(p->x, std::round(p->x));
            EXPECT_EQ(p->y, std::round(p->y));
        }
    }
    EXPECT_EQ(moves, 2);
    EXPECT_TRUE(donut->filled);

    // Magnetic disk: the three paths joined, filled because the first one is.
    const auto disk = ShapeGeometry::toPathGeometry(PresetGeometry::make(u"flowChartMagneticDisk"_qs), 600, 600);
    const ShapeOutline o = PresetGeometry(u"flowChartMagneticDisk"_qs).outline(600, 600);
    // fillPath would keep just the first of these three paths. Here the unfilled ones are joined
    // in as well, so their command counts add up.
    EXPECT_EQ(disk->path.size(), o.paths[0].path.size() + o.paths[1].path.size() + o.paths[2].path.size());
    EXPECT_TRUE(disk->filled);
    // Only unfilled paths: not filled.
    EXPECT_FALSE(ShapeGeometry::toPathGeometry(PresetGeometry::make(u"bentConnector3"_qs), 10, 10)->filled);
}

TEST(ShapeDefinitionToPath, OnlyPlainIntegerPathsBecomePathGeometry)
{
    // In this text form a p line gives the width, height, fill mode and stroke flag of a path, and
    // the command lines after it belong to that path.
    const QString plain = u"p 100 100 norm 1\nM 0 0\nL 100 100\nZ\n"_qs;
    const auto path = ShapeDefinition::parse(plain).toPathGeometry();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->width, 100);
    EXPECT_EQ(path->height, 100);
    EXPECT_TRUE(path->filled);
    EXPECT_EQ(path->path, PathData({MoveTo::make({0, 0}), LineTo::make({100, 100}), ClosePath::instance()}));

    // This r line is accepted because 0 t r b spans the whole shape, which is the text box a
    // PathGeometry gives anyway; il in place of 0 is refused below. A cubic curve and a negative
    // integer pass too.
    const auto unfilled = ShapeDefinition::parse(u"r 0 t r b\np 5 5 none 1\nM 0 0\nC 1 2 3 4 5 -5\n"_qs).toPathGeometry();
    ASSERT_TRUE(unfilled);
    EXPECT_FALSE(unfilled->filled);

    // A PathGeometry has one size and one filled flag, and its outline is stroked and has no
    // sites. A definition that says more, such as a site or a second fill, would lose it in the
    // conversion.
    for (const char16_t* refused : {
             u"p 100 100 norm 1\nM 0 0\nA 10 10 0 cd4\n",          // an arc
             u"p 100 100 norm 1\nM 0 0\nQ 1 1 2 2\n",              // a quadratic
             u"g x */ w 1 2\np 100 100 norm 1\nM 0 0\nL 1 1\n",    // a guide
             u"c 0 r b\np 100 100 norm 1\nM 0 0\nL 1 1\n",         // a site
             u"r il t r b\np 100 100 norm 1\nM 0 0\nL 1 1\n",      // a smaller text rectangle
             u"p 100 100 norm 1\nM 0 0\np 50 100 norm 1\nL 1 1\n", // paths of different sizes
             u"p 100 100 norm 1\nM 0 0\np 100 100 none 1\nL 1 1\n",// paths of different fills
             u"p 100 100 norm 0\nM 0 0\nL 1 1\n",                  // not stroked
             u"p 100 100 darken 1\nM 0 0\nL 1 1\n",                // a shading fill
             u"p - - norm 1\nM 0 0\nL 1 1\n",                      // no own size
             u"p 0 100 norm 1\nM 0 0\nL 0 1\n",                    // no width to scale by
             u"p 100 0 norm 1\nM 0 0\nL 1 0\n",                    // no height to scale by
             u"p 100 100 norm 1\nM 0 0\nL 1.5 1\n",                // not an integer
             u"p 100 100 norm 1\nM 0 0\nL r b\n",                  // a name
             u"p 100 100 norm 1\nM 0\nL 1 1\n",                    // too few arguments
             u"p 100 100 norm 1\nL 1 1\nM 0 0\n",                  // does not start with a move
             u"p 100 100 norm 1\n",                                // empty
         }) {
        // Refusal is a null result, not an exception. The text is printed on failure because
        // nothing else tells the loop's cases apart.
        EXPECT_EQ(ShapeDefinition::parse(QString::fromUtf16(refused)).toPathGeometry(), nullptr)
            << QString::fromUtf16(refused).toStdString();
    }
}

TEST(ConnectorOf, ConnectorPresetsAndTheirAdjustValues)
{
    using Result = std::optional<std::pair<ConnectorKind, std::vector<int64_t>>>;
    // For bentConnector3 an unset adj1 gives an empty list rather than a default, so the caller
    // can tell it from a value that was set, like the 30000 below.
    EXPECT_EQ(connectorOf(PresetGeometry(u"bentConnector3"_qs)), (Result{{ConnectorKind::elbow, {}}}));
    EXPECT_EQ(connectorOf(PresetGeometry(u"bentConnector3"_qs, {{u"adj1"_qs, 30000}})),
              (Result{{ConnectorKind::elbow, {30000}}}));
    // With 4 or 5 in the name, missing values are filled with 50000 and the list has a fixed
    // length: two values for 4, three for 5. Setting only adj2 = -7 on curvedConnector5 thus gives
    // 50000, -7, 50000.
    EXPECT_EQ(connectorOf(PresetGeometry(u"bentConnector4"_qs)), (Result{{ConnectorKind::elbow, {50000, 50000}}}));
    EXPECT_EQ(connectorOf(PresetGeometry(u"curvedConnector5"_qs, {{u"adj2"_qs, -7}})),
              (Result{{ConnectorKind::curved, {50000, -7, 50000}}}));
    EXPECT_EQ(connectorOf(PresetGeometry(u"curvedConnector2"_qs)), (Result{{ConnectorKind::curved, {}}}));
    EXPECT_EQ(connectorOf(PresetGeometry(u"line"_qs)), (Result{{ConnectorKind::straight, {}}}));
    // A straight connector drops its adjust values, so the stored adj1 does not appear.
    EXPECT_EQ(connectorOf(PresetGeometry(u"straightConnector1"_qs, {{u"adj1"_qs, 1}})),
              (Result{{ConnectorKind::straight, {}}}));
    EXPECT_EQ(connectorOf(PresetGeometry(u"rect"_qs)), std::nullopt);
    // The whole name has to be known; beginning with bentConnector is not enough.
    EXPECT_EQ(connectorOf(PresetGeometry(u"bentConnector6"_qs)), std::nullopt);
    EXPECT_EQ(connectorOf(PathGeometry(PathData::line(0, 0, 1, 1), 1, 1, false)), std::nullopt);
}

TEST(ShapeOutline, TextForms)
{
    EXPECT_EQ(ShapeOutline::rectangle(100, 50).toString(),
              u"ShapeOutline(1 caminhos, Box(0.0, 0.0, 100.0 × 50.0), 4 pontos de ligação)"_qs);
    EXPECT_EQ(ShapeOutline::rectangleSites(100, 50)[0].toString(), u"ConnectionSite(Vec2(50.0, 0.0), 270.0)"_qs);
    EXPECT_EQ((OutlinePath{PathData::line(0, 0, 1, 1), PathFillMode::none, false}).toString(),
              u"OutlinePath(none, noStroke, M 0.0 0.0 L 1.0 1.0)"_qs);
}
