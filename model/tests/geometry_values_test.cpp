/*
 * Pins the small value types that positions and transforms are built on, with results worked out
 * by hand. Besides plain arithmetic it fixes the edge behaviour other code can lean on: NaN is
 * carried through rather than hidden, negative zero equals and hashes like zero, and transforms
 * without an inverse return nothing. Exact comparison is used where the arithmetic is exact, and
 * the expectNear helpers where sine, cosine, roots or division bring rounding.
 */
#include "model/base/hash.h"
#include "model/geometry/affine.h"
#include "model/geometry/box.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/emu_rect.h"
#include "model/geometry/vec2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_set>
#include <vector>

namespace geometry_values_test {

using namespace pellavo::model;

namespace {

// NaN compares unequal even to itself, so results are tested with std::isnan instead of EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

// Checks each field by itself and prints the whole vector on failure. A NaN field fails, because
// no difference from it is within the tolerance.
void expectNear(Vec2 actual, Vec2 expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual.toString().toStdString();
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual.toString().toStdString();
}

// Compares the six coefficients in declaration order. The default tolerance is tighter than for
// vectors, so pass a wider one when large coordinates are involved.
void expectNear(const Affine& actual, const Affine& expected, double tolerance = 1e-12)
{
    const double got[] = {actual.a, actual.b, actual.c, actual.d, actual.tx, actual.ty};
    const double want[] = {expected.a, expected.b, expected.c, expected.d, expected.tx, expected.ty};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << actual.toString().toStdString();
}

} // namespace

// ---- Vec2 ----

TEST(Vec2, ArithmeticAndDistance)
{
    EXPECT_EQ((Vec2{1, 2} + Vec2{10, 20}), (Vec2{11, 22}));
    EXPECT_EQ((Vec2{1, 2} - Vec2{10, 20}), (Vec2{-9, -18}));
    EXPECT_EQ((Vec2{1, -2} * 3), (Vec2{3, -6}));
    EXPECT_EQ((Vec2{0, 0}.distanceTo({3, 4})), 5);
}

TEST(Vec2, RotateTurnsClockwiseOnScreen)
{
    // y grows downwards, so +90 degrees takes +x to +y.
    expectNear(Vec2{1, 0}.rotate(kPi / 2), {0, 1});
    // A half turn negates both fields, whichever way the angle runs.
    expectNear(Vec2{2, 3}.rotate(kPi), {-2, -3});
}

TEST(Vec2, RotateByExactlyZeroReturnsTheVectorUntouched)
{
    // Going through cos/sin would give x·1 - inf·0 = NaN; zero must not touch it.
    const Vec2 v{1, kInf};
    const Vec2 r = v.rotate(0);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, kInf);
    // Plain equality cannot tell -0.0 from 0.0, so the sign bit is read to show that the value
    // came back unchanged.
    const Vec2 negativeZero{-0.0, 5};
    EXPECT_TRUE(std::signbit(negativeZero.rotate(0).x));
}

TEST(Vec2, EqualityComparesFieldsSoNaNIsUnequalToItself)
{
    const Vec2 nan{kNaN, 0};
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    EXPECT_EQ((Vec2{0, 0}), (Vec2{-0.0, 0}));
    // Equal values must have equal hashes, or a hash set could hold both zeros as separate keys.
    // The two zeros differ in their bits, so hashing the raw bytes would break this.
    EXPECT_EQ((Vec2{0, 0}.hash()), (Vec2{-0.0, 0}.hash()));
    EXPECT_NE((Vec2{1, 2}), (Vec2{2, 1}));
}

TEST(Vec2, ServesAsHashKey)
{
    // The repeated (1, 2) collapses into one entry, while (2, 1) stays apart because the order of
    // the fields matters.
    std::unordered_set<Vec2, ValueHash> set{{1, 2}, {1, 2}, {2, 1}};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Vec2, TextForm)
{
    // Whole numbers keep a trailing .0 and tiny ones take the short exponent form 1e-7, not 1e-07
    // as printf would write it.
    EXPECT_EQ((Vec2{1, 2.5}.toString()), QStringLiteral("Vec2(1.0, 2.5)"));
    EXPECT_EQ((Vec2{1e-7, kNaN}.toString()), QStringLiteral("Vec2(1e-7, NaN)"));
}

