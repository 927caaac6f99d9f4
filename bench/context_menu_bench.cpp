// A context menu of 30 entries, from the press that opens it to its first frame
// painted (goal: 10 ms): the menu built and placed in the window's overlay and
// painted once, at the start of its animation and, under reduced motion, whole.
// Medians over repetitions.
#include "bench/kit_bench_main.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/theme/ux_theme_factory.h"
#include "ux_kit/theme/ux_theme_host.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pellavo;
using namespace pellavo::ox;
using namespace pellavo::ux;

namespace {

// Of the 30 slots, 7, 15 and 23 become dividers, which leaves 27 items. The remainders mix plain,
// checkable and disabled rows, so one paint covers several kinds of entry.
std::vector<UxMenuEntry> thirtyEntries()
{
    std::vector<UxMenuEntry> entries;
    const char* keys = "abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < 30; ++i) {
        if (i % 8 == 7) {
            entries.emplace_back(UxMenuDivider{});
            continue;
        }
        UxMenuItem item;
        item.label = QStringLiteral("Command number %1").arg(i);
        item.onSelected = [] {};
        if (i % 2 == 0) {
            // The index wraps after 26 letters, so entries 26 and 28 get a and c again, the same
            // keys as entries 0 and 2.
            item.activator = UxActivator::character(QString(QLatin1Char(keys[i % 26])));
        }
        if (i % 5 == 0) {
            // Set only on multiples of five: 0, 10 and 20 are checked, 5 and 25 unchecked, and 15
            // is already a divider. Other items keep the default.
            item.checked = i % 10 == 0;
        }
        item.enabled = i % 9 != 4;
        entries.emplace_back(std::move(item));
    }
    return entries;
}

// Opens the menu from a right press's handler and paints its first frame.
void firstFrame(benchmark::State& state, bool reduceMotion)
{
    // The clock is shared by the whole process, so the manual mode must be undone at the end,
    // before the next benchmark runs.
    KitClock::shared().setManual(true);
    QWidget window;
    window.resize(1280, 820);
    auto* host = new UxThemeHost(&window);
    auto build = [](OxBrightness b, const OxThemePalette& p) {
        return UxThemeFactory::build(b, OxFontFamily::notoSans, QLocale(), p, OxTargetPlatform::linuxDesktop);
    };
    host->setThemes(build(OxBrightness::light, OxThemePalette::standardLight()),
                    build(OxBrightness::dark, OxThemePalette::standardDark()), OxThemeMode::light, false);
    setContextValue(&window, OxMediaSettings{reduceMotion});
    window.show();
    // Handles the events of showing the window now, so that they don't fall into the first timed
    // pass.
    QApplication::processEvents();
    const auto entries = thirtyEntries();
    const QPointF at = window.mapToGlobal(QPointF(200, 100));
    for (auto _ : state) {
        (void)UxContextMenu::show(&window, entries, at);
        auto* menu = UxContextMenu::openMenus().back();
        // repaint() paints before it returns, whereas update() would leave the painting to the
        // event loop, outside the measured time.
        menu->repaint();
        // Qt skips repaint() on a hidden widget, which would otherwise pass as a very fast frame.
        if (menu->paintCount() == 0) {
            state.SkipWithError("the menu painted nothing");
            break;
        }
        state.PauseTiming();
        UxContextMenu::closeAll();
        QApplication::processEvents();
        // processEvents() alone does not deliver deferred deletions here, so widgets released with
        // deleteLater() would pile up from pass to pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    KitClock::shared().setManual(false);
}

void BM_ContextMenuOf30EntriesFirstFrame(benchmark::State& state)
{
    firstFrame(state, false);
}
BENCHMARK(BM_ContextMenuOf30EntriesFirstFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_ContextMenuOf30EntriesFirstFrameReducedMotion(benchmark::State& state)
{
    firstFrame(state, true);
}
BENCHMARK(BM_ContextMenuOf30EntriesFirstFrameReducedMotion)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    return pellavo::bench::runKitBenchmarks(argc, argv);
}
