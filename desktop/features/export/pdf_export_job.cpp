#include "desktop/features/export/pdf_export_job.h"

#include "core/export/decoded_pictures.h"
#include "core/export/export_files.h"
#include "core/export/export_problem.h"
#include "core/export/pdf_export_run.h"
#include "desktop/features/export/export_road.h"
#include "formats/codec/document_codec.h"
#include "model/base/invariant.h"
#include "model/base/queued_call.h"
#include "model/base/worker_pool.h"
#include "model/document/document_root.h"
#include "model/geometry/path_data.h"
#include "render/canvas/draw_cancel.h"
#include "render/drawlist/draw_path.h"
#include "render/fonts/font_registry.h"
#include "render/pdf/pdf_prepass.h"
#include "render/raster/slide_image_pool.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>

#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <utility>

namespace pellavo::desktop {

namespace pdf_job {

render::PdfImageQuality qualityOf(core::PdfImageQuality quality)
{
    switch (quality) {
    case core::PdfImageQuality::screen: return render::PdfImageQuality::screen;
    case core::PdfImageQuality::dpi150: return render::PdfImageQuality::dpi150;
    case core::PdfImageQuality::dpi300: return render::PdfImageQuality::dpi300;
    case core::PdfImageQuality::original: return render::PdfImageQuality::original;
    }
    return render::PdfImageQuality::dpi150;
}

// What the job thread works from; values only, but for the pictures, which
// are read on any thread.
struct PdfWork {
    PdfExportRequest request;
    // Set by the user's cancel (through the run's watch) or by the run's end.
    std::shared_ptr<formats::CancelToken> stop;
    std::shared_ptr<const formats::CancelToken> user;
    model::QueuedTarget target;
    ExportProgressSink progress;
    // The destination's part, written as the file is; none for a file in memory.
    std::shared_ptr<core::ExportPartStream> part;
    // The faces of metafile text, made on the context's thread.
    render::PdfDrawnFonts drawnFonts;

    [[nodiscard]] bool stopped() const { return stop->isCancelled() || (user && user->isCancelled()); }
    // The same question, to be asked on any thread after the work is gone.
    [[nodiscard]] std::function<bool()> stoppedQuestion() const
    {
        return [stop = stop, user = user] { return stop->isCancelled() || (user && user->isCancelled()); };
    }
    void report(core::ExportStage stage, int done, int total) const
    {
        PELLAVO_ASSERT(0 <= done && done <= total, "progress counts within its stage");
        if (!progress)
            return;
        // Asked again where it arrives: a step posted just before Cancel would
        // otherwise move the bar after it.
        (void)target.post([progress = progress, p = core::ExportProgress{stage, done, total},
                           stopped = stoppedQuestion()] {
            if (!stopped())
                progress(p);
        });
    }
};

// The context's side of one export.
struct PdfRun : std::enable_shared_from_this<PdfRun> {
    model::Promise<PdfExportResult> out;
    bool settled = false;
    std::unique_ptr<CancelWatch> watch;
    std::shared_ptr<formats::CancelToken> stop;
    std::shared_ptr<core::ExportPartStream> part;
    std::shared_ptr<const core::ExportFiles> files;
    QPointer<QObject> context;
    // A cancel's answer waits for the part to be abandoned; the job's own answer,
    // coming meanwhile, is kept. A part found in place by then was put there
    // before the cancel reached it: the job's answer (the file exported) is the
    // one given, not a cancel that saved nothing.
    bool abandoning = false;
    bool awaitingJob = false;
    std::optional<std::pair<std::exception_ptr, PdfExportResult>> jobAnswer;

    void answer(std::exception_ptr failure, PdfExportResult* result)
    {
        if (failure)
            out.fail(failure);
        else
            out.complete(std::move(*result));
    }

