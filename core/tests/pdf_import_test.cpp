/*
 * Tests turning a PDF into a presentation with one picture slide per page. Most tests pass a fake
 * page source through the opener, so they decide how each drawing ends and can then inspect what
 * was asked for and whether the source was closed. Others write a real PDF with the program's own
 * exporter and read it back through the PDF engine. The remaining ones cover the size arithmetic,
 * the licence entry and the JSON form of an outcome.
 */
#include "core/tests/session_support.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/pdf_import/pdf_import.h"
#include "core/pdf_import/pdfium_license.h"
#include "core/themes/app_themes.h"
#include "l10n/locale.h"
#include "model/document/document_root.h"
#include "model/tests/real_deck.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "ox_kit/base/licence_registry.h"
#include "model/objects/image_object.h"
#include "render/pdf/pdf_exporter.h"
#include "render/drawlist/draw_path.h"
#include "render/fonts/font_registry.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>

#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <limits>

namespace pdf_import_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

// The picture is 4 by 4 whatever size was asked for, which lets a test tell the requested size
// from the decoded one.
QByteArray tinyPng()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A page source whose drawings the test answers.
class FakePages final : public PdfPagesDocument {
public:
    explicit FakePages(std::vector<PdfPageSize> sizes) : m_pages(std::move(sizes)) {}
    const std::vector<PdfPageSize>& pages() const override { return m_pages; }
    model::Future<std::optional<QByteArray>> renderPage(int index, int width, int height) override
    {
        EXPECT_FALSE(m_closed) << "drawn after closing";
        // Recorded before the answer is chosen, so pages whose drawing fails or gives nothing are
        // listed too.
        drawn.push_back({index, width, height});
        if (draw)
            return draw(index);
        return model::Future<std::optional<QByteArray>>::ready(tinyPng());
    }
    void close() override { m_closed = true; }
    bool closed() const override { return m_closed; }

    // Left empty, every page gets the tiny picture at once.
    std::function<model::Future<std::optional<QByteArray>>(int)> draw;
    // One entry per request, in order: page index from 0, then width and height in pixels.
    std::vector<std::array<int, 3>> drawn;

private:
    std::vector<PdfPageSize> m_pages;
    bool m_closed = false;
};

// Hands out the very object the test holds and ignores the bytes, so the test can look at its
// closed state and its drawn list after the import.
PdfImport::Opener openerOf(std::shared_ptr<FakePages> pages)
{
    return [pages](const QByteArray&) { return pages; };
}

// Enough to pass the header check; the fake opener does not look at the rest.
const QByteArray kPdfBytes = "%PDF-1.7\n%fake\n";

PdfImportTexts englishTexts()
{
    return PdfImportTexts::fromMessages(lookupPellavoCoreLocalizations(l10n::Locale{QStringLiteral("en"), {}, {}}));
}

// The themes are built once and shared by all the tests that use them.
PdfImport::NewPresentation themed()
{
    static const auto themes = AppThemes::create();
    return [](const model::SlideSize& size) { return themes->newPresentation(QStringLiteral("en_US"), size); };
}

// Runs a whole import and waits for its result. The context object is destroyed on return, so a
// drawing still pending at that point ends after its context is gone.
PdfImportResult importWith(std::shared_ptr<FakePages> pages, std::function<bool()> cancelled = {},
                           PdfImportTiming timing = {}, std::vector<std::pair<int, int>>* progress = nullptr,
                           PdfImport::NewPresentation made = themed())
{
    QObject context;
    return await(PdfImport::toPresentation(
        &context, std::move(made), kPdfBytes, std::move(cancelled), QStringLiteral("relatório.pdf"),
        [progress](int done, int total) {
            if (progress)
                progress->emplace_back(done, total);
        },
        englishTexts(), openerOf(pages), timing));
}

