/*
 * Checks how the objects of a deck become drawing ops. Most tests build a small deck, draw one
 * object through a SlideRenderer and compare the order, colours and geometry of its ops, in points
 * of 12700 EMU. Tests that need a builder's own functions use BuildRig, which fills an ObjectBuild
 * by hand and collects the ops in a list the test can read. That list grows from build to build,
 * so a test that builds again clears it first. Further tests cover the geometry cache of tables,
 * chart text and the hook for number symbols.
 */
#include "render/build/chart_builder.h"
#include "render/build/connector_builder.h"
#include "render/build/image_builder.h"
#include "render/build/placement.h"
#include "render/build/object_build.h"
#include "render/build/shape_builder.h"
#include "render/build/table_builder.h"
#include "render/slide/slide_renderer.h"
#include "render/fonts/font_registry.h"
#include "render/text/slide_text_layouter.h"

#include "model/chart/chart_model.h"
#include "model/edits/table_ops.h"
#include "model/resolve/resolved_chart.h"
#include "model/resolve/resolved_table.h"
#include "model/resolve/resolver.h"
#include "model/shapes/path_fill_shading.h"

#include "builder_deck.h"
#include "gui_app.h"
#include "model/base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace object_builders_test {

using namespace builder_deck;
using render::DrawGroup;
using render::DrawImage;
using render::DrawOpRef;
using render::DrawPath;
using render::DrawText;

// The renderer is built from the layouter, so the layouter has to be declared first: members are
// initialised in declaration order and destroyed in reverse.
struct Rig {
    render::SlideTextLayouter layouter{gui_app::loadedRegistry()};
    render::SlideRenderer renderer{{}, layouter};

    std::vector<DrawOpRef> draw(const Presentation& deck, const QString& id)
    {
        // The result is dereferenced without a check, so the id must be one the renderer knows. An
        // object with nothing to paint is expected to give an empty list, not a null result.
        return renderer.drawObject(deck, id)->ops;
    }
};

// Compares each side within a tolerance, because the bounds come out of a transform and may differ
// from round numbers in the last digits.
void expectBox(const Box& actual, const Box& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

// Returns 0 when there is no fill or the fill is not a solid one. Fully transparent black gives 0
// as well, so compare the result only with colours that are not 0.
uint32_t solidArgb(const DrawPath& path)
{
    return path.fill && path.fill->is<render::SolidFill>() ? path.fill->as<render::SolidFill>().argb : 0;
}

TEST(ShapeBuilder, FilledAndStrokedRectangleIsOnePathInSlidePoints)
{
    Rig rig;
    // The stroke of 25400 EMU must come out 2 points wide, and the colours given as RGB gain an
    // alpha of 0xFF. Fill and stroke share one op because the outline is closed and has a single
    // path.
    const auto deck = deckWith({shapeOf("r", {solid(0xFF0000), line(solid(0x0000FF), 25400)})}, {"r"});
    const auto ops = rig.draw(deck, "r");
    ASSERT_EQ(ops.size(), 1u);
    const DrawPath& path = ops[0]->as<DrawPath>();
    EXPECT_EQ(solidArgb(path), 0xFFFF0000u);
    ASSERT_TRUE(path.stroke);
    EXPECT_EQ(path.stroke->argb, 0xFF0000FFu);
    EXPECT_DOUBLE_EQ(path.stroke->width, 2.0);
    EXPECT_EQ(path.sourceId, std::optional<QString>("r"));
    ASSERT_TRUE(path.pathBounds());
    expectBox(*path.pathBounds(), {10, 20, 100, 50});
}

// A freeform of very many points is drawn as the geometry's own path mapped to the
// slide, made on first use: its points are those building the outline would give,
// wherever and however the freeform is placed; a light one is built as always.
TEST(ShapeBuilder, AHeavyFreeformIsItsGeometryMappedToTheSlideAndLandsWhereItsOutlineWould)
{
    // The two factors and the remainder scatter the points in a repeatable way: i = 1 gives (7919,
    // 4729). For 12000 points the largest product is 11999 × 104729 = 1256643271, which fits a
    // 32-bit int; counts much above 20000 would overflow it.
    const auto freeform = [](int points) {
        PathCommands commands{MoveTo::make({0, 0})};
        for (int i = 0; i < points; ++i)
            commands.push_back(LineTo::make({double((i * 7919) % 100000), double((i * 104729) % 100000)}));
        commands.push_back(ClosePath::instance());
        return PathGeometry::make(PathData(std::move(commands)), 100000, 100000);
    };
    const Look look{solid(0x00FF00), line(solid(0xFF0000), 9525)};
    const auto shape = [&](const char* id, const QString& parent, EmuFrame frame, int points) {
        return makeRef<ShapeObject>(id, based(parent, frame, look), freeform(points), nullptr);
    };
    // The heavy freeforms cover a plain frame, one turned by 37.5 degrees and flipped, and one
    // inside a group whose rectangle is twice its frame in width and height. The last shape has
    // only 100 points and must take the ordinary way.
    const Presentation deck = deckWith(
        {shape("plain", "s1", EmuFrame(1828800, 914400, 4572000, 4572000), 12000),
         shape("turned", "s1", EmuFrame(100000, 200000, 3000000, 1500000, 37.5, true, false), 12000),
         makeRef<GroupObject>("g", real::baseIn("s1", EmuFrame(0, 0, 1270000, 1270000)), QStringList{"scaled"},
                              EmuRect{0, 0, 2540000, 2540000}),
         shape("scaled", "g", EmuFrame(254000, 127000, 1270000, 635000, 0, false, true), 12000),
         shape("light", "s1", EmuFrame(0, 0, 1270000, 1270000), 100)},
        {"plain", "turned", "g", "light"});
    Rig rig;
    Resolver resolver(deck);
    for (const char* id : {"plain", "turned", "scaled", "light"}) {
        SCOPED_TRACE(id);
        const auto resolved = resolver.resolveObject(id);
        // The expected path is made without the renderer: the outline in the object's own space,
        // carried to the slide by the placement's transform. Only the first path of the outline is
        // used, as the freeform has no more.
        const render::Placement placement = render::Placement::of(deck, *resolved);
        const PathData expected =
            render::Placement::outlineOf(placement, resolved).paths.front().path.transform(placement.transform);
        const auto paths = opsOf<DrawPath>(rig.draw(deck, id));
        ASSERT_EQ(paths.size(), 1u) << "one op fills and strokes the closed freeform";
        const DrawPath& path = *paths.front();
        // mappedFrom tells the two ways apart. It must be set for the shapes of 12000 points and
        // null for the one of 100, so the limit between them lies somewhere in that range.
        EXPECT_EQ(path.path.mappedFrom() != nullptr, QLatin1String(id) != QLatin1String("light"));
        EXPECT_EQ(solidArgb(path), 0xFF00FF00u);
        ASSERT_TRUE(path.stroke);
        EXPECT_EQ(path.stroke->argb, 0xFFFF0000u);
        ASSERT_TRUE(path.pathBounds() && expected.bounds());
        expectBox(*path.pathBounds(), *expected.bounds(), 1e-6);
        const PathCommands& got = path.path.commands();
        // Equal sizes have to be asserted before the loop, which reads both command lists with the
        // same index.
        ASSERT_EQ(got.size(), expected.size());
        double worst = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i]->kind(), expected.commands()[i]->kind()) << i;
            // Commands without an end point are compared by kind alone. For the others only the
            // largest distance is kept, so a mismatch gives one failure and not thousands.
            if (const auto end = got[i]->endPoint())
                worst = std::max(worst, (*end - *expected.commands()[i]->endPoint()).length());
        }
        EXPECT_LT(worst, 1e-6) << "points away from the outline's";
    }
}

