/*
 * Turns ODF custom-shape text into numbers and outlines and compares them with values worked out
 * by hand. It goes up in three layers: OdfEquations evaluates formulas and parameters,
 * OdfShapeEvaluator::paths reads enhanced-path text with the help of such an equation set, and
 * OdfShapeEvaluator::outline combines both with a view box into paths, text box and connection
 * sites. The first two layers run in a frame whose units equal the shape's, while the outline
 * tests go through OdfGeometry::make and see scaled results. Malformed input is expected to give 0
 * or a skipped part, and the deep, huge and random cases check that recursion and output stay
 * bounded.
 */
#include "model/geometry/path_command.h"
#include "model/geometry/path_data.h"
#include "model/shapes/odf_equations.h"
#include "model/shapes/odf_shape_evaluator.h"
#include "model/shapes/shape_geometry.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace odf_geometry_test {

using namespace pellavo::model;

namespace {

using K = PathCommandKind;

// Distance from an end point to its control point when one cubic draws a quarter circle of radius
// 1: 4/3 * (sqrt(2) - 1), cut to ten decimals. The cut costs about 3e-9 at radius 100, well inside
// expectNear's 1e-6.
constexpr double kKappa = 0.5522847498;

// The frame of the view box 0 0 21600 21600 on a shape 21600 units square, where
// view-box and shape coordinates coincide.
OdfEquations::Frame squareFrame(std::vector<double> modifiers = {})
{
    // The view-box extents and the stroke and fill flags keep the Frame's defaults; the formula
    // table's right = 21600 and hasstroke + hasfill = 2 rest on them.
    OdfEquations::Frame f;
    f.modifiers = std::move(modifiers);
    // 60 is 21600 / 360, the same ratio that FrameValuesReachTheFormulas expects of outline, where
    // 3600 gives 10.
    f.logwidth = 60;
    f.logheight = 60;
    return f;
}

// Evaluates the text as the sole equation of a new set, so neither cached values nor a spent depth
// budget carry over from one call to the next.
double formula(const QString& text, std::vector<double> modifiers = {})
{
    OdfEquations eq(squareFrame(std::move(modifiers)), {{QStringLiteral("x"), text}});
    return eq.equation(QStringLiteral("x"));
}

// Reduces a path to its command kinds, for arcs whose structure is exact but whose coordinates
// carry rounding.
std::vector<K> kindsOf(const PathData& path)
{
    std::vector<K> kinds;
    for (const auto& c : path.commands())
        kinds.push_back(c->kind());
    return kinds;
}

// The tolerance is absolute and applies to x and y separately. A NaN in either point fails the
// check, which endOf relies on.
void expectNear(Vec2 actual, Vec2 expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual.toString().toStdString();
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual.toString().toStdString();
}

// The frame has no modifiers here, so "$0" in such a text reads 0; tests that need modifiers build
// their own OdfEquations.
std::vector<OutlinePath> pathsOf(const QString& text, std::vector<GuideDef> equations = {})
{
    OdfEquations eq(squareFrame(), equations);
    return OdfShapeEvaluator::paths(text, eq);
}

// A close has no end point and gives NaN here, so comparing it fails instead of matching a point
// at the origin by accident.
Vec2 endOf(const PathCommandRef& cmd)
{
    return cmd->endPoint().value_or(Vec2{NAN, NAN});
}

// Fields left alone keep their defaults; IdentityViewBoxKeepsCoordinates depends on the default
// view box being 21600 units square.
OdfGeometry::Fields fieldsWith(QString path)
{
    OdfGeometry::Fields f;
    f.enhancedPath = std::move(path);
    return f;
}

QString repeated(const QString& part, int count)
{
    QString s;
    s.reserve(part.size() * count);
    for (int i = 0; i < count; ++i)
        s += part;
    return s;
}

} // namespace

// ---- formulas ----

TEST(OdfEquations, FormulaValues)
{
    // Each row pairs a formula with the value expected in squareFrame, whose width and height are
    // 21600.
    struct Case {
        const char* formula;
        double value;
    };
    // Errors stay local where they can: a division by zero counts as 0, so "10 + width / 0" is 10;
    // a missing ")" is taken as present, so "2 * (3 + 4" is 14; an unknown character ends the
    // formula, so "3 # 4" is 3. The condition of if holds for values above zero, hence 7 for -1.
    // "1e999 * 0 + 2" gives 0 and not 2, because infinity times 0 is NaN and a result that is not
    // finite becomes 0 as a whole.
    const Case cases[] = {
        {"10 + width / 0", 10},
        {"2 * (3 + 4", 14},
        {"3 # 4", 3},
        {"PI", std::numbers::pi},
        {"Right", 21600},
        {"bottom - top", 21600},
        {"logwidth", 60},
        {"hasstroke + hasfill", 2},
        {"nosuchconstant + 1", 1},
        {"if(1, 5, 7)", 5},
        {"if(0, 5, 7)", 7},
        {"if(-1, 5, 7)", 7},
        {"if(1)", 0},
        {"nosuch(3)", 0},
        {"sqrt(-4)", 0},
        {"sqrt(16)", 4},
        {"abs(-2.5)", 2.5},
        {"atan2(1, 0)", std::numbers::pi / 2},
        {"atan(1)", std::numbers::pi / 4},
        {"cos(0) + sin(0) + tan(0)", 1},
        {"min(3, -2) + max(3, -2)", 1},
        {"max ( 1 , 9 )", 9},
        {"min()", 0},
        {"- -5", 5},
        {"+-+4", -4},
        {"10 - 2 - 3", 5},
        {"12 / 4 * 3", 9},
        {"2 + 3 * 4", 14},
        {"1.5e2", 150},
        {".5 * 4", 2},
        {"1e", 1},
        {"1e999", 0},
        {"1e999 * 0 + 2", 0},
        {"1e-999 + 2", 2},
        {"", 0},
        {"\t 7 \n", 7},
    };
    // EXPECT_DOUBLE_EQ allows a few units in the last place, which the rows built on pi and the
    // trigonometric functions may need.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(formula(QString::fromUtf8(c.formula)), c.value) << c.formula;
}

