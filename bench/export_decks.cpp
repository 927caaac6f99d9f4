// export_decks --png|--jpeg|--pdf|--pdf-exporter [--width PX] [--threads N] [--cancel-runs N]
//              [--layout slides|notes|handout] [--per-page N] [--paper slide|a4|letter] OUTDIR FILE...
//
// Opens each file through the document worker, as the program does, draws every
// slide and exports it: PNG and JPEG give one file per slide, "<name>-<n>.png" (or
// ".jpg"), PIXELS wide (1920 unless --width says otherwise) and as tall as the
// slide's aspect asks; PDF gives one file per deck, "<name>.pdf", one page per
// slide at the slide's size, written as the program writes it: the PDF writer's
// run with its cancel poll, then the file staged beside its destination and put in
// its place (ExportFiles::writeNow), so an existing file keeps its permissions.
// --pdf-exporter writes through the exporter alone instead, each page's bytes to
// the file as the worker answers them, for comparison. With --layout the PDF's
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
// PNG and JPEG slides are drawn several at once, slides of one deck and of the next
// decks alike, on N threads (one per core, at most 8, unless --threads says
// otherwise); the next decks are opened while earlier ones draw. Files are still
// written in slide order and hold the same bytes as with --threads 1. PDF decks are
// exported N at once, each on a thread of its own that opens it, prepares its pages
// and feeds its own export worker, as the program feeds one from its interface
// thread; each file holds what it holds with --threads 1.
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
#include "desktop/features/export/pdf_export_job.h"
#include "formats/codec/actor_failure.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_threads.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "render/fonts/font_registry.h"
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
#include <malloc.h>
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

