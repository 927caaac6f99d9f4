/*
 * Pins down the numeric rules of the geometry layer: degrees snapped to a grid of 1/60000, integer
 * frames with their text and attribute forms, floating-point frames, and the frame that results
 * from applying an affine map. The tests follow the path of the data. An angle is reduced to grid
 * units, an ObjectFrame is rounded by toEmu into an EmuFrame, and toFrame leads back to doubles.
 * Exact comparisons mark results that must carry no rounding noise, while expectNear covers
 * results that pass through sines, cosines and square roots. The tests share constants and helpers
 * but no mutable state, so they can run in any order.
 */
#include "model/geometry/angles.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/emu_rounding.h"
#include "model/geometry/frame_math.h"
#include "model/geometry/object_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace object_frame_test {

using namespace pellavo::model;

namespace {

// NaN compares unequal to everything, itself included, so a result that may be NaN is tested with
// isnan or through operator==, not with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

// Compares each coordinate by itself but prints the whole point on failure. A NaN coordinate fails
// too, because its difference is never within the tolerance.
void expectNear(Vec2 actual, Vec2 expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual.toString().toStdString();
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual.toString().toStdString();
}

// Compares position and size, not the far edges, so an error in x and an error in width are
// reported separately.
void expectNear(const Box& actual, const Box& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual.toString().toStdString();
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual.toString().toStdString();
    EXPECT_NEAR(actual.width, expected.width, tolerance) << actual.toString().toStdString();
    EXPECT_NEAR(actual.height, expected.height, tolerance) << actual.toString().toStdString();
}

} // namespace

// ---- angles ----

TEST(Angles, NormalizeDegreesOntoTheGridInOneTurn)
{
    // Expected values are written as a unit count divided by 60000. For example 45.123456789
    // degrees is 2707407.41 units, which rounds to 2707407 before it is divided back into degrees.
    struct Row { double in; double out; };
    const Row rows[] = {
        {-90, 270},
        {360, 0},
        {720.5, 0.5},
        {359.999999999, 0},   // rounds to a full turn of units, which wraps
        {0.000008, 0},        // 0.48 units
        {0.00001, 1.0 / 60000}, // 0.6 units
        {1.0 / 120000, 1.0 / 60000}, // exactly half a unit: away from zero
        {-1.0 / 120000, 0},   // 359.99999166..: 21599999.5 units rounds up to a full turn
        {-1e-20, 0},          // the modulo lands on 360 itself
        {kNaN, 0},
        {kInf, 0},
        {-kInf, 0},
        {45.123456789, 2707407.0 / 60000},
    };
    for (const auto& r : rows) {
        const double got = normalizeDegrees(r.in);
        // Exact equality is intended: two angles on the same grid point must be the same double,
        // or frames with equal rotation would compare unequal.
        EXPECT_EQ(got, r.out) << r.in;
        // The range is half open, so 360 itself must not come out even when rounding lands on it.
        // The test also fails for NaN, since both comparisons are then false.
        EXPECT_TRUE(got >= 0 && got < 360) << r.in;
    }
}

// Units are counted after reduction to one turn, so -90 becomes 270 degrees and 270 * 60000 =
// 16200000. A count of 21600000 would be a full turn and comes out as 0.
TEST(Angles, AngleUnitsCountsSixtyThousandthsOfADegree)
{
    EXPECT_EQ(angleUnits(90), 5400000);
    EXPECT_EQ(angleUnits(-90), 16200000);
    EXPECT_EQ(angleUnits(359.999999999), 0);
    EXPECT_EQ(angleUnits(kNaN), 0);
    // 1e300 * 60000 lies far outside int64, so the reduction to one turn has to come before the
    // conversion to an integer. fmod is exact, which makes both sides start from the same
    // remainder.
    EXPECT_EQ(angleUnits(1e300), angleUnits(std::fmod(1e300, 360.0)));
}

// The difference a - b is brought into the range above -180 up to and including 180. So 10 - 350 =
// -340 becomes 20, and a half turn is reported as +180 whichever operand is larger.
TEST(Angles, AngleDeltaReducesToHalfOpenTurn)
{
    struct Row { double a, b, delta; };
    const Row rows[] = {
        {10, 350, 20}, {350, 10, -20}, {180, 0, 180}, {0, 180, 180}, {-180, 0, 180},
        {540, 0, 180}, {90, 90, 0}, {-10, 10, -20},
    };
    for (const auto& r : rows)
        EXPECT_EQ(angleDelta(r.a, r.b), r.delta) << r.a << " - " << r.b;
    // NaN passes through here, unlike normalizeDegrees and angleUnits, which turn it into 0.
    EXPECT_TRUE(std::isnan(angleDelta(kNaN, 0)));
}

