// Every icon of the kit at 16 px, as a toolbar-heavy window draws them: the first
// frame after start (cold: drawings read and rasterised; goal 50 ms) and every
// later frame (warm: cached images; goal 5 ms). Medians over repetitions.
#include "model/base/worker_pool.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace pellavo::ox;

namespace {

void drawAll(QImage& target)
{
    QPainter p(&target);
    const ComponentOxScope scope;
    const OxColor color = OxThemePalette::standardLight().icon;
    for (int i = 0; i < kOxIconCount; ++i) {
        const QRectF box((i % 40) * 20, (i / 40) * 20, 16, 16);
        paintOxIcon(p, box, static_cast<OxIcons>(i), color, scope, 1);
    }
}

void BM_AllIconsAt16Cold(benchmark::State& state)
{
    QImage target(800, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        OxIconAssets::setRoot(OxIconAssets::root());  // forgets files, drawings and images
        target.fill(Qt::white);
        state.ResumeTiming();
        drawAll(target);
    }
}
BENCHMARK(BM_AllIconsAt16Cold)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_AllIconsAt16Warm(benchmark::State& state)
{
    QImage target(800, 400, QImage::Format_ARGB32_Premultiplied);
    drawAll(target);
    for (auto _ : state) {
        drawAll(target);
    }
}
BENCHMARK(BM_AllIconsAt16Warm)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
