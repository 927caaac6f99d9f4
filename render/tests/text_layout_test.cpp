#include "render/backends/shaped_text_cache.h"
#include "render/drawlist/draw_text.h"
#include "render/fonts/bundled_fonts.h"
#include "render/fonts/face_renaming.h"
#include "render/tests/gui_app.h"
#include "render/tests/text_fixture.h"
#include "render/text/paragraph_builder.h"
#include "render/text/paragraph_engine.h"
#include "render/text/slide_text_layouter.h"
#include "model/tests/other_thread.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <tuple>

namespace text_layout_test {

using namespace pellavo;
using namespace pellavo::render;
using namespace text_fixture;

const QString kMixed = QString::fromUtf16(u"Olá мир καλημέρα 世界 e\u0301 \U0001F600 fim. Linha longa para quebrar em várias "
                                          u"linhas de texto com palavras.");

// Grapheme boundaries of the body's model text (paragraphs joined by one separator).
std::vector<bool> boundariesOf(const QString& text)
{
    std::vector<bool> at(size_t(text.size()) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    at[0] = true;
    while (finder.toNextBoundary() >= 0)
        at[size_t(finder.position())] = true;
    return at;
}

TEST(TextLayout, FallsBackPerCharacterToTheReserveFace)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    // A theme family without Greek: Greek letters go to Noto Sans, spaces stay.
    const LoadedFontFace* playfair = registry.loadedFace(QStringLiteral("Pellavo Playfair Display regular"));
    ASSERT_NE(playfair, nullptr);
    const LoadedFontFace* noto = registry.loadedFace(QStringLiteral("Pellavo Noto Serif regular"));
    ASSERT_NE(noto, nullptr);
    const QString greek = QString::fromUtf16(u"καλημέρα");
    if (playfair->info.coverage.coversText(greek))
        GTEST_SKIP() << "this Playfair Display has Greek";
    ASSERT_TRUE(noto->info.coverage.coversText(greek));

    SlideTextLayouter layouter(registry);
    const auto layout = layouter.layoutBody(
        body({paragraph({run(QString::fromUtf16(u"Olá καλημέρα 世界"), runProps(QStringLiteral("Playfair Display")))})}),
        400, 100);
    // Serif family: the serif reserve takes each letter the face lacks; blanks and CJK
    // (in no built-in face) stay with the run's face.
    const ParaLayout& para = *layout->paragraphs().front();
    int fallbackPieces = 0;
    for (const ParaSeg& seg : para.segments) {
        const bool fallback = seg.style.family == QStringLiteral("Pellavo Noto Serif regular");
        if (!fallback) {
            EXPECT_EQ(seg.style.family, QStringLiteral("Pellavo Playfair Display regular"));
        }
        fallbackPieces += fallback;
        for (const uint c : para.buffer.mid(seg.bufferStart, seg.bufferEnd - seg.bufferStart).toUcs4()) {
            const bool own = playfair->info.coverage.covers(c);
            if (fallback)
                EXPECT_TRUE(!own && noto->info.coverage.covers(c)) << c;
            else
                EXPECT_TRUE(own || c == 0x20 || !noto->info.coverage.covers(c)) << c;
        }
    }
    EXPECT_GE(fallbackPieces, 1);
    EXPECT_EQ(para.segments.back().style.family, QStringLiteral("Pellavo Playfair Display regular"));
    EXPECT_TRUE(para.buffer.endsWith(QString::fromUtf16(u" 世界")));
    // Every piece, the unsupported CJK included, is shaped and drawn, left to right.
    double x = -1;
    for (const DrawTextRun& r : layout->runs()) {
        EXPECT_GT(r.width, 0) << r.text.toStdString();
        EXPECT_GT(r.x, x);
        x = r.x;
    }
    EXPECT_EQ(layout->runs().size(), para.segments.size());
}

TEST(TextLayout, CaretSelectionAndHitTestsAgreeAtEveryOffset)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    SlideTextLayouter layouter(registry);
    const QString second = QStringLiteral("Segundo   parágrafo com espaços no fim   ");
    const auto layout = layouter.layoutBody(
        body({paragraph({run(kMixed.left(30)), run(kMixed.mid(30), runProps(QStringLiteral("Inter"), 1600))}),
              paragraph({run(second)})}),
        180, 400, TextLayoutContext{std::nullopt, std::nullopt, std::nullopt, std::nullopt, LineHeightRule::fontMetrics});
    const QString text = kMixed + QLatin1Char('\n') + second;
    ASSERT_EQ(layout->length(), text.size());
    ASSERT_GT(layout->lines().size(), 3u) << "the body wraps";
    const std::vector<bool> boundary = boundariesOf(text);

    for (int o = 0; o <= layout->length(); ++o) {
        SCOPED_TRACE(o);
        const model::Box caret = layout->caretBox(o, false);
        EXPECT_EQ(caret.width, 0);
        EXPECT_GT(caret.height, 0);
        const TextPosition hit = layout->positionAt(caret.x + 0.01, caret.y + caret.height / 2);
        if (boundary[size_t(o)]) {
            EXPECT_EQ(hit.offset, o);
            EXPECT_FALSE(hit.atLineEnd);
        } else {
            // Inside a surrogate pair or before a combining mark: the hit lands on the
            // cluster's edge.
            EXPECT_TRUE(boundary[size_t(hit.offset)]);
            EXPECT_LE(std::abs(hit.offset - o), 2);
        }
        // The upstream caret at a soft wrap sits at the end of the earlier line, and a
        // hit there says so.
        const model::Box up = layout->caretBox(o, true);
        const int lineUp = layout->lineIndexOf(o, true);
        const int lineDown = layout->lineIndexOf(o, false);
        if (lineUp != lineDown) {
            EXPECT_NEAR(up.y, layout->lines()[size_t(lineUp)].top, 1e-9);
            const TextPosition end = layout->positionAt(up.x - 0.01, up.y + up.height / 2);
            EXPECT_EQ(end.offset, o);
            EXPECT_TRUE(end.atLineEnd);
        } else {
            EXPECT_EQ(up, caret);
        }
    }
    // Selection boxes of each grapheme on one line span from its caret to the next.
    int from = 0;
    for (int o = 1; o <= layout->length(); ++o) {
        if (!boundary[size_t(o)])
            continue;
        SCOPED_TRACE(o);
        const int a = from;
        from = o;
        if (text.at(a) == QLatin1Char('\n'))
            continue;
        const std::vector<model::Box> boxes = layout->boxesFor(a, o);
        ASSERT_EQ(boxes.size(), 1u);
        const model::Box start = layout->caretBox(a, false);
        const model::Box end = layout->caretBox(o, true);
        EXPECT_NEAR(boxes[0].x, start.x, 0.01);
        EXPECT_NEAR(boxes[0].y, start.y, 1e-9);
        EXPECT_NEAR(boxes[0].x + boxes[0].width, end.x, 0.01);
        EXPECT_GE(boxes[0].width, 0);
    }
}

// A double click takes the word the offset falls in, in whichever paragraph:
// the words of the second paragraph are found from its own start.
TEST(TextLayout, TheWordAroundAnOffsetIsTheOneItFallsIn)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    SlideTextLayouter layouter(registry);
    // "alpha beta gamma\ndelta epsilon": the second paragraph starts at 17.
    const auto layout = layouter.layoutBody(
        body({paragraph({run(QStringLiteral("alpha beta gamma"))}), paragraph({run(QStringLiteral("delta epsilon"))})}),
        400, 200);
    ASSERT_EQ(layout->length(), 30);
    struct Case {
        int offset;
        std::pair<int, int> word;
    };
    for (const Case& c : {Case{0, {0, 5}}, Case{3, {0, 5}}, Case{6, {6, 10}}, Case{8, {6, 10}}, Case{12, {11, 16}},
                          Case{15, {11, 16}}, Case{18, {17, 22}}, Case{25, {23, 30}}, Case{29, {23, 30}}}) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(layout->wordAt(c.offset), c.word);
    }
}

TEST(TextLayout, WidthsAreShapedAdvancesInPoints)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    SlideTextLayouter layouter(registry);
    // Liberation Mono advances every glyph by 1229/2048 em.
    const auto layout =
        layouter.layoutBody(body({paragraph({run(QStringLiteral("mmmmmiiiii"), runProps(QStringLiteral("Courier New")))})}),
                            500, 100);
    ASSERT_EQ(layout->runs().size(), 1u);
    EXPECT_EQ(layout->runs()[0].family, QStringLiteral("Pellavo Liberation Mono regular"));
    EXPECT_NEAR(layout->runs()[0].width, 10 * 20 * 1229.0 / 2048.0, 0.05);
    EXPECT_NEAR(layout->caretBox(5, false).x, 5 * 20 * 1229.0 / 2048.0, 0.05);
}

