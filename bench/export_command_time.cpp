// Export PDF and Export images as the menu runs them, dialogs aside
// (ExportCommands::runPdfExport and runImageExport: every slide, hidden ones
// too, images 1280 pixels wide), against export_decks on the same decks, in
// one run:
//
//     export_command_time [--runs N] [--pdf-only|--images-only] [--menu-only [--first-slides]] [--keep DIR] [DECK...]
//
// Decks default to the shared PPTX corpus; a 200-slide deck is made with
// tools/grow_pptx.py. For each road it prints one line per deck (the command's
// milliseconds, from the call to its answer, and the longest stall of the
// interface thread while it ran), then the menu's total (the sum of the
// commands), export_decks' own total wall time for the same decks (started as
// a process beside this one, its summary line read), their ratio (goal 1.2),
// the longest stall of any export (goal under 16 ms), and whether the menu's
// files are the driver's: PNG byte for byte, PDF but for its dates, title and
// author. Decks the command refuses ("nothingToExport": no slides) count on
// neither side. With --runs N each figure is the median of N runs. With --keep
// the files stay in DIR ("menu-pdf", "driver-pdf", ...) instead of a temporary
// folder, the driver's of the last deck compared. --menu-only runs the
// commands alone (no driver, no comparison), for timing the whole process
// from outside; with --first-slides the image command exports each deck's
// first slide only (the current slide, as a deck just opened has it), like
// for like with a converter that makes one image a deck.
//
// The driver exports several decks at once over its pool (one per thread), the
// menu one deck at a time, so a second line per road compares like with like:
// the menu's commands with each deck's open and close (as a person opens a deck,
// exports it and closes it), against export_decks --decks 1, which exports one
// deck at a time over the same pool, its opens included.
#include "bench/await_future.h"
#include "bench/driver_options.h"
#include "bench/stall_meter.h"
#include "core/app/editor_parts.h"
#include "core/documents/document_session.h"
#include "core/documents/session_environment.h"
#include "core/export/export_options.h"
#include "desktop/features/export/export_commands.h"
#include "formats/actor/pptx_codec.h"
#include "formats/codec/document_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/presentation.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/fontconfig_matches.h"
#include "render/slide/slide_renderer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pellavo;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

enum class Road { pdf, images };

struct DeckFigure {
    QString path;
    int slides = 0;
    std::vector<double> ms;
    double openCloseMs = 0;
    double stallMs = 0;
    bool refused = false;
};

