/*
 * Runs the PDF and image export jobs from start to finish and checks what they return, what they
 * leave on disk, which progress steps they tell and how they fail or are cancelled. A test fills
 * in a request, starts a job on the fixture's context object and turns this thread's event loop
 * until the future is done, because progress and answers arrive through that loop. Hooks called
 * from the jobs' own threads hold a job at a chosen moment, cancel it there or make a save fail.
 * Those threads and the test share atomics, mutexes and shared pointers. Waits inside the file
 * hooks end after 30 seconds, so a job that goes wrong fails an expectation and does not hang the
 * run.
 */
#include "core/export/decoded_pictures.h"
#include "core/export/export_files.h"
#include "core/export/export_problem.h"
#include "desktop/features/export/export_commands.h"
#include "desktop/features/export/export_road.h"
#include "desktop/features/export/image_export_job.h"
#include "desktop/features/export/pdf_export_job.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "formats/codec/document_codec.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "desktop/tests/export_support.h"
#include "render/fonts/font_registry.h"
#include "render/raster/slide_image_pool.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <typeinfo>

namespace pellavo::desktop::export_jobs_test {

using apptest::awaitFuture;
using apptest::spinUntil;

using exporttest::idsOf;

// The set holds slide numbers counted from 1, not indexes: deck(9, {2}) gives long notes to the
// slide whose page is at index 1.
model::Presentation deck(int count, const std::set<int>& longNotes = {})
{
    return exporttest::deck(count, {}, longNotes);
}

// The layouter must stay declared before the renderer: members are initialized in declaration
// order, and the renderer's initializer is handed the layouter.
struct Renderer {
    render::SlideTextLayouter layouter{render::FontRegistry::shared()};
    std::shared_ptr<render::SlideRenderer> renderer =
        std::shared_ptr<render::SlideRenderer>(new render::SlideRenderer({}, layouter));
};

// Rethrowing is the only way to look inside an exception_ptr. The pointer must not be null, which
// failureOf ensures by asking isFailed first. An exception of another kind gives nullopt.
std::optional<core::ExportProblem> problemOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::ExportException& e) {
        return e.problem();
    } catch (...) {
        return std::nullopt;
    }
}

// The document information dictionary of a PDF from our writer.
QByteArray infoOf(const QByteArray& pdf)
{
    // Finds a key known to be in the dictionary, then widens to the nearest "<<" before it and the
    // first ">>" after it. This holds as long as no dictionary is nested inside this one. The
    // closing ">>" is left out of the result, and a PDF without the key gives an empty array.
    const qsizetype creator = pdf.indexOf("/Creator");
    if (creator < 0)
        return {};
    const qsizetype start = pdf.lastIndexOf("<<", creator);
    return pdf.mid(start, pdf.indexOf(">>", creator) - start);
}

// Turns the event loop until the job has ended, so it can be called straight on a job just
// started. Nullopt has two meanings, that the job ended done or that it failed with something
// other than an ExportException; outcomeOf tells the two apart in a message.
template <class T>
std::optional<core::ExportProblem> failureOf(const model::Future<T>& future)
{
    spinUntil([&] { return future.isDone(); });
    return future.isFailed() ? problemOf(future.error()) : std::nullopt;
}

// How a job ended, as a failure message says it: a failure of another kind than
// ExportException tells its own text.
template <class T>
std::string outcomeOf(const model::Future<T>& future)
{
    spinUntil([&] { return future.isDone(); });
    if (!future.isFailed())
        return "it ended done";
    try {
        std::rethrow_exception(future.error());
    } catch (const core::ExportException& e) {
        return "it failed as " + core::valueName(e.problem()).toStdString();
    } catch (const std::exception& e) {
        return std::string("it failed with ") + typeid(e).name() + ": " + e.what();
    } catch (...) {
        return "it failed with something unknown";
    }
}

// The GuiFirst base is constructed before the members, so its constructor has run by the time the
// QObject and the renderer are made. Each test gets its own temporary folder, which is why tests
// can compare the folder's whole listing.
class ExportJobs : public ::testing::Test, apptest::GuiFirst {
protected:
    QObject context;
    Renderer r;
    QTemporaryDir dir;
};

