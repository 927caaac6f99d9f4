// tab_watch FILE...
//
// For each deck, as a tab of the program would: opens it through the document
// worker, loads the installed families the deck names through the system fonts
// service (as the font set-up does), then drives the missing-fonts watch on a
// headless frame clock, one frame every 16 ms, with a thumbnail feed of the deck's
// slides running beside it as the slide panel's would. Last, the dense text check
// runs over every slide. One tab-separated line per deck: the path, "ok" or
// "error: " and the reason, the missing families joined by "|", the slices the
// watch ran, its longest slice in µs, the frames until it finished, the dense text
// findings, and the longest check of one slide in ms.
#include "core/app/editor_parts.h"
#include "core/app/missing_fonts_watch.h"
#include "core/network_guard/network_guard.h"
#include "core/slides/slide_thumbnail_feed.h"
#include "core/themes/density_check.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/codec/actor_failure.h"
#include "model/base/worker_pool.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/missing_fonts.h"
#include "render/fonts/system_font_scanner.h"
#include "render/fonts/system_fonts.h"
#include "render/frames/frame_clock.h"
#include "render/frames/frame_count.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace pellavo;

namespace {

constexpr int kFrameMs = 16;
// A deck whose watch has not finished after this many frames is reported as is.
constexpr int kMaxFrames = 20000;

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Runs the event loop until done is set (system font loads answer through it).
void waitUntil(const bool& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

struct Figures {
    QStringList missing;
    int64_t slices = 0;
    int64_t longestSliceUs = 0;
    int frames = 0;
    int dense = 0;
    double longestCheckMs = 0;
};

Figures watchDeck(const model::Presentation& presentation, render::SystemFonts& systemFonts)
{
    render::FontRegistry& registry = render::FontRegistry::shared();
    Figures figures;

    // The families the deck names that the registry lacks: load the installed ones.
    QStringList wanted;
    for (const render::MissingFont& font : render::findMissingFonts(registry, presentation))
        wanted << font.family;
    if (!wanted.isEmpty()) {
        bool loaded = false;
        systemFonts.loadFamilies(wanted, [&loaded](bool) { loaded = true; });
        waitUntil(loaded);
    }

    model::DocumentState state(presentation);
    render::FrameClock& clock = render::FrameClock::shared();
    clock.setFrameRequester([] {});
    const auto renderer = core::EditorParts::renderer();
    core::SlideThumbnailFeed feed(
        state, [](const QString&, double, double) { return QImage(); },
        core::SlideThumbnailFeed::rendererOf(*renderer), 160, {});
    QStringList visible;
    for (const auto& slide : presentation.slides())
        visible << slide->id();
    feed.thumbnails().setVisible(visible);

    core::MissingFontsWatch& watch = core::MissingFontsWatch::of(state);
    (void)watch.missing(presentation);
    auto next = std::chrono::steady_clock::now();
    while (watch.scanning() && figures.frames < kMaxFrames) {
        next += std::chrono::milliseconds(kFrameMs);
        clock.runFrame();
        ++figures.frames;
        QCoreApplication::processEvents();
        std::this_thread::sleep_until(next);
    }
    for (const render::MissingFont& font : watch.missing(presentation))
        figures.missing << font.family;
    figures.slices = watch.slices();
    figures.longestSliceUs = watch.longestSlice().count();
    feed.dispose();
    clock.setFrameRequester({});

    render::SlideTextLayouter layouter(registry);
    for (const auto& slide : presentation.slides()) {
        const auto start = std::chrono::steady_clock::now();
        figures.dense += int(core::DensityCheck::findDenseText(presentation, slide->id(), layouter).size());
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        figures.longestCheckMs = std::max(figures.longestCheckMs, ms);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    if (argc < 2) {
        std::fprintf(stderr, "usage: tab_watch FILE...\n");
        return 2;
    }
    formats::installFormatCodecs();
    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    render::FrameCount::ensure();
    render::SystemFonts systemFonts(registry, render::SystemFontScanner::folders());

    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QString status = QStringLiteral("ok");
        Figures figures;
        try {
            auto actor = formats::DocumentActor::spawn();
            const formats::OpenResult opened = actor->open(path).result.get();
            figures = watchDeck(opened.presentation, systemFonts);
        } catch (const std::exception& error) {
            status = QStringLiteral("error: ") + oneLine(QString::fromUtf8(error.what()));
            ++failed;
        }
        std::printf("%s\t%s\t%s\t%lld\t%lld\t%d\t%d\t%.2f\n", argv[i], status.toUtf8().constData(),
                    figures.missing.join(QLatin1Char('|')).toUtf8().constData(),
                    static_cast<long long>(figures.slices), static_cast<long long>(figures.longestSliceUs),
                    figures.frames, figures.dense, figures.longestCheckMs);
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