// The PDF without its dates, and without the document's title and author,
// which the menu takes from the deck's properties and the driver from the file
// name (so the cross-reference table, whose offsets follow them, goes too).
QByteArray undated(QByteArray pdf)
{
    static const QRegularExpression info(
        QStringLiteral(" ?/(CreationDate|ModDate|Title|Author) *(\\((\\\\.|[^\\\\)])*\\)|<[0-9A-Fa-f]*>)"));
    QString text = QString::fromLatin1(pdf);
    const qsizetype xref = text.lastIndexOf(QStringLiteral("\nxref"));
    if (xref >= 0)
        text.truncate(xref);
    return text.remove(info).toLatin1();
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The total milliseconds of export_decks' summary line; negative when it failed to say.
double driverTotalMs(const QString& driver, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(driver, args);
    if (!process.waitForFinished(-1))
        return -1;
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    static const QRegularExpression total(QStringLiteral("^summary\\t.*\\t([0-9.]+) ms total\\t"),
                                          QRegularExpression::MultilineOption);
    const auto match = total.match(out);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// The process's work; main ends it as the program's main does.
int run(int argc, char** argv)
{
    // As the program starts.
    (void)render::FontconfigMatches::configureAhead();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    bench::DriverOptions options(app.arguments().mid(1));
    const int runs = options.count(u"--runs", 1);
    std::vector<Road> roads{Road::pdf, Road::images};
    if (options.flag(u"--pdf-only"))
        roads = {Road::pdf};
    if (options.flag(u"--images-only"))
        roads = {Road::images};
    const bool menuOnly = options.flag(u"--menu-only");
    const bool firstSlides = options.flag(u"--first-slides");
    const QString keep = options.text(u"--keep").value_or(QString());
    QStringList decks;
    for (const QString& deck : options.rest())
        decks << QFileInfo(deck).absoluteFilePath();
    if (options.wrong()) {
        std::fprintf(stderr, "usage: export_command_time [--runs N] [--pdf-only|--images-only] [--menu-only "
                             "[--first-slides]] [--keep DIR] [DECK...]\n");
        return 2;
    }
    if (firstSlides && !menuOnly) {
        std::fprintf(stderr, "--first-slides goes with --menu-only: the driver exports every slide\n");
        return 2;
    }
    if (decks.isEmpty()) {
        const QDir dir(QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus"));
        for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name))
            decks << file.absoluteFilePath();
    }
    if (decks.isEmpty()) {
        std::fprintf(stderr, "no deck given and no shared corpus\n");
        return 2;
    }
    const QString driver = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("export_decks"));
    (void)render::FontRegistry::shared().loadBundled();
    QTemporaryDir scratch;
    const QDir out(keep.isEmpty() ? scratch.path() : keep);
    QDir().mkpath(out.path());
    auto env = std::make_shared<core::SessionEnvironment>();
    env->dirs = core::AppDataDirs{out.filePath(QStringLiteral("data")), out.filePath(QStringLiteral("cache"))};
    env->dirs.ensureAll();

    std::shared_ptr<core::DocumentSession> active;
    desktop::ExportCommands::Services services;
    services.activeSession = [&active] { return active; };
    if (firstSlides)
        services.currentSlide = [&active]() -> std::optional<QString> {
            const auto slides = active->state().current().slides();
            return slides.empty() ? std::nullopt : std::optional<QString>(slides.front()->id());
        };
    // The driver's field texts and chart numbers (no locale), so that the
    // menu's files can be compared with its files.
    services.renderer = [] { return std::shared_ptr<render::SlidePainter>(core::EditorParts::renderer()); };
    desktop::ExportCommands commands(std::move(services));
    desktop::PdfExportOptions pdfOptions = desktop::pdfExportDefaults();
    pdfOptions.includeHidden = true;
    desktop::ImageExportOptions imageOptions;
    imageOptions.scope = firstSlides ? core::ImageExportScope::current : core::ImageExportScope::all;
    imageOptions.includeHidden = true;
    imageOptions.size = core::ImageExportSize::hd720;

    int failures = 0;
    for (const Road road : roads) {
        const bool pdf = road == Road::pdf;
        const QString menuDir = out.filePath(pdf ? QStringLiteral("menu-pdf") : QStringLiteral("menu-png"));
        const QString driverDir = out.filePath(pdf ? QStringLiteral("driver-pdf") : QStringLiteral("driver-png"));
        QDir().mkpath(menuDir);
        std::vector<DeckFigure> figures;
        double longestStall = 0;
        for (const QString& deck : decks) {
            DeckFigure figure;
            figure.path = deck;
            QElapsedTimer opening;
            opening.start();
            active = bench::await(env->openPath(deck, env->newSessionId()));
            figure.openCloseMs = double(opening.nsecsElapsed()) / 1e6;
            figure.slides = int(active->state().current().slides().size());
            if (firstSlides && !pdf)
                figure.slides = std::min(figure.slides, 1);
            const QString base = QDir(menuDir).filePath(QFileInfo(deck).completeBaseName());
            for (int r = 0; r < runs && !figure.refused; ++r) {
                for (const QString& stale : QDir(menuDir).entryList(QDir::Files))
                    QFile::remove(QDir(menuDir).filePath(stale));
                bench::StallMeter meter;
                meter.start();
                QElapsedTimer clock;
                clock.start();
                const auto summary = pdf ? bench::await(commands.runPdfExport(pdfOptions, base + QStringLiteral(".pdf")))
                                         : bench::await(commands.runImageExport(imageOptions, base + QStringLiteral(".png")));
                figure.ms.push_back(double(clock.nsecsElapsed()) / 1e6);
                meter.stop();
                figure.stallMs = std::max(figure.stallMs, meter.longestMs());
                if (!summary) {
                    const QByteArray report = commands.lastReport().value_or("");
                    figure.refused = report.contains("nothingToExport");
                    if (!figure.refused) {
                        std::fprintf(stderr, "%s: the export failed: %s\n", qPrintable(deck), report.constData());
                        ++failures;
                        figure.refused = true;
                    }
                }
            }
            if (!figure.refused)
                longestStall = std::max(longestStall, figure.stallMs);
            // The menu's files against the driver's, kept from the last run.
            QElapsedTimer closing;
            closing.start();
            bench::await(active->close());
            active.reset();
            figure.openCloseMs += double(closing.nsecsElapsed()) / 1e6;
            std::printf("%s\t%s\t%d slides\t%s\t%.1f ms\tstall %.1f ms\n", pdf ? "pdf" : "png",
                        qPrintable(QFileInfo(deck).fileName()), figure.slides,
                        figure.refused ? "refused" : "ok", median(figure.ms), figure.stallMs);
            std::fflush(stdout);
            figures.push_back(std::move(figure));

            // Compared now, before the next deck's run clears the folder.
            if (!figures.back().refused && !menuOnly) {
                const QString name = QFileInfo(deck).completeBaseName();
                QDir().mkpath(driverDir);
                (void)driverTotalMs(driver, {pdf ? QStringLiteral("--pdf") : QStringLiteral("--png"),
                                             QStringLiteral("--width"), QStringLiteral("1280"), driverDir, deck});
                int same = 0;
                int files = 0;
                if (pdf) {
                    files = 1;
                    same = undated(contentOf(base + QStringLiteral(".pdf")))
                               == undated(contentOf(QDir(driverDir).filePath(name + QStringLiteral(".pdf"))));
                } else {
                    const QStringList menuFiles = desktop::imageTargets(base + QStringLiteral(".png"),
                                                                        figures.back().slides, core::SlideImageFormat::png);
                    for (int n = 0; n < menuFiles.size(); ++n) {
                        ++files;
                        same += contentOf(menuFiles[n])
                                == contentOf(QDir(driverDir).filePath(name + QStringLiteral("-%1.png").arg(n + 1)));
                    }
                }
                if (same != files)
                    std::printf("differs\t%s\t%d of %d files the driver's\n", qPrintable(name), same, files);
                if (keep.isEmpty() || &deck != &decks.back())
                    QDir(driverDir).removeRecursively();
            }
        }

        QStringList counted;
        double menuMs = 0;
        double menuOpenCloseMs = 0;
        int slides = 0;
        for (const DeckFigure& figure : figures)
            if (!figure.refused) {
                counted << figure.path;
                menuMs += median(figure.ms);
                menuOpenCloseMs += figure.openCloseMs;
                slides += figure.slides;
            }
        if (menuOnly) {
            std::printf("%s total\t%d decks\t%d slides\tmenu %.1f ms\topen and close %.1f ms\n", pdf ? "pdf" : "png",
                        int(counted.size()), slides, menuMs, menuOpenCloseMs);
            continue;
        }
        std::vector<double> driverRuns;
        std::vector<double> oneAtATimeRuns;
        for (int r = 0; r < runs; ++r)
            for (const bool oneAtATime : {false, true}) {
                QDir(driverDir).removeRecursively();
                QDir().mkpath(driverDir);
                QStringList driverArgs{pdf ? QStringLiteral("--pdf") : QStringLiteral("--png")};
                if (!pdf)
                    driverArgs << QStringLiteral("--width") << QStringLiteral("1280");
                if (oneAtATime)
                    driverArgs << QStringLiteral("--decks") << QStringLiteral("1");
                driverArgs << driverDir << counted;
                (oneAtATime ? oneAtATimeRuns : driverRuns).push_back(driverTotalMs(driver, driverArgs));
            }
        const double driverMs = median(driverRuns);
        const double oneAtATimeMs = median(oneAtATimeRuns);
        const double withOpens = menuMs + menuOpenCloseMs;
        const double ratio = menuMs / std::max(driverMs, 1e-9);
        std::printf("%s total\t%d decks\t%d slides\tmenu %.1f ms\texport_decks %.1f ms\tratio %.2f\tgoal 1.2\t%s\n",
                    pdf ? "pdf" : "png", int(counted.size()), slides, menuMs, driverMs, ratio,
                    driverMs > 0 && ratio <= 1.2 ? "met" : "NOT MET");
        std::printf("%s one deck at a time\tmenu with open and close %.1f ms\texport_decks --decks 1 %.1f ms\tratio %.2f\n",
                    pdf ? "pdf" : "png", withOpens, oneAtATimeMs, withOpens / std::max(oneAtATimeMs, 1e-9));
        std::printf("%s longest stall\t%.1f ms\tgoal 16\t%s\n", pdf ? "pdf" : "png", longestStall,
                    longestStall < 16 ? "met" : "NOT MET");
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    model::endProcess(run(argc, argv));
}
