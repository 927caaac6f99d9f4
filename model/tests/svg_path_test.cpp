/*
 * Checks the readers that turn SVG text into numbers: path data into drawing commands, decimal
 * texts into doubles, and the head of an SVG document into a width and height. Many tests are
 * tables of input and expected result that print the input when a row fails. Expected paths are
 * written with short helpers and contain only absolute moves, lines, cubics and closes, because
 * the parser reduces every other command to these. Unreadable input raises no error: it gives a
 * shorter path, NaN or no size. The final test feeds generated text and extreme arcs to the parser
 * and looks only for finite points.
 */
#include "model/geometry/path_builder.h"
#include "model/geometry/path_command.h"
#include "model/geometry/path_data.h"
#include "model/svg/decimal_value.h"
#include "model/svg/svg_path.h"
#include "model/svg/svg_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace svg_path_test {

using namespace pellavo::model;

namespace {

// Coordinates given to these helpers are absolute, also where the text under test uses relative
// commands.
PathCommandRef M(double x, double y) { return MoveTo::make({x, y}); }
PathCommandRef L(double x, double y) { return LineTo::make({x, y}); }
PathCommandRef C(double x1, double y1, double x2, double y2, double x, double y)
{
    return CubicTo::make({x1, y1}, {x2, y2}, {x, y});
}
PathCommandRef Z() { return ClosePath::instance(); }

PathData parse(const char* text)
{
    return SvgPath::parse(QString::fromUtf8(text));
}

// The tolerance absorbs rounding in computed points, such as controls at two thirds of a distance.
// Points that must be hit exactly are compared with EXPECT_EQ instead.
void expectNear(Vec2 actual, Vec2 expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual.toString().toStdString();
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual.toString().toStdString();
}

Vec2 endOf(const PathCommandRef& cmd)
{
    // A command without an end point becomes NaN, which is neither near nor equal to anything, so
    // the check that uses it fails instead of passing by chance.
    return cmd->endPoint().value_or(Vec2{NAN, NAN});
}

std::optional<std::pair<double, double>> sizeOf(const QByteArray& svg)
{
    return SvgSize::of(svg);
}

} // namespace

// ---- path data ----