// Depths 63 and 65 enclose the limit; what happens at exactly 64 is left open.
TEST(OdfEquations, ParenthesesNestBoundedPerFormula)
{
    // nested(2) gives "((1))", whose value stays 1 however many pairs are added, so a 0 can come
    // only from the limit.
    const auto nested = [](int depth) { return repeated(QStringLiteral("("), depth) + u'1' + repeated(QStringLiteral(")"), depth); };
    EXPECT_EQ(formula(nested(60)), 1);
    EXPECT_EQ(formula(nested(63)), 1);
    EXPECT_EQ(formula(nested(65)), 0);
    // Only the too-deep part is 0; the rest of the formula still counts.
    EXPECT_EQ(formula(QStringLiteral("2 + ") + nested(70)), 2);
    // Every equation has its own nesting allowance.
    OdfEquations eq(squareFrame(), {{QStringLiteral("a"), nested(60)}, {QStringLiteral("b"), nested(60).replace(u'1', QStringLiteral("?a + 1"))}});
    // a is 1, so b is 1 + 1 = 2. The two formulas nest 120 deep together, which a single shared
    // parenthesis count would reject.
    EXPECT_EQ(eq.equation(QStringLiteral("b")), 2);
}

TEST(OdfEquations, ModifiersAndLiteralParameters)
{
    // With modifiers 5400 and 100, f0 is 5400 + 1 = 5401.
    OdfEquations eq(squareFrame({5400, 100}), {{QStringLiteral("f0"), QStringLiteral("$0 + 1")}});
    EXPECT_EQ(eq.parameter(u"$1"), 100);
    // Two modifiers exist, so index 2 is out of range and reads 0.
    EXPECT_EQ(eq.parameter(u"$2"), 0);
    // The index is read as a number: "01" means 1, not 0 followed by a stray digit.
    EXPECT_EQ(eq.parameter(u"$01"), 100);
    EXPECT_EQ(eq.parameter(u"$"), 0);
    EXPECT_EQ(eq.parameter(u"$x"), 0);
    // An index too long for an integer type must read 0, not wrap round to some valid modifier.
    EXPECT_EQ(eq.parameter(u"$99999999999999999999999"), 0);
    EXPECT_EQ(eq.parameter(u"?f0"), 5401);
    EXPECT_EQ(eq.parameter(u"?nosuch"), 0);
    EXPECT_EQ(eq.parameter(u"-12.5"), -12.5);
    // A literal has to be finite as well as numeric: the overflowing "1e999" and the word "nan"
    // both give 0.
    EXPECT_EQ(eq.parameter(u"1e999"), 0);
    EXPECT_EQ(eq.parameter(u"nan"), 0);
    EXPECT_EQ(eq.parameter(u"abc"), 0);
    // Spaces, commas and tabs separate, and a run of them counts once, so ",," adds no zero
    // between 1 and 2.
    EXPECT_EQ(eq.values(u" 1,,2 ?f0\t$0 "), (std::vector<double>{1, 2, 5401, 5400}));
}

TEST(OdfEquations, LaterEquationOfTheSameNameWins)
{
    // The two definitions differ in value, so 2 shows that the second replaced the first.
    OdfEquations eq(squareFrame(), {{QStringLiteral("f"), QStringLiteral("1")}, {QStringLiteral("f"), QStringLiteral("2")}});
    EXPECT_EQ(eq.equation(QStringLiteral("f")), 2);
}

TEST(OdfEquations, CycleCountsAsZero)
{
    // f0 asks for f1, which asks for f0 while f0 is still being worked out. That inner request
    // counts as 0, so f1 is 0 * 2 = 0 and f0 is 0 + 1 = 1.
    OdfEquations eq(squareFrame(), {{QStringLiteral("f0"), QStringLiteral("?f1 + 1")},
                                    {QStringLiteral("f1"), QStringLiteral("?f0 * 2")},
                                    {QStringLiteral("self"), QStringLiteral("?self + 3")}});
    EXPECT_EQ(eq.equation(QStringLiteral("f0")), 1);
    // The order of these checks matters. This is the value kept from working out f0; had f1 been
    // asked first, f0 would have come to 0 + 1 = 1 inside it and f1 to 2.
    EXPECT_EQ(eq.equation(QStringLiteral("f1")), 0);
    EXPECT_EQ(eq.equation(QStringLiteral("self")), 3);
}

