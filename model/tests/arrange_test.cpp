// Arrangement units: their bounds, the distribution order and aligning.
#include "model/objects/arrange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace arrange_test {

using namespace pellavo::model;

namespace {

// Wraps the frame in a one-element list, so the unit always has exactly one frame. Callers that
// give four numbers leave the frame unrotated; a fifth is the rotation in degrees.
ArrangeUnit unit(const QString& id, ObjectFrame frame, bool locked = false)
{
    return ArrangeUnit{id, {frame}, locked};
}

// Each unit is paired with its bounds once, before the sort, because compareUnits takes unit and
// box together. The ids alone are returned, so that a failing expectation prints a readable order.
std::vector<QString> distributionOrder(const std::vector<ArrangeUnit>& units, DistributeAxis axis)
{
    std::vector<std::pair<ArrangeUnit, Box>> pairs;
    for (const ArrangeUnit& u : units)
        pairs.emplace_back(u, framesBounds(u));
    // std::sort is not stable, so units that tie on their centre land in a fixed order only
    // because compareUnits goes on to compare ids.
    std::sort(pairs.begin(), pairs.end(),
              [axis](const auto& a, const auto& b) { return Arrange::compareUnits(a, b, axis) < 0; });
    std::vector<QString> ids;
    for (const auto& p : pairs)
        ids.push_back(p.first.id);
    return ids;
}

} // namespace

// --- units and their order ------------------------------------------------------------

TEST(ArrangeUnit, BoundsAreTheUnionOfTheAxisBoundsOfItsFrames)
{
    // The second frame spans x 200..250 and y 100..150, so the union runs 0..250 by 0..150 and
    // takes in the empty space between the two frames.
    const ArrangeUnit group{"g", {{0, 0, 100, 50}, {200, 100, 50, 50}}, false};
    EXPECT_EQ(framesBounds(group), (Box{0, 0, 250, 150}));

    // A square turned by 45 degrees reaches out to its diagonal.
    const Box turned = framesBounds(unit("r", {0, 0, 100, 100, 45}));
    // Half the diagonal is about 70.71. Measured from the centre at 50, the left edge falls near
    // -20.71 and the width is near 141.42.
    const double half = 50 * std::sqrt(2.0);
    EXPECT_NEAR(turned.x, 50 - half, 1e-9);
    EXPECT_NEAR(turned.width, 2 * half, 1e-9);

    // A unit without frames has no bounds to give, so it throws instead of returning an empty box.
    EXPECT_THROW((void)framesBounds(ArrangeUnit{"empty", {}, false}), std::invalid_argument);
}

TEST(ArrangeUnit, DistributionOrderFollowsCentresAlongTheAxisThenIds)
{
    // Centres along x at 300, 100 and 200, whatever the selection order.
    const std::vector<ArrangeUnit> units{unit("a", {250, 0, 100, 10}), unit("b", {50, 900, 100, 10}),
                                         unit("c", {150, 40, 100, 10})};
    // Along y the centres are 5, 905 and 45, which gives a, c, b for the vertical axis below.
    EXPECT_EQ(distributionOrder(units, DistributeAxis::horizontal), (std::vector<QString>{"b", "c", "a"}));
    // Vertically the x positions play no part.
    EXPECT_EQ(distributionOrder(units, DistributeAxis::vertical), (std::vector<QString>{"a", "c", "b"}));

    // Equal centres come in id order, whichever comes first in the selection.
    const std::vector<ArrangeUnit> tied{unit("z", {0, 0, 100, 10}), unit("m", {25, 50, 50, 10}),
                                        unit("B", {40, 0, 20, 10})};
    // All three centres are 50, while the left edges are 0, 25 and 40. Sorting by left edge would
    // give z, m, B, so this also shows that edges are not compared.
    EXPECT_EQ(distributionOrder(tied, DistributeAxis::horizontal), (std::vector<QString>{"B", "m", "z"}));

    // An element compared with itself must give 0, otherwise the "less than" built from it would
    // break the ordering that std::sort requires.
    const std::pair<ArrangeUnit, Box> x{unit("x", {0, 0, 10, 10}), Box{0, 0, 10, 10}};
    EXPECT_EQ(Arrange::compareUnits(x, x, DistributeAxis::horizontal), 0);
}

