#include "desktop/features/export/image_export_job.h"

#include "core/export/decoded_pictures.h"
#include "core/export/export_files.h"
#include "core/export/export_problem.h"
#include "formats/codec/document_codec.h"
#include "render/raster/slide_raster.h"
#include "render/slide/slide_renderer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <future>

namespace pellavo::desktop {

namespace image_job {

// How often a slide's encoding worker is looked at; the interface thread never
// waits on it.
constexpr int kEncodePollMs = 4;

struct ImageRun {
    QPointer<QObject> context;
    ImageExportRequest request;
    std::shared_ptr<const formats::CancelToken> cancel;
    ExportProgressSink progress;
    model::Promise<ExportSummary> out;
    QElapsedTimer clock;
    QStringList targets;
    std::shared_ptr<const core::ExportFiles> files;
    core::ExportStagedList staged;
    std::shared_ptr<core::DecodedPictures> decoded;
    std::future<render::SlideImageFile> encoding;
    int64_t bytes = 0;

    [[nodiscard]] int count() const { return int(request.slideIds.size()); }
    [[nodiscard]] bool cancelled() const { return cancel && cancel->isCancelled(); }
    void report(core::ExportStage stage, int done, int total) const
    {
        if (progress)
            progress(core::ExportProgress{stage, done, total});
    }
};

using ImageRunRef = std::shared_ptr<ImageRun>;

// Every end goes through here: the staged parts are deleted and the pictures let
// go before the answer.
void finish(const ImageRunRef& run, std::exception_ptr failure)
{
    const auto settle = [run, failure] {
        if (run->decoded)
            run->decoded->dispose();
        if (failure) {
            run->out.fail(failure);
            return;
        }
        ExportSummary s;
        s.paths = run->targets;
        s.bytes = run->bytes;
        s.pages = s.slides = int(run->targets.size());
        s.elapsedMs = run->clock.elapsed();
        s.missingImages = run->decoded ? run->decoded->failedCount() : 0;
        run->out.complete(std::move(s));
    };
    if (!run->files || !run->context) {
        settle();
        return;
    }
    run->files->discard(run->staged).whenDone(run->context.data(), [settle](const model::Future<void>&) { settle(); });
}

void fail(const ImageRunRef& run, core::ExportProblem problem)
{
    finish(run, std::make_exception_ptr(core::ExportException(problem)));
}

void slide(const ImageRunRef& run);

void commit(const ImageRunRef& run)
{
    run->report(core::ExportStage::saving, 0, 1);
    run->files->commit(run->staged).whenDone(run->context.data(), [run](const model::Future<void>& done) {
        if (const auto error = done.error()) {
            finish(run, std::make_exception_ptr(core::ExportFiles::exportProblemOf(error)));
            return;
        }
        run->staged.clear();
        run->report(core::ExportStage::saving, 1, 1);
        finish(run, nullptr);
    });
}

void stage(const ImageRunRef& run, const QByteArray& file)
{
    const size_t i = run->staged.size();
    run->files->stage(run->targets[qsizetype(i)], file, *run->cancel)
        .whenDone(run->context.data(), [run, size = file.size()](const model::Future<std::shared_ptr<core::ExportStaged>>& done) {
            if (const auto error = done.error()) {
                finish(run, std::make_exception_ptr(core::ExportFiles::exportProblemOf(error)));
                return;
            }
            run->staged.push_back(*done.value());
            run->bytes += size;
            run->report(core::ExportStage::preparing, int(run->staged.size()), run->count());
            if (int(run->staged.size()) == run->count())
                commit(run);
            else
                QTimer::singleShot(0, run->context.data(), [run] { slide(run); });
        });
}

void awaitEncoding(const ImageRunRef& run)
{
    if (run->encoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        QTimer::singleShot(kEncodePollMs, run->context.data(), [run] { awaitEncoding(run); });
        return;
    }
    QByteArray file;
    try {
        file = run->encoding.get().bytes;
    } catch (...) {
        finish(run, std::current_exception());
        return;
    }
    if (run->cancelled()) {
        fail(run, core::ExportProblem::cancelled);
        return;
    }
    stage(run, file);
}

void slide(const ImageRunRef& run)
{
    if (run->cancelled()) {
        fail(run, core::ExportProblem::cancelled);
        return;
    }
    try {
        const size_t i = run->staged.size();
        const render::DrawListRef list =
            run->request.renderer->renderSlide(run->request.presentation, run->request.slideIds[i]);
        const auto size = pixelSize(list->box, requestedWidth(run->request.options));
        run->decoded->prepare(*list).whenDone(run->context.data(), [run, list, size](const model::Future<void>&) {
            if (run->cancelled()) {
                fail(run, core::ExportProblem::cancelled);
                return;
            }
            try {
                // Held by the drawing worker too: it may outlive the run.
                std::shared_ptr<core::DecodedPictures> decoded = run->decoded;
                const auto format = run->request.options.format == SlideImageFormat::jpeg
                                        ? render::SlideImageFormat::jpeg
                                        : render::SlideImageFormat::png;
                run->encoding = render::SlideImageExport::renderFile(
                    *list, format, size.first, size.second, run->request.options.jpegQuality,
                    [decoded](const QString& id, double w, double h) { return decoded->picture(id, w, h); });
            } catch (...) {
                finish(run, std::current_exception());
                return;
            }
            awaitEncoding(run);
        });
    } catch (...) {
        finish(run, std::current_exception());
    }
}

} // namespace image_job
using namespace image_job;

model::Future<ExportSummary> runImageJob(QObject* context, ImageExportRequest request,
                                          std::shared_ptr<const formats::CancelToken> cancel,
                                          ExportProgressSink progress)
{
    auto run = std::make_shared<ImageRun>();
    run->clock.start();
    run->context = context;
    run->request = std::move(request);
    run->cancel = cancel ? std::move(cancel) : std::make_shared<const formats::CancelToken>();
    run->progress = std::move(progress);
    model::Future<ExportSummary> answer = run->out.future();
    if (run->request.slideIds.empty() || !run->request.renderer) {
        fail(run, core::ExportProblem::nothingToExport);
        return answer;
    }
    const SlideImageFormat format = run->request.options.format;
    if (!run->request.replaceExisting && !existingTargets(run->request.path, run->count(), format).isEmpty()) {
        fail(run, core::ExportProblem::wouldReplace);
        return answer;
    }
    run->targets = imageTargets(run->request.path, run->count(), format);
    run->files = run->request.files ? run->request.files : std::make_shared<const core::ExportFiles>();
    run->decoded = run->request.pictures;
    if (!run->decoded)
        run->decoded = std::make_shared<core::DecodedPictures>(core::DecodedPictures::BytesOf(
            [](const QString&) { return model::Future<std::optional<QByteArray>>::ready(std::nullopt); }));
    slide(run);
    return answer;
}

} // namespace pellavo::desktop
