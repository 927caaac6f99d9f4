/*
 * Checks how slide elements with no editable counterpart are kept as preserved objects, and how
 * connectors are read and attached to their end shapes. The XML fragments below make up a
 * two-slide deck in memory; Reading opens it, finds an element by its name and passes it to a
 * single reader method without a full read. Tests then look at the returned object and at what the
 * reader gathered on the way: compatibility items, shape keys, pending connectors and the index of
 * the legacy drawing. Two tests run the full read() instead, because previews shared by many
 * objects and the resolution of connector ends show up only there.
 */
#include "formats/pptx/read/pptx_reader.h"

#include "formats/package/package.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/tests/package_builder.h"
#include "formats/tests/xml_test_support.h"
#include "formats/xml/xml_tree_reader.h"
#include "model/document/integrity.h"
#include "model/objects/connector_object.h"
#include "model/objects/preserved_object.h"

#include <gtest/gtest.h>

#include <set>

namespace pptx_preserved_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ConnectorEnd;
using pellavo::model::ConnectorKind;
using pellavo::model::ConnectorObject;
using pellavo::model::entityCast;
using pellavo::model::ExtraItem;
using pellavo::model::PreservedObject;
using pellavo::model::Ref;
using pellavo::model::SlideObject;
using pellavo::model::SourceFormat;