TEST(ShapeBuilder, TransparentPaintsGiveNoOpsButTransparentGradientsStay)
{
    // Each row gives a look and the number of fills and strokes that must be left of it. One op
    // can count for both, since a closed shape carries its fill and its stroke together.
    struct Case {
        const char* name;
        Look look;
        size_t fills;
        size_t strokes;
    };
    // Solid paints vanish when their alpha ends up 0, but a gradient keeps its op. The last case
    // therefore expects one fill even at opacity 0.
    const Ref<Fill> gradient = GradientFill::make(
        GradientKind::linear, {{0.0, FixedColor::make(0xFF0000)}, {1.0, FixedColor::make(0x0000FF)}}, 90);
    const std::vector<Case> cases{
        {"fill alpha 0", {solid(0xFF0000, 0), line(solid(0))}, 0, 1},
        {"line alpha 0", {solid(0xFF0000), line(solid(0, 0))}, 1, 0},
        {"opacity 0", {solid(0xFF0000), line(solid(0)), OuterShadow::none(), 0.0}, 0, 0},
        {"gradient at opacity 0", {gradient, line(NoFill::instance()), OuterShadow::none(), 0.0}, 1, 0},
    };
    Rig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto deck = deckWith({shapeOf("r", c.look)}, {"r"});
        size_t fills = 0;
        size_t strokes = 0;
        for (const DrawPath* path : opsOf<DrawPath>(rig.draw(deck, "r"))) {
            fills += path->fill ? 1 : 0;
            strokes += path->stroke ? 1 : 0;
            if (path->fill && path->fill->is<render::LinearGradientFill>()) {
                // The top byte is the alpha. The gradient that stays must be invisible, so the
                // object's opacity has to reach every stop.
                for (const auto& stop : path->fill->as<render::LinearGradientFill>().stops)
                    EXPECT_EQ(stop.argb >> 24, 0u);
            }
        }
        EXPECT_EQ(fills, c.fills);
        EXPECT_EQ(strokes, c.strokes);
    }
}

TEST(ShapeBuilder, ShadedFacesAreFilledInOutlineOrderBeforeAnyStroke)
{
    Rig rig;
    const auto deck = deckWith({shapeOf("bevel", {solid(0xFF0000), line(solid(0x000000))}, nullptr, "bevel")}, {"bevel"});
    // The outline is asked for at 100 by 50, the size of the default frame in points, so that its
    // paths match those the builder works with.
    const auto outline = PresetGeometry("bevel").outline(100, 50);
    // One colour for each path that may be filled, in outline order. Paths with fill mode none are
    // left out, since they give no fill op.
    std::vector<uint32_t> expected;
    for (const auto& path : outline.paths)
        if (path.fillMode != PathFillMode::none)
            expected.push_back(shadeForFillMode(0xFFFF0000, path.fillMode));
    ASSERT_GE(expected.size(), 2u);
    // Darkening keeps 0.6 of a channel: 255 × 0.6 = 153, which is 0x99. Without such a face the
    // test would pass on a shape with no shading at all.
    ASSERT_NE(std::find(expected.begin(), expected.end(), 0xFF990000u), expected.end()) << "a darkened face";

    const auto ops = rig.draw(deck, "bevel");
    std::vector<uint32_t> fills;
    // Starts at the number of ops, meaning no stroke seen yet. The first stroke lowers it, every
    // later fill then fails the check, and the last expectation proves that there was a stroke.
    size_t firstStroke = ops.size();
    for (size_t i = 0; i < ops.size(); ++i) {
        const DrawPath& path = ops[i]->as<DrawPath>();
        if (path.fill) {
            EXPECT_LT(i, firstStroke) << "every fill comes before any stroke";
            EXPECT_FALSE(path.stroke);
            fills.push_back(solidArgb(path));
        } else {
            firstStroke = std::min(firstStroke, i);
        }
    }
    EXPECT_EQ(fills, expected);
    EXPECT_LT(firstStroke, ops.size());
}

TEST(ShapeBuilder, AnEmptyPlaceholderDrawsItsLookButNotItsPrompt)
{
    using namespace real;
    // The layout's prompt and the slide's shape share the role body and the index 1, which links
    // them. The prompt is green and the slide's shape red, so a look taken from the wrong one
    // would show in the colour.
    ObjectBase prompt = based("l1", kFrame, {solid(0x00FF00)});
    prompt.placeholder = PlaceholderLink{PlaceholderRole::body, 1};
    ObjectBase empty = based("s1", kFrame, {solid(0xFF0000)});
    empty.placeholder = PlaceholderLink{PlaceholderRole::body, 1};
    const auto deck = unchecked(
        {root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1", {"prompt"}),
         slide("s1", "l1", {"empty"}),
         makeRef<ShapeObject>("prompt", prompt, PresetGeometry::make("rect"), TextBody::plain("Clique para editar")),
         makeRef<ShapeObject>("empty", empty, PresetGeometry::make("rect"), TextBody::plain(""))});
    Resolver resolver(deck);
    // Without this the test could pass for the wrong reason: a shape not recognised as an empty
    // placeholder has no text to draw either.
    ASSERT_TRUE(resolver.resolveObject("empty")->emptyPlaceholder);
    Rig rig;
    // A single op means that no DrawText came along, neither for the prompt of the layout nor for
    // the shape's own empty text.
    const auto ops = rig.draw(deck, "empty");
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(solidArgb(ops[0]->as<DrawPath>()), 0xFFFF0000u);
}

TEST(SolidFillFor, ShadesColoursSkipsThemeStopsAndKeepsPictures)
{
    const render::FillSpace space{{0, 0, 10, 10}};
    // Darkening multiplies each channel by 0.6: 0xFF, 0xAA and 0x55 become 0x99, 0x66 and 0x33.
    // The alpha stays as it was.
    const auto darkened = render::solidFillFor(solid(0xFFAA55), space, PathFillMode::darken);
    ASSERT_TRUE(darkened);
    EXPECT_EQ(darkened->as<render::SolidFill>().argb, 0xFF996633u);
    EXPECT_EQ(render::solidFillFor(solid(0xFFAA55), space, PathFillMode::none), nullptr);
    // This call gets no theme to look colours up in, so a theme colour gives no fill. A gradient
    // made up of theme stops alone gives none either.
    EXPECT_EQ(render::solidFillFor(ColorFill::make(ThemeColor::make(ThemeColorRole::accent1)), space), nullptr);

    const Ref<Fill> themed = GradientFill::make(GradientKind::radial, {{0.0, ThemeColor::make(ThemeColorRole::dark1)},
                                                                       {1.0, ThemeColor::make(ThemeColorRole::light1)}});
    EXPECT_EQ(render::solidFillFor(themed, space), nullptr);
    // Only the fixed stop survives. Its offset of −0.5 is raised to 0, and its alpha of 0.5 is
    // multiplied by the opacity of 0.5 passed below.
    const Ref<Fill> mixed = GradientFill::make(
        GradientKind::radial, {{-0.5, FixedColor::make(0x102030, 0.5)}, {1.0, ThemeColor::make(ThemeColorRole::light1)}},
        0, 0.25, 0.75);
    const auto radial = render::solidFillFor(mixed, space, PathFillMode::norm, 0.5);
    ASSERT_TRUE(radial);
    const auto& r = radial->as<render::RadialGradientFill>();
    ASSERT_EQ(r.stops.size(), 1u);
    EXPECT_EQ(r.stops[0], (render::GradientStop{0.0, 0x40102030u})); // 0.25 × 255 = 63.75 → 64
    EXPECT_EQ(r.centerX, 0.25);
    EXPECT_EQ(r.centerY, 0.75);

    // Shading is for colours: a picture under darken keeps its asset and its tiling. The two
    // factors of 0.5 multiply to an opacity of 0.25.
    const auto picture = render::solidFillFor(PictureFill::make("i1", PictureFillMode::tile, ImageCrop::whole(), 0.5),
                                              space, PathFillMode::darken, 0.5);
    ASSERT_TRUE(picture);
    const auto& image = picture->as<render::ImageFill>();
    EXPECT_EQ(image.assetId, "i1");
    EXPECT_TRUE(image.tile);
    EXPECT_EQ(image.tileScale, 0.75);
    EXPECT_EQ(image.opacity, 0.25);
}