TEST_F(ExportJobs, PdfPagesFrameHandoutSlidesAndCountClippedNotesOnce)
{
    const model::Presentation d = deck(9, {2});
    PdfExportOptions options = pdfExportDefaults();
    options.layout = ExportLayout::handout;
    options.perPage = 9;
    std::vector<QString> titles(9, QStringLiteral("t"));
    // The plan needs the slide's own proportions, so one slide is rendered just to read its box.
    // The same box serves the four plans below.
    const auto box = r.renderer->renderSlide(d, "s1")->box;
    const PdfPages handout = pdfPagesOf(pagePlan(9, options, box), options, *r.renderer, d, idsOf(9), titles);
    ASSERT_EQ(handout.pages.size(), 1u);
    // Each part is either a placed slide or a list of drawing operations. Nine parts for nine
    // slides therefore means that no drawing was added, and the std::get below would throw if one
    // of them were a drawing.
    ASSERT_EQ(handout.pages[0].parts.size(), 9u) << "no page drawing on a handout of nine";
    for (const auto& part : handout.pages[0].parts)
        EXPECT_EQ(std::get<render::PdfPlacedSlide>(part).frameColor, kExportFrameArgb);
    EXPECT_FALSE(handout.pages[0].outlineTitle);

    // perPage is still 9 here, yet nine pages are expected: the slides layout puts one slide on a
    // page whatever that option says.
    options.layout = ExportLayout::slides;
    const PdfPages plain = pdfPagesOf(pagePlan(9, options, box), options, *r.renderer, d, idsOf(9), titles);
    ASSERT_EQ(plain.pages.size(), 9u);
    EXPECT_FALSE(std::get<render::PdfPlacedSlide>(plain.pages[0].parts[0]).frameColor);
    EXPECT_EQ(plain.pages[0].outlineTitle, QStringLiteral("t"));

    options.layout = ExportLayout::notes;
    const PdfPages notes = pdfPagesOf(pagePlan(9, options, box), options, *r.renderer, d, idsOf(9), titles);
    EXPECT_EQ(notes.clippedNotes, 1) << "only slide 2's notes overflow, however much is cut";
    // Index 1 is slide 2, the one with long notes: its page holds the placed slide and then the
    // drawing of its notes.
    ASSERT_EQ(notes.pages[1].parts.size(), 2u);
    EXPECT_FALSE(std::get<std::vector<render::DrawOpRef>>(notes.pages[1].parts[1]).empty());
    EXPECT_EQ(notes.pages[0].parts.size(), 1u) << "a slide without notes draws nothing more";

    options.layout = ExportLayout::handout;
    options.perPage = 3;
    const PdfPages ruled = pdfPagesOf(pagePlan(3, options, box), options, *r.renderer, d, idsOf(3), titles);
    // Three slides on a handout of three make four parts: the slides at indexes 0 to 2, then one
    // drawing at index 3, which a handout of nine does not have.
    ASSERT_EQ(ruled.pages[0].parts.size(), 4u);
    EXPECT_EQ(std::get<std::vector<render::DrawOpRef>>(ruled.pages[0].parts[3]).size(), 21u);
}

TEST_F(ExportJobs, PdfJobWritesEveryPageAndLeavesOutEmptyInformation)
{
    const model::Presentation d = deck(3);
    std::vector<core::ExportProgress> told;
    // No destination is set, so the job hands the finished PDF back in the result's bytes and the
    // summary has no paths.
    PdfExportRequest request{pdfExportDefaults(), d, r.renderer, idsOf(3), QString(), QString(), {}};
    const PdfExportResult plain = awaitFuture(runPdfJob(&context, request, std::make_shared<formats::CancelToken>(),
                                                        [&](const core::ExportProgress& p) { told.push_back(p); }));
    EXPECT_TRUE(plain.bytes.startsWith("%PDF-"));
    EXPECT_EQ(plain.summary.pages, 3);
    EXPECT_EQ(plain.summary.slides, 3);
    EXPECT_EQ(plain.summary.bytes, plain.bytes.size());
    EXPECT_TRUE(plain.summary.paths.isEmpty());
    // Checked first because infoOf gives an empty array when it finds no dictionary, and the two
    // checks for absent keys would then pass without proving anything.
    ASSERT_FALSE(infoOf(plain.bytes).isEmpty());
    EXPECT_FALSE(infoOf(plain.bytes).contains("/Title"));
    EXPECT_FALSE(infoOf(plain.bytes).contains("/Author"));
    ASSERT_FALSE(told.empty());
    // Without a destination the steps run from preparing 0 of 3 to writing 3 of 3; a job that
    // writes a file ends with a saving step instead.
    EXPECT_EQ(told.front(), (core::ExportProgress{core::ExportStage::preparing, 0, 3}));
    EXPECT_EQ(told.back(), (core::ExportProgress{core::ExportStage::writing, 3, 3}));
    // Counts start again when the stage changes, so steps are compared by their overall fraction.
    // Equal neighbours are allowed.
    for (size_t i = 1; i < told.size(); ++i)
        EXPECT_LE(exportFraction(told[i - 1]), exportFraction(told[i])) << "progress never goes back";

    request.title = QStringLiteral("Quarterly");
    request.author = QStringLiteral("Ana");
    const PdfExportResult named =
        awaitFuture(runPdfJob(&context, request, std::make_shared<formats::CancelToken>()));
    EXPECT_TRUE(infoOf(named.bytes).contains("/Title"));
    EXPECT_TRUE(infoOf(named.bytes).contains("/Author"));

    // An empty list of slides is reported through the future as a failure, not as an empty PDF.
    request.slideIds.clear();
    EXPECT_EQ(failureOf(runPdfJob(&context, request, std::make_shared<formats::CancelToken>())),
              core::ExportProblem::nothingToExport);
}

