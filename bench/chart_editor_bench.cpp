// The chart editor on a 50-series, 200-category chart: a value typed into the
// grid, from the cell commit to the live preview painted again (goal: one 60 Hz
// frame, 16.7 ms), and a paste of spreadsheet cells read and applied (goal: 50 ms
// for 20000 cells). No chart can hold 20000 values (10000 points at most), so the
// paste is measured twice: 20000 cells read and refused at the limit, and the
// largest block a chart takes (201 rows of 51 cells, names included) read and
// applied. Each prints its median.
#include "desktop/features/charts/chart_editor.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/preview_frame.h"
#include "engine/tests/editor_deck.h"
#include "model/base/worker_pool.h"
#include "model/objects/chart_object.h"
#include "render/fonts/font_registry.h"
#include "render/frames/frame_clock.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace pellavo;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

ChartModel bigChart(int seriesCount, int categories)
{
    ChartModel m;
    m.legendVisible = true;
    for (int i = 0; i < categories; ++i)
        m.categories.push_back(QStringLiteral("C%1").arg(i + 1));
    for (int j = 0; j < seriesCount; ++j) {
        ChartSeries s;
        s.name = QStringLiteral("S%1").arg(j + 1);
        for (int i = 0; i < categories; ++i)
            s.values.push_back(double((i * 7 + j * 3) % 97));
        m.series.push_back(s);
    }
    return m;
}

struct Tab {
    Tab()
        : layouter((void(render::FontRegistry::shared().loadBundled()), render::FontRegistry::shared())),
          renderer({}, layouter),
          document(editor_deck::oneSlideDeck({makeRef<ChartObject>(
              QStringLiteral("c1"), real::baseIn(QStringLiteral("s1"), editor_deck::pts(60, 60, 840, 420)),
              makeRef<ChartModel>(bigChart(50, 200)))})),
          controller(document)
    {
        controller.setSlide(QStringLiteral("s1"));
        controller.setViewSize(1008, 588);
    }
    render::SlideTextLayouter layouter;
    render::SlideRenderer renderer;
    DocumentState document;
    engine::EditorController controller;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_TypeValueToPreviewFrame(benchmark::State& state)
{
    Tab tab;
    desktop::ChartEditor editor(tab.controller, tab.renderer, QStringLiteral("c1"));
    editor.resize(860, 520);
    editor.show();
    QCoreApplication::processEvents();
    QImage frame(editor.preview()->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    std::vector<double> commits;
    std::vector<double> frameEnds;
    int n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int row = 1 + n % 200;
        const int column = 1 + (n * 7) % 50;
        editor.state().commitCell(row, column, QString::number(n % 1000));
        commits.push_back(msSince(start));
        editor.preview()->render(&frame);
        times.push_back(msSince(start));
        // The frame ends once the preview is shown, as on the event loop between two
        // keys: what the preview let go of is dropped then, outside the measured time.
        const auto frameEnd = std::chrono::steady_clock::now();
        render::FrameClock::shared().runFrame();
        frameEnds.push_back(msSince(frameEnd));
        ++n;
    }
    state.counters["median_ms"] = median(times);
    // The commit with the rebuild of grid and preview list, before any painting.
    state.counters["commit_median_ms"] = median(commits);
    state.counters["slowest_ms"] = *std::max_element(times.begin(), times.end());
    // The end of the frame after it, with the old preview list dropped.
    state.counters["frame_end_median_ms"] = median(frameEnds);
}
BENCHMARK(BM_TypeValueToPreviewFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

QString cells(int rows, int columns)
{
    QString text;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c)
                text += u'\t';
            text += (r == 0 || c == 0) ? QStringLiteral("N%1").arg(r * columns + c) : QString::number(r * 0.5 + c);
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

void pasteBench(benchmark::State& state, const QString& text, bool expectApplied)
{
    Tab tab;
    desktop::ChartEditorState editor(tab.controller, QStringLiteral("c1"), {}, desktop::englishAppTexts(),
                                     desktop::coreTextsOf(nullptr));
    std::vector<double> times;
    bool applied = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        editor.pasteText(text);
        times.push_back(msSince(start));
        applied = !editor.error().has_value();
    }
    if (applied != expectApplied)
        state.SkipWithError("the paste did not end as expected");
    state.counters["median_ms"] = median(times);
}

void BM_Paste20000CellsRefusedAtTheLimit(benchmark::State& state)
{
    pasteBench(state, cells(400, 50), false);
}
BENCHMARK(BM_Paste20000CellsRefusedAtTheLimit)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_PasteLargestBlockApplied(benchmark::State& state)
{
    pasteBench(state, cells(201, 51), true);
}
BENCHMARK(BM_PasteLargestBlockApplied)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
