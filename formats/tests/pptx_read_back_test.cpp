#include "formats/actor/planned_package.h"
#include "formats/actor/pptx_codec.h"
#include "formats/actor/save_check.h"
#include "formats/package/package.h"
#include "formats/package/package_edit.h"
#include "formats/package/part_read_ahead.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/tests/package_builder.h"
#include "formats/tests/pptx_package_fixture.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/tests/real_deck.h"
#include "model/text/text_body.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/byte_source.h"

#include <gtest/gtest.h>

#include <functional>

namespace pptx_read_back_test {

using namespace pellavo;
using namespace pellavo::formats;
using formats::testing::PptxPackageFixture;
using formats::testing::PptxFixtureTypes;
using formats::testing::edited;
using formats::testing::withStoredByteFlipped;

namespace {

const QString kSlide1 = QStringLiteral("ppt/slides/slide1.xml");
const QString kSlide2 = QStringLiteral("ppt/slides/slide2.xml");
const QString kSlide3 = QStringLiteral("ppt/slides/slide3.xml");
const QString kPicture = QStringLiteral("ppt/media/image1.png");
const QString kChart = QStringLiteral("ppt/charts/chart1.xml");
const QString kChartRels = QStringLiteral("ppt/charts/_rels/chart1.xml.rels");
const QString kWorkbook = QStringLiteral("ppt/embeddings/Workbook1.xlsx");

// A shape tree of one shape holding the text.
QByteArray treeWithText(int n, const QByteArray& text)
{
    return "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
           "<p:grpSpPr/><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Shape "
        + QByteArray::number(n)
        + "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
          "<a:ext cx=\"100\" cy=\"100\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:p><a:r><a:t>"
        + text + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld>";
}

QByteArray slideWithText(int n, const QByteArray& text)
{
    return formats::testing::pptxSlideXml(treeWithText(n, text));
}

// Three slides of one shape each; the first also holds a picture relationship,
// a part only it reads. The second shows a chart with its workbook; the third
// names that chart through a relationship of another type, so a walk from it
// goes on to the workbook.
PptxPackageFixture threeSlideFixture()
{
    PptxPackageFixture fixture(0);
    for (int n = 1; n <= 3; ++n)
        fixture.addSlide(slideWithText(n, "texto " + QByteArray::number(n)));
    fixture.put(kPicture, QByteArray("\x89PNG\r\n\x1a\n", 8));
    fixture.relate(kSlide1, PptxFixtureTypes::image, kPicture);
    fixture.put(kChart, "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>",
                QStringLiteral("application/vnd.openxmlformats-officedocument.drawingml.chart+xml"));
    fixture.put(kWorkbook, "PK", QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    fixture.relate(kSlide2, QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart"),
                   kChart);
    fixture.relate(kChart, QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/package"),
                   kWorkbook);
    fixture.relate(kSlide3, QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject"),
                   kChart);
    return fixture;
}

QByteArray threeSlides()
{
    return threeSlideFixture().bytes();
}

// The presentation with slide `index` renamed: the slide's own entity changed.
model::Presentation withSlideRenamed(const model::Presentation& presentation, size_t index)
{
    const auto slide = presentation.slides().at(index);
    return edited(presentation, {slide->copyWith({.name = QStringLiteral("Outro nome")})});
}

// The presentation with the shape of slide `index` moved 1 cm right.
model::Presentation withShapeMoved(const model::Presentation& presentation, size_t index)
{
    const auto slide = presentation.slides().at(index);
    const auto object = *presentation.objectsUnder(*slide).begin();
    const auto& frame = *object->base().frame;
    return edited(presentation, {object->withFrame(frame.copyWith({.x = frame.x() + 360000}))});
}

} // namespace

TEST(PptxReadBack, OnlySlidesTheSaveLeftAsTheyWereAreTrusted)
{
    struct Case {
        const char* what;
        std::optional<size_t> moved;          // slide whose shape the model moved
        std::optional<size_t> renamed;        // slide the model renamed
        std::vector<QString> rewritten;       // entries the edit gives new bytes
        std::vector<QString> added;           // entries the edit adds
        std::set<QString> trusted;
    };
    const std::vector<Case> cases{
        {"a move written into its slide", 1, {}, {kSlide2}, {}, {kSlide1, kSlide3}},
        // A patch that forgot the move must still have that slide read back.
        {"a move the edit left out", 1, {}, {}, {}, {kSlide1, kSlide3}},
        {"a slide's own change the edit left out", {}, 2, {}, {}, {kSlide1, kSlide2}},
        {"a move and a rename on two slides", 0, 2, {kSlide1}, {}, {kSlide2}},
        {"a slide rewritten with the model unchanged", {}, {}, {kSlide3}, {}, {kSlide1, kSlide2}},
        {"the slide's relationships rewritten", {}, {}, {QStringLiteral("ppt/slides/_rels/slide2.xml.rels")}, {},
         {kSlide1, kSlide3}},
        {"a part only the first slide reads", {}, {}, {kPicture}, {}, {kSlide2, kSlide3}},
        // A chart is read from its own part: what it names does not reach the
        // slide showing it, but does reach one that names the chart otherwise.
        {"the workbook under a chart", {}, {}, {kWorkbook}, {}, {kSlide1, kSlide2}},
        {"the chart's relationships", {}, {}, {kChartRels}, {}, {kSlide1}},
        {"the chart", {}, {}, {kChart}, {}, {kSlide1}},
        {"the layout every slide reads", {}, {}, {PptxPackageFixture::kLayout}, {}, {}},
        {"the theme, through the master", {}, {}, {PptxPackageFixture::kTheme}, {}, {}},
        {"the presentation", {}, {}, {PptxPackageFixture::kPresentation}, {}, {}},
        {"the content types", {}, {}, {QStringLiteral("[Content_Types].xml")}, {}, {}},
        {"an entry no slide reads", {}, {}, {}, {QStringLiteral("docProps/custom-thing.bin")},
         {kSlide1, kSlide2, kSlide3}},
        {"nothing changed", {}, {}, {}, {}, {kSlide1, kSlide2, kSlide3}},
    };
    const QByteArray bytes = threeSlides();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        formats::testing::PptxOpenedDeck opened(bytes);
        const model::Presentation& base = opened.presentation();
        model::Presentation expected = c.moved ? withShapeMoved(base, *c.moved) : base;
        if (c.renamed)
            expected = withSlideRenamed(expected, *c.renamed);
        PackageEdit edit(opened.package);
        for (const QString& name : c.rewritten)
            edit.replace(edit.existingName(name), "<x/>");
        for (const QString& name : c.added)
            edit.add(name, "x");
        const CodecDocument document{base, opened.document.anchors, {}};
        const PptxCodec codec;
        EXPECT_EQ(codec.unchangedSlides(opened.package, document, base, expected, edit), c.trusted);
    }
}

// The presentation with its slides in `order` (by place); slides left out go
// with their objects.
model::Presentation withSlides(const model::Presentation& presentation, const std::vector<size_t>& order)
{
    const auto slides = presentation.slides();
    QStringList ids;
    for (size_t place : order)
        ids.push_back(slides.at(place)->id());
    std::set<QString> dropped;
    for (const auto& slide : slides) {
        if (ids.contains(slide->id()))
            continue;
        dropped.insert(slide->id());
        for (const auto& object : presentation.objectsUnder(*slide))
            dropped.insert(object->id());
    }
    const auto root = presentation.require<model::DocumentRoot>(model::Presentation::rootId());
    return edited(presentation, {root->copyWith({.slideIds = ids})}, dropped);
}

// An entry of the edit with one stretch of its new text replaced.
void rewrite(PackageEdit& edit, const QString& name, const QByteArray& from, const QByteArray& to)
{
    const QString stored = edit.existingName(name);
    QByteArray bytes = edit.bytesOf(stored).value_or(QByteArray());
    ASSERT_TRUE(bytes.contains(from)) << qPrintable(name) << " holds no " << from.constData();
    edit.replace(stored, bytes.replace(from, to));
}

// What one slide's walk found changed marks every other slide that reaches
// it as well, whichever slide came to it first.
TEST(PptxReadBack, APartSeveralSlidesReachMarksEachOfThemChanged)
{
    PptxPackageFixture fixture = threeSlideFixture();
    fixture.relate(kSlide3, PptxFixtureTypes::image, kPicture); // now the first and the third show it
    fixture.relate(kSlide1, PptxFixtureTypes::slide, kSlide2);  // a link from the first to the second
    const QByteArray bytes = fixture.bytes();
    struct Case {
        const char* what;
        std::vector<QString> rewritten;
        std::vector<QString> added;
        std::set<QString> trusted;
    };
    const std::vector<Case> cases{
        {"a picture two slides show", {kPicture}, {}, {kSlide2}},
        {"relationships given to that picture", {}, {QStringLiteral("ppt/media/_rels/image1.png.rels")}, {kSlide2}},
        {"the slide another links to", {kSlide2}, {}, {kSlide3}},
        // The first reaches it through the second, which it links to.
        {"the chart one slide shows and another names", {kChart}, {}, {}},
        {"nothing any slide reads", {}, {QStringLiteral("ppt/media/_rels/image9.png.rels")},
         {kSlide1, kSlide2, kSlide3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        formats::testing::PptxOpenedDeck opened(bytes);
        const model::Presentation& base = opened.presentation();
        PackageEdit edit(opened.package);
        for (const QString& name : c.rewritten)
            edit.replace(edit.existingName(name), "<x/>");
        for (const QString& name : c.added)
            edit.add(name, "x");
        const CodecDocument document{base, opened.document.anchors, {}};
        EXPECT_EQ(PptxCodec().unchangedSlides(opened.package, document, base, base, edit), c.trusted);
    }
}

TEST(PptxReadBack, SlidesKeptThroughAChangedSlideListAreTrustedUnlessMoreChanged)
{
    const QString presentationRels = QStringLiteral("ppt/_rels/presentation.xml.rels");
    const QString contentTypes = QStringLiteral("[Content_Types].xml");
    struct Case {
        const char* what;
        std::vector<size_t> order; // the slides after the edit, by their place before
        // Applied to the patch's edit after it was made: more than the slide list changed.
        std::function<void(PackageEdit&)> more;
        std::set<QString> trusted;
    };
    const std::vector<Case> cases{
        {"the middle slide deleted", {0, 2}, {}, {kSlide1, kSlide3}},
        {"the last slide moved first", {2, 0, 1}, {}, {kSlide1, kSlide2, kSlide3}},
        {"a deletion with the slide size changed too", {0, 2},
         [](PackageEdit& e) { rewrite(e, PptxPackageFixture::kPresentation, "<p:sldSz cx=\"", "<p:sldSz cx=\"1"); },
         {}},
        {"a deletion with another relationship of the presentation changed", {0, 2},
         [&](PackageEdit& e) { rewrite(e, presentationRels, "slideMaster1.xml", "slideMaster9.xml"); }, {}},
        {"a deletion with the type of a part kept changed", {0, 2},
         [&](PackageEdit& e) { rewrite(e, contentTypes, "slide1.xml\" ContentType=\"", "slide1.xml\" ContentType=\"x"); },
         {}},
    };
    const QByteArray bytes = threeSlides();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        formats::testing::PptxOpenedDeck opened(bytes);
        const model::Presentation& base = opened.presentation();
        const model::Presentation expected = withSlides(base, c.order);
        PptxPatcher patcher = opened.patcher(expected);
        PackageEdit edit = patcher.patch();
        ASSERT_TRUE(edit.bytesOf(edit.existingName(PptxPackageFixture::kPresentation)).has_value());
        if (c.more)
            c.more(edit);
        const CodecDocument document{base, opened.document.anchors, {}};
        const PptxCodec codec;
        EXPECT_EQ(codec.unchangedSlides(opened.package, document, base, expected, edit), c.trusted);
    }
}

TEST(PptxReadBack, SlidesLeftOutKeepTheirPlaceUnparsedAndUncompared)
{
    const QByteArray bytes = threeSlides();
    Package package = formats::testing::openPackage(bytes);
    const PptxDocument whole = PptxReader::read(package);

    Package again = formats::testing::openPackage(bytes);
    PptxCodec codec;
    const CodecReadBack back = codec.readBack(again, ReadBackTrust{.slidesLeftOut = {kSlide2}}, nullptr);
    EXPECT_EQ(back.slidesLeftOut, std::vector<size_t>{1});
    ASSERT_EQ(back.presentation.slides().size(), 2u);
    const auto texts = [](const model::Presentation& p, size_t index) {
        const auto slide = p.slides().at(index);
        return (*p.objectsUnder(*slide).begin())->text()->paragraphs().front()->text();
    };
    EXPECT_EQ(texts(back.presentation, 0), QStringLiteral("texto 1"));
    EXPECT_EQ(texts(back.presentation, 1), QStringLiteral("texto 3"));
    EXPECT_TRUE(SaveCheck::compare(whole.presentation, back.presentation, back.slidesLeftOut).isEmpty());

    // The left-out slide's part is never parsed: a broken one reads back as well.
    PptxPackageFixture broken(0);
    broken.addSlide(slideWithText(1, "texto 1"));
    broken.addSlide("<p:sld");
    Package brokenPackage = broken.open();
    const CodecReadBack past = codec.readBack(brokenPackage, ReadBackTrust{.slidesLeftOut = {kSlide2}}, nullptr);
    EXPECT_EQ(past.slidesLeftOut, std::vector<size_t>{1});
    EXPECT_EQ(past.presentation.slides().size(), 1u);
}

// The written slide list places the slides left out, whatever the save did
// to it; what the check compares of them is where they stand. The
// presentation relates more slides than a short list holds, so that its
// relationships are looked up by id.
TEST(PptxReadBack, TheWrittenSlideListPlacesTheSlidesLeftOut)
{
    constexpr int kSlides = 19;
    PptxPackageFixture fixture(0);
    for (int n = 1; n <= kSlides; ++n) {
        QByteArray slide = slideWithText(n, "texto " + QByteArray::number(n));
        if (n == 1) // a jump from the first slide to the third
            slide.replace("name=\"Shape 1\"/>",
                          "name=\"Shape 1\"><a:hlinkClick r:id=\"rIdJump\" action=\"ppaction://hlinksldjump\"/>"
                          "</p:cNvPr>");
        fixture.addSlide(slide);
    }
    fixture.relate(kSlide1, PptxFixtureTypes::slide, kSlide3, QStringLiteral("rIdJump"));
    const QStringList relationshipOf = fixture.presentation.slideRelationships; // by slide number - 1
    const auto range = [](int from, int to) {
        std::vector<int> out;
        for (int n = from; n <= to; ++n)
            out.push_back(n);
        return out;
    };
    const auto joined = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::set<int> allButOne = [&] {
        const std::vector<int> all = range(2, 18);
        return std::set<int>(all.begin(), all.end());
    }();
    struct Case {
        const char* what;
        std::vector<int> listed; // the slides the written list names, in order
        std::set<int> leftOut;
        std::vector<int> places; // of the slides left out
        std::vector<int> read;   // the slides read, in order
    };
    const std::vector<Case> cases{
        {"the list as it was", range(1, 18), allButOne, range(1, 17), {1}},
        {"the last slide moved first", joined({18}, range(1, 17)), allButOne, joined({0}, range(2, 17)), {1}},
        {"a slide left out gone from the list", joined(range(1, 4), range(6, 18)), allButOne, range(1, 16), {1}},
        {"a slide added after the first", joined({1, 19}, range(2, 18)), allButOne, range(2, 18), {1, 19}},
        {"a slide left out listed twice", joined(range(1, 18), {4}), allButOne, range(1, 17), {1}},
        {"every slide read", range(1, 18), {}, {}, range(1, 18)},
    };
    PptxCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture.presentation.slideRelationships.clear();
        for (int n : c.listed)
            fixture.presentation.slideRelationships.append(relationshipOf.at(n - 1));
        std::set<QString> leftOut;
        for (int n : c.leftOut)
            leftOut.insert(PptxPackageFixture::slide(n));
        Package package = fixture.open();
        const CodecReadBack back = codec.readBack(package, ReadBackTrust{.slidesLeftOut = leftOut}, nullptr);
        EXPECT_EQ(back.slidesLeftOut, std::vector<size_t>(c.places.begin(), c.places.end()));
        std::vector<int> read;
        for (const auto& slide : back.presentation.slides()) {
            const QString text = (*back.presentation.objectsUnder(*slide).begin())->text()->paragraphs().front()->text();
            read.push_back(text.mid(6).toInt());
        }
        EXPECT_EQ(read, c.read);
        // What the check compares holds against the whole read of the same list.
        Package whole = fixture.open();
        EXPECT_TRUE(SaveCheck::compare(PptxReader::read(whole).presentation, back.presentation, back.slidesLeftOut)
                        .isEmpty());
        // The jump to the third slide stays a jump, left out or not.
        const auto first = back.presentation.slides().front();
        const auto& action = (*back.presentation.objectsUnder(*first).begin())->base().action;
        ASSERT_TRUE(action.has_value());
        EXPECT_TRUE(action->is<model::SlideLink>()) << action->toString().toStdString();
    }
}

TEST(PptxReadBack, PreservedObjectsAreComparedWithoutACopyOfTheirMarkup)
{
    PptxPackageFixture fixture(0);
    fixture.addSlide(formats::testing::pptxSlideXml(
        "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
        "<p:grpSpPr/><p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Kept\"/><p:cNvGraphicFramePr/>"
        "<p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x=\"10\" y=\"20\"/><a:ext cx=\"300\" cy=\"400\"/></p:xfrm>"
        "<a:graphic><a:graphicData uri=\"urn:pellavo:unknown\"><x:thing xmlns:x=\"urn:pellavo:unknown\" v=\"1\"/>"
        "</a:graphicData></a:graphic></p:graphicFrame></p:spTree></p:cSld>"));
    const QByteArray bytes = fixture.bytes();
    const auto preservedOf = [](const model::Presentation& p) {
        const auto slide = p.slides().at(0);
        const auto object = *p.objectsUnder(*slide).begin();
        EXPECT_EQ(object->kind(), model::EntityKind::preservedObject);
        return object;
    };
    const auto markupOf = [](const model::Ref<model::SlideObject>& object) {
        const auto items = object->base().extras.itemsFor(QStringLiteral("element"));
        return items.size() == 1 ? items.front().xml : QStringLiteral("(no element item)");
    };

    Package package = formats::testing::openPackage(bytes);
    const PptxDocument whole = PptxReader::read(package);
    const auto opened = preservedOf(whole.presentation);
    EXPECT_TRUE(markupOf(opened).contains(u"urn:pellavo:unknown"));

    Package again = formats::testing::openPackage(bytes);
    PptxCodec codec;
    const CodecReadBack back = codec.readBack(again, ReadBackTrust{}, nullptr);
    const auto checked = preservedOf(back.presentation);
    EXPECT_TRUE(markupOf(checked).isEmpty());
    // Everything else of the object reads as it does when opened.
    EXPECT_EQ(checked->id(), opened->id());
    EXPECT_EQ(checked->base().frame, opened->base().frame);
    EXPECT_EQ(checked->base().name, opened->base().name);
    EXPECT_EQ(model::entityCast<model::PreservedObject>(checked)->preservedKind(),
              model::entityCast<model::PreservedObject>(opened)->preservedKind());
    EXPECT_TRUE(SaveCheck::compare(whole.presentation, back.presentation).isEmpty());
}

// A check reads what the save wrote: a part it copied unchanged from the
// package last checked keeps the tree read then, once its bytes in the new
// file read whole; a part stored otherwise, or damaged since it was written,
// is not taken on trust.
TEST(PptxReadBack, PartsCopiedUnchangedKeepTheirTreesOnlyWhileTheirBytesReadWhole)
{
    const QByteArray bytes = threeSlides();
    formats::testing::PptxOpenedDeck opened(bytes);
    const CodecDocument document{opened.presentation(), opened.document.anchors, {}};
    const auto& held = opened.document.anchors->parts;
    QSet<QString> copied;
    for (const ZipEntry& entry : opened.package.index().entries())
        copied.insert(entry.name);
    const QString presentation = PptxPackageFixture::kPresentation;
    const QString master = PptxPackageFixture::kMaster;
    const QString layout = PptxPackageFixture::kLayout;
    ASSERT_TRUE(held.find(presentation) && held.find(master) && held.find(layout) && held.find(kSlide1));
    const auto treeOf = [](const CodecReadBack& back, const QString& name) -> const XmlPart* {
        const auto* parts = dynamic_cast<const PptxAnchors*>(back.anchors.get());
        const std::shared_ptr<const XmlPart>* tree = parts ? parts->parts.find(name) : nullptr;
        return tree ? tree->get() : nullptr;
    };
    PptxCodec codec;

    // The very bytes: every part read before is taken as it was, the slides too.
    {
        Package written = formats::testing::openPackage(bytes);
        const CodecReadBack back = codec.readBack(written, ReadBackTrust{.source = &opened.package, .copied = copied}, &document);
        for (const QString& name : {presentation, master, layout, kSlide1, kSlide3})
            EXPECT_EQ(treeOf(back, name), held.find(name)->get()) << name.toStdString();
        EXPECT_TRUE(SaveCheck::compare(opened.presentation(), back.presentation).isEmpty());
        EXPECT_FALSE(written.offersTree(master)) << "the offer ends with the read";
    }
    // A layout written anew is parsed from its new bytes; the rest is kept.
    {
        PptxPackageFixture fixture = threeSlideFixture();
        fixture.put(layout, formats::testing::pptxLayoutXml(formats::testing::kEmptyShapeTree,
                                                            "type=\"obj\" preserve=\"1\""));
        Package written = fixture.open();
        const CodecReadBack back = codec.readBack(written, ReadBackTrust{.source = &opened.package, .copied = copied}, &document);
        ASSERT_NE(treeOf(back, layout), nullptr);
        EXPECT_NE(treeOf(back, layout), held.find(layout)->get());
        EXPECT_TRUE(treeOf(back, layout)->sourceBytes().contains("preserve=\"1\""));
        EXPECT_EQ(treeOf(back, master), held.find(master)->get());
    }
    // Damaged on the disk after it was written, with its records as they
    // were: each such part fails the check as a whole read fails it.
    for (const QString& name : {presentation, master, layout, kSlide1}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray damaged = withStoredByteFlipped(bytes, name);
        Package whole = formats::testing::openPackage(damaged);
        EXPECT_THROW((void)codec.readBack(whole, ReadBackTrust{}, nullptr), std::exception) << "a whole read";
        Package written = formats::testing::openPackage(damaged);
        EXPECT_THROW((void)codec.readBack(written, ReadBackTrust{.source = &opened.package, .copied = copied}, &document),
                     PackageRejected)
            << "a read with the trees offered";
    }
}

// A check reads the layouts of the slides it reads, and those the save wrote
// anew; the others it passes over, their bytes still read whole.
TEST(PptxReadBack, ACheckReadsOnlyTheLayoutsItsSlidesUseAndThoseWrittenAnew)
{
    const QString layout1 = PptxPackageFixture::kLayout;
    const auto layoutNamed = [](const QByteArray& name) {
        return formats::testing::pptxLayoutXml("<p:cSld name=\"" + name + "\"><p:spTree/></p:cSld>", "type=\"obj\"");
    };
    PptxPackageFixture fixture(0);
    fixture.put(layout1, layoutNamed("Um"));
    const QString layout2 = fixture.addLayout(PptxPackageFixture::kMaster, layoutNamed("Dois"));
    fixture.addSlide(slideWithText(1, "texto 1"), layout1);
    fixture.addSlide(slideWithText(2, "texto 2"), layout2);
    fixture.addSlide(slideWithText(3, "texto 3"), layout1);
    const QByteArray bytes = fixture.bytes();
    formats::testing::PptxOpenedDeck opened(bytes);
    const CodecDocument document{opened.presentation(), opened.document.anchors, {}};
    QSet<QString> everything;
    for (const ZipEntry& entry : opened.package.index().entries())
        everything.insert(entry.name);
    QSet<QString> allButLayout2 = everything;
    allButLayout2.remove(layout2);

    struct Case {
        const char* what;
        std::set<QString> slidesLeftOut;
        bool trusted; // the trees of what was copied are offered
        QSet<QString> copied;
        QStringList layouts; // read, by name
    };
    const std::vector<Case> cases{
        {"the first and last slide read", {kSlide2}, true, everything, {QStringLiteral("Um")}},
        {"the middle slide read", {kSlide1, kSlide3}, true, everything, {QStringLiteral("Dois")}},
        {"no slide read", {kSlide1, kSlide2, kSlide3}, true, everything, {}},
        {"a layout the save wrote", {kSlide2}, true, allButLayout2, {QStringLiteral("Um"), QStringLiteral("Dois")}},
        {"nothing offered", {kSlide2}, false, everything, {QStringLiteral("Um"), QStringLiteral("Dois")}},
    };
    PptxCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Package written = formats::testing::openPackage(bytes);
        const ReadBackTrust trust{.slidesLeftOut = c.slidesLeftOut,
                                  .source = c.trusted ? &opened.package : nullptr,
                                  .copied = c.copied};
        const CodecReadBack back = codec.readBack(written, trust, c.trusted ? &document : nullptr);
        QStringList layouts;
        for (const auto& master : back.presentation.masters())
            for (const auto& layout : back.presentation.layoutsOf(*master))
                layouts.append(layout->name());
        EXPECT_EQ(layouts, c.layouts);
        EXPECT_TRUE(SaveCheck::compare(opened.presentation(), back.presentation, back.slidesLeftOut).isEmpty());
    }

