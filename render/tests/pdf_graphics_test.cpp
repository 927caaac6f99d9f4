/*
 * Builds small draw lists, writes them as one-page PDFs and looks for exact operators,
 * dictionaries and counts in the result. The tests go through writeOps, which pairs the raw file
 * with its inflated streams: object dictionaries are searched in the first, drawing operators in
 * the second. Numbers are matched as the writer prints them, so a change of rounding, spacing or
 * operator order breaks these tests even where the page looks the same. Text and shadow plans are
 * handed in ready made, with no prepass run.
 */
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/pdf/pdf_writer.h"
#include "render/tests/pdf_test_support.h"

namespace pdf_graphics_test {

using namespace pellavo::render;
using namespace pdf_test_support;
using pellavo::model::Affine;
using pellavo::model::Box;
using pellavo::model::PathData;

namespace {

struct Written {
    QByteArray pdf;
    QByteArray streams; // every stream, inflated
    PdfWriteReport report;
};

// The slide fills a page of its own size, so lengths in the ops reach the streams unscaled and can
// be matched as written. The result also goes through expectQpdfClean, which makes a structural
// check part of any test that writes a page here.
Written writeOps(const std::vector<DrawOpRef>& ops, PdfPrepared prepared = {}, bool grayscale = false)
{
    PdfJob job;
    PdfSlide slide;
    slide.drawList = std::make_shared<DrawList>(Box{0, 0, 200, 100}, ops, 0, QStringLiteral("s"));
    slide.prepared = std::move(prepared);
    slide.id = QStringLiteral("s");
    job.slides = {slide};
    job.pages = {PdfPageSpec{200, 100, {PdfPlacedSlide{0, Box{0, 0, 200, 100}}}}};
    job.grayscale = grayscale;
    Written out;
    out.pdf = writePdf(job, {}, out.report);
    out.streams = allStreams(out.pdf);
    expectQpdfClean(out.pdf);
    return out;
}

// Colours are 0xAARRGGBB; the default is opaque, so no opacity state is needed for it.
DrawOpRef rect(double x, double y, double w, double h, uint32_t argb = 0xFF102030)
{
    return DrawPath::make({}, PathData::rect(x, y, w, h), SolidFill::make(argb));
}

DrawTextRun run(const QString& text)
{
    DrawTextRun r;
    r.text = text;
    r.size = 10;
    r.argb = 0xFF000000;
    r.width = 20;
    return r;
}

// A 1 by 1 pixel patch placed at a box only it uses, so its placement shows which
// plan was drawn.
PdfRasterPatch patchAt(double x, double y, double w, double h)
{
    // Four bytes are one RGBA pixel. The empty colour says that the bytes carry their own colour,
    // unlike a coverage patch, which has one byte a pixel and a separate colour.
    return PdfRasterPatch{QByteArray("\x10\x20\x30\xFF", 4), std::nullopt, 1, 1, x, y, w, h};
}

} // namespace

TEST(PdfGraphics, PartialOpacityGroupIsOneTransparencyForm)
{
    const auto group = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{rect(10, 10, 20, 20), rect(40, 10, 20, 20)},
                                       std::nullopt, 0.5);
    const Written w = writeOps({group});
    // Children's bounds (each path box grown by a point) (9, 9, 52, 22), grown by 2.
    EXPECT_TRUE(w.pdf.contains("/BBox [7 7 63 33] /Group << /Type /Group /S /Transparency >>")) << w.pdf.toStdString();
    // The group's opacity has to apply to the children as a whole, which takes a form of its own;
    // a third form would mean that a child had got one too.
    EXPECT_EQ(w.pdf.count("/Subtype /Form"), 2) << "the slide's form and the group's";
    EXPECT_TRUE(w.pdf.contains("<< /Type /ExtGState /ca 0.5 /CA 0.5 >>"));
    // The state must be set directly before the form is drawn. Resource numbers are left open
    // because they depend on what else the file holds.
    static const QRegularExpression use(QStringLiteral("/GS\\d+ gs\\n/X\\d+ Do\\n"));
    EXPECT_TRUE(use.match(QString::fromLatin1(w.streams)).hasMatch()) << w.streams.toStdString();
}

