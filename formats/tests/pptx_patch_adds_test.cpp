// Saving in place what the package lacks: new slides, slides brought back
// after a save removed them, new objects with their media, and backgrounds.
#include "formats/package/package.h"
#include "formats/pptx/media_poster_placeholder.h"
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/tests/pptx_package_fixture.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_sink.h"
#include "model/base/sha256.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/layout.h"
#include "model/objects/media_object.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/style/color.h"
#include "model/transition/deck_transition.h"
#include "model/animation/animation_timeline.h"
#include "model/style/fill.h"
#include "model/tests/real_deck.h"
#include "model/text/text_body.h"

#include <gtest/gtest.h>

namespace pptx_patch_adds_test {

using namespace pellavo;
using namespace pellavo::formats;
using formats::testing::PptxFixtureTypes;
using formats::testing::PptxPackageFixture;
using formats::testing::pptxSlideXml;
namespace real = pellavo::model::testing::real;

namespace {

// The text goes into the markup unescaped, so pass plain words without & or <. The name follows
// from the id: shapeXml(5, "last") is called "Shape 5". One test looks for shapeXml(2, "first")
// again in the patched tree, so this markup must stay in the form the XML writer gives back,
// without spare spaces or reordered attributes.
QByteArray shapeXml(int id, const QByteArray& text)
{
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"Shape " + QByteArray::number(id)
        + "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/>"
          "</a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:p><a:r><a:t>"
        + text + "</a:t></a:r></a:p></p:txBody></p:sp>";
}

// The shape tree itself takes id 1, so the shapes passed in are numbered from 2. They must be
// whole elements, as they are pasted in after the group properties and before the tree is closed.
QByteArray slideWith(const QByteArray& shapes)
{
    return pptxSlideXml("<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
                        "</p:nvGrpSpPr><p:grpSpPr/>"
                        + shapes + "</p:spTree></p:cSld>");
}

// Builds the difference the patcher is driven by, from the presentation last saved to the one to
// save. Two equal presentations give an empty list, which is what makes a repeated save an empty
// edit.
model::PresentationDiff diffOf(const model::Presentation& before, const model::Presentation& after)
{
    std::vector<model::EntityDiff> entries;
    before.forEachChangedEntity(after, [&](const QString& id, const model::EntityRef& here,
                                           const model::EntityRef& there) {
        // A pair handed over by the walk may still hold no difference to record; the empty
        // optional is skipped so that the list holds real entries only.
        if (auto diff = model::EntityDiff::of(id, here, there))
            entries.push_back(std::move(*diff));
    });
    return model::PresentationDiff(std::move(entries));
}

// The slide order is kept in the root entity, so each test that adds a slide starts from this
// root's slideIds().
model::Ref<model::DocumentRoot> rootOf(const model::Presentation& presentation)
{
    return presentation.require<model::DocumentRoot>(model::Presentation::rootId());
}

// The presentation with entities replaced or added (by id), ids dropped, and
// the slide list set when given.
model::Presentation edited(const model::Presentation& presentation, std::vector<model::EntityRef> changed,
                           const std::set<QString>& dropped = {}, std::optional<QStringList> slideOrder = {})
{
    // The new order becomes one more replaced entity, a copy of the root that differs in slideIds
    // alone. It is appended last, so it wins over a root the caller put into the list as well.
    if (slideOrder)
        changed.push_back(rootOf(presentation)->copyWith({.slideIds = *slideOrder}));
    std::vector<model::EntityRef> entities;
    // Remembers which of the changed entities took the place of an existing one. The second loop
    // reads it to tell replacements from additions; without it a replaced entity would be listed
    // twice.
    std::set<QString> placed;
    for (const model::EntityRef& entity : presentation.entities()) {
        if (dropped.count(entity->id()))
            continue;
        model::EntityRef kept = entity;
        // The search runs on after a match, so of two replacements with the same id the later one
        // is kept.
        for (const model::EntityRef& replacement : changed) {
            if (replacement->id() == entity->id()) {
                kept = replacement;
                placed.insert(entity->id());
            }
        }
        entities.push_back(kept);
    }
    // What replaced nothing is new and goes to the end, in the order given. An edit of one
    // existing slide adds nothing here, while {slide, shape} with fresh ids adds both.
    for (const model::EntityRef& entity : changed) {
        if (!placed.count(entity->id()))
            entities.push_back(entity);
    }
    return model::Presentation::fromEntities(entities);
}

// Takes a slide out the way a deletion does: out of the root's order, and out of the entities
// together with the objects below it. The id must name a slide, because the lookup is
// dereferenced. Media items stay in the model.
model::Presentation withoutSlide(const model::Presentation& presentation, const QString& slideId)
{
    QStringList order = rootOf(presentation)->slideIds();
    order.removeAll(slideId);
    std::set<QString> dropped{slideId};
    // The objects go with their slide; left behind, they would name a parent that is no longer
    // there. The walk reads the unedited presentation, so the slide can still be found here.
    for (const auto& object : presentation.objectsUnder(*presentation.slide(slideId)))
        dropped.insert(object->id());
    return edited(presentation, {}, dropped, order);
}

// Gives the edited package as the bytes of a complete file. Saver opens these bytes again, so each
// later check looks at what was written and not at the patcher's state in memory.
QByteArray committed(const PackageEdit& edit)
{
    MemoryByteSink sink;
    edit.commit().writeTo(sink);
    return sink.takeBytes();
}

// Decodes an entry for searching by substring. Where bytes must match exactly, the tests compare
// readBytes() directly.
QString entryText(const Package& package, const QString& name)
{
    return QString::fromUtf8(package.readBytes(name));
}

// The texts of a slide's objects, in slide order.
QStringList textsOf(const model::Presentation& presentation, const model::Slide& slide)
{
    // An object without a text body counts as "-" so that there is one entry for each object, and
    // index 0 is the first object whatever kind it is.
    QStringList texts;
    for (const auto& object : presentation.objectsOf(slide))
        texts.append(object->text() ? object->text()->plainText() : QStringLiteral("-"));
    return texts;
}

// A package together with what the reader made of it. The package must be declared before the
// document, since members are built in the order of declaration and the document is read from the
// package. A Saver points at this package, so the object has to outlive it and stay where it is.
struct Opened {
    Package package;
    PptxDocument document;

    explicit Opened(const QByteArray& bytes)
        : package(formats::testing::openPackage(bytes)), document(PptxReader::read(package))
    {
    }
    [[nodiscard]] const model::Presentation& presentation() const { return document.presentation; }
    // Counts from 0 in deck order, while the fixture numbers its parts from 1: slideId(1) belongs
    // to PptxPackageFixture::slide(2) in a deck whose parts are in order.
    [[nodiscard]] QString slideId(int index) const { return presentation().slides().at(size_t(index))->id(); }
    [[nodiscard]] QString layoutId() const
    {
        // The first layout of the first master, which is enough for the tests: a new slide has to
        // name some layout of the open deck.
        return presentation().layoutsOf(*presentation().masters().at(0)).at(0)->id();
    }
};

// Saves in place one after another, each over the package and anchors the
// one before left, as the document worker does.
struct Saver {
    // The file the next save is made over: first the opened package, afterwards the last one in
    // saved. The saver does not own the first one.
    Package* package;
    // Where each model entity sits in the current package. Every save replaces it with the
    // patcher's own, so that the next save finds parts and elements that did not exist when the
    // deck was opened.
    std::shared_ptr<const PptxAnchors> anchors;
    // What the current package holds, and so the "before" side of the next difference. Comparing
    // with the opened deck instead would report changes that are already saved.
    model::Presentation presentation;
    // Hands the patcher the bytes of media that the package lacks. It starts empty; a test that
    // adds pictures or clips sets it before the save that needs it.
    MediaBytes mediaBytes;
    // Keeps each written package alive. They are held by pointer so that the raw pointer in
    // package stays valid when the vector grows.
    std::vector<std::unique_ptr<Package>> saved;
    // Tells about the latest successful save only, as each one overwrites it.
    PptxPatchReport report;

