// Sanitising a 1 MB SVG: nested groups of paths, shapes with dashes and
// gradients, text, uses of shared symbols, a style sheet, and what the
// sanitiser removes (scripts, event attributes, external references), in a
// mix typical of exported drawings. Goal: under 20 ms.
#include "render/vector/svg_sanitizer.h"
#include "render/vector/svg_xml.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

namespace {

QByteArray megabyteSvg()
{
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                     "width=\"800\" height=\"600\" viewBox=\"0 0 800 600\">"
                     "<style>.a{fill:#336699;stroke:#000;stroke-width:2}.b{stroke-dasharray:4 2}</style>"
                     "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#fff\"/>"
                     "<stop offset=\"1\" stop-color=\"#036\"/></linearGradient>"
                     "<symbol id=\"s\"><circle cx=\"5\" cy=\"5\" r=\"4\"/></symbol></defs>"
                     "<script>alert(1)</script>";
    for (int i = 0; svg.size() < 1024 * 1024; ++i) {
        const QByteArray n = QByteArray::number(i % 700);
        svg += "<g transform=\"translate(" + n + " " + QByteArray::number(i % 500) + ")\" onclick=\"x()\">"
               "<path class=\"a\" d=\"M0 0 L" + n + " 10 C 20 30 40 50 60 " + n + " Q 5 5 10 10 Z\"/>"
               "<rect class=\"b\" x=\"1\" y=\"2\" width=\"30\" height=\"20\" fill=\"url(#g)\" stroke-dasharray=\"3 1\"/>"
               "<ellipse cx=\"10\" cy=\"10\" rx=\"5\" ry=\"3\" style=\"fill:red;stroke:blue\"/>"
               "<text x=\"0\" y=\"12\" font-family=\"Liberation Sans\" font-size=\"10\">Label " + n + "</text>"
               "<use xlink:href=\"#s\" x=\"3\" y=\"4\"/>"
               "<image width=\"10\" height=\"10\" xlink:href=\"http://example.invalid/a.png\"/>"
               "</g>";
    }
    return svg + "</svg>";
}

void BM_SanitizeMegabyteSvg(benchmark::State& state)
{
    const QByteArray input = megabyteSvg();
    qsizetype output = 0;
    for (auto _ : state) {
        const auto clean = pellavo::render::SvgSanitizer::sanitize(input);
        output = clean.svg.size();
        benchmark::DoNotOptimize(output);
    }
    state.counters["inputBytes"] = double(input.size());
    state.counters["outputUnits"] = double(output);
}
BENCHMARK(BM_SanitizeMegabyteSvg)->Unit(benchmark::kMillisecond)->Repetitions(9);

// The reading alone (text to tree), the part of the above that parses.
void BM_ReadMegabyteSvgTree(benchmark::State& state)
{
    const QString text = QString::fromUtf8(megabyteSvg());
    for (auto _ : state) {
        const auto read = pellavo::render::SvgXml::read(text, pellavo::render::SvgSanitizer::kMaxElements,
                                                        pellavo::render::SvgSanitizer::kMaxDepth);
        benchmark::DoNotOptimize(read.document.get());
    }
}
BENCHMARK(BM_ReadMegabyteSvgTree)->Unit(benchmark::kMillisecond)->Repetitions(9);

} // namespace

BENCHMARK_MAIN();
