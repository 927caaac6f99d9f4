/*
 * Checks how export options and a deck turn into page geometry, slide ids, file names and pixel
 * sizes, without rendering a page. The layout tests give pagePlan a slide count, options and a
 * slide box, then measure the result against contentBox, so most expected positions follow from
 * the margins instead of fixed coordinates. Page plans name slides by zero-based index, while
 * selections return ids such as s1. Page lengths are in points; margins are given in millimetres
 * and convert by 72 / 25.4.
 */
#include "desktop/features/export/export_plan.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "desktop/tests/export_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace pellavo::desktop::export_plan_test {

using exporttest::deck;

const model::Box kWide{0, 0, 960, 540};

// Paper and margins stay at the defaults. A test that compares against contentBox has to pass it
// the same options as pagePlan, or the two describe different pages.
PdfExportOptions handout(int perPage)
{
    PdfExportOptions o = pdfExportDefaults();
    o.layout = ExportLayout::handout;
    o.perPage = perPage;
    return o;
}

TEST(ExportPlan, HandoutsFillPagesInOrderAndLeaveTheRestToTheLastPage)
{
    // Seven slides at six a page: indexes 0 to 5 fill the first page and index 6 opens the second,
    // in the cell that index 0 had.
    const auto pages = pagePlan(7, handout(6), kWide);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].slides.size(), 6u);
    ASSERT_EQ(pages[1].slides.size(), 1u);
    EXPECT_EQ(pages[1].slides[0].first, 6);
    EXPECT_EQ(pages[1].slides[0].second, pages[0].slides[0].second) << "the first cell";
    // Portrait A4-sized paper for the slide's own: two columns of three rows.
    EXPECT_NEAR(pages[0].width, 595.2756, 1e-9);
    EXPECT_LT(pages[0].slides[0].second.x, pages[0].slides[1].second.x);
    EXPECT_EQ(pages[0].slides[0].second.y, pages[0].slides[1].second.y);
    EXPECT_GT(pages[0].slides[2].second.y, pages[0].slides[0].second.y);
    for (const auto& page : pages) {
        EXPECT_FALSE(page.slideIndex);
        EXPECT_FALSE(page.notesBox);
        EXPECT_TRUE(page.lines.empty());
    }
}

TEST(ExportPlan, HandoutsOfThreeGiveEachSlideSevenRuleLinesOnTheRightHalf)
{
    const auto pages = pagePlan(3, handout(3), kWide);
    ASSERT_EQ(pages.size(), 1u);
    const auto& page = pages[0];
    // Lines are stored slide after slide, seven for each, so line j of slide k sits at k * 7 + j;
    // the last one is 2 * 7 + 6 = 20.
    ASSERT_EQ(page.lines.size(), 21u);
    const model::Box c = contentBox(handout(3), page.width, page.height);
    // The gap between the halves is 3% of the content width, capped at 18 once that width reaches
    // 600. Slide and lines each give up half of it.
    const double gap = std::min(0.03 * c.width, 18.0);
    for (size_t k = 0; k < 3; ++k) {
        const model::Box box = page.slides[k].second;
        EXPECT_DOUBLE_EQ(box.x, c.x) << "at the left of its cell";
        EXPECT_LE(box.width, 0.5 * c.width - gap / 2 + 1e-9);
        for (int j = 0; j < 7; ++j) {
            const auto& line = page.lines[k * 7 + size_t(j)];
            // Seven lines cut the slide's height into eight equal strips, so no line falls on its
            // top or bottom edge.
            EXPECT_NEAR(line.first.y, box.y + box.height / 8 * (j + 1), 1e-9);
            EXPECT_EQ(line.first.y, line.second.y);
            EXPECT_NEAR(line.first.x, c.x + 0.5 * c.width + gap / 2, 1e-9);
            EXPECT_NEAR(line.second.x, c.x + c.width, 1e-9);
        }
    }
}

