/*
 * Checks how AnimFormula parses, evaluates, compares and rewrites animation formulas, from single
 * operators up to its limits and its use from several threads. Most value checks go through eval,
 * which parses a text and evaluates it with the given variables, while the refusal checks call
 * parse directly and expect none. The last two tests put load on the parser, with four tasks in a
 * pool and with generated texts. The generator starts from a constant, so each run sees the same
 * texts.
 */
#include "model/animation/anim_formula.h"
#include "model/base/text_form.h"
#include "model/base/worker_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace anim_formula_test {

using namespace pellavo::model;

namespace {

double eval(const QString& text, AnimVariables v = {})
{
    auto f = AnimFormula::parse(text);
    EXPECT_TRUE(f.has_value()) << text.toStdString();
    // NaN equals nothing under EXPECT_DOUBLE_EQ, so a text that does not parse fails the caller's
    // comparison too. Where a caller expects NaN, the EXPECT_TRUE above is what catches it.
    return f ? f->evaluate(v) : std::nan("");
}

QString nested(int depth, const QString& inner)
{
    // nested(2, "7") gives "((7))".
    return QString(depth, u'(') + inner + QString(depth, u')');
}

} // namespace

TEST(AnimFormula, EvaluatesOperatorsWithTheirPrecedenceAndAssociativity)
{
    // The rows pin the grouping: -2^2 is (-2)^2 = 4 because the sign binds tighter than the power,
    // 2^3^2 is 2^9 = 512 because powers group from the right, and 10-4-3 is 6-3 = 3 because
    // subtraction groups from the left.
    struct Row {
        const char* text;
        double value;
    } rows[] = {
        {"-2^2", 4},       {"2^3^2", 512},   {"8/2/2", 2},       {"2^-1", 0.5},   {"1+2*3", 7},
        {"(1+2)*3", 9},    {"10-4-3", 3},    {"1e5", 100000},    {".5", 0.5},     {"+-+3", -3},
        {"2 ^ 3", 8},      {"\t1 +\t2", 3},  {"log(e)", 1},      {"ln(e)", 1},    {"abs(-3)", 3},
        {"deg(pi)", 180},  {"rad(180)", 3.141592653589793},      {"max(1, 2)", 2}, {"min(1,2)", 1},
        {"sqrt(16)", 4},   {"floor(1.7)", 1}, {"ceil(1.2)", 2},  {"exp(0)", 1},   {"sin (0)", 0},
        {"1.5E2", 150},    {"2e-1", 0.2},    {"--2", 2},
    };
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(eval(QString::fromUtf8(row.text)), row.value) << row.text;
}

TEST(AnimFormula, ReadsVariablesFromTheBoxAndProgress)
{
    // All five values differ, so mixing up two variables shows in the results. $ reads the
    // progress: 0.75 * 2 = 1.5.
    const AnimVariables v{.x = 0.25, .y = 0.5, .width = 0.1, .height = 0.2, .progress = 0.75};
    EXPECT_DOUBLE_EQ(eval("x+width/2", v), 0.3);
    EXPECT_DOUBLE_EQ(eval("y-height", v), 0.3);
    EXPECT_DOUBLE_EQ(eval("$*2", v), 1.5);
    EXPECT_DOUBLE_EQ(eval("0-width/2", v), -0.05);
}

TEST(AnimFormula, RefusesInvalidTexts)
{
    // Line breaks are refused even at the ends, where spaces are allowed. Names are
    // case-sensitive, 2x is no multiplication, an exponent needs digits, and a function takes its
    // exact number of arguments.
    const char* invalid[] = {
        "", "   ", "2x", "x y", "sin()", "max(1)", "max(1,2,3)", "sin", "X", "1e", "1e+", "1.2.3", ".",
        "x\n", "\nx", "(1", "1)", "1 +", "#", "foo(1)", "max(1 2)", "x\r", "1++", "e5",
    };
    for (const char* text : invalid)
        EXPECT_FALSE(AnimFormula::parse(QString::fromUtf8(text)).has_value()) << text;
}

TEST(AnimFormula, KeepsTheTrimmedSourceAndComparesBySource)
{
    auto f = AnimFormula::parse(u"  x  ");
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->source(), "x");
    EXPECT_EQ(f->toString(), "AnimFormula(x)");
    EXPECT_EQ(*f, *AnimFormula::parse(u"x"));
    EXPECT_EQ(f->hash(), AnimFormula::parse(u"x")->hash());
    // x+0 has the same value as x for ordinary numbers, but equality goes by the source text.
    EXPECT_FALSE(*f == *AnimFormula::parse(u"x+0"));
}

TEST(AnimFormula, LimitsLengthAndNesting)
{
    // 1 + 255 + 1 + 254 + 1 = 512 characters, the longest text accepted. It is nearly all spaces,
    // so the nesting limit plays no part.
    QString atLimit = QStringLiteral("1") + QString(255, u' ') + QStringLiteral("+") + QString(254, u' ') + u'1';
    ASSERT_EQ(atLimit.size(), 512);
    EXPECT_DOUBLE_EQ(eval(atLimit), 2);
    // The extra character is a trailing space, so the length must be measured before trimming.
    EXPECT_FALSE(AnimFormula::parse(atLimit + u' ').has_value());

    EXPECT_DOUBLE_EQ(eval(nested(31, "7")), 7);
    EXPECT_FALSE(AnimFormula::parse(nested(32, "7")).has_value());
    // Unary minus signs count as nesting too.
    EXPECT_DOUBLE_EQ(eval(QString(31, u'-') + u'1'), -1);
    EXPECT_FALSE(AnimFormula::parse(QString(32, u'-') + u'1').has_value());
    // Function argument lists count twice (the list and the sum of the argument).
    EXPECT_TRUE(AnimFormula::parse(nested(29, "abs(1)")).has_value());
    // 30 brackets and the two levels of abs make 32, the depth that is refused above; 29 brackets
    // make 31, which still passes.
    EXPECT_FALSE(AnimFormula::parse(nested(30, "abs(1)")).has_value());
}