namespace {

const char* const kVmlRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing";
const QString kSlide1 = QStringLiteral("ppt/slides/slide1.xml");
const QString kSlide2 = QStringLiteral("ppt/slides/slide2.xml");
const QString kSlideId = QStringLiteral("s_1");

// The slide is fixed to kSlideId, the id that Reading gives the reader for the slide it works on.
CompatItem itemOf(CompatLevel level, const QString& feature, const QString& objectId)
{
    return CompatItem{level, feature, kSlideId, objectId};
}

// The root declares the prefixes p, a, r, mc, a14 and m for the fragments, which are therefore
// written without declarations. Id 1 belongs to the shape tree itself, so fragments must use other
// ids.
QByteArray slidePart(const QByteArray& tree)
{
    return "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
           "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" "
           "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">"
           "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
           "<p:grpSpPr/>"
        + tree + "</p:spTree></p:cSld></p:sld>";
}

QByteArray box(const char* id, const char* name)
{
    return QByteArray("<p:sp><p:nvSpPr><p:cNvPr id=\"") + id + "\" name=\"" + name
        + "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/>"
          "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:sp>";
}

// The two ends differ on purpose. Id 3 is the box on this same slide, with a site index beyond
// what a full read keeps; id 9 exists on slide 2 only, so that end has nothing to attach to here.
// The preset has no adjust list, which leaves its adjust values to the defaults.
const QByteArray kLink =
    "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"4\" name=\"Link\"/><p:cNvCxnSpPr><a:stCxn id=\"3\" idx=\"2000000\"/>"
    "<a:endCxn id=\"9\" idx=\"1\"/></p:cNvCxnSpPr><p:nvPr/></p:nvCxnSpPr><p:spPr><a:xfrm><a:off x=\"100\" y=\"50\"/>"
    "<a:ext cx=\"200\" cy=\"0\"/></a:xfrm><a:prstGeom prst=\"bentConnector4\"/></p:spPr></p:cxnSp>";
// Has neither end element nor a preset: the case in which no pending record is left and the kind
// cannot come from a preset name.
const QByteArray kLoose =
    "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"5\" name=\"Loose\"/><p:cNvCxnSpPr/><p:nvPr/></p:nvCxnSpPr><p:spPr>"
    "<a:custGeom><a:pathLst><a:path w=\"1\" h=\"1\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"1\" "
    "y=\"1\"/></a:lnTo></a:path></a:pathLst></a:custGeom></p:spPr></p:cxnSp>";
// Has an end but no start. The end names the connector's own id, 12, its site index is not a
// number, and the empty spPr gives no position.
const QByteArray kHalfLink =
    "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"12\" name=\"Half\"/><p:cNvCxnSpPr><a:endCxn id=\"12\" idx=\"x\"/>"
    "</p:cNvCxnSpPr><p:nvPr/></p:nvCxnSpPr><p:spPr/></p:cxnSp>";

// The frame's position goes in p:xfrm, and inside becomes the content of the graphicData element
// with the OLE URI. The callers vary only the id, the name and that content.
QByteArray oleFrame(const char* id, const char* name, const QByteArray& inside)
{
    return QByteArray("<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"") + id + "\" name=\"" + name
        + "\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x=\"10\" y=\"20\"/>"
          "<a:ext cx=\"30\" cy=\"40\"/></p:xfrm><a:graphic>"
          "<a:graphicData uri=\"http://schemas.openxmlformats.org/presentationml/2006/ole\">"
        + inside + "</a:graphicData></a:graphic></p:graphicFrame>";
}

// Preview in the legacy drawing only.
const QByteArray kOleVml = oleFrame("6", "Ole", "<p:oleObj spid=\"_x0000_s1025\" r:id=\"rId9\"/>");
// Preview as an ordinary picture inside the object.
const QByteArray kOleBlip = oleFrame(
    "7", "OleBlip",
    "<p:oleObj spid=\"_x0000_s2000\" r:id=\"rId9\"><p:embed/><p:pic><p:nvPicPr><p:cNvPr id=\"0\" name=\"\"/>"
    "<p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"rId1\"/></p:blipFill><p:spPr/></p:pic>"
    "</p:oleObj>");
// No preview anywhere (its shape id is not in the drawing).
const QByteArray kOleBare = oleFrame("8", "Bare", "<p:oleObj spid=\"_x0000_s3000\" r:id=\"rId9\"/>");

// Both branches use id 10 but different names, so a test can tell which branch the name was taken
// from. The math is in the Choice alone and the picture in the Fallback alone; a visible formula
// therefore needs both to be looked at. The description holds an escaped line feed.
const QByteArray kFormula =
    "<mc:AlternateContent><mc:Choice Requires=\"a14\"><p:sp><p:nvSpPr><p:cNvPr id=\"10\" name=\"Formula\" "
    "descr=\"x&#10;y\" hidden=\"1\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>"
    "<a:p><a14:m><m:oMathPara><m:oMath><m:r><m:t>x</m:t></m:r></m:oMath></m:oMathPara></a14:m></a:p></p:txBody>"
    "</p:sp></mc:Choice><mc:Fallback><p:sp><p:nvSpPr><p:cNvPr id=\"10\" name=\"Formula picture\"/><p:cNvSpPr/>"
    "<p:nvPr/></p:nvSpPr><p:spPr><a:blipFill><a:blip r:embed=\"rId1\"/></a:blipFill></p:spPr></p:sp></mc:Fallback>"
    "</mc:AlternateContent>";
// The chart is known by its URI alone, and the empty Fallback offers no preview picture.
const QByteArray kExtendedChart =
    "<mc:AlternateContent><mc:Choice Requires=\"cx1\"><p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"11\" "
    "name=\"Waterfall\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr><p:xfrm/><a:graphic>"
    "<a:graphicData uri=\"http://schemas.microsoft.com/office/drawing/2014/chartex\"/></a:graphic>"
    "</p:graphicFrame></mc:Choice><mc:Fallback/></mc:AlternateContent>";
// An empty Choice: the Fallback's element stands for the block.
const QByteArray kFallbackOnly =
    "<mc:AlternateContent><mc:Choice Requires=\"x\"/><mc:Fallback><p:sp><p:nvSpPr><p:cNvPr id=\"13\" "
    "name=\"Plain\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp></mc:Fallback></mc:AlternateContent>";

// The shape id matches the spid of kOleVml. Its rId1 must be resolved through the drawing's own
// relationships, where it means image2.png; in the slide's relationships the same id means
// image1.png, so a lookup in the wrong part finds the wrong picture.
const QByteArray kVml =
    "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
    "<v:shapetype id=\"_x0000_t75\"/><v:shape id=\"_x0000_s1025\" type=\"#_x0000_t75\">"
    "<v:imagedata o:relid=\"rId1\" o:title=\"\"/></v:shape></xml>";

// The eight signature bytes are enough for these tests to import the entry as a picture. The tag
// gives the two images different bytes.
QByteArray png(const char* tag)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + tag;
}

// Slides not listed in the presentation are still parts a reader can open.
FileSpecs deckFiles(bool listSlides = true)
{
    // The presentation's relationships to both slides stay in place when the slide list is left
    // out. The OLE frames refer to rId9, which slide 1 does not define, so their previews have to
    // be found without the embedded data.
    return {
        {QStringLiteral("[Content_Types].xml"), contentTypes(kPresentationMain)},
        {QStringLiteral("_rels/.rels"), rels(rel("rId1", kOfficeDocumentRel, "ppt/presentation.xml"))},
        {QStringLiteral("ppt/presentation.xml"),
         "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         + QByteArray(listSlides ? "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><p:sldId id=\"257\" "
                                   "r:id=\"rId3\"/></p:sldIdLst>"
                                 : "")
             + "</p:presentation>"},
        {QStringLiteral("ppt/_rels/presentation.xml.rels"),
         rels(rel("rId2", kSlideRel, "slides/slide1.xml") + rel("rId3", kSlideRel, "slides/slide2.xml"))},
        {kSlide1, slidePart(box("3", "Box") + kLink + kLoose + kHalfLink + kOleVml + kOleBlip + kOleBare + kFormula
                            + kExtendedChart + kFallbackOnly)},
        {QStringLiteral("ppt/slides/_rels/slide1.xml.rels"),
         rels(rel("rId1", kImageRel, "../media/image1.png") + rel("rId2", kVmlRel, "../drawings/vmlDrawing1.vml"))},
        {kSlide2, slidePart(box("9", "Far"))},
        {QStringLiteral("ppt/drawings/vmlDrawing1.vml"), kVml},
        {QStringLiteral("ppt/drawings/_rels/vmlDrawing1.vml.rels"),
         rels(rel("rId1", kImageRel, "../media/image2.png"))},
        {QStringLiteral("ppt/media/image1.png"), png("one"), false},
        {QStringLiteral("ppt/media/image2.png"), png("two"), false},
    };
}