TEST(ShapeBuilder, OpenLineGetsItsHeadsAndClosedShapesNever)
{
    Rig rig;
    const ArrowHead triangle{ArrowType::triangle};
    // A frame of height 0 gives a level line from x = 0 to x = 100 points, so the place of the
    // head can be read from the right edge of the bounds alone.
    const auto deck = deckWith({shapeOf("l", {NoFill::instance(), line(solid(0), 25400, triangle)}, nullptr,
                                        QStringLiteral("line"), EmuFrame(0, 0, 1270000, 0)),
                                shapeOf("r", {solid(0xFF0000), line(solid(0), 25400, triangle, triangle)})},
                               {"l", "r"});
    const auto lineOps = rig.draw(deck, "l");
    ASSERT_GE(lineOps.size(), 2u);
    const DrawPath& stroke = lineOps[0]->as<DrawPath>();
    ASSERT_TRUE(stroke.stroke);
    EXPECT_FALSE(stroke.fill);
    ASSERT_TRUE(stroke.pathBounds());
    // The line must stop short of 100. If it ran to its end point, its blunt end would stick out
    // around the narrow tip of the head, which is drawn after it.
    EXPECT_LT(stroke.pathBounds()->x + stroke.pathBounds()->width, 100 - 1e-3) << "pulled back under the head";
    const DrawPath& head = lineOps[1]->as<DrawPath>();
    ASSERT_TRUE(head.pathBounds());
    EXPECT_NEAR(head.pathBounds()->x + head.pathBounds()->width, 100, 1e-6) << "the tip sits on the end point";

    const auto rectOps = rig.draw(deck, "r");
    ASSERT_EQ(rectOps.size(), 1u) << "a closed outline never gets heads";
}

TEST(ShapeBuilder, ShadowWrapsTheShapeAndLeavesTheTextOutside)
{
    Rig rig;
    // Three looks with a shadow: a filled box with text, a text with no box around it, and a shape
    // with neither paint nor text.
    const auto deck = deckWith(
        {shapeOf("boxed", {solid(0xFF0000), line(NoFill::instance()), shadow()}, TextBody::plain("Olá")),
         shapeOf("bare", {NoFill::instance(), line(NoFill::instance()), shadow(0x000000, 0.5), 0.5},
                 TextBody::plain("Olá")),
         shapeOf("nothing", {NoFill::instance(), line(NoFill::instance()), shadow()})},
        {"boxed", "bare", "nothing"});
    const auto boxed = rig.draw(deck, "boxed");
    // The text follows the group and does not lie in it, so the box casts the shadow and the
    // letters do not.
    ASSERT_EQ(boxed.size(), 2u);
    const DrawGroup& group = boxed[0]->as<DrawGroup>();
    ASSERT_TRUE(group.shadow);
    EXPECT_EQ(group.shadow->argb, 0x80000000u);
    EXPECT_DOUBLE_EQ(group.shadow->dx, 3.0);
    EXPECT_DOUBLE_EQ(group.shadow->dy, 2.0);
    EXPECT_DOUBLE_EQ(group.shadow->blur, 4.0);
    ASSERT_EQ(group.ops.size(), 1u);
    EXPECT_TRUE(group.ops[0]->is<DrawPath>());
    EXPECT_TRUE(boxed[1]->is<DrawText>());

    const auto bare = rig.draw(deck, "bare");
    ASSERT_EQ(bare.size(), 1u);
    const DrawGroup& letters = bare[0]->as<DrawGroup>();
    // The shadow's alpha of 0.5 and the object's opacity of 0.5 give 0.25, that is 64 of 255 or
    // 0x40. With no box to cast a shadow, the text itself goes into the group.
    EXPECT_EQ(letters.shadow->argb, 0x40000000u) << "the shadow fades with the object";
    ASSERT_EQ(letters.ops.size(), 1u);
    EXPECT_TRUE(letters.ops[0]->is<DrawText>());

    // With nothing to cast it, a shadow must not leave an empty group behind.
    EXPECT_TRUE(rig.draw(deck, "nothing").empty());
}

TEST(ShapeBuilder, VerticalTextTurnsItsBox)
{
    using render::ShapeBuilder;
    // The text is laid out level and then turned into a box of 100 by 50. Its origin goes to the
    // top right corner, so a point 10 along the line and 5 down lands at (95, 10).
    const auto down = ShapeBuilder::verticalTextTransform(TextVertical::rotated90, 100, 50);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->apply({0, 0}), (Vec2{100, 0}));
    EXPECT_EQ(down->applyVector({1, 0}), (Vec2{0, 1})) << "lines run downwards";
    EXPECT_EQ(down->applyVector({0, 1}), (Vec2{-1, 0})) << "later lines follow to the left";
    EXPECT_EQ(*ShapeBuilder::verticalTextTransform(TextVertical::eastAsian, 100, 50), *down);
    // Here the origin goes to the bottom left corner and lines run upwards: the same point, 10
    // along and 5 down, lands at (5, 40).
    const auto up = ShapeBuilder::verticalTextTransform(TextVertical::rotated270, 100, 50);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->apply({0, 0}), (Vec2{0, 50}));
    EXPECT_EQ(up->applyVector({1, 0}), (Vec2{0, -1}));
    EXPECT_EQ(up->applyVector({0, 1}), (Vec2{1, 0}));
    // Horizontal text gives no transform at all rather than an identity, so callers have to test
    // the result before using it.
    EXPECT_FALSE(ShapeBuilder::verticalTextTransform(TextVertical::horizontal, 100, 50));

    // Laid out 50 pt wide (the box's height), then turned.
    Rig rig;
    BodyProps props;
    props.vertical = TextVertical::rotated90;
    // With the insets at 0 the whole height of the box is left for a line, so 50 is the exact
    // limit for the right edge checked below.
    props.insetLeft = props.insetRight = props.insetTop = props.insetBottom = 0;
    const auto deck = deckWith({shapeOf("v", {}, TextBody::plain("um dois três quatro cinco seis sete oito",
                                                                  makeRef<BodyProps>(props)))},
                               {"v"});
    const auto ops = rig.draw(deck, "v");
    ASSERT_EQ(ops.size(), 1u);
    const DrawText& text = ops[0]->as<DrawText>();
    double right = 0;
    for (const auto& run : text.runs)
        right = std::max(right, run.x + run.width);
    EXPECT_LE(right, 50 + 1e-6);
    EXPECT_GT(text.runs.back().baselineY, text.runs.front().baselineY) << "the text wraps into several lines";
    // The turned origin (100, 0) is moved by the frame's corner (10, 20), which gives (110, 20).
    EXPECT_EQ(text.transform.apply({0, 0}), (Vec2{110, 20}));
}

TEST(ImageBuilder, PlainOutlinedMaskedAndVectorPictures)
{
    Rig rig;
    // Asset i1 is the picture in each case. A mask, a vector version and a crop are optional, so
    // the cases differ only in what they name.
    auto picture = [](const QString& id, const Look& look, Ref<ShapeGeometry> mask = nullptr,
                      std::optional<QString> svg = std::nullopt, ImageCrop crop = ImageCrop::whole()) {
        return makeRef<ImageObject>(id, based("s1", kFrame, look), "i1", crop, std::move(mask), 0.0, 0.0, false,
                                    std::move(svg));
    };
    const auto deck = deckWith(
        {real::media("i1"), real::media("v1"), picture("plain", {}, nullptr, std::nullopt, {0.5, 0, 0.5, 1}),
         picture("lined", {NoFill::instance(), line(solid(0x00FF00)), OuterShadow::none(), 0.5}),
         picture("oval", {NoFill::instance(), line(solid(0x00FF00))}, PresetGeometry::make("ellipse")),
         picture("vector", {}, nullptr, QStringLiteral("v1"))},
        {"plain", "lined", "oval", "vector"});

    const auto plain = rig.draw(deck, "plain");
    // With no outline and no shadow the picture is a bare op without a group. Its size stays in
    // its own space and the transform alone puts it on the slide.
    ASSERT_EQ(plain.size(), 1u);
    const DrawImage& image = plain[0]->as<DrawImage>();
    EXPECT_EQ(image.assetId, "i1");
    EXPECT_FALSE(image.fallback);
    EXPECT_FALSE(image.mask);
    EXPECT_FALSE(image.colorMatrix);
    EXPECT_EQ(image.crop, (ImageCrop{0.5, 0, 0.5, 1}));
    EXPECT_EQ(image.width, 100);
    EXPECT_EQ(image.height, 50);
    EXPECT_EQ(image.transform.apply({0, 0}), (Vec2{10, 20}));

    const auto lined = rig.draw(deck, "lined");
    ASSERT_EQ(lined.size(), 1u);
    const DrawGroup& group = lined[0]->as<DrawGroup>();
    EXPECT_FALSE(group.shadow);
    ASSERT_EQ(group.ops.size(), 2u);
    // The opacity is applied to the picture and to its outline one by one, not to the group: the
    // image carries 0.5 and the line's alpha becomes 0x80.
    EXPECT_EQ(group.ops[0]->as<DrawImage>().opacity, 0.5);
    const DrawPath& outline = group.ops[1]->as<DrawPath>();
    EXPECT_FALSE(outline.fill);
    EXPECT_EQ(outline.stroke->argb, 0x8000FF00u);
    expectBox(*outline.pathBounds(), {10, 20, 100, 50});

    const auto oval = rig.draw(deck, "oval");
    ASSERT_EQ(oval.size(), 1u);
    const auto& ovalOps = oval[0]->as<DrawGroup>().ops;
    ASSERT_EQ(ovalOps.size(), 2u);
    const DrawImage& masked = ovalOps[0]->as<DrawImage>();
    ASSERT_TRUE(masked.mask);
    // The mask is kept in the picture's own space while the stroke is already on the slide, so the
    // mask has to go through the picture's transform before the two paths can be equal.
    EXPECT_EQ(masked.mask->transform(masked.transform), ovalOps[1]->as<DrawPath>().path)
        << "the stroke follows the mask";

    const auto vector = rig.draw(deck, "vector");
    ASSERT_EQ(vector.size(), 1u);
    // The vector version becomes the asset to draw, and the raster picture moves to the fallback.
    EXPECT_EQ(vector[0]->as<DrawImage>().assetId, "v1");
    EXPECT_EQ(vector[0]->as<DrawImage>().fallback, std::optional<QString>("i1"));
}

