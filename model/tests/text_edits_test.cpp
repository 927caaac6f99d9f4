// Editing text: replacing ranges (typing, deleting, pasting lines), the style typed
// text takes, restyling runs and paragraphs of a range, the text limits, and the
// identity of edits that change nothing.
#include "model/entity/model_limits.h"
#include "model/text/text_edits.h"

#include <gtest/gtest.h>

namespace text_edits_test {

using namespace pellavo::model;

namespace {

// Placeholder character of a field. It is legal in a run that carries a field, but is removed from
// typed text.
const QChar kField(0xFFFC);
// U+1F600, two UTF-16 code units.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");

// Each call makes a new object. An equal value made here is therefore a different Ref from kBold
// or kItalic, which some tests use to tell equality from identity.
Ref<RunProps> runProps(RunProps p) { return makeRef<RunProps>(std::move(p)); }
// Shared by the whole file, so a test can compare a run's props with this Ref to show that the
// object itself was carried through an edit.
const Ref<RunProps> kBold = runProps({.bold = true});
const Ref<RunProps> kItalic = runProps({.italic = true});

Ref<TextRun> run(const QString& text, Ref<RunProps> props = RunProps::empty())
{
    return TextRun::make(text, std::move(props));
}

// Unlike a plain key, the level can differ between paragraphs, and so tells whose attributes
// survived a merge.
Ref<ParagraphAttrs> attrs(int key, int level = 0)
{
    return makeRef<ParagraphAttrs>(ParagraphAttrs{.level = level, .key = key});
}

Ref<Paragraph> para(int key, Paragraph::RunList runs = {})
{
    return Paragraph::make(attrs(key), std::move(runs));
}

// Stores the paragraphs as given, with no repair of keys or runs. With an empty list it serves as
// the plain body from which the editing operations are set up.
Ref<TextBody> body(TextContent::ParagraphList paragraphs)
{
    return makeRef<TextBody>(TextBody{.content = TextContent::make(std::move(paragraphs))});
}

// "text" per run, "|" between runs, one string per paragraph.
std::vector<QString> shape(const TextBody& b)
{
    // A paragraph without runs and one holding a single empty run both give "". Tests that care
    // about the difference also check runs.empty().
    std::vector<QString> out;
    for (const auto& p : b.paragraphs()) {
        QStringList runs;
        for (const auto& r : p->runs)
            runs << r->text;
        out.push_back(runs.join(u'|'));
    }
    return out;
}

std::vector<int> keysOf(const TextBody& b)
{
    std::vector<int> keys;
    for (const auto& p : b.paragraphs())
        keys.push_back(p->props->key);
    return keys;
}

// Runs f and expects a ModelLimitException with this key, the count the edit would have reached
// and the limit. An exception of another type is not caught here and fails the test on its own.
template <class F>
void expectLimit(F&& f, const char* key, int64_t value, int64_t max)
{
    try {
        f();
        // Reached only when f returns normally. It records a failure without ending the calling
        // test.
        ADD_FAILURE() << "no ModelLimitException for " << key;
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), QString::fromLatin1(key));
        EXPECT_EQ(e.value(), value);
        EXPECT_EQ(e.max(), max);
    }
}

} // namespace

// ---- typing and the style it takes ----

TEST(TextEdits, TypingIntoAnEmptyBodyMakesOneKeyedParagraphInTheEmptyStyle)
{
    // The content has no paragraph to type into, so the edit has to supply one and give it a
    // usable key, 1.
    const auto empty = makeRef<TextBody>(TextBody{.content = TextContent::empty()});
    const auto out = TextBody::replaceText(empty, 0, 0, QStringLiteral("abc"));
    ASSERT_EQ(out->paragraphs().size(), 1u);
    EXPECT_EQ(out->paragraphs()[0]->props->key, 1);
    ASSERT_EQ(out->paragraphs()[0]->runs.size(), 1u);
    EXPECT_EQ(out->paragraphs()[0]->runs[0]->text, QStringLiteral("abc"));
    EXPECT_EQ(out->paragraphs()[0]->runs[0]->props, RunProps::empty());
}

TEST(TextEdits, TypingAtARunBoundaryContinuesTheRunOnTheLeft)
{
    const auto b = body({para(1, {run("ab", kBold), run("cd", kItalic)})});
    // The caret is between the runs. The new text takes the bold style of the left run and then
    // joins it, so there are still two runs and not three.
    const auto out = TextBody::replaceText(b, 2, 2, QStringLiteral("x"));
    EXPECT_EQ(shape(*out), (std::vector<QString>{"abx|cd"}));
    EXPECT_EQ(*out->paragraphs()[0]->runs[0]->props, *kBold);
    // The run after the caret was not cut: it is the very same object.
    EXPECT_EQ(out->paragraphs()[0]->runs[1], b->paragraphs()[0]->runs[1]);
    EXPECT_EQ(out->paragraphs()[0]->props, b->paragraphs()[0]->props);
}

