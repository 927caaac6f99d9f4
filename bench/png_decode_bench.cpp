// Decoding the largest PNG picture of the shared decks (dml-fill's 839 x 1024 RGBA,
// 739 KB) through Qt's reader and through the direct decode, at its own size and
// at half of it, as the exports ask. Both give the same image; the direct one
// should take well under half the reader's time. Then a photograph-sized RGB
// picture (1600 x 1200, as tools/picture_deck_pptx.py makes them) shrunk to the
// 1350 x 1013 a PDF at 150 dpi asks of it, both ways.
#include "formats/package/package.h"
#include "formats/zip/byte_source.h"
#include "render/pictures/png_direct.h"

#include <QBuffer>
#include <QImageReader>

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include <zlib.h>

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

// A 1600 x 1200 RGB picture as tools/picture_deck_pptx.py writes it: a colour ramp
// shifted row by row, unfiltered rows deflated at level 1.
const QByteArray& photograph()
{
    static const QByteArray bytes = [] {
        constexpr uint32_t w = 1600, h = 1200, seed = 7;
        std::vector<uint8_t> ramp;
        for (uint32_t x = 0; x < w; ++x)
            ramp.insert(ramp.end(), {uint8_t((x * 255 / w + seed * 37) % 256), uint8_t((seed * 53 + x / 7) % 256),
                                     uint8_t((255 - x * 255 / w) % 256)});
        std::vector<uint8_t> raw;
        for (uint32_t y = 0; y < h; ++y) {
            const size_t at = size_t((y * (seed % 5 + 1)) % w) * 3;
            raw.push_back(0);
            raw.insert(raw.end(), ramp.begin() + long(at), ramp.end());
            raw.insert(raw.end(), ramp.begin(), ramp.begin() + long(at));
        }
        uLongf packed = compressBound(uLong(raw.size()));
        std::vector<uint8_t> idat(packed);
        compress2(idat.data(), &packed, raw.data(), uLong(raw.size()), 1);
        const auto be = [](QByteArray& out, uint32_t v) {
            for (int i = 3; i >= 0; --i)
                out.append(char((v >> (8 * i)) & 0xFF));
        };
        const auto chunk = [&](QByteArray& out, const char* type, const QByteArray& data) {
            be(out, uint32_t(data.size()));
            const QByteArray typed = QByteArray(type) + data;
            out += typed;
            be(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
        };
        QByteArray header;
        be(header, w);
        be(header, h);
        header.append("\x08\x02\x00\x00\x00", 5);
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        chunk(png, "IHDR", header);
        chunk(png, "IDAT", QByteArray(reinterpret_cast<const char*>(idat.data()), int(packed)));
        chunk(png, "IEND", QByteArray());
        return png;
    }();
    return bytes;
}

// 1: the direct decode; 2: Qt's reader.
void BM_PhotographShrunk(benchmark::State& state)
{
    const QSize target(1350, 1013);
    for (auto _ : state) {
        QImage image;
        if (state.range(0) == 1) {
            const std::optional<QImage> direct = pellavo::render::PngDirect::decode(photograph(), target);
            if (!direct) {
                state.SkipWithError("left to the reader");
                return;
            }
            image = *direct;
        } else {
            QBuffer buffer;
            buffer.setData(photograph());
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "png");
            reader.setScaledSize(target);
            image = reader.read();
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PhotographShrunk)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