TEST(ImageBuilder, ColourMatrixOfTheAdjustments)
{
    using render::ImageBuilder;
    // With nothing to adjust there must be no matrix, so an ordinary picture is drawn without a
    // colour filter.
    EXPECT_FALSE(ImageBuilder::colorMatrixOf(false, 0, 0));
    // Four rows of five values for red, green, blue and alpha, the fifth being an offset. The
    // three weights add up to 1, so white and black keep their values, and the alpha row changes
    // nothing.
    const std::vector<double> grey{0.2126, 0.7152, 0.0722, 0, 0, 0.2126, 0.7152, 0.0722, 0, 0,
                                   0.2126, 0.7152, 0.0722, 0, 0, 0,      0,      0,      1, 0};
    EXPECT_EQ(ImageBuilder::colorMatrixOf(true, 0, 0), grey);
    struct Case {
        double brightness;
        double contrast;
        double k;
        double offset;
    };
    // The offsets follow 128 × (1 − k) + 255 × brightness: contrast 0.5 has k = 2 and gives −128,
    // and contrast −1 with brightness 0.5 gives 128 + 127.5 = 255.5. Brightness −2 counts as −1.
    // The factor k stops at 100, which it already reaches at contrast 0.99.
    for (const Case& c : std::vector<Case>{{0, -1, 0, 128},
                                           {0.5, -1, 0, 255.5},
                                           {0.25, 0, 1, 63.75},
                                           {0, 0.5, 2, -128},
                                           {0, 0.99, 100, -12672},
                                           {0, 1, 100, -12672},
                                           {-2, 0, 1, -255}}) {
        SCOPED_TRACE(c.contrast);
        const auto m = ImageBuilder::colorMatrixOf(false, c.brightness, c.contrast);
        ASSERT_TRUE(m);
        ASSERT_EQ(m->size(), 20u);
        for (int row = 0; row < 3; ++row) {
            // In a row of five, index row × 5 + row is the channel's own factor and row × 5 + 4
            // its offset.
            EXPECT_NEAR((*m)[size_t(row * 5 + row)], c.k, 1e-9);
            EXPECT_NEAR((*m)[size_t(row * 5 + 4)], c.offset, 1e-6);
        }
        EXPECT_EQ(std::vector<double>(m->begin() + 15, m->end()), (std::vector<double>{0, 0, 0, 1, 0}));
    }
}

TEST(ConnectorBuilder, PresetFromKindAndAdjustsAndNeverFilled)
{
    Rig rig;
    struct Case {
        ConnectorKind kind;
        std::vector<int64_t> adjusts;
        const char* preset;
        AdjustValues named;
    };
    // A straight connector ignores its adjusts. For the others their number picks the preset: none
    // gives the form ending in 3 and two the one ending in 4, while four still give the one ending
    // in 5. The values are named adj1, adj2 and so on by position.
    const std::vector<Case> cases{
        {ConnectorKind::straight, {20000}, "straightConnector1", {}},
        {ConnectorKind::elbow, {}, "bentConnector3", {}},
        {ConnectorKind::elbow, {30000, 70000}, "bentConnector4", {{"adj1", 30000}, {"adj2", 70000}}},
        {ConnectorKind::curved,
         {10000, 20000, 30000, 40000},
         "curvedConnector5",
         {{"adj1", 10000}, {"adj2", 20000}, {"adj3", 30000}, {"adj4", 40000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        const auto deck = deckWith({makeRef<ConnectorObject>("c", based("s1", kFrame, {solid(0xFF0000), line(solid(0))}),
                                                             c.kind, c.adjusts)},
                                   {"c"});
        const auto ops = rig.draw(deck, "c");
        const auto expected = PresetGeometry(c.preset, c.named).outline(100, 50);
        size_t stroked = 0;
        for (const auto& path : expected.paths)
            stroked += path.stroke ? 1 : 0;
        // Each stroked path of the preset gives one op. Below, ops[i] is compared with
        // expected.paths[i], which pairs up only as long as no unstroked path comes before a
        // stroked one.
        ASSERT_EQ(ops.size(), stroked);
        for (size_t i = 0; i < ops.size(); ++i) {
            const DrawPath& path = ops[i]->as<DrawPath>();
            EXPECT_FALSE(path.fill) << "a connector is never filled";
            // The preset is drawn at its origin with the size of the frame, so moving it by the
            // frame's corner (10, 20) must give the path on the slide.
            EXPECT_EQ(path.path, expected.paths[i].path.transform(Affine::translation(10, 20)));
        }
    }
}

TEST(ConnectorBuilder, AnElbowGetsBothHeadsOnItsOpenPath)
{
    Rig rig;
    const ArrowHead triangle{ArrowType::triangle};
    const auto deck = deckWith({makeRef<ConnectorObject>(
                                   "c", based("s1", kFrame, {NoFill::instance(), line(solid(0), 25400, triangle, triangle)}),
                                   ConnectorKind::elbow)},
                               {"c"});
    const auto ops = rig.draw(deck, "c");
    ASSERT_EQ(ops.size(), 3u) << "the line, then the head at its start and the head at its end";
    const DrawPath& stroke = ops[0]->as<DrawPath>();
    EXPECT_TRUE(stroke.stroke);
    // The frame runs from x = 10 to x = 110. Both ends of the elbow must lie inside that, since
    // each end is shortened to make room for its head.
    const Box& line = *stroke.pathBounds();
    EXPECT_GT(line.x, 10 + 1e-3) << "pulled back at the start";
    EXPECT_LT(line.x + line.width, 110 - 1e-3) << "pulled back at the end";
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(ops[i]->as<DrawPath>().fill) << "closed heads are filled with the line colour";
        EXPECT_EQ(ops[i]->as<DrawPath>().sourceId, std::optional<QString>("c"));
    }
}

TEST(ConnectorBuilder, ShadowGroupsAVisibleLineAndDropsAnInvisibleOne)
{
    Rig rig;
    const auto deck = deckWith(
        {makeRef<ConnectorObject>("seen", based("s1", kFrame, {NoFill::instance(), line(solid(0)), shadow()}),
                                  ConnectorKind::elbow),
         makeRef<ConnectorObject>("unseen",
                                  based("s1", kFrame, {NoFill::instance(), line(NoFill::instance()), shadow()}),
                                  ConnectorKind::elbow)},
        {"seen", "unseen"});
    const auto seen = rig.draw(deck, "seen");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0]->as<DrawGroup>().shadow);
    EXPECT_FALSE(seen[0]->as<DrawGroup>().ops.empty());
    // A line without paint casts no shadow, so the builder must not leave a group with nothing in
    // it.
    EXPECT_TRUE(rig.draw(deck, "unseen").empty());
}