// Whatever the count and the slide's shape, the slides of a full handout page keep
// the slide's proportions and stand centred in the content box: as much room above
// the first row as below the last and, but beside rule lines, left of the first
// column as right of the last.
TEST(ExportPlan, HandoutSlidesKeepTheirShapeAndStandCentredOnThePage)
{
    for (const model::Box& slide : {kWide, model::Box{0, 0, 540, 960}})
        for (const int n : {2, 3, 4, 6, 9}) {
            SCOPED_TRACE(testing::Message() << n << " a page of " << slide.width << " x " << slide.height);
            const auto pages = pagePlan(n, handout(n), slide);
            ASSERT_EQ(pages.size(), 1u);
            const auto& page = pages[0];
            ASSERT_EQ(page.slides.size(), size_t(n));
            const model::Box c = contentBox(handout(n), page.width, page.height);
            // Starting from the infinities lets the first slide set all four edges of the block.
            double top = HUGE_VAL, bottom = -HUGE_VAL, left = HUGE_VAL, right = -HUGE_VAL;
            for (const auto& [index, box] : page.slides) {
                EXPECT_NEAR(box.width / box.height, slide.width / slide.height, 1e-9) << "slide " << index;
                top = std::min(top, box.y);
                bottom = std::max(bottom, box.y + box.height);
                left = std::min(left, box.x);
                right = std::max(right, box.x + box.width);
            }
            EXPECT_GE(top, c.y - 1e-9);
            EXPECT_NEAR(top - c.y, c.y + c.height - bottom, 1e-6);
            // With three a page the rule lines take the right half, so the slides alone are not
            // centred across the page.
            if (n != 3) {
                EXPECT_NEAR(left - c.x, c.x + c.width - right, 1e-6);
            }
        }
}

TEST(ExportPlan, SlidePagesTakeTheSlideSizeWithoutMarginOtherPapersFitInsideTheMargins)
{
    PdfExportOptions o = pdfExportDefaults();
    o.marginMm = 40;
    // The 40 mm margin must have no effect here: a page of the slide's own size has the slide at
    // 0, 0 and full size.
    const auto own = pagePlan(2, o, kWide);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[1].width, 960);
    EXPECT_EQ(own[1].height, 540);
    EXPECT_EQ(own[1].slides[0].second, (model::Box{0, 0, 960, 540}));
    EXPECT_EQ(own[1].slideIndex, 1);

    o.pageSize = ExportPageSize::a4;
    o.marginMm = 10;
    const auto a4 = pagePlan(1, o, kWide);
    EXPECT_NEAR(a4[0].width, 841.8897637795276, 1e-9) << "a wide slide turns the page";
    const model::Box box = a4[0].slides[0].second;
    // Width is the tighter side: two 10 mm margins take 56.69 points and leave 785.20, which at
    // 16:9 needs a height of 441.67, and the turned page offers 538.58.
    EXPECT_NEAR(box.width, 841.8897637795276 - 2 * 10 * 72 / 25.4, 1e-9);
    EXPECT_NEAR(box.width / box.height, 960.0 / 540.0, 1e-9);
    EXPECT_NEAR(box.y + box.height / 2, a4[0].height / 2, 1e-9);

    o.orientation = ExportOrientation::portrait;
    // 210 mm is 595.27559 points. The handout paper's 595.2756 differs by about 0.00001, far more
    // than the tolerance, so the two widths are not interchangeable in these checks.
    EXPECT_NEAR(pagePlan(1, o, kWide)[0].width, 595.2755905511812, 1e-9);
    EXPECT_TRUE(pagePlan(0, o, kWide).empty());
}

TEST(ExportPlan, NotesPagesPutTheNotesBoxUnderTheSlide)
{
    PdfExportOptions o = pdfExportDefaults();
    o.layout = ExportLayout::notes;
    const auto pages = pagePlan(2, o, kWide);
    ASSERT_EQ(pages.size(), 2u);
    const model::Box c = contentBox(o, pages[0].width, pages[0].height);
    const model::Box slide = pages[0].slides[0].second;
    // The box is optional, so this has to stop the test before the lines below dereference it.
    ASSERT_TRUE(pages[0].notesBox);
    EXPECT_LE(slide.height, 0.46 * c.height + 1e-9);
    // The space under the slide is 4% of the content height, capped at 24 from a height of 600 on.
    // The notes then take what is left down to the bottom margin.
    EXPECT_NEAR(pages[0].notesBox->y, slide.y + slide.height + std::min(0.04 * c.height, 24.0), 1e-9);
    EXPECT_NEAR(pages[0].notesBox->y + pages[0].notesBox->height, c.y + c.height, 1e-9);
    EXPECT_EQ(pages[1].slideIndex, 1);
    EXPECT_LT(pages[0].width, pages[0].height) << "notes pages stand upright";
}