TEST(TextLayout, SizesBetweenWholePointsAndLetterSpacingKeepTheirAdvancesInLayoutAndDrawing)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    const double em = 1229.0 / 2048.0; // Liberation Mono's advance
    const double advance = 20 * em;
    model::ResolvedRunProps spaced = runProps(QStringLiteral("Courier New"));
    spaced.letterSpacing = 1000; // 10 pt
    const model::ResolvedRunProps plain = runProps(QStringLiteral("Courier New"));
    struct Case {
        const char* what;
        std::vector<model::Ref<model::ResolvedRun>> runs;
        std::vector<double> widths; // of each run laid out
        double sizeError = 0; // the engine places sizes to an eighth of a point
    };
    const std::vector<Case> cases{
        {"spaced alone", {run(QStringLiteral("mmmmm"), spaced)}, {5 * (advance + 10)}},
        {"condensed", {run(QStringLiteral("mmmmm"), [&] { auto p = spaced; p.letterSpacing = -200; return p; }())},
            {5 * (advance - 2)}},
        // A run beside a spaced one keeps its own advances.
        {"beside a plain run", {run(QStringLiteral("iiiii"), plain), run(QStringLiteral("mmmmm"), spaced)},
            {5 * advance, 5 * (advance + 10)}},
        // Not the nearest whole size (11 pt and 17 pt).
        {"half a point", {run(QStringLiteral("mmmmm"), runProps(QStringLiteral("Courier New"), 1050))},
            {5 * 10.5 * em}},
        {"a shrunk size beside a whole one",
            {run(QStringLiteral("mmmmm"), runProps(QStringLiteral("Courier New"), 1665)),
                run(QStringLiteral("iiiii"), plain)},
            {5 * 16.65 * em, 5 * advance}, 1.0 / 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlideTextLayouter layouter(registry);
        const auto layout = layouter.layoutBody(body({paragraph(c.runs)}), 1000, 100);
        ASSERT_EQ(layout->runs().size(), c.widths.size());
        const double near = 0.05 + 5 * em * c.sizeError;
        double x = 0;
        for (size_t i = 0; i < c.widths.size(); ++i) {
            const DrawTextRun& laid = layout->runs()[i];
            EXPECT_NEAR(laid.width, c.widths[i], near) << i;
            EXPECT_NEAR(laid.x - layout->runs()[0].x, x, near) << i;
            const model::Box caret = layout->caretBox(int(5 * i + 2), false);
            EXPECT_NEAR(caret.x - layout->runs()[0].x, x + c.widths[i] * 2 / 5, near) << i;
            EXPECT_EQ(layout->offsetAt(caret.x, caret.y + caret.height / 2), int(5 * i + 2)) << i;
            x += c.widths[i];
            // Drawing shapes the run again: its glyphs land where the layout put them,
            // drawn at the run's own size.
            const ShapedLine drawn = ParagraphEngine::shapeLine(
                laid.text, {laid.family, laid.size, laid.bold, laid.italic, laid.kern, laid.letterSpacing, laid.fine});
            EXPECT_NEAR(drawn.width, c.widths[i], near) << i;
            ASSERT_FALSE(drawn.glyphs.isEmpty());
            EXPECT_NEAR(drawn.glyphs.front().rawFont().pixelSize(), laid.size, c.sizeError + 1e-6) << i;
            EXPECT_NEAR(drawn.glyphs.front().positions().back().x(), c.widths[i] / 5 * 4, near) << i;
        }
    }
}

TEST(TextLayout, WholeSizedRunsBesideFineOnesAreDrawnWhereTheLayoutPutsThem)
{
    // A paragraph with a run between whole points is laid out finely throughout; its
    // whole-sized runs, shaped in whole points, would drift from their carets by a
    // fraction of a point per glyph.
    FontRegistry& registry = gui_app::loadedRegistry();
    SlideTextLayouter layouter(registry);
    const auto layout = layouter.layoutBody(
        body({paragraph({run(QStringLiteral("Half "), runProps(QStringLiteral("Liberation Sans"), 1050)),
                         run(QStringLiteral("whole sized words"), runProps(QStringLiteral("Liberation Sans"), 1200))})}),
        1000, 100);
    const DrawTextRuns& runs = layout->runs();
    ASSERT_EQ(runs.size(), 2u);
    const auto text = DrawText::make(std::nullopt, runs, model::Affine());
    const std::vector<ShapedLine> drawn = ShapedTextCache::shape(*text);
    int offset = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].text.toStdString());
        EXPECT_NEAR(drawn[i].width, runs[i].width, 0.005);
        ASSERT_EQ(drawn[i].glyphs.size(), 1);
        const auto positions = drawn[i].glyphs.front().positions();
        ASSERT_EQ(positions.size(), runs[i].text.size());
        for (qsizetype j = 0; j < positions.size(); ++j)
            EXPECT_NEAR(positions[j].x(), layout->caretBox(offset + int(j), false).x - runs[i].x, 0.005) << j;
        offset += int(runs[i].text.size());
    }
}

TEST(TextLayout, BodyGeometryFollowsTheStackingRules)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    SlideTextLayouter layouter(registry);
    // fontIndependent: a 20 pt line is 24 pt high with its baseline 20 pt down.
    model::ResolvedParagraphProps exact;
    exact.lineSpacing = model::TextSpacing::ofPoints(1800);
    model::ResolvedParagraphProps ninety;
    ninety.lineSpacing = model::TextSpacing::ofPercent(90000);
    ninety.spaceBefore = model::TextSpacing::ofPoints(600);
    model::ResolvedParagraphProps after;
    after.spaceAfter = model::TextSpacing::ofPoints(1000);
    const auto layout = layouter.layoutBody(
        body({paragraph({}, ninety), paragraph({run("b")}, ninety), paragraph({run("c")}, after),
              paragraph({run("d", runProps(QStringLiteral("Inter"), 2400))}, exact)}),
        300, 300);
    const auto& lines = layout->lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NEAR(lines[0].height, 24, 1e-9) << "an empty first paragraph is never condensed";
    EXPECT_NEAR(lines[1].top, 24 + 6, 1e-9);
    EXPECT_NEAR(lines[1].height, 0.9 * 24, 1e-9);
    EXPECT_NEAR(lines[2].top, 30 + 21.6, 1e-9);
    EXPECT_NEAR(lines[3].top, 51.6 + 24 + 10, 1e-9);
    EXPECT_NEAR(lines[3].height, 18, 1e-9);
    const PlacedLine& last = layout->placed()[3][0];
    EXPECT_NEAR(last.baseline - last.top, 24 + (18 - 28.8), 1e-9) << "baseline raised by the difference";
    EXPECT_EQ(layout->length(), 0 + 1 + 1 + 1 + 1 + 1 + 1);

    // Bottom anchor with text taller than the box: the block starts above it.
    model::ResolvedBodyProps bottom;
    bottom.insetLeft = bottom.insetRight = bottom.insetTop = bottom.insetBottom = 12700;
    bottom.anchor = model::TextAnchor::bottom;
    const auto tall = layouter.layoutBody(body({paragraph({run("a")}), paragraph({run("b")})}, bottom), 100, 30);
    EXPECT_NEAR(tall->offsetY(), 1 + 28 - 48, 1e-9);
    EXPECT_NEAR(tall->contentHeight(), 50, 1e-9);

    // A body without paragraphs.
    const auto none = layouter.layoutBody(body({}), 100, 100);
    EXPECT_EQ(none->length(), 0);
    EXPECT_TRUE(none->lines().empty());
    EXPECT_EQ(none->lineIndexOf(0, false), -1);
    EXPECT_EQ(none->wordAt(-5), std::make_pair(-5, -5));
    EXPECT_EQ(none->caretBox(3, false), model::Box{});
}

