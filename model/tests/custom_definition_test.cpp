// Custom definitions made from any geometry: exact paths, rescaled paths, evaluated
// outlines with text rectangles and sites as guides, and round trips back through
// the evaluator and the plain-path reading.
#include "model/geometry/path_builder.h"
#include "model/shapes/custom_definition.h"
#include "model/shapes/shape_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace custom_definition_test {

using namespace pellavo::model;

namespace {

// The commands of a definition path as text, one command per entry.
QStringList commandTexts(const ShapePathDef& path)
{
    QStringList out;
    // The expected lists compare these strings literally, so a command without arguments keeps the
    // space after its name, as in "close ".
    for (const auto& c : path.commands)
        out << c.toString();
    return out;
}

// Supplies one filled and stroked 400 × 200 rectangle, so a test varies just the text box and the
// sites. Calls pass 400 and 200 as the object size too, which keeps path coordinates at scale 1.
// Box holds x, y, width and height, not two corners.
ShapeOutline outlineWith(Box textBox, std::vector<ConnectionSite> sites = {})
{
    ShapeOutline outline;
    outline.paths.push_back(OutlinePath{PathData::rect(0, 0, 400, 200), PathFillMode::norm, true});
    outline.textBox = textBox;
    outline.sites = std::move(sites);
    return outline;
}

} // namespace

TEST(CustomDefinition, WholeUnitPathKeepsItsOwnSpaceAtAnySize)
{
    // Each coordinate is a whole number, which lets the definition keep the 500 × 300 path space
    // instead of taking on the object's size.
    const PathData path
        = PathBuilder().moveTo(0, 0).lineTo(500, 0).cubicTo(500, 100, 400, 300, 250, 300).close().build();
    const auto freeform = PathGeometry::make(path, 500, 300, true);
    // The object size must not leak into the result, not even when it is smaller than the path or
    // zero.
    for (auto [w, h] : {std::pair<int64_t, int64_t>{1000, 2000}, {7, 3}, {0, 0}}) {
        const auto def = CustomDefinition::fromGeometry(*freeform, w, h);
        ASSERT_EQ(def->paths.size(), 1u);
        const ShapePathDef& p = def->paths[0];
        EXPECT_EQ(p.width, 500);
        EXPECT_EQ(p.height, 300);
        EXPECT_EQ(p.fill, PathFillMode::norm);
        EXPECT_TRUE(p.stroke);
        EXPECT_EQ(commandTexts(p),
                  (QStringList{"moveTo 0 0", "lineTo 500 0", "cubicTo 500 100 400 300 250 300", "close "}));
        EXPECT_TRUE(def->guides.empty());
        EXPECT_TRUE(def->sites.empty());
        EXPECT_TRUE(def->adjusts.empty());
        EXPECT_FALSE(def->textRect);
        // Read back as a plain path it is the very geometry it came from.
        const auto back = def->toPathGeometry();
        // The assertion has to come before the dereference below, because the plain-path reading
        // can come back empty.
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, *freeform);
    }
    // An unfilled path gives fill mode none and still reads back.
    const auto open = PathGeometry::make(PathData::line(0, 0, 10, 10), 10, 10, false);
    const auto def = CustomDefinition::fromPathGeometry(*open, 50, 50);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->paths[0].fill, PathFillMode::none);
    EXPECT_EQ(*def->toPathGeometry(), *open);
}