// Cancel latencies of `runs` cancelled runs, in milliseconds: each cancelled from
// another thread after a delay spread over `fullMs`, the length of a whole run;
// a run that ended before its cancel does not count.
std::vector<double> cancelLatencies(int runs, double fullMs, const std::function<render::PdfPrepass&()>& freshPrepass,
                                    const std::vector<render::PdfExportSlide>& slides,
                                    const std::vector<render::PdfExportPage>& pages,
                                    const render::PdfWriteSettings& settings)
{
    std::vector<double> out;
    QObject context;
    for (int r = 0; r < runs; ++r) {
        auto cancel = std::make_shared<formats::CancelToken>();
        std::atomic<int64_t> cancelledAt{0};
        const auto delay = std::chrono::microseconds(int64_t(fullMs * 1000.0 * (r + 0.5) / runs));
        auto run = core::runPdfExport(&context, freshPrepass(), slides, pages, settings, cancel);
        std::thread user([&] {
            std::this_thread::sleep_for(delay);
            cancelledAt = Clock::now().time_since_epoch().count();
            cancel->cancel();
        });
        std::atomic<int64_t> failedAt{0};
        run.onFailure(&context, [&](std::exception_ptr) { failedAt = Clock::now().time_since_epoch().count(); });
        while (!run.isDone() || (run.isFailed() && failedAt == 0))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        user.join();
        if (run.isFailed() && cancelledAt > 0)
            out.push_back(double(failedAt - cancelledAt) / 1e6);
    }
    return out;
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

// One PDF, drawn and written here as the program writes it. Drawing waits for
// fontsLoaded; reading the deck needs no font.
Exported exportPdf(const QString& outDir, const QString& path, render::FontRegistry& registry,
                   const std::shared_future<void>& fontsLoaded, const PdfMode& mode,
                   std::vector<double>* latencies = nullptr)
{
    std::shared_ptr<formats::DocumentActor> actor = formats::DocumentActor::spawn();
    formats::OpenResult opened = actor->open(path).result.get();
    fontsLoaded.wait();
    const model::Presentation& presentation = opened.presentation;
    const auto pictures = core::DecodedPictures::ofPackage(actor, presentation);
    render::SlideTextLayouter layouter(registry);
    render::SlideRenderer renderer({}, layouter);
    const QString base = QDir(outDir).filePath(QFileInfo(path).completeBaseName());

    std::optional<render::PdfPrepass> prepass;
    const auto freshPrepass = [&]() -> render::PdfPrepass& {
        prepass.emplace(false, [&](const QString& id) { return pictures->bytes(id); }, render::PdfImageQuality::dpi150,
                        registry);
        return *prepass;
    };
    std::vector<render::PdfExportSlide> slides;
    std::vector<render::PdfExportPage> pages;
    int number = 0;
    for (const auto& slide : presentation.slides()) {
        const render::DrawListRef list = renderer.renderSlide(presentation, slide->id());
        const QString title = core::exportSlideTitle(presentation, slide->id());
        slides.push_back(render::PdfExportSlide{list, title, slide->id()});
        render::PdfExportPage page{list->box.width, list->box.height, {}, title};
        page.parts.emplace_back(render::PdfPlacedSlide{number, model::Box{0, 0, list->box.width, list->box.height}});
        pages.push_back(std::move(page));
        ++number;
    }
    QString destination = base + QStringLiteral(".pdf");
    if (mode.layout && !slides.empty()) {
        // The program's own pages of the layout, from the same plan and drawing.
        std::vector<QString> ids;
        std::vector<QString> titles;
        for (const auto& slide : slides) {
            ids.push_back(slide.id);
            titles.push_back(slide.title);
        }
        const auto plans = desktop::pagePlan(int(slides.size()), *mode.layout, slides.front().drawList->box);
        pages = desktop::pdfPagesOf(plans, *mode.layout, renderer, presentation, ids, titles).pages;
        destination = base + layoutSuffix(*mode.layout) + QStringLiteral(".pdf");
    }
    const render::PdfWriteSettings settings{QFileInfo(path).completeBaseName(), {}, false, 88};
    double runMs = 0;
    if (mode.throughExporter) {
        writeThroughExporter(freshPrepass(), slides, pages, settings, destination);
    } else {
        // As the program does: the run on this thread's event loop, then the file
        // staged and committed off it.
        QObject context;
        const auto cancel = std::make_shared<formats::CancelToken>();
        const auto runStart = Clock::now();
        const render::PdfRunResult result =
            bench::await(core::runPdfExport(&context, freshPrepass(), slides, pages, settings, cancel));
        runMs = std::chrono::duration<double, std::milli>(Clock::now() - runStart).count();
        const core::ExportFiles files;
        bench::await(files.writeNow(destination, result.bytes, *cancel));
    }
    if (mode.cancelRuns > 0 && latencies)
        *latencies = cancelLatencies(mode.cancelRuns, runMs, freshPrepass, slides, pages, settings);
    Exported out;
    out.pages = int(pages.size());
    out.bytes = QFileInfo(destination).size();
    return out;
}


// What one deck's export came to, for its line.
struct DeckOutcome {
    std::optional<QString> error;
    Exported out;
    double ms = 0;
    std::vector<double> cancelLatencies;
};

// PDF export of many decks, `threads` at once: each thread takes the next deck,
// exports it from open to file and hands its outcome back; done is called on the
// calling thread in the order given, as soon as a deck and those before it are done.
// A deck whose file name an earlier deck writes too waits for that one, so that
// the later deck's file is the one left, as when they run one by one. The first
// decks open while loadFonts runs here.
template <class LoadFonts, class Done>
void exportPdfs(const std::vector<QString>& paths, const QString& outDir, render::FontRegistry& registry,
                int threads, const PdfMode& mode, LoadFonts loadFonts, Done done)
{
    std::promise<void> fontsPromise;
    const std::shared_future<void> fontsLoaded = fontsPromise.get_future().share();
    std::vector<std::promise<DeckOutcome>> outcomes(paths.size());
    std::vector<std::shared_future<DeckOutcome>> answers;
    std::vector<std::optional<size_t>> after(paths.size()); // the last earlier deck of the same name
    std::map<QString, size_t> lastOfName;
    for (size_t k = 0; k < paths.size(); ++k) {
        answers.push_back(outcomes[k].get_future().share());
        const QString name = QFileInfo(paths[k]).completeBaseName();
        if (const auto it = lastOfName.find(name); it != lastOfName.end())
            after[k] = it->second;
        lastOfName[name] = k;
    }
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < paths.size();) {
            // Taken in order: the earlier deck is being exported or done.
            if (after[k])
                answers[*after[k]].wait();
            const auto start = Clock::now();
            DeckOutcome outcome;
            try {
                outcome.out = exportPdf(outDir, paths[k], registry, fontsLoaded, mode, &outcome.cancelLatencies);
            } catch (const std::exception& e) {
                outcome.error = QString::fromUtf8(e.what());
            }
            outcome.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            outcomes[k].set_value(std::move(outcome));
        }
    };
    // QThreads: the PDF run's cancel poll needs a thread that can run timers.
    std::vector<std::unique_ptr<QThread>> pool;
    for (int t = 0; t < std::min<int>(threads, int(paths.size())); ++t) {
        pool.emplace_back(QThread::create(work));
        pool.back()->start();
    }
    loadFonts();
    fontsPromise.set_value();
    for (size_t k = 0; k < paths.size(); ++k) {
        const DeckOutcome& outcome = answers[k].get();
        done(paths[k], outcome.error, outcome.out, outcome.ms);
        if (mode.cancelRuns > 0 && !outcome.error) {
            std::vector<double> sorted = outcome.cancelLatencies;
            std::sort(sorted.begin(), sorted.end());
            std::printf("cancel\t%s\t%d\t%.1f\t%.1f\n", paths[k].toLocal8Bit().constData(), int(sorted.size()),
                        sorted.empty() ? 0.0 : sorted.back(), sorted.empty() ? 0.0 : sorted[sorted.size() / 2]);
            std::fflush(stdout);
        }
    }
    for (auto& thread : pool)
        thread->wait();
}