TEST(TextEdits, TypingStyleAtParagraphStartsAndInEmptyParagraphs)
{
    // The text is "\nabcd\n\n": the paragraphs start at offsets 0, 1, 6 and 7. Offset 3 is the
    // boundary between the bold and the italic run.
    const auto b = body({
        para(1),
        para(2, {run("ab", kBold), run("cd", kItalic)}),
        para(3),
        para(4),
    });
    // Start of a paragraph with runs: its first run.
    EXPECT_EQ(b->typingStyleAt(1), kBold);
    // Inside a run and at a boundary (left run).
    EXPECT_EQ(b->typingStyleAt(2), kBold);
    EXPECT_EQ(b->typingStyleAt(3), kBold);
    EXPECT_EQ(b->typingStyleAt(4), kItalic);
    // Empty paragraphs look back to the last run of the nearest paragraph with runs,
    // past other empty paragraphs; with none before them, the empty style.
    EXPECT_EQ(b->typingStyleAt(6), kItalic);
    EXPECT_EQ(b->typingStyleAt(7), kItalic);
    // This paragraph is empty and the first, so there is nothing to look back to. The search does
    // not go forward to the bold run after it.
    EXPECT_EQ(b->typingStyleAt(0), RunProps::empty());

    // The insertion must take the same style that typingStyleAt reports for its offset.
    const auto typed = TextBody::replaceText(b, 7, 7, QStringLiteral("z"));
    EXPECT_EQ(*typed->paragraphs()[3]->runs[0]->props, *kItalic);
}

TEST(TextEdits, TypingAfterAFieldKeepsItsLookButNotTheFieldOrInlineMarkup)
{
    // One item has the key "inline" and one has "rPr". Only the first is tied to the field itself,
    // so the test can tell selective removal from clearing all extras.
    const Extras kept(SourceFormat::pptx, {ExtraItem{"inline", "fld", "<a:fld/>"}, ExtraItem{"rPr", "extLst", "<x/>"}});
    const LinkAction link = UrlLink{"https://a.example"};
    const auto fieldProps = runProps({.bold = true, .link = link, .field = FieldKind::slideNumber, .extras = kept});
    const auto b = body({para(1, {run("Slide "), run(QString(kField), fieldProps)})});

    // Offset 7 is right after the placeholder: 6 units for "Slide " and 1 for the field. Carrying
    // the field over would turn the next typed letter into part of a slide number.
    const auto style = b->typingStyleAt(7);
    EXPECT_FALSE(style->field);
    EXPECT_EQ(style->bold, true);
    EXPECT_EQ(style->link, link);
    ASSERT_EQ(style->extras.items().size(), 1u);
    EXPECT_EQ(style->extras.items()[0].key, QStringLiteral("rPr"));

    const auto out = TextBody::replaceText(b, 7, 7, QStringLiteral("x"));
    EXPECT_EQ(shape(*out), (std::vector<QString>{QStringLiteral("Slide |") + kField + QStringLiteral("|x")}));
    EXPECT_EQ(out->paragraphs()[0]->runs[1], b->paragraphs()[0]->runs[1]); // the field run untouched
    EXPECT_FALSE(out->paragraphs()[0]->runs[2]->props->field);

    // Props without field or inline items come back as they are.
    EXPECT_EQ(body({para(1, {run("ab", kBold)})})->typingStyleAt(1), kBold);
}

TEST(TextEdits, AnExplicitStyleWinsOverTheTypingStyle)
{
    const auto b = body({para(1, {run("ab", kBold)})});
    // The style passed in differs from the bold around it, so the run is cut in two and the letter
    // stays a run of its own.
    const auto out = TextBody::replaceText(b, 1, 1, QStringLiteral("x"), kItalic);
    EXPECT_EQ(shape(*out), (std::vector<QString>{"a|x|b"}));
    EXPECT_EQ(out->paragraphs()[0]->runs[1]->props, kItalic);
}

TEST(TextEdits, TypedTextIsCleaned)
{
    const auto b = body({para(1, {run("ab")})});
    // Covers four cleaning rules at once: "\r\n" becomes one line feed, U+FFFC is dropped, U+2029
    // becomes the line break U+2028, and a surrogate without its partner becomes U+FFFD.
    const QString typed
        = QStringLiteral("x\r\ny") + QChar(0xFFFC) + QChar(0x2029) + QStringLiteral("z") + QChar(0xD800);
    const auto out = TextBody::replaceText(b, 1, 1, typed);
    EXPECT_EQ(out->plainText(), QStringLiteral("ax\ny") + QChar(0x2028) + QStringLiteral("z") + QChar(0xFFFD) + u'b');
    // Only the line feed splits; had "\r\n" counted as two breaks, there would be three
    // paragraphs.
    EXPECT_EQ(out->paragraphs().size(), 2u);
}

// ---- splitting and joining paragraphs ----

