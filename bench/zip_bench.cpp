// Reading a package of about 100 MB (260 MiB inflated): every entry inflated through the zip index (from
// a file and from memory) beside plain zlib inflating the same deflate
// streams from memory into ready buffers, without CRC or checks. The index
// pays for the local-header checks, the 1 MiB reads and the CRC-32; the aim
// is to stay within 1.3 times raw zlib.
#include "formats/zip/byte_source.h"
#include "formats/zip/zip_index.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fcntl.h>
#include <malloc.h>
#include <random>
#include <unistd.h>

using namespace pellavo::formats;

namespace {

// 104 x 2.5 MiB = 260 MiB of XML that deflates to a package of about 100 MB.
constexpr int kEntries = 104;
constexpr qsizetype kEntrySize = 5 * 512 * 1024;

// Slide-like XML with words, numbers and random identifiers: deflates to about half.
QByteArray slideXml(qsizetype size, uint32_t seed)
{
    static const char* words[] = {"shape", "text", "paragraph", "run", "fill", "line", "effect", "group"};
    std::mt19937 rng(seed);
    QByteArray out;
    out.reserve(size + 256);
    while (out.size() < size) {
        out += "<a:";
        out += words[rng() % 8];
        out += " id=\"";
        out += QByteArray::number(rng() % 100000);
        out += "\" x=\"";
        out += QByteArray::number(rng());
        out += "\" guid=\"";
        for (int i = 0; i < 4; ++i)
            out += QByteArray::number(rng(), 16);
        out += "\">";
        for (int i = int(rng() % 6); i > 0; --i) {
            out += words[rng() % 8];
            out += ' ';
        }
        out += "</a:x>\n";
    }
    out.truncate(size);
    return out;
}

struct Package {
    QString path;
    int64_t uncompressed = 0;
    std::vector<QByteArray> streams; // the raw deflate streams, for plain zlib
    std::vector<int64_t> sizes;
};

const Package& package()
{
    static const Package p = [] {
        Package p;
        p.path = QDir::tempPath() + QStringLiteral("/pellavo_zip_bench.zip");
        std::vector<PlannedEntry> entries;
        for (int i = 0; i < kEntries; ++i) {
            NewEntry e;
            e.name = QStringLiteral("ppt/slides/slide") + QString::number(i + 1) + QStringLiteral(".xml");
            e.bytes = slideXml(kEntrySize, uint32_t(i));
            p.uncompressed += e.bytes.size();
            entries.push_back(std::move(e));
        }
        const int fd = ::open(p.path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        FileByteSink sink(fd);
        (void)ZipWriter::write(entries, sink);
        ::close(fd);

        const auto source = FileByteSource::open(p.path);
        const ZipIndex index = ZipIndex::scan(source);
        for (const ZipEntry& e : index.entries()) {
            QByteArray raw;
            index.streamRaw(e, [&](QByteArrayView chunk) { raw += chunk; });
            p.streams.push_back(raw);
            p.sizes.push_back(e.uncompressedSize);
        }
        return p;
    }();
    return p;
}

void BM_IndexReadAllFromFile(benchmark::State& state)
{
    const Package& p = package();
    for (auto _ : state) {
        const auto source = FileByteSource::open(p.path);
        const ZipIndex index = ZipIndex::scan(source);
        for (const ZipEntry& e : index.entries()) {
            QByteArray bytes = index.readEntry(e);
            benchmark::DoNotOptimize(bytes.data());
        }
        source->close();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * p.uncompressed);
}

void BM_IndexReadAllFromMemory(benchmark::State& state)
{
    const Package& p = package();
    QFile f(p.path);
    f.open(QIODevice::ReadOnly);
    const auto source = std::make_shared<MemoryByteSource>(f.readAll());
    for (auto _ : state) {
        const ZipIndex index = ZipIndex::scan(source);
        for (const ZipEntry& e : index.entries()) {
            QByteArray bytes = index.readEntry(e);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * p.uncompressed);
}

void BM_RawZlibInflate(benchmark::State& state)
{
    const Package& p = package();
    for (auto _ : state) {
        for (size_t i = 0; i < p.streams.size(); ++i) {
            QByteArray out(qsizetype(p.sizes[i]), Qt::Uninitialized);
            z_stream z{};
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p.streams[i].constData()));
            z.avail_in = uInt(p.streams[i].size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            if (inflate(&z, Z_FINISH) != Z_STREAM_END)
                state.SkipWithError("inflate failed");
            inflateEnd(&z);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * p.uncompressed);
}

} // namespace

BENCHMARK(BM_IndexReadAllFromFile)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_IndexReadAllFromMemory)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RawZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(3);

int main(int argc, char** argv)
{
    // Every contender allocates one array per entry. Left adaptive, glibc
    // serves some runs from fresh mappings (a page fault per 4 KiB, the kernel
    // zeroing each page) and others from reused heap, depending on what ran
    // before; fixed thresholds make the runs compare inflation, not that.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
