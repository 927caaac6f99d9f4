#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/pdf/pdf_document.h"
#include "render/pdf/pdf_syntax.h"
#include "render/pdf/pdf_writer.h"
#include "render/tests/pdf_test_support.h"

#include <QBuffer>

#include <cmath>
#include <limits>

namespace pdf_writer_test {

using namespace pellavo::render;
using pellavo::model::Box;
using pellavo::model::LinkAction;
using pellavo::model::PreservedAction;
using pellavo::model::RelativeSlide;
using pellavo::model::RelativeSlideLink;
using pellavo::model::SlideLink;
using pellavo::model::UrlLink;

using namespace pdf_test_support;

namespace {

struct Spot {
    Box box;
    LinkAction action;
};

// A blue rectangle on a blue-grey page, and one linked run per spot (its box is the
// run's box; the run has no plan, so only its link shows in the file).
PdfSlide slideOf(const QString& id, const std::vector<Spot>& links = {}, Box box = Box{0, 0, 960, 540})
{
    std::vector<DrawOpRef> ops{DrawPath::make({}, pellavo::model::PathData::rect(100, 100, 200, 50),
                                              SolidFill::make(0xFF0000FF))};
    std::vector<DrawTextRun> runs;
    for (const auto& spot : links) {
        DrawTextRun run;
        run.text = QStringLiteral("ligação");
        run.x = spot.box.x;
        run.baselineY = spot.box.y + spot.box.height * 0.8;
        run.ascent = spot.box.height * 0.8;
        run.descent = spot.box.height * 0.2;
        run.width = spot.box.width;
        run.size = 12;
        run.argb = 0xFF000000;
        run.link = spot.action;
        runs.push_back(run);
    }
    if (!runs.empty())
        ops.push_back(DrawText::make(std::nullopt, runs, pellavo::model::Affine::identity));
    PdfSlide s;
    s.drawList = std::make_shared<DrawList>(box, ops, 0xFF336699, id);
    s.title = id;
    s.id = id;
    return s;
}

PdfPageSpec slidePage(int slide, std::optional<QString> outline = std::nullopt)
{
    return PdfPageSpec{960, 540, {PdfPlacedSlide{slide, Box{0, 0, 960, 540}}}, std::move(outline)};
}

} // namespace

TEST(PdfSyntax, NumbersHaveAtMostThreeDecimalsAndNoExponent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {12.0, "12"}, {0.1234, "0.123"}, {2.5, "2.5"}, {-0.0004, "0"}, {nan, "0"}, {inf, "0"}, {-inf, "0"},
        {-1.5, "-1.5"}, {100, "100"}, {0.0006, "0.001"}, {-12.34567, "-12.346"}, {1e22, "10000000000000000000000"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(pdfNumber(value), QByteArray(text)) << value;
}

TEST(PdfSyntax, NamesAndStringsAreEscaped)
{
    EXPECT_EQ(pdfName(QStringLiteral("F1")), "/F1");
    EXPECT_EQ(pdfName(QStringLiteral("A B#(x)/é")), "/A#20B#23#28x#29#2F#C3#A9");
    EXPECT_EQ(pdfTextString(QStringLiteral("a(\\)")), "<FEFF00610028005C0029>");
    EXPECT_EQ(pdfTextString(QString::fromUtf8("ç😀")), "<FEFF00E7D83DDE00>");
    EXPECT_EQ(pdfByteString(QByteArray("a(b)\\c\n\xff", 8)), "(a\\(b\\)\\\\c\\012\\377)");
}

TEST(PdfWriter, LinkTargets)
{
    const std::vector<QString> ids{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};
    using K = PdfLinkTarget::Kind;
    struct Case {
        LinkAction action;
        int slide;
        std::optional<PdfLinkTarget> target;
    };
    const Case cases[] = {
        {UrlLink{QStringLiteral("  HTTPS://EXAMPLE.COM/a?b=1  ")}, 0,
         PdfLinkTarget{K::uri, QStringLiteral("HTTPS://EXAMPLE.COM/a?b=1")}},
        {UrlLink{QStringLiteral("mailto:a@b.pt")}, 0, PdfLinkTarget{K::uri, QStringLiteral("mailto:a@b.pt")}},
        {UrlLink{QStringLiteral("ftp://example.com/")}, 0, std::nullopt},
        {UrlLink{QStringLiteral("javascript:alert(1)")}, 0, std::nullopt},
        {UrlLink{QStringLiteral("http://exa mple.com/")}, 0, std::nullopt},
        {UrlLink{QStringLiteral("no scheme")}, 0, std::nullopt},
        {SlideLink{QStringLiteral("s2")}, 0, PdfLinkTarget{K::destination, QStringLiteral("slide-s2")}},
        {SlideLink{QStringLiteral("gone")}, 0, std::nullopt},
        {RelativeSlideLink{RelativeSlide::first}, 2, PdfLinkTarget{K::destination, QStringLiteral("slide-s1")}},
        {RelativeSlideLink{RelativeSlide::last}, 0, PdfLinkTarget{K::destination, QStringLiteral("slide-s3")}},
        {RelativeSlideLink{RelativeSlide::next}, 1, PdfLinkTarget{K::destination, QStringLiteral("slide-s3")}},
        {RelativeSlideLink{RelativeSlide::next}, 2, std::nullopt},
        {RelativeSlideLink{RelativeSlide::previous}, 0, std::nullopt},
        {RelativeSlideLink{RelativeSlide::previous}, 1, PdfLinkTarget{K::destination, QStringLiteral("slide-s1")}},
        {PreservedAction{QStringLiteral("showJump")}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = pdfLinkTarget(c.action, c.slide, ids);
        EXPECT_EQ(got, c.target) << c.action.toString().toStdString() << " on slide " << c.slide;
    }
}

TEST(PdfWriter, ReportJsonKeepsItsKeyOrder)
{
    const PdfWriteReport report{3, 4, 5, 6, 7, 8};
    EXPECT_EQ(report.toJson(), "{\"pages\":3,\"textRuns\":4,\"imageRuns\":5,\"missingImages\":6,\"shadows\":7,"
                               "\"flattenedGradientAlpha\":8}");
}

TEST(PdfWriter, InformationWithoutTitleOrAuthor)
{
    PdfJob job;
    job.slides = {slideOf(QStringLiteral("a"))};
    job.pages = {slidePage(0)};
    PdfWriteReport report;
    const QByteArray pdf = writePdf(job, {}, report);
    EXPECT_FALSE(pdf.contains("/Title"));
    EXPECT_FALSE(pdf.contains("/Author"));
    EXPECT_TRUE(pdf.contains("/Creator <FEFF00500065006C006C00610076006F>"));
    EXPECT_TRUE(pdf.contains("/Producer <FEFF00500065006C006C00610076006F0020"));
    EXPECT_TRUE(pdf.contains("/CreationDate (D:"));
    EXPECT_FALSE(pdf.contains("/Outlines"));
    if (const auto problems = qpdfProblems(pdf)) {
        EXPECT_TRUE(problems->isEmpty()) << problems->toStdString();
    }
}

TEST(PdfWriter, DeckWithRepeatedSlidesOutlinesAndLinks)
{
    PdfJob job;
    // A title and author that would break a literal string or a name.
    job.title = QStringLiteral("Vendas (2026) \\ final) ção");
    job.author = QStringLiteral("Ana )(");
    job.slides = {
        slideOf(QStringLiteral("s1"),
                {{Box{100, 50, 200, 20}, UrlLink{QStringLiteral(" HTTPS://EXAMPLE.COM/x(1) ")}},
                 {Box{100, 80, 200, 20}, UrlLink{QStringLiteral("ftp://example.com")}},
                 {Box{100, 110, 200, 20}, RelativeSlideLink{RelativeSlide::next}},
                 {Box{100, 140, 200, 20}, RelativeSlideLink{RelativeSlide::previous}}}),
        slideOf(QStringLiteral("s (2)"), {{Box{0, 0, 10, 10}, SlideLink{QStringLiteral("s1")}}}),
    };
    // Page 4 is a handout page: the first slide again, framed, and rule lines.
    PdfPageSpec handout{612, 792, {}, std::nullopt};
    handout.parts.push_back(PdfPlacedSlide{0, Box{36, 36, 480, 270}, 0xFFB0B0B0});
    handout.parts.push_back(PdfPageDrawing{{DrawPath::make({}, pellavo::model::PathData::line(36, 400, 576, 400),
                                                           nullptr, DrawStroke{1, 0xFF000000})}});
    handout.parts.push_back(PdfPlacedSlide{1, Box{36, 420, 480, 270}});
    job.pages = {slidePage(0, QStringLiteral("Um (1)")), slidePage(1), slidePage(1, QStringLiteral("Dois")),
                 handout};

    std::vector<std::pair<int, int>> progress;
    PdfWriteReport report;
    const QByteArray pdf = writePdf(job, [&](int done, int total) { progress.emplace_back(done, total); }, report);

    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(report.pages, 4);
    if (const auto problems = qpdfProblems(pdf)) {
        EXPECT_TRUE(problems->isEmpty()) << problems->toStdString();
    } else {
        std::cout << "qpdf is not installed: the file was not checked\n";
    }

    const auto pages = pagesOf(pdf);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pdf.count("/Subtype /Form"), 2) << "one form per slide however often placed";
    EXPECT_TRUE(pdf.contains(pdfTextString(job.title)));
    const qsizetype author = pdf.indexOf("/Author"), creator = pdf.indexOf("/Creator"),
                    title = pdf.indexOf("/Title <", author), producer = pdf.indexOf("/Producer"),
                    date = pdf.indexOf("/CreationDate");
    EXPECT_TRUE(author < creator && creator < title && title < producer && producer < date);

    // Destinations on the first page that shows each slide, sorted by name bytes (' ' before '1').
    const QByteArray s1 = "(slide-s1) [" + QByteArray::number(pages[0]) + " 0 R /XYZ null null null]";
    const QByteArray s2 = "(slide-s \\(2\\)) [" + QByteArray::number(pages[1]) + " 0 R /XYZ null null null]";
    EXPECT_TRUE(pdf.contains("/Names [ " + s2 + ' ' + s1 + " ]")) << pdf.toStdString();

    // Outline items on pages 1 and 3, flat and in order.
    const QByteArray outline1 = "/Title " + pdfTextString(QStringLiteral("Um (1)"));
    const QByteArray outline2 = "/Title " + pdfTextString(QStringLiteral("Dois"));
    ASSERT_TRUE(pdf.contains(outline1));
    ASSERT_TRUE(pdf.contains(outline2));
    EXPECT_TRUE(pdf.contains("/Dest [" + QByteArray::number(pages[2]) + " 0 R /XYZ null null null]"));
    EXPECT_TRUE(pdf.contains("/Type /Outlines"));
    EXPECT_TRUE(pdf.contains("/Count 2"));

    // Slide 1's links on page 1 (full size) and on the handout (half size).
    const QByteArray page1 = objectBody(pdf, pages[0]);
    EXPECT_EQ(refsIn(page1.mid(page1.indexOf("/Annots"))).size(), 2u) << "the URI and next; ftp and previous dropped";
    EXPECT_TRUE(pdf.contains("/Rect [100 470 300 490] /Border [0 0 0] /F 4 /A << /S /URI /URI "
                             "(HTTPS://EXAMPLE.COM/x\\(1\\)) >>"));
    EXPECT_TRUE(pdf.contains("/Rect [100 410 300 430] /Border [0 0 0] /F 4 /A << /S /GoTo /D (slide-s \\(2\\)) >>"));
    EXPECT_TRUE(pdf.contains("/Rect [86 721 186 731]")) << "the URI link scaled into the handout box";
    EXPECT_TRUE(pdf.contains("/Rect [0 530 10 540] /Border [0 0 0] /F 4 /A << /S /GoTo /D (slide-s1) >>"));

    // The handout places both forms, frames the first and keeps its own drawing.
    const QByteArray handoutContent = contentsOf(pdf, pages[3]);
    EXPECT_TRUE(handoutContent.startsWith("1 0 0 -1 0 792 cm\n"));
    EXPECT_TRUE(handoutContent.contains("q\n0.5 0 0 -0.5 36 306 cm\n/X"));
    EXPECT_TRUE(handoutContent.contains("q\n0.69 0.69 0.69 RG\n0.5 w\n36 36 480 270 re\nS\nQ\n"));
    EXPECT_TRUE(handoutContent.contains("36 400 m\n576 400 l\nS\n"));
    EXPECT_EQ(handoutContent.count("re\nS\n"), 1) << "the second slide has no frame";
}

TEST(PdfWriter, SlideFormClipsPaintsBackgroundAndGuardsZeroWidth)
{
    PdfJob job;
    job.slides = {slideOf(QStringLiteral("z"), {}, Box{10, 20, 0, 100})};
    job.pages = {PdfPageSpec{200, 100, {PdfPlacedSlide{0, Box{0, 0, 200, 100}}}}};
    PdfWriteReport report;
    const QByteArray pdf = writePdf(job, {}, report);
    EXPECT_TRUE(pdf.contains("/BBox [0 0 0 100]"));
    // The zero width is clamped: the x scale is huge but finite.
    EXPECT_TRUE(pdf.contains("/X")) << pdf.toStdString();
    EXPECT_FALSE(pdf.contains("inf"));
    EXPECT_FALSE(pdf.contains("nan"));
    if (const auto problems = qpdfProblems(pdf)) {
        EXPECT_TRUE(problems->isEmpty()) << problems->toStdString();
    }

    PdfJob bad = job;
    bad.pages[0].parts = {PdfPlacedSlide{3, Box{}}};
    EXPECT_THROW((void)writePdf(bad, {}, report), std::out_of_range);
    bad.slides[0].drawList.reset();
    bad.pages[0].parts = {PdfPlacedSlide{0, Box{}}};
    EXPECT_THROW((void)writePdf(bad, {}, report), std::invalid_argument);
}

TEST(PdfDocument, ReservedObjectsAndStreamsPassQpdf)
{
    PdfDocument doc;
    const int unused = doc.reserve();
    const int raw = doc.addStream("/Type /Metadata /Subtype /XML", "<x/>", false);
    PdfPage& page = doc.addPage(100, 100);
    page.graphics().fillRgb(1, 0, 0);
    page.graphics().rect(10, 10, 20, 20);
    page.graphics().fill();
    EXPECT_LT(unused, raw);
    const QByteArray pdf = doc.finish();
    EXPECT_EQ(doc.finish(), pdf) << "finishing again answers the same file";
    EXPECT_TRUE(pdf.contains(QByteArray::number(unused) + " 0 obj\nnull\nendobj"));
    EXPECT_TRUE(contentsOf(pdf, page.objectNumber()).contains("1 0 0 rg\n10 10 20 20 re\nf\n"));
    if (const auto problems = qpdfProblems(pdf)) {
        EXPECT_TRUE(problems->isEmpty()) << problems->toStdString();
        // The check itself can fail: a shifted object breaks the cross-reference table.
        EXPECT_FALSE(qpdfProblems(QByteArray(pdf).insert(20, "  "))->isEmpty());
    }
}

TEST(PdfDocument, WritesPagesAndFormsToTheDeviceWhenFinished)
{
    QByteArray file;
    QBuffer device(&file);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    PdfDocument doc(&device);
    PdfPage& first = doc.addPage(100, 100);
    first.graphics().rect(1, 2, 3, 4);
    first.graphics().fill();
    doc.finishPage(first);
    // The page is in the file already, and the document holds no more of it.
    EXPECT_TRUE(contentsOf(file, first.objectNumber()).contains("1 2 3 4 re\nf\n"));
    EXPECT_TRUE(first.content().bytes().isEmpty());
    EXPECT_THROW(doc.finishPage(first), std::logic_error);
    EXPECT_THROW(doc.setObject(first.objectNumber(), "null"), std::logic_error);

    const auto form = doc.createForm(0, 0, 10, 10);
    form->graphics().rect(5, 6, 7, 8);
    doc.finishForm(*form);
    EXPECT_TRUE(objectBody(file, form->objectNumber()).contains("5 6 7 8 re"));
    EXPECT_THROW(doc.finishForm(*form), std::logic_error);

    // What was never finished is written at the end, in page order.
    PdfPage& second = doc.addPage(100, 50);
    second.addForm(*form);
    second.graphics().drawXObject(form->resourceName());
    EXPECT_TRUE(doc.finish().isEmpty()) << "the file is on the device";
    EXPECT_EQ(doc.size(), file.size());
    EXPECT_EQ(pagesOf(file), (std::vector<int>{first.objectNumber(), second.objectNumber()}));
    EXPECT_TRUE(contentsOf(file, second.objectNumber()).contains(form->resourceName() + " Do"));
    expectQpdfClean(file);
}

TEST(PdfStreamWriter, WritesEachPictureOnceAndLetsGoOfPlansAndSlides)
{
    DrawImageSpec shown;
    shown.assetId = QStringLiteral("a");
    shown.width = 50;
    shown.height = 50;
    const std::vector<DrawOpRef> ops{DrawImage::make(std::nullopt, shown)};
    const auto slide = [&](const QString& id) {
        return PdfSlide{std::make_shared<DrawList>(Box{0, 0, 100, 100}, ops, 0xFFFFFFFF, id), {}, id, id};
    };
    const auto opaque = [](int side) {
        return PdfImagePlan{QByteArray(side * side * 4, '\xFF'), side, side, PdfImageEncoding::rgba, side, side};
    };
    const auto page = [](int slideIndex) {
        return PdfPageSpec{100, 100, {PdfPlacedSlide{slideIndex, Box{0, 0, 100, 100}}}};
    };

    QByteArray file;
    QBuffer device(&file);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    PdfWriteReport report;
    PdfStreamWriter writer({}, {QStringLiteral("s0"), QStringLiteral("s1"), QStringLiteral("s2")}, report, &device);
    const PdfImagePlan first = opaque(2);
    writer.addImage(QStringLiteral("a"), first);
    const PdfSlide s0 = slide(QStringLiteral("s0"));
    writer.addSlide(0, s0);
    writer.addSlide(1, slide(QStringLiteral("s1")));
    writer.addSlide(2, slide(QStringLiteral("s2")));
    EXPECT_THROW(writer.addSlide(3, slide(QStringLiteral("s3"))), std::out_of_range);

    writer.writePage(page(0));
    EXPECT_TRUE(first.bytes.isDetached()) << "the writer let go of the pixels it wrote";
    EXPECT_EQ(s0.drawList.use_count(), 1) << "and of the slide it drew";
    EXPECT_EQ(file.count("/Subtype /Image"), 1);
    const qint64 afterFirst = file.size();
    writer.writePage(page(1));
    EXPECT_GT(file.size(), afterFirst) << "each page is written as it comes";
    EXPECT_EQ(file.count("/Subtype /Image"), 1) << "the second slide refers to the written picture";

    // A newer plan of the same picture is written anew for the pages after it.
    writer.addImage(QStringLiteral("a"), opaque(4));
    writer.writePage(page(2));
    writer.writePage(page(0));
    EXPECT_EQ(file.count("/Subtype /Image"), 2);
    EXPECT_EQ(file.count("/Width 4 "), 1);
    EXPECT_EQ(file.count("/Subtype /Form"), 3) << "a slide placed again reuses its form";

    (void)writer.finish();
    EXPECT_EQ(report.pages, 4);
    EXPECT_EQ(report.missingImages, 0);
    EXPECT_EQ(pagesOf(file).size(), 4u);
    expectQpdfClean(file);
}

} // namespace pdf_writer_test
