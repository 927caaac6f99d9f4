/*
 * Checks the estimate of how many dash pieces an SVG would draw, and the removal of the dash lists
 * from pictures that go past the budget. An estimate multiplies the length of an outline by the
 * entries per unit of its dash list and by the scale of viewports and transforms. Whole pictures
 * are measured first, then the factors one at a time. Infinity stands for an estimate that cannot
 * be given or has run past a limit, and such a picture loses its dashes. The last tests compare
 * the exact text that a removal leaves behind.
 */
#include "render/vector/svg_dash_budget.h"
#include "render/vector/svg_text_scan.h"
#include "render/vector/svg_xml.h"

#include "model/tests/qstring_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace svg_dash_budget_test {

using namespace pellavo::render;
using namespace Qt::StringLiterals;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::unique_ptr<SvgXmlDocument> tree(const QString& text)
{
    SvgXmlRead read = SvgXml::read(text, 1000000, 1000);
    EXPECT_NE(read.document, nullptr) << text.toStdString();
    return std::move(read.document);
}

// A 100 x 100 picture around `body`.
QString picture(const QString& body, const QString& size = QStringLiteral(" width='100' height='100'"))
{
    // With the default size the picture is as wide as its viewBox, so the scale is 1 and expected
    // pieces are plain length times density. An empty size falls back to the reference size of
    // 1000, which makes the scale 10.
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'") + size + u'>' + body +
           QStringLiteral("</svg>");
}

// The line is 100 units long, so at scale 1 it yields 100 times the density of the list: "5,5" has
// 2 entries over 10 units, 0.2 per unit, hence 20 pieces.
QString dashedLine(const QString& dashes)
{
    return QStringLiteral("<path d='M0,0 L100,0' stroke='black' stroke-dasharray='") + dashes + QStringLiteral("'/>");
}

} // namespace

