// Reading a large slide part into the source-preserving tree and writing it
// back, beside a plain DOM parser reading the same bytes (pugixml, linked into
// this benchmark only, as a yardstick). The part is generated: about 50 MB of
// shapes with transforms, geometry, styled text runs, entities and extensions,
// in the single-line form slide parts usually have.
//
// On a virtual machine the first touch of fresh memory can cost more than the
// parse itself. For figures of the parsers rather than of the page-fault path,
// keep freed memory in the heap, and give each benchmark time enough to run
// again after its first (cold) iteration, which alone can take seconds there
// (one command line):
//   GLIBC_TUNABLES=glibc.malloc.trim_threshold=4000000000:glibc.malloc.mmap_max=0
//   build/bench/xml_bench --benchmark_min_time=8
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree_reader.h"

#include <benchmark/benchmark.h>

#ifdef PELLAVO_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

#include <string>

using namespace pellavo::formats;

namespace {

const QByteArray& slideXml()
{
    static const QByteArray bytes = [] {
        std::string s;
        s.reserve(52 << 20);
        s += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
             "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
             "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">"
             "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
             "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/>"
             "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>";
        uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        const char* const words[] = {"Quarterly", "results", "&amp;", "growth", "ação", "über", "&lt;draft&gt;",
                                     "pipeline", "2026", "review", "Überblick", "naïve", "plan"};
        for (int id = 2; s.size() < (50u << 20); ++id) {
            const std::string n = std::to_string(id);
            s += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + n + "\" name=\"TextBox " + n + "\"/>"
                 "<p:cNvSpPr txBox=\"1\"/><p:nvPr><p:extLst><p:ext uri=\"{D42A27DB-BD31-4B8C-83A1-F6EECF244321}\">"
                 "<p14:modId xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" val=\"" +
                 std::to_string(next()) + "\"/></p:ext></p:extLst></p:nvPr></p:nvSpPr>"
                 "<p:spPr><a:xfrm rot=\"" + std::to_string(next() % 21600000) + "\"><a:off x=\"" +
                 std::to_string(next() % 9000000) + "\" y=\"" + std::to_string(next() % 6000000) +
                 "\"/><a:ext cx=\"" + std::to_string(next() % 3000000) + "\" cy=\"" +
                 std::to_string(next() % 2000000) + "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
                 "<a:solidFill><a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill>"
                 "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"1F4E79\"/></a:solidFill></a:ln></p:spPr>"
                 "<p:txBody><a:bodyPr wrap=\"square\" rtlCol=\"0\"><a:spAutoFit/></a:bodyPr><a:lstStyle/>";
            const int paragraphs = 1 + int(next() % 3);
            for (int p = 0; p < paragraphs; ++p) {
                s += "<a:p><a:pPr algn=\"l\"/>";
                const int runs = 1 + int(next() % 3);
                for (int r = 0; r < runs; ++r) {
                    s += "<a:r><a:rPr lang=\"pt-BR\" sz=\"" + std::to_string(1200 + 200 * (next() % 20)) +
                         "\" b=\"" + std::to_string(next() % 2) + "\" dirty=\"0\"><a:latin typeface=\"Calibri\"/></a:rPr><a:t>";
                    const int count = 2 + int(next() % 6);
                    for (int w = 0; w < count; ++w) {
                        if (w)
                            s += ' ';
                        s += words[next() % (sizeof words / sizeof *words)];
                    }
                    s += "</a:t></a:r>";
                }
                s += "<a:endParaRPr lang=\"pt-BR\" dirty=\"0\"/></a:p>";
            }
            s += "</p:txBody></p:sp>";
        }
        s += "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
        return QByteArray(s.data(), qsizetype(s.size()));
    }();
    return bytes;
}

void setBytes(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * slideXml().size());
}

// Bytes to tree: UTF-8 decoding plus the tree reader.
void BM_XmlPartRead(benchmark::State& state)
{
    const QByteArray& bytes = slideXml();
    for (auto _ : state) {
        XmlPart part = XmlPart::parse(QStringLiteral("ppt/slides/slide1.xml"), bytes);
        benchmark::DoNotOptimize(part.root());
    }
    setBytes(state);
}

// The decoding alone: bytes to the part text.
void BM_XmlSourceDecode(benchmark::State& state)
{
    const QByteArray& bytes = slideXml();
    for (auto _ : state) {
        XmlSourceText text = XmlSourceText::decode(bytes, QStringLiteral("slide1.xml"));
        benchmark::DoNotOptimize(text.text.constData());
    }
    setBytes(state);
}

// The tree reader alone, over text already decoded.
void BM_XmlTreeReaderOnly(benchmark::State& state)
{
    const QString text = QString::fromUtf8(slideXml());
    for (auto _ : state) {
        XmlReadReport report;
        auto doc = XmlTreeReader::read(text, QStringLiteral("slide1.xml"), FormatLimits::defaults, report);
        benchmark::DoNotOptimize(doc.get());
    }
    setBytes(state);
}

// An untouched part: its stored bytes, and the tree written and encoded.
void BM_XmlWriteUnchanged(benchmark::State& state)
{
    const XmlPart part = XmlPart::parse(QStringLiteral("slide1.xml"), slideXml());
    for (auto _ : state) {
        QByteArray stored = part.bytes();
        QByteArray written = part.source().encode(part.document().toXmlString());
        benchmark::DoNotOptimize(stored.constData());
        benchmark::DoNotOptimize(written.constData());
    }
    setBytes(state);
}

// One attribute of the last shape edited: its ancestors are rebuilt piece by
// piece, everything else copied.
void BM_XmlWriteOneEdit(benchmark::State& state)
{
    XmlPart part = XmlPart::parse(QStringLiteral("slide1.xml"), slideXml());
    XElement* last = nullptr;
    for (XElement* e : part.root()->descendants())
        if (e->localName() == u"off")
            last = e;
    last->setAttribute(u"", u"x", QStringLiteral("42"));
    for (auto _ : state) {
        QByteArray written = part.bytes();
        benchmark::DoNotOptimize(written.constData());
    }
    setBytes(state);
}

#ifdef PELLAVO_HAVE_PUGIXML
// The yardstick: a DOM parse of the same bytes with pugixml's default options.
void BM_PugixmlParse(benchmark::State& state)
{
    const QByteArray& bytes = slideXml();
    for (auto _ : state) {
        pugi::xml_document doc;
        const auto result = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
        if (!result)
            state.SkipWithError(result.description());
        benchmark::DoNotOptimize(doc.first_child());
    }
    setBytes(state);
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK(BM_XmlSourceDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlPartRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlTreeReaderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlWriteUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlWriteOneEdit)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