    // A failure that comes before the job's own end (a cancel) answers once the
    // part the job may still be writing is gone, on a file worker, since the
    // job lets go of it only when it notices.
    void settle(std::exception_ptr failure, PdfExportResult* result, bool fromJob)
    {
        // Abandoning the part, then waiting for the job's answer: one after the other, both after the settle.
        PELLAVO_ASSERT(!(abandoning && awaitingJob) && (settled || (!abandoning && !awaitingJob)),
                       "a run abandons its part or waits for its job only once settled, one at a time");
        if (fromJob && abandoning) {
            jobAnswer.emplace(failure, failure ? PdfExportResult{} : std::move(*result));
            return;
        }
        if (fromJob && awaitingJob) {
            awaitingJob = false;
            answer(failure, result);
            return;
        }
        if (settled)
            return;
        settled = true;
        watch.reset();
        if (!failure) {
            out.complete(std::move(*result));
            return;
        }
        stop->cancel();
        if (fromJob || !part || !files || !context) {
            out.fail(failure);
            return;
        }
        abandoning = true;
        files->abandon(part).whenDone(context.data(), [run = shared_from_this(), failure](const model::Future<void>&) {
            PELLAVO_ASSERT(run->abandoning, "the part's abandon answers the run that abandons it");
            run->abandoning = false;
            if (!run->part->committed()) {
                run->out.fail(failure);
                return;
            }
            if (!run->jobAnswer) {
                run->awaitingJob = true;
                return;
            }
            auto [jobFailure, result] = std::move(*std::exchange(run->jobAnswer, std::nullopt));
            run->answer(jobFailure, &result);
        });
    }
};

using PdfRunRef = std::shared_ptr<PdfRun>;

// The threads PDF jobs run on, kept between exports: the faces a job thread has
// loaded to place text the PDF draws itself (a font engine per size, each a
// fontconfig match over every installed face) are that thread's own, so a
// person's next export finds them loaded. More than the exports that run at once.
model::WorkerPool& jobThreads()
{
    static model::WorkerPool* const pool = new model::WorkerPool(QStringLiteral("pellavo.pdfjob"), 16, 10 * 60 * 1000);
    return *pool;
}

// Waits for a slide drawn on the pool, looking at the cancel meanwhile.
render::DrawListRef awaitList(const PdfWork& work, std::future<render::DrawListRef>& list)
{
    while (list.wait_for(std::chrono::milliseconds(kCancelWatchMs)) != std::future_status::ready)
        if (work.stopped())
            throw core::ExportException(core::ExportProblem::cancelled);
    if (work.stopped())
        throw core::ExportException(core::ExportProblem::cancelled);
    return list.get();
}

// The job's slides asked of the pool a window ahead of the writer, so that a
// long deck is held drawn only a few slides at a time while the pages written
// keep the pool busy. Taken on the job thread.
class SlideSupply {
public:
    SlideSupply(const PdfWork& work, std::shared_ptr<render::SlideImagePool> pool, render::SlideImageDeckRef deck)
        : m_work(work), m_pool(std::move(pool)), m_deck(std::move(deck)),
          m_drawing(work.request.slideIds.size()), m_window(size_t(std::max(m_pool->threads(), 1)) * 2)
    {
    }

    // Asks the pool for the slides up to a window past `index`.
    void ask(size_t index)
    {
        const std::vector<QString>& ids = m_work.request.slideIds;
        for (const size_t until = std::min(ids.size(), index + 1 + m_window); m_asked < until; ++m_asked)
            m_drawing[m_asked] = m_pool->drawList(m_deck, ids[m_asked], m_work.stop);
    }

