#include "render/drawlist/draw_list_diff.h"
#include "render/fonts/font_registry.h"
#include "render/tests/gui_app.h"
#include "render/tests/text_fixture.h"
#include "render/text/paragraph_engine.h"
#include "render/text/slide_text_layouter.h"
#include "model/tests/other_thread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <tuple>

namespace paragraph_pieces_test {

using namespace pellavo;
using namespace pellavo::render;

using Align = ParagraphEngine::Align;

// Text with a style per unit (0 regular, 1 bold), so that edits can move styles with it.
struct StyledText {
    QString text;
    std::vector<int> styles;
};

std::vector<EngineSpan> spansOf(const StyledText& t, const EngineStyle& regular, const EngineStyle& bold)
{
    std::vector<EngineSpan> spans;
    for (int i = 0; i < int(t.text.size()); ++i) {
        const EngineStyle& style = t.styles[size_t(i)] ? bold : regular;
        if (!spans.empty() && spans.back().style == style)
            ++spans.back().length;
        else
            spans.push_back({i, 1, style});
    }
    return spans;
}

StyledText longText()
{
    const QString sentence = QString::fromUtf16(u"Olá mundo, texto com acentos çãé e 世界の文字 \U0001F600 e mais palavras. ");
    StyledText t;
    for (int i = 0; t.text.size() < 3000; ++i) {
        t.text += sentence;
        if (i == 20)
            t.text += QChar(QChar::LineSeparator);
    }
    // Spans meet every 97 units, inside words too.
    for (int i = 0; i < int(t.text.size()); ++i)
        t.styles.push_back((i / 97) % 2);
    return t;
}

struct Edit {
    const char* what;
    int at;
    int removed;
    QString inserted;
    int boldFrom = -1; // with boldTo, restyles [boldFrom, boldTo) of the edited text
    int boldTo = -1;
    bool reuses = true; // takes pieces of the earlier layout
};

StyledText edited(const StyledText& t, const Edit& e)
{
    StyledText out = t;
    const int at = std::min(e.at, int(t.text.size()));
    const int removed = std::min(e.removed, int(t.text.size()) - at);
    out.text.replace(at, removed, e.inserted);
    const int style = at > 0 ? t.styles[size_t(at) - 1] : 0;
    out.styles.erase(out.styles.begin() + at, out.styles.begin() + at + removed);
    out.styles.insert(out.styles.begin() + at, size_t(e.inserted.size()), style);
    for (int i = std::max(e.boldFrom, 0); i < e.boldTo; ++i)
        out.styles[size_t(i)] = 1;
    return out;
}

// The first difference between two layouts of one text (lines, carets at every offset,
// line boxes, hit tests), or "".
std::string firstDifference(const ParagraphEngine& a, const ParagraphEngine& b)
{
    std::ostringstream out;
    if (a.lines().size() != b.lines().size()) {
        out << "lines " << a.lines().size() << " and " << b.lines().size();
        return out.str();
    }
    for (int i = 0; i < int(a.lines().size()); ++i) {
        const EngineLine& x = a.lines()[size_t(i)];
        const EngineLine& y = b.lines()[size_t(i)];
        if (std::tie(x.start, x.end, x.endsAtBreak, x.left, x.width, x.baseline)
            != std::tie(y.start, y.end, y.endsAtBreak, y.left, y.width, y.baseline)) {
            out << "line " << i << ": " << x.start << "-" << x.end << " at " << x.left << "," << x.baseline << " and "
                << y.start << "-" << y.end << " at " << y.left << "," << y.baseline;
            return out.str();
        }
        for (int o = x.start; o <= x.end; ++o) {
            if (a.cursorX(i, o) != b.cursorX(i, o)) {
                out << "caret x at " << o << " on line " << i;
                return out.str();
            }
        }
        if (a.box(i, x.start, x.end) != b.box(i, x.start, x.end)) {
            out << "box of line " << i;
            return out.str();
        }
        for (double px = x.left - 5; px < x.left + x.width + 5; px += 7.5) {
            if (a.offsetAt(i, px) != b.offsetAt(i, px)) {
                out << "offset at x " << px << " on line " << i;
                return out.str();
            }
        }
    }
    return {};
}

class ParagraphPieces : public ::testing::Test {
protected:
    void SetUp() override
    {
        FontRegistry& registry = gui_app::loadedRegistry();
        const LoadedFontFace* loaded = registry.loadedFace(registry.match(QStringLiteral("Inter"), false, false));
        ASSERT_NE(loaded, nullptr);
        regular = {loaded->runtimeFamily, 18};
        bold = {loaded->runtimeFamily, 11, true};
    }