TEST(OdfEquations, SharedReferencesAreComputedOnce)
{
    // Each level refers to the next twice: without the cache this is 2^60 evaluations.
    std::vector<GuideDef> defs;
    // QString::arg replaces both %1 markers with the same number, giving for example "?f1 + ?f1"
    // for f0.
    for (int i = 0; i < 60; ++i)
        defs.push_back({QStringLiteral("f%1").arg(i), QStringLiteral("?f%1 + ?f%1").arg(i + 1)});
    defs.push_back({QStringLiteral("f60"), QStringLiteral("1")});
    OdfEquations eq(squareFrame(), defs);
    // Sixty doublings of 1 give a power of two, which a double holds exactly, so plain equality is
    // right.
    EXPECT_EQ(eq.equation(QStringLiteral("f0")), std::ldexp(1.0, 60));
}

// ---- bounded recursion: the whole evaluation shares one depth budget ----

TEST(OdfEquations, LongUnaryMinusChainIsZero)
{
    // An even number of minus signs would give 1 if worked through, so the 0 shows that the depth
    // budget ran out.
    EXPECT_EQ(formula(repeated(QStringLiteral("-"), 100000) + u'1'), 0);
    EXPECT_EQ(formula(repeated(QStringLiteral("- "), 100000) + u'7'), 0);
    EXPECT_EQ(formula(repeated(QStringLiteral("+"), 100000) + u'7'), 0);
    // A short chain is an ordinary expression.
    EXPECT_EQ(formula(repeated(QStringLiteral("-"), 11) + u'7'), -7);
}

TEST(OdfEquations, DeepParenthesesAndCallsStayBounded)
{
    // The missing closing brackets are not the reason for 0, since an unclosed bracket is accepted
    // elsewhere; the depth is.
    EXPECT_EQ(formula(repeated(QStringLiteral("("), 100000) + u'1'), 0);
    EXPECT_EQ(formula(repeated(QStringLiteral("abs("), 100000) + u'1'), 0);
    EXPECT_EQ(formula(repeated(QStringLiteral("-("), 100000) + u'1'), 0);
}

TEST(OdfEquations, DeepReferenceChainIsZeroAndLaterEquationsStillWork)
{
    std::vector<GuideDef> defs;
    const int depth = 10000;
    // Each equation adds 1 to the next one, so without a limit f0 would be 7 + 10000.
    for (int i = 0; i < depth; ++i)
        defs.push_back({QStringLiteral("f%1").arg(i), QStringLiteral("?f%1 + 1").arg(i + 1)});
    defs.push_back({QStringLiteral("f%1").arg(depth), QStringLiteral("7")});
    defs.push_back({QStringLiteral("other"), QStringLiteral("2 * 3")});
    OdfEquations eq(squareFrame(), defs);
    // Running out of budget voids the whole computation. Had just the too-deep reference counted
    // as 0, f0 would show the number of levels above it, as happens with the parenthesis limit,
    // where "2 + " survives.
    EXPECT_EQ(eq.equation(QStringLiteral("f0")), 0);
    // The budget belongs to one computation: the next starts afresh.
    EXPECT_EQ(eq.equation(QStringLiteral("other")), 6);
    // f9990 is ten steps from the end, so it gives 17 even though the attempt at f0 was abandoned
    // before; that attempt must leave no wrong value behind for it.
    EXPECT_EQ(eq.equation(QStringLiteral("f9990")), 7 + 10);
}

TEST(OdfEquations, ReferenceChainsOfRealShapesFitTheBudget)
{
    // 200 levels, each with a reference and a pair of brackets, must fit. This is the lower bound
    // on the budget, while the 10000-level chain above sets the upper one.
    std::vector<GuideDef> defs;
    const int depth = 200;
    for (int i = 0; i < depth; ++i)
        defs.push_back({QStringLiteral("f%1").arg(i), QStringLiteral("(?f%1 + 1)").arg(i + 1)});
    defs.push_back({QStringLiteral("f%1").arg(depth), QStringLiteral("7")});
    OdfEquations eq(squareFrame(), defs);
    EXPECT_EQ(eq.equation(QStringLiteral("f0")), 7 + depth);
}

