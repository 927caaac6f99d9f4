/*
 * Exercises PDF export from the planning of pictures up to whole runs that answer through a
 * future. A prepass asks a callback for each picture's bytes, pages are prepared from slides and
 * their placements, and the result is written either on the calling thread or by a worker that
 * answers with progress and then with a done or failed reply. Replies to a context object arrive
 * through its event loop, so the tests must keep processing events while they wait. Files written
 * by the two routes are compared with each other, and counters in the callbacks show when pictures
 * and drawings are asked for.
 */
#include "formats/codec/document_codec.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_path.h"
#include "render/fonts/font_registry.h"
#include "render/pdf/pdf_exporter.h"
#include "render/pdf/pdf_syntax.h"
#include "render/tests/gui_app.h"
#include "render/tests/pdf_test_support.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <future>
#include <set>
#include <stdexcept>

#include <sys/syscall.h>
#include <unistd.h>

namespace pdf_exporter_test {

using namespace pellavo::render;
using namespace pdf_test_support;
using pellavo::model::Affine;
using pellavo::model::Box;
using pellavo::model::PathData;

namespace {

// Encodes a plain picture of the given pixel size in memory. The size matters to the tests that
// count pixels: a 1000 pixel wide source is larger than the 300 pixels they expect to be planned.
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

// A slide of 200 × 100 points with a picture 72 points wide and one rectangle. Slides made with
// the default picture share one asset, so their placements compete for its size. The title is the
// id plus "!", which shows up any mix-up of the two.
PdfExportSlide slideWithPicture(const QString& id, const QString& picture = QStringLiteral("pic"))
{
    DrawImageSpec spec;
    spec.assetId = picture;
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

    // The callback keeps a pointer to this object, so a Replies must outlive the exporter it is
    // given to; declare it first.
    std::function<void(const PdfExportReply&)> sink()
    {
        return [this](const PdfExportReply& reply) {
            const std::lock_guard lock(mutex);
            got.push_back(reply);
            // A promise can be set only once: a second done or failed reply would throw here.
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
    // Slide 0 is placed at twice its size and slide 1 at half. Both show the same picture, which
    // would need 300 pixels for the first and 75 for the second, so the larger placement has to
    // win.
    handout.parts.emplace_back(PdfPlacedSlide{0, Box{0, 0, 400, 200}, 0xFFB0B0B0});
    handout.parts.emplace_back(PdfPlacedSlide{1, Box{0, 300, 100, 50}});
    handout.parts.emplace_back(std::vector<DrawOpRef>{
        DrawPath::make({}, PathData::line(0, 400, 600, 400), nullptr, DrawStroke{1, 0xFF000000})});
    // The last argument asks for a JPEG quality of 500, and the job is expected to hold it to 100.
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

    // Index 7 in a list of two slides must be refused when the job is staged.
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
    // With a device given, the bytes go there and the returned array stays empty; without one, as
    // further down, the same call returns the file.
    const QByteArray answered = streamPdfExport(
        prepass, slides, pages, PdfWriteSettings{QStringLiteral("Fluxo"), {}, false, 88}, report, &device,
        [&](int done, int total) {
            EXPECT_EQ(total, 3);
            // One size is stored per call, so this holds only if progress counts 1, 2, 3 without a
            // gap or a repeat.
            EXPECT_EQ(done, int(sizes.size()) + 1);
            // Taken inside the callback, the size shows that a page's bytes are on the device
            // before its progress is told. Were the file written at the end, the sizes would not
            // grow from call to call.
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
    // The picture is 72 points wide at 150 dpi: 72 × 1 × 150 / 72 = 150 pixels for a, and 300 for
    // b at twice the scale. The space after the number keeps a longer one, such as 1500, from
    // matching.
    EXPECT_EQ(file.count("/Width 150 "), 1);
    EXPECT_EQ(file.count("/Width 300 "), 1);
    // One read for a and one for b: the bytes were not kept in between, and the third page needs
    // no picture since it uses a's form again.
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
    // Placements are checked before the first byte goes out, so a refused export leaves the device
    // empty.
    EXPECT_THROW((void)streamPdfExport(again, slides, {bad}, {}, second, &unused), std::out_of_range);
    EXPECT_TRUE(untouched.isEmpty());
}

TEST(PdfExport, WorkerWritesEachPageAsTheWindowAllows)
{
    gui_app::ensureGuiApp();
    constexpr int kAhead = 2;
    // Five slides with a picture each, then the first slide again.
    std::vector<PdfExportSlide> slides;
    std::vector<PdfExportPage> pages;
    for (int i = 0; i < 5; ++i) {
        slides.push_back(slideWithPicture(QString::number(i), QStringLiteral("pic-%1").arg(i)));
        pages.push_back(PdfExportPage{200, 100, {PdfPlacedSlide{i, Box{0, 0, 200, 100}}}, QString::number(i)});
    }
    pages.push_back(PdfExportPage{200, 100, {PdfPlacedSlide{0, Box{0, 0, 200, 100}}}, QStringLiteral("again")});

    int written = 0;
    std::vector<int> readAhead; // per picture read: its page less the pages written by then
    PdfPrepass prepass(
        false,
        [&](const QString& id) {
            // The digits after "pic-" are the page's index. Reading "pic-3" with two pages written
            // stores 3 - 2 = 1, which is inside a window of 2.
            readAhead.push_back(id.mid(4).toInt() - written);
            return std::optional<QByteArray>(pngOf(400, 200));
        },
        PdfImageQuality::dpi150, FontRegistry::shared());
    const PdfWriteSettings settings{QStringLiteral("Relatório (final)"), QStringLiteral("A"), false, 88};
    // The hook sees each reply as it comes and moves written on, which is what the picture
    // callback measures against.
    const auto replies = exportThroughWorker(prepass, slides, pages, settings, kAhead, [&](const PdfExportReply& reply) {
        if (const auto* progress = std::get_if<PdfExportProgress>(&reply))
            written = progress->done;
    });

    // No picture was read more than the window ahead of the worker.
    ASSERT_EQ(readAhead.size(), 5u);
    for (const int ahead : readAhead)
        EXPECT_LT(ahead, kAhead);
    // Six progress replies, one per page, and then the done reply with what is left of the file.
    ASSERT_EQ(replies.size(), 7u);
    for (int i = 0; i < 6; ++i) {
        const auto* progress = std::get_if<PdfExportProgress>(&replies[size_t(i)]);
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->done, i + 1);
        EXPECT_EQ(progress->total, 6);
        // Each page's bytes come with its own progress, the file's start with the first.
        EXPECT_EQ(progress->bytes.count("/Type /Page /Parent"), 1) << "page " << i + 1;
        EXPECT_EQ(progress->bytes.startsWith("%PDF-"), i == 0);
    }
    const auto* done = std::get_if<PdfExportDone>(&replies[6]);
    ASSERT_TRUE(done);
    // The rest holds no page, only what closes the file; a page found here would have missed its
    // own progress reply.
    EXPECT_EQ(done->rest.count("/Type /Page /Parent"), 0);
    EXPECT_TRUE(done->rest.trimmed().endsWith("%%EOF"));
    EXPECT_EQ(done->report.pages, 6);
    EXPECT_EQ(done->report.missingImages, 0);
    const QByteArray pdf = workerPdf(replies);
    EXPECT_EQ(pagesOf(pdf).size(), 6u);
    EXPECT_EQ(pdf.count("/Subtype /Image"), 5) << "the last page places the first slide's form again";
    expectQpdfClean(pdf);

    // The worker writes the file the export on this thread writes.
    PdfPrepass again(false, [](const QString&) { return std::optional<QByteArray>(pngOf(400, 200)); },
                     PdfImageQuality::dpi150, FontRegistry::shared());
    PdfWriteReport report;
    const QByteArray here = streamPdfExport(again, slides, pages, settings, report);
    // A fresh prepass and the same settings must give the same bytes by the other route, so a
    // change to how pages are written has to hold for both.
    EXPECT_EQ(undated(pdf), undated(here));
    EXPECT_EQ(report, done->report);
}

TEST(PdfExport, DrawingsComeWhenTheirPageDoesAndGoOnceWritten)
{
    gui_app::ensureGuiApp();
    constexpr int kAhead = 2;
    constexpr int kSlides = 6;
    std::vector<PdfExportSlide> eager;
    std::vector<PdfExportSlide> later;
    std::vector<PdfExportPage> pages;
    int written = 0;
    std::vector<int> asked(kSlides, 0);
    std::vector<std::weak_ptr<const DrawList>> handed(kSlides);
    std::vector<int> stillHeld; // per drawing asked for: those of pages written that someone still holds
    for (int i = 0; i < kSlides; ++i) {
        eager.push_back(slideWithPicture(QString::number(i), QStringLiteral("pic-%1").arg(i)));
        // The slide starts without a drawing but with its box, since a placement's scale has to be
        // known before drawLater is called.
        PdfExportSlide slide{nullptr, eager.back().title, eager.back().id};
        slide.box = eager.back().drawList->box;
        // The lambda holds the eager drawing through list, while handed keeps only weak pointers
        // to the copies. Holding a copy strongly here would make each one look as if the export
        // still had it.
        slide.drawLater = [&, i, list = eager.back().drawList] {
            ++asked[size_t(i)];
            // With a window of 2, the drawing of page 4 may be asked for once two pages are
            // written (4 - 2 = 2), but not after just one.
            EXPECT_LE(i - written, kAhead) << "asked for no sooner than the window allows";
            int held = 0;
            // Counts the earlier drawings whose page is written and which are still alive. The
            // entry stays 0 as long as the export drops each drawing before it asks for a later
            // one.
            for (int k = 0; k < i; ++k)
                held += k < written && !handed[size_t(k)].expired();
            stillHeld.push_back(held);
            // A copy of its own, so that only the export holds it.
            auto copy = std::make_shared<const DrawList>(list->box, list->ops, list->background, list->sourceId);
            handed[size_t(i)] = copy;
            return copy;
        };
        later.push_back(std::move(slide));
        // The first slide is placed at twice its size, so that its scale comes from the box.
        const double scale = i == 0 ? 2 : 1;
        // A placement of 400 × 200 over a box of 200 × 100 gives scale 2 for the first slide; the
        // others are placed at their own size.
        pages.push_back(PdfExportPage{200 * scale, 100 * scale, {PdfPlacedSlide{i, Box{0, 0, 200 * scale, 100 * scale}}},
                                      QString::number(i)});
    }
    // By now the first slide's drawing may be gone, so this page has to come from what was already
    // written for it, without a second call to drawLater.
    pages.push_back(PdfExportPage{200, 100, {PdfPlacedSlide{0, Box{0, 0, 200, 100}}}, QStringLiteral("again")});
    const auto picture = [](const QString&) { return std::optional<QByteArray>(pngOf(400, 200)); };
    const PdfWriteSettings settings{QStringLiteral("Aos poucos"), {}, false, 88};

    PdfPrepass lazy(false, picture, PdfImageQuality::dpi150, FontRegistry::shared());
    const auto replies = exportThroughWorker(lazy, later, pages, settings, kAhead, [&](const PdfExportReply& reply) {
        if (const auto* progress = std::get_if<PdfExportProgress>(&reply))
            written = progress->done;
    });
    ASSERT_TRUE(std::holds_alternative<PdfExportDone>(replies.back()));
    EXPECT_EQ(asked, std::vector<int>(kSlides, 1)) << "each drawing once, the slide placed again included";
    EXPECT_EQ(stillHeld, std::vector<int>(kSlides, 0)) << "the drawings of pages written were let go";

    PdfPrepass now(false, picture, PdfImageQuality::dpi150, FontRegistry::shared());
    PdfWriteReport report;
    EXPECT_EQ(undated(workerPdf(replies)), undated(streamPdfExport(now, eager, pages, settings, report)))
        << "the same file as with every drawing given at once";
}

TEST(PdfExport, WorkerAnswersFailuresByTypeOnTheContextThread)
{
    gui_app::ensureGuiApp();
    // Announces a document with one slide, "s", and the given number of pages.
    const auto goFor = [](int pages) { return PdfGoMessage{{}, {QStringLiteral("s")}, pages}; };
    struct Case {
        const char* name;
        std::vector<PdfExportMessage> messages;
        QString error;
    };
    std::vector<Case> cases;
    cases.push_back({"a page before go", {}, QStringLiteral("std::logic_error")});
    cases.back().messages.emplace_back(PdfPageMessage{PdfPageSpec{10, 10, {}}});
    cases.push_back({"a slide outside the document", {}, QStringLiteral("std::out_of_range")});
    cases.back().messages.emplace_back(goFor(1));
    // Only one slide was announced, so index 3 lies outside the document; the worker has to notice
    // this itself, as the page comes by send and not through exportPages.
    cases.back().messages.emplace_back(PdfPageMessage{PdfPageSpec{10, 10, {PdfPlacedSlide{3, Box{}}}}});
    cases.back().messages.emplace_back(PdfEndMessage{});
    cases.push_back({"go twice", {}, QStringLiteral("std::logic_error")});
    cases.back().messages.emplace_back(goFor(0));
    cases.back().messages.emplace_back(goFor(0));
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        QObject context;
        std::vector<PdfExportReply> got;
        bool onContextThread = true;
        {
            PdfExporter exporter(
                [&](const PdfExportReply& reply) {
                    // Folded into one flag, so a single reply on another thread is enough to fail
                    // the case.
                    onContextThread = onContextThread && QThread::currentThread() == context.thread();
                    got.push_back(reply);
                },
                &context);
            // The result is ignored on purpose: the worker may already have failed on an earlier
            // message, after which send answers false.
            for (auto& message : c.messages)
                (void)exporter.send(std::move(message));
            QElapsedTimer timer;
            timer.start();
            // Replies are delivered by the context's event loop, so a plain wait would never see
            // one. The limit of 60 seconds turns a lost reply into a failed test instead of a
            // hang.
            while (got.empty() && timer.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // A worker that has answered takes nothing more.
            EXPECT_FALSE(exporter.send(PdfEndMessage{}));
        }
        // Lets anything still queued arrive after the exporter is gone; the count of one below
        // then means that no second reply was sent.
        QCoreApplication::processEvents();
        ASSERT_EQ(got.size(), 1u);
        const auto* failed = std::get_if<PdfExportFailed>(&got[0]);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->error, c.error);
        EXPECT_TRUE(onContextThread);
    }

    // A worker that never gets its go message ends quietly when dropped.
    Replies none;
    {
        // Built and dropped at once, with no message sent: the destructor must return, and no
        // failure may be reported.
        PdfExporter idle(none.sink());
    }
    EXPECT_TRUE(none.got.empty());
}

TEST(PdfExport, FeedingStopsOnAFailureToPrepareAndOnCancel)
{
    gui_app::ensureGuiApp();
    PdfPrepass prepass(false, [](const QString&) { return std::optional<QByteArray>(pngOf(40, 20)); },
                       PdfImageQuality::screen, FontRegistry::shared());
    std::vector<PdfExportSlide> slides;
    std::vector<PdfExportPage> pages;
    for (int i = 0; i < 6; ++i) {
        slides.push_back(slideWithPicture(QString::number(i)));
        pages.push_back(PdfExportPage{200, 100, {PdfPlacedSlide{i, Box{0, 0, 200, 100}}}});
    }

    // The fourth slide has no drawing: it fails when its page is prepared, after
    // three pages were written; nothing is answered after the failure.
    auto broken = slides;
    // Resets the pointer in the copied list only; slides keeps its drawing, which the cancel part
    // below still needs.
    broken[3].drawList.reset();
    const auto replies = exportThroughWorker(prepass, broken, pages, {}, 1);
    // Three progress replies and the failure. A done reply or a fourth progress would make it
    // more.
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<PdfExportProgress>(replies[2]));
    const auto* failed = std::get_if<PdfExportFailed>(&replies[3]);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->error, QStringLiteral("std::invalid_argument"));

    // A cancel after the first page: the worker stops and says so.
    QObject context;
    std::vector<PdfExportReply> got;
    {
        PdfExporter exporter(
            [&](const PdfExportReply& reply) {
                got.push_back(reply);
                // The callback uses the exporter it was handed to, which works because replies
                // come later through the event loop, when the constructor has returned. Only the
                // first reply cancels.
                if (got.size() == 1)
                    exporter.cancel();
            },
            &context);
        exporter.exportPages(prepass, slides, pages, {}, 1);
        QElapsedTimer timer;
        timer.start();
        // Goes on past progress replies and stops at the first reply of another kind, which ends
        // the export.
        while ((got.empty() || std::holds_alternative<PdfExportProgress>(got.back())) && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(exporter.send(PdfEndMessage{}));
    }
    ASSERT_GE(got.size(), 2u);
    // A full export of six pages would give seven replies, six of progress and one done; fewer
    // means that the cancel cut it short.
    EXPECT_LT(got.size(), 7u);
    const auto* cancelled = std::get_if<PdfExportFailed>(&got.back());
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->error, QStringLiteral("PdfExportCancelled"));

    // Placements are checked before anything is sent; a feed needs a context.
    Replies none;
    {
        PdfExporter exporter(none.sink());
        const PdfExportPage bad{10, 10, {PdfPlacedSlide{7, Box{}}}};
        // The pages are fine here; the missing context alone is refused, since feeding goes on
        // from an event loop.
        EXPECT_THROW(exporter.exportPages(prepass, slides, pages, {}), std::logic_error);
        QObject withContext;
        PdfExporter fed([&](const PdfExportReply& reply) { none.got.push_back(reply); }, &withContext);
        // Six slides, so index 7 is out of range. It throws in the caller rather than coming back
        // as a failed reply.
        EXPECT_THROW(fed.exportPages(prepass, slides, {bad}, {}), std::out_of_range);
        QCoreApplication::processEvents();
    }
    // Both exporters are gone by now; a reply queued before that would still turn up in none.got.
    QCoreApplication::processEvents();
    EXPECT_TRUE(none.got.empty());
}

// Waits for a run, then lets the worker's last notices arrive.
template <class T>
void settle(const pellavo::model::Future<T>& future)
{
    QElapsedTimer timer;
    timer.start();
    // Gives up after 60 seconds, so the future may still be open on return; callers check its
    // state themselves.
    while (!future.isDone() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Ten more rounds of events, so that a callback told after the end still gets its chance to
    // run and be counted.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Pages of one slide each, every slide one rectangle and no picture (so no picture plan is ever made).
std::pair<std::vector<PdfExportSlide>, std::vector<PdfExportPage>> plainPages(int count)
{
    std::vector<PdfExportSlide> slides;
    std::vector<PdfExportPage> pages;
    for (int i = 0; i < count; ++i) {
        const QString id = QString::number(i);
        // The width grows with the index (50, 51, 52 and so on), so no two slides draw the same
        // thing.
        const std::vector<DrawOpRef> ops{DrawPath::make({}, PathData::rect(10, 10, 50 + i, 50), SolidFill::make(0xFF0000AA))};
        slides.push_back(PdfExportSlide{std::make_shared<DrawList>(Box{0, 0, 200, 100}, ops, 0xFFFFFFFF, id), id, id});
        pages.push_back(PdfExportPage{200, 100, {PdfPlacedSlide{i, Box{0, 0, 200, 100}}}, id});
    }
    return {std::move(slides), std::move(pages)};
}

std::optional<PdfRunProblem> runProblemOf(const pellavo::model::Future<PdfRunResult>& future)
{
    // The future keeps its failure as an exception pointer, so it is thrown again to read its
    // type. No error gives nullopt; an exception of another type is not caught and fails the
    // calling test.
    try {
        if (auto error = future.error())
            std::rethrow_exception(error);
    } catch (const PdfRunFailure& failure) {
        return failure.problem();
    }
    return std::nullopt;
}

TEST(PdfExportRun, AnswersTheFileAfterProgressForEveryPage)
{
    gui_app::ensureGuiApp();
    int reads = 0;
    PdfPrepass prepass(
        false,
        [&](const QString&) {
            // Answers that there is no picture, and counts the calls; the count must stay 0 for
            // slides that show none.
            ++reads;
            return std::optional<QByteArray>();
        },
        PdfImageQuality::dpi150, FontRegistry::shared());
    const auto [slides, pages] = plainPages(4);
    QObject context;
    std::vector<std::pair<int, int>> progress;
    // Declared before it is assigned so that the progress callback can capture it and check that
    // no progress is told once the run is done.
    pellavo::model::Future<PdfRunResult> run;
    run = PdfExporter::run(&context, prepass, slides, pages, PdfWriteSettings{}, std::make_shared<pellavo::formats::CancelToken>(),
                           [&](int done, int total) {
                               EXPECT_FALSE(run.isDone());
                               progress.emplace_back(done, total);
                           });
    settle(run);
    ASSERT_FALSE(run.isFailed());
    // One call per page, in order, each with the full total: none is skipped, joined with another
    // or repeated.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    const PdfRunResult result = *run.value();
    EXPECT_EQ(result.report.pages, 4);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(result.bytes.count("/Subtype /Image"), 0);
    EXPECT_EQ(pagesOf(result.bytes).size(), 4u);
    expectQpdfClean(result.bytes);
    // The run's watch for a cancel ends with it: none is left waking the window's thread.
    const auto watches = context.findChildren<QTimer*>();
    EXPECT_EQ(std::count_if(watches.begin(), watches.end(), [](const QTimer* t) { return t->isActive(); }), 0)
        << "a timer of the settled run still runs";
}

TEST(PdfExportRun, ACancelEndsTheRunAtOnceAndAFailureIsInternal)
{
    gui_app::ensureGuiApp();
    std::vector<PdfExportSlide> slides;
    std::vector<PdfExportPage> pages;
    for (int i = 0; i < 8; ++i) {
        slides.push_back(slideWithPicture(QString::number(i), QStringLiteral("pic-%1").arg(i)));
        pages.push_back(PdfExportPage{200, 100, {PdfPlacedSlide{i, Box{0, 0, 200, 100}}}});
    }

    // The user cancels while the fourth page is being prepared: its messages are
    // refused from the first, and nothing is told after the failure.
    auto cancel = std::make_shared<pellavo::formats::CancelToken>();
    PdfPrepass prepass(
        false,
        [&](const QString& id) {
            // Pictures are read when their page is prepared, so the read of "pic-3" falls in the
            // middle of the fourth page.
            if (id == QStringLiteral("pic-3"))
                cancel->cancel();
            return std::optional<QByteArray>(pngOf(40, 20));
        },
        PdfImageQuality::screen, FontRegistry::shared());
    QObject context;
    int progressCalls = 0;
    // A window of 1 keeps preparation close behind the writing, so several pages remain to be done
    // when the cancel comes.
    auto run = PdfExporter::run(&context, prepass, slides, pages, {}, cancel, [&](int, int) { ++progressCalls; }, 1);
    settle(run);
    EXPECT_EQ(runProblemOf(run), PdfRunProblem::cancelled);
    // The count is taken once the run has ended, and events are processed again: a callback that
    // came late would raise it.
    const int told = progressCalls;
    EXPECT_LT(told, 8);
    settle(run);
    EXPECT_EQ(progressCalls, told);

    // A token already set starts nothing.
    auto refused = PdfExporter::run(&context, prepass, slides, pages, {}, cancel);
    // Checked without processing events: the future must already be settled when run returns.
    EXPECT_TRUE(refused.isDone());
    EXPECT_EQ(runProblemOf(refused), PdfRunProblem::cancelled);

    // A page that cannot be prepared fails the run as internal, whatever the reason.
    auto broken = slides;
    // The third slide fails after earlier pages were handed over, while the first slide, reset
    // further down, fails with nothing sent yet. Both must come out as the same problem.
    broken[2].drawList.reset();
    PdfPrepass again(false, [](const QString&) { return std::optional<QByteArray>(pngOf(40, 20)); },
                     PdfImageQuality::screen, FontRegistry::shared());
    auto failed = PdfExporter::run(&context, again, broken, pages, {}, std::make_shared<pellavo::formats::CancelToken>(),
                                   {}, 1);
    settle(failed);
    EXPECT_EQ(runProblemOf(failed), PdfRunProblem::internal);
    broken[0].drawList.reset(); // the first page: before the worker has anything
    auto early = PdfExporter::run(&context, again, broken, pages, {}, std::make_shared<pellavo::formats::CancelToken>());
    settle(early);
    EXPECT_EQ(runProblemOf(early), PdfRunProblem::internal);

    // A context that goes first leaves the run broken, and nothing to crash on.
    auto gone = std::make_unique<QObject>();
    // The context is destroyed right after the start, before events are processed. The future
    // outlives it and still has to settle as failed, or whoever waits on it would wait for good.
    auto orphan = PdfExporter::run(gone.get(), again, slides, pages, {}, std::make_shared<pellavo::formats::CancelToken>(),
                                   {}, 1);
    gone.reset();
    settle(orphan);
    EXPECT_TRUE(orphan.isFailed());
}

// Streamed to a receiver (the file on the disk), the pieces make the whole file, in order,
// and the answer holds none of it; when the receiver throws (the disk is full) the run
// fails with what it threw, and nothing more reaches the receiver or the progress.
TEST(PdfExportRun, AStreamedFileGoesToItsReceiverAndWhatTheReceiverThrowsEndsTheRun)
{
    gui_app::ensureGuiApp();
    PdfPrepass prepass(false, [](const QString&) { return std::optional<QByteArray>(); }, PdfImageQuality::dpi150,
                       FontRegistry::shared());
    const auto [slides, pages] = plainPages(6);
    QObject context;
    QByteArray file;
    int pieces = 0;
    auto streamed = PdfExporter::run(&context, prepass, slides, pages, {}, std::make_shared<pellavo::formats::CancelToken>(),
                                     {}, 1, [&](const QByteArray& piece) {
                                         ++pieces;
                                         file += piece;
                                     });
    settle(streamed);
    ASSERT_FALSE(streamed.isFailed());
    EXPECT_TRUE(streamed.value()->bytes.isEmpty()) << "the answer holds the file too";
    // More than one piece shows that the file was not held back and handed over whole at the end.
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(pagesOf(file).size(), 6u);
    expectQpdfClean(file);

    int calls = 0;
    int progressAfter = 0;
    auto full = PdfExporter::run(
        &context, prepass, slides, pages, {}, std::make_shared<pellavo::formats::CancelToken>(),
        [&](int, int) { progressAfter += calls >= 2 ? 1 : 0; }, 1, [&](const QByteArray&) {
            // The first piece is accepted and the second fails, so the error strikes in the middle
            // of the file.
            if (++calls == 2)
                throw std::runtime_error("no room left on the disk");
        });
    settle(full);
    ASSERT_TRUE(full.isFailed()) << "the run went on past a receiver that threw";
    try {
        // The receiver's own exception must come through with its type and text, not be turned
        // into a PdfRunFailure problem as a page that cannot be prepared is.
        std::rethrow_exception(full.error());
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no room left on the disk");
    } catch (...) {
        ADD_FAILURE() << "the run failed with another error than the receiver's";
    }
    EXPECT_EQ(calls, 2) << "pieces given to the receiver after it threw";
    EXPECT_EQ(progressAfter, 0) << "progress told after the receiver threw";
}

// The ids of this process's threads with that name.
std::set<long> threadsNamed(const QByteArray& name)
{
    std::set<long> ids;
    // Linux lists each thread of the process as a directory here, named by its thread id, with the
    // thread's name in comm. The name ends in a newline, hence the trim, and a thread that ends
    // between the listing and the open is left out.
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ids.insert(task.toLong());
    }
    return ids;
}

TEST(PdfExportRun, ExportsOneAfterAnotherAreWrittenOnThreadsKeptForThem)
{
    gui_app::ensureGuiApp();
    PdfPrepass prepass(false, [](const QString&) { return std::optional<QByteArray>(); }, PdfImageQuality::dpi150,
                       FontRegistry::shared());
    const std::vector<DrawOpRef> ops{DrawPath::make({}, PathData::rect(10, 10, 50, 50), SolidFill::make(0xFF0000AA))};
    const std::vector<PdfExportSlide> slides{PdfExportSlide{
        std::make_shared<DrawList>(Box{0, 0, 200, 100}, ops, 0xFFFFFFFF, QStringLiteral("s")), QStringLiteral("s"),
        QStringLiteral("s")}};
    // The same page and slide serve all four exports, so the rounds differ only in which threads
    // exist when they begin.
    const std::vector<PdfExportPage> pages{PdfExportPage{200, 100, {PdfPlacedSlide{0, Box{0, 0, 200, 100}}}}};
    QObject context;
    // The first export may have to make its writer's thread; every one after it
    // is written on a thread that was there before it began.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Taken before the run starts, so a thread made for this export cannot be in the set.
        const std::set<long> before = threadsNamed("pellavo.pdf");
        // Set on the writer's thread and read on this one, hence atomic. Zero means that the hook
        // never ran, which the check after the run rules out.
        std::atomic<long> writer{0};
        PdfWriteSettings settings;
        // The hook runs where the page is written. gettid gives the kernel's id, the same number
        // that names the directories under /proc/self/task, so the two can be compared.
        settings.beforePage = [&writer](int) { writer = long(syscall(SYS_gettid)); };
        auto run = PdfExporter::run(&context, prepass, slides, pages, settings,
                                    std::make_shared<pellavo::formats::CancelToken>());
        settle(run);
        ASSERT_FALSE(run.isFailed());
        ASSERT_NE(writer.load(), 0);
        // The first round is let off because no writer's thread need exist yet. Later rounds
        // accept any thread from the earlier listing, not just the one used last.
        if (i > 0) {
            EXPECT_TRUE(before.count(writer.load())) << "export " << i << " made a thread for its writer";
        }
        EXPECT_TRUE(threadsNamed("pellavo.pdf").count(writer.load())) << "the writer's thread stays for the next";
    }
}

} // namespace pdf_exporter_test