TEST(ArrangeUnit, CentresCompareInTheTotalOrderOfDoubles)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The box is passed in directly and the frame is all zeroes, so the centre under test comes
    // from the box alone.
    const auto placed = [](const QString& id, double centre) {
        // A width of -0 keeps the sign of a zero centre through x + width / 2.
        return std::pair<ArrangeUnit, Box>{unit(id, {0, 0, 0, 0}), Box{centre, 0, -0.0, 0}};
    };
    // -0 before +0 although the ids say otherwise; NaN after every number.
    EXPECT_LT(Arrange::compareUnits(placed("b", -0.0), placed("a", 0.0), DistributeAxis::horizontal), 0);
    // With a plain < a NaN is neither before nor after a number, which gives std::sort no valid
    // order. Here it has a fixed place, past even 1e300.
    EXPECT_GT(Arrange::compareUnits(placed("a", nan), placed("b", 1e300), DistributeAxis::horizontal), 0);
    // Two NaN centres count as equal, so the ids decide.
    EXPECT_LT(Arrange::compareUnits(placed("a", nan), placed("b", nan), DistributeAxis::horizontal), 0);
    // The middle is start plus half the size: 10 + 30 / 2 along x, 20 + 40 / 2 along y.
    EXPECT_EQ(Arrange::mid({10, 20, 30, 40}, DistributeAxis::horizontal), 25);
    EXPECT_EQ(Arrange::mid({10, 20, 30, 40}, DistributeAxis::vertical), 40);
}

TEST(ArrangeUnit, EnumerationsKeepTheirOrderAndNames)
{
    EXPECT_EQ(int(AlignMode::middleV), 4);
    EXPECT_EQ(alignModeName(AlignMode::centerH), QStringLiteral("centerH"));
    EXPECT_EQ(toString(AlignMode::bottom), QStringLiteral("AlignMode.bottom"));
    EXPECT_EQ(distributeAxisName(DistributeAxis::vertical), QStringLiteral("vertical"));
    // The empty braces still make one default frame, hence the count of 1. The noun stays plural
    // whatever the count.
    EXPECT_EQ(unit("o_1", {}, true).toString(), QStringLiteral("ArrangeUnit(o_1, 1 molduras, bloqueada)"));
}

// --- aligning -------------------------------------------------------------------------

TEST(Arrange, AlignsEachModeToTheUnionOfTheUnits)
{
    // a spans x 0..100, y 0..50; b spans x 300..400, y 200..300. Union 0..400 × 0..300.
    const std::vector<ArrangeUnit> units{unit("a", {0, 0, 100, 50}), unit("b", {300, 200, 100, 100})};
    struct Case {
        AlignMode mode;
        // Lists the moving units only, in input order. A unit already on the target line has no
        // entry, not a zero offset.
        AlignOffsets expected;
    };
    // For centerH the union's centre is x 200: a moves from 50 by 150 and b from 350 by -150. For
    // middleV it is y 150, so a moves from 25 by 125 and b from 250 by -100.
    const Case cases[] = {
        {AlignMode::left, {{"b", {-300, 0}}}},
        {AlignMode::centerH, {{"a", {150, 0}}, {"b", {-150, 0}}}},
        {AlignMode::right, {{"a", {300, 0}}}},
        {AlignMode::top, {{"b", {0, -200}}}},
        {AlignMode::middleV, {{"a", {0, 125}}, {"b", {0, -100}}}},
        {AlignMode::bottom, {{"a", {0, 250}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.mode).toStdString());
        EXPECT_EQ(Arrange::align(units, c.mode), c.expected);
    }
}

TEST(Arrange, LockedUnitsAreTheReferenceAndNeverMove)
{
    // The locked unit is in the middle, not at any edge.
    const std::vector<ArrangeUnit> units{unit("a", {0, 0, 100, 100}), unit("lock", {200, 0, 50, 50}, true),
                                         unit("c", {500, 0, 100, 100})};
    // The target is the lock's left edge at 200, not the union's at 0. For bottom it is the lock's
    // lower edge at 50, so both units, ending at 100, rise by 50.
    EXPECT_EQ(Arrange::align(units, AlignMode::left), (AlignOffsets{{"a", {200, 0}}, {"c", {-300, 0}}}));
    EXPECT_EQ(Arrange::align(units, AlignMode::bottom), (AlignOffsets{{"a", {0, -50}}, {"c", {0, -50}}}));
    // Two locked units: their union is the reference.
    const std::vector<ArrangeUnit> twoLocked{unit("l1", {100, 0, 10, 10}, true), unit("l2", {300, 0, 10, 10}, true),
                                             unit("m", {0, 0, 10, 10})};
    // The locked pair spans x 100..310, and m ends at 10, so it moves by 300.
    EXPECT_EQ(Arrange::align(twoLocked, AlignMode::right), (AlignOffsets{{"m", {300, 0}}}));
}

TEST(Arrange, SingleUnitNeedsAGivenReference)
{
    const std::vector<ArrangeUnit> one{unit("a", {100, 100, 50, 50})};
    // Without a reference the union is the unit itself, so there is nothing to move towards.
    EXPECT_TRUE(Arrange::align(one, AlignMode::left).empty());
    EXPECT_TRUE(Arrange::align({}, AlignMode::left, Box{0, 0, 1000, 1000}).empty());
    const Box slide{0, 0, 1000, 800};
    // The right edge goes from 150 to 1000. For middleV below, the centre goes from 125 to 400.
    EXPECT_EQ(Arrange::align(one, AlignMode::right, slide), (AlignOffsets{{"a", {850, 0}}}));
    EXPECT_EQ(Arrange::align(one, AlignMode::middleV, slide), (AlignOffsets{{"a", {0, 275}}}));
    // A given reference wins over locked units.
    const std::vector<ArrangeUnit> withLocked{unit("l", {500, 0, 10, 10}, true), unit("a", {100, 0, 10, 10})};
    // Against the locked unit, a would move by +400. The locked unit gets no offset although it is
    // not at the reference edge either.
    EXPECT_EQ(Arrange::align(withLocked, AlignMode::left, slide), (AlignOffsets{{"a", {-100, 0}}}));
}

TEST(Arrange, RotatedUnitAlignsByItsVisibleExtent)
{
    const std::vector<ArrangeUnit> units{unit("r", {100, 0, 100, 100, 45}), unit("a", {0, 300, 10, 10})};
    const AlignOffsets offsets = Arrange::align(units, AlignMode::left, Box{0, 0, 1000, 1000});
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0].first, QStringLiteral("r"));
    // The turned square is centred on x 150 and reaches about 70.71 to each side, so its visible
    // left edge is near 79.29. Using the unrotated frame would give -100.
    EXPECT_NEAR(offsets[0].second.x, -(150 - 50 * std::sqrt(2.0)), 1e-9);
}

