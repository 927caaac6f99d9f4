// Format commands on text: what they make of a range of a body, when they apply,
// and how an open session runs them on its selection or at its caret.
#include "engine/tests/text_edit_fixture.h"

#include "engine/editor/pointer_adapter.h"
#include "engine/text_edit/qt_text_input.h"
#include "engine/text_edit/text_format_commands.h"
#include "engine/text_edit/text_targets.h"

#include <QInputMethodEvent>
#include <gtest/gtest.h>

namespace {

using namespace text_deck;

// Fills a fresh object through the given function and returns it as a Ref, so a test names the
// fields it needs and leaves the others at their defaults.
Ref<ParagraphProps> paragraphProps(const std::function<void(ParagraphProps&)>& set)
{
    auto props = std::make_shared<ParagraphProps>();
    set(*props);
    return props;
}

// Holds one text shape "a" in a deck of its own. Applying a command yields a new body without
// touching the document; asking for the shown runs is what stores a body there and resolves it.
struct Formatted {
    TextDeck deck;
    explicit Formatted(Ref<TextBody> text) : deck({textShape("a", pts(10, 10, 400, 200), std::move(text))}) {}

    Ref<TextBody> stored() const { return textBodyIn(ObjectTextTarget{"a"}, deck.ed.document.current()); }
    Ref<TextBody> applied(const TextFormatCommand& command, int start, int end) const
    {
        // The logic gets two views of the text: the stored body, which it rewrites, and the
        // resolved one, which also shows what a run inherits.
        return TextFormatLogic::apply(command, stored(), *deck.resolvedBody("a"), start, end);
    }
    // The resolved runs of the body after the command, as (text, bold, size).
    std::vector<std::tuple<QString, bool, int>> shownRuns(const Ref<TextBody>& text)
    {
        // Puts the body straight into the document and so replaces the text of this deck. Callers
        // that need their original afterwards use a second Formatted made from stored().
        deck.ed.document.apply(*textChangeFor(ObjectTextTarget{"a"}, deck.ed.document.current(), text));
        std::vector<std::tuple<QString, bool, int>> out;
        const auto resolved = deck.resolvedBody("a");
        for (const auto& paragraph : resolved->paragraphs)
            for (const auto& run : paragraph->runs)
                out.emplace_back(run->text, run->props->bold, run->props->size);
        return out;
    }
};

// Sizes are hundredths of a point, so 1050 is 10.5 points. The rows cover neighbours on the
// ladder, the wider steps above it and both ends of the range.
TEST(TextFormatLogic, StepsSizesAlongTheLadderAndBeyondIt)
{
    struct Row {
        int size, step, expected;
    };
    // Beyond the ladder a step is 1000, as in 9600 to 10600 and back. 399500 stops at 400000, and
    // 150 stops at 100. A step of 5 moves one place just like 1, and a step of 0 moves down like
    // -1.
    const Row rows[] = {
        {1050, 1, 1100}, {9600, 1, 10600}, {399500, 1, 400000}, {800, -1, 700},  {150, -1, 100},
        {1100, -1, 1050}, {1000, 5, 1050},  {1000, 0, 900},     {100, -1, 100},  {10600, -1, 9600},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TextFormatLogic::stepSize(row.size, row.step), row.expected) << row.size << " step " << row.step;
}

// The breaks count as one character: "own" is 0 to 3, "inherited" 4 to 13 and "plain" 14 to 19.
// Dropping own values would not be enough to remove bold, since the second paragraph would still
// inherit it from its run defaults.
TEST(TextFormatLogic, TogglesDecideOverTheWholeRangeOwnOrInherited)
{
    const auto bold = runProps([](RunProps& p) { p.bold = true; });
    // "inherited" is bold through its paragraph's run defaults only.
    Formatted f(body({{{"own", bold}}, {{"inherited"}}, {{"plain"}}}, BodyProps::empty(), [](int i, ParagraphAttrs& a) {
        // Bold is set on the paragraph's run defaults and not on the run, so it can be seen in the
        // resolved body but not in the run's own properties.
        if (i == 1)
            a.runDefaults = runProps([](RunProps& p) { p.bold = true; });
    }));
    const auto resolved = f.deck.resolvedBody("a");
    EXPECT_TRUE(TextFormatLogic::allHave(*resolved, 0, 13, RunToggle::bold)) << "inherited bold counts";
    // Offset 16 reaches two characters into "plain", and those are enough to make the answer no.
    EXPECT_FALSE(TextFormatLogic::allHave(*resolved, 0, 16, RunToggle::bold));
    EXPECT_FALSE(TextFormatLogic::allHave(*resolved, 2, 2, RunToggle::bold)) << "an empty range is not all";

    using Shown = std::vector<std::tuple<QString, bool, int>>;
    // All bold (own and inherited) across the break: bold is removed from both.
    EXPECT_EQ(Formatted(f.stored()).shownRuns(f.applied(ToggleRun{RunToggle::bold}, 0, 13)),
              (Shown{{"own", false, 1800}, {"inherited", false, 1800}, {"plain", false, 1800}}));
    // A mixed range becomes all bold; the rest stays as it was.
    EXPECT_EQ(Formatted(f.stored()).shownRuns(f.applied(ToggleRun{RunToggle::bold}, 1, 16)),
              (Shown{{"own", true, 1800}, {"inherited", true, 1800}, {"pl", true, 1800}, {"ain", false, 1800}}));
}

// The new size is worked out per span from that span's own size, so a range with mixed sizes keeps
// its differences instead of ending up at one size.
TEST(TextFormatLogic, StepsEachSpanOfARangeSeparately)
{
    const auto small = runProps([](RunProps& p) { p.size = 1200; });
    const auto large = runProps([](RunProps& p) { p.size = 1800; });
    Formatted f(body({{{"aa", small}, {"bb", large}}, {{"cc", small}}}));
    // Offsets 0 to 7 are the whole text with its break: 1200 becomes 1400 and 1800 becomes 2000.
    const auto runs = Formatted(f.stored()).shownRuns(f.applied(StepFontSize{1}, 0, 7));
    ASSERT_EQ(runs.size(), 3U);
    EXPECT_EQ(std::get<2>(runs[0]), 1400);
    EXPECT_EQ(std::get<2>(runs[1]), 2000);
    EXPECT_EQ(std::get<2>(runs[2]), 1400);
    // Offsets 1 to 3 hold the second "a" and the first "b". Both runs are cut there, which gives
    // a, a, b, b and cc, with 1200 going to 1100 and 1800 to 1600 inside the range.
    const auto down = Formatted(f.stored()).shownRuns(f.applied(StepFontSize{-1}, 1, 3));
    ASSERT_EQ(down.size(), 5U) << "the range cuts the runs at its ends";
    EXPECT_EQ(down[0], std::make_tuple(QString("a"), false, 1200));
    EXPECT_EQ(down[1], std::make_tuple(QString("a"), false, 1100));
    EXPECT_EQ(down[2], std::make_tuple(QString("b"), false, 1600));
}

// "plain" is 0 to 5, "numbered" 6 to 14 and "hanging" 15 to 22, so offset 16 addresses the third
// paragraph and 7 to 9 the second. A caret is enough, since these commands work on whole
// paragraphs.
TEST(TextFormatLogic, ListsAndLevelsSetMarginsAndIndents)
{
    const auto numbered = paragraphProps([](ParagraphProps& p) { p.bullet = NumberBullet{}; });
    // The negative indent takes the first line back by the full margin, which leaves room for a
    // bullet in front of the text.
    const auto hanging = paragraphProps([](ParagraphProps& p) {
        p.marginLeft = 285750;
        p.indent = -285750;
    });
    Formatted f(body({{{"plain"}}, {{"numbered"}}, {{"hanging"}}}, BodyProps::empty(),
                     [&](int i, ParagraphAttrs& a) {
                         if (i == 0)
                             a.level = 1;
                         if (i == 1)
                             a.props = numbered;
                         if (i == 2)
                             a.props = hanging;
                     }));
    const auto propsOf = [](const Ref<TextBody>& text, int i) { return *text->paragraphs()[size_t(i)]->props->props; };

    // The paragraph has no margin of its own, so one is made from its level: 285750 for the
    // hanging indent plus 457200 for level 1 gives 742950.
    const auto bullets = f.applied(SetList{TextListKind::bullets}, 0, 0);
    const ParagraphProps plain = propsOf(bullets, 0);
    EXPECT_EQ(plain.marginLeft, 742950);
    EXPECT_EQ(plain.indent, -285750);
    EXPECT_EQ(plain.bullet, Bullet(CharBullet{QStringLiteral("\u2022")}));
    const auto hangingBullets = f.applied(SetList{TextListKind::bullets}, 16, 16);
    EXPECT_EQ(propsOf(hangingBullets, 2).marginLeft, 285750) << "an own hanging indent keeps its margin";
    EXPECT_EQ(propsOf(hangingBullets, 2).indent, -285750);
    EXPECT_TRUE(propsOf(hangingBullets, 2).bullet->is<CharBullet>());

    const auto stored = f.stored();
    // The second paragraph already has a number bullet, so there is nothing to write and the body
    // comes back as it was.
    EXPECT_EQ(f.applied(SetList{TextListKind::numbers}, 7, 9), stored) << "numbered paragraphs stay as they are";
    EXPECT_EQ(f.applied(SetList{TextListKind::none}, 0, 3)->paragraphs()[0], stored->paragraphs()[0])
        << "a plain paragraph is already no list";

    // Levels: 0 -> 1 shifts the own margin, back to 0 restores it, and below 0 there
    // is nowhere to go.
    const auto up = f.applied(ChangeListLevel{1}, 16, 16);
    EXPECT_EQ(up->paragraphs()[2]->props->level, 1);
    // One level is worth 457200, added to the paragraph's own margin: 285750 + 457200 = 742950.
    // Going down takes the same amount off again.
    EXPECT_EQ(propsOf(up, 2).marginLeft, 742950);
    // The raised body was not put into the document, so the logic is called directly here;
    // applied() would start from the stored text again.
    const auto back = TextFormatLogic::apply(ChangeListLevel{-1}, up, *f.deck.resolvedBody("a"), 16, 16);
    EXPECT_EQ(propsOf(back, 2).marginLeft, 285750);
    // The range 7 to 20 touches the second and third paragraphs. Starting it at 0 adds the first
    // one, and a single paragraph that can go down makes the command available.
    EXPECT_FALSE(TextFormatLogic::canApply(ChangeListLevel{-1}, *stored, 7, 20)) << "both at level 0";
    EXPECT_TRUE(TextFormatLogic::canApply(ChangeListLevel{-1}, *stored, 0, 20)) << "the first is at level 1";
    // Asked to go below level 0 anyway, the command hands back the text unchanged.
    EXPECT_EQ(f.applied(ChangeListLevel{-1}, 16, 16), stored);
}

// Commands on runs need at least one selected character, while commands on paragraphs apply to the
// paragraph that holds the caret. At a caret, caretProps works out the run properties to use for
// text typed next.
TEST(TextFormatLogic, ApplicabilityAndCaretProperties)
{
    const auto text = TextBody::plain("abc");
    struct Row {
        TextFormatCommand command;
        bool atCaret;
    };
    const Row rows[] = {
        {ToggleRun{}, false},      {FormatRuns{}, false},       {StepFontSize{1}, false}, {ResetRuns{}, false},
        {SetLink{}, false},        {FormatParagraphs{}, true}, {ResetParagraphs{}, true}, {SetList{}, true},
        {ChangeListLevel{1}, true},
    };
    for (const Row& row : rows) {
        // The index of the command's variant is printed on failure to tell which row it was.
        EXPECT_EQ(TextFormatLogic::canApply(row.command, *text, 1, 1), row.atCaret) << row.command.index();
        EXPECT_TRUE(TextFormatLogic::canApply(row.command, *text, 0, 2)) << row.command.index();
    }

    // Stands for what the text shows at the caret. Toggles turn its values over, and a size step
    // starts from its size of 1050.
    RunProps current;
    current.bold = true;
    current.size = 1050;
    EXPECT_EQ(TextFormatLogic::caretProps(ToggleRun{RunToggle::bold}, current)->bold, false);
    EXPECT_EQ(TextFormatLogic::caretProps(ToggleRun{RunToggle::italic}, current)->italic, true);
    EXPECT_EQ(TextFormatLogic::caretProps(ToggleRun{RunToggle::underline}, current)->underline, UnderlineStyle::single);
    EXPECT_EQ(TextFormatLogic::caretProps(StepFontSize{1}, current)->size, 1100);
    // An unset size stands for a range with several sizes. A step needs one size to start from, so
    // no properties come back.
    current.size.reset();
    EXPECT_FALSE(TextFormatLogic::caretProps(StepFontSize{1}, current)) << "mixed sizes have no one step";
    EXPECT_FALSE(TextFormatLogic::caretProps(ResetRuns{}, current));
    // The names end up in the undo history. Links and list levels have names of their own, and the
    // other two commands fall under paragraph or text formatting.
    EXPECT_EQ(changeNameOf(SetLink{}), EditName::editLink);
    EXPECT_EQ(changeNameOf(SetList{}), EditName::formatParagraphs);
    EXPECT_EQ(changeNameOf(ChangeListLevel{}), EditName::changeListLevel);
    EXPECT_EQ(changeNameOf(StepFontSize{}), EditName::formatText);
}

// The range 6 to 11 is "world". Formatting changes the runs but not the characters, so the same
// offsets stay valid and can be kept as the selection.
TEST(TextSessionFormat, ASelectionIsFormattedAsOneStepAndKeepsItsSelection)
{
    TextDeck deck({textShape("a", pts(10, 10, 400, 100), body({{{"hello world"}}}))});
    SlideTextEditSession& session = deck.open("a");
    session.select(6, 11);
    const size_t steps = deck.ed.undoSteps();
    ASSERT_TRUE(session.applyFormat(ToggleRun{RunToggle::bold}));
    EXPECT_EQ(deck.ed.undoSteps(), steps + 1);
    EXPECT_EQ(deck.ed.lastStep(), QStringLiteral("ChangeName(formatText, 1)"));
    EXPECT_EQ(std::pair(session.base(), session.extent()), std::pair(6, 11));
    EXPECT_EQ(session.format().value().run.bold, true);
    // The key map's intent reaches the same command: bold again is plain again.
    TextIntent intent{TextIntentKind::format};
    intent.format = ToggleRun{RunToggle::bold};
    ASSERT_TRUE(session.handleIntent(intent));
    EXPECT_EQ(deck.ed.undoSteps(), steps + 2);
    EXPECT_EQ(session.format().value().run.bold, false);
    EXPECT_EQ(deck.textOf("a"), "hello world");
}

// Without a selection there is nothing to change in the body, so the formats are kept in the
// session and given to the next typed text. Until then neither the document nor the undo history
// changes.
TEST(TextSessionFormat, ACaretKeepsPendingFormatsForTheNextTypedText)
{
    TextDeck deck({textShape("a", pts(10, 10, 400, 100), body({{{"hello"}}}))});
    SlideTextEditSession& session = deck.open("a");
    const size_t steps = deck.ed.undoSteps();
    const auto before = textBodyIn(ObjectTextTarget{"a"}, deck.ed.document.current());
    ASSERT_TRUE(session.applyFormat(ToggleRun{RunToggle::bold}));
    EXPECT_EQ(deck.ed.undoSteps(), steps) << "no text changed";
    EXPECT_EQ(textBodyIn(ObjectTextTarget{"a"}, deck.ed.document.current()), before);
    EXPECT_EQ(session.format().value().run.bold, true) << "the caret shows bold at once";
    // The second command builds on the pending one: the size goes from 1800 to 2000 and the bold
    // stays, as the typed "X" shows below.
    ASSERT_TRUE(session.applyFormat(StepFontSize{1}));
    EXPECT_EQ(session.format().value().run.size, 2000) << "one step from the shown 18 pt";
    // Clearing has no meaning as a pending format, so it is refused and the two formats chosen
    // before are kept.
    EXPECT_FALSE(session.applyFormat(ResetRuns{}));
    deck.type("X");
    const auto resolved = deck.resolvedBody("a");
    const auto shown = resolved->paragraphs[0]->runs;
    // The caret was at the end, so the "X" follows "hello" as a run of its own and leaves the
    // existing run as it is.
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[1]->text, "X");
    EXPECT_TRUE(shown[1]->props->bold);
    EXPECT_EQ(shown[1]->props->size, 2000);