// Holds the PDF writer, on its own thread, as it begins page `holdAt`, until
// released.
struct WriterLatch {
    explicit WriterLatch(int holdAt) : holdAt(holdAt) {}
    // Called on the writer's thread. The page is recorded before the comparison, so begun also
    // tells of pages that are not held. If release came first, the predicate is already true and
    // the writer passes straight through.
    void begin(int page)
    {
        begun = page;
        if (page != holdAt)
            return;
        // held is raised under the lock and lowered only after the wait ends, so a test that sees
        // it fall knows the writer has left the latch.
        std::unique_lock lock(mutex);
        held = true;
        wake.wait(lock, [this] { return released; });
        held = false;
    }
    // May be called more than once: the test calls it in its course and again from a scope guard.
    // released is never lowered, so a latch holds the writer once at most.
    void release()
    {
        {
            const std::lock_guard lock(mutex);
            released = true;
        }
        wake.notify_all();
    }

    // The mutex guards released. begun and held are atomic because the test polls them without
    // taking the lock.
    const int holdAt;
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::atomic<int> begun{0};
    std::atomic<bool> held{false};
};

TEST_F(ExportJobs, PdfJobCancelledWhileWritingEndsCancelledAndTellsNothingMore)
{
    const model::Presentation d = deck(60);
    auto cancel = std::make_shared<formats::CancelToken>();
    auto latch = std::make_shared<WriterLatch>(2);
    // Whatever happens below, the writer is not left waiting.
    const std::unique_ptr<WriterLatch, void (*)(WriterLatch*)> letGo(latch.get(), [](WriterLatch* l) { l->release(); });
    PdfExportRequest request{pdfExportDefaults(), d, r.renderer, idsOf(60), QString(), QString(), {}};
    // The hook keeps the latch alive through its own shared pointer, as the writer may still call
    // it after the future has answered.
    request.beforeWriterPage = [latch](int page) { latch->begin(page); };
    // Plain ints are enough, because progress is told through this thread's loop. Steps are split
    // by whether the cancel had already happened when they arrived.
    int written = 0;
    int afterCancel = 0;
    auto run = runPdfJob(&context, request, cancel, [&](const core::ExportProgress& p) {
        if (cancel->isCancelled())
            ++afterCancel;
        else if (p.stage == core::ExportStage::writing)
            written = p.done;
    });
    // Held as it begins the second page, the first told.
    spinUntil([&] { return latch->held.load() && written == 1; });
    // The answer comes from the context's own watch of the cancel, whatever
    // the writer is doing: as soon as a person would see it. It takes a few
    // turns of this thread's loop and one of a file worker's; the time the
    // machine keeps them from a processor is not the program's.
    const apptest::WaitAnswer answered = apptest::spinTimed([&] { cancel->cancel(); }, [&] { return run.isDone(); });
    // The future is already done here, so this only reads the problem and adds nothing to the
    // measured time.
    EXPECT_EQ(failureOf(run), core::ExportProblem::cancelled);
    // All three times go into the test report, so that a slow run can be told from a slow machine.
    // Only the program's own time is held to a limit.
    RecordProperty("cancel_own_ms", int(answered.ownMs));
    RecordProperty("cancel_ms", int(answered.clockMs));
    RecordProperty("cancel_worked_ms", int(answered.mostWorkedMs));
    EXPECT_LE(answered.ownMs, 100) << "the cancel waited for something else than its watch: answered in "
                                   << answered.told();
    EXPECT_TRUE(latch->held) << "answered while the writer is still on its page";

    // Let go, the writer finishes that page and stops: no page after it is begun
    // and its late answers are dropped.
    latch->release();
    // The order matters: first the writer leaves the latch, then both export threads fall idle,
    // and then this thread's queue is emptied. Checked earlier, the counts below could pass only
    // because late words had not yet arrived.
    spinUntil([&] { return !latch->held.load(); });
    spinUntil([] { return apptest::threadsIdle({"pellavo.pdf", "pellavo.pdfjob"}); });
    QCoreApplication::processEvents();
    // Page 2 was begun before the cancel and is the last one begun, although the deck has 60.
    EXPECT_EQ(latch->begun, 2);
    EXPECT_EQ(afterCancel, 0);
    EXPECT_EQ(failureOf(run), core::ExportProblem::cancelled);

    // Cancelled while slides are still drawn: it stops before the writer starts.
    auto early = std::make_shared<formats::CancelToken>();
    // A counter of its own, so that pages begun by the first run cannot be taken for pages of this
    // one.
    auto begun = std::make_shared<std::atomic<int>>(0);
    request.beforeWriterPage = [begun](int) { ++*begun; };
    bool wrote = false;
    auto stopped = runPdfJob(&context, request, early, [&](const core::ExportProgress& p) {
        if (p.stage == core::ExportStage::writing)
            wrote = true;
    });
    early->cancel();
    // Read after the cancel: a busy machine may hold this thread back long enough
    // for the whole job to be written before it.
    if (const int pages = *begun; pages > 0) {
        (void)failureOf(stopped);
        // The job has been waited out before skipping, since its progress callback refers to
        // locals of this test.
        GTEST_SKIP() << "the writer had begun " << pages << " pages before the cancel: nothing to stop early";
    }
    EXPECT_EQ(failureOf(stopped), core::ExportProblem::cancelled) << outcomeOf(stopped);
    EXPECT_FALSE(wrote);
}