TEST(TextLayout, ColumnsClampAndFlow)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    SlideTextLayouter layouter(registry);
    model::ResolvedBodyProps props;
    props.insetLeft = props.insetRight = props.insetTop = props.insetBottom = 0;
    props.columnSpacing = 12700 * 10;
    props.anchor = model::TextAnchor::bottom;
    for (const auto& [asked, expected] : {std::pair{0, 1}, std::pair{40, 16}}) {
        props.columns = asked;
        EXPECT_EQ(layouter.layoutBody(body({paragraph({run("x")})}, props), 400, 100)->columns(), expected);
    }
    props.columns = 2;
    std::vector<model::Ref<model::ResolvedParagraph>> paras;
    for (int i = 0; i < 5; ++i)
        paras.push_back(paragraph({run(QStringLiteral("linha %1").arg(i))}));
    // 24 pt lines in a 50 pt box: two per column, the rest stays in the last column.
    const auto layout = layouter.layoutBody(body(paras, props), 210, 50);
    EXPECT_NEAR(layout->columnStride(), 110, 1e-9);
    const auto& lines = layout->lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].columnOffset, 0);
    EXPECT_EQ(lines[2].columnOffset, 110);
    EXPECT_NEAR(lines[2].top, 0, 1e-9) << "multi-column bodies ignore the bottom anchor";
    EXPECT_EQ(lines[4].columnOffset, 110);
    EXPECT_NEAR(lines[4].top, 48, 1e-9);
    // A click below the lines of the first column lands on its last line; one on a
    // column's first line lands there.
    EXPECT_EQ(layout->offsetAt(0.5, 200), lines[1].start);
    EXPECT_EQ(layout->offsetAt(0.5, 10), lines[0].start) << "a click on the first column's first line";
    EXPECT_EQ(layout->offsetAt(110.5, 10), lines[2].start) << "a click on the second column's first line";
    // Narrow box: columns at least 1 point wide.
    EXPECT_NEAR(layouter.layoutBody(body(paras, props), 5, 50)->columnStride(), 11, 1e-9);
}

TEST(TextLayout, ShrinkToFitStoredAndSearched)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    SlideTextLayouter layouter(registry);
    model::ResolvedBodyProps props;
    props.insetLeft = props.insetRight = props.insetTop = props.insetBottom = 0;
    props.autofit = model::Autofit{model::AutofitMode::shrinkText, 62500, 20000};
    std::vector<model::Ref<model::ResolvedParagraph>> paras;
    for (int i = 0; i < 10; ++i)
        paras.push_back(paragraph({run(QStringLiteral("linha %1").arg(i))}));
    const auto stored = layouter.layoutBody(body(paras, props), 300, 50);
    EXPECT_EQ(stored->fontScale(), 0.625);
    EXPECT_EQ(stored->lineSpacingReduction(), 0.2);
    EXPECT_EQ(layouter.builds(), 10) << "stored values: no search";

    props.autofit = model::Autofit{model::AutofitMode::shrinkText, std::nullopt, std::nullopt};
    const auto overflowing = layouter.layoutBody(body(paras, props), 300, 20);
    EXPECT_EQ(overflowing->fontScale(), 0.25);
    EXPECT_EQ(overflowing->lineSpacingReduction(), 0.2);
    EXPECT_LE(layouter.builds() - 10, 5 * 10) << "at most five scales measured";
    // Ten lines of 1.2 × size: 0.85 is too tall even condensed (163.2), 0.775 fits
    // condensed by 0.2 (148.8).
    const auto fitted = layouter.layoutBody(body(paras, props), 300, 150);
    EXPECT_EQ(fitted->fontScale(), 0.775);
    EXPECT_EQ(fitted->lineSpacingReduction(), 0.2);
    EXPECT_LE(fitted->textHeight(), 150.01);
}

TEST(TextLayout, ParagraphCacheReusesUnchangedParagraphsAndFollowsTheRegistry)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    SlideTextLayouter layouter(registry);
    const auto b = body({paragraph({run("um")}), paragraph({run("dois")})});
    const auto first = layouter.layoutBody(b, 200, 100);
    EXPECT_EQ(layouter.builds(), 2);
    const auto second = layouter.layoutBody(b, 200, 100);
    EXPECT_EQ(layouter.builds(), 2);
    EXPECT_EQ(first->paragraphs()[0], second->paragraphs()[0]);
    EXPECT_EQ(first->lines(), second->lines());
    // Equal contexts built apart share entries; another width does not.
    (void)layouter.layoutBody(b, 200, 100, TextLayoutContext{});
    EXPECT_EQ(layouter.builds(), 2);
    (void)layouter.layoutBody(b, 150, 100);
    EXPECT_EQ(layouter.builds(), 4);
    // A registry change empties the cache.
    registry.setSubstitutes({{QStringLiteral("Cache Teste"), QStringLiteral("Inter")}});
    (void)layouter.layoutBody(b, 200, 100);
    EXPECT_EQ(layouter.builds(), 6);
    registry.setSubstitutes({});
}

TEST(TextLayout, ASharedBodyKeepsItsLayoutForTheSameBoxUntilTheRegistryChanges)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    SlideTextLayouter layouter(registry);
    const auto shared = std::make_shared<const model::ResolvedBody>(body({paragraph({run("célula")})}));
    const auto first = layouter.layoutShared(shared, 120, 40);
    EXPECT_EQ(layouter.layoutShared(shared, 120, 40), first) << "the very same layout";
    EXPECT_NE(layouter.layoutShared(shared, 120, 60), first) << "another box height";
    const auto copy = std::make_shared<const model::ResolvedBody>(*shared);
    EXPECT_NE(layouter.layoutShared(copy, 120, 40), first) << "an equal body of its own";
    EXPECT_EQ(layouter.layoutShared(copy, 120, 40)->lines(), first->lines());
    registry.setSubstitutes({{QStringLiteral("Cache Teste"), QStringLiteral("Inter")}});
    EXPECT_NE(layouter.layoutShared(shared, 120, 40), first) << "a registry change empties it";
    registry.setSubstitutes({});
}

// An export lets go of each slide it drew; the layouts of its text must go with it,
// and those of text still shown (a master's) stay.
TEST(TextLayout, ReleasingUnheldLayoutsDropsOnlyThoseOfTextNothingElseHolds)
{
    SlideTextLayouter layouter(gui_app::loadedRegistry());
    const auto kept = std::make_shared<const model::ResolvedBody>(body({paragraph({run("fica")})}));
    auto gone = std::make_shared<const model::ResolvedBody>(body({paragraph({run("vai")}), paragraph({run("embora")})}));
    const auto keptLayout = layouter.layoutShared(kept, 120, 40);
    (void)layouter.layoutShared(kept, 120, 60);
    // One body in two boxes, as a table cell laid out at two sizes.
    (void)layouter.layoutShared(gone, 120, 40);
    (void)layouter.layoutShared(gone, 90, 40);
    const std::weak_ptr<const model::ResolvedBody> goneBody = gone;
    const std::weak_ptr<const model::ResolvedParagraph> goneParagraph = gone->paragraphs[1];
    ASSERT_EQ(layouter.cacheSize(), 5u) << "the second width lays gone's paragraphs out again";
    layouter.releaseUnheld();
    EXPECT_EQ(layouter.cacheSize(), 5u) << "both bodies still held elsewhere";
    gone.reset();
    EXPECT_FALSE(goneBody.expired()) << "held by the cache alone";
    layouter.releaseUnheld();
    EXPECT_TRUE(goneBody.expired());
    EXPECT_TRUE(goneParagraph.expired());
    EXPECT_EQ(layouter.cacheSize(), 1u);
    const int64_t builds = layouter.builds();
    EXPECT_EQ(layouter.layoutShared(kept, 120, 40), keptLayout) << "a held body keeps its very layout";
    EXPECT_EQ(layouter.builds(), builds);
}

// Typing resolves the edited paragraph anew at every key: the layouts of the text as
// it was must not pile up while the editor's layouter lives, nor may those of text
// still shown be dropped on the way.
TEST(TextLayout, ATextTypedKeyByKeyKeepsTheLayoutsOfItsLatestTextAndOfTextStillHeld)
{
    SlideTextLayouter layouter(gui_app::loadedRegistry());
    std::vector<model::ResolvedBody> shown;
    for (int i = 0; i < 3; ++i)
        shown.push_back(body({paragraph({run(QStringLiteral("mostrado %1").arg(i))})}));
    std::vector<BodyLayoutRef> shownLayouts;
    for (const model::ResolvedBody& b : shown)
        shownLayouts.push_back(layouter.layoutBody(b, 200, 40));
    QString typed;
    std::weak_ptr<const model::ResolvedParagraph> earlier;
    size_t largest = 0;
    for (int key = 0; key < 600; ++key) {
        typed += QChar(u'a' + key % 26);
        const model::ResolvedBody edited = body({paragraph({run(typed)})});
        (void)layouter.layoutBody(edited, 200, 40);
        largest = std::max(largest, layouter.cacheSize());
        if (key == 100)
            earlier = edited.paragraphs[0];
    }
    EXPECT_TRUE(earlier.expired()) << "the layout of a text typed over long ago is let go";
    EXPECT_LE(largest, 2 * SlideTextLayouter::kFirstSweep) << "the cache stays about its first sweep's size";
    const int64_t builds = layouter.builds();
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(layouter.layoutBody(shown[i], 200, 40)->paragraphs()[0], shownLayouts[i]->paragraphs()[0])
            << "a paragraph still held keeps its very layout";
    EXPECT_EQ(layouter.builds(), builds);
}