    render::DrawListRef take(size_t index)
    {
        ask(index);
        if (index >= m_asked || !m_drawing[index].valid())
            throw std::logic_error("slide pedido duas vezes na exportação PDF");
        // The writer asks for a slide once the one before is prepared: the
        // pictures read for that one alone can go.
        if (m_previous && m_work.request.pictures)
            m_work.request.pictures->slideDrawn(*m_previous);
        m_previous = awaitList(m_work, m_drawing[index]);
        return m_previous;
    }

private:
    const PdfWork& m_work;
    std::shared_ptr<render::SlideImagePool> m_pool;
    render::SlideImageDeckRef m_deck;
    std::vector<std::future<render::DrawListRef>> m_drawing;
    size_t m_window;
    size_t m_asked = 0;
    render::DrawListRef m_previous;
};

// Each slide's position in the job, the first where a slide comes twice.
std::map<QString, int> positionsOf(const std::vector<QString>& ids)
{
    std::map<QString, int> positions;
    for (size_t i = 0; i < ids.size(); ++i)
        positions.emplace(ids[i], int(i));
    return positions;
}

// How much each slide is magnified at most on its pages (1 where it is not
// placed), as the writer's feed works it out.
std::vector<double> placementScales(const std::vector<ExportPagePlan>& plans, int count, const model::Box& box)
{
    std::vector<double> scales(size_t(count), 0.0);
    for (const ExportPagePlan& plan : plans)
        for (const auto& [position, placed] : plan.slides)
            if (position >= 0 && position < count && box.width > 0)
                scales[size_t(position)] = std::max(scales[size_t(position)], placed.width / box.width);
    for (double& scale : scales)
        if (!(scale > 0) || !std::isfinite(scale))
            scale = 1.0;
    return scales;
}

// Whatever way the job ends, nothing more is planned ahead for it.
struct AheadClosed {
    std::shared_ptr<render::PdfPicturesAhead> ahead;
    ~AheadClosed() { ahead->close(); }
};

// The whole export on the job thread: answers the bytes and the summary, or
// throws what failed.
PdfExportResult exportOnThisThread(const PdfWork& work)
{
    QElapsedTimer clock;
    clock.start();
    const PdfExportRequest& request = work.request;
    const PdfExportOptions& options = request.options;
    const render::FontRegistry& fonts = request.fonts ? *request.fonts : render::FontRegistry::shared();
    const int count = int(request.slideIds.size());
    std::vector<render::PdfExportSlide> slides;
    std::vector<render::PdfExportPage> pages;
    int clippedNotes = 0;
    const render::PdfPictureSource pictureBytes = [pictures = request.pictures](const QString& id) {
        return pictures ? pictures->bytes(id) : std::nullopt;
    };
    // Each slide's pictures are planned, and its shadows rasterised, on the thread
    // that drew it, beside the other slides, for the page it goes on (the deck's
    // page box, which every slide's drawing has); the prepass takes them ready.
    auto ahead = std::make_shared<render::PdfPicturesAhead>(
        pictureBytes, qualityOf(options.quality), options.grayscale, work.stoppedQuestion(),
        render::PictureBudget::kAheadBytes, &fonts);
    ahead->setDrawnFonts(work.drawnFonts);
    const AheadClosed closed{ahead};
    const auto root = request.presentation.find<model::DocumentRoot>(model::Presentation::rootId());
    const model::Box pageBox = root ? root->slideSize().pointBox() : model::Box{};
    auto listed = [ahead, positions = positionsOf(request.slideIds),
                   scales = placementScales(pagePlan(count, options, pageBox), count, pageBox)](
                      const QString& id, const render::DrawList& list) {
        if (const auto at = positions.find(id); at != positions.end())
            ahead->offer(at->second, list.ops, scales[size_t(at->second)]);
    };
    // Slides are drawn as the writer comes to them; the first now, for the page plan.
    auto supply = std::make_shared<SlideSupply>(
        work, request.pool ? request.pool : makeExportPool(),
        exportDeckOf(request.presentation, request.pictures, request.fieldValues, std::move(listed)));
    // The part is made while the first slides draw; a destination that cannot
    // be written fails before any page is written, and drops the slides asked.
    supply->ask(0);
    if (work.part) {
        try {
            work.part->open();
        } catch (...) {
            work.stop->cancel();
            throw;
        }
    }
    slides.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QString& id = request.slideIds[size_t(i)];
        render::PdfExportSlide slide{nullptr, core::exportSlideTitle(request.presentation, id), id};
        if (i == 0)
            slide.drawList = supply->take(0);
        else
            slide.drawLater = [supply, i] { return supply->take(size_t(i)); };
        slide.box = slides.empty() ? slide.drawList->box : slides.front().box;
        slides.push_back(std::move(slide));
    }
    const std::vector<ExportPagePlan> plans = pagePlan(count, options, slides.front().box);
    std::vector<QString> titles;
    for (const auto& slide : slides)
        titles.push_back(slide.title);
    {
        // The notes of notes pages, laid out here as the pool lays out slides.
        const render::FontRegistry::Reading reading(fonts);
        render::SlideTextLayouter layouter(fonts);
        render::SlideRenderer renderer(request.fieldValues, layouter);
        PdfPages built = pdfPagesOf(plans, options, renderer, request.presentation, request.slideIds, titles);
        clippedNotes = built.clippedNotes;
        pages = std::move(built.pages);
    }
    if (work.stopped())
        throw core::ExportException(core::ExportProblem::cancelled);
    // A cancel stops the prepass inside a page's drawing too (shadows, heavy
    // paths); the run then fails as cancelled.
    const render::DrawCancelScope scope([&work] { return work.stopped(); });
    render::PdfPrepass prepass(options.grayscale, pictureBytes, qualityOf(options.quality), fonts);
    prepass.setDrawnFonts(work.drawnFonts);
    // Planned ahead for another page box, a picture would be planned at sizes the
    // prepass never asks.
    if (slides.front().box == pageBox)
        prepass.setAhead(ahead);
    else
        ahead->close();
    const int pageCount = int(pages.size());
    work.report(core::ExportStage::writing, 0, pageCount);
    const render::PdfWriteSettings settings{request.title, request.author, options.grayscale, 88,
                                            request.beforeWriterPage};
    QObject context;
    QEventLoop loop;
    // Slides are drawn as the pages are written: the pages written tell both.
    ExportProgressSink progress;
    if (work.progress)
        progress = [&work](const core::ExportProgress& p) { work.report(p.stage, p.done, p.total); };
    // The file goes into its part page by page, as the writer answers.
    std::function<void(const QByteArray&)> intoPart;
    if (work.part)
        intoPart = [part = work.part](const QByteArray& bytes) { part->write(bytes); };
    model::Future<render::PdfRunResult> running = core::runPdfExport(
        &context, prepass, std::move(slides), std::move(pages), settings, work.stop, progress, std::move(intoPart));
    running.whenDone(&context, [&loop](const model::Future<render::PdfRunResult>&) { loop.quit(); });
    if (!running.isDone())
        loop.exec();
    if (const auto error = running.error()) {
        // A slide still being drawn when the user cancelled fails the writer's
        // feed: that is the cancel, not a fault.
        if (work.stopped())
            throw core::ExportException(core::ExportProblem::cancelled);
        std::rethrow_exception(error);
    }
    const std::optional<render::PdfRunResult> result = running.value();
    PdfExportResult answer;
    ExportSummary& s = answer.summary;
    if (work.part) {
        if (work.stopped())
            throw core::ExportException(core::ExportProblem::cancelled);
        work.report(core::ExportStage::saving, 0, 1);
        s.bytes = work.part->size();
        work.part->commit();
        work.report(core::ExportStage::saving, 1, 1);
        s.paths = QStringList{work.part->destination()};
    } else {
        answer.bytes = result->bytes;
        s.bytes = result->bytes.size();
    }
    s.pages = pageCount;
    s.slides = count;
    s.elapsedMs = clock.elapsed();
    s.imageRuns = result->report.imageRuns;
    s.flattenedGradients = result->report.flattenedGradientAlpha;
    s.missingImages = prepass.missingImages();
    for (const QString& family : prepass.refusedFamilies())
        s.refusedFonts.insert(family);
    s.clippedNotes = clippedNotes;
    return answer;
}

} // namespace pdf_job
using namespace pdf_job;

