// Costs of the entity store: one edit, one lookup, and comparing two revisions
// that differ in one entry, at document sizes from small to very large.
#include "model/document/persistent_map.h"

#include <benchmark/benchmark.h>

using namespace pellavo::model;

namespace {

using Map = PersistentMap<QString, std::shared_ptr<const int>>;

// Appends the n keys to the caller's vector in insertion order, so with an empty vector passed in,
// keys[i] is the key whose value is i. The benchmarks index by keys.size() or its remainder, so n
// must be at least 1.
Map filled(int n, std::vector<QString>& keys)
{
    Map m;
    for (int i = 0; i < n; ++i) {
        keys.push_back(QStringLiteral("obj") + QString::number(i));
        // put leaves the map it is called on as it was and returns the edited one, hence the
        // assignment back.
        m = m.put(keys.back(), std::make_shared<const int>(i));
    }
    return m;
}

void BM_Put(benchmark::State& state)
{
    std::vector<QString> keys;
    const Map m = filled(int(state.range(0)), keys);
    const auto value = std::make_shared<const int>(-1);
    size_t i = 0;
    for (auto _ : state) {
        // Each pass edits the same m with a key it already holds, so the size stays at the
        // argument however many passes run; with 100 keys, pass 101 is back at obj0.
        Map edited = m.put(keys[i++ % keys.size()], value);
        benchmark::DoNotOptimize(edited);
    }
}

void BM_Find(benchmark::State& state)
{
    std::vector<QString> keys;
    const Map m = filled(int(state.range(0)), keys);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.find(keys[i++ % keys.size()]));
}

void BM_DiffOneChange(benchmark::State& state)
{
    std::vector<QString> keys;
    const Map m = filled(int(state.range(0)), keys);
    // One existing entry gets a new value: of 100 keys, obj50 goes from 50 to -1.
    const Map edited = m.put(keys[keys.size() / 2], std::make_shared<const int>(-1));
    for (auto _ : state) {
        int reports = 0;
        m.diff(edited, [&](const QString&, const auto*, const auto*) { ++reports; });
        benchmark::DoNotOptimize(reports);
    }
}

void BM_Iterate(benchmark::State& state)
{
    std::vector<QString> keys;
    const Map m = filled(int(state.range(0)), keys);
    for (auto _ : state) {
        size_t n = 0;
        // Reading each value keeps the walk from being optimised away.
        for (const auto& e : m)
            n += e.value ? 1 : 0;
        benchmark::DoNotOptimize(n);
    }
}

} // namespace

BENCHMARK(BM_Put)->Arg(100)->Arg(10000)->Arg(200000);
BENCHMARK(BM_Find)->Arg(100)->Arg(10000)->Arg(200000);
BENCHMARK(BM_DiffOneChange)->Arg(100)->Arg(10000)->Arg(200000);
BENCHMARK(BM_Iterate)->Arg(10000);

BENCHMARK_MAIN();
