// The theme editor's live contrast check of one master with its nine layouts, as
// the editor runs it on every preview (goal: under 16 ms). The deck is the default
// theme's new presentation; each iteration checks an edited preview's revision
// from scratch, as the editor does after each colour change.
#include "core/master_edit/theme_edit.h"
#include "core/themes/app_themes.h"

#include "model/base/worker_pool.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/objects/master.h"
#include "model/style/color.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace pellavo;

namespace {

void ContrastOfAMasterWithNineLayouts(benchmark::State& state)
{
    static const auto themes = core::AppThemes::create();
    const model::Presentation deck = themes->newPresentation(QStringLiteral("pt_BR"), model::SlideSize{12192000, 6858000});
    const QString masterId = deck.masters().front()->id();
    const core::ThemeEdit start = core::ThemeEdit::forMaster(deck, masterId);
    int round = 0;
    size_t issues = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new revision each time, so no resolution is reused from the last one.
        const auto edit = start.copyWith({.colors = start.colors.withSlot(model::ThemeSlot::dark1, 0x101010 + (round++ % 64))});
        const model::Presentation preview = edit.preview(deck, masterId);
        state.ResumeTiming();
        const auto found = core::ThemeContrast::check(preview, masterId);
        issues = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["layouts"] = double(deck.layoutsOf(*deck.master(masterId)).size());
    state.counters["issues"] = double(issues);
}
BENCHMARK(ContrastOfAMasterWithNineLayouts)->Unit(benchmark::kMillisecond);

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
