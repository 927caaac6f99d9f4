// Kept foreign objects given a new element in place: a pasted copy of an
// embedded object gets its own embedding, shares its preview picture and
// takes a fresh shape id.
#include "formats/package/package.h"
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/tests/pptx_package_fixture.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/preserved_object.h"

#include <gtest/gtest.h>

namespace pptx_patch_fragments_test {

using namespace pellavo;
using namespace pellavo::formats;
using formats::testing::committedPackage;
using formats::testing::PptxFixtureTypes;
using formats::testing::PptxOpenedDeck;
using formats::testing::PptxPackageFixture;
using formats::testing::pptxSlideXml;

namespace {

// oleDeck starts its fixture with no slides and adds the object's slide first, so that slide is
// the part with this name.
const QString kSlide = QStringLiteral("ppt/slides/slide1.xml");
const QString kOleType =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject");

// One slide holding an embedded object with a preview picture; with a legacy
// drawing of that text when one is given.
QByteArray oleDeck(const QByteArray& legacyDrawing = {})
{
    // The fixture starts empty, so the two addSlide calls below make the whole deck: the object's
    // slide, then a blank one that the moving test uses as its target.
    PptxPackageFixture fixture(0);
    // Three values here tie the frame to the rest of the deck. rId5 and rId6 must match the
    // relationships made below, and the spid is what a legacy drawing names as its shape id. Shape
    // id 4 is the highest on the slide, so the next free one is 5.
    const QByteArray frame =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Sheet\" descr=\"old\"/><p:cNvGraphicFramePr/>"
        "<p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\"3000\" cy=\"2000\"/></p:xfrm>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/presentationml/2006/ole\">"
        "<p:oleObj spid=\"_x0000_s1025\" name=\"Worksheet\" r:id=\"rId5\" progId=\"Excel.Sheet.12\"><p:embed/>"
        "<p:pic><p:nvPicPr><p:cNvPr id=\"0\" name=\"\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>"
        "<p:blipFill><a:blip r:embed=\"rId6\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>"
        "<p:spPr><a:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\"3000\" cy=\"2000\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic></p:oleObj>"
        "</a:graphicData></a:graphic></p:graphicFrame>";
    const QString slide = fixture.addSlide(
        pptxSlideXml("<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
                     "</p:nvGrpSpPr><p:grpSpPr/>"
                     + frame + "</p:spTree></p:cSld>"));
    fixture.put(QStringLiteral("ppt/embeddings/oleObject1.bin"), "OLE BYTES");
    fixture.put(QStringLiteral("ppt/media/image1.png"), "PNG BYTES");
    fixture.relate(slide, kOleType, QStringLiteral("ppt/embeddings/oleObject1.bin"), QStringLiteral("rId5"));
    fixture.relate(slide, PptxFixtureTypes::image, QStringLiteral("ppt/media/image1.png"), QStringLiteral("rId6"));
    // Without drawing text the deck gets neither the part nor rId7, so the tests that don't pass
    // one have just the embedding and the preview to follow.
    if (!legacyDrawing.isEmpty()) {
        fixture.put(QStringLiteral("ppt/drawings/vmlDrawing1.vml"), legacyDrawing);
        fixture.relate(slide, QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing"),
                       QStringLiteral("ppt/drawings/vmlDrawing1.vml"), QStringLiteral("rId7"));
    }
    (void)fixture.addSlide();
    return fixture.bytes();
}

} // namespace

// Pasting is imitated in the model: a second object is built from the kept one under a new id,
// then added to its slide's children, and the patcher has to find out which parts the copy needs
// for itself.
TEST(PptxPatchFragments, APastedEmbeddedObjectGetsItsOwnEmbeddingAndSharesItsPreview)
{
    PptxOpenedDeck opened(oleDeck());
    const model::Presentation& base = opened.presentation();
    const auto slide = base.slides().front();
    const auto objects = base.objectsOf(*slide);
    ASSERT_EQ(objects.size(), 1U);
    ASSERT_TRUE(objects.front()->is<model::PreservedObject>());
    const auto& kept = objects.front()->as<model::PreservedObject>();

    model::ObjectBase base2 = kept.base();
    base2.name = QStringLiteral("Sheet copy");
    base2.altText = QStringLiteral("copied");
    base2.frame = model::EmuFrame(5000, 6000, 3000, 2000);
    // Only the id and the base differ from the kept object. The copy therefore still stands for
    // the same foreign markup, with the same embedding and preview behind it.
    const auto copy = model::makeRef<model::PreservedObject>(kept, QStringLiteral("copy1"), base2);
    QStringList children = slide->children();
    children.append(copy->id());
    // The link between slide and object has two ends. The copy's base already names the slide as
    // parent, and here the slide is swapped for one whose children list the copy.
    std::vector<model::EntityRef> entities{copy};
    for (const model::EntityRef& entity : base.entities())
        entities.push_back(entity->id() == slide->id() ? model::EntityRef(slide->withChildren(children)) : entity);
    const model::Presentation current = model::Presentation::fromEntities(entities);

    PptxPatcher patcher = opened.patcher(current);
    const PackageEdit edit = patcher.patch();
    ASSERT_TRUE(edit.replacement(kSlide));
    Package reopened = formats::testing::openPackage(committedPackage(edit));
    // The name oleObject1.bin is taken, so the copy's embedding becomes oleObject2.bin with equal
    // bytes. Sharing one part would tie the two objects to the same data.
    EXPECT_EQ(reopened.readBytes(QStringLiteral("ppt/embeddings/oleObject2.bin")), QByteArray("OLE BYTES"));
    EXPECT_FALSE(reopened.contains(QStringLiteral("ppt/media/image2.png")));
    const QString xml = QString::fromUtf8(reopened.readBytes(kSlide));
    EXPECT_EQ(xml.count(QStringLiteral("<p:graphicFrame>")), 2) << qPrintable(xml);
    // The new shape id is 5, one above the frame's 4. The name and the alt text come from the
    // copy's base, the latter as descr.
    EXPECT_TRUE(xml.contains(QStringLiteral("<p:cNvPr id=\"5\" name=\"Sheet copy\" descr=\"copied\"")))
        << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:off x=\"5000\" y=\"6000\"/>")));
    // The preview keeps its relationship; the embedding has a new one.
    EXPECT_EQ(xml.count(QStringLiteral("r:embed=\"rId6\"")), 2);
    const QString rels = QString::fromUtf8(reopened.readBytes(QStringLiteral("ppt/slides/_rels/slide1.xml.rels")));
    EXPECT_TRUE(rels.contains(QStringLiteral("Target=\"../embeddings/oleObject2.bin\""))) << qPrintable(rels);

    // Reading the saved package again shows that the new markup and its relationships are whole
    // enough to give two objects.
    const PptxDocument reread = PptxReader::read(reopened);
    EXPECT_EQ(reread.presentation.objectsOf(*reread.presentation.slides().front()).size(), 2U);
}