TEST(TextEdits, InsertingTwoLinesSplitsTheParagraphWithAKeyAboveEveryKey)
{
    const auto props = makeRef<ParagraphProps>(ParagraphProps{.alignment = ParagraphAlign::right});
    const auto ends = runProps({.size = 1400});
    const auto a = makeRef<ParagraphAttrs>(ParagraphAttrs{
        .level = 2, .props = props, .runDefaults = ends, .styleId = QStringLiteral("st"), .key = 4});
    // The keys are deliberately out of order. The highest, 7, belongs to the first paragraph and
    // not to the one being split.
    const auto b = body({para(7, {run("first")}), Paragraph::make(a, {run("xy")}), para(5, {run("last")})});

    // "first" and its separator take offsets 0 to 5, so 7 falls between "x" and "y". The first
    // half keeps key 4 and the second gets 7 + 1 = 8.
    const auto out = TextBody::replaceText(b, 7, 7, QStringLiteral("a\nb"));
    EXPECT_EQ(shape(*out), (std::vector<QString>{"first", "xa", "by", "last"}));
    EXPECT_EQ(keysOf(*out), (std::vector<int>{7, 4, 8, 5}));
    // Both halves carry the attributes of the split paragraph, sharing the same property objects;
    // only the key tells them apart.
    for (int i : {1, 2}) {
        const auto& at = *out->paragraphs()[size_t(i)]->props;
        EXPECT_EQ(at.level, 2);
        EXPECT_EQ(at.props, props);
        EXPECT_EQ(at.runDefaults, ends);
        EXPECT_EQ(at.styleId, QStringLiteral("st"));
    }
    EXPECT_EQ(out->paragraphs()[0], b->paragraphs()[0]);
    // The last paragraph has moved from index 2 to 3 but is still the same object.
    EXPECT_EQ(out->paragraphs()[3], b->paragraphs()[2]);
}

TEST(TextEdits, TwoLineFeedsInARowMakeAnEmptyMiddleParagraph)
{
    const auto b = body({para(1, {run("xy")})});
    const auto out = TextBody::replaceText(b, 1, 1, QStringLiteral("a\n\nb"));
    EXPECT_EQ(shape(*out), (std::vector<QString>{"xa", "", "by"}));
    // The empty line must not leave a run with empty text behind.
    EXPECT_TRUE(out->paragraphs()[1]->runs.empty());
    // Middle paragraphs are made before the last one.
    EXPECT_EQ(keysOf(*out), (std::vector<int>{1, 2, 3}));
}

TEST(TextEdits, EnterAtTheEndOfAParagraphAndAtItsStart)
{
    const auto b = body({para(1, {run("ab", kBold)})});
    // A line feed at the end leaves nothing to move, so the new paragraph is empty.
    const auto atEnd = TextBody::replaceText(b, 2, 2, QStringLiteral("\n"));
    EXPECT_EQ(shape(*atEnd), (std::vector<QString>{"ab", ""}));
    EXPECT_EQ(keysOf(*atEnd), (std::vector<int>{1, 2}));
    const auto atStart = TextBody::replaceText(b, 0, 0, QStringLiteral("\n"));
    EXPECT_EQ(shape(*atStart), (std::vector<QString>{"", "ab"}));
    // The text moved to the new paragraph is the same run object.
    EXPECT_EQ(atStart->paragraphs()[1]->runs[0], b->paragraphs()[0]->runs[0]);
}

TEST(TextEdits, DeletingAcrossParagraphsMergesIntoTheFirstParagraph)
{
    const auto p0 = para(10, {run("zero")});
    const auto p1 = Paragraph::make(attrs(11, 1), {run("one", kBold)});
    const auto p2 = Paragraph::make(attrs(12, 2), {run("two")});
    const auto p3 = Paragraph::make(attrs(13, 3), {run("three", kItalic)});
    const auto p4 = para(14, {run("four")});
    // The text is "zero\none\ntwo\nthree\nfour", with paragraphs starting at 0, 5, 9, 13 and 19.
    // Offset 6 is therefore after the "o" of "one" and 15 after the "th" of "three".
    const auto b = body({p0, p1, p2, p3, p4});
    // From "o|ne" to "th|ree".
    const auto out = TextBody::replaceText(b, 6, 15, QString());
    // "o" and "ree" now share a paragraph but stay two runs, since one is bold and the other
    // italic.
    EXPECT_EQ(shape(*out), (std::vector<QString>{"zero", "o|ree", "four"}));
    EXPECT_EQ(out->paragraphs()[1]->props, p1->props); // paragraph 1's attributes, key included
    EXPECT_EQ(out->paragraphs()[0], p0);
    EXPECT_EQ(out->paragraphs()[2], p4);
    EXPECT_EQ(keysOf(*out), (std::vector<int>{10, 11, 14}));
}

