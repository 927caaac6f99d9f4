// Underline and strike-through as the slide paints them and as the PDF writes them,
// each held against where the face says its bars go.
#include "render/backends/draw_list_painter.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_text.h"
#include "render/pdf/pdf_prepass.h"
#include "render/pdf/pdf_writer.h"
#include "render/raster/slide_raster.h"
#include "render/tests/gui_app.h"
#include "render/tests/pdf_test_support.h"
#include "render/tests/text_fixture.h"
#include "render/text/paragraph_builder.h"
#include "render/text/paragraph_engine.h"
#include "render/text/slide_text_layouter.h"

#include <QImage>
#include <QRawFont>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace run_decorations_test {

using namespace pellavo;
using namespace pellavo::render;
using namespace text_fixture;
using model::Affine;
using model::Box;

namespace {

constexpr double kWidth = 400;
constexpr double kHeight = 200;
constexpr double kScale = 8; // pixels a point: a pixel is an eighth of a point

struct Bar {
    double left = 0;
    double right = 0;
    double centre = 0; // y, points
    double thickness = 0;
};

std::ostream& operator<<(std::ostream& out, const Bar& b)
{
    return out << "x " << b.left << ".." << b.right << ", centre " << b.centre << ", " << b.thickness << " thick";
}

// Where the run's face puts the bar, read from the face itself, across the advance
// of the run's glyphs as drawn (its trailing spaces too), or for a word of a justified
// line, across the spaces the line widened after it as well.
Bar faceBar(const DrawTextRun& run, bool strike)
{
    const LoadedFontFace* face = gui_app::loadedRegistry().loadedFace(run.family);
    EXPECT_NE(face, nullptr) << run.family.toStdString();
    const QRawFont raw(face ? face->bytes : QByteArray(), run.size);
    const double centre = strike ? -raw.ascent() / 3 : raw.underlinePosition();
    const double advance = run.spread ? run.width : ParagraphEngine::shapeLine(run.text, engineStyleOf(run)).width;
    return {run.x, run.x + advance, run.baselineY + centre, raw.lineThickness()};
}

QImage paintRuns(const std::vector<DrawTextRun>& runs)
{
    const DrawList list(Box{0, 0, kWidth, kHeight}, {DrawText::make(std::nullopt, runs, Affine::identity)}, 0,
                        QStringLiteral("s"));
    return rasterise(list, DrawListPainter(), int(kWidth * kScale), int(kHeight * kScale))
        .convertToFormat(QImage::Format_ARGB32);
}

std::vector<DrawTextRun> undecorated(std::vector<DrawTextRun> runs)
{
    for (DrawTextRun& run : runs)
        run.underline = run.strike = false;
    return runs;
}

// The one bar that painting `with` adds to `plain`, measured near `near`: its
// thickness and centre down the columns no glyph touches, its ends by the coverage
// of the columns it reaches.
std::optional<Bar> paintedBar(const QImage& plain, const QImage& with, const Bar& near)
{
    const int top = std::max(0, int((near.centre - 4) * kScale));
    const int bottom = std::min(plain.height(), int((near.centre + 4) * kScale));
    const int from = std::max(0, int((near.left - 8) * kScale));
    const int to = std::min(plain.width(), int((near.right + 8) * kScale));
    std::vector<double> columns(size_t(std::max(0, to - from)), 0);
    double thickness = 0, centre = 0;
    int clear = 0;
    for (int x = from; x < to; ++x) {
        double added = 0, moment = 0;
        bool glyph = false;
        for (int y = top; y < bottom; ++y) {
            const int a = qAlpha(plain.pixel(x, y));
            glyph = glyph || a > 0;
            const double d = std::max(0, qAlpha(with.pixel(x, y)) - a) / 255.0;
            added += d;
            moment += d * (y + 0.5);
        }
        columns[size_t(x - from)] = added;
        if (!glyph && added > 0.99 * kScale * near.thickness * 0.5) {
            thickness += added;
            centre += moment / added;
            ++clear;
        }
    }
    if (clear == 0)
        return std::nullopt;
    thickness /= clear;
    Bar bar{0, 0, centre / clear / kScale, thickness / kScale};
    const auto share = [&](int x) { return std::min(1.0, columns[size_t(x - from)] / thickness); };
    int first = from, last = to - 1;
    while (first < to && share(first) < 0.02)
        ++first;
    while (last > first && share(last) < 0.02)
        --last;
    bar.left = (first + 1 - share(first)) / kScale;
    bar.right = (last + share(last)) / kScale;
    return bar;
}

// The bars of the page's first bar fill, in the op's space, as the writer wrote them.
std::vector<Bar> writtenBars(const QByteArray& streams)
{
    static const QRegularExpression block(QStringLiteral(" rg\\n((?:[-0-9. ]+ re\\n)+)f Q "));
    static const QRegularExpression rect(QStringLiteral("(-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) re"));
    std::vector<Bar> out;
    auto blocks = block.globalMatch(QString::fromLatin1(streams));
    while (blocks.hasNext()) {
        auto rects = rect.globalMatch(blocks.next().captured(1));
        while (rects.hasNext()) {
            const auto r = rects.next();
            const double x = r.captured(1).toDouble(), y = r.captured(2).toDouble();
            const double w = r.captured(3).toDouble(), h = r.captured(4).toDouble();
            out.push_back({x, x + w, y + h / 2, h});
        }
    }
    return out;
}

void expectNear(const Bar& got, const Bar& want, double tolerance, const char* what)
{
    EXPECT_NEAR(got.left, want.left, tolerance) << what << ": " << got << " for " << want;
    EXPECT_NEAR(got.right, want.right, tolerance) << what << ": " << got << " for " << want;
    EXPECT_NEAR(got.centre, want.centre, tolerance) << what << ": " << got << " for " << want;
    EXPECT_NEAR(got.thickness, want.thickness, tolerance) << what << ": " << got << " for " << want;
}

model::ResolvedRunProps props(double points, model::UnderlineStyle underline,
                              model::StrikeStyle strike = model::StrikeStyle::none, int baseline = 0)
{
    model::ResolvedRunProps p = runProps(QStringLiteral("Liberation Sans"), int(std::lround(points * 100)));
    p.underline = underline;
    p.strike = strike;
    p.baseline = baseline;
    return p;
}

} // namespace