TEST(CustomDefinition, FractionalPathIsRescaledToTheObjectAndRounded)
{
    // The 10.5 and 100.25 rule out an exact copy, so the path is rescaled to the object: x by 200
    // / 100 = 2 and y by 300 / 100 = 3. That turns 10.5 into 21, 50 into 150, and 100.25 into
    // 300.75, which rounds to 301.
    const PathData path = PathData::polygon({{0, 0}, {10.5, 50}, {100, 100.25}});
    const auto geometry = PathGeometry::make(path, 100, 100, true);
    const auto def = CustomDefinition::fromGeometry(*geometry, 200, 300);
    ASSERT_EQ(def->paths.size(), 1u);
    EXPECT_EQ(def->paths[0].width, 200);
    EXPECT_EQ(def->paths[0].height, 300);
    EXPECT_EQ(commandTexts(def->paths[0]), (QStringList{"moveTo 0 0", "lineTo 21 150", "lineTo 200 301", "close "}));
    const auto back = def->toPathGeometry();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 200);
    // Rounding loses the fractions for good, so the reading back equals the scaled and rounded
    // path, not the original one.
    EXPECT_EQ(back->path, path.transform(Affine::scale(2, 3)).rounded());

    // Halves round away from zero, negative ones too.
    const auto halves = PathGeometry::make(PathData::polygon({{-0.25, 0}, {0.25, 0.5}}), 1, 1, true);
    EXPECT_EQ(commandTexts(CustomDefinition::fromPathGeometry(*halves, 10, 10)->paths[0]),
              (QStringList{"moveTo -3 0", "lineTo 3 5", "close "}));
}

TEST(CustomDefinition, ZeroSizedObjectIsTreatedAsOneUnit)
{
    // The 0.5 forces the rescaling branch, where the object size matters; a whole-unit path would
    // ignore it. Both 0 and -5 are raised to 1, so zero and negative sizes share one rule.
    const auto fractional = PathGeometry::make(PathData::polygon({{0.5, 0}, {1, 1}}), 1, 1, true);
    const auto def = CustomDefinition::fromGeometry(*fractional, 0, -5);
    EXPECT_EQ(def->paths[0].width, 1);
    EXPECT_EQ(def->paths[0].height, 1);

    // Width and height are raised separately: the zero width becomes 1 while the height stays 500.
    const auto rect = CustomDefinition::fromGeometry(*PresetGeometry::make("rect"), 0, 500);
    ASSERT_EQ(rect->paths.size(), 1u);
    EXPECT_EQ(rect->paths[0].width, 1);
    EXPECT_EQ(commandTexts(rect->paths[0]),
              (QStringList{"moveTo 0 0", "lineTo 1 0", "lineTo 1 500", "lineTo 0 500", "close "}));
    EXPECT_EQ(*rect->textRect, (TextRectDef{"l", "t", "r", "b"}));
}

TEST(CustomDefinition, PathThatDoesNotStartWithAMoveIsDeclinedAndDrawnAsItsOutline)
{
    // An empty path has no first command at all, so it falls under the same refusal as a path that
    // opens with a line. The direct conversion answers with null here, and callers must test for
    // it.
    const auto empty = PathGeometry::make(PathData(), 10, 10, true);
    EXPECT_FALSE(CustomDefinition::fromPathGeometry(*empty, 300, 200));
    const auto noMove = PathGeometry::make(PathData{LineTo::make({5, 5}), LineTo::make({10, 0})}, 10, 10, true);
    EXPECT_FALSE(CustomDefinition::fromPathGeometry(*noMove, 300, 200));

    // The empty path's outline falls back to the rectangle, with its four sites.
    const auto def = CustomDefinition::fromGeometry(*empty, 300, 200);
    ASSERT_EQ(def->paths.size(), 1u);
    EXPECT_EQ(commandTexts(def->paths[0]),
              (QStringList{"moveTo 0 0", "lineTo 300 0", "lineTo 300 200", "lineTo 0 200", "close "}));
    // The sites run top, left, bottom, right. Angles are in 60000ths of a degree, so 16200000 is
    // 270° and 5400000 is 90°. Each site lies on one edge, which has a built-in name, and needs a
    // guide just for its other coordinate; that is why site i refers to guide i.
    ASSERT_EQ(def->sites.size(), 4u);
    EXPECT_EQ(def->sites[0], (ConnectionSiteDef{"16200000", "g0", "t"}));
    EXPECT_EQ(def->sites[1], (ConnectionSiteDef{"10800000", "l", "g1"}));
    EXPECT_EQ(def->sites[2], (ConnectionSiteDef{"5400000", "g2", "b"}));
    EXPECT_EQ(def->sites[3], (ConnectionSiteDef{"0", "r", "g3"}));
    // The formula multiplies and then divides: 300 * 50000 / 100000 = 150, the middle of the top
    // edge. Being relative to w, it follows the object when it is resized.
    EXPECT_EQ(def->guides[0], (GuideDef{"g0", "*/ w 50000 100000"}));
    EXPECT_EQ(def->guides[1], (GuideDef{"g1", "*/ h 50000 100000"}));
}