TEST(AnimFormula, FollowsDoubleArithmeticWithoutFailing)
{
    EXPECT_TRUE(std::isinf(eval("1/0")));
    EXPECT_TRUE(std::isnan(eval("0/0")));
    EXPECT_TRUE(std::isnan(eval("ln(0-1)")));
    EXPECT_TRUE(std::isnan(eval("(0-8)^0.5")));
    // Any number to the power 0 is 1, even a negative base, whose fractional power in the line
    // before is NaN.
    EXPECT_DOUBLE_EQ(eval("(0-8)^0"), 1);
    EXPECT_TRUE(std::isinf(eval("1e999")));
    EXPECT_DOUBLE_EQ(eval("1e-999"), 0);
    // NaN must come through from either argument. std::fmax, for one, would drop it and return 1
    // here.
    EXPECT_TRUE(std::isnan(eval("max(0/0, 1)")));
    EXPECT_TRUE(std::isnan(eval("min(1, 0/0)")));
    EXPECT_FALSE(std::signbit(eval("max(0-0, 0)")));
    // 0 and -0 compare equal, so only the sign bit can show that max picks the positive zero and
    // min the negative one.
    EXPECT_FALSE(std::signbit(eval("max(0, -0)")));
    EXPECT_TRUE(std::signbit(eval("min(0, -0)")));
    EXPECT_FALSE(std::signbit(eval("abs(-0)")));
}

TEST(AnimFormula, TellsWhetherItUsesProgress)
{
    EXPECT_TRUE(AnimFormula::parse(u"$*2")->usesProgress());
    // Progress must be found below the top level as well, here behind a minus inside an argument
    // list.
    EXPECT_TRUE(AnimFormula::parse(u"max(1, -$)")->usesProgress());
    EXPECT_FALSE(AnimFormula::parse(u"x+1")->usesProgress());
    EXPECT_FALSE(AnimFormula::parse(u"2^3")->usesProgress());
}

TEST(AnimFormula, RewritesVariableNamesBetweenPptxAndNeutralForms)
{
    EXPECT_EQ(AnimFormula::fromPptx(u"#ppt_x+#ppt_w/2"), "x+width/2");
    EXPECT_EQ(AnimFormula::fromPptx(u"ppt_h"), "height");
    EXPECT_EQ(AnimFormula::fromPptx(u"#ppt_y*2"), "y*2");
    // Whole names only, case-sensitive.
    EXPECT_EQ(AnimFormula::fromPptx(u"#ppt_xy+#PPT_x"), "#ppt_xy+#PPT_x");
    // The x inside max, and the one inside exp below, must survive: only whole names are replaced.
    EXPECT_EQ(AnimFormula::toPptx(u"x*max(width,1)"), "#ppt_x*max(#ppt_w,1)");
    EXPECT_EQ(AnimFormula::toPptx(u"exp(y)+height"), "exp(#ppt_y)+#ppt_h");
    EXPECT_EQ(AnimFormula::toPptx(u"xwidth"), "xwidth");
}

TEST(AnimFormula, ParsesFromManyThreadsAtOnce)
{
    // The cache and the patterns are shared by all threads; more texts than the
    // cache holds make it start over while others read it.
    pellavo::model::WorkerPool threads(QStringLiteral("pellavo.test"));
    // One counter per task, so the tasks never write to the same element and need no lock.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.start([t, &failures] {
            for (int i = 0; i < 1500; ++i) {
                const QString text = QStringLiteral("x+") + intText(i);
                auto f = AnimFormula::parse(text);
                // With x = 1 the text "x+7" must give 8. A formula handed out for the wrong text
                // would give another number and be counted.
                if (!f || f->evaluate({.x = 1}) != 1 + i)
                    ++failures[t];
                if (AnimFormula::fromPptx(u"#ppt_x") != "x")
                    ++failures[t];
            }
        });
    }
    // The tasks hold a reference to failures, so they must have ended before the counters are
    // read.
    threads.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

TEST(AnimFormula, SurvivesArbitraryInput)
{
    // Seeded garbage over the formula alphabet: parse either succeeds or gives none,
    // never throws or crashes, and whatever parses evaluates.
    const QString alphabet = QStringLiteral("0123456789.eE+-*/^()$, \txywidthgpmaxsinlo#_");
    uint64_t state = 0x243f6a8885a308d3ull;
    auto next = [&state](uint32_t bound) {
        // A xorshift step. It maps 0 to 0, so the state has to start with some other value.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state % bound);
    };
    int parsed = 0;
    for (int i = 0; i < 3000; ++i) {
        QString text;
        // Lengths run from 0 to 39, so empty texts take part too.
        const uint32_t length = next(40);
        for (uint32_t j = 0; j < length; ++j)
            text += alphabet[qsizetype(next(uint32_t(alphabet.size())))];
        std::optional<AnimFormula> f;
        ASSERT_NO_THROW(f = AnimFormula::parse(text)) << text.toStdString();
        if (f) {
            ++parsed;
            (void)f->evaluate({.x = 0.5, .y = 0.5, .width = 0.1, .height = 0.1, .progress = 0.5});
        }
    }
    // If every text were refused, the loop would never evaluate anything; at least one must parse.
    EXPECT_GT(parsed, 0);
}

} // namespace anim_formula_test