// Each underline and strike-through of laid-out text is where its face puts it, as
// thick as the face says and across its run's advance, on the slide and in the PDF,
// and the PDF's bars are the slide's.
TEST(RunDecorations, ThePdfsBarsAreTheSlidesWhereTheFacePutsThem)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    using U = model::UnderlineStyle;
    using S = model::StrikeStyle;
    model::ResolvedParagraphProps justified;
    justified.align = model::ParagraphAlign::justify;
    model::ResolvedParagraphProps rightToLeft;
    rightToLeft.rtl = true;
    rightToLeft.align = model::ParagraphAlign::right;
    struct Case {
        const char* what;
        std::vector<model::Ref<model::ResolvedRun>> runs;
        model::ResolvedParagraphProps paragraph{};
        double width = kWidth;
    };
    const std::vector<Case> cases{
        {"single", {run(QStringLiteral("Underlined words"), props(24, U::single))}},
        {"double, drawn as one bar", {run(QStringLiteral("Double"), props(24, U::double_))}},
        {"thick, at 72 points", {run(QStringLiteral("Thick"), props(72, U::single))}},
        {"a size between points", {run(QStringLiteral("Fine size"), props(13.5, U::single))}},
        {"struck", {run(QStringLiteral("Struck through"), props(24, U::none, S::single))}},
        {"both", {run(QStringLiteral("Both bars"), props(24, U::single, S::double_))}},
        {"runs of different sizes",
         {run(QStringLiteral("Small "), props(12, U::single)), run(QStringLiteral("Big "), props(36, U::single)),
          run(QStringLiteral("small"), props(12, U::single, S::single))}},
        {"over trailing spaces",
         {run(QStringLiteral("Trailing   "), props(24, U::single)), run(QStringLiteral("after"), props(24, U::none))}},
        {"in a justified line",
         {run(QStringLiteral("Justified words that wrap in a narrow box, spaces stretched"), props(20, U::single))},
         justified,
         220},
        {"right to left",
         {run(QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"), props(24, U::single))},
         rightToLeft},
        {"superscript",
         {run(QStringLiteral("E=mc"), props(24, U::single)), run(QStringLiteral("2"), props(24, U::single, S::none, 30000)),
          run(QStringLiteral(" H"), props(24, U::single)), run(QStringLiteral("2"), props(24, U::single, S::none, -25000))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlideTextLayouter layouter(registry);
        const auto laid = layouter.layoutBody(body({paragraph(c.runs, c.paragraph)}), c.width, kHeight);
        std::vector<DrawTextRun> runs = laid->runs().toVector();
        for (DrawTextRun& r : runs)
            r.baselineY += 20;

        // What the face says, in the order the PDF writes the bars: by run, underline first.
        std::vector<Bar> expected;
        std::vector<std::pair<size_t, bool>> which; // run and whether the strike
        for (size_t i = 0; i < runs.size(); ++i)
            for (const bool strike : {false, true})
                if (strike ? runs[i].strike : runs[i].underline) {
                    expected.push_back(faceBar(runs[i], strike));
                    which.emplace_back(i, strike);
                }
        ASSERT_FALSE(expected.empty());

        PdfPrepass prepass(false, {}, PdfImageQuality::screen, registry);
        const std::vector<Bar> written
            = writtenBars(pdf_test_support::allStreams(
                [&] {
                    PdfJob job;
                    PdfSlide slide;
                    const std::vector<DrawOpRef> ops{DrawText::make(std::nullopt, runs, Affine::identity)};
                    slide.drawList = std::make_shared<DrawList>(Box{0, 0, kWidth, kHeight}, ops, 0, QString());
                    slide.prepared = prepass.prepare(ops);
                    job.slides = {slide};
                    job.pages = {PdfPageSpec{kWidth, kHeight, {PdfPlacedSlide{0, Box{0, 0, kWidth, kHeight}}}}};
                    job.fonts = prepass.fonts();
                    PdfWriteReport report;
                    return writePdf(job, {}, report);
                }()));
        ASSERT_EQ(written.size(), expected.size());

        const QImage plain = paintRuns(undecorated(runs));
        for (size_t k = 0; k < expected.size(); ++k) {
            const auto [i, strike] = which[k];
            SCOPED_TRACE(::testing::Message() << "run " << i << " \"" << runs[i].text.toStdString() << "\" "
                                            << (strike ? "strike" : "underline"));
            std::vector<DrawTextRun> alone = undecorated(runs);
            (strike ? alone[i].strike : alone[i].underline) = true;
            const std::optional<Bar> painted = paintedBar(plain, paintRuns(alone), expected[k]);
            ASSERT_TRUE(painted) << "no bar painted";
            // The slide's bar edges are measured to about a tenth of a pixel.
            expectNear(*painted, expected[k], 0.08, "the slide's bar");
            expectNear(written[k], expected[k], 0.02, "the PDF's bar");
            expectNear(written[k], *painted, 0.08, "the PDF's bar against the slide's");
        }
        // Bars of neighbouring runs on one line meet: no gap, no overlap.
        for (size_t k = 1; k < expected.size(); ++k) {
            const auto [a, sa] = which[k - 1];
            const auto [b, sb] = which[k];
            if (!sa && !sb && b == a + 1 && runs[a].baselineY == runs[b].baselineY) {
                EXPECT_NEAR(written[k].left, written[k - 1].right, 0.02) << "runs " << a << " and " << b;
            }
        }
    }
}

} // namespace run_decorations_test