    // A layout passed over that was damaged after it was written fails the
    // check as a layout read does.
    Package damaged = formats::testing::openPackage(withStoredByteFlipped(bytes, layout2));
    EXPECT_THROW((void)codec.readBack(damaged, ReadBackTrust{.slidesLeftOut = {kSlide2}, .source = &opened.package,
                                                             .copied = everything},
                                      &document),
                 PackageRejected);
}

// The deck of three slides on a master holding a text of its own.
PptxPackageFixture deckOnMasterWithText(const QByteArray& masterText, const QByteArray& firstSlideText = "texto 1")
{
    PptxPackageFixture fixture(0);
    fixture.put(PptxPackageFixture::kMaster, formats::testing::pptxMasterXml(treeWithText(9, masterText)));
    fixture.addSlide(slideWithText(1, firstSlideText));
    fixture.addSlide(slideWithText(2, "texto 2"));
    fixture.addSlide(slideWithText(3, "texto 3"));
    return fixture;
}

// A check takes a master the save copied as read when the document was opened
// or checked, its objects not read again, as long as neither the document nor
// what the file says of its masters changed it; what the save wrote anew is
// still read and compared.
TEST(PptxReadBack, AMasterTheSaveCopiedIsTakenAsReadUnlessTheDocumentOrTheFileChangedIt)
{
    const QString master = PptxPackageFixture::kMaster;
    const QString masterRels = QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels");
    const QString presentationRels = QStringLiteral("ppt/_rels/presentation.xml.rels");
    const QByteArray bytes = deckOnMasterWithText("mestre").bytes();
    formats::testing::PptxOpenedDeck opened(bytes);
    const model::Presentation& base = opened.presentation();
    const CodecDocument document{base, opened.document.anchors, {}};
    QSet<QString> everything;
    for (const ZipEntry& entry : opened.package.index().entries())
        everything.insert(entry.name);
    const auto masterObject = [](const model::Presentation& p) {
        const auto objects = p.objectsOf(*p.masters().at(0));
        return objects.empty() ? nullptr : objects.front();
    };
    ASSERT_NE(masterObject(base), nullptr);
    const auto withMasterText = [&](const QString& text) {
        const auto& shape = static_cast<const model::ShapeObject&>(*masterObject(base));
        return edited(base, {shape.withText(model::TextBody::plain(text))});
    };

    struct Case {
        const char* what;
        QByteArray masterText = "mestre";   // in the file written
        QByteArray firstSlideText = "texto 1";
        QStringList rewritten{};            // not copied
        std::optional<QString> meant{};     // the master's text the save meant, when another
        bool expectedGiven = true;
        bool asRead = false;
        QString mismatch{};                 // the start of the first mismatch, "" for none
    };
    const std::vector<Case> cases{
        {.what = "the file and the document as they were", .asRead = true},
        {.what = "a slide written anew as meant", .rewritten = {kSlide1}, .asRead = true},
        {.what = "a slide written anew wrong", .firstSlideText = "errado", .rewritten = {kSlide1}, .asRead = true,
         .mismatch = QStringLiteral("slide 1, objeto 1: o texto")},
        {.what = "no presentation meant to compare with", .expectedGiven = false},
        // A save that forgot the master's change must have it read back.
        {.what = "the master changed in the document, its part copied", .meant = QStringLiteral("outro"),
         .mismatch = QStringLiteral("mestre 1, objeto 1: o texto")},
        {.what = "the master written anew as meant", .masterText = "outro", .rewritten = {master},
         .meant = QStringLiteral("outro")},
        {.what = "the master written anew wrong", .masterText = "errado", .rewritten = {master},
         .mismatch = QStringLiteral("mestre 1, objeto 1: o texto")},
        {.what = "the master's relationships written anew", .rewritten = {masterRels}},
        {.what = "the theme written anew", .rewritten = {PptxPackageFixture::kTheme}},
        {.what = "the presentation written anew", .rewritten = {PptxPackageFixture::kPresentation}},
        {.what = "the presentation's relationships written anew", .rewritten = {presentationRels}},
    };
    PptxCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const model::Presentation expected = c.meant ? withMasterText(*c.meant) : base;
        QSet<QString> copied = everything;
        for (const QString& name : c.rewritten)
            copied.remove(name);
        Package written = formats::testing::openPackage(deckOnMasterWithText(c.masterText, c.firstSlideText).bytes());
        const ReadBackTrust trust{.slidesLeftOut = {kSlide2, kSlide3},
                                  .source = &opened.package,
                                  .copied = copied,
                                  .expected = c.expectedGiven ? &expected : nullptr};
        const CodecReadBack back = codec.readBack(written, trust, &document);
        ASSERT_EQ(back.presentation.masters().size(), 1u);
        EXPECT_EQ(back.mastersLeftOut, c.asRead ? std::vector<size_t>{0} : std::vector<size_t>{});
        EXPECT_EQ(masterObject(back.presentation) == nullptr, c.asRead) << "the master's objects read";
        const QStringList mismatches =
            SaveCheck::compare(expected, back.presentation, back.slidesLeftOut, back.mastersLeftOut);
        if (c.mismatch.isEmpty())
            EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(u'\n').toStdString();
        else
            EXPECT_TRUE(!mismatches.isEmpty() && mismatches.front().startsWith(c.mismatch))
                << mismatches.join(u'\n').toStdString();
    }

    // Taken as read, its bytes are still read whole: damaged since they were
    // written, they fail the check.
    Package damaged = formats::testing::openPackage(withStoredByteFlipped(bytes, master));
    EXPECT_THROW((void)codec.readBack(damaged,
                                      ReadBackTrust{.source = &opened.package, .copied = everything, .expected = &base},
                                      &document),
                 PackageRejected);
}

