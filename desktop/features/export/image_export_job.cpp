#include "desktop/features/export/image_export_job.h"

#include "core/export/decoded_pictures.h"
#include "desktop/features/export/export_road.h"
#include "model/base/invariant.h"
#include "model/base/queued_call.h"
#include "core/export/export_files.h"
#include "core/export/export_problem.h"
#include "formats/codec/document_codec.h"
#include "render/raster/slide_image_pool.h"
#include "render/raster/slide_raster.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <stdexcept>

namespace pellavo::desktop {

namespace image_job {

struct ImageRun {
    QPointer<QObject> context;
    ImageExportRequest request;
    std::shared_ptr<const formats::CancelToken> cancel; // the run's own
    std::shared_ptr<const formats::CancelToken> user;
    ExportProgressSink progress;
    model::Promise<ExportSummary> out;
    QElapsedTimer clock;
    QStringList targets;
    std::shared_ptr<const core::ExportFiles> files;
    core::ExportStagedList staged;
    std::shared_ptr<core::DecodedPictures> decoded;
    std::shared_ptr<render::SlideImagePool> pool;
    render::SlideImageDeckRef deck;
    render::SlideImageRequest drawing;
    // The slides asked of the pool and not handed on yet, in slide order.
    std::deque<std::future<render::SlideImageFile>> drawn;
    size_t asked = 0;
    size_t taken = 0;  // files taken from the pool, in slide order
    size_t handed = 0; // files staged (or written)
    int staging = 0;   // files being staged now
    // An end that came while files were being staged waits for them: their
    // parts are deleted with the others before the answer.
    std::function<void()> afterStagings;
    // The staged parts by slide, for the commit, which moves them in that order.
    std::vector<std::shared_ptr<core::ExportStaged>> stagedAt;
    // Each file's part, created by a worker while its slide is drawn, until it
    // is staged.
    std::vector<std::shared_ptr<core::ExportPartStream>> ahead;
    bool ended = false;
    // Once the files are being moved onto their names a cancel no longer ends the
    // run: some may be in place already, and the commit's answer tells. Set and
    // read on the context's thread only, so that a cancel is decided in one place
    // (stoppedByCancel) against it.
    bool committing = false;
    // The last file's worker moves the set onto its names itself when no cancel
    // came first: whichever of it and stoppedByCancel takes this first decides
    // (0: open, 1: the worker's commit, 2: cancelled).
    std::shared_ptr<std::atomic<int>> decision;
    std::unique_ptr<CancelWatch> watch;
    int64_t bytes = 0;
    // The run holds itself from its start to its answer: the pool's threads hold
    // it only weakly, so that it always goes on the context's thread.
    std::shared_ptr<ImageRun> self;
    QMetaObject::Connection contextGone;

