// Open PDF as Presentation as the menu command runs it, the file dialog aside:
// PdfImportCommands::importFile on a PDF of 100 pages (or --pages N) written by
// our own exporter, over a shown window, so that the pages are drawn under the
// progress dialog and the new deck goes to the workspace as a tab. One line per
// run: "run", its number, the pages imported, the milliseconds from the command
// to its outcome and the pages per second; then a summary line with the median
// and best pages per second and the peak resident memory. With --shot DIR the
// window is grabbed while the first import is under way, into
// DIR/pdf-import-progress.png (and the X screen into -screen.png when ImageMagick's
// import is there).
//
//     pdf_import_command_time [--pages N] [--runs N] [--shot DIR]
#include "bench/await_future.h"
#include "bench/driver_options.h"
#include "bench/text_slides.h"
#include "core/app/editor_parts.h"
#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/recents_store.h"
#include "core/documents/session_environment.h"
#include "core/network_guard/network_guard.h"
#include "core/themes/app_themes.h"
#include "desktop/features/export/pdf_export_job.h"
#include "desktop/features/pdf_import/pdf_import_commands.h"
#include "formats/actor/pptx_codec.h"
#include "formats/codec/document_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/presentation.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/progress/ox_progress.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/dialogs/ux_progress_dialog.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace pellavo;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: pdf_import_command_time [--pages N] [--runs N] [--shot DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    bench::DriverOptions options(app.arguments().mid(1));
    const int pages = options.count(u"--pages", 100);
    const int runs = options.count(u"--runs", 3);
    const QString shotDir = options.text(u"--shot").value_or(QString());
    if (options.wrong() || !options.rest().isEmpty())
        return usage();
    (void)render::FontRegistry::shared().loadBundled();

    QTemporaryDir data;
    const QString pdfPath = data.filePath(QStringLiteral("Relatório.pdf"));
    {
        QObject context;
        std::vector<QString> ids;
        for (int i = 1; i <= pages; ++i)
            ids.push_back(QStringLiteral("s%1").arg(i));
        desktop::PdfExportRequest request{desktop::pdfExportDefaults(), bench::textSlides(pages), core::EditorParts::renderer(),
                                          ids, QStringLiteral("Relatório"), {}, {}};
        const auto written =
            bench::await(desktop::runPdfJob(&context, request, std::make_shared<formats::CancelToken>()));
        QFile file(pdfPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(written.bytes) != written.bytes.size()) {
            std::fprintf(stderr, "pdf_import_command_time: could not write the PDF\n");
            return 1;
        }
        std::printf("pdf\t%d pages\t%lld bytes\n", written.summary.pages, static_cast<long long>(written.bytes.size()));
    }

    auto env = std::make_shared<core::SessionEnvironment>();
    env->dirs = core::AppDataDirs{data.filePath(QStringLiteral("data")), data.filePath(QStringLiteral("cache"))};
    env->dirs.ensureAll();
    core::WorkspaceBloc bloc(false, env,
                             std::make_shared<core::MacFilesChannel>(std::make_shared<core::RefusingFilesMethods>()),
                             core::OpenTabsStore(env->dirs), std::make_shared<core::RecentsStore>(env->dirs));
    bloc.add(std::make_shared<core::WorkspaceStarted>(false));
    while (!bloc.state()->ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Pellavo"));
    window.resize(1280, 820);
    window.show();
    (void)ox::OverlayHost::of(&window);
    ux::UxToastService toasts;
    desktop::PdfImportCommands::Services services;
    services.workspace = &bloc;
    services.context = [&window]() -> QWidget* { return &window; };
    services.toasts = &toasts;
    services.themes = core::AppThemes::create();
    desktop::PdfImportCommands commands(services);

    std::vector<double> rates;
    int failures = 0;
    for (int run = 1; run <= runs; ++run) {
        const size_t tabsBefore = bloc.state()->tabs.size();
        bool shot = false;
        QTimer watch;
        if (run == 1 && !shotDir.isEmpty()) {
            // Grabbed once the dialog shows a fair part of the pages done.
            QDir().mkpath(shotDir);
            watch.setInterval(20);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto* progress = window.findChild<ux::UxProgressDialog*>();
                // The value told, not the bar's animated one, which trails it.
                if (shot || !progress || progress->bar()->props().value.value_or(0) < 0.3)
                    return;
                shot = true;
                window.grab().save(QDir(shotDir).filePath(QStringLiteral("pdf-import-progress.png")));
                QProcess::execute(QStringLiteral("import"),
                                  {QStringLiteral("-window"), QStringLiteral("root"),
                                   QDir(shotDir).filePath(QStringLiteral("pdf-import-progress-screen.png"))});
            });
            watch.start();
        }
        QElapsedTimer clock;
        clock.start();
        const core::PdfImportOutcome outcome = bench::await(commands.importFile(pdfPath));
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        watch.stop();
        while (bloc.state()->tabs.size() == tabsBefore && !outcome.problem)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        if (outcome.problem || outcome.slides != pages) {
            std::printf("run\t%d\terror: %s\t%d slides\n", run,
                        outcome.problem ? qPrintable(core::valueName(*outcome.problem)) : "wrong slide count",
                        outcome.slides);
            ++failures;
            continue;
        }
        const double rate = outcome.slides * 1000.0 / ms;
        rates.push_back(rate);
        std::printf("run\t%d\t%d pages\t%.1f ms\t%.1f pages/s\n", run, outcome.slides, ms, rate);
        std::fflush(stdout);
        if (run == 1 && !shotDir.isEmpty())
            std::printf("shot\t%s\n", shot ? "taken" : "missed (the import ended first)");
    }
    std::sort(rates.begin(), rates.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("summary\t%d ok, %d errors\tmedian %.1f pages/s\tbest %.1f pages/s\tpeak %ld KiB\n", int(rates.size()),
                failures, rates.empty() ? 0.0 : rates[rates.size() / 2], rates.empty() ? 0.0 : rates.back(),
                usage.ru_maxrss);
    bench::await(bloc.shutdown());
    return failures == 0 ? 0 : 1;
}