TEST(PdfGraphics, HiddenGroupKeepsLaterPlansInStep)
{
    // Colour, blur, then the offset right and down.
    const DrawShadow shadow{0x80000000, 0, 2, 2};
    const auto inner = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{rect(0, 0, 5, 5)}, std::nullopt, 1.0,
                                       std::nullopt, shadow);
    const auto text = DrawText::make(std::nullopt, {run("a"), run("b")}, Affine::identity);
    // Opacity 0 hides the children, yet they still own entries in the prepared lists: two run
    // plans for the text and one shadow patch for the inner group. The writer has to step over
    // these, or whatever follows would take a plan made for something else.
    const auto hidden = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{text, inner}, std::nullopt, 0.0,
                                        std::nullopt, shadow);
    const auto after = DrawText::make(std::nullopt, {run("c")}, Affine::identity);

    PdfPrepared prepared;
    // Plans are matched to runs by order alone: x = 50 belongs to "a", 60 to "b" and 70 to "c".
    for (const double x : {50.0, 60.0, 70.0}) {
        PdfRunPlan plan;
        plan.patches = {patchAt(x, 5, 7, 3)};
        prepared.runPlans.push_back(plan);
    }
    // A group's own patch comes before those of the groups inside it, so 11 is the hidden group's
    // and 90 the inner one's.
    prepared.shadowPatches = {patchAt(11, 12, 13, 14), patchAt(90, 12, 13, 14)};
    const Written w = writeOps({hidden, after}, prepared);

    // An image fills the unit square upwards, so a patch is placed by its width, its negated
    // height, its left edge and its bottom: (11, 12, 13, 14) gives 13, -14, 11 and 12 + 14 = 26.
    EXPECT_TRUE(w.streams.contains("13 0 0 -14 11 26 cm")) << "the hidden group's own shadow still shows";
    EXPECT_FALSE(w.streams.contains("13 0 0 -14 90 26 cm")) << "the shadow inside it does not";
    EXPECT_FALSE(w.streams.contains("7 0 0 -3 50 8 cm"));
    EXPECT_FALSE(w.streams.contains("7 0 0 -3 60 8 cm"));
    EXPECT_TRUE(w.streams.contains("7 0 0 -3 70 8 cm")) << "the run after the group uses the third plan";
    // The counts cover what was drawn, not what was prepared: two patches and three plans went in,
    // one of each came out.
    EXPECT_EQ(w.report.shadows, 1);
    EXPECT_EQ(w.report.imageRuns, 1);
}