TEST(TextEdits, PastingLinesAcrossParagraphsKeepsFirstAndLastAttributes)
{
    const auto p1 = Paragraph::make(attrs(1, 1), {run("abc")});
    const auto p2 = Paragraph::make(attrs(2, 2), {run("def")});
    const auto b = body({p1, p2});
    // In "abc\ndef" offsets 1 and 6 leave "a" at the front and "f" at the back. The first pasted
    // line joins "a", the last joins "f", and the line between becomes a paragraph of its own.
    const auto out = TextBody::replaceText(b, 1, 6, QStringLiteral("X\nY\nZ"));
    EXPECT_EQ(shape(*out), (std::vector<QString>{"aX", "Y", "Zf"}));
    EXPECT_EQ(out->paragraphs()[0]->props, p1->props);
    EXPECT_EQ(out->paragraphs()[2]->props, p2->props);
    // The middle paragraph takes its level from the first paragraph of the range, not the last,
    // and its key is the highest one plus 1.
    EXPECT_EQ(out->paragraphs()[1]->props->level, 1);
    EXPECT_EQ(out->paragraphs()[1]->props->key, 3);

    // One line across the break leaves one paragraph: the second's attributes go.
    const auto single = TextBody::replaceText(b, 1, 6, QStringLiteral("Q"));
    EXPECT_EQ(shape(*single), (std::vector<QString>{"aQf"}));
    EXPECT_EQ(single->paragraphs()[0]->props, p1->props);
}

TEST(TextEdits, DeletingARunBetweenTwoEqualRunsJoinsThem)
{
    // The outer runs hold equal properties in two different objects, so joining them depends on
    // comparing values.
    const auto b = body({para(1, {run("ab", kBold), run("x", kItalic), run("cd", runProps({.bold = true}))})});
    const auto out = TextBody::replaceText(b, 2, 3, QString());
    ASSERT_EQ(out->paragraphs()[0]->runs.size(), 1u);
    EXPECT_EQ(out->paragraphs()[0]->runs[0]->text, QStringLiteral("abcd"));
    EXPECT_EQ(*out->paragraphs()[0]->runs[0]->props, *kBold);
}

TEST(TextEdits, ReplacingInsideARunCutsItAroundTheNewText)
{
    const auto b = body({para(1, {run("hello", kBold)})});
    // Both remaining pieces of the cut run keep the very props object of the original, as the
    // checks below require.
    const auto out = TextBody::replaceText(b, 1, 4, QStringLiteral("EY"), kItalic);
    EXPECT_EQ(shape(*out), (std::vector<QString>{"h|EY|o"}));
    EXPECT_EQ(out->paragraphs()[0]->runs[0]->props, kBold);
    EXPECT_EQ(out->paragraphs()[0]->runs[2]->props, kBold);
}

TEST(TextEdits, ReversedAndOutOfRangeOffsetsAreSwappedAndClamped)
{
    const auto b = body({para(1, {run("ab", kBold)}), para(2, {run("cd")})});
    // The range goes from after "a" to after "c" and so includes the paragraph break. "Z" takes
    // the bold style on the left of the range and merges with "a", which gives "aZ|d".
    const auto forward = TextBody::replaceText(b, 1, 4, QStringLiteral("Z"));
    const auto reversed = TextBody::replaceText(b, 4, 1, QStringLiteral("Z"));
    EXPECT_EQ(*reversed, *forward);
    EXPECT_EQ(shape(*forward), (std::vector<QString>{"aZ|d"}));

    // Both ends are clamped to the text length, 5, so the range collapses to a caret at the end.
    // In the next case both become 0.
    const auto past = TextBody::replaceText(b, 99, 120, QStringLiteral("!"));
    EXPECT_EQ(past->plainText(), QStringLiteral("ab\ncd!"));
    const auto before = TextBody::replaceText(b, -5, -1, QStringLiteral("!"));
    EXPECT_EQ(before->plainText(), QStringLiteral("!ab\ncd"));
    // Deleting the whole text still leaves one paragraph, the first, with its key; the result is
    // not an empty paragraph list.
    const auto everything = TextBody::replaceText(b, -3, 50, QString());
    EXPECT_EQ(shape(*everything), (std::vector<QString>{""}));
    EXPECT_EQ(keysOf(*everything), (std::vector<int>{1}));
}

// ---- surrogate pairs ----

TEST(TextEdits, OffsetsCountCodeUnitsAndNeverSplitASurrogatePair)
{
    // "a😀b": the emoji covers offsets 1 and 2.
    const auto b = body({para(1, {run(QStringLiteral("a") + kEmoji + QStringLiteral("b"))}), para(2, {run("c")})});
    // The pair takes offsets 1 and 2, so 3 is the first position after the emoji and 5 the start
    // of the second paragraph.
    EXPECT_EQ(TextBody::replaceText(b, 3, 3, QStringLiteral("X"))->plainText(),
              QStringLiteral("a") + kEmoji + QStringLiteral("Xb\nc"));
    EXPECT_EQ(TextBody::replaceText(b, 5, 5, QStringLiteral("X"))->plainText(),
              QStringLiteral("a") + kEmoji + QStringLiteral("b\nXc"));
    // Deleting half the pair deletes the whole character, from either side.
    EXPECT_EQ(TextBody::replaceText(b, 1, 2, QString())->plainText(), QStringLiteral("ab\nc"));
    // The range 2 to 3 starts inside the pair, so its start moves back to 1. In the range 1 to 2
    // above it is the end that moves, forward to 3.
    EXPECT_EQ(TextBody::replaceText(b, 2, 3, QString())->plainText(), QStringLiteral("ab\nc"));
    // A caret between the halves types before the character.
    EXPECT_EQ(TextBody::replaceText(b, 2, 2, QStringLiteral("X"))->plainText(),
              QStringLiteral("aX") + kEmoji + QStringLiteral("b\nc"));

    // A pair split over two runs (as a file may hold it) is still one character.
    const auto split = body({para(1, {run(kEmoji.left(1), kBold), run(kEmoji.mid(1) + QStringLiteral("z"))})});
    // The caret falls on a run boundary, but the units on its two sides form one character.
    // Looking at the left or right run alone would miss that, so the check has to reach across
    // runs.
    EXPECT_EQ(TextBody::replaceText(split, 1, 1, QStringLiteral("X"))->plainText(),
              QStringLiteral("X") + kEmoji + u'z');
}

