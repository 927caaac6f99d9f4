// Costs of the theme library: building a library theme's bundle at a slide size
// not built before (goal under 5 ms), restyling a 200-slide deck with another
// theme as one change, applied through DocumentState (goal under 100 ms), and
// reading the library with its texts in fifteen languages as start-up does
// (reported only).
//
// The 200-slide deck is made from the "relatorio" template's slides, repeated,
// with their texts, on "grafite"; the restyle moves it onto "papel".
#include "core/themes/app_themes.h"
#include "core/themes/layout_ops.h"
#include "core/themes/theme_builder.h"
#include "model/base/worker_pool.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/entity/ids.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

using namespace pellavo;

const core::AppThemes& themes()
{
    static const core::AppThemes value = core::AppThemes::fromAssets(core::AppThemes::resourceReader());
    return value;
}

model::Presentation reportDeck(int slides)
{
    const auto& library = themes().library();
    core::TemplateSpec spec = *library.templateById(QStringLiteral("relatorio"));
    const auto pattern = spec.slides;
    spec.slides.clear();
    while (int(spec.slides.size()) < slides)
        spec.slides.push_back(pattern[spec.slides.size() % pattern.size()]);
    const auto [texts, used] = themes().textsFor(QStringLiteral("pt_BR"));
    auto ids = model::RandomIdSource::seeded(200);
    return library.fromTemplate(spec, model::SlideSize{12192000, 6858000}, texts, used, ids.get(),
                                core::ThemeVariant::light);
}

void BM_BundleAtANewSlideSize(benchmark::State& state)
{
    const auto [texts, used] = themes().textsFor(QStringLiteral("pt_BR"));
    const core::LibraryThemeRef ref{QStringLiteral("linha"), core::ThemeVariant::dark, used};
    int64_t height = 3000000;
    for (auto _ : state) {
        // Every round a height never built, so nothing is reused from before.
        const model::SlideSize size{height * 16 / 9, height++};
        benchmark::DoNotOptimize(themes().library().bundle(ref, size, texts));
    }
}
BENCHMARK(BM_BundleAtANewSlideSize)->Unit(benchmark::kMillisecond);

void BM_RestyleA200SlideDeck(benchmark::State& state)
{
    const model::Presentation deck = reportDeck(200);
    const core::LibraryThemeRef papel{QStringLiteral("papel"), core::ThemeVariant::light, QStringLiteral("pt_BR")};
    const core::ThemeBundle bundle = themes().bundleFor(deck, papel);
    size_t steps = 0;
    for (auto _ : state) {
        model::DocumentState document(deck);
        auto ids = model::RandomIdSource::seeded(1);
        const auto change = core::LayoutOps::applyTheme(deck, bundle, *ids);
        document.apply(*change);
        steps = change->ops().size();
        benchmark::DoNotOptimize(document.current());
    }
    state.counters["slides"] = double(deck.slides().size());
    state.counters["steps"] = double(steps);
}
BENCHMARK(BM_RestyleA200SlideDeck)->Unit(benchmark::kMillisecond);

void BM_LoadLibraryAndTexts(benchmark::State& state)
{
    const auto read = core::AppThemes::resourceReader();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::AppThemes::fromAssets(read));
}
BENCHMARK(BM_LoadLibraryAndTexts)->Unit(benchmark::kMillisecond);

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