TEST(PdfGraphics, GradientsKeepTheirGeometryAndFlattenStopOpacity)
{
    const auto path = [](double w, double h, pellavo::model::Ref<DrawFill> fill) {
        return DrawPath::make({}, PathData::rect(0, 0, w, h), std::move(fill));
    };
    {
        // At 90 degrees the axis runs down the middle of the 100 by 50 box, from (50, 0) to (50,
        // 50). The stops differ in alpha, which the shading's colours cannot carry, so one opacity
        // stands for both: (1 + 0.502) / 2 = 0.751.
        const Written w = writeOps({path(100, 50, LinearGradientFill::make({{0, 0xFFFF0000}, {1, 0x800000FF}}, 90))});
        EXPECT_EQ(w.report.flattenedGradientAlpha, 1);
        EXPECT_TRUE(w.pdf.contains("/ca 0.751")) << "mean of 1 and 128/255";
        EXPECT_TRUE(w.pdf.contains("/ShadingType 2 /ColorSpace /DeviceRGB /Coords [ 50 0 50 50 ]"))
            << w.pdf.toStdString();
        EXPECT_TRUE(w.pdf.contains("/C0 [1 0 0] /C1 [0 0 1]"));
        EXPECT_TRUE(w.pdf.contains("/Extend [true true]"));
        EXPECT_TRUE(w.streams.contains(" sh\n"));
    }
    {
        // With both stops fully clear there is nothing to paint, so neither a shading nor a
        // flattening is recorded.
        const Written w = writeOps({path(100, 50, LinearGradientFill::make({{0, 0x00FF0000}, {1, 0x000000FF}}, 0))});
        EXPECT_EQ(w.report.flattenedGradientAlpha, 0);
        EXPECT_FALSE(w.pdf.contains("/ShadingType"));
    }
    {
        // From a centre in the corner the radius reaches the farthest corner: the square root of
        // 30 x 30 + 40 x 40 is 50.
        const Written w = writeOps({path(30, 40, RadialGradientFill::make({{0, 0xFFFFFFFF}, {1, 0xFF000000}}, 0, 0))});
        EXPECT_TRUE(w.pdf.contains("/ShadingType 3 /ColorSpace /DeviceRGB /Coords [ 0 0 0 0 0 50 ]"))
            << w.pdf.toStdString();
        EXPECT_EQ(w.report.flattenedGradientAlpha, 0);
    }
    {
        // Stops at one place are spread apart so the ramp stays increasing.
        const Written w = writeOps({path(100, 50,
                                         LinearGradientFill::make(
                                             {{0.5, 0xFFFF0000}, {0.5, 0xFF00FF00}, {0.5, 0xFF0000FF}}, 0))});
        // Three bounds split the ramp into four pieces: before the first stop, two slivers of
        // 0.00001 that make the jumps, and after the last.
        EXPECT_TRUE(w.pdf.contains("/Bounds [ 0.5 0.50001 0.50002 ]")) << w.pdf.toStdString();
        EXPECT_TRUE(w.pdf.contains("/FunctionType 3"));
    }
}

// PDF has no shading for nested ellipses that shrink by one length: an opaque fill
// is laid down in steps, the outer colour first, then ellipses inwards towards the
// centre colour; a translucent one, whose steps would show their seams, stays the
// circular shading.
TEST(PdfGraphics, EllipticalGradientsAreSteppedEllipses)
{
    {
        const Written w = writeOps({DrawPath::make(
            {}, PathData::rect(0, 0, 200, 50),
            RadialGradientFill::make({{0, 0x80FFFFFF}, {1, 0xFF000000}}, 0.5, 0.5, std::nullopt, true))});
        EXPECT_TRUE(w.pdf.contains("/ShadingType 3")) << w.pdf.toStdString();
    }
    const Written w = writeOps({DrawPath::make(
        {}, PathData::rect(0, 0, 200, 50),
        RadialGradientFill::make({{0, 0xFFFFFFFF}, {1, 0xFF000000}}, 0.5, 0.5, std::nullopt, true))});
    EXPECT_FALSE(w.pdf.contains("/ShadingType")) << w.pdf.toStdString();
    const QByteArray& s = w.streams;
    const qsizetype outer = s.indexOf("0 0 0 rg\n");
    // Stops here if the outer colour is missing, since the positions below are compared with it.
    ASSERT_GE(outer, 0) << s.toStdString();
    EXPECT_GT(s.count(" c\n"), 4 * 50) << "many ellipses of four curves each";
    // The last ellipse is the lightest, nearly the centre's white.
    const qsizetype last = s.lastIndexOf(" rg\n");
    // Cuts out the operands between the line break before the last colour operator and the
    // operator itself; the first of them is red, which is near 1 for white.
    const QByteArray lastColour = s.mid(s.lastIndexOf('\n', last) + 1, last - s.lastIndexOf('\n', last) - 1);
    EXPECT_GT(lastColour.split(' ').value(0).toDouble(), 0.98) << lastColour.toStdString();
    EXPECT_GT(last, outer);
}