// One deck of an image export, from asking for the open to its last file.
struct ImageDeckRun {
    QString path;
    Clock::time_point start;
    std::shared_ptr<formats::DocumentActor> actor;
    std::future<formats::OpenResult> opening;
    struct Slide {
        QString fileName;
        std::future<render::SlideImageFile> file;
    };
    std::vector<Slide> slides;
    std::optional<QString> error;
};

// Image export of many decks: every slide goes to the pool as soon as its deck is
// open, while the main thread opens the next decks ahead and writes the files of
// the oldest deck in slide order. At most `window` slides are waiting at a time, so
// memory does not grow with the corpus.
class ImageExport {
public:
    ImageExport(Target target, int width, QString outDir, render::FontRegistry& registry, int threads)
        : m_request{target == Target::png ? render::SlideImageFormat::png : render::SlideImageFormat::jpeg, width, 90},
          m_outDir(std::move(outDir)), m_pool(registry, threads), m_window(size_t(16 * m_pool.threads()))
    {
    }

    // Exports the files, reporting each through done (input path, error or none,
    // what was written, milliseconds) in the order given.
    // `opening` holds the first decks when their opening was asked for already.
    template <class Done>
    void run(const std::vector<QString>& paths, Done done, std::deque<ImageDeckRun> opening = {})
    {
        const size_t openAhead = size_t(m_pool.threads());
        std::deque<ImageDeckRun> drawing;
        size_t next = opening.size();
        size_t waiting = 0; // slides asked of the pool and not yet written
        const auto finishOldest = [&] {
            ImageDeckRun run = std::move(drawing.front());
            drawing.pop_front();
            waiting -= run.slides.size();
            const Exported out = write(run);
            done(run.path, run.error, out,
                 std::chrono::duration<double, std::milli>(Clock::now() - run.start).count());
        };
        while (next < paths.size() || !opening.empty()) {
            while (next < paths.size() && opening.size() < openAhead)
                opening.push_back(startOpen(paths[next++]));
            ImageDeckRun run = std::move(opening.front());
            opening.pop_front();
            waiting += submit(run);
            drawing.push_back(std::move(run));
            while (waiting > m_window && drawing.size() > 1)
                finishOldest();
        }
        while (!drawing.empty())
            finishOldest();
    }

