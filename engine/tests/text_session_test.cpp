// Text targets, the agreed format and the text session: bursts into undo steps,
// platform deltas and compositions, selection snapping, links and limits.
#include "engine/tests/text_edit_fixture.h"

#include "engine/text_edit/text_targets.h"
#include "model/document/slide.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace text_deck;

TEST(TextTargets, AddressBodiesOfShapesCellsAndNotesByIdOnly)
{
    // The same id under two kinds of target gives two different targets, so an object, a cell and
    // a slide's notes can't be mistaken for one another.
    EXPECT_NE(TextEditTarget(ObjectTextTarget{"x"}), TextEditTarget(TableCellTextTarget{"x", 0, 0}));
    EXPECT_NE(TextEditTarget(ObjectTextTarget{"x"}), TextEditTarget(SlideNotesTarget{"x"}));
    EXPECT_EQ(TextEditTarget(TableCellTextTarget{"x", 1, 2}), TextEditTarget(TableCellTextTarget{"x", 1, 2}));

    TextDeck deck({textShape("a", pts(10, 10, 200, 50), TextBody::plain("hello")), twoByTwoTable("t1", true)});
    const TextEditTarget shape = ObjectTextTarget{"a"};
    // This snapshot is taken before the deletion and serves the cell checks further down, whatever
    // happens to the document in between.
    const Presentation before = deck.ed.document.current();
    deck.ed.controller.selectIds({"a"});
    ASSERT_TRUE(deck.ed.controller.run(EditorCommand::delete_));
    // A target holds an id, not a pointer to the object. While "a" is deleted, reading and
    // changing both give nothing; after the undo the same target value finds the text again.
    EXPECT_FALSE(textBodyIn(shape, deck.ed.document.current()));
    EXPECT_FALSE(textChangeFor(shape, deck.ed.document.current(), TextBody::plain("x")));
    ASSERT_TRUE(deck.ed.document.undo());
    EXPECT_EQ(textBodyIn(shape, deck.ed.document.current())->plainText(), "hello");
    EXPECT_TRUE(textChangeFor(shape, deck.ed.document.current(), TextBody::plain("x")));

    // A position covered by a merged cell reads and writes the merged cell.
    const TextEditTarget covered = TableCellTextTarget{"t1", 0, 1};
    // Cell (0, 1) lies under the merge that starts at (0, 0), so reading it gives that cell's
    // text.
    EXPECT_EQ(textBodyIn(covered, before)->plainText(), "merged");
    const auto change = textChangeFor(covered, before, TextBody::plain("new"));
    ASSERT_TRUE(change);
    // The op's `after` is the table as the change would leave it. The new text has to land in (0,
    // 0), while (0, 1) stays marked as covered.
    const auto table = entityCast<TableObject>(change->ops().front().after);
    EXPECT_EQ(table->model()->cellAt(0, 0).body->plainText(), "new");
    EXPECT_TRUE(table->model()->cellAt(0, 1).covered);
    // The table has rows 0 and 1, so row 2 has no body to return.
    EXPECT_FALSE(textBodyIn(TableCellTextTarget{"t1", 2, 0}, before));

    struct Case {
        TextEditTarget target;
        std::optional<EditName> code;
        EditName expected;
    };
    // The edit's name follows the code passed in, except that typing into notes is named
    // editNotes. Without a code the name falls back to typing.
    const Case cases[] = {
        {SlideNotesTarget{"s1"}, EditName::typing, EditName::editNotes},
        {TableCellTextTarget{"t1", 1, 1}, std::nullopt, EditName::typing},
        {ObjectTextTarget{"a"}, EditName::deleteText, EditName::deleteText},
    };
    for (const Case& c : cases) {
        const auto made = textChangeFor(c.target, before, TextBody::plain("n"), c.code);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->name().name, c.expected);
    }
}