    // A pending format is forgotten when the caret moves.
    ASSERT_TRUE(session.applyFormat(ToggleRun{RunToggle::italic}));
    // The italic was chosen for offset 6. Moving to offset 2 drops it, and the format shown is
    // again that of the text around the caret.
    session.select(2, 2);
    EXPECT_FALSE(session.pendingFormat());
    EXPECT_EQ(session.format().value().run.italic, false);
}

// An input method that tells the caret where it already is keeps a format chosen at the
// caret; one that moves the caret, or only the selection's moving end, forgets it.
TEST(TextSessionFormat, AnInputMethodsSelectionForgetsAPendingFormatOnlyWhenItMovesTheSelection)
{
    // An event without preedit or commit text, so the selection attribute is all it brings. The
    // start becomes the base and start plus length the extent; a negative length selects
    // backwards, as 5 and -2 give 5 to 3.
    const auto selectionEvent = [](int start, int length) {
        return QInputMethodEvent(QString(), {QInputMethodEvent::Attribute(QInputMethodEvent::Selection, start, length)});
    };
    // The session starts at offset 5 in every case. In the last row the base stays at 5 and just
    // the extent moves, which still counts as a changed selection.
    const struct {
        const char* what;
        int start, length;
        TextEditValue after;
        bool kept;
    } cases[] = {
        {"the caret where it is", 5, 0, {5, 5}, true},
        {"the caret moved", 2, 0, {2, 2}, false},
        {"the selection's moving end moved", 5, -2, {5, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextDeck deck({textShape("a", pts(10, 10, 400, 100), body({{{"hello"}}}))});
        SlideTextEditSession& session = deck.open("a");
        // The caret is placed before the bold is chosen, since a move afterwards could drop the
        // pending format before the event arrives.
        session.select(5, 5);
        ASSERT_TRUE(session.applyFormat(ToggleRun{RunToggle::bold}));
        ASSERT_TRUE(session.pendingFormat());
        QtTextInput::handleInputMethod(session, selectionEvent(c.start, c.length));
        const TextEditValue value = session.value().value();
        EXPECT_EQ(std::pair(value.base, value.extent), std::pair(c.after.base, c.after.extent));
        EXPECT_EQ(bool(session.pendingFormat()), c.kept)
            << (c.kept ? "the bold chosen at the caret was forgotten" : "the bold chosen at the caret is kept");
        // The text itself is plain, so bold can be shown here just while the pending format is
        // kept.
        EXPECT_EQ(session.format().value().run.bold, c.kept);
    }
}

// "see " is 0 to 4, "linked" 4 to 10, and " a  word" follows from 10. A caret stands for the whole
// linked stretch if it touches one, otherwise for the word around it, and for nothing if there is
// no word.
TEST(TextSessionFormat, LinksAtACaretCoverTheLinkedStretchOrTheWord)
{
    const auto linked = runProps([](RunProps& p) { p.link = LinkAction(UrlLink{"https://example.org"}); });
    TextDeck deck({textShape("a", pts(10, 10, 400, 100), body({{{"see "}, {"linked", linked}, {" a  word"}}}))});
    SlideTextEditSession& session = deck.open("a");
    session.select(6, 6);
    EXPECT_EQ(session.formatRange(SetLink{}), std::pair(4, 10));
    // Offset 10 is the border between the link and the space after it. The character behind the
    // caret has no link, so the one before it decides.
    session.select(10, 10);
    EXPECT_EQ(session.linkRange(10), std::pair(4, 10)) << "at the end the character before carries it";
    // A SetLink without a link removes the one that is there. The caret at the end of the stretch
    // is enough to clear it from 4 to 10.
    ASSERT_TRUE(session.applyFormat(SetLink{}));
    EXPECT_EQ(deck.ed.lastStep(), QStringLiteral("ChangeName(editLink, 1)"));
    EXPECT_FALSE(session.linkRange(6)) << "the whole stretch lost its link";
    session.select(1, 1);
    EXPECT_EQ(session.formatRange(SetLink{}), std::pair(0, 3)) << "the word around the caret";
    // Offset 13 has a space on both sides, so there is no range and the command is refused.
    session.select(13, 13);
    EXPECT_FALSE(session.formatRange(SetLink{})) << "between two spaces";
    EXPECT_FALSE(session.applyFormat(SetLink{}));
}

// A text shape that may be locked.
Ref<ShapeObject> lockedText(const QString& id, const EmuFrame& frame, Ref<TextBody> text)
{
    ObjectBase base = pellavo::model::testing::real::baseIn(QStringLiteral("s1"), frame);
    // The lock is part of the shape from the start, so no lock command adds a step to the undo
    // history.
    base.locked = true;
    return pellavo::model::testing::real::shapeWith(id, std::move(base), std::move(text));
}

// With no session open, a command goes to the text of all selected objects at once. Each box
// decides for itself what a toggle means, but the changes share one undo step.
TEST(TextEditingFormat, WholeObjectsFormatAsOneStepDecidingPerBox)
{
    const auto bold = runProps([](RunProps& p) { p.bold = true; });
    const auto sized = runProps([](RunProps& p) { p.size = 2400; });
    TextDeck deck({textShape("a", pts(10, 10, 300, 60), body({{{"plain"}}})),
                   textShape("b", pts(10, 100, 300, 60), body({{{"bold", bold}}})),
                   textShape("c", pts(10, 200, 300, 60), body({{{"big", sized}}})),
                   textShape("empty", pts(10, 300, 300, 60), body({{}})),
                   lockedText("locked", pts(400, 10, 300, 60), body({{{"fixed"}}}))});
    // Both helpers look at the first run of the first paragraph, which is enough as the boxes they
    // are used on hold a single run.
    const auto boldOf = [&](const QString& id) { return deck.resolvedBody(id)->paragraphs[0]->runs[0]->props->bold; };
    const auto sizeOf = [&](const QString& id) { return deck.resolvedBody(id)->paragraphs[0]->runs[0]->props->size; };

    FormatRuns big;
    big.props.size = 2400;
    deck.ed.controller.selectIds({"a", "b", "c"});
    EXPECT_TRUE(deck.text.isActive(big));
    const size_t steps = deck.ed.undoSteps();
    deck.text.runFormat(big);
    EXPECT_EQ(deck.ed.undoSteps(), steps + 1);
    // The number in the step's name counts the objects changed. Three are selected, but "c" had
    // 2400 already and is left out.
    EXPECT_EQ(deck.ed.lastStep(), QStringLiteral("ChangeName(formatText, 2)")) << "c already had that size";
    EXPECT_EQ(sizeOf("a"), 2400);
    EXPECT_EQ(sizeOf("b"), 2400);

    // All three boxes are still selected. "a" and "c" are plain and turn bold while "b" loses its
    // bold; a decision over the selection as a whole would give them all the same value.
    deck.text.runFormat(ToggleRun{RunToggle::bold});
    EXPECT_EQ(deck.ed.undoSteps(), steps + 2) << "the next command is a step of its own";
    EXPECT_TRUE(boldOf("a")) << "plain text becomes bold";
    EXPECT_FALSE(boldOf("b")) << "bold text becomes plain";
    EXPECT_TRUE(boldOf("c"));

    // One has no characters to format and the other must not be changed, so the command is not
    // offered for either.
    for (const char* id : {"empty", "locked"}) {
        deck.ed.controller.selectIds({id});
        EXPECT_FALSE(deck.text.isActive(ToggleRun{RunToggle::bold})) << id;
    }
    deck.ed.controller.selectIds({"a"});
    // The paragraph is at level 0 and cannot go lower, while going up one level is possible.
    EXPECT_FALSE(deck.text.isActive(ChangeListLevel{-1})) << "every paragraph at level 0";
    EXPECT_TRUE(deck.text.isActive(ChangeListLevel{1}));
    deck.ed.controller.selectIds({});
    EXPECT_FALSE(deck.text.isActive(FormatParagraphs{})) << "nothing to format";
}

// A command given while the button is down must not change the text under a running drag. It is
// held back and applied once the drop is done.
TEST(TextEditingFormat, ACommandDuringADragAppliesAfterTheDropToTheSelectionThen)
{
    TextDeck deck({textShape("a", pts(100, 100, 200, 60), body({{{"one"}}}), true),
                   textShape("b", pts(100, 300, 200, 60), body({{{"two"}}}), true)});
    PointerAdapter adapter(deck.ed.controller);
    deck.ed.controller.applyProfile(InputProfile::linuxDesktop());
    int64_t now = 1000;
    // Each event moves its own timestamp and the editor's clock on by the same 20 milliseconds, so
    // the two agree during the gesture.
    const auto mouse = [&](Vec2 p, int buttons) {
        now += 20;
        deck.ed.clock.advance(20000);
        return PointerEvent{1, PointerKind::mouse, p.x, p.y, now * 1000, buttons, {}};
    };
    // The point (150, 130) lies inside "a", which covers 100 to 300 by 100 to 160. It is turned
    // into view coordinates because pointer events are given in those.
    const Vec2 a = deck.ed.controller.viewport().toView({150 * kPt, 130 * kPt});
    adapter.down(mouse(a, 1));
    adapter.move(mouse({a.x + 40, a.y}, 1));
    adapter.move(mouse({a.x + 60, a.y}, 1));
    // Nothing was selected beforehand. The press on "a" selected it, so that is the shape the
    // command finds after the drop, and "b" stays plain.
    deck.text.runFormat(ToggleRun{RunToggle::italic});
    EXPECT_FALSE(deck.resolvedBody("a")->paragraphs[0]->runs[0]->props->italic) << "waits for the drop";
    adapter.up(mouse({a.x + 60, a.y}, 0));
    EXPECT_TRUE(deck.resolvedBody("a")->paragraphs[0]->runs[0]->props->italic);
    EXPECT_FALSE(deck.resolvedBody("b")->paragraphs[0]->runs[0]->props->italic);
}

// A link request hands the current text and link to a handler together with an apply function. The
// handler can answer later, and its answer goes through the same edit as a link command.
TEST(TextEditingFormat, CaretCommandsAndTheLinkRequest)
{
    const auto linked = runProps([](RunProps& p) { p.link = LinkAction(UrlLink{"https://example.org"}); });
    TextDeck deck({textShape("a", pts(10, 10, 400, 100), body({{{"see "}, {"linked", linked}, {" it"}}}))});
    std::vector<TextLinkRequest> requests;
    deck.text.onLinkRequest = [&](const TextLinkRequest& request) { requests.push_back(request); };
    SlideTextEditSession& session = deck.open("a");
    // The caret is inside "linked", so the request covers the whole stretch from 4 to 10 even
    // though nothing is selected.
    session.select(6, 6);
    EXPECT_TRUE(deck.text.isActive(ToggleRun{RunToggle::bold}));
    EXPECT_TRUE(deck.text.isActive(StepFontSize{1}));
    // At a caret there are no characters to clear, while a toggle, a size step and a link all have
    // something to act on.
    EXPECT_FALSE(deck.text.isActive(ResetRuns{}));
    EXPECT_TRUE(deck.text.isActive(SetLink{}));
    deck.text.requestLink();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].text, "linked");
    EXPECT_EQ(requests[0].link, LinkAction(UrlLink{"https://example.org"}));
    // Answering without a link removes it, and this is recorded as an ordinary link step.
    requests[0].apply(std::nullopt);
    EXPECT_EQ(deck.ed.lastStep(), QStringLiteral("ChangeName(editLink, 1)"));
    EXPECT_FALSE(session.linkRange(6));
    EXPECT_TRUE(deck.text.isActive(SetLink{})) << "the word under the caret can still take a link";
}

} // namespace
