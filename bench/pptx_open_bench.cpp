// Reading a PPTX deck whose 5000 embedded objects (10 slides of 500) show
// their previews in the older form: each names a shape of one legacy VML
// drawing of about 20 MiB, shared by every slide, whose picture is the
// preview. Beside it the same deck with the previews as ordinary pictures
// inside the objects. The legacy drawing is scanned once into an index, so the
// first should cost about the second plus one pass over the drawing.
//
// The decks are built in memory when first used; each iteration opens the
// package and reads the whole deck.
#include "formats/zip/byte_source.h"
#include "formats/package/package.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/preserved_object.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace pellavo::formats;

namespace {

constexpr int kSlides = 10;
constexpr int kObjectsPerSlide = 500;
constexpr int kObjects = kSlides * kObjectsPerSlide;
// Filler inside each VML shape, as real drawings carry paths and text boxes.
constexpr qsizetype kFillerPerShape = 4000;

const QByteArray kNamespaces = "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const QByteArray kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

QByteArray rel(const QByteArray& id, const QByteArray& type, const QByteArray& target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelBase + type + "\" Target=\"" + target + "\"/>";
}

QByteArray rels(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        + items + "</Relationships>";
}

QByteArray shapeId(int object)
{
    return "_x0000_s" + QByteArray::number(1025 + object);
}

// An embedded object's frame; its preview is a picture inside it, or only
// the shape id of the legacy drawing.
QByteArray oleFrame(int object, bool legacy)
{
    const QByteArray n = QByteArray::number(object + 2);
    QByteArray ole = "<p:oleObj spid=\"" + shapeId(object) + "\" name=\"Sheet\" r:id=\"rId9\"";
    if (legacy)
        ole += "/>";
    else
        ole += "><p:embed/><p:pic><p:nvPicPr><p:cNvPr id=\"0\" name=\"\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>"
               "<p:blipFill><a:blip r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr/>"
               "</p:pic></p:oleObj>";
    return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + n + "\" name=\"Object " + n
        + "\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x=\""
        + QByteArray::number(object * 100) + "\" y=\"0\"/><a:ext cx=\"9000\" cy=\"9000\"/></p:xfrm><a:graphic>"
          "<a:graphicData uri=\"http://schemas.openxmlformats.org/presentationml/2006/ole\">"
        + ole + "</a:graphicData></a:graphic></p:graphicFrame>";
}

// Every object's shape, the last object's first, each behind its filler.
QByteArray legacyDrawing()
{
    // The drawing is scanned as text: its namespace declarations do not matter.
    QByteArray vml = "<xml><v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\"/>";
    vml.reserve(qsizetype(kObjects) * (kFillerPerShape + 200));
    // Coordinates at random, so that the part deflates like a real drawing
    // (a package expanding too far is refused).
    std::mt19937 rng(75);
    for (int object = kObjects - 1; object >= 0; --object) {
        vml += "<v:shape id=\"" + shapeId(object) + "\" type=\"#_x0000_t75\"><v:path v=\"m0,0";
        for (const qsizetype end = vml.size() + kFillerPerShape; vml.size() < end;)
            vml += " l" + QByteArray::number(rng() % 21600) + ',' + QByteArray::number(rng() % 21600);
        vml += "e\"/><v:imagedata o:relid=\"rId1\" o:title=\"\"/></v:shape>";
    }
    return vml + "</xml>";
}

QByteArray deck(bool legacy)
{
    std::vector<PlannedEntry> entries;
    const auto add = [&entries](const char* name, QByteArray bytes, bool store = false) {
        NewEntry e;
        e.name = QString::fromLatin1(name);
        e.bytes = std::move(bytes);
        e.store = store;
        entries.emplace_back(std::move(e));
    };
    add("[Content_Types].xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
        "<Override PartName=\"/ppt/presentation.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
        "</Types>");
    add("_rels/.rels", rels(rel("rId1", "officeDocument", "ppt/presentation.xml")));
    QByteArray list;
    QByteArray presentationRels;
    for (int s = 1; s <= kSlides; ++s) {
        const QByteArray n = QByteArray::number(s);
        list += "<p:sldId id=\"" + QByteArray::number(255 + s) + "\" r:id=\"rId" + n + "\"/>";
        presentationRels += rel("rId" + n, "slide", "slides/slide" + n + ".xml");
    }
    add("ppt/presentation.xml",
        "<p:presentation " + kNamespaces + "><p:sldIdLst>" + list
            + "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/></p:presentation>");
    add("ppt/_rels/presentation.xml.rels", rels(presentationRels));
    for (int s = 0; s < kSlides; ++s) {
        QByteArray tree;
        for (int i = 0; i < kObjectsPerSlide; ++i)
            tree += oleFrame(s * kObjectsPerSlide + i, legacy);
        const QByteArray n = QByteArray::number(s + 1);
        add(("ppt/slides/slide" + n + ".xml").constData(),
            "<p:sld " + kNamespaces
                + "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
                  "<p:grpSpPr/>"
                + tree + "</p:spTree></p:cSld></p:sld>");
        add(("ppt/slides/_rels/slide" + n + ".xml.rels").constData(),
            rels(rel("rId1", "image", "../media/image1.png")
                 + rel("rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml")));
    }
    add("ppt/drawings/vmlDrawing1.vml", legacy ? legacyDrawing() : QByteArray("<xml/>"));
    add("ppt/drawings/_rels/vmlDrawing1.vml.rels", rels(rel("rId1", "image", "../media/image1.png")));
    add("ppt/media/image1.png", QByteArray("\x89PNG\r\n\x1a\n preview", 16), true);

    MemoryByteSink sink;
    (void)ZipWriter::write(entries, sink);
    return sink.takeBytes();
}

// Embedded objects of the deck that have a preview.
int previewCount(const pellavo::model::Presentation& presentation)
{
    int count = 0;
    for (const auto& slide : presentation.slides())
        for (const auto& object : presentation.objectsUnder(*slide))
            if (const auto preserved = pellavo::model::entityCast<pellavo::model::PreservedObject>(object);
                preserved && preserved->fallback())
                ++count;
    return count;
}

// Arg 0: previews as pictures inside the objects; 1: through the legacy drawing.
void BM_OpenDeckOf5000EmbeddedObjects(benchmark::State& state)
{
    const bool legacy = state.range(0) != 0;
    static const QByteArray decks[2] = {deck(false), deck(true)};
    const QByteArray& bytes = decks[legacy ? 1 : 0];
    {
        Package package = Package::open(std::make_shared<MemoryByteSource>(bytes));
        if (previewCount(PptxReader::read(package).presentation) != kObjects) {
            state.SkipWithError("not every object has its preview");
            return;
        }
    }
    for (auto _ : state) {
        Package package = Package::open(std::make_shared<MemoryByteSource>(bytes));
        PptxReader reader(package);
        const PptxDocument document = reader.read();
        if (legacy && reader.vmlDrawings.scans != 1)
            state.SkipWithError("the legacy drawing was not scanned exactly once");
        benchmark::DoNotOptimize(document.presentation.slides().size());
    }
    state.SetLabel(legacy ? "previews in one legacy drawing" : "previews inside the objects");
}

} // namespace

BENCHMARK(BM_OpenDeckOf5000EmbeddedObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