// A reader over the deck, ready to read the first slide's elements one by one.
struct Reading {
    // Must stay ahead of reader, whose initializer uses it: members are initialized in the order
    // of their declaration.
    Package package;
    PptxReader reader{package};
    PptxPart* slide = nullptr;
    PptxReadContext ctx;

    explicit Reading(bool listSlides = true) : package(openPackage(deckFiles(listSlides)))
    {
        // The tests call methods for single elements, so the part, the owner and the slide ids are
        // filled in by hand before the first call. The slide id set on the reader is the one the
        // expected compatibility items carry.
        slide = reader.part(kSlide1);
        ctx.part = slide;
        ctx.ownerId = kSlideId;
        ctx.slideId = kSlideId;
        reader.currentSlideId = kSlideId;
    }

    // The shape-tree child whose non-visual name (for a compatibility block:
    // that of the element it stands for) is name.
    [[nodiscard]] const XElement& named(QStringView name) const
    {
        // Looks at direct children of the shape tree only; a shape inside a group would not be
        // found.
        const XElement* tree = pChild(pChild(slide->root(), u"cSld"), u"spTree");
        for (const auto& node : tree->childNodes()) {
            const XElement* child = node->tryAs<XElement>();
            if (!child)
                continue;
            const XElement* shape = child;
            if (child->isNamed(PptxNamespaces::mc, u"AlternateContent")) {
                // Relies on the deck's blocks having both branches. An empty Choice, as in
                // kFallbackOnly, gives no element, and the Fallback's first element is used for
                // the name.
                shape = child->element(PptxNamespaces::mc, u"Choice")->firstElement();
                if (!shape)
                    shape = child->element(PptxNamespaces::mc, u"Fallback")->firstElement();
            }
            // A child such as grpSpPr has no name of its own and is passed over. On a match the
            // child is returned rather than shape, so a compatibility block comes back whole, with
            // both branches.
            const XElement* cNvPr = pChild(nonVisualOf(shape), u"cNvPr");
            if (cNvPr && cNvPr->attr(u"name") == name)
                return *child;
        }
        // The result is a reference, so there is no null to return; a mistyped name ends the test
        // with this message.
        throw std::logic_error("no such shape in the test slide");
    }

    // The named graphic frame or compatibility block of the slide, preserved.
    [[nodiscard]] Ref<PreservedObject> frame(QStringView name, const QString& id)
    {
        return entityCast<PreservedObject>(reader.preservedGraphicFrame(named(name), id, kSlideId, ctx));
    }
    [[nodiscard]] Ref<PreservedObject> block(QStringView name, const QString& id)
    {
        return entityCast<PreservedObject>(reader.alternateContent(named(name), id, kSlideId, ctx));
    }

    // Gives the media id of a package entry so that it can be compared with an object's fallback.
    // This works because importing the same entry again yields the same id. An entry that cannot
    // be imported gives nullopt, which would equal a missing fallback, so tests also check
    // has_value().
    [[nodiscard]] std::optional<QString> mediaOf(const char* entry)
    {
        const OpcRelationship r{QStringLiteral("rIdX"), QString::fromLatin1(kImageRel), QString(),
                                false, QString::fromLatin1(entry)};
        return reader.importPicture(&r);
    }

    // Items pile up over the life of the reader, so call this right after the read in question,
    // before another element is read.
    [[nodiscard]] const CompatItem& lastItem()
    {
        const auto& items = reader.compat().items();
        if (items.empty())
            throw std::logic_error("no compatibility item");
        return items.back();
    }
};

Ref<PreservedObject> asPreserved(const Ref<SlideObject>& object)
{
    return entityCast<PreservedObject>(object);
}

// Lets a read through with objects put in by hand, which no slide lists.
struct IntegrityOff {
    // Installing a check returns the one it replaces. The destructor puts that back even when a
    // failed ASSERT leaves the test early, so later tests in the same process run with the check
    // again.
    pellavo::model::WholeIntegrityCheck previous = pellavo::model::installWholeIntegrityCheck(nullptr);
    ~IntegrityOff() { pellavo::model::installWholeIntegrityCheck(previous); }
};

} // namespace

