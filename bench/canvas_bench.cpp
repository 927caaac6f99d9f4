// Painting a busy slide (50 ops: gradients, dashed outlines, text runs, shadowed and
// faded groups, picture placeholders) at 1920 pixels: walking the draw list against
// replaying its recorded picture, and a 9000-pixel PNG streamed in bands. And a
// window's repaint of eight heavy freeforms whose rasters are kept: what finding
// them again costs.
#include "render/backends/draw_list_painter.h"
#include "render/backends/slide_pictures.h"
#include "render/canvas/canvas.h"
#include "render/canvas/heavy_path_jobs.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/fonts/font_registry.h"
#include "render/raster/slide_raster.h"

#include "model/geometry/path_data.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace pellavo;
using namespace pellavo::render;

void ensureFonts()
{
    static int argc = 1;
    static char name[] = "canvas_bench";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    (void)FontRegistry::shared().loadBundled();
}

std::shared_ptr<const DrawList> busySlide()
{
    std::vector<DrawOpRef> ops;
    for (int i = 0; i < 50; ++i) {
        const double x = 20 + (i % 10) * 90;
        const double y = 20 + (i / 10) * 100;
        const auto shape = model::PathData::rect(x, y, 80, 60);
        switch (i % 5) {
        case 0:
            ops.push_back(DrawPath::make(QString(), shape,
                                         LinearGradientFill::make({{0, 0xFF2060A0}, {1, 0xFFA0C0E0}}, 30)));
            break;
        case 1: {
            DrawStroke stroke;
            stroke.width = 2;
            stroke.argb = 0xFF203040;
            stroke.dashes = std::vector<double>{6, 3};
            ops.push_back(DrawPath::make(QString(), shape, SolidFill::make(0xFFF0E0C0), stroke));
            break;
        }
        case 2: {
            DrawTextRun run;
            run.text = QStringLiteral("Texto %1").arg(i);
            run.x = x;
            run.baselineY = y + 30;
            run.family = QStringLiteral("Pellavo Inter regular");
            run.size = 18;
            run.argb = 0xFF101010;
            ops.push_back(DrawText::make(std::nullopt, {run}, model::Affine::identity));
            break;
        }
        case 3:
            ops.push_back(DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{DrawPath::make(
                                                            QString(), shape, SolidFill::make(0xFF80A040))},
                                          std::nullopt, 1.0, std::nullopt, DrawShadow{0x60000000, 6, 3, 3}));
            break;
        case 4: {
            DrawImageSpec spec;
            spec.assetId = QStringLiteral("p");
            spec.width = 80;
            spec.height = 60;
            spec.transform = model::Affine::translation(x, y);
            ops.push_back(DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{DrawImage::make(std::nullopt, spec)},
                                          std::nullopt, 0.7));
            break;
        }
        }
    }
    return std::make_shared<const DrawList>(model::Box{0, 0, 960, 540}, std::move(ops), 0xFFFFFFFF,
                                            QStringLiteral("s"));
}

void BM_PaintBusySlideAt1920(benchmark::State& state)
{
    ensureFonts();
    const auto list = busySlide();
    for (auto _ : state)
        benchmark::DoNotOptimize(rasterise(*list, DrawListPainter(), 1920, 1080));
}
BENCHMARK(BM_PaintBusySlideAt1920)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ReplayRecordedSlideAt1920(benchmark::State& state)
{
    ensureFonts();
    const auto list = busySlide();
    SlidePictures pictures;
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const auto picture = pictures.recordList(list, 2); // recorded on the first round only
        QPainter qp(&image);
        Canvas canvas(qp);
        canvas.scale(2, 2);
        picture->playback(canvas);
    }
    state.counters["recordings"] = pictures.recordings();
}
BENCHMARK(BM_ReplayRecordedSlideAt1920)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_StreamedPngAt9000(benchmark::State& state)
{
    ensureFonts();
    const auto list = busySlide();
    for (auto _ : state) {
        auto file = SlideImageExport::renderFile(*list, SlideImageFormat::png, 9000, 5063, 0);
        state.counters["bytes"] = double(file.get().bytes.size());
    }
}
BENCHMARK(BM_StreamedPngAt9000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(2);

// Eight random walks of `segments` lines, each in a square of 200 points of a 4 x 2
// grid: freeforms past the size a window's canvas draws itself.
std::vector<QPainterPath> heavyFreeforms(int segments)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(-6, 6);
    std::vector<QPainterPath> paths;
    for (int i = 0; i < 8; ++i) {
        const QPointF corner(20 + (i % 4) * 230, 40 + (i / 4) * 250);
        QPointF at(100, 100);
        QPainterPath path;
        path.moveTo(corner + at);
        for (int n = 0; n < segments; ++n) {
            at = QPointF(std::clamp(at.x() + step(random), 0.0, 200.0), std::clamp(at.y() + step(random), 0.0, 200.0));
            path.lineTo(corner + at);
        }
        path.closeSubpath();
        paths.push_back(path);
    }
    return paths;
}

// Painted on the interface thread, as a window paints: the first paints leave the
// freeforms to their workers; once every raster is kept, each repaint finds them.
// The second argument 1: every other paint draws a copy of the freeforms built
// anew, the same elements in data of its own (a slide whose paths are made again
// for each paint), so that each is found by comparing its elements.
void BM_RepaintEightKeptHeavyPathsAt1920(benchmark::State& state)
{
    ensureFonts();
    const std::vector<QPainterPath> paths = heavyFreeforms(int(state.range(0)));
    const std::vector<QPainterPath> rebuilt = heavyFreeforms(int(state.range(0)));
    const bool alternate = state.range(1) != 0;
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    int paints = 0;
    const auto paint = [&] {
        QPainter qp(&image);
        Canvas canvas(qp);
        canvas.scale(2, 2);
        for (const QPainterPath& path : alternate && ++paints % 2 ? rebuilt : paths)
            canvas.fillPath(path, QBrush(QColor(40, 90, 160)));
        return canvas.heavyPathsLeftOut();
    };
    for (int tries = 0; paint() > 0; ++tries) {
        if (tries > 100) {
            state.SkipWithError("the rasters never all came");
            return;
        }
        HeavyPathJobs::shared().join();
        QCoreApplication::processEvents();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(paint());
}
BENCHMARK(BM_RepaintEightKeptHeavyPathsAt1920)
    ->Args({20000, 0})
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