// The limits count nesting, but what must hold is that the stack does not run out. A thread with
// 512 KB tests that directly, whatever stack the main thread has.
TEST(OdfEquations, HostileFormulasRunOnASmallStack)
{
    std::vector<GuideDef> defs;
    for (int i = 0; i < 10000; ++i)
        defs.push_back({QStringLiteral("f%1").arg(i), QStringLiteral("-(-?f%1)").arg(i + 1)});
    defs.push_back({QStringLiteral("minus"), repeated(QStringLiteral("-"), 100000) + u'1'});
    defs.push_back({QStringLiteral("parens"), repeated(QStringLiteral("(-"), 100000) + u'1'});
    // -1 is none of the expected results, so a value that was not written shows up.
    double chain = -1, minus = -1, parens = -1;
    QThread* thread = QThread::create([&] {
        OdfEquations eq(squareFrame(), defs);
        chain = eq.equation(QStringLiteral("f0"));
        minus = eq.equation(QStringLiteral("minus"));
        parens = eq.equation(QStringLiteral("parens"));
    });
    // The stack size has to be set before start, as a running thread keeps the stack it has.
    thread->setStackSize(512 * 1024);
    thread->start();
    // Waiting comes first for two reasons: the doubles written by the thread may be read
    // afterwards, and a QThread must not be destroyed while it runs.
    ASSERT_TRUE(thread->wait(60000));
    delete thread;
    EXPECT_EQ(chain, 0);
    EXPECT_EQ(minus, 0);
    EXPECT_EQ(parens, 0);
}

// Entries that do not parse or are not finite are dropped here, whereas OdfEquations::parameter
// turns them into 0. The list can therefore be shorter than the text, and later numbers move up.
TEST(OdfEquations, NumberListKeepsFiniteNumbersOnly)
{
    EXPECT_EQ(numberList(u"0 0,21600 , 21600"), (std::vector<double>{0, 0, 21600, 21600}));
    EXPECT_EQ(numberList(u"1 x 2 1e999 -3.5 nan"), (std::vector<double>{1, 2, -3.5}));
    EXPECT_TRUE(numberList(u"").empty());
}

// ---- enhanced paths ----

TEST(OdfShapeEvaluator, MoveLinesAndClose)
{
    // Pairs after the first pair of M are lines, so one M with three pairs gives a move and two
    // lines.
    const auto paths = pathsOf(QStringLiteral("M 0 0 10 0 10 10 Z N"));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].path, PathData({MoveTo::make({0, 0}), LineTo::make({10, 0}), LineTo::make({10, 10}),
                                       ClosePath::instance()}));
    EXPECT_EQ(paths[0].fillMode, PathFillMode::norm);
    EXPECT_TRUE(paths[0].stroke);
}

TEST(OdfShapeEvaluator, LowerCaseCommandsAndSeparators)
{
    const auto lower = pathsOf(QStringLiteral("m 0 0 l 10 10"));
    const auto upper = pathsOf(QStringLiteral("M 0 0 L 10 10"));
    const auto packed = pathsOf(QStringLiteral("M0,0L10,10"));
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_EQ(lower, upper);
    EXPECT_EQ(packed, upper);
    // A minus glued to a number is its sign; elsewhere it separates.
    const auto signs = pathsOf(QStringLiteral("M-5-6 L - 7 8"));
    // In "M-5-6" both signs belong to their numbers, while the minus before " 7" stands alone, so
    // x is 7 and not -7.
    EXPECT_EQ(signs[0].path, PathData({MoveTo::make({-5, -6}), LineTo::make({7, 8})}));
}

TEST(OdfShapeEvaluator, FillAndStrokeFlagsBelongToOnePath)
{
    // F turns the fill off, and N ends the path and restores the defaults for the next one.
    const auto paths = pathsOf(QStringLiteral("M 0 0 L 10 10 F N M 5 5 L 6 6"));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].fillMode, PathFillMode::none);
    EXPECT_TRUE(paths[0].stroke);
    EXPECT_EQ(paths[1].fillMode, PathFillMode::norm);
    EXPECT_TRUE(paths[1].stroke);

    const auto unstroked = pathsOf(QStringLiteral("M 0 0 L 1 1 S N M 2 2 L 3 3"));
    ASSERT_EQ(unstroked.size(), 2u);
    EXPECT_FALSE(unstroked[0].stroke);
    EXPECT_TRUE(unstroked[1].stroke);
}

TEST(OdfShapeEvaluator, NumbersAfterCloseWaitForTheNextCommand)
{
    // A close takes no numbers, so 1 and 2 are kept until L arrives. L then sees 1 2 3 4 and draws
    // two lines.
    const auto paths = pathsOf(QStringLiteral("M 0 0 Z 1 2 L 3 4"));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].path, PathData({MoveTo::make({0, 0}), ClosePath::instance(), LineTo::make({1, 2}),
                                       LineTo::make({3, 4})}));
}

TEST(OdfShapeEvaluator, IncompleteGroupsAndUnknownLettersDrawNothing)
{
    // Three ways to draw nothing: the 6 left over after a full pair, the unknown letter E with its
    // numbers, and a C with five of its six numbers.
    const auto paths = pathsOf(QStringLiteral("M 0 0 L 5 5 6 E 1 2 C 1 2 3 4 5"));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].path, PathData({MoveTo::make({0, 0}), LineTo::make({5, 5})}));
    EXPECT_TRUE(pathsOf(QStringLiteral("")).empty());
    // Flags, an end and a close without a point before them produce no path at all, not an empty
    // one.
    EXPECT_TRUE(pathsOf(QStringLiteral("N F S Z 1 2")).empty());
}

