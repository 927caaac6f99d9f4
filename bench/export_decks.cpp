// export_decks --png|--jpeg|--pdf|--pdf-exporter [--width PX] [--threads N] [--decks N] [--cancel-runs N]
//              [--layout slides|notes|handout] [--per-page N] [--paper slide|a4|letter] OUTDIR FILE...
//
// Opens each file through the document worker, as the program does, draws every
// slide and exports it: PNG and JPEG give one file per slide, "<name>-<n>.png" (or
// ".jpg"), PIXELS wide (1920 unless --width says otherwise) and as tall as the
// slide's aspect asks; PDF gives one file per deck, "<name>.pdf", one page per
// slide at the slide's size, written as the program writes it: the PDF writer's
// run with its cancel poll, each page's bytes into a part beside the destination
// as they are written, the part put in its place at the end (as
// ExportFiles::writeNow puts a file), so an existing file keeps its permissions.
// Both go through the program's own export jobs (runPdfJob, runImageJob): the
// slides drawn on the export pool, pictures read from the package and decoded
// on the drawing threads. --pdf-exporter writes through the exporter alone
// instead, each page's bytes to the file as the worker answers them, for
// comparison. With --layout the PDF's
// pages are those of the program's export of that layout: the page plan of the
// options (--per-page slides a handout page, 6 unless said otherwise; --paper, A4
// unless said otherwise), each slide framed on notes and handout pages, the rule
// lines and the speaker notes drawn as the export draws them; the file is then
// "<name>-<layout>.pdf" ("<name>-handout-<N>.pdf" for handouts), so that the
// pages of each layout can be put side by side. With --cancel-runs N each
// PDF deck is also exported N times more and cancelled from another thread at a
// time spread over the export's length, and a line "cancel<TAB>path<TAB>runs<TAB>
// worst ms<TAB>median ms" gives the time from the cancel to the run's failure. Prints one
// tab-separated line per file, in the order given: the input path, "ok" or "error: "
// and the reason, the pages written, the milliseconds the export took (from asking
// for the open to the last file written), and the bytes written. A summary line
// follows with the totals, the wall-clock time of the whole run and the peak
// resident memory of the process.
//
// Slides are drawn on one pool of N threads (one per core, at most 8, unless
// --threads says otherwise), and N decks are exported at once (unless --decks
// says otherwise), each opened as an earlier one ends, so that slides of several
// decks draw together; --decks 1 exports one deck at a time over the whole pool,
// as a person's export from the window runs. Files are written in slide order and
// hold the same bytes as with --threads 1. A deck
// without slides is refused ("error: nothingToExport"), as the program refuses it.
//
// Pictures are read from the package when a slide first needs them and decoded
// at the size they are drawn, as the program does; a picture that cannot be read
// or decoded is drawn as the missing-picture box.
#include "bench/await_future.h"
#include "core/export/decoded_pictures.h"
#include "core/export/export_files.h"
#include "core/export/export_options.h"
#include "core/export/pdf_export_run.h"
#include "core/network_guard/network_guard.h"
#include "desktop/features/export/export_plan.h"
#include "desktop/features/export/image_export_job.h"
#include "desktop/features/export/pdf_export_job.h"
#include "formats/codec/actor_failure.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/fontconfig_matches.h"
#include "render/pdf/pdf_exporter.h"
#include "render/pdf/pdf_prepass.h"
#include "render/pdf/pdf_writer.h"
#include "render/pictures/picture_decoder.h"
#include "render/raster/slide_image_pool.h"
#include "render/raster/slide_raster.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <sys/resource.h>

using namespace pellavo;