TEST(ExportPlan, ValidityOfRangesLayoutsAndMargins)
{
    struct Case {
        const char* what;
        PdfExportOptions options;
        bool valid;
    };
    // Takes a fresh copy of the defaults for each case, so a case differs from them just in what
    // its lambda sets.
    const auto with = [](auto change) {
        PdfExportOptions o = pdfExportDefaults();
        change(o);
        return o;
    };
    // The cases are judged for a deck of five slides. An interval must start on an existing slide
    // but may end past the last. On A4 the 210 mm side decides: margins of 80 leave 50 mm and
    // pass, margins of 85 leave 40 and fail. On slide paper a margin of 500 passes, but a negative
    // one is refused.
    const Case cases[] = {
        {"defaults", pdfExportDefaults(), true},
        {"3 to 2", with([](auto& o) { o.range = ExportRange::interval; o.from = 3; o.to = 2; }), false},
        {"from 0", with([](auto& o) { o.range = ExportRange::interval; o.from = 0; o.to = 2; }), false},
        {"past the end", with([](auto& o) { o.range = ExportRange::interval; o.from = 6; o.to = 7; }), false},
        {"end past the last", with([](auto& o) { o.range = ExportRange::interval; o.from = 2; o.to = 9; }), true},
        {"handout of 5", with([](auto& o) { o.layout = ExportLayout::handout; o.perPage = 5; }), false},
        {"80 mm on A4", with([](auto& o) { o.pageSize = ExportPageSize::a4; o.marginMm = 80; }), true},
        {"85 mm on A4", with([](auto& o) { o.pageSize = ExportPageSize::a4; o.marginMm = 85; }), false},
        {"big margin, slide paper", with([](auto& o) { o.marginMm = 500; }), true},
        {"negative margin", with([](auto& o) { o.marginMm = -1; }), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(optionsValid(c.options, 5), c.valid) << c.what;
}

TEST(ExportPlan, SlideSelection)
{
    // Slide s2 is hidden, which is what separates the expected lists below.
    const model::Presentation d = deck(5, {2});
    using V = std::vector<QString>;
    EXPECT_EQ(selectSlides(d, ExportRange::all, {}), (V{"s1", "s3", "s4", "s5"}));
    EXPECT_EQ(selectSlides(d, ExportRange::all, SlideChoice{{}, 1, 1, true, {}}), (V{"s1", "s2", "s3", "s4", "s5"}));
    // An interval counts hidden slides and keeps them even with the flag off: 2 to 9 begins at s2
    // and stops at the last slide.
    EXPECT_EQ(selectSlides(d, ExportRange::interval, SlideChoice{{}, 2, 9, false, {}}), (V{"s2", "s3", "s4", "s5"}));
    EXPECT_EQ(selectSlides(d, ExportRange::selected, SlideChoice{QString("s4"), 1, 1, false, {}}), (V{"s4"}));
    // A list of chosen slides wins over the single one, s4, and comes back in deck order, not in
    // the order given.
    EXPECT_EQ(selectSlides(d, ExportRange::selected, SlideChoice{QString("s4"), 1, 1, false, {"s5", "s2"}}),
              (V{"s2", "s5"}));
    EXPECT_TRUE(selectSlides(d, ExportRange::selected, {}).empty());

    ImageExportOptions image;
    // By default the single slide decides and the list is ignored; without that slide nothing is
    // exported.
    EXPECT_EQ(imageSlides(image, d, QString("s2"), {"s1"}), (V{"s2"}));
    EXPECT_TRUE(imageSlides(image, d, std::nullopt, {"s1"}).empty());
    image.scope = ImageExportScope::all;
    EXPECT_EQ(imageSlides(image, d, QString("s2"), {}).size(), 4u);
}

TEST(ExportPlan, PageScaleIsTheLargestPlacement)
{
    const auto pages = pagePlan(2, handout(2), kWide);
    const double s = pages[0].slides[0].second.width / 960;
    // Index 1 is the second slide, yet the expected scale comes from the first, so this also
    // relies on both cells being the same size.
    EXPECT_DOUBLE_EQ(pageScaleOf(pages, kWide, 1), s);
    // Slide 5 is on no page, and the scale falls back to 1.
    EXPECT_EQ(pageScaleOf(pages, kWide, 5), 1.0);
}

TEST(ImageTargets, NamesOfOneAndOfManyImages)
{
    using L = QStringList;
    // The ending of the chosen name is dropped before numbering, and numbers have at least two
    // digits; a hundred images below need three.
    EXPECT_EQ(imageTargets("/d/Talk.final", 3, SlideImageFormat::png),
              (L{"/d/Talk 01.png", "/d/Talk 02.png", "/d/Talk 03.png"}));
    EXPECT_EQ(imageTargets("/d/Talk.jpeg", 1, SlideImageFormat::png), (L{"/d/Talk.png"}));
    // An ending that already fits the format is kept as typed, whatever its case; .jpe counts as
    // JPEG in the same way.
    EXPECT_EQ(imageTargets("/d/Talk.PNG", 1, SlideImageFormat::png), (L{"/d/Talk.PNG"}));
    EXPECT_EQ(imageTargets("/d/Talk.jpe", 1, SlideImageFormat::jpeg), (L{"/d/Talk.jpe"}));
    // The backslash separates folders here, and a leading dot starts a name instead of an ending,
    // so the format's ending is added.
    EXPECT_EQ(imageTargets("C:\\d\\.hidden", 1, SlideImageFormat::png), (L{"C:\\d\\.hidden.png"}));
    const QStringList hundred = imageTargets("Talk.jpg", 100, SlideImageFormat::jpeg);
    EXPECT_EQ(hundred.front(), "Talk 001.jpg");
    EXPECT_EQ(hundred.back(), "Talk 100.jpg");
    EXPECT_EQ(imageTargets("Talk", 12, SlideImageFormat::png).back(), "Talk 12.png");
}

TEST(ImageTargets, OnlyOtherExistingTargetsConflict)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath("Talk.png");
    for (const QString& name : {QStringLiteral("Talk.png"), QStringLiteral("Talk 02.png")}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(existingTargets(chosen, 1, SlideImageFormat::png).isEmpty()) << "the save dialog asked already";
    // Three images go to Talk 01, 02 and 03, so the existing Talk.png is not a target and just the
    // second name collides.
    EXPECT_EQ(existingTargets(chosen, 3, SlideImageFormat::png), QStringList{dir.filePath("Talk 02.png")});
}

TEST(ImageTargets, PixelSizesKeepTheAspectAndTheLimit)
{
    EXPECT_EQ(pixelSize(kWide, 3840), (std::pair{3840, 2160}));
    // A width of zero still gives one pixel each way.
    EXPECT_EQ(pixelSize(kWide, 0), (std::pair{1, 1}));
    const auto [w, h] = pixelSize(model::Box{0, 0, 100, 5000}, 20000);
    // Unlimited, this would be 20000 by 1,000,000 pixels, a product that overflows 32 bits, hence
    // the wider type. At 1:50 the limit allows about 800 by 40000, where rounding a width by one
    // pixel shifts the ratio by some 0.06.
    EXPECT_LE(int64_t(w) * h, 32'000'000);
    EXPECT_NEAR(double(h) / w, 50.0, 0.1);
    ImageExportOptions o;
    o.size = ImageExportSize::custom;
    o.customWidth = 5;
    EXPECT_EQ(requestedWidth(o), 16);
}

TEST(ExportSummary, JsonHasTheTenKeysInOrder)
{
    ExportSummary s;
    s.paths = {"/a.pdf"};
    s.refusedFonts = {"B", "A"};
    s.pages = 3;
    // Comparing the whole text fixes the key order and the compact form. Zero counts are written
    // too, and the refused fonts come out sorted though given as B, A.
    EXPECT_EQ(s.toJson(), QByteArray(R"({"paths":["/a.pdf"],"bytes":0,"pages":3,"slides":0,"ms":0,"imageRuns":0,)"
                                     R"("missingImages":0,"refusedFonts":["A","B"],"clippedNotes":0,)"
                                     R"("flattenedGradients":0})"));
}

} // namespace pellavo::desktop::export_plan_test