// Slides each showing a picture of noise of its own over four inches: about
// 300 KB of PDF a page, which no compression takes away.
struct NoiseDeck {
    model::Presentation presentation;
    std::shared_ptr<core::DecodedPictures> pictures;
};

// Each slide adds three entities: the slide, the image object on it and the media that object
// shows. The first slide has picture p1 showing img1, the second p2 showing img2.
NoiseDeck noiseDeck(int count)
{
    namespace real = model::testing::real;
    const QStringList ids = exporttest::slideIdsOf(count);
    std::vector<model::EntityRef> entities = exporttest::oneLayoutFrame(ids);
    // Shared, because the picture reader returned below captures the map and goes on using it
    // after this function has ended. The map is filled before the reader is made and not changed
    // afterwards.
    auto bytes = std::make_shared<std::map<QString, QByteArray>>();
    for (int i = 0; i < count; ++i) {
        const QString picture = QStringLiteral("p%1").arg(i + 1);
        const QString media = QStringLiteral("img%1").arg(i + 1);
        entities.push_back(real::slide(ids[i], "l1", {picture}));
        // There are 914400 EMU to an inch, so the frame is 3657600 EMU, or four inches, on each
        // side. The 600 pixel picture then has 150 pixels to the inch.
        auto base = real::baseIn(ids[i], model::EmuFrame(0, 0, 4 * 914400, 4 * 914400));
        entities.push_back(model::makeRef<model::ImageObject>(picture, base, media));
        entities.push_back(real::media(media));
        QImage noise(600, 600, QImage::Format_RGB32);
        // The seed depends on the index, so the pictures differ from one another yet are the same
        // in each run. Unsigned arithmetic wraps by definition, which the generator below relies
        // on.
        uint32_t seed = 0x9E3779B9u * uint32_t(i + 1);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                // The generator's upper 24 bits become red, green and blue, and the top byte is
                // set to full alpha.
                seed = seed * 1664525u + 1013904223u;
                noise.setPixel(x, y, 0xFF000000u | (seed >> 8));
            }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        noise.save(&buffer, "PNG");
        (*bytes)[media] = png;
    }
    return {real::unchecked(entities),
            std::make_shared<core::DecodedPictures>(core::DecodedPictures::ReadNow(
                [bytes](const QString& id) -> std::optional<QByteArray> {
                    // An unknown id gives nullopt, while a known one gives the PNG bytes as
                    // encoded above.
                    const auto at = bytes->find(id);
                    return at == bytes->end() ? std::nullopt : std::optional(at->second);
                }))};
}

// A file that cannot be opened reads as empty, so a comparison with this result means something
// only when the expected bytes are known not to be empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two runs of the same export differ in their creation time, so the entry is cut out, closing
// bracket included, before they are compared. It works on its own copy, and a PDF without the
// entry comes back unchanged.
QByteArray undated(QByteArray pdf)
{
    const qsizetype at = pdf.indexOf("/CreationDate (");
    if (at >= 0)
        pdf.remove(at, pdf.indexOf(')', at) - at + 1);
    return pdf;
}