TEST(OdfShapeEvaluator, ParametersComeFromEquationsAndModifiers)
{
    // f0 is 30 * 2 = 60, so the move goes to (60, 30).
    OdfEquations eq(squareFrame({30}), {{QStringLiteral("f0"), QStringLiteral("$0 * 2")}});
    const auto paths = OdfShapeEvaluator::paths(u"M ?f0 $0 L right bottom", eq);
    ASSERT_EQ(paths.size(), 1u);
    // "right" is a letter run, so r, i, g, h, t are commands: the line gets no point.
    EXPECT_EQ(paths[0].path, PathData({MoveTo::make({60, 30})}));
}

TEST(OdfShapeEvaluator, DrawingWithoutAMoveStartsAtTheCurrentPoint)
{
    const auto paths = pathsOf(QStringLiteral("M 1 2 L 3 4 N L 5 6"));
    ASSERT_EQ(paths.size(), 2u);
    // The current point (3, 4) outlives N. The new path begins with a move to it, so that a path
    // opens with a MoveTo whatever the text does.
    EXPECT_EQ(paths[1].path, PathData({MoveTo::make({3, 4}), LineTo::make({5, 6})}));
}

TEST(OdfShapeEvaluator, QuadraticAndCubic)
{
    const auto paths = pathsOf(QStringLiteral("M 0 0 Q 30 30 60 0 C 1 2 3 4 5 6"));
    ASSERT_EQ(paths.size(), 1u);
    const auto& cmds = paths[0].path.commands();
    ASSERT_EQ(cmds.size(), 3u);
    // A quadratic curve becomes a cubic by putting both controls two thirds of the way to its one
    // control point: from (0, 0) to (30, 30) gives (20, 20), from (60, 0) gives (40, 20).
    const auto& q = cmds[1]->as<CubicTo>();
    expectNear(q.control1, {20, 20});
    expectNear(q.control2, {40, 20});
    expectNear(q.end, {60, 0});
    EXPECT_EQ(*cmds[2], *CubicTo::make({1, 2}, {3, 4}, {5, 6}));
}

TEST(OdfShapeEvaluator, FullEllipseArcRunsCounterClockwise)
{
    // The numbers are centre, two radii, start and end angle, so the arc begins at (50 + 50, 50)
    // and takes one cubic per quarter turn.
    const auto paths = pathsOf(QStringLiteral("U 50 50 50 25 0 360"));
    ASSERT_EQ(paths.size(), 1u);
    const auto& cmds = paths[0].path.commands();
    ASSERT_EQ(kindsOf(paths[0].path), (std::vector<K>{K::moveTo, K::cubicTo, K::cubicTo, K::cubicTo, K::cubicTo}));
    expectNear(endOf(cmds[0]), {100, 50});
    // Counter-clockwise on screen: up first.
    expectNear(endOf(cmds[1]), {50, 25});
    expectNear(endOf(cmds[2]), {0, 50});
    expectNear(endOf(cmds[3]), {50, 75});
    expectNear(endOf(cmds[4]), {100, 50});
    // The control offset for a quarter turn is 4/3 * tan(pi / 8) of the radius, about 13.8 for 25,
    // and upwards means a smaller y.
    expectNear(cmds[1]->as<CubicTo>().control1, {100, 50 - 25 * 4.0 / 3 * std::tan(std::numbers::pi / 8)});
}

TEST(OdfShapeEvaluator, ArcToConnectsArcStartsANewSubpath)
{
    // The arc starts at (60, 50). T draws a line there from (0, 0), while U moves there and leaves
    // the earlier move standing.
    const auto t = pathsOf(QStringLiteral("M 0 0 T 50 50 10 10 0 90"));
    EXPECT_EQ(kindsOf(t[0].path), (std::vector<K>{K::moveTo, K::lineTo, K::cubicTo}));
    const auto u = pathsOf(QStringLiteral("M 0 0 U 50 50 10 10 0 90"));
    EXPECT_EQ(kindsOf(u[0].path), (std::vector<K>{K::moveTo, K::moveTo, K::cubicTo}));
    // A connecting arc at the start of a path moves to its start.
    const auto first = pathsOf(QStringLiteral("T 50 50 10 10 0 90"));
    EXPECT_EQ(kindsOf(first[0].path), (std::vector<K>{K::moveTo, K::cubicTo}));
    // At 90 degrees the point lies above the centre: 50 - 10 = 40.
    expectNear(endOf(first[0].path.commands()[1]), {50, 40});
}

TEST(OdfShapeEvaluator, BoxArcsFollowTheirDirection)
{
    // Four numbers give the box and two points give directions from its centre (50, 50): start to
    // the right, end to the left. B passes over the top, V under the bottom.
    const auto ccw = pathsOf(QStringLiteral("B 0 0 100 100 100 50 0 50"));
    ASSERT_EQ(ccw.size(), 1u);
    const auto& a = ccw[0].path.commands();
    ASSERT_EQ(kindsOf(ccw[0].path), (std::vector<K>{K::moveTo, K::cubicTo, K::cubicTo}));
    expectNear(endOf(a[0]), {100, 50});
    expectNear(endOf(a[1]), {50, 0});
    expectNear(endOf(a[2]), {0, 50});

    const auto cw = pathsOf(QStringLiteral("V 0 0 100 100 100 50 0 50"));
    const auto& b = cw[0].path.commands();
    ASSERT_EQ(b.size(), 3u);
    expectNear(endOf(b[1]), {50, 100});
    expectNear(endOf(b[2]), {0, 50});

    // Equal start and end directions give a full turn; W connects, B does not.
    const auto full = pathsOf(QStringLiteral("M 0 0 W 0 0 100 100 100 50 100 50"));
    EXPECT_EQ(kindsOf(full[0].path),
              (std::vector<K>{K::moveTo, K::lineTo, K::cubicTo, K::cubicTo, K::cubicTo, K::cubicTo}));
    // This box has no height, so no ellipse exists, and even the connecting line of A is left out.
    const auto flat = pathsOf(QStringLiteral("M 0 0 A 0 0 100 0 100 50 0 50"));
    EXPECT_EQ(kindsOf(flat[0].path), (std::vector<K>{K::moveTo}));
}

