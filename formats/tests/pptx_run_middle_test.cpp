/*
 * Checks the steps that narrow a text edit to the runs it touches. commonPrefix and commonSuffix
 * measure in characters what old and new runs share, split turns those lengths into a range of the
 * paragraph's inlines to replace, and cut takes the matching piece out of the new runs. similarity
 * scores how close two sets of run properties are. The helpers build runs and inlines without any
 * XML behind them.
 */
#include "formats/pptx/patch/pptx_run_middle.h"

#include "model/text/text_body.h"

#include <gtest/gtest.h>

namespace pptx_run_middle_test {

using namespace pellavo::formats;
using namespace pellavo::model;

namespace {

Ref<RunProps> boldProps()
{
    RunProps props;
    props.bold = true;
    return makeRef<RunProps>(std::move(props));
}

Ref<TextRun> plain(const QString& text)
{
    return TextRun::make(text, RunProps::empty());
}

Ref<TextRun> bold(const QString& text)
{
    return TextRun::make(text, boldProps());
}

// The last value tells a text run from a foreign element. It decides how split treats an inline
// that adds no characters: an empty run may be replaced, while a foreign one at either end is
// kept.
PptxInline run(const QString& text)
{
    return PptxInline{nullptr, text, RunProps::empty(), true};
}

PptxInline foreign()
{
    return PptxInline{nullptr, QString(), RunProps::empty(), false};
}

// The bar after each run makes run bounds visible, and an empty run would show up as a lone bar.
QString joined(const PptxRunMiddle::RunList& runs)
{
    QString out;
    for (const auto& r : runs)
        out += r->text + u'|';
    return out;
}

} // namespace

// Both lengths count characters, wherever the run bounds lie, and stop where text or properties
// change. In "made bold" the text is equal throughout, yet the prefix ends after "one " (4) and
// the suffix starts at " three" (6), because "two" changed its properties.
TEST(PptxRunMiddle, CommonPrefixAndSuffixStopAtTextOrPropertyChanges)
{
    struct Case {
        const char* name;
        PptxRunMiddle::RunList before;
        PptxRunMiddle::RunList after;
        qsizetype prefix;
        qsizetype suffix;
    };
    const std::vector<Case> cases{
        {"appended", {plain("Hello")}, {plain("Hello!")}, 5, 0},
        {"word replaced", {plain("one two three")}, {plain("one TWO three")}, 4, 6},
        {"run bounds differ", {plain("ab"), plain("cd")}, {plain("abcd")}, 4, 4},
        {"made bold", {plain("one two three")}, {plain("one "), bold("two"), plain(" three")}, 4, 6},
        {"properties differ at once", {plain("abc")}, {bold("abc")}, 0, 0},
        {"empty runs skipped", {plain(""), plain("xy")}, {plain("xy"), plain("")}, 2, 2},
        {"nothing in common", {plain("abc")}, {plain("xyz")}, 0, 0},
        {"both empty", {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PptxRunMiddle::commonPrefix(c.before, c.after), c.prefix) << c.name;
        EXPECT_EQ(PptxRunMiddle::commonSuffix(c.before, c.after), c.suffix) << c.name;
    }
}

// In the expected values the first two numbers bound the replaced inlines, the end excluded, and
// the last two are the prefix and suffix cut back to whole runs. With "ab", a foreign element and
// "cd", a prefix of 3 ends inside "cd": it shrinks to 2 and inline 2 alone is replaced, giving {2,
// 3, 2, 0}.
TEST(PptxRunMiddle, SplitsInlinesIntoPrefixMiddleAndSuffix)
{
    struct Case {
        const char* name;
        std::vector<PptxInline> inlines;
        qsizetype oldLength, newLength, prefix, suffix;
        PptxRunMiddle::Split expected;
    };
    const std::vector<Case> cases{
        {"appending keeps the run in the prefix", {run("Hello")}, 5, 6, 5, 0, {1, 1, 5, 0}},
        {"a changed word takes its whole run", {run("one two three")}, 13, 13, 4, 6, {0, 1, 0, 0}},
        {"foreign element before the change stays in front",
         {run("ab"), foreign(), run("cd")}, 4, 4, 3, 0, {2, 3, 2, 0}},
        {"foreign element after the change stays behind",
         {run("ab"), foreign(), run("cd")}, 4, 4, 1, 2, {0, 1, 0, 2}},
        {"changes on both sides put it in the middle",
         {run("ab"), foreign(), run("cd")}, 4, 4, 1, 0, {0, 3, 0, 0}},
        {"an empty run right after the prefix goes with the middle",
         {run("ab"), run(""), run("cd")}, 4, 5, 2, 2, {1, 2, 2, 2}},
        {"prefix and suffix never overlap in the shorter text", {run("aa")}, 2, 3, 2, 2, {1, 1, 2, 0}},
        {"a full rewrite keeps only foreign elements at the ends",
         {foreign(), run("ab"), foreign()}, 2, 2, 0, 0, {1, 2, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PptxRunMiddle::split(c.inlines, c.oldLength, c.newLength, c.prefix, c.suffix), c.expected)
            << c.name;
}

TEST(PptxRunMiddle, CutsRunsToARange)
{
    const PptxRunMiddle::RunList runs{plain("one "), bold("two"), plain(" three")};
    EXPECT_EQ(joined(PptxRunMiddle::cut(runs, 0, 13)), "one |two| three|");
    // The end is excluded. The runs cover 0 to 4, 4 to 7 and 7 to 13, so 2 to 9 leaves "e ", the
    // whole of "two" and " t".
    EXPECT_EQ(joined(PptxRunMiddle::cut(runs, 2, 9)), "e |two| t|");
    EXPECT_EQ(joined(PptxRunMiddle::cut(runs, 4, 7)), "two|");
    EXPECT_EQ(joined(PptxRunMiddle::cut(runs, 5, 5)), "");
    // A run wholly inside is the same run object.
    EXPECT_EQ(PptxRunMiddle::cut(runs, 4, 7).front(), runs[1]);
}

// Each of fifteen fields scores one point when equal, and two unset fields count as equal, so a
// pair of default values also reaches 15.
TEST(PptxRunMiddle, SimilarityCountsEqualFields)
{
    RunProps base;
    base.size = 1800;
    base.color = FixedColor::make(0x112233);
    base.latinFont = FontRef{NamedFont{"Inter"}};
    EXPECT_EQ(PptxRunMiddle::similarity(base, base), 15);
    EXPECT_EQ(PptxRunMiddle::similarity(RunProps{}, RunProps{}), 15);

    RunProps boldOne = base;
    boldOne.bold = true;
    EXPECT_EQ(PptxRunMiddle::similarity(base, boldOne), 14);

    // Bold, size, italic and colour differ from base, so 15 - 4 = 11. A colour one step away loses
    // the full point, as there is no partial score. The limit kBorrowAt has to stay above 11.
    RunProps far = boldOne;
    far.size = 2400;
    far.italic = true;
    far.color = FixedColor::make(0x112234);
    EXPECT_EQ(PptxRunMiddle::similarity(base, far), 11);
    EXPECT_LT(PptxRunMiddle::similarity(base, far), PptxRunMiddle::kBorrowAt);

    // The field kind is not among the fifteen.
    RunProps field = base;
    field.field = FieldKind::slideNumber;
    EXPECT_EQ(PptxRunMiddle::similarity(base, field), 15);
}

} // namespace pptx_run_middle_test