    explicit Saver(Opened& opened)
        : package(&opened.package), anchors(opened.document.anchors), presentation(opened.presentation())
    {
    }
    // Patches, writes the result, opens it again and moves the saver on to it. When patch()
    // throws, none of the members has been touched, so the saver still describes the file before.
    PackageEdit save(const model::Presentation& next)
    {
        // The patcher is given the package, the anchors and the presentation that belong together,
        // all from the save before, along with the difference from that presentation to the next.
        PptxPatcher patcher(*package, anchors, presentation, next, diffOf(presentation, next), mediaBytes);
        // The report and the anchors are read only after this call, as they describe the edit it
        // makes.
        PackageEdit edit = patcher.patch();
        report = patcher.report();
        anchors = patcher.anchors();
        presentation = next;
        // The edit is committed while package still names the file it was made over. Only then
        // does the pointer move on to the bytes read back, and the anchors are settled onto that
        // new package.
        saved.push_back(std::make_unique<Package>(formats::testing::openPackage(committed(edit))));
        package = saved.back().get();
        // The worker takes the anchors over to the file written once it read it back.
        PptxPatcher::settle(*std::const_pointer_cast<PptxAnchors>(anchors), *package, nullptr);
        // Returned so that a caller can ask whether anything was written at all.
        return edit;
    }
};

} // namespace

// ---------------------------------------------------------------- new slides

TEST(PptxPatchAdds, ANewSlideFillsTheFirstFreeNameAndIsListedAboveTheHighestId)
{
    // slide2.xml is missing from the package: the new slide takes its name.
    PptxPackageFixture fixture(0);
    fixture.addSlide(slideWith(shapeXml(2, "one")));
    fixture.addSlide(slideWith(shapeXml(2, "two")));
    fixture.addSlide(slideWith(shapeXml(2, "three")));
    // Taking a slide out of the fixture needs three steps: the part, its entry in the slide list,
    // and the relationship the list entry went through. With the part alone gone, the deck would
    // still name a slide that cannot be read.
    fixture.remove(PptxPackageFixture::slide(2));
    fixture.presentation.slideRelationships.removeAt(1);
    // Relationship targets are relative to the folder of the part that owns them, here ppt/, hence
    // "slides/slide2.xml" and not the full entry name.
    std::erase_if(fixture.relationships(PptxPackageFixture::kPresentation),
                  [](const auto& r) { return r.target == QStringLiteral("slides/slide2.xml"); });
    const QByteArray source = fixture.bytes();
    Opened opened(source);
    ASSERT_EQ(opened.presentation().slides().size(), 2U);

    const QString slideId = QStringLiteral("new-slide");
    const auto slide = model::makeRef<model::Slide>(slideId, opened.layoutId(), QStringLiteral("Fresh"), true, nullptr,
                                                    std::nullopt, true, QStringList{QStringLiteral("new-shape")});
    const auto shape = real::shape(QStringLiteral("new-shape"), slideId, model::TextBody::plain(QStringLiteral("hello")));
    QStringList order = rootOf(opened.presentation())->slideIds();
    // Between the two slides that remain, so that the place in the list and the size of the id can
    // be told apart below.
    order.insert(1, slideId);
    const model::Presentation current = edited(opened.presentation(), {slide, shape}, {}, order);

    Saver saver(opened);
    const PackageEdit edit = saver.save(current);
    const QString part = QStringLiteral("ppt/slides/slide2.xml");
    // A part that takes a freed name counts as added and not as replaced: the package being
    // patched has no entry of that name.
    EXPECT_TRUE(saver.report.added.count(part));
    EXPECT_TRUE(saver.report.added.count(QStringLiteral("ppt/slides/_rels/slide2.xml.rels")));
    // Only the presentation, its relationships and the content types change.
    EXPECT_EQ(saver.report.replaced,
              (std::set<QString>{QStringLiteral("[Content_Types].xml"), QStringLiteral("ppt/_rels/presentation.xml.rels"),
                                 QStringLiteral("ppt/presentation.xml")}));

    Package& saved = *saver.package;
    const QString xml = entryText(saved, part);
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:sld ")));
    // A hidden slide is written as show="0"; the read at the end proves it the other way round.
    EXPECT_TRUE(xml.contains(QStringLiteral("show=\"0\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<p:cSld name=\"Fresh\">")));
    // The new shape gets 2 because the shape tree itself is numbered 1.
    EXPECT_TRUE(xml.contains(QStringLiteral("<p:cNvPr id=\"2\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:masterClrMapping/>")));
    EXPECT_TRUE(entryText(saved, QStringLiteral("ppt/slides/_rels/slide2.xml.rels"))
                    .contains(QStringLiteral("Target=\"../slideLayouts/slideLayout1.xml\"")));
    // A slide needs an Override of its own, since the default for the xml extension does not say
    // what kind of part it is.
    EXPECT_TRUE(entryText(saved, QStringLiteral("[Content_Types].xml"))
                    .contains(QStringLiteral("<Override PartName=\"/ppt/slides/slide2.xml\" ContentType=\"application/"
                                             "vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>")));
    const QString list = entryText(saved, QStringLiteral("ppt/presentation.xml"));
    // Ids 256 and 257 stand; the new one goes above them and into deck order.
    const qsizetype first = list.indexOf(QStringLiteral("id=\"256\""));
    const qsizetype added = list.indexOf(QStringLiteral("id=\"258\""));
    const qsizetype last = list.indexOf(QStringLiteral("id=\"257\""));
    // The offsets must come in the order 256, 258, 257: the id is the highest plus one, the place
    // is that of the slide order. A missing id gives -1 and breaks the chain, so presence is
    // checked too.
    EXPECT_TRUE(first >= 0 && first < added && added < last) << qPrintable(list);
    // Parts the edit has no business with are compared as bytes, which would show even a change in
    // spacing.
    for (const QString& kept : {PptxPackageFixture::slide(1), PptxPackageFixture::slide(3), PptxPackageFixture::kLayout})
        EXPECT_EQ(saved.readBytes(kept), opened.package.readBytes(kept)) << qPrintable(kept);

    const PptxDocument reread = PptxReader::read(saved);
    ASSERT_EQ(reread.presentation.slides().size(), 3U);
    const model::Slide& back = *reread.presentation.slides()[1];
    EXPECT_TRUE(back.hidden());
    EXPECT_EQ(back.name(), QStringLiteral("Fresh"));
    EXPECT_EQ(textsOf(reread.presentation, back), QStringList{QStringLiteral("hello")});

    // The next save finds the new slide's part and objects.
    EXPECT_EQ(saver.anchors->partOf.find(slideId) ? *saver.anchors->partOf.find(slideId) : QString(), part);
    // The anchors are keyed by the ids of the model in memory, "new-slide" and "new-shape". A
    // fresh read of the file need not give the same ids, so the next save depends on these
    // entries.
    EXPECT_TRUE(saver.anchors->elements.contains(QStringLiteral("new-shape")));
    // Saving the same presentation again compares it with itself, so the edit must come out empty.
    // A slide taken for new a second time would show up here.
    EXPECT_TRUE(saver.save(current).isEmpty());
}

// With no slide in the list there is no highest id to count from, so numbering starts at 256, the
// lowest slide id the format allows. The second slide must already count the first: both are added
// in one save and still need different ids and part names.
TEST(PptxPatchAdds, TwoNewSlidesInAnEmptyListTake256And257)
{
    Opened opened(PptxPackageFixture(0).bytes());
    const QString layout = opened.presentation().layoutsOf(*opened.presentation().masters().at(0)).at(0)->id();
    const auto a = real::slide(QStringLiteral("a"), layout);
    const auto b = real::slide(QStringLiteral("b"), layout);
    const model::Presentation current =
        edited(opened.presentation(), {a, b}, {}, QStringList{QStringLiteral("a"), QStringLiteral("b")});
    Saver saver(opened);
    saver.save(current);
    const QString list = entryText(*saver.package, QStringLiteral("ppt/presentation.xml"));
    // The ids follow the slide order, a before b, and not merely some order in which the entities
    // were met.
    EXPECT_LT(list.indexOf(QStringLiteral("<p:sldId id=\"256\"")), list.indexOf(QStringLiteral("<p:sldId id=\"257\"")));
    EXPECT_TRUE(saver.package->contains(QStringLiteral("ppt/slides/slide1.xml")));
    EXPECT_TRUE(saver.package->contains(QStringLiteral("ppt/slides/slide2.xml")));
    EXPECT_EQ(PptxReader::read(*saver.package).presentation.slides().size(), 2U);
}

// A slide the patcher cannot write in full is refused with an exception naming the entity and a
// reason, and no edit results. The reason strings are compared literally, so renaming one in the
// patcher has to be matched here.
TEST(PptxPatchAdds, NewSlidesThatCannotBeWrittenExactlyAreRefused)
{
    // The changes are laid over a plain new slide, so a case names just the property that leads to
    // the refusal. The name appears in the failure message.
    struct Case {
        const char* name;
        model::Slide::Changes changes;
        QString reason;
    };
    const std::vector<Case> cases{
        {"footer shown", {.footer = model::SlideFooter{.showSlideNumber = true}}, QStringLiteral("behavior")},
    };
    for (const Case& c : cases) {
        // Opened afresh for each case, so that nothing a patcher did to the anchors can reach the
        // next one.
        Opened opened(PptxPackageFixture(1).bytes());
        const auto slide = real::slide(QStringLiteral("n"), opened.layoutId())->copyWith(c.changes);
        QStringList order = rootOf(opened.presentation())->slideIds();
        order.append(QStringLiteral("n"));
        const model::Presentation current = edited(opened.presentation(), {slide}, {}, order);
        PptxPatcher patcher(opened.package, opened.document.anchors, opened.presentation(), current,
                            diffOf(opened.presentation(), current), {});
        try {
            (void)patcher.patch();
            // Reached only if patch() returned. An exception of another type is not caught here
            // and fails the test by itself.
            ADD_FAILURE() << c.name << ": saved";
        } catch (const PptxPatchUnsupported& refusal) {
            EXPECT_EQ(refusal.entityId(), QStringLiteral("n")) << c.name;
            EXPECT_EQ(refusal.reason(), c.reason) << c.name;
        }
    }
}

// The notes text lives in a part of its own that the slide reaches through a relationship. The
// first save has to create both, and the second has to find them again through the anchors instead
// of creating another notes part.
TEST(PptxPatchAdds, ANewSlideWithNotesGetsANotesSlideOfItsOwn)
{
    Opened opened(PptxPackageFixture(1).bytes());
    const auto slide =
        real::slide(QStringLiteral("n"), opened.layoutId())->withNotes(model::TextBody::plain(QStringLiteral("say this")));
    QStringList order = rootOf(opened.presentation())->slideIds();
    order.append(QStringLiteral("n"));
    const model::Presentation current = edited(opened.presentation(), {slide}, {}, order);
    Saver saver(opened);
    saver.save(current);
    // Has to stop the test when it fails, as the next line dereferences the entry found.
    ASSERT_TRUE(saver.anchors->notesParts.contains(QStringLiteral("n")));
    const QString notesPart = *saver.anchors->notesParts.find(QStringLiteral("n"));
    EXPECT_TRUE(saver.package->contains(notesPart));
    EXPECT_TRUE(entryText(*saver.package, QStringLiteral("ppt/slides/_rels/slide2.xml.rels")).contains(u"notesSlide"));
    const PptxDocument reread = PptxReader::read(*saver.package);
    ASSERT_EQ(reread.presentation.slides().size(), 2U);
    ASSERT_TRUE(reread.presentation.slides()[1]->notes());
    EXPECT_EQ(reread.presentation.slides()[1]->notes()->plainText(), QStringLiteral("say this"));

    // The next save edits those notes in place.
    const auto changed = current.slide(QStringLiteral("n"))->withNotes(model::TextBody::plain(QStringLiteral("say that")));
    saver.save(edited(current, {changed}));
    // The same part name as before shows that the edit went into the existing notes slide; the
    // text read back alone would also fit a second part put in its place.
    EXPECT_EQ(*saver.anchors->notesParts.find(QStringLiteral("n")), notesPart);
    EXPECT_EQ(PptxReader::read(*saver.package).presentation.slides()[1]->notes()->plainText(), QStringLiteral("say that"));
}

// A new slide has no source background to patch, so the whole p:bg element is made from the
// model's fill.
TEST(PptxPatchAdds, ANewSlideWritesItsOwnBackground)
{
    Opened opened(PptxPackageFixture(1).bytes());
    const auto red = model::ColorFill::make(model::FixedColor::make(0xFF0000));
    const auto slide = real::slide(QStringLiteral("n"), opened.layoutId())->copyWith({.background = red});
    QStringList order = rootOf(opened.presentation())->slideIds();
    order.append(QStringLiteral("n"));
    Saver saver(opened);
    saver.save(edited(opened.presentation(), {slide}, {}, order));
    const QString xml = entryText(*saver.package, QStringLiteral("ppt/slides/slide2.xml"));
    // The match begins at the opening p:cSld tag: the background has to be its first child, ahead
    // of the shape tree, and a slide without a name gets no name attribute.
    EXPECT_TRUE(xml.contains(QStringLiteral("<p:cSld><p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"FF0000\"/>")))
        << qPrintable(xml);
    const PptxDocument reread = PptxReader::read(*saver.package);
    ASSERT_EQ(reread.presentation.slides().size(), 2U);
    ASSERT_TRUE(reread.presentation.slides()[1]->background());
    // Both sides are dereferenced to compare the fills by value; the one read back is another
    // object.
    EXPECT_TRUE(*reread.presentation.slides()[1]->background() == *red);
}

// Checks the two things that depend on more than the slide itself: the order of its elements, and
// the effect's target, which has to be turned from a model id into the shape number used in the
// file.
TEST(PptxPatchAdds, ANewSlideCarriesItsTransitionAndAnimations)
{
    Opened opened(PptxPackageFixture(1).bytes());
    const auto shape = real::shape(QStringLiteral("s"), QStringLiteral("n"), model::TextBody::plain(QStringLiteral("hi")));
    model::DeckTransition transition;
    transition.type = QStringLiteral("fade");
    const auto slide = real::slide(QStringLiteral("n"), opened.layoutId(), {QStringLiteral("s")},
                                   {real::effect(QStringLiteral("e1"), QStringLiteral("s"))})
                           ->copyWith({.transition = transition});
    QStringList order = rootOf(opened.presentation())->slideIds();
    order.append(QStringLiteral("n"));
    Saver saver(opened);
    saver.save(edited(opened.presentation(), {slide, shape}, {}, order));

    const QString xml = entryText(*saver.package, QStringLiteral("ppt/slides/slide2.xml"));
    const qsizetype colours = xml.indexOf(QStringLiteral("<p:clrMapOvr>"));
    const qsizetype fade = xml.indexOf(QStringLiteral("<p:transition"));
    const qsizetype timing = xml.indexOf(QStringLiteral("<p:timing>"));
    // The schema fixes this order: colour map, transition, timing. An application may reject a
    // slide that has them the other way round.
    EXPECT_TRUE(colours > 0 && colours < fade && fade < timing) << qPrintable(xml);
    // The effect targets the model id "s". In the file that shape is number 2, the first number
    // after the tree's own 1, so the timing can be written only once the shape has its number.
    EXPECT_TRUE(xml.contains(QStringLiteral("<p:spTgt spid=\"2\"/>"))) << qPrintable(xml);

    const PptxDocument reread = PptxReader::read(*saver.package);
    ASSERT_EQ(reread.presentation.slides().size(), 2U);
    const model::Slide& back = *reread.presentation.slides()[1];
    ASSERT_TRUE(back.transition());
    EXPECT_EQ(back.transition()->type, QStringLiteral("fade"));
    ASSERT_EQ(back.timeline()->effects.size(), 1U);
    // The target is compared with the id of the object as read back, since "s" belongs to the
    // presentation in memory.
    EXPECT_EQ(back.timeline()->effects[0].target.objectId, reread.presentation.objectsOf(back).at(0)->id());
}

// ---------------------------------------------------------------- restored slides

struct TwoSlides {
    // Two slides of which the second alone uses a picture, so deleting that slide leaves its media
    // entry without a user.
    PptxPackageFixture fixture{0};
    QString own = QStringLiteral("ppt/media/image1.png");
    TwoSlides()
    {
        fixture.put(own, formats::MediaPosterPlaceholder::png());
        fixture.addSlide(slideWith(shapeXml(2, "keep")));
        // Odd spacing and attribute order that a rewrite would not keep.
        fixture.addSlide(slideWith(shapeXml(2, "gone") + "<p:pic><p:nvPicPr><p:cNvPr id=\"7\"  name=\"P\"/><p:cNvPicPr/>"
                                   "<p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"rIdOwn\"/><a:stretch>"
                                   "<a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                                   "<a:ext cx=\"10\" cy=\"10\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
                                   "</a:prstGeom></p:spPr></p:pic>"));
        // The relationship id is given explicitly because the markup above already embeds
        // "rIdOwn"; an id chosen by the fixture would not match it.
        fixture.relate(PptxPackageFixture::slide(2), PptxFixtureTypes::image, own, QStringLiteral("rIdOwn"));
    }
};

// The save that removes the slide keeps a record of it in the anchors. When the same slide turns
// up again unchanged, its parts are put back from that record and not written from the model,
// which could not reproduce the odd spacing.
TEST(PptxPatchAdds, ASlideRemovedBySaveComesBackByteForByte)
{
    TwoSlides deck;
    Opened opened(deck.fixture.bytes());
    const QString gone = opened.slideId(1);
    const QString slidePart = PptxPackageFixture::slide(2);
    const QString relsPart = QStringLiteral("ppt/slides/_rels/slide2.xml.rels");
    Saver saver(opened);
    saver.save(withoutSlide(opened.presentation(), gone));
    ASSERT_FALSE(saver.package->contains(slidePart));
    // The picture goes too, because no other slide refers to it. That gives the restore a media
    // entry to bring back as well.
    ASSERT_FALSE(saver.package->contains(deck.own));

    // Undo the deletion and save again.
    saver.save(opened.presentation());
    Package& back = *saver.package;
    // The relationships are compared too: "rIdOwn" has to survive, or the embed in the untouched
    // slide markup would point at nothing.
    for (const QString& name : {slidePart, relsPart, deck.own})
        EXPECT_EQ(back.readBytes(name), opened.package.readBytes(name)) << qPrintable(name);
    EXPECT_TRUE(saver.report.added.count(slidePart));
    EXPECT_TRUE(entryText(back, QStringLiteral("[Content_Types].xml")).contains(QStringLiteral("/ppt/slides/slide2.xml")));
    const QString list = entryText(back, QStringLiteral("ppt/presentation.xml"));
    // Only 256 stands after the removal: the slide comes back as 257, after it.
    EXPECT_LT(list.indexOf(QStringLiteral("<p:sldId id=\"256\"")), list.indexOf(QStringLiteral("<p:sldId id=\"257\"")))
        << qPrintable(list);
    // The record is used up by the restore. The slide is live again and found through partOf, so a
    // second deletion would start from its current state.
    EXPECT_FALSE(saver.anchors->retiredSlides.contains(gone));
    EXPECT_EQ(*saver.anchors->partOf.find(gone), slidePart);

    const PptxDocument reread = PptxReader::read(back);
    ASSERT_EQ(reread.presentation.slides().size(), 2U);
    EXPECT_EQ(textsOf(reread.presentation, *reread.presentation.slides()[1]).at(0), QStringLiteral("gone"));

    // The restored objects keep their elements: an edit of one patches it in place.
    const model::Ref<model::SlideObject> shape = opened.presentation().objectsOf(*opened.presentation().slide(gone)).at(0);
    // A copy of the base with one field changed, so that the name is the only difference this save
    // has to write.
    model::ObjectBase renamed = shape->base();
    renamed.name = QStringLiteral("Renamed");
    saver.save(edited(opened.presentation(), {shape->withBase(renamed)}));
    const QString slideXml = entryText(*saver.package, slidePart);
    EXPECT_TRUE(slideXml.contains(QStringLiteral("name=\"Renamed\""))) << qPrintable(slideXml);
    // The two spaces before name="P" are still there, so only the attribute of the edited shape
    // was changed and the rest of the slide was left as it stood.
    EXPECT_TRUE(slideXml.contains(QStringLiteral("<p:cNvPr id=\"7\"  name=\"P\"/>")));
}

// A slide whose shapes are animated, removed and put back: taking its shapes
// out one by one (each with its effects, the timing going with the last one, a
// second alternate form after the first) leaves the file's slide to come back
// byte for byte.
TEST(PptxPatchAdds, AnAnimatedSlideRemovedBySaveComesBackByteForByte)
{
    // The time node ids are kept apart by offsets: shape 2 gets 12 and 22, shape 3 gets 13 and 23,
    // and the root of the timing has 1. Equal ids would make the timing ambiguous.
    const auto effect = [](int shape) {
        return "<p:par><p:cTn id=\"" + QByteArray::number(shape + 10) + "\" presetID=\"1\" presetClass=\"entr\" "
            "fill=\"hold\" nodeType=\"clickEffect\"><p:childTnLst><p:set><p:cBhvr><p:cTn id=\""
            + QByteArray::number(shape + 20) + "\" dur=\"1\"/><p:tgtEl><p:spTgt spid=\"" + QByteArray::number(shape)
            + "\"/></p:tgtEl></p:cBhvr></p:set></p:childTnLst></p:cTn></p:par>";
    };
    // Writes one click effect and one build entry for each shape listed: timing({2, 3}) has two of
    // both. Shape 4 of the slide is left out, so one shape has no animation to lose.
    const auto timing = [&effect](std::initializer_list<int> shapes) {
        QByteArray effects;
        QByteArray builds;
        for (const int shape : shapes) {
            effects += effect(shape);
            builds += "<p:bldP spid=\"" + QByteArray::number(shape) + "\" grpId=\"0\"/>";
        }
        return "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" nodeType=\"tmRoot\"><p:childTnLst>" + effects
            + "</p:childTnLst></p:cTn></p:par></p:tnLst><p:bldLst>" + builds + "</p:bldLst></p:timing>";
    };
    // The first form animates shape 2 only, the second shapes 2 and 3. Removing shape 2 therefore
    // empties the first while the second still has an effect, and removing shape 3 then empties
    // that one too.
    const QByteArray alternate = "<mc:AlternateContent xmlns:mc=\"" + PptxNamespaces::mc.toUtf8()
        + "\"><mc:Choice Requires=\"p\">" + timing({2}) + "</mc:Choice><mc:Fallback>" + timing({2, 3})
        + "</mc:Fallback></mc:AlternateContent>";
    for (const QByteArray& timed : {timing({2, 3}), alternate}) {
        SCOPED_TRACE(timed.constData());
        PptxPackageFixture fixture{0};
        fixture.addSlide(slideWith(shapeXml(2, "keep")));
        const QByteArray animated = pptxSlideXml(
            "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
            "<p:grpSpPr/>" + shapeXml(2, "a") + shapeXml(3, "b") + shapeXml(4, "c") + "</p:spTree></p:cSld>" + timed);
        fixture.addSlide(animated);
        Opened opened(fixture.bytes());
        const QString slidePart = PptxPackageFixture::slide(2);
        // Makes sure the fixture stored the slide exactly as built; otherwise the comparison at
        // the end would measure the fixture and not the restore.
        ASSERT_EQ(opened.package.readBytes(slidePart), animated);
        Saver saver(opened);
        saver.save(withoutSlide(opened.presentation(), opened.slideId(1)));
        ASSERT_FALSE(saver.package->contains(slidePart));
        // The deck has to be readable in between, with the slide truly gone from the list, before
        // it is put back.
        ASSERT_EQ(PptxReader::read(*saver.package).presentation.slides().size(), 1U);

        saver.save(opened.presentation());
        EXPECT_EQ(saver.package->readBytes(slidePart), animated);
    }
}

// The stored bytes fit only the slide as it was deleted. Once the model differs, here by its name,
// the slide is written from the model as if it were new, and its picture needs bytes from
// mediaBytes again.
TEST(PptxPatchAdds, AnEditedRetiredSlideIsWrittenAfreshUnderANewName)
{
    TwoSlides deck;
    Opened opened(deck.fixture.bytes());
    const QString gone = opened.slideId(1);
    Saver saver(opened);
    saver.save(withoutSlide(opened.presentation(), gone));
    // The open document's media cache still holds the picture.
    saver.mediaBytes = [](const model::MediaItem&) { return std::optional<QByteArray>(formats::MediaPosterPlaceholder::png()); };

    const model::Ref<model::Slide> slide = opened.presentation().slide(gone);
    const model::Presentation back = edited(opened.presentation(), {slide->copyWith({.name = QStringLiteral("Back")})});
    saver.save(back);
    // slide2.xml stays reserved for the retired record.
    EXPECT_FALSE(saver.package->contains(PptxPackageFixture::slide(2)));
    // slide1.xml is in use and slide2.xml is held by the record, so the first name left is
    // slide3.xml.
    const QString part = QStringLiteral("ppt/slides/slide3.xml");
    ASSERT_TRUE(saver.package->contains(part));
    EXPECT_TRUE(entryText(*saver.package, part).contains(QStringLiteral("name=\"Back\"")));
    const PptxDocument reread = PptxReader::read(*saver.package);
    ASSERT_EQ(reread.presentation.slides().size(), 2U);
    EXPECT_EQ(textsOf(reread.presentation, *reread.presentation.slides()[1]).at(0), QStringLiteral("gone"));
    // The picture came back as a new media entry.
    EXPECT_EQ(saver.package->readBytes(QStringLiteral("ppt/media/image2.png")), formats::MediaPosterPlaceholder::png());
}

// Notes add a second part with relationships of its own, and it points back at the slide. All four
// entries have to return, since a slide restored without its notes part would carry a relationship
// that leads nowhere.
TEST(PptxPatchAdds, ARestoredSlideBringsItsNotesBack)
{
    PptxPackageFixture fixture(1);
    const QString slide = fixture.addSlide(slideWith(shapeXml(2, "body")));
    const QString notes = QStringLiteral("ppt/notesSlides/notesSlide1.xml");
    fixture.put(notes,
                formats::testing::pptxElement(
                    "p:notes", "<p:cSld><p:spTree><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"N\"/><p:cNvSpPr/><p:nvPr>"
                               "<p:ph type=\"body\" idx=\"1\"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p>"
                               "<a:r><a:t>spoken</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld>"),
                QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml"));
    // The link runs both ways: the slide names its notes and the notes name their slide. The
    // second call is what gives the notes part the relationships entry compared below.
    fixture.relate(slide, PptxFixtureTypes::notesSlide, notes);
    fixture.relate(notes, PptxFixtureTypes::slide, slide);
    Opened opened(fixture.bytes());
    const QString slideId = opened.slideId(1);
    Saver saver(opened);
    saver.save(withoutSlide(opened.presentation(), slideId));
    ASSERT_FALSE(saver.package->contains(notes));
    saver.save(opened.presentation());

    for (const QString& name : {slide, notes, QStringLiteral("ppt/slides/_rels/slide2.xml.rels"),
                                QStringLiteral("ppt/notesSlides/_rels/notesSlide1.xml.rels")})
        EXPECT_EQ(saver.package->readBytes(name), opened.package.readBytes(name)) << qPrintable(name);
    // The content type must come back with the part. Without the Override the notes entry would be
    // in the package but not be known as a notes slide.
    EXPECT_TRUE(entryText(*saver.package, QStringLiteral("[Content_Types].xml"))
                    .contains(QStringLiteral("<Override PartName=\"/ppt/notesSlides/notesSlide1.xml\" ContentType=\"application/"
                                             "vnd.openxmlformats-officedocument.presentationml.notesSlide+xml\"/>")));
    ASSERT_TRUE(saver.anchors->notesParts.contains(slideId));
    EXPECT_EQ(*saver.anchors->notesParts.find(slideId), notes);
    // The body of the notes is filed under "notes:" and the slide's id, apart from the bodies of
    // the objects. An edit of the restored notes needs this entry to find its paragraphs.
    EXPECT_TRUE(saver.anchors->textBodies.contains(QStringLiteral("notes:") + slideId));
    const PptxDocument reread = PptxReader::read(*saver.package);
    ASSERT_EQ(reread.presentation.slides().size(), 2U);
    ASSERT_TRUE(reread.presentation.slides()[1]->notes());
    EXPECT_EQ(reread.presentation.slides()[1]->notes()->plainText(), QStringLiteral("spoken"));
}

// A slide can be written afresh only if the model holds all of it. A custom show link is kept as
// it was read and not as something the model can write, so an edited slide with one on it can be
// neither restored nor rewritten.
TEST(PptxPatchAdds, AnEditedRetiredSlideWithKeptContentIsRefused)
{
    PptxPackageFixture fixture(1);
    fixture.addSlide(slideWith("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Show\"><a:hlinkClick r:id=\"\" "
                               "action=\"ppaction://customshow?id=0&amp;return=true\"/></p:cNvPr><p:cNvSpPr/><p:nvPr/>"
                               "</p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>go</a:t></a:r></a:p>"
                               "</p:txBody></p:sp>"));
    Opened opened(fixture.bytes());
    const QString slideId = opened.slideId(1);
    const auto shape = opened.presentation().objectsOf(*opened.presentation().slide(slideId)).at(0);
    // Guards the premise: if the reader came to understand this action, the slide would become
    // writable and the refusal expected below would no longer be right.
    ASSERT_TRUE(shape->base().action && shape->base().action->is<model::PreservedAction>());
    Saver saver(opened);
    saver.save(withoutSlide(opened.presentation(), slideId));
    const model::Presentation back =
        edited(opened.presentation(), {opened.presentation().slide(slideId)->copyWith({.name = QStringLiteral("Back")})});
    try {
        saver.save(back);
        ADD_FAILURE() << "saved";
    } catch (const PptxPatchUnsupported& refusal) {
        // The refusal names the slide and not the shape that holds the action, because it is the
        // slide as a whole that cannot be brought back.
        EXPECT_EQ(refusal.entityId(), slideId);
        EXPECT_EQ(refusal.reason(), QStringLiteral("slide.restore"));
    }
}

TEST(PptxPatchAdds, PreservedContentIsWhatOnlyTheSourceXmlCarries)
{
    // Starts from an ordinary base and lets the case change a single field, so that the answer can
    // depend on that field alone.
    const auto withBase = [](const std::function<void(model::ObjectBase&)>& change) {
        model::ObjectBase base = real::baseIn(QStringLiteral("s"));
        change(base);
        return real::shapeWith(QStringLiteral("o"), base);
    };
    struct Case {
        const char* name;
        model::Ref<model::SlideObject> object;
        bool preserved;
    };
    const std::vector<Case> cases{
        {"plain shape", real::shape(QStringLiteral("o"), QStringLiteral("s")), false},
        {"url action", withBase([](model::ObjectBase& b) { b.action = model::UrlLink{QStringLiteral("https://x")}; }),
         false},
        {"kept action", withBase([](model::ObjectBase& b) { b.action = model::PreservedAction{QStringLiteral("showJump")}; }),
         true},
    };
    for (const Case& c : cases) {
        // The record gets one object and nothing else. A URL can be written from the model and
        // does not count; an action kept as read exists in the source markup alone and does.
        PptxRetiredSlide retired;
        retired.objects.push_back(c.object);
        EXPECT_EQ(PptxPatcher::holdsPreserved(retired), c.preserved) << c.name;
    }
}

// ---------------------------------------------------------------- new objects

// The cNvPr ids of a shape tree's objects, in document order.
QStringList treeIds(const XElement& tree)
{
    QStringList ids;
    for (const XNodePtr& child : tree.childNodes()) {
        const auto* element = child->tryAs<XElement>();
        // The tree's own property elements are skipped; nvGrpSpPr holds a cNvPr too and would put
        // the tree's id 1 at the head of the list.
        if (!element || element->localName() == u"nvGrpSpPr" || element->localName() == u"grpSpPr")
            continue;
        for (const XElement* inner : element->descendants()) {
            if (inner->localName() == u"cNvPr") {
                // The first cNvPr met belongs to the object itself, as its properties come before
                // its children, and the loop ends there. A group holding a shape therefore yields
                // one id. A missing id gives an empty string, which keeps the positions right.
                ids.append(inner->attr(u"id").value_or(QString()));
                break;
            }
        }
    }
    return ids;
}

// Calls addObject() directly, without a whole save, to look at the tree in memory. New objects go
// before, between and after the source shapes, and one of them is a group with a child that is
// itself an entry of the difference.
TEST(PptxPatchAdds, AnObjectAddedToASlideLandsInItsPlaceWithTheNextShapeId)
{
    PptxPackageFixture fixture(0);
    fixture.addSlide(slideWith(shapeXml(2, "first") + shapeXml(5, "last")));
    Opened opened(fixture.bytes());
    const model::Ref<model::Slide> slide = opened.presentation().slides().at(0);
    const QStringList before = slide->children();
    ASSERT_EQ(before.size(), 2);
    const auto middle = real::shape(QStringLiteral("mid"), slide->id(), model::TextBody::plain(QStringLiteral("middle")));
    const auto front = real::shape(QStringLiteral("front"), slide->id());
    const auto group = real::group(QStringLiteral("g"), slide->id(), {QStringLiteral("inner")});
    const auto inner = real::shape(QStringLiteral("inner"), QStringLiteral("g"), model::TextBody::plain(QStringLiteral("in")));
    // Stacking order after the edit. The source shapes 2 and 5 end up at places 1 and 3, the new
    // objects at 0, 2 and 4.
    const QStringList after{QStringLiteral("front"), before[0], QStringLiteral("mid"), before[1], QStringLiteral("g")};
    const model::Presentation current =
        edited(opened.presentation(), {slide->withChildren(after), middle, front, group, inner});
    const model::PresentationDiff diff = diffOf(opened.presentation(), current);
    PptxPatcher patcher(opened.package, opened.document.anchors, opened.presentation(), current, diff, {});
    // In the order of the difference, as the walk adds them.
    for (const model::EntityDiff& entry : diff.entries()) {
        // Picks what exists only afterwards and is an object on a slide. The slide itself is in
        // the difference too, as its child list changed, but it has a "before" and is passed over.
        if (!entry.before && entry.after && model::isSlideObjectKind(entry.after->kind()))
            patcher.addObject(entry);
    }
    const XElement* tree = pChild(pChild(patcher.elementOf(slide->id()), u"cSld"), u"spTree");
    ASSERT_TRUE(tree);
    // New ids go above the highest of the part (5); each object is written once,
    // the group's child with the group.
    const QStringList ids = treeIds(*tree);
    // Five and not six: the inner shape belongs inside the group and must not appear beside it.
    ASSERT_EQ(ids.size(), 5) << qPrintable(ids.join(u','));
    EXPECT_EQ(ids[1], QStringLiteral("2"));
    EXPECT_EQ(ids[3], QStringLiteral("5"));
    // Only the lower bound is checked. Which of the new objects gets which number depends on the
    // order of the difference and is left open.
    for (const int at : {0, 2, 4})
        EXPECT_GT(ids[at].toInt(), 5) << at;
    // The inner shape is met twice, once with its group and once as an entry of its own. It may be
    // written only the first time.
    EXPECT_EQ(tree->toXmlString().count(QStringLiteral("<a:t>in</a:t>")), 1);
    EXPECT_EQ(patcher.elementOf(QStringLiteral("inner"))->parent(), patcher.elementOf(QStringLiteral("g")));
    // The source shapes keep their text as read.
    EXPECT_TRUE(tree->toXmlString().contains(QString::fromUtf8(shapeXml(2, "first"))));
}

// A new slide holding the objects; the slide list gets it last.
model::Presentation withNewSlide(const Opened& opened, std::vector<model::EntityRef> objects)
{
    // The caller's list may mix objects with media items. Only the objects become children, in the
    // order given, and each of them has to name "n" as its parent.
    QStringList children;
    for (const model::EntityRef& object : objects) {
        if (model::isSlideObjectKind(object->kind()))
            children.append(object->id());
    }
    objects.push_back(real::slide(QStringLiteral("n"), opened.layoutId(), children));
    QStringList order = rootOf(opened.presentation())->slideIds();
    order.append(QStringLiteral("n"));
    // The list is moved only now, after the child ids were taken from it and the slide was added.
    return edited(opened.presentation(), std::move(objects), {}, order);
}

// An item whose source is the media cache names no entry in the package, so its bytes can come
// only from the saver's mediaBytes.
model::Ref<model::MediaItem> cachedImage(const QString& id)
{
    return model::makeRef<model::MediaItem>(id, model::MediaKind::image, QStringLiteral("image/png"), 69, QString(),
                                            model::MediaSource{model::MediaSourceKind::cache, id});
}

// Media is stored by item and not by content. Two pictures of m1 share one entry, while m2 gets
// its own even though its bytes are equal.
TEST(PptxPatchAdds, PicturesWithNewMediaGetOneStoredEntryPerMediaId)
{
    PptxPackageFixture fixture(1);
    // Occupies the first name, so the new entries have to start at image2.png and leave this one
    // as it is.
    fixture.put(QStringLiteral("ppt/media/image1.png"), "taken");
    Opened opened(fixture.bytes());
    // Two pictures of one item and one of another item with equal bytes.
    const model::Presentation current =
        withNewSlide(opened, {real::picture(QStringLiteral("p1"), QStringLiteral("n"), QStringLiteral("m1")),
                              real::picture(QStringLiteral("p2"), QStringLiteral("n"), QStringLiteral("m1")),
                              real::picture(QStringLiteral("p3"), QStringLiteral("n"), QStringLiteral("m2")),
                              cachedImage(QStringLiteral("m1")), cachedImage(QStringLiteral("m2"))});
    Saver saver(opened);
    int asked = 0;
    saver.mediaBytes = [&asked](const model::MediaItem&) -> std::optional<QByteArray> {
        ++asked;
        return formats::MediaPosterPlaceholder::png();
    };
    saver.save(current);
    // Once for each item: the second picture of m1 is served by what was stored for the first.
    EXPECT_EQ(asked, 2);
    for (const QString& name : {QStringLiteral("ppt/media/image2.png"), QStringLiteral("ppt/media/image3.png")}) {
        EXPECT_TRUE(saver.report.added.count(name)) << qPrintable(name);
        EXPECT_EQ(saver.package->readBytes(name), formats::MediaPosterPlaceholder::png());
    }
    EXPECT_FALSE(saver.package->contains(QStringLiteral("ppt/media/image4.png")));
    EXPECT_EQ(saver.package->readBytes(QStringLiteral("ppt/media/image1.png")), QByteArray("taken"));
    const QString rels = entryText(*saver.package, QStringLiteral("ppt/slides/_rels/slide2.xml.rels"));
    // The two pictures of m1 also share one relationship, so the target appears a single time in
    // the slide's list.
    EXPECT_EQ(rels.count(QStringLiteral("Target=\"../media/image2.png\"")), 1);
    EXPECT_EQ(rels.count(QStringLiteral("Target=\"../media/image3.png\"")), 1);
    // The default type for png is declared once however many pictures are added; a second entry
    // for the same extension would make the content types invalid.
    EXPECT_EQ(entryText(*saver.package, QStringLiteral("[Content_Types].xml")).count(QStringLiteral("Extension=\"png\"")), 1);
    ASSERT_TRUE(saver.anchors->mediaEntries.contains(QStringLiteral("m1")));
    EXPECT_EQ(*saver.anchors->mediaEntries.find(QStringLiteral("m1")), QStringLiteral("ppt/media/image2.png"));

    const PptxDocument reread = PptxReader::read(*saver.package);
    ASSERT_EQ(reread.presentation.slides().size(), 2U);
    const auto objects = reread.presentation.objectsOf(*reread.presentation.slides().at(1));
    ASSERT_EQ(objects.size(), 3U);
    for (const auto& object : objects)
        EXPECT_TRUE(object->is<model::ImageObject>());
}

// An item pasted from another deck names an entry of that deck: a package
// entry of the same name serves it only when its bytes are the item's.
TEST(PptxPatchAdds, AnEntryOfTheSameNameIsReusedOnlyForTheSameBytes)
{
    const QByteArray png = formats::MediaPosterPlaceholder::png();
    const QByteArray other = formats::MediaPosterPlaceholder::speakerPng();
    struct Case {
        const char* name;
        QByteArray itemBytes;
        QString itemDigest;
        QString entry; // the entry the picture's relationship must name
    };
    // The first two items carry no digest, so the bytes decide. In the last two the digest
    // disagrees with the bytes on purpose: the third item reuses image1.png although its bytes
    // differ, and the fourth gets a new entry although its bytes are equal.
    const Case cases[] = {
        {"same bytes", png, QString(), QStringLiteral("ppt/media/image1.png")},
        {"other bytes", other, QString(), QStringLiteral("ppt/media/image2.png")},
        {"same digest", other, pellavo::model::sha256Hex(png), QStringLiteral("ppt/media/image1.png")},
        {"other digest", png, pellavo::model::sha256Hex(other), QStringLiteral("ppt/media/image2.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PptxPackageFixture fixture(1);
        fixture.put(QStringLiteral("ppt/media/image1.png"), png);
        Opened opened(fixture.bytes());
        const auto pasted = model::makeRef<model::MediaItem>(
            QStringLiteral("m1"), model::MediaKind::image, QStringLiteral("image/png"), c.itemBytes.size(),
            c.itemDigest, model::MediaSource{model::MediaSourceKind::package, QStringLiteral("ppt/media/image1.png")});
        Saver saver(opened);
        saver.mediaBytes = [&c](const model::MediaItem&) { return std::optional<QByteArray>(c.itemBytes); };
        saver.save(withNewSlide(opened, {real::picture(QStringLiteral("p1"), QStringLiteral("n"), QStringLiteral("m1")),
                                         pasted}));
        const QString rels = entryText(*saver.package, QStringLiteral("ppt/slides/_rels/slide2.xml.rels"));
        EXPECT_EQ(rels.count(QStringLiteral("Target=\"../media/")), 1) << qPrintable(rels);
        // mid(4) cuts off "ppt/", so "ppt/media/image2.png" is looked for as
        // Target="../media/image2.png". The closing quote keeps a longer name from matching.
        EXPECT_TRUE(rels.contains(QStringLiteral("Target=\"../") + c.entry.mid(4) + u'"')) << qPrintable(rels);
        // Whatever the case, the entry that was there first keeps its bytes. The slides that
        // already use it must not change their picture.
        EXPECT_EQ(saver.package->readBytes(QStringLiteral("ppt/media/image1.png")), png);
        const bool added = c.entry.endsWith(QStringLiteral("image2.png"));
        EXPECT_EQ(saver.package->contains(QStringLiteral("ppt/media/image2.png")), added);
        if (added) {
            EXPECT_EQ(saver.package->readBytes(QStringLiteral("ppt/media/image2.png")), c.itemBytes);
        }
    }
}

// Two clips of one video have neither a poster nor a place in a file yet. The video is stored
// once, and a single placeholder picture serves as the poster of both.
TEST(PptxPatchAdds, ClipsOnANewSlideStoreTheirMediaAndOnePlaceholderPoster)
{
    // The head of an MPEG-4 file: an ftyp box of brand isom, then an empty mdat.
    const QByteArray mp4 = QByteArray::fromHex("0000001C6674797069736F6D0000020069736F6D69736F326D703431")
        + QByteArray::fromHex("000000086D646174");
    Opened opened(PptxPackageFixture(1).bytes());
    const auto video = model::makeRef<model::MediaItem>(QStringLiteral("v"), model::MediaKind::video,
                                                        QStringLiteral("video/mp4"), mp4.size(), QString(),
                                                        model::MediaSource{model::MediaSourceKind::cache, QStringLiteral("v")});
    // No poster is given, which is what makes the save fall back on the placeholder.
    const auto clip = [](const QString& id) {
        return model::makeRef<model::MediaObject>(id, real::baseIn(QStringLiteral("n")), QStringLiteral("v"));
    };
    Saver saver(opened);
    saver.mediaBytes = [&mp4](const model::MediaItem&) { return std::optional<QByteArray>(mp4); };
    saver.save(withNewSlide(opened, {clip(QStringLiteral("c1")), clip(QStringLiteral("c2")), video}));

    EXPECT_EQ(saver.package->readBytes(QStringLiteral("ppt/media/media1.mp4")), mp4);
    EXPECT_EQ(saver.package->readBytes(QStringLiteral("ppt/media/pellavo-poster1.png")), MediaPosterPlaceholder::png());
    EXPECT_FALSE(saver.package->contains(QStringLiteral("ppt/media/media2.mp4")));
    EXPECT_FALSE(saver.package->contains(QStringLiteral("ppt/media/pellavo-poster2.png")));
    const QString rels = entryText(*saver.package, QStringLiteral("ppt/slides/_rels/slide2.xml.rels"));
    // A clip reaches its file through two relationships, one of type video and one of type media.
    // Both clips share the pair, so the count is 2 and not 4.
    EXPECT_EQ(rels.count(QStringLiteral("Target=\"../media/media1.mp4\"")), 2) << qPrintable(rels); // video and media
    EXPECT_EQ(rels.count(QStringLiteral("Target=\"../media/pellavo-poster1.png\"")), 1);
    const QString types = entryText(*saver.package, QStringLiteral("[Content_Types].xml"));
    EXPECT_TRUE(types.contains(QStringLiteral("Extension=\"mp4\""))) << qPrintable(types);
    // The clips start as they would in a new file.
    EXPECT_TRUE(entryText(*saver.package, QStringLiteral("ppt/slides/slide2.xml")).contains(QStringLiteral("<p:video>")));

    const PptxDocument reread = PptxReader::read(*saver.package);
    const auto objects = reread.presentation.objectsOf(*reread.presentation.slides().at(1));
    ASSERT_EQ(objects.size(), 2U);
    for (const auto& object : objects) {
        ASSERT_TRUE(object->is<model::MediaObject>());
        // The placeholder is recognised on reading. If it came back as a poster, the next save
        // would treat it as the user's own picture.
        EXPECT_FALSE(object->as<model::MediaObject>().posterId()) << "the placeholder poster reads back as none";
    }
}

// A callback that is there but has no bytes for the item. The save is refused and no empty picture
// is stored; the refusal names the picture "p", the object the user can find on the slide, and not
// its media item.
TEST(PptxPatchAdds, APictureWithoutBytesIsRefused)
{
    Opened opened(PptxPackageFixture(1).bytes());
    const model::Presentation current = withNewSlide(
        opened, {real::picture(QStringLiteral("p"), QStringLiteral("n"), QStringLiteral("m")), cachedImage(QStringLiteral("m"))});
    PptxPatcher patcher(opened.package, opened.document.anchors, opened.presentation(), current,
                        diffOf(opened.presentation(), current),
                        [](const model::MediaItem&) -> std::optional<QByteArray> { return std::nullopt; });
    try {
        (void)patcher.patch();
        ADD_FAILURE() << "saved";
    } catch (const PptxPatchUnsupported& refusal) {
        EXPECT_EQ(refusal.entityId(), QStringLiteral("p"));
        EXPECT_EQ(refusal.reason(), QStringLiteral("mediaBytes"));
    }
}

// A clip names three things in its picture element: the video link rId7, the embedded media rId8
// and the poster rId9. Changing one side must leave the ids of the other as they were.
TEST(PptxPatchAdds, AClipsMediaAndPosterAreRepointedInItsSourcePicture)
{
    const QString kPicture = QStringLiteral(
        "<p:pic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:nvPicPr><p:cNvPr id=\"4\" name=\"V\"/>"
        "<p:cNvPicPr/><p:nvPr><a:videoFile r:link=\"rId7\"/><p:extLst><p:ext uri=\"x\"><p14:media "
        "xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" r:embed=\"rId8\"/></p:ext></p:extLst>"
        "</p:nvPr></p:nvPicPr><p:blipFill><a:blip r:embed=\"rId9\"/></p:blipFill><p:spPr/></p:pic>");
    PptxPackageFixture fixture(1);
    fixture.put(QStringLiteral("ppt/media/media1.mp4"), "old");
    fixture.put(QStringLiteral("ppt/media/media2.mp4"), "new");
    fixture.put(QStringLiteral("ppt/media/image5.png"), "poster");
    Opened opened(fixture.bytes());
    const auto item = [](const QString& id, model::MediaKind kind, const QString& entry) {
        return model::makeRef<model::MediaItem>(id, kind, QString(), 3, QString(),
                                                model::MediaSource{model::MediaSourceKind::package, entry});
    };
    // Holds the media items alone, without slides or a root, as patchMedia() is called directly
    // and looks up just these.
    const model::Presentation media = real::unchecked(
        {item(QStringLiteral("v1"), model::MediaKind::video, QStringLiteral("ppt/media/media1.mp4")),
         item(QStringLiteral("v2"), model::MediaKind::video, QStringLiteral("ppt/media/media2.mp4")),
         item(QStringLiteral("a1"), model::MediaKind::audio, QStringLiteral("ppt/media/media2.mp4")),
         item(QStringLiteral("i1"), model::MediaKind::image, QStringLiteral("ppt/media/image5.png"))});
    const auto clip = [](const QString& mediaId, std::optional<QString> poster = std::nullopt) {
        return model::MediaObject(QStringLiteral("c"), real::baseIn(QStringLiteral("s")), mediaId, std::move(poster));
    };
    // In the expected text, | separates pieces that must all occur in the changed markup, so the
    // parts in between need not be spelled out.
    struct Case {
        const char* name;
        model::MediaObject after;
        QString expected; // the changed markup, or the refusal's reason
    };
    // Another video needs two new relationships, rId2 and rId3, and leaves the poster at rId9. A
    // new poster needs one, rId2, and leaves rId7 and rId8. Turning a video into audio is refused
    // with its own reason.
    const std::vector<Case> cases{
        {"other video", clip(QStringLiteral("v2")),
         "<a:videoFile r:link=\"rId2\"/>|r:embed=\"rId3\"/></p:ext>|<a:blip r:embed=\"rId9\"/>"},
        {"video to audio", clip(QStringLiteral("a1")), "content.mediaKind"},
        {"new poster", clip(QStringLiteral("v1"), QStringLiteral("i1")),
         "<a:videoFile r:link=\"rId7\"/>|r:embed=\"rId8\"/></p:ext>|<a:blip r:embed=\"rId2\"/>"},
    };
    const QString part = PptxPackageFixture::slide(1);
    for (const Case& c : cases) {
        // A new patcher for each case makes the ids start at rId2 again; with a shared one the
        // last case would find the numbers used by the first.
        PptxPatcher patcher(opened.package, opened.document.anchors, media, media, {}, {});
        XmlPart pic = XmlPart::parse(QStringLiteral("x.xml"), kPicture.toUtf8(), opened.package.limits());
        try {
            patcher.patchMedia(clip(QStringLiteral("v1")), c.after, *pic.root(), part);
        } catch (const PptxPatchUnsupported& refusal) {
            EXPECT_EQ(refusal.reason(), c.expected) << c.name;
            continue;
        }
        const QString xml = pic.root()->toXmlString();
        // A case meant to be refused that came through would fail here, since its reason does not
        // occur in the markup.
        for (const QString& piece : c.expected.split(u'|'))
            EXPECT_TRUE(xml.contains(piece)) << c.name << ": " << qPrintable(piece) << " in " << qPrintable(xml);
        const QString rels = patcher.relsOf(part).root()->toXmlString();
        // Two relationships lead to the same file: the standard video type for the link and
        // Microsoft's media type for the embedded form. They need separate ids because a
        // relationship has one type.
        if (c.after.mediaId() == u"v2") {
            EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                                     "2006/relationships/video\" Target=\"../media/media2.mp4\"")));
            EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"rId3\" Type=\"http://schemas.microsoft.com/office/2007/"
                                                     "relationships/media\" Target=\"../media/media2.mp4\"")));
        } else {
            EXPECT_TRUE(rels.contains(QStringLiteral("Target=\"../media/image5.png\""))) << c.name;
        }
    }
}

