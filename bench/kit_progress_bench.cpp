// A loading skeleton of 50 bones: one shimmer frame, from the kit clock's tick to
// the skeleton painted (goal: 2 ms), and proof that the frame repaints nothing
// outside the skeleton (a neighbour counts its paints). Medians over repetitions.
#include "bench/kit_bench_main.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/progress/ox_progress.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/theme/ux_theme_factory.h"

#include <QApplication>
#include <QGridLayout>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace pellavo;
using namespace pellavo::ox;

namespace {

// Stands above the skeleton without touching it: it covers y 0 to 299 and the skeleton starts at y
// 320. A paint event counted here after the baseline therefore means that an update reached past
// the skeleton's own area.
class Neighbour : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

// Counts the paint and then hands it to the real bone, so the full cost of drawing stays in the
// measured frame.
class CountedBone : public OxSkeletonBone {
public:
    using OxSkeletonBone::OxSkeletonBone;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        ++paints;
        OxSkeletonBone::paintEvent(e);
    }
};

void BM_SkeletonOf50BonesShimmerFrame(benchmark::State& state)
{
    // The clock is shared by the whole process and this function runs again for each repetition,
    // so the setting is undone at the end.
    KitClock::shared().setManual(true);
    QWidget window;
    window.resize(1000, 700);
    setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
    setContextValue(&window, OxMediaSettings{false});
    auto* neighbour = new Neighbour(&window);
    neighbour->setGeometry(0, 0, 1000, 300);
    auto* skeleton = new OxSkeleton(QStringLiteral("Loading"), &window);
    skeleton->setGeometry(20, 320, 600, 360);
    auto* grid = new QGridLayout(skeleton);
    grid->setContentsMargins(0, 0, 0, 0);
    std::vector<CountedBone*> bones;
    for (int i = 0; i < 50; ++i) {
        // Created without a parent; adding it to the layout makes the skeleton its parent and
        // owner, so the vector holds plain pointers.
        auto* bone = new CountedBone(std::nullopt, 14);
        bones.push_back(bone);
        grid->addWidget(bone, i / 5, i % 5);
    }
    window.show();
    QApplication::processEvents();
    // Both baselines are read after the events of the first show have run, otherwise the window's
    // first painting would count as shimmer.
    const int neighbourBefore = neighbour->paints;
    const int boneBefore = bones.back()->paints;
    for (auto _ : state) {
        KitClock::shared().advance(KitClock::kFrameMs);
        QApplication::processEvents();
    }
    state.counters["outside_paints"] = neighbour->paints - neighbourBefore;
    if (neighbour->paints != neighbourBefore) {
        // The counters cover the whole run, so one stray paint in any frame is enough to fail it.
        // The second test looks at the last bone only, row 9, column 4, which proves that the
        // shimmer ran at all.
        state.SkipWithError("the shimmer repainted outside the skeleton");
    } else if (bones.back()->paints == boneBefore) {
        state.SkipWithError("the bones were not repainted");
    }
    KitClock::shared().setManual(false);
}
BENCHMARK(BM_SkeletonOf50BonesShimmerFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    return pellavo::bench::runKitBenchmarks(argc, argv);
}