TEST(PdfImport, HeaderAndSizeChecks)
{
    // Puts the header after the given number of spaces. It may start as late as offset 1024, and
    // one byte further is refused.
    const auto at = [](qsizetype offset) { return QByteArray(offset, ' ') + "%PDF-1.4"; };
    EXPECT_EQ(PdfImport::checkBytes(at(0)), std::nullopt);
    EXPECT_EQ(PdfImport::checkBytes(at(1024)), std::nullopt);
    EXPECT_EQ(PdfImport::checkBytes(at(1025)), PdfImportProblem::notPdf);
    // The dash belongs to the header: four matching characters are not enough, five are.
    EXPECT_EQ(PdfImport::checkBytes("%PDF"), PdfImportProblem::notPdf);
    EXPECT_EQ(PdfImport::checkBytes("%PDF-"), std::nullopt);

    // 1 GiB passes and a byte more does not: a sparse file mapped, nothing allocated.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("huge.pdf")));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kPdfImportMaxBytes + 1), 0);
    // A valid header at the front leaves the size as the sole reason to refuse the file.
    ASSERT_EQ(::pwrite(fd, "%PDF-", 5, 0), 5);
    // The mapping outlives the descriptor, which is why the file can be closed straight away.
    void* mapped = ::mmap(nullptr, size_t(kPdfImportMaxBytes + 1), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    const auto* data = static_cast<const char*>(mapped);
    // fromRawData does not copy, so the array must be gone before the munmap below; as a temporary
    // it ends with this statement.
    EXPECT_EQ(PdfImport::checkBytes(QByteArray::fromRawData(data, qsizetype(kPdfImportMaxBytes))), std::nullopt);
    EXPECT_EQ(PdfImport::checkBytes(QByteArray::fromRawData(data, qsizetype(kPdfImportMaxBytes + 1))),
              PdfImportProblem::tooLarge);
    ::munmap(mapped, size_t(kPdfImportMaxBytes + 1));
}

TEST(PdfImport, SlideAndPictureSizes)
{
    // A point is 12700 EMU: 612 * 12700 = 7772400 and 792 * 12700 = 10058400.
    EXPECT_EQ(PdfImport::slideSizeFor(PdfPageSize{612, 792}), (model::SlideSize{7772400, 10058400}));
    // Too tall, so both sides shrink together: 20000 points are 254000000 EMU, and fitting them
    // into 51206400 is a factor of 0.2016. The width of 1270000 would become 256032 and is raised
    // to the minimum of 914400, so the proportions are not kept here.
    EXPECT_EQ(PdfImport::slideSizeFor(PdfPageSize{100, 20000}), (model::SlideSize{914400, 51206400}));
    EXPECT_EQ(PdfImport::slideSizeFor(std::nullopt), (model::SlideSize{12192000, 6858000}));
    // The longer side gets 1920 pixels and the other follows: 1920 * 612 / 792 = 1483.6, rounded
    // to 1484.
    EXPECT_EQ(PdfImport::pixelSizeFor(PdfPageSize{612, 792}), (std::pair{1484, 1920}));
    EXPECT_EQ(PdfImport::pixelSizeFor(PdfPageSize{792, 612}), (std::pair{1920, 1484}));
    EXPECT_EQ(PdfImport::pixelSizeFor(PdfPageSize{300, 300}), (std::pair{1920, 1920}));
    // The short side would round to 0 (1920 / 100000 = 0.02) and is held at 1 pixel.
    EXPECT_EQ(PdfImport::pixelSizeFor(PdfPageSize{1, 100000}), (std::pair{1, 1920}));
}

TEST(PdfImport, OpeningRefusesWhatItCannotImport)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 500 pages is the limit. A refused document must also be closed by openPages, since the
    // caller gets no document to close.
    auto many = std::make_shared<FakePages>(std::vector<PdfPageSize>(501, {612, 792}));
    EXPECT_EQ(PdfImport::openPages(kPdfBytes, openerOf(many)).second, PdfImportProblem::tooManyPages);
    EXPECT_TRUE(many->closed());
    auto most = std::make_shared<FakePages>(std::vector<PdfPageSize>(500, {612, 792}));
    EXPECT_EQ(PdfImport::openPages(kPdfBytes, openerOf(most)).first, most);
    // With no page of usable size the document is refused, whereas a single bad page among good
    // ones just becomes a blank slide, as the next test shows.
    auto broken = std::make_shared<FakePages>(std::vector<PdfPageSize>{{0, 792}, {nan, 10}, {inf, 10}, {-5, 10}});
    EXPECT_EQ(PdfImport::openPages(kPdfBytes, openerOf(broken)).second, PdfImportProblem::noPages);
    EXPECT_TRUE(broken->closed());
    const auto throwing = [](auto failure) {
        // The return type has to be spelled out: a body that just throws would be deduced as void
        // and would not fit the opener.
        return [failure](const QByteArray&) -> std::shared_ptr<PdfPagesDocument> { throw failure; };
    };
    EXPECT_EQ(PdfImport::openPages(kPdfBytes, throwing(PdfPagesException(PdfImportProblem::password))).second,
              PdfImportProblem::password);
    // A PdfPagesException keeps its own problem; a different exception from the opener is reported
    // as unreadable.
    EXPECT_EQ(PdfImport::openPages(kPdfBytes, throwing(std::runtime_error("engine"))).second,
              PdfImportProblem::unreadable);
    // The opener would deliver good pages here, so the refusal comes from the check of the bytes.
    EXPECT_EQ(PdfImport::openPages("GIF89a", openerOf(most)).second, PdfImportProblem::notPdf);
}

