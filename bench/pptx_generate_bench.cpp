// Normalising and generating a deck against reading it: the largest deck of
// the shared corpus (or the file named by PELLAVO_BENCH_DECK) is read from
// its package, then written back as a whole new package in memory, which
// takes normalising the document and building and serialising every part
// (deflating and writing the package are the safe writer's, measured apart).
// Writing should stay within 1.5 times the read. Without a deck both
// benchmarks say so and skip.
#include "core/network_guard/network_guard.h"
#include "formats/actor/codec_handler.h"
#include "formats/package/package.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/write/pptx_generator.h"
#include "formats/zip/zip_writer.h"
#include "model/base/worker_pool.h"
#include "model/document/presentation.h"

#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

using namespace pellavo;
using namespace pellavo::formats;

namespace {

QString benchDeck()
{
    if (const char* named = std::getenv("PELLAVO_BENCH_DECK"))
        return QString::fromLocal8Bit(named);
    const QDir dir(QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus"));
    const auto files = dir.entryInfoList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Size);
    return files.isEmpty() ? QString() : files.first().absoluteFilePath();
}

const QString& deckPath()
{
    static const QString path = benchDeck();
    return path;
}

void BM_ReadDeck(benchmark::State& state)
{
    if (deckPath().isEmpty()) {
        state.SkipWithError("no deck: set PELLAVO_BENCH_DECK or provide the shared corpus");
        return;
    }
    for (auto _ : state) {
        Package package = openPackageFile(deckPath());
        PptxDocument document = PptxReader::read(package);
        benchmark::DoNotOptimize(document.presentation);
    }
    state.SetLabel(QFileInfo(deckPath()).fileName().toStdString());
}
BENCHMARK(BM_ReadDeck)->Unit(benchmark::kMillisecond);

void BM_GenerateDeck(benchmark::State& state)
{
    if (deckPath().isEmpty()) {
        state.SkipWithError("no deck: set PELLAVO_BENCH_DECK or provide the shared corpus");
        return;
    }
    Package package = openPackageFile(deckPath());
    const model::Presentation presentation = PptxReader::read(package).presentation;
    const MediaBytes bytes = CodecHandler::mediaBytes({}, &package, nullptr);
    int64_t written = 0;
    for (auto _ : state) {
        CodecGenerated generated = PptxGenerator(presentation, bytes, std::nullopt).generate();
        written = 0;
        for (const auto& entry : generated.entries)
            if (const NewEntry* made = entry.asNew())
                written += made->bytes.size();
        benchmark::DoNotOptimize(generated);
    }
    state.counters["bytes"] = double(written);
    state.SetLabel(QFileInfo(deckPath()).fileName().toStdString());
}
BENCHMARK(BM_GenerateDeck)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    const pellavo::model::ProcessThreads processThreads;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
