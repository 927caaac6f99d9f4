// Finding the pre-drawn shapes of a SmartArt frame.
#include "formats/pptx/pptx_diagram.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/tests/package_builder.h"
#include "formats/tests/xml_test_support.h"
#include <gtest/gtest.h>

namespace pellavo::formats {
namespace {

// Both relationship types hang on the slide, not on the data part, so the tests vary the slide's
// relationships to steer the search.
constexpr const char* kDrawingRel = "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing";
constexpr const char* kDataRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramData";

// The frame names its data model as rIdDm, so a test that wants it found gives the data
// relationship that id. The layout id leads nowhere in these tests. The prefixes p, a and r are
// left for the surrounding slide to bind.
const QByteArray kFrame =
    "<p:graphicFrame><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\">"
    "<dgm:relIds xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" r:dm=\"rIdDm\" r:lo=\"rIdMissing\"/>"
    "</a:graphicData></a:graphic></p:graphicFrame>";

// Builds a data model whose extension names a drawing. The relId is an id among the slide's
// relationships, not a part name.
QByteArray dataModel(const QByteArray& relId)
{
    return "<dgm:dataModel xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"><dgm:extLst>"
           "<a:ext xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" uri=\"x\">"
           "<dsp:dataModelExt xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\" relId=\""
        + relId + "\"/></a:ext></dgm:extLst></dgm:dataModel>";
}

const QByteArray kDrawing =
    "<dsp:drawing xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dsp:spTree><dsp:nvGrpSpPr/>"
    "<dsp:sp modelId=\"{1}\"><dsp:txBody><a:p>x</a:p></dsp:txBody></dsp:sp>"
    "<dsp:grpSp><dsp:sp/><dsp:pic/></dsp:grpSp></dsp:spTree></dsp:drawing>";

// The drawing part the slide's frame leads to, for slide relationships and
// extra entries.
std::optional<QString> drawingOf(const QByteArray& slideRels, testing::FileSpecs extra)
{
    // Entries 4 and 5 are overwritten by position with the slide and its relationships, so this
    // depends on the order in which pictureDeck lists its files.
    testing::FileSpecs files = testing::pictureDeck();
    files[4].bytes = testing::slideXml(kFrame);
    files[5].bytes = testing::rels(slideRels);
    for (auto& f : extra)
        files.push_back(std::move(f));
    Package package = testing::openPackage(files);
    PptxReader reader(package);
    PptxPart* slide = reader.part(QStringLiteral("ppt/slides/slide1.xml"));
    const XElement* frame = slide->root()->firstElement();
    return PptxDiagrams::drawingPartOf(package, slide->relationships(), *frame);
}

TEST(PptxDiagrams, FindsTheDrawingTheDataModelNames)
{
    const QByteArray twoDrawings = testing::rel("rIdDm", kDataRel, "../diagrams/data1.xml")
        + testing::rel("rIdD1", kDrawingRel, "../diagrams/drawing1.xml")
        + testing::rel("rIdD2", kDrawingRel, "../diagrams/drawing2.xml");
    // The model names the second drawing on purpose: a search that took the first drawing
    // relationship it met would fail here.
    const testing::FileSpecs parts{{QStringLiteral("ppt/diagrams/data1.xml"), dataModel("rIdD2")},
                                   {QStringLiteral("ppt/diagrams/drawing1.xml"), kDrawing},
                                   {QStringLiteral("ppt/diagrams/drawing2.xml"), kDrawing}};
    EXPECT_EQ(drawingOf(twoDrawings, parts), std::optional<QString>(QStringLiteral("ppt/diagrams/drawing2.xml")));

    // Without the extension: the slide's only drawing, and none of two.
    const testing::FileSpecs plain{{QStringLiteral("ppt/diagrams/data1.xml"), QByteArray("<dgm:dataModel xmlns:dgm=\"x\"/>")},
                                   {QStringLiteral("ppt/diagrams/drawing1.xml"), kDrawing},
                                   {QStringLiteral("ppt/diagrams/drawing2.xml"), kDrawing}};
    // Both drawing parts are in the package, but the slide has a relationship to just one. What
    // makes a drawing the only one is thus the relationships, not the parts present.
    EXPECT_EQ(drawingOf(testing::rel("rIdDm", kDataRel, "../diagrams/data1.xml")
                            + testing::rel("rIdD1", kDrawingRel, "../diagrams/drawing1.xml"),
                        plain),
              std::optional<QString>(QStringLiteral("ppt/diagrams/drawing1.xml")));
    // Two candidates and no name to choose by: the answer is nothing, not a guess at the first.
    EXPECT_EQ(drawingOf(twoDrawings, plain), std::nullopt);
}

TEST(PptxDiagrams, BrokenOrOutsideDrawingsGiveNothing)
{
    // A malformed data model gives nothing, even with one drawing at hand.
    EXPECT_EQ(drawingOf(testing::rel("rIdDm", kDataRel, "../diagrams/data1.xml")
                            + testing::rel("rIdD1", kDrawingRel, "../diagrams/drawing1.xml"),
                        {{QStringLiteral("ppt/diagrams/data1.xml"), QByteArray("<dgm:dataModel")},
                         {QStringLiteral("ppt/diagrams/drawing1.xml"), kDrawing}}),
              std::nullopt);
    // A relId naming no relationship does not fall back to the only drawing.
    EXPECT_EQ(drawingOf(testing::rel("rIdDm", kDataRel, "../diagrams/data1.xml")
                            + testing::rel("rIdD1", kDrawingRel, "../diagrams/drawing1.xml"),
                        {{QStringLiteral("ppt/diagrams/data1.xml"), dataModel("rIdNone")},
                         {QStringLiteral("ppt/diagrams/drawing1.xml"), kDrawing}}),
              std::nullopt);
    // The last argument marks the target as external, so it leads to no part of the package. The
    // frame's rIdDm has no relationship here either.
    EXPECT_EQ(drawingOf(testing::rel("rIdD1", kDrawingRel, "http://example.com/d.xml", true), {}), std::nullopt);
}

TEST(PptxDiagrams, DrawingShapesAreCountedAndCopiedIntoPresentationMl)
{
    const XmlPart part = XmlPart::parse(QStringLiteral("ppt/diagrams/drawing1.xml"), kDrawing);
    const XElement* tree = part.root()->firstElement();
    // The group counts as well as its members: the outer dsp:sp, the dsp:grpSp, and the dsp:sp and
    // dsp:pic inside it make 4. The tree itself and its dsp:nvGrpSpPr are not counted.
    EXPECT_EQ(countDrawingShapes(*tree), 4);
    // The copy is a tree of its own in which the dsp elements move to the PresentationML
    // namespace, so the usual helpers for p elements work on it.
    const XElementPtr copy = drawingToPresentationMl(*tree);
    EXPECT_TRUE(copy->isNamed(PptxNamespaces::p, u"spTree"));
    const XElement* sp = pChild(copy.get(), u"sp");
    ASSERT_TRUE(sp);
    // Attributes come along unchanged, even one such as modelId that belongs to the diagram
    // drawing.
    EXPECT_EQ(sp->attr(u"modelId"), std::optional<QString>(QStringLiteral("{1}")));
    // DrawingML content keeps its namespace, text its value.
    const XElement* p = pChild(sp, u"txBody")->firstElement();
    EXPECT_TRUE(p->isNamed(PptxNamespaces::a, u"p"));
    EXPECT_EQ(p->text(), QStringLiteral("x"));
    // Copied elements have no position in a source text, which start() shows as -1.
    EXPECT_EQ(copy->start(), -1);
}

} // namespace
} // namespace pellavo::formats