TEST(TextEdits, RestylingNeverCutsASurrogatePairApart)
{
    const auto content = TextContent::make({para(1, {run(QStringLiteral("a") + kEmoji + QStringLiteral("b"))})});
    const auto edits = BodyTextEdits::forBody(*body({}));
    // The range ends between the halves and is widened to 3, so the bold run holds "a" and the
    // whole emoji.
    const auto out = edits.updateRuns(content, 0, 2, [](const Ref<RunProps>&) { return kBold; });
    ASSERT_EQ(out->paragraphs[0]->runs.size(), 2u);
    EXPECT_EQ(out->paragraphs[0]->runs[0]->text, QStringLiteral("a") + kEmoji);
    EXPECT_EQ(out->paragraphs[0]->runs[1]->text, QStringLiteral("b"));
}

// ---- limits ----

TEST(TextEdits, CharacterLimitAllowsTwoHundredThousandAndRefusesOneMore)
{
    // One character below the limit, so the next insertion lands exactly on it and the one after
    // exceeds it by one.
    const auto b = body({para(1, {run(QString(199999, u'x'))})});
    const auto full = TextBody::replaceText(b, 0, 0, QStringLiteral("y"));
    EXPECT_EQ(full->content->length(), 200000);
    // The exception reports the count the edit would have reached, 200001, and not the current
    // one.
    expectLimit([&] { (void)TextBody::replaceText(full, 0, 0, QStringLiteral("z")); }, "textCharacters", 200001,
                200000);
    // Replacing keeps the count: allowed at the limit. Line feeds are not characters.
    EXPECT_EQ(TextBody::replaceText(full, 0, 1, QStringLiteral("z"))->content->length(), 200000);
    // The length with separators would now be 200001. The limit counts only the characters in the
    // paragraphs, so the split is allowed.
    EXPECT_EQ(TextBody::replaceText(full, 5, 5, QStringLiteral("\n"))->paragraphs().size(), 2u);
    // The caller's body is untouched by a refused edit.
    EXPECT_EQ(full->content->length(), 200000);
}

TEST(TextEdits, ParagraphLimitAllowsFiveThousandAndRefusesOneMore)
{
    TextContent::ParagraphList paragraphs;
    for (int i = 1; i <= 4999; ++i)
        paragraphs.push_back(para(i, {run("p")}));
    const auto b = body(paragraphs);
    // 4999 paragraphs plus one split make 5000, which is still allowed.
    const auto full = TextBody::replaceText(b, 0, 0, QStringLiteral("\n"));
    EXPECT_EQ(full->paragraphs().size(), 5000u);
    expectLimit([&] { (void)TextBody::replaceText(full, 1, 1, QStringLiteral("\n")); }, "textParagraphs", 5001, 5000);
    // Characters are tested before paragraphs.
    const auto heavy = TextBody::replaceText(full, 0, 0, QString(195000, u'c'));
    // This edit breaks both limits: 4999 + 195000 characters plus "ab" make 200001, and the line
    // feed makes 5001 paragraphs. The reported key shows which test comes first.
    expectLimit([&] { (void)TextBody::replaceText(heavy, 0, 0, QStringLiteral("ab\n")); }, "textCharacters", 200001,
                200000);
}

TEST(TextEdits, NewContentIsCheckedForLimitsBeforeKeysAreRepaired)
{
    const auto b = body({para(1, {run("x")})});
    // The list repeats one Ref 5001 times, so the paragraphs are one object with key 0. Being over
    // the limit must be reported before the work of giving them new keys.
    TextContent::ParagraphList many(5001, para(0)); // every key needs repair
    expectLimit([&] { (void)TextBody::withContent(b, TextContent::make(many)); }, "textParagraphs", 5001, 5000);
    many.pop_back();
    const auto ok = TextBody::withContent(b, TextContent::make(many));
    EXPECT_EQ(ok->paragraphs().size(), 5000u);
    // Repair numbers the paragraphs from 1 upwards, so the last of 5000 gets key 5000.
    EXPECT_EQ(ok->paragraphs().back()->props->key, 5000);

    // Neither paragraph is over the limit alone; only the sum, 100001 + 100000, is.
    const auto tooLong
        = TextContent::make({para(1, {run(QString(100001, u'a'))}), para(2, {run(QString(100000, u'b'))})});
    expectLimit([&] { (void)TextBody::withContent(b, tooLong); }, "textCharacters", 200001, 200000);
}