TEST(PdfImport, EachPageBecomesASlideWithItsPicture)
{
    // Page 2 has no usable size and page 4 is asked for but yields no picture: two different ways
    // to end up blank.
    auto pages = std::make_shared<FakePages>(std::vector<PdfPageSize>{{612, 792}, {0, 0}, {792, 612}, {612, 792}});
    pages->draw = [](int index) {
        return model::Future<std::optional<QByteArray>>::ready(index == 3 ? std::nullopt
                                                                          : std::optional<QByteArray>(tinyPng()));
    };
    std::vector<std::pair<int, int>> progress;
    const PdfImportResult result = importWith(pages, {}, {}, &progress);
    EXPECT_TRUE(pages->closed());
    ASSERT_TRUE(result.presentation);
    EXPECT_FALSE(result.problem);
    EXPECT_FALSE(result.cancelled);
    // Blank pages are numbered from 1, unlike the indexes passed to renderPage.
    EXPECT_EQ(result.blankPages, (std::vector<int>{2, 4}));
    // Blank pages count as progress too, so the count still reaches the total.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    // Index 1 is missing because a page without a size is not drawn at all.
    EXPECT_EQ(pages->drawn, (std::vector<std::array<int, 3>>{{0, 1484, 1920}, {2, 1920, 1484}, {3, 1484, 1920}}));

    const model::Presentation& p = *result.presentation;
    const auto root = p.require<model::DocumentRoot>(model::Presentation::rootId());
    // The first page sets the slide size for the whole presentation.
    EXPECT_EQ(root->slideSize(), (model::SlideSize{7772400, 10058400}));
    const auto slides = p.slides();
    ASSERT_EQ(slides.size(), 4u); // the starter slide is gone
    ASSERT_EQ(result.media.size(), 2u);
    for (const int index : {0, 2}) {
        const auto objects = p.objectsOf(*slides[size_t(index)]);
        ASSERT_FALSE(objects.empty());
        // The picture is the last object on its slide, whatever else the layout put there before
        // it.
        const auto picture = std::dynamic_pointer_cast<const model::ImageObject>(objects.back());
        ASSERT_TRUE(picture);
        // The media list skips blank pages, so slide index 2 goes with entry 1.
        const auto& [mediaId, bytes] = result.media[index == 0 ? 0 : 1];
        EXPECT_EQ(picture->mediaId(), mediaId);
        const auto item = p.mediaItem(mediaId);
        EXPECT_EQ(item->mimeType(), QStringLiteral("image/png"));
        EXPECT_EQ(item->source().path, QStringLiteral("pdf:") + item->digest());
        EXPECT_EQ(item->byteSize(), bytes.size());
        EXPECT_EQ(picture->base().name, QStringLiteral("Page %1").arg(index + 1));
        EXPECT_TRUE(picture->base().altText.contains(QStringLiteral("relatório.pdf")));
        const model::EmuFrame frame = *picture->base().frame;
        if (index == 0) {
            // This is the size requested from the page source, not the 4 pixels the PNG really
            // has.
            EXPECT_EQ(item->pixelWidth(), 1484);
            EXPECT_EQ(frame.width(), 7772400);
        } else {
            // A landscape page on the portrait slide: full width, centred.
            EXPECT_EQ(frame.width(), 7772400);
            // The proportions come from the rounded pixel size, not from the page's points:
            // 7772400 * 1484 / 1920 = 6007417.5, rounded to 6007418. Using 612 / 792 instead would
            // give about 6005945 and fail.
            EXPECT_EQ(frame.height(), std::llround(7772400 * 1484.0 / 1920.0));
            // Centring starts from the unrounded height: (10058400 - 6007417.5) / 2 = 2025491.25,
            // so 2025491.
            EXPECT_EQ(frame.y(), std::llround((10058400 - 7772400 * 1484.0 / 1920.0) / 2));
        }
    }
    EXPECT_TRUE(p.objectsOf(*slides[1]).empty() || std::none_of(p.objectsOf(*slides[1]).begin(),
                                                                 p.objectsOf(*slides[1]).end(), [](const auto& o) {
                                                                     return o->kind() == model::EntityKind::imageObject;
                                                                 }));

    // Every page failing: one empty slide each, all listed.
    auto failing = std::make_shared<FakePages>(std::vector<PdfPageSize>(3, {612, 792}));
    // A drawing that fails is treated like one that yields nothing: the page turns blank and the
    // import carries on.
    failing->draw = [](int) {
        return model::Future<std::optional<QByteArray>>::failed(std::make_exception_ptr(std::runtime_error("x")));
    };
    const PdfImportResult blank = importWith(failing);
    ASSERT_TRUE(blank.presentation);
    EXPECT_EQ(blank.presentation->slides().size(), 3u);
    EXPECT_EQ(blank.blankPages, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(blank.media.empty());
}

// A new presentation whose master has no blank layout (a template of the
// person's own): the pages go on its layout with the fewest placeholders, the
// earlier of two that tie.
TEST(PdfImport, WithoutABlankLayoutThePagesTakeTheLayoutWithTheFewestPlaceholders)
{
    namespace real = model::testing::real;
    const auto layout = [](const char* id, model::LayoutRole role, const QStringList& children) {
        return model::makeRef<model::Layout>(QString::fromLatin1(id), QStringLiteral("m1"), QString::fromLatin1(id),
                                             role, nullptr, std::nullopt, true, children);
    };
    const auto placeholder = [](const char* id, const char* layoutId, model::PlaceholderRole role) {
        model::ObjectBase base = real::baseIn(QString::fromLatin1(layoutId));
        base.placeholder = model::PlaceholderLink{role, 0};
        return real::shapeWith(QString::fromLatin1(id), base);
    };
    // lTitle holds two placeholders, lHeading and lSection one each, so the order in the master
    // breaks the tie. The starter slide uses lTitle, so a result of lHeading cannot simply come
    // from copying that slide's layout.
    const PdfImport::NewPresentation ownTemplate = [&](const model::SlideSize&) {
        return model::Presentation::fromEntities(
            {real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}), real::theme(QStringLiteral("t1")),
             real::master(QStringLiteral("m1"), QStringLiteral("t1"),
                          {QStringLiteral("lTitle"), QStringLiteral("lHeading"), QStringLiteral("lSection")}),
             layout("lTitle", model::LayoutRole::title, {QStringLiteral("p1"), QStringLiteral("p2")}),
             placeholder("p1", "lTitle", model::PlaceholderRole::centeredTitle),
             placeholder("p2", "lTitle", model::PlaceholderRole::subtitle),
             layout("lHeading", model::LayoutRole::titleOnly, {QStringLiteral("p3")}),
             placeholder("p3", "lHeading", model::PlaceholderRole::title),
             layout("lSection", model::LayoutRole::section, {QStringLiteral("p4")}),
             placeholder("p4", "lSection", model::PlaceholderRole::title),
             real::slide(QStringLiteral("s1"), QStringLiteral("lTitle"))});
    };
    auto pages = std::make_shared<FakePages>(std::vector<PdfPageSize>{{612, 792}, {612, 792}});
    pages->draw = [](int) { return model::Future<std::optional<QByteArray>>::ready(tinyPng()); };
    const PdfImportResult result = importWith(pages, {}, {}, nullptr, ownTemplate);
    ASSERT_TRUE(result.presentation);
    EXPECT_FALSE(result.problem);
    const auto slides = result.presentation->slides();
    ASSERT_EQ(slides.size(), 2u);
    for (const auto& slide : slides)
        EXPECT_EQ(slide->layoutId(), QStringLiteral("lHeading"));
}