// A check handed the trees of what the save copied parses a part or two: it
// asks no helper to read ahead, where a whole read of the same file does.
TEST(PptxReadBack, ACheckThatParsesAFewPartsReadsThemWithoutHelpers)
{
    if (PartReadAhead::helperCount(3) == 0)
        GTEST_SKIP() << "on a single core every part is read in place";
    const QByteArray bytes = threeSlides();
    formats::testing::PptxOpenedDeck opened(bytes);
    std::map<QString, std::shared_ptr<const XmlPart>> trees;
    for (const auto& [name, tree] : opened.document.anchors->parts)
        if (name != kSlide1)
            trees.emplace(name, tree);

    Package whole = formats::testing::openPackage(bytes);
    PptxReader wholeReader(whole);
    const PptxDocument read = wholeReader.read();
    EXPECT_TRUE(wholeReader.readAhead()) << "a whole read of several parts";

    Package written = formats::testing::openPackage(bytes);
    written.offerTrees(opened.package, [&trees](const QString& name) {
        const auto tree = trees.find(name);
        return tree == trees.end() ? nullptr : tree->second;
    });
    PptxReader checkReader(written);
    const PptxDocument back = checkReader.read();
    written.withdrawTrees();
    EXPECT_FALSE(checkReader.readAhead()) << "helpers asked for one slide's part";
    EXPECT_TRUE(SaveCheck::compare(read.presentation, back.presentation).isEmpty());
}

