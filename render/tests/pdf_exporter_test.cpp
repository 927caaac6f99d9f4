#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_path.h"
#include "render/fonts/font_registry.h"
#include "render/pdf/pdf_exporter.h"
#include "render/pdf/pdf_syntax.h"
#include "render/tests/gui_app.h"
#include "render/tests/pdf_test_support.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QThread>

#include <future>

namespace pdf_exporter_test {

using namespace pellavo::render;
using namespace pdf_test_support;
using pellavo::model::Affine;
using pellavo::model::Box;
using pellavo::model::PathData;

namespace {

QByteArray pngOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "png").write(image));
    return bytes;
}

PdfExportSlide slideWithPicture(const QString& id)
{
    DrawImageSpec spec;
    spec.assetId = QStringLiteral("pic");
    spec.width = 72;
    spec.height = 36;
    const std::vector<DrawOpRef> ops{DrawImage::make(std::nullopt, spec),
                                     DrawPath::make({}, PathData::rect(100, 10, 50, 50), SolidFill::make(0xFF00AA00))};
    return PdfExportSlide{std::make_shared<DrawList>(Box{0, 0, 200, 100}, ops, 0xFFFFFFFF, id), id + "!", id};
}

// Collects the worker's replies until done or failed.
struct Replies {
    std::mutex mutex;
    std::vector<PdfExportReply> got;
    std::promise<void> finished;

    std::function<void(const PdfExportReply&)> sink()
    {
        return [this](const PdfExportReply& reply) {
            const std::lock_guard lock(mutex);
            got.push_back(reply);
            if (!std::holds_alternative<PdfExportProgress>(reply))
                finished.set_value();
        };
    }
};

} // namespace

TEST(PdfExport, StagingPlansSlidesAtTheirLargestPlacement)
{
    gui_app::ensureGuiApp();
    PdfPrepass prepass(false, [](const QString&) { return std::optional<QByteArray>(pngOf(1000, 500)); },
                       PdfImageQuality::dpi150, FontRegistry::shared());
    const std::vector<PdfExportSlide> slides{slideWithPicture(QStringLiteral("a")), slideWithPicture(QStringLiteral("b"))};
    PdfExportPage handout{612, 792, {}, QStringLiteral("Folheto")};
    handout.parts.emplace_back(PdfPlacedSlide{0, Box{0, 0, 400, 200}, 0xFFB0B0B0});
    handout.parts.emplace_back(PdfPlacedSlide{1, Box{0, 300, 100, 50}});
    handout.parts.emplace_back(std::vector<DrawOpRef>{
        DrawPath::make({}, PathData::line(0, 400, 600, 400), nullptr, DrawStroke{1, 0xFF000000})});
    const PdfJob job = stagePdfJob(prepass, slides, {handout}, QStringLiteral("T"), QStringLiteral("A"), true, 500);

    ASSERT_EQ(job.slides.size(), 2u);
    EXPECT_EQ(job.slides[1].id, QStringLiteral("b"));
    EXPECT_EQ(job.slides[1].title, QStringLiteral("b!"));
    ASSERT_EQ(job.pages.size(), 1u);
    ASSERT_EQ(job.pages[0].parts.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<PdfPageDrawing>(job.pages[0].parts[2]));
    EXPECT_EQ(job.pages[0].outlineTitle, std::optional<QString>(QStringLiteral("Folheto")));
    EXPECT_TRUE(job.grayscale);
    EXPECT_EQ(job.jpegQuality, 100);
    // The picture is shown 72 points wide on a slide placed at twice its size.
    ASSERT_EQ(job.images.count(QStringLiteral("pic")), 1u);
    EXPECT_EQ(job.images.at(QStringLiteral("pic")).pixelWidth, 300) << "ceil(72 × 2 × 150 / 72)";

    PdfExportPage bad{10, 10, {PdfPlacedSlide{7, Box{}}}};
    EXPECT_THROW((void)stagePdfJob(prepass, slides, {bad}, {}, {}, false), std::out_of_range);
}

