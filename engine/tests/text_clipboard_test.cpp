// The text clipboard of a session: formatted fragments in the shared store beside
// the plain text and marker on the clipboard, plain pastes, cut and limits.
#include "engine/tests/text_edit_fixture.h"

#include "engine/editor/editor_command.h"
#include "engine/text_edit/text_fragment.h"
#include "engine/text_edit/text_targets.h"

#include <gtest/gtest.h>

namespace {

using namespace text_deck;

// A clipboard holding what was last written, or what a test puts there.
class FakeClipboard final : public EditorClipboardPort {
public:
    void write(const ClipboardPayload& payload) override
    {
        content = ClipboardContent{payload.marker, payload.text, std::nullopt};
        ++writes;
    }
    // Replies before returning, so a test can check the outcome of a paste on the very next line.
    void read(std::function<void(ClipboardContent)> reply) override { reply(content); }

    ClipboardContent content;
    int writes = 0;
};

// A run reduced to the look a reader sees, after defaults are resolved. Equality compares each
// field, so a changed colour or split text fails a test.
struct ShownRun {
    QString text;
    bool bold = false;
    bool italic = false;
    int64_t rgb = 0;
    bool operator==(const ShownRun&) const = default;
};
// Lets gtest print readable runs on failure, such as "ol bold #ff0000". The stream goes back to
// decimal because std::hex would otherwise stay set.
std::ostream& operator<<(std::ostream& out, const ShownRun& run)
{
    return out << run.text.toStdString() << (run.bold ? " bold" : "") << (run.italic ? " italic" : "") << " #"
               << std::hex << run.rgb << std::dec;
}

// Reads the resolved body rather than the stored one, so a look inherited from paragraph defaults
// counts as much as one set on the run. The outer list keeps one entry per paragraph, even for a
// paragraph without runs.
std::vector<std::vector<ShownRun>> shown(const TextDeck& deck, const QString& id)
{
    std::vector<std::vector<ShownRun>> out;
    const auto resolved = deck.resolvedBody(id);
    for (const auto& paragraph : resolved->paragraphs) {
        out.emplace_back();
        for (const auto& run : paragraph->runs)
            out.back().push_back({run->text, run->props->bold, run->props->italic, run->props->color->rgb});
    }
    return out;
}

// The red sits in the paragraph's run defaults, not on the runs. Copying part of a run must
// therefore carry the resolved colour along, as the target paragraph has no such default.
const auto kRed = [](int, ParagraphAttrs& a) {
    a.runDefaults = runProps([](RunProps& p) { p.color = FixedColor::make(0xFF0000); });
};

TEST(TextClipboard, FormattedTextKeepsItsLookInAnotherDocument)
{
    const auto bold = runProps([](RunProps& p) { p.bold = true; });
    TextDeck from({textShape("a", pts(10, 10, 400, 100), body({{{"bold", bold}, {" rest"}}}, BodyProps::empty(), kRed))});
    FakeClipboard clipboard;
    // The empty deleter keeps the shared pointer from deleting a clipboard that lives on the
    // stack. Both decks point at this one object, which is how the copy reaches the second
    // document.
    from.ed.controller.clipboard = std::shared_ptr<EditorClipboardPort>(&clipboard, [](EditorClipboardPort*) {});
    SlideTextEditSession& source = from.open("a");
    source.select(1, 3);
    ASSERT_TRUE(source.copy());
    EXPECT_EQ(clipboard.content.text, "ol");
    ASSERT_TRUE(clipboard.content.marker);
    EXPECT_TRUE(clipboard.content.marker->startsWith("pellavo-text:"));
    // The marker is the id of the fragment just stored. It ties the plain text on the clipboard to
    // its formatted version in the shared store.
    EXPECT_EQ(clipboard.content.marker, TextFragmentStore::shared().last()->id);

    TextDeck to({textShape("b", pts(10, 10, 400, 100), body({{{"plain"}}}))});
    to.ed.controller.clipboard = std::shared_ptr<EditorClipboardPort>(&clipboard, [](EditorClipboardPort*) {});
    SlideTextEditSession& target = to.open("b");
    bool pasted = false;
    target.paste(false, [&](bool ok) { pasted = ok; });
    ASSERT_TRUE(pasted);
    // The existing run stays plain and the pasted one is bold and red. The caret ends at 5 + 2 =
    // 7, after the pasted text.
    EXPECT_EQ(shown(to, "b"), (std::vector<std::vector<ShownRun>>{{{"plain", false, false, 0}, {"ol", true, false, 0xFF0000}}}));
    EXPECT_EQ(target.extent(), 7);

    // Without formatting it takes the caret's format.
    target.paste(true, [&](bool ok) { pasted = ok; });
    ASSERT_TRUE(pasted);
    EXPECT_EQ(to.textOf("b"), "plainolol");
    // The unformatted "ol" takes the bold red of the text before the caret, so it joins that text
    // in a single run, "olol".
    EXPECT_EQ(shown(to, "b")[0].back(), (ShownRun{"olol", true, false, 0xFF0000})) << "typed after the pasted run";

    // Text another program put on the clipboard (no marker, or an older one) is plain.
    clipboard.content = ClipboardContent{QStringLiteral("pellavo-text:0:0"), QStringLiteral("x"), std::nullopt};
    target.select(0, 0);
    target.paste(false, [&](bool ok) { pasted = ok; });
    ASSERT_TRUE(pasted);
    EXPECT_EQ(shown(to, "b")[0].front(), (ShownRun{"xplain", false, false, 0}));
}

TEST(TextClipboard, ParagraphsAfterTheFirstKeepTheirLevelAndProperties)
{
    const auto italic = runProps([](RunProps& p) { p.italic = true; });
    TextDeck deck({textShape("a", pts(10, 10, 400, 100),
                             body({{{"ab"}}, {{"cd", italic}}}, BodyProps::empty(),
                                  [](int i, ParagraphAttrs& a) {
                                      if (i == 1) {
                                          a.level = 2;
                                          auto props = std::make_shared<ParagraphProps>();
                                          props->alignment = ParagraphAlign::center;
                                          a.props = props;
                                      }
                                  })),
                   textShape("b", pts(10, 200, 400, 100), body({{{"XYZ"}}}))});
    SlideTextEditSession& source = deck.open("a");
    // Takes "b", the break and "cd", so the fragment starts inside one paragraph and ends with the
    // whole of the next.
    source.select(1, 5);
    ASSERT_TRUE(source.copy());
    SlideTextEditSession& target = deck.open("b");
    target.select(1, 1);
    target.paste();
    const auto text = textBodyIn(ObjectTextTarget{"b"}, deck.ed.document.current());
    ASSERT_EQ(text->paragraphs().size(), 2U);
    // The target splits at offset 1: X stays before the pasted b, and YZ moves behind cd into the
    // last pasted paragraph. That paragraph brings level 2 and centring, while YZ keeps its own
    // plain run.
    EXPECT_EQ(text->plainText(), "Xb\ncdYZ");
    EXPECT_EQ(text->paragraphs()[0]->props->level, 0) << "the first joins the paragraph it lands in";
    EXPECT_EQ(text->paragraphs()[1]->props->level, 2);
    EXPECT_EQ(text->paragraphs()[1]->props->props->alignment, ParagraphAlign::center);
    EXPECT_EQ(shown(deck, "b")[1], (std::vector<ShownRun>{{"cd", false, true, 0}, {"YZ", false, false, 0}}));
    // One for X plus the four pasted units, "b", the break and "cd", puts the caret just before
    // YZ.
    EXPECT_EQ(target.extent(), 5);
}

TEST(TextClipboard, FieldsStayBehindAndCutUndoesInOneStep)
{
    const auto field = runProps([](RunProps& p) { p.field = FieldKind::slideNumber; });
    // The field holds its place in the text as one U+FFFC character, so it takes up one offset
    // like a letter.
    TextDeck deck({textShape("a", pts(10, 10, 400, 100),
                             body({{{"page "}, {QString(QChar(0xFFFC)), field}, {" of\u00a0x"}}}))});
    SlideTextEditSession& session = deck.open("a");
    session.selectAll();
    const size_t steps = deck.ed.undoSteps();
    ASSERT_TRUE(session.cut());
    EXPECT_EQ(deck.ed.undoSteps(), steps + 1);
    EXPECT_EQ(deck.textOf("a"), "");
    // Dropping the field leaves the spaces from both sides next to each other. The no-break space
    // must come through as it was.
    EXPECT_EQ(TextFragmentStore::shared().last()->text, "page  of\u00a0x");
    session.paste();
    EXPECT_EQ(deck.textOf("a"), "page  of\u00a0x");
    EXPECT_FALSE(deck.textOf("a").contains(QChar(0xFFFC)));
    // The first undo takes back the paste and the second the cut. The field returns with the
    // second, since the document kept it although the fragment did not.
    deck.ed.document.undo();
    deck.ed.document.undo();
    EXPECT_EQ(deck.textOf("a"), QString("page ") + QChar(0xFFFC) + " of\u00a0x") << "cut undone in one step";

    TextDeck empty({textShape("b", pts(10, 10, 400, 100), body({{{"keep"}}}))});
    SlideTextEditSession& other = empty.open("b");
    EXPECT_FALSE(other.copy()) << "an empty selection copies nothing";
    EXPECT_FALSE(other.cut());
}

TEST(TextClipboard, AHugeClipboardIsRefusedBeforeAnyWork)
{
    TextDeck deck({textShape("a", pts(10, 10, 400, 100), body({{{"keep"}}}))});
    FakeClipboard clipboard;
    deck.ed.controller.clipboard = std::shared_ptr<EditorClipboardPort>(&clipboard, [](EditorClipboardPort*) {});
    clipboard.content.text = QString(200001, u'\n'); // would split into far too many paragraphs
    SlideTextEditSession& session = deck.open("a");
    // Starts as true so that the test also fails if the callback is never called.
    bool pasted = true;
    session.paste(false, [&](bool ok) { pasted = ok; });
    EXPECT_FALSE(pasted);
    EXPECT_EQ(deck.textOf("a"), "keep");
    // A refusal leaves the text alone, reports one problem that names the limit and raises the
    // session's refusal count by one.
    ASSERT_EQ(deck.ed.problems.size(), 1);
    EXPECT_TRUE(deck.ed.problems[0].contains("textCharacters")) << deck.ed.problems[0].toStdString();
    EXPECT_EQ(session.counts().refusals, 1);
}

} // namespace