TEST(TextLayout, ShapedTextIsReusedOnlyWhenEverythingThatShapesItIsEqual)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    const QString text = QStringLiteral("Texto moldado uma vez e aproveitado por outro paginador sem mudar nada");
    // A fresh layouter each time: its own paragraph cache never answers.
    const auto engineOf = [&](const model::ResolvedRunProps& props, const model::ResolvedParagraphProps& pp = {},
                              double width = 200, const QString& content = QString()) {
        SlideTextLayouter layouter(registry);
        const auto layout =
            layouter.layoutBody(body({paragraph({run(content.isNull() ? text : content, props)}, pp)}), width, 100);
        EXPECT_EQ(layouter.builds(), 1);
        return layout->paragraphs().front()->engine;
    };
    const model::ResolvedRunProps base = runProps();
    const auto reference = engineOf(base);
    ASSERT_GT(reference->lines().size(), 1u) << "the text wraps at 200 pt";

    // What only paints (colour, underline, strike-through, a link) shapes nothing.
    model::ResolvedRunProps painted = base;
    painted.color = model::FixedColor::make(0xAA0000);
    painted.underline = model::UnderlineStyle::single;
    painted.strike = model::StrikeStyle::single;
    painted.link = model::UrlLink{QStringLiteral("https://exemplo.org")};
    EXPECT_EQ(engineOf(painted).get(), reference.get());

    // Whatever changes glyphs, their advances or the breaks gets its own shaping.
    const auto withProps = [&](auto edit) {
        model::ResolvedRunProps p = base;
        edit(p);
        return p;
    };
    const auto withParagraph = [](auto edit) {
        model::ResolvedParagraphProps pp;
        edit(pp);
        return pp;
    };
    const struct {
        const char* what;
        std::shared_ptr<const ParagraphEngine> engine;
    } cases[] = {
        {"size", engineOf(withProps([](auto& p) { p.size = 2100; }))},
        {"bold", engineOf(withProps([](auto& p) { p.bold = true; }))},
        {"italic", engineOf(withProps([](auto& p) { p.italic = true; }))},
        {"kerning", engineOf(withProps([](auto& p) { p.kerning = 0; }))},
        {"letter spacing", engineOf(withProps([](auto& p) { p.letterSpacing = 150; }))},
        {"family", engineOf(withProps([](auto& p) { p.latin = QStringLiteral("Carlito"); }))},
        {"width", engineOf(base, {}, 150)},
        {"alignment", engineOf(base, withParagraph([](auto& pp) { pp.align = model::ParagraphAlign::right; }))},
        {"direction", engineOf(base, withParagraph([](auto& pp) { pp.rtl = true; }))},
        {"first-line indent", engineOf(base, withParagraph([](auto& pp) { pp.indent = 254000; }))},
        {"text", engineOf(base, {}, 200, text + QLatin1Char('!'))},
    };
    for (const auto& c : cases) {
        EXPECT_NE(c.engine.get(), reference.get()) << c.what;
        EXPECT_EQ(engineOf(base).get(), reference.get()) << "the reference stays after " << c.what;
    }

    // Another thread shapes for itself, with the same result.
    std::shared_ptr<const ParagraphEngine> elsewhere;
    pellavo::test::onAnotherThread([&] { elsewhere = engineOf(base); });
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_NE(elsewhere.get(), reference.get());
    ASSERT_EQ(elsewhere->lines().size(), reference->lines().size());
    for (size_t i = 0; i < reference->lines().size(); ++i) {
        EXPECT_EQ(elsewhere->lines()[i].end, reference->lines()[i].end);
        EXPECT_EQ(elsewhere->lines()[i].width, reference->lines()[i].width);
    }

    // Shapings follow the engine's faces, not the registry's names.
    registry.setSubstitutes({{QStringLiteral("Moldagem Teste"), QStringLiteral("Inter")}});
    EXPECT_EQ(engineOf(base).get(), reference.get());
    registry.setSubstitutes({});
    // A face added to the engine may shape differently: everything is shaped again.
    const int id = QFontDatabase::addApplicationFontFromData(
        renameFontFace(AssetFontSource().load(QStringLiteral("DMSans-Regular.ttf")), QStringLiteral("Moldagem Teste")));
    ASSERT_GE(id, 0);
    const auto afterChange = engineOf(base);
    QFontDatabase::removeApplicationFont(id);
    EXPECT_NE(afterChange.get(), reference.get());
    EXPECT_EQ(afterChange->text(), reference->text());
}

TEST(TextLayout, RunsCarryStylesFieldsBulletsAndShifts)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    SlideTextLayouter layouter(registry);
    model::ResolvedRunProps sup = runProps(QStringLiteral("Inter"), 2000);
    sup.baseline = 30000;
    model::ResolvedRunProps field = runProps();
    field.field = model::FieldKind::slideNumber;
    model::ResolvedRunProps calibri = runProps(QStringLiteral("Calibri"));
    calibri.bold = true;
    calibri.underline = model::UnderlineStyle::single;
    const model::ResolvedParagraphProps bulleted{.marginLeft = 12700 * 20,
                                                 .indent = -12700 * 20,
                                                 .bullet = model::CharBullet{QString(QChar(0x2714))},
                                                 .bulletFont = QStringLiteral("Arial")};
    const auto layout = layouter.layoutBody(
        body({paragraph({run("x"), run("2", sup), run(QString(QChar(0xFFFC)), field), run("Negrito", calibri)},
                        bulleted)}),
        300, 100);
    const auto& runs = layout->runs();
    ASSERT_GE(runs.size(), 4u);
    // The bullet first, at the margin plus the (negative) indent, in a face that has it.
    EXPECT_EQ(runs[0].x, 0);
    const LoadedFontFace* bulletFace = registry.loadedFace(runs[0].family);
    ASSERT_NE(bulletFace, nullptr);
    EXPECT_TRUE(bulletFace->info.coverage.coversText(runs[0].text)) << runs[0].family.toStdString();
    EXPECT_FALSE(runs[0].underline);
    // Text starts at the margin (the bullet hangs in the indent).
    EXPECT_NEAR(runs[1].x, 20, 0.01);
    const DrawTextRun& shifted = runs[2];
    EXPECT_EQ(shifted.text, QStringLiteral("2"));
    EXPECT_NEAR(shifted.size, 11.6, 1e-9);
    EXPECT_NEAR(runs[1].baselineY - shifted.baselineY, 6, 1e-9);
    EXPECT_NEAR(shifted.ascent, 17.6, 1e-9);
    EXPECT_NEAR(shifted.descent, 2.32, 1e-9);
    EXPECT_EQ(runs[3].text, QString::fromUtf16(u"\u2039#\u203A"));
    const DrawTextRun& bold = runs[4];
    EXPECT_EQ(bold.family, QStringLiteral("Pellavo Carlito bold"));
    EXPECT_TRUE(bold.bold);
    EXPECT_TRUE(bold.underline);
    EXPECT_FALSE(bold.kern) << "no kerning threshold: kerning off";
    EXPECT_EQ(bold.argb, 0xFF112233u);
    // Model offsets: x, 2, the field (1), Negrito.
    EXPECT_EQ(layout->length(), 1 + 1 + 1 + 7);
}