TEST(TextEdits, CountsWorkedOutUpFrontMatchTheBuiltResult)
{
    // The text is "abcde\n\nf", the emoji and "g", 11 units long, with paragraphs starting at 0, 6
    // and 7. The emoji takes offsets 8 and 9.
    const auto content = TextContent::make({
        para(1, {run("abc", kBold), run("de")}),
        para(2),
        para(3, {run(QStringLiteral("f") + kEmoji + QStringLiteral("g"))}),
    });
    const auto edits = BodyTextEdits::forBody(*body({}));
    struct Row {
        qsizetype start, end;
        QString text;
    };
    // The rows cover a reversed range, offsets past both ends, a caret inside the surrogate pair
    // (9), a replaced paragraph break (5 to 6) and line endings that need cleaning. The count has
    // to treat each of these as the real edit does.
    const Row rows[] = {
        {0, 0, ""},        {0, 0, "x"},     {2, 2, "a\nb"},  {1, 8, ""},       {8, 1, "q\r\nr"},
        {5, 6, "\n\n\n"},  {8, 8, "z"},     {9, 9, "z"},     {-4, 200, "all"}, {7, 10, "\n"},
        {0, 11, "\r\r"},   {3, 3, "\n"},
    };
    for (const auto& r : rows) {
        const auto out = edits.replace(content, r.start, r.end, r.text, kItalic);
        // Paragraph lengths are added up by hand because the content's own length would include
        // the separators, which TextCounts leaves out.
        int64_t characters = 0;
        for (const auto& p : out->paragraphs)
            characters += p->length();
        // Nothing is built for this count. If it drifted from what replace produces, the limits
        // would refuse legal edits or let oversized ones through.
        const TextCounts counts = edits.countsAfterReplace(*content, r.start, r.end, r.text);
        EXPECT_EQ(counts, (TextCounts{characters, int64_t(out->paragraphs.size())}))
            << r.start << ".." << r.end << " " << r.text.toStdString();
    }
}

// ---- identity ----

TEST(TextEdits, EditsThatChangeNothingReturnTheSameBody)
{
    // Replacing "b" by "b" cuts the bold run and joins it again. The outcome equals the original,
    // so the original body is returned and not the rebuilt one.
    const auto b = body({para(1, {run("ab", kBold), run("cd")}), para(2, {run("ef")})});
    EXPECT_EQ(TextBody::replaceText(b, 3, 3, QString()), b);
    EXPECT_EQ(TextBody::replaceText(b, 1, 2, QStringLiteral("b")), b);      // same text, same style
    EXPECT_EQ(TextBody::replaceText(b, 0, 0, QString(QChar(0x07))), b);    // cleaned to nothing
    EXPECT_EQ(TextBody::withContent(b, b->content), b);
    EXPECT_EQ(TextBody::normalized(b), b);

    // A change in one paragraph keeps the other paragraph, the props and list style.
    const auto edited = TextBody::replaceText(b, 6, 6, QStringLiteral("!"));
    // Offset 6 lies in the second paragraph, between "e" and "f", so the first has no reason to be
    // rebuilt.
    EXPECT_EQ(edited->paragraphs()[0], b->paragraphs()[0]);
    EXPECT_EQ(edited->props, b->props);
    EXPECT_EQ(edited->listStyle, b->listStyle);
}

TEST(TextEdits, RestylingThatChangesNothingReturnsTheSameContent)
{
    const auto content = TextContent::make({para(1, {run("ab", kBold), run("cd")}), para(2, {run("ef")})});
    const auto edits = BodyTextEdits::forBody(*body({}));
    // The callback returns the object it was given, the simplest case of no change.
    EXPECT_EQ(edits.updateRuns(content, 0, 6, [](const Ref<RunProps>& p) { return p; }), content);
    // A transform answering an equal but new value changes nothing either.
    EXPECT_EQ(edits.updateRuns(content, 0, 2, [](const Ref<RunProps>&) { return runProps({.bold = true}); }), content);
    // A null Ref from the callback means that the paragraph stays as it is.
    EXPECT_EQ(edits.updateParagraphs(content, 0, 6, [](const Ref<ParagraphAttrs>&) { return Ref<ParagraphAttrs>(); }),
              content);
    // copyWith without fields gives equal attributes, which must count as no change just like the
    // null answer above.
    EXPECT_EQ(edits.updateParagraphs(content, 0, 6, [](const Ref<ParagraphAttrs>& a) { return a->copyWith({}); }),
              content);
    EXPECT_EQ(BodyTextEdits::normalize(content), content);
}

// ---- the editing operations themselves ----