TEST(OdfShapeEvaluator, QuarterEllipsesAlternateDirections)
{
    // X leaves horizontally and arrives vertically, Y the other way round, so Y back to the origin
    // retraces the same curve with its two controls swapped.
    const auto paths = pathsOf(QStringLiteral("M 0 0 X 100 100 Y 0 0"));
    const auto& cmds = paths[0].path.commands();
    ASSERT_EQ(cmds.size(), 3u);
    const auto& x = cmds[1]->as<CubicTo>();
    expectNear(x.control1, {100 * kKappa, 0});
    expectNear(x.control2, {100, 100 - 100 * kKappa});
    const auto& y = cmds[2]->as<CubicTo>();
    expectNear(y.control1, {100, 100 - 100 * kKappa});
    expectNear(y.control2, {100 * kKappa, 0});
    expectNear(y.end, {0, 0});

    // Within one X the pairs alternate: horizontal, vertical, horizontal.
    const auto alt = pathsOf(QStringLiteral("M 0 0 X 10 10 20 20 30 30"));
    const auto& c = alt[0].path.commands();
    ASSERT_EQ(c.size(), 4u);
    // A control that shares y with the start means a horizontal departure: y 0 for the first piece
    // and 20 for the third. The second leaves (10, 10) vertically and shares x.
    EXPECT_EQ(c[1]->as<CubicTo>().control1.y, 0);
    EXPECT_EQ(c[2]->as<CubicTo>().control1.x, 10);
    EXPECT_EQ(c[3]->as<CubicTo>().control1.y, 20);
}

TEST(OdfShapeEvaluator, EllipticArcFromTheCurrentPoint)
{
    // The centre follows from the current point: (100, 50) lies at angle 0 with radius 50, so the
    // centre is (50, 50). A positive sweep runs clockwise on screen, unlike the angles of U, so 90
    // degrees ends at (50, 100).
    const auto paths = pathsOf(QStringLiteral("M 100 50 G 50 50 0 90"));
    const auto& cmds = paths[0].path.commands();
    ASSERT_EQ(kindsOf(paths[0].path), (std::vector<K>{K::moveTo, K::cubicTo}));
    expectNear(endOf(cmds[1]), {50, 100});
    const auto half = pathsOf(QStringLiteral("M 100 50 G 50 50 0 180"));
    EXPECT_EQ(half[0].path.size(), 3u);
    // A zero sweep adds no command, and the L after it still draws from the current point.
    const auto none = pathsOf(QStringLiteral("M 100 50 G 50 50 0 0 L 1 1"));
    EXPECT_EQ(kindsOf(none[0].path), (std::vector<K>{K::moveTo, K::lineTo}));
}

TEST(OdfShapeEvaluator, HugeSweepsAreCappedButKeepTheirEnd)
{
    // One cubic per quarter turn would make this sweep endless; 16 cubics, or four turns, is the
    // most allowed.
    const double sweep = 1e300;
    const auto paths = pathsOf(QStringLiteral("U 0 0 10 10 0 1e300"));
    ASSERT_EQ(paths.size(), 1u);
    const auto& cmds = paths[0].path.commands();
    EXPECT_LE(cmds.size(), 1u + 16u);
    for (size_t i = 1; i < cmds.size(); ++i)
        EXPECT_TRUE(cmds[i]->is<CubicTo>());
    // The end must be that of the uncapped sweep, so the expected angle is the remainder after
    // whole turns. It is negative because U runs counter-clockwise and y points down.
    const double endAngle = -std::fmod(sweep, 360.0) * std::numbers::pi / 180;
    expectNear(endOf(cmds.back()), {10 * std::cos(endAngle), 10 * std::sin(endAngle)}, 1e-9);

    const auto g = pathsOf(QStringLiteral("M 10 0 G 10 10 0 -1e300"));
    const auto& gc = g[0].path.commands();
    EXPECT_LE(gc.size(), 1u + 16u);
    const double gEnd = -std::fmod(sweep, 360.0) * std::numbers::pi / 180;
    expectNear(endOf(gc.back()), {10 * std::cos(gEnd), 10 * std::sin(gEnd)}, 1e-9);

    // A start angle far beyond one turn still gives finite points.
    const auto far = pathsOf(QStringLiteral("M 10 0 G 10 5 1e308 90"));
    ASSERT_EQ(far.size(), 1u);
    ASSERT_GE(far[0].path.size(), 2u);
    EXPECT_TRUE(far[0].path.commands()[1]->is<CubicTo>());
    for (const auto& cmd : far[0].path.commands())
        EXPECT_TRUE(std::isfinite(endOf(cmd).x) && std::isfinite(endOf(cmd).y));

    EXPECT_EQ(OdfShapeEvaluator::capSweep(700), 700);
    EXPECT_EQ(OdfShapeEvaluator::capSweep(-1440), -1440);
    // Beyond four turns, three whole turns and the remainder are kept: 2000 leaves 200, and 1080 +
    // 200 = 1280. For -1800 the remainder is 0, which leaves -1080.
    EXPECT_EQ(OdfShapeEvaluator::capSweep(2000), 1280);
    EXPECT_EQ(OdfShapeEvaluator::capSweep(-1800), -1080);
}

