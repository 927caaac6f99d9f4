/*
 * Checks path commands, the PathData lists made of them, and the producers of such lists:
 * PathBuilder, appendArc and PathData::sector. Short factories write the expected commands by
 * hand, so a producer is compared with plain data. Two kinds of sharing matter throughout:
 * ClosePath is a single object, and copies of a PathData use one command list, which is why some
 * checks compare addresses. The second namespace covers mapped paths, which hold a source and a
 * transform and must answer just as the transformed path would, also when several threads ask for
 * the commands at once.
 */
#include "model/base/hash.h"
#include "model/geometry/path_builder.h"
#include "model/geometry/path_command.h"
#include "model/geometry/path_data.h"
#include "model/base/worker_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

namespace path_data_test {

using namespace pellavo::model;

namespace {

// NaN is unequal to itself, so results that hold it are checked with std::isnan or as text.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// These factories sit in an unnamed namespace, yet path_data_mapped_test can import them as
// path_data_test::M and so on, because both namespaces are in the same file.
PathCommandRef M(double x, double y) { return MoveTo::make({x, y}); }
PathCommandRef L(double x, double y) { return LineTo::make({x, y}); }
PathCommandRef C(double x1, double y1, double x2, double y2, double x, double y)
{
    return CubicTo::make({x1, y1}, {x2, y2}, {x, y});
}
// Returns the shared instance, so a hand-written list holds the same close object as a produced
// one.
PathCommandRef Z() { return ClosePath::instance(); }

std::vector<PathCommandKind> kindsOf(const PathData& path)
{
    std::vector<PathCommandKind> kinds;
    for (const auto& c : path.commands())
        kinds.push_back(c->kind());
    return kinds;
}

using K = PathCommandKind;

// The tolerance is absolute, so it suits the small coordinates used here; the quarter-arc test
// passes a tighter one.
void expectNear(Vec2 actual, Vec2 expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual.toString().toStdString();
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual.toString().toStdString();
}

// Every on-curve point of the cubic lies at distance r from c (within the usual
// 3e-4 relative error of the four-segment circle).
void expectOnCircle(const PathData& path, Vec2 c, double r)
{
    // Tracks where the next cubic starts. Lines and moves just update it and are not held against
    // the circle.
    Vec2 current{};
    for (const auto& cmd : path.commands()) {
        if (cmd->is<CubicTo>()) {
            const auto& cubic = cmd->as<CubicTo>();
            // 0.125 is exact in binary, so t reaches exactly 1 and both ends of the curve are
            // among the nine samples.
            for (double t = 0; t <= 1; t += 0.125)
                EXPECT_NEAR(cubicPoint(current, cubic.control1, cubic.control2, cubic.end, t).distanceTo(c),
                            r, r * 3e-4);
        }
        // A close has no end point and leaves the current point where it was.
        if (auto end = cmd->endPoint())
            current = *end;
    }
}

} // namespace

// ---- commands ----

TEST(PathCommand, EqualityByKindAndPoints)
{
    EXPECT_EQ(*M(1, 2), *M(1, 2));
    EXPECT_FALSE(*M(1, 2) == *L(1, 2));
    EXPECT_FALSE(*M(1, 2) == *M(1, 3));
    // Negative zero equals zero, so two such commands are equal, and the hash test below needs
    // them to hash alike.
    EXPECT_EQ(*M(0, 0), *M(-0.0, 0));
    EXPECT_EQ(*C(1, 2, 3, 4, 5, 6), *C(1, 2, 3, 4, 5, 6));
    EXPECT_FALSE(*C(1, 2, 3, 4, 5, 6) == *C(1, 2, 3, 4, 5, 7));
    EXPECT_FALSE(*C(1, 2, 3, 4, 5, 6) == *C(0, 2, 3, 4, 5, 6));
    // Swapped control points make another curve, even though the same numbers occur.
    EXPECT_FALSE(*C(1, 2, 3, 4, 5, 6) == *C(3, 4, 1, 2, 5, 6));
    EXPECT_EQ(*Z(), *Z());
    EXPECT_FALSE(*Z() == *M(0, 0));
}

TEST(PathCommand, CommandHoldingNaNIsUnequalToItself)
{
    // The same object stands on both sides, so equality may not take a shortcut by comparing
    // addresses.
    const auto nan = M(kNaN, 0);
    EXPECT_FALSE(*nan == *nan);
    const auto cubic = C(0, 0, 0, 0, 0, kNaN);
    EXPECT_FALSE(*cubic == *cubic);
}

TEST(PathCommand, MoveAndLineHashAsTheirPointAlone)
{
    // A move and a line to one point share a hash though they are unequal. Hash containers allow
    // that, since equality still tells them apart.
    EXPECT_EQ(M(3, 4)->hash(), (Vec2{3, 4}.hash()));
    EXPECT_EQ(L(3, 4)->hash(), (Vec2{3, 4}.hash()));
    EXPECT_EQ(M(0, 0)->hash(), M(-0.0, 0)->hash());
    EXPECT_EQ(C(1, 2, 3, 4, 5, 6)->hash(), C(1, 2, 3, 4, 5, 6)->hash());
    // The same numbers in another order must count, so the hash cannot simply add up its points.
    EXPECT_NE(C(1, 2, 3, 4, 5, 6)->hash(), C(3, 4, 1, 2, 5, 6)->hash());
}

TEST(PathCommand, EndPoints)
{
    EXPECT_EQ(M(1, 2)->endPoint(), (Vec2{1, 2}));
    EXPECT_EQ(L(3, 4)->endPoint(), (Vec2{3, 4}));
    EXPECT_EQ(C(1, 2, 3, 4, 5, 6)->endPoint(), (Vec2{5, 6}));
    EXPECT_FALSE(Z()->endPoint());
}

TEST(PathCommand, TransformMapsEveryPointAndKeepsTheSharedClose)
{
    // The right-hand factor applies first: (1, 1) is scaled to (2, 3), then moved to (12, 23). The
    // other order would give (22, 63).
    const Affine m = Affine::translation(10, 20).multiply(Affine::scale(2, 3));
    EXPECT_EQ(*M(1, 1)->transform(m), *M(12, 23));
    EXPECT_EQ(*L(1, 1)->transform(m), *L(12, 23));
    EXPECT_EQ(*C(1, 1, 2, 2, 3, 3)->transform(m), *C(12, 23, 14, 26, 16, 29));
    // A close has no point to map, so the same object comes back and nothing is allocated.
    EXPECT_EQ(Z()->transform(m).get(), Z().get());
}

TEST(PathCommand, CheckedDowncast)
{
    const auto m = M(1, 2);
    EXPECT_TRUE(m->is<MoveTo>());
    EXPECT_FALSE(m->is<LineTo>());
    EXPECT_EQ(m->as<MoveTo>().point, (Vec2{1, 2}));
    // Asking for the wrong type throws instead of reading the object as something it is not; call
    // is() first where the kind is open.
    EXPECT_THROW((void)m->as<CubicTo>(), std::logic_error);
}

TEST(PathCommand, TextForms)
{
    // Whole numbers keep one decimal, and very small or large ones use an exponent without leading
    // zeros: 1e-7, 2.5e+21.
    EXPECT_EQ(M(10, 0.5)->toString(), QStringLiteral("M 10.0 0.5"));
    EXPECT_EQ(L(-1, 1e-7)->toString(), QStringLiteral("L -1.0 1e-7"));
    EXPECT_EQ(C(1, 2, 3, 4, 2.5e21, 6)->toString(), QStringLiteral("C 1.0 2.0 3.0 4.0 2.5e+21 6.0"));
    EXPECT_EQ(Z()->toString(), QStringLiteral("Z"));
}

// ---- PathData basics ----

TEST(PathData, ConstructorsBuildTheExpectedCommands)
{
    // The arguments are x, y, width and height, so the far corner is (1 + 10, 2 + 20). The
    // brackets around PathData{...} are needed because the preprocessor would split the macro's
    // arguments at the commas inside braces.
    EXPECT_EQ(PathData::rect(1, 2, 10, 20), (PathData{M(1, 2), L(11, 2), L(11, 22), L(1, 22), Z()}));
    EXPECT_EQ(PathData::fromBox({1, 2, 10, 20}), PathData::rect(1, 2, 10, 20));
    EXPECT_EQ(PathData::line(1, 2, 3, 4), (PathData{M(1, 2), L(3, 4)}));
    EXPECT_EQ(PathData::polygon({Vec2{0, 0}, Vec2{5, 0}, Vec2{5, 5}}), (PathData{M(0, 0), L(5, 0), L(5, 5), Z()}));
    // A single point gives a move and a close without a line between them.
    EXPECT_EQ(PathData::polygon({Vec2{7, 8}}), (PathData{M(7, 8), Z()}));
    // An empty list is no crash: it gives the empty path.
    EXPECT_TRUE(PathData::polygon(std::vector<Vec2>{}).empty());
}

TEST(PathData, ProducersAppendTheOneSharedClose)
{
    const PathData r = PathData::rect(0, 0, 1, 1);
    // get() compares addresses, which is stricter than equality: another ClosePath object would be
    // equal and still fail.
    EXPECT_EQ(r.commands().back().get(), ClosePath::instance().get());
    const PathData b = PathBuilder().moveTo(0, 0).close().build();
    EXPECT_EQ(b.commands().back().get(), ClosePath::instance().get());
    EXPECT_EQ(r.rounded().commands().back().get(), ClosePath::instance().get());
}

TEST(PathData, EqualityIsByCommandsNotByConstruction)
{
    const PathData a = PathData::rect(0, 0, 10, 10);
    const PathData b{M(0, 0), L(10, 0), L(10, 10), L(0, 10), Z()};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // A second close draws nothing more but is a command, so the paths differ.
    const PathData extraClose{M(0, 0), L(10, 0), L(10, 10), L(0, 10), Z(), Z()};
    EXPECT_NE(a, extraClose);
    EXPECT_NE(a, (PathData{M(0, 0), L(10, 0), L(10, 10), L(0, 11), Z()}));
    EXPECT_EQ(PathData(), PathData{});
    // A path that holds just a close is not the empty path.
    EXPECT_NE(PathData(), PathData{Z()});
}

TEST(PathData, CopiesShareTheCommandList)
{
    const PathData a = PathData::rect(0, 0, 10, 10);
    const PathData copy = a;
    // commands() returns a reference, so equal addresses mean that both read one list.
    EXPECT_EQ(&copy.commands(), &a.commands());
    // Distinct lists with a NaN point compare by content, so they are unequal.
    const PathData nan1{M(kNaN, 0)};
    const PathData nan2{M(kNaN, 0)};
    EXPECT_NE(nan1, nan2);
}

TEST(PathData, TextFormJoinsCommandsWithSpaces)
{
    EXPECT_EQ((PathData{M(0, 0), L(10, 0), C(1, 2, 3, 4, 5, 6), Z()}).toString(),
              QStringLiteral("M 0.0 0.0 L 10.0 0.0 C 1.0 2.0 3.0 4.0 5.0 6.0 Z"));
    EXPECT_EQ(PathData().toString(), QString());
}

// ---- closedness ----

TEST(PathData, IsClosed)
{
    struct Row { PathData path; bool closed; const char* what; };
    // A move opens a subpath and a close ends it; another move or the end of the path while one is
    // open makes the path open. Commands without a move before them open nothing, so "no move" and
    // the line after a close count as closed, and so does the empty path.
    const Row rows[] = {
        {PathData(), true, "empty"},
        {PathData{M(0, 0)}, false, "lone move"},
        {PathData{M(0, 0), L(1, 1), Z(), M(2, 2), L(3, 3), Z()}, true, "two closed subpaths"},
        {PathData{M(0, 0), L(1, 1), M(2, 2), L(3, 3), Z()}, false, "first subpath open"},
        {PathData{M(0, 0), L(1, 1)}, false, "open line"},
        {PathData{L(0, 0), L(1, 1)}, true, "no move"},
        {PathData{M(0, 0), Z(), L(1, 1)}, true, "line after close without move"},
        {PathData{M(0, 0), Z(), Z()}, true, "double close"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.path.isClosed(), r.closed) << r.what;
}

// ---- bounds and extrema ----

TEST(PathData, BoundsOfPointsAndEmptyPath)
{
    // No point means no box, which is different from a box of size zero: a lone move gives that.
    EXPECT_FALSE(PathData().bounds());
    EXPECT_FALSE((PathData{Z()}).bounds());
    EXPECT_EQ((PathData{M(3, 4)}).bounds(), (Box{3, 4, 0, 0}));
    EXPECT_EQ(PathData::rect(1, 2, 10, 20).bounds(), (Box{1, 2, 10, 20}));
}

TEST(PathData, BoundsFollowTheCurveNotItsControlPoints)
{
    // At t = 0.5 the curve reaches y = 3/4 * 100 = 75, while its control points lie at 100.
    const PathData p{M(0, 0), C(0, 100, 100, 100, 100, 0)};
    EXPECT_EQ(p.bounds(), (Box{0, 0, 100, 75}));
    // An S-curve bulges beyond its ends on both sides in x.
    const PathData s{M(0, 0), C(100, 0, -100, 100, 0, 100)};
    const auto b = s.bounds();
    ASSERT_TRUE(b);
    // Here x is 300t(1 - t)(1 - 2t), which swings between about -28.9 and 28.9. The control points
    // would put the edges at -100 and 100.
    EXPECT_GT(b->width, 0);
    EXPECT_LT(b->x, 0);
    EXPECT_LT(b->x + b->width, 100);
}

TEST(PathData, CubicAfterCloseStartsAtTheLastEndPoint)
{
    // The close does not move the current point back to (0, 0): the cubic starts at
    // (100, 0), and its leftmost extreme depends on that.
    const auto cubic = C(-100, 0, -100, 0, 50, 0);
    const auto afterClose = (PathData{M(0, 0), L(100, 0), Z(), cubic}).bounds();
    const auto continuing = (PathData{M(0, 0), L(100, 0), cubic}).bounds();
    // The explicit move makes this cubic start at (0, 0), the start the closed path must not show.
    const auto restarted = (PathData{M(0, 0), L(100, 0), M(0, 0), cubic}).bounds();
    ASSERT_TRUE(afterClose && continuing && restarted);
    EXPECT_EQ(*afterClose, *continuing);
    EXPECT_NE(afterClose->x, restarted->x);

    // A cubic with no preceding point starts at the origin, which is not collected:
    // only its end (20, 0) and its y extreme (10, 30) are.
    const PathData q{C(0, 40, 20, 40, 20, 0)};
    // Were the origin collected, the box would begin at x = 0 and be 20 wide.
    EXPECT_EQ(q.bounds(), (Box{10, 0, 10, 30}));
}

TEST(PathData, CurveExtremaOrderAndDegenerateDerivatives)
{
    // x is linear (A and B zero for x): no x extremum; y has one at t = 0.5.
    auto pts = PathData::curveExtrema({0, 0}, {1, 100}, {2, 100}, {3, 0});
    // One extreme in all: y runs 0, 100, 100, 0 and peaks at 3/4 * 100 = 75, where x is halfway,
    // 1.5.
    ASSERT_EQ(pts.size(), 1u);
    expectNear(pts[0], {1.5, 75});

    // A quadratic-like x (|A| below 1e-12, B not): one root from -C/B. The x
    // coordinates 0, 10, 10, 0 give A = 0, B = -60, C = 30, so t = 0.5.
    pts = PathData::curveExtrema({0, 0}, {10, 1}, {10, 2}, {0, 3});
    ASSERT_EQ(pts.size(), 1u);
    expectNear(pts[0], {7.5, 1.5});

    // Roots exactly at 0 and 1 contribute nothing: x 0, 0, 1, 1 has its derivative
    // zero at the ends only.
    pts = PathData::curveExtrema({0, 0}, {0, 1}, {1, 2}, {1, 3});
    EXPECT_TRUE(pts.empty());

    // x roots come first, then y roots.
    pts = PathData::curveExtrema({0, 0}, {100, 0}, {100, 100}, {0, 100});
    // The y values 0, 0, 100, 100 turn at the ends alone, so just the x extreme is left: 3/4 * 100
    // = 75 at half height.
    ASSERT_EQ(pts.size(), 1u);
    expectNear(pts[0], {75, 50});
    pts = PathData::curveExtrema({0, 0}, {100, -50}, {100, 150}, {0, 100});
    // Now y has two roots as well, near t = 0.11 and 0.89, where x is 30. The x extreme lies at
    // 75, so the check against 50 tells which came first.
    ASSERT_GE(pts.size(), 2u);
    EXPECT_GT(pts[0].x, 50); // the x extreme, on the right
}

TEST(PathData, NonFiniteCoordinatesPropagateIntoBounds)
{
    // A NaN is passed on, not skipped, and it spoils its own axis alone: y still spans 0 to 5.
    const auto b = (PathData{M(0, 0), L(kNaN, 5)}).bounds();
    ASSERT_TRUE(b);
    EXPECT_TRUE(std::isnan(b->x));
    EXPECT_EQ(b->height, 5);
    const auto inf = (PathData{M(0, 0), L(kInf, 5)}).bounds();
    ASSERT_TRUE(inf);
    EXPECT_EQ(inf->width, kInf);
}

// ---- transform and rounding ----

TEST(PathData, TransformMapsEveryCommandInOrder)
{
    // A cubic's control points are moved with its end, so the curve keeps its shape.
    const PathData p{M(1, 1), L(2, 1), C(1, 2, 3, 4, 5, 6), Z()};
    const PathData t = p.transform(Affine::translation(10, 0));
    EXPECT_EQ(t, (PathData{M(11, 1), L(12, 1), C(11, 2, 13, 4, 15, 6), Z()}));
    // The source is untouched.
    EXPECT_EQ(p, (PathData{M(1, 1), L(2, 1), C(1, 2, 3, 4, 5, 6), Z()}));
}

TEST(PathData, RoundedRoundsHalvesAwayFromZero)
{
    // Halves go outwards on both sides of zero: 0.5 to 1, -0.5 to -1, -2.5 to -3. A value just
    // under a half goes to 0, and 1e300 must survive, which a detour through an integer type would
    // not allow.
    const PathData p{M(0.5, -0.5), L(1.49, -2.5), C(2.5, 3.5, -3.5, 0.4999999999999999, 1e300, kNaN), Z()};
    const PathData r = p.rounded();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(*r.commands()[0], *M(1, -1));
    EXPECT_EQ(*r.commands()[1], *L(1, -3));
    const auto& c = r.commands()[2]->as<CubicTo>();
    EXPECT_EQ(c.control1, (Vec2{3, 4}));
    EXPECT_EQ(c.control2, (Vec2{-4, 0}));
    EXPECT_EQ(c.end.x, 1e300);
    // A NaN stays a NaN and does not turn into some number.
    EXPECT_TRUE(std::isnan(c.end.y));
    EXPECT_TRUE(r.commands()[3]->is<ClosePath>());
}

// ---- builder ----

TEST(PathBuilder, BuildSnapshotsTheCommands)
{
    PathBuilder b;
    b.moveTo(0, 0).lineTo(1, 0);
    // build() leaves the builder usable, and what it returned does not change when more commands
    // are added.
    const PathData first = b.build();
    b.cubicTo(1, 1, 2, 2, 3, 3).close();
    const PathData second = b.build();
    EXPECT_EQ(first, (PathData{M(0, 0), L(1, 0)}));
    EXPECT_EQ(second, (PathData{M(0, 0), L(1, 0), C(1, 1, 2, 2, 3, 3), Z()}));
    EXPECT_TRUE(PathBuilder().build().empty());
}

TEST(PathBuilder, AddPolygon)
{
    PathBuilder b;
    // An empty polygon adds nothing, not even a close, so the list after the next call holds that
    // polygon alone.
    b.addPolygon(std::vector<Vec2>{});
    EXPECT_TRUE(b.build().empty());
    b.addPolygon({Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}});
    EXPECT_EQ(b.build(), (PathData{M(0, 0), L(1, 0), L(1, 1), Z()}));
}

TEST(PathBuilder, RoundedRectRunsClockwiseFromTheTopLeft)
{
    PathBuilder b;
    b.addRoundedRect({0, 0, 100, 50}, 10);
    const PathData p = b.build();
    EXPECT_EQ(kindsOf(p), (std::vector<K>{K::moveTo, K::lineTo, K::cubicTo, K::lineTo, K::cubicTo,
                                          K::lineTo, K::cubicTo, K::lineTo, K::cubicTo, K::closePath}));
    // Distance from a corner arc's end to its control point for radius 10. The comparisons below
    // are exact, so a constant with more digits in the builder would fail them.
    const double k = 0.5522847498 * 10;
    EXPECT_EQ(*p.commands()[0], *M(10, 0));
    EXPECT_EQ(*p.commands()[1], *L(90, 0));
    // The top right corner: it leaves (90, 0) along the top edge and arrives at (100, 10) along
    // the right edge, so one coordinate of each control stays on its edge.
    EXPECT_EQ(*p.commands()[2], *C(90 + k, 0, 100, 10 - k, 100, 10));
    EXPECT_EQ(*p.commands()[3], *L(100, 40));
    EXPECT_EQ(*p.commands()[8], *C(0, 10 - k, 10 - k, 0, 10, 0));
    EXPECT_EQ(p.bounds(), (Box{0, 0, 100, 50}));
    EXPECT_TRUE(p.isClosed());
}

TEST(PathBuilder, RoundedRectClampsTheRadius)
{
    // Larger than half the shorter side: clamped to 25, so the top edge line is
    // degenerate only on the short sides.
    PathBuilder big;
    big.addRoundedRect({0, 0, 100, 50}, 1000);
    const PathData p = big.build();
    // The limit is half the shorter side, 50 / 2 = 25; with more, opposite corners would overlap.
    EXPECT_EQ(*p.commands()[0], *M(25, 0));
    EXPECT_EQ(*p.commands()[3], *L(100, 25)); // right edge shrinks to a point

    // A radius of zero or less gives the plain rectangle, without corner curves of no size.
    for (const double r : {0.0, -5.0}) {
        PathBuilder b;
        b.addRoundedRect({1, 2, 10, 20}, r);
        EXPECT_EQ(b.build(), (PathData{M(1, 2), L(11, 2), L(11, 22), L(1, 22), Z()})) << r;
    }
}

// ---- arcs and sectors ----

TEST(AppendArc, SegmentCountAndEndpoints)
{
    // One cubic covers at most 90 degrees, so the count is |sweep| / 90 rounded up: 90.0001 needs
    // 2 and 450 needs 5. A sweep of 0 still gives one.
    struct Row { double sweep; size_t cubics; };
    const Row rows[] = {{90, 1}, {90.0001, 2}, {-180, 2}, {360, 4}, {0, 1}, {10, 1}, {-360, 4}, {450, 5}};
    for (const auto& r : rows) {
        PathCommands cmds;
        // The flag asks for a move to the arc's start, which accounts for the extra command
        // counted below.
        appendArc(cmds, {5, 5}, true, 10, 30, r.sweep);
        ASSERT_EQ(cmds.size(), r.cubics + 1) << r.sweep;
        EXPECT_TRUE(cmds[0]->is<MoveTo>());
        const double s = 30 * std::numbers::pi / 180;
        expectNear(*cmds[0]->endPoint(), {5 + 10 * std::cos(s), 5 + 10 * std::sin(s)});
        const double e = (30 + r.sweep) * std::numbers::pi / 180;
        expectNear(*cmds.back()->endPoint(), {5 + 10 * std::cos(e), 5 + 10 * std::sin(e)});
    }
}

TEST(AppendArc, QuarterArcControlPoints)
{
    PathCommands cmds;
    appendArc(cmds, {0, 0}, false, 1, 0, 90);
    ASSERT_EQ(cmds.size(), 1u);
    const auto& c = cmds[0]->as<CubicTo>();
    // The general control length is 4/3 * tan(angle / 4) times the radius; for 90 degrees that is
    // tan(pi / 8).
    const double h = std::tan(std::numbers::pi / 8) * 4 / 3; // 0.5522847...
    expectNear(c.control1, {1, h}, 1e-15);
    expectNear(c.control2, {h, 1}, 1e-15);
    expectNear(c.end, {0, 1}, 1e-15);
}

TEST(AppendArc, AppendsToWhatIsThere)
{
    PathCommands cmds{M(0, 0)};
    // Without the flag no move is added, so 180 degrees append two cubics to the one command
    // present.
    appendArc(cmds, {0, 0}, false, 1, 0, 180);
    EXPECT_EQ(cmds.size(), 3u);
    EXPECT_EQ(*cmds[0], *M(0, 0));
}

TEST(AppendArc, NonFiniteAndHugeSweepsStayBounded)
{
    PathCommands nan;
    // A NaN gives no usable segment count, so one cubic is drawn, and its NaN end shows the bad
    // input to the caller.
    appendArc(nan, {0, 0}, true, 1, 0, kNaN);
    ASSERT_EQ(nan.size(), 2u);
    EXPECT_TRUE(std::isnan(nan[1]->as<CubicTo>().end.x));

    PathCommands inf;
    appendArc(inf, {0, 0}, false, 1, 0, -kInf);
    EXPECT_EQ(inf.size(), 1u);

    PathCommands huge;
    appendArc(huge, {0, 0}, false, 1, 0, 1e300);
    // The cap keeps an absurd sweep from filling memory; the count is exactly the limit.
    EXPECT_EQ(huge.size(), size_t(kMaxArcSegments));

    PathCommands badStart;
    appendArc(badStart, {0, 0}, true, 1, kInf, 90);
    ASSERT_EQ(badStart.size(), 2u);
    // The cosine of infinity is NaN, and it reaches the move as well. The segment count depends on
    // the sweep alone and stays at one.
    EXPECT_TRUE(std::isnan(badStart[0]->as<MoveTo>().point.x));
}

TEST(PathSector, PieWedgeIsMoveCubicLineToCentreClose)
{
    // The numbers are inner and outer radius, start angle and sweep. With inner radius 0 the two
    // sides meet in the centre, so a line there replaces the inner arc.
    const PathData p = PathData::sector({50, 50}, 0, 40, 0, 90);
    EXPECT_EQ(kindsOf(p), (std::vector<K>{K::moveTo, K::cubicTo, K::lineTo, K::closePath}));
    EXPECT_EQ(*p.commands()[0], *M(90, 50));
    EXPECT_EQ(*p.commands()[2], *L(50, 50));
    // This samples just the cubic; the line to the centre would not lie on the circle.
    expectOnCircle(p, {50, 50}, 40);
}

TEST(PathSector, RingSegmentReturnsAlongTheInnerArc)
{
    const PathData p = PathData::sector({0, 0}, 10, 20, 0, 180);
    EXPECT_EQ(kindsOf(p), (std::vector<K>{K::moveTo, K::cubicTo, K::cubicTo, K::lineTo, K::cubicTo,
                                          K::cubicTo, K::closePath}));
    // The outer arc ends at (-20, 0), the line crosses to the inner radius at the same angle, and
    // the inner arc runs back to (10, 0).
    expectNear(p.commands()[3]->as<LineTo>().point, {-10, 0});
    expectNear(*p.commands()[5]->endPoint(), {10, 0});
    EXPECT_TRUE(p.isClosed());
}

TEST(PathSector, NearlyFullSweepGivesClosedCircles)
{
    // From 359.999 degrees on, the sweep counts as a full circle, so the line to the centre is
    // left out and no thin seam shows.
    const PathData pie = PathData::sector({0, 0}, 0, 10, 45, 359.999);
    EXPECT_EQ(kindsOf(pie), (std::vector<K>{K::moveTo, K::cubicTo, K::cubicTo, K::cubicTo, K::cubicTo,
                                            K::closePath}));
    EXPECT_TRUE(pie.isClosed());
    expectOnCircle(pie, {0, 0}, 10);

    const PathData ring = PathData::sector({0, 0}, 5, 10, 0, 720);
    // Two circles of a move, four cubics and a close: 2 * 6 = 12. A sweep of 720 is drawn as a
    // single turn.
    EXPECT_EQ(ring.size(), 12u);
    EXPECT_TRUE(ring.isClosed());
    EXPECT_TRUE(ring.commands()[6]->is<MoveTo>());
    // The second circle starts at index 6, right after the first one's close, at the inner radius.
    expectNear(ring.commands()[6]->as<MoveTo>().point, {5, 0});
    // The inner circle runs the other way: its first segment heads towards -y.
    EXPECT_LT(ring.commands()[7]->as<CubicTo>().end.y, 0);
    // Opposite directions let the ring keep its hole under the non-zero fill rule as well, where
    // the two windings cancel out.
    EXPECT_GT(ring.commands()[1]->as<CubicTo>().end.y, 0);

    // Just below the threshold it is still a wedge.
    const PathData wedge = PathData::sector({0, 0}, 0, 10, 0, 359.998);
    EXPECT_TRUE(wedge.commands()[wedge.size() - 2]->is<LineTo>());
}

// ---- sharing across threads ----

TEST(PathData, ReadFromSeveralThreadsAtOnce)
{
    const PathData shared = PathData::sector({0, 0}, 5, 10, 0, 270);
    const QString expected = shared.toString();
    pellavo::model::WorkerPool threads(QStringLiteral("pellavo.test"));
    // Each task writes to its own element, so no lock is needed; the totals are read after join().
    std::vector<int> ok(4, 0);
    for (int i = 0; i < 4; ++i) {
        // i is captured by value because the loop goes on changing it while the tasks run.
        threads.start([&, i] {
            for (int n = 0; n < 200; ++n) {
                const PathData copy = shared;
                const PathData moved = copy.transform(Affine::identity);
                // Failures are counted here and checked on the test's own thread later, so one bad
                // round shows as a total below 200.
                ok[i] += (moved == shared && copy.toString() == expected) ? 1 : 0;
            }
        });
    }
    threads.join();
    for (const int count : ok)
        EXPECT_EQ(count, 200);
}

} // namespace path_data_test