TEST(CustomDefinition, TextRectangleUsesEdgeNamesAndGuidesInCallOrder)
{
    const auto full = CustomDefinition::fromOutline(outlineWith(Box{0, 0, 400, 200}), 400, 200);
    EXPECT_EQ(*full->textRect, (TextRectDef{"l", "t", "r", "b"}));
    EXPECT_TRUE(full->guides.empty());
    // Within half a unit of an edge is the edge.
    const auto nearly = CustomDefinition::fromOutline(outlineWith(Box{0.49, -0.3, 399.7, 200.2}), 400, 200);
    EXPECT_EQ(*nearly->textRect, (TextRectDef{"l", "t", "r", "b"}));

    // The left edge is 100 / 400 = 25000 of 100000. The right edge is 100 + 300 = 400, so it is
    // still r and takes no guide.
    const auto inset = CustomDefinition::fromOutline(outlineWith(Box{100, 0, 300, 200}), 400, 200);
    EXPECT_EQ(*inset->textRect, (TextRectDef{"g0", "t", "r", "b"}));
    ASSERT_EQ(inset->guides.size(), 1u);
    EXPECT_EQ(inset->guides[0], (GuideDef{"g0", "*/ w 25000 100000"}));

    // With no edge matching, guides are numbered left, top, right, bottom: 40 / 400 = 10 %, 50 /
    // 200 = 25 %, (40 + 200) / 400 = 60 % and (50 + 100) / 200 = 75 %.
    const auto all = CustomDefinition::fromOutline(outlineWith(Box{40, 50, 200, 100}), 400, 200);
    EXPECT_EQ(*all->textRect, (TextRectDef{"g0", "g1", "g2", "g3"}));
    EXPECT_EQ(all->guides, (std::vector<GuideDef>{{"g0", "*/ w 10000 100000"},
                                                  {"g1", "*/ h 25000 100000"},
                                                  {"g2", "*/ w 60000 100000"},
                                                  {"g3", "*/ h 75000 100000"}}));
}

TEST(CustomDefinition, SiteAnglesAreNormalisedToTheDrawingMLTurn)
{
    struct Row {
        double degrees;
        const char* units;
    };
    // Angles are brought into one turn and multiplied by 60000: -0.5 becomes 359.5, hence
    // 21570000. The value just under 360 rounds up to a full 21600000, which has to wrap to 0
    // after the rounding as well. NaN falls back to 0.
    const Row rows[] = {{-90, "16200000"}, {0, "0"},          {450, "5400000"},
                        {359.999999999, "0"}, {-0.5, "21570000"}, {std::numeric_limits<double>::quiet_NaN(), "0"}};
    for (const auto& r : rows) {
        // The text box covers the whole object and uses no guides, so the site's guide is g0. Its
        // x of 400 is the right edge and its y is 50 / 200 = 25 %, whatever the angle.
        const auto def
            = CustomDefinition::fromOutline(outlineWith(Box{0, 0, 400, 200}, {{Vec2{400, 50}, r.degrees}}), 400, 200);
        ASSERT_EQ(def->sites.size(), 1u);
        EXPECT_EQ(def->sites[0], (ConnectionSiteDef{r.units, "r", "g0"})) << r.degrees;
        EXPECT_EQ(def->guides[0].formula, QStringLiteral("*/ h 25000 100000"));
    }
}

TEST(CustomDefinition, NonFiniteAndHugeCoordinatesStayWritable)
{
    ShapeOutline outline = outlineWith(Box{0, 0, 400, 200});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN and infinity are written as 0, while finite values beyond the 64-bit range stop at its
    // limits. Casting such doubles straight to int64_t would be undefined behaviour in C++.
    outline.paths[0].path = PathData{MoveTo::make({nan, std::numeric_limits<double>::infinity()}),
                                     LineTo::make({1e30, -1e30}), ClosePath::instance()};
    const auto def = CustomDefinition::fromOutline(outline, 400, 200);
    EXPECT_EQ(commandTexts(def->paths[0]),
              (QStringList{"moveTo 0 0", "lineTo 9223372036854775807 -9223372036854775808", "close "}));
}