// ---------------------------------------------------------------- foreign diagrams

struct SmartArtDeck {
    // A slide with a diagram made by another program: a graphic frame, and a separate drawing part
    // with two generated shapes that carry the texts Item0 and Item1.
    PptxPackageFixture fixture{0};
    QString drawing = QStringLiteral("ppt/diagrams/drawing1.xml");
    SmartArtDeck()
    {
        QByteArray shapes;
        for (int i = 0; i < 2; ++i)
            shapes += "<dsp:sp modelId=\"{" + QByteArray::number(i) + "}\"><dsp:nvSpPr><dsp:cNvPr id=\"0\" name=\"\"/>"
                      "<dsp:cNvSpPr/></dsp:nvSpPr><dsp:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/>"
                      "</a:xfrm><a:prstGeom prst=\"rect\"/></dsp:spPr>"
                      "<dsp:style><a:lnRef idx=\"2\"><a:srgbClr val=\"808080\"/></a:lnRef><a:fillRef idx=\"1\">"
                      "<a:srgbClr val=\"4472C4\"/></a:fillRef><a:effectRef idx=\"0\"><a:srgbClr val=\"000000\"/>"
                      "</a:effectRef><a:fontRef idx=\"minor\"><a:srgbClr val=\"FFFFFF\"/></a:fontRef></dsp:style><dsp:txBody><a:bodyPr/><a:p><a:r><a:t>Item"
                + QByteArray::number(i) + "</a:t></a:r></a:p></dsp:txBody></dsp:sp>";
        // The frame holds no shapes of its own. What it shows is found through the slide's
        // diagramDrawing relationship added below.
        const QString slide = fixture.addSlide(slideWith(
            "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"2\" name=\"Diagram\"/><p:cNvGraphicFramePr/><p:nvPr/>"
            "</p:nvGraphicFramePr><p:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\"3000000\" cy=\"2000000\"/></p:xfrm>"
            "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"/></a:graphic>"
            "</p:graphicFrame>"));
        fixture.relate(slide, QStringLiteral("http://schemas.microsoft.com/office/2007/relationships/diagramDrawing"),
                       drawing);
        fixture.put(drawing,
                    "<dsp:drawing xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\" "
                    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dsp:spTree><dsp:nvGrpSpPr/>"
                        + shapes + "</dsp:spTree></dsp:drawing>",
                    QStringLiteral("application/vnd.ms-office.drawingml.diagramDrawing+xml"));
    }
};

