// The font picker on a computer with 1000 installed families (copies of one
// built-in face under 1000 names in a temporary font folder, scanned first):
// opening the panel, laid out and painted (goal 50 ms); the longest frame while
// the previews of the families arrive in the background (goal 16 ms); and a search
// that filters the families, or the icon catalogue (goal 5 ms each).
#include "bench/kit_bench_main.h"
#include "core/icons/slide_icons.h"
#include "desktop/features/fonts/font_picker_panel.h"
#include "desktop/features/shapes_images/icon_picker.h"
#include "desktop/shared/app_texts.h"
#include "render/fonts/bundled_fonts.h"
#include "render/fonts/face_renaming.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/system_fonts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace pellavo;

namespace {

constexpr int kFamilies = 1000;

struct Fonts {
    Fonts()
    {
        const QByteArray face = render::AssetFontSource().load(QStringLiteral("DMSans-Regular.ttf"));
        for (int i = 0; i < kFamilies; ++i) {
            QFile out(dir.filePath(QStringLiteral("f%1.ttf").arg(i)));
            if (out.open(QIODevice::WriteOnly))
                out.write(render::renameFontFace(face, QStringLiteral("Banco Família %1").arg(i, 4, 10, QLatin1Char('0'))));
        }
        service = std::make_unique<render::SystemFonts>(registry, QStringList{dir.path()});
        QElapsedTimer wait;
        wait.start();
        while (!service->catalog() && wait.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QTemporaryDir dir;
    render::FontRegistry registry;
    std::unique_ptr<render::SystemFonts> service;
};

Fonts& fonts()
{
    static Fonts shared;
    return shared;
}

void BM_OpenPickerOn1000Families(benchmark::State& state)
{
    Fonts& f = fonts();
    if (!f.service->catalog() || f.service->catalog()->families.size() < kFamilies) {
        state.SkipWithError("the scan did not list the families");
        return;
    }
    for (auto _ : state) {
        QWidget window;
        window.resize(300, 440);
        auto* panel = new desktop::FontPickerPanel({.fonts = f.service.get()}, &window);
        panel->resize(300, 440);
        window.show();
        // Shown, laid out and painted once.
        QCoreApplication::processEvents();
        window.repaint();
        benchmark::DoNotOptimize(panel->entries().size());
        state.PauseTiming();
        window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["families"] = double(f.service->catalog()->families.size());
}
BENCHMARK(BM_OpenPickerOn1000Families)->Unit(benchmark::kMillisecond)->Iterations(5);

// Frames are 16 ms timer ticks with a repaint of the panel; the list is scrolled a
// page per frame to the end, so every family's preview is asked for and arrives.
// The counter is the longest time between two frames (or one turn of the event
// loop) until every preview is in; as the ticks are 16 ms apart it cannot drop
// below about 16. `longestTurnMs` is the longest turn alone: a frame's scroll and
// repaint, or the work between frames.
void BM_FramesWhilePreviewsArrive(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        render::FontRegistry registry;
        QTemporaryDir dir;
        const QByteArray face = render::AssetFontSource().load(QStringLiteral("DMSans-Regular.ttf"));
        for (int i = 0; i < kFamilies; ++i) {
            QFile out(dir.filePath(QStringLiteral("p%1.ttf").arg(i)));
            if (out.open(QIODevice::WriteOnly))
                out.write(render::renameFontFace(face, QStringLiteral("Prévia Banco %1").arg(i, 4, 10, QLatin1Char('0'))));
        }
        render::SystemFonts service(registry, {dir.path()});
        while (!service.catalog())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        state.ResumeTiming();
        QWidget window;
        window.resize(300, 440);
        auto* panel = new desktop::FontPickerPanel({.fonts = &service}, &window);
        panel->resize(300, 440);
        window.show();
        int previewed = 0;
        double longest = 0;
        double longestTurn = 0;
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.elapsed();
        QTimer frames;
        frames.setInterval(16);
        QScrollBar* bar = panel->list()->verticalScrollBar();
        QObject::connect(&frames, &QTimer::timeout, &window, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, double(now - last));
            last = now;
            bar->setValue(bar->value() + panel->list()->viewport()->height());
            window.repaint();
        });
        frames.start();
        while (clock.elapsed() < 60000) {
            const qint64 before = clock.elapsed();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longestTurn = std::max(longestTurn, double(clock.elapsed() - before));
            longest = std::max(longest, longestTurn);
            previewed = 0;
            for (QWidget* row : panel->rows())
                if (auto* font = qobject_cast<desktop::FontRow*>(row); font && font->previewFamily())
                    ++previewed;
            if (previewed >= kFamilies + int(render::BundledFonts::all().size()))
                break;
        }
        state.counters["longestFrameMs"] = longest;
        state.counters["longestTurnMs"] = longestTurn;
        state.counters["previewed"] = previewed;
        state.counters["allPreviewsMs"] = double(clock.elapsed());
    }
}
BENCHMARK(BM_FramesWhilePreviewsArrive)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SearchFamilies(benchmark::State& state)
{
    Fonts& f = fonts();
    const auto texts = desktop::appTextsOf(nullptr);
    for (auto _ : state) {
        const auto entries = desktop::FontPickerList::entries(
            {.search = QStringLiteral(" família 09"), .hasService = true, .catalog = &*f.service->catalog()}, *texts);
        benchmark::DoNotOptimize(entries.size());
    }
}
BENCHMARK(BM_SearchFamilies)->Unit(benchmark::kMicrosecond);

void BM_SearchIcons(benchmark::State& state)
{
    const auto icons = core::SlideIcons::load().get();
    size_t found = 0;
    for (auto _ : state) {
        found = desktop::IconPickerController::filter(*icons, QStringLiteral(" Arrow Right ")).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["icons"] = double(icons->icons().size());
    state.counters["matches"] = double(found);
}
BENCHMARK(BM_SearchIcons)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return pellavo::bench::runKitBenchmarks(argc, argv);
}