TEST(OdfShapeEvaluator, OverflowingSweepDrawsOnlyTheStart)
{
    // Both angles are finite, but their difference of 2e308 overflows to infinity.
    const auto paths = pathsOf(QStringLiteral("U 0 0 10 10 -1e308 1e308"));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(kindsOf(paths[0].path), (std::vector<K>{K::moveTo}));
}

// ---- outline assembly ----

TEST(OdfOutline, IdentityViewBoxKeepsCoordinates)
{
    const auto g = OdfGeometry::make(fieldsWith(QStringLiteral("M 0 0 L 21600 10800")));
    const ShapeOutline o = OdfShapeEvaluator::outline(*g, 21600, 21600);
    ASSERT_EQ(o.paths.size(), 1u);
    EXPECT_EQ(o.paths[0].path, PathData({MoveTo::make({0, 0}), LineTo::make({21600, 10800})}));
}

TEST(OdfOutline, ViewBoxMapsIntoTheShape)
{
    OdfGeometry::Fields f = fieldsWith(QStringLiteral("M 10 20 L 110 70"));
    // Origin (10, 20) and size 100 by 50: the point (110, 70) maps to (100 * 200 / 100, 50 * 400 /
    // 50) = (200, 400).
    f.viewBox = QStringLiteral("10 20 100 50");
    const ShapeOutline o = OdfShapeEvaluator::outline(*OdfGeometry::make(f), 200, 400);
    ASSERT_EQ(o.paths.size(), 1u);
    EXPECT_EQ(o.paths[0].path, PathData({MoveTo::make({0, 0}), LineTo::make({200, 400})}));
    EXPECT_EQ(o.textBox, (Box{0, 0, 200, 400}));
}

TEST(OdfOutline, TextAreasGiveTheTextBox)
{
    OdfGeometry::Fields f = fieldsWith(QStringLiteral("M 0 0 L 1 1"));
    // The first four numbers are left, top, right and bottom; the second area is ignored. 10800 is
    // half of 21600, hence half the shape, 50 by 25.
    f.textAreas = QStringLiteral("0 0 10800 10800 1 2 3 4");
    EXPECT_EQ(OdfShapeEvaluator::outline(*OdfGeometry::make(f), 100, 50).textBox, (Box{0, 0, 50, 25}));
    // Swapped corners give the same box, not one of negative size.
    f.textAreas = QStringLiteral("10800 10800 0 0");
    EXPECT_EQ(OdfShapeEvaluator::outline(*OdfGeometry::make(f), 100, 50).textBox, (Box{0, 0, 50, 25}));
    // With fewer than four numbers, the whole shape is the text box.
    f.textAreas = QStringLiteral("0 0");
    EXPECT_EQ(OdfShapeEvaluator::outline(*OdfGeometry::make(f), 100, 50).textBox, (Box{0, 0, 100, 50}));
    f.textAreas = QStringLiteral("?a ?a 21600 21600");
    f.equations = {{QStringLiteral("a"), QStringLiteral("width / 4")}};
    // a is 21600 / 4 = 5400, a quarter of the way in, which leaves three quarters of 100 and of 50
    // as the size.
    EXPECT_EQ(OdfShapeEvaluator::outline(*OdfGeometry::make(f), 100, 50).textBox, (Box{25, 12.5, 75, 37.5}));
}

TEST(OdfOutline, GluePointsGiveTheSites)
{
    OdfGeometry::Fields f = fieldsWith(QStringLiteral("M 0 0 L 1 1"));
    // The trailing 5 has no partner and gives no site. Sites from glue points carry angle 0.
    f.gluePoints = QStringLiteral("10800 0 0 10800 5");
    const ShapeOutline o = OdfShapeEvaluator::outline(*OdfGeometry::make(f), 100, 100);
    EXPECT_EQ(o.sites, (std::vector<ConnectionSite>{{{50, 0}, 0}, {{0, 50}, 0}}));

    // Without glue points the four edge midpoints serve, in the order top, left, bottom, right,
    // each with its outward angle.
    f.gluePoints.reset();
    const ShapeOutline r = OdfShapeEvaluator::outline(*OdfGeometry::make(f), 100, 50);
    EXPECT_EQ(r.sites, (std::vector<ConnectionSite>{{{50, 0}, 270}, {{0, 25}, 180}, {{50, 50}, 90}, {{100, 25}, 0}}));
}

