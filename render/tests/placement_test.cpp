/*
 * Checks how an object's frame, its flips and the group around it become a placement in points,
 * and how the outlines of its geometry are built and shared. Each test puts its shapes into a
 * small deck, resolves them by id and compares the result with figures worked out by hand or with
 * what the geometry gives when asked directly. Frames are in EMU, 12700 to a point, so 1270000 ×
 * 635000 comes out as 100 × 50.
 */
#include "render/build/placement.h"

#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace placement_test {

using namespace pellavo;
using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using render::Placement;

// Adds the root, theme, master, layout and slide that the objects need around them. The list top
// names those lying directly on slide s1; a child of a group is left out of it and named in the
// group's own list, as "half" is.
std::vector<EntityRef> deckAround(std::vector<EntityRef> objects, const QStringList& top)
{
    objects.insert(objects.end(), {root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}),
                                   layout("l1", "m1"), slide("s1", "l1", top)});
    return objects;
}

// Allows a tiny difference, since scales and flips are worked out in doubles and may leave
// rounding behind.
void expectPoint(Vec2 actual, Vec2 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(PlacementOf, PlainFlippedAndGroupScaledObjects)
{
    const Presentation p = unchecked(deckAround(
        {shapeWith("plain", baseIn("s1", EmuFrame(127000, 254000, 1270000, 635000))),
         shapeWith("flipH", baseIn("s1", EmuFrame(0, 0, 1270000, 635000, 0, true, false))),
         shapeWith("flipV", baseIn("s1", EmuFrame(0, 0, 1270000, 635000, 0, false, true))),
         shapeWith("both", baseIn("s1", EmuFrame(0, 0, 1270000, 635000, 0, true, true))),
         shapeWith("line", baseIn("s1", EmuFrame(0, 0, 1270000, 0))),
         makeRef<GroupObject>("g", baseIn("s1", EmuFrame(0, 0, 1270000, 1270000)), QStringList{"half"},
                              EmuRect{0, 0, 2540000, 2540000}),
         shapeWith("half", baseIn("g", EmuFrame(0, 0, 1270000, 635000)))},
        {"plain", "flipH", "flipV", "both", "line", "g"}));
    Resolver resolver(p);
    // The resolved object is dereferenced without a check, so the id must be one that the deck
    // above contains.
    const auto placementOf = [&](const char* id) { return Placement::of(p, *resolver.resolveObject(id)); };

    const Placement plain = placementOf("plain");
    EXPECT_NEAR(plain.width, 100, 1e-9);
    EXPECT_NEAR(plain.height, 50, 1e-9);
    EXPECT_EQ(plain.transform, Affine::translation(10, 20));
    expectPoint(plain.upright.apply({0, 0}), {10, 20});
    expectPoint(plain.upright.apply({100, 50}), {110, 70});
    EXPECT_FALSE(plain.mirrored);
    EXPECT_TRUE(plain.unscaled);

    // Mirrored horizontally: the text reads normally (upright angle 0).
    const Placement flipH = placementOf("flipH");
    EXPECT_TRUE(flipH.mirrored);
    // The transform carries the flip, so the left edge lands at x = 100. The upright one, meant
    // for text, keeps its origin at the left.
    expectPoint(flipH.transform.apply({0, 0}), {100, 0});
    expectPoint(flipH.upright.apply({0, 0}), {0, 0});
    // The box is mirrored within the width of 100: 100 - 0 - 30 puts its left edge at 70. The
    // frame returned with it has its origin at that corner.
    const auto [box, frame] = Placement::boxFrame(flipH, Box{0, 0, 30, 50});
    EXPECT_EQ(box, (Box{70, 0, 30, 50})) << "a text box in the left half moves to the right half";
    expectPoint(frame.apply({0, 0}), {70, 0});

    // Mirrored vertically: upside down.
    const Placement flipV = placementOf("flipV");
    EXPECT_TRUE(flipV.mirrored);
    // A half turn about the centre sends (0, 0) to (100, 50), where a plain vertical flip would
    // send it to (0, 50). The text is turned, then, and its letters are not mirrored.
    expectPoint(flipV.upright.apply({0, 0}), {100, 50});
    // Both flips: not mirrored, turned by 180 degrees.
    const Placement both = placementOf("both");
    EXPECT_FALSE(both.mirrored);
    expectPoint(both.upright.apply({0, 0}), {100, 50});

    const Placement line = placementOf("line");
    // A height of zero leaves no ratio to take a y scale from. A scale of 0 would flatten whatever
    // is drawn through the transform.
    EXPECT_EQ(line.height, 0);
    EXPECT_TRUE(line.unscaled);
    expectPoint(line.transform.applyVector({0, 1}), {0, 1}); // the y axis keeps a unit scale

    // The group's inner space is 2540000 wide but its frame only 1270000, so its child is drawn at
    // half size: 100 × 50 points become 50 × 25.
    const Placement half = placementOf("half");
    EXPECT_NEAR(half.width, 50, 1e-9);
    EXPECT_NEAR(half.height, 25, 1e-9);
    EXPECT_FALSE(half.unscaled);
    EXPECT_EQ(Placement::outlineOf(half, resolver.resolveObject("half")).textBox.width, 50);

    const auto resolved = resolver.resolveObject("plain");
    // Addresses are compared here and not values: the second call must return the very outline the
    // first one made.
    const ShapeOutline& points = Placement::inPoints(resolved);
    EXPECT_EQ(&points, &Placement::inPoints(resolved)) << "cached per outline";
    EXPECT_NEAR(points.textBox.width, 100, 1e-9);
    EXPECT_EQ(Placement::outlineOf(plain, resolved), points);
}

TEST(PlacementOutline, EqualPresetsAndSizesShareAnOutlineAndNothingElseIsConfused)
{
    const auto preset = [](const char* name, PresetAdjusts adjusts = {}) {
        return PresetGeometry::make(QString::fromLatin1(name), std::move(adjusts));
    };
    // The corner radius travels in the appearance and not in the geometry. "rect" and "rounded"
    // share preset and size and differ in the radius alone, so an outline shared by preset and
    // size only would mix them up.
    const auto shapeOf = [](const char* id, Ref<ShapeGeometry> geometry, EmuFrame frame, int64_t radius = 0) {
        ObjectBase base = baseIn("s1", frame);
        AppearanceProps look;
        look.cornerRadius = radius;
        base.appearance = makeRef<AppearanceProps>(std::move(look));
        return makeRef<ShapeObject>(QString::fromLatin1(id), std::move(base), std::move(geometry));
    };
    const EmuFrame wide(0, 0, 1270000, 635000);
    const Presentation p = unchecked(deckAround(
        {shapeOf("a", preset("roundRect"), wide), shapeOf("b", preset("roundRect"), wide),
         shapeOf("square", preset("roundRect"), EmuFrame(0, 0, 635000, 635000)),
         shapeOf("adjusted", preset("roundRect", {{QStringLiteral("adj"), 40000}}), wide),
         shapeOf("rect", preset("rect"), wide), shapeOf("rounded", preset("rect"), wide, 127000)},
        {"a", "b", "square", "adjusted", "rect", "rounded"}));
    Resolver resolver(p);
    const auto outlineOf = [&](const char* id) {
        const auto resolved = resolver.resolveObject(QString::fromLatin1(id));
        return Placement::outlineOf(Placement::of(p, *resolved), resolved);
    };
    // Each as its geometry gives it at the size in points.
    const auto direct = [&](const char* id) {
        const auto resolved = resolver.resolveObject(QString::fromLatin1(id));
        const Placement placement = Placement::of(p, *resolved);
        // The radius is in EMU like the frame, so 127000 becomes 10 points before the geometry
        // sees it.
        return resolved->geometry->outline(placement.width, placement.height,
                                           double(resolved->appearance.cornerRadius) / 12700.0);
    };
    // Paths are compared by their bounds and number of commands, not point by point. The assertion
    // on the path count returns from the lambda early, which keeps the loop from indexing past a
    // shorter list. Each path must have bounds, as they are dereferenced.
    const auto expectNear = [](const ShapeOutline& actual, const ShapeOutline& expected) {
        ASSERT_EQ(actual.paths.size(), expected.paths.size());
        for (size_t i = 0; i < actual.paths.size(); ++i) {
            const Box a = *actual.paths[i].path.bounds();
            const Box e = *expected.paths[i].path.bounds();
            EXPECT_NEAR(a.x, e.x, 1e-9);
            EXPECT_NEAR(a.y, e.y, 1e-9);
            EXPECT_NEAR(a.width, e.width, 1e-9);
            EXPECT_NEAR(a.height, e.height, 1e-9);
            EXPECT_EQ(actual.paths[i].path.commands().size(), expected.paths[i].path.commands().size());
        }
        EXPECT_NEAR(actual.textBox.x, expected.textBox.x, 1e-9);
        EXPECT_NEAR(actual.textBox.width, expected.textBox.width, 1e-9);
        EXPECT_NEAR(actual.textBox.height, expected.textBox.height, 1e-9);
        EXPECT_EQ(actual.sites.size(), expected.sites.size());
    };
    // "a" comes round again at the end, when the others have been asked for, to show that none of
    // them has taken the place of its outline.
    for (const char* id : {"a", "b", "square", "adjusted", "rect", "rounded", "a"}) {
        SCOPED_TRACE(id);
        expectNear(outlineOf(id), direct(id));
    }
    EXPECT_EQ(outlineOf("a"), outlineOf("b"));
    EXPECT_NE(outlineOf("a"), outlineOf("adjusted"));
    EXPECT_NE(outlineOf("rect"), outlineOf("rounded"));

    // Asked for directly: one outline per preset value and size.
    const auto first = Placement::presetOutline(preset("bentConnector3"), 100, 40);
    EXPECT_EQ(Placement::presetOutline(preset("bentConnector3"), 100, 40), first);
    const auto taller = Placement::presetOutline(preset("bentConnector3"), 100, 80);
    EXPECT_NE(taller, first);
    // The new height of 80 shows that the second size was not answered with the first one's
    // outline, and the 40 below that the first was left as it was.
    EXPECT_NEAR(taller->paths.at(0).path.bounds()->height, 80, 1e-9);
    EXPECT_NEAR(first->paths.at(0).path.bounds()->height, 40, 1e-9);
}

} // namespace placement_test