TEST(PdfImport, AGivenUpPageKeepsTheDocumentOpenUntilItEnds)
{
    // A cancel while page 3 draws.
    auto pages = std::make_shared<FakePages>(std::vector<PdfPageSize>(5, {612, 792}));
    // Held by the test, so the third drawing stays pending until the test completes it.
    model::Promise<std::optional<QByteArray>> third;
    bool cancel = false;
    pages->draw = [&](int index) {
        if (index != 2)
            return model::Future<std::optional<QByteArray>>::ready(tinyPng());
        // The cancel is raised from inside the drawing request, so it takes effect when pages 1
        // and 2 are done and page 3 is already under way.
        cancel = true;
        return third.future();
    };
    const PdfImportResult cancelled = importWith(pages, [&] { return cancel; }, {10, 60000});
    // The import returns without waiting for page 3 and gives back nothing of the two finished
    // pages.
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.presentation);
    EXPECT_TRUE(cancelled.media.empty());
    EXPECT_TRUE(cancelled.blankPages.empty());
    // Closing now would pull the document away from a drawing still in progress, so the close
    // waits for that drawing to end.
    EXPECT_FALSE(pages->closed());
    third.complete(tinyPng());
    waitFor(third.future());
    // Lets callbacks still queued in the event loop run before the closed state is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pages->closed());

    // A page over the time limit.
    auto slow = std::make_shared<FakePages>(std::vector<PdfPageSize>(2, {612, 792}));
    model::Promise<std::optional<QByteArray>> never;
    // The drawing does not end by itself, so the import can return only through its time limit.
    slow->draw = [&](int) { return never.future(); };
    const PdfImportResult late = importWith(slow, {}, {10, 100});
    // Unlike a failed drawing, a page that takes too long ends the whole import instead of leaving
    // a blank slide.
    EXPECT_EQ(late.problem, PdfImportProblem::pageTooSlow);
    EXPECT_FALSE(late.presentation);
    EXPECT_FALSE(slow->closed());
    // An empty answer releases the document just as a picture does.
    never.complete(std::nullopt);
    waitFor(never.future());
    QCoreApplication::processEvents();
    EXPECT_TRUE(slow->closed());
}