TEST(PptxPreserved, GraphicDataUriDecidesKindAndFeature)
{
    // The field graphic is the XML placed inside a:graphic. Kind and feature are listed apart
    // because they differ for unrecognized content: "unknown" against "unknownObject".
    struct Case {
        const char* graphic;
        const char* kind;
        const char* feature;
    };
    // Besides the standard URIs, the rows cover an unfamiliar URI with charts in its path, which
    // still counts as a chart, a graphicData without a URI, and a known table URI on an element of
    // another name, which does not count.
    const Case cases[] = {
        {R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table"/>)", "table", "table"},
        {R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart"/>)", "chart", "chart"},
        {R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/diagram"/>)", "smartArt", "smartArt"},
        {R"(<a:graphicData uri="http://schemas.openxmlformats.org/presentationml/2006/ole"/>)", "embedded",
         "embedded"},
        {R"(<a:graphicData uri="http://schemas.microsoft.com/office/drawing/2014/chartex"/>)", "chart", "chart"},
        {R"(<a:graphicData uri="urn:somewhere/charts/v2"/>)", "chart", "chart"},
        {R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"/>)", "unknown",
         "unknownObject"},
        {R"(<a:graphicData/>)", "unknown", "unknownObject"},
        {R"(<a:other uri="http://schemas.openxmlformats.org/drawingml/2006/table"/>)", "unknown", "unknownObject"},
        // Matched by namespace, not by prefix.
        {R"(<x:graphicData xmlns:x="urn:not-drawingml" uri="http://schemas.openxmlformats.org/drawingml/2006/table"/>)",
         "unknown", "unknownObject"},
    };
    Reading r;
    int n = 0;
    for (const Case& c : cases) {
        // The snippet is a document of its own, while r.ctx still describes slide 1; only the
        // element varies from case to case.
        const XmlPart snippet = parseText(
            QStringLiteral("<p:graphicFrame xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><p:nvGraphicFramePr>"
                           "<p:cNvPr id=\"2\" name=\"F\"/></p:nvGraphicFramePr><a:graphic>%1</a:graphic>"
                           "</p:graphicFrame>")
                .arg(QString::fromUtf8(c.graphic)));
        const QString id = QStringLiteral("o_%1").arg(++n);
        const auto object = asPreserved(r.reader.preservedGraphicFrame(*snippet.root(), id, kSlideId, r.ctx));
        ASSERT_TRUE(object) << c.graphic;
        EXPECT_EQ(object->preservedKind(), QString::fromLatin1(c.kind)) << c.graphic;
        EXPECT_EQ(object->fallback(), std::nullopt) << c.graphic;
        // One reader serves all cases, so the newest item is compared, and its object id shows
        // that it belongs to this case.
        EXPECT_EQ(r.lastItem(), itemOf(CompatLevel::preserved, QString::fromLatin1(c.feature), id)) << c.graphic;
    }
}

TEST(PptxPreserved, KeepsTheElementAsWrittenAndItsPart)
{
    Reading r;
    const auto object = r.frame(u"Bare", QStringLiteral("o_1"));
    ASSERT_TRUE(object);
    // The kept text uses prefixes declared on the slide's root and relationship ids of that slide,
    // so it can be understood only together with the part name stored beside it.
    const auto& extras = object->base().extras;
    EXPECT_EQ(extras.format(), SourceFormat::pptx);
    // The element's own text, exactly as in the part (no declarations added).
    const std::vector<ExtraItem> expected{
        {QStringLiteral("element"), QStringLiteral("p:graphicFrame"), QString::fromUtf8(kOleBare)},
        {QStringLiteral("part"), QString(), kSlide1},
    };
    EXPECT_EQ(extras.items(), expected);
    EXPECT_EQ(object->base().parentId, kSlideId);
    EXPECT_EQ(object->base().action, std::nullopt);
    EXPECT_EQ(object->base().matchKey, std::nullopt);

    const auto block = r.block(u"Formula", QStringLiteral("o_2"));
    ASSERT_TRUE(block);
    ASSERT_EQ(block->base().extras.items().size(), 2u);
    // The block is kept whole, Fallback included, although the object's name and flags are read
    // from the Choice's element.
    const ExtraItem kept{QStringLiteral("element"), QStringLiteral("mc:AlternateContent"), QString::fromUtf8(kFormula)};
    EXPECT_EQ(block->base().extras.items()[0], kept);
}

// A frame of a large part is read with the children of its deep elements
// left for later: looking for its preview picture reads only what may hold
// one, and finds the same picture.
TEST(PptxPreserved, APreviewPictureIsFoundWithoutReadingTheRestOfALargeFrame)
{
    // Two hundred small elements that hold no picture. They go into x:data, which stands ahead of
    // the OLE object, so a search in document order meets them first.
    QByteArray cells;
    for (int i = 0; i < 200; ++i)
        cells += "<x:i v=\"" + QByteArray::number(i) + "\"/>";
    struct Case {
        QByteArray inside;
        bool picture;
    };
    // Both cases carry the same filler. The second has no picture at all, so the search must run
    // to its end and still leave the filler unread.
    const Case cases[] = {
        {"<x:data xmlns:x=\"urn:x\">" + cells + "</x:data>"
             "<p:oleObj spid=\"_x0000_s2000\" r:id=\"rId9\"><p:embed/><p:pic><p:nvPicPr><p:cNvPr id=\"0\" "
             "name=\"\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"rId1\"/></p:blipFill>"
             "<p:spPr/></p:pic></p:oleObj>",
         true},
        {"<x:data xmlns:x=\"urn:x\">" + cells + "</x:data><p:oleObj spid=\"_x0000_s3000\" r:id=\"rId9\"/>", false},
    };
    Reading r;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // This frame is parsed by itself and not as part of a slide, so it declares its namespaces
        // on its own root.
        const QString text = QString::fromUtf8(
            "<p:graphicFrame xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<p:nvGraphicFramePr><p:cNvPr id=\"7\" name=\"Large\"/><p:cNvGraphicFramePr/><p:nvPr/>"
            "</p:nvGraphicFramePr><p:xfrm><a:off x=\"10\" y=\"20\"/><a:ext cx=\"30\" cy=\"40\"/></p:xfrm><a:graphic>"
            "<a:graphicData uri=\"http://schemas.openxmlformats.org/presentationml/2006/ole\">"
            + c.inside + "</a:graphicData></a:graphic></p:graphicFrame>");
        XmlReadReport report;
        // This read has to leave deep children unbuilt. With a complete tree the childrenBuilt()
        // check below would fail whatever the preview search did.
        const XDocumentPtr deferred = XmlTreeReader::read(text, QStringLiteral("t.xml"), FormatLimits::defaults, report, -1, 0);
        const XElement& frame = *deferred->root();
        // The frame comes from another document, but r.ctx points at slide 1, so its rId1 resolves
        // through that slide's relationships to image1.png.
        const auto object =
            entityCast<PreservedObject>(r.reader.preservedGraphicFrame(frame, QStringLiteral("o_%1").arg(++n), kSlideId, r.ctx));
        ASSERT_TRUE(object);
        EXPECT_EQ(object->fallback().has_value(), c.picture);
        if (c.picture) {
            EXPECT_EQ(object->fallback(), r.mediaOf("ppt/media/image1.png"));
        }
        // The full text is kept, filler included, even though the filler's elements were not
        // built.
        EXPECT_EQ(object->base().extras.items().at(0).xml, text);
        // The two outer elements have to be opened on the way to the OLE object; x:data is the
        // first one the search can skip.
        const XElement* data = frame.element(PptxNamespaces::a, u"graphic")
                                   ->element(PptxNamespaces::a, u"graphicData")
                                   ->element(u"urn:x", u"data");
        ASSERT_NE(data, nullptr);
        // Checked after the object is complete, so it covers both the preview search and the
        // keeping of the text.
        EXPECT_FALSE(data->childrenBuilt());
    }
}

TEST(PptxPreserved, LevelIsVisibleOnlyWithAPreviewPicture)
{
    Reading r;
    const auto withBlip = r.frame(u"OleBlip", QStringLiteral("o_1"));
    ASSERT_TRUE(withBlip);
    EXPECT_EQ(withBlip->preservedKind(), QStringLiteral("embedded"));
    // Without this, the next comparison would also hold if both sides were nullopt.
    ASSERT_TRUE(withBlip->fallback().has_value());
    EXPECT_EQ(withBlip->fallback(), r.mediaOf("ppt/media/image1.png"));
    EXPECT_EQ(r.lastItem(), itemOf(CompatLevel::visible, CompatFeatures::embedded, QStringLiteral("o_1")));

    // The older form: the picture of the legacy drawing's shape named by spid.
    const auto withVml = r.frame(u"Ole", QStringLiteral("o_2"));
    ASSERT_TRUE(withVml);
    ASSERT_TRUE(withVml->fallback().has_value());
    EXPECT_EQ(withVml->fallback(), r.mediaOf("ppt/media/image2.png"));
    // Both previews go by the name rId1 in their own part. Different media ids show that each was
    // resolved through the right relationships.
    EXPECT_NE(withVml->fallback(), withBlip->fallback());
    EXPECT_EQ(r.lastItem(), itemOf(CompatLevel::visible, CompatFeatures::embedded, QStringLiteral("o_2")));
    // Indexes are stored under the drawing's entry name. The value is an optional, so its presence
    // is checked before it is used.
    const auto& index = r.reader.vmlDrawings.indexes.at(QStringLiteral("ppt/drawings/vmlDrawing1.vml"));
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->imageRelId(u"_x0000_s1025"), QStringLiteral("rId1"));

    // The drawing has been indexed by now, but it has no shape with this spid, so the object stays
    // without a preview and its level drops to preserved.
    const auto bare = r.frame(u"Bare", QStringLiteral("o_3"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->fallback(), std::nullopt);
    EXPECT_EQ(r.lastItem(), itemOf(CompatLevel::preserved, CompatFeatures::embedded, QStringLiteral("o_3")));

    // A level given by the caller wins over the preview.
    const auto refused = asPreserved(r.reader.preserved(r.named(u"OleBlip"), QStringLiteral("o_4"), kSlideId, r.ctx,
                                                        QStringLiteral("linkedImage"), CompatFeatures::externalLink,
                                                        std::nullopt, QStringLiteral("m_x"), CompatLevel::refused));
    ASSERT_TRUE(refused);
    // The id is passed through as given: nothing called m_x was imported, and the picture inside
    // OleBlip is not used in its place.
    EXPECT_EQ(refused->fallback(), QStringLiteral("m_x"));
    // OleBlip has an xfrm of 10, 20, 30, 40, yet preserved() does not read it; when the caller
    // gives no frame, the result is zero.
    EXPECT_EQ(refused->base().frame, pellavo::model::EmuFrame::zero);
    EXPECT_EQ(r.lastItem(), itemOf(CompatLevel::refused, CompatFeatures::externalLink, QStringLiteral("o_4")));
    const auto byFallback = asPreserved(r.reader.preserved(r.named(u"Bare"), QStringLiteral("o_5"), kSlideId, r.ctx,
                                                           QStringLiteral("unknown"), CompatFeatures::ink, std::nullopt,
                                                           QStringLiteral("m_y")));
    ASSERT_TRUE(byFallback);
    // With no level given, the fallback decides. Bare has no picture of its own, but the id handed
    // in is enough to make it visible.
    EXPECT_EQ(r.lastItem(), itemOf(CompatLevel::visible, CompatFeatures::ink, QStringLiteral("o_5")));
}

TEST(PptxPreserved, ManyObjectsOverOneLegacyDrawingScanItOnce)
{
    // Every object's preview is in the one drawing, its shape standing last
    // behind filler: were the drawing scanned per object, the read would scan
    // it once for each.
    constexpr int kObjects = 400;
    QByteArray tree;
    QByteArray shapes;
    for (int i = 0; i < kObjects; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Shape ids start at 2 because the tree itself has id 1. The pointers into temporary byte
        // arrays stay valid until the end of this statement, and oleFrame copies the text before
        // that.
        tree += oleFrame(QByteArray::number(i + 2).constData(), ("Ole " + n).constData(),
                         "<p:oleObj spid=\"_x0000_s" + n + "\" r:id=\"rId9\"/>");
        // Prepending puts the shapes in reverse order, so the first object's shape is the last in
        // the drawing. The pictures alternate: i = 0 gives rId1, i = 1 gives rId2, i = 2 gives
        // rId1 again.
        shapes.prepend("<v:shape id=\"_x0000_s" + n + "\"><v:imagedata o:relid=\"rId" + QByteArray::number(1 + i % 2)
                       + "\"/></v:shape>");
    }
    const QByteArray vml = "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" "
                           "xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
        + QByteArray(100000, ' ') + shapes + "</xml>";
    FileSpecs files = deckFiles();
    // The three replaced parts belong together: the spids on the slide must match the shape ids in
    // the drawing, and both relids must be defined in the drawing's relationships.
    for (FileSpec& f : files) {
        if (f.name == kSlide1)
            f.bytes = slidePart(tree);
        else if (f.name == QStringLiteral("ppt/drawings/vmlDrawing1.vml"))
            f.bytes = vml;
        else if (f.name == QStringLiteral("ppt/drawings/_rels/vmlDrawing1.vml.rels"))
            f.bytes =
                rels(rel("rId1", kImageRel, "../media/image1.png") + rel("rId2", kImageRel, "../media/image2.png"));
    }
    Package package = openPackage(files);
    PptxReader reader(package);
    // A full read is needed here, as the scan count matters only when all objects pass through one
    // reader.
    const PptxDocument document = reader.read();

    const auto& slide = *document.presentation.slides().at(0);
    int withPreview = 0;
    std::set<QString> pictures;
    for (const auto& object : document.presentation.objectsUnder(slide)) {
        // The slide holds nothing but OLE frames, so anything that is not a preserved object is a
        // failure.
        const auto preserved = entityCast<PreservedObject>(object);
        ASSERT_TRUE(preserved);
        if (preserved->fallback()) {
            ++withPreview;
            pictures.insert(*preserved->fallback());
        }
    }
    EXPECT_EQ(withPreview, kObjects);
    // The 400 objects share two images, and an image used many times must remain one media item.
    EXPECT_EQ(pictures.size(), 2u);
    // The index made for the first object has to serve the other 399.
    EXPECT_EQ(reader.vmlDrawings.scans, 1);
    ASSERT_TRUE(reader.vmlDrawings.indexes.at(QStringLiteral("ppt/drawings/vmlDrawing1.vml")).has_value());
    // The one scan must pick up all the shapes, not stop at the one first asked for.
    EXPECT_EQ(reader.vmlDrawings.indexes.at(QStringLiteral("ppt/drawings/vmlDrawing1.vml"))->size(), size_t(kObjects));
}

TEST(PptxAlternateContent, MathChoiceWithPictureFallbackIsAVisibleFormula)
{
    Reading r;
    const auto object = r.block(u"Formula", QStringLiteral("o_1"));
    ASSERT_TRUE(object);
    // The math in the Choice decides the kind, although the preview comes from the Fallback's
    // shape.
    EXPECT_EQ(object->preservedKind(), QStringLiteral("formula"));
    EXPECT_EQ(object->fallback(), r.mediaOf("ppt/media/image1.png"));
    EXPECT_TRUE(object->fallback().has_value());
    EXPECT_EQ(r.lastItem(), itemOf(CompatLevel::visible, CompatFeatures::formula, QStringLiteral("o_1")));
    // Name, description and hidden flag come from the Choice's element.
    EXPECT_EQ(object->base().name, QStringLiteral("Formula"));
    // The line feed between x and y in the description is read as a space.
    EXPECT_EQ(object->base().altText, QStringLiteral("x y"));
    EXPECT_TRUE(object->base().hidden);
    // Connectors find the block by the id of the element it stands for.
    const QString* registered = r.reader.objectsByShapeKey.find(PptxReader::shapeKey(kSlide1, u"10"));
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(*registered, QStringLiteral("o_1"));
}

TEST(PptxAlternateContent, KindComesFromTheGraphicDataAndNamesFromTheChosenElement)
{
    Reading r;
    const auto chart = r.block(u"Waterfall", QStringLiteral("o_1"));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->preservedKind(), QStringLiteral("chart"));
    // The Fallback is empty, so there is no picture and the level below is preserved.
    EXPECT_EQ(chart->fallback(), std::nullopt);
    EXPECT_EQ(chart->base().name, QStringLiteral("Waterfall"));
    EXPECT_FALSE(chart->base().hidden);
    EXPECT_EQ(r.lastItem(), itemOf(CompatLevel::preserved, CompatFeatures::chart, QStringLiteral("o_1")));

    // A taken key stays with its first object.
    r.reader.objectsByShapeKey.put(PptxReader::shapeKey(kSlide1, u"13"), QStringLiteral("o_first"));
    // Its Choice is empty, so the name and id 13 come from the Fallback's shape. That shape has
    // neither graphic data nor math, hence the unknown kind.
    const auto plain = r.block(u"Plain", QStringLiteral("o_2"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->preservedKind(), QStringLiteral("unknown"));
    EXPECT_EQ(plain->base().name, QStringLiteral("Plain"));
    EXPECT_EQ(plain->base().altText, QString());
    EXPECT_EQ(r.lastItem(), itemOf(CompatLevel::preserved, CompatFeatures::unknownObject, QStringLiteral("o_2")));
    // Were the key overwritten, connectors naming shape 13 would attach to the later object.
    EXPECT_EQ(*r.reader.objectsByShapeKey.find(PptxReader::shapeKey(kSlide1, u"13")), QStringLiteral("o_first"));
}

TEST(PptxConnector, RecordsItsEndsForLaterResolution)
{
    Reading r;
    const auto link = entityCast<ConnectorObject>(
        r.reader.connector(r.named(u"Link"), QStringLiteral("o_1"), kSlideId, r.ctx));
    ASSERT_TRUE(link);
    // The element names both ends, but they stay empty at this stage: a target may come later in
    // the tree, so attaching is left to read().
    EXPECT_EQ(link->start(), std::nullopt);
    EXPECT_EQ(link->end(), std::nullopt);
    EXPECT_EQ(link->base().parentId, kSlideId);

    const auto loose = entityCast<ConnectorObject>(
        r.reader.connector(r.named(u"Loose"), QStringLiteral("o_2"), kSlideId, r.ctx));
    ASSERT_TRUE(loose);
    // A custom geometry reads as a plain straight line.
    EXPECT_EQ(loose->connectorKind(), ConnectorKind::straight);
    EXPECT_TRUE(loose->adjusts().empty());

    const auto half = entityCast<ConnectorObject>(
        r.reader.connector(r.named(u"Half"), QStringLiteral("o_3"), kSlideId, r.ctx));
    ASSERT_TRUE(half);
    // The empty spPr has no xfrm, which gives the zero frame and not a failure.
    EXPECT_EQ(half->base().frame, pellavo::model::EmuFrame::zero);

    // Only connectors with an end element leave a record; sites stay raw.
    ASSERT_EQ(r.reader.pendingConnectors.size(), 2u);
    const PptxPendingConnector& first = r.reader.pendingConnectors[0];
    EXPECT_EQ(first.connectorId, QStringLiteral("o_1"));
    EXPECT_EQ(first.partName, kSlide1);
    EXPECT_EQ(first.startShape, QStringLiteral("3"));
    // Kept as written, although it is above the highest site a full read lets through.
    EXPECT_EQ(first.startSite, 2000000);
    EXPECT_EQ(first.endShape, QStringLiteral("9"));
    EXPECT_EQ(first.endSite, 1);
    const PptxPendingConnector& second = r.reader.pendingConnectors[1];
    EXPECT_EQ(second.connectorId, QStringLiteral("o_3"));
    EXPECT_EQ(second.startShape, std::nullopt);
    // Zero is also a valid site, so a missing end is told by its empty shape id and not by this
    // value.
    EXPECT_EQ(second.startSite, 0);
    // This is the connector's own id. The self-reference is recorded like any other and dropped
    // when the ends are resolved.
    EXPECT_EQ(second.endShape, QStringLiteral("12"));
    EXPECT_EQ(second.endSite, 0); // "x" is no number
}

TEST(PptxConnector, KindAndAdjustValuesComeFromThePreset)
{
    Reading r;
    const XElement& element = r.named(u"Link");
    const auto link = entityCast<ConnectorObject>(
        r.reader.connector(element, QStringLiteral("o_1"), kSlideId, r.ctx));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->connectorKind(), ConnectorKind::elbow);
    // Link writes no adjust values, so these are the preset's two defaults.
    EXPECT_EQ(link->adjusts(), (std::vector<int64_t>{50000, 50000}));
}

