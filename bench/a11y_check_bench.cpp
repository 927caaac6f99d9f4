// The accessibility check of the largest deck of the shared corpora (by file
// size), as the accessibility dialog computes it after each change: a fresh
// resolver over the revision every time.
#include "core/a11y_check/accessibility_check.h"
#include "core/network_guard/network_guard.h"

#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/presentation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace pellavo;

namespace {

// Picks the biggest deck of the two corpus folders, opens it once through a document worker and
// times the accessibility check over that one unchanging presentation. Finding and opening the
// deck stay outside the timed loop. main installs the format codecs before it runs the benchmarks,
// because the deck is opened inside one.
QString largestDeck()
{
    QFileInfo largest;
    for (const char* corpus : {"pptx-corpus", "odp-corpus"}) {
        const QDir dir(QStringLiteral(PELLAVO_SHARED_DATA "/") + QLatin1StringView(corpus));
        // A folder that is absent lists no files, so one corpus is enough. The first file is taken
        // whatever its size; after that a file of equal size does not replace it.
        for (const QFileInfo& file : dir.entryInfoList({"*.pptx", "*.odp"}, QDir::Files))
            if (!largest.exists() || file.size() > largest.size())
                largest = file;
    }
    return largest.exists() ? largest.absoluteFilePath() : QString();
}

void CheckOfTheLargestCorpusDeck(benchmark::State& state)
{
    const QString path = largestDeck();
    if (path.isEmpty()) {
        state.SkipWithError("the shared corpora are absent");
        return;
    }
    auto reader = formats::DocumentActor::spawn();
    const model::Presentation deck = reader->open(path).result.get().presentation;
    size_t issues = 0;
    int unmeasured = 0;
    for (auto _ : state) {
        // The issues and the unmeasured count are carried out of the loop, so the counters below
        // show the last iteration's report.
        const core::A11yReport report = core::AccessibilityCheck::check(deck);
        issues = report.issues.size();
        unmeasured = report.unmeasured;
        benchmark::DoNotOptimize(report);
    }
    state.SetLabel(QFileInfo(path).fileName().toStdString());
    state.counters["slides"] = double(deck.slides().size());
    state.counters["issues"] = double(issues);
    state.counters["unmeasured"] = double(unmeasured);
}
BENCHMARK(CheckOfTheLargestCorpusDeck)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
