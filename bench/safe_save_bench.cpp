// Saving a package of about 100 MB in place with one changed part, through
// the safe save (temporary file, fsync, read-back of every entry's stored
// bytes, permissions, rename, folder sync, digest of the destination), beside
// a plain copy of the same file (read/write in 1 MiB pieces, then fsync) on
// the same disk. The aim is to stay within twice the copy.
//
// The package is generated in a temporary folder when the benchmark starts
// (mostly incompressible media, stored, as in real decks) and removed at exit.
#include "formats/zip/byte_source.h"
#include "formats/package/safe_write.h"
#include "formats/zip/zip_index.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

using namespace pellavo::formats;

namespace {

constexpr int kMedia = 40;
constexpr qsizetype kMediaSize = 2500 * 1000; // 40 x 2.5 MB of media
constexpr int kSlides = 200;

QByteArray randomBytes(qsizetype size, uint32_t seed)
{
    std::mt19937 rng(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i + 4 <= size; i += 4) {
        const uint32_t v = rng();
        std::memcpy(out.data() + i, &v, 4);
    }
    return out;
}

QByteArray slideXml(int i, const char* tag)
{
    QByteArray out = "<p:sld><p:cSld><p:spTree>";
    for (int s = 0; s < 40; ++s)
        out += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(s) + "\" name=\"Shape " + QByteArray::number(i)
            + "\"/></p:nvSpPr><a:t>" + tag + "</a:t></p:sp>";
    return out + "</p:spTree></p:cSld></p:sld>";
}

struct Fixture {
    QTemporaryDir dir;
    QString deck;
    QString copyTarget;
    int64_t size = 0;

    Fixture()
    {
        deck = dir.path() + QStringLiteral("/deck.pptx");
        copyTarget = dir.path() + QStringLiteral("/copy.pptx");
        std::vector<PlannedEntry> entries;
        NewEntry types;
        types.name = QStringLiteral("[Content_Types].xml");
        types.bytes = "<Types/>";
        entries.emplace_back(types);
        for (int i = 1; i <= kSlides; ++i) {
            NewEntry e;
            e.name = QStringLiteral("ppt/slides/slide%1.xml").arg(i);
            e.bytes = slideXml(i, "old");
            entries.emplace_back(std::move(e));
        }
        for (int i = 1; i <= kMedia; ++i) {
            NewEntry e;
            e.name = QStringLiteral("ppt/media/image%1.png").arg(i);
            e.bytes = randomBytes(kMediaSize, uint32_t(i));
            e.store = true;
            entries.emplace_back(std::move(e));
        }
        const int fd = ::open(QFile::encodeName(deck).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        FileByteSink sink(fd);
        (void)ZipWriter::write(entries, sink);
        ::fsync(fd);
        ::close(fd);
        size = sink.position();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The plan of a save in place: every entry copied as it lies but one slide.
std::vector<PlannedEntry> planWithOneChange(const ZipIndex& index, int round)
{
    std::vector<PlannedEntry> plan;
    plan.reserve(index.entries().size());
    for (const ZipEntry& e : index.entries()) {
        if (e.name == QLatin1StringView("ppt/slides/slide7.xml")) {
            NewEntry changed;
            changed.name = e.name;
            changed.bytes = slideXml(7, round % 2 ? "new" : "old");
            plan.emplace_back(std::move(changed));
        } else {
            plan.emplace_back(CopiedEntry{index, e});
        }
    }
    return plan;
}

void BM_SafeSaveOneChangedPart(benchmark::State& state)
{
    Fixture& f = fixture();
    int round = 0;
    for (auto _ : state) {
        // Opening the package is the document's, not the save's.
        const auto source = FileByteSource::open(f.deck);
        const ZipIndex index = ZipIndex::scan(source);
        const std::vector<PlannedEntry> plan = planWithOneChange(index, ++round);
        const auto start = std::chrono::steady_clock::now();
        const SaveOutcome outcome = SafePackageWriter::write(f.deck, plan);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(outcome);
        source->close();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * f.size);
}

// The same save with the time spent in each step, as counters (milliseconds
// per save), to see where the difference to the copy lies.
void BM_SafeSaveSteps(benchmark::State& state)
{
    Fixture& f = fixture();
    int round = 0;
    std::array<double, 9> spent{};
    for (auto _ : state) {
        const auto source = FileByteSource::open(f.deck);
        const ZipIndex index = ZipIndex::scan(source);
        const std::vector<PlannedEntry> plan = planWithOneChange(index, ++round);
        SafeWriteOptions options;
        auto last = std::chrono::steady_clock::now();
        SaveStep current = SaveStep::prepare;
        options.fault = [&](const SavePoint& p) {
            if (p.midway)
                return;
            const auto now = std::chrono::steady_clock::now();
            spent[size_t(current)] += std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
            current = p.step;
        };
        const auto start = std::chrono::steady_clock::now();
        (void)SafePackageWriter::write(f.deck, plan, options);
        const auto end = std::chrono::steady_clock::now();
        spent[size_t(current)] += std::chrono::duration<double, std::milli>(end - last).count();
        source->close();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    const char* names[] = {"prepare", "journal", "write", "flush", "verify", "metadata", "swap", "inPlace", "finish"};
    for (size_t i = 0; i < spent.size(); ++i)
        state.counters[names[i]] = spent[i] / double(state.iterations());
}

void BM_PlainCopyWithFsync(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        ::unlink(QFile::encodeName(f.copyTarget).constData());
        const auto start = std::chrono::steady_clock::now();
        const int in = ::open(QFile::encodeName(f.deck).constData(), O_RDONLY);
        const int out = ::open(QFile::encodeName(f.copyTarget).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (;;) {
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            if (::write(out, buffer.data(), size_t(got)) != got)
                state.SkipWithError("write failed");
        }
        ::fsync(out);
        ::close(out);
        ::close(in);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * f.size);
}

} // namespace

BENCHMARK(BM_PlainCopyWithFsync)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_SafeSaveOneChangedPart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

BENCHMARK(BM_SafeSaveSteps)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

BENCHMARK_MAIN();