// A PDF of `count` pages of w x h points, written by the program's own writer.
QByteArray pdfOf(int count, double w, double h)
{
    using namespace pellavo::render;
    // The slide holds no images, so the image lookup can answer with nothing.
    PdfPrepass prepass(false, [](const QString&) { return std::optional<QByteArray>(); }, render::PdfImageQuality::screen,
                       FontRegistry::shared());
    std::vector<PdfExportSlide> slides;
    std::vector<PdfExportPage> pages;
    // The rectangle covers the middle half of the page in each direction: for 612 by 792 points, x
    // from 153 to 459 and y from 198 to 594.
    const std::vector<DrawOpRef> ops{
        DrawPath::make({}, model::PathData::rect(w / 4, h / 4, w / 2, h / 2), SolidFill::make(0xFF2040C0))};
    slides.push_back(PdfExportSlide{std::make_shared<DrawList>(model::Box{0, 0, w, h}, ops, 0xFFFFFFFF, "s"), "s", "s"});
    // Every page places the same slide, index 0, so even a document of 501 pages needs a single
    // draw list.
    for (int i = 0; i < count; ++i)
        pages.push_back(PdfExportPage{w, h, {PdfPlacedSlide{0, model::Box{0, 0, w, h}}}});
    PdfWriteReport report;
    return streamPdfExport(prepass, slides, pages, {}, report);
}

