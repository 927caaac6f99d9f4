// A settings form of 200 rows (label, description on every other row, a check box
// or a button as the control) laid out for a new width: the form's layout asks
// every row its height for the width and places it, and every row places its
// label column and control (goal: 8 ms). The width changes on every pass; the
// second case sweeps across the 440 px line where the rows stack; the third times
// the first layout of a form just made. Medians over repetitions.
#include "bench/kit_bench_main.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/theme/ux_theme_factory.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace pellavo;
using namespace pellavo::ox;
using namespace pellavo::ux;

namespace {

constexpr int kRows = 200;

struct Form {
    QWidget window;
    QVBoxLayout* layout = nullptr;
    std::vector<UxFormRow*> rows;

    explicit Form(bool show = true)
    {
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(0);
        for (int i = 0; i < kRows; ++i) {
            QWidget* control = nullptr;
            if (i % 2) {
                control = new UxCheckbox({.value = i % 3 == 0, .onChanged = [](bool) {}});
            } else {
                control = new UxButton({.label = QStringLiteral("Choose…"), .onPressed = [] {},
                                        .kind = UxButtonKind::secondary});
            }
            UxFormRow::Props props{.label = QStringLiteral("Setting number %1 of the form").arg(i),
                                   .labelWidth = 140,
                                   .trailingControl = i % 4 == 1};
            if (i % 2 == 0) {
                props.description = QStringLiteral("What this setting changes, in a sentence that may wrap.");
            }
            auto* row = new UxFormRow(std::move(props), control);
            rows.push_back(row);
            layout->addWidget(row);
        }
        if (show) {
            window.resize(700, 20000);
            window.show();
            QApplication::processEvents();
        }
    }

    // One layout pass of the whole form at a width.
    void layOut(int width)
    {
        window.resize(width, window.height());
        layout->activate();
    }
};

// Widths from `from` to `to` in 40 steps, over and over: more widths than the
// layout keeps heights for, so every pass asks every row again.
void runForm(benchmark::State& state, int from, int to)
{
    Form form;
    int step = 0;
    int width = from;
    for (auto _ : state) {
        width = from + (to - from) * (step % 40) / 39;
        form.layOut(width);
        ++step;
    }
    // The pass did place the rows for the last width.
    const auto* row = form.rows.back();
    if (row->width() != width - 32) {
        state.SkipWithError("the rows were not laid out for the width");
    }
    state.counters["rows"] = kRows;
}

void BM_FormOf200RowsWide(benchmark::State& state)
{
    runForm(state, 600, 900);
}
BENCHMARK(BM_FormOf200RowsWide)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_FormOf200RowsCrossingTheStackLine(benchmark::State& state)
{
    runForm(state, 300, 700);
}
BENCHMARK(BM_FormOf200RowsCrossingTheStackLine)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

// The first layout of a form just made: none of its lines has been measured at
// this width yet.
void BM_FormOf200RowsFirstLayout(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<Form>(false);
        state.ResumeTiming();
        form->layOut(700);
        state.PauseTiming();
        if (form->rows.back()->width() != 700 - 32) {
            state.SkipWithError("the rows were not laid out for the width");
        }
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FormOf200RowsFirstLayout)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    return pellavo::bench::runKitBenchmarks(argc, argv);
}