TEST(TextFormat, AgreesOverRangesCaretsAndObjects)
{
    // Offsets in body "a" run through all paragraphs, with one position for each paragraph break:
    // "bold plain" fills 0 to 10, "Red" 11 to 14, and the empty third paragraph sits at 15.
    const auto bold = runProps([](RunProps& p) { p.bold = true; });
    const auto red = runProps([](RunProps& p) {
        p.color = FixedColor::make(0xFF0000);
        p.size = 2400;
        p.link = LinkAction(UrlLink{"https://example.org"});
    });
    TextDeck deck({textShape("a", pts(10, 10, 300, 100), body({{{"bold", bold}, {" plain"}}, {{"Red", red}}, {}})),
                   textShape("left", pts(10, 200, 100, 40), body({{{"x"}}})),
                   textShape("centre", pts(10, 300, 100, 40),
                             body({{{"y"}}}, BodyProps::empty(), [](int, ParagraphAttrs& a) {
                                 auto props = std::make_shared<ParagraphProps>();
                                 props->alignment = ParagraphAlign::center;
                                 a.props = props;
                             }))});
    const auto resolved = deck.resolvedBody("a");
    const auto source = textBodyIn(ObjectTextTarget{"a"}, deck.ed.document.current());

    // The range 0 to 8 covers "bold" and " pla". Where runs disagree the property is left unset,
    // which differs from a plain false.
    EXPECT_FALSE(TextFormatLogic::formatAt(*resolved, 0, 8).run.bold) << "a bold and a plain word are mixed";
    EXPECT_EQ(TextFormatLogic::formatAt(*resolved, 4, 4).run.bold, true) << "the caret after a bold word";
    EXPECT_EQ(TextFormatLogic::formatAt(*resolved, 0, 0).run.bold, true) << "a paragraph's start takes its first run";
    // The empty paragraph at 15 has no run of its own and shows the size and colour of "Red"
    // before it. The link is not carried over, since a new paragraph is not part of the linked
    // words.
    const TextFormat empty = TextFormatLogic::formatAt(*resolved, 15, 15, nullptr, source.get());
    EXPECT_EQ(empty.run.size, 2400);
    ASSERT_TRUE(empty.run.color);
    EXPECT_EQ(*empty.run.color, *FixedColor::make(0xFF0000));
    EXPECT_FALSE(empty.run.link);
    EXPECT_TRUE(empty.enabled);

    // Toolbars without a session: nothing selected is the empty format; two shapes
    // merge, differing alignments unset.
    EXPECT_EQ(deck.text.format().value(), TextFormat{});
    deck.ed.controller.selectIds({"left", "centre"});
    const TextFormat both = deck.text.format().value();
    // Merging works property by property: "left" sets no alignment and "centre" is centred, so
    // alignment is unset, while the size agrees and stays.
    EXPECT_TRUE(both.enabled);
    EXPECT_FALSE(both.paragraph.alignment);
    EXPECT_TRUE(both.run.size);
    deck.ed.controller.selectIds({"centre"});
    EXPECT_EQ(deck.text.format().value().paragraph.alignment, ParagraphAlign::center);
}

