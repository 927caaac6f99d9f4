// Saving a PPTX deck in place against generating it anew, after one shape
// moved (the deck and the saves: patch_bench_support.h).
//
// Goals: a one-shape move in place costs under a third of a generation of the
// same deck, and its cost grows with what changed, not with the deck (compare
// the 10- and 1000-slide figures; the edit alone is measured apart from the
// copying of every untouched entry, which any rewrite of the file pays). The media deck (20 slides, 20 photos of
// 5 MiB, about 100 MB) shows what copying a large package costs.
#include "bench/patch_bench_support.h"
#include "formats/actor/pptx_codec.h"
#include "formats/pptx/write/pptx_generator.h"

using namespace pellavo;
using namespace pellavo::formats;
using namespace pellavo::formats::patch_bench;

namespace {

const PatchBenchFormat kPptx{
    QStringLiteral("pptx"), QStringLiteral("deck.pptx"),
    [](const model::Presentation& deck, const MediaBytes& bytes) {
        return PptxGenerator(deck, bytes, std::nullopt).generate();
    },
    [] { return std::unique_ptr<DocumentCodec>(std::make_unique<PptxCodec>()); }};

void BM_SaveMoveInPlace(benchmark::State& state) { saveMoveInPlace(state, kPptx); }
// The package edit alone (patch, checks and the plan), without writing: the
// part of a save in place that should not grow with the deck.
void BM_PatchMoveEditOnly(benchmark::State& state) { patchMoveEditOnly(state, kPptx); }
void BM_SaveMoveGenerated(benchmark::State& state) { saveMoveGenerated(state, kPptx); }

// Which slides the move left as they were, so that the check of the save need
// not read them back: the walk of every slide's parts, which the check waits
// for (goal: well under 0.1 ms at 200 slides).
void BM_UnchangedSlidesAfterMove(benchmark::State& state)
{
    OpenedDeck& deck = deckOf(kPptx, int(state.range(0)), false);
    const PackageEdit edit = deck.handler->patch(*deck.package, CodecSaveRequest{deck.diff, {}, {}, {}}, CancelToken());
    size_t trusted = 0;
    for (auto _ : state) {
        const std::set<QString> unchanged = deck.handler->unchangedSlides(*deck.package, *deck.opened, *deck.moved, edit);
        trusted = unchanged.size();
        benchmark::DoNotOptimize(unchanged);
    }
    state.counters["trusted"] = double(trusted);
}

BENCHMARK(BM_SaveMoveInPlace)->Apply(deckSizes);
BENCHMARK(BM_PatchMoveEditOnly)->Apply(deckSizes);
BENCHMARK(BM_SaveMoveGenerated)->Apply(deckSizes);
BENCHMARK(BM_UnchangedSlidesAfterMove)->ArgName("slides")->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