// The border of a file's ellipsoid gradient shrinks the stepped ellipses as it does
// on the screen: the outermost one starts at half the outer ellipse's half axis.
TEST(PdfGraphics, AnEllipticalGradientsBorderShrinksItsSteppedEllipses)
{
    // Reads the x of the first move after the outer colour. That is the rightmost point of the
    // outermost ellipse, so taking off the centre's 100 leaves its half axis.
    const auto firstEllipseRight = [](const std::vector<GradientStop>& stops) {
        const Written w = writeOps({DrawPath::make({}, PathData::rect(0, 0, 200, 50),
                                                   RadialGradientFill::make(stops, 0.5, 0.5, std::nullopt, true))});
        const QByteArray& s = w.streams;
        const qsizetype move = s.indexOf(" m\n", s.indexOf("0 0 0 rg\n"));
        const qsizetype line = s.lastIndexOf('\n', move) + 1;
        return s.mid(line, move - line).split(' ').value(0).toDouble();
    };
    // The outer ellipse passes through the box's corners, so its half axis is half the width times
    // the root of 2, about 141.4. With black reached at 0.5 already, the steps start at half of
    // that, about 70.7.
    EXPECT_NEAR(firstEllipseRight({{0, 0xFFFFFFFF}, {1, 0xFF000000}}), 100 + 100 * std::sqrt(2.0), 0.01);
    EXPECT_NEAR(firstEllipseRight({{0, 0xFFFFFFFF}, {0.5, 0xFF000000}, {1, 0xFF000000}}),
                100 + 50 * std::sqrt(2.0), 0.01);
}

// Whatever a fill takes (a shading, stepped ellipses, a translucency), it leaves the
// graphics state as it found it: the page's saves and restores pair up, so a shape
// after it is neither clipped to it nor drawn in its state.
TEST(PdfGraphics, EveryFillRestoresTheStateItSaved)
{
    const struct {
        const char* what;
        pellavo::model::Ref<DrawFill> fill;
    } cases[] = {
        {"solid", SolidFill::make(0xFF102030)},
        {"translucent solid", SolidFill::make(0x80102030)},
        {"linear", LinearGradientFill::make({{0, 0xFFFF0000}, {1, 0xFF0000FF}}, 90)},
        {"translucent linear", LinearGradientFill::make({{0, 0xFFFF0000}, {1, 0x800000FF}}, 90)},
        {"radial", RadialGradientFill::make({{0, 0xFFFFFFFF}, {1, 0xFF000000}}, 0.5, 0.5)},
        {"opaque elliptical", RadialGradientFill::make({{0, 0xFFFFFFFF}, {1, 0xFF000000}}, 0.5, 0.5, std::nullopt, true)},
        {"translucent elliptical",
         RadialGradientFill::make({{0, 0x80FFFFFF}, {1, 0xFF000000}}, 0.5, 0.5, std::nullopt, true)},
    };
    for (const auto& c : cases) {
        // The second shape gives the writer something to draw after the fill under test.
        const Written w = writeOps({DrawPath::make({}, PathData::rect(0, 0, 100, 50), c.fill), rect(120, 60, 40, 20)});
        const QByteArray& content = w.streams;
        int depth = 0;
        int lowest = 0;
        int saves = 0;
        // Line breaks become spaces first, so that an operator alone on its line is a token like
        // the others.
        for (const QByteArray& token : content.simplified().split(' ')) {
            saves += token == "q";
            depth += token == "q" ? 1 : token == "Q" ? -1 : 0;
            // The final depth alone would miss a restore that comes too early: "Q q" ends at 0 but
            // dips to -1.
            lowest = std::min(lowest, depth);
        }
        // Without a save the two checks below would pass on content that has nothing to pair.
        EXPECT_GT(saves, 0) << c.what << ": no save read in\n" << content.toStdString();
        EXPECT_EQ(depth, 0) << c.what << ": saves left open\n" << content.toStdString();
        EXPECT_EQ(lowest, 0) << c.what << ": a restore without its save";
    }
}