namespace {

// The presentation with the text of slide `index`'s shape replaced.
model::Presentation withShapeText(const model::Presentation& presentation, size_t index, const QString& text)
{
    const auto slide = presentation.slides().at(index);
    const auto& shape = static_cast<const model::ShapeObject&>(**presentation.objectsUnder(*slide).begin());
    return edited(presentation, {shape.withText(model::TextBody::plain(text))});
}

// The presentation with a slide of one shape added in second place.
model::Presentation withSlideAdded(const model::Presentation& presentation)
{
    const QString slideId = QStringLiteral("new-slide");
    const QString layoutId = presentation.layoutsOf(*presentation.masters().at(0)).at(0)->id();
    const auto slide = model::makeRef<model::Slide>(slideId, layoutId, QStringLiteral("Nova"), false, nullptr,
                                                    std::nullopt, true, QStringList{QStringLiteral("new-shape")});
    const auto shape = model::testing::real::shape(QStringLiteral("new-shape"), slideId,
                                                   model::TextBody::plain(QStringLiteral("texto novo")));
    const auto root = presentation.require<model::DocumentRoot>(model::Presentation::rootId());
    QStringList order = root->slideIds();
    order.insert(1, slideId);
    std::vector<model::EntityRef> entities;
    for (const model::EntityRef& entity : presentation.entities())
        entities.push_back(entity->id() == root->id() ? model::EntityRef(root->copyWith({.slideIds = order})) : entity);
    entities.push_back(slide);
    entities.push_back(shape);
    return model::Presentation::fromEntities(entities);
}

// What a save plans for an edit of the deck, and the file the plan writes.
struct PlannedSave {
    std::vector<PlannedEntry> planned;
    QSet<QString> copied;
    QByteArray file;