    static ImageDeckRun startOpen(const QString& path)
    {
        ImageDeckRun run;
        run.path = path;
        run.start = Clock::now();
        try {
            run.actor = formats::DocumentActor::spawn();
            run.opening = run.actor->open(path).result;
        } catch (const std::exception& error) {
            run.error = QString::fromUtf8(error.what());
        }
        return run;
    }

private:
    // Waits for the deck to open and asks the pool for its slides; the count asked.
    size_t submit(ImageDeckRun& run)
    {
        if (run.error)
            return 0;
        try {
            const model::Presentation presentation = run.opening.get().presentation;
            auto pictures = core::DecodedPictures::ofPackage(run.actor, presentation);
            auto deck = std::make_shared<const render::SlideImageDeck>(render::SlideImageDeck{
                presentation,
                [pictures](const QString& id, double w, double h) { return pictures->picture(id, w, h); },
                {}});
            const QString base = QDir(m_outDir).filePath(QFileInfo(run.path).completeBaseName());
            const QString suffix = m_request.format == render::SlideImageFormat::png ? QStringLiteral(".png")
                                                                                     : QStringLiteral(".jpg");
            int number = 0;
            for (const auto& slide : presentation.slides())
                run.slides.push_back({base + QLatin1Char('-') + QString::number(++number) + suffix,
                                      m_pool.draw(deck, slide->id(), m_request)});
        } catch (const std::exception& error) {
            run.error = QString::fromUtf8(error.what());
        }
        return run.slides.size();
    }

    // Writes the deck's files in slide order, up to its first failure.
    static Exported write(ImageDeckRun& run)
    {
        Exported out;
        for (ImageDeckRun::Slide& slide : run.slides) {
            try {
                const render::SlideImageFile file = slide.file.get();
                if (run.error)
                    continue;
                if (!writeFile(slide.fileName, file.bytes))
                    throw std::runtime_error("could not write " + slide.fileName.toStdString());
                ++out.pages;
                out.bytes += file.bytes.size();
            } catch (const std::exception& error) {
                if (!run.error)
                    run.error = QString::fromUtf8(error.what());
            }
        }
        run.slides.clear();
        run.actor.reset();
        return out;
    }

    render::SlideImageRequest m_request;
    QString m_outDir;
    render::SlideImagePool m_pool;
    size_t m_window;
};

int usage()
{
    std::fprintf(stderr, "usage: export_decks --png|--jpeg|--pdf|--pdf-exporter [--width PX] [--threads N] "
                         "[--cancel-runs N] [--layout slides|notes|handout] [--per-page N] "
                         "[--paper slide|a4|letter] OUTDIR FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    // Every slide allocates and frees the same few image-sized buffers (8 MiB and
    // more at 1920 pixels). Kept in the heap instead of going back to the system at
    // each free, they are not faulted in and zeroed again for the next slide: JPEG
    // export spent as long in the kernel doing that as in drawing and encoding.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;

    int i = 1;
    std::optional<Target> target;
    int width = 1920;
    int threads = render::SlideImagePool::defaultThreads();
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
    if (*target == Target::pdf || *target == Target::pdfExporter) {
        pdfMode.throughExporter = *target == Target::pdfExporter;
        exportPdfs(paths, outDir, registry, threads, pdfMode, [&] { (void)registry.loadBundled(); }, report);
    } else {
        // The first decks open on their workers while the built-in faces load on this
        // thread: reading a deck needs no font.
        std::deque<ImageDeckRun> opening;
        for (size_t k = 0; k < paths.size() && k < size_t(threads); ++k)
            opening.push_back(ImageExport::startOpen(paths[k]));
        (void)registry.loadBundled();
        ImageExport(*target, width, outDir, registry, threads).run(paths, report, std::move(opening));
    }
    const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("summary\t%d ok, %d errors\t%d files\t%lld pages\t%.1f ms total\t%lld bytes\tpeak %ld KiB\n",
                exported, failed, int(paths.size()), static_cast<long long>(totalPages), totalMs,
                static_cast<long long>(totalBytes), usage.ru_maxrss);
    return failed == 0 ? 0 : 1;
}