TEST(PdfiumPages, ReadsAndDrawsRealDocuments)
{
    ensureApp();
    const QByteArray pdf = pdfOf(2, 612, 792);
    const auto document = PdfiumPages::open(pdf);
    ASSERT_EQ(document->pages().size(), 2u);
    EXPECT_EQ(document->pages()[0], (PdfPageSize{612, 792}));
    // The same pixel size pixelSizeFor gives for a page of 612 by 792 points.
    const std::optional<QByteArray> png = await(document->renderPage(0, 1484, 1920));
    ASSERT_TRUE(png);
    const QImage image = QImage::fromData(*png, "PNG");
    EXPECT_EQ(image.size(), QSize(1484, 1920));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255)); // opaque white around the drawing
    // In pixels the rectangle runs from 371 to 1113 across and from 480 to 1440 down, so this
    // point is its centre. 0xC0 is the blue byte of the fill 0xFF2040C0.
    EXPECT_EQ(QColor(image.pixel(742, 960)).blue(), 0xC0);
    document->close();

    // No opener is passed from here on, so openPages uses the real engine.
    EXPECT_EQ(PdfImport::openPages(pdfOf(501, 100, 100)).second, PdfImportProblem::tooManyPages);
    // The header check passes, and it is the engine that fails on the contents.
    EXPECT_EQ(PdfImport::openPages("%PDF-1.4\nnothing else").second, PdfImportProblem::unreadable);

    // An encrypted copy asks for a password the import never gives.
    QTemporaryDir dir;
    // Without qpdf on the machine this part is skipped and the test still passes.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/qpdf"))) {
        writeFile(dir.filePath(QStringLiteral("plain.pdf")), pdf);
        const int rc = QProcess::execute(QStringLiteral("/usr/bin/qpdf"),
                                         {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
                                          QStringLiteral("256"), QStringLiteral("--"), dir.filePath(QStringLiteral("plain.pdf")),
                                          dir.filePath(QStringLiteral("locked.pdf"))});
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(PdfImport::openPages(fileBytes(dir.filePath(QStringLiteral("locked.pdf")))).second,
                  PdfImportProblem::password);
    }
}

// The licences page lists the PDF library the import links with the whole
// copyright file its package installs.
TEST(PdfImport, TheLicencesListThePdfLibraryWithItsWholeCopyrightFile)
{
    // A registry of its own, so the count below covers just what the import registers.
    pellavo::ox::LicenceRegistry registry;
    PdfiumLicense::registerInto(registry);
    const auto report = registry.collect();
    EXPECT_TRUE(report.failures.isEmpty()) << report.failures.join(u'\n').toStdString();
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_EQ(report.entries[0].packages, QStringList{QStringLiteral("QtPdf")});
    QFile installed(QStringLiteral("/usr/share/doc/libqt6pdf6/copyright"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << "the build needs this file: it cannot be missing here";
    const QString whole = QString::fromUtf8(installed.readAll());
    // Guards the comparison below, since an empty file would match an entry without text.
    ASSERT_FALSE(whole.isEmpty());
    // Joining the paragraphs with line breaks must restore the file exactly, so registering it may
    // not trim or drop blank lines.
    EXPECT_EQ(report.entries[0].paragraphs.join(u'\n'), whole) << "the licence shown is not the copyright file whole";
}

TEST(PdfImportOutcome, JsonForm)
{
    // The duration 12999 is divided by 1000 and cut, not rounded, giving 12. The problem is
    // written by its name, and the absent last value becomes null instead of being left out.
    PdfImportOutcome outcome{3, {2}, PdfImportProblem::pageTooSlow, false, 12999, std::nullopt};
    EXPECT_EQ(outcome.toJson(),
              R"({"slides": 3, "emBranco": [2], "motivo": "pageTooSlow", "cancelado": false, "ms": 12, "objeto": null})");
    EXPECT_EQ(PdfPagesException(PdfImportProblem::password).toString(), QStringLiteral("PdfPagesException(password)"));
}

} // namespace pdf_import_test