namespace path_data_mapped_test {

using namespace pellavo::model;
using path_data_test::C;
using path_data_test::L;
using path_data_test::M;
using path_data_test::Z;

// Equal numbers, NaN equal to NaN: what the mapped path reads off its source must be
// what building it and asking would give.
bool sameBox(const std::optional<Box>& a, const std::optional<Box>& b)
{
    // Two missing boxes are equal; one missing and one present are not.
    if (!a || !b)
        return !a && !b;
    // Infinities compare equal through ==, so NaN is the one value that needs its own test.
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return same(a->x, b->x) && same(a->y, b->y) && same(a->width, b->width) && same(a->height, b->height);
}

TEST(PathDataMapped, ReadsAndBuildsAsTheTransformedSourceWould)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        PathData source;
    };
    const std::vector<Case> cases{
        {"empty", PathData()},
        {"closed lines", PathData{M(0, 0), L(100, 0), L(100, 50), L(0, 50), Z()}},
        {"a curve bulging past its ends", PathData{M(0, 0), C(0, 100, 100, 100, 100, 0), Z()}},
        {"an open subpath after a closed one", PathData{M(0, 0), L(10, 10), Z(), M(5, 5), L(20, 0)}},
        {"a point that is not a number", PathData{M(0, 0), L(nan, 3), L(4, 4), Z()}},
    };
    // The three cover different ways to get bounds: unchanged, scaled along the axes, and turned
    // and mirrored. In the turned case the box of the mapped curve is not the mapped box of the
    // source.
    const std::vector<Affine> transforms{
        Affine::identity,
        Affine::translation(12.5, -3).multiply(Affine::scale(0.36, 1.7)),
        Affine::translation(100, 40).multiply(Affine::rotation(0.7)).multiply(Affine::scale(-1, 2)),
    };
    for (const Case& c : cases)
        for (const Affine& m : transforms) {
            SCOPED_TRACE(c.name);
            const PathData expected = c.source.transform(m);
            const PathData mapped = PathData::mapped(c.source, m);
            // The path must still know its source, the identity included, or the checks below
            // would not reach the answers given without building.
            ASSERT_NE(mapped.mappedFrom(), nullptr);
            EXPECT_EQ(mapped.size(), expected.size());
            EXPECT_EQ(mapped.empty(), expected.empty());
            EXPECT_EQ(mapped.isClosed(), expected.isClosed());
            EXPECT_TRUE(sameBox(mapped.bounds(), expected.bounds()));
            // Compared as text because a path with a NaN point is unequal even to a path with the
            // same commands.
            EXPECT_EQ(mapped.toString(), expected.toString());
            // Once built, the same answers from the built commands.
            EXPECT_TRUE(sameBox(mapped.bounds(), expected.bounds()));
            EXPECT_EQ(PathData(mapped.commands()).toString(), expected.toString());
        }
}