    PlannedSave(formats::testing::PptxOpenedDeck& opened, const model::Presentation& expected)
    {
        PptxPatcher patcher = opened.patcher(expected);
        planned = patcher.patch().plan();
        for (const PlannedEntry& entry : planned)
            if (entry.asCopied())
                copied.insert(entry.name());
        MemoryByteSink sink;
        (void)ZipWriter::write(planned, sink);
        file = sink.takeBytes();
    }

    [[nodiscard]] Package written(const Package& source) const
    {
        auto bytes = std::make_shared<MemoryByteSource>(file);
        return Package::open(bytes, ZipIndex::scan(bytes, source.limits()), source.limits(), source, copied);
    }

    [[nodiscard]] std::map<QString, QByteArray> fresh() const
    {
        std::map<QString, QByteArray> out;
        for (const PlannedEntry& entry : planned)
            if (const NewEntry* made = entry.asNew())
                out.emplace(made->name, made->bytes);
        return out;
    }
};

} // namespace

// Before its file is written, the package a save plans reads as that file:
// the same entries with the same bytes, and the same presentation read back,
// with what the save trusts as it trusts it.
TEST(PlannedPackage, ReadsAsTheFileItsPlanWrites)
{
    struct Case {
        const char* what;
        std::function<model::Presentation(const model::Presentation&)> edit;
    };
    const std::vector<Case> cases{
        {"a shape moved", [](const model::Presentation& p) { return withShapeMoved(p, 1); }},
        {"a text edited", [](const model::Presentation& p) { return withShapeText(p, 2, QStringLiteral("outro texto")); }},
        {"a slide added", [](const model::Presentation& p) { return withSlideAdded(p); }},
        {"a slide deleted", [](const model::Presentation& p) { return withSlides(p, {0, 2}); }},
        {"the slides reordered", [](const model::Presentation& p) { return withSlides(p, {2, 0, 1}); }},
    };
    const QByteArray bytes = threeSlides();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        formats::testing::PptxOpenedDeck opened(bytes);
        const model::Presentation& base = opened.presentation();
        const model::Presentation expected = c.edit(base);
        const PlannedSave save(opened, expected);
        std::optional<Package> planned = plannedPackage(save.planned, opened.package, save.copied, opened.package.limits());
        ASSERT_TRUE(planned);
        Package written = save.written(opened.package);

        ASSERT_EQ(planned->index().entries().size(), written.index().entries().size());
        for (size_t i = 0; i < written.index().entries().size(); ++i) {
            const ZipEntry& now = written.index().entries()[i];
            const ZipEntry& was = planned->index().entries()[i];
            SCOPED_TRACE(now.name.toStdString());
            EXPECT_EQ(was.name, now.name);
            EXPECT_EQ(was.crc32, now.crc32);
            EXPECT_EQ(was.method, now.method);
            EXPECT_EQ(planned->readBytes(was.name), written.readBytes(now.name));
        }
        EXPECT_EQ(planned->opc()->mainPart(), written.opc()->mainPart());

        // Read back as the check reads, each with its own trust.
        const CodecDocument document{base, opened.document.anchors, {}};
        PptxCodec codec;
        PackageEdit edit = opened.patcher(expected).patch();
        const std::set<QString> trusted = codec.unchangedSlides(opened.package, document, base, expected, edit);
        const ReadBackTrust trust{trusted, &opened.package, save.copied, &expected};
        const CodecReadBack ahead = codec.readBack(*planned, trust, &document);
        const CodecReadBack back = codec.readBack(written, trust, &document);
        EXPECT_EQ(ahead.slidesLeftOut, back.slidesLeftOut);
        EXPECT_EQ(ahead.mastersLeftOut, back.mastersLeftOut);
        EXPECT_EQ(ahead.presentation.slides().size(), back.presentation.slides().size());
        EXPECT_EQ(SaveCheck::compare(expected, ahead.presentation, ahead.slidesLeftOut, ahead.mastersLeftOut),
                  SaveCheck::compare(expected, back.presentation, back.slidesLeftOut, back.mastersLeftOut));
        EXPECT_TRUE(SaveCheck::compare(back.presentation, ahead.presentation).isEmpty());
        EXPECT_TRUE(SaveCheck::compare(expected, ahead.presentation, ahead.slidesLeftOut, ahead.mastersLeftOut).isEmpty());
        // Whole reads too, nothing trusted.
        const PptxDocument wholeAhead = PptxReader::read(*planned);
        const PptxDocument wholeBack = PptxReader::read(written);
        EXPECT_TRUE(SaveCheck::compare(wholeBack.presentation, wholeAhead.presentation).isEmpty());
        EXPECT_TRUE(SaveCheck::compare(expected, wholeAhead.presentation).isEmpty());
        planned->close();
        EXPECT_NO_THROW((void)opened.package.readBytes(kSlide1)) << "the source's file stays open";
    }
}

