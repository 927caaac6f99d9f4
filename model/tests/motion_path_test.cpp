/*
 * Checks how motion path text becomes PathData, how it is written back, and how PathWalker places
 * points along it. Text enters through MotionPath::parse, which yields nothing for a refused text.
 * A parsed path then goes either to toPathString, for comparison with a normal form, or to
 * PathWalker::of, whose flattened points, total length and pointAt are checked. The last test
 * sends pseudo-random text through both routes.
 */
#include "model/animation/motion_path.h"

#include "model/geometry/path_command.h"

#include <gtest/gtest.h>

#include <limits>

namespace motion_path_test {

using namespace pellavo::model;

namespace {

// An empty result means the text was refused. Tests that dereference the result directly rely on
// their text being valid.
std::optional<PathData> parse(const char* text)
{
    return MotionPath::parse(QString::fromUtf8(text));
}

QString written(const char* text)
{
    auto path = parse(text);
    return path ? MotionPath::toPathString(*path) : QStringLiteral("<none>");
}

// Needs a path with at least one command whose last command reports an end point, because both are
// used unchecked.
Vec2 endOf(const PathData& path)
{
    return *path.commands().back()->endPoint();
}

} // namespace

// The written form uses only M, L, C and Z with absolute coordinates: H, V and T come out as L, Q
// and S as C. Further pairs after M count as lines, a path that starts without M gets "M 0 0" in
// front, and a final E leaves no trace.
TEST(MotionPath, ParsesAndWritesBackTheCommandsItKnows)
{
    // For the Q row, each cubic control point lies two thirds of the way from an end to (3, 3):
    // from (0, 0) that is (2, 2), from (6, 0) it is (4, 2). In the first S row, the control point
    // (1, 1) mirrored about the end (1, 0) gives (1, -1).
    struct Row {
        const char* text;
        const char* written;
    } rows[] = {
        {"M 0 0 L 0.25 0", "M 0 0 L 0.25 0"},
        {"L 1 1", "M 0 0 L 1 1"},
        {"M 0 0 1 1 2 2", "M 0 0 L 1 1 L 2 2"},
        {"m 1 1 2 2", "M 1 1 L 3 3"},
        {"M 0 0 E", "M 0 0"},
        {"M 0 0 L 1e-3 2E2", "M 0 0 L 0.001 200"},
        {"M0,0C0.1,-0.15,0.2,0.15,0.3,0", "M 0 0 C 0.1 -0.15 0.2 0.15 0.3 0"},
        {"M 1 2 H 3 V 4", "M 1 2 L 3 2 L 3 4"},
        {"M 1 2 h 3 v 4", "M 1 2 L 4 2 L 4 6"},
        {"M 0 0 L 1 0 Z L 2 2", "M 0 0 L 1 0 Z L 2 2"},
        {"M 0 0 Q 3 3 6 0", "M 0 0 C 2 2 4 2 6 0"},
        {"M 0 0 C 0 1 1 1 1 0 S 2 -1 2 0", "M 0 0 C 0 1 1 1 1 0 C 1 -1 2 -1 2 0"},
        {"M 0 0 S 1 1 2 0", "M 0 0 C 0 0 1 1 2 0"},
        {"M 0 0 T 1 1 2 0", "M 0 0 L 1 1 L 2 0"},
        {"\r\nM\t+1,-.5\n", "M 1 -0.5"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(written(row.text), row.written) << row.text;
    // Compares the parsed paths rather than their written texts, where rounding to six decimals
    // could hide a difference.
    EXPECT_EQ(*parse("M0,0C0.1,-0.15,0.2,0.15,0.3,0"), *MotionPath::parse(defaultMotionPath));
}

// A leading m counts from the origin, so the first path goes to (0.1, 0.1) and then to (0.2, 0.1).
// In the cubic, the offsets (1, 0), (1, 1) and (0, 1) are all added to (1, 1); chaining them would
// end at (3, 3) instead of (1, 2).
TEST(MotionPath, MakesRelativeCoordinatesRelativeToThePointBeforeTheCommand)
{
    auto path = parse("m 0.1 0.1 l 0.1 0");
    ASSERT_TRUE(path);
    EXPECT_DOUBLE_EQ(endOf(*path).x, 0.2);
    EXPECT_DOUBLE_EQ(endOf(*path).y, 0.1);
    // All points of a relative cubic share one origin.
    EXPECT_EQ(written("M 1 1 c 1 0 1 1 0 1"), "M 1 1 C 2 1 2 2 1 2");
}

// Refused here are texts without any command, numbers before the first command or after Z or E,
// arcs, malformed numbers, a coordinate without its partner and a value too large for a double. E
// alone is refused too, although it may end a path that has commands.
TEST(MotionPath, RefusesTextsThatAreNotPaths)
{
    const char* invalid[] = {
        "", " , \n", "M 0 0 Z 1 1", "M 0 0 A 1 1 0 0 1 2 2", "M 0 0 L 1.2.3 0", "M 0 0 L 1e- 0",
        "M 0 0 L 1", "0 0", "E", "M 0 0 L 1e999 0", "M 0 0 L +-1 0", "M 0 0 E 1 1",
    };
    for (const char* text : invalid)
        EXPECT_FALSE(parse(text).has_value()) << text;
}

TEST(MotionPath, BoundsTheTextAndTheNumberOfCommands)
{
    QString ok = QStringLiteral("M 0 0");
    for (int i = 0; i < 4096; ++i)
        ok += QStringLiteral(" L 1 1");
    // One move and 4096 lines make 4097 commands, the largest count accepted; the next command
    // makes the whole text fail rather than being cut off.
    EXPECT_EQ(MotionPath::parse(ok)->size(), 4097u);
    EXPECT_FALSE(MotionPath::parse(ok + QStringLiteral(" L 1 1")).has_value());
    // Implicit repeats count as commands as well.
    EXPECT_FALSE(MotionPath::parse(ok + QStringLiteral(" 1 1")).has_value());

    // "M 0 0" has five characters, so the padding brings the text exactly to the limit. Trailing
    // spaces add no commands, which leaves length as the only reason for the refusal below.
    QString longText = QStringLiteral("M 0 0") + QString(MotionPath::kMaxTextLength - 5, u' ');
    EXPECT_TRUE(MotionPath::parse(longText).has_value());
    EXPECT_FALSE(MotionPath::parse(longText + u' ').has_value());
}

// Trailing zeros and a bare decimal point are dropped, and a value that rounds to zero loses its
// minus sign. NaN and both infinities become "0", so the output stays readable as a number.
TEST(MotionPath, FormatsNumbersWithAtMostSixDecimals)
{
    struct Row {
        double value;
        const char* text;
    } rows[] = {
        {0.1234567, "0.123457"}, {2.0, "2"}, {-0.0000001, "0"}, {1.5, "1.5"}, {-3, "-3"},
        {0.25, "0.25"}, {-0.15, "-0.15"}, {1.0 / 3.0, "0.333333"},
        {std::numeric_limits<double>::quiet_NaN(), "0"}, {std::numeric_limits<double>::infinity(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"}, {123456789.5, "123456789.5"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(formatPathNumber(row.value), row.text) << row.value;
    // Far beyond six decimals, rounding must not overflow into infinity.
    const QString huge = formatPathNumber(1e308);
    // Written out in full, 1e308 has 309 digits, so this size also rules out exponent notation.
    EXPECT_GT(huge.size(), 300);
    EXPECT_FALSE(huge.contains(u"inf"));
}

TEST(PathWalker, PlacesPointsByArcLength)
{
    const PathWalker walker = PathWalker::of(*parse("M 0 0 L 1 0 L 1 1"));
    EXPECT_DOUBLE_EQ(walker.totalLength(), 2);
    // The path is 2 long, so 0.75 means a distance of 1.5: the whole first line and half of the
    // second, at (1, 0.5). Fractions outside 0 to 1 are held at the ends.
    const struct {
        double f, x, y;
    } rows[] = {{0.75, 1, 0.5}, {0.25, 0.5, 0}, {0.5, 1, 0}, {-1, 0, 0}, {2, 1, 1}, {1, 1, 1}, {0, 0, 0}};
    for (const auto& row : rows) {
        const Vec2 p = walker.pointAt(row.f);
        EXPECT_DOUBLE_EQ(p.x, row.x) << row.f;
        EXPECT_DOUBLE_EQ(p.y, row.y) << row.f;
    }
}

// A smooth curve mirrors the control point of a curve just before it; after a
// straight piece it has none to mirror and starts from where the line ended.
TEST(PathWalker, ASmoothCurveAfterAStraightPieceFollowsTheCurveItSpells)
{
    // In the first row S starts at (0.5, 0.5) after V, so that point is also its first control
    // point. In the last row a curve comes just before, and (0.5, 0) mirrored about (0.5, 0.5)
    // gives (0.5, 1).
    const struct {
        const char* smooth;
        const char* spelled;
    } rows[] = {
        {"M 0 0 C 0 0 0.5 0 0.5 0 V 0.5 S 1 1 1 0.5", "M 0 0 C 0 0 0.5 0 0.5 0 L 0.5 0.5 C 0.5 0.5 1 1 1 0.5"},
        {"M 0 0 C 0 0 0 0.5 0.5 0.5 H 0 S 1 1 1 0", "M 0 0 C 0 0 0 0.5 0.5 0.5 L 0 0.5 C 0 0.5 1 1 1 0"},
        {"M 0 0 C 0 0 0.5 0 0.5 0 L 0.5 0.5 S 1 1 1 0.5", "M 0 0 C 0 0 0.5 0 0.5 0 L 0.5 0.5 C 0.5 0.5 1 1 1 0.5"},
        // After a curve the mirror is used: the check above is not the same path twice.
        {"M 0 0 C 0 0 0.5 0 0.5 0.5 S 1 1 1 0.5", "M 0 0 C 0 0 0.5 0 0.5 0.5 C 0.5 1 1 1 1 0.5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.smooth);
        const auto smooth = parse(row.smooth);
        const auto spelled = parse(row.spelled);
        ASSERT_TRUE(smooth && spelled);
        const PathWalker walker = PathWalker::of(*smooth);
        const PathWalker expected = PathWalker::of(*spelled);
        EXPECT_NEAR(walker.totalLength(), expected.totalLength(), 1e-9);
        // These fractions sample the later part of the walk, toward the smooth curve at its end.
        for (const double f : {0.6, 0.7, 0.8, 0.9, 0.95}) {
            EXPECT_NEAR(walker.pointAt(f).x, expected.pointAt(f).x, 1e-9) << f;
            EXPECT_NEAR(walker.pointAt(f).y, expected.pointAt(f).y, 1e-9) << f;
        }
    }
}

// Each piece of a motion path starts where the one before it ended: the object
// never jumps back to the path's start between a line and the curve after it.
TEST(PathWalker, EachPieceStartsWhereTheOneBeforeEnded)
{
    const PathWalker curveAfterLine = PathWalker::of(*parse("M 0 0 L 0.4 0 C 0.4 0.3 0.8 0.3 0.8 0"));
    // One start point, one for the line and 24 for the cubic.
    ASSERT_EQ(curveAfterLine.points.size(), 26u);
    for (size_t i = 1; i < curveAfterLine.points.size(); ++i)
        EXPECT_GE(curveAfterLine.points[i].x, curveAfterLine.points[i - 1].x - 1e-12)
            << "the walk went back at point " << i << " (x " << curveAfterLine.points[i].x << ")";
    // A cubic is never longer than its control polygon, here 0.3 + 0.4 + 0.3, so with the line
    // before it the walk must stay under 1.4.
    EXPECT_LT(curveAfterLine.totalLength(), 0.4 + 0.3 + 0.4 + 0.3) << "the curve did not start at the line's end";

    // A curve after a curve starts at the first one's end, a curve after a close at the subpath's start.
    for (const char* text : {"M 0 0 C 0 0.2 0.2 0.2 0.2 0 C 0.2 0.2 0.4 0.2 0.4 0",
                             "M 0.5 0 L 0.9 0 Z C 0.5 0.2 0.7 0.2 0.7 0"}) {
        const PathWalker walker = PathWalker::of(*parse(text));
        // Starts at 3 because in the second text Z rightly goes back from x 0.9 to 0.5 at point 2.
        for (size_t i = 3; i < walker.points.size(); ++i)
            EXPECT_GE(walker.points[i].x, walker.points[i - 1].x - 1e-12)
                << text << ": the walk went back at point " << i << " (x " << walker.points[i].x << ")";
    }
}

TEST(PathWalker, SinglePointsAndLaterMoves)
{
    // A path of one point has no length to divide by, yet every fraction must still give that
    // point; an empty path gives x 0.
    const PathWalker single = PathWalker::of(*parse("M 0.3 0.4"));
    ASSERT_EQ(single.points.size(), 1u);
    EXPECT_DOUBLE_EQ(single.pointAt(0.7).x, 0.3);
    EXPECT_DOUBLE_EQ(PathWalker::of(PathData()).pointAt(0.5).x, 0);

    // A later move draws nothing: the walk goes straight from (1, 0) to (5, 6).
    const PathWalker jump = PathWalker::of(*parse("M 0 0 L 1 0 M 5 5 L 5 6"));
    ASSERT_EQ(jump.points.size(), 3u);
    EXPECT_DOUBLE_EQ(jump.points[2].x, 5);
    EXPECT_DOUBLE_EQ(jump.points[2].y, 6);
    EXPECT_DOUBLE_EQ(jump.totalLength(), 1 + std::hypot(4, 6));

    // A close returns to the subpath start.
    const PathWalker closed = PathWalker::of(*parse("M 0 0 L 1 0 L 1 1 Z"));
    // The two lines add 2 and the close adds the diagonal from (1, 1) back to (0, 0).
    EXPECT_DOUBLE_EQ(closed.totalLength(), 2 + std::sqrt(2.0));
}

TEST(PathWalker, FlattensCubicsIntoTwentyFourPoints)
{
    const PathWalker walker = PathWalker::of(*MotionPath::parse(defaultMotionPath));
    ASSERT_EQ(walker.points.size(), 25u);
    EXPECT_DOUBLE_EQ(walker.points.back().x, 0.3);
    EXPECT_NEAR(walker.points.back().y, 0, 1e-12);
    // The ends lie 0.3 apart, so a walk that follows the bends must be longer than that.
    EXPECT_GT(walker.totalLength(), 0.3);
    const Vec2 end = walker.pointAt(1);
    EXPECT_DOUBLE_EQ(end.x, 0.3);
}

TEST(MotionPath, SurvivesArbitraryInput)
{
    const QString alphabet = QStringLiteral("MLHVCSQTZEAmlhvcsqtzea0123456789.-+eE ,\t\n");
    // A fixed seed makes each run try the same texts. It must not be zero, since the shifts and
    // xors below would then yield zero forever.
    uint64_t state = 0x9e3779b97f4a7c15ull;
    auto next = [&state](uint32_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state % bound);
    };
    int parsed = 0;
    for (int i = 0; i < 3000; ++i) {
        QString text;
        const uint32_t length = next(60);
        for (uint32_t j = 0; j < length; ++j)
            text += alphabet[qsizetype(next(uint32_t(alphabet.size())))];
        std::optional<PathData> path;
        ASSERT_NO_THROW(path = MotionPath::parse(text)) << text.toStdString();
        if (path) {
            ++parsed;
            ASSERT_TRUE(path->commands().front()->is<MoveTo>());
            // What is written back parses to the same commands (six decimals aside).
            const QString written = MotionPath::toPathString(*path);
            auto again = MotionPath::parse(written);
            ASSERT_TRUE(again.has_value()) << written.toStdString();
            // Compares texts because the first writing may round coordinates; once rounded, they
            // must survive another round trip unchanged.
            EXPECT_EQ(MotionPath::toPathString(*again), written);
            (void)PathWalker::of(*path).pointAt(0.5);
        }
    }
    // Without this, a parser that refused every text would pass, as the checks above run only on
    // parsed ones.
    EXPECT_GT(parsed, 0);
}

} // namespace motion_path_test
