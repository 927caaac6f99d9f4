// A slide of 200 effects, as a busy imported deck has: compiling its timeline
// (done once per revision by the stage) and sampling it at 60 frames per second
// of timeline (done every frame). One iteration of the sampling bench is one
// sample, so its time is the per-frame cost.
#include "model/animation/animation_catalog.h"
#include "model/base/text_form.h"
#include "model/decks/reference_decks.h"
#include "model/document/change.h"
#include "model/document/slide.h"
#include "model/playback/animation_compiler.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

using namespace pellavo::model;

namespace {

constexpr int kEffects = 200;

// 200 shapes, each with one effect; the effects cycle through the catalogue's
// kinds (entrances, emphases, exits and motion paths) and triggers.
std::pair<Presentation, QString> slideOf200Effects()
{
    ReferenceDeck deck(QStringLiteral("ab"));
    const Presentation base = photoDeck(deck, kEffects + 2, 10, 10, 0, 1);
    const QString slideId = QStringLiteral("ab_s0");
    const auto slide = base.slide(slideId);
    const AnimationCatalog& catalog = AnimationCatalog::standard();
    std::vector<Ref<EffectRecipe>> recipes;
    for (EffectClass cls : {EffectClass::entrance, EffectClass::emphasis, EffectClass::motionPath, EffectClass::exit})
        for (const auto& r : catalog.recipesOf(cls))
            recipes.push_back(r);
    const EffectTrigger triggers[] = {EffectTrigger::onClick, EffectTrigger::withPrevious,
                                      EffectTrigger::afterPrevious, EffectTrigger::withPrevious};
    std::vector<Effect> effects;
    for (int k = 0; k < kEffects; ++k) {
        const auto& recipe = recipes[size_t(k) % recipes.size()];
        effects.push_back(recipe->createEffect(EffectTarget{slide->children()[k + 2]},
                                               slideId + QStringLiteral("_e") + intText(k),
                                               triggers[k % 4]));
    }
    const Presentation p = base.apply(
        Change({EntityOp{slideId, slide,
                         slide->copyWith({.timeline = makeRef<AnimationTimeline>(AnimationTimeline{effects, {}})})}},
               ChangeName(EditName::editAnimation)));
    return {p, slideId};
}

const std::pair<Presentation, QString>& deck()
{
    static const auto value = slideOf200Effects();
    return value;
}

void BM_CompileTimeline200(benchmark::State& state)
{
    const auto& [p, slideId] = deck();
    for (auto _ : state) {
        CompiledTimeline compiled = CompiledTimeline::compile(p, slideId, AnimationCatalog::standard());
        benchmark::DoNotOptimize(compiled);
    }
}
BENCHMARK(BM_CompileTimeline200)->Unit(benchmark::kMillisecond);

void BM_SampleTimeline200At60Hz(benchmark::State& state)
{
    const auto& [p, slideId] = deck();
    const CompiledTimeline compiled = CompiledTimeline::compile(p, slideId, AnimationCatalog::standard());
    // Every step's span at 60 samples per second.
    std::vector<std::pair<int, int64_t>> samples;
    for (int step = 0; step <= compiled.clicks(); ++step)
        for (int64_t n = 0; n * 1000 <= compiled.stepEnds()[size_t(step)] * 60; ++n)
            samples.emplace_back(step, (n * 1000 + 30) / 60);
    size_t i = 0;
    for (auto _ : state) {
        const auto& [step, t] = samples[i];
        AnimationFrame frame = compiled.frameAt(step, t);
        benchmark::DoNotOptimize(frame);
        i = i + 1 == samples.size() ? 0 : i + 1;
    }
    state.counters["samples"] = double(samples.size());
    state.counters["effects"] = double(compiled.effects().size());
}
BENCHMARK(BM_SampleTimeline200At60Hz)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
