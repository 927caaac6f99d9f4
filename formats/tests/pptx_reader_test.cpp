// The PPTX reader's walk over the presentation part, and the anchors it fills.
#include "formats/codec/actor_failure.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/codec_handler.h"
#include "formats/zip/package_problem.h"
#include "formats/pptx/pptx_anchors.h"
#include "formats/actor/pptx_codec.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/tests/package_builder.h"
#include "formats/tests/xml_test_support.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/text/text_body.h"
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace pellavo::formats {
namespace {

using testing::FileSpec;
using testing::FileSpecs;
using testing::kOfficeDocumentRel;
using testing::kPresentationMain;
using testing::rel;
using testing::rels;

// Goes on the root of each part built by element(), since every part is parsed as a document of
// its own and needs its own p, a and r bindings.
constexpr const char* kPresentationNs = "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
// Ends in a slash so that relOf() can append a bare type name such as slide or notesSlide.
constexpr const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The joined type string is a temporary that lives until the whole return expression is done, so
// the pointer handed to rel() stays valid during the call.
QByteArray relOf(const char* id, const char* type, const char* target)
{
    return rel(id, (QByteArray(kRelBase) + type).constData(), target);
}

// Nothing is put between the namespace declarations and `attrs`, so attributes that are not empty
// must begin with their own space. `body` is inserted as raw markup and is not escaped.
QByteArray element(const char* name, const QByteArray& attrs, const QByteArray& body)
{
    return QByteArray("<") + name + " " + kPresentationNs + attrs + ">" + body + "</" + name + ">";
}

// A deck of `slides` empty slides; `presentationBody` goes inside
// p:presentation after the slide list, `more` adds or replaces entries.
FileSpecs deck(int slides, const QByteArray& presentationAttrs = {}, const QByteArray& presentationBody = {},
               FileSpecs more = {}, const QByteArray& moreRels = {})
{
    QByteArray list;
    QByteArray presentationRels;
    FileSpecs files;
    // One number ties the three places together: for i = 1 the list entry has id 256 and names
    // rIdS1, the relationship rIdS1 targets slides/slide1.xml, and that part's slide is called
    // "Slide 1". Tests rely on these names and on the rIdS prefix.
    for (int i = 1; i <= slides; ++i) {
        const QByteArray n = QByteArray::number(i);
        list += "<p:sldId id=\"" + QByteArray::number(255 + i) + "\" r:id=\"rIdS" + n + "\"/>";
        presentationRels += relOf(("rIdS" + n).constData(), "slide", ("slides/slide" + n + ".xml").constData());
        files.push_back({"ppt/slides/slide" + QString::number(i) + ".xml",
                         element("p:sld", {}, "<p:cSld name=\"Slide " + n + "\"><p:spTree/></p:cSld>")});
    }
    // These four go in front of the slides, which fixes their positions: 0 is the content types, 1
    // the package relationships, 2 the presentation part, 3 its relationships, and slides start at
    // 4. Tests change files[1] and files[2] by index, so a new fixed entry belongs after these.
    // rId2 points at docProps/core.xml, which exists only when a test passes it in `more`.
    files.insert(files.begin(),
                 {{QStringLiteral("[Content_Types].xml"), testing::contentTypes(kPresentationMain)},
                  {QStringLiteral("_rels/.rels"),
                   rels(rel("rId1", kOfficeDocumentRel, "ppt/presentation.xml")
                        + rel("rId2",
                              "http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                              "core-properties",
                              "docProps/core.xml"))},
                  {QStringLiteral("ppt/presentation.xml"),
                   element("p:presentation", presentationAttrs, "<p:sldIdLst>" + list + "</p:sldIdLst>" + presentationBody)},
                  {QStringLiteral("ppt/_rels/presentation.xml.rels"), rels(presentationRels + moreRels)}});
    // An extra whose name equals an existing entry takes over that entry's place, so the fixed
    // positions above still hold. Any other extra goes to the end. `more` was taken by value, so
    // its items can be moved out.
    for (FileSpec& extra : more) {
        const auto same = std::find_if(files.begin(), files.end(), [&](const FileSpec& f) { return f.name == extra.name; });
        if (same != files.end())
            *same = std::move(extra);
        else
            files.push_back(std::move(extra));
    }
    return files;
}

// Some callers keep a reference into the root after the returned Ref is gone, so the presentation
// passed in has to outlive that use.
model::Ref<model::DocumentRoot> rootOf(const model::Presentation& presentation)
{
    return presentation.require<model::DocumentRoot>(model::DocumentRoot::rootId());
}

// The package is a local that ends with this call. Whatever a test looks at afterwards, the
// element trees behind the anchors included, must therefore be kept alive by the returned
// document. Tests that need the package itself or a cancel callback call the reader directly.
PptxDocument readDeck(const FileSpecs& files)
{
    Package package = testing::openPackage(files);
    return PptxReader::read(package);
}

TEST(PptxReader, RefusesWhatIsNoPresentation)
{
    FileSpecs files = deck(1);
    // Entry 2 is ppt/presentation.xml. Its name and the relationship to it stay as they were and
    // only the root element changes, so the refusal has to come from looking at the root.
    files[2].bytes = element("p:notes", {}, {});
    Package wrongRoot = testing::openPackage(files);
    EXPECT_EQ(testing::problemOf([&] { (void)PptxReader::read(wrongRoot); }), PackageProblem::notPresentation);

    // A package of another format altogether must end in the same problem code, not in some other
    // kind of failure.
    Package odp = testing::openPackage(testing::odpDeck());
    EXPECT_EQ(testing::problemOf([&] { (void)PptxReader::read(odp); }), PackageProblem::notPresentation);
}

TEST(PptxReader, RecognisesAStrictPackage)
{
    FileSpecs files = deck(1);
    // Entry 1 holds the package relationships. The relationship type alone marks this package as
    // strict; the parts keep the namespaces that the other tests use.
    files[1].bytes = rels(rel("rId1", "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument",
                              "ppt/presentation.xml"));
    Package strict = testing::openPackage(files);
    // Shows that the package opens and is recognised as strict first, so the rejection below comes
    // from the reader and not from opening.
    ASSERT_TRUE(strict.opc()->isStrict());
    // Caught by hand because the entry named by the exception is checked as well as its problem.
    try {
        (void)PptxReader::read(strict);
        ADD_FAILURE() << "a strict package was read";
    } catch (const PackageRejected& rejected) {
        EXPECT_EQ(rejected.problem(), PackageProblem::strictVariant);
        EXPECT_EQ(rejected.entry(), std::optional<QString>(QStringLiteral("ppt/presentation.xml")));
    }
}

TEST(PptxReader, ReadsSlidesInListOrderOnceEach)
{
    FileSpecs files = deck(3);
    // The third entry names the first slide's part again.
    files[2].bytes.replace("r:id=\"rIdS3\"", "r:id=\"rIdS1\"");
    const PptxDocument document = readDeck(files);
    const auto slides = document.presentation.slides();
    ASSERT_EQ(slides.size(), 2U);
    EXPECT_EQ(slides[0]->name(), QStringLiteral("Slide 1"));
    EXPECT_EQ(slides[1]->name(), QStringLiteral("Slide 2"));
    // partOf leads from the id of a model object to the package entry it was read from.
    EXPECT_EQ(document.anchors->partOf.find(slides[0]->id())->toStdString(), "ppt/slides/slide1.xml");
}

TEST(PptxReader, NotesNeedTextInTheirBodyPlaceholder)
{
    // Builds a notes part with a single shape, the body placeholder, and puts the given paragraphs
    // into its text body.
    const auto notes = [](const QByteArray& paragraphs) {
        return element("p:notes", {},
                       "<p:cSld><p:spTree><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"n\"/><p:cNvSpPr/>"
                       "<p:nvPr><p:ph type=\"body\"/></p:nvPr></p:nvSpPr><p:txBody><a:bodyPr/>"
                           + paragraphs + "</p:txBody></p:sp></p:spTree></p:cSld>");
    };
    const QByteArray slideRels = rels(relOf("rId1", "notesSlide", "../notesSlides/notesSlide1.xml"));
    const QByteArray slide2Rels = rels(relOf("rId1", "notesSlide", "../notesSlides/notesSlide2.xml"));
    // The second slide's notes have two paragraphs, one bare and one with an empty run. Having
    // paragraphs or runs is thus not enough: without any characters the slide gets no notes.
    const PptxDocument document =
        readDeck(deck(2, {}, {},
                      {{QStringLiteral("ppt/slides/_rels/slide1.xml.rels"), slideRels},
                       {QStringLiteral("ppt/notesSlides/notesSlide1.xml"), notes("<a:p><a:r><a:t>Say hello</a:t></a:r></a:p>")},
                       {QStringLiteral("ppt/slides/_rels/slide2.xml.rels"), slide2Rels},
                       {QStringLiteral("ppt/notesSlides/notesSlide2.xml"), notes("<a:p/><a:p><a:r><a:t></a:t></a:r></a:p>")}}));
    const auto slides = document.presentation.slides();
    ASSERT_EQ(slides.size(), 2U);
    ASSERT_TRUE(slides[0]->notes());
    EXPECT_EQ(slides[0]->notes()->content->paragraphs.size(), 1U);
    // Notes text is filed under a key derived from the slide's id by notesKey(), not under the
    // plain slide id.
    EXPECT_TRUE(document.anchors->textBodies.contains(notesKey(slides[0]->id())));
    EXPECT_FALSE(slides[1]->notes());
    // The empty notes part is still known for saving in place.
    EXPECT_EQ(*document.anchors->notesParts.find(slides[1]->id()), QStringLiteral("ppt/notesSlides/notesSlide2.xml"));
}

TEST(PptxReader, ReadsCorePropertiesAsWritten)
{
    // The title holds a line break that is expected back as a space, the subject is absent and
    // gives an empty string, and the modified date is present but empty and counts as no date. The
    // created date is kept as the text that was written.
    const QByteArray core =
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">"
        "<dc:title>Quarterly\nreview</dc:title><dc:creator>Ana</dc:creator>"
        "<dcterms:created>2024-01-02T03:04:05Z</dcterms:created><dcterms:modified></dcterms:modified>"
        "</cp:coreProperties>";
    const PptxDocument document = readDeck(deck(1, {}, {}, {{QStringLiteral("docProps/core.xml"), core}}));
    const auto& metadata = rootOf(document.presentation)->metadata();
    EXPECT_EQ(metadata.title, QStringLiteral("Quarterly review"));
    EXPECT_EQ(metadata.author, QStringLiteral("Ana"));
    EXPECT_EQ(metadata.subject, QString());
    EXPECT_EQ(metadata.created, std::optional<QString>(QStringLiteral("2024-01-02T03:04:05Z")));
    EXPECT_EQ(metadata.modified, std::nullopt);
    EXPECT_EQ(document.anchors->corePropertiesPart, std::optional<QString>(QStringLiteral("docProps/core.xml")));
}

TEST(PptxReader, GuidesComeFromTheExtensionBeforeTheViewProperties)
{
    // A guide at 100 that states its orientation as horizontal. The extension used further down
    // differs in position and direction, so the result shows which source was read.
    const QByteArray viewProps = element(
        "p:viewPr", {},
        "<p:slideViewPr><p:cSldViewPr><p:guideLst><p:guide orient=\"horz\" pos=\"100\"/></p:guideLst>"
        "</p:cSldViewPr></p:slideViewPr>");
    const QByteArray viewRel = relOf("rIdV", "viewProps", "viewProps.xml");
    const FileSpec viewPart{QStringLiteral("ppt/viewProps.xml"), viewProps};

    // Without the extension the view properties give the guides.
    auto fromView = readDeck(deck(1, {}, {}, {viewPart}, viewRel));
    const auto& viewGuides = rootOf(fromView.presentation)->guides();
    ASSERT_EQ(viewGuides.size(), 1U);
    EXPECT_FALSE(viewGuides[0].vertical);
    // Positions are scaled by 1587.5 on the way into the model: 100 * 1587.5 = 158750.
    EXPECT_EQ(viewGuides[0].position, 158750);

    // The first guide has no orient attribute and is expected to be vertical. The second has a
    // position that is not a number and must be dropped without losing the first.
    const QByteArray ext = "<p:extLst><p:ext uri=\"{EFAFB233-063F-42B5-8137-9DF3F51BA10A}\">"
                           "<p15:sldGuideLst xmlns:p15=\"http://schemas.microsoft.com/office/powerpoint/2012/main\">"
                           "<p15:guide id=\"1\" pos=\"800\"/><p15:guide id=\"2\" pos=\"x\"/>"
                           "</p15:sldGuideLst></p:ext></p:extLst>";
    auto fromExtension = readDeck(deck(1, {}, ext, {viewPart}, viewRel));
    const auto& guides = rootOf(fromExtension.presentation)->guides();
    // One guide means two things here: the unreadable one was skipped, and the guide from the view
    // properties was not added to those of the extension.
    ASSERT_EQ(guides.size(), 1U);
    EXPECT_TRUE(guides[0].vertical);
    // The same scale as for the view properties: 800 * 1587.5 = 1270000.
    EXPECT_EQ(guides[0].position, 1270000);
    // The view properties part is recorded even when the guides came from the extension.
    EXPECT_EQ(fromExtension.anchors->viewPropsPart, std::optional<QString>(QStringLiteral("ppt/viewProps.xml")));
}

TEST(PptxReader, CancellingStopsBeforeTheNextSlide)
{
    Package package = testing::openPackage(deck(3));
    int asked = 0;
    // The callback answers false the first time and true from the second, so slide 1 is read and
    // the walk ends before slide 2. The reader then returns what it has so far and does not throw;
    // PptxCodec is what reports a cancelled read as a failure.
    const PptxDocument document = PptxReader::read(package, [&asked] { return ++asked > 1; });
    EXPECT_EQ(document.presentation.slides().size(), 1U);
}

TEST(PptxReader, NotesPresentationFeatures)
{
    // The extension's uri is just "x", so the section list has to be recognised by its own
    // element.
    const QByteArray body = "<p:embeddedFontLst><p:embeddedFont/></p:embeddedFontLst>"
                            "<p:extLst><p:ext uri=\"x\"><p14:sectionLst "
                            "xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\"/></p:ext></p:extLst>";
    const PptxDocument document = readDeck(deck(1, {}, body));
    QStringList features;
    for (const CompatItem& item : document.anchors->inventory.items())
        features.append(item.feature);
    // The lists are compared in order, so the embedded font has to be recorded before the section.
    EXPECT_EQ(features, (QStringList{QStringLiteral("embeddedFont"), QStringLiteral("section")}));
}

TEST(PptxReader, APartsRelationshipsAnswerByIdAndTypeAsTheirMapHasThem)
{
    // A repeated id keeps its first place and takes the later relationship,
    // in a short list and in a long one alike.
    QByteArray longList;
    for (int i = 0; i < 20; ++i)
        longList += relOf(("rIdX" + QByteArray::number(i)).constData(), "image",
                          ("../media/image" + QByteArray::number(i) + ".png").constData());
    // One relationship list for slide 1 together with the target entries the lookups must give for
    // it.
    struct Case {
        const char* what;
        QByteArray list;
        QString idTwo; // the target entry rId2 gives, "" for none
        QString notes; // the target entry of the first notes relationship, "" for none
        QString layout;
    };
    const QString notesPart = QStringLiteral("ppt/notesSlides/notesSlide1.xml");
    const QString layoutPart = QStringLiteral("ppt/slideLayouts/slideLayout1.xml");
    const QByteArray notes = relOf("rId2", "notesSlide", "../notesSlides/notesSlide1.xml");
    const QByteArray layout = relOf("rId2", "slideLayout", "../slideLayouts/slideLayout1.xml");
    const QByteArray other = relOf("rId3", "slideLayout", "../slideLayouts/slideLayout1.xml");
    // In "repeated", rId2 is first a notes relationship and then a layout one. The later one
    // replaces it, so rId2 gives the layout and a search for notes finds nothing. The long lists
    // put 20 image relationships in front, and the repeated long one has them twice, so those ids
    // repeat as well.
    const Case cases[] = {
        {"distinct", notes + other, notesPart, notesPart, layoutPart},
        {"repeated", notes + layout, layoutPart, {}, layoutPart},
        {"repeated, long", longList + notes + longList + layout, layoutPart, {}, layoutPart},
        {"distinct, long", longList + notes + other, notesPart, notesPart, layoutPart},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Package package = testing::openPackage(
            deck(1, {}, {},
                 {{QStringLiteral("ppt/slides/_rels/slide1.xml.rels"), rels(test.list)},
                  {notesPart, element("p:notes", {}, {})},
                  {layoutPart, element("p:sldLayout", {}, {})}}));
        // The part is requested straight from the reader, without read(), so only the relationship
        // lookups are under test.
        PptxReader reader(package);
        PptxPart* slide = reader.part(QStringLiteral("ppt/slides/slide1.xml"));
        ASSERT_NE(slide, nullptr);
        // Turns both a missing relationship and one without a target entry into an empty string,
        // the value that stands for "none" in the cases.
        const auto entryOf = [](const OpcRelationship* relationship) {
            return relationship && relationship->targetEntry ? *relationship->targetEntry : QString();
        };
        EXPECT_EQ(entryOf(slide->relationship(QStringView(u"rId2"))), test.idTwo);
        EXPECT_EQ(entryOf(slide->relationshipOfType(PptxRelationshipTypes::notesSlide)), test.notes);
        EXPECT_EQ(entryOf(slide->relationshipOfType(PptxRelationshipTypes::slideLayout)), test.layout);
        EXPECT_EQ(slide->relationship(QStringView(u"rId9")), nullptr);
        EXPECT_EQ(slide->anyRelationship([](const OpcRelationship& r) { return r.id == u"rId2"; }), true);
    }
}

// ---------------------------------------------------------------- anchors

TEST(PptxAnchors, PartNameOfFollowsTheTreeToItsPart)
{
    const PptxDocument document = readDeck(deck(2));
    const PptxAnchors& anchors = *document.anchors;
    const auto slides = document.presentation.slides();
    // For a slide, the anchored element is the root of its part.
    const XElement* root = *anchors.elements.find(slides[1]->id());
    EXPECT_EQ(anchors.partNameOf(*root), std::optional<QString>(QStringLiteral("ppt/slides/slide2.xml")));
    EXPECT_EQ(anchors.partNameOf(*root->firstElement()), std::optional<QString>(QStringLiteral("ppt/slides/slide2.xml")));
    // The copy has the same content but does not hang in the part's tree, so there is no part to
    // name. The answer depends on where an element sits, not on what it looks like.
    const XElementPtr detached = root->copy();
    EXPECT_EQ(anchors.partNameOf(*detached), std::nullopt);
}

TEST(PptxAnchors, PairTreesPairsElementChildrenByPosition)
{
    const XmlPart before = testing::parseText(QStringLiteral("<r><a><x/></a> text <b/><c/></r>"));
    const XmlPart after = testing::parseText(QStringLiteral("<r><!-- c --><a><x/></a><b/></r>"));
    PptxAnchors::ElementPairs pairs;
    // Only element children count, so the text in the old tree and the comment in the new one do
    // not shift the positions: a meets a and b meets b. The map goes from the old element's
    // address to the new element.
    PptxAnchors::pairTrees(*before.root(), *after.root(), pairs);
    const XElement* oldA = before.root()->firstElement();
    ASSERT_TRUE(pairs.count(oldA));
    EXPECT_EQ(pairs.at(oldA)->localName(), u"a");
    EXPECT_EQ(pairs.at(oldA->firstElement())->localName(), u"x");
    EXPECT_EQ(pairs.size(), 4U); // r, a, x, b; c has no partner
}

TEST(PptxAnchors, TargetIndexListsParagraphsInTreeOrderAndTakesTheFirstShape)
{
    // Filled by hand, because the test needs two shapes with the same id and paragraph keys that
    // are out of tree order.
    PptxAnchors anchors;
    const auto part = std::make_shared<const XmlPart>(XmlPart::parse(
        QStringLiteral("ppt/slides/slide1.xml"),
        QByteArray("<p:sld ") + kPresentationNs
            + "><p:cSld><p:spTree>"
              "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"a\"/></p:nvSpPr><p:txBody><a:p/><a:p/><a:p/></p:txBody></p:sp>"
              "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"b\"/></p:nvSpPr></p:sp>"
              "</p:spTree></p:cSld></p:sld>"));
    // The part owns the tree that the raw element pointers below point into, so the anchors hold
    // it for as long as they hold those pointers.
    anchors.parts.put(part->entryName(), part);
    // Goes from the root to p:cSld, then to p:spTree, and takes its two shapes in tree order.
    const auto shapes = part->root()->firstElement()->firstElement()->elements(PptxNamespaces::p, u"sp").toVector();
    anchors.elements.put(QStringLiteral("o_first"), shapes[0]);
    anchors.elements.put(QStringLiteral("o_second"), shapes[1]);
    const auto paragraphs = pChild(shapes[0], u"txBody")->elements(PptxNamespaces::a, u"p").toVector();
    // Keys 1, 2, 3 standing in the tree as 3, 1, 2.
    anchors.paragraphs.put(QStringLiteral("o_first"), {{1, paragraphs[1]}, {2, paragraphs[2]}, {3, paragraphs[0]}});

    const PptxTargetIndex index = PptxTargetIndex::fromAnchors(anchors, u"ppt/slides/slide1.xml");
    // Both shapes carry id 7, and the one that stands first in the tree gets it.
    EXPECT_EQ(index.objectOf(u"7"), std::optional<QString>(QStringLiteral("o_first")));
    EXPECT_EQ(index.objectOf(u"8"), std::nullopt);
    // The answer follows the tree and not the order in which keys were put in: the first paragraph
    // has key 3, the second key 1 and the third key 2.
    EXPECT_EQ(index.paragraphsOf(u"o_first"), (std::vector<int>{3, 1, 2}));
    EXPECT_TRUE(index.paragraphsOf(u"o_second").empty());
}

// ---------------------------------------------------------------- codec

TEST(PptxCodec, ReadsThroughTheHandlerAndStopsWhenCancelled)
{
    installFormatCodecs();
    const auto handler = pellavoCodecHandler();
    Package package = testing::openPackage(deck(2));
    CancelToken token;
    const model::Presentation presentation = handler->read(package, token);
    EXPECT_EQ(presentation.slides().size(), 2U);
    // The handler must offer the inventory of the presentation it has just read.
    ASSERT_TRUE(handler->inventory());

    CancelToken cancelled;
    cancelled.cancel();
    // Uses the codec directly with a token cancelled before the read starts. The result has to be
    // a failure with the cancelled code, not a presentation without slides.
    PptxCodec codec;
    try {
        (void)codec.read(package, cancelled);
        ADD_FAILURE() << "a cancelled read went on";
    } catch (const ActorFailure& failure) {
        EXPECT_EQ(failure.code(), ActorErrorCode::cancelled);
    }
    installDocumentCodecs({});
}

TEST(PptxCodec, OpeningThroughTheWorkerHandsOnThePackagesIssues)
{
    // One issue found when the package is opened (an entry of no content
    // type), one while the reader follows relationships (a missing target).
    installFormatCodecs();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("issues.pptx"));
    {
        // The inner block ends the file's life, which flushes and closes it before the actor opens
        // the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testing::packageBytes(deck(1, {}, {}, {{QStringLiteral("ppt/extra.qqq"), "x"}},
                                              relOf("rIdGone", "image", "media/gone.png"))));
    }
    auto actor = DocumentActor::spawn();
    // Waits for the open to finish, so the issues below are complete when they are counted.
    const OpenResult result = actor->open(path).result.get();
    // Counts exact matches of kind and entry. Expecting 1 catches an issue that got lost on its
    // way from the package or the reader, and also one that is handed on twice.
    const auto has = [&result](PackageIssueKind kind, const char* entry) {
        return std::count(result.issues.begin(), result.issues.end(), PackageIssue{kind, QString::fromLatin1(entry)});
    };
    EXPECT_EQ(has(PackageIssueKind::contentTypeMissing, "ppt/extra.qqq"), 1);
    // The issue names the relationships entry that holds the dangling link, not the missing
    // target. That also keeps it apart from the package relationship to docProps/core.xml, whose
    // target this deck lacks too.
    EXPECT_EQ(has(PackageIssueKind::relationshipTargetMissing, "ppt/_rels/presentation.xml.rels"), 1);
    actor->close();
    installDocumentCodecs({});
}

} // namespace
} // namespace pellavo::formats