// Capitals draw every letter whose capital is one letter in upper case (a sharp s keeps its
// form, so the text keeps its length and its carets); small capitals draw the letters they
// raise at 0.8 of the size, and the rest, capitals, spaces and marks, at the run's size.
TEST(TextLayout, CapitalsRaiseTheLettersAndSmallCapitalsDrawTheRaisedOnesSmaller)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    SlideTextLayouter layouter(registry);
    const QString text = QString::fromUtf16(u"Olá Mundo ßÿ!");
    const struct {
        const char* what;
        model::TextCaps caps;
        std::vector<std::pair<QString, double>> drawn; // text and size of each run drawn
    } cases[] = {
        {"as written", model::TextCaps::none, {{text, 20}}},
        {"capitals", model::TextCaps::all, {{QString::fromUtf16(u"OLÁ MUNDO ßŸ!"), 20}}},
        {"small capitals",
         model::TextCaps::small,
         {{QStringLiteral("O"), 20},
          {QString::fromUtf16(u"LÁ"), 16},
          {QStringLiteral(" M"), 20},
          {QStringLiteral("UNDO"), 16},
          {QStringLiteral(" ß"), 20},
          {QString(QChar(0x0178)), 16},
          {QStringLiteral("!"), 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model::ResolvedRunProps props = runProps(QStringLiteral("Inter"), 2000);
        props.caps = c.caps;
        const auto layout = layouter.layoutBody(body({paragraph({run(text, props)})}), 1000, 100);
        std::vector<std::pair<QString, double>> drawn;
        for (const DrawTextRun& r : layout->runs())
            drawn.emplace_back(r.text, r.size);
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(layout->length(), text.size()) << "the model's offsets";
    }
}

TEST(TextLayout, IndentsAlignmentAndEmptyParagraphs)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    SlideTextLayouter layouter(registry);
    model::ResolvedParagraphProps indented;
    indented.indent = 12700 * 30;
    const auto lead = layouter.layoutBody(body({paragraph({run("abc")}, indented), paragraph({}, indented)}), 300, 100);
    ASSERT_FALSE(lead->runs().empty());
    EXPECT_NEAR(lead->runs().front().x, 30, 0.01) << "the lead placeholder draws nothing";
    EXPECT_NEAR(lead->caretBox(0, false).x, 30, 0.01);
    EXPECT_EQ(lead->runs().size(), 1u);

    model::ResolvedParagraphProps centred;
    centred.align = model::ParagraphAlign::center;
    const auto empty = layouter.layoutBody(body({paragraph({}, centred)}), 200, 100);
    EXPECT_NEAR(empty->caretBox(0, false).x, 100, 1e-9);

    model::ResolvedBodyProps noWrap;
    noWrap.insetLeft = noWrap.insetRight = noWrap.insetTop = noWrap.insetBottom = 0;
    noWrap.wrap = false;
    model::ResolvedParagraphProps right;
    right.align = model::ParagraphAlign::right;
    const auto wide = layouter.layoutBody(
        body({paragraph({run(QStringLiteral("um texto bem mais largo que a caixa"))}, right)}, noWrap), 40, 100);
    ASSERT_EQ(wide->lines().size(), 1u);
    EXPECT_LT(wide->runs().front().x, -10) << "extends to the left of the box";
    EXPECT_NEAR(wide->runs().front().x + wide->runs().front().width, 40, 1.0);

    // A justified line that wraps is drawn in pieces that each end after a run of
    // spaces, left to right; the last line is drawn whole.
    model::ResolvedParagraphProps justified;
    justified.align = model::ParagraphAlign::justify;
    const QString words = QStringLiteral("um  texto justificado que quebra em   várias linhas");
    const auto spread = layouter.layoutBody(body({paragraph({run(words)}, justified)}), 130, 100);
    ASSERT_GE(spread->lines().size(), 2u);
    std::vector<QString> expected;
    for (size_t i = 0; i < spread->lines().size(); ++i) {
        const TextLineInfo& line = spread->lines()[i];
        const QString text = words.mid(line.start, line.end - line.start);
        if (i + 1 == spread->lines().size()) {
            expected.push_back(text);
            continue;
        }
        QString piece;
        for (int k = 0; k < text.size(); ++k) {
            piece += text.at(k);
            if (text.at(k) == QLatin1Char(' ') && k + 1 < text.size() && text.at(k + 1) != QLatin1Char(' ')) {
                expected.push_back(piece);
                piece.clear();
            }
        }
        if (!piece.isEmpty())
            expected.push_back(piece);
    }
    std::vector<QString> drawn;
    for (const DrawTextRun& r : spread->runs())
        drawn.push_back(r.text);
    EXPECT_EQ(drawn, expected);
    EXPECT_GT(expected.size(), spread->lines().size() + 2) << "the wrapped lines are drawn in more than one piece";
    for (size_t i = 1; i < spread->runs().size(); ++i) {
        const DrawTextRun& a = spread->runs()[i - 1];
        const DrawTextRun& b = spread->runs()[i];
        if (a.baselineY == b.baselineY) {
            EXPECT_GE(b.x, a.x + a.width - 1e-6) << i;
        }
    }
}

// Every line of a justified paragraph but its last and one ending at a line break
// reaches both edges of its box (after insets and indents), its spaces widened; the
// others sit on the paragraph's side. The letters are drawn where the carets and
// clicks put them.
TEST(TextLayout, JustifiedLinesReachBothEdgesWhereTheCaretsAre)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    constexpr double kEmu = 12700;
    const QString latin = QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                                         "incididunt ut labore et dolore magna aliqua.");
    const QString hebrew = QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05d6\u05d4\u05d5 "
                                              u"\u05d8\u05e7\u05e1\u05d8 \u05d0\u05e8\u05d5\u05da \u05de\u05d0\u05d5\u05d3 "
                                              u"\u05e9\u05e0\u05e9\u05d1\u05e8 \u05dc\u05e9\u05d5\u05e8\u05d5\u05ea "
                                              u"\u05e8\u05d1\u05d5\u05ea \u05d1\u05ea\u05d9\u05d1\u05d4 \u05e6\u05e8\u05d4");
    struct Case {
        const char* what;
        QString text;
        bool rtl = false;
        double marginLeft = 0; // points
        double marginRight = 0;
        double indent = 0;
        double inset = 0;
    };
    const std::vector<Case> cases{
        {"plain", latin},
        {"indents and insets", latin, false, 24, 18, 12, 7.2},
        {"a line break", QStringLiteral("Lorem ipsum dolor sit amet, consectetur\nadipiscing elit, sed do eiusmod ") + latin},
        {"right to left", hebrew + QLatin1Char(' ') + hebrew, true, 0, 0, 0, 3.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::ResolvedParagraphProps props;
        props.align = model::ParagraphAlign::justify;
        props.rtl = c.rtl;
        props.marginLeft = int64_t(c.marginLeft * kEmu);
        props.marginRight = int64_t(c.marginRight * kEmu);
        props.indent = int64_t(c.indent * kEmu);
        model::ResolvedBodyProps box;
        box.insetLeft = box.insetRight = int64_t(c.inset * kEmu);
        box.insetTop = box.insetBottom = 0;
        constexpr double kBox = 260;
        SlideTextLayouter layouter(registry);
        const auto laid = layouter.layoutBody(
            body({paragraph({run(c.text, runProps(QStringLiteral("Liberation Sans"), 1800))}, props)}, box), kBox, 400);
        const auto& lines = laid->lines();
        ASSERT_GE(lines.size(), 3u);
        const double space = ParagraphEngine::shapeLine(QStringLiteral(" "), engineStyleOf(laid->runs().front())).width;
        size_t r = 0; // runs are drawn line by line
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "line " << i);
            const TextLineInfo& line = lines[i];
            const double left = c.inset + c.marginLeft + (i == 0 ? c.indent : 0);
            const double right = kBox - c.inset - c.marginRight;
            const bool spread = i + 1 < lines.size() && c.text.at(line.end) != QLatin1Char('\n');
            double inkLeft = std::numeric_limits<double>::infinity();
            double inkRight = -inkLeft;
            int offset = line.start;
            for (; r < laid->runs().size() && offset < line.end; ++r) {
                const DrawTextRun& drawn = laid->runs()[r];
                ASSERT_LT(std::abs(drawn.baselineY - (line.top + line.height / 2)), line.height) << "run " << r;
                std::vector<double> carets;
                (void)ParagraphEngine::shapeLine(drawn.text, engineStyleOf(drawn), &carets);
                const int n = int(drawn.text.size());
                for (int k = 0; k < n; ++k) {
                    if (drawn.text.at(k).isSpace())
                        continue;
                    const double a = drawn.x + carets[size_t(k)];
                    const double b = drawn.x + carets[size_t(k) + 1];
                    inkLeft = std::min({inkLeft, a, b});
                    inkRight = std::max({inkRight, a, b});
                    // The letter is selected where it is drawn.
                    const auto selected = laid->boxesFor(offset + k, offset + k + 1);
                    ASSERT_EQ(selected.size(), 1u);
                    EXPECT_NEAR(selected.front().x, std::min(a, b), 0.05) << "letter " << offset + k;
                    EXPECT_NEAR(selected.front().x + selected.front().width, std::max(a, b), 0.05)
                        << "letter " << offset + k;
                    // Between two letters of a word: the caret is where the letters are
                    // drawn, and a click on a letter lands on its nearer side.
                    if (!c.rtl && k + 1 < n && !drawn.text.at(k + 1).isSpace()) {
                        EXPECT_NEAR(laid->caretBox(offset + k + 1, false).x, b, 0.05) << "caret at " << offset + k + 1;
                        const double y = line.top + line.height / 2;
                        EXPECT_EQ(laid->offsetAt(a + (b - a) * 0.2, y), offset + k) << "click on " << offset + k;
                        EXPECT_EQ(laid->offsetAt(a + (b - a) * 0.8, y), offset + k + 1) << "click on " << offset + k;
                    }
                }
                offset += n;
            }
            EXPECT_EQ(offset, line.end) << "the runs draw the line's text";
            // A right-to-left line keeps the space it wrapped after at its far end.
            const double far = c.rtl && spread ? space : 0;
            if (spread || !c.rtl) {
                EXPECT_NEAR(inkLeft, left + far, 0.05);
            }
            if (spread || c.rtl) {
                EXPECT_NEAR(inkRight, right, 0.05);
            }
            if (!spread) {
                EXPECT_GT(c.rtl ? inkLeft - left : right - inkRight, 5) << "not spread";
            }
        }
        EXPECT_EQ(r, laid->runs().size());
    }
}

