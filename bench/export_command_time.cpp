// Export PDF as the menu command runs it, dialogs aside: ExportCommands::runPdfExport
// on one deck (the largest PPTX of the shared corpus by default) against the
// bare pipeline export_decks --pdf times (the slides drawn, the writer's run,
// the file staged and put in place; goal: within 1.2 times), and the longest
// stall of the interface thread while a 200-slide deck is prepared and written
// (goal: under 100 ms).
//
//     export_command_time [--runs N] [DECK]
#include "bench/await_future.h"
#include "bench/stall_meter.h"
#include "core/app/editor_parts.h"
#include "core/documents/document_session.h"
#include "core/documents/session_environment.h"
#include "core/export/export_files.h"
#include "core/export/export_options.h"
#include "core/export/pdf_export_run.h"
#include "desktop/features/export/export_commands.h"
#include "formats/actor/pptx_codec.h"
#include "formats/codec/document_codec.h"
#include "model/base/worker_threads.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/tests/real_deck.h"
#include "model/text/text_body.h"
#include "render/fonts/font_registry.h"
#include "render/pdf/pdf_prepass.h"
#include "render/slide/slide_renderer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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

// What export_decks --pdf does once the deck is open.
double barePipeline(core::DocumentSession& session, const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    const model::Presentation deck = session.state().current();
    auto renderer = core::EditorParts::renderer();
    std::vector<render::PdfExportSlide> slides;
    std::vector<render::PdfExportPage> pages;
    int number = 0;
    for (const auto& slide : deck.slides()) {
        const auto list = renderer->renderSlide(deck, slide->id());
        const QString title = core::exportSlideTitle(deck, slide->id());
        slides.push_back(render::PdfExportSlide{list, title, slide->id()});
        render::PdfExportPage page{list->box.width, list->box.height, {}, title};
        page.parts.emplace_back(render::PdfPlacedSlide{number++, model::Box{0, 0, list->box.width, list->box.height}});
        pages.push_back(std::move(page));
    }
    core::SessionImageBytes images(std::shared_ptr<core::DocumentSession>(&session, [](core::DocumentSession*) {}));
    render::PdfPrepass prepass(
        false,
        [&](const QString& id) -> std::optional<QByteArray> {
            try {
                return bench::await(images.bytesOf(id));
            } catch (const std::exception&) {
                return std::nullopt;
            }
        },
        render::PdfImageQuality::dpi150, render::FontRegistry::shared());
    QObject context;
    const auto cancel = std::make_shared<formats::CancelToken>();
    const auto result = bench::await(core::runPdfExport(&context, prepass, slides, pages,
                                                        render::PdfWriteSettings{QStringLiteral("Deck")}, cancel));
    const core::ExportFiles files;
    bench::await(files.writeNow(path, result.bytes, *cancel));
    return double(clock.nsecsElapsed()) / 1e6;
}

// Slides s1..s200, each with ten filled text boxes.
model::Presentation twoHundredSlides()
{
    using namespace pellavo::model;
    namespace real = pellavo::model::testing::real;
    std::vector<EntityRef> entities;
    QStringList slideIds;
    for (int s = 1; s <= 200; ++s) {
        const QString slideId = QStringLiteral("s%1").arg(s);
        QStringList children;
        for (int i = 0; i < 10; ++i) {
            const QString id = QStringLiteral("o%1-%2").arg(s).arg(i);
            ObjectBase base;
            base.parentId = slideId;
            base.frame = EmuFrame((i % 5) * 2000000, (i / 5) * 2500000, 1800000, 1200000);
            auto look = std::make_shared<AppearanceProps>();
            look->fill = ColorFill::make(FixedColor::make(0x336699));
            base.appearance = look;
            entities.push_back(makeRef<ShapeObject>(id, base, PresetGeometry::make("rect"),
                                                    TextBody::plain(QStringLiteral("Texto %1").arg(i))));
            children << id;
        }
        entities.push_back(real::slide(slideId, "l1", children));
        slideIds << slideId;
    }
    entities.push_back(real::root(slideIds, {"m1"}));
    entities.push_back(real::theme("t1"));
    entities.push_back(real::master("m1", "t1", {"l1"}));
    entities.push_back(real::layout("l1", "m1"));
    return Presentation::fromEntities(entities);
}

QString largestCorpusDeck()
{
    const QDir dir(QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus"));
    const auto files = dir.entryInfoList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Size);
    return files.isEmpty() ? QString() : files.front().absoluteFilePath();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    int runs = 3;
    QString deckPath;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else
            deckPath = args[i];
    }
    if (deckPath.isEmpty())
        deckPath = largestCorpusDeck();
    if (deckPath.isEmpty()) {
        std::fprintf(stderr, "no deck given and no shared corpus\n");
        return 2;
    }
    (void)render::FontRegistry::shared().loadBundled();
    QTemporaryDir out;
    auto env = std::make_shared<core::SessionEnvironment>();
    env->dirs = core::AppDataDirs{out.filePath(QStringLiteral("data")), out.filePath(QStringLiteral("cache"))};
    env->dirs.ensureAll();
    auto session = bench::await(env->openPath(QFileInfo(deckPath).absoluteFilePath(), env->newSessionId()));
    const int slides = int(session->state().current().slides().size());

    std::shared_ptr<core::DocumentSession> active = session;
    desktop::ExportCommands::Services services;
    services.activeSession = [&active] { return active; };
    desktop::ExportCommands commands(std::move(services));
    desktop::PdfExportOptions options = desktop::pdfExportDefaults();
    options.includeHidden = true;

    std::vector<double> bare;
    std::vector<double> command;
    for (int r = 0; r < runs; ++r) {
        bare.push_back(barePipeline(*session, out.filePath(QStringLiteral("bare.pdf"))));
        QElapsedTimer clock;
        clock.start();
        if (!bench::await(commands.runPdfExport(options, out.filePath(QStringLiteral("command.pdf"))))) {
            std::fprintf(stderr, "the export failed: %s\n", commands.lastReport().value_or("").constData());
            return 1;
        }
        command.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const double ratio = median(command) / std::max(median(bare), 1e-9);
    std::printf("deck\t%s\t%d slides\n", qPrintable(QFileInfo(deckPath).fileName()), slides);
    std::printf("export_decks --pdf pipeline\t%.1f ms (median of %d)\n", median(bare), runs);
    std::printf("ExportCommands::runPdfExport\t%.1f ms (median of %d)\n", median(command), runs);
    std::printf("ratio\t%.2f\tgoal 1.2\t%s\n", ratio, ratio <= 1.2 ? "met" : "NOT MET");

    bench::await(session->close());
    active = env->createNew(twoHundredSlides(), env->newSessionId());
    bench::StallMeter meter;
    meter.start();
    QElapsedTimer clock;
    clock.start();
    const auto big = bench::await(commands.runPdfExport(options, out.filePath(QStringLiteral("big.pdf"))));
    meter.stop();
    std::printf("200 slides\t%.1f ms\t%d pages\tlongest stall %.1f ms (cpu %.1f ms)\tgoal 100\t%s\n",
                double(clock.nsecsElapsed()) / 1e6, big ? big->pages : 0, meter.longestMs(), meter.longestCpuMs(),
                meter.longestMs() <= 100 ? "met" : "NOT MET");
    bench::await(active->close());
    return big ? 0 : 1;
}
