/*
 * Plans text runs through the prepass, writes them with the PDF writer, and checks the result
 * against what the slide's own text engine draws. The run-plan tests stop at the plan: they shape
 * the same run again with the engine and compare glyph ids, places and the ink of raster patches.
 * The text-run tests go on to the file and look for operators in its inflated streams, objects in
 * its raw bytes and words read back by outside tools. The tests share one loaded font registry,
 * while each prepass is made inside a test and gathers fonts, refusals and counts as runs are
 * planned. So a prepass must have planned its runs before its fonts go into a job, and totals
 * asserted late in a test include its earlier runs.
 */
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_text.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/open_type_reader.h"
#include "render/pdf/pdf_font.h"
#include "render/pdf/pdf_prepass.h"
#include "render/pdf/pdf_syntax.h"
#include "render/pdf/pdf_writer.h"
#include "render/tests/gui_app.h"
#include "render/tests/pdf_test_support.h"
#include "render/tests/text_fixture.h"
#include "render/text/paragraph_builder.h"
#include "render/text/paragraph_engine.h"
#include "render/text/slide_text_layouter.h"
#include <QGlyphRun>
#include <QPainterPath>
#include <QRegularExpression>
#include <cstdio>

#include <cmath>
#include <map>

namespace pdf_text_test {

using namespace pellavo::render;
using namespace pdf_test_support;
using pellavo::model::Affine;
using pellavo::model::Box;
using pellavo::model::UrlLink;

namespace {

// The face belongs to the registry and is handed back by reference, not copied. Tests take its
// runtimeFamily as the family of their runs, since that is the name the plans and the font map are
// keyed by, and its bytes as the whole font to measure subsets against.
const LoadedFontFace& builtIn(const QString& family)
{
    FontRegistry& registry = gui_app::loadedRegistry();
    const LoadedFontFace* face = registry.loadedFace(registry.match(family, false, false));
    EXPECT_NE(face, nullptr) << family.toStdString();
    return *face;
}

// A run with round, made-up metrics. Expected values further down rest on these defaults: the
// start at (20, 40) appears as "20 40 Tm" in a content stream, and the colour 0x20 in each channel
// is 32/255, written as 0.125.
DrawTextRun runOf(const QString& text, const QString& family, double size = 10)
{
    DrawTextRun run;
    run.text = text;
    run.x = 20;
    run.baselineY = 40;
    run.size = size;
    run.ascent = size * 0.9;
    run.descent = size * 0.2;
    // Half an em per UTF-16 unit is an estimate, not the shaped advance. Comparisons with a
    // laid-out width therefore take their runs from the layouter instead.
    run.width = size * text.size() * 0.5;
    run.family = family;
    run.argb = 0xFF202020;
    run.kern = true;
    return run;
}

// Both views of one export are kept because they answer different questions: object dictionaries
// are searched for in the raw bytes, while drawing operators and Unicode maps are readable only
// once their streams are inflated.
struct Written {
    QByteArray pdf;
    QByteArray streams;
    PdfWriteReport report;
};

// One slide of the ops, planned by the prepass as the exporter would.
Written exportOps(PdfPrepass& prepass, const std::vector<DrawOpRef>& ops, std::vector<DrawOpRef> pageOps = {})
{
    PdfJob job;
    PdfSlide slide;
    slide.drawList = std::make_shared<DrawList>(Box{0, 0, 400, 200}, ops, 0xFFFFFFFF, QString());
    slide.prepared = prepass.prepare(ops);
    slide.id = QStringLiteral("s1");
    job.slides = {slide};
    // The slide's 400 by 200 box is placed at its own size on the page, so slide points and page
    // points have the same length and no scaling enters the numbers tests look for.
    PdfPageSpec page{400, 300, {PdfPlacedSlide{0, Box{0, 0, 400, 200}}}};
    if (!pageOps.empty())
        page.parts.push_back(PdfPageDrawing{pageOps, prepass.prepare(pageOps)});
    job.pages = {page};
    // Read after the slide's ops and the page's ops have been prepared, because planning is what
    // adds a family to this map. Taken earlier, it would lack the fonts the plans refer to.
    job.fonts = prepass.fonts();
    Written out;
    out.pdf = writePdf(job, {}, out.report);
    out.streams = allStreams(out.pdf);
    expectQpdfClean(out.pdf);
    return out;
}

// A registry holding one face of Liberation Sans under `name`, with the face facts
// changed as a test needs (the engine still gets the real face).
std::unique_ptr<FontRegistry> registryWith(const QString& name, const std::function<void(OpenTypeInfo&)>& change)
{
    const LoadedFontFace& base = builtIn(QStringLiteral("Liberation Sans"));
    // A copy, so the change stays out of the shared built-in face that other tests use. Only these
    // facts are altered; the bytes registered below are the real font's, which is how a face can
    // claim something its data does not bear out.
    OpenTypeInfo info = base.info;
    change(info);
    FontFamilyRef family;
    family.name = name;
    family.faces = {{FontFaceStyle::regular, QStringLiteral("/test/") + name + QStringLiteral(".ttf#0")}};
    auto registry = std::make_unique<FontRegistry>();
    EXPECT_TRUE(registry->registerSystemFamily(pellavo::model::makeRef<FontFamilyRef>(family),
                                               {{FontFaceStyle::regular, {base.bytes, info}}}, {}));
    return registry;
}

// The text the plan's glyphs stand for, and their places.
QString textOf(const PdfRunPlan& plan)
{
    // The letters come in the order of the plan's glyphs, which for right-to-left text need not be
    // reading order. One glyph may add several letters, as a ligature does, and letters held by
    // patches are absent.
    QString out;
    for (const PdfPlacedGlyph& glyph : plan.glyphs)
        out += glyph.text;
    return out;
}

std::vector<double> placesOf(const PdfRunPlan& plan)
{
    // Places are measured from the start of the run, not of the slide: a run at x = 20 has its
    // first glyph at 0, so callers add the run's x before comparing with a patch.
    std::vector<double> out;
    for (const PdfPlacedGlyph& glyph : plan.glyphs)
        out.push_back(glyph.x);
    return out;
}

} // namespace

TEST(PdfFontPolicy, RefusalsInOrder)
{
    // With covered false the coverage keeps its default, empty state, which is the condition the
    // symbolCmap case needs. Otherwise the printable ASCII range stands for an ordinary character
    // map.
    const auto info = [](QStringList tables, uint16_t flags, bool covered = true) {
        OpenTypeInfo i;
        i.tables = std::move(tables);
        i.embeddingFlags = flags;
        if (covered)
            i.coverage = CodePointCoverage({32}, {126});
        return i;
    };
    // The tables that let a face count as TrueType here. Cases built on this list get past the
    // first check, so the refusal they expect comes from the flags, the extra table or the
    // coverage.
    const QStringList tt{QStringLiteral("glyf"), QStringLiteral("loca"), QStringLiteral("cmap")};
    using R = PdfFontRefusal;
    // Most rows have a single reason for refusal. The row with both COLR and flag 0x0002 has two
    // and expects restrictedLicense, which fixes the order: the licence is looked at before
    // colour. Flags 0x0004 and 0x0008 on their own do not refuse a face.
    const std::pair<OpenTypeInfo, std::optional<R>> cases[] = {
        {info({QStringLiteral("CFF "), QStringLiteral("cmap")}, 0), R::notTrueType},
        {info({QStringLiteral("glyf")}, 0), R::notTrueType},
        {info(tt, 0x0002), R::restrictedLicense},
        {info(tt, 0x0004), std::nullopt},
        {info(tt, 0x0008), std::nullopt},
        {info(tt, 0x0100), R::noSubsetting},
        {info(tt, 0x0200), R::noSubsetting},
        {info(tt + QStringList{QStringLiteral("COLR")}, 0), R::color},
        {info(tt + QStringList{QStringLiteral("SVG ")}, 0), R::color},
        {info(tt + QStringList{QStringLiteral("COLR")}, 0x0002), R::restrictedLicense},
        {info(tt, 0, false), R::symbolCmap},
        {info(tt, 0), std::nullopt},
    };
    for (const auto& [i, refusal] : cases) {
        // The reason and the yes-or-no answer are checked together, so the two functions cannot
        // drift apart: a face is acceptable exactly when there is no refusal.
        EXPECT_EQ(pdfFontRefusal(i), refusal) << i.tables.join(',').toStdString() << ' ' << i.embeddingFlags;
        EXPECT_EQ(pdfFontAcceptable(i), !refusal.has_value());
    }
}

TEST(PdfRunPlans, TextWhereTheFontCarriesItPatchesElsewhere)
{
    const LoadedFontFace& sans = builtIn(QStringLiteral("Liberation Sans"));
    // One prepass serves the whole test, so its counters run on from step to step. Moving or
    // adding a planRun call changes the totals that later lines expect.
    PdfPrepass prepass(false, {}, PdfImageQuality::screen, gui_app::loadedRegistry());

    // Letters stay text; an emoji beyond the BMP is one patch of both its units.
    const PdfRunPlan emoji = prepass.planRun(runOf(QString::fromUtf8("a😀b"), sans.runtimeFamily), 1);
    ASSERT_EQ(emoji.family, std::optional<QString>(sans.runtimeFamily));
    EXPECT_EQ(textOf(emoji), QStringLiteral("ab"));
    const std::vector<double> places = placesOf(emoji);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0], 0);
    EXPECT_GT(places[1], places[0] + 4) << "b stands after the emoji's place";
    ASSERT_EQ(emoji.patches.size(), 1u);
    const PdfRasterPatch& patch = emoji.patches[0];
    // A 10-point run's raster has a 2-point margin and 4 pixels a point.
    EXPECT_NEAR(patch.x + patch.width, 20 + places[1] + 2, 1e-9) << "ends 2 points after the emoji";
    // The two margins take 4 points, so more than 3 points must be left for the emoji itself.
    EXPECT_GT(patch.width, 4 + 3);
    // The baseline is at 40. Taking off the 2-point margin and 5 points of letter height means the
    // patch has to begin above y = 33.
    EXPECT_LT(patch.y, 40 - 2 - 5) << "2 points above the line's top";
    // A part pixel is rounded up so the patch is covered to its edge: a width of 15.3 points gives
    // 61.2, hence 62 pixels.
    EXPECT_EQ(patch.pixelWidth, int(std::ceil(patch.width * 4)));
    // Four bytes a pixel with no padding between rows, which is what lets inkOf find a pixel from
    // its row and column alone.
    EXPECT_EQ(patch.pixels.size(), qsizetype(patch.pixelWidth) * patch.pixelHeight * 4);
    EXPECT_FALSE(patch.color);
    EXPECT_EQ(prepass.rasterisedRuns(), 1);

    // A combining accent goes with its base letter; spaces, no-break spaces and
    // covered letters stay text, an uncovered letter is rasterised.
    const PdfRunPlan accent = prepass.planRun(runOf(QString::fromUtf8("xe\u0301y \u00A0z\u4E2D"), sans.runtimeFamily), 1);
    EXPECT_EQ(textOf(accent), QStringLiteral("xy  z")) << "a no-break space stands for a space";
    EXPECT_EQ(accent.patches.size(), 2u);
    // The count is of runs, not patches. This run has two patches, the accented letter and the
    // uncovered one, and yet moves the count by one, from 1 to 2.
    EXPECT_EQ(prepass.rasterisedRuns(), 2);
    // The runs planned so far share one family and so one entry. It holds the whole face; cutting
    // it down to the glyphs used is left to the writer.
    EXPECT_EQ(prepass.fonts().size(), 1u);
    EXPECT_EQ(prepass.fonts().at(sans.runtimeFamily), sans.bytes);

    // Positions are the shaper's: kerning moves V towards A.
    DrawTextRun av = runOf(QStringLiteral("AV"), sans.runtimeFamily, 100);
    const PdfRunPlan kerned = prepass.planRun(av, 1);
    // The second plan differs from the first in kerning alone, so the gap between their second
    // glyphs can come from nothing else.
    av.kern = false;
    const PdfRunPlan plain = prepass.planRun(av, 1);
    ASSERT_EQ(kerned.glyphs.size(), 2u);
    ASSERT_EQ(plain.glyphs.size(), 2u);
    EXPECT_LT(kerned.glyphs[1].x, plain.glyphs[1].x - 1);
    // The advance is 1366 units of a 2048-unit em, which at size 100 is about 66.70 points.
    // Without kerning the V starts exactly there.
    EXPECT_NEAR(plain.glyphs[1].x, 100 * 1366.0 / 2048, 0.02) << "A's own advance";

    // A transparent run plans nothing and touches nothing.
    DrawTextRun hidden = runOf(QStringLiteral("x😀"), QStringLiteral("Pellavo Nada regular"));
    // Alpha is zero while the colour is white. The text has an emoji and the family is unknown, so
    // a run that was not skipped would have to be rasterised and would show in the count checked
    // next.
    hidden.argb = 0x00FFFFFF;
    EXPECT_EQ(prepass.planRun(hidden, 1), PdfRunPlan{});
    EXPECT_EQ(prepass.rasterisedRuns(), 2);
    EXPECT_TRUE(prepass.refusedFamilies().empty());

    // A family nobody has is rasterised whole, and not listed as refused.
    const PdfRunPlan unknown = prepass.planRun(runOf(QStringLiteral("ab"), QStringLiteral("Pellavo Nada regular")), 2);
    // No family means nothing is written as text, so the single patch has to hold the entire run.
    // That differs from a known face with gaps, where the family is set and patches fill the gaps.
    EXPECT_FALSE(unknown.family);
    ASSERT_EQ(unknown.patches.size(), 1u);
    // The second argument of planRun multiplies the 4 pixels a point used at scale 1, so scale 2
    // gives 8.
    EXPECT_EQ(unknown.patches[0].pixelWidth, int(std::ceil(unknown.patches[0].width * 8))) << "twice the scale";
    EXPECT_TRUE(prepass.refusedFamilies().empty());
}