// The limit itself is still allowed: 100 / 0.001 gives 100000 pieces and keeps its dashes, while
// 100 / 0.0009 gives about 111111 and is reported as infinity instead of the number.
TEST(SvgDashBudget, MeasuresAgainstTheBudget)
{
    // Where a bad list stands decides its effect. On a drawn shape it makes the result infinite,
    // in unused defs it counts as 0, and in a style sheet it is infinite even though no shape is
    // present. A malformed path matters only when it is dashed. In the inherited case the outlines
    // add up: a line of 100 and a rect of 2 * (10 + 15) = 50, times 0.2, give 30.
    const struct {
        const char* name;
        QString svg;
        double pieces; // kInf for "cannot be estimated"
        bool stripped;
    } cases[] = {
        {"5,5 over 100 units", picture(dashedLine(u"5,5"_s)), 20, false},
        {"exactly the budget", picture(dashedLine(u"0.001"_s)), 100000, false},
        {"just over", picture(dashedLine(u"0.0009"_s)), kInf, true},
        {"no size: scale 1000 / 100", picture(dashedLine(u"5,5"_s), QString()), 200, false},
        {"percent in a reached list", picture(dashedLine(u"5%, 10%"_s)), kInf, true},
        {"unreadable list", picture(dashedLine(u"5 x"_s)), kInf, true},
        {"unreadable list in unused defs", picture(u"<defs>"_s + dashedLine(u"5%"_s) + u"</defs>"_s), 0, false},
        {"none", picture(dashedLine(u"none"_s)), 0, false},
        {"nothing dashed", picture(u"<path d='M0 0 L100 0'/>"_s), 0, false},
        {"style sheet reaches unstroked shapes",
         picture(u"<style>.a{stroke-dasharray:5 5}</style><path d='M0 0 L100 0' fill='red'/>"_s), 20, false},
        {"unreadable style sheet rule", picture(u"<style>path{stroke-dasharray:1%}</style>"_s), kInf, true},
        {"dash list inherited from a group",
         picture(u"<g stroke-dasharray='5 5'><path d='M0 0 L100 0'/><rect width='10' height='15'/></g>"_s), 30,
         false},
        {"style attribute wins over the attribute",
         picture(u"<path d='M0 0 L100 0' stroke-dasharray='5 5' style='stroke-dasharray: 10 10;stroke:red'/>"_s), 10,
         false},
        {"inherit sets nothing", picture(u"<g stroke-dasharray='5 5'><path d='M0 0 L100 0' stroke-dasharray='inherit'/></g>"_s),
         20, false},
        {"transform scales the outline", picture(u"<g transform='scale(3 -5)'>"_s + dashedLine(u"5,5"_s) + u"</g>"_s),
         100, false},
        {"path starting with a number", picture(u"<path d='10 10 L 5 5' stroke-dasharray='5'/>"_s), kInf, true},
        {"undashed malformed path", picture(u"<path d='10 10 L 5 5'/>"_s), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = tree(c.svg);
        const double pieces = SvgDashBudget::measure(*root);
        // The difference of two infinities is NaN, so infinity is tested by itself rather than
        // with a tolerance. The tolerance in the other branch is relative, which means that the
        // cases expecting 0 must be met exactly.
        if (std::isinf(c.pieces))
            EXPECT_TRUE(std::isinf(pieces)) << pieces;
        else
            EXPECT_NEAR(pieces, c.pieces, 1e-6 * c.pieces);
        // Taken before apply, which edits the tree in place. A picture within the budget must be
        // written back unchanged, character for character.
        const QString before = SvgXml::write(*root);
        const int removed = SvgDashBudget::apply(*root);
        EXPECT_EQ(removed > 0, c.stripped);
        if (c.stripped)
            EXPECT_FALSE(SvgXml::write(*root).contains(u"dasharray"));
        else
            EXPECT_EQ(SvgXml::write(*root), before);
    }
}

TEST(SvgDashBudget, FollowsUseReferences)
{
    const QString circle = u"<defs><circle id='c' r='10' stroke-dasharray='1'/></defs>"_s;
    // One circle is 20π, about 62.8 units, and a list of "1" has one entry per unit, so the length
    // is also the number of pieces.
    const double one = 10 * 6.283185307179586;
    EXPECT_EQ(SvgDashBudget::measure(*tree(picture(circle))), 0);
    QString tenUses;
    for (int i = 0; i < 10; ++i)
        tenUses += u"<use href='#c'/>"_s;
    EXPECT_NEAR(SvgDashBudget::measure(*tree(picture(circle + tenUses))), 10 * one, 1e-9);
    // Through xlink:href too, with the use's own transform.
    EXPECT_NEAR(SvgDashBudget::measure(*tree(picture(
                    circle + u"<use xmlns:xlink='http://www.w3.org/1999/xlink' xlink:href='#c' transform='scale(2)'/>"_s))),
                2 * one, 1e-9);
    // Missing targets and references to itself are skipped.
    EXPECT_EQ(SvgDashBudget::measure(*tree(picture(circle + u"<use href='#nothing'/><use id='u' href='#u'/>"_s))), 0);
    // A use inside the group it references is followed once per chain: the group's
    // line is counted at the top and once more through the use.
    EXPECT_NEAR(SvgDashBudget::measure(*tree(picture(u"<g id='g'>"_s + dashedLine(u"5,5"_s) +
                                                      u"<use href='#g'/></g>"_s))),
                40, 1e-9);
    // A symbol counts only where it is used, sized by the use's width.
    const QString symbol =
        u"<symbol id='s' viewBox='0 0 10 10'><path d='M0 0 L10 0' stroke-dasharray='1 1'/></symbol>"_s;
    EXPECT_EQ(SvgDashBudget::measure(*tree(picture(symbol))), 0);
    // The viewBox is 10 by 10 and the use 50 by 20, so the ratios are 5 and 2 and the larger one
    // counts: 10 units * 5 * 1 entry per unit = 50.
    EXPECT_NEAR(SvgDashBudget::measure(*tree(picture(symbol + u"<use href='#s' width='50' height='20'/>"_s))),
                10 * 5 * 1, 1e-9);
}

// The path at the bottom has length 0, so however often it is visited the pieces add up to 0.
// Infinity can therefore come only from the cap on steps, not from the budget.
TEST(SvgDashBudget, FanOutPastTheStepCapStripsTheDashes)
{
    // Each level uses the one below twice: 2^22 visits of the bottom level.
    QString body = u"<defs><path id='l0' d='M0 0 L0 0' stroke-dasharray='1'/>"_s;
    for (int i = 1; i <= 22; ++i)
        body += QStringLiteral("<g id='l%1'><use href='#l%2'/><use href='#l%2'/></g>").arg(i).arg(i - 1);
    body += u"</defs><use href='#l22'/>"_s;
    auto root = tree(picture(body));
    EXPECT_TRUE(std::isinf(SvgDashBudget::measure(*root)));
    EXPECT_EQ(SvgDashBudget::apply(*root), 1);
    // Without dashing, the same tree is answered without a walk.
    auto plain = tree(picture(QString(body).replace(u" stroke-dasharray='1'"_s, QString())));
    EXPECT_EQ(SvgDashBudget::measure(*plain), 0);
}

// The elements are siblings, so the XML itself is shallow and the depth lies in the references
// alone. A walk that called itself for each link would need some 150000 nested calls; returning a
// result at all is part of what is checked.
TEST(SvgDashBudget, LongReferenceChainsDoNotRecurse)
{
    // 150000 uses, each referencing the next: a chain deeper than any call stack.
    QString body;
    const int n = 150000;
    for (int i = 0; i < n; ++i)
        body += QStringLiteral("<use id='u%1' href='#u%2'/>").arg(i).arg(i + 1);
    body += QStringLiteral("<path id='u%1' d='M0 0 L100 0' stroke-dasharray='5 5'/>").arg(n);
    auto root = tree(picture(body));
    // The first use alone walks the whole chain; the uses after it reach the step cap.
    EXPECT_TRUE(std::isinf(SvgDashBudget::measure(*root)));
}

// The density is the number of entries divided by their sum, with units converted: 3pt is 4
// pixels, hence 1/4. A list with an odd count needs no doubling, since that doubles both numbers.
// "none", an empty list and a sum of zero give 0, a solid line, whereas nullopt means unreadable.
// 1e-400 underflows to 0 but still counts as an entry, so "2 1e-400" is 2 / 2; 1e400 overflows and
// makes the list unreadable.
TEST(SvgDashBudget, DashDensity)
{
    const struct {
        const char* list;
        std::optional<double> density;
    } cases[] = {
        {"5,5", 0.2},       {" 5 , 5 ", 0.2}, {"none", 0.0},     {"", 0.0},           {"0 0", 0.0},
        {"1in", 1.0 / 96},  {"3pt", 0.25},    {"1e1 10", 0.1},   {"+2 2", 0.5},       {"5%", std::nullopt},
        {"5 x", std::nullopt}, {"-1 2", std::nullopt}, {"5,,5", 0.2}, {",5", std::nullopt}, {"2 1e-400", 1.0},
        {"1 1e400", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const auto density = SvgDashBudget::dashDensity(QString::fromUtf8(c.list));
        // Must be an ASSERT, because the lines below dereference the expected value whenever the
        // measured one is present.
        ASSERT_EQ(density.has_value(), c.density.has_value());
        if (density) {
            EXPECT_NEAR(*density, *c.density, 1e-12);
        }
    }
}

// The scale is an upper bound on the stretch, not the exact value. matrix(2 0 0 2 0 0) doubles
// lengths but counts as 4, and skewX(45) stretches by at most about 1.62 but counts as 2. scale
// takes its larger factor without the sign, lists multiply, and moves and rotations count as 1, as
// does text that cannot be read.
TEST(SvgDashBudget, TransformScale)
{
    const struct {
        const char* transform;
        double scale;
    } cases[] = {
        {"skewX(45)", 2.0},
        {"matrix(2 0 0 2 0 0)", 4.0},
        {"scale(3 -5)", 5.0},
        {"scale(-4)", 4.0},
        {"translate(10 20) rotate(30)", 1.0},
        {"scale(2) scale(3)", 6.0},
        {"matrix(1 2 3)", 1.0},
        {"scale (2,4)", 4.0},
        {"scale(2", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transform);
        const QString text = QString::fromUtf8(c.transform);
        // The view does not own its characters, so the QString has to stay in a named variable
        // until the call is done.
        const QStringView view = text;
        EXPECT_NEAR(SvgDashBudget::transformScale(&view), c.scale, 1e-12);
    }
    // A null pointer, as opposed to an empty text, also means no scaling.
    EXPECT_EQ(SvgDashBudget::transformScale(nullptr), 1.0);
}

// Curves are measured by a bound that is cheap and never too short. The polygon through the
// control points is at least as long as the curve: C0 3 4 3 4 0 gives 3 + 4 + 3 = 10. An arc
// counts as twice its chord plus the circumference of a circle with the larger radius, here 2 * 10
// + 5 * 2π. Moves add nothing, the line drawn by a close does, and data that cannot be read gives
// infinity.
TEST(SvgDashBudget, PathLength)
{
    const struct {
        const char* d;
        double length;
    } cases[] = {
        {"M0,0 L100,0", 100},
        {"M0 0 10 0 10 10", 20},                 // further pairs draw lines
        {"m10 10 l3 4 l3 4", 10},                // relative
        {"M0 0 H10 V10 h-10 z", 40},
        {"M0 0 L3 4 Z M10 10 L13 14 Z", 20},
        {"M0 0 C0 3 4 3 4 0", 10},               // through the control points
        {"M0 0 Q3 4 6 0", 10},
        {"M0 0 S3 4 6 0", 16},                   // plus the chord
        {"M0 0 T3 4", 10},                       // twice the chord
        {"M0 0 A5 2 0 1 1 10 0", 20 + 5 * 6.283185307179586},
        {"M0 0 A5 2 0 11 10 0", 20 + 5 * 6.283185307179586}, // flags without separator
        {"M0 0 A5 2 0 2 1 10 0", kInf},          // a flag is 0 or 1
        {"10 10 L5 5", kInf},
        {"M0 0 L10 0 Z 5 5", kInf},
        {"M0 0 B10 0", kInf},
        {"M0 0 L10", kInf},
        {"M0 0 e5", kInf},
        {"M0 0 L1e400 0", kInf},
        // Longer than a number usually is, and still read in full.
        {"M0 0 H0000000000000000000000000000000000000000000000000000000000000000000000000012.5", 12.5},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        const double length = SvgDashBudget::pathLength(QString::fromUtf8(c.d));
        if (std::isinf(c.length))
            EXPECT_TRUE(std::isinf(length)) << length;
        else
            EXPECT_NEAR(length, c.length, 1e-9);
    }
}

// Signs of radii are dropped and an ellipse counts as a circle of its larger radius. A polygon
// includes its closing side, 5 + 4 + 3 = 12, while a polyline ignores a coordinate left without a
// partner: the trailing 7 leaves 5 + 6 = 11.
TEST(SvgDashBudget, ShapeLengthsAndSizes)
{
    const struct {
        const char* element;
        double length;
    } cases[] = {
        {"<line x1='0' y1='0' x2='-3' y2='-4'/>", 5},
        {"<rect width='10' height='5%'/>", 2 * (10 + 50)}, // percent of the reference size 1000
        {"<circle r='1in'/>", 96 * 6.283185307179586},
        {"<ellipse rx='2' ry='-3'/>", 3 * 6.283185307179586},
        {"<polyline points='0,0 3,4 3,10 7'/>", 11},
        {"<polygon points='0,0 3,4 3,0'/>", 12},
        {"<polygon points='0,0'/>", 0},
        {"<g/>", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        EXPECT_NEAR(SvgDashBudget::shapeLength(*tree(QString::fromUtf8(c.element)), SvgXmlDocument::kRoot, 1000),
                    c.length, 1e-9);
    }
    EXPECT_EQ(SvgDashBudget::referenceSize(*tree(u"<svg viewBox='0 0 3000 -4000' width='20cm'/>"_s)), 4000);
    // The viewBox has only three numbers and is ignored, otherwise the answer would be at least
    // 3000. The width counts by its bare number, 2500, with no conversion from mm.
    EXPECT_EQ(SvgDashBudget::referenceSize(*tree(u"<svg viewBox='0 0 3000' width='2500mm'/>"_s)), 2500);
    EXPECT_EQ(SvgDashBudget::referenceSize(*tree(u"<svg/>"_s)), 1000);
    EXPECT_TRUE(std::isinf(SvgDashBudget::referenceSize(*tree(u"<svg height='1e999'/>"_s))));

    // The <use> is node 1, the viewport's only child.
    auto viewport = tree(u"<svg viewBox='0 0 10 20' width='50' height='50'><use width='200'/></svg>"_s);
    // The larger of the two ratios wins: 50 / 10 = 5 against 50 / 20 = 2.5.
    EXPECT_EQ(SvgDashBudget::viewportScale(*viewport, SvgXmlDocument::kRoot, kSvgNoNode, 1000), 5);
    // The width of the use replaces that of the viewport, so the ratio becomes 200 / 10 = 20.
    EXPECT_EQ(SvgDashBudget::viewportScale(*viewport, SvgXmlDocument::kRoot, 1, 1000), 20);
    // A viewBox side of 0 has no usable ratio, so the scale stays 1.
    EXPECT_EQ(SvgDashBudget::viewportScale(*tree(u"<svg viewBox='0 0 0 20' width='50'/>"_s), SvgXmlDocument::kRoot,
                                           kSvgNoNode, 1000),
              1);
}

TEST(SvgDashBudget, StripRemovesEveryDeclaration)
{
    auto root = tree(u"<svg stroke-dasharray='1'><path style='stroke:red;stroke-dasharray:4 2;fill:none'/>"
                     "<style>a{STROKE-DASHARRAY : 1 2}b{fill:red}</style>"
                     "<path style='stroke-stroke-dasharray:1;dasharray:2'/><style>stroke-dasharray:1</style></svg>"_s);
    // The five are the root's attribute, one declaration in each of the two style attributes and
    // one in each of the two style sheets.
    EXPECT_EQ(SvgDashBudget::strip(*root), 5);
    EXPECT_EQ(SvgXml::write(*root), u"<svg><path style=\"stroke:red;fill:none\"/><style>a{}b{fill:red}</style>"
                                    "<path style=\"stroke- dasharray:2\"/><style/></svg>"_s);
}

// Text on both sides of a removed declaration could join into something new, so a space is left
// where the two ends would form one word: "u" and "rl(" would become url(, "@i" and "mport" an
// @import, and a backslash before "75" an escape for "u". No space is needed next to a brace or
// semicolon. Removal repeats until nothing is left to find: taking out the inner declaration of
// the sixth case leaves "stroke-dasharray :5;", which goes too, hence a count of 2.
TEST(SvgTextScan, RemovalsDoNotAssembleNewDeclarations)
{
    const struct {
        const char* text;
        const char* dashless;
        int count;
    } cases[] = {
        {"stroke:red;stroke-dasharray:4 2;fill:none", "stroke:red;fill:none", 1},
        {"stroke-stroke-dasharray:1;dasharray:2", "stroke- dasharray:2", 1},
        {"ustroke-dasharray:1;rl(http://x)", "u rl(http://x)", 1},
        {"\\stroke-dasharray:1;75 rl(x)", "\\ 75 rl(x)", 1},
        {"@istroke-dasharray:1 2;mport 'x';", "@i mport 'x';", 1},
        {"stroke-dasharray stroke-dasharray:1; :5;x", "x", 2},
        {"stroke-dasharray x", "stroke-dasharray x", 0},
        {"a{stroke-dasharray:1}b", "a{}b", 1},
        {"STROKE-DASHARRAY : 1", "", 1},
        {"\u017Ftroke-dasharray:1;fill:red", "fill:red", 1}, // the long s folds to "s"
        {"stroke:red;dasharray:1", "stroke:red;dasharray:1", 0},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString input = QString::fromUtf8(c.text);
        const auto [text, count] = SvgTextScan::removeDashDeclarations(input);
        EXPECT_EQ(text, QString::fromUtf8(c.dashless));
        EXPECT_EQ(count, c.count);
        // The quick test that lets most style attributes skip the removal never
        // skips one the removal would change.
        if (count > 0) {
            EXPECT_TRUE(SvgTextScan::mayHoldDashDeclaration(input));
        }
        // A text that holds the name without being a declaration, such as "stroke-dasharray x", is
        // checked by neither branch: the quick test may answer yes there, at the cost of a removal
        // that changes nothing.
        if (!text.contains(u"stroke-dasharray", Qt::CaseInsensitive) && count == 0) {
            EXPECT_FALSE(SvgTextScan::mayHoldDashDeclaration(input));
        }
    }
}

} // namespace svg_dash_budget_test
