// export_look OUT DECK
//
// The export dialogs and the export's progress dialog over a 1280 x 820 window,
// for looking at under Xvfb: the PDF dialog on DECK (one slide a page, then a
// handout of three), the print dialog, the image dialog, and the progress dialog
// of an export of 2000 slides, each grabbed into OUT; the export is then
// cancelled through the dialog's Cancel button; then the PDF page dialog, Check
// Accessibility, the title dialog it opens for a slide without one, and the
// preserved items of DECK. Prints ok or FAILED per check.
#include "bench/await_future.h"
#include "bench/text_slides.h"
#include "core/app/editor_parts.h"
#include "core/documents/document_session.h"
#include "core/documents/session_environment.h"
#include "core/export/decoded_pictures.h"
#include "core/export/export_files.h"
#include "core/network_guard/network_guard.h"
#include "desktop/features/export/export_commands.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/a11y_check/accessibility_check_dialog.h"
#include "desktop/features/compat/compat_report.h"
#include "desktop/features/export/export_dialogs.h"
#include "desktop/features/export/pdf_export_job.h"
#include "desktop/features/pdf_import/pdf_page_dialog.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/shared/desktop_adapters.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/tests/real_deck.h"
#include "ox_kit/base/overlay_host.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/dialogs/ux_progress_dialog.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace pellavo;

