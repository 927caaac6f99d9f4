#include "render/build/placement.h"

#include "model/resolve/resolver.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace placement_test {

using namespace pellavo;
using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using render::Placement;

std::vector<EntityRef> deckAround(std::vector<EntityRef> objects, const QStringList& top)
{
    objects.insert(objects.end(), {root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}),
                                   layout("l1", "m1"), slide("s1", "l1", top)});
    return objects;
}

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
    expectPoint(flipH.transform.apply({0, 0}), {100, 0});
    expectPoint(flipH.upright.apply({0, 0}), {0, 0});
    const auto [box, frame] = Placement::boxFrame(flipH, Box{0, 0, 30, 50});
    EXPECT_EQ(box, (Box{70, 0, 30, 50})) << "a text box in the left half moves to the right half";
    expectPoint(frame.apply({0, 0}), {70, 0});

    // Mirrored vertically: upside down.
    const Placement flipV = placementOf("flipV");
    EXPECT_TRUE(flipV.mirrored);
    expectPoint(flipV.upright.apply({0, 0}), {100, 50});
    // Both flips: not mirrored, turned by 180 degrees.
    const Placement both = placementOf("both");
    EXPECT_FALSE(both.mirrored);
    expectPoint(both.upright.apply({0, 0}), {100, 50});

    const Placement line = placementOf("line");
    EXPECT_EQ(line.height, 0);
    EXPECT_TRUE(line.unscaled);
    expectPoint(line.transform.applyVector({0, 1}), {0, 1}); // the y axis keeps a unit scale

    const Placement half = placementOf("half");
    EXPECT_NEAR(half.width, 50, 1e-9);
    EXPECT_NEAR(half.height, 25, 1e-9);
    EXPECT_FALSE(half.unscaled);
    EXPECT_EQ(Placement::outlineOf(half, resolver.resolveObject("half")).textBox.width, 50);

    const auto resolved = resolver.resolveObject("plain");
    const ShapeOutline& points = Placement::inPoints(resolved);
    EXPECT_EQ(&points, &Placement::inPoints(resolved)) << "cached per outline";
    EXPECT_NEAR(points.textBox.width, 100, 1e-9);
    EXPECT_EQ(Placement::outlineOf(plain, resolved), points);
}

} // namespace placement_test
