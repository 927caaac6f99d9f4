// Caret movement, deletion by unit and the simulated input method.
#include "engine/tests/text_edit_fixture.h"

#include "engine/text_edit/text_boundaries.h"
#include "engine/text_edit/typing_frames.h"
#include "render/text/body_layout.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using namespace text_deck;
using K = TextIntentKind;

// The deck below shows the same string, so the boundary helpers and the session's arrow handling
// are held to one list of stops.
TEST(TextCaret, StepsOverWholeGraphemesAndWords)
{
    // Offsets count UTF-16 code units: a 0-1, the flag 1-5 (two surrogate pairs), e with its
    // combining accent 5-7, b 7-8, the emoji 8-10, a space, word_2 11-17, a space, x 18-19.
    const QString text = QString::fromUtf8("a\U0001F1EB\U0001F1F7e\u0301b\U0001F600 word_2 x");
    std::vector<qsizetype> stops{0};
    // Each step has to move forward, or the loop would not end; the last stop must be exactly the
    // size, 19.
    while (stops.back() < text.size())
        stops.push_back(TextBoundaries::nextGrapheme(text, stops.back()));
    EXPECT_EQ(stops, (std::vector<qsizetype>{0, 1, 5, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    std::vector<qsizetype> back{text.size()};
    while (back.back() > 0)
        back.push_back(TextBoundaries::previousGrapheme(text, back.back()));
    // The backward walk collects the stops from the end, so it is reversed before the comparison.
    // Both directions must agree on each boundary.
    EXPECT_EQ(std::vector<qsizetype>(back.rbegin(), back.rend()), stops);

    EXPECT_EQ(TextBoundaries::wordEndAfter(text, 10), 17) << "over the space, then over word_2";
    EXPECT_EQ(TextBoundaries::wordStartBefore(text, 17), 11);
    // The caret sits at the end of "ab", so the step forward goes on to the end of the next
    // paragraph. U+2028 is only a line break within that paragraph, so the step passes it at 5 and
    // ends at 8.
    EXPECT_EQ(TextBoundaries::paragraphStep(QStringLiteral("ab\ncd\u2028ef"), 2, true), 8);
    // Offset 3 is already the start of "cd", so the step back goes to the start of the paragraph
    // before it.
    EXPECT_EQ(TextBoundaries::paragraphStep(QStringLiteral("ab\ncd"), 3, false), 0);

    // The session's arrows never stop inside a pair or cluster either.
    TextDeck deck({textShape("a", pts(10, 10, 400, 100), TextBody::plain(text))});
    SlideTextEditSession& session = deck.open("a");
    session.select(0, 0);
    for (size_t i = 1; i < stops.size(); ++i) {
        session.handleIntent({K::extendByCharacter, true, true});
        EXPECT_EQ(session.extent(), stops[i]);
    }
}

TEST(TextCaret, VerticalMovesKeepTheColumnAndStopAtTheEnds)
{
    // The first and third lines are the same text, so one column means the same offset in both
    // whatever the glyph widths. Line starts are 0, 20 and 23, and the text ends at 42; the
    // offsets hold only while no line wraps.
    TextDeck deck({textShape("a", pts(10, 10, 600, 200),
                             TextBody::plain(QStringLiteral("the first long line\nab\nthe first long line")))});
    SlideTextEditSession& session = deck.open("a");
    const auto down = [&session] { session.handleIntent({K::extendVerticallyToAdjacentLine, true, true}); };
    const auto up = [&session] { session.handleIntent({K::extendVerticallyToAdjacentLine, false, true}); };
    session.select(10, 10);
    down();
    EXPECT_EQ(session.extent(), 22) << "the end of the short line";
    // The short line clamps the caret to 22, but the column from offset 10 must survive that. A
    // column taken afresh from the end of "ab" would land near the start of the third line instead
    // of at 33.
    down();
    EXPECT_EQ(session.extent(), 23 + 10) << "back in the original column";
    down();
    EXPECT_EQ(session.extent(), 42) << "down from the last line: the end";
    session.select(5, 5);
    up();
    EXPECT_EQ(session.extent(), 0) << "up from the first line: the start";
}

TEST(TextCaret, ArrowsFollowEastAsianVerticalText)
{
    const auto vertical = bodyProps([](BodyProps& p) { p.vertical = TextVertical::eastAsian; });
    // Here lines are columns that run from right to left, and characters run downwards. The text
    // is "ab\ncd", so offset 4 lies between c and d.
    TextDeck deck({textShape("a", pts(10, 10, 200, 200), body({{{"ab"}}, {{"cd"}}}, vertical))});
    SlideTextEditSession& session = deck.open("a");
    session.select(4, 4);
    // The intent still says character, as the key is a horizontal arrow; the session has to turn
    // it into a line move. One character into "cd" becomes one character into "ab", from 4 to 1.
    session.handleIntent({K::extendByCharacter, true, true}); // right arrow
    EXPECT_EQ(session.extent(), 1) << "the previous line";
    session.handleIntent({K::extendVerticallyToAdjacentLine, true, true}); // down arrow
    EXPECT_EQ(session.extent(), 2) << "the next character";
}

TEST(TextCaret, BackspaceAtAListParagraphStartOutdentsThenUnbulletsThenJoins)
{
    // Only the second paragraph becomes a list item, at level 1 with its own bullet, so there is
    // one level to remove before the bullet goes.
    const auto listed = [](int index, ParagraphAttrs& a) {
        if (index != 1)
            return;
        a.level = 1;
        auto props = std::make_shared<ParagraphProps>();
        props->bullet = CharBullet{QStringLiteral("•")};
        a.props = props;
    };
    TextDeck deck({textShape("a", pts(10, 10, 400, 100), body({{{"first"}}, {{"second"}}}, BodyProps::empty(), listed))});
    SlideTextEditSession& session = deck.open("a");
    // Reads the body from the current document at each call, so each check sees the result of the
    // delete just before it.
    const auto paragraph = [&deck] {
        return textBodyIn(ObjectTextTarget{"a"}, deck.ed.document.current())->paragraphs().back();
    };
    // Offset 6 is the start of "second", after the five letters of "first" and the break. The
    // first two deletes change no text, so the caret is not set again before the third one joins
    // the paragraphs.
    session.select(6, 6);
    ASSERT_TRUE(session.handleIntent({K::deleteCharacter, false}));
    EXPECT_EQ(paragraph()->props->level, 0);
    ASSERT_TRUE(session.handleIntent({K::deleteCharacter, false}));
    EXPECT_TRUE(paragraph()->props->props->bullet->is<NoBullet>());
    EXPECT_EQ(deck.textOf("a"), "first\nsecond");
    ASSERT_TRUE(session.handleIntent({K::deleteCharacter, false}));
    EXPECT_EQ(deck.textOf("a"), "firstsecond");
    session.select(0, 0);
    EXPECT_FALSE(session.handleIntent({K::deleteCharacter, false})) << "nothing before the start";
}

// The calls a simulated engine sends, as (method, first delta or argument object).
struct Recorded {
    QString method;
    QJsonObject arguments;
    // Calls without deltas, such as selectors and actions, give an empty object here. Its missing
    // numbers then read as 0 and its strings as empty.
    [[nodiscard]] QJsonObject delta() const { return arguments.value("deltas").toArray().first().toObject(); }
};

TEST(SimulatedEngine, SendsDeltasSelectorsAndTheNewlineAction)
{
    std::vector<Recorded> calls;
    SimTextEngine engine([&calls](const QString& method, const QJsonObject& arguments) {
        calls.push_back({method, arguments});
    });
    // Setting the state sends nothing, so the count of one after the marked text below belongs to
    // that text alone.
    engine.setEditingState({QStringLiteral("ab"), 2, 2});

    // A dead key: the accent composes, then the letter replaces it.
    engine.setMarkedText(QString::fromUtf8("´"), 1);
    ASSERT_EQ(calls.size(), 1u);
    QJsonObject d = calls.back().delta();
    EXPECT_EQ(d.value("oldText").toString(), "ab");
    EXPECT_EQ(d.value("deltaStart").toInt(), 2);
    EXPECT_EQ(d.value("deltaEnd").toInt(), 2);
    EXPECT_EQ(d.value("composingBase").toInt(), 2);
    EXPECT_EQ(d.value("composingExtent").toInt(), 3);
    // The commit replaces the composing range 2 to 3 rather than inserting beside it, and -1
    // reports that no composition is left.
    engine.insertText(QString::fromUtf8("é"));
    d = calls.back().delta();
    EXPECT_EQ(d.value("deltaStart").toInt(), 2);
    EXPECT_EQ(d.value("deltaEnd").toInt(), 3);
    EXPECT_EQ(d.value("deltaText").toString(), QString::fromUtf8("é"));
    EXPECT_EQ(d.value("composingBase").toInt(), -1);
    EXPECT_FALSE(engine.hasMarked());

    // Selectors wait for the flush, then go at once in order.
    engine.doCommandBySelector("moveLeft:");
    engine.doCommandBySelector("deleteBackward:");
    EXPECT_EQ(calls.size(), 2u);
    // Both queued selectors travel in one call, which takes the count from 2 to 3. The engine's
    // own text stays "abé", since acting on them is the receiver's job.
    engine.flushSelectors();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls.back().method, SimTextEngine::kPerformSelectors);
    EXPECT_EQ(calls.back().arguments.value("selectors").toArray(), (QJsonArray{"moveLeft:", "deleteBackward:"}));

    // Return while composing commits, then inserts the break and sends the action.
    engine.setMarkedText("k", 1);
    engine.doCommandBySelector("insertNewline:");
    EXPECT_EQ(engine.text(), QString::fromUtf8("abék\n"));
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[4].delta().value("deltaText").toString(), "\n");
    EXPECT_EQ(calls[5].method, SimTextEngine::kPerformAction);
}

TEST(SimulatedEngine, DrivesASessionThroughInputMethodEvents)
{
    TextDeck deck({textShape("a", pts(10, 10, 400, 100), TextBody::plain("ab"))});
    SlideTextEditSession& session = deck.open("a");
    // Must come after open, because the simulated engine takes its starting text and caret from
    // the open session.
    SimTextEngine& ime = deck.engine();
    ime.setMarkedText(QString::fromUtf8("´"), 1);
    EXPECT_EQ(deck.textOf("a"), QString::fromUtf8("ab´"));
    EXPECT_TRUE(session.composing());
    ime.insertText(QString::fromUtf8("é"));
    EXPECT_EQ(deck.textOf("a"), QString::fromUtf8("abé"));
    EXPECT_FALSE(session.composing());
    // The break arrives as a delta and the action follows it. The action must not add a second
    // break, or one would be left in the text checked at the end.
    ime.doCommandBySelector("insertNewline:");
    ime.insertText("x");
    ime.doCommandBySelector("moveLeft:");
    ime.doCommandBySelector("deleteBackward:");
    // Runs the two queued selectors: the caret moves from after x to before it, then the delete
    // removes the break and joins "abé" and "x".
    ime.flushSelectors();
    EXPECT_EQ(deck.textOf("a"), QString::fromUtf8("abéx"));
    EXPECT_EQ(session.counts().actions, 1);
    EXPECT_EQ(session.counts().selectors, 2);
}

} // namespace

namespace typing_frames {

TEST(TypingFrames, RunUntilTheHoldPastTheLastInput)
{
    std::vector<bool> runs;
    // The callback reports changes only: the second bump finds the frames already running and adds
    // no entry, so two bumps and one stop give true, false.
    TypingFrames frames([&runs](bool run) { runs.push_back(run); });
    frames.bump();
    frames.tick(100000);
    EXPECT_TRUE(frames.running());
    frames.bump(); // the hold now ends 120 ms after the tick at 100 ms
    frames.tick(219000);
    EXPECT_TRUE(frames.running());
    // Ticks are in microseconds. The hold ends at 100 + 120 = 220 ms, and that instant already
    // counts as over, while 219 ms does not.
    frames.tick(220000);
    EXPECT_FALSE(frames.running());
    EXPECT_EQ(runs, (std::vector<bool>{true, false}));

    TypingFrames::enabled = false;
    frames.bump();
    EXPECT_FALSE(frames.running());
    // The switch is static and shared with later tests, so it is put back. The check above is an
    // EXPECT, which does not return early and skip this line.
    TypingFrames::enabled = true;
}

} // namespace typing_frames
