// Decoding the largest PNG picture of the shared decks (dml-fill's 839 x 1024 RGBA,
// 739 KB) through Qt's reader and through the direct decode, at its own size and
// at half of it, as the exports ask. Both give the same image; the direct one
// should take well under half the reader's time.
#include "formats/package/package.h"
#include "formats/zip/byte_source.h"
#include "render/pictures/png_direct.h"

#include <QBuffer>
#include <QImageReader>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

const QByteArray& picture()
{
    static const QByteArray bytes = [] {
        try {
            const auto package = pellavo::formats::Package::open(pellavo::formats::FileByteSource::open(
                QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus/features__steps__test_files__dml-fill.pptx")));
            return package.tryReadBytes(u"ppt/media/image1.png").value_or(QByteArray());
        } catch (const std::exception&) {
            return QByteArray();
        }
    }();
    return bytes;
}

QSize targetOf(const benchmark::State& state)
{
    return state.range(0) == 1 ? QSize() : QSize(419, 512);
}

void BM_PngReader(benchmark::State& state)
{
    if (picture().isEmpty()) {
        state.SkipWithError("no shared corpus");
        return;
    }
    const QSize target = targetOf(state);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(picture());
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        if (target.isValid())
            reader.setScaledSize(target);
        const QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PngReader)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_PngDirect(benchmark::State& state)
{
    if (picture().isEmpty()) {
        state.SkipWithError("no shared corpus");
        return;
    }
    const QSize target = targetOf(state);
    for (auto _ : state) {
        const std::optional<QImage> image = pellavo::render::PngDirect::decode(picture(), target);
        if (!image) {
            state.SkipWithError("left to the reader");
            return;
        }
        benchmark::DoNotOptimize(image->constBits());
    }
}
BENCHMARK(BM_PngDirect)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