TEST(MarkerBuilder, PostersFallbacksAndTheGreyBox)
{
    Rig rig;
    // Turned by 90 degrees and flipped, to show that the grey box uses the whole transform and not
    // just the frame's corner and size.
    const EmuFrame turned(127000, 254000, 1270000, 635000, 90, true, false);
    // The poster named gone is not among the deck's media, so lostPoster has to be treated like a
    // media object without any poster.
    const auto deck = deckWith(
        {real::media("poster"), real::media("clip"),
         makeRef<MediaObject>("withPoster", based("s1", kFrame), "clip", QStringLiteral("poster")),
         makeRef<MediaObject>("noPoster", based("s1", kFrame), "clip"),
         makeRef<MediaObject>("lostPoster", based("s1", kFrame), "clip", QStringLiteral("gone")),
         makeRef<PreservedObject>("kept", based("s1", turned), "ole"),
         makeRef<PreservedObject>("keptWithPicture", based("s1", kFrame), "ole", QStringLiteral("poster"))},
        {"withPoster", "noPoster", "lostPoster", "kept", "keptWithPicture"});

    for (const char* id : {"withPoster", "keptWithPicture"}) {
        const auto ops = rig.draw(deck, id);
        ASSERT_EQ(ops.size(), 1u) << id;
        EXPECT_EQ(ops[0]->as<DrawImage>().assetId, "poster");
        EXPECT_EQ(ops[0]->as<DrawImage>().width, 100);
    }
    for (const char* id : {"noPoster", "lostPoster", "kept"}) {
        SCOPED_TRACE(id);
        const auto ops = rig.draw(deck, id);
        ASSERT_EQ(ops.size(), 2u);
        // Every object drawn as the grey box looks the same: a faint filled frame first, then a
        // dashed cross that is never filled.
        const DrawPath& box = ops[0]->as<DrawPath>();
        EXPECT_EQ(solidArgb(box), 0x14808080u);
        EXPECT_EQ(box.stroke, (render::DrawStroke{0.75, 0xFF9AA0A6}));
        const DrawPath& cross = ops[1]->as<DrawPath>();
        EXPECT_FALSE(cross.fill);
        EXPECT_EQ(cross.stroke, (render::DrawStroke{0.5, 0xFF9AA0A6, std::vector<double>{3, 3}}));
    }
    // Rotated and flipped: the box follows the object's transform.
    Resolver resolver(deck);
    const auto placement = render::Placement::of(deck, *resolver.resolveObject("kept"));
    const DrawPath& box = rig.draw(deck, "kept")[0]->as<DrawPath>();
    // The first point of the box is its own corner (0, 0). Bounds alone could not show the flip,
    // as a mirrored box has the same ones, so this corner is compared as well.
    const auto& first = box.path.commands().front()->as<MoveTo>().point;
    const Vec2 expected = placement.transform.apply({0, 0});
    EXPECT_NEAR(first.x, expected.x, 1e-9);
    EXPECT_NEAR(first.y, expected.y, 1e-9);
    // The centre of the frame is (60, 45). After a quarter turn the box is 50 wide and 100 high
    // around it, so it starts at (60 − 25, 45 − 50) = (35, −5).
    expectBox(*box.pathBounds(), {35, -5, 50, 100}, 1e-6);
}

// A table of 50 pt rows and 50 pt columns, scaled to its frame.
Ref<TableObject> tableOf(const QString& id, std::vector<std::vector<Ref<TableCellData>>> rows, EmuFrame frame,
                         const Look& look = {})
{
    // The first row sets the number of columns, so every row must have as many cells as that one,
    // covered places included. A table without rows gets no columns.
    const size_t columns = rows.empty() ? 0 : rows.front().size();
    return makeRef<TableObject>(id, based("s1", frame, look),
                                makeRef<TableModel>(std::vector<int64_t>(columns, 635000),
                                                    std::vector<int64_t>(rows.size(), 635000), std::move(rows)));
}

// A cell that spans rows needs a covered cell in each place it reaches over, as the grid stays
// complete. Only the bottom border can be set here, which is enough to test how borders are drawn.
Ref<TableCellData> cell(const QString& text, Ref<StrokeProps> bottom = StrokeProps::empty(), int rowSpan = 1,
                        bool covered = false)
{
    TableCellData data;
    data.body = TextBody::plain(text);
    data.borderBottom = std::move(bottom);
    data.rowSpan = rowSpan;
    data.covered = covered;
    return makeRef<TableCellData>(std::move(data));
}

// Gives a test the ObjectBuild that a builder works on, so it can call TableBuilder or
// ChartTextLayouts directly and change a build's width or field text beforehand.
struct BuildRig : Rig {
    std::vector<DrawOpRef> ops;
    std::optional<Resolver> resolver;

    // Each call makes a new resolver in place of the last one. The ops already in the list stay,
    // so a second build adds its own behind them. No field text is set, so a field shows nothing
    // until the test provides one.
    render::ObjectBuild buildOf(const Presentation& deck, const QString& id)
    {
        resolver.emplace(deck);
        const auto resolved = resolver->resolveObject(id);
        return render::ObjectBuild{deck,
                                   resolved,
                                   render::Placement::of(deck, *resolved),
                                   layouter,
                                   {},
                                   ops,
                                   render::TextLayoutContext::forContainer(deck, deck["s1"].get())};
    }
};

TEST(TableBuilder, RowsGrowForTheirTextAndColumnsKeepTheFrameWidth)
{
    BuildRig rig;
    // Seven lines are meant to be taller than the whole frame of 100 points, which the assertion
    // on need below makes sure of for the font in use.
    const QString tall = QStringLiteral("um\ndois\ntrês\nquatro\ncinco\nseis\nsete");
    const auto deck = deckWith(
        {tableOf("fits", {{cell("a"), cell("b")}, {cell("c"), cell("d")}}, EmuFrame(0, 0, 1270000, 1270000)),
         tableOf("grows", {{cell("a"), cell(tall)}, {cell("c"), cell("d")}}, EmuFrame(0, 0, 1270000, 1270000)),
         tableOf("spans", {{cell("a"), cell(tall, StrokeProps::empty(), 2)}, {cell("c"), cell("", StrokeProps::empty(), 1, true)}},
                 EmuFrame(0, 0, 1270000, 1270000))},
        {"fits", "grows", "spans"});

    const auto fits = render::TableBuilder::geometryOf(rig.buildOf(deck, "fits"));
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->columnOffsets, (std::vector<double>{0, 50, 100}));
    EXPECT_EQ(fits->rowOffsets, (std::vector<double>{0, 50, 100})) << "rows scaled to the frame";
    EXPECT_EQ(fits->layouts.size(), 4u);

    const auto grows = render::TableBuilder::geometryOf(rig.buildOf(deck, "grows"));
    ASSERT_TRUE(grows);
    // The layouts run row by row, so index 1 is the second cell of the first row, the one with the
    // tall text.
    const double need = grows->layouts[1]->contentHeight();
    ASSERT_GT(need, 100);
    EXPECT_NEAR(grows->rowOffsets[1], need, 1e-9);
    EXPECT_NEAR(grows->rowOffsets[2], need + 50, 1e-9) << "the row below moves down";
    EXPECT_EQ(grows->columnOffsets.back(), 100);

    const auto spans = render::TableBuilder::geometryOf(rig.buildOf(deck, "spans"));
    ASSERT_TRUE(spans);
    // The spanning cell needs the same height as in the table before, as its text and column width
    // are equal. The first row keeps its 50 and the second gets need − 50, so the table ends at
    // need.
    EXPECT_NEAR(spans->rowOffsets[1], 50, 1e-9) << "the first spanned row keeps its height";
    EXPECT_NEAR(spans->rowOffsets[2], need, 1e-9) << "the last spanned row takes what is missing";
}