// Every caret stands at the drawn edge of a letter beside it, in either direction:
// before a letter at its leading edge (the right one when it runs right to left),
// at the end of a line or where the direction changes away from the paragraph's,
// after the letter before it; and a click near a letter's side lands on that side.
// Checked against the glyphs as drawn, for right-to-left and mixed lines in each
// alignment, and for a hanging first line (its letters left of the paragraph's margin).
TEST(TextLayout, CaretsAndClicksStandAtTheDrawnEdgesOfTheLetters)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    constexpr double kEmu = 12700;
    const QString hebrew = QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05d6\u05d4\u05d5 "
                                              u"\u05d8\u05e7\u05e1\u05d8   ");
    const QString arabic = QString::fromUtf16(u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
                                              u"\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645");
    const QString mixed = QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd 123 abc \u05e2\u05d5\u05dc\u05dd 45.6 \u05e1\u05d5\u05e3");
    const QString latin = QStringLiteral("Hanging first line of a paragraph that wraps onto more lines ");
    QString longLatin;
    while (longLatin.size() < 700)
        longLatin += latin;
    using Align = model::ParagraphAlign;
    struct Case {
        const char* what;
        QString text;
        bool rtl = false;
        Align align = Align::left;
        double marginLeft = 0; // points
        double indent = 0;
        double width = 300;
        bool wrap = true;
    };
    const std::vector<Case> cases{
        {"hebrew right", hebrew, true, Align::right},
        {"hebrew left", hebrew, true, Align::left},
        {"hebrew centred", hebrew, true, Align::center},
        {"hebrew wrapped", hebrew + hebrew + hebrew, true, Align::right, 0, 0, 150},
        {"arabic, joined", arabic, true, Align::right},
        {"hebrew, digits and latin", mixed, true, Align::right},
        {"latin, hebrew and digits", QString::fromUtf16(u"abc \u05e9\u05dc\u05d5\u05dd 123 \u05e2\u05d5\u05dc\u05dd xyz"),
         false, Align::left},
        // The last word runs the other way: the line's far end is its first letter's outer edge.
        {"hebrew ending in latin", QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd 45.6 end"), true, Align::right},
        {"hebrew ending in latin, left", QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd end"),
         true, Align::left},
        {"arabic ending in latin", arabic + QStringLiteral(" word"), true, Align::right},
        {"latin ending in hebrew", QString::fromUtf16(u"abc xyz \u05e9\u05dc\u05d5\u05dd"), false, Align::left},
        {"latin ending in hebrew, right", QString::fromUtf16(u"abc 12 \u05e9\u05dc\u05d5\u05dd"), false, Align::right},
        {"wrapped, lines ending the other way",
         QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd word \u05d6\u05d4\u05d5 "
                            u"\u05d8\u05e7\u05e1\u05d8 more \u05e9\u05dc\u05d5\u05dd end"),
         true, Align::right, 0, 0, 110},
        {"hanging first line", latin + latin, false, Align::left, 40, -30},
        {"hanging, in pieces", longLatin, false, Align::left, 40, -30},
        {"hanging, unwrapped", latin, false, Align::left, 40, -30, 300, false},
        {"hanging, right to left", hebrew + hebrew, true, Align::right, 40, -30, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::ResolvedParagraphProps props;
        props.align = c.align;
        props.rtl = c.rtl;
        props.marginLeft = int64_t(c.marginLeft * kEmu);
        props.indent = int64_t(c.indent * kEmu);
        model::ResolvedBodyProps box;
        box.insetLeft = box.insetRight = box.insetTop = box.insetBottom = 0;
        box.wrap = c.wrap;
        SlideTextLayouter layouter(registry);
        const auto laid = layouter.layoutBody(
            body({paragraph({run(c.text, runProps(QStringLiteral("Liberation Sans"), 1800))}, props)}, box), c.width, 600);
        ASSERT_EQ(laid->length(), c.text.size());
        // Each unit's drawn extent and direction, from the glyphs the runs draw; a
        // cluster of several units (a ligature, a mark) is one extent.
        struct Drawn {
            double left = std::numeric_limits<double>::infinity();
            double right = -std::numeric_limits<double>::infinity();
            bool rtl = false;
            int clusterStart = 0;
            int clusterEnd = 0;
        };
        std::vector<Drawn> drawn(size_t(c.text.size()));
        int offset = 0;
        for (const DrawTextRun& r : laid->runs()) {
            std::vector<std::pair<int, int>> clusters;
            const ShapedLine shaped = ParagraphEngine::shapeLine(r.text, engineStyleOf(r), nullptr, &clusters);
            size_t g = 0;
            for (const QGlyphRun& glyphs : shaped.glyphs) {
                const QList<QPointF> positions = glyphs.positions();
                const QList<QPointF> advances = glyphs.rawFont().advancesForGlyphIndexes(glyphs.glyphIndexes());
                for (qsizetype i = 0; i < positions.size(); ++i, ++g) {
                    ASSERT_LT(g, clusters.size());
                    const auto [from, to] = clusters[g];
                    for (int k = from; k < to; ++k) {
                        Drawn& d = drawn[size_t(offset + k)];
                        d.left = std::min(d.left, r.x + positions[i].x());
                        d.right = std::max(d.right, r.x + positions[i].x() + advances[i].x());
                        d.rtl = glyphs.isRightToLeft();
                        d.clusterStart = offset + from;
                        d.clusterEnd = offset + to;
                    }
                }
            }
            offset += int(r.text.size());
        }
        ASSERT_EQ(offset, c.text.size()) << "the runs draw the text";
        const auto& lines = laid->lines();
        ASSERT_GE(lines.size(), c.text.size() > 60 && c.wrap ? 2u : 1u);
        bool hangingChecked = false;
        for (size_t l = 0; l < lines.size(); ++l) {
            const TextLineInfo& line = lines[l];
            SCOPED_TRACE(::testing::Message() << "line " << l);
            const double y = line.top + line.height / 2;
            double inkLeft = std::numeric_limits<double>::infinity();
            double inkRight = -inkLeft;
            for (int k = line.start; k < line.end; ++k) {
                inkLeft = std::min(inkLeft, drawn[size_t(k)].left);
                inkRight = std::max(inkRight, drawn[size_t(k)].right);
            }
            for (int o = line.start; o <= line.end; ++o) {
                if (o > line.start && o < line.end && drawn[size_t(o)].clusterStart != o)
                    continue; // inside a cluster
                const bool atEnd = o == line.end;
                const bool turns = o > line.start && !atEnd && drawn[size_t(o - 1)].rtl != drawn[size_t(o)].rtl;
                double expected = 0;
                if (o == line.start && !atEnd && drawn[size_t(o)].rtl != c.rtl) {
                    expected = c.rtl ? inkRight : inkLeft; // a line that starts the other way: at its start edge
                } else if (!atEnd && (!turns || drawn[size_t(o)].rtl == c.rtl)) {
                    const Drawn& d = drawn[size_t(o)];
                    expected = d.rtl ? d.right : d.left; // the leading edge of the letter after
                } else {
                    const Drawn& d = drawn[size_t(o - 1)];
                    expected = d.rtl ? d.left : d.right; // the trailing edge of the letter before
                }
                const bool upstream = atEnd && l + 1 < lines.size() && lines[l + 1].start == o;
                if (upstream && c.text.at(o - 1).isSpace())
                    expected = std::clamp(expected, 0.0, c.width); // a space a line wraps after hangs out of the box
                const model::Box caret = laid->caretBox(o, upstream);
                EXPECT_NEAR(caret.x, expected, 0.05) << "caret at " << o;
                EXPECT_NEAR(caret.y, line.top, 1e-6) << "caret at " << o;
                hangingChecked = hangingChecked || (c.indent < 0 && l == 0 && expected < c.marginLeft - 5);
            }
            // A click near a letter's side lands on that side; beside a change of
            // direction either side of the letter will do. The letter is selected
            // where it is drawn.
            for (int k = line.start; k < line.end; ++k) {
                const Drawn& d = drawn[size_t(k)];
                if (d.clusterStart != k || d.clusterEnd - d.clusterStart != 1 || c.text.at(k).isSpace())
                    continue;
                const auto selected = laid->boxesFor(k, k + 1);
                EXPECT_EQ(selected.size(), 1u) << "letter " << k;
                if (selected.size() == 1) {
                    EXPECT_NEAR(selected.front().x, d.left, 0.05) << "selected letter " << k;
                    EXPECT_NEAR(selected.front().x + selected.front().width, d.right, 0.05) << "selected letter " << k;
                }
                const bool alone = (k == line.start ? d.rtl == c.rtl : drawn[size_t(k - 1)].rtl == d.rtl)
                    && (k + 1 >= line.end || drawn[size_t(k + 1)].rtl == d.rtl);
                // The first letter of a word of the other direction has no caret at its
                // leading edge, the line's far end where the word ends the line.
                const bool leadingCaret = k == line.start || drawn[size_t(k - 1)].rtl == d.rtl || d.rtl == c.rtl;
                const double leading = d.rtl ? d.right : d.left;
                const double trailing = d.rtl ? d.left : d.right;
                const int nearLeading = laid->offsetAt(leading + (trailing - leading) * 0.2, y);
                const int nearTrailing = laid->offsetAt(leading + (trailing - leading) * 0.8, y);
                if (alone) {
                    EXPECT_EQ(nearLeading, k) << "click on " << k;
                    EXPECT_EQ(nearTrailing, k + 1) << "click on " << k;
                }
                // Wherever it lands, its caret is no farther than the letter's nearer side.
                const double width = std::abs(trailing - leading);
                if (leadingCaret) {
                    EXPECT_LE(std::abs(laid->caretBox(nearLeading, false).x - (leading + (trailing - leading) * 0.2)),
                              0.2 * width + 0.05) << "click on " << k << ": " << nearLeading;
                }
                EXPECT_LE(std::abs(laid->caretBox(nearTrailing, nearTrailing == line.end).x
                                   - (leading + (trailing - leading) * 0.8)),
                          0.2 * width + 0.05) << "click on " << k << ": " << nearTrailing;
            }
            // Past the line's far ends: its start and its end, trailing spaces and all.
            EXPECT_EQ(laid->offsetAt(c.rtl ? inkRight + 20 : inkLeft - 20, y), line.start) << "click before the line";
            EXPECT_EQ(laid->offsetAt(c.rtl ? inkLeft - 20 : inkRight + 20, y), line.end) << "click after the line";
        }
        if (c.indent < 0) {
            EXPECT_TRUE(hangingChecked) << "the first line's letters hang left of the margin";
        }
    }
}