// ---- free functions ----

TEST(GeometryFunctions, DistanceToSegment)
{
    // In the second row the point is 3 past the end and 4 to the side, which gives 5; measured to
    // the endless line it would be 4. The first row has a segment without length, where projecting
    // onto it would divide by zero.
    struct Row { Vec2 p, a, b; double distance; };
    const Row rows[] = {
        {{3, 4}, {0, 0}, {0, 0}, 5},    // a == b: distance to a
        {{13, 4}, {0, 0}, {10, 0}, 5},  // beyond b: distance to b
        {{-3, -4}, {0, 0}, {10, 0}, 5}, // before a: distance to a
        {{5, 7}, {0, 0}, {10, 0}, 7},   // over the middle: perpendicular
        {{5, 0}, {0, 0}, {10, 0}, 0},
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(distanceToSegment(r.p, r.a, r.b), r.distance) << r.p.toString().toStdString();
    // A NaN point must give NaN, not the distance to whichever end a clamp happens to pick.
    EXPECT_TRUE(std::isnan(distanceToSegment({kNaN, 0}, {0, 0}, {10, 0})));
}

TEST(GeometryFunctions, CubicPointAtEndsAndMiddle)
{
    // At the middle the weights are 1/8, 3/8, 3/8 and 1/8, so x is 37.5 + 12.5 = 50 and y is 37.5
    // + 37.5 = 75. The ends must match exactly so that joined segments leave no gap.
    const Vec2 p0{0, 0}, p1{0, 100}, p2{100, 100}, p3{100, 0};
    EXPECT_EQ(cubicPoint(p0, p1, p2, p3, 0), p0);
    EXPECT_EQ(cubicPoint(p0, p1, p2, p3, 1), p3);
    EXPECT_EQ(cubicPoint(p0, p1, p2, p3, 0.5), (Vec2{50, 75}));
}

TEST(GeometryFunctions, SnapAngleKeepsDistanceOnFifteenDegreeSteps)
{
    // The angle of (10, 1) is about 5.7 degrees, nearest to 0. The full length, the root of 101,
    // is laid along that direction rather than cut down to its x part of 10.
    expectNear(snapAngle({0, 0}, {10, 1}), {std::sqrt(101.0), 0});
    // 40 degrees snaps to 45.
    const double r = 10;
    const Vec2 end{r * std::cos(40 * kPi / 180), r * std::sin(40 * kPi / 180)};
    // The start is not the origin here, so the angle and the length must be taken relative to it
    // and the start added back.
    expectNear(snapAngle({5, 5}, Vec2{5, 5} + end), Vec2{5, 5} + Vec2{r / std::sqrt(2.0), r / std::sqrt(2.0)});
    // Negative angles snap the same way: -40 to -45, and 175 to 180.
    expectNear(snapAngle({0, 0}, {r * std::cos(-40 * kPi / 180), r * std::sin(-40 * kPi / 180)}),
               {r / std::sqrt(2.0), -r / std::sqrt(2.0)});
    expectNear(snapAngle({0, 0}, {r * std::cos(175 * kPi / 180), r * std::sin(175 * kPi / 180)}), {-r, 0});
    // Two equal points have no direction to snap, so the point itself comes back.
    EXPECT_EQ(snapAngle({0, 0}, {0, 0}), (Vec2{0, 0}));
    EXPECT_EQ(snapAngle({3, 4}, {3, 4}), (Vec2{3, 4}));
}

// ---- Affine ----

TEST(Affine, MultiplyAppliesTheArgumentFirst)
{
    // Scaling first takes (1, 1) to (2, 2) and then to (12, 2). The other way round the shift is
    // doubled too: (11, 1) becomes (22, 2).
    const Affine t = Affine::translation(10, 0);
    const Affine s = Affine::scale(2, 2);
    EXPECT_EQ(t.multiply(s).apply({1, 1}), (Vec2{12, 2}));
    EXPECT_EQ(s.multiply(t).apply({1, 1}), (Vec2{22, 2}));
    // Against applying the two in sequence, for a general pair.
    const Affine a{1, 2, 3, 4, 5, 6}, b{-1, 0.5, 2, 3, -7, 8};
    const Vec2 p{0.25, -3};
    // Equality can be exact here because all the values are small binary fractions, which multiply
    // and add without rounding.
    EXPECT_EQ(a.multiply(b).apply(p), a.apply(b.apply(p)));
}

TEST(Affine, ApplyVectorIgnoresTranslation)
{
    // A point takes the shift, 2 + 100 and 3 + 200. A vector is a difference of two points, in
    // which the shift cancels out.
    const Affine m{2, 0, 0, 3, 100, 200};
    EXPECT_EQ(m.apply({1, 1}), (Vec2{102, 203}));
    EXPECT_EQ(m.applyVector({1, 1}), (Vec2{2, 3}));
}

TEST(Affine, IdentityAndFactories)
{
    EXPECT_EQ(Affine::identity, (Affine{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(Affine{}, Affine::identity);
    EXPECT_EQ(Affine::scale(2, 3), (Affine{2, 0, 0, 3, 0, 0}));
    EXPECT_EQ(Affine::translation(4, 5), (Affine{1, 0, 0, 1, 4, 5}));
    // The first two coefficients are where the x axis lands, (0, 1), and the next two where the y
    // axis lands, (-1, 0). This matches the turn direction of Vec2::rotate.
    expectNear(Affine::rotation(kPi / 2), {0, 1, -1, 0, 0, 0});
}

TEST(Affine, InverseOfSingularOrNonFiniteTransformIsAbsent)
{
    // The determinant is 0 here and in the next line, where it is 1·4 - 2·2. Infinite and NaN
    // coefficients are refused as well, so callers must test the result before using it.
    EXPECT_FALSE(Affine::scale(2, 0).invert());
    EXPECT_FALSE((Affine{1, 2, 2, 4, 0, 0}).invert()); // parallel columns
    EXPECT_FALSE((Affine{kInf, 0, 0, 1, 0, 0}).invert());
    EXPECT_FALSE((Affine{kNaN, 0, 0, 1, 0, 0}).invert());
}

TEST(Affine, InverseUndoesTheTransform)
{
    const auto inv = Affine::rotation(0.7).invert();
    ASSERT_TRUE(inv);
    expectNear(*inv, Affine::rotation(-0.7));

    // The determinant is 2·3 - 1·(-1) = 7, so the inverse holds sevenths that doubles cannot store
    // exactly. That is why the round trip is compared with a tolerance.
    const Affine m = Affine::translation(10, -4).multiply(Affine{2, 1, -1, 3, 0, 0});
    const auto mi = m.invert();
    ASSERT_TRUE(mi);
    expectNear(mi->apply(m.apply({7, 9})), {7, 9}, 1e-12);
    expectNear(m.multiply(*mi), Affine::identity);
}

TEST(Affine, ScaleFactorAndAxisScales)
{
    // The factor is the square root of the absolute determinant: 2·8 = 16 gives 4, and a mirror
    // does not make it negative.
    EXPECT_EQ(Affine::scale(2, 8).scaleFactor(), 4);
    EXPECT_EQ(Affine::scale(-2, 8).scaleFactor(), 4); // absolute determinant
    EXPECT_EQ(Affine::scale(0, 8).scaleFactor(), 0);
    // Each scale is the length of one mapped axis: (3, 4) gives 5 and (0, 2) gives 2. The shift of
    // 9, 9 has no part in it.
    const auto [sx, sy] = (Affine{3, 4, 0, 2, 9, 9}).axisScales();
    EXPECT_EQ(sx, 5);
    EXPECT_EQ(sy, 2);
}

TEST(Affine, IsAxisAligned)
{
    struct Row { Affine m; bool aligned; const char* what; };
    // Only upright transforms count: a mirror and a quarter turn also map boxes to boxes but are
    // rejected. The two shear rows bracket the tolerance between 5e-10 and 2e-9, and NaN must fail
    // the test rather than slip past it.
    const Row rows[] = {
        {Affine::scale(2, 3), true, "scale"},
        {Affine::scale(-1, 1), false, "mirror"},
        {Affine::rotation(kPi / 2), false, "quarter turn"},
        {Affine{2, 5e-10, 0, 3, 0, 0}, true, "tiny shear"},
        {Affine{2, 2e-9, 0, 3, 0, 0}, false, "shear"},
        {Affine{kNaN, 0, 0, 1, 0, 0}, false, "NaN"},
        {Affine{1, kNaN, 0, 1, 0, 0}, false, "NaN shear"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.m.isAxisAligned(), r.aligned) << r.what;
}

TEST(Affine, MapBoxBoundsTheFourCorners)
{
    const Box b{0, 0, 100, 50};
    EXPECT_EQ(Affine::translation(5, 6).mapBox(b), (Box{5, 6, 100, 50}));
    // The mirrored corners run from -100 to 0. The box is rebuilt from their smallest and largest
    // values, so the width stays positive.
    EXPECT_EQ(Affine::scale(-1, 1).mapBox(b), (Box{-100, 0, 100, 50}));
    // The corners of this square lie at the root of 2 from the origin, and after an eighth of a
    // turn they lie on the axes, which makes the box that much wider.
    const Box r = Affine::rotation(kPi / 4).mapBox({-1, -1, 2, 2});
    EXPECT_NEAR(r.x, -std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(r.width, 2 * std::sqrt(2.0), 1e-12);
}

TEST(Affine, NaNCoefficientMakesItUnequalToItself)
{
    const Affine m{kNaN, 0, 0, 1, 0, 0};
    EXPECT_FALSE(m == m);
}

TEST(Affine, TextForm)
{
    EXPECT_EQ((Affine{1, 0, 0, 1, 12700, -0.5}.toString()),
              QStringLiteral("Affine(1.0, 0.0, 0.0, 1.0, 12700.0, -0.5)"));
}

// ---- Box ----

TEST(Box, FromPointsInAnyOrder)
{
    // Any two opposite corners give the same box: x is the smaller of 10 and 4, and the width is
    // their distance, 6.
    EXPECT_EQ(Box::fromPoints({10, 20}, {4, 30}), (Box{4, 20, 6, 10}));
    EXPECT_EQ(Box::fromPoints({4, 30}, {10, 20}), (Box{4, 20, 6, 10}));
    // A zero difference is +0 even from negative zeros.
    const Box z = Box::fromPoints({-0.0, 1}, {0.0, 1});
    EXPECT_FALSE(std::signbit(z.width));
    EXPECT_FALSE(std::signbit(z.height));
}

TEST(Box, AroundPoints)
{
    EXPECT_FALSE(Box::around(std::vector<Vec2>{}));
    // One point gives a box without size, which is different from no points, where there is no box
    // at all.
    EXPECT_EQ(Box::around({Vec2{3, 4}}), (Box{3, 4, 0, 0}));
    EXPECT_EQ(Box::around({Vec2{3, 4}, Vec2{-1, 10}, Vec2{2, 0}}), (Box{-1, 0, 4, 10}));
}

TEST(Box, NaNPropagatesThroughMinimaAndMaxima)
{
    // A NaN in a later point must not be skipped by the comparison.
    const auto b = Box::around({Vec2{0, 0}, Vec2{kNaN, 5}, Vec2{10, 1}});
    ASSERT_TRUE(b);
    EXPECT_TRUE(std::isnan(b->x));
    EXPECT_TRUE(std::isnan(b->width));
    // The axes are independent: y runs from 0 to 5 over the three points, though the NaN spoils x
    // and the width.
    EXPECT_EQ(b->y, 0);
    EXPECT_EQ(b->height, 5);
    // Both argument orders are tried because a plain comparison with NaN is false, so std::min
    // would return one operand or the other depending on their order.
    EXPECT_TRUE(std::isnan(Box::fromPoints({kNaN, 0}, {1, 1}).x));
    EXPECT_TRUE(std::isnan(Box::fromPoints({1, 0}, {kNaN, 1}).x));
    EXPECT_TRUE(std::isnan((Box{0, 0, 1, 1}.unionWith({kNaN, 0, 1, 1}).x)));
}

TEST(Box, CornersInClockwiseOrder)
{
    const auto c = Box{1, 2, 10, 20}.corners();
    EXPECT_EQ(c[0], (Vec2{1, 2}));
    EXPECT_EQ(c[1], (Vec2{11, 2}));
    EXPECT_EQ(c[2], (Vec2{11, 22}));
    EXPECT_EQ(c[3], (Vec2{1, 22}));
}

TEST(Box, UnionInflateShiftTranslate)
{
    // The second box reaches x = 25 but only y = 10, so the union grows in width alone.
    EXPECT_EQ((Box{0, 0, 10, 10}.unionWith({20, 5, 5, 5})), (Box{0, 0, 25, 10}));
    // Each edge moves in by 6, which leaves 10 - 12 = -2. Code that shrinks a box must be ready
    // for a negative size.
    EXPECT_EQ((Box{0, 0, 10, 10}.inflate(-6)), (Box{6, 6, -2, -2})); // no clamping
    EXPECT_EQ((Box{0, 0, 10, 10}.inflate(1)), (Box{-1, -1, 12, 12}));
    EXPECT_EQ((Box{1, 2, 3, 4}.shift({10, 20})), (Box{11, 22, 3, 4}));
    EXPECT_EQ((Box{1, 2, 3, 4}.translate(-1, -2)), (Box{0, 0, 3, 4}));
}

TEST(Box, PointsOfTheBox)
{
    const Box b{1, 2, 10, 20};
    EXPECT_EQ(b.center(), (Vec2{6, 12}));
    EXPECT_EQ(b.topLeft(), (Vec2{1, 2}));
    EXPECT_EQ(b.bottomRight(), (Vec2{11, 22}));
    // One point is 12700 units, so 127 becomes 0.01. Position and size are both divided.
    EXPECT_EQ((Box{12700, 25400, 127, 0}.toPoints()), (Box{1, 2, 0.01, 0}));
}

TEST(Box, ContainsIncludesEdgesAndRejectsNaN)
{
    const Box b{0, 0, 10, 20};
    for (const Vec2& c : b.corners())
        EXPECT_TRUE(b.contains(c)) << c.toString().toStdString();
    EXPECT_TRUE(b.contains({5, 5}));
    // There is no tolerance around the edges: a millionth outside is already outside.
    EXPECT_FALSE(b.contains({10.000001, 5}));
    EXPECT_FALSE(b.contains({-0.000001, 5}));
    EXPECT_FALSE(b.contains({kNaN, 5}));
    EXPECT_FALSE((Box{kNaN, 0, 10, 10}).contains({5, 5}));

    EXPECT_TRUE(b.containsBox(b));
    EXPECT_TRUE(b.containsBox({1, 1, 2, 2}));
    // It starts inside, but its right edge is at 1 + 10 = 11, past 10, so checking the top left
    // corner alone would not be enough.
    EXPECT_FALSE(b.containsBox({1, 1, 10, 2}));
    EXPECT_FALSE(b.containsBox({-1, 1, 2, 2}));
}

TEST(Box, TextFormUsesTheMultiplicationSign)
{
    EXPECT_EQ((Box{1, 2, 3, 4}.toString()), QString::fromUtf8("Box(1.0, 2.0, 3.0 \u00D7 4.0)"));
}

// ---- EmuRect ----

TEST(EmuRect, EqualityHashAndTextForm)
{
    EXPECT_EQ((EmuRect{1, 2, 3, 4}), (EmuRect{1, 2, 3, 4}));
    EXPECT_NE((EmuRect{1, 2, 3, 4}), (EmuRect{1, 2, 4, 3}));
    EXPECT_EQ((EmuRect{1, 2, 3, 4}.hash()), (EmuRect{1, 2, 3, 4}.hash()));
    EXPECT_EQ((EmuRect{1, 2, 3, 4}.toString()), QString::fromUtf8("EmuRect(1, 2, 3 \u00D7 4)"));
    // The value lies beyond the range of 32 bits, so the fields and the text form must work in 64.
    // Unlike Box, the numbers are written without a decimal part.
    EXPECT_EQ((EmuRect{-9000000000, 0, 0, 1}.toString()),
              QString::fromUtf8("EmuRect(-9000000000, 0, 0 \u00D7 1)"));
}

TEST(EmuRect, OfFrameDropsRotationAndFlips)
{
    // The sizes are copied as they stand, so for a turned frame this is not the area it covers on
    // the page; Affine::mapBox gives bounds of that sort.
    EXPECT_EQ(EmuRect::of(EmuFrame(1, 2, 3, 4, 45, true, true)), (EmuRect{1, 2, 3, 4}));
}

} // namespace geometry_values_test