TEST(TextEdits, SliceKeepsWholeRunsAndCutsTheEnds)
{
    const auto ab = run("ab");
    const auto cde = run("cde", kBold);
    const auto f = run("f");
    const Paragraph::RunList runs{ab, cde, f};
    // The runs cover offsets 0 to 2, 2 to 5 and 5 to 6. Only "ab" is cut; runs that lie wholly
    // inside the range are passed on as the same objects.
    const auto inner = BodyTextEdits::slice(runs, 1, 6);
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(inner[0]->text, QStringLiteral("b"));
    EXPECT_EQ(inner[1], cde);
    EXPECT_EQ(inner[2], f);
    EXPECT_EQ(BodyTextEdits::slice(runs, 3, 4)[0]->text, QStringLiteral("d"));
    EXPECT_EQ(BodyTextEdits::slice(runs, 3, 4)[0]->props, kBold);
    EXPECT_TRUE(BodyTextEdits::slice(runs, 2, 2).empty());
    // A reversed range gives nothing here. The ends are not swapped, as they are when replacing
    // text.
    EXPECT_TRUE(BodyTextEdits::slice(runs, 4, 1).empty());
    // Offsets beyond both ends are clamped, and the list that comes back holds the original runs.
    EXPECT_EQ(BodyTextEdits::slice(runs, -10, 10), runs);
}

TEST(TextEdits, EmptyContentReadsAsOnePlaceholderParagraph)
{
    const auto edits = BodyTextEdits::forBody(*body({}));
    const auto& empty = *TextContent::empty();
    ASSERT_EQ(edits.paragraphsOf(empty).size(), 1u);
    EXPECT_EQ(edits.paragraphsOf(empty)[0]->props, ParagraphAttrs::defaults());
    EXPECT_TRUE(edits.paragraphsOf(empty)[0]->runs.empty());
    EXPECT_EQ(BodyTextEdits::length(empty), 0);
    EXPECT_EQ(BodyTextEdits::locate(empty, 5), (TextLocation{0, 0}));
    // With no run to take a style from, styleAt answers with the fallback it was handed.
    EXPECT_EQ(edits.styleAt(empty, 0, kItalic), kItalic);
    EXPECT_EQ(BodyTextEdits::paragraphIndexesIn(empty, 0, 0), (std::vector<int>{0}));
}

TEST(TextEdits, RestylingTheMiddleOfARunSplitsItAndRestylingBackJoinsIt)
{
    const auto content = TextContent::make({para(1, {run("abcdefg")})});
    const auto edits = BodyTextEdits::forBody(*body({}));
    const auto bold = [](const Ref<RunProps>& p) { return RunProps::merge(p, RunProps{.bold = true}); };
    // Offsets 2 to 5 cut "abcdefg" into "ab", "cde" and "fg".
    const auto middle = edits.updateRuns(content, 2, 5, bold);
    ASSERT_EQ(middle->paragraphs[0]->runs.size(), 3u);
    EXPECT_EQ(middle->paragraphs[0]->runs[1]->text, QStringLiteral("cde"));
    EXPECT_EQ(middle->paragraphs[0]->runs[1]->props->bold, true);
    // bold is an optional value, and on the outer pieces it is still unset.
    EXPECT_FALSE(middle->paragraphs[0]->runs[0]->props->bold);

    // The middle is already bold, so the new style changes only the outer pieces. After that the
    // three have equal properties and join into one run.
    const auto all = edits.updateRuns(middle, 0, 7, bold);
    ASSERT_EQ(all->paragraphs[0]->runs.size(), 1u);
    EXPECT_EQ(all->paragraphs[0]->runs[0]->text, QStringLiteral("abcdefg"));
    EXPECT_EQ(all->paragraphs[0]->runs[0]->props->bold, true);
}

TEST(TextEdits, RestylingAcrossAParagraphBreakTouchesTailAndHead)
{
    const auto untouched = para(3, {run("zz")});
    const auto content = TextContent::make({para(1, {run("abc")}), para(2, {run("def")}), untouched});
    const auto edits = BodyTextEdits::forBody(*body({}));
    // In "abc\ndef\nzz" the range 1 to 6 covers "bc", the break and "de". The range is split by
    // paragraph, and runs are cut at its two ends only.
    const auto out = edits.updateRuns(content, 1, 6, [](const Ref<RunProps>&) { return kBold; });
    ASSERT_EQ(out->paragraphs[0]->runs.size(), 2u);
    EXPECT_EQ(out->paragraphs[0]->runs[1]->text, QStringLiteral("bc"));
    EXPECT_EQ(out->paragraphs[0]->runs[1]->props, kBold);
    ASSERT_EQ(out->paragraphs[1]->runs.size(), 2u);
    EXPECT_EQ(out->paragraphs[1]->runs[0]->text, QStringLiteral("de"));
    EXPECT_EQ(out->paragraphs[1]->runs[0]->props, kBold);
    EXPECT_EQ(out->paragraphs[2], untouched);
    // A collapsed or reversed range only normalises.
    EXPECT_EQ(edits.updateRuns(content, 4, 4, [](const Ref<RunProps>&) { return kBold; }), content);
    // Updating runs does not swap reversed offsets either: 5 to 2 counts as an empty range, so the
    // callback's bold is not applied.
    EXPECT_EQ(edits.updateRuns(content, 5, 2, [](const Ref<RunProps>&) { return kBold; }), content);
}

