// Text bodies: plain text and UTF-16 offsets, links at offsets, fields, paragraph
// keys, run normalisation, the identity of operations that change nothing, and
// equality that ignores extras.
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"
#include "model/text/text_body.h"

#include <gtest/gtest.h>

namespace text_body_test {

using namespace pellavo::model;

namespace {

// U+2028 breaks a line inside a paragraph, whereas a line feed in the plain text separates two
// paragraphs.
const QChar kLineBreak(0x2028);
// U+FFFC stands in the text where a field sits, so a field takes up exactly one offset.
const QChar kField(0xFFFC);
// U+1F600, two UTF-16 code units.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");

// Makes a new object on each call, so two calls with equal values give Refs that differ by
// identity but are equal when dereferenced. Several tests below depend on that difference.
Ref<RunProps> runProps(RunProps p) { return makeRef<RunProps>(std::move(p)); }

Ref<TextRun> run(const QString& text, Ref<RunProps> props = RunProps::empty())
{
    return TextRun::make(text, std::move(props));
}

// Leaves level and both property sets at their defaults. The key is stored as given, so 0 or a
// repeated key can be passed in to set up a body that needs repair.
Ref<ParagraphAttrs> attrs(int key, std::optional<QString> styleId = std::nullopt)
{
    return makeRef<ParagraphAttrs>(ParagraphAttrs{.styleId = std::move(styleId), .key = key});
}

Ref<Paragraph> para(int key, Paragraph::RunList runs = {})
{
    return Paragraph::make(attrs(key), std::move(runs));
}

// Builds the body without normalising it: repeated keys, empty runs and equal neighbouring runs
// stay as the test wrote them. Only the content is named, so body properties and list style keep
// their defaults.
Ref<TextBody> body(TextContent::ParagraphList paragraphs)
{
    return makeRef<TextBody>(TextBody{.content = TextContent::make(std::move(paragraphs))});
}

// Reads the keys in paragraph order, so one comparison shows both which keys were kept and where
// new ones were put.
std::vector<int> keysOf(const TextBody& b)
{
    std::vector<int> keys;
    for (const auto& p : b.paragraphs())
        keys.push_back(p->props->key);
    return keys;
}

} // namespace

// ---- plain text and offsets ----

TEST(TextBody, PlainTextSeparatesParagraphsWithLineFeedAndKeepsLineBreaksAndFields)
{
    const auto field = runProps({.field = FieldKind::slideNumber});
    const auto b = body({
        para(1, {run("Slide "), run(QString(kField), field), run(QStringLiteral(" of many"))}),
        para(2),
        para(3, {run(QStringLiteral("one") + kLineBreak + QStringLiteral("two"))}),
    });
    // The empty second paragraph adds no text but still has a separator on either side, hence the
    // two line feeds in a row.
    const QString expected = QStringLiteral("Slide ") + kField + QStringLiteral(" of many\n\none") + kLineBreak
        + QStringLiteral("two");
    EXPECT_EQ(b->plainText(), expected);
    // The content's length counts the separators between paragraphs too, so it equals the size of
    // the plain text: 15 + 1 + 0 + 1 + 7 = 24.
    EXPECT_EQ(b->content->length(), expected.size());
    EXPECT_EQ(b->paragraphs()[0]->text(), QStringLiteral("Slide ") + kField + QStringLiteral(" of many"));
    // The line break is one character inside its paragraph, the field one character.
    EXPECT_EQ(b->locate(expected.indexOf(kLineBreak) + 1), (TextLocation{2, 4}));
    // Offset 7 lies right after the field, since "Slide " takes 6 units and the field takes 1.
    EXPECT_EQ(b->locate(7), (TextLocation{0, 7}));
}

TEST(TextBody, LocatesOffsetsAcrossParagraphsAndClampsOutOfRange)
{
    // The text reads "ab\ncd". Offset 2 is the end of the first paragraph and offset 3, past the
    // line feed, the start of the second. 99 is clamped to the end of the text and -4 to its
    // start.
    const auto b = body({para(1, {run("ab")}), para(2, {run("cd")})});
    struct Row { qsizetype offset; TextLocation at; };
    const Row rows[] = {
        {0, {0, 0}}, {2, {0, 2}}, {3, {1, 0}}, {5, {1, 2}}, {99, {1, 2}}, {-4, {0, 0}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(b->locate(r.offset), r.at) << "offset " << r.offset;
}

TEST(TextBody, OffsetsCountUtf16CodeUnitsSoSurrogatePairsTakeTwo)
{
    // "a😀b" is four code units; the second paragraph starts at 5.
    const auto emojiLink = UrlLink{"https://emoji.example"};
    const auto b = body({
        para(1, {run("a"), run(kEmoji, runProps({.link = emojiLink})), run("b")}),
        para(2, {run("c")}),
    });
    // 1 + 2 + 1 code units. The whole text has 6, with one more for the separator and one for "c".
    EXPECT_EQ(b->paragraphs()[0]->length(), 4);
    EXPECT_EQ(b->plainText().size(), 6);
    EXPECT_EQ(b->locate(4), (TextLocation{0, 4}));
    EXPECT_EQ(b->locate(5), (TextLocation{1, 0}));
    // Both halves of the pair belong to the emoji's run.
    EXPECT_FALSE(b->linkAt(0));
    // linkAt looks at the code unit to the right of the offset, so offsets 1 and 2 both find the
    // emoji's run, while 3 finds "b".
    EXPECT_EQ(b->linkAt(1), LinkAction(emojiLink));
    EXPECT_EQ(b->linkAt(2), LinkAction(emojiLink));
    EXPECT_FALSE(b->linkAt(3));
    EXPECT_EQ(b->content->plainText().mid(1, 2), kEmoji);
}

TEST(TextBody, LinkAtTakesTheRunOnTheRightAndNothingAtParagraphEnds)
{
    const LinkAction link = UrlLink{"https://a.example"};
    const LinkAction jump = SlideLink{"s2"};
    // The text is "abcd\nef", so the first paragraph covers offsets 0 to 4 and the second 5 to 7.
    const auto b = body({
        para(1, {run("ab", runProps({.link = link})), run("cd")}),
        para(2, {run("ef", runProps({.link = jump}))}),
    });
    // Offsets out of range give no link here, unlike locate, which clamps them: -1 must not find
    // the link that starts at offset 0.
    struct Row { qsizetype offset; std::optional<LinkAction> link; };
    const Row rows[] = {
        {-1, std::nullopt}, {0, link}, {1, link},
        {2, std::nullopt},  // boundary: the unlinked run on the right
        {4, std::nullopt},  // end of paragraph 0
        {5, jump}, {6, jump},
        {7, std::nullopt},  // end of the text
        {50, std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(b->linkAt(r.offset), r.link) << "offset " << r.offset;
}

TEST(TextBody, BodyWithoutParagraphsReadsAsOneEmptyParagraph)
{
    // A body made without arguments has an empty paragraph list. Reading methods have to cope with
    // that, because there is no paragraph to index.
    const auto b = makeRef<TextBody>();
    EXPECT_TRUE(b->paragraphs().empty());
    EXPECT_EQ(b->locate(0), (TextLocation{0, 0}));
    EXPECT_EQ(b->locate(12), (TextLocation{0, 0}));
    EXPECT_EQ(b->plainText(), QString());
    EXPECT_TRUE(b->isBlank());
    EXPECT_FALSE(b->linkAt(0));

    // Normalising adds the paragraph that reading only pretends is there, and gives it key 1.
    const auto n = TextBody::normalized(b);
    ASSERT_EQ(n->paragraphs().size(), 1u);
    EXPECT_EQ(n->paragraphs()[0]->props->key, 1);
    EXPECT_TRUE(n->paragraphs()[0]->runs.empty());
    // Dereferencing both sides compares by value. Comparing the Refs themselves, as other tests
    // do, asks whether both are one object.
    EXPECT_EQ(*n, *TextBody::empty());
}

TEST(TextBody, BlankMeansNoRunHasText)
{
    // Blankness depends on the text in the runs and not on the number of paragraphs or runs. A
    // field placeholder or a single space is enough to make a body count as filled.
    EXPECT_TRUE(body({para(1), para(2)})->isBlank());
    EXPECT_TRUE(body({para(1, {run(""), run("")})})->isBlank());
    EXPECT_FALSE(body({para(1), para(2, {run(QString(kField), runProps({.field = FieldKind::dateTime}))})})->isBlank());
    EXPECT_FALSE(body({para(1, {run(" ")})})->isBlank());
}

TEST(TextBody, ParagraphStyleIdsInOrderWithRepeats)
{
    // The second paragraph has no style id and adds nothing to the list, so positions in the
    // result are not paragraph indexes.
    const auto b = body({Paragraph::make(attrs(1, QStringLiteral("st1"))), para(2),
                         Paragraph::make(attrs(3, QStringLiteral("st2"))), Paragraph::make(attrs(4, QStringLiteral("st1")))});
    EXPECT_EQ(b->paragraphStyleIds(), (QStringList{"st1", "st2", "st1"}));
    EXPECT_TRUE(TextBody::empty()->paragraphStyleIds().isEmpty());
}

// ---- paragraph keys ----

TEST(TextBody, RepeatedAndMissingKeysAreRenumberedAboveEveryKey)
{
    const auto shared = run("shared");
    // The first 3 keeps its key, as does 5. The 0 and the second 3 need new ones, counted up from
    // the highest key, 5, which gives 6 and 7. Starting from the highest key of the whole body
    // keeps a new key from clashing with one further down.
    const auto b = body({para(3, {run("a")}), para(0, {shared}), para(3, {run("c")}), para(5, {run("d")})});
    EXPECT_EQ(b->content->maxKey(), 5);
    const auto n = TextBody::normalized(b);
    EXPECT_EQ(keysOf(*n), (std::vector<int>{3, 6, 7, 5}));
    // Paragraphs that kept their keys are the same objects; renumbered ones are new
    // paragraphs over the same runs with every other attribute kept.
    EXPECT_EQ(n->paragraphs()[0], b->paragraphs()[0]);
    EXPECT_EQ(n->paragraphs()[3], b->paragraphs()[3]);
    EXPECT_NE(n->paragraphs()[1], b->paragraphs()[1]);
    // Runs are shared between the old and the new paragraph, not copied.
    EXPECT_EQ(n->paragraphs()[1]->runs[0], shared);
    // Only the content was rebuilt.
    EXPECT_EQ(n->props, b->props);
    EXPECT_EQ(n->listStyle, b->listStyle);
}

TEST(TextBody, RenumberingKeepsLevelPropsRunDefaultsAndStyle)
{
    const auto props = makeRef<ParagraphProps>(ParagraphProps{.alignment = ParagraphAlign::right});
    const auto ends = runProps({.size = 900});
    // Key 0 forces this paragraph to be rebuilt, and the non-default values in its other fields
    // show up a field that the rebuild forgets.
    const auto a = makeRef<ParagraphAttrs>(
        ParagraphAttrs{.level = 2, .props = props, .runDefaults = ends, .styleId = QStringLiteral("st"), .key = 0});
    const auto n = TextBody::normalized(body({para(4), Paragraph::make(a)}));
    const auto& renumbered = *n->paragraphs()[1]->props;
    // The only other key is 4, so the new one is 5.
    EXPECT_EQ(renumbered.key, 5);
    EXPECT_EQ(renumbered.level, 2);
    // Comparing Refs here requires the same property object to be carried over, not merely an
    // equal one.
    EXPECT_EQ(renumbered.props, props);
    EXPECT_EQ(renumbered.runDefaults, ends);
    EXPECT_EQ(renumbered.styleId, QStringLiteral("st"));
}

TEST(TextBody, NormalisingAWellFormedBodyReturnsTheSameObject)
{
    const auto b = body({para(1, {run("a")}), para(2), para(3, {run("c")})});
    // Both sides are Refs, so an equal copy would fail. A body with nothing to repair must come
    // back as the object passed in.
    EXPECT_EQ(TextBody::normalized(b), b);
    EXPECT_EQ(TextContent::withUniqueKeys(b->content), b->content);
    EXPECT_EQ(TextBody::normalized(TextBody::empty()), TextBody::empty());
    // Keys need not be in order, only unique and non-zero.
    const auto shuffled = body({para(9), para(2), para(40)});
    EXPECT_EQ(TextBody::normalized(shuffled), shuffled);
}

TEST(TextBody, MaxKeyIsZeroWithoutPositiveKeys)
{
    EXPECT_EQ(TextContent::empty()->maxKey(), 0);
    EXPECT_EQ(body({para(0), para(0)})->content->maxKey(), 0);
    // With no positive key the highest counts as 0, so numbering starts at 1.
    EXPECT_EQ(keysOf(*TextBody::normalized(body({para(0), para(0)}))), (std::vector<int>{1, 2}));
}

// ---- run normalisation ----

TEST(TextBody, RunNormalisationJoinsEqualNeighboursAndDropsEmptyRuns)
{
    // Equal properties held in distinct objects still join.
    const auto bold1 = runProps({.bold = true});
    const auto bold2 = runProps({.bold = true});
    const auto italic = runProps({.italic = true});
    const auto untouched = para(2, {run("x", bold1), run("y", italic)});
    // The empty run has plain properties and stands between two bold ones. It has to be dropped
    // before neighbours are compared, or "ab" and "cd" would not meet and join.
    const auto b = body({para(1, {run("ab", bold1), run(""), run("cd", bold2), run("ef", italic), run("gh", italic)}),
                         untouched});
    const auto n = TextBody::withCoalescedRuns(b);
    ASSERT_NE(n, b);
    const auto& runs = n->paragraphs()[0]->runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->text, QStringLiteral("abcd"));
    // Either bold object may end up on the joined run, so the check is by value.
    EXPECT_EQ(*runs[0]->props, RunProps{.bold = true});
    EXPECT_EQ(runs[1]->text, QStringLiteral("efgh"));
    EXPECT_EQ(n->paragraphs()[0]->props, b->paragraphs()[0]->props);
    // The paragraph that needed nothing is the same object.
    EXPECT_EQ(n->paragraphs()[1], untouched);
    // Joining moves run boundaries only; text and offsets stay as they were.
    EXPECT_EQ(n->plainText(), b->plainText());
}

TEST(TextBody, RunNormalisationOfANormalBodyReturnsTheSameObject)
{
    // Neighbours with different properties and a paragraph without runs are already in normal
    // form, so neither leads to a rebuild.
    const auto b = body({para(1, {run("ab", runProps({.bold = true})), run("cd")}), para(2)});
    EXPECT_EQ(TextBody::withCoalescedRuns(b), b);
    const auto p = b->paragraphs()[0];
    EXPECT_EQ(Paragraph::coalesced(p), p);
}

TEST(TextBody, FieldRunsJoinOnlyWithRunsOfEqualProperties)
{
    const auto field = runProps({.field = FieldKind::slideNumber});
    // The field belongs to a run's properties, so the placeholder's run differs from its plain
    // neighbours and cannot merge with them. A merge would lose the field or spread it over
    // ordinary text.
    const auto b = body({para(1, {run("No. "), run(QString(kField), field), run(" here")})});
    EXPECT_EQ(TextBody::withCoalescedRuns(b), b);
}

// ---- construction, constants and copies ----

TEST(TextBody, PlainBuildsOneParagraphPerLine)
{
    // An empty string still gives one paragraph, without an empty run in it, so the result is
    // already in normal form.
    const auto empty = TextBody::plain(QString());
    ASSERT_EQ(empty->paragraphs().size(), 1u);
    EXPECT_EQ(empty->paragraphs()[0]->props->key, 1);
    EXPECT_TRUE(empty->paragraphs()[0]->runs.empty());

    // Only the line feeds split. The two of them give three paragraphs with keys 1 to 3, and
    // U+2028 stays inside the last one's run.
    const auto three = TextBody::plain(QStringLiteral("a\n\nb") + kLineBreak + QStringLiteral("c"));
    EXPECT_EQ(keysOf(*three), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(three->paragraphs()[1]->runs.empty());
    EXPECT_EQ(three->paragraphs()[2]->text(), QStringLiteral("b") + kLineBreak + QStringLiteral("c"));
    EXPECT_EQ(three->paragraphs()[2]->runs[0]->props, RunProps::empty());
    EXPECT_EQ(three->plainText(), QStringLiteral("a\n\nb") + kLineBreak + QStringLiteral("c"));
    // A trailing line feed opens one more, empty paragraph.
    EXPECT_EQ(TextBody::plain(QStringLiteral("x\n"))->paragraphs().size(), 2u);
}

TEST(TextBody, SharedConstants)
{
    EXPECT_EQ(TextBody::empty(), TextBody::empty());
    // The parts are given by position: body properties, list style, content. The first two are
    // newly made here and not taken from the shared empty values, so the equality below has to
    // look at their contents.
    const auto built = makeRef<TextBody>(TextBody{
        makeRef<BodyProps>(), makeRef<TextLevels>(), TextContent::make({para(1)})});
    EXPECT_EQ(*TextBody::empty(), *built);
    EXPECT_EQ(TextBody::empty()->hash(), built->hash());

    const auto& free = *TextBody::defaultFor(false);
    // defaultFor(false) gives one empty paragraph, centred and anchored in the middle;
    // defaultFor(true) is equal to the empty body.
    EXPECT_EQ(*free.props, BodyProps{.anchor = TextAnchor::middle});
    ASSERT_EQ(free.paragraphs().size(), 1u);
    EXPECT_EQ(free.paragraphs()[0]->props->key, 1);
    EXPECT_EQ(*free.paragraphs()[0]->props->props, ParagraphProps{.alignment = ParagraphAlign::center});
    EXPECT_TRUE(free.paragraphs()[0]->runs.empty());
    EXPECT_EQ(*TextBody::defaultFor(true), *TextBody::empty());
    // Two calls must return one shared object, not two equal ones.
    EXPECT_EQ(TextBody::defaultFor(true), TextBody::defaultFor(true));
}

TEST(TextBody, CopyWithReplacesOnlyNamedFields)
{
    const auto b = body({para(1, {run("a")})});
    const auto props = makeRef<BodyProps>(BodyProps{.wrap = false});
    // Fields left unnamed keep the very objects of the source body, as the Ref comparisons below
    // require.
    const auto c = b->copyWith({.props = props});
    EXPECT_EQ(c->props, props);
    EXPECT_EQ(c->content, b->content);
    EXPECT_EQ(c->listStyle, b->listStyle);

    const auto a = makeRef<ParagraphAttrs>(ParagraphAttrs{.level = 1, .styleId = QStringLiteral("st"), .key = 4});
    // C++ requires designators in declaration order, and here key comes before level, the reverse
    // of ParagraphAttrs. The argument is therefore a type of its own, with its own field order.
    const auto a2 = a->copyWith({.key = 9, .level = 2});
    EXPECT_EQ(a2->key, 9);
    EXPECT_EQ(a2->level, 2);
    EXPECT_EQ(a2->styleId, QStringLiteral("st"));
    EXPECT_EQ(a2->props, a->props);
}

// ---- equality, hashing and text forms ----

TEST(TextBody, EqualityComparesPropsListStyleAndContentByValue)
{
    // Each call builds new props, list style, content and runs, so bodies from two calls are equal
    // only if the comparison follows the Refs into the values.
    const auto make = [](const QString& text, int size) {
        return makeRef<TextBody>(TextBody{
            makeRef<BodyProps>(BodyProps{.anchor = TextAnchor::bottom}),
            makeRef<TextLevels>(TextLevels{TextLevelStyle::empty(), {TextLevelStyle::empty()}}),
            TextContent::make({Paragraph::make(attrs(1), {TextRun::make(text, runProps({.size = size}))})})});
    };
    const auto a = make("abc", 1800);
    const auto b = make("abc", 1800);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_NE(*a, *make("abd", 1800));
    EXPECT_NE(*a, *make("abc", 1900));
    // From here one part at a time is swapped for its empty value, which shows that list style and
    // body properties each count towards equality.
    EXPECT_NE(*a, *a->copyWith({.listStyle = TextLevels::empty()}));
    EXPECT_NE(*a, *a->copyWith({.props = BodyProps::empty()}));
    // A different key is a different paragraph.
    EXPECT_NE(*body({para(1)}), *body({para(2)}));
}

TEST(TextBody, ExtrasOfBodiesAndParagraphAttributesAreTheSharedEmptyValueAndTakeNoPart)
{
    const auto a = body({para(1, {run("a")})});
    const auto b = body({para(1, {run("a")})});
    // sameAs is asked instead of ==, so the check is about sharing the one empty value.
    EXPECT_TRUE(a->extras().sameAs(Extras::none()));
    EXPECT_TRUE(a->paragraphs()[0]->props->extras().sameAs(Extras::none()));
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(*a->paragraphs()[0]->props, *b->paragraphs()[0]->props);
    EXPECT_EQ(a->paragraphs()[0]->props->hash(), b->paragraphs()[0]->props->hash());
    // Run extras, unlike these, are part of the run's value.
    const Extras kept(SourceFormat::odp, {ExtraItem{"span", "x", "<x/>"}});
    // The two bodies differ in the run's extras alone, and that is enough to make them unequal.
    EXPECT_NE(*body({para(1, {run("a", runProps({.extras = kept}))})}), *a);
}

TEST(TextBody, ParagraphAttributesCompareLevelKeyStyleAndBothPropertySets)
{
    // Each inequality below changes one field of this base, so a failure points to the field that
    // the comparison ignores.
    const ParagraphAttrs base{.level = 1, .styleId = QStringLiteral("st"), .key = 3};
    EXPECT_EQ(base, (ParagraphAttrs{.level = 1, .styleId = QStringLiteral("st"), .key = 3}));
    EXPECT_NE(base, (ParagraphAttrs{.level = 2, .styleId = QStringLiteral("st"), .key = 3}));
    EXPECT_NE(base, (ParagraphAttrs{.level = 1, .styleId = std::nullopt, .key = 3}));
    EXPECT_NE(base, (ParagraphAttrs{.level = 1, .styleId = QStringLiteral("st"), .key = 4}));
    EXPECT_NE(base, (ParagraphAttrs{.level = 1, .props = makeRef<ParagraphProps>(ParagraphProps{.rtl = true}),
                                    .styleId = QStringLiteral("st"), .key = 3}));
    EXPECT_NE(base, (ParagraphAttrs{.level = 1, .runDefaults = runProps({.size = 100}),
                                    .styleId = QStringLiteral("st"), .key = 3}));
}

TEST(TextBody, TextForms)
{
    // The expected strings are Portuguese and are compared exactly, accents included. The run's
    // text form lists bold alone, leaving out the properties that are not set.
    const auto b = body({para(1, {run("hi", runProps({.bold = true}))}), para(2)});
    EXPECT_EQ(b->toString(), QStringLiteral("TextBody(2 parágrafos)"));
    EXPECT_EQ(b->content->toString(), QStringLiteral("TextBodyOf(2 parágrafos)"));
    EXPECT_EQ(b->paragraphs()[0]->runs[0]->toString(), QStringLiteral("TextRunOf(\"hi\", RunProps(bold=true))"));
    const ParagraphAttrs a{.level = 1, .props = makeRef<ParagraphProps>(ParagraphProps{.alignment = ParagraphAlign::right}),
                           .key = 7};
    // The missing style id leaves no trace in the text, and neither do the run defaults.
    EXPECT_EQ(a.toString(), QStringLiteral("ParagraphAttrs(nível 1, chave 7, ParagraphProps(right))"));
}

// ---- fixed colours over a whole body ----

TEST(TextBody, FixedColoursRebuildOnlyWhatHeldThemeColours)
{
    // One object is used for the tinted run, the run defaults and the list style below, so the
    // three places start from the same theme colour.
    const auto theme = runProps({.color = ThemeColor::make(ThemeColorRole::accent1)});
    const auto untouchedRun = run("plain");
    const auto untouchedPara = para(2, {run("also plain")});
    const auto b = body({para(1, {untouchedRun, run("tinted", theme)}), untouchedPara});
    // The theme and the colour map together decide what accent1 becomes; with the office theme and
    // the standard map it is 0x4472C4.
    const auto out = TextBody::withFixedColors(b, ThemeColors::office(), ColorMap::standard());
    ASSERT_NE(out, b);
    EXPECT_EQ(out->paragraphs()[1], untouchedPara);
    // Even inside a paragraph that is rebuilt, a run without a theme colour stays the same object.
    EXPECT_EQ(out->paragraphs()[0]->runs[0], untouchedRun);
    EXPECT_EQ(out->paragraphs()[0]->runs[1]->props->color->as<FixedColor>(), FixedColor(0x4472C4));
    EXPECT_EQ(out->paragraphs()[0]->props, b->paragraphs()[0]->props);
    EXPECT_EQ(out->props, b->props);

    // Run defaults and the list style are settled too.
    const auto withDefaults = makeRef<TextBody>(TextBody{
        BodyProps::empty(),
        makeRef<TextLevels>(TextLevels{makeRef<TextLevelStyle>(TextLevelStyle{ParagraphProps::empty(), theme}), {}}),
        TextContent::make({Paragraph::make(makeRef<ParagraphAttrs>(ParagraphAttrs{.runDefaults = theme, .key = 1}))})});
    const auto settled = TextBody::withFixedColors(withDefaults, ThemeColors::office(), ColorMap::standard());
    EXPECT_TRUE(settled->listStyle->defaultLevel->run->color->isFixed());
    EXPECT_TRUE(settled->paragraphs()[0]->props->runDefaults->color->isFixed());
    // The attributes had to be rebuilt to fix the run defaults, and the key must survive that.
    EXPECT_EQ(settled->paragraphs()[0]->props->key, 1);

    // Nothing to settle: the same body.
    const auto plainBody = body({para(1, {run("x", runProps({.color = FixedColor::make(0x010203)}))})});
    // A colour that is already fixed gives nothing to resolve, so no new body is made.
    EXPECT_EQ(TextBody::withFixedColors(plainBody, ThemeColors::office(), ColorMap::standard()), plainBody);
}

} // namespace text_body_test