// A frame taller than its rows stretches them; a row that grows with its text past the frame
// takes the growth back from the stretched rows, shared by their own heights, none below its
// own height or text, so the table keeps its frame where it can.
TEST(TableBuilder, StretchedRowsGiveBackWhatARowGrownByItsTextTakesFromTheFrame)
{
    constexpr int64_t pt = 12700;
    BuildRig rig;
    const QString tall = QStringLiteral("um\ndois\ntrês\nquatro\ncinco\nseis\nsete");
    // The units differ: the row heights are EMU while frameHeight is in points and is multiplied
    // by pt inside. The first row always holds the tall text, the others a single letter.
    const auto tableWith = [&](const QString& id, std::vector<int64_t> heights, int64_t frameHeight) {
        std::vector<std::vector<Ref<TableCellData>>> rows;
        for (size_t i = 0; i < heights.size(); ++i)
            rows.push_back({cell(i == 0 ? tall : QStringLiteral("c"))});
        return makeRef<TableObject>(id, based("s1", EmuFrame(0, 0, 100 * pt, frameHeight * pt)),
                                    makeRef<TableModel>(std::vector<int64_t>{100 * pt}, std::move(heights),
                                                        std::move(rows)));
    };
    const auto deck = deckWith({tableWith("shares", {0, 20 * pt, 20 * pt}, 300),
                                tableWith("floors", {0, 20 * pt, 60 * pt}, 200)},
                               {"shares", "floors"});
    // There is one offset more than there are rows, and each height is the gap between two
    // neighbours. Writing i + 1 on the left avoids a wrap below zero if there are no offsets.
    const auto heightsOf = [](const render::TableGeometry& g) {
        std::vector<double> out;
        for (size_t i = 0; i + 1 < g.rowOffsets.size(); ++i)
            out.push_back(g.rowOffsets[i + 1] - g.rowOffsets[i]);
        return out;
    };

    const auto shares = render::TableBuilder::geometryOf(rig.buildOf(deck, "shares"));
    ASSERT_TRUE(shares);
    // The expected heights are worked out from the measured text, so the test does not depend on
    // the exact metrics of the font.
    const double need = shares->layouts[0]->contentHeight();
    const double line = shares->layouts[1]->contentHeight();
    ASSERT_GT(need, 100);
    ASSERT_LT(line, (300 - need) / 2) << "the case needs room for the stretched rows";
    const auto shared = heightsOf(*shares);
    EXPECT_NEAR(shared[0], need, 1e-9);
    // Both rows have a height of 20 of their own, so they share what is left equally: if the text
    // needed 120, each would get (300 − 120) / 2 = 90.
    EXPECT_NEAR(shared[1], (300 - need) / 2, 1e-9);
    EXPECT_NEAR(shared[2], (300 - need) / 2, 1e-9);

    // Sharing 1 : 3 would put both rows below their own heights: each keeps its own, and the
    // table grows past its frame.
    const auto floors = render::TableBuilder::geometryOf(rig.buildOf(deck, "floors"));
    ASSERT_TRUE(floors);
    // The rows' own heights are 20 and 60. If the text needed 140, the 60 points left would be
    // shared as 15 and 45, both too low, so the table ends up 140 + 80 = 220 high.
    ASSERT_LT(200 - need, 80) << "the case needs too little room for the rows' own heights";
    const auto floored = heightsOf(*floors);
    EXPECT_NEAR(floored[0], need, 1e-9);
    // A row is never lower than its text, so a line taller than 20 points sets the height instead.
    EXPECT_NEAR(floored[1], std::max(20.0, line), 1e-9);
    EXPECT_NEAR(floored[2], 60, 1e-9);
}

TEST(TableBuilder, EqualNeighbourBordersMergeAndSolidOnesGetSquareCaps)
{
    BuildRig rig;
    const auto black = line(solid(0x000000), 12700);
    // A copy of the plain line, changed in dash and cap only, so a difference in the result comes
    // from these two settings.
    StrokeProps dashed = *line(solid(0x000000), 12700);
    dashed.dash = Dash{DashPreset::dash};
    dashed.cap = LineCap::round;
    const auto deck = deckWith(
        {tableOf("merged", {{cell("", black), cell("", black), cell("", black), cell("", black)}},
                 EmuFrame(0, 0, 2540000, 635000)),
         tableOf("dashed", {{cell("", makeRef<StrokeProps>(dashed))}}, EmuFrame(0, 0, 635000, 254000)),
         tableOf("faint", {{cell("", line(solid(0x000000, 0)))}}, EmuFrame(0, 0, 635000, 254000)),
         tableOf("empty", {}, EmuFrame(0, 0, 635000, 254000))},
        {"merged", "dashed", "faint", "empty"});

    // Builds one table and returns its stroked paths. The pointers refer to ops held by rig.ops,
    // which the next call clears, so each result has to be checked before another table is built.
    auto bordersOf = [&](const char* id) {
        rig.ops.clear();
        render::ObjectBuild build = rig.buildOf(deck, id);
        render::TableBuilder::build(build);
        std::vector<const DrawPath*> lines;
        for (const DrawPath* path : opsOf<DrawPath>(rig.ops))
            if (path->stroke)
                lines.push_back(path);
        return lines;
    };
    const auto merged = bordersOf("merged");
    ASSERT_EQ(merged.size(), 1u) << "one line across the table, not four";
    // The four cells are 50 points wide each and their bottom borders are equal, so one line runs
    // from 0 to 200 at y = 50, the foot of the row.
    expectBox(*merged[0]->pathBounds(), {0, 50, 200, 0});
    EXPECT_EQ(merged[0]->stroke->cap, render::DrawCap::square);
    EXPECT_EQ(merged[0]->stroke->width, 1);

    const auto dashedLines = bordersOf("dashed");
    ASSERT_EQ(dashedLines.size(), 1u);
    // Only solid borders get square caps. A dashed one keeps the cap it was given, because a
    // changed cap would alter the look of every dash.
    EXPECT_EQ(dashedLines[0]->stroke->cap, render::DrawCap::round);
    EXPECT_TRUE(dashedLines[0]->stroke->dashes);

    // A border with alpha 0 must give no op at all, not an invisible line.
    EXPECT_TRUE(bordersOf("faint").empty());

    rig.ops.clear();
    render::ObjectBuild empty = rig.buildOf(deck, "empty");
    render::TableBuilder::build(empty);
    // The two ops are the frame and the cross also drawn for objects without a picture of their
    // own.
    ASSERT_EQ(rig.ops.size(), 2u) << "a table without cells is the grey box";
    EXPECT_EQ(solidArgb(rig.ops[0]->as<DrawPath>()), 0x14808080u);
}

// A field in a table cell shows the value of the slide drawn, as one in a shape does;
// outside a slide it shows nothing.
TEST(TableBuilder, AFieldInACellShowsTheValueOfTheSlideDrawn)
{
    BuildRig rig;
    RunProps numberProps;
    // The run's text holds the character U+FFFC at the place of the field. The layout has to put
    // the field's value there, so the character itself must never show up in the drawn text.
    numberProps.field = FieldKind::slideNumber;
    TableCellData numbered;
    numbered.body = makeRef<TextBody>(TextBody{
        BodyProps::empty(), TextLevels::empty(),
        TextContent::make({Paragraph::make(ParagraphAttrs::defaults(),
                                           {TextRun::make(QStringLiteral("n.\u00BA ") + QChar(0xFFFC),
                                                          makeRef<RunProps>(numberProps))})})});
    const auto deck = deckWith(
        {tableOf("t", {{makeRef<TableCellData>(std::move(numbered)), cell("b")}}, EmuFrame(0, 0, 2540000, 635000))}, {"t"});
    // Collects the text of the runs in drawing order, which also proves that the field's cell
    // comes before its neighbour.
    const auto textsOf = [](const std::vector<DrawOpRef>& ops) {
        std::vector<QString> texts;
        for (const DrawText* text : opsOf<DrawText>(ops))
            for (const auto& run : text->runs)
                texts.push_back(run.text);
        return texts;
    };
    render::ObjectBuild onSlide = rig.buildOf(deck, "t");
    // The function answers for the slide number alone; any other kind of field gets an empty
    // string.
    onSlide.fieldText = [](FieldKind kind) { return kind == FieldKind::slideNumber ? QStringLiteral("7") : QString(); };
    render::TableBuilder::build(onSlide);
    EXPECT_EQ(textsOf(rig.ops), (std::vector<QString>{QStringLiteral("n.\u00BA 7"), QStringLiteral("b")}));

    rig.ops.clear();
    // A new build has no field text. The mark then disappears and only the words around it stay,
    // and the result must not reuse the 7 laid out for the build before.
    render::ObjectBuild alone = rig.buildOf(deck, "t");
    render::TableBuilder::build(alone);
    EXPECT_EQ(textsOf(rig.ops), (std::vector<QString>{QStringLiteral("n.\u00BA "), QStringLiteral("b")}))
        << "outside a slide";
}