namespace {

enum class Target { png, jpeg, pdf, pdfExporter };

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

struct Exported {
    int pages = 0;
    int64_t bytes = 0;
};

using Clock = std::chrono::steady_clock;

// The exporter alone: each page's bytes to the file as the worker answers them.
void writeThroughExporter(render::PdfPrepass& prepass, std::vector<render::PdfExportSlide> slides,
                          std::vector<render::PdfExportPage> pages, const render::PdfWriteSettings& settings,
                          const QString& destination)
{
    QFile file(destination);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("could not write " + file.fileName().toStdString());
    QObject context;
    QEventLoop loop;
    std::optional<render::PdfExportReply> reply;
    bool written = true;
    const auto append = [&](const QByteArray& bytes) { written = written && file.write(bytes) == bytes.size(); };
    render::PdfExporter exporter(
        [&](const render::PdfExportReply& answer) {
            if (const auto* progress = std::get_if<render::PdfExportProgress>(&answer)) {
                append(progress->bytes);
                return;
            }
            if (const auto* done = std::get_if<render::PdfExportDone>(&answer))
                append(done->rest);
            reply = answer;
            loop.quit();
        },
        &context);
    exporter.exportPages(prepass, std::move(slides), std::move(pages), settings);
    loop.exec();
    if (const auto* failed = std::get_if<render::PdfExportFailed>(&*reply))
        throw std::runtime_error("export failed: " + failed->error.toStdString());
    if (!written || !file.flush())
        throw std::runtime_error("could not write " + file.fileName().toStdString());
}

// What an export's failure says on its line: an export problem by its name
// ("nothingToExport"), anything else by its message.
QString reasonOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::ExportException& e) {
        return core::valueName(e.problem());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

struct PdfMode {
    bool throughExporter = false;
    int cancelRuns = 0;
    // The export's options when a layout was asked for; one page a slide at the
    // slide's size otherwise.
    std::optional<core::PdfExportOptions> layout;
};

// "-notes", "-handout-6" and so on: what a layout adds to the file name.
QString layoutSuffix(const core::PdfExportOptions& options)
{
    switch (options.layout) {
    case core::ExportLayout::slides: return QStringLiteral("-slides");
    case core::ExportLayout::notes: return QStringLiteral("-notes");
    case core::ExportLayout::handout: return QStringLiteral("-handout-%1").arg(options.perPage);
    }
    return {};
}

QString pdfDestination(const QString& outDir, const QString& path, const PdfMode& mode)
{
    const QString base = QDir(outDir).filePath(QFileInfo(path).completeBaseName());
    return base + (mode.layout ? layoutSuffix(*mode.layout) : QString()) + QStringLiteral(".pdf");
}

// --pdf-exporter: the deck drawn here and fed to the exporter alone, each page's
// bytes to the file as the worker answers them.
Exported exportThroughExporter(const QString& outDir, const QString& path, render::FontRegistry& registry,
                               const PdfMode& mode)
{
    std::shared_ptr<formats::DocumentActor> actor = formats::DocumentActor::spawn();
    formats::OpenResult opened = actor->open(path).result.get();
    const model::Presentation& presentation = opened.presentation;
    if (presentation.slides().empty())
        throw core::ExportException(core::ExportProblem::nothingToExport);
    const auto pictures = core::DecodedPictures::ofPackage(actor, presentation);
    render::SlideTextLayouter layouter(registry);
    render::SlideRenderer renderer({}, layouter);
    std::vector<render::PdfExportSlide> slides;
    std::vector<QString> ids;
    std::vector<QString> titles;
    for (const auto& slide : presentation.slides()) {
        slides.push_back(render::PdfExportSlide{renderer.renderSlide(presentation, slide->id()),
                                                core::exportSlideTitle(presentation, slide->id()), slide->id()});
        ids.push_back(slide->id());
        titles.push_back(slides.back().title);
    }
    const core::PdfExportOptions options = mode.layout.value_or(desktop::pdfExportDefaults());
    const auto plans = desktop::pagePlan(int(slides.size()), options, slides.front().drawList->box);
    std::vector<render::PdfExportPage> pages =
        desktop::pdfPagesOf(plans, options, renderer, presentation, ids, titles).pages;
    render::PdfPrepass prepass(false, [&](const QString& id) { return pictures->bytes(id); },
                               render::PdfImageQuality::dpi150, registry);
    prepass.setDrawnFonts(render::PictureDecoder::registryFonts());
    const QString destination = pdfDestination(outDir, path, mode);
    writeThroughExporter(prepass, slides, pages, render::PdfWriteSettings{QFileInfo(path).completeBaseName(), {}, false, 88},
                         destination);
    Exported out;
    out.pages = int(pages.size());
    out.bytes = QFileInfo(destination).size();
    return out;
}

// One deck's export, from asking for the open to its last file.
struct DeckJob {
    QString path;
    Clock::time_point start;
    std::shared_ptr<formats::DocumentActor> actor;
    std::optional<model::Future<formats::OpenResult>> opening;
    bool done = false;
    std::optional<QString> error;
    Exported out;
    double ms = 0;
    std::vector<double> cancelLatencies;
};

// Exports the decks through the program's jobs, `threads` decks at once over one
// pool, and reports each deck's line in the order given as soon as it and those
// before it are done. A deck whose files an earlier deck writes too waits for
// that one, so that the later deck's files are those left, as one by one.
class DeckExport {
public:
    using Report = std::function<void(const DeckJob&)>;

    DeckExport(Target target, int width, QString outDir, PdfMode mode, int threads, int decks, Report report)
        : m_target(target), m_width(width), m_outDir(std::move(outDir)), m_mode(std::move(mode)),
          m_decks(std::max(decks, 1)), m_report(std::move(report)),
          m_pool(std::make_shared<render::SlideImagePool>(render::FontRegistry::shared(), std::max(threads, 1)))
    {
    }

    // `opening`: the first decks, whose opening was asked for already.
    void run(const std::vector<QString>& paths, std::vector<DeckJob> opening)
    {
        m_jobs.resize(paths.size());
        for (size_t k = 0; k < paths.size(); ++k) {
            m_jobs[k].path = paths[k];
            if (k < opening.size())
                m_jobs[k] = std::move(opening[k]);
        }
        startMore();
        // Every deck's end comes as an event on this thread: sleep until one does
        // (processEvents with a time limit would spin instead, taking a core from
        // the drawing threads).
        while (m_reported < m_jobs.size())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    static DeckJob startOpen(const QString& path)
    {
        DeckJob job;
        job.path = path;
        job.start = Clock::now();
        job.actor = formats::DocumentActor::spawn();
        job.opening = job.actor->open(path).reply;
        return job;
    }

private:
    [[nodiscard]] QString nameOf(size_t k) const { return QFileInfo(m_jobs[k].path).completeBaseName(); }

    void startMore()
    {
        while (m_active < size_t(m_decks) && m_next < m_jobs.size()) {
            const QString name = nameOf(m_next);
            if (m_writing.count(name))
                return; // its files wait for the earlier deck's
            m_writing.insert(name);
            ++m_active;
            begin(m_next++);
        }
    }

    void begin(size_t k)
    {
        DeckJob& job = m_jobs[k];
        if (m_target == Target::pdfExporter) {
            job.start = Clock::now();
            try {
                job.out = exportThroughExporter(m_outDir, job.path, render::FontRegistry::shared(), m_mode);
            } catch (...) {
                job.error = reasonOf(std::current_exception());
            }
            end(k);
            return;
        }
        if (!job.actor)
            job = startOpen(job.path);
        job.opening->whenDone(&m_context, [this, k](const model::Future<formats::OpenResult>& open) {
            m_jobs[k].opening.reset();
            if (const auto error = open.error()) {
                m_jobs[k].error = reasonOf(error);
                end(k);
                return;
            }
            exportDeck(k, open.value()->presentation);
        });
    }

    void exportDeck(size_t k, const model::Presentation& presentation)
    {
        DeckJob& job = m_jobs[k];
        std::vector<QString> ids;
        for (const auto& slide : presentation.slides())
            ids.push_back(slide->id());
        const auto pictures = core::DecodedPictures::ofPackage(job.actor, presentation);
        const QString base = QDir(m_outDir).filePath(QFileInfo(job.path).completeBaseName());
        const auto failed = [this, k](std::exception_ptr error) {
            m_jobs[k].error = reasonOf(error);
            end(k);
        };
        if (m_target == Target::pdf) {
            desktop::PdfExportRequest request{m_mode.layout.value_or(desktop::pdfExportDefaults()),
                                              presentation,
                                              nullptr,
                                              ids,
                                              QFileInfo(job.path).completeBaseName(),
                                              QString(),
                                              pictures};
            request.pool = m_pool;
            const QString destination = pdfDestination(m_outDir, job.path, m_mode);
            request.destination = destination;
            request.files = m_files;
            const auto cancel = std::make_shared<formats::CancelToken>();
            const auto runStart = Clock::now();
            desktop::runPdfJob(&m_context, request, cancel)
                .then(&m_context, [this, k, destination, request, runStart](desktop::PdfExportResult result) {
                    const double runMs = std::chrono::duration<double, std::milli>(Clock::now() - runStart).count();
                    m_jobs[k].out.pages = result.summary.pages;
                    m_jobs[k].out.bytes = QFileInfo(destination).size();
                    if (m_mode.cancelRuns > 0)
                        m_jobs[k].cancelLatencies = cancelLatencies(request, runMs);
                })
                .whenDone(&m_context, [this, k, failed](const model::Future<void>& done) {
                    if (const auto error = done.error())
                        failed(error);
                    else
                        end(k);
                });
            return;
        }
        desktop::ImageExportOptions options;
        options.format = m_target == Target::png ? core::SlideImageFormat::png : core::SlideImageFormat::jpeg;
        const QString suffix = m_target == Target::png ? QStringLiteral(".png") : QStringLiteral(".jpg");
        QStringList names;
        for (size_t n = 1; n <= ids.size(); ++n)
            names << base + QLatin1Char('-') + QString::number(n) + suffix;
        desktop::ImageExportRequest request{options, presentation, nullptr, ids, QString(), false, pictures, {}};
        request.pool = m_pool;
        request.targets = names;
        request.exactWidth = m_width;
        request.write = [this, k](const QString& path, const QByteArray& bytes) {
            if (!writeFile(path, bytes))
                throw std::runtime_error("could not write " + path.toStdString());
            ++m_jobs[k].out.pages;
            m_jobs[k].out.bytes += bytes.size();
        };
        desktop::runImageJob(&m_context, std::move(request), std::make_shared<formats::CancelToken>())
            .whenDone(&m_context, [this, k, failed](const model::Future<desktop::ExportSummary>& done) {
                if (const auto error = done.error())
                    failed(error);
                else
                    end(k);
            });
    }

    // Cancel latencies of the cancelled runs, in milliseconds: each cancelled
    // from another thread after a delay spread over `fullMs`, the length of a
    // whole run; a run that ended before its cancel does not count.
    std::vector<double> cancelLatencies(const desktop::PdfExportRequest& request, double fullMs)
    {
        std::vector<double> out;
        for (int r = 0; r < m_mode.cancelRuns; ++r) {
            auto cancel = std::make_shared<formats::CancelToken>();
            std::atomic<int64_t> cancelledAt{0};
            const auto delay = std::chrono::microseconds(int64_t(fullMs * 1000.0 * (r + 0.5) / m_mode.cancelRuns));
            auto run = desktop::runPdfJob(&m_context, request, cancel);
            model::WorkerPool user(QStringLiteral("pellavo.user"));
            user.start([&] {
                std::this_thread::sleep_for(delay);
                cancelledAt = Clock::now().time_since_epoch().count();
                cancel->cancel();
            });
            std::atomic<int64_t> failedAt{0};
            run.onFailure(&m_context, [&](std::exception_ptr) { failedAt = Clock::now().time_since_epoch().count(); });
            while (!run.isDone() || (run.isFailed() && failedAt == 0))
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            user.join();
            if (run.isFailed() && cancelledAt > 0)
                out.push_back(double(failedAt - cancelledAt) / 1e6);
        }
        return out;
    }

    void end(size_t k)
    {
        DeckJob& job = m_jobs[k];
        job.ms = std::chrono::duration<double, std::milli>(Clock::now() - job.start).count();
        job.done = true;
        job.actor.reset();
        m_writing.erase(nameOf(k));
        --m_active;
        while (m_reported < m_jobs.size() && m_jobs[m_reported].done)
            m_report(m_jobs[m_reported++]);
        startMore();
    }

    Target m_target;
    int m_width;
    QString m_outDir;
    PdfMode m_mode;
    int m_decks; // exported at once
    Report m_report;
    std::shared_ptr<render::SlideImagePool> m_pool;
    const std::shared_ptr<const core::ExportFiles> m_files = std::make_shared<const core::ExportFiles>();
    QObject m_context;
    std::vector<DeckJob> m_jobs;
    std::set<QString> m_writing;
    size_t m_next = 0;
    size_t m_active = 0;
    size_t m_reported = 0;
};

int usage()
{
    std::fprintf(stderr, "usage: export_decks --png|--jpeg|--pdf|--pdf-exporter [--width PX] [--threads N] "
                         "[--decks N] [--cancel-runs N] [--layout slides|notes|handout] [--per-page N] "
                         "[--paper slide|a4|letter] OUTDIR FILE...\n");
    return 2;
}

// The process's work; main ends it as the program's main does.
int run(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program starts.
    (void)render::FontconfigMatches::configureAhead();
    QGuiApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;

    int i = 1;
    std::optional<Target> target;
    int width = 1920;
    int threads = render::SlideImagePool::defaultThreads();
    std::optional<int> decks;
    PdfMode pdfMode;
    std::optional<core::PdfExportOptions> layout;
    int perPage = 6;
    std::optional<core::ExportPageSize> paper;
    for (; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--png")
            target = Target::png;
        else if (arg == "--jpeg")
            target = Target::jpeg;
        else if (arg == "--pdf")
            target = Target::pdf;
        else if (arg == "--pdf-exporter")
            target = Target::pdfExporter;
        else if (arg == "--cancel-runs" && i + 1 < argc) {
            bool ok = false;
            pdfMode.cancelRuns = QByteArray(argv[++i]).toInt(&ok);
            if (!ok || pdfMode.cancelRuns < 0)
                return usage();
        }
        else if (arg == "--layout" && i + 1 < argc) {
            const QByteArray name(argv[++i]);
            if (!layout)
                layout = desktop::printDefaults();
            if (name == "slides")
                layout->layout = core::ExportLayout::slides;
            else if (name == "notes")
                layout->layout = core::ExportLayout::notes;
            else if (name == "handout")
                layout->layout = core::ExportLayout::handout;
            else
                return usage();
        } else if (arg == "--per-page" && i + 1 < argc) {
            bool ok = false;
            perPage = QByteArray(argv[++i]).toInt(&ok);
            if (!ok || !std::set<int>{2, 3, 4, 6, 9}.count(perPage))
                return usage();
        } else if (arg == "--paper" && i + 1 < argc) {
            const QByteArray name(argv[++i]);
            if (name == "slide")
                paper = core::ExportPageSize::slide;
            else if (name == "a4")
                paper = core::ExportPageSize::a4;
            else if (name == "letter")
                paper = core::ExportPageSize::letter;
            else
                return usage();
        }
        else if (arg == "--width" && i + 1 < argc) {
            bool ok = false;
            width = QByteArray(argv[++i]).toInt(&ok);
            if (!ok || width < 1)
                return usage();
        } else if (arg == "--threads" && i + 1 < argc) {
            bool ok = false;
            threads = QByteArray(argv[++i]).toInt(&ok);
            if (!ok || threads < 1)
                return usage();
        } else if (arg == "--decks" && i + 1 < argc) {
            bool ok = false;
            decks = QByteArray(argv[++i]).toInt(&ok);
            if (!ok || *decks < 1)
                return usage();
        } else
            break;
    }
    if (!target || argc - i < 2)
        return usage();
    if ((paper || perPage != 6) && !layout)
        return usage(); // a page size or a handout without a layout says nothing
    if (layout) {
        if (*target != Target::pdf && *target != Target::pdfExporter)
            return usage();
        layout->perPage = perPage;
        if (paper)
            layout->pageSize = *paper;
        pdfMode.layout = layout;
    }
    const QString outDir = QString::fromLocal8Bit(argv[i++]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "export_decks: cannot make %s\n", argv[i - 1]);
        return 2;
    }
    formats::installFormatCodecs();
    render::FontRegistry& registry = render::FontRegistry::shared();

    int exported = 0;
    int failed = 0;
    int64_t totalPages = 0;
    int64_t totalBytes = 0;
    std::vector<QString> paths;
    for (; i < argc; ++i)
        paths.push_back(QString::fromLocal8Bit(argv[i]));
    const auto report = [&](const QString& path, const std::optional<QString>& error, const Exported& out, double ms) {
        const QString status = error ? QStringLiteral("error: ") + oneLine(*error) : QStringLiteral("ok");
        ++(error ? failed : exported);
        totalPages += out.pages;
        totalBytes += out.bytes;
        std::printf("%s\t%s\t%d\t%.1f\t%lld\n", path.toLocal8Bit().constData(), status.toUtf8().constData(), out.pages,
                    ms, static_cast<long long>(out.bytes));
        std::fflush(stdout);
    };
    const auto start = Clock::now();
    // The first decks open on their workers while the built-in faces load on this
    // thread: reading a deck needs no font.
    std::vector<DeckJob> opening;
    if (*target != Target::pdfExporter)
        for (size_t k = 0; k < paths.size() && k < size_t(decks.value_or(threads)); ++k) {
            opening.push_back(DeckExport::startOpen(paths[k]));
        }
    (void)registry.loadBundled();
    pdfMode.throughExporter = *target == Target::pdfExporter;
    DeckExport(*target, width, outDir, pdfMode, threads, decks.value_or(threads),
               [&](const DeckJob& job) {
                   report(job.path, job.error, job.out, job.ms);
                   if (pdfMode.cancelRuns > 0 && !job.error && *target == Target::pdf) {
                       std::vector<double> sorted = job.cancelLatencies;
                       std::sort(sorted.begin(), sorted.end());
                       std::printf("cancel\t%s\t%d\t%.1f\t%.1f\n", job.path.toLocal8Bit().constData(),
                                   int(sorted.size()), sorted.empty() ? 0.0 : sorted.back(),
                                   sorted.empty() ? 0.0 : sorted[sorted.size() / 2]);
                       std::fflush(stdout);
                   }
               })
        .run(paths, std::move(opening));
    const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("summary\t%d ok, %d errors\t%d files\t%lld pages\t%.1f ms total\t%lld bytes\tpeak %ld KiB\n",
                exported, failed, int(paths.size()), static_cast<long long>(totalPages), totalMs,
                static_cast<long long>(totalBytes), usage.ru_maxrss);
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::model::endProcess(run(argc, argv));
}
