// SmartArt frames read through the pre-drawn shapes of their drawing part.
#include "formats/pptx/read/pptx_reader.h"
#include "formats/tests/pptx_package_fixture.h"
#include "model/document/presentation.h"
#include "model/objects/diagram_object.h"
#include "model/objects/preserved_object.h"
#include <gtest/gtest.h>

namespace pellavo::formats {
namespace {

using testing::PptxPackageFixture;

// The frames built here carry no relationship id of their own, so a relationship of this type on
// the slide is what ties them to a drawing.
const QString kDrawingType = QStringLiteral("http://schemas.microsoft.com/office/2007/relationships/diagramDrawing");
const QString kDrawing = QStringLiteral("ppt/diagrams/drawing1.xml");

// Builds a diagram frame whose graphicData element is empty, so nothing inside it names a drawing.
// The width is text, which lets a case pass "0" and leave the frame without area while the height
// stays 2000000.
QByteArray frame(int id, const QByteArray& width = "3000000")
{
    return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + QByteArray::number(id)
        + "\" name=\"Diagram\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>"
          "<p:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\""
        + width
        + "\" cy=\"2000000\"/></p:xfrm><a:graphic><a:graphicData "
          "uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"/></a:graphic></p:graphicFrame>";
}

// Builds a drawing part with count rectangles, each 10 by 10 at the origin and holding the text
// "Item". A count of 0 gives a well-formed drawing with no shapes, which is a different case from
// a malformed one.
QByteArray drawingShapes(int count)
{
    QByteArray shapes;
    for (int i = 0; i < count; ++i)
        shapes += "<dsp:sp modelId=\"{" + QByteArray::number(i) + "}\"><dsp:nvSpPr><dsp:cNvPr id=\"0\" name=\"\"/>"
                  "<dsp:cNvSpPr/></dsp:nvSpPr><dsp:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/>"
                  "</a:xfrm><a:prstGeom prst=\"rect\"/></dsp:spPr><dsp:txBody><a:bodyPr/><a:p><a:r><a:t>Item</a:t>"
                  "</a:r></a:p></dsp:txBody></dsp:sp>";
    return "<dsp:drawing xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dsp:spTree><dsp:nvGrpSpPr/>"
        + shapes + "</dsp:spTree></dsp:drawing>";
}

// Filler that uses up the object budget. The ids start at 1000, clear of the frame ids 2 and 3
// used below.
QByteArray plainShapes(int count)
{
    QByteArray shapes;
    for (int i = 0; i < count; ++i)
        shapes += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(1000 + i)
            + "\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>";
    return shapes;
}

// Packs one slide with one drawing. The slide is added first because relate needs the name that
// addSlide returns. Two frames on the slide share the single relationship.
PptxPackageFixture deckWith(const QByteArray& slideShapes, const QByteArray& drawing)
{
    PptxPackageFixture deck(0);
    const QString slide = deck.addSlide(testing::pptxSlideXml("<p:cSld><p:spTree>" + slideShapes + "</p:spTree></p:cSld>"));
    deck.relate(slide, kDrawingType, kDrawing);
    deck.put(kDrawing, drawing, QStringLiteral("application/vnd.ms-office.drawingml.diagramDrawing+xml"));
    return deck;
}

// Takes the first slide without a check, so the presentation must have one; deckWith adds it.
std::vector<model::Ref<model::SlideObject>> slideObjects(const model::Presentation& presentation)
{
    return presentation.objectsOf(*presentation.slides().front());
}

TEST(PptxSmartArt, FramesShowTheirDrawingsShapes)
{
    Package package = deckWith(frame(2) + frame(3), drawingShapes(2)).open();
    PptxReader reader(package);
    const PptxDocument document = reader.read();
    const auto objects = slideObjects(document.presentation);
    ASSERT_EQ(objects.size(), 2U);
    const auto first = model::entityCast<model::DiagramObject>(objects[0]);
    const auto second = model::entityCast<model::DiagramObject>(objects[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->diagramKind(), QStringLiteral("smartArt"));
    ASSERT_EQ(first->children().size(), 2);
    // The child space starts at zero and has the size of the frame. Neither the frame's offset
    // (100, 200) nor the 10 by 10 bounds of the shapes enter into it.
    EXPECT_EQ(first->childExtent(), (model::EmuRect{0, 0, 3000000, 2000000}));
    // Each frame has shapes of its own, read from one loaded drawing.
    EXPECT_NE(first->children(), second->children());
    EXPECT_EQ(reader.drawingsByEntry.size(), 1U);
    // The drawing's shapes are not anchored: they are not in the file's slide.
    for (const QString& child : first->children()) {
        EXPECT_TRUE(document.presentation.object(child));
        EXPECT_FALSE(document.anchors->elements.contains(child));
        EXPECT_FALSE(document.anchors->textBodies.contains(child));
    }
    // Counted over the whole inventory: two frames with two shapes each would give 6 if the shapes
    // were recorded as well.
    int smartArtItems = 0;
    for (const CompatItem& item : document.anchors->inventory.items())
        smartArtItems += item.feature == CompatFeatures::smartArt ? 1 : 0;
    EXPECT_EQ(smartArtItems, 2); // one per diagram, none for its shapes
}

// A frame that cannot show its drawing must survive as a preserved object of the same kind instead
// of vanishing or turning into an empty diagram.
TEST(PptxSmartArt, UnusableDrawingsLeaveTheFramePreserved)
{
    struct Case {
        const char* what;
        QByteArray shapes;
        QByteArray drawing;
    };
    const std::vector<Case> cases{
        {"no width", frame(2, "0"), drawingShapes(2)},
        {"malformed drawing", frame(2), "<dsp:drawing xmlns:dsp=\"x\"><dsp:spTree>"},
        {"no shapes", frame(2), drawingShapes(0)},
        // 4990 objects, the diagram and its 10 shapes pass the budget of 5000.
        {"past the object budget", plainShapes(4990) + frame(2), drawingShapes(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Package package = deckWith(c.shapes, c.drawing).open();
        const PptxDocument document = PptxReader::read(package);
        // The frame comes last in each case's markup, so back() finds it even behind the 4990
        // filler shapes.
        const auto kept = model::entityCast<model::PreservedObject>(slideObjects(document.presentation).back());
        // A failed assertion leaves the whole test, so the later cases do not run; the trace tells
        // which case stopped it.
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->preservedKind(), QStringLiteral("smartArt"));
    }
}

} // namespace
} // namespace pellavo::formats