TEST(TextEdits, ParagraphsTouchedByARange)
{
    const auto content = TextContent::make({para(1, {run("ab")}), para(2, {run("cd")}), para(3, {run("ef")})});
    struct Row {
        qsizetype start, end;
        std::vector<int> indexes;
    };
    // Paragraphs start at offsets 0, 3 and 6. A range that ends exactly at the start of a
    // paragraph does not touch it, so 1 to 6 gives 0 and 1 while 1 to 7 adds 2. A caret is the
    // exception: 6 to 6 belongs to the paragraph that starts there.
    const Row rows[] = {
        {1, 6, {0, 1}},    // ends right after the second break
        {6, 6, {2}},       // caret at the start of paragraph 2
        {1, 7, {0, 1, 2}},
        {3, 3, {1}},
        {2, 3, {0}},       // only the first break selected
        {0, 8, {0, 1, 2}},
        {3, 6, {1}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(BodyTextEdits::paragraphIndexesIn(*content, r.start, r.end), r.indexes) << r.start << ".." << r.end;
}

TEST(TextEdits, UpdatingParagraphsTransformsEveryTouchedParagraphOnly)
{
    const auto p0 = para(1, {run("ab")});
    const auto p1 = para(2, {run("cd")});
    const auto p2 = para(3, {run("ef")});
    const auto content = TextContent::make({p0, p1, p2});
    const auto edits = BodyTextEdits::forBody(*body({}));
    // Raises the level by one and stops at 8. The copy keeps the key, so the paragraph can still
    // be recognised afterwards.
    const auto deeper = [](const Ref<ParagraphAttrs>& a) { return a->copyWith({.level = std::min(a->level + 1, 8)}); };
    // The range ends at the start of the third paragraph, so that one is left alone and remains
    // the same object.
    const auto out = edits.updateParagraphs(content, 1, 6, deeper);
    EXPECT_EQ(out->paragraphs[0]->props->level, 1);
    EXPECT_EQ(out->paragraphs[1]->props->level, 1);
    EXPECT_EQ(out->paragraphs[2], p2);
    // Changing the attributes must not rebuild the runs; the list still holds the same run
    // objects.
    EXPECT_EQ(out->paragraphs[0]->runs, p0->runs);
    EXPECT_EQ(out->paragraphs[0]->props->key, 1);
    // The caret's paragraph.
    const auto caret = edits.updateParagraphs(content, 4, 4, deeper);
    EXPECT_EQ(caret->paragraphs[0], p0);
    EXPECT_EQ(caret->paragraphs[1]->props->level, 1);
    EXPECT_EQ(caret->paragraphs[2], p2);
}

// ---- any run and paragraph types ----

namespace {

// Run properties reduced to a name, with equality, a hash and a text form. They have no field,
// link or extras, so editing cannot rely on any of those.
struct Style {
    QString name;
    bool operator==(const Style&) const = default;
    size_t hash() const { return qHash(name); }
    QString toString() const { return name; }
};

// Paragraph attributes without a key or level. Whatever a new paragraph should differ in is left
// to the callback given to the editor.
struct Block {
    QString kind;
    int serial = 0;
    bool operator==(const Block&) const = default;
    size_t hash() const { return qHash(kind) ^ size_t(serial); }
    QString toString() const { return kind; }
};

} // namespace

TEST(TextEdits, WorksOverAnyRunAndParagraphTypesAndReportsWhereSplitsHappen)
{
    using Edits = TextEdits<Style, Block>;
    using P = Edits::Paragraph;
    std::vector<bool> atEnds;
    const Edits edits(makeRef<Block>(Block{"default"}), [&atEnds](const Ref<Block>& from, bool atEnd) {
        atEnds.push_back(atEnd);
        // The added "+" marks a paragraph as created by the callback, and the serial is the number
        // of calls so far.
        return makeRef<Block>(Block{from->kind + QStringLiteral("+"), int(atEnds.size())});
    });
    const auto plain = makeRef<Style>(Style{"plain"});
    const auto content = Edits::Content::make(
        {P::make(makeRef<Block>(Block{"h1"}), {Edits::Run::make(QStringLiteral("title"), plain)})});

    // "tle" follows the caret, so the one call made here records false.
    const auto inMiddle = edits.replace(content, 2, 2, QStringLiteral("\n"), plain);
    EXPECT_EQ(inMiddle->plainText(), QStringLiteral("ti\ntle"));
    // Two line feeds create two paragraphs and therefore two calls. Nothing follows the caret, so
    // both record true.
    const auto atEnd = edits.replace(content, 5, 5, QStringLiteral("a\nb\nc"), plain);
    EXPECT_EQ(atEnd->plainText(), QStringLiteral("titlea\nb\nc"));
    // Middle lines always count as made at the end; the last one at the end only
    // when nothing follows it.
    EXPECT_EQ(atEnds, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(atEnd->paragraphs[1]->props->kind, QStringLiteral("h1+"));

    // An empty content is edited through its placeholder paragraph.
    const auto typed = edits.replace(Edits::Content::empty(), 0, 0, QStringLiteral("x"), plain);
    ASSERT_EQ(typed->paragraphs.size(), 1u);
    EXPECT_EQ(typed->paragraphs[0]->props->kind, QStringLiteral("default"));
}

} // namespace text_edits_test
