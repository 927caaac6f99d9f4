/*
 * Pins down which slide points count as hitting an object, and which bounds and view positions an
 * object reports. Helpers build each scene object by hand from a frame, a look and a geometry, so
 * no deck or painting is involved; the tests then probe pairs of points just within and just
 * beyond the expected reach. Coordinates are in EMU, except in the sub-path test, which uses small
 * path units, and in the last test's result, which is in view units. The closing tests cover the
 * prepared hit paths, the bounds of groups and the mapping from box to view.
 */
#include "engine/editor/handle_drags.h"
#include "engine/editor/hit_test.h"

#include "model/objects/connector_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/text/text_body.h"

#include <gtest/gtest.h>

namespace hit_test_test {

using namespace pellavo::engine;
using namespace pellavo::model;

namespace {

struct Look {
    bool filled = false;
    bool line = true;
    int64_t lineWidth = 2000;
};

// Sets by hand what the hit test reads: frame, geometry, fill, line and line width. Callers pass a
// null geometry for connectors, pictures and groups; the default rectangle serves the shapes.
Ref<ResolvedObject> resolvedOf(Ref<SlideObject> object, const EmuFrame& frame, Look look,
                               Ref<ShapeGeometry> geometry = PresetGeometry::make(QStringLiteral("rect")))
{
    auto resolved = std::make_shared<ResolvedObject>();
    resolved->object = std::move(object);
    resolved->frame = frame;
    resolved->geometry = std::move(geometry);
    const Ref<Fill> paint = ColorFill::make(FixedColor::make(0x336699));
    // An absent fill or line is the shared NoFill instance rather than a null pointer, and a
    // present one is the same solid colour for both.
    resolved->appearance.fill = look.filled ? paint : NoFill::instance();
    resolved->appearance.lineFill = look.line ? paint : NoFill::instance();
    resolved->appearance.lineWidth = look.lineWidth;
    return resolved;
}

ObjectBase baseAt(const EmuFrame& frame)
{
    ObjectBase base;
    base.parentId = QStringLiteral("s1");
    base.frame = frame;
    return base;
}

// The same frame goes into the object and into its resolved form, so the two agree. The last
// parameter stands for the enclosing groups: identity puts the shape directly on the slide.
SceneObject shapeAt(const EmuFrame& frame, Look look, Ref<TextBody> text = nullptr,
                    std::optional<PlaceholderLink> link = std::nullopt, Affine parentToSlide = Affine::identity)
{
    ObjectBase base = baseAt(frame);
    base.placeholder = link;
    auto shape = makeRef<ShapeObject>(QStringLiteral("o1"), std::move(base), PresetGeometry::make(QStringLiteral("rect")),
                                      std::move(text));
    return SceneObject(shape, resolvedOf(shape, frame, look), parentToSlide);
}

SceneObject straightLine(const EmuFrame& frame, Look look)
{
    auto line = makeRef<ConnectorObject>(QStringLiteral("c1"), baseAt(frame), ConnectorKind::straight);
    return SceneObject(line, resolvedOf(line, frame, look, nullptr));
}

// Measured on the slide, in EMU, whatever scale a group applies to the object.
constexpr double kTolerance = 1000;

} // namespace

TEST(HitTestObject, HollowRectangleIsMissedAtItsCentreAndHitAtItsEdge)
{
    // The reach on either side of the edge is 1000 + 2000 / 2 = 2000. On the left edge x = -1900
    // and x = 1500 are therefore hits, while -2100 and 2500 are misses.
    const auto rect = shapeAt({0, 0, 100000, 50000}, {.filled = false, .line = true, .lineWidth = 2000});
    EXPECT_FALSE(hitTestObject(rect, {50000, 25000}, kTolerance));
    EXPECT_TRUE(hitTestObject(rect, {0, 25000}, kTolerance));
    EXPECT_TRUE(hitTestObject(rect, {50000, 50000}, kTolerance));
    // Outside, up to the tolerance plus half the line width.
    EXPECT_TRUE(hitTestObject(rect, {-1900, 25000}, kTolerance));
    EXPECT_FALSE(hitTestObject(rect, {-2100, 25000}, kTolerance));
    // Just inside the edge is still near the outline; deeper inside is not.
    EXPECT_TRUE(hitTestObject(rect, {1500, 25000}, kTolerance));
    EXPECT_FALSE(hitTestObject(rect, {2500, 25000}, kTolerance));
}

TEST(HitTestObject, FilledRectangleIsHitAtItsCentre)
{
    const auto rect = shapeAt({0, 0, 100000, 50000}, {.filled = true, .line = true});
    EXPECT_TRUE(hitTestObject(rect, {50000, 25000}, kTolerance));
    // The bottom edge is at 50000, so this point lies 10000 below it, far past the reach of 2000.
    EXPECT_FALSE(hitTestObject(rect, {50000, 60000}, kTolerance));
}

TEST(HitTestObject, TextAndPlaceholdersAreCaughtByTheirBox)
{
    const EmuFrame frame{0, 0, 100000, 50000};
    const auto textBox = shapeAt(frame, {.filled = false, .line = false}, TextBody::plain(QStringLiteral("Olá")));
    EXPECT_TRUE(hitTestObject(textBox, {50000, 25000}, kTolerance));
    // The corner tells a grown box from a round reach: (-900, -900) is about 1273 from the box's
    // corner, more than the tolerance, yet each axis stays within 1000.
    EXPECT_TRUE(hitTestObject(textBox, {-900, -900}, kTolerance));
    EXPECT_FALSE(hitTestObject(textBox, {-1100, 25000}, kTolerance));

    // Blank text counts as none, but an empty box without fill or line is still caught.
    const auto blank = shapeAt(frame, {.filled = false, .line = false}, TextBody::plain(QStringLiteral("  ")));
    EXPECT_TRUE(hitTestObject(blank, {50000, 25000}, kTolerance));
    // With a visible line, blank text leaves the decision to the outline.
    const auto outlined = shapeAt(frame, {.filled = false, .line = true}, TextBody::plain(QStringLiteral("  ")));
    EXPECT_FALSE(hitTestObject(outlined, {50000, 25000}, kTolerance));

    // No text at all here, so the placeholder link is what distinguishes this box.
    const auto placeholder =
        shapeAt(frame, {.filled = false, .line = false}, nullptr, PlaceholderLink{PlaceholderRole::body, 1});
    EXPECT_TRUE(hitTestObject(placeholder, {50000, 25000}, kTolerance));
}

TEST(HitTestObject, PicturesAreHitAnywhereInTheirGrownBox)
{
    const EmuFrame frame{0, 0, 100000, 50000};
    auto picture = makeRef<ImageObject>(QStringLiteral("p1"), baseAt(frame), QStringLiteral("m1"));
    // A picture has no fill, line or geometry here, so nothing but its box can catch the point.
    // Grown by 1000, the right edge at 100000 reaches 101000.
    const SceneObject scene(picture, resolvedOf(picture, frame, {.filled = false, .line = false}, nullptr));
    EXPECT_TRUE(hitTestObject(scene, {50000, 25000}, kTolerance));
    EXPECT_TRUE(hitTestObject(scene, {100900, 25000}, kTolerance));
    EXPECT_FALSE(hitTestObject(scene, {101100, 25000}, kTolerance));
}

TEST(HitTestObject, StraightConnectorIsTestedAgainstItsLineOnly)
{
    // Horizontal, 25400 EMU wide line: caught 12700 + t above it, missed beyond.
    const auto thick = straightLine({0, 100000, 200000, 0}, {.line = true, .lineWidth = 25400});
    EXPECT_TRUE(hitTestObject(thick, {100000, 100000 - 12700 - kTolerance}, kTolerance));
    EXPECT_FALSE(hitTestObject(thick, {100000, 100000 - 12700 - kTolerance - 1}, kTolerance));
    // With a width of 0 the tolerance alone remains, so the last hit below the line is y = 101000.
    const auto hairline = straightLine({0, 100000, 200000, 0}, {.line = true, .lineWidth = 0});
    EXPECT_TRUE(hitTestObject(hairline, {100000, 100000 + kTolerance}, kTolerance));
    EXPECT_FALSE(hitTestObject(hairline, {100000, 100000 + kTolerance + 1}, kTolerance));
    // A diagonal line is missed inside its box away from the line.
    const auto diagonal = straightLine({0, 0, 100000, 100000}, {.line = true});
    EXPECT_TRUE(hitTestObject(diagonal, {50000, 50000}, kTolerance));
    // The point is about 56569 from the diagonal, while the reach is 2000.
    EXPECT_FALSE(hitTestObject(diagonal, {90000, 10000}, kTolerance));
}

TEST(HitTestObject, ScaledGroupKeepsTheToleranceOnTheSlide)
{
    // A member whose group doubles its child space: 50000 × 25000 in the group is
    // 100000 × 50000 on the slide.
    const auto member = shapeAt({0, 0, 50000, 25000}, {.filled = true, .line = false}, nullptr, std::nullopt,
                                Affine::scale(2, 2));
    EXPECT_TRUE(hitTestObject(member, {100900, 25000}, kTolerance));
    EXPECT_FALSE(hitTestObject(member, {101100, 25000}, kTolerance));
}

TEST(HitTestObject, FlattenedMemberIsHitAlongItsDiagonalOnly)
{
    // A group of zero height squashes its members flat: no inverse, so the corners'
    // diagonal decides.
    const auto member = shapeAt({0, 0, 50000, 25000}, {.filled = true, .line = true}, nullptr, std::nullopt,
                                Affine::scale(2, 0));
    EXPECT_TRUE(hitTestObject(member, {50000, 900}, kTolerance));
    EXPECT_FALSE(hitTestObject(member, {50000, 1100}, kTolerance));
    EXPECT_FALSE(hitTestObject(member, {101100, 0}, kTolerance));
}

TEST(HitTestObject, UsesTheHitPathsItIsGiven)
{
    // The shape is filled, so its own geometry would be hit at the centre. A miss there shows that
    // the paths from the lookup were used instead.
    const auto rect = shapeAt({0, 0, 100000, 50000}, {.filled = true, .line = false});
    int lookups = 0;
    const HitPathsLookup lookup = [&](const Ref<ResolvedObject>& resolved) {
        ++lookups;
        EXPECT_EQ(resolved, rect.resolved());
        // An outline without filled paths: the outline decides.
        ShapeOutline outline = ShapeOutline::rectangle(100000, 50000);
        outline.paths[0].fillMode = PathFillMode::none;
        return HitPaths::build(outline);
    };
    EXPECT_FALSE(hitTestObject(rect, {50000, 25000}, kTolerance, lookup));
    EXPECT_TRUE(hitTestObject(rect, {0, 25000}, kTolerance, lookup));
    // One lookup for each of the two hit tests.
    EXPECT_EQ(lookups, 2);
}

TEST(HitPaths, SplitsFilledAndAllSubPaths)
{
    // Two squares side by side, the left one not filled. Both (5, 5) and (25, 5) are interior
    // points, so outlineContains is checked for containment in any sub-path, not for nearness to
    // an edge.
    ShapeOutline outline;
    outline.paths.push_back({PathData::rect(0, 0, 10, 10), PathFillMode::none, true});
    outline.paths.push_back({PathData::rect(20, 0, 10, 10), PathFillMode::norm, true});
    const auto paths = HitPaths::build(outline);
    EXPECT_FALSE(paths->fillContains({5, 5}));
    EXPECT_TRUE(paths->fillContains({25, 5}));
    EXPECT_TRUE(paths->outlineContains({5, 5}));
    EXPECT_TRUE(paths->outlineContains({25, 5}));

    // An outline without sub-paths leaves both paths null, so callers have to check before using
    // them.
    const auto none = HitPaths::build(ShapeOutline{});
    EXPECT_EQ(none->fill(), nullptr);
    EXPECT_EQ(none->outline(), nullptr);
}

TEST(SelectionBoundsOf, GroupsUseTheUnionOfTheirLeaves)
{
    const EmuFrame groupFrame{0, 0, 400000, 400000};
    auto group = makeRef<GroupObject>(QStringLiteral("g1"), baseAt(groupFrame),
                                      QStringList{QStringLiteral("a"), QStringLiteral("b")},
                                      EmuRect{0, 0, 400000, 400000});
    const SceneObject groupScene(group, resolvedOf(group, groupFrame, {}, nullptr));
    const auto a = std::make_shared<SceneObject>(shapeAt({10000, 20000, 1000, 1000}, {}));
    const auto b = std::make_shared<SceneObject>(shapeAt({50000, 5000, 1000, 1000}, {}));
    const LeafObjects leaves = [&](const QString& id) {
        EXPECT_EQ(id, QStringLiteral("g1"));
        return std::vector<Ref<SceneObject>>{a, b};
    };
    // The leaves span x from 10000 to 51000 and y from 5000 to 21000. As left, top, width and
    // height that is 10000, 5000, 41000 and 16000.
    EXPECT_EQ(selectionBoundsOf(leaves, groupScene), (Box{10000, 5000, 41000, 16000}));
    // Without leaves there is nothing to unite, and the group's own frame is the answer.
    const LeafObjects empty = [](const QString&) { return std::vector<Ref<SceneObject>>{}; };
    EXPECT_EQ(selectionBoundsOf(empty, groupScene), (Box{0, 0, 400000, 400000}));
    // Any other object: its own bounds, whatever the leaves say.
    EXPECT_EQ(selectionBoundsOf(leaves, *a), (Box{10000, 20000, 1000, 1000}));
}

TEST(ObjectPointToView, MapsBoxPointsThroughTheObjectAndTheView)
{
    // At 12700 EMU to the point this is a 10 by 10 box at (1, 2). Its top left lies (-5, -5) from
    // the centre; a clockwise quarter turn makes that (5, -5), hence (11, 2).
    const auto rect = shapeAt({12700, 25400, 127000, 127000, 90}, {});
    const EditorViewport v{1, 480, 270, 960, 540};
    // Turned a quarter about its centre (6, 7) points: the box's top left goes to the
    // top right on the page.
    const Vec2 p = objectPointToView(v, rect, {0, 0});
    EXPECT_NEAR(p.x, 11, 1e-9);
    EXPECT_NEAR(p.y, 2, 1e-9);
}

} // namespace hit_test_test