PageDrawing pageDrawingOf(const ExportPagePlan& plan, render::SlidePainter& renderer,
                          const model::Presentation& presentation, const std::vector<QString>& slideIds)
{
    PageDrawing out;
    for (const auto& line : plan.lines)
        out.ops.push_back(render::DrawPath::make(
            QString(), model::PathData::line(line.first.x, line.first.y, line.second.x, line.second.y), nullptr,
            render::DrawStroke{0.5, kRuleLineArgb}));
    if (plan.notesBox && !plan.slides.empty()) {
        const size_t position = size_t(plan.slides.front().first);
        if (position < slideIds.size()) {
            render::NotesDrawing notes = renderer.renderNotes(presentation, slideIds[position], *plan.notesBox);
            out.notesClipped = notes.overflow;
            for (auto& op : notes.ops)
                out.ops.push_back(std::move(op));
        }
    }
    return out;
}

PdfPages pdfPagesOf(const std::vector<ExportPagePlan>& plans, const PdfExportOptions& options,
                    render::SlidePainter& renderer, const model::Presentation& presentation,
                    const std::vector<QString>& slideIds, const std::vector<QString>& titles)
{
    const std::optional<uint32_t> frame = options.frames && options.layout != ExportLayout::slides
                                              ? std::optional<uint32_t>(kExportFrameArgb)
                                              : std::nullopt;
    PdfPages out;
    out.pages.reserve(plans.size());
    for (const ExportPagePlan& plan : plans) {
        render::PdfExportPage page{plan.width, plan.height, {}, std::nullopt};
        for (const auto& placed : plan.slides)
            page.parts.emplace_back(render::PdfPlacedSlide{placed.first, placed.second, frame});
        PageDrawing drawing = pageDrawingOf(plan, renderer, presentation, slideIds);
        if (drawing.notesClipped)
            ++out.clippedNotes;
        if (!drawing.ops.empty())
            page.parts.emplace_back(std::move(drawing.ops));
        if (plan.slideIndex && size_t(*plan.slideIndex) < titles.size())
            page.outlineTitle = titles[size_t(*plan.slideIndex)];
        out.pages.push_back(std::move(page));
    }
    return out;
}