TEST(PdfExport, StreamingWritesEachPageAsSoonAsItIsPrepared)
{
    gui_app::ensureGuiApp();
    int reads = 0;
    PdfPrepass prepass(
        false,
        [&reads](const QString&) {
            ++reads;
            return std::optional<QByteArray>(pngOf(1000, 500));
        },
        PdfImageQuality::dpi150, FontRegistry::shared());
    const std::vector<PdfExportSlide> slides{slideWithPicture(QStringLiteral("a")), slideWithPicture(QStringLiteral("b")),
                                             slideWithPicture(QStringLiteral("c"))};
    // Both slides show the one picture: b at twice the size, so it needs more pixels
    // than a had; c (never placed) is never prepared.
    const std::vector<PdfExportPage> pages{
        PdfExportPage{200, 100, {PdfPlacedSlide{0, Box{0, 0, 200, 100}}}, QStringLiteral("um")},
        PdfExportPage{400, 200, {PdfPlacedSlide{1, Box{0, 0, 400, 200}}}, QStringLiteral("dois")},
        PdfExportPage{200, 100, {PdfPlacedSlide{0, Box{0, 0, 200, 100}}}, QStringLiteral("três")},
    };

    QByteArray file;
    QBuffer device(&file);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    std::vector<qint64> sizes;
    PdfWriteReport report;
    const QByteArray answered = streamPdfExport(
        prepass, slides, pages, PdfWriteSettings{QStringLiteral("Fluxo"), {}, false, 88}, report, &device,
        [&](int done, int total) {
            EXPECT_EQ(total, 3);
            EXPECT_EQ(done, int(sizes.size()) + 1);
            sizes.push_back(file.size());
        });
    EXPECT_TRUE(answered.isEmpty());
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_LT(sizes[0], sizes[1]);
    EXPECT_LT(sizes[1], sizes[2]);
    EXPECT_EQ(report.pages, 3);
    EXPECT_EQ(report.missingImages, 0);
    EXPECT_EQ(pagesOf(file).size(), 3u);
    // The picture at 150 pixels for a, again at 300 for b; the third page reuses a's form.
    EXPECT_EQ(file.count("/Subtype /Image"), 2);
    EXPECT_EQ(file.count("/Width 150 "), 1);
    EXPECT_EQ(file.count("/Width 300 "), 1);
    EXPECT_EQ(reads, 2);
    // The prepass keeps the plan's size only.
    const PdfImagePlan& kept = prepass.imagePlans().at(QStringLiteral("pic"));
    EXPECT_EQ(kept.pixelWidth, 300);
    EXPECT_TRUE(kept.bytes.isEmpty());
    EXPECT_TRUE(file.contains("/Title " + pdfTextString(QStringLiteral("Fluxo"))));
    expectQpdfClean(file);

    // In memory, the same export answers the file; a bad placement fails before writing.
    PdfPrepass again(false, [](const QString&) { return std::optional<QByteArray>(pngOf(1000, 500)); },
                     PdfImageQuality::dpi150, FontRegistry::shared());
    PdfWriteReport second;
    const QByteArray inMemory = streamPdfExport(again, slides, pages, {}, second);
    EXPECT_EQ(pagesOf(inMemory).size(), 3u);
    expectQpdfClean(inMemory);
    QByteArray untouched;
    QBuffer unused(&untouched);
    ASSERT_TRUE(unused.open(QIODevice::WriteOnly));
    const PdfExportPage bad{10, 10, {PdfPlacedSlide{7, Box{}}}};
    EXPECT_THROW((void)streamPdfExport(again, slides, {bad}, {}, second, &unused), std::out_of_range);
    EXPECT_TRUE(untouched.isEmpty());
}

TEST(PdfExport, WorkerWritesTheJobWithProgress)
{
    gui_app::ensureGuiApp();
    PdfPrepass prepass(false, [](const QString&) { return std::optional<QByteArray>(pngOf(40, 20)); },
                       PdfImageQuality::screen, FontRegistry::shared());
    const std::vector<PdfExportSlide> slides{slideWithPicture(QStringLiteral("a")), slideWithPicture(QStringLiteral("b"))};
    std::vector<PdfExportPage> pages;
    for (int i = 0; i < 3; ++i)
        pages.push_back(PdfExportPage{200, 100, {PdfPlacedSlide{i % 2, Box{0, 0, 200, 100}}}, QString::number(i)});
    const PdfJob job = stagePdfJob(prepass, slides, pages, QStringLiteral("Relatório (final)"), {}, false);

    Replies replies;
    auto finished = replies.finished.get_future();
    {
        PdfExporter exporter(replies.sink());
        for (auto& message : pdfJobMessages(job))
            exporter.send(std::move(message));
        ASSERT_EQ(finished.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }
    ASSERT_EQ(replies.got.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const auto* progress = std::get_if<PdfExportProgress>(&replies.got[size_t(i)]);
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->done, i + 1);
        EXPECT_EQ(progress->total, 3);
    }
    const auto* done = std::get_if<PdfExportDone>(&replies.got[3]);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->report.pages, 3);
    EXPECT_EQ(done->report.missingImages, 0);
    EXPECT_EQ(pagesOf(done->pdf).size(), 3u);
    EXPECT_EQ(done->pdf.count("/Subtype /Image"), 1);
    expectQpdfClean(done->pdf);
}

TEST(PdfExport, WorkerAnswersFailuresByTypeAndRepliesOnTheContextThread)
{
    gui_app::ensureGuiApp();
    PdfJob job;
    job.pages = {PdfPageSpec{10, 10, {PdfPlacedSlide{3, Box{}}}}};
    QObject context;
    std::vector<PdfExportReply> got;
    bool onMainThread = true;
    {
        PdfExporter exporter(
            [&](const PdfExportReply& reply) {
                onMainThread = onMainThread && QThread::currentThread() == context.thread();
                got.push_back(reply);
            },
            &context);
        for (auto& message : pdfJobMessages(job))
            exporter.send(std::move(message));
        QElapsedTimer timer;
        timer.start();
        while (got.empty() && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(got.size(), 1u);
    const auto* failed = std::get_if<PdfExportFailed>(&got[0]);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->error, QStringLiteral("std::out_of_range"));
    EXPECT_TRUE(onMainThread);

    // A worker that never gets its go message ends quietly when dropped.
    Replies none;
    {
        PdfExporter idle(none.sink());
        idle.send(PdfPageMessage{PdfPageSpec{10, 10, {}}});
    }
    EXPECT_TRUE(none.got.empty());
}

} // namespace pdf_exporter_test