TEST_F(ExportJobs, PdfJobWritesItsDestinationAsThePagesAreWrittenAndLeavesNothingWhenItStopsMidFile)
{
    constexpr int kSlides = 16;
    const NoiseDeck d = noiseDeck(kSlides);
    const QString destination = dir.filePath(QStringLiteral("Noise.pdf"));
    auto begun = std::make_shared<std::atomic<int>>(0);
    // At each chunk that reaches the part: the pages the writer had begun, and the part's size.
    struct Chunk {
        int pagesBegun;
        qint64 onDisk;
    };
    // The save hook runs off this thread, so the list is guarded by the mutex while a job is
    // running. The test itself reads or clears it only between jobs.
    auto chunks = std::make_shared<std::vector<Chunk>>();
    auto chunkMutex = std::make_shared<std::mutex>();
    std::function<void(int)> atChunk; // a case's own step at the n-th chunk
    // Builds file access whose hook records each save point, then runs the case's own step, then
    // the case's fault. atChunk is captured by reference, so a step set later is seen, while the
    // rest is captured by value.
    const auto watched = [&](formats::SaveFaultCallback more) {
        return std::make_shared<const core::ExportFiles>(
            nullptr, [=, &atChunk, folder = dir.path()](const formats::SavePoint& point) {
                // The part is recognised as the file that is not Noise.pdf, hidden files included.
                // The size stays 0 if there is no such file.
                qint64 onDisk = 0;
                for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
                    if (file.fileName() != QStringLiteral("Noise.pdf"))
                        onDisk = file.size();
                // The count is taken under the lock but the step is called outside it, so the step
                // does not run with the mutex held.
                int n = 0;
                {
                    const std::lock_guard lock(*chunkMutex);
                    chunks->push_back({begun->load(), onDisk});
                    n = int(chunks->size());
                }
                if (atChunk)
                    atChunk(n);
                if (more)
                    more(point);
            });
    };
    PdfExportRequest request{pdfExportDefaults(), d.presentation, r.renderer, idsOf(kSlides),
                             QString(),           QString(),      d.pictures};
    request.beforeWriterPage = [begun](int page) { *begun = page; };
    // The same export without a destination gives the bytes that the file written next must match.
    const PdfExportResult inMemory = awaitFuture(runPdfJob(&context, request, std::make_shared<formats::CancelToken>()));
    // More than 4194304 bytes means at least four chunks of 1048576, which the count of chunks
    // below and the stops at the first or second chunk depend on.
    ASSERT_GT(inMemory.bytes.size(), 4 * 1048576) << "the fixture makes pages of a few hundred KB";

    request.destination = destination;
    request.files = watched({});
    std::vector<core::ExportProgress> told;
    const PdfExportResult written = awaitFuture(runPdfJob(
        &context, request, std::make_shared<formats::CancelToken>(), [&](const core::ExportProgress& p) {
            told.push_back(p);
        }));
    EXPECT_TRUE(written.bytes.isEmpty()) << "the job held the file";
    EXPECT_EQ(undated(fileBytes(destination)), undated(inMemory.bytes));
    EXPECT_EQ(written.summary.bytes, QFileInfo(destination).size());
    EXPECT_EQ(written.summary.pages, kSlides);
    EXPECT_EQ(written.summary.paths, QStringList{destination});
    ASSERT_GE(chunks->size(), 4u);
    // With 16 slides the first chunk must arrive before page 15 is begun. A job that built the
    // whole PDF first would have begun all 16 by then.
    EXPECT_LT(chunks->front().pagesBegun, kSlides - 1) << "the file reached its part while pages were still to come";
    // Exactly one full chunk is in the part when the hook is first called, so the hook comes after
    // the chunk has been written.
    EXPECT_EQ(chunks->front().onDisk, 1048576);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Noise.pdf"}) << "no part left";
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), (core::ExportProgress{core::ExportStage::saving, 1, 1}));

    // Stopped once the part holds a chunk: a cancel, a full disk, a destination
    // that cannot be written. The earlier file stays as it was, and no part is
    // left by the time the job answers.
    const QByteArray before = fileBytes(destination);
    // A case stops the job through a fault in the hook, through a cancel at the first chunk or
    // through a destination that cannot be written.
    struct Case {
        const char* name;
        formats::SaveFaultCallback fault;
        bool cancelAtFirstChunk;
        QString destination;
        core::ExportProblem problem;
    };
    const Case cases[] = {
        {"cancelled", {}, true, destination, core::ExportProblem::cancelled},
        {"disk full at the second chunk",
         [n = std::make_shared<int>(0)](const formats::SavePoint& point) {
             // The counter sits behind a shared pointer so that copies of the callback count
             // together. Only the second call fails: the first goes through and leaves one chunk
             // on disk.
             if (++*n == 2)
                 formats::saveFaultHook({{formats::SaveStep::writeTemporary, true}, formats::SaveFaultKind::diskFull})(
                     point);
         },
         false, destination, core::ExportProblem::diskFull},
        {"no such folder", {}, false, dir.filePath(QStringLiteral("gone/Noise.pdf")), core::ExportProblem::notWritable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that chunks are numbered from 1 again; otherwise the cancel waiting for n ==
        // 1 would not happen.
        chunks->clear();
        auto cancel = std::make_shared<formats::CancelToken>();
        atChunk = [&](int n) {
            if (c.cancelAtFirstChunk && n == 1)
                cancel->cancel();
        };
        request.destination = c.destination;
        request.files = watched(c.fault);
        bool wrote = false;
        auto run = runPdfJob(&context, request, cancel, [&](const core::ExportProgress& p) {
            wrote = wrote || p.stage == core::ExportStage::writing;
        });
        EXPECT_EQ(failureOf(run), c.problem);
        // Checked as soon as the job has answered, without waiting for its threads: the part must
        // be gone before the answer, not some time after it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Noise.pdf"})
            << "a part was left as the job answered";
        EXPECT_EQ(fileBytes(destination), before);
        if (c.destination != destination)
            EXPECT_FALSE(wrote) << "nothing was drawn for a destination that cannot be written";
        else
            EXPECT_LT(begun->load(), kSlides) << "the writer went on after the file had stopped";
        // The step refers to this round's token and case, so it is dropped before they go out of
        // scope.
        atChunk = {};
    }
}