TEST(Angles, QuarterTurns)
{
    // turns is 0 to 3 for an angle on a quarter turn and -1 for everything else. The comparison
    // happens on the unit grid: 90.0000000001 snaps to 90, while 89.99 is 600 units short of it.
    // NaN and infinity give -1 although normalizing them would give 0, so they have to be
    // recognised before that step.
    struct Row { double angle; int turns; };
    const Row rows[] = {
        {0, 0}, {90, 1}, {180, 2}, {270, 3}, {360, 0}, {450, 1}, {-90, 3},
        {45, -1}, {90.0000000001, 1}, {359.9999999999, 0}, {89.99, -1},
        {kNaN, -1}, {kInf, -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(quarterTurns(r.angle), r.turns) << r.angle;
}

// ---- EmuFrame ----

TEST(EmuFrame, ConstructionNormalisesTheRotation)
{
    // The constructor stores the normalized angle, so equality, hashing and output downstream can
    // rely on a rotation from 0 up to but excluding 360, on the unit grid.
    EXPECT_EQ(EmuFrame(0, 0, 1, 1, 720.5).rotation(), 0.5);
    EXPECT_EQ(EmuFrame(0, 0, 1, 1, -90).rotation(), 270);
    EXPECT_EQ(EmuFrame(0, 0, 1, 1, kNaN).rotation(), 0);
    EXPECT_EQ(EmuFrame(0, 0, 1, 1, 0.000008).rotation(), 0);
    // -0.0 == 0.0 holds, so only signbit can show that a negative zero was replaced by a positive
    // one.
    EXPECT_FALSE(std::signbit(EmuFrame(0, 0, 1, 1, -0.0).rotation()));
}

TEST(EmuFrame, ZeroIsTheEmptyUnrotatedFrame)
{
    EXPECT_EQ(EmuFrame::zero, EmuFrame(0, 0, 0, 0));
    EXPECT_EQ(EmuFrame(), EmuFrame::zero);
    EXPECT_EQ(EmuFrame::zero.rotation(), 0);
    EXPECT_FALSE(EmuFrame::zero.flipH() || EmuFrame::zero.flipV());
}

// The fields handed to copyWith are set by name and the rest stay as they were. Rotation is never
// passed here and is carried over as it is.
TEST(EmuFrame, CopyWithKeepsTheRotationAndUnnamedFields)
{
    const EmuFrame f(1, 2, 3, 4, 30, true, false);
    const EmuFrame wider = f.copyWith({.width = 100});
    EXPECT_EQ(wider, EmuFrame(1, 2, 100, 4, 30, true, false));
    EXPECT_EQ(f.copyWith({}), f);
    // flipH goes from true to an explicit false, so a field that is given as false must be
    // distinguishable from one that is not given.
    EXPECT_EQ(f.copyWith({.x = -5, .y = 6, .height = 7, .flipH = false, .flipV = true}),
              EmuFrame(-5, 6, 3, 7, 30, false, true));
}

TEST(EmuFrame, EqualityAndHashCoverEveryField)
{
    const EmuFrame base(1, 2, 3, 4, 90, false, false);
    // Each frame differs from base in exactly one field, so a field left out of the comparison or
    // the hash makes its own row fail.
    const EmuFrame others[] = {
        EmuFrame(0, 2, 3, 4, 90), EmuFrame(1, 0, 3, 4, 90), EmuFrame(1, 2, 0, 4, 90),
        EmuFrame(1, 2, 3, 0, 90), EmuFrame(1, 2, 3, 4, 91), EmuFrame(1, 2, 3, 4, 90, true),
        EmuFrame(1, 2, 3, 4, 90, false, true),
    };
    for (const auto& o : others) {
        EXPECT_NE(base, o) << o.toString().toStdString();
        // Different frames may share a hash in principle. This check holds for these particular
        // values and shows that each field feeds into the result.
        EXPECT_NE(base.hash(), o.hash()) << o.toString().toStdString();
    }
    // 450 is stored as 90, so both frames hold identical fields and must also agree in their hash.
    EXPECT_EQ(base, EmuFrame(1, 2, 3, 4, 450));
    EXPECT_EQ(base.hash(), EmuFrame(1, 2, 3, 4, 450).hash());
}

TEST(EmuFrame, ToFrameCarriesEveryField)
{
    // The parentheses around the braced frame keep its commas from being read as separators of
    // macro arguments.
    EXPECT_EQ(EmuFrame(1, 2, 3, 4, 90, true, true).toFrame(), (ObjectFrame{1, 2, 3, 4, 90, true, true}));
}

TEST(EmuFrame, TextForm)
{
    // Parts at their default are left out: no angle for rotation 0 and no flag name for a flip
    // that is false. A whole angle still shows one decimal, as in 90.0.
    struct Row { EmuFrame frame; const char* text; };
    const Row rows[] = {
        {EmuFrame(1, 2, 10, 20, 90, true), "EmuFrame(1, 2, 10 \u00D7 20, 90.0\u00B0, flipH)"},
        {EmuFrame(1, 2, 10, 20), "EmuFrame(1, 2, 10 \u00D7 20)"},
        {EmuFrame(-1, 0, 0, 5, 0.5, false, true), "EmuFrame(-1, 0, 0 \u00D7 5, 0.5\u00B0, flipV)"},
        {EmuFrame(0, 0, 1, 1, 0, true, true), "EmuFrame(0, 0, 1 \u00D7 1, flipH, flipV)"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.frame.toString(), QString::fromUtf8(r.text));
}

TEST(EmuFrame, TryParseReadsTheSevenIntegerForm)
{
    // The tokens are x, y, width, height, rotation in units, flipH and flipV. So 5400000 reads as
    // 5400000 / 60000 = 90 degrees. Signs, hexadecimal (0x1E is 30, 0X28 is 40) and any run of
    // blanks, tabs or newlines between tokens are accepted. The last row sits on the limits: 2^40
    // is still allowed in either direction, and 21599999 is the largest rotation.
    struct Row { const char16_t* text; std::optional<EmuFrame> frame; };
    const Row rows[] = {
        {u"10 20 30 40 5400000 0 1", EmuFrame(10, 20, 30, 40, 90, false, true)},
        {u"  10 20 30 40 5400000 0 1  ", EmuFrame(10, 20, 30, 40, 90, false, true)},
        {u"10\t\t20 \t30\n40  5400000 0 1", EmuFrame(10, 20, 30, 40, 90, false, true)},
        {u"-10 +20 0x1E 0X28 0 1 0", EmuFrame(-10, 20, 30, 40, 0, true, false)},
        {u"-0x10 0 1 1 1 0 0", EmuFrame(-16, 0, 1, 1, 1.0 / 60000)},
        {u"1099511627776 -1099511627776 1099511627776 1 21599999 1 1",
         EmuFrame(1099511627776, -1099511627776, 1099511627776, 1, 21599999.0 / 60000, true, true)},
    };
    for (const auto& r : rows) {
        const auto got = EmuFrame::tryParse(QStringView(r.text));
        // The assertion leaves the test on failure, so the dereference that follows never sees an
        // empty optional.
        ASSERT_TRUE(got) << QString::fromUtf16(r.text).toStdString();
        EXPECT_EQ(*got, *r.frame) << got->toString().toStdString();
    }
}

TEST(EmuFrame, TryParseRejectsMalformedAndOutOfRangeText)
{
    // Each text breaks the form in one respect, so a single missing check shows up as one failing
    // row. The parser is stricter than the type: a width or height of 0 is refused here, although
    // the EmuFrame constructor accepts it. A rotation outside 0 to 21599999 is refused rather than
    // wrapped.
    const char16_t* rejected[] = {
        u"",
        u"   ",
        u"10 20 30 40 5400000 0",           // six tokens
        u"10 20 30 40 5400000 0 1 0",       // eight tokens
        u"10 20 0 40 5400000 0 1",          // zero width
        u"10 20 30 0 5400000 0 1",          // zero height
        u"10 20 -30 40 0 0 1",              // negative width
        u"10 20 30 40 21600000 0 1",        // a full turn
        u"10 20 30 40 -1 0 1",              // negative rotation
        u"10 20 30 40 0 2 0",               // flag 2
        u"10 20 30 40 0 0 -1",              // flag -1
        u"1099511627777 0 1 1 0 0 0",       // x beyond 2^40
        u"0 -1099511627777 1 1 0 0 0",      // y beyond -2^40
        u"0 0 1099511627777 1 0 0 0",       // width beyond 2^40
        u"-9223372036854775808 0 1 1 0 0 0", // int64 minimum, far out of range
        u"99999999999999999999 0 1 1 0 0 0", // not a 64-bit integer
        u"0xFFFFFFFFFFFFFFFF 0 1 1 0 0 0",  // not a 64-bit integer either (no wrapping)
        u"1.5 0 1 1 0 0 0",
        u"1e3 0 1 1 0 0 0",
        u"0x 0 1 1 0 0 0",
        u"+ 0 1 1 0 0 0",
        u"--1 0 1 1 0 0 0",
        u"0xG 0 1 1 0 0 0",
        u"10,20,30,40,0,0,0",
        u"\uFF11 0 1 1 0 0 0",              // a full-width digit is no decimal digit
    };
    for (const char16_t* text : rejected)
        EXPECT_FALSE(EmuFrame::tryParse(QStringView(text))) << QString::fromUtf16(text).toStdString();
}

TEST(EmuFrame, TryParseRefusesAbsentAndOverlongText)
{
    // An absent string gives an empty result, as does a null view, so callers can pass an optional
    // attribute straight through without testing it first.
    EXPECT_FALSE(EmuFrame::tryParse(std::optional<QString>()));
    EXPECT_FALSE(EmuFrame::tryParse(QStringView()));
    EXPECT_TRUE(EmuFrame::tryParse(std::optional<QString>(QStringLiteral("1 2 3 4 0 0 0"))));

    // Padding counts towards the 200-character limit even though it is trimmed.
    const QString core = QStringLiteral("1 2 3 4 0 0 0");
    // The core text has 13 characters, so 187 blanks bring it to exactly 200, the longest length
    // still accepted. One more blank gives 201.
    const QString exactly200 = QString(200 - core.size(), QLatin1Char(' ')) + core;
    EXPECT_TRUE(EmuFrame::tryParse(QStringView(exactly200)));
    const QString over200 = QLatin1Char(' ') + exactly200;
    EXPECT_FALSE(EmuFrame::tryParse(QStringView(over200)));
}

TEST(EmuFrame, XfrmAttributesOnlyForWhatIsSet)
{
    using Attrs = XfrmAttributes;
    // Builds one name and value pair. The pairs are compared as a sequence, so their order rot,
    // flipH, flipV is part of what is checked.
    const auto attr = [](const char* k, const char* v) {
        return std::pair<QString, QString>(QString::fromLatin1(k), QString::fromLatin1(v));
    };
    EXPECT_EQ(xfrmAttributes(EmuFrame(0, 0, 1, 1, 90, false, true)),
              (Attrs{attr("rot", "5400000"), attr("flipV", "1")}));
    // An unrotated, unflipped frame yields an empty list, so the writer emits no attribute for a
    // default value.
    EXPECT_EQ(xfrmAttributes(EmuFrame(0, 0, 1, 1)), Attrs{});
    EXPECT_EQ(xfrmAttributes(EmuFrame(0, 0, 1, 1, 0, true, true)),
              (Attrs{attr("flipH", "1"), attr("flipV", "1")}));
    // This angle is the double nearest to 21599999 / 60000. Its product with 60000 has to be
    // rounded to the nearest unit, since truncation could lose one unit to floating-point error.
    EXPECT_EQ(xfrmAttributes(EmuFrame(0, 0, 1, 1, 359.99998333333335)),
              (Attrs{attr("rot", "21599999")}));
    EXPECT_EQ(xfrmAttributes(EmuFrame(0, 0, 1, 1, 0.5, true)),
              (Attrs{attr("rot", "30000"), attr("flipH", "1")}));
}

TEST(EmuFrame, TextFormOfAParsedFrameRoundTripsThroughAttributes)
{
    // The writer stores units; reading them back gives the same frame.
    const EmuFrame f(914400, -12700, 3000000, 1500000, 123.45, true, false);
    // front() is the rot pair, because rot comes first whenever the rotation is not 0. Here 123.45
    // * 60000 gives 7407000. With a rotation of 0, front() would name a flip, or be undefined on
    // an empty list.
    const QString units = xfrmAttributes(f).front().second;
    const QString text = QStringLiteral("914400 -12700 3000000 1500000 ") + units + QStringLiteral(" 1 0");
    const auto back = EmuFrame::tryParse(QStringView(text));
    ASSERT_TRUE(back);
    // Exact equality is possible because the constructor already placed 123.45 on the grid, so
    // reading the same unit count leads to the same double.
    EXPECT_EQ(*back, f);
}

// ---- ObjectFrame: conversion to EMU ----

TEST(ObjectFrame, ToEmuRoundsHalvesAwayFromZeroAndClampsSizes)
{
    // Positions are rounded with halves going away from zero, so 1.5 gives 2 and -1.5 gives -2.
    // Sizes are first raised to at least 0. The value 0.49999999999999994 must give 0: adding 0.5
    // and taking the floor would give 1, because that sum rounds up to 1.0.
    struct Row { ObjectFrame in; EmuFrame out; };
    const Row rows[] = {
        {{1.5, -1.5, -3, 2.5}, EmuFrame(2, -2, 0, 3)},
        {{0.49999999999999994, -0.5, 0.5, -0.0}, EmuFrame(0, -1, 1, 0)},
        {{2.5, -2.5, 1e-300, 3.5}, EmuFrame(3, -3, 0, 4)},
        {{0, 0, 10, 10, -90, true, false}, EmuFrame(0, 0, 10, 10, 270, true, false)},
        {{0, 0, 10, 10, kNaN}, EmuFrame(0, 0, 10, 10)}, // a bad rotation is no error
        {{0, 0, -kInf, 10}, EmuFrame(0, 0, 0, 10)},      // below 0 becomes 0 before rounding
        {{9.2e18, -9.2e18, 1, 1}, EmuFrame(9200000000000000000, -9200000000000000000, 1, 1)},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.in.toEmu(), r.out) << r.in.toString().toStdString();
}

TEST(ObjectFrame, ToEmuRefusesCoordinatesWithoutAnInteger)
{
    // 9223372036854775808 is 2^63, the first double above the int64 range, and
    // -9223372036854777856 is the next double below -2^63. Converting such values to int64
    // directly is undefined behaviour in C++, so the range has to be checked beforehand.
    const double bad[] = {kNaN, kInf, -kInf, 9223372036854775808.0, -9223372036854777856.0, 1e300};
    for (const double v : bad) {
        EXPECT_THROW((void)(ObjectFrame{v, 0, 1, 1}.toEmu()), EmuConversionError) << v;
        // The same values in y are caught as std::invalid_argument, so code that knows only the
        // standard type can handle the refusal.
        EXPECT_THROW((void)(ObjectFrame{0, v, 1, 1}.toEmu()), std::invalid_argument) << v;
    }
    // Sizes: NaN and +infinity fail; -infinity is below 0 and becomes 0.
    EXPECT_THROW((void)(ObjectFrame{0, 0, kNaN, 1}.toEmu()), EmuConversionError);
    EXPECT_THROW((void)(ObjectFrame{0, 0, 1, kInf}.toEmu()), EmuConversionError);
    // 1e19 is finite but above 2^63, about 9.22e18, so a size is held to the same upper limit as a
    // position.
    EXPECT_THROW((void)(ObjectFrame{0, 0, 1e19, 1}.toEmu()), EmuConversionError);
}

TEST(EmuRounding, EdgesOfTheInt64Range)
{
    // The range is lopsided for doubles: -2^63 is itself an int64 and is accepted, whereas 2^63 is
    // one more than the largest int64 and is refused.
    EXPECT_EQ(roundToEmu(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(roundToEmu(9223372036854774784.0), 9223372036854774784); // largest double below 2^63
    EXPECT_THROW((void)roundToEmu(9223372036854775808.0), EmuConversionError);
    EXPECT_EQ(roundToEmu(-0.5), -1);
    EXPECT_EQ(roundToEmu(0.5), 1);
    EXPECT_EQ(roundToEmu(-0.4), 0);
    // A plain try block is used because EXPECT_THROW gives no access to the message. The second
    // argument names the value being rounded, and that name has to appear in the error text.
    try {
        (void)roundToEmu(kNaN, "width");
        FAIL() << "no exception";
    } catch (const EmuConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("width"), std::string::npos) << e.what();
    }
}

// ---- ObjectFrame: transforms and derived geometry ----

TEST(ObjectFrame, FromFrameRotatesAboutTheCentre)
{
    // The map takes local box coordinates, with (0, 0) at the frame's own top left, to the outer
    // space. The centre is (50, 25), so local (0, 0) has the offset (-50, -25). A turn by 90 sends
    // (x, y) to (-y, x), giving (25, -50) and thus the point (75, -25).
    const Affine m = Affine::fromFrame({0, 0, 100, 50, 90});
    expectNear(m.apply({0, 0}), {75, -25});
    expectNear(m.apply({100, 50}), {25, 75});
    expectNear(m.apply({50, 25}), {50, 25});
}

TEST(ObjectFrame, FromFrameMirrorsBeforeRotating)
{
    const ObjectFrame flipped{10, 20, 100, 50, 0, true, false};
    // With flipH, local x = 0 lands on the right edge, 10 + 100 = 110, while y stays 20. With
    // flipV added, y lands on 20 + 50 = 70.
    EXPECT_EQ(Affine::fromFrame(flipped).apply({0, 0}), (Vec2{110, 20}));
    const ObjectFrame both{10, 20, 100, 50, 0, true, true};
    EXPECT_EQ(Affine::fromFrame(both).apply({0, 0}), (Vec2{110, 70}));
    // Mirror first, then turn: local (0, 0) of a flipH frame turned 90 lands where the
    // top right corner of the unflipped frame lands.
    const Affine turned = Affine::fromFrame({0, 0, 100, 50, 90, true, false});
    // Local (0, 0) is mirrored to (100, 0), whose offset from the centre is (50, -25). The turn
    // makes that (25, 50), so both sides give (75, 75). Turning before mirroring would give a
    // different point.
    expectNear(turned.apply({0, 0}), Affine::fromFrame({0, 0, 100, 50, 90}).apply({100, 0}));
}

TEST(ObjectFrame, FromFrameOfAPlainFrameIsExact)
{
    // No rotation or flips: no cos/sin noise at all.
    EXPECT_EQ(Affine::fromFrame({10, 20, 100, 50}), Affine::translation(10, 20));
}

TEST(ObjectFrame, AroundCenterIgnoresFlips)
{
    // Here the local origin is the frame's centre, not its top left. So (0, 0) maps to (50, 25),
    // and (10, 0) turns to (0, 10) and lands on (50, 35).
    const Affine m = Affine::aroundCenter({0, 0, 100, 50, 90, true, true});
    expectNear(m.apply({0, 0}), {50, 25});
    expectNear(m.apply({10, 0}), {50, 35});
}

TEST(ObjectFrame, BoundsOfRotatedAndFlippedFrames)
{
    // Turning by 90 about the centre (50, 25) swaps the half sizes to 25 and 50. The bounds
    // therefore run from 25 to 75 in x and from -25 to 75 in y.
    const ObjectFrame rotated{0, 0, 100, 50, 90};
    expectNear(rotated.bounds(), {25, -25, 50, 100});
    expectNear(rotated.axisBounds(), {25, -25, 50, 100});
    const ObjectFrame plain{1, 2, 3, 4};
    // Without a rotation the bounds must be the box itself, to the last bit, and flips do not
    // change that.
    EXPECT_EQ(plain.bounds(), plain.box());
    EXPECT_EQ(plain.axisBounds(), plain.box());
    const ObjectFrame flipped{1, 2, 3, 4, 0, true, true};
    EXPECT_EQ(flipped.bounds(), flipped.box());
    EXPECT_EQ(flipped.axisBounds(), flipped.box());
    const ObjectFrame turned{0, 0, 100, 100, 45};
    // A square of side 100 turned by 45 reaches half its diagonal, 50 * sqrt(2) or about 70.71,
    // from the centre in each axis direction.
    const double half = 50 * std::sqrt(2.0);
    expectNear(turned.bounds(), {50 - half, 50 - half, 2 * half, 2 * half});
    expectNear(turned.axisBounds(), turned.bounds());
}

TEST(ObjectFrame, CornersAndCenter)
{
    const ObjectFrame f{0, 0, 100, 50, 90};
    // The corners come in the order top left, top right, bottom right, bottom left of the unturned
    // box. After the turn they keep these indices, so c[0] is no longer the leftmost or topmost
    // point.
    const auto c = f.corners();
    expectNear(c[0], {75, -25});
    expectNear(c[1], {75, 75});
    expectNear(c[2], {25, 75});
    expectNear(c[3], {25, -25});
    EXPECT_EQ(f.center(), (Vec2{50, 25}));
}

TEST(ObjectFrame, BetweenGivesTheLineBackThroughLineEnds)
{
    // The box takes the smaller coordinates as its origin and the distances as its size, and the
    // flips record the direction. The start lies right of the end, so flipH is set; it lies above
    // the end, so flipV is not.
    const ObjectFrame f = ObjectFrame::between({10, 0}, {0, 10});
    EXPECT_EQ(f, (ObjectFrame{0, 0, 10, 10, 0, true, false}));
    const auto [start, end] = f.lineEnds();
    EXPECT_EQ(start, (Vec2{10, 0}));
    EXPECT_EQ(end, (Vec2{0, 10}));

    // The pairs run down right, up left (both flips), up right (flipV only) and straight down with
    // a width of 0. Both ends must come back exactly in each case.
    const Vec2 pairs[][2] = {{{0, 0}, {5, 7}}, {{5, 7}, {0, 0}}, {{3, 9}, {8, 1}}, {{4, 4}, {4, 9}}};
    for (const auto& p : pairs) {
        const auto [s, e] = ObjectFrame::between(p[0], p[1]).lineEnds();
        EXPECT_EQ(s, p[0]);
        EXPECT_EQ(e, p[1]);
    }
    // Any comparison with NaN is false, so an unordered pair of coordinates leaves the flip unset.
    const ObjectFrame nan = ObjectFrame::between({kNaN, 0}, {1, 1});
    EXPECT_FALSE(nan.flipH);
    EXPECT_FALSE(nan.flipV);
}

TEST(ObjectFrame, RotatedAboutMovesTheCentreAndAddsTheAngle)
{
    const ObjectFrame f{10, 0, 20, 10, 350};
    EXPECT_EQ(f.rotatedAbout({0, 0}, 0), f);
    // Half the size, (10, 5), taken from the turned centre gives the new position (-15, 15). The
    // frame is turned by adding 90 to its rotation, and its size is untouched.
    const ObjectFrame r = f.rotatedAbout({0, 0}, 90);
    // Centre (20, 5) turns to (-5, 20).
    EXPECT_NEAR(r.x, -15, 1e-9);
    EXPECT_NEAR(r.y, 15, 1e-9);
    EXPECT_EQ(r.width, 20);
    EXPECT_EQ(r.rotation, 440); // not normalised
    const ObjectFrame aroundOwnCentre = f.rotatedAbout(f.center(), -30);
    // Turning about the frame's own centre must leave the position exactly as it was, not merely
    // close to it.
    EXPECT_EQ(aroundOwnCentre.x, f.x);
    EXPECT_EQ(aroundOwnCentre.rotation, 320);
}

TEST(ObjectFrame, MirroredAboutTogglesTheFlagAndNegatesTheRotation)
{
    const ObjectFrame f{10, 20, 30, 40, 30, false, true};
    // The centre x = 25 mirrors to -25, and subtracting half the width gives -40. A mirrored turn
    // runs the other way, so 30 becomes -30.
    const ObjectFrame h = f.mirroredAbout({0, 0}, true);
    EXPECT_EQ(h, (ObjectFrame{-40, 20, 30, 40, -30, true, true}));
    // With false the mirror acts on y about 100: the centre y = 40 goes to 160, so the top edge is
    // at 140. flipV was set and is cleared by the toggle.
    const ObjectFrame v = f.mirroredAbout({0, 100}, false);
    EXPECT_EQ(v, (ObjectFrame{10, 140, 30, 40, -30, false, false}));
    EXPECT_EQ(h.mirroredAbout({0, 0}, true), f);
}

TEST(ObjectFrame, EqualityHashAndTextForm)
{
    const ObjectFrame nan{kNaN, 0, 1, 1};
    // operator== is called directly, since a frame with a NaN field must not equal even itself.
    EXPECT_FALSE(nan == nan);
    EXPECT_EQ((ObjectFrame{0, 0, 1, 1, 0}), (ObjectFrame{-0.0, 0, 1, 1, -0.0}));
    // Frames that compare equal must share a hash. 0.0 and -0.0 differ in their bits, so hashing
    // the raw bytes would break this.
    EXPECT_EQ((ObjectFrame{0, 0, 1, 1, 0}.hash()), (ObjectFrame{-0.0, 0, 1, 1, -0.0}.hash()));
    EXPECT_NE((ObjectFrame{0, 0, 1, 1, 0, true}), (ObjectFrame{0, 0, 1, 1, 0, false}));
    // Unlike EmuFrame, this form prints the rotation even when it is 0, and prints it as stored:
    // -30 stays -30.
    EXPECT_EQ((ObjectFrame{1, 2, 10, 20}.toString()),
              QString::fromUtf8("ObjectFrame(1.0, 2.0, 10.0 \u00D7 20.0, 0.0\u00B0)"));
    EXPECT_EQ((ObjectFrame{1.5, 2, 10, 20, -30, true, true}.toString()),
              QString::fromUtf8("ObjectFrame(1.5, 2.0, 10.0 \u00D7 20.0, -30.0\u00B0, flipH, flipV)"));
}

TEST(ObjectFrame, SiteExitDirection)
{
    // The site angle goes through the frame's flips and rotation and is then snapped to the
    // nearest axis. Since y grows downwards, 90 degrees points south, which is (0, 1). At 45
    // degrees both axes are equally near and the horizontal one is taken.
    struct Row { ObjectFrame frame; double angle; Vec2 direction; const char* what; };
    const Row rows[] = {
        {{0, 0, 100, 50}, 0, {1, 0}, "plain, east"},
        {{0, 0, 100, 50, 90}, 0, {0, 1}, "turned 90"},
        {{0, 0, 100, 50, 0, true}, 0, {-1, 0}, "flipH"},
        {{0, 0, 100, 50}, 45, {1, 0}, "tie goes horizontal"},
        {{0, 0, 100, 50}, 90, {0, 1}, "south"},
        {{0, 0, 100, 50}, 180, {-1, 0}, "west"},
        {{0, 0, 100, 50}, 270, {0, -1}, "north"},
        {{0, 0, 100, 50, 0, false, true}, 90, {0, -1}, "flipV, south becomes north"},
    };
    for (const auto& r : rows) {
        const Vec2 d = siteExitDirection(r.frame, r.angle);
        EXPECT_EQ(d, r.direction) << r.what << ": " << d.toString().toStdString();
    }
}

// ---- FrameMath ----

TEST(FrameMath, MirrorShowsAsFlipNeverAsNegativeSize)
{
    const ObjectFrame f{10, 20, 100, 50};
    // The mirror about x = 0 moves the span 10 to 110 onto -110 to -10. So x becomes -110 and the
    // width stays 100, and the change of direction is kept in flipH alone.
    const ObjectFrame t = FrameMath::transform(f, Affine::scale(-1, 1));
    EXPECT_EQ(t.width, 100);
    EXPECT_EQ(t.height, 50);
    EXPECT_EQ(t.x, -110);
    EXPECT_EQ(t.y, 20);
    EXPECT_EQ(t.rotation, 0);
    EXPECT_TRUE(t.flipH);
    EXPECT_FALSE(t.flipV);
}

TEST(FrameMath, QuarterTurnGivesRotationWithoutFlips)
{
    // Affine::rotation takes radians, whereas a frame's rotation is in degrees. Width and height
    // are not swapped: the turn is recorded in the rotation, and the box keeps its own
    // proportions.
    const ObjectFrame t = FrameMath::transform({0, 0, 100, 50}, Affine::rotation(kPi / 2));
    EXPECT_NEAR(t.rotation, 90, 1e-9);
    EXPECT_FALSE(t.flipH);
    EXPECT_FALSE(t.flipV);
    EXPECT_NEAR(t.width, 100, 1e-9);
    EXPECT_NEAR(t.height, 50, 1e-9);
    // The centre (50, 25) turns to (-25, 50).
    expectNear(t.center(), {-25, 50});
}

TEST(FrameMath, KeepsTheOldVerticalFlagWhenThatKeepsTheRotationClose)
{
    // A flipV frame turned 10 degrees stays flipV; mirroring it horizontally shows as
    // flipH with the same vertical flag and the mirrored angle.
    const ObjectFrame f{0, 0, 40, 20, 10, false, true};
    // A flipV frame at 10 degrees draws the same as a flipH frame at 190. Keeping the old vertical
    // flag picks the first form, so an identity map changes nothing.
    const ObjectFrame same = FrameMath::transform(f, Affine::identity);
    EXPECT_NEAR(same.rotation, 10, 1e-9);
    EXPECT_FALSE(same.flipH);
    EXPECT_TRUE(same.flipV);

    const ObjectFrame m = FrameMath::transform(f, Affine::scale(-1, 1));
    // Both candidates describe the same map: (flipH, flipV, -10) or (no flips, 170).
    // -10 lies closer to the old 10 than 170 does.
    EXPECT_NEAR(m.rotation, -10, 1e-9);
    EXPECT_TRUE(m.flipH);
    EXPECT_TRUE(m.flipV);
}

TEST(FrameMath, ResultReproducesTheComposedTransform)
{
    // For similarity maps the new frame's transform equals the old one followed by m.
    struct Row { ObjectFrame f; Affine m; };
    // The rows cover a move, a turn, a mirrored enlargement, and a mirrored enlargement followed
    // by a move. All of them scale both axes by the same amount, which a turned frame needs to
    // represent the result without shear.
    const Row rows[] = {
        {{10, 20, 100, 50, 30}, Affine::translation(5, -7)},
        {{10, 20, 100, 50, 30, true}, Affine::rotation(0.4)},
        {{10, 20, 100, 50, 200, false, true}, Affine::scale(-2, 2)},
        {{0, 0, 60, 30, 45, true, true}, Affine::translation(100, 0).multiply(Affine::scale(3, -3))},
    };
    for (const auto& r : rows) {
        const ObjectFrame t = FrameMath::transform(r.f, r.m);
        // multiply applies its argument first, so a local point goes through the old frame and
        // then through m.
        const Affine want = r.m.multiply(Affine::fromFrame(r.f));
        const Affine got = Affine::fromFrame(t);
        // Compare at the same fractions of the box: a scaling map scales the local
        // coordinates too.
        for (const Vec2 q : {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}, Vec2{1, 1}})
            expectNear(got.apply({q.x * t.width, q.y * t.height}),
                       want.apply({q.x * r.f.width, q.y * r.f.height}), 1e-6);
        // Results lie above -180 up to 180, not in the 0 to 360 range of EmuFrame. The small
        // allowance is for rounding near -180.
        EXPECT_GT(t.rotation, -180 - 1e-9);
        EXPECT_LE(t.rotation, 180);
    }
}

TEST(FrameMath, ShearTakesAxisLengthsAndXDirection)
{
    // This map leaves the x axis as it is and sends the y axis to (1, 1). A frame cannot hold a
    // shear, so the width is 10, the height is the length of the slanted side, 10 * sqrt(2), and
    // the angle follows the x axis.
    const ObjectFrame t = FrameMath::transform({0, 0, 10, 10}, Affine{1, 0, 1, 1, 0, 0});
    EXPECT_EQ(t.rotation, 0);
    EXPECT_EQ(t.width, 10);
    EXPECT_NEAR(t.height, 10 * std::sqrt(2.0), 1e-12);
}

TEST(FrameMath, CollapsedAxisKeepsTheOldRotation)
{
    // Scaling to nothing leaves the x axis without a direction, so no angle can be computed and
    // the previous 33 is kept.
    const ObjectFrame t = FrameMath::transform({0, 0, 10, 10, 33}, Affine::scale(0, 0));
    EXPECT_EQ(t.rotation, 33);
    EXPECT_EQ(t.width, 0);
    // A zero vector makes candidate return the fallback angle 12 instead of one computed from the
    // axis.
    const auto c = FrameMath::candidate({0, 0}, false, true, 12);
    EXPECT_EQ(c, (FrameMath::Candidate{12, true, true}));
}

// A marquee takes a turned object only where the object itself is under it, not where
// only its bounds are: a diamond's bounds reach into every corner of its box.
TEST(FrameMath, ABoxTouchesATurnedShapeOnlyWhereTheShapeIs)
{
    // The four edges lie on the lines x + y = 50, x + y = 150, x - y = 50 and x - y = -50. The box
    // at (80, 80) has its nearest corner at a sum of 160 and misses, although it overlaps the
    // bounds. The one at (75, 75) has a sum of exactly 150, and contact counts as touching.
    const std::vector<Vec2> diamond{{50, 0}, {100, 50}, {50, 100}, {0, 50}};
    const struct {
        const char* what;
        Box box;
        bool touches;
    } rows[] = {
        {"in the bounds' lower right corner, past the edge", {80, 80, 20, 20}, false},
        {"in the bounds' upper left corner, past the edge", {0, 0, 20, 20}, false},
        {"in the bounds' upper right corner, past the edge", {80, 0, 20, 20}, false},
        {"in the bounds' lower left corner, past the edge", {0, 80, 20, 20}, false},
        {"over the lower right edge", {70, 70, 20, 20}, true},
        {"over the upper left edge", {10, 10, 20, 20}, true},
        {"on the lower right edge exactly", {75, 75, 20, 20}, true},
        {"on the upper left edge exactly", {5, 5, 20, 20}, true},
        {"right of the bounds", {101, 40, 10, 20}, false},
        {"left of the bounds", {-11, 40, 10, 20}, false},
        {"below the bounds", {40, 101, 20, 10}, false},
        {"above the bounds", {40, -11, 20, 10}, false},
        {"on the right corner", {100, 45, 10, 10}, true},
        {"on the top corner", {45, -10, 10, 10}, true},
        {"inside", {45, 45, 10, 10}, true},
        {"around it", {-10, -10, 120, 120}, true},
        {"a point inside", {50, 50, 0, 0}, true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FrameMath::touchesBox(diamond, row.box), row.touches) << row.what;
        // The order the corners come in and a repeated corner change nothing.
        const std::vector<Vec2> turnedBack{{0, 50}, {50, 100}, {50, 100}, {100, 50}, {50, 0}};
        // The repeated corner makes an edge of length zero. Such an edge has no direction and must
        // not count as separating the shape from the box.
        EXPECT_EQ(FrameMath::touchesBox(turnedBack, row.box), row.touches) << row.what << ", corners the other way";
    }
    EXPECT_FALSE(FrameMath::touchesBox({}, {0, 0, 100, 100})) << "nothing touches no box";
}

} // namespace object_frame_test