// The file confirms what was read of the planned package only when every
// entry read, and every new one, reads back whole as planned: a new entry
// with other bytes, a copied part damaged on the disk or an entry gone is
// not confirmed, and the check reads the file itself.
TEST(PlannedPackage, AFileConfirmsThePlannedReadOnlyWithTheSameBytes)
{
    const QByteArray bytes = threeSlides();
    formats::testing::PptxOpenedDeck opened(bytes);
    const model::Presentation expected = withShapeText(opened.presentation(), 0, QStringLiteral("texto A"));
    const PlannedSave save(opened, expected);
    std::optional<Package> planned = plannedPackage(save.planned, opened.package, save.copied, opened.package.limits());
    ASSERT_TRUE(planned);
    // Read as the check reads it: the parts copied are offered as opened.
    auto log = std::make_shared<Package::ReadLog>();
    planned->logReads(log);
    const CodecDocument document{opened.presentation(), opened.document.anchors, {}};
    PptxCodec codec;
    const ReadBackTrust trust{{kSlide2, kSlide3}, &opened.package, save.copied, &expected};
    const CodecReadBack back = codec.readBack(*planned, trust, &document);
    EXPECT_EQ(back.slidesLeftOut, (std::vector<size_t>{1, 2}));
    const QSet<QString> read = log->names();
    ASSERT_TRUE(read.contains(kSlide1) && read.contains(PptxPackageFixture::kLayout)
                && read.contains(PptxPackageFixture::kPresentation));
    const std::map<QString, QByteArray> fresh = save.fresh();
    ASSERT_TRUE(fresh.count(kSlide1));

    const auto confirms = [&](const QByteArray& file) {
        auto source = std::make_shared<MemoryByteSource>(file);
        const Package written = Package::open(source, ZipIndex::scan(source, opened.package.limits()),
                                              opened.package.limits(), opened.package, save.copied);
        return readsAsPlanned(written, *planned, read, fresh);
    };
    EXPECT_TRUE(confirms(save.file));

    // The same plan with the new slide's text changed as it was written.
    std::vector<PlannedEntry> other;
    for (const PlannedEntry& entry : save.planned) {
        const NewEntry* made = entry.asNew();
        if (made && made->name == kSlide1) {
            NewEntry changed = *made;
            ASSERT_TRUE(changed.bytes.contains("texto A"));
            changed.bytes.replace("texto A", "texto B");
            other.emplace_back(changed);
        } else {
            other.push_back(entry);
        }
    }
    MemoryByteSink sink;
    (void)ZipWriter::write(other, sink);
    EXPECT_FALSE(confirms(sink.takeBytes())) << "a new entry written with other bytes";
    for (const QString& name : {kSlide1, PptxPackageFixture::kLayout, PptxPackageFixture::kPresentation}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(confirms(withStoredByteFlipped(save.file, name))) << "damaged on the disk";
    }
    // A new entry the read did not take still has to be the one planned.
    std::map<QString, QByteArray> wrong = fresh;
    wrong[kSlide1].replace("texto A", "texto B");
    auto source = std::make_shared<MemoryByteSource>(save.file);
    const Package written = Package::open(source, ZipIndex::scan(source, opened.package.limits()),
                                          opened.package.limits(), opened.package, save.copied);
    EXPECT_FALSE(readsAsPlanned(written, *planned, {}, wrong));
}

} // namespace pptx_read_back_test