TEST(PdfGraphics, StrokesFollowAlignmentAndDashes)
{
    struct Case {
        PathData path;
        DrawStrokeAlign align;
        std::optional<std::vector<double>> dashes;
        const char* width;
        const char* clip; // none: no clip
        const char* dash; // none: solid
    };
    const PathData open = PathData::line(10, 10, 90, 10);
    const PathData closed = PathData::rect(10, 10, 50, 30);
    // An open path has no inside, so its alignment is ignored and the width stays 4. A closed one
    // is stroked at 8 and clipped, which leaves the 4 on the wanted side. A single dash length
    // gives a solid line, a negative length counts as 0, and a pattern that adds up to nothing is
    // solid too.
    const Case cases[] = {
        {open, DrawStrokeAlign::inside, std::nullopt, "4 w", nullptr, nullptr},
        {closed, DrawStrokeAlign::inside, std::nullopt, "8 w", "h\nW n\n", nullptr},
        {closed, DrawStrokeAlign::outside, std::nullopt, "8 w", "h\nW* n\n", nullptr},
        {closed, DrawStrokeAlign::center, std::vector<double>{5}, "4 w", nullptr, nullptr},
        {closed, DrawStrokeAlign::center, std::vector<double>{4, -2}, "4 w", nullptr, "[4 0] 0 d"},
        {closed, DrawStrokeAlign::center, std::vector<double>{0, -1}, "4 w", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        DrawStroke stroke{4, 0x80FF0000, c.dashes, DrawCap::round, DrawJoin::bevel, c.align};
        const Written w = writeOps({DrawPath::make({}, c.path, nullptr, stroke)});
        SCOPED_TRACE(w.streams.toStdString());
        // Width, miter limit, bevel join and round cap, in the order they are written.
        EXPECT_TRUE(w.streams.contains(QByteArray(c.width) + "\n10 M\n2 j\n1 J\n"));
        EXPECT_TRUE(w.streams.contains("1 0 0 RG\n"));
        // The stroke has its own alpha key, /CA; 0x80 is 128 / 255 = 0.502.
        EXPECT_TRUE(w.pdf.contains("/CA 0.502"));
        if (c.clip)
            EXPECT_TRUE(w.streams.contains(c.clip));
        else
            EXPECT_FALSE(w.streams.contains("h\nW n") || w.streams.contains("W* n"));
        if (c.dash)
            EXPECT_TRUE(w.streams.contains(c.dash));
        else
            EXPECT_FALSE(w.streams.contains(" d\n"));
        if (c.align == DrawStrokeAlign::outside) {
            // The rectangle is the path's box, 10 to 60 by 10 to 40, grown by 10 on every side.
            // Under the even-odd rule of W* the path cuts a hole in it, so only the outside takes
            // ink.
            EXPECT_TRUE(w.streams.contains("0 0 70 50 re\n10 10 m")) << "the ring around the path";
        }
    }
}

TEST(PdfGraphics, GrayscaleWritesLuminance)
{
    const Written colour = writeOps({rect(0, 0, 10, 10, 0xFF336699)});
    EXPECT_TRUE(colour.streams.contains("0.2 0.4 0.6 rg\n"));
    const Written grey = writeOps({rect(0, 0, 10, 10, 0xFF336699)}, {}, true);
    // 0.2126 x 0.2 + 0.7152 x 0.4 + 0.0722 x 0.6 = 0.372; a plain mean would give 0.4. The colour
    // is still written as three equal components.
    EXPECT_TRUE(grey.streams.contains("0.372 0.372 0.372 rg\n")) << grey.streams.toStdString();
}

} // namespace pdf_graphics_test
