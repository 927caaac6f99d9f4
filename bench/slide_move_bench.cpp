// Moving a block of 50 slides of a 500-slide deck by drag and drop: the new order
// worked out, applied and recorded as one undo step, then undone so every
// iteration starts from the same deck. The goal is under 5 ms per move.
#include "core/slides/slide_use_cases.h"

#include "model/document/document_state.h"
#include "model/entity/ids.h"
#include "model/tests/real_deck.h"

#include <benchmark/benchmark.h>

using namespace pellavo;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

Presentation deck(int slides)
{
    std::vector<EntityRef> entities{real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1")};
    QStringList ids;
    for (int i = 0; i < slides; ++i) {
        const QString n = QString::number(i);
        ids << "s" + n;
        entities.push_back(real::slide("s" + n, "l1", {"a" + n, "b" + n}));
        entities.push_back(real::shape("a" + n, "s" + n, TextBody::plain("Slide " + n)));
        entities.push_back(real::shape("b" + n, "s" + n));
    }
    entities.push_back(real::root(ids, {"m1"}));
    return Presentation::fromEntities(entities);
}

void BM_MoveFiftySlides(benchmark::State& bench)
{
    DocumentState state(deck(500));
    auto ids = RandomIdSource::seeded(1);
    core::SlideUseCases useCases(state, *ids);
    QStringList block;
    for (int i = 100; i < 150; ++i)
        block << "s" + QString::number(i);
    for (auto _ : bench) {
        const int index = useCases.restIndex(block, 400);
        if (!useCases.moveTo(block, index, block.front()))
            bench.SkipWithError("the block did not move");
        bench.PauseTiming();
        (void)state.undo();
        bench.ResumeTiming();
    }
    bench.SetLabel("500 slides, 50 moved");
}
BENCHMARK(BM_MoveFiftySlides)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