TEST(TableBuilder, AFlippedTableKeepsItsTextReadableInTheMirroredCell)
{
    BuildRig rig;
    const auto deck = deckWith(
        {tableOf("t", {{cell("esquerda"), cell("")}}, EmuFrame(127000, 254000, 1270000, 635000, 0, true, false))}, {"t"});
    render::ObjectBuild build = rig.buildOf(deck, "t");
    render::TableBuilder::build(build);
    const auto texts = opsOf<DrawText>(rig.ops);
    // The second cell is empty and gives no text op, so the only one left belongs to the first
    // cell.
    ASSERT_EQ(texts.size(), 1u);
    const Affine& t = texts[0]->transform;
    // The determinant of the transform: a negative one would mean mirrored letters.
    EXPECT_GT(t.a * t.d - t.b * t.c, 0) << "never mirrored";
    // The table covers x = 10 to 110. Flipped, its first cell lies from 60 to 110, and the text
    // starts at that cell's left edge.
    EXPECT_EQ(t.apply({0, 0}), (Vec2{60, 20})) << "the first cell's text sits in the right half";
}

TEST(TableBuilder, AKeptGeometryLivesAsLongAsItsTableAndNoLonger)
{
    BuildRig rig;
    const auto deck = deckWith({tableOf("t", {{cell("a"), cell("b")}}, EmuFrame(0, 0, 1270000, 635000))}, {"t"});
    // The weak pointer watches the table without keeping it alive, so it shows whether anything
    // else still does.
    std::weak_ptr<const model::ResolvedTable> table;
    std::shared_ptr<const render::TableGeometry> held;
    {
        render::ObjectBuild build = rig.buildOf(deck, "t");
        table = build.resolved->table();
        held = render::TableBuilder::geometryOf(build);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(render::TableBuilder::geometryOf(build), held) << "a hit hands out the same geometry";
        // Drops the resolver, and the end of the block drops the build with its resolved object.
        // From then on only the geometry in held can keep the table.
        rig.resolver.reset();
    }
    // The resolution is gone; the geometry still in use keeps its table readable.
    ASSERT_FALSE(table.expired());
    EXPECT_EQ(held->table.get(), table.lock().get());
    EXPECT_EQ(held->table->cells().size(), 2u);
    // Once nobody uses it, the cache's entry must not keep the table (and with it the
    // cells' bodies and layouts) alive.
    held.reset();
    // If the cached geometry itself held its table, and the cache were kept by that table, the two
    // would keep each other alive and this would fail.
    EXPECT_TRUE(table.expired());
}

TEST(TableBuilder, GeometriesAreKeptPerSizeUpToFive)
{
    BuildRig rig;
    const auto deck = deckWith({tableOf("t", {{cell("a")}}, EmuFrame(0, 0, 635000, 254000))}, {"t"});
    // The same build serves for all sizes, so the table stays the same object and only the
    // placement's width changes between calls.
    render::ObjectBuild build = rig.buildOf(deck, "t");
    const auto first = render::TableBuilder::geometryOf(build);
    EXPECT_EQ(render::TableBuilder::geometryOf(build), first) << "the same size is a hit";
    // Widths 51 to 54 together with the first one, 50, make five sizes.
    for (int i = 1; i <= 4; ++i) {
        build.placement.width = 50 + i;
        (void)render::TableBuilder::geometryOf(build);
    }
    build.placement.width = 50;
    EXPECT_EQ(render::TableBuilder::geometryOf(build), first) << "five sizes are kept";
    build.placement.width = 99;
    (void)render::TableBuilder::geometryOf(build); // a sixth empties the map
    build.placement.width = 50;
    const auto again = render::TableBuilder::geometryOf(build);
    // The old geometry is still held by first, so a new one cannot get the same address. Unequal
    // pointers therefore really mean that it was laid out again.
    EXPECT_NE(again, first);

    // Another layouter, or a font loaded since, lays the cells out anew.
    render::SlideTextLayouter other(gui_app::loadedRegistry());
    // Same table and same size, but another layouter: the size alone must not be enough for a hit,
    // since the cells' layouts come from the layouter.
    render::ObjectBuild otherBuild{build.presentation, build.resolved, build.placement, other, {}, rig.ops,
                                   build.context};
    EXPECT_NE(render::TableBuilder::geometryOf(otherBuild), again);
    render::FontRegistry& registry = gui_app::loadedRegistry();
    // The registry is shared with the other tests, so its substitutes are saved here and put back
    // before the result is checked. No cell uses the invented family; the change to the registry
    // alone must be enough to lay the table out anew.
    const auto substitutes = registry.substitutes();
    registry.setSubstitutes({{QStringLiteral("Família Inventada"), QStringLiteral("Inter")}});
    const auto afterFonts = render::TableBuilder::geometryOf(build);
    registry.setSubstitutes(substitutes);
    EXPECT_NE(afterFonts, again);
}

// A new table's cells are one cell model; the slide drawn again after the table was
// resolved before (another draw, an edit elsewhere) must show every line it showed the
// first time, the one between two banded rows at the slide's middle included.
TEST(TableBuilder, ANewTableDrawsTheSameLinesEveryTimeItsSlideIsDrawn)
{
    // The frame starts at 2687320 EMU, or 211.6 points, and is 116.8 points high.
    const auto deck = deckWith({makeRef<TableObject>("t", based("s1", EmuFrame(2032000, 2687320, 8128000, 1483360)),
                                                     model::TableOps::blank(3, 4, 8128000))},
                               {"t"});
    // The lines across the table: their heights on the slide.
    const auto rowLines = [&] {
        // Each call makes a new layouter and renderer, so nothing they keep can explain a
        // difference between two draws. What carries over is the deck with its model.
        render::SlideTextLayouter layouter(gui_app::loadedRegistry());
        render::SlideRenderer renderer({}, layouter);
        std::vector<double> out;
        // A stroked path with bounds of height 0 is a level line; this leaves out the lines
        // between columns.
        for (const DrawPath* path : opsOf<DrawPath>(renderer.renderSlide(deck, "s1")->ops))
            if (const auto bounds = path->pathBounds(); path->stroke && bounds && bounds->height == 0)
                out.push_back(bounds->y);
        return out;
    };
    const std::vector<double> first = rowLines();
    ASSERT_EQ(first.size(), 5u);
    // Five lines bound four rows of 116.8 / 4 = 29.2 points, so the third line lies at 211.6 + 2 ×
    // 29.2 = 270.
    EXPECT_NEAR(first[2], 270, 1e-9);
    for (int draw = 1; draw <= 3; ++draw)
        EXPECT_EQ(rowLines(), first) << "draw " << draw;
}

Ref<ChartObject> chartOf(const QString& id, EmuFrame frame, const Look* look = nullptr)
{
    ChartModel model;
    model.type = ChartType::column;
    model.title = QStringLiteral("Vendas");
    model.categories = {"a", "b"};
    model.series = {ChartSeries{"s", {1.0, 2.0}, std::nullopt, nullptr, std::nullopt, {}}};
    // Without a look the base is made with no appearance of its own, which is not the same as an
    // empty look: only a chart with an appearance can get a frame drawn.
    ObjectBase base = look ? based("s1", frame, *look) : real::baseIn("s1", frame);
    return makeRef<ChartObject>(id, std::move(base), makeRef<ChartModel>(std::move(model)));
}