// Cancel clicked just as an export's files are being put in place: they are
// there once it ends, so it ends done with them, and never says it saved
// nothing; nor does its progress move on after the click, not even with steps
// told before it and not yet shown.
TEST_F(ExportJobs, ACancelThatComesAsTheFilesGoInPlaceEndsTheExportDoneWithThem)
{
    const model::Presentation d = deck(3);
    // One variable for all cases, captured by reference, so the hooks and the progress callback
    // follow the new token that each case puts here.
    std::shared_ptr<formats::CancelToken> cancel;
    std::atomic<bool> watched{false};
    // The image job hears of each slide's file from the slide's drawing thread,
    // after the file is ready; an earlier word may have taken it already, so a
    // word can come while the files go in place. Held here so that two do.
    std::atomic<int> ready{0};
    std::atomic<int> late{0};
    std::atomic<bool> committing{false};
    // With three slides, the word that makes ready 1 waits until ready is 3 and then tells. The
    // other two wait for committing, tell, and bring late to 2.
    const auto holdTwoWordsUntilTheCommit = [&](const std::function<void()>& tell) {
        const QDeadlineTimer deadline(30000);
        if (++ready == 1) {
            // The first word, once all three files are ready, takes them all.
            while (ready < 3 && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            tell();
            return;
        }
        while (!committing && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tell();
        ++late;
    };
    // The step waits for the context's loop to set watched, so it relies on running on another
    // thread than the context's. On the context's own thread it could only run into its deadline.
    exporttest::StepAtReplace platform;
    platform.step = [&] {
        // In the PDF case the token was already cancelled during the flush; in the image case this
        // is where the cancel happens.
        if (!cancel->isCancelled())
            cancel->cancel();
        // The late words reach the context's queue before the timer below is set.
        committing = true;
        const QDeadlineTimer held(30000);
        // For images ready is 3, so this waits until late is 2. For the PDF ready is 0, the
        // comparison is 0 < -1, and it goes on at once.
        while (late < ready - 1 && !held.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The context's watch sees the cancel within kCancelWatchMs; a timer of
        // three times that, set after the cancel, fires after it has.
        QMetaObject::invokeMethod(
            &context,
            [&] { QTimer::singleShot(3 * kCancelWatchMs, &context, [&] { watched = true; }); },
            Qt::QueuedConnection);
        const QDeadlineTimer deadline(30000);
        while (!watched && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const auto files = std::make_shared<const core::ExportFiles>(&platform);
    int toldAfterCancel = 0;
    // Counts the steps that are shown after the cancel, whenever the job told them.
    const auto progress = [&](const core::ExportProgress&) { toldAfterCancel += cancel->isCancelled() ? 1 : 0; };
    const QString pdf = dir.filePath(QStringLiteral("Deck.pdf"));
    const QString png = dir.filePath(QStringLiteral("Deck.png"));
    // The PDF's part is flushed on the job's thread just before it goes in place.
    // This thread's loop is held until then, so that every step the job told is
    // still waiting to be shown when Cancel is clicked.
    std::atomic<bool> flushing{false};
    std::atomic<bool> go{false};
    // Set before the job starts: a fast job flushes before this thread comes back.
    const auto holdTheFlush = [&] {
        // A handshake between two threads: the job's thread raises flushing and waits for go,
        // while the test's thread waits for flushing, cancels and raises go.
        platform.atFlush = [&] {
            flushing = true;
            const QDeadlineTimer deadline(30000);
            while (!go && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    };
    const auto holdTheLoopUntilTheFlush = [&] {
        // This sleeps and does not turn the event loop on purpose: turning it would show the
        // waiting steps before the cancel.
        const QDeadlineTimer deadline(30000);
        while (!flushing && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(flushing) << "the part was not flushed";
        // The cancel comes before go, so the job's thread leaves the flush with the token already
        // cancelled.
        cancel->cancel();
        go = true;
    };
    // Both kinds of job are brought to a future of the summary, so that one set of checks serves
    // them.
    struct Case {
        const char* name;
        std::function<model::Future<ExportSummary>()> run;
        QStringList files;
    };
    const std::vector<Case> cases = {
        {"PDF",
         [&] {
             PdfExportRequest request{pdfExportDefaults(), d, r.renderer, idsOf(3), QString(), QString(), {}};
             request.destination = pdf;
             request.files = files;
             holdTheFlush();
             auto run = runPdfJob(&context, request, cancel, progress);
             holdTheLoopUntilTheFlush();
             return run.then(&context, [](const PdfExportResult& result) { return result.summary; });
         },
         {pdf}},
        {"images",
         [&] {
             // Removes the flush step left by the PDF case; the image job is held by its words
             // instead.
             platform.atFlush = {};
             ImageExportRequest request{ImageExportOptions{}, d, r.renderer, idsOf(3), png, false, {}, files};
             // A thread a slide: the first word waits for the other two files.
             request.pool = std::make_shared<render::SlideImagePool>(render::FontRegistry::shared(), 3);
             request.telling = holdTwoWordsUntilTheCommit;
             return runImageJob(&context, request, cancel, progress);
         },
         imageTargets(png, 3, SlideImageFormat::png)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh token and cleared counters. flushing and go stay raised
        // after the PDF case, so a further case that holds the flush must lower them first.
        cancel = std::make_shared<formats::CancelToken>();
        watched = false;
        committing = false;
        ready = late = 0;
        toldAfterCancel = 0;
        const model::Future<ExportSummary> run = c.run();
        EXPECT_EQ(failureOf(run), std::nullopt)
            << "the files are in place, yet the export says it saved nothing: " << outcomeOf(run);
        // Guards the test's own premise: without a cancel, a successful end would prove nothing.
        ASSERT_TRUE(cancel->isCancelled()) << "the files went in place without the test's step";
        if (c.name == std::string("images")) {
            EXPECT_EQ(late.load(), 2) << "the slides' words did not come while the files went in place";
        }
        // failureOf also gives nullopt for a failure of an unknown kind, so the value is tested
        // before it is used.
        if (run.value()) {
            EXPECT_EQ(run.value()->paths, c.files);
        }
        for (const QString& file : c.files)
            EXPECT_GT(QFileInfo(file).size(), 100) << file.toStdString();
        QStringList names;
        for (const QString& file : c.files)
            names << QFileInfo(file).fileName();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), names) << "no part left";
        EXPECT_EQ(toldAfterCancel, 0) << "the progress moved on after Cancel";
        // The next case compares the folder's whole listing, so this case's files have to go.
        for (const QString& file : c.files)
            QFile::remove(file);
    }
}

TEST_F(ExportJobs, ImageJobWritesOneFilePerSlideOfTheSlidesAspect)
{
    const model::Presentation d = deck(3);
    ImageExportOptions options;
    options.size = ImageExportSize::hd720;
    const QString path = dir.filePath("Talk.png");
    ImageExportRequest request{options, d, r.renderer, idsOf(3), path, false, {}, {}};
    const ExportSummary summary =
        awaitFuture(runImageJob(&context, request, std::make_shared<formats::CancelToken>()));
    ASSERT_EQ(summary.paths, imageTargets(path, 3, SlideImageFormat::png));
    int64_t total = 0;
    // The expected size is worked out from the slide's box at 1280 and not fixed at 1280 by 720,
    // so the check holds for slides of another aspect.
    const auto box = r.renderer->renderSlide(d, "s1")->box;
    for (const QString& file : summary.paths) {
        const QImage image(file);
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        EXPECT_EQ(image.size(), QSize(pixelSize(box, 1280).first, pixelSize(box, 1280).second));
        total += QFileInfo(file).size();
    }
    EXPECT_EQ(summary.bytes, total);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3) << "no part file is left";

    options.format = SlideImageFormat::jpeg;
    request.options = options;
    // A single slide is written to exactly the path given, with no number added and the .jpe
    // ending kept.
    request.path = dir.filePath("One.jpe");
    request.slideIds = {"s2"};
    const ExportSummary jpeg = awaitFuture(runImageJob(&context, request, std::make_shared<formats::CancelToken>()));
    EXPECT_EQ(jpeg.paths, QStringList{dir.filePath("One.jpe")});
    EXPECT_TRUE(QFile(jpeg.paths.front()).open(QIODevice::ReadOnly));
}

TEST_F(ExportJobs, ImageJobCancelledOrRefusedLeavesEveryFileAsItWas)
{
    const model::Presentation d = deck(4);
    const QString path = dir.filePath("Deck.png");
    const QStringList targets = imageTargets(path, 4, SlideImageFormat::png);
    {
        // The inner scope closes the file, which flushes the old bytes to disk before a job looks
        // at it.
        QFile old(targets[2]);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old bytes");
    }
    ImageExportRequest request{ImageExportOptions{}, d, r.renderer, idsOf(4), path, false, {}, {}};
    // One taken name out of four is enough to refuse the whole export.
    EXPECT_EQ(failureOf(runImageJob(&context, request, std::make_shared<formats::CancelToken>())),
              core::ExportProblem::wouldReplace);

    request.replaceExisting = true;
    auto cancel = std::make_shared<formats::CancelToken>();
    // Cancels at the third of four slides, when replacing is allowed and some files are already
    // prepared. The listing below shows that none of them reached its name.
    auto run = runImageJob(&context, request, cancel, [&](const core::ExportProgress& p) {
        if (p.stage == core::ExportStage::preparing && p.done == 3)
            cancel->cancel();
    });
    EXPECT_EQ(failureOf(run), core::ExportProblem::cancelled);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Deck 03.png"})
        << "no new file and no part";
    QFile old(targets[2]);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old bytes"));

    // Cancelled at its first file, while the parts of the slides drawn ahead
    // are made and not yet filled: none of them is left either.
    ImageExportRequest longer{ImageExportOptions{}, deck(12), r.renderer, idsOf(12), dir.filePath("Long.png"), false,
                              {}, {}};
    auto early = std::make_shared<formats::CancelToken>();
    EXPECT_EQ(failureOf(runImageJob(&context, longer, early,
                                    [&](const core::ExportProgress& p) {
                                        if (p.stage == core::ExportStage::preparing && p.done == 1)
                                            early->cancel();
                                    })),
              core::ExportProblem::cancelled);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Deck 03.png"})
        << "no new file and no part";

    // The request still allows replacing, so only the missing slides can be the reason. A null
    // token is accepted on this path.
    request.slideIds.clear();
    EXPECT_EQ(failureOf(runImageJob(&context, request, nullptr)), core::ExportProblem::nothingToExport);
}

TEST_F(ExportJobs, ImageJobCancelledWhileItsLastFileIsWrittenLeavesNothing)
{
    // The cancel comes from the worker that writes the only file, just before
    // that worker would move it onto its name.
    auto cancel = std::make_shared<formats::CancelToken>();
    // The hook holds its token by value, so it goes on cancelling that one even after the variable
    // is given another.
    auto files = std::make_shared<const core::ExportFiles>(nullptr,
                                                           [cancel](const formats::SavePoint&) { cancel->cancel(); });
    // With one slide the first save is also the last. With three, the first save point reached
    // cancels the job while other files may be under way.
    for (const int slides : {1, 3}) {
        const QString path = dir.filePath(QStringLiteral("Cut%1.png").arg(slides));
        ImageExportRequest request{ImageExportOptions{}, deck(slides), r.renderer, idsOf(slides), path, false, {},
                                   files};
        EXPECT_EQ(failureOf(runImageJob(&context, request, cancel)), core::ExportProblem::cancelled) << slides;
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << slides << ": " << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
        // The token just used is cancelled, so the next round needs a new one, and new file access
        // with it, since the old hook would cancel the old token.
        cancel = std::make_shared<formats::CancelToken>();
        files = std::make_shared<const core::ExportFiles>(nullptr,
                                                          [cancel](const formats::SavePoint&) { cancel->cancel(); });
    }
}

} // namespace pellavo::desktop::export_jobs_test