namespace {

int failures = 0;

void check(bool ok, const char* what)
{
    std::printf("%s\t%s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

// The window's picture, and the X screen's when import is there.
void shoot(QWidget& window, const QString& out, const QString& name, int waitMs = 400)
{
    QTest::qWait(waitMs);
    window.grab().save(QDir(out).filePath(name + QStringLiteral(".png")));
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 QDir(out).filePath(name + QStringLiteral("-screen.png"))});
}

void closeTop(QWidget& window)
{
    if (auto* host = ox::OverlayHost::of(&window))
        if (auto* route = host->current())
            route->remove();
    QTest::qWait(100);
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: export_look OUT DECK\n");
        return 2;
    }
    const QString out = args[1];
    QDir().mkpath(out);
    (void)render::FontRegistry::shared().loadBundled();
    QTemporaryDir data;
    auto env = std::make_shared<core::SessionEnvironment>();
    env->dirs = core::AppDataDirs{data.filePath(QStringLiteral("data")), data.filePath(QStringLiteral("cache"))};
    env->dirs.ensureAll();
    auto session = bench::await(env->openPath(QFileInfo(args[2]).absoluteFilePath(), env->newSessionId()));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Pellavo"));
    window.resize(1280, 820);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);

    desktop::ExportSource source{session->state().current(), core::EditorParts::renderer(),
                                 session->state().current().slides().front()->id(), {},
                                 std::make_shared<core::DecodedPictures>(core::SessionImageBytes(session))};
    auto pdf = desktop::showPdfExportDialog(&window, desktop::pdfExportDefaults(), source);
    shoot(window, out, QStringLiteral("pdf-dialog"));
    auto* form = window.findChild<desktop::PdfExportForm*>();
    check(form && form->pageCount() == int(source.presentation.slides().size()), "the PDF dialog plans every slide");
    if (form) {
        desktop::PdfExportOptions handout = form->options();
        handout.layout = desktop::ExportLayout::handout;
        handout.perPage = 3;
        form->setOptions(handout);
        shoot(window, out, QStringLiteral("pdf-dialog-handout"));
    }
    closeTop(window);

    auto print = desktop::showPdfExportDialog(&window, desktop::printDefaults(), source, desktop::PdfDialogMode::print,
                                              core::PrintRoute::openPdf);
    shoot(window, out, QStringLiteral("print-dialog"));
    closeTop(window);

    auto images = desktop::showImageExportDialog(&window, desktop::ImageExportOptions{}, source);
    shoot(window, out, QStringLiteral("image-dialog"));
    closeTop(window);

    // A 2000-slide export, long enough to put up its progress dialog, cancelled from it.
    std::shared_ptr<core::DocumentSession> big = env->createNew(bench::textSlides(2000), env->newSessionId());
    ux::UxToastService toasts;
    desktop::ExportCommands::Services services;
    services.activeSession = [&big] { return big; };
    services.context = [&window]() -> QWidget* { return &window; };
    services.toasts = &toasts;
    desktop::ExportCommands commands(std::move(services));
    const QString bigPdf = data.filePath(QStringLiteral("big.pdf"));
    ux::UxProgressDialog* progress = nullptr;
    const auto start = [&] {
        auto run = commands.runPdfExport(desktop::pdfExportDefaults(), bigPdf);
        progress = nullptr;
        const QDeadlineTimer soon(5000);
        while (!(progress = window.findChild<ux::UxProgressDialog*>()) && !soon.hasExpired() && !run.isDone())
            QTest::qWait(5);
        return run;
    };
    auto running = start();
    QTest::qWait(160); // its 150 ms fade in, while the slides are drawn
    if (!running.isDone())
        shoot(window, out, QStringLiteral("progress-dialog"), 0);
    if (running.isDone()) {
        // The shot outlasted the export: the cancel is tried on another one, at once.
        (void)bench::await(running);
        QFile::remove(bigPdf);
        QTest::qWait(200);
        running = start();
    }
    check(progress != nullptr, "the export runs under the progress dialog");
    if (progress)
        progress->cancelButton()->buttonProps().onPressed();
    const auto summary = bench::await(running);
    check(!summary && !QFile::exists(bigPdf), "its cancel stops it and saves nothing");
    check(!toasts.toasts().empty() && toasts.toasts().back().message == QStringLiteral("Export canceled. Nothing was saved."),
          "the cancel is told");
    shoot(window, out, QStringLiteral("cancelled"));
    bench::await(big->close());

    // The PDF page dialog on a PDF of the deck written by our own exporter.
    QObject context;
    desktop::PdfExportRequest request{desktop::pdfExportDefaults(), source.presentation, source.renderer, {}, {}, {}, {}};
    for (const auto& slide : source.presentation.slides())
        request.slideIds.push_back(slide->id());
    const auto written = bench::await(desktop::runPdfJob(&context, request, std::make_shared<formats::CancelToken>()));
    auto pages = core::PdfImport::openPages(written.bytes).first;
    check(pages != nullptr, "our PDF opens for the page dialog");
    if (pages) {
        auto chosen = desktop::showPdfPageDialog(&window, pages, QStringLiteral("deck.pdf"));
        shoot(window, out, QStringLiteral("pdf-page-dialog"), 1200);
        closeTop(window);
        pages->close();
    }

    // The check of accessibility and the compatibility report over the deck's tab.
    desktop::ObjectServices objects(std::make_shared<desktop::MemoryClipboard>(), nullptr, &toasts);
    auto* tab = new desktop::TabEditor(session, &window, &objects);
    tab->resize(1280, 820);
    auto a11y = desktop::showAccessibilityCheck(&window, tab);
    shoot(window, out, QStringLiteral("a11y-dialog"));
    closeTop(window);
    // The title only screen readers read, as the check's Add title opens it.
    const QString firstSlide = session->state().current().slides().front()->id();
    auto titled = desktop::showHiddenTitleDialog(&window, session->state(), firstSlide);
    shoot(window, out, QStringLiteral("hidden-title-dialog"));
    check(window.findChild<QWidget*>(QStringLiteral("a11y-hidden-title")) != nullptr, "the title dialog has its field");
    closeTop(window);
    if (session->openReport() && !session->openReport()->empty()) {
        // The banner stands over the tab as the workspace places it.
        auto* banner = new desktop::CompatBanner(
            *session->openReport(), [session] { return session->state().current(); }, [] {}, &window);
        banner->setGeometry(0, 0, window.width(), banner->sizeHint().height());
        banner->show();
        banner->raise();
        shoot(window, out, QStringLiteral("compat-banner"));
        delete banner;
        auto preserved = desktop::showPreservedItems(&window, *session->openReport(), session->state().current());
        shoot(window, out, QStringLiteral("preserved-items"));
        closeTop(window);
    }
    // The question before a save that loses what the other format cannot carry.
    const auto conversion = formats::ConversionReport::build(session->format(), session->openReport(), {},
                                                              session->state().current(), QStringLiteral("odp"));
    auto lossy = desktop::showConversionReport(&window, QStringLiteral("odp"), conversion);
    shoot(window, out, QStringLiteral("conversion-report"));
    closeTop(window);
    delete tab;
    bench::await(session->close());
    return failures == 0 ? 0 : 1;
}
