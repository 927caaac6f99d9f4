// The dense text check of one slide with 50 shrink-to-fit text boxes, warm: the
// layouter's paragraph cache already holds the slide's texts, as it does when the
// desktop checks the current slide again after an edit elsewhere (goal: 16 ms).
#include "core/themes/density_check.h"

#include "model/base/worker_pool.h"
#include "model/tests/real_deck.h"
#include "render/fonts/font_registry.h"
#include "render/text/slide_text_layouter.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace pellavo;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

Presentation fiftyBoxes()
{
    std::vector<EntityRef> entities;
    QStringList ids;
    for (int i = 0; i < 50; ++i) {
        QString words;
        // Box i repeats the five-word phrase 12 + i % 9 times, so box 0 holds 60 words, box 8
        // holds 100 and box 9 starts again at 60: nine different texts among the 50 boxes.
        for (int w = 0; w < 12 + i % 9; ++w)
            words += QStringLiteral("several words of running text ");
        BodyProps props;
        props.autofit = Autofit{AutofitMode::shrinkText, std::nullopt, std::nullopt};
        const auto body = TextBody::empty()->copyWith(
            {.content = TextContent::make({Paragraph::make(ParagraphAttrs::defaults(),
                                                            {TextRun::make(words, RunProps::empty())})}),
             .props = makeRef<BodyProps>(props)});
        const QString id = QStringLiteral("b%1").arg(i);
        // Five columns by ten rows: box 7 falls in column 2, row 1, at x 3600000, y 500000. The
        // step exceeds the box size by 100000 across and 50000 down, so no two frames overlap.
        ObjectBase base = real::baseIn(QStringLiteral("s1"),
                                       EmuFrame(int64_t(i % 5) * 1800000, int64_t(i / 5) * 500000, 1700000, 450000));
        entities.push_back(real::shapeWith(id, std::move(base), body));
        ids << id;
    }
    entities.insert(entities.end(), {real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                     real::layout("l1", "m1"), real::slide("s1", "l1", ids)});
    return real::unchecked(entities);
}

void DenseCheckFiftyBoxesWarm(benchmark::State& state)
{
    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    const Presentation deck = fiftyBoxes();
    render::SlideTextLayouter layouter(registry);
    // Runs untimed to fill the cache. The loop must go on using this same layouter, since one made
    // inside it would time a cold check.
    size_t found = core::DensityCheck::findDenseText(deck, QStringLiteral("s1"), layouter).size();
    for (auto _ : state)
        benchmark::DoNotOptimize(found = core::DensityCheck::findDenseText(deck, QStringLiteral("s1"), layouter).size());
    // Reports the count of the last check beside the time, so a change in what is found shows up
    // along with a change in speed.
    state.counters["findings"] = double(found);
}
BENCHMARK(DenseCheckFiftyBoxesWarm)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform plugin when constructed.
    // A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