TEST(TextFormat, AnEmptyBoxShowsTheStyleOfItsEmptyParagraph)
{
    const auto big = runProps([](RunProps& p) { p.size = 3200; });
    // "e" is empty; its paragraph still carries a size and spacing of its own.
    TextDeck deck({textShape("e", pts(10, 10, 300, 100),
                             body({{}}, BodyProps::empty(),
                                  [&big](int, ParagraphAttrs& a) {
                                      auto props = std::make_shared<ParagraphProps>();
                                      props->spaceBefore = TextSpacing::ofPoints(600);
                                      a.props = props;
                                      // The paragraph has no letters whose run could carry the
                                      // size, so it's held in the paragraph's run defaults, and
                                      // the format has to be read from there.
                                      a.runDefaults = big;
                                  })),
                   textShape("t", pts(10, 200, 300, 100), TextBody::plain("text"))});
    // One check serves the selected box and the open session, so both routes have to show the same
    // values. The font is only required to be set, as it comes from the resolved defaults and not
    // from this body.
    const auto shown = [](const TextFormat& format) {
        EXPECT_TRUE(format.enabled);
        EXPECT_EQ(format.run.size, 3200);
        EXPECT_TRUE(format.run.latinFont);
        EXPECT_EQ(format.paragraph.spaceBefore, TextSpacing::ofPoints(600));
    };

    deck.ed.controller.selectIds({"e"});
    {
        SCOPED_TRACE("selected, no session");
        shown(deck.text.format().value());
    }
    // A box with text decides alone: formats would reach it, not the empty one.
    deck.ed.controller.selectIds({"e", "t"});
    // The size must be that of the run in "t", not the 3200 of "e"; a merge of the two would leave
    // it unset instead.
    EXPECT_EQ(deck.text.format().value().run.size, deck.resolvedBody("t")->paragraphs[0]->runs[0]->props->size);
    // In the same way the spacing is the 0 of "t", not the 600 of "e".
    EXPECT_EQ(deck.text.format().value().paragraph.spaceBefore, TextSpacing::ofPoints(0));

    // Opened without a point or a selection, the caret stays where the session put it.
    deck.open("e");
    // The format is asked of the session and of the editing service in turn, since the service has
    // to follow the open session.
    SCOPED_TRACE("while edited");
    shown(deck.session().format().value());
    shown(deck.text.format().value());
}

// The paragraph section of the Format tab reads every setting of the paragraph a
// person selects: each one set here to a value of its own comes back as it is.
TEST(TextFormat, ASelectedBoxReadsEveryParagraphSettingItCarries)
{
    TextDeck deck({textShape("p", pts(10, 10, 300, 100),
                             body({{{"words", RunProps::empty()}}}, BodyProps::empty(), [](int, ParagraphAttrs& a) {
                                 auto props = std::make_shared<ParagraphProps>();
                                 props->alignment = ParagraphAlign::right;
                                 props->spaceBefore = TextSpacing::ofPoints(600);
                                 props->spaceAfter = TextSpacing::ofPoints(900);
                                 props->lineSpacing = TextSpacing::ofPercent(150000);
                                 props->marginLeft = 254000;
                                 props->marginRight = 127000;
                                 // The indent is negative, so a reading that lost the sign would
                                 // show. The other lengths differ from one another, so two fields
                                 // swapped by mistake would show as well.
                                 props->indent = -63500;
                                 props->rtl = true;
                                 a.props = props;
                             }))});
    const auto check = [](const ParagraphProps& p) {
        EXPECT_EQ(p.alignment, ParagraphAlign::right);
        EXPECT_EQ(p.spaceBefore, TextSpacing::ofPoints(600));
        EXPECT_EQ(p.spaceAfter, TextSpacing::ofPoints(900));
        EXPECT_EQ(p.lineSpacing, TextSpacing::ofPercent(150000));
        EXPECT_EQ(p.marginLeft, 254000);
        EXPECT_EQ(p.marginRight, 127000);
        EXPECT_EQ(p.indent, -63500);
        EXPECT_EQ(p.rtl, true);
    };
    deck.ed.controller.selectIds({"p"});
    {
        SCOPED_TRACE("selected");
        check(deck.text.format().value().paragraph);
    }
    deck.open("p");
    // Only part of the paragraph is selected. Its settings must still come back whole, as they
    // belong to the paragraph and not to the letters selected.
    deck.session().select(1, 3);
    SCOPED_TRACE("while edited");
    check(deck.session().format().value().paragraph);
}