    [[nodiscard]] int count() const { return int(request.slideIds.size()); }
    [[nodiscard]] bool cancelled() const { return cancel->isCancelled() || (user && user->isCancelled()); }
    // Slides drawing or drawn ahead of the one staged: enough to keep every
    // thread busy while a file is staged.
    [[nodiscard]] size_t window() const { return size_t(2 * std::max(pool->threads(), 1)); }
    // Nothing after Cancel: the bar would move on behind it until the watch comes.
    void report(core::ExportStage stage, int done, int total) const
    {
        PELLAVO_ASSERT(0 <= done && done <= total, "progress counts within its stage");
        if (progress && !cancelled())
            progress(core::ExportProgress{stage, done, total});
    }
};

using ImageRunRef = std::shared_ptr<ImageRun>;

// Every end goes through here, once: the staged parts are deleted and the
// pictures let go before the answer.
void finish(const ImageRunRef& run, std::exception_ptr failure)
{
    if (run->ended)
        return;
    run->ended = true;
    run->watch.reset();
    // Slides still queued for this run are dropped by the pool.
    if (failure)
        std::const_pointer_cast<formats::CancelToken>(run->cancel)->cancel();
    run->drawn.clear();
    const auto settle = [run, failure] {
        QObject::disconnect(run->contextGone);
        run->self.reset();
        if (run->decoded)
            run->decoded->dispose();
        run->deck.reset();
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
    const auto discard = [run, settle] {
        run->files->discard(run->staged, std::exchange(run->ahead, {}))
            .whenDone(run->context.data(), [settle](const model::Future<void>&) { settle(); });
    };
    if (run->staging > 0)
        run->afterStagings = discard;
    else
        discard();
}

void fail(const ImageRunRef& run, core::ExportProblem problem)
{
    finish(run, std::make_exception_ptr(core::ExportException(problem)));
}

// The one place a cancel ends the run: before the commit it ends it with
// nothing saved; once the commit has begun it comes too late, and the run ends
// with the commit's answer (done, with its files). The watch and every late
// word of the pool come through here.
bool stoppedByCancel(const ImageRunRef& run)
{
    if (run->ended || run->committing || !run->cancelled())
        return false;
    if (int open = 0; run->decision && !run->decision->compare_exchange_strong(open, 2))
        return false; // the moves have begun
    fail(run, core::ExportProblem::cancelled);
    return true;
}

void pump(const ImageRunRef& run);

void commit(const ImageRunRef& run)
{
    PELLAVO_ASSERT(!run->ended && !run->committing, "a run commits once, before its end");
    run->report(core::ExportStage::saving, 0, 1);
    run->committing = true;
    run->files->commit(core::ExportStagedList(run->stagedAt.begin(), run->stagedAt.end())).whenDone(run->context.data(), [run](const model::Future<void>& done) {
        if (run->ended)
            return;
        if (const auto error = done.error()) {
            finish(run, std::make_exception_ptr(core::ExportFiles::exportProblemOf(error)));
            return;
        }
        run->staged.clear();
        run->report(core::ExportStage::saving, 1, 1);
        finish(run, nullptr);
    });
}

// Asks the pool for slides until the window is full; each tells the run, on
// the context's thread, when it is drawn.
void ask(const ImageRunRef& run)
{
    const std::weak_ptr<ImageRun> weak = run;
    const model::QueuedTarget target(run->context.data());
    while (run->asked < run->request.slideIds.size() && run->drawn.size() < run->window()) {
        if (run->files)
            run->ahead[run->asked] = run->files->openAhead(run->targets[qsizetype(run->asked)]);
        const QString& id = run->request.slideIds[run->asked++];
        run->drawn.push_back(run->pool->draw(
            run->deck, id, run->drawing,
            [weak, target, telling = run->request.telling] {
                const auto tell = [&] {
                    (void)target.post([weak] {
                        if (const ImageRunRef held = weak.lock())
                            pump(held);
                    });
                };
                if (telling)
                    telling(tell);
                else
                    tell();
            },
            run->cancel));
    }
}

void handed(const ImageRunRef& run, qsizetype size)
{
    ++run->handed;
    run->bytes += size;
    run->report(core::ExportStage::preparing, int(run->handed), run->count());
    if (int(run->handed) == run->count()) {
        if (run->request.write)
            finish(run, nullptr);
        else
            commit(run);
        return;
    }
    pump(run);
}

// Counts a staging back and answers whether the job goes on with it. A job
// that ended while the part was staged keeps the part (`staged`, when there is
// one) with the others and, once the last staging is back, does what waited
// for them; a staging that failed ends the job.
bool backFromStaging(const ImageRunRef& run, const std::exception_ptr& error,
                     std::shared_ptr<core::ExportStaged> staged)
{
    --run->staging;
    if (run->ended) {
        if (staged)
            run->staged.push_back(std::move(staged));
        if (run->staging == 0 && run->afterStagings)
            std::exchange(run->afterStagings, nullptr)();
        return false;
    }
    if (error) {
        finish(run, std::make_exception_ptr(core::ExportFiles::exportProblemOf(error)));
        return false;
    }
    return true;
}

// The last file when every other one is staged: its worker goes on from its
// sync to the moves of the whole set, unless a cancel came first.
void stageLast(const ImageRunRef& run, size_t index, const QByteArray& file)
{
    ++run->staging;
    run->decision = std::make_shared<std::atomic<int>>(0);
    auto claim = [decision = run->decision, cancel = run->cancel, user = run->user] {
        if (cancel->isCancelled() || (user && user->isCancelled()))
            return false;
        int open = 0;
        return decision->compare_exchange_strong(open, 1);
    };
    const core::ExportStagedList earlier(run->stagedAt.begin(), run->stagedAt.begin() + qsizetype(index));
    run->files->stageAndCommit(run->ahead[index], file, earlier, std::move(claim), *run->cancel)
        .whenDone(run->context.data(), [run, index, size = file.size()](
                                           const model::Future<core::ExportLastStage>& done) {
            if (!backFromStaging(run, done.error(),
                                 !done.error() && !done.value()->committing ? done.value()->staged : nullptr))
                return;
            const core::ExportLastStage out = *done.value();
            run->ahead[index].reset();
            run->stagedAt[index] = out.staged;
            run->staged.push_back(out.staged);
            if (!out.committing) {
                // Refused for a cancel.
                if (!stoppedByCancel(run))
                    fail(run, core::ExportProblem::cancelled);
                return;
            }
            run->committing = true;
            ++run->handed;
            run->bytes += size;
            run->report(core::ExportStage::preparing, int(run->handed), run->count());
            run->report(core::ExportStage::saving, 0, 1);
            if (out.failure) {
                finish(run, std::make_exception_ptr(*out.failure));
                return;
            }
            run->staged.clear();
            run->report(core::ExportStage::saving, 1, 1);
            finish(run, nullptr);
        });
}

// Files staged at once: each part is synced to disk on a worker of its own,
// which takes about as long as drawing a small slide.
constexpr int kStagings = 4;

// Hands on the drawn files in slide order, a few stagings at a time.
void pump(const ImageRunRef& run)
{
    // Every file is handed on once the commit has begun; a slide's word that
    // comes after it (its thread tells only after its file is ready, and an
    // earlier pump may have taken the file) has nothing left to do.
    while (!run->ended && !run->committing && run->staging < kStagings) {
        if (stoppedByCancel(run))
            return;
        if (run->drawn.empty() || run->drawn.front().wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        QByteArray file;
        try {
            file = run->drawn.front().get().bytes;
        } catch (...) {
            finish(run, std::current_exception());
            return;
        }
        run->drawn.pop_front();
        ask(run);
        const size_t index = run->taken++;
        const QString& target = run->targets[qsizetype(index)];
        if (run->request.write) {
            try {
                run->request.write(target, file);
            } catch (...) {
                finish(run, std::current_exception());
                return;
            }
            handed(run, file.size());
            return;
        }
        if (int(run->handed) == run->count() - 1 && run->staging == 0) {
            stageLast(run, index, file);
            return;
        }
        ++run->staging;
        run->files->stage(run->ahead[index], file, *run->cancel)
            .whenDone(run->context.data(), [run, index, size = file.size()](
                                               const model::Future<std::shared_ptr<core::ExportStaged>>& done) {
                if (!backFromStaging(run, done.error(), done.error() ? nullptr : *done.value()))
                    return;
                run->ahead[index].reset();
                run->staged.push_back(*done.value());
                run->stagedAt[index] = *done.value();
                handed(run, size);
            });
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
    // The run cancels its own token to drop its queued slides when it fails.
    run->cancel = std::make_shared<formats::CancelToken>();
    run->user = cancel;
    run->progress = std::move(progress);
    model::Future<ExportSummary> answer = run->out.future();
    if (run->request.slideIds.empty()) {
        fail(run, core::ExportProblem::nothingToExport);
        return answer;
    }
    const SlideImageFormat format = run->request.options.format;
    if (run->request.targets) {
        run->targets = *run->request.targets;
        if (run->targets.size() != run->count())
            throw std::invalid_argument("um nome por slide");
    } else {
        if (!run->request.replaceExisting && !existingTargets(run->request.path, run->count(), format).isEmpty()) {
            fail(run, core::ExportProblem::wouldReplace);
            return answer;
        }
        run->targets = imageTargets(run->request.path, run->count(), format);
        run->files = run->request.files ? run->request.files : std::make_shared<const core::ExportFiles>();
        run->stagedAt.resize(size_t(run->count()));
        run->ahead.resize(size_t(run->count()));
    }
    run->decoded = run->request.pictures;
    run->pool = run->request.pool ? run->request.pool : makeExportPool();
    run->deck = exportDeckOf(run->request.presentation, run->decoded, run->request.fieldValues);
    const int width = run->request.exactWidth.value_or(requestedWidth(run->request.options));
    run->drawing.format =
        format == SlideImageFormat::jpeg ? render::SlideImageFormat::jpeg : render::SlideImageFormat::png;
    run->drawing.width = width;
    run->drawing.quality = run->request.options.jpegQuality;
    if (!run->request.exactWidth)
        run->drawing.sizeOf = [width](const model::Box& box) { return pixelSize(box, width); };
    // The user's cancel reaches the run's own token, and the run, at once.
    const std::weak_ptr<ImageRun> weak = run;
    if (cancel)
        run->watch = std::make_unique<CancelWatch>(context, cancel, [weak] {
            if (const ImageRunRef held = weak.lock())
                (void)stoppedByCancel(held);
        });
    if (cancel && cancel->isCancelled()) {
        fail(run, core::ExportProblem::cancelled);
        return answer;
    }
    run->self = run;
    run->contextGone = QObject::connect(context, &QObject::destroyed, [weak] {
        if (const ImageRunRef held = weak.lock()) {
            held->context = nullptr;
            fail(held, core::ExportProblem::internal);
        }
    });
    ask(run);
    return answer;
}

} // namespace pellavo::desktop