// The relationships behind the object belong to the slide it came from, and the patcher answers
// such a move with a refusal rather than a save.
TEST(PptxPatchFragments, AnEmbeddedObjectMovedToAnotherSlideRefusesWithItsKind)
{
    PptxOpenedDeck opened(oleDeck());
    const model::Presentation& base = opened.presentation();
    const auto from = base.slides()[0];
    const auto to = base.slides()[1];
    const auto& kept = base.objectsOf(*from).front()->as<model::PreservedObject>();
    model::ObjectBase moved = kept.base();
    moved.parentId = to->id();
    // Unlike a paste, the object keeps its id and changes its parent, so the diff shows one
    // changed object and two changed slides.
    const auto object = model::makeRef<model::PreservedObject>(kept, kept.id(), moved);
    const model::Presentation current = formats::testing::edited(
        base, {object, from->withChildren({}), to->withChildren(QStringList{kept.id()})});
    PptxPatcher patcher = opened.patcher(current);
    try {
        (void)patcher.patch();
        // Reached when patch returns normally. Without this line a save that went through would
        // leave the test green.
        ADD_FAILURE() << "patched";
    } catch (const PptxPatchUnsupported& refusal) {
        EXPECT_EQ(refusal.entityId(), kept.id());
        // The reason is built from the prefix and the kind of the object, so a caller can tell
        // which sort of kept object stood in the way.
        EXPECT_EQ(refusal.reason(), QStringLiteral("preserved.") + kept.preservedKind());
    }
}

// Removing an embedded object takes its legacy drawing along only when the
// drawing served nothing else.
TEST(PptxPatchFragments, ARemovedEmbeddedObjectTakesALegacyDrawingThatOnlyItUsed)
{
    struct Case {
        const char* name;
        QByteArray drawing;
        bool drawingStays;
    };
    // The frame's spid is _x0000_s1025. The first two drawings hold just that shape, in either
    // quote style, and go with the object. The third holds _x0000_s2049, which the removed object
    // does not name, so the drawing has to stay.
    const Case cases[] = {
        {"only the removed object", "<xml><v:shape id=\"_x0000_s1025\"/></xml>", false},
        {"single quotes", "<xml><v:shape id='_x0000_s1025'/></xml>", false},
        {"another object's shape", "<xml><v:shape id=\"_x0000_s2049\"/></xml>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PptxOpenedDeck opened(oleDeck(c.drawing));
        const model::Presentation& base = opened.presentation();
        const auto slide = base.slides().front();
        const auto objects = base.objectsOf(*slide);
        ASSERT_EQ(objects.size(), 1U);
        // The object is taken out at both ends: the slide's children become empty and the entity
        // itself is dropped by id.
        const model::Presentation current =
            formats::testing::edited(base, {slide->copyWith({.children = QStringList{}})}, {objects.front()->id()});
        PptxPatcher patcher = opened.patcher(current);
        Package saved = formats::testing::openPackage(formats::testing::committedPackage(patcher.patch()));
        EXPECT_EQ(saved.contains(QStringLiteral("ppt/drawings/vmlDrawing1.vml")), c.drawingStays);
        const QString rels = QString::fromUtf8(saved.readBytes(QStringLiteral("ppt/slides/_rels/slide1.xml.rels")));
        // The relationship has to share the fate of the part. One left behind would point at a
        // part that is gone, and one removed alone would orphan the drawing.
        EXPECT_EQ(rels.contains(QStringLiteral("vmlDrawing1.vml")), c.drawingStays) << qPrintable(rels);
        // The embedding goes in all three cases, whatever happens to the drawing.
        EXPECT_FALSE(saved.contains(QStringLiteral("ppt/embeddings/oleObject1.bin")));
    }
}

} // namespace pptx_patch_fragments_test
