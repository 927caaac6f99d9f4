// Costs of shape outlines: all 187 presets evaluated at one size (what a slide
// full of shapes costs on a resize), the same through the file-geometry path that
// compiles its formulas on every call, and the first parse of one preset.
#include "model/shapes/preset_shapes.h"
#include "model/shapes/shape_definition.h"
#include "model/shapes/shape_geometry.h"

#include <benchmark/benchmark.h>

using namespace pellavo::model;

namespace {

std::vector<Ref<ShapeGeometry>> allPresets()
{
    std::vector<Ref<ShapeGeometry>> result;
    for (const QString& name : PresetShapes::names())
        result.push_back(PresetGeometry::make(name));
    return result;
}

// Every preset's outline once per iteration, at 1000 x 600.
void BM_AllPresetOutlines(benchmark::State& state)
{
    const auto presets = allPresets();
    for (const auto& p : presets) // parse outside the timing
        benchmark::DoNotOptimize(p->outline(1000, 600));
    size_t commands = 0;
    for (auto _ : state) {
        for (const auto& p : presets) {
            ShapeOutline o = p->outline(1000, 600);
            for (const OutlinePath& path : o.paths)
                commands += path.path.size();
            benchmark::DoNotOptimize(o);
        }
    }
    state.counters["presets/s"] = benchmark::Counter(double(state.iterations() * presets.size()),
                                                     benchmark::Counter::kIsRate);
    state.counters["commands/iter"] = double(commands) / double(state.iterations());
}

// The same definitions as custom geometry copies: no cached program, so every
// outline compiles its formulas first.
void BM_AllOutlinesUncompiled(benchmark::State& state)
{
    std::vector<ShapeDefinition> copies;
    for (const QString& name : PresetShapes::names())
        copies.push_back(*PresetShapes::definition(name));
    for (auto _ : state)
        for (const ShapeDefinition& d : copies)
            benchmark::DoNotOptimize(d.outline(1000, 600));
    state.counters["presets/s"] = benchmark::Counter(double(state.iterations() * copies.size()),
                                                     benchmark::Counter::kIsRate);
}

// Parsing the whole catalogue's texts (the one-time cost of the process-wide cache).
void BM_ParseAllTexts(benchmark::State& state)
{
    std::vector<QString> texts;
    for (const QString& name : PresetShapes::names())
        texts.push_back(*PresetShapes::definitionText(name));
    for (auto _ : state)
        for (const QString& t : texts)
            benchmark::DoNotOptimize(ShapeDefinition::parse(t));
}

// A cached lookup: what every draw of a preset pays before evaluating.
void BM_CachedDefinitionLookup(benchmark::State& state)
{
    const QString name = QStringLiteral("wedgeRoundRectCallout");
    (void)PresetShapes::definition(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(PresetShapes::definition(name));
}

} // namespace

BENCHMARK(BM_AllPresetOutlines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllOutlinesUncompiled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAllTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedDefinitionLookup);

BENCHMARK_MAIN();
