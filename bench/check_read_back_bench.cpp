// What the check of a save in place does once the written package is indexed,
// after one shape moved: the written package opened beside the one it was
// written from (what it copied taken from there), and read back with the
// slides the save left as they were left out, then compared with the
// document, as the document worker does before the rename. The save is
// written to memory once; each iteration opens, reads and compares it anew
// from the same open document.
//
// BM_CheckReadBack/200: the deck of the saving benchmarks (patch_bench_support.h)
// with 200 slides, a shape of its middle slide moved. With PELLAVO_BENCH_DECK
// naming a .pptx file, BM_CheckReadBackOfFile does the same on that deck, its
// first slide's first object moved 1 cm right (the deck the window's save
// driver times, for instance).
#include "bench/patch_bench_support.h"
#include "formats/actor/pptx_codec.h"
#include "formats/actor/save_check.h"
#include "formats/pptx/write/pptx_generator.h"
#include "formats/zip/byte_source.h"

#include <cstdlib>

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

// A deck file opened and read, its first slide's first framed object moved.
std::unique_ptr<OpenedDeck> openDeckFile(const QString& path)
{
    auto deck = std::make_unique<OpenedDeck>();
    deck->path = path;
    readAndMove(*deck, kPptx.codec(), [](const model::Presentation& opened) { return opened.slides().front(); });
    deck->fileBytes = deck->package->sourceLength();
    return deck;
}

// The save of the move written to memory, with what the check is handed.
struct WrittenSave {
    std::shared_ptr<MemoryByteSource> source;
    std::optional<ZipIndex> index;
    QSet<QString> copied;
    std::set<QString> trusted;
};

WrittenSave writeSave(OpenedDeck& deck)
{
    const PackageEdit edit = deck.handler->patch(*deck.package, CodecSaveRequest{deck.diff, {}, {}, {}}, CancelToken());
    WrittenSave out;
    out.trusted = deck.handler->unchangedSlides(*deck.package, *deck.opened, *deck.moved, edit);
    const std::vector<PlannedEntry> planned = edit.plan();
    for (const PlannedEntry& entry : planned)
        if (!entry.asNew())
            out.copied.insert(entry.name());
    MemoryByteSink sink;
    ZipWriter::write(planned, sink);
    out.source = std::make_shared<MemoryByteSource>(sink.takeBytes());
    out.index.emplace(ZipIndex::scan(out.source));
    return out;
}

void checkReadBack(benchmark::State& state, OpenedDeck& deck)
{
    const WrittenSave save = writeSave(deck);
    size_t slidesRead = 0;
    for (auto _ : state) {
        Package written = Package::open(save.source, *save.index, FormatLimits::defaults, *deck.package, save.copied);
        const CodecReadBack back =
            deck.handler->readBack(written, ReadBackTrust{save.trusted, deck.package.get(), save.copied, &*deck.moved});
        const QStringList mismatches =
            SaveCheck::compare(*deck.moved, back.presentation, back.slidesLeftOut, back.mastersLeftOut);
        if (!mismatches.isEmpty()) {
            state.SkipWithError("the written package does not read back as the document");
            break;
        }
        slidesRead = back.presentation.slides().size();
    }
    state.counters["slides_read"] = double(slidesRead);
    state.counters["left_out"] = double(save.trusted.size());
}

void BM_CheckReadBack(benchmark::State& state)
{
    checkReadBack(state, deckOf(kPptx, int(state.range(0)), false));
}

void BM_CheckReadBackOfFile(benchmark::State& state)
{
    static const std::unique_ptr<OpenedDeck> deck = openDeckFile(QString::fromLocal8Bit(std::getenv("PELLAVO_BENCH_DECK")));
    checkReadBack(state, *deck);
}

BENCHMARK(BM_CheckReadBack)->ArgName("slides")->Arg(200)->Unit(benchmark::kMicrosecond);

// Registered only with a deck named.
const bool kFileRegistered = [] {
    if (std::getenv("PELLAVO_BENCH_DECK"))
        benchmark::RegisterBenchmark("BM_CheckReadBackOfFile", BM_CheckReadBackOfFile)->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