TEST(CustomDefinition, CustomGeometryIsItsOwnDefinition)
{
    const auto definition = makeRef<ShapeDefinition>(ShapeDefinition::parse(u"p - - norm 1\nM l t\nL r b\n"));
    const auto geometry = OoxmlGeometry::make(definition);
    // The two references are compared directly, without dereferencing as in the round trips above.
    // The 10 × 10 size has no influence on the result.
    EXPECT_EQ(CustomDefinition::fromGeometry(*geometry, 10, 10), definition);
}

TEST(CustomDefinition, PresetRoundTripsThroughTheEvaluatorAtAnySize)
{
    // The diamond's text rectangle is a quarter inset on every side and its sites sit
    // on the edge midpoints: every coordinate is whole at 1000 × 800.
    const auto diamond = PresetGeometry::make("diamond");
    const auto def = CustomDefinition::fromGeometry(*diamond, 1000, 800);
    EXPECT_EQ(*def->textRect, (TextRectDef{"g0", "g1", "g2", "g3"}));
    EXPECT_EQ(def->guides[2], (GuideDef{"g2", "*/ w 75000 100000"}));
    ASSERT_EQ(def->sites.size(), 4u);
    // The text rectangle has already taken g0 to g3, so the first site's guide is g4. Text guides
    // must therefore be made before site guides.
    EXPECT_EQ(def->sites[0], (ConnectionSiteDef{"16200000", "g4", "t"}));

    const auto custom = OoxmlGeometry::make(def);
    // Exact equality can be asked for because the other two sizes scale 1000 × 800 by 2 and by
    // 0.5, which adds no rounding error.
    for (auto [w, h] : {std::pair<double, double>{1000, 800}, {2000, 1600}, {500, 400}})
        EXPECT_EQ(custom->outline(w, h), diamond->outline(w, h)) << w << " x " << h;
}

TEST(CustomDefinition, CurvedPresetRoundTripsWithinHalfAUnit)
{
    const auto ellipse = PresetGeometry::make("ellipse");
    const ShapeOutline expected = ellipse->outline(914400, 457200);
    const ShapeOutline actual = OoxmlGeometry::make(CustomDefinition::fromGeometry(*ellipse, 914400, 457200))
                                    ->outline(914400, 457200);
    ASSERT_EQ(actual.paths.size(), expected.paths.size());
    for (size_t i = 0; i < actual.paths.size(); ++i) {
        const auto& a = actual.paths[i].path.commands();
        const auto& e = expected.paths[i].path.commands();
        ASSERT_EQ(a.size(), e.size());
        for (size_t k = 0; k < a.size(); ++k) {
            ASSERT_EQ(a[k]->kind(), e[k]->kind());
            // Commands without an end point are compared by kind alone. For the others, rounding
            // to whole units may move a coordinate by at most 0.5.
            if (const auto end = e[k]->endPoint()) {
                EXPECT_NEAR(a[k]->endPoint()->x, end->x, 0.5);
                EXPECT_NEAR(a[k]->endPoint()->y, end->y, 0.5);
            }
        }
    }
    ASSERT_EQ(actual.sites.size(), expected.sites.size());
    for (size_t i = 0; i < actual.sites.size(); ++i) {
        // Sites are stored as 100000ths of the size, so one step of the width is 914400 / 100000 =
        // 9.144 units. The tolerance of 10 leaves room for one such step.
        EXPECT_NEAR(actual.sites[i].position.x, expected.sites[i].position.x, 10);
        EXPECT_NEAR(actual.sites[i].position.y, expected.sites[i].position.y, 10);
        EXPECT_DOUBLE_EQ(actual.sites[i].angle, expected.sites[i].angle);
    }
    EXPECT_NEAR(actual.textBox.x, expected.textBox.x, 10);
    // The width is the difference of two edges that are each rounded to a step, so it gets twice
    // the tolerance of a single edge.
    EXPECT_NEAR(actual.textBox.width, expected.textBox.width, 20);
}

} // namespace custom_definition_test