// Unwrapped text is measured and placed in one pass of the engine; it must lay out
// exactly as measuring first and laying out again at the width found.
TEST(TextLayout, UnwrappedTextInOnePassMatchesMeasuringFirst)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    const FontMatch face = registry.match(QStringLiteral("Inter"), false, false);
    const LoadedFontFace* loaded = registry.loadedFace(face);
    ASSERT_NE(loaded, nullptr);
    const EngineStyle style{loaded->runtimeFamily, 18};
    const EngineStyle bold{loaded->runtimeFamily, 11, true};
    const QString twoLines = QStringLiteral("primeira linha  ") + QChar(QChar::LineSeparator) + QStringLiteral("segunda");
    struct Case {
        QString text;
        ParagraphEngine::Align align;
        bool rtl;
        double firstX;
        double width;
    };
    const std::vector<Case> cases{
        {QStringLiteral("texto curto"), ParagraphEngine::Align::left, false, 0, 300},
        {QStringLiteral("um texto bem mais largo que a caixa"), ParagraphEngine::Align::right, false, 0, 40},
        {twoLines, ParagraphEngine::Align::center, false, 12, 90},
        {twoLines, ParagraphEngine::Align::justify, false, -8, 400},
        {kMixed, ParagraphEngine::Align::left, true, 5, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::vector<EngineSpan> spans{{0, 5, bold}, {5, int(c.text.size()) - 5, style}};
        ParagraphEngine once(c.text, spans, c.align, c.rtl);
        const double needed = once.layoutUnwrapped(c.firstX, c.width);
        ParagraphEngine twice(c.text, spans, c.align, c.rtl);
        EXPECT_EQ(needed, std::ceil(twice.maxIntrinsicWidth() + std::max(c.firstX, 0.0)));
        const double at = std::max(needed, c.width);
        twice.layout(c.firstX, at - c.firstX, at, false);
        ASSERT_EQ(once.lines().size(), twice.lines().size());
        for (int i = 0; i < int(once.lines().size()); ++i) {
            const EngineLine& a = once.lines()[size_t(i)];
            const EngineLine& b = twice.lines()[size_t(i)];
            EXPECT_EQ(std::tie(a.start, a.end, a.endsAtBreak, a.left, a.width, a.baseline),
                      std::tie(b.start, b.end, b.endsAtBreak, b.left, b.width, b.baseline));
            for (int o = a.start; o <= a.end; ++o) {
                EXPECT_EQ(once.cursorX(i, o), twice.cursorX(i, o)) << o;
                EXPECT_EQ(once.box(i, a.start, o + 1), twice.box(i, a.start, o + 1)) << o;
            }
            for (double x = a.left - 10; x < a.left + a.width + 10; x += 1.5)
                EXPECT_EQ(once.offsetAt(i, x), twice.offsetAt(i, x)) << x;
        }
    }
}