    // Laid out whole, from nothing; without wrap the width it needs goes to `needed`.
    std::unique_ptr<ParagraphEngine> full(const StyledText& t, Align align, bool wrap = true,
                                          double* needed = nullptr) const
    {
        auto engine = std::make_unique<ParagraphEngine>(t.text, spansOf(t, regular, bold), align, false);
        if (wrap)
            engine->layout(kFirstX, kWidth - kFirstX, kWidth, true);
        else
            *needed = engine->layoutUnwrapped(kFirstX, kWidth);
        return engine;
    }
    std::unique_ptr<ParagraphEngine> after(const ParagraphEngine& before, const StyledText& t, Align align,
                                           bool wrap = true, double* needed = nullptr) const
    {
        auto engine = std::make_unique<ParagraphEngine>(t.text, spansOf(t, regular, bold), align, false);
        if (wrap)
            engine->layoutFrom(before, kFirstX, kWidth - kFirstX, kWidth);
        else
            *needed = engine->layoutUnwrappedFrom(before, kFirstX, kWidth);
        return engine;
    }

    static constexpr double kFirstX = 12;
    static constexpr double kWidth = 300;
    EngineStyle regular;
    EngineStyle bold;
};

// An edit lays out again only the pieces it reaches, and the lines, carets, boxes and
// hit tests are those of the edited text laid out from nothing.
TEST_F(ParagraphPieces, AnEditedLayoutIsTheWholeLayoutOfTheEditedText)
{
    const StyledText text = longText();
    const int n = int(text.text.size());
    const std::vector<Edit> edits{
        {"a letter typed at the end", n, 0, QStringLiteral("x")},
        {"a word typed in the middle", n / 2, 0, QStringLiteral("palavra ")},
        {"a letter deleted in the middle", n / 2, 1, {}},
        {"a space typed at the start", 0, 0, QStringLiteral(" ")},
        {"an emoji typed", 2000, 0, QString::fromUtf16(u"\U0001F600")},
        {"a space deleted, joining two words", 1000 + int(text.text.mid(1000).indexOf(QLatin1Char(' '))), 1, {}},
        {"a range across pieces replaced", 700, 900, QStringLiteral("novo texto ")},
        {"a line break typed", 1500, 0, QString(QChar(QChar::LineSeparator))},
        {"the second half deleted", n / 2, n, {}},
        {"a word restyled", 1200, 0, {}, 1200, 1260},
        {"a letter typed and a word restyled far behind it", 600, 0, QStringLiteral("x"), 2000, 2060},
        {"a word longer than a window", 1000, 0, QString(1200, QLatin1Char('a'))},
        {"cut to one piece", 600, n, {}, -1, -1, false},
    };
    // Unwrapped, the pieces are segments of its two long lines.
    for (const bool wrap : {true, false}) {
        for (const Align align : {Align::left, Align::justify, Align::center, Align::right}) {
            double neededBefore = 0;
            const auto before = full(text, align, wrap, &neededBefore);
            ASSERT_GT(before->pieceCount(), 4);
            for (const Edit& e : edits) {
                SCOPED_TRACE(std::string(e.what) + (wrap ? "" : " unwrapped") + " aligned "
                             + std::to_string(int(align)));
                const StyledText changed = edited(text, e);
                double neededAfter = 0;
                double neededWhole = 0;
                const auto incremental = after(*before, changed, align, wrap, &neededAfter);
                EXPECT_EQ(firstDifference(*incremental, *full(changed, align, wrap, &neededWhole)), "");
                EXPECT_EQ(neededAfter, neededWhole);
                if (e.reuses) {
                    EXPECT_LT(incremental->piecesLaidOut(), incremental->pieceCount());
                }
            }
            // Typing at the end lays out the last piece or two, whatever the length.
            double needed = 0;
            const auto typed = after(*before, edited(text, {"", n, 0, QStringLiteral("x")}), align, wrap, &needed);
            EXPECT_LE(typed->piecesLaidOut(), 2);
        }
    }
}

// Typing in the middle of a long paragraph, each layout from the one before: the pieces
// after the edit mostly line up again at once, so a keystroke lays out about one piece,
// and the last layout is still the whole layout of the text.
TEST_F(ParagraphPieces, TypingInTheMiddleLaysOutAboutOnePieceAKeystroke)
{
    StyledText text = longText();
    auto layout = full(text, Align::left);
    const QString typed = QStringLiteral("Digitado no meio, letra a letra. ");
    int at = int(text.text.size()) / 3;
    int laidOut = 0;
    for (const QChar c : typed) {
        text = edited(text, {"", at++, 0, QString(c)});
        layout = after(*layout, text, Align::left);
        laidOut += layout->piecesLaidOut();
    }
    EXPECT_GT(layout->pieceCount(), 4);
    EXPECT_LE(laidOut, 2 * int(typed.size()));
    EXPECT_EQ(firstDifference(*layout, *full(text, Align::left)), "");
}

// Every caret of a layout, asked line after line or from the last line back.
std::vector<double> caretsOf(const ParagraphEngine& engine, bool backwards)
{
    std::vector<std::pair<int, int>> asked;
    for (int i = 0; i < int(engine.lines().size()); ++i)
        for (int o = engine.lines()[size_t(i)].start; o <= engine.lines()[size_t(i)].end; ++o)
            asked.emplace_back(i, o);
    std::vector<double> carets(asked.size());
    for (size_t k = 0; k < asked.size(); ++k) {
        const size_t at = backwards ? asked.size() - 1 - k : k;
        carets[at] = engine.cursorX(asked[at].first, asked[at].second);
    }
    return carets;
}

// The pieces a keystroke keeps remember the carets asked of them for the next one: in
// whatever order they are asked, they are those of the text laid out from nothing.
TEST_F(ParagraphPieces, CaretsOfKeptPiecesAreThoseOfAFreshLayout)
{
    const StyledText text = longText();
    const auto before = full(text, Align::left);
    (void)caretsOf(*before, false);
    const StyledText changed = edited(text, {"", int(text.text.size()), 0, QStringLiteral("x")});
    const auto typed = after(*before, changed, Align::left);
    ASSERT_LT(typed->piecesLaidOut(), typed->pieceCount());
    EXPECT_EQ(caretsOf(*typed, true), caretsOf(*full(changed, Align::left), true));
}

// A layout made for other widths or another alignment is not taken from.
TEST_F(ParagraphPieces, OnlyALayoutLaidOutAlikeIsTakenFrom)
{
    const StyledText text = longText();
    const StyledText changed = edited(text, {"", 10, 0, QStringLiteral("x")});
    const auto before = full(text, Align::left);
    const struct {
        const char* what;
        Align align;
        double firstX;
        double width;
    } cases[] = {{"narrower", Align::left, kFirstX, kWidth - 1},
                 {"other first line", Align::left, 0, kWidth},
                 {"right aligned", Align::right, kFirstX, kWidth}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ParagraphEngine incremental(changed.text, spansOf(changed, regular, bold), c.align, false);
        incremental.layoutFrom(*before, c.firstX, c.width - c.firstX, c.width);
        EXPECT_EQ(incremental.piecesLaidOut(), incremental.pieceCount());
        ParagraphEngine whole(changed.text, spansOf(changed, regular, bold), c.align, false);
        whole.layout(c.firstX, c.width - c.firstX, c.width, true);
        EXPECT_EQ(firstDifference(incremental, whole), "");
    }
}

// Unwrapped, a long text's lines measure as those of a short one, laid out whole: up to
// the white space before a line break, and the last line up to its end.
TEST_F(ParagraphPieces, UnwrappedLinesMeasureAsThoseOfOneLayout)
{
    const StyledText text = longText();
    const StyledText shorter =
        edited(text, {"", 400, int(text.text.size()), QString(QChar(QChar::LineSeparator)) + QStringLiteral("fim ")});
    for (const StyledText* t : {&shorter, &text}) {
        double needed = 0;
        const auto engine = full(*t, Align::center, false, &needed);
        EXPECT_EQ(engine->pieceCount() > 1, t == &text);
        double widest = 0;
        for (int i = 0; i < int(engine->lines().size()); ++i) {
            const EngineLine& line = engine->lines()[size_t(i)];
            int end = line.end;
            while (line.endsAtBreak && end > line.start && t->text.at(end - 1).isSpace())
                --end;
            EXPECT_DOUBLE_EQ(line.width, engine->cursorX(i, end) - line.left) << i;
            widest = std::max(widest, line.width);
        }
        EXPECT_EQ(needed, std::ceil(widest + kFirstX));
    }
}

// Through the layouter, a body edited in a long paragraph takes the pieces of its last
// layout and is laid out as a layouter without earlier layouts (another thread's) lays
// it out: lines, drawn runs and carets.
TEST(ParagraphPiecesInBodies, AnEditedBodyIsLaidOutAsAFreshOne)
{
    using namespace text_fixture;
    FontRegistry& registry = gui_app::loadedRegistry();
    const QString text = longText().text;
    // Greek and CJK fall back to other faces, so the paragraph has many segments.
    const auto bodyOf = [](const QString& t, bool wrap) {
        model::ResolvedBodyProps props;
        props.insetLeft = props.insetTop = props.insetRight = props.insetBottom = 0;
        props.wrap = wrap;
        return body({paragraph({run(t.left(40), runProps(QStringLiteral("Inter"), 2400)),
                                run(t.mid(40) + QString::fromUtf16(u" καλημέρα"))})},
                    props);
    };
    const struct {
        const char* what;
        int at;
        QString inserted;
    } edits[] = {{"typed at the end", int(text.size()), QStringLiteral("x")},
                 {"typed in the middle", int(text.size()) / 2, QStringLiteral("meio ")}};
    for (const bool wrap : {true, false}) {
        for (const auto& e : edits) {
            SCOPED_TRACE(std::string(e.what) + (wrap ? "" : " unwrapped"));
            const QString changed = QString(text).insert(e.at, e.inserted);
            SlideTextLayouter layouter(registry);
            (void)layouter.layoutBody(bodyOf(text, wrap), 400, 300);
            const BodyLayoutRef edited = layouter.layoutBody(bodyOf(changed, wrap), 400, 300);
            const auto& engine = *edited->paragraphs().front()->engine;
            EXPECT_LT(engine.piecesLaidOut(), engine.pieceCount());

            BodyLayoutRef fresh;
            pellavo::test::onAnotherThread([&] {
                SlideTextLayouter elsewhere(registry);
                fresh = elsewhere.layoutBody(bodyOf(changed, wrap), 400, 300);
            });
            ASSERT_NE(fresh, nullptr);
            const auto& whole = *fresh->paragraphs().front()->engine;
            EXPECT_EQ(whole.piecesLaidOut(), whole.pieceCount());
            EXPECT_TRUE(edited->lines() == fresh->lines());
            EXPECT_TRUE(edited->runs() == fresh->runs());
            EXPECT_EQ(edited->contentHeight(), fresh->contentHeight());
            for (int offset = 0; offset <= edited->length(); offset += 37) {
                const model::Box a = edited->caretBox(offset, false);
                const model::Box b = fresh->caretBox(offset, false);
                EXPECT_EQ(std::tie(a.x, a.y, a.height), std::tie(b.x, b.y, b.height)) << offset;
            }
        }
    }
}

// A layouter keeps the runs of the lines it drew: the next drawing of an edited body
// takes those of the lines it kept, placed where they stand now, and draws the others
// afresh. Whatever changed, the runs are those the same layout draws without them.
TEST(ParagraphPiecesInBodies, KeptLinesDrawTheRunsOfTheLayoutDrawnAfresh)
{
    using namespace text_fixture;
    FontRegistry& registry = gui_app::loadedRegistry();
    const QString text = longText().text;
    const QString second = QStringLiteral("Outro parágrafo, de outras palavras que quebram em outras linhas. ").repeated(14);
    const auto inked = [](uint32_t rgb) {
        model::ResolvedRunProps props = runProps();
        props.color = model::FixedColor::make(rgb);
        return props;
    };
    const auto bodyOf = [&](const QString& first, const QString& last, uint32_t rgb, int64_t inset) {
        model::ResolvedBodyProps props;
        props.insetLeft = props.insetTop = props.insetBottom = 0;
        props.insetLeft = inset;
        props.insetRight = 127000 - inset;
        return body({paragraph({run(first, inked(rgb))}), paragraph({run(last)})}, props);
    };
    const QString grown = text + QStringLiteral(" mais uma linha inteira de palavras que quebra de novo ali");
    const struct {
        const char* what;
        model::ResolvedBody edited;
        bool moves; // the kept lines stand elsewhere than before
    } cases[] = {
        {"typed at the end of the last paragraph", bodyOf(text, second + QStringLiteral("x"), 0x112233, 0), false},
        {"the paragraph above grew a line", bodyOf(grown, second, 0x112233, 0), true},
        {"the paragraph above recoloured", bodyOf(text, second, 0xCC0000, 0), false},
        {"moved right by the inset", bodyOf(text, second, 0x112233, 63500), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SlideTextLayouter layouter(registry);
        const BodyLayoutRef before = layouter.layoutBody(bodyOf(text, second, 0x112233, 0), 400, 300);
        const auto drawn = layouter.drawText(*before, QStringLiteral("a"), {});
        ASSERT_NE(drawn, nullptr);
        const int64_t keptBefore = layouter.keptRuns().kept();
        const BodyLayoutRef edited = layouter.layoutBody(c.edited, 400, 300);
        const auto kept = layouter.drawText(*edited, QStringLiteral("a"), {});
        ASSERT_NE(kept, nullptr);
        EXPECT_GT(layouter.keptRuns().kept(), keptBefore + 10) << "most lines are taken from those drawn";
        const auto afresh = edited->drawText(QStringLiteral("a"), {});
        ASSERT_EQ(kept->runs.size(), afresh->runs.size());
        for (size_t i = 0; i < kept->runs.size(); ++i) {
            const DrawTextRun& a = kept->runs[i];
            const DrawTextRun& b = afresh->runs[i];
            EXPECT_TRUE(a == b) << "run " << i << " \"" << a.text.toStdString() << "\" at " << a.x << ", "
                                << a.baselineY << " (argb " << std::hex << a.argb << std::dec << ") against \""
                                << b.text.toStdString() << "\" at " << b.x << ", " << b.baselineY << " (argb "
                                << std::hex << b.argb << std::dec << ")";
            if (!(a == b))
                break;
        }
        const auto last = [](const DrawText& t) { return std::pair(t.runs.back().x, t.runs.back().baselineY); };
        EXPECT_EQ(last(*kept) != last(*drawn), c.moves);
    }
}

namespace {

// A narrow box, so that a long paragraph wraps into many short lines, as in a side note.
model::ResolvedBody narrowBody(const QString& text, model::ParagraphAlign align = model::ParagraphAlign::left,
                               int size = 2000)
{
    using namespace text_fixture;
    model::ResolvedParagraphProps props;
    props.align = align;
    return body({paragraph({run(text, runProps(QStringLiteral("Inter"), size))}, props),
                 paragraph({run(QStringLiteral("E um parágrafo depois."))})});
}

constexpr double kNarrow = 120;

// Runs of `text` in chunks that `before` does not hold: those made for it.
size_t runsMadeFor(const DrawText& text, const DrawText* before)
{
    std::unordered_set<const DrawTextChunk*> held;
    if (before) {
        for (const DrawTextChunkRef& chunk : before->runs.chunks())
            held.insert(chunk.get());
    }
    size_t made = 0;
    for (const DrawTextChunkRef& chunk : text.runs.chunks()) {
        if (!held.contains(chunk.get()))
            made += chunk->runs.size();
    }
    return made;
}

// The same text with its runs in one chunk, as a text drawn without kept lines.
model::Ref<DrawText> flat(const DrawText& text)
{
    return DrawText::make(text.sourceId, text.runs.toVector(), text.transform);
}

} // namespace

// Typing into a long wrapped paragraph makes the runs of the lines the key laid out
// again and takes every other line's by reference, gathered by engine piece: at the
// paragraph's end what a key builds stays the same while the paragraph grows from some
// lines to some hundreds. In the middle a key may wrap the lines below it anew, as far as
// they flow differently; the runs made follow those lines, not the paragraph's length.
TEST(ParagraphPiecesInBodies, AKeyMakesTheRunsOfWhatItChangedHoweverLongTheParagraph)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    const QString words = QStringLiteral("Notas do orador com palavras curtas e longas, ditas devagar. ");
    for (const bool atEnd : {true, false}) {
        SCOPED_TRACE(atEnd ? "at the end" : "in the middle");
        SlideTextLayouter layouter(registry);
        QString text = words.repeated(4);
        model::Ref<DrawText> before;
        size_t firstLines = 0;
        size_t lines = 0;
        int64_t mostBeyondLines = 0; // runs made beyond the lines laid out again
        int64_t mostMade = 0;
        int64_t mostLinesMade = 0;
        for (int key = 0; key < 4000; ++key) {
            text.insert(atEnd ? int(text.size()) : int(text.size()) / 2, words.at(key % words.size()));
            const BodyLayoutRef layout = layouter.layoutBody(narrowBody(text), kNarrow, 200);
            const int64_t made = layouter.keptRuns().made();
            const auto drawn = layouter.drawText(*layout, QStringLiteral("a"), {});
            ASSERT_NE(drawn, nullptr);
            lines = layout->placed().front().size();
            if (key == 0)
                firstLines = lines;
            // A key that adds or removes a line in the middle moves every line below it.
            const bool movesLines = before && drawn->runs.size() != before->runs.size();
            if (key > 0 && !movesLines) {
                const int64_t linesMade = layouter.keptRuns().made() - made;
                const auto runsMade = int64_t(runsMadeFor(*drawn, before.get()));
                mostMade = std::max(mostMade, runsMade);
                mostLinesMade = std::max(mostLinesMade, linesMade);
                mostBeyondLines = std::max(mostBeyondLines, runsMade - linesMade);
            }
            before = drawn;
        }
        EXPECT_GT(lines, 15 * firstLines) << "the paragraph grew from " << firstLines << " lines";
        EXPECT_GT(mostMade, 0);
        // A piece is some hundred units: some tens of these short lines, one run each.
        EXPECT_LE(mostBeyondLines, 2 * 40) << "of " << lines << " lines";
        if (atEnd) {
            EXPECT_LE(mostMade, 2 * 40) << "runs made by one key, of " << lines << " lines";
            EXPECT_LE(mostLinesMade, 2 * 40) << "lines drawn afresh by one key, of " << lines;
        }
    }
}

// Whatever the edit, the text drawn from kept lines and pieces is the one the edited body
// draws from scratch, run for run, with the same bounds, and two texts compare (where
// they differ, which of their runs meet an area) as their runs in one chunk each do.
TEST(ParagraphPiecesInBodies, TextDrawnFromKeptChunksIsTheTextDrawnAfresh)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    const QString start = QStringLiteral("Um parágrafo longo que quebra em muitas linhas estreitas, com vírgulas. ").repeated(30);
    const QChar lineBreak(0x000B);
    const auto with = [&](int at, const QString& inserted) { return QString(start).insert(at, inserted); };
    const int middle = int(start.size()) / 2;
    const struct {
        const char* what;
        model::ResolvedBody edited;
    } cases[] = {
        {"typed at the start", narrowBody(with(0, QStringLiteral("x")))},
        {"typed in the middle", narrowBody(with(middle, QStringLiteral("x")))},
        {"typed at the end", narrowBody(start + QStringLiteral("x"))},
        {"a word typed in the middle", narrowBody(with(middle, QStringLiteral("palavras ")))},
        {"deleted in the middle", narrowBody(QString(start).remove(middle, 40))},
        {"a line break inserted", narrowBody(with(middle, QString(lineBreak)))},
        {"centred", narrowBody(start, model::ParagraphAlign::center)},
        {"justified", narrowBody(start, model::ParagraphAlign::justify)},
        {"a larger size", narrowBody(start, model::ParagraphAlign::left, 2400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SlideTextLayouter layouter(registry);
        const model::ResolvedBody first = narrowBody(start);
        const auto draw = [&](const model::ResolvedBody& body) {
            return layouter.drawText(*layouter.layoutBody(body, kNarrow, 200), QStringLiteral("a"),
                                     model::Affine::translation(40, 30));
        };
        const auto before = draw(first);
        const auto edited = draw(c.edited);
        // And back: the line break removed, the alignment or size restored.
        const auto back = draw(first);
        SlideTextLayouter fresh(registry);
        const auto afresh = fresh.layoutBody(c.edited, kNarrow, 200)
                                ->drawText(QStringLiteral("a"), model::Affine::translation(40, 30));
        const auto backAfresh = fresh.layoutBody(first, kNarrow, 200)
                                    ->drawText(QStringLiteral("a"), model::Affine::translation(40, 30));
        ASSERT_TRUE(before && edited && back && afresh && backAfresh);
        EXPECT_GT(before->runs.size(), 40u);
        EXPECT_GT(edited->runs.chunks().size(), 1u);
        for (const auto& [kept, scratch] : {std::pair(edited, afresh), std::pair(back, backAfresh)}) {
            EXPECT_TRUE(kept->runs == scratch->runs);
            EXPECT_EQ(kept->runs.toVector(), scratch->runs.toVector());
            EXPECT_EQ(kept->bounds(), scratch->bounds());
            EXPECT_EQ(kept->bounds(), flat(*kept)->bounds());
        }
        EXPECT_GT(runsMadeFor(*back, edited.get()), 0u);
        // The diff and the runs meeting its area, chunk by chunk and as one chunk.
        const auto changed = changeBetween({before, back}, {edited, edited});
        const auto changedFlat = changeBetween({flat(*before), flat(*back)}, {flat(*edited), flat(*edited)});
        ASSERT_FALSE(changed.whole);
        ASSERT_TRUE(changed.area);
        EXPECT_EQ(changed.area, changedFlat.area);
        const auto meeting = opsMeeting({edited}, *changed.area);
        const auto meetingFlat = opsMeeting({flat(*edited)}, *changed.area);
        ASSERT_EQ(meeting.size(), meetingFlat.size());
        if (!meeting.empty()) {
            EXPECT_EQ(meeting[0]->as<DrawText>().runs.toVector(), meetingFlat[0]->as<DrawText>().runs.toVector());
        }
    }
}

// Only right-to-left letters (or Arabic digits) make a paragraph bidirectional, however
// much CJK, Hangul or emoji it holds before them.
TEST_F(ParagraphPieces, OnlyRightToLeftTextMakesAParagraphBidirectional)
{
    struct Case {
        const char* what;
        QString text;
        bool bidi;
    };
    const QString wide = QString::fromUtf16(u"漢字かなカナ 한글 \U0001F600 ").repeated(40);
    const Case cases[] = {
        {"latin", QStringLiteral("plain text"), false},
        {"CJK, Hangul and emoji", wide, false},
        {"Hebrew after them", wide + QString::fromUtf16(u"שלום"), true},
        {"Arabic digits after them", wide + QString::fromUtf16(u"\u0661\u0662"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParagraphEngine engine(c.text, {{0, int(c.text.size()), regular}}, Align::left, false);
        EXPECT_EQ(engine.bidi(), c.bidi);
    }
}

} // namespace paragraph_pieces_test