TEST(ChartBuilder, UprightClippedGroupWithAnOptionalFrame)
{
    Rig rig;
    const Look framed{solid(0xEEEEEE)};
    const Look faded{NoFill::instance(), line(NoFill::instance()), OuterShadow::none(), 0.5};
    const auto deck = deckWith({chartOf("plain", kFrame), chartOf("framed", kFrame, &framed),
                                chartOf("faded", kFrame, &faded),
                                chartOf("flat", EmuFrame(0, 0, 1270000, 0)),
                                chartOf("flipped", EmuFrame(127000, 254000, 1270000, 635000, 0, true, false))},
                               {"plain", "framed", "faded", "flat", "flipped"});

    const auto plain = rig.draw(deck, "plain");
    ASSERT_EQ(plain.size(), 1u) << "no frame without an appearance of its own";
    const DrawGroup& group = plain[0]->as<DrawGroup>();
    EXPECT_EQ(group.opacity, 1);
    // The clip is given in the chart's own space, from (0, 0) to its size in points, and the
    // group's transform then moves both clip and content to (10, 20).
    EXPECT_EQ(group.clip, PathData::rect(0, 0, 100, 50));
    EXPECT_EQ(group.transform->apply({0, 0}), (Vec2{10, 20}));
    EXPECT_FALSE(opsOf<DrawText>(group.ops).empty()) << "the title and labels are laid-out text";
    EXPECT_FALSE(opsOf<DrawPath>(group.ops).empty());

    const auto framedOps = rig.draw(deck, "framed");
    ASSERT_EQ(framedOps.size(), 2u);
    // The frame is an op of its own in front of the group, so it is painted first and lies outside
    // the chart's clip.
    EXPECT_EQ(solidArgb(framedOps[0]->as<DrawPath>()), 0xFFEEEEEEu);
    EXPECT_TRUE(framedOps[1]->is<DrawGroup>());

    const auto fadedOps = rig.draw(deck, "faded");
    ASSERT_EQ(fadedOps.size(), 1u) << "an invisible frame draws nothing";
    const DrawGroup& fadedGroup = fadedOps[0]->as<DrawGroup>();
    // The object's opacity sits on the group as a whole. The colours inside must keep full alpha,
    // or the chart would be faded twice.
    EXPECT_EQ(fadedGroup.opacity, 0.5);
    for (const DrawPath* path : opsOf<DrawPath>(fadedGroup.ops)) {
        if (path->fill) {
            EXPECT_EQ(solidArgb(*path) >> 24, 0xFFu) << "chart colours keep their own alpha";
        }
    }

    // A chart with a height of 0 has no room to lay anything out and must give no ops, not even an
    // empty group.
    EXPECT_TRUE(rig.draw(deck, "flat").empty());

    const auto flipped = rig.draw(deck, "flipped");
    // The group is the last op whether or not a frame comes before it. Its determinant must be
    // positive, so the texts stay readable in a flipped chart.
    const Affine& t = *flipped.back()->as<DrawGroup>().transform;
    EXPECT_GT(t.a * t.d - t.b * t.c, 0) << "never mirrored";
}

TEST(ChartBuilder, TextsAreAlignedOnTheirAnchorAndTurnAboutIt)
{
    BuildRig rig;
    const auto deck = deckWith({chartOf("c", kFrame)}, {"c"});
    render::ObjectBuild build = rig.buildOf(deck, "c");
    const ResolvedChart chart = ResolvedChart::standalone(build.resolved->object->as<ChartObject>().model());
    const render::ChartTextLayouts texts(build, chart);
    const ChartTextStyle style{12, FixedColor(0x595959)};
    // The size is measured, not written down, so the checks below hold for any font; the two
    // assertions only rule out an empty layout.
    const auto size = texts.measure("1.000", style);
    ASSERT_GT(size.width, 5);
    ASSERT_GT(size.height, 10);
    EXPECT_EQ(texts.layoutOf("1.000", style), texts.layoutOf("1.000", style)) << "laid out once per build";

    auto expectPoint = [](Vec2 actual, Vec2 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-9);
        EXPECT_NEAR(actual.y, expected.y, 1e-9);
    };
    const auto label = texts.textOp({"1.000", {80, 30}, style, ChartTextAlign::end, ChartTextBaseline::middle, 0});
    ASSERT_TRUE(label);
    // End and middle mean that the right edge of the text at half its height lies on the anchor. A
    // text 30 wide and 14 high would start at (50, 23).
    expectPoint(label->transform.apply({size.width, size.height / 2}), {80, 30});
    EXPECT_EQ(label->sourceId, std::optional<QString>("c"));

    const auto turned = texts.textOp({"1.000", {80, 30}, style, ChartTextAlign::center, ChartTextBaseline::top, -45});
    ASSERT_TRUE(turned);
    // Centre and top put the middle of the upper edge on the anchor, and the turn must leave that
    // point where it is.
    expectPoint(turned->transform.apply({size.width / 2, 0}), {80, 30});
    const Vec2 along = turned->transform.applyVector({1, 0});
    // A turn of −45 degrees sends a step along the line to (√½, −√½), up and to the right, as y
    // grows downwards.
    EXPECT_NEAR(along.x, std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(along.y, -std::sqrt(0.5), 1e-9) << "the offset runs along the turned text";

    // An empty text gives no op, so a caller has to check the result before using it.
    EXPECT_FALSE(texts.textOp({"", {0, 0}, style}));
}

TEST(ChartBuilder, NumberSymbolsHookStartsPlain)
{
    // This reads the hook shared by the whole program and so needs it unset; the next test works
    // on a hook of its own.
    EXPECT_EQ(render::ChartBuilder::symbolsOf(), (ChartNumberSymbols{".", ","}));
}

// Workers read the hook while the interface thread replaces it: every reader sees
// one whole function's answer, and clearing it brings the plain symbols back.
TEST(ChartBuilder, NumberSymbolsHookIsReplacedWhileWorkersReadIt)
{
    // The hook and the counters are declared before the pool, since the workers refer to them
    // until they are joined.
    render::ChartSymbolsHook hook;
    const ChartNumberSymbols comma{",", "."};
    const ChartNumberSymbols space{",", QStringLiteral("\u00a0")};
    std::atomic<bool> stop = false;
    std::atomic<int> torn = 0;
    pellavo::model::WorkerPool readers(QStringLiteral("pellavo.test"));
    for (int i = 0; i < 4; ++i) {
        readers.start([&] {
            while (!stop) {
                const ChartNumberSymbols seen = hook();
                // Three answers are allowed, the plain symbols among them because the hook is
                // cleared now and then. Workers only count a mismatch, and the check itself waits
                // until they are done.
                if (!(seen == ChartNumberSymbols{} || seen == comma || seen == space))
                    ++torn;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        // Captures of some size, so that a torn copy would show.
        hook.set([symbols = i % 2 ? comma : space, pad = QString(64, QChar('x'))] { return symbols; });
        // Clears the hook at every hundredth round, so readers also meet the change from a
        // function to none and back.
        if (i % 100 == 0)
            hook.set({});
    }
    // The flag has to be set before the join, as the readers loop until they see it and the join
    // would otherwise never return.
    stop = true;
    readers.join();
    EXPECT_EQ(torn, 0);
    hook.set({});
    EXPECT_EQ(hook(), ChartNumberSymbols{});
}

TEST(ObjectBuilders, EveryKindHasABuilderOrTheBox)
{
    using render::ObjectBuilders;
    // Function addresses are compared, so a kind tied to the wrong builder fails here even if both
    // would draw something alike. Group and diagram have no builder of their own and share the
    // box.
    EXPECT_EQ(ObjectBuilders::builderFor(ObjectType::shape), &render::ShapeBuilder::build);
    EXPECT_EQ(ObjectBuilders::builderFor(ObjectType::image), &render::ImageBuilder::build);
    EXPECT_EQ(ObjectBuilders::builderFor(ObjectType::connector), &render::ConnectorBuilder::build);
    EXPECT_EQ(ObjectBuilders::builderFor(ObjectType::media), &render::MarkerBuilder::media);
    EXPECT_EQ(ObjectBuilders::builderFor(ObjectType::preserved), &render::MarkerBuilder::preserved);
    EXPECT_EQ(ObjectBuilders::builderFor(ObjectType::table), &render::TableBuilder::build);
    EXPECT_EQ(ObjectBuilders::builderFor(ObjectType::chart), &render::ChartBuilder::build);
    EXPECT_EQ(ObjectBuilders::builderFor(ObjectType::group), &render::MarkerBuilder::box);
    EXPECT_EQ(ObjectBuilders::builderFor(ObjectType::diagram), &render::MarkerBuilder::box);
}

} // namespace object_builders_test