// Letters typed at a caret take the style of the letter before it, at a word's end
// and in the middle of a line alike; over a selection, the style of its first letter.
TEST(TextFormat, TypedLettersTakeTheStyleOfTheLetterBeforeTheCaret)
{
    const auto bold = runProps([](RunProps& p) { p.bold = true; });
    struct Case {
        const char* where;
        int base, extent;
        QString text;
        bool bold;
    };
    // The text is "abcd" with "ab" bold. At caret 2 the letter before is the bold b, so x is bold
    // although a plain c follows. At 0 there is no letter before, and the first run decides.
    // Replacing 1 to 3, which is "bc", takes the style of b and gives a bold x in "axd".
    const Case cases[] = {
        {"after the bold word, plain text following", 2, 2, QStringLiteral("abxcd"), true},
        {"after the first plain letter", 3, 3, QStringLiteral("abcxd"), false},
        {"at the start, before the bold word", 0, 0, QStringLiteral("xabcd"), true},
        {"over the plain letters", 2, 4, QStringLiteral("abx"), false},
        {"over a bold letter and a plain one", 1, 3, QStringLiteral("axd"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TextDeck deck({textShape("t", pts(10, 10, 300, 100), body({{{"ab", bold}, {"cd", RunProps::empty()}}}))});
        deck.open("t");
        deck.session().select(c.base, c.extent);
        deck.type(QStringLiteral("x"));
        ASSERT_EQ(deck.textOf("t"), c.text);
        const auto shape = entityCast<ShapeObject>(deck.ed.document.current()["t"]);
        ASSERT_TRUE(shape && shape->text());
        const int at = int(c.text.indexOf(u'x'));
        bool typedBold = false;
        int offset = 0;
        // The walk finds the run that covers x by adding up run lengths, so it doesn't matter
        // whether x joined a neighbouring run or got one of its own. In "abx" x is at 2: a run of
        // length 2 covers 0 and 1, so the next run holds it.
        for (const auto& run : shape->text()->paragraphs()[0]->runs) {
            if (at >= offset && at < offset + run->length())
                typedBold = run->props->bold.value_or(false);
            offset += int(run->length());
        }
        EXPECT_EQ(typedBold, c.bold);
    }
}

// Undo steps by burst: texts after undoing one step at a time.
QStringList undoTrail(TextDeck& deck)
{
    // The trail starts with the text after the newest step is undone and ends with the text before
    // the first one. Typing "ab cd" gives "ab " and then "", because the space closes the word
    // before it.
    QStringList trail;
    while (deck.ed.document.history().canUndo()) {
        deck.ed.document.undo();
        trail << deck.textOf("a");
    }
    return trail;
}

TEST(TextSession, BurstsMakeOneUndoStepPerWordPauseKindOrMove)
{
    struct Case {
        const char* name;
        std::function<void(TextDeck&)> act;
        QStringList trail;
    };
    // The limit of a pause is inclusive: 1500 ms still continues the burst and leaves one step,
    // while 1501 ms starts a new one.
    const Case cases[] = {
        {"words", [](TextDeck& d) { d.type("ab cd"); }, {"ab ", ""}},
        {"pause over 1500 ms", [](TextDeck& d) { d.type("ab"); d.type("c", 1501); }, {"ab", ""}},
        {"pause of exactly 1500 ms", [](TextDeck& d) { d.type("ab"); d.type("c", 1500); }, {""}},
        {"backspace after typing",
         [](TextDeck& d) {
             d.type("abc");
             // The first deletion starts a new step because the kind of edit changes, and the
             // second joins it. One undo therefore brings back all of "abc".
             d.session().handleIntent({TextIntentKind::deleteCharacter, false});
             d.session().handleIntent({TextIntentKind::deleteCharacter, false});
         },
         {"abc", ""}},
        {"caret move",
         [](TextDeck& d) {
             d.type("ab");
             // No time passes between the letters and x, so it's the caret move alone that ends
             // the burst.
             d.session().handleIntent({TextIntentKind::extendByCharacter, false});
             d.type("x");
         },
         {"ab", ""}},
        {"composition held and committed",
         [](TextDeck& d) {
             d.type("a");
             SimTextEngine& ime = d.engine();
             // Each wait is longer than the 1500 ms that would split typing. The composition still
             // makes one step from "k" to the committed text, so one undo goes straight back to
             // "a".
             d.ed.clock.advanceMs(2000);
             ime.setMarkedText("k", 1);
             d.ed.clock.advanceMs(2000);
             ime.setMarkedText("ka", 2);
             d.ed.clock.advanceMs(2000);
             ime.insertText(QString::fromUtf8("か"));
         },
         {"a", ""}},
        {"composition cancelled",
         [](TextDeck& d) {
             d.type("a");
             SimTextEngine& ime = d.engine();
             d.ed.clock.advanceMs(2000);
             ime.setMarkedText("k", 1);
             // Emptying the marked text takes "k" out again. The trail then holds only the step
             // for "a", so a cancelled composition leaves no step behind.
             ime.setMarkedText("", 0);
             ime.unmarkText();
         },
         {""}},
    };
    for (const Case& c : cases) {
        TextDeck deck({textShape("a", pts(10, 10, 300, 100), TextBody::plain(""))});
        deck.open("a");
        c.act(deck);
        // The session is closed before the trail is read, so the steps counted are those that
        // remain after editing has ended.
        deck.text.close();
        EXPECT_EQ(undoTrail(deck), c.trail) << c.name;
    }
}

TEST(TextSession, CompositionIsTextOfTheBodyWhileComposedAndStaysOnFocusLoss)
{
    TextDeck deck({textShape("a", pts(10, 10, 300, 100), TextBody::plain("x"))});
    SlideTextEditSession& session = deck.open("a");
    SimTextEngine& ime = deck.engine();
    ime.setMarkedText("ni", 2);
    EXPECT_EQ(deck.textOf("a"), "xni");
    // The last two numbers are the composing range: "ni" occupies 1 to 3 behind the "x", with the
    // caret at its end.
    EXPECT_EQ(session.value().value(), (TextEditValue{3, 3, 1, 3}));
    // Letting go of the input ends the composition but keeps its letters in the body.
    session.releaseInput();
    EXPECT_EQ(deck.textOf("a"), "xni");
    EXPECT_FALSE(session.composing());
}

TEST(TextSession, SelectionSnapsOffSurrogatePairsAndDropsRangesPastTheEnd)
{
    const QString face = QString::fromUtf8("a😀b");
    TextDeck deck({textShape("a", pts(10, 10, 300, 100), TextBody::plain(face))});
    SlideTextEditSession& session = deck.open("a");
    // The emoji takes two UTF-16 units, at 1 and 2, so offset 2 falls between its halves and moves
    // on to 3. This holds for either end: (0, 2) becomes (0, 3), and (2, 0) becomes (3, 0).
    session.setSelection(0, 2);
    EXPECT_EQ(session.value().value(), (TextEditValue{0, 3}));
    session.setSelection(2, 0);
    EXPECT_EQ(session.value().value(), (TextEditValue{3, 0}));
    // The text has 4 units, so a composing range up to 9 doesn't fit. It is dropped as a whole
    // rather than cut to 4, and the selection is still taken.
    session.setSelection(1, 1, 0, 9);
    EXPECT_EQ(session.value().value(), (TextEditValue{1, 1}));
}

// One selector performed on a text shape holding `text` with base..extent selected.
struct SelectorCase {
    const char* selector;
    // Base and extent keep their order: {6, 0} is a selection anchored at 6 that runs backwards to
    // 0.
    TextEditValue after;
    QString text = {}; // the text afterwards; empty: unchanged
};

void expectSelectors(const QString& text, int base, int extent, const std::vector<SelectorCase>& cases)
{
    for (const SelectorCase& c : cases) {
        SCOPED_TRACE(c.selector);
        // Every case gets a deck of its own, so a deletion or a moved caret can't shift the
        // offsets of the next one.
        TextDeck deck({textShape("a", pts(10, 10, 400, 100), TextBody::plain(text))});
        SlideTextEditSession& session = deck.open("a");
        session.select(base, extent);
        session.performSelector(QString::fromLatin1(c.selector));
        EXPECT_EQ(session.value().value(), c.after);
        // An empty `text` stands for the unchanged body, so a case can't ask for a body emptied by
        // its selector.
        EXPECT_EQ(deck.textOf("a"), c.text.isEmpty() ? text : c.text);
    }
}

TEST(TextSession, ThePlatformsSelectorsMoveSelectAndDelete)
{
    // From a caret at 6, before "world" in "hello world".
    expectSelectors(QStringLiteral("hello world"), 6, 6,
                    {
                        {"moveWordRightAndModifySelection:", {6, 11}},
                        {"moveWordLeftAndModifySelection:", {6, 0}},
                        {"moveWordRight:", {11, 11}},
                        {"moveToEndOfLine:", {11, 11}},
                        {"moveToBeginningOfLineAndModifySelection:", {6, 0}},
                        {"deleteForward:", {6, 6}, QStringLiteral("hello orld")},
                        {"deleteBackward:", {5, 5}, QStringLiteral("helloworld")},
                    });
}

// Selectors that extend keep the base at 6 and move the extent: one character left of 8 is 7, and
// the end of "big" is 9. Selectors that move leave a caret instead. moveWordLeft lands on 0, one
// word back from the lower end 6; counted from 8 it would have stopped at 6. The body is a single
// line, so up and down run to 0 and 15.
TEST(TextSession, EveryPlatformSelectorMovesItsWayFromASelection)
{
    // "hello big world" with "bi" selected from 6 to 8: each selector's direction and
    // whether it collapses or extends the selection shows in where the ends land.
    expectSelectors(QStringLiteral("hello big world"), 6, 8,
                    {
                        {"moveLeft:", {6, 6}},
                        {"moveRight:", {8, 8}},
                        {"moveBackward:", {6, 6}},
                        {"moveForward:", {8, 8}},
                        {"moveUp:", {0, 0}},
                        {"moveDown:", {15, 15}},
                        {"moveLeftAndModifySelection:", {6, 7}},
                        {"moveRightAndModifySelection:", {6, 9}},
                        {"moveUpAndModifySelection:", {6, 0}},
                        {"moveDownAndModifySelection:", {6, 15}},
                        {"moveWordLeft:", {0, 0}},
                        {"moveWordRight:", {9, 9}},
                        {"moveWordLeftAndModifySelection:", {6, 6}},
                        {"moveWordRightAndModifySelection:", {6, 9}},
                        {"moveToBeginningOfLine:", {0, 0}},
                        {"moveToEndOfLine:", {15, 15}},
                        {"moveToLeftEndOfLine:", {0, 0}},
                        {"moveToRightEndOfLine:", {15, 15}},
                        {"moveToBeginningOfLineAndModifySelection:", {6, 0}},
                        {"moveToEndOfLineAndModifySelection:", {6, 15}},
                        {"moveToBeginningOfParagraph:", {6, 0}},
                        {"moveToEndOfParagraph:", {6, 15}},
                        {"moveToBeginningOfDocument:", {0, 0}},
                        {"moveToEndOfDocument:", {15, 15}},
                        {"moveToBeginningOfDocumentAndModifySelection:", {6, 0}},
                        {"moveToEndOfDocumentAndModifySelection:", {6, 15}},
                        {"pageUp:", {0, 0}},
                        {"pageDown:", {15, 15}},
                        {"deleteBackward:", {6, 6}, QStringLiteral("hello g world")},
                        {"deleteForward:", {6, 6}, QStringLiteral("hello g world")},
                        {"selectAll:", {0, 15}},
                        {"cut:", {6, 6}, QStringLiteral("hello g world")},
                        {"copy:", {6, 8}},
                        {"noop:", {6, 8}},
                        {"insertLineBreak:", {7, 7}, QString::fromUtf8("hello \u2028g world")},
                    });
    // From a caret, the deletions go their own way by their own unit.
    expectSelectors(QStringLiteral("hello big world"), 8, 8,
                    {
                        {"deleteWordBackward:", {6, 6}, QStringLiteral("hello g world")},
                        {"deleteWordForward:", {8, 8}, QStringLiteral("hello bi world")},
                        {"deleteToBeginningOfLine:", {0, 0}, QStringLiteral("g world")},
                        {"deleteToEndOfLine:", {8, 8}, QStringLiteral("hello bi")},
                    });
}

TEST(TextSession, TypingContinuesALinkOnlyInsideIt)
{
    const auto link = runProps([](RunProps& p) { p.link = LinkAction(UrlLink{"https://example.org"}); });
    TextDeck deck({textShape("a", pts(10, 10, 300, 100), body({{{"see "}, {"here", link}, {" now"}}}))});
    SlideTextEditSession& session = deck.open("a");
    // linkAt asks about the character at an offset, so after typing at 8 it looks at the new
    // letter itself.
    const auto linkAt = [&deck](int offset) {
        return textBodyIn(ObjectTextTarget{"a"}, deck.ed.document.current())->linkAt(offset).has_value();
    };
    // The link covers 4 to 8. A caret at 8 touches its end but is outside, so X stays unlinked.
    session.select(8, 8); // right after "here"
    deck.type("X");
    EXPECT_FALSE(linkAt(8));
    // Position 6 has linked letters on both sides, so Y joins the link. The X typed earlier stands
    // behind it and doesn't shift this offset.
    session.select(6, 6); // between "he" and "re"
    deck.type("Y");
    EXPECT_TRUE(linkAt(6));
}

// A platform that sends whole editing values instead of deltas: only the part
// that differs is replaced, so the runs around it keep their look and links.
TEST(TextSession, AWholePlatformValueReplacesOnlyWhatDiffersAndAClosedConnectionEndsTheComposition)
{
    const auto link = runProps([](RunProps& p) { p.link = LinkAction(UrlLink{"https://example.org"}); });
    TextDeck deck({textShape("a", pts(10, 10, 300, 100), body({{{"see "}, {"here", link}, {" now"}}}))});
    SlideTextEditSession& session = deck.open("a");
    const auto linkAt = [&deck](int offset) {
        return textBodyIn(ObjectTextTarget{"a"}, deck.ed.document.current())->linkAt(offset).has_value();
    };
    const int updates = session.counts().updates;
    // Old and new text share "see here" in front and " now" behind, so the change is a comma
    // inserted at 8. Replacing the whole text would lose the link, which the check at 5 would
    // catch.
    session.onPlatformValue({QStringLiteral("see here, now"), 9, 9});
    EXPECT_EQ(deck.textOf("a"), "see here, now");
    EXPECT_TRUE(linkAt(5)) << "the link around the change was replaced with it";
    EXPECT_FALSE(linkAt(10));
    EXPECT_EQ(std::pair(session.base(), session.extent()), std::pair(9, 9));
    EXPECT_EQ(session.counts().updates, updates + 1);

    // Repeated letters: the common ends never overlap.
    TextDeck repeated({textShape("b", pts(10, 10, 300, 100), TextBody::plain("aaa"))});
    SlideTextEditSession& second = repeated.open("b");
    // "aaa" matches "aaaa" over three letters from the front and also from the back. Counted
    // twice, these would exceed the old text, so a letter used by the front can't be used again by
    // the back.
    second.onPlatformValue({QStringLiteral("aaaa"), 4, 4});
    EXPECT_EQ(repeated.textOf("b"), "aaaa");
    // Here the front already takes up all of "aa", which leaves nothing for the back and two
    // letters to remove.
    second.onPlatformValue({QStringLiteral("aa"), 1, 1});
    EXPECT_EQ(repeated.textOf("b"), "aa");
    EXPECT_EQ(std::pair(second.base(), second.extent()), std::pair(1, 1));

    // A composition under way, then the platform closes the connection: the
    // text stays as typed, the selection where it was, the composition ends.
    session.onPlatformValue({QStringLiteral("see here, nowhere"), 17, 17, false, 13, 17});
    EXPECT_TRUE(session.composing());
    session.onConnectionClosed();
    EXPECT_FALSE(session.composing());
    EXPECT_EQ(deck.textOf("a"), "see here, nowhere");
    EXPECT_EQ(std::pair(session.base(), session.extent()), std::pair(17, 17));

    // A value over the model's limit is refused and ours is sent back.
    QStringList mirrored;
    // The listener is set after the accepted edits, so the list records only what is sent back for
    // the refused value.
    second.mirror = [&mirrored](const TextEditingState& state) { mirrored << state.text; };
    second.onPlatformValue({QString(200001, u'a'), 200001, 200001});
    EXPECT_EQ(repeated.textOf("b"), "aa");
    EXPECT_EQ(std::pair(second.base(), second.extent()), std::pair(1, 1)) << "a refused value moved the caret";
    EXPECT_EQ(mirrored, QStringList{"aa"});
}

TEST(TextSession, StaleDeltasAndRefusedTextResyncThePlatform)
{
    TextDeck deck({textShape("a", pts(10, 10, 300, 100), TextBody::plain("abc"))});
    SlideTextEditSession& session = deck.open("a");
    const int resyncs = session.counts().resyncs;
    TextEditingDelta stale;
    // The body holds "abc", yet the result is "xyz!": the platform's idea of the text wins, and
    // its delta is applied to that. The mismatch is counted as a divergence and answered with a
    // resync.
    stale.oldText = "xyz"; // the platform believed in another text
    stale.deltaText = "!";
    stale.deltaStart = stale.deltaEnd = 3;
    stale.selectionBase = stale.selectionExtent = 4;
    session.onPlatformDeltas({stale});
    EXPECT_EQ(deck.textOf("a"), "xyz!");
    EXPECT_EQ(session.counts().divergences, 1);
    EXPECT_EQ(session.counts().resyncs, resyncs + 1);

    // Over the model's character limit: refused, reported, and our value sent back.
    QStringList mirrored;
    session.mirror = [&mirrored](const TextEditingState& state) { mirrored << state.text; };
    TextEditingDelta huge;
    // The old text now matches the body, so this delta can fail only by its length: 4 letters and
    // 200000 more make 200004.
    huge.oldText = "xyz!";
    huge.deltaText = QString(200000, u'a');
    huge.deltaStart = huge.deltaEnd = 4;
    huge.selectionBase = huge.selectionExtent = 200004;
    session.onPlatformDeltas({huge});
    EXPECT_EQ(deck.textOf("a"), "xyz!");
    EXPECT_EQ(session.counts().refusals, 1);
    EXPECT_EQ(deck.ed.problems.size(), 1);
    EXPECT_EQ(mirrored, QStringList{"xyz!"});
}

TEST(TextSession, UndoWhileOpenPutsTheCaretAtTheEndOfTheUndoneSpan)
{
    TextDeck deck({textShape("a", pts(10, 10, 300, 100), TextBody::plain("one three"))});
    SlideTextEditSession& session = deck.open("a");
    session.select(4, 4);
    deck.type("xy");
    // The caret is moved away from the edit, so the position after the undo can't simply be where
    // it already was.
    session.select(0, 0);
    // The undo goes through the document, not the session, and the open session still follows it.
    // With "xy" gone the undone span is empty at 4; the redo puts the two letters back and the
    // caret behind them, at 6.
    ASSERT_TRUE(deck.ed.document.undo());
    EXPECT_EQ(deck.textOf("a"), "one three");
    EXPECT_EQ(session.value().value(), (TextEditValue{4, 4}));
    ASSERT_TRUE(session.redo());
    EXPECT_EQ(deck.textOf("a"), "one xythree");
    EXPECT_EQ(session.value().value(), (TextEditValue{6, 6}));
}

} // namespace