TEST(PptxConnector, EndsAttachOnlyWithinTheirPartAndSitesAreClampedByTheRead)
{
    // The slides are left out of the list so that the read does nothing but
    // resolve the connectors put in by hand.
    Reading r(false);
    // Targets as the shape tree would register them: id 3 on this slide, id 9
    // only on the other one.
    const QString near = r.reader.newId(pellavo::model::IdKind::object);
    const QString far = r.reader.newId(pellavo::model::IdKind::object);
    const QString linkId = r.reader.newId(pellavo::model::IdKind::object);
    const QString selfId = r.reader.newId(pellavo::model::IdKind::object);
    const auto target = [&r](const QString& id, const QString& parentId) {
        r.reader.objects.put(id, r.reader.preserved(r.named(u"Bare"), id, parentId, r.ctx, QStringLiteral("unknown"),
                                                    CompatFeatures::unknownObject, std::nullopt));
    };
    target(near, kSlideId);
    target(far, QStringLiteral("s_2"));
    // Keys join the part name and the shape id, because shape ids repeat from slide to slide.
    r.reader.objectsByShapeKey.put(PptxReader::shapeKey(kSlide1, u"3"), near);
    r.reader.objectsByShapeKey.put(PptxReader::shapeKey(kSlide2, u"9"), far);
    // The call has two effects that the read needs: it returns the connector stored here and
    // leaves the pending record with its raw ends.
    r.reader.objects.put(linkId, r.reader.connector(r.named(u"Link"), linkId, kSlideId, r.ctx));
    // A connector glued to itself stays loose at that end.
    r.reader.objects.put(selfId, r.reader.connector(r.named(u"Half"), selfId, kSlideId, r.ctx));
    // Shape id 12 is Half itself, so the end it names leads back to selfId.
    r.reader.objectsByShapeKey.put(PptxReader::shapeKey(kSlide1, u"12"), selfId);

    const IntegrityOff unchecked;
    (void)r.reader.read();
    // Looked up again after the read, since that is what attaches the ends.
    const auto link = entityCast<ConnectorObject>(*r.reader.objects.find(linkId));
    ASSERT_TRUE(link);
    // The site 2000000 exceeds the upper bound and is cut to 1048576; the end still attaches.
    EXPECT_EQ(link->start(), (ConnectorEnd{near, 1048576}));
    // Shape 9 is registered, but under slide 2's part name. The connector is on slide 1, so its
    // key finds nothing and the end stays loose.
    EXPECT_EQ(link->end(), std::nullopt);
    const auto half = entityCast<ConnectorObject>(*r.reader.objects.find(selfId));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->start(), std::nullopt);
    EXPECT_EQ(half->end(), std::nullopt);
}

} // namespace pptx_preserved_test
