// The window frame's layout costs: a strip of 200 document tabs laid out anew for a
// new width, a new active tab and a reorder that moves every tab (goal 2 ms), and a toolbar resize that changes
// what overflows, measured up to the end of its layout, before the frame (goal 1 ms).
// Medians over repetitions.
#include "bench/kit_bench_main.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/tabs/ux_tab_strip.h"
#include "ux_kit/theme/ux_theme_factory.h"
#include "ux_kit/toolbar/ux_toolbar.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include <QApplication>

#include <algorithm>

#include <benchmark/benchmark.h>

using namespace pellavo;
using namespace pellavo::ox;
using namespace pellavo::ux;

namespace {

// Times three changes to a 200-tab strip and one toolbar resize. Each case builds a Window, which
// puts the shared kit clock under manual control, parents the control under test to it, and then
// alternates a timed change with an untimed advance of the clock. State carries over from pass to
// pass (the width, the active tab, the rotated tab list, the last count of laid-out items), so
// that each pass asks for something other than what is already shown.
struct Window {
    Window()
    {
        // The clock is made manual before the widget is shown, so kit time moves only by the
        // advance calls in the cases and not while a pass is being timed.
        KitClock::shared().setManual(true);
        KitClock::shared().driveFrames(render::FrameClock::shared());
        setContextValue(&widget, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        widget.resize(1600, 400);
        widget.show();
        QApplication::processEvents();
    }
    // The destructor body runs before the members are destroyed, so the shared clock leaves manual
    // mode while the widget and its children still exist. The clock outlives each case, and the
    // next Window switches it again.
    ~Window() { KitClock::shared().setManual(false); }
    QWidget widget;
};

UxTabStrip::Props twoHundredTabs(int active)
{
    UxTabStrip::Props p;
    for (int i = 0; i < 200; ++i) {
        // The last field is set for tabs 0, 7, 14 and so on up to 196, which makes 29 of the 200.
        p.tabs.push_back({QStringLiteral("tab-%1").arg(i), QStringLiteral("Presentation %1").arg(i),
                          QStringLiteral("/home/me/%1.pptx").arg(i), i % 7 == 0});
    }
    p.activeId = QStringLiteral("tab-%1").arg(active);
    p.onSelect = [](const QString&) {};
    p.onClose = [](const QString&) {};
    return p;
}

void BM_StripOf200TabsRelayoutForANewWidth(benchmark::State& state)
{
    Window w;
    auto* strip = new UxTabStrip(twoHundredTabs(0), &w.widget);
    strip->setGeometry(0, 0, 1236, UxTabStrip::kHeight);
    strip->show();
    // Lets 200 ms of kit time pass before the loop, so clock-driven work left from the first show
    // is not charged to the first pass.
    KitClock::shared().advance(200);
    int width = 1236;
    for (auto _ : state) {
        // Alternates 1236 and 1400: resizing a QWidget to the size it already has sends no resize
        // event, and the pass would then time nothing.
        width = width == 1236 ? 1400 : 1236;
        strip->resize(width, UxTabStrip::kHeight);
        benchmark::DoNotOptimize(strip->tabWidth());
        state.PauseTiming();
        KitClock::shared().advance(16);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StripOf200TabsRelayoutForANewWidth)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_StripOf200TabsNewActiveTab(benchmark::State& state)
{
    Window w;
    auto* strip = new UxTabStrip(twoHundredTabs(0), &w.widget);
    strip->setGeometry(0, 0, 1236, UxTabStrip::kHeight);
    strip->show();
    KitClock::shared().advance(200);
    int active = 0;
    for (auto _ : state) {
        // 37 shares no factor with 200, so the steps visit all 200 tabs before one repeats: 0, 37,
        // 74, 111, 148, 185, then 22.
        active = (active + 37) % 200;
        strip->setStripProps(twoHundredTabs(active));
        state.PauseTiming();
        KitClock::shared().advance(16);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StripOf200TabsNewActiveTab)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

// Every tab moves a slot: each gets its new place (a slide starts) and its new label.
void BM_StripOf200TabsReorderMovingEveryTab(benchmark::State& state)
{
    Window w;
    auto props = twoHundredTabs(0);
    auto* strip = new UxTabStrip(props, &w.widget);
    strip->setGeometry(0, 0, 1236, UxTabStrip::kHeight);
    strip->show();
    KitClock::shared().advance(200);
    for (auto _ : state) {
        // The first tab goes to the end and the other 199 move one place to the left. activeId is
        // not touched, so "tab-0" stays active and is last after the first pass.
        std::rotate(props.tabs.begin(), props.tabs.begin() + 1, props.tabs.end());
        strip->setStripProps(props);
        state.PauseTiming();
        // Gives the slides this pass started 200 ms of clock time, not the 16 ms of the other
        // cases, before the next reorder.
        KitClock::shared().advance(200);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StripOf200TabsReorderMovingEveryTab)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_ToolbarResizeThatChangesTheOverflow(benchmark::State& state)
{
    Window w;
    std::vector<UxToolbarEntry> items;
    for (int i = 0; i < 40; ++i) {
        // Of the 40 entries, 5 are separators (7, 15, 23, 31, 39), 7 are dropdowns (2, 12, 17, 22,
        // 27, 32, 37) and 28 are buttons. Index 7 fits both tests, and the separator wins because
        // it is tested first. Dropdowns and buttons are given as functions that make the widget.
        if (i % 8 == 7) {
            items.push_back(UxToolbar::separator());
        } else if (i % 5 == 2) {
            items.push_back({[] {
                return static_cast<QWidget*>(new UxToolbarDropdown({.value = QVariant(1),
                                                                    .items = {{QVariant(1), QStringLiteral("Body")}},
                                                                    .onChanged = [](const QVariant&) {},
                                                                    .tooltip = QStringLiteral("Style"),
                                                                    .width = 90}));
            }});
        } else {
            items.push_back({[] {
                return static_cast<QWidget*>(new UxToolbarButton(
                    {.icon = OxIcons::plus, .tooltip = QStringLiteral("Tool"), .onPressed = [] {}}));
            }});
        }
    }
    auto* toolbar = new UxToolbar(std::move(items), QStringLiteral("More tools"), QMargins(2, 2, 2, 2), &w.widget);
    toolbar->setGeometry(0, 0, 1400, 32);
    toolbar->show();
    KitClock::shared().advance(16);
    int width = 1400;
    int last = toolbar->laidOutCount();
    for (auto _ : state) {
        width = width == 1400 ? 500 : 1400;
        toolbar->resize(width, 32);
        // Guards the premise of the case: if going between 1400 and 500 leaves the same number of
        // items laid out, the figure would not be about overflow, so the run is marked as failed.
        // last is renewed on each pass because the count has to change in both directions.
        if (toolbar->laidOutCount() == last) {
            state.SkipWithError("the resize changed nothing that overflows");
            break;
        }
        last = toolbar->laidOutCount();
        state.PauseTiming();
        KitClock::shared().advance(16);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ToolbarResizeThatChangesTheOverflow)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    return pellavo::bench::runKitBenchmarks(argc, argv);
}
