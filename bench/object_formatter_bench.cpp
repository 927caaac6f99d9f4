// The object formatter's cost on a selection of 200 shapes made in code.
//
// The state of the selection with the scene already built (goal: under 1 ms), as the
// panels ask for it on every selection or document change; and a fill set on all
// 200 as one change (goal: under 5 ms), the fill alternating so that every
// iteration really changes them. Run with --benchmark_repetitions to read the median.
#include "bench/grid_slide.h"
#include "core/format/object_formatter.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "model/base/worker_pool.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace pellavo;
using namespace pellavo::model;

namespace {

constexpr int kObjects = 200;
constexpr int64_t kCell = 300000; // grid pitch, EMU

Presentation gridSlide(int n)
{
    return bench::gridSlide(n, 20, kCell);
}

struct Selection {
    Selection() : document(gridSlide(kObjects)), controller(document), formatter(controller)
    {
        controller.setSlide(QStringLiteral("s1"));
        controller.setViewSize(1008, 588);
        QStringList ids;
        for (int i = 0; i < kObjects; ++i)
            ids.push_back(QStringLiteral("o%1").arg(i));
        controller.select(ids, std::nullopt);
    }

    DocumentState document;
    engine::EditorController controller;
    core::ObjectFormatter formatter;
};

void BM_StateOfTwoHundredSelectedObjects(benchmark::State& state)
{
    Selection selection;
    if (selection.formatter.state().ids.size() != kObjects) {
        state.SkipWithError("the selection lost objects");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(selection.formatter.state());
}
BENCHMARK(BM_StateOfTwoHundredSelectedObjects)->Unit(benchmark::kMicrosecond);

void BM_SetFillOnTwoHundredObjects(benchmark::State& state)
{
    Selection selection;
    const Ref<Fill> fills[] = {ColorFill::make(FixedColor::make(0xff0000)), ColorFill::make(FixedColor::make(0x00ff00))};
    int i = 0;
    for (auto _ : state) {
        if (!selection.formatter.setFill(fills[i++ % 2])) {
            state.SkipWithError("the fill changed nothing");
            return;
        }
    }
}
BENCHMARK(BM_SetFillOnTwoHundredObjects)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
