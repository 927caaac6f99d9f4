#include "desktop/features/export/pdf_export_job.h"

#include "core/export/export_problem.h"
#include "core/export/pdf_export_run.h"
#include "formats/codec/document_codec.h"
#include "model/geometry/path_data.h"
#include "render/drawlist/draw_path.h"
#include "render/fonts/font_registry.h"
#include "render/pdf/pdf_prepass.h"
#include "render/slide/slide_renderer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <map>

namespace pellavo::desktop {

namespace pdf_job {

constexpr int kSlidesPerSlice = 8;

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

// One export from its first slide to its bytes; every step runs on the
// context's thread and holds the run alive until the next.
struct PdfRun {
    QPointer<QObject> context;
    PdfExportRequest request;
    std::shared_ptr<const formats::CancelToken> cancel;
    ExportProgressSink progress;
    model::Promise<PdfExportResult> out;
    QElapsedTimer clock;
    std::vector<render::DrawListRef> lists;
    std::vector<ExportPagePlan> plans;
    std::map<QString, std::optional<QByteArray>> bytes;
    std::vector<render::PdfExportSlide> slides;
    std::unique_ptr<render::PdfPrepass> prepass;
    int clippedNotes = 0;

    [[nodiscard]] int count() const { return int(request.slideIds.size()); }
    void report(core::ExportStage stage, int done, int total) const
    {
        if (progress)
            progress(core::ExportProgress{stage, done, total});
    }
    // True, and the run failed, once the user has cancelled.
    bool stopped()
    {
        if (!cancel || !cancel->isCancelled())
            return false;
        out.fail(core::ExportException(core::ExportProblem::cancelled));
        return true;
    }
};

using PdfRunRef = std::shared_ptr<PdfRun>;

void nextTurn(const PdfRunRef& run, void (*step)(const PdfRunRef&))
{
    if (!run->context) {
        run->out.fail(core::ExportException(core::ExportProblem::internal));
        return;
    }
    QTimer::singleShot(0, run->context.data(), [run, step] { step(run); });
}

// Catches what a step throws as the run's failure.
template <class F>
void guarded(const PdfRunRef& run, F body)
{
    try {
        body();
    } catch (...) {
        run->out.fail(std::current_exception());
    }
}

void write(const PdfRunRef& run);
void fetchPictures(const PdfRunRef& run);

void draw(const PdfRunRef& run)
{
    guarded(run, [&] {
        for (int k = 0; k < kSlidesPerSlice && int(run->lists.size()) < run->count(); ++k) {
            if (run->stopped())
                return;
            const QString& id = run->request.slideIds[run->lists.size()];
            run->lists.push_back(run->request.renderer->renderSlide(run->request.presentation, id));
        }
        if (int(run->lists.size()) < run->count()) {
            nextTurn(run, draw);
            return;
        }
        run->plans = pagePlan(run->count(), run->request.options, run->lists.front()->box);
        nextTurn(run, fetchPictures);
    });
}

// One slide a turn: the bytes of its pictures that no earlier slide read, then
// the slide joins the job.
void fetchPictures(const PdfRunRef& run)
{
    guarded(run, [&] {
        if (run->stopped())
            return;
        const size_t j = run->slides.size();
        if (j == run->lists.size()) {
            write(run);
            return;
        }
        const auto& ids = *run->lists[j]->assetIds();
        for (const QString& id : ids) {
            if (run->bytes.count(id))
                continue;
            run->bytes[id] = std::nullopt;
            if (!run->request.pictures)
                continue;
            // One read at a time: the step comes back here when it is done.
            run->request.pictures(id).whenDone(
                run->context.data(), [run, id](const model::Future<std::optional<QByteArray>>& read) {
                    run->bytes[id] = read.isFailed() ? std::nullopt : read.value().value_or(std::nullopt);
                    fetchPictures(run);
                });
            return;
        }
        const QString& slideId = run->request.slideIds[j];
        run->slides.push_back(render::PdfExportSlide{run->lists[j],
                                                     core::exportSlideTitle(run->request.presentation, slideId),
                                                     slideId});
        run->report(core::ExportStage::preparing, int(j) + 1, run->count());
        nextTurn(run, fetchPictures);
    });
}

void write(const PdfRunRef& run)
{
    const PdfExportOptions& options = run->request.options;
    std::vector<QString> titles;
    for (const auto& slide : run->slides)
        titles.push_back(slide.title);
    PdfPages built = pdfPagesOf(run->plans, options, *run->request.renderer, run->request.presentation,
                                run->request.slideIds, titles);
    run->clippedNotes = built.clippedNotes;
    std::vector<render::PdfExportPage> pages = std::move(built.pages);
    if (run->stopped())
        return;
    const render::FontRegistry& fonts = run->request.fonts ? *run->request.fonts : render::FontRegistry::shared();
    std::weak_ptr<PdfRun> weak = run;
    run->prepass = std::make_unique<render::PdfPrepass>(
        options.grayscale,
        [weak](const QString& id) -> std::optional<QByteArray> {
            const PdfRunRef held = weak.lock();
            if (!held)
                return std::nullopt;
            const auto at = held->bytes.find(id);
            return at == held->bytes.end() ? std::nullopt : at->second;
        },
        qualityOf(options.quality), fonts);
    const int pageCount = int(pages.size());
    run->report(core::ExportStage::writing, 0, pageCount);
    const render::PdfWriteSettings settings{run->request.title, run->request.author, options.grayscale, 88,
                                            run->request.beforeWriterPage};
    core::runPdfExport(run->context.data(), *run->prepass, run->slides, std::move(pages), settings, run->cancel,
                       run->progress)
        .whenDone(run->context.data(), [run, pageCount](const model::Future<render::PdfRunResult>& done) {
            if (const auto error = done.error()) {
                run->out.fail(error);
            } else {
                const std::optional<render::PdfRunResult> held = done.value();
                const render::PdfRunResult& result = *held;
                PdfExportResult answer;
                answer.bytes = result.bytes;
                ExportSummary& s = answer.summary;
                s.bytes = result.bytes.size();
                s.pages = pageCount;
                s.slides = run->count();
                s.elapsedMs = run->clock.elapsed();
                s.imageRuns = result.report.imageRuns;
                s.flattenedGradients = result.report.flattenedGradientAlpha;
                s.missingImages = run->prepass->missingImages();
                for (const QString& family : run->prepass->refusedFamilies())
                    s.refusedFonts.insert(family);
                s.clippedNotes = run->clippedNotes;
                run->out.complete(std::move(answer));
            }
            // The pictures the prepass decoded go with it.
            run->prepass.reset();
            run->bytes.clear();
        });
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
    run->clock.start();
    run->context = context;
    run->request = std::move(request);
    run->cancel = std::move(cancel);
    run->progress = std::move(progress);
    model::Future<PdfExportResult> answer = run->out.future();
    if (run->request.slideIds.empty() || !run->request.renderer) {
        run->out.fail(core::ExportException(core::ExportProblem::nothingToExport));
        return answer;
    }
    run->report(core::ExportStage::preparing, 0, run->count());
    draw(run);
    return answer;
}

} // namespace pellavo::desktop