// The generated shapes have no markup on the slide that could be patched. An edit inside the
// diagram therefore replaces the frame by a group with all the shapes written out, and the drawing
// part loses its only user.
TEST(PptxPatchAdds, ChangingInsideAForeignDiagramRewritesItAsAGroup)
{
    SmartArtDeck deck;
    Opened opened(deck.fixture.bytes());
    const auto objects = opened.presentation().objectsOf(*opened.presentation().slides().at(0));
    ASSERT_EQ(objects.size(), 1U);
    const auto diagram = model::entityCast<model::DiagramObject>(objects[0]);
    ASSERT_TRUE(diagram);
    // The second generated shape, the one with the text Item1. The first stays unedited and has to
    // come out with its text all the same.
    const auto generated = opened.presentation().find<model::ShapeObject>(diagram->children().at(1));
    ASSERT_TRUE(generated);

    Saver saver(opened);
    saver.save(edited(opened.presentation(), {generated->withText(model::TextBody::plain(QStringLiteral("Changed")))}));
    const QString xml = entryText(*saver.package, PptxPackageFixture::slide(1));
    EXPECT_FALSE(xml.contains(QStringLiteral("graphicFrame"))) << qPrintable(xml);
    // The group stands in for the frame and is written once, though the edit was reported for a
    // shape inside it and not for the diagram.
    EXPECT_EQ(xml.count(QStringLiteral("<p:grpSp>")), 1);
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:t>Item0</a:t>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:t>Changed</a:t>")));
    // The shapes keep the style the drawing gave them, copied from a tree the
    // read made in memory.
    EXPECT_EQ(xml.count(QStringLiteral("<a:srgbClr val=\"4472C4\"/>")), 2) << qPrintable(xml);
    // The drawing the frame showed is no longer used.
    EXPECT_FALSE(saver.package->contains(deck.drawing));
    // The relationship has to go along with the part, or the slide would point at an entry that is
    // no longer there.
    EXPECT_FALSE(entryText(*saver.package, QStringLiteral("ppt/slides/_rels/slide1.xml.rels")).contains(QStringLiteral("diagramDrawing")));

    const PptxDocument reread = PptxReader::read(*saver.package);
    const auto back = reread.presentation.objectsOf(*reread.presentation.slides().at(0));
    ASSERT_EQ(back.size(), 1U);
    const auto group = reread.presentation.objectsOf(*back[0]);
    // The group holds the same two shapes in the same order, so index 1 is still the edited one.
    ASSERT_EQ(group.size(), 2U);
    EXPECT_EQ(group[1]->text()->plainText(), QStringLiteral("Changed"));
    // Next time the diagram is a group like any other.
    EXPECT_TRUE(isP(saver.anchors->elements.find(diagram->id()) ? *saver.anchors->elements.find(diagram->id()) : nullptr,
                    u"grpSp"));
}