TEST(PdfRunPlans, RefusedFacesAreRasterisedAndListedOnce)
{
    struct Case {
        const char* name;
        std::function<void(OpenTypeInfo&)> change;
    };
    // Each entry changes one fact of a face that is otherwise accepted, so each reaches a
    // different refusal: licence flag, subsetting flag, colour table, and missing outlines.
    const Case cases[] = {
        {"Restrita", [](OpenTypeInfo& i) { i.embeddingFlags = 0x0002; }},
        {"Inteira", [](OpenTypeInfo& i) { i.embeddingFlags = 0x0100; }},
        {"Colorida", [](OpenTypeInfo& i) { i.tables.append(QStringLiteral("COLR")); }},
        {"Contornos", [](OpenTypeInfo& i) { i.tables.removeAll(QStringLiteral("glyf")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the prepass that is given a reference to it, so that it is destroyed
        // after the prepass.
        const auto registry = registryWith(QString::fromLatin1(c.name), c.change);
        // Runs name a face by the registry's runtime name, built as prefix, family and style, not
        // by the bare name it was registered under. The refused list uses the same form.
        const QString family = QStringLiteral("Pellavo ") + QString::fromLatin1(c.name) + QStringLiteral(" regular");
        PdfPrepass prepass(false, {}, PdfImageQuality::screen, *registry);
        DrawTextRun red = runOf(QStringLiteral("Oi mundo"), family, 20);
        red.argb = 0xFFE00000;
        // The same run twice: both must be drawn as images, giving imageRuns 2, while the family
        // is listed as refused once.
        const auto text = DrawText::make(std::nullopt, {red, red}, Affine::identity);
        const Written w = exportOps(prepass, {text});
        EXPECT_EQ(prepass.refusedFamilies(), std::vector<QString>{family});
        EXPECT_TRUE(prepass.fonts().empty());
        EXPECT_EQ(w.report.textRuns, 0);
        EXPECT_EQ(w.report.imageRuns, 2);
        EXPECT_FALSE(w.pdf.contains("/FontFile2"));
        // The patch carries the run's colour.
        const PdfRunPlan plan = prepass.planRun(red, 1);
        ASSERT_EQ(plan.patches.size(), 1u);
        bool reddish = false;
        const QByteArray& px = plan.patches[0].pixels;
        // Pixels are read as red, green, blue, alpha. Only fully opaque ones count, so the soft
        // edges of letters do not decide the answer. The run's red is 0xE0, or 224, which clears
        // the limit of 200.
        for (qsizetype i = 0; i + 3 < px.size() && !reddish; i += 4)
            reddish = uint8_t(px[i + 3]) == 255 && uint8_t(px[i]) > 200 && uint8_t(px[i + 1]) < 40;
        EXPECT_TRUE(reddish);
    }
}

// The left and right edge of a patch's ink, in the run's points.
std::optional<std::pair<double, double>> inkOf(const PdfRasterPatch& patch)
{
    // Stays empty while no pixel has enough ink, so a blank patch comes back as no value and not
    // as a zero-width span. The pair is half-open: the second number is one past the last inked
    // column.
    std::optional<std::pair<int, int>> columns;
    for (int y = 0; y < patch.pixelHeight; ++y) {
        for (int x = 0; x < patch.pixelWidth; ++x) {
            // The fourth byte is alpha. Pixels under a quarter opaque are passed over, since faint
            // smoothing at a letter's edge would otherwise widen the measured ink by a pixel.
            if (uint8_t(patch.pixels[(qsizetype(y) * patch.pixelWidth + x) * 4 + 3]) < 64)
                continue;
            columns = columns ? std::pair(std::min(columns->first, x), std::max(columns->second, x + 1))
                              : std::pair(x, x + 1);
        }
    }
    if (!columns)
        return std::nullopt;
    // Worked out from the patch and not taken as a quarter point, because the pixel count was
    // rounded up. A patch 15.3 points wide with 62 pixels has pixels of about 0.247 points, and
    // the difference would add up across the patch.
    const double perPixel = patch.width / patch.pixelWidth;
    return std::pair(patch.x + columns->first * perPixel, patch.x + columns->second * perPixel);
}

// Where the slide's drawing puts the ink of text in the run's style, from x.
std::pair<double, double> slideInk(const QString& text, const DrawTextRun& run, double x)
{
    // Measures the engine's glyph outlines, not pixels, which gives the raster patches an
    // independent reference. The text is shaped alone from zero, and x is added at the end.
    const ShapedLine line = ParagraphEngine::shapeLine(
        text, {run.family, run.size, run.bold, run.italic, run.kern, run.letterSpacing});
    std::optional<std::pair<double, double>> ink;
    for (const QGlyphRun& glyphs : line.glyphs) {
        // The font is taken from each glyph run because one line may be split between the run's
        // face and fallback faces, and a glyph index has meaning only in its own font.
        const QRawFont raw = glyphs.rawFont();
        const auto indexes = glyphs.glyphIndexes();
        const auto positions = glyphs.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const QRectF box = raw.pathForGlyph(indexes[i]).boundingRect().translated(positions[i]);
            // A space has an empty outline. Counting it would stretch the ink to the space's
            // position.
            if (box.isEmpty())
                continue;
            ink = ink ? std::pair(std::min(ink->first, box.left()), std::max(ink->second, box.right()))
                      : std::pair(box.left(), box.right());
        }
    }
    EXPECT_TRUE(ink) << text.toStdString();
    return ink ? std::pair(x + ink->first, x + ink->second) : std::pair(x, x);
}

TEST(PdfRunPlans, RasterisedTextKeepsItsSizeAndSpacing)
{
    // A face the registry has not got is drawn whole by the engine; a letter the run's
    // face lacks is drawn in a fallback face inside the run's own place. Either way the
    // patch holds the text at the run's size and spacing, where the slide draws it.
    const QString sans = builtIn(QStringLiteral("Liberation Sans")).runtimeFamily;
    const QString cjk = QString::fromUtf16(u"\u4E16\u754C");
    struct Case {
        const char* what;
        QString family;
        QString text;
        double size;
        double spacing;
        int inkFrom; // the units the patch holds
        int inkTo;
    };
    const QString system = QStringLiteral("DejaVu Sans");
    const QString text = QStringLiteral("The quick brown fox");
    const std::vector<Case> cases{
        {"whole size", system, text, 10, 0, 0, int(text.size())},
        {"between whole points", system, text, 10.5, 0, 0, int(text.size())},
        {"spaced apart", system, text, 12, 6, 0, int(text.size())},
        {"condensed", system, text, 12, -1.5, 0, int(text.size())},
        // Spaced enough that the fallback glyphs fit the place of the face's own
        // missing-glyph boxes, which the patch spans.
        {"lacking glyphs spaced apart", sans, QStringLiteral("ab") + cjk, 10.5, 8, 2, 4},
    };
    // The loaded registry has the built-in face but not the system family, so the cases exercise
    // both roads to a patch: whole runs of an unregistered family, and the letters a registered
    // face lacks.
    PdfPrepass prepass(false, {}, PdfImageQuality::screen, gui_app::loadedRegistry());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawTextRun run = runOf(c.text, c.family, c.size);
        run.letterSpacing = c.spacing;
        const PdfRunPlan plan = prepass.planRun(run, 1);
        ASSERT_EQ(plan.patches.size(), 1u);
        const PdfRasterPatch& patch = plan.patches[0];
        const auto ink = inkOf(patch);
        // Filled by the shaping call with caret positions indexed by UTF-16 unit and measured from
        // the start of the run. The shaped line itself is not needed.
        ASSERT_TRUE(ink);
        // Where the patch's text starts: the run's start, or after the letters the
        // face has (placed by the embedded road).
        std::vector<double> carets;
        (void)ParagraphEngine::shapeLine(c.text, engineStyleOf(run), &carets);
        const double from = run.x + carets[size_t(c.inkFrom)];
        // The expected ink is that of the patch's own letters shaped by themselves. In the last
        // case units 2 to 4 are measured, starting from the caret after "ab".
        const auto [left, right] = slideInk(c.text.mid(c.inkFrom, c.inkTo - c.inkFrom), run, from);
        // A pixel is a quarter of a point; a rounded size or lost spacing moves the
        // ink's right edge by a point or more.
        EXPECT_NEAR(ink->first, left, 0.3);
        EXPECT_NEAR(ink->second, right, 0.3);
        // The width is compared only where the patch begins the run and so covers it fully. A
        // patch inside a run spans part of the advance.
        if (c.inkFrom == 0) {
            const ShapedLine slide = ParagraphEngine::shapeLine(
                c.text, {run.family, run.size, run.bold, run.italic, run.kern, run.letterSpacing});
            // The patch has a margin of a fifth of the size on both sides. At size 10 that is 2
            // points each, so 4 points come off before comparing.
            EXPECT_NEAR(patch.width - 2 * 0.2 * c.size, slide.width, 0.05) << "the patch spans the run's advance";
        }
    }
}

TEST(PdfRunPlans, EmbeddedGlyphsStandWhereTheSlideDrawsThem)
{
    // The PDF writes each run of the slide's layout as the slide shapes it: its glyphs
    // land where the slide draws them, and the run ends at its laid-out width.
    using namespace text_fixture;
    FontRegistry& registry = gui_app::loadedRegistry();
    // Sizes in the model are hundredths of a point, so 1050 is 10.5 points, a size that shows up
    // any rounding to whole points.
    const auto props = [](int size, int spacing) {
        pellavo::model::ResolvedRunProps p = runProps(QStringLiteral("Liberation Sans"), size);
        p.letterSpacing = spacing;
        return p;
    };
    struct Case {
        const char* what;
        std::vector<pellavo::model::Ref<pellavo::model::ResolvedRun>> runs;
    };
    const std::vector<Case> cases{
        {"between whole points", {run(QStringLiteral("The quick brown fox"), props(1050, 0))}},
        {"spaced apart", {run(QStringLiteral("Spaced apart"), props(1800, 600))}},
        {"condensed", {run(QStringLiteral("Condensed text"), props(1400, -150))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pellavo::render::SlideTextLayouter layouter(registry);
        const auto layout = layouter.layoutBody(body({paragraph(c.runs)}), 1000, 100);
        PdfPrepass prepass(false, {}, PdfImageQuality::screen, registry);
        ASSERT_FALSE(layout->runs().empty());
        for (const DrawTextRun& laid : layout->runs()) {
            const PdfRunPlan plan = prepass.planRun(laid, 1);
            // The letters here are all in the face, so a patch would mean a letter had been
            // wrongly kept out of the text. It would also upset the one-to-one comparison below.
            ASSERT_TRUE(plan.patches.empty());
            const ShapedLine drawn = ParagraphEngine::shapeLine(
                laid.text, {laid.family, laid.size, laid.bold, laid.italic, laid.kern, laid.letterSpacing});
            EXPECT_NEAR(drawn.width, laid.width, 0.03);
            ASSERT_EQ(drawn.glyphs.size(), 1);
            const auto glyphs = drawn.glyphs.front().positions();
            // These texts give one glyph for each UTF-16 unit, which lets a single index walk the
            // slide's positions and the plan's glyphs together.
            ASSERT_EQ(glyphs.size(), laid.text.size());
            ASSERT_EQ(plan.glyphs.size(), size_t(glyphs.size()));
            // Exact equality is intended: the plan is meant to take over the engine's positions,
            // not to work them out again, so even a small difference points to a second
            // calculation.
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                EXPECT_EQ(plan.glyphs[size_t(i)].x, glyphs[i].x()) << i;
        }
    }
}

TEST(PdfRunPlans, PageWritesTheSlidesGlyphsAtTheSlidesPlaces)
{
    // Each run of a laid-out body: the glyphs the slide draws in the run's own face are
    // the glyphs the page writes, with the same ids at the same places, and whatever
    // the slide draws in another face is a patch. The page once shaped runs itself
    // and parted from the slide on ligatures (one glyph on the slide, its letters
    // on the page), on letter spacing over ligature letters and on faces the engine
    // fell back to.
    using namespace text_fixture;
    FontRegistry& registry = gui_app::loadedRegistry();
    const auto props = [](const char* family, int size, int spacing = 0, bool kern = true) {
        pellavo::model::ResolvedRunProps p = runProps(QString::fromLatin1(family), size);
        p.letterSpacing = spacing;
        p.kerning = kern ? 100 : -1; // kerned from 1 point up, or never
        return p;
    };
    struct Case {
        const char* what;
        QString text;
        pellavo::model::ResolvedRunProps props;
        int patches; // ranges the slide draws in another face
    };
    const std::vector<Case> cases{
        {"kerning", QStringLiteral("AVATAR Wave"), props("Liberation Sans", 2400), 0},
        {"kerning off", QStringLiteral("AVATAR Wave"), props("Liberation Sans", 2400, 0, false), 0},
        {"ligatures", QStringLiteral("office affluent fjord"), props("Carlito", 2000), 0},
        {"ligature letters spaced apart", QStringLiteral("office affluent"), props("Carlito", 2000, 300), 0},
        {"between whole points", QStringLiteral("office affluent"), props("Carlito", 1850), 0},
        {"fallback face", QString::fromUtf16(u"ab\u4E16\u754Cend"), props("Liberation Sans", 1800), 1},
        {"right to left", QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"),
         props("Liberation Sans", 2000), 0},
        {"mixed scripts", QString::fromUtf16(u"Olá \u05E9\u05DC\u05D5\u05DD end"), props("Liberation Sans", 2000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pellavo::render::SlideTextLayouter layouter(registry);
        const auto layout = layouter.layoutBody(body({paragraph({run(c.text, c.props)})}), 2000, 100);
        ASSERT_FALSE(layout->runs().empty());
        PdfPrepass prepass(false, {}, PdfImageQuality::screen, registry);
        // Patches and written letters are totalled over the runs of a case, because the layout may
        // split a paragraph into several runs.
        int patches = 0;
        QString written;
        for (const DrawTextRun& laid : layout->runs()) {
            const PdfRunPlan plan = prepass.planRun(laid, 1);
            patches += int(plan.patches.size());
            written += textOf(plan);
            const ShapedLine drawn = ParagraphEngine::shapeLine(laid.text, engineStyleOf(laid));
            std::vector<std::pair<uint32_t, double>> slide;
            for (const QGlyphRun& glyphs : drawn.glyphs) {
                // Glyphs drawn in a fallback face are left out, since their ids belong to another
                // font and would show wrong letters if written in the embedded one. They are
                // accounted for by the patch count.
                if (glyphs.rawFont().familyName() != laid.family)
                    continue;
                const auto ids = glyphs.glyphIndexes();
                const auto positions = glyphs.positions();
                for (qsizetype i = 0; i < ids.size(); ++i) {
                    // The engine measures y down from the top of the line, so a glyph on the
                    // baseline has y equal to the line's ascent. The plan keeps only x, which is
                    // enough as long as this holds.
                    EXPECT_NEAR(positions[i].y(), drawn.ascent, 1e-6) << "on the baseline";
                    slide.emplace_back(ids[i], positions[i].x());
                }
            }
            std::vector<std::pair<uint32_t, double>> page;
            for (const PdfPlacedGlyph& glyph : plan.glyphs)
                page.emplace_back(glyph.glyph, glyph.x);
            // Compares ids, places and order at once, with no tolerance. A ligature split into its
            // letters fails on length as well as on ids.
            EXPECT_EQ(page, slide) << laid.text.toStdString();
        }
        EXPECT_EQ(patches, c.patches);
        QString expected = c.text;
        // The two Chinese letters of the fallback case are in its patch, so they are taken out of
        // what should be readable as text. The other cases contain neither letter and are
        // unchanged.
        expected.remove(QRegularExpression(QStringLiteral("[\u4E16\u754C]")));
        // Sorting drops the order, since right-to-left glyphs may be listed in another order than
        // their letters. A letter lost or written twice still makes the strings differ.
        QString sortedWritten = written, sortedExpected = expected;
        std::sort(sortedWritten.begin(), sortedWritten.end());
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(sortedWritten, sortedExpected) << "every letter written once, for search and copy";
    }
}

TEST(PdfRunPlans, JustifiedLinesAreWrittenSpreadWhereTheSlideDrawsThem)
{
    // The page writes each word of a justified line at the slide's place: the lines
    // that wrapped end at the box's right edge on the page as on the slide.
    using namespace text_fixture;
    FontRegistry& registry = gui_app::loadedRegistry();
    pellavo::model::ResolvedParagraphProps justified;
    justified.align = pellavo::model::ParagraphAlign::justify;
    const QString text = QStringLiteral("Justified words that wrap in a narrow box, their spaces widened to reach "
                                        "the right edge of every line but the last one.");
    constexpr double kBox = 240;
    pellavo::render::SlideTextLayouter layouter(registry);
    const auto layout = layouter.layoutBody(
        body({paragraph({run(text, runProps(QStringLiteral("Liberation Sans"), 1800))}, justified)}), kBox, 300);
    // Three lines give at least two that wrapped, and so are spread, besides the last one, which
    // is not.
    ASSERT_GE(layout->lines().size(), 3u);
    PdfPrepass prepass(false, {}, PdfImageQuality::screen, registry);
    std::map<double, double> rightmost; // the right end of each line's last glyph on the page, by baseline
    for (const DrawTextRun& laid : layout->runs()) {
        const PdfRunPlan plan = prepass.planRun(laid, 1);
        ASSERT_TRUE(plan.patches.empty());
        const ShapedLine drawn = ParagraphEngine::shapeLine(laid.text, engineStyleOf(laid));
        ASSERT_EQ(drawn.glyphs.size(), 1);
        const QGlyphRun& glyphs = drawn.glyphs.front();
        const auto positions = glyphs.positions();
        // A position is a glyph's left side, so the advance is needed to find where it ends. The
        // slide's font supplies it, as the plan holds no widths.
        const auto advances = glyphs.rawFont().advancesForGlyphIndexes(glyphs.glyphIndexes());
        ASSERT_EQ(plan.glyphs.size(), size_t(positions.size()));
        for (qsizetype i = 0; i < positions.size(); ++i) {
            EXPECT_EQ(plan.glyphs[size_t(i)].x, positions[i].x()) << laid.text.toStdString() << ' ' << i;
            // Glyphs that stand for white space are passed over: a space at a wrap may lie beyond
            // the last letter and would hide whether the visible text meets the edge.
            if (!plan.glyphs[size_t(i)].text.trimmed().isEmpty()) {
                double& right = rightmost[laid.baselineY];
                right = std::max(right, laid.x + plan.glyphs[size_t(i)].x + advances[i].x());
            }
        }
    }
    // One baseline for each line shows that no two lines were merged under one key and that none
    // went without visible text.
    ASSERT_EQ(rightmost.size(), layout->lines().size());
    size_t line = 0;
    for (const auto& [baseline, right] : rightmost) {
        // The map is ordered by baseline, so lines come from top to bottom. The counter goes up
        // before it is compared: with four lines, the first three must reach the edge and the
        // fourth takes the other branch.
        if (++line < rightmost.size())
            EXPECT_NEAR(right, kBox, 0.05) << "line " << line << " reaches the right edge";
        else
            EXPECT_LT(right, kBox - 5) << "the last line is not spread";
    }
}

TEST(PdfTextRuns, LigatureGlyphIsWrittenAndReadsAsItsLetters)
{
    const LoadedFontFace& carlito = builtIn(QStringLiteral("Carlito"));
    PdfPrepass prepass(false, {}, PdfImageQuality::screen, gui_app::loadedRegistry());
    const DrawTextRun run = runOf(QStringLiteral("office"), carlito.runtimeFamily, 24);
    const PdfRunPlan plan = prepass.planRun(run, 1);
    // Fewer glyphs than the six letters of the word proves that a ligature was formed. Without one
    // the rest of the test would have nothing to examine.
    ASSERT_LT(plan.glyphs.size(), 6u) << "the face joins ffi";
    const auto ligature = std::find_if(plan.glyphs.begin(), plan.glyphs.end(),
                                       [](const PdfPlacedGlyph& g) { return g.text.size() > 1; });
    ASSERT_NE(ligature, plan.glyphs.end());
    // Either join is accepted, as both show the behaviour under test: one glyph carrying several
    // letters.
    EXPECT_TRUE(ligature->text == QStringLiteral("ffi") || ligature->text == QStringLiteral("ff")) << ligature->text.toStdString();
    const Written w = exportOps(prepass, {DrawText::make(std::nullopt, {run}, Affine::identity)});
    // A Unicode map entry gives the glyph id and then the letters as four-digit UTF-16 hex. For
    // "ffi" the letters are 006600660069, so the search is for the id, "> <", that string and ">".
    QByteArray mapped;
    for (const QChar c : ligature->text)
        mapped += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    EXPECT_TRUE(w.streams.contains(QByteArray::number(ligature->glyph, 16).rightJustified(4, '0').toUpper() + "> <"
                                   + mapped + '>'))
        << "the Unicode map gives the ligature its letters";
    if (const auto text = pdfText(w.pdf)) {
        EXPECT_TRUE(text->contains(QStringLiteral("office"))) << text->toStdString();
    }
}

TEST(PdfRunPlans, LettersTheFaceLacksTakeTheFallbackFacesPlace)
{
    // The face's own shaping gives a letter it lacks the width of its missing-glyph
    // box; the slide lays the letter out in a fallback face. The text after such
    // letters must stand where the slide puts it, and their patch must hold them whole.
    using namespace text_fixture;
    FontRegistry& registry = gui_app::loadedRegistry();
    const QString cjk = QString::fromUtf16(u"\u4E16\u754C\u4F60\u597D");
    const QString text = QStringLiteral("ab") + cjk + QStringLiteral("end");
    // Each size gives the missing-glyph boxes and the fallback letters different widths, so a
    // mistaken width for the four letters would move "end" by a different amount.
    for (const int size : {2450, 2400, 1800}) {
        SCOPED_TRACE(size);
        pellavo::render::SlideTextLayouter layouter(registry);
        const auto layout = layouter.layoutBody(
            body({paragraph({run(text, runProps(QStringLiteral("Liberation Sans"), size))})}), 1000, 100);
        ASSERT_EQ(layout->runs().size(), 1u);
        const DrawTextRun& laid = layout->runs().front();
        ASSERT_EQ(laid.text, text);
        std::vector<double> carets;
        (void)ParagraphEngine::shapeLine(laid.text,
                                         {laid.family, laid.size, laid.bold, laid.italic, laid.kern, laid.letterSpacing}, &carets);
        // Carets stand between units, so nine units need at least ten. The one after the last unit
        // is where the run ends, which is compared with the laid-out width.
        ASSERT_GE(carets.size(), size_t(text.size()) + 1);
        EXPECT_NEAR(carets[size_t(text.size())], laid.width, 0.05) << "the slide's own layout";

        PdfPrepass prepass(false, {}, PdfImageQuality::screen, registry);
        const PdfRunPlan plan = prepass.planRun(laid, 1);
        // "ab" and "end" are embedded, each at the slide's caret.
        const std::vector<int> embedded{0, 1, 6, 7, 8};
        // The text is "ab", four Chinese letters and "end", so units 2 to 5 belong to the patch
        // and the other five are glyphs. Neighbouring letters that the face lacks share one patch.
        ASSERT_EQ(plan.glyphs.size(), embedded.size());
        for (size_t k = 0; k < embedded.size(); ++k) {
            EXPECT_EQ(plan.glyphs[k].text, text.mid(embedded[k], 1));
            EXPECT_NEAR(plan.glyphs[k].x, carets[size_t(embedded[k])], 0.1) << text.mid(embedded[k], 1).toStdString();
        }

        ASSERT_EQ(plan.patches.size(), 1u);
        const auto ink = inkOf(plan.patches[0]);
        ASSERT_TRUE(ink);
        // The patch should begin at caret 2, right after "ab". Measuring the right edge as well
        // catches a patch cut to the width of the missing-glyph boxes.
        const auto [left, right] = slideInk(cjk, laid, laid.x + carets[2]);
        EXPECT_NEAR(ink->first, left, 0.3);
        EXPECT_NEAR(ink->second, right, 0.3) << "the last fallback glyph is whole";
    }
}

// A word of the other direction than its paragraph's, in letters the face lacks, is
// rasterised whole: its outer letter, where no caret stands, is not cut off.
TEST(PdfRunPlans, AWordOfTheOtherDirectionIsRasterisedWhole)
{
    using namespace text_fixture;
    FontRegistry& registry = gui_app::loadedRegistry();
    const QString hebrew = QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd");
    struct Case {
        const char* what;
        QString text;
        bool rtl;
        int from; // the Hebrew word's units
    };
    const std::vector<Case> cases{
        {"starting a left-to-right line", hebrew + QStringLiteral(" abc"), false, 0},
        {"ending a left-to-right line", QStringLiteral("abc ") + hebrew, false, 4},
        {"between latin words", QStringLiteral("abc ") + hebrew + QStringLiteral(" xyz"), false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::ResolvedParagraphProps props;
        props.rtl = c.rtl;
        pellavo::render::SlideTextLayouter layouter(registry);
        const auto layout = layouter.layoutBody(
            body({paragraph({run(c.text, runProps(QStringLiteral("Carlito"), 2400))}, props)}), 1000, 100);
        ASSERT_EQ(layout->runs().size(), 1u);
        const DrawTextRun& laid = layout->runs().front();
        // The Hebrew letters' ink as the slide draws the run.
        std::vector<std::pair<int, int>> clusters;
        // Asks for clusters as well as glyphs: the range of text units each glyph comes from.
        // Carets alone do not tell which glyph belongs to which letter where directions mix.
        const ShapedLine shaped = ParagraphEngine::shapeLine(laid.text, engineStyleOf(laid), nullptr, &clusters);
        std::optional<std::pair<double, double>> drawn;
        // Clusters form one flat list over the whole line while glyphs come in several glyph runs,
        // so this index carries on from one glyph run to the next and must advance for skipped
        // glyphs too.
        size_t g = 0;
        for (const QGlyphRun& glyphs : shaped.glyphs) {
            const auto indexes = glyphs.glyphIndexes();
            const auto positions = glyphs.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i, ++g) {
                ASSERT_LT(g, clusters.size());
                // Keeps glyphs whose units lie wholly within the four-letter word. For a word
                // starting at 4 that is units 4 to 8; a following space covers 8 to 9 and is left
                // out because its end is past 8.
                if (clusters[g].first < c.from || clusters[g].second > c.from + 4)
                    continue;
                const QRectF box = glyphs.rawFont().pathForGlyph(indexes[i]).boundingRect().translated(positions[i]);
                drawn = drawn ? std::pair(std::min(drawn->first, box.left()), std::max(drawn->second, box.right()))
                              : std::pair(box.left(), box.right());
            }
        }
        ASSERT_TRUE(drawn);
        PdfPrepass prepass(false, {}, PdfImageQuality::screen, registry);
        const PdfRunPlan plan = prepass.planRun(laid, 1);
        ASSERT_EQ(plan.patches.size(), 1u) << "the Hebrew word";
        const auto ink = inkOf(plan.patches[0]);
        ASSERT_TRUE(ink);
        EXPECT_NEAR(ink->first, laid.x + drawn->first, 0.3) << "its left letter is whole";
        EXPECT_NEAR(ink->second, laid.x + drawn->second, 0.3) << "its right letter is whole";
    }
}

// A letter the face's own tables say it carries, which the slide still draws in
// another face (the engine found no glyph for it), is rasterised as drawn: it is
// not written in the embedded face, and must not go missing from the page.
TEST(PdfRunPlans, ALetterTheFaceClaimsButTheSlideDrawsInAnotherFaceIsRasterised)
{
    const char32_t han = 0x4E2D;
    const auto registry = registryWith(QStringLiteral("Afirma"), [&](OpenTypeInfo& info) {
        std::vector<int32_t> starts = info.coverage.starts();
        std::vector<int32_t> ends = info.coverage.ends();
        // The two lists are parallel and sorted. One index, found in the starts, is used for both
        // insertions, so every start stays paired with its end.
        const auto at = std::upper_bound(starts.begin(), starts.end(), int32_t(han)) - starts.begin();
        starts.insert(starts.begin() + at, int32_t(han));
        // Start and end are equal, which makes a range of a single code point and claims nothing
        // else for the face.
        ends.insert(ends.begin() + at, int32_t(han));
        info.coverage = CodePointCoverage(std::move(starts), std::move(ends));
    });
    const QString family = QStringLiteral("Pellavo Afirma regular");
    const LoadedFontFace* face = registry->loadedFace(family);
    ASSERT_TRUE(face);
    // Confirms the setup: the registry must report the altered coverage, or the letter would be
    // rasterised simply for being uncovered and the test would prove nothing.
    ASSERT_TRUE(face->info.coverage.covers(han));
    PdfPrepass prepass(false, {}, PdfImageQuality::screen, *registry);
    const PdfRunPlan plan = prepass.planRun(runOf(QStringLiteral("a") + QChar(char16_t(han)) + QStringLiteral("b"),
                                                  family, 20),
                                            1);
    EXPECT_EQ(textOf(plan), QStringLiteral("ab"));
    ASSERT_EQ(plan.patches.size(), 1u) << "the letter drawn in another face is neither text nor a patch";
    const auto ink = inkOf(plan.patches[0]);
    ASSERT_TRUE(ink) << "the letter's patch holds no ink";
    const std::vector<double> places = placesOf(plan);
    ASSERT_EQ(places.size(), 2u);
    // The letter's ink has to lie between the places of "a" and "b", the latter with a point to
    // spare. Both places count from the run's start at x = 20, while the ink is already in slide
    // points.
    EXPECT_GT(ink->first, 20 + places[0]);
    EXPECT_LT(ink->second, 20 + places[1] + 1);
}

TEST(PdfTextRuns, EmbeddedSubsetWithSearchableText)
{
    const LoadedFontFace& sans = builtIn(QStringLiteral("Liberation Sans"));
    PdfPrepass prepass(false, {}, PdfImageQuality::screen, gui_app::loadedRegistry());
    DrawTextRun first = runOf(QString::fromUtf8("Olá, mundo"), sans.runtimeFamily, 24);
    DrawTextRun second = runOf(QString::fromUtf8("Exportação final"), sans.runtimeFamily, 24);
    second.baselineY = 100;
    second.underline = true;
    const auto text = DrawText::make(std::nullopt, {first, second}, Affine::identity);
    const Written w = exportOps(prepass, {text});

    EXPECT_EQ(w.report.textRuns, 2);
    EXPECT_EQ(w.report.imageRuns, 0);
    EXPECT_TRUE(w.pdf.contains("/Subtype /Type0"));
    EXPECT_TRUE(w.pdf.contains("/Encoding /Identity-H"));
    EXPECT_TRUE(w.pdf.contains("/Subtype /CIDFontType2"));
    EXPECT_TRUE(w.pdf.contains("/CIDToGIDMap /Identity"));
    // An embedded subset's font name is a tag, a plus sign and the real name, so the plus is part
    // of what is looked for.
    EXPECT_TRUE(w.pdf.contains("+LiberationSans"));
    EXPECT_EQ(w.pdf.count("/FontFile2"), 1) << "one font object for both runs";
    static const QRegularExpression length1(QStringLiteral("/Length1 (\\d+)"));
    // Length1 is the size of the font program before compression, so it can be compared fairly
    // with the bytes of the full face.
    const auto m = length1.match(QString::fromLatin1(w.pdf));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_LT(m.captured(1).toLongLong(), sans.bytes.size() / 4) << "a subset, not the whole face";
    EXPECT_TRUE(w.streams.contains("beginbfchar")) << "the Unicode map";
    EXPECT_TRUE(w.streams.contains("<00E1>")) << "á in the Unicode map";
    // The text matrix is flipped in y because the slide's coordinates run downwards and glyph
    // outlines upwards; without that the letters would be upside down. 20 and 40 are the first
    // run's start and baseline.
    EXPECT_TRUE(w.streams.contains(" Tf 1 0 0 -1 20 40 Tm ["));
    EXPECT_TRUE(w.streams.contains("]TJ ET "));
    // Underline: the slide's bar, where Liberation Sans puts it, across the glyphs' advance.
    EXPECT_TRUE(w.streams.contains("q 0.125 0.125 0.125 rg\n20 99.914 172.016 1.766 re\nf Q ")) << w.streams.toStdString();

    if (const auto text = pdfText(w.pdf)) {
        // Layout spacing and line breaks from the tool are folded into single spaces, so only
        // words and their order are compared.
        const QString flat = text->simplified();
        EXPECT_TRUE(flat.contains(QString::fromUtf8("Olá, mundo"))) << flat.toStdString();
        EXPECT_TRUE(flat.contains(QString::fromUtf8("Exportação final"))) << flat.toStdString();
        EXPECT_LT(flat.indexOf(QStringLiteral("Olá")), flat.indexOf(QStringLiteral("Exportação")));
    } else {
        std::cout << "pdftotext is not installed: the text was not read back\n";
    }
}

TEST(PdfTextRuns, AdjustmentsOnlyWhereThePlanLeavesTheFontsAdvance)
{
    // Liberation Mono's advance is 1229/2048 em: 6 points at size 10.
    const LoadedFontFace& mono = builtIn(QStringLiteral("Liberation Mono"));
    // Liberation Mono's glyphs of a and b.
    const auto write = [&](std::vector<double> positions) {
        // The plan is written by hand, without the prepass, so glyph places can be set freely and
        // the writer's spacing seen on its own.
        PdfRunPlan plan;
        plan.family = mono.runtimeFamily;
        plan.glyphs = {{68, positions[0], QStringLiteral("a")}, {69, positions[1], QStringLiteral("b")}};
        PdfJob job;
        PdfSlide slide;
        const auto op = DrawText::make(std::nullopt, {runOf(QStringLiteral("ab"), mono.runtimeFamily)}, Affine::identity);
        slide.drawList = std::make_shared<DrawList>(Box{0, 0, 100, 100}, std::vector<DrawOpRef>{op}, 0, QString());
        // Plans are matched with the draw list's text runs by order, so the one run above has
        // exactly one plan.
        slide.prepared.runPlans = {plan};
        job.slides = {slide};
        job.pages = {PdfPageSpec{100, 100, {PdfPlacedSlide{0, Box{0, 0, 100, 100}}}}};
        job.fonts[mono.runtimeFamily] = mono.bytes;
        PdfWriteReport report;
        const QByteArray pdf = writePdf(job, {}, report);
        expectQpdfClean(pdf);
        const QByteArray streams = allStreams(pdf);
        // Cuts out what stands between the opening bracket and "]TJ". The text searched for is
        // five characters long, which is what is added and then taken off the length.
        const qsizetype from = streams.indexOf(" Tm [");
        return streams.mid(from + 5, streams.indexOf("]TJ", from) - from - 5);
    };
    static const QRegularExpression twoGlyphs(QStringLiteral("^<[0-9A-F]{4}><[0-9A-F]{4}>$"));
    // The second glyph is placed at the first one's advance, so no number is written between them.
    // The ids 68 and 69 appear as hex 0044 and 0045.
    EXPECT_EQ(write({0, 6}), "<0044><0045>");
    // Half a point beyond the advance at size 10 is 0.05 em, or 50 thousandths. Numbers in a TJ
    // array are subtracted from the position, so moving to the right is written as -50.
    EXPECT_EQ(write({0, 6.5}), "<0044> -50 <0045>");
}

TEST(PdfTextRuns, DecorationsAndLinks)
{
    PdfJob job;
    // The family can be any name here: the plans below have bars but no glyphs, so no font is
    // looked up or embedded.
    DrawTextRun small = runOf(QStringLiteral("a"), QStringLiteral("x"), 5);
    small.x = 0;
    small.baselineY = 10;
    small.width = 10;
    small.underline = true;
    // Half-transparent black: the opacity has to be set through a graphics state, which is the "
    // gs" expected before this run's fill. The other run is opaque and its fill starts directly
    // with the colour.
    small.argb = 0x80000000;
    DrawTextRun big = runOf(QStringLiteral("b"), QStringLiteral("x"), 20);
    big.x = 0;
    big.baselineY = 50;
    big.width = 30;
    big.ascent = 10;
    big.descent = 0;
    big.underline = big.strike = true;
    big.link = UrlLink{QStringLiteral("https://example.com/")};
    // The rotation applies first and takes (x, y) to (-y, x), then the shift adds 100 to x. The
    // linked run's corner (0, 40) becomes (-40, 0) and ends at (60, 0).
    const auto rotated = DrawGroup::make(std::nullopt,
                                         std::vector<DrawOpRef>{DrawText::make(std::nullopt, {small, big},
                                                                               Affine::identity)},
                                         Affine::translation(100, 0).multiply(Affine::rotation(M_PI / 2)));
    PdfSlide slide;
    slide.drawList = std::make_shared<DrawList>(Box{0, 0, 200, 100}, std::vector<DrawOpRef>{rotated}, 0, QString());
    // The bars of each run's plan, in one fill of the run's colour and opacity.
    PdfRunPlan smallPlan;
    smallPlan.bars = {QRectF(0, 10.5, 10, 0.5)};
    PdfRunPlan bigPlan;
    bigPlan.bars = {QRectF(0, 52, 30, 1.2), QRectF(0, 44, 30, 1.2)};
    // Given in the order the runs stand in the draw list, even though they are nested in a group.
    slide.prepared.runPlans = {smallPlan, bigPlan};
    job.slides = {slide};
    // The same linked run on the page itself gives no link.
    job.pages = {PdfPageSpec{200, 300,
                             {PdfPlacedSlide{0, Box{0, 0, 200, 100}},
                              PdfPageDrawing{{DrawText::make(std::nullopt, {big}, Affine::identity)}}}}};
    PdfWriteReport report;
    const QByteArray pdf = writePdf(job, {}, report);
    expectQpdfClean(pdf);
    const QByteArray streams = allStreams(pdf);
    // The bar keeps the numbers of the plan although the group is rotated, because the turn is
    // applied by the coordinate system around it.
    EXPECT_TRUE(streams.contains(" gs\n0 0 0 rg\n0 10.5 10 0.5 re\nf Q ")) << streams.toStdString();
    // Underline and strike are two rectangles under one fill operator, in the order of the plan's
    // bars.
    EXPECT_TRUE(streams.contains("q 0.125 0.125 0.125 rg\n0 52 30 1.2 re\n0 44 30 1.2 re\nf Q "));
    EXPECT_EQ(report.textRuns, 0) << "no plans: nothing as text";
    // The run box (0, 40, 30, 10) turned a quarter about the origin and moved 100
    // right spans x 50..60, y 0..30; on the 300-point page that is y 270..300.
    EXPECT_EQ(pdf.count("/Subtype /Link"), 1);
    EXPECT_TRUE(pdf.contains("/Rect [50 270 60 300]")) << pdf.toStdString();
}

TEST(PdfTextRuns, FontSubsetIsSmallAndReadable)
{
    const LoadedFontFace& sans = builtIn(QStringLiteral("Liberation Sans"));
    // Subsetting is called directly with glyph ids, not characters. Reading the result back with
    // the font reader below checks that it still has a proper table directory.
    const QByteArray subset = PdfTrueTypeFont::subset(sans.bytes, std::set<uint32_t>{36, 68});
    EXPECT_LT(subset.size(), sans.bytes.size() / 4);
    const OpenTypeInfo info = OpenTypeReader(subset).read();
    EXPECT_TRUE(info.tables.contains(QStringLiteral("glyf")));
    // Substitution rules are not needed in the file, as the page names glyph ids that have already
    // been through shaping.
    EXPECT_FALSE(info.tables.contains(QStringLiteral("GSUB")));
}

TEST(PdfTextRuns, SubsetsCutAheadAreTakenOnlyWhereTheyForesawTheGlyphsWritten)
{
    const LoadedFontFace& sans = builtIn(QStringLiteral("Liberation Sans"));
    const LoadedFontFace& mono = builtIn(QStringLiteral("Liberation Mono"));
    PdfPrepass prepass(false, {}, PdfImageQuality::screen, gui_app::loadedRegistry());
    // A no-break space is written as the space's glyph.
    DrawTextRun first = runOf(QString::fromUtf8("Olá\u00A0mundo"), sans.runtimeFamily, 24);
    DrawTextRun second = runOf(QStringLiteral("code 42"), mono.runtimeFamily, 12);
    second.baselineY = 100;
    const std::vector<DrawOpRef> ops{DrawText::make(std::nullopt, {first, second}, Affine::identity)};
    PdfSlide slide{std::make_shared<DrawList>(Box{0, 0, 400, 200}, ops, 0xFFFFFFFF, QString()), prepass.prepare(ops),
                   QStringLiteral("T"), QStringLiteral("s1")};
    const PdfPageSpec page{400, 300, {PdfPlacedSlide{0, Box{0, 0, 400, 200}}}};
    const auto fonts = prepass.fonts();
    // Both families must be present, since the counts of cuts taken below are out of two.
    ASSERT_EQ(fonts.size(), 2u);
    // Maps each family to the glyph ids its plans use. This is the forecast that the subsets cut
    // ahead are made from, and the cases below are changed copies of it.
    PdfPlannedText planned;
    addPlannedText(slide.prepared, planned);
    ASSERT_EQ(planned.size(), 2u);

    // The file as written with the subsets cut at the end, and with cuts made ahead.
    QByteArray last;
    // Runs the stream writer in its required order: fonts, then any cuts made ahead, then the
    // slide and the page, and finally finish. The number of cuts taken is read after finish, when
    // the glyphs really written are known.
    const auto write = [&](std::optional<PdfPlannedText> ahead, int& taken) {
        PdfWriteReport report;
        PdfStreamWriter writer({}, {QStringLiteral("s1")}, report);
        for (const auto& [family, bytes] : fonts)
            writer.addFont(family, bytes);
        // An empty forecast still counts as one and goes through this branch; only a missing value
        // leaves the subsets to be cut at the end.
        if (ahead)
            writer.takeFontCuts(cutFontsBeside(fonts, *ahead));
        writer.addSlide(0, slide);
        writer.writePage(page);
        last = writer.finish();
        taken = writer.fontsCutAhead();
        // The creation date is removed so that two writes can be compared byte by byte. The dated
        // file stays in last, for the check by qpdf.
        return undated(last);
    };
    int none = -1;
    const QByteArray atTheEnd = write(std::nullopt, none);
    EXPECT_EQ(none, 0);
    expectQpdfClean(last);

    const auto with = [&](const QString& family, uint32_t glyph, bool add) {
        PdfPlannedText text = planned;
        if (add)
            text[family].insert(glyph);
        else
            text[family].erase(glyph);
        return text;
    };
    // Finds the lowest glyph id the sans run does not use, starting from 1 because glyph 0 is the
    // missing-glyph box.
    uint32_t unwritten = 1;
    while (planned[sans.runtimeFamily].count(unwritten))
        ++unwritten;
    struct Case {
        const char* name;
        PdfPlannedText text;
        int taken;
    };
    // The last number of each case is how many cuts the writer accepts. One glyph too many or too
    // few spoils the cut of that family alone, leaving 1 of 2, while an extra family that is not
    // in the job's fonts changes nothing.
    const std::vector<Case> cases{
        {"the plans' own text", planned, 2},
        {"a glyph neither run writes", with(sans.runtimeFamily, unwritten, true), 1},
        {"a glyph the mono run writes left out", with(mono.runtimeFamily, *planned[mono.runtimeFamily].rbegin(), false), 1},
        {"a family no run writes in", [&] {
             PdfPlannedText text = planned;
             text[QStringLiteral("no such family")].insert('a');
             return text;
         }(), 2},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        int taken = -1;
        // Whatever was forecast, the file must match the one cut at the end: a wrong forecast may
        // cost work but must not change the output.
        EXPECT_EQ(write(c.text, taken), atTheEnd) << c.name;
        EXPECT_EQ(taken, c.taken) << c.name;
    }

    // The whole job's writer cuts its subsets ahead from the job's own plans.
    PdfJob job;
    job.slides = {slide};
    job.pages = {page};
    job.fonts = fonts;
    PdfWriteReport report;
    // The ordinary entry point has to give the same bytes as the stream writer driven by hand, so
    // both ways of writing a job stay in step.
    EXPECT_EQ(undated(writePdf(job, {}, report)), atTheEnd);
}

} // namespace pdf_text_test

