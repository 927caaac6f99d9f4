// The theme features' figures: the new-presentation gallery opening until its
// cards are painted (goal: first previews within 200 ms; no frame of the interface
// thread over 50 ms while the rest fill) and a library theme applied to a deck of
// 100 slides as one change (goal: under 100 ms).
#include "bench/kit_bench_main.h"
#include "core/themes/app_themes.h"
#include "core/slides/slide_use_cases.h"
#include "core/themes/layout_ops.h"
#include "desktop/features/themes/new_presentation_dialog.h"
#include "desktop/features/themes/theme_actions.h"
#include "desktop/features/themes/theme_card.h"
#include "engine/editor/notifier.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/objects/master.h"

#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <memory>

using namespace pellavo;

namespace {

std::shared_ptr<const core::AppThemes> library()
{
    static const auto themes = core::AppThemes::create();
    return themes;
}

// Opening: the dialog's content made, shown and painted once with the first row's
// previews (`firstPaintMs`); then the event loop runs until every card has its
// preview, one per turn, each turn painted (`longestTurnMs`, goal 50).
void BM_GalleryOpensWithItsPreviews(benchmark::State& state)
{
    double longestTurn = 0;
    double firstPaint = 0;
    double filledMs = 0;
    int cards = 0;
    for (auto _ : state) {
        QWidget window;
        window.resize(880, 640);
        QElapsedTimer clock;
        clock.start();
        auto* gallery = new desktop::NewPresentationContent(library(), {12192000, 6858000}, &window);
        gallery->resize(840, 560);
        window.show();
        window.repaint();
        firstPaint = std::max(firstPaint, double(clock.nsecsElapsed()) / 1e6);
        while (gallery->filling()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            window.repaint();
            longestTurn = std::max(longestTurn, double(turn.nsecsElapsed()) / 1e6);
        }
        filledMs = std::max(filledMs, double(clock.nsecsElapsed()) / 1e6);
        cards = int(gallery->cards().size());
        state.PauseTiming();
        window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["cards"] = cards;
    state.counters["firstPaintMs"] = firstPaint;
    state.counters["longestTurnMs"] = longestTurn;
    state.counters["allPreviewsMs"] = filledMs;
}
BENCHMARK(BM_GalleryOpensWithItsPreviews)->Unit(benchmark::kMillisecond)->Iterations(5);

// Switching to the dark variant builds the dark previews; back to light reuses them.
void BM_GalleryVariantSwitch(benchmark::State& state)
{
    QWidget window;
    window.resize(880, 640);
    auto* gallery = new desktop::NewPresentationContent(library(), {12192000, 6858000}, &window);
    window.show();
    window.repaint();
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        gallery->setVariant(dark ? core::ThemeVariant::dark : core::ThemeVariant::light);
        window.repaint();
    }
    state.counters["previewsBuilt"] = gallery->previewBuilds();
}
BENCHMARK(BM_GalleryVariantSwitch)->Unit(benchmark::kMillisecond)->Iterations(20);

model::Presentation hundredSlides()
{
    model::DocumentState state(library()->newPresentation(QStringLiteral("en"), {12192000, 6858000}));
    const QStringList layouts = state.current().masters().front()->layoutIds();
    // Slides on every layout in turn.
    const auto ids = model::RandomIdSource::seeded(7);
    core::SlideUseCases slides(state, *ids);
    while (state.current().slides().size() < 100) {
        const QString layout = layouts[int(state.current().slides().size()) % layouts.size()];
        (void)slides.newSlide(std::nullopt, layout);
    }
    return state.current();
}

// The restyle of a 100-slide deck: bundle, change and apply, one undo step.
void BM_ApplyThemeTo100Slides(benchmark::State& state)
{
    const model::Presentation deck = hundredSlides();
    for (auto _ : state) {
        state.PauseTiming();
        model::DocumentState document(deck);
        engine::Notifier<std::optional<QString>> current(deck.slides().front()->id());
        desktop::ThemeActions actions(nullptr, [] { return static_cast<QWidget*>(nullptr); }, [] { return library(); },
                                      [&]() -> std::optional<desktop::ActiveThemeContext> {
                                          return desktop::ActiveThemeContext{&document, &current};
                                      });
        state.ResumeTiming();
        const bool applied = actions.applyTheme({QStringLiteral("papel"), core::ThemeVariant::dark, {}});
        benchmark::DoNotOptimize(applied);
        if (!applied)
            state.SkipWithError("the theme changed nothing");
    }
    state.counters["slides"] = double(deck.slides().size());
}
BENCHMARK(BM_ApplyThemeTo100Slides)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return pellavo::bench::runKitBenchmarks(argc, argv);
}
