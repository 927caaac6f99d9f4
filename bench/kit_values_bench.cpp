// The value editors' hot paths: reading and evaluating a typical number entry
// (goal: 5 µs) and one repaint of a 240 x 150 saturation/brightness field while it
// is dragged (goal: 2 ms), the pointer move included. Medians over repetitions.
#include "bench/kit_bench_main.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/color/ux_color_field.h"
#include "ux_kit/theme/ux_theme_factory.h"
#include "ux_kit/values/ux_number_expression.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

using namespace pellavo;
using namespace pellavo::ox;
using namespace pellavo::ux;

namespace {

void BM_ParseAndEvaluateTypicalEntry(benchmark::State& state)
{
    // What people type into a property panel: a size with its unit, a relative
    // step, a little arithmetic, a decimal with a comma.
    const QString entries[] = {QStringLiteral("12,5 cm"), QStringLiteral("+5"), QStringLiteral("2*(3+4)"),
                               QStringLiteral("\u22123 \u00D7 2"), QStringLiteral("100 / 3")};
    const std::optional<QString> unit = QStringLiteral("cm");
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        // The entries take turns, so the reported time is an average over the five and not the
        // cost of one.
        const auto parsed = UxNumberExpression::parse(entries[i++ % 5], unit);
        // SkipWithError does not leave the loop by itself; the break does, and it also keeps the
        // empty result from being dereferenced below.
        if (!parsed) {
            state.SkipWithError("a typical entry did not parse");
            break;
        }
        // An entry that parses but yields no value adds 0 and the run goes on.
        sum += parsed->evaluate(10).value_or(0);
    }
    // Makes the sum count as used, so the compiler cannot drop the evaluations that feed it.
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ParseAndEvaluateTypicalEntry)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_SaturationFieldRepaintDuringDrag(benchmark::State& state)
{
    KitClock::shared().setManual(true);
    QWidget window;
    window.resize(300, 200);
    setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
    UxSaturationBrightness::Props props;
    props.hsv = {1, 210, 0.6, 0.7};
    int reports = 0;
    // Only counts: the reported colour is not set back on the field, so the cost of an owner's
    // answer is not part of the measurement.
    props.onChanged = [&](const UxHsvColor&) { ++reports; };
    auto* field = new UxSaturationBrightness(props, &window);
    field->setGeometry(20, 20, 240, 150);
    window.show();
    QApplication::processEvents();
    {
        // Pressing in the middle of the 240 x 150 field begins the drag before timing starts.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(120, 75), field->mapToGlobal(QPointF(120, 75)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    }
    int step = 0;
    for (auto _ : state) {
        // Stays inside the field, with x from 20 to 219 and y from 10 to 139. Step 30 gives x = 20
        // + 210 % 200 = 30 and y = 10 + 90 = 100. Neighbouring steps never share a point, so each
        // move brings a new position.
        const QPointF at(20 + (step * 7) % 200, 10 + (step * 3) % 130);
        ++step;
        // A move is not caused by a button, hence NoButton; the held left button goes in the
        // buttons argument.
        QMouseEvent move(QEvent::MouseMove, at, field->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &move);
        field->repaint();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(120, 75), field->mapToGlobal(QPointF(120, 75)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(field, &release);
    // Tests for fewer reports than moves, not for an exact match, so a report caused by the press
    // does no harm.
    if (reports < step) {
        state.SkipWithError("the drag did not report every move");
    }
    KitClock::shared().setManual(false);
}
BENCHMARK(BM_SaturationFieldRepaintDuringDrag)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    return pellavo::bench::runKitBenchmarks(argc, argv);
}