TEST(SvgPath, CommandsAbsoluteAndRelative)
{
    struct Case {
        const char* text;
        PathData expected;
    };
    // Extra pairs after a move are lines, relative after `m`: from (10, 10) the pair 20 0 leads to
    // (30, 10), while after `M` it leads to (20, 0). In a relative curve each group of six counts
    // from that curve's own start, so the second one in the `c` row starts from (4, 4) and its
    // first control is (5, 4).
    const Case cases[] = {
        {"M10 10h20v20h-20z", {M(10, 10), L(30, 10), L(30, 30), L(10, 30), Z()}},
        {"M10 10H30V30H10Z", {M(10, 10), L(30, 10), L(30, 30), L(10, 30), Z()}},
        {"m10 10 20 0 0 20", {M(10, 10), L(30, 10), L(30, 30)}},
        {"M10 10 20 0 0 20", {M(10, 10), L(20, 0), L(0, 20)}},
        {"M 10 10 l 5 5 L 5 5", {M(10, 10), L(15, 15), L(5, 5)}},
        {"M0 0 L1 1 2 2 l 1 1", {M(0, 0), L(1, 1), L(2, 2), L(3, 3)}},
        {"M5 5 h 1 2 3 v -1 -2", {M(5, 5), L(6, 5), L(8, 5), L(11, 5), L(11, 4), L(11, 2)}},
        {"M1 1 c 1 0 2 1 3 3 1 0 1 1 1 2", {M(1, 1), C(2, 1, 3, 2, 4, 4), C(5, 4, 5, 5, 5, 6)}},
        // After a close the current point is the subpath start.
        {"M 2 2 L 9 9 Z m 5 5 z l 1 0", {M(2, 2), L(9, 9), Z(), M(7, 7), Z(), L(8, 7)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text), c.expected) << c.text << " gave " << parse(c.text).toString().toStdString();
}

TEST(SvgPath, NumberForms)
{
    struct Case {
        const char* text;
        PathData expected;
    };
    // Numbers need no separator where a sign or a second point can only begin a new one: 10-5
    // reads as 10 and -5, and 1.5.5 as 1.5 and 0.5.
    const Case cases[] = {
        {"M1e1 2E-1L.5.5", {M(10, 0.2), L(0.5, 0.5)}},
        {"M10-5", {M(10, -5)}},
        {"M1.5.5", {M(1.5, 0.5)}},
        {"M+3,-.25", {M(3, -0.25)}},
        {"M 7. 2", {M(7, 2)}},
        {"M 1e 5", {M(1, 5)}},          // the e alone is a separator
        {"M 1e+2 1e-400", {M(100, 0)}}, // underflow reads as 0
        {"M\t1,\n2", {M(1, 2)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text), c.expected) << c.text << " gave " << parse(c.text).toString().toStdString();
}

TEST(SvgPath, MalformedInputEndsWithThePathSoFar)
{
    struct Case {
        const char* text;
        PathData expected;
    };
    // A command with missing or unreadable arguments is dropped whole, and nothing after it is
    // read. The `C` with five numbers leaves no trace, while a repeated command keeps its complete
    // groups: in "L 4 4 6" the line to (4, 4) stays and the lone 6 ends the path. Unlike
    // underflow, a number too large for a double also ends it.
    const Case cases[] = {
        {"", {}},
        {"10 20 L 5 5", {}},
        {"M 10 L 20 30", {}},
        {"M0 0 Z 5 5", {M(0, 0), Z()}},
        {"M0 0 L 1 1 C 1 2 3 4 5", {M(0, 0), L(1, 1)}},
        {"M0 0 C 1 2 3 4 L 5 5", {M(0, 0)}},
        {"M0 0 H L 5 5", {M(0, 0)}},
        {"M0 0 L 1e999 5 L 1 1", {M(0, 0)}},
        {"M0 0 A 5 5 0 1", {M(0, 0)}},
        {"M0 0 L 4 4 6", {M(0, 0), L(4, 4)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text), c.expected) << c.text << " gave " << parse(c.text).toString().toStdString();
}

TEST(SvgPath, SmoothCurvesReflectOnlyTheirOwnKind)
{
    // T after Q reflects the quadratic control (10, 10) about (20, 0): (30, -10).
    const PathData qt = parse("M0 0 Q 10 10 20 0 T 40 0");
    // Stops the test here if a command is missing, since the next line would otherwise index past
    // the end.
    ASSERT_EQ(qt.size(), 3u);
    const auto& t = qt.commands()[2]->as<CubicTo>();
    // A quadratic becomes a cubic by placing each control two thirds of the way from an end point
    // to the quadratic's control. From (20, 0) towards (30, -10) that gives about (26.67, -6.67).
    expectNear(t.control1, Vec2{20, 0} + Vec2{10, -10} * 0.6666666666666666);
    expectNear(t.control2, Vec2{40, 0} + Vec2{-10, -10} * 0.6666666666666666);

    // T after L uses the current point as control: a straight segment.
    const PathData lt = parse("M0 0 L 10 0 T 20 0");
    const auto& straight = lt.commands()[2]->as<CubicTo>();
    EXPECT_EQ(straight.control1.y, 0);
    EXPECT_EQ(straight.control2.y, 0);
    expectNear(straight.control1, {10, 0});

    // S after C reflects the second control; S after Q does not.
    const PathData cs = parse("M0 0 C 0 10 10 10 10 0 S 20 -10 20 0");
    // The second control (10, 10), mirrored about the end (10, 0), gives (10, -10). In the next
    // case the command before is a quadratic, so the first control is simply the current point.
    expectNear(cs.commands()[2]->as<CubicTo>().control1, {10, -10});
    const PathData qs = parse("M0 0 Q 5 5 10 0 S 20 -10 20 0");
    expectNear(qs.commands()[2]->as<CubicTo>().control1, {10, 0});
    // A relative T chains its reflections.
    const PathData tt = parse("M0 0 Q 5 5 10 0 t 10 0 t 10 0");
    ASSERT_EQ(tt.size(), 4u);
    // The control (5, 5) is mirrored about (10, 0) to (15, -5), then about (20, 0) to (25, 5). The
    // second step works only if the first `t` left its own reflected control behind.
    expectNear(tt.commands()[3]->as<CubicTo>().control1, Vec2{20, 0} + Vec2{5, 5} * 0.6666666666666666);
}

TEST(SvgPath, ArcsBecomeOneCubicPerQuarterTurn)
{
    struct Case {
        const char* text;
        size_t cubics;
    };
    const Case cases[] = {
        {"M0 0 A 10 10 0 0 1 20 0", 2},      // 180 degrees
        {"M10 0 A 10 10 0 1 1 0 -10", 3},    // 270 degrees
        {"M10 0 A 10 10 0 0 1 0 10", 1},     // exactly 90 degrees
        {"M10 0 A 10 10 0 1 0 0 10", 3},     // the other way round: 270
        {"M0 0 A 1 1 0 0 1 100 0", 2},       // radii scaled up to reach
    };
    for (const Case& c : cases) {
        const PathData p = parse(c.text);
        // The 1 is the leading move, which the loop below skips. An exact quarter turn must not
        // spill into a second curve through rounding.
        ASSERT_EQ(p.size(), 1 + c.cubics) << c.text;
        for (size_t i = 1; i < p.size(); ++i)
            EXPECT_TRUE(p.commands()[i]->is<CubicTo>()) << c.text;
    }
    // The half turn with the sweep flag set runs through the top on screen and ends
    // exactly at the given point.
    const PathData half = parse("M0 0 A 10 10 0 0 1 20 0");
    // The midpoint is computed from the angle and may be off by rounding. The end is compared
    // exactly, because later commands continue from it.
    expectNear(endOf(half.commands()[1]), {10, -10});
    EXPECT_EQ(endOf(half.commands()[2]), (Vec2{20, 0}));
    // Rotation turns the ellipse: its long axis runs down the page, and the half
    // ellipse bulges 5 to the side.
    const PathData rotated = parse("M0 0 A 10 5 90 0 1 0 20");
    ASSERT_EQ(rotated.size(), 3u);
    // The chord is 20 long and the long radius of 10 lies along it, so the centre is (0, 10) and
    // the middle of the curve is the short radius, 5, to the side.
    expectNear(endOf(rotated.commands()[1]), {5, 10});
}

TEST(SvgPath, DegenerateArcs)
{
    // An arc back to its own start adds no command. A radius of 0 on either axis, -0 included,
    // turns the arc into a line to its end point.
    EXPECT_EQ(parse("M5 5 A 10 10 0 0 1 5 5"), PathData({M(5, 5)}));
    EXPECT_EQ(parse("M0 0 A 0 10 0 0 1 10 10"), PathData({M(0, 0), L(10, 10)}));
    EXPECT_EQ(parse("M0 0 a 10 -0 0 0 1 10 10"), PathData({M(0, 0), L(10, 10)}));
    // Radii whose squares overflow: the chord, not a curve through infinity.
    EXPECT_EQ(parse("M0 0 A 1e200 1e200 0 0 1 10 0"), PathData({M(0, 0), L(10, 0)}));
    // A negative radius counts by its size.
    EXPECT_EQ(parse("M0 0 A -10 -10 0 0 1 20 0"), parse("M0 0 A 10 10 0 0 1 20 0"));
}

TEST(SvgPath, ArcFlagsWithoutSeparators)
{
    // Flags are the first two characters of 1120; x is the remaining 20.
    const PathData packed = parse("M0 0 a25 25 0 1120 0");
    EXPECT_EQ(packed, parse("M0 0 a25,25,0,1,1,20,0"));
    EXPECT_EQ(endOf(packed.commands().back()), (Vec2{20, 0}));
    // The move plus four curves: 313 / 90 is about 3.5 and is rounded up.
    EXPECT_EQ(packed.size(), 5u); // the large arc: 313 degrees
    // A flag glued to the next flag and to the number after it.
    EXPECT_EQ(parse("M0 0 A25 25 0 0120 0"), parse("M0 0 A25 25 0 0 1 20 0"));
    // The second flag takes only the 0 of "0.5", which leaves ".5" as x.
    EXPECT_EQ(parse("M0 0 A25 25 0 1 0.5 0"), parse("M0 0 A25 25 0 1 0 .5 0"));
    // A flag that is some other number counts as set when not 0.
    EXPECT_EQ(parse("M0 0 A25 25 0 2 -3 20 0"), parse("M0 0 A25 25 0 1 1 20 0"));
    // What is left of a token after its flag must still be a number.
    EXPECT_EQ(parse("M0 0 A25 25 0 1e5 20 0"), PathData({M(0, 0)}));
    // Only the end point of a relative arc is relative.
    EXPECT_EQ(parse("M10 10 a5 5 0 0 1 10 0"), parse("M10 10 A5 5 0 0 1 20 10"));
}

TEST(SvgPath, QuadToAndArcToAppendToAGivenBuilder)
{
    PathBuilder b;
    b.moveTo(0, 0);
    // Both functions are given the start point by the caller. The arc starts and ends at (60, 0),
    // so it adds nothing, and the path has just the move and one curve.
    SvgPath::quadTo(b, {0, 0}, {30, 30}, {60, 0});
    SvgPath::arcTo(b, {60, 0}, {60, 0}, false, true, 5, 5, 0);
    const PathData p = b.build();
    ASSERT_EQ(p.size(), 2u);
    const auto& q = p.commands()[1]->as<CubicTo>();
    // Two thirds of the way from (0, 0) to (30, 30) is (20, 20), and from (60, 0) it is (40, 20).
    expectNear(q.control1, {20, 20});
    expectNear(q.control2, {40, 20});
}

// ---- decimal texts ----

TEST(DecimalValue, ReadsRangesAndRejectsOtherText)
{
    // The outcomes stay distinguishable: too large gives an infinity with its sign, too small
    // gives 0, and text that is not entirely a number gives NaN. Digits and exponent count
    // together, so 1000000e-300 is 1e-294.
    EXPECT_EQ(decimalValue(u"-1.5e3"), -1500);
    EXPECT_EQ(decimalValue(u"7."), 7);
    EXPECT_EQ(decimalValue(u".25"), 0.25);
    EXPECT_EQ(decimalValue(u"1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(decimalValue(u"-1e999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(decimalValue(u"123456789e-999"), 0);
    EXPECT_EQ(decimalValue(u"0.0000001e-400"), 0);
    EXPECT_EQ(decimalValue(u"1000000e-300"), 1e-294);
    // NaN is not equal to itself, so these need isnan rather than a comparison. A leading plus is
    // refused here, although path data and size attributes accept one.
    EXPECT_TRUE(std::isnan(decimalValue(u"")));
    EXPECT_TRUE(std::isnan(decimalValue(u"+1")));
    EXPECT_TRUE(std::isnan(decimalValue(u"1x")));
    EXPECT_TRUE(std::isnan(decimalValue(u"e5")));
}

// ---- sizes ----

TEST(SvgSize, LengthsInUnits)
{
    struct Case {
        const char* svg;
        double width;
        double height;
    };
    // A missing side copies the other, so a width of 10cm alone gives a square. Tag names match in
    // either case, both kinds of quote work, attributes may come in any order, and of a repeated
    // attribute the last one counts.
    const Case cases[] = {
        {"<svg width=\"10cm\">", 10 * 37.79527559055118, 10 * 37.79527559055118},
        {"<svg width='12pt' height='1in'>", 12 * 1.3333333333333333, 96},
        {"<svg width=\"2pc\" height=\"10mm\">", 32, 10 * 3.7795275590551185},
        {"<svg width=\" 30px \" height=\"40\">", 30, 40},
        {"<svg height=\"+1.5e1\" width=\".5\">", 0.5, 15},
        {"<?xml version='1.0'?>\n<SVG xmlns='x' width = \"7\" height=\"9\" >", 7, 9},
        {"<svg width=\"5\" width=\"7\" height=\"1\">", 7, 1},
    };
    for (const Case& c : cases) {
        const auto size = sizeOf(QByteArray(c.svg));
        // Ends the test before an empty optional would be dereferenced below.
        ASSERT_TRUE(size.has_value()) << c.svg;
        EXPECT_DOUBLE_EQ(size->first, c.width) << c.svg;
        EXPECT_DOUBLE_EQ(size->second, c.height) << c.svg;
    }
}

TEST(SvgSize, ViewBoxCompletesOrReplacesTheSides)
{
    struct Case {
        const char* svg;
        double width;
        double height;
    };
    // With one side known, the view box supplies the ratio: height 50 with a 200 by 100 box gives
    // width 50 * 200 / 100 = 100. Percentages, em and 0 count as missing sides. A view box with
    // three numbers is ignored, so the known side is copied, while a word between its numbers is
    // skipped.
    const Case cases[] = {
        {"<svg width=\"10cm\" viewBox=\"0 0 200 100\">", 10 * 37.79527559055118, 10 * 37.79527559055118 / 2},
        {"<svg height=\"50\" viewBox=\"0,0,200,100\">", 100, 50},
        {"<svg height=\"50\" viewBox=\"0 0 200\">", 50, 50},
        {"<svg width=\"100%\" height=\"100%\" viewBox=\"0 0 100 50\">", 100, 50},
        {"<svg width=\"2em\" viewBox=\" 0 0 100 abc 50 \">", 100, 50},
        {"<svg viewBox=\"-5 -5 30 40\">", 30, 40},
        {"<svg width=\"0\" height=\"8\">", 8, 8},
    };
    for (const Case& c : cases) {
        const auto size = sizeOf(QByteArray(c.svg));
        ASSERT_TRUE(size.has_value()) << c.svg;
        EXPECT_DOUBLE_EQ(size->first, c.width) << c.svg;
        EXPECT_DOUBLE_EQ(size->second, c.height) << c.svg;
    }
}

TEST(SvgSize, NoUsableSize)
{
    // The value 1e308 fits a double, but converting it from inches overflows, so the result is
    // checked after the unit is applied too. A tag that is never closed gives no size even if both
    // sides can be read.
    const char* cases[] = {
        "",
        "<html><body>no picture</body></html>",
        "<svgx width=\"10\" height=\"10\">",
        "<svg width=\"100%\">",
        "<svg width=\"-5\" height=\"0\">",
        "<svg viewBox=\"0 0 0 10\">",
        "<svg viewBox=\"0 0 10 10 10\">",
        "<svg width=\"1e999\">",
        "<svg width=\"1e308in\">",
        "<svg width=\"10\" height=\"10\"",
    };
    for (const char* svg : cases)
        EXPECT_FALSE(sizeOf(QByteArray(svg)).has_value()) << svg;
}

TEST(SvgSize, OnlyTheFirst8192BytesCount)
{
    const QByteArray tag("<svg width=\"10\" height=\"20\">");
    // The padding puts the closing ">" on the very last byte of the window: 8192 - 28 = 8164
    // spaces, then the 28 bytes of the tag.
    const QByteArray fits = QByteArray(SvgSize::kWindow - tag.size(), ' ') + tag;
    EXPECT_EQ(sizeOf(fits), std::make_optional(std::pair(10.0, 20.0)));
    // One byte later the closing ">" falls outside the window.
    const QByteArray cut = QByteArray(SvgSize::kWindow - tag.size() + 1, ' ') + tag;
    EXPECT_FALSE(sizeOf(cut).has_value());
    // Later bytes do not matter, even when they would change the answer.
    EXPECT_EQ(sizeOf(fits + "<svg width=\"1\">" + QByteArray(100000, 'x')), std::make_optional(std::pair(10.0, 20.0)));
    // Bytes above 127 are single characters, not broken UTF-8.
    EXPECT_EQ(sizeOf(QByteArray("\xff\xfe<svg width=\"3\" height=\"4\">")), std::make_optional(std::pair(3.0, 4.0)));
}

TEST(SvgSize, PixelsAreWholeAndAtLeastOne)
{
    // Sides round to the nearest whole number but never below 1, so 0.2 gives 1 and 2.49 gives 2.
    // Values beyond the int range stop at INT_MAX, since converting such a double directly is
    // undefined.
    EXPECT_EQ(SvgSize::pixels("<svg width=\"0.2\" height=\"0.4\">"), std::make_optional(std::pair(1, 1)));
    EXPECT_EQ(SvgSize::pixels("<svg width=\"10.5\" height=\"2.49\">"), std::make_optional(std::pair(11, 2)));
    EXPECT_EQ(SvgSize::pixels("<svg width=\"1e300\" height=\"1\">"), std::make_optional(std::pair(INT_MAX, 1)));
    EXPECT_FALSE(SvgSize::pixels("<svg>").has_value());
}

TEST(SvgPath, RandomDataGivesOnlyFinitePoints)
{
    // The fixed start value makes every run produce the same texts, so a failure can be repeated.
    // It must not be 0, because shifting and xoring 0 yields 0 forever.
    uint64_t state = 0x2545f4914f6cdd1dull;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const QString alphabet = QStringLiteral("MmLlHhVvCcSsQqTtAaZz0123456789 ,.-+e9");
    for (int round = 0; round < 500; ++round) {
        QString text;
        const int length = int(next() % 80);
        for (int i = 0; i < length; ++i)
            text += alphabet[qsizetype(next() % uint64_t(alphabet.size()))];
        const PathData path = SvgPath::parse(text);
        for (const auto& cmd : path.commands()) {
            if (const auto end = cmd->endPoint()) {
                EXPECT_TRUE(std::isfinite(end->x) && std::isfinite(end->y)) << text.toStdString();
            }
            // The controls are checked as well as the end, because a curve can end at a finite
            // point and still have a control at infinity.
            if (cmd->is<CubicTo>()) {
                const auto& c = cmd->as<CubicTo>();
                EXPECT_TRUE(std::isfinite(c.control1.x) && std::isfinite(c.control1.y) && std::isfinite(c.control2.x)
                            && std::isfinite(c.control2.y))
                    << text.toStdString();
            }
        }
    }
    // Huge but finite coordinates stay finite through the arc conversion.
    for (const char* text : {"M0 0 A 1e300 1e300 0 0 1 1e300 1e300", "M-1e308 0 A 5 5 0 1 0 1e308 0",
                             "M0 0 A 1e-300 1e-300 0 0 1 1 1", "M0 0 A 1e160 1 45 0 1 1e160 1"}) {
        const PathData path = SvgPath::parse(QString::fromUtf8(text));
        // The move always parses, so a second command proves that the arc became a line or a curve
        // and did not end the path. In the second text even the distance between the ends, 2e308,
        // exceeds the range of a double.
        EXPECT_GE(path.size(), 2u) << text;
        for (const auto& cmd : path.commands()) {
            if (const auto end = cmd->endPoint()) {
                EXPECT_TRUE(std::isfinite(end->x) && std::isfinite(end->y)) << text;
            }
        }
    }
}

} // namespace svg_path_test