TEST(Arrange, AlreadyAlignedUnitsAreLeftOut)
{
    const std::vector<ArrangeUnit> units{unit("a", {0, 0, 100, 100}), unit("b", {1e-10, 300, 50, 50})};
    // The 1e-10 by which b is off the left edge counts as aligned, so rounding noise does not
    // produce a move.
    EXPECT_TRUE(Arrange::align(units, AlignMode::left).empty());
    const AlignOffsets right = Arrange::align(units, AlignMode::right);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0].first, QStringLiteral("b"));
    EXPECT_NEAR(right[0].second.x, 50, 1e-9);
}

TEST(Arrange, DistributeGivesEqualGapsBetweenTheOuterUnits)
{
    struct Case {
        const char* name;
        std::vector<ArrangeUnit> units;
        DistributeAxis axis;
        AlignOffsets expected;
    };
    // Gap = (span - sum of sizes) / (units - 1), and the outer units stay put. Vertical case: (100
    // - 40) / 3 = 20, so b starts at 30 and c at 60. Equal centres: (110 - 50) / 2 = 30, so m
    // starts at 40 instead of 90. Locked case: the lock's width is not counted, (110 - 30) / 2 =
    // 40, and b lands at 50, on top of the lock.
    const Case cases[] = {
        // Widths 100, 50, 100 over 0..600: the gap is 175 and the middle starts at 275.
        {"middle placed",
         {unit("c", {500, 0, 100, 10}), unit("a", {0, 0, 100, 10}), unit("b", {120, 40, 50, 10})},
         DistributeAxis::horizontal,
         {{"b", {155, 0}}}},
        {"vertical, four units in centre order",
         {unit("a", {0, 0, 10, 10}), unit("b", {0, 20, 10, 10}), unit("c", {0, 30, 10, 10}), unit("d", {0, 90, 10, 10})},
         DistributeAxis::vertical,
         {{"b", {0, 10}}, {"c", {0, 30}}}},
        // Overlap beyond their span: 0..100 holds 3 x 60, so the gap is -40.
        {"negative gap",
         {unit("a", {0, 0, 60, 10}), unit("b", {10, 0, 60, 10}), unit("c", {40, 0, 60, 10})},
         DistributeAxis::horizontal,
         {{"b", {10, 0}}}},
        // Equal centres order by id: "m" is before "z" and moves, "z" ends the row.
        {"equal centres by id",
         {unit("z", {90, 0, 20, 10}), unit("a", {0, 0, 10, 10}), unit("m", {90, 0, 20, 10})},
         DistributeAxis::horizontal,
         {{"m", {-50, 0}}}},
        {"locked units are left out",
         {unit("a", {0, 0, 10, 10}), unit("lock", {50, 0, 10, 10}, true), unit("b", {60, 0, 10, 10}),
          unit("c", {100, 0, 10, 10})},
         DistributeAxis::horizontal,
         {{"b", {-10, 0}}}},
        {"two units stay", {unit("a", {0, 0, 10, 10}), unit("b", {500, 0, 10, 10})}, DistributeAxis::horizontal, {}},
        {"already even", {unit("a", {0, 0, 10, 10}), unit("b", {20, 0, 10, 10}), unit("c", {40, 0, 10, 10})},
         DistributeAxis::horizontal, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Arrange::distribute(c.units, c.axis), c.expected);
    }
}

} // namespace arrange_test
