// Noting the compatibility items of one crowded slide: each object notes its
// feature (some twice, as shapes and their text both do), and every note asks
// whether the slide's list already holds it. The cost per note should not grow
// with the objects of the slide.
#include "formats/inventory/compat_inventory.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace pellavo::formats;

namespace {

void BM_NotesOfOneSlide(benchmark::State& state)
{
    const int objects = int(state.range(0));
    std::vector<CompatItem> items;
    items.reserve(size_t(objects));
    for (int i = 0; i < objects; ++i)
        items.push_back(CompatItem{CompatLevel::visible, CompatFeatures::effect, QStringLiteral("s_1"),
                                   QStringLiteral("o_%1").arg(i)});
    for (auto _ : state) {
        CompatNotes notes;
        for (int i = 0; i < objects; ++i) {
            notes.note(items[size_t(i)]);
            notes.note(items[size_t(i / 2)]);
        }
        benchmark::DoNotOptimize(notes.items().data());
    }
    state.SetItemsProcessed(state.iterations() * objects * 2);
}
BENCHMARK(BM_NotesOfOneSlide)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
