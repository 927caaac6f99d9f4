// Saving an ODP deck in place against generating it anew, after one shape
// moved (the deck and the saves: patch_bench_support.h).
//
// Goals: a one-shape move in place costs under a third of a generation of the
// same deck, and its cost grows with what changed, not with the deck (compare
// the 10- and 1000-slide figures; the edit alone is measured apart from the
// copying of every untouched entry, which any rewrite of the file pays). The media deck (20 slides, 20 photos of
// 5 MiB, about 100 MB) shows what copying a large package costs.
#include "bench/patch_bench_support.h"
#include "formats/actor/odp_codec.h"
#include "formats/odp/write/odp_generator.h"

using namespace pellavo;
using namespace pellavo::formats;
using namespace pellavo::formats::patch_bench;

namespace {

const PatchBenchFormat kOdp{
    QStringLiteral("odp"), QStringLiteral("deck.odp"),
    [](const model::Presentation& deck, const MediaBytes& bytes) {
        return OdpGenerator(deck, bytes, std::nullopt).build();
    },
    [] { return std::unique_ptr<DocumentCodec>(std::make_unique<OdpCodec>()); }};

void BM_SaveMoveInPlace(benchmark::State& state) { saveMoveInPlace(state, kOdp); }
// The package edit alone (patch, checks and the plan), without writing: the
// part of a save in place that should not grow with the deck.
void BM_PatchMoveEditOnly(benchmark::State& state) { patchMoveEditOnly(state, kOdp); }
void BM_SaveMoveGenerated(benchmark::State& state) { saveMoveGenerated(state, kOdp); }

// The shared sizes plus a middle one, to see how the in-place figures grow.
void odpDeckSizes(benchmark::internal::Benchmark* bench)
{
    deckSizes(bench);
    bench->Args({100, 0});
}

BENCHMARK(BM_SaveMoveInPlace)->Apply(odpDeckSizes);
BENCHMARK(BM_PatchMoveEditOnly)->Apply(odpDeckSizes);
BENCHMARK(BM_SaveMoveGenerated)->Apply(deckSizes);

} // namespace

BENCHMARK_MAIN();
