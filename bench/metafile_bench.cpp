// Converting a 1 MB EMF to SVG: polygons, polylines, Bezier curves, rectangles,
// ellipses, text and clipping in a mix typical of exported drawings.
#include "render/vector/metafile_svg.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>

namespace {

// Writes the low four bytes, lowest first: -120 becomes 88 FF FF FF.
void put32(QByteArray& out, int64_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// The size field counts its own 8-byte header, the fields and the tail: a single field without a
// tail gives 12.
void record(QByteArray& out, int type, std::initializer_list<int64_t> fields, const QByteArray& tail = {})
{
    put32(out, type);
    put32(out, 8 + 4 * int64_t(fields.size()) + tail.size());
    for (int64_t v : fields)
        put32(out, v);
    out += tail;
}

// Builds the records first, because the file header states their total size. Nothing is random, so
// every run converts the same bytes.
QByteArray megabyteEmf()
{
    QByteArray records;
    record(records, 17, {8});                // anisotropic
    record(records, 9, {10000, 10000});
    record(records, 11, {1000, 1000});
    // The explicit length 12 keeps the embedded zeros; as a C string the name would end after "A".
    // Padding brings the tail to 64 bytes.
    record(records, 82, {1, -120, 0, 0, 0, 700, 0, 0},
           QByteArray("A\0r\0i\0a\0l\0\0\0", 12) + QByteArray(52, 0));
    record(records, 37, {1});
    // Tested between rounds, so the last drawing is complete and the data ends slightly above 1
    // MiB.
    for (int i = 0; records.size() < 1024 * 1024; ++i) {
        const int x = (i * 37) % 9000, y = (i * 53) % 9000;
        record(records, 38, {2, 0, 10 + i % 30, 0, 0x102030 + i});       // pen
        record(records, 39, {3, 0, 0x405060 + i, 0});                     // brush
        record(records, 37, {2});
        record(records, 37, {3});
        record(records, 33, {});
        record(records, 30, {x - 500, y - 500, x + 800, y + 800});       // clip
        QByteArray points;
        // The offsets stay below 700 and 500, so the box stated in the records encloses all twelve
        // points.
        for (int k = 0; k < 12; ++k) {
            put32(points, x + (k * 97) % 700);
            put32(points, y + (k * 61) % 500);
        }
        record(records, 3, {x, y, x + 700, y + 500, 12}, points);        // polygon
        record(records, 4, {x, y, x + 700, y + 500, 12}, points);        // polyline
        // 80 bytes are ten points: a start and three per curve, so three curves.
        record(records, 2, {x, y, x + 700, y + 500, 10}, points.left(80)); // Bezier
        record(records, 43, {x, y, x + 300, y + 200});
        record(records, 42, {x, y, x + 250, y + 150});
        QByteArray text;
        for (char16_t c : u"Quarterly results 2024")
            text += QByteArray(reinterpret_cast<const char*>(&c), 2);
        // 22 characters take 44 bytes and start at byte 76: 8 of header plus 17 fields of 4.
        record(records, 84, {0, 0, 0, 0, 1, 0, 0, x, y, 22, 76, 0, 0, 0, 0, 0, 0}, text.left(44));
        record(records, 34, {-1});
    }
    record(records, 14, {0, 16, 20});

    QByteArray out;
    put32(out, 1);
    put32(out, 88);
    for (int v : {0, 0, 999, 999, 0, 0, 26000, 26000})
        put32(out, v);
    out += " EMF";
    put32(out, 0x10000);
    // 88 is the length of the header written here, so this is the whole file's size.
    put32(out, 88 + records.size());
    put32(out, 0);
    put32(out, 8);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int v : {1000, 1000, 260, 260})
        put32(out, v);
    return out + records;
}

void convertMegabyteEmf(benchmark::State& state)
{
    // Built outside the timed loop, so only the conversion is measured.
    const QByteArray emf = megabyteEmf();
    qsizetype length = 0;
    for (auto _ : state) {
        const QString svg = pellavo::render::MetafileSvg::toSvg(emf);
        length = svg.size();
        benchmark::DoNotOptimize(length);
    }
    state.counters["inputBytes"] = double(emf.size());
    state.counters["svgUnits"] = double(length);
}

// Nine repetitions, reported only as aggregates such as mean and median.
BENCHMARK(convertMegabyteEmf)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