model::Future<PdfExportResult> runPdfJob(QObject* context, PdfExportRequest request,
                                         std::shared_ptr<const formats::CancelToken> cancel,
                                         ExportProgressSink progress)
{
    auto run = std::make_shared<PdfRun>();
    run->stop = std::make_shared<formats::CancelToken>();
    run->context = context;
    model::Future<PdfExportResult> answer = run->out.future();
    if (request.slideIds.empty()) {
        run->settle(std::make_exception_ptr(core::ExportException(core::ExportProblem::nothingToExport)), nullptr,
                    true);
        return answer;
    }
    if (!context || (cancel && cancel->isCancelled())) {
        run->settle(std::make_exception_ptr(core::ExportException(
                        context ? core::ExportProblem::cancelled : core::ExportProblem::internal)),
                    nullptr, true);
        return answer;
    }
    if (progress)
        progress(core::ExportProgress{core::ExportStage::preparing, 0, int(request.slideIds.size())});
    // The file work's owner stays on this thread: the job holds only the part.
    run->files = std::move(request.files);
    if (!request.destination.isEmpty()) {
        if (!run->files)
            run->files = std::make_shared<const core::ExportFiles>();
        run->part = run->files->partStream(request.destination);
    }
    auto work = std::make_shared<PdfWork>(
        PdfWork{std::move(request), run->stop, cancel, model::QueuedTarget(context), std::move(progress), run->part,
                render::PictureDecoder::registryFonts()});
    const std::weak_ptr<PdfRun> weak = run;
    if (cancel)
        run->watch = std::make_unique<CancelWatch>(context, cancel, [weak] {
            if (const PdfRunRef held = weak.lock())
                held->settle(std::make_exception_ptr(core::ExportException(core::ExportProblem::cancelled)), nullptr,
                             false);
        });
    // The job holds the run until its answer is on the context's thread, where
    // the run lets go of it.
    const bool started = jobThreads().start([work, run]() mutable {
        std::exception_ptr failure;
        auto result = std::make_shared<PdfExportResult>();
        try {
            *result = exportOnThisThread(*work);
        } catch (...) {
            failure = std::current_exception();
        }
        // Whatever failed, the part is gone before the answer (a part in place stays).
        if (work->part)
            work->part->abandon();
        const model::QueuedTarget target = work->target;
        work.reset();
        // The job's last act: the run goes there.
        (void)target.post([run = std::move(run), failure, result] { run->settle(failure, result.get(), true); });
    });
    if (!started) // the process is ending
        run->settle(std::make_exception_ptr(core::ExportException(core::ExportProblem::internal)), nullptr, true);
    return answer;
}

} // namespace pellavo::desktop