// Text laid out from the left keeps its lines in a somewhat wider box: a layout in the
// wider box takes the engine laid out in the narrower one while no line takes the word
// that wrapped after it, and that engine answers as one laid out in the wider box does.
TEST(TextLayout, TextKeepsItsEngineInWiderBoxesThatBreakItAlike)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    using Align = model::ParagraphAlign;
    const QString lines = QStringLiteral("Primeira linha\nsegunda, bem mais longa\nfim.");
    struct Case {
        const char* what;
        QString text;
        Align align = Align::left;
        int64_t indent = 0; // EMU
        bool rtl = false;
        bool wrap = true;
        double narrow = 0;
        double wide = 0;
        bool reused = false;
        size_t narrowLines = 1;
        int boldFrom = -1; // a bold second run from this offset of `text`
    };
    const std::vector<Case> cases{
        {"one line", QStringLiteral("Título 12"), Align::left, 0, false, true, 120, 120.01, true, 1},
        {"line breaks", lines, Align::left, 0, false, true, 260, 400, true, 3},
        {"justified line breaks", lines, Align::justify, 0, false, true, 260, 261.5, true, 3},
        {"first-line indent", lines, Align::left, 254000, false, true, 260, 320, true, 3},
        {"hanging first line", lines, Align::left, -127000, false, true, 260, 270, true, 3},
        {"without wrap", lines, Align::left, 0, false, false, 40, 90, true, 3},
        {"wrapped, a little wider", lines, Align::left, 0, false, true, 120, 120.5, true, 6},
        {"wrapped, a word in two styles", lines, Align::left, 0, false, true, 120, 121, true, 6, 35},
        {"trailing space", QStringLiteral("Título 12 "), Align::left, 0, false, true, 120, 130, true, 1},
        {"narrower box", QStringLiteral("Título 12"), Align::left, 0, false, true, 120, 119, false, 1},
        {"wrapped, room for another word", lines, Align::left, 0, false, true, 120, 400, false, 6},
        {"wrapped and justified", lines, Align::justify, 0, false, true, 120, 120.5, false, 6},
        {"centred", QStringLiteral("Título 12"), Align::center, 0, false, true, 120, 130, false, 1},
        {"right-aligned", lines, Align::right, 0, false, true, 260, 270, false, 3},
        {"spaces to the edge", QStringLiteral("Título 12") + QString(12, QLatin1Char(' ')), Align::left, 0, false,
         true, 120, 130, false, 1},
        {"right to left", QStringLiteral("Título 12"), Align::left, 0, true, true, 120, 130, false, 1},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.what);
        // Text of its own, so that no other case's shaping answers.
        const QString text = QStringLiteral("%1) ").arg(n) + c.text;
        model::ResolvedParagraphProps pp;
        pp.align = c.align;
        pp.indent = c.indent;
        pp.rtl = c.rtl;
        std::vector<model::Ref<model::ResolvedRun>> runs{run(text)};
        if (c.boldFrom >= 0) {
            model::ResolvedRunProps bold = runProps();
            bold.bold = true;
            const int at = c.boldFrom + int(text.size() - c.text.size());
            runs = {run(text.left(at)), run(text.mid(at), bold)};
        }
        model::ResolvedBody b = body({paragraph(runs, pp)});
        b.props.wrap = c.wrap;
        const auto layoutAt = [&](double width) {
            SlideTextLayouter layouter(registry);
            return layouter.layoutBody(b, width, 400)->paragraphs().front();
        };
        const ParaLayoutRef narrow = layoutAt(c.narrow);
        const ParaLayoutRef wide = layoutAt(c.wide);
        EXPECT_EQ(narrow->engine->lines().size(), c.narrowLines);
        EXPECT_EQ(wide->engine == narrow->engine, c.reused);

        std::vector<EngineSpan> spans;
        for (const ParaSeg& seg : wide->segments) {
            if (seg.kind != SegKind::lead)
                spans.push_back({seg.bufferStart - wide->engineStart, seg.bufferEnd - seg.bufferStart,
                                 seg.style.engineStyle()});
        }
        const auto align = c.align == Align::justify  ? ParagraphEngine::Align::justify
                           : c.align == Align::center ? ParagraphEngine::Align::center
                           : c.align == Align::right  ? ParagraphEngine::Align::right
                                                      : ParagraphEngine::Align::left;
        ParagraphEngine fresh(wide->engine->text(), spans, align, c.rtl);
        const double firstX = c.indent / 12700.0;
        if (c.wrap)
            fresh.layout(firstX, c.wide - firstX, c.wide, true);
        else
            fresh.layoutUnwrapped(firstX, c.wide);
        const ParagraphEngine& kept = *wide->engine;
        ASSERT_EQ(kept.lines().size(), fresh.lines().size());
        for (int i = 0; i < int(kept.lines().size()); ++i) {
            const EngineLine& a = kept.lines()[size_t(i)];
            const EngineLine& e = fresh.lines()[size_t(i)];
            EXPECT_EQ(std::tie(a.start, a.end, a.endsAtBreak, a.left, a.width, a.baseline),
                      std::tie(e.start, e.end, e.endsAtBreak, e.left, e.width, e.baseline))
                << i;
            for (int o = a.start; o <= a.end; ++o) {
                EXPECT_EQ(kept.cursorX(i, o), fresh.cursorX(i, o)) << i << " " << o;
                EXPECT_EQ(kept.box(i, o, a.end), fresh.box(i, o, a.end)) << i << " " << o;
            }
            for (double x = a.left - 10; x < a.left + a.width + 30; x += 0.7)
                EXPECT_EQ(kept.offsetAt(i, x), fresh.offsetAt(i, x)) << i << " " << x;
        }
    }
}

// Boxes are the caret positions at the range's ends. Asking for the boxes of a line's
// ranges in a left-to-right walk, which reuses the caret where the last range ended and
// starts the line where its text starts, gives what asking each caret gives.
TEST(TextLayout, BoxesOfAWalkAlongALineAreTheCaretPositionsAtTheirEnds)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    const FontMatch face = registry.match(QStringLiteral("Inter"), false, false);
    const LoadedFontFace* loaded = registry.loadedFace(face);
    ASSERT_NE(loaded, nullptr);
    const EngineStyle style{loaded->runtimeFamily, 18};
    const EngineStyle spaced{loaded->runtimeFamily, 11, true, false, true, 1.5};
    const QString text = QStringLiteral("Uma frase longa que quebra em  várias linhas, com espaços ")
        + QChar(QChar::LineSeparator) + QStringLiteral("e uma quebra dura no meio.");
    struct Case {
        ParagraphEngine::Align align;
        double firstX;
        bool wrap;
    };
    const std::vector<Case> cases{
        {ParagraphEngine::Align::left, 0, true},     {ParagraphEngine::Align::center, 14, true},
        {ParagraphEngine::Align::right, -6, true},   {ParagraphEngine::Align::justify, 0, true},
        {ParagraphEngine::Align::justify, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align));
        const int n = int(text.size());
        const std::vector<EngineSpan> spans{{0, 4, spaced}, {4, 20, style}, {24, 9, spaced}, {33, n - 33, style}};
        ParagraphEngine engine(text, spans, c.align, false);
        engine.layout(c.firstX, 150 - c.firstX, 150, c.wrap);
        ASSERT_GE(engine.lines().size(), c.wrap ? 3u : 2u);
        for (int i = 0; i < int(engine.lines().size()); ++i) {
            const EngineLine& line = engine.lines()[size_t(i)];
            const auto expected = [&](int a, int b) {
                const double x = engine.cursorX(i, a);
                const double y = engine.cursorX(i, b);
                return std::make_pair(std::min(x, y), std::max(x, y));
            };
            for (int cut = line.start + 1; cut < line.end; ++cut) {
                CaretMemo memo;
                const auto first = engine.box(i, line.start, cut, &memo);
                const auto second = engine.box(i, cut, line.end, &memo);
                ASSERT_TRUE(first && second) << cut;
                EXPECT_EQ(*first, expected(line.start, cut)) << cut;
                EXPECT_EQ(*second, expected(cut, line.end)) << cut;
                EXPECT_EQ(engine.box(i, cut, line.end), second) << cut;
            }
            // A memo of another line or offset is not taken.
            CaretMemo stale{i + 1, line.start + 1, -1000};
            EXPECT_EQ(engine.box(i, line.start + 1, line.end, &stale), expected(line.start + 1, line.end));
        }
    }
}

// No built-in face has CJK: the engine takes those glyphs from a system face. What the
// layout measured must be real glyphs, the way a backend shapes the run again.
TEST(TextLayout, CjkTakesRealGlyphsFromASystemFace)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    bool systemCjk = false;
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        systemCjk = systemCjk || !family.startsWith(QStringLiteral("Pellavo "));
    if (!systemCjk)
        GTEST_SKIP() << "no system face covers CJK (scripts/dev installs one)";

    const QString cjk = QString::fromUtf16(u"世界你好");
    SlideTextLayouter layouter(registry);
    const auto layout = layouter.layoutBody(
        body({paragraph({run(QStringLiteral("Olá ") + cjk + QStringLiteral(" fim"), runProps(QStringLiteral("Inter"), 2000))})}),
        400, 100);
    ASSERT_EQ(layout->runs().size(), 1u);
    const DrawTextRun& r = layout->runs().front();
    EXPECT_EQ(r.family, QStringLiteral("Pellavo Inter regular"));

    // Each CJK character advances by about an em: a box or a zero-width glyph would not.
    const int at = int(r.text.indexOf(cjk));
    ASSERT_GE(at, 0);
    for (int i = 0; i < cjk.size(); ++i) {
        const double step = layout->caretBox(at + i + 1, false).x - layout->caretBox(at + i, false).x;
        EXPECT_NEAR(step, 20.0, 3.0) << i;
    }

    QFont font(r.family);
    font.setPointSizeF(r.size);
    font.setHintingPreference(QFont::PreferNoHinting);
    QTextLayout shaped(cjk, font);
    shaped.beginLayout();
    shaped.createLine();
    shaped.endLayout();
    const QList<QGlyphRun> glyphRuns = shaped.glyphRuns();
    ASSERT_FALSE(glyphRuns.isEmpty());
    qsizetype glyphs = 0;
    for (const QGlyphRun& g : glyphRuns) {
        EXPECT_NE(g.rawFont().familyName(), QStringLiteral("Pellavo Inter regular"));
        for (const quint32 index : g.glyphIndexes())
            EXPECT_NE(index, 0u) << "a missing-glyph box";
        glyphs += g.glyphIndexes().size();
    }
    EXPECT_EQ(glyphs, cjk.size());
}

} // namespace text_layout_test