TEST(OdfOutline, ViewBoxSizeFallbacks)
{
    OdfGeometry::Fields f = fieldsWith(QStringLiteral("M 20 10"));
    // A zero size falls back to the shape's size divided by 360: 7200 gives 20 and 3600 gives 10.
    f.viewBox = QStringLiteral("0 0 0 0");
    // Read as 20 by 10: the point (20, 10) is the far corner.
    ShapeOutline o = OdfShapeEvaluator::outline(*OdfGeometry::make(f), 7200, 3600);
    ASSERT_EQ(o.paths.size(), 1u);
    EXPECT_EQ(o.paths[0].path, PathData({MoveTo::make({7200, 3600})}));

    f.enhancedPath = QStringLiteral("M 21600 21600");
    // Too few numbers are another case than a zero size: here the default square of 21600 applies.
    f.viewBox = QStringLiteral("0 0");
    o = OdfShapeEvaluator::outline(*OdfGeometry::make(f), 100, 50);
    EXPECT_EQ(o.paths[0].path, PathData({MoveTo::make({100, 50})}));

    f.viewBox = QStringLiteral("0 0 0 0");
    // With a shape width of 0 the fallback is 0 too, so nothing can be scaled: paths and sites are
    // empty, but the text box still has the shape's size.
    o = OdfShapeEvaluator::outline(*OdfGeometry::make(f), 0, 50);
    EXPECT_TRUE(o.paths.empty());
    EXPECT_EQ(o.textBox, (Box{0, 0, 0, 50}));
    EXPECT_TRUE(o.sites.empty());
}

TEST(OdfOutline, FrameValuesReachTheFormulas)
{
    OdfGeometry::Fields f = fieldsWith(QStringLiteral("M ?w ?h L ?s ?m"));
    f.viewBox = QStringLiteral("5 6 100 200");
    // "bad" is dropped from the list, so $1 is 9 and m is 9 + 6 = 15.
    f.modifiers = QStringLiteral("7 bad 9");
    // The vertical stretch is left unset and adds 0, so s is 11 + 0 + 5 = 16.
    f.stretchX = 11;
    f.equations = {{QStringLiteral("w"), QStringLiteral("left + logwidth")},
                   {QStringLiteral("h"), QStringLiteral("top + logheight")},
                   {QStringLiteral("s"), QStringLiteral("xstretch + ystretch + 5")},
                   {QStringLiteral("m"), QStringLiteral("$1 + 6")}};
    const ShapeOutline o = OdfShapeEvaluator::outline(*OdfGeometry::make(f), 3600, 7200);
    // In view-box units: (5 + 10, 6 + 20) and (16, 15); mapped by (x - 5) * 36, (y - 6) * 36.
    EXPECT_EQ(o.paths[0].path, PathData({MoveTo::make({360, 720}), LineTo::make({396, 324})}));
}

// ---- hostile input ----

TEST(OdfShapeEvaluator, RandomInputGivesFiniteValuesAndWellFormedPaths)
{
    // A fixed-seed generator, so any failure reproduces.
    uint64_t state = 0x9e3779b97f4a7c15ull;
    // A xorshift generator. Its state must not be 0, since shifts and xors of 0 stay 0.
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const QString formulaChars = QStringLiteral("0123456789.e+-*/(),? $fxyzabsqrtminifpileftwdh\t");
    const QString pathChars = QStringLiteral("MLCQZNFSTUABWVXYGmlcq0123456789 .-e?$f,");
    // Formulas and paths draw on the same generator, so an added or removed call changes the
    // random texts that follow it.
    const auto randomText = [&](const QString& alphabet, int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += alphabet[qsizetype(next() % uint64_t(alphabet.size()))];
        return s;
    };

    for (int round = 0; round < 300; ++round) {
        std::vector<GuideDef> defs;
        // The alphabet holds "?", "f" and digits, so these formulas can refer to each other and
        // even form cycles.
        for (int i = 0; i < 8; ++i)
            defs.push_back({QStringLiteral("f%1").arg(i), randomText(formulaChars, int(next() % 40))});
        OdfEquations eq(squareFrame({1, -2, 3.5}), defs);
        for (int i = 0; i < 8; ++i) {
            const double v = eq.equation(QStringLiteral("f%1").arg(i));
            EXPECT_TRUE(std::isfinite(v)) << defs[size_t(i)].formula.toStdString();
        }
        const QString path = randomText(pathChars, int(next() % 120));
        for (const OutlinePath& p : OdfShapeEvaluator::paths(path, eq)) {
            // This has to stop the test, because the next check reads the first command.
            ASSERT_FALSE(p.path.empty()) << path.toStdString();
            EXPECT_TRUE(p.path.commands()[0]->is<MoveTo>()) << path.toStdString();
            // At most 16 cubics and a line per parameter group: work stays linear.
            EXPECT_LE(p.path.size(), size_t(20 * path.size() + 1)) << path.toStdString();
        }
    }
}

} // namespace odf_geometry_test