TEST(PathDataMapped, EqualityAndBuildingOnceAcrossThreads)
{
    // A long list, 20002 commands with the move and the close, so that building takes a while and
    // the threads below are likely to overlap.
    std::vector<PathCommandRef> commands{M(0, 0)};
    for (int i = 0; i < 20000; ++i)
        commands.push_back(L(i % 97, i % 89));
    commands.push_back(Z());
    const PathData source{PathCommands(commands)};
    const Affine m = Affine::translation(3, 4).multiply(Affine::scale(2, 2));
    const PathData a = PathData::mapped(source, m);
    const PathData b = PathData::mapped(source, m);
    EXPECT_TRUE(a == b) << "same source, same transform";
    // The same source under another transform is another path.
    EXPECT_FALSE(a == PathData::mapped(source, Affine::scale(2, 2)));
    EXPECT_TRUE(a == source.transform(m)) << "a mapped path equals the transformed one by its commands";

    // Threads asking for the commands at once all get the one list, built once.
    const PathData shared = PathData::mapped(source, m);
    // One slot per thread, so the writes do not meet. shared was made for this step, since the
    // comparisons above may already have built the commands of a.
    std::vector<const PathCommands*> seen(6, nullptr);
    pellavo::model::WorkerPool threads(QStringLiteral("pellavo.test"));
    for (size_t i = 0; i < seen.size(); ++i)
        threads.start([&, i] { seen[i] = &shared.commands(); });
    // The slots may be read only once the tasks are done.
    threads.join();
    for (const PathCommands* list : seen)
        EXPECT_EQ(list, seen.front());
    EXPECT_EQ(seen.front()->size(), source.size());
    const PathData copy = shared; // copies share what was built
    EXPECT_EQ(&copy.commands(), seen.front());
}

} // namespace path_data_mapped_test