// Name and position belong to the frame, which is on the slide and can be patched. Nothing inside
// the diagram changes, so neither the frame nor its drawing has to give way to a group.
TEST(PptxPatchAdds, MovingOrRenamingAForeignDiagramKeepsItsFrame)
{
    SmartArtDeck deck;
    Opened opened(deck.fixture.bytes());
    const auto diagram = opened.presentation().objectsOf(*opened.presentation().slides().at(0)).at(0);
    model::ObjectBase base = diagram->base();
    base.name = QStringLiteral("Renamed");
    // Only the offset differs from the source; width and height are still 3000000 by 2000000, so
    // the content needs no scaling.
    base.frame = model::EmuFrame(500, 600, 3000000, 2000000);
    Saver saver(opened);
    saver.save(edited(opened.presentation(), {diagram->withBase(base)}));
    const QString xml = entryText(*saver.package, PptxPackageFixture::slide(1));
    EXPECT_TRUE(xml.contains(QStringLiteral("<p:graphicFrame>"))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("name=\"Renamed\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:off x=\"500\" y=\"600\"/>")));
    EXPECT_TRUE(saver.package->contains(deck.drawing));
}

// A diagram this program wrote: a group whose annotation holds its source.
// A new outline or kind is saved into that annotation, so that the diagram
// reads back as edited rather than as it was.
TEST(PptxPatchAdds, AnEditedDiagramSavesItsNewSourceIntoItsAnnotation)
{
    PptxPackageFixture fixture(0);
    // The annotation lists the items a and b, and the group holds one shape for each of them. The
    // reader takes kind and items from the annotation, so that is where an edit has to end up.
    fixture.addSlide(slideWith(
        "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"2\" name=\"Diagram\"/><p:cNvGrpSpPr/><p:nvPr><p:extLst>"
        "<p:ext uri=\"{5E1D4C5A-0F15-4A7B-9C3E-4B7E20000026}\">"
        "<pellavo:diagram xmlns:pellavo=\"urn:quorvane:names:pellavo:1.0\">"
        "{\"v\":1,\"kind\":\"list\",\"items\":[\"a\",\"b\"]}</pellavo:diagram></p:ext></p:extLst></p:nvPr>"
        "</p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"200\" cy=\"100\"/>"
        "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"200\" cy=\"100\"/></a:xfrm></p:grpSpPr>"
        + shapeXml(3, "a") + shapeXml(4, "b") + "</p:grpSp>"));
    const QByteArray source = fixture.bytes();

    struct Case {
        const char* kind;
        model::DiagramItems items;
    };
    // The first case keeps the kind and adds an item with an ampersand, which has to be escaped on
    // writing and come back whole. The second changes the kind and nests an item below another.
    const Case cases[] = {
        {"list", {{QStringLiteral("a"), {}}, {QStringLiteral("b"), {}}, {QStringLiteral("c & d"), {}}}},
        {"process", {{QStringLiteral("a"), {{QStringLiteral("under a"), {}}}}, {QStringLiteral("b"), {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Opened opened(source);
        const auto objects = opened.presentation().objectsOf(*opened.presentation().slides().at(0));
        ASSERT_EQ(objects.size(), 1U);
        const auto diagram = model::entityCast<model::DiagramObject>(objects[0]);
        ASSERT_TRUE(diagram);
        // Shows that the annotation was read at all. Without it the group would be an ordinary one
        // and the edit below would test nothing.
        ASSERT_EQ(diagram->diagramKind(), QStringLiteral("list"));
        ASSERT_EQ(diagram->items().size(), 2U);

        // Only kind and items are new. Id, base, options, children and child extent are taken
        // over, so the shapes on the slide stay the same and the annotation is what differs.
        const auto changed = model::makeRef<model::DiagramObject>(
            diagram->id(), diagram->base(), QString::fromUtf8(c.kind), c.items, diagram->options(),
            diagram->children(), diagram->childExtent());
        Saver saver(opened);
        saver.save(edited(opened.presentation(), {changed}));

        const PptxDocument reread = PptxReader::read(*saver.package);
        const auto back = reread.presentation.objectsOf(*reread.presentation.slides().at(0));
        ASSERT_EQ(back.size(), 1U);
        const auto read = model::entityCast<model::DiagramObject>(back[0]);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->diagramKind(), QString::fromUtf8(c.kind));
        EXPECT_EQ(read->items(), c.items);
        // One annotation, the new one in place of the old.
        const QString xml = entryText(*saver.package, PptxPackageFixture::slide(1));
        // Counts the opening tag only. A second annotation beside the old one would leave it open
        // which of them the reader follows.
        EXPECT_EQ(xml.count(QStringLiteral("<pellavo:diagram")), 1) << qPrintable(xml);
    }
}

// ---------------------------------------------------------------- backgrounds

TEST(PptxPatchAdds, PictureFillsAreEditedInsideTheirSourceElement)
{
    // The source carries a brightness change (a:lum) that the model's fill is not given. It has to
    // survive every case, which it does only if the element is edited and not rebuilt.
    const QString kSource = QStringLiteral(
        "<a:blipFill xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" dpi=\"96\">"
        "<a:blip r:embed=\"rId9\"><a:alphaModFix amt=\"50000\"/><a:lum bright=\"10000\"/></a:blip>"
        "<a:srcRect l=\"10000\"/><a:stretch><a:fillRect/></a:stretch></a:blipFill>");
    const auto fill = [](double alpha, model::ImageCrop crop, model::PictureFillMode mode) {
        return model::PictureFill(QStringLiteral("m"), mode, crop, alpha);
    };
    // The four numbers are left, top, width and height as fractions of the picture. Here 0.1 is
    // cut from the left and 1 - 0.1 - 0.9 = 0 from the right, which gives l="10000" and no other
    // attribute.
    const model::ImageCrop cropped{0.1, 0.0, 0.9, 1.0};
    // Cuts a fifth from the top: 0.2 of 100000 is t="20000", and with a height of 0.8 nothing is
    // left to cut at the bottom.
    const model::ImageCrop other{0.0, 0.2, 1.0, 0.8};
    using Mode = model::PictureFillMode;
    struct Case {
        const char* name;
        model::PictureFill after;
        QString expected;
    };
    // A value that equals the default is expressed by leaving its element out: the whole picture
    // has no a:srcRect, an opaque one no a:alphaModFix. An alpha of 0.25 becomes 25000. Tiling
    // puts a:tile in the place of a:stretch and keeps the crop.
    const std::vector<Case> cases{
        {"crop only", fill(0.5, other, Mode::stretch),
         "<a:blip r:embed=\"rId9\"><a:alphaModFix amt=\"50000\"/><a:lum bright=\"10000\"/></a:blip>"
         "<a:srcRect t=\"20000\"/><a:stretch><a:fillRect/></a:stretch>"},
        {"whole picture", fill(0.5, model::ImageCrop::whole(), Mode::stretch),
         "<a:blip r:embed=\"rId9\"><a:alphaModFix amt=\"50000\"/><a:lum bright=\"10000\"/></a:blip>"
         "<a:stretch><a:fillRect/></a:stretch>"},
        {"opaque", fill(1.0, cropped, Mode::stretch),
         "<a:blip r:embed=\"rId9\"><a:lum bright=\"10000\"/></a:blip><a:srcRect l=\"10000\"/>"
         "<a:stretch><a:fillRect/></a:stretch>"},
        {"quarter", fill(0.25, cropped, Mode::stretch),
         "<a:blip r:embed=\"rId9\"><a:alphaModFix amt=\"25000\"/><a:lum bright=\"10000\"/></a:blip>"
         "<a:srcRect l=\"10000\"/><a:stretch><a:fillRect/></a:stretch>"},
        {"tiled", fill(0.5, cropped, Mode::tile),
         "<a:blip r:embed=\"rId9\"><a:alphaModFix amt=\"50000\"/><a:lum bright=\"10000\"/></a:blip>"
         "<a:srcRect l=\"10000\"/><a:tile tx=\"0\" ty=\"0\" sx=\"100000\" sy=\"100000\" flip=\"none\" algn=\"tl\"/>"},
    };
    PptxPackageFixture fixture(1);
    Opened opened(fixture.bytes());
    for (const Case& c : cases) {
        PptxPatcher patcher(opened.package, opened.document.anchors, opened.presentation(), opened.presentation(), {}, {});
        XmlPart part = XmlPart::parse(QStringLiteral("x.xml"), kSource.toUtf8(), opened.package.limits());
        // The "before" fill has to describe the source exactly: half opaque, cropped at the left,
        // stretched. Only what differs from it is written, so a wrong value here would turn up as
        // a change of its own.
        patcher.patchPictureFill(*part.root(), fill(0.5, cropped, Mode::stretch), c.after, PptxPackageFixture::slide(1),
                                 QStringLiteral("s"));
        QString inner = part.root()->toXmlString();
        // Leaves just the children to compare: the opening tag with its namespaces ends at the
        // first >, and the closing tag is cut off by its length.
        inner = inner.mid(inner.indexOf(u'>') + 1);
        inner.chop(QStringLiteral("</a:blipFill>").size());
        EXPECT_EQ(inner, c.expected) << c.name;
    }
}

// Unlike a picture fill, a background is not edited piece by piece: the old p:bg goes as a whole,
// and a new one is made if there is a fill.
TEST(PptxPatchAdds, BackgroundsAreReplacedWholeOrRemoved)
{
    const QString kPicture = QStringLiteral(
        "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:bg><p:bgRef idx=\"1001\">"
        "<a:schemeClr val=\"bg1\"/></p:bgRef></p:bg><p:spTree/></p:cSld></p:sld>");
    PptxPackageFixture fixture(1);
    Opened opened(fixture.bytes());
    const auto blue = model::ColorFill::make(model::FixedColor::make(0x0000FF));
    // A null fill stands for a slide without a background of its own. The pointer is borrowed from
    // blue, which outlives the cases.
    struct Case {
        const char* name;
        const model::Fill* fill;
        QString cSld;
    };
    // The source refers to a theme background by index, and nothing of that reference may remain
    // beside the new fill. In both cases p:spTree stays and follows the background if there is
    // one.
    const std::vector<Case> cases{
        {"solid colour", blue.get(),
         "<p:cSld><p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill><a:effectLst/></p:bgPr></p:bg>"
         "<p:spTree/></p:cSld>"},
        {"none", nullptr, "<p:cSld><p:spTree/></p:cSld>"},
    };
    for (const Case& c : cases) {
        PptxPatcher patcher(opened.package, opened.document.anchors, opened.presentation(), opened.presentation(), {}, {});
        XmlPart part = XmlPart::parse(QStringLiteral("x.xml"), kPicture.toUtf8(), opened.package.limits());
        patcher.patchBackground(*part.root(), c.fill, PptxPackageFixture::slide(1), QStringLiteral("s"));
        const QString xml = part.root()->toXmlString();
        EXPECT_TRUE(xml.contains(c.cSld)) << c.name << ": " << qPrintable(xml);
    }
    // A slide without p:cSld has no place for a background. The patcher refuses with the name of
    // the element it needs and does not add one.
    XmlPart bare = XmlPart::parse(QStringLiteral("x.xml"), pptxSlideXml("<p:extLst/>"), opened.package.limits());
    PptxPatcher patcher(opened.package, opened.document.anchors, opened.presentation(), opened.presentation(), {}, {});
    try {
        patcher.patchBackground(*bare.root(), blue.get(), PptxPackageFixture::slide(1), QStringLiteral("s"));
        ADD_FAILURE() << "no p:cSld";
    } catch (const PptxPatchUnsupported& refusal) {
        EXPECT_EQ(refusal.reason(), QStringLiteral("cSld"));
    }
}

} // namespace pptx_patch_adds_test
