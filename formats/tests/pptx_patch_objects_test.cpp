/*
 * Checks saving in place: a small deck is built from XML strings, opened and read into the model,
 * edited there, and patched back into its package. Most tests go through Patched, which keeps the
 * model as read beside an edited copy and hands the patcher the differences. The result is then
 * compared with the source slide after a few named text replacements, so an unwanted change
 * elsewhere on the slide also fails. Other tests reopen the saved package and compare model
 * values, call the patcher's own methods, or expect a refusal with its reason. The last two run
 * over a corpus of real decks.
 */
#include "formats/package/package.h"
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/pptx/write/pptx_generator.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/objects/connector_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/text/bullet.h"
#include "model/text/paragraph_props.h"
#include "model/text/text_body.h"
#include "model/text/text_spacing.h"

#include "corpus_files.h"
#include "pptx_package_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

namespace pptx_patch_objects_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using namespace pellavo::model;

namespace {

// Stands behind more than one media part, so two pictures in these decks can have equal bytes and
// still be different parts.
const QByteArray kPng = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452000000010000000108060000001F15C489");
const QString kSlide = QStringLiteral("ppt/slides/slide1.xml");

// The shape tree itself uses shape id 1, which is why the shapes below start at 2.
const QByteArray kGroupHeader = "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
                                "<p:grpSpPr/>";

// A shape with text, foreign extensions and a style reference.
const QByteArray kBox =
    "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Box\" descr=\"old alt\"><a:extLst>"
    "<a:ext uri=\"{0A0B0C0D-0000-4000-8000-000000000001}\"><x:keep xmlns:x=\"urn:x\"/></a:ext></a:extLst>"
    "</p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
    "<p:spPr><a:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\"3000\" cy=\"4000\"/></a:xfrm>"
    "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
    "<a:extLst><a:ext uri=\"{0A0B0C0D-0000-4000-8000-000000000002}\"/></a:extLst></p:spPr>"
    "<p:txBody><a:bodyPr rot=\"0\" lIns=\"1000\"/><a:lstStyle/>"
    "<a:p><a:r><a:rPr lang=\"en-US\" b=\"0\" dirty=\"0\"/><a:t>one two three</a:t></a:r></a:p>"
    "<a:p><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>Second</a:t></a:r></a:p></p:txBody></p:sp>";

// A shape without transform and without text.
const QByteArray kPlain =
    "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Plain\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
    "<p:spPr><x:foo xmlns:x=\"urn:x\"/><a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom>"
    "<a:extLst><a:ext uri=\"{0A0B0C0D-0000-4000-8000-000000000003}\"/></a:extLst></p:spPr></p:sp>";

// The start is glued to shape id 2, the box, and the end is free, so a test can add one. The
// extension inside the line shows whether the line element is edited or written anew.
const QByteArray kLink =
    "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"4\" name=\"Link\"/><p:cNvCxnSpPr><a:stCxn id=\"2\" idx=\"1\"/>"
    "</p:cNvCxnSpPr><p:nvPr/></p:nvCxnSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/>"
    "</a:xfrm><a:prstGeom prst=\"straightConnector1\"><a:avLst/></a:prstGeom><a:ln w=\"12700\"><a:solidFill>"
    "<a:srgbClr val=\"000000\"/></a:solidFill><a:extLst><a:ext uri=\"{0A0B0C0D-0000-4000-8000-000000000004}\"/>"
    "</a:extLst></a:ln></p:spPr></p:cxnSp>";

// rId9 is the relationship deckWith makes for image1.png. The blip already holds a lum element,
// which lets tests see where new adjustments are put relative to it.
const QByteArray kPhoto =
    "<p:pic><p:nvPicPr><p:cNvPr id=\"5\" name=\"Photo\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/>"
    "</p:cNvPicPr><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"rId9\"><a:lum bright=\"10000\"/></a:blip>"
    "<a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
    "<a:ext cx=\"50\" cy=\"50\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";

QByteArray slideXml(const QByteArray& shapes)
{
    return pptxSlideXml("<p:cSld><p:spTree>" + kGroupHeader + shapes + "</p:spTree></p:cSld>");
}

// A group of one shape, on a second slide.
const QByteArray kPair =
    "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"2\" name=\"Pair\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
    "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/><a:chOff x=\"0\" y=\"0\"/>"
    "<a:chExt cx=\"100\" cy=\"100\"/></a:xfrm></p:grpSpPr>"
    "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Inner\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>"
    "<a:off x=\"10\" y=\"10\"/><a:ext cx=\"20\" cy=\"20\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
    "</a:prstGeom></p:spPr></p:sp></p:grpSp>";

// Builds the package under test. The callback runs before the first slide's text is put, so it can
// add parts and relationships, but slide text it put there would be overwritten. An empty
// secondSlide leaves a deck of one slide.
PptxPackageFixture deckWith(const QByteArray& shapes, const QByteArray& secondSlide,
                            const std::function<void(PptxPackageFixture&)>& more = {})
{
    PptxPackageFixture deck(1);
    deck.put(QStringLiteral("ppt/media/image1.png"), kPng);
    deck.relate(kSlide, PptxFixtureTypes::image, QStringLiteral("ppt/media/image1.png"), QStringLiteral("rId9"));
    if (more)
        more(deck);
    deck.put(kSlide, slideXml(shapes));
    if (!secondSlide.isEmpty())
        deck.addSlide(slideXml(secondSlide));
    return deck;
}

// Zips the package the edit plans, so that a test can open it again and read it from bytes instead
// of from objects in memory.
QByteArray zippedEdit(const PackageEdit& edit)
{
    MemoryByteSink sink;
    ZipWriter::write(edit.plan(), sink);
    return sink.takeBytes();
}

// One deck opened from its package, edited through the model and saved in place.
class Patched {
public:
    // The defaults put the box, the plain shape, the connector and the picture on the first slide
    // and a group on the second. A test that passes its own shapes and an empty secondSlide has a
    // deck of one slide.
    explicit Patched(const QByteArray& shapes = kBox + kPlain + kLink + kPhoto, const QByteArray& secondSlide = kPair,
                     const std::function<void(PptxPackageFixture&)>& more = {})
        : m_fixture(deckWith(shapes, secondSlide, more)), m_package(m_fixture.open()), m_read(PptxReader::read(m_package)),
          m_current(m_read.presentation)
    {
    }

    // The model as the reader gave it. Edits don't touch it, as it is the side the patcher
    // compares with.
    [[nodiscard]] const Presentation& baseline() const { return m_read.presentation; }
    [[nodiscard]] const Presentation& current() const { return m_current; }

    // The id of the object of that name on the first slide.
    [[nodiscard]] QString idOf(const QString& name) const
    {
        // Goes through the slides in order and takes the first match, so the group on the second
        // slide is found too. It searches the edited model: after a rename the old name finds
        // nothing, and a test that needs the id later must take it before.
        for (const auto& slide : m_current.slides())
            for (const auto& object : m_current.objectsUnder(*slide))
                if (object->base().name == name)
                    return object->id();
        // Records a failure but does not stop the test, which goes on with an empty id.
        ADD_FAILURE() << "no object named " << name.toStdString();
        return {};
    }
    [[nodiscard]] Ref<SlideObject> object(const QString& name) const { return m_current.object(idOf(name)); }

    // Replaces the named object by what edit makes of it.
    void edit(const QString& name, const std::function<Ref<SlideObject>(const SlideObject&)>& change)
    {
        // The result is stored under its own id, so the change has to return an object with the id
        // it was given. Otherwise it would be added beside the old one instead of replacing it.
        const auto before = object(name);
        put(change(*before));
    }
    void put(const EntityRef& entity)
    {
        // Storing makes a new presentation and assigns it to m_current. The id is noted as well,
        // because the patcher is told of changes by this list and not by a comparison of whole
        // models.
        m_current = Presentation(m_current.store().put(entity->id(), entity));
        m_changed.push_back(entity->id());
    }

    // A patcher of the edits so far.
    std::unique_ptr<PptxPatcher> patcher()
    {
        // Each noted id is compared between the model as read and the present one, so several
        // edits count by their final state. An entity that ended up unchanged gives no difference
        // and is left out.
        std::vector<EntityDiff> entries;
        for (const QString& id : m_changed)
            if (auto d = EntityDiff::of(id, baseline()[id], m_current[id]))
                entries.push_back(std::move(*d));
        // The last argument is asked for the bytes of media and has none to give, so edits made
        // through this class use pictures that the package already holds.
        return std::make_unique<PptxPatcher>(m_package, m_read.anchors, baseline(), m_current,
                                             PresentationDiff(std::move(entries)),
                                             [](const MediaItem&) { return std::optional<QByteArray>(); });
    }
    // Saves in place; the edit of the patch.
    PackageEdit save() { return patcher()->patch(); }
    // The reason the save refuses with; empty when it does not refuse.
    QString refusal()
    {
        // Only the patcher's own refusal is caught. Another exception leaves this method and fails
        // the test instead of passing for a reason.
        try {
            (void)save();
        } catch (const PptxPatchUnsupported& refused) {
            return refused.reason();
        }
        return {};
    }

    // Taken from the fixture and not from the opened package, so expectations start from the text
    // the test put in, whatever a save has done since.
    [[nodiscard]] QString sourceSlide(const QString& part = kSlide) const { return QString::fromUtf8(m_fixture.part(part)); }

private:
    // The order of these members matters, since they are initialised in it: the package is opened
    // from the fixture, the document is read from the package, and the current model starts as a
    // copy of what was read.
    PptxPackageFixture m_fixture;
    Package m_package;
    PptxDocument m_read;
    Presentation m_current;
    std::vector<QString> m_changed;
};

// Gives an empty string when the edit holds no bytes for the part, which then differs from any
// expected slide.
std::string slideOf(const PackageEdit& edit, const QString& part = kSlide)
{
    const auto bytes = edit.bytesOf(part);
    return bytes ? bytes->toStdString() : std::string();
}

// The source text with each (from, to) replaced once; fails when a piece is
// missing, so an expectation cannot silently match the source.
std::string replaced(QString text, const std::vector<std::pair<QString, QString>>& edits)
{
    // The pairs are applied one after the other, each to the first match in the text as it then
    // stands. A piece that occurs several times on a slide therefore needs enough of its
    // surroundings to hit the right element first.
    for (const auto& [from, to] : edits) {
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(text.indexOf(from), from.size(), to);
    }
    return text.toStdString();
}

Ref<SlideObject> withFrame(const SlideObject& object, std::optional<EmuFrame> frame)
{
    return object.withFrame(std::move(frame));
}

// The change works on a copy of the base, and a new object is made from it. Everything outside the
// base is carried over.
Ref<SlideObject> withBase(const SlideObject& object, const std::function<void(ObjectBase&)>& change)
{
    ObjectBase base = object.base();
    change(base);
    return object.withBase(std::move(base));
}

// Copies the whole look first, so that the fill is the one difference the patcher sees. The object
// must have an appearance, and a null fill means that none is set, which is not the same as
// NoFill.
Ref<SlideObject> withFill(const SlideObject& object, Ref<Fill> fill)
{
    AppearanceProps look = *object.base().appearance;
    look.fill = std::move(fill);
    return object.withAppearance(makeRef<AppearanceProps>(std::move(look)));
}

// Needs a shape that already has a text body, as the content is taken from it. A shape without
// text has to be given a body through ShapeObject::withText. Body properties and list style are
// carried over.
Ref<ShapeObject> withText(const SlideObject& object, const std::function<Ref<TextContent>(const TextContent&)>& edit)
{
    const auto& shape = object.as<ShapeObject>();
    return shape.withText(shape.text()->copyWith({.content = edit(*shape.text()->content)}));
}

// The paragraph with its runs replaced.
Ref<Paragraph> paragraphWith(const Paragraph& paragraph, Paragraph::RunList runs)
{
    return paragraph.copyWith(nullptr, std::move(runs));
}

} // namespace

// The slide is compared as a whole. Had the shape been written anew, its foreign extensions, the
// style of its attributes or the text would differ from the source.
TEST(PptxPatchObjects, MovingAShapeChangesOnlyItsTransform)
{
    Patched deck;
    deck.edit("Box", [](const SlideObject& o) { return withFrame(o, EmuFrame(500, 600, 7000, 8000)); });
    const PackageEdit edit = deck.save();
    EXPECT_EQ(slideOf(edit), replaced(deck.sourceSlide(), {{"<a:off x=\"100\" y=\"200\"/>", "<a:off x=\"500\" y=\"600\"/>"},
                                                          {"<a:ext cx=\"3000\" cy=\"4000\"/>", "<a:ext cx=\"7000\" cy=\"8000\"/>"}}));
}

TEST(PptxPatchObjects, RotationAndFlipsGoIntoTheTransformAttributes)
{
    struct Case {
        EmuFrame frame;
        QString startTag;
    };
    // The file counts rotation in 60000ths of a degree from 0 up to a full turn: 90 gives 5400000,
    // and -90 becomes 270, so 16200000. A rotation of 0 and a flip that is off write no attribute.
    const std::vector<Case> cases{
        {EmuFrame(100, 200, 3000, 4000, 90), "<a:xfrm rot=\"5400000\">"},
        {EmuFrame(100, 200, 3000, 4000, -90), "<a:xfrm rot=\"16200000\">"},
        {EmuFrame(100, 200, 3000, 4000, 0, true), "<a:xfrm flipH=\"1\">"},
        {EmuFrame(100, 200, 3000, 4000, 30, false, true), "<a:xfrm rot=\"1800000\" flipV=\"1\">"},
    };
    for (const Case& c : cases) {
        Patched deck;
        deck.edit("Box", [&](const SlideObject& o) { return withFrame(o, c.frame); });
        // The offset is part of the searched piece because other shapes on the slide have a plain
        // a:xfrm too.
        EXPECT_EQ(slideOf(deck.save()), replaced(deck.sourceSlide(), {{"<a:xfrm><a:off x=\"100\"", c.startTag + "<a:off x=\"100\""}}))
            << c.startTag.toStdString();
    }
}

// The plain shape has no transform. The new one must come before the geometry, as the schema
// orders them, and the foreign element that stands first keeps its place.
TEST(PptxPatchObjects, ANewTransformLandsInSchemaOrder)
{
    Patched deck;
    deck.edit("Plain", [](const SlideObject& o) { return withFrame(o, EmuFrame(1, 2, 3, 4)); });
    EXPECT_EQ(slideOf(deck.save()),
              replaced(deck.sourceSlide(), {{"<x:foo xmlns:x=\"urn:x\"/><a:prstGeom",
                                             "<x:foo xmlns:x=\"urn:x\"/><a:xfrm><a:off x=\"1\" y=\"2\"/>"
                                             "<a:ext cx=\"3\" cy=\"4\"/></a:xfrm><a:prstGeom"}}));
}

TEST(PptxPatchObjects, FillsAreReplacedInPlaceOrInsertedInSchemaOrder)
{
    struct Case {
        const char* name;
        const char* object;
        Ref<Fill> fill;
        std::pair<QString, QString> edit;
    };
    // Recolouring exchanges the colour inside the solidFill that is there. A null fill removes the
    // element, so the shape falls back to what it inherits, while NoFill writes noFill and paints
    // nothing. A first fill has to go between the geometry and the extension list.
    const std::vector<Case> cases{
        {"recoloured", "Box", ColorFill::make(FixedColor::make(0x0000FF)),
         {"<a:srgbClr val=\"FF0000\"/>", "<a:srgbClr val=\"0000FF\"/>"}},
        {"unset", "Box", nullptr, {"<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>", ""}},
        {"no paint", "Box", NoFill::instance(),
         {"<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>", "<a:noFill/>"}},
        {"first fill", "Plain", ColorFill::make(FixedColor::make(0x00FF00)),
         {"</a:prstGeom><a:extLst>", "</a:prstGeom><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill><a:extLst>"}},
    };
    for (const Case& c : cases) {
        Patched deck;
        deck.edit(c.object, [&](const SlideObject& o) { return withFill(o, c.fill); });
        EXPECT_EQ(slideOf(deck.save()), replaced(deck.sourceSlide(), {c.edit})) << c.name;
    }
}

TEST(PptxPatchObjects, NamesAltTextAndFlagsEditTheNonVisualProperties)
{
    struct Case {
        const char* name;
        const char* object;
        std::function<void(ObjectBase&)> change;
        std::vector<std::pair<QString, QString>> edits;
    };
    // Cleared alt text takes its attribute away instead of leaving an empty one. A picture that
    // already has picLocks gets the two lock attributes added to it, while a shape without locks
    // gets a new spLocks. Elements that were closed at once, such as cNvPr or nvPr, open up to
    // take a child.
    const std::vector<Case> cases{
        {"renamed, alt text cleared", "Box",
         [](ObjectBase& b) {
             b.name = "Renamed";
             b.altText.clear();
         },
         {{"name=\"Box\" descr=\"old alt\"", "name=\"Renamed\""}}},
        {"hidden", "Box", [](ObjectBase& b) { b.hidden = true; }, {{"name=\"Box\" descr=\"old alt\"", "name=\"Box\" descr=\"old alt\" hidden=\"1\""}}},
        // The part's names declare the extension's prefix on the root as well.
        {"decorative", "Plain", [](ObjectBase& b) { b.decorative = true; },
         {{"relationships\">", "relationships\" xmlns:adec=\"http://schemas.microsoft.com/office/drawing/2017/decorative\">"},
          {"<p:cNvPr id=\"3\" name=\"Plain\"/>",
           "<p:cNvPr id=\"3\" name=\"Plain\"><a:extLst><a:ext uri=\"{C183D7F6-B498-43B3-948B-1728B52AA6E4}\">"
           "<adec:decorative xmlns:adec=\"http://schemas.microsoft.com/office/drawing/2017/decorative\" val=\"1\"/>"
           "</a:ext></a:extLst></p:cNvPr>"}}},
        {"linked to a placeholder", "Plain",
         [](ObjectBase& b) { b.placeholder = PlaceholderLink{PlaceholderRole::body, 2}; },
         {{"name=\"Plain\"/><p:cNvSpPr/><p:nvPr/>", "name=\"Plain\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"body\" idx=\"2\"/></p:nvPr>"}}},
        {"picture locked", "Photo", [](ObjectBase& b) { b.locked = true; },
         {{"<a:picLocks noChangeAspect=\"1\"/>", "<a:picLocks noChangeAspect=\"1\" noMove=\"1\" noResize=\"1\"/>"}}},
        {"shape locked", "Plain", [](ObjectBase& b) { b.locked = true; },
         {{"name=\"Plain\"/><p:cNvSpPr/>", "name=\"Plain\"/><p:cNvSpPr><a:spLocks noMove=\"1\" noResize=\"1\"/></p:cNvSpPr>"}}},
    };
    // Every case gets a deck of its own, so that one edit cannot show up in the expectation of the
    // next.
    for (const Case& c : cases) {
        Patched deck;
        deck.edit(c.object, [&](const SlideObject& o) { return withBase(o, c.change); });
        EXPECT_EQ(slideOf(deck.save()), replaced(deck.sourceSlide(), c.edits)) << c.name;
    }
}

TEST(PptxPatchObjects, ChangedTextRewritesOnlyTheChangedRuns)
{
    struct Case {
        const char* name;
        int paragraph;
        std::function<Paragraph::RunList(const Paragraph::RunList&)> runs;
        std::pair<QString, QString> edit;
    };
    // A replaced word changes the text of the run it stands in. Text that is purely added becomes
    // a run of its own: "Second!" leaves "Second" alone and adds a run with "!" and a copy of the
    // neighbour's properties. Both cases reuse the props of the run as read, so the text is the
    // only difference.
    const std::vector<Case> cases{
        {"one word of a run", 0,
         [](const Paragraph::RunList& r) { return Paragraph::RunList{TextRun::make("one TWO three", r[0]->props)}; },
         {"one two three", "one TWO three"}},
        {"appended to a run", 1,
         [](const Paragraph::RunList& r) { return Paragraph::RunList{TextRun::make("Second!", r[0]->props)}; },
         {"<a:t>Second</a:t></a:r>", "<a:t>Second</a:t></a:r><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>!</a:t></a:r>"}},
    };
    for (const Case& c : cases) {
        Patched deck;
        deck.edit("Box", [&](const SlideObject& o) {
            return withText(o, [&](const TextContent& content) {
                auto paragraphs = content.paragraphs;
                paragraphs[c.paragraph] = paragraphWith(*paragraphs[c.paragraph], c.runs(paragraphs[c.paragraph]->runs));
                return TextContent::make(std::move(paragraphs));
            });
        });
        EXPECT_EQ(slideOf(deck.save()), replaced(deck.sourceSlide(), {c.edit})) << c.name;
    }
}

// The model splits one run into three, and the file has to follow. The middle run gets a copy of
// the source rPr with b changed from 0 to 1, so that lang and dirty survive although bold is all
// that was edited.
TEST(PptxPatchObjects, BoldingAWordSplitsTheRunAndPatchesACopyOfItsProperties)
{
    Patched deck;
    deck.edit("Box", [](const SlideObject& o) {
        return withText(o, [](const TextContent& content) {
            auto paragraphs = content.paragraphs;
            const auto plain = paragraphs[0]->runs[0]->props;
            RunProps bold = *plain;
            bold.bold = true;
            // The outer runs share the props as read, and the spaces stay with them, so the three
            // texts still join to "one two three".
            paragraphs[0] = paragraphWith(*paragraphs[0], {TextRun::make("one ", plain),
                                                           TextRun::make("two", makeRef<RunProps>(bold)),
                                                           TextRun::make(" three", plain)});
            return TextContent::make(std::move(paragraphs));
        });
    });
    EXPECT_EQ(slideOf(deck.save()),
              replaced(deck.sourceSlide(),
                       {{"<a:r><a:rPr lang=\"en-US\" b=\"0\" dirty=\"0\"/><a:t>one two three</a:t></a:r>",
                         "<a:r><a:rPr lang=\"en-US\" b=\"0\" dirty=\"0\"/><a:t>one </a:t></a:r>"
                         "<a:r><a:rPr lang=\"en-US\" b=\"1\" dirty=\"0\"/><a:t>two</a:t></a:r>"
                         "<a:r><a:rPr lang=\"en-US\" b=\"0\" dirty=\"0\"/><a:t> three</a:t></a:r>"}}));
}

TEST(PptxPatchObjects, ConnectorEndsAndLinesAreEditedInPlace)
{
    // Two edits of one connector are saved together: an end that did not exist and a wider line.
    Patched deck;
    const QString plain = deck.idOf("Plain");
    deck.edit("Link", [&](const SlideObject& o) {
        const auto& connector = o.as<ConnectorObject>();
        // The model names the glued object by its entity id. In the file this must become the
        // shape id, so the end appears as id 3, the plain shape's, with connection site 2.
        auto glued = connector.withEnds(connector.start(), ConnectorEnd{plain, 2});
        // The look is put on the connector that already has its new end. Starting from o again
        // would lose that end.
        AppearanceProps look = *glued->base().appearance;
        StrokeProps stroke = *look.stroke;
        stroke.width = 25400;
        look.stroke = makeRef<StrokeProps>(stroke);
        return glued->withAppearance(makeRef<AppearanceProps>(look));
    });
    // Only the w attribute of the line changes. Its fill and its extension are still there, which
    // a line written anew would not have.
    EXPECT_EQ(slideOf(deck.save()),
              replaced(deck.sourceSlide(), {{"<a:stCxn id=\"2\" idx=\"1\"/>", "<a:stCxn id=\"2\" idx=\"1\"/><a:endCxn id=\"3\" idx=\"2\"/>"},
                                            {"<a:ln w=\"12700\">", "<a:ln w=\"25400\">"}}));
}

TEST(PptxPatchObjects, PictureAdjustmentsLandInTheBlip)
{
    Patched deck;
    deck.edit("Photo", [](const SlideObject& o) {
        const auto& picture = o.as<ImageObject>();
        // The crop is given as left, top, width and height: 0.1 + 0.9 reaches the right edge, so
        // only l="10000" is written. Brightness 0.2 becomes 20000 in the lum element that was
        // there, and a contrast of 0 writes nothing.
        return picture.copyWith({.brightness = 0.2, .contrast = 0.0, .crop = ImageCrop{0.1, 0.0, 0.9, 1.0}, .grayscale = true});
    });
    // Order counts here: grayscl goes before lum inside the blip, and srcRect follows the blip,
    // ahead of the stretch.
    EXPECT_EQ(slideOf(deck.save()),
              replaced(deck.sourceSlide(), {{"<a:lum bright=\"10000\"/></a:blip>",
                                             "<a:grayscl/><a:lum bright=\"20000\"/></a:blip><a:srcRect l=\"10000\"/>"}}));
}

// A picture with a vector version: another picture put in, or the vector version dropped,
// takes the vector version's extension with it (else other programs go on showing the old
// drawing), and another picture drops what referred to the old one's parts too; an extension
// that names no part stays.
TEST(PptxPatchObjects, AnotherPictureOrNoVectorVersionTakesTheOldVersionsAway)
{
    // The blip carries three extensions that should fare differently: one that names no part, one
    // that names a part through rId12, and the vector version through rId10.
    const QByteArray svgPhoto =
        "<p:pic><p:nvPicPr><p:cNvPr id=\"6\" name=\"Drawn\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
        "<a:blip r:embed=\"rId9\"><a:extLst>"
        "<a:ext uri=\"{28A0092B-C50C-407E-A947-70E740481C1C}\"><a14:useLocalDpi "
        "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" val=\"0\"/></a:ext>"
        "<a:ext uri=\"{BEBA8EAE-BF5A-486C-A8C5-ECC9F3942E4B}\"><x:hd xmlns:x=\"urn:x\" r:embed=\"rId12\"/></a:ext>"
        "<a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\"><asvg:svgBlip "
        "xmlns:asvg=\"http://schemas.microsoft.com/office/drawing/2016/SVG/main\" r:embed=\"rId10\"/></a:ext>"
        "</a:extLst></a:blip><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
        "<a:ext cx=\"50\" cy=\"50\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
    // A second picture with a name, shape id and relationship of its own, so that the model knows
    // another medium which the drawn picture can be switched to.
    const QByteArray other = QByteArray(kPhoto).replace("id=\"5\" name=\"Photo\"", "id=\"7\" name=\"Other\"").replace("rId9", "rId11");
    // The relationships must be there before the package is read, as the markup above refers to
    // rId10, rId11 and rId12.
    const auto parts = [](PptxPackageFixture& deck) {
        deck.put(QStringLiteral("ppt/media/image2.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>");
        deck.relate(kSlide, PptxFixtureTypes::image, QStringLiteral("ppt/media/image2.svg"), QStringLiteral("rId10"));
        deck.put(QStringLiteral("ppt/media/image3.png"), kPng);
        deck.relate(kSlide, PptxFixtureTypes::image, QStringLiteral("ppt/media/image3.png"), QStringLiteral("rId11"));
        deck.put(QStringLiteral("ppt/media/hd1.wdp"), "hd");
        deck.relate(kSlide, PptxFixtureTypes::image, QStringLiteral("ppt/media/hd1.wdp"), QStringLiteral("rId12"));
    };
    const auto kept = [](const std::string& slide, const char* what) {
        return slide.find(what) != std::string::npos;
    };
    for (const bool anotherPicture : {false, true}) {
        SCOPED_TRACE(anotherPicture ? "another picture" : "the vector version dropped");
        Patched deck(svgPhoto + other, kPair, parts);
        const auto& drawn = deck.object("Drawn")->as<ImageObject>();
        // Stops here if the reader found no vector version, since a check that it has gone would
        // then prove nothing.
        ASSERT_TRUE(drawn.svgMediaId()) << "the vector version was not read";
        const QString otherMedia = deck.object("Other")->as<ImageObject>().mediaId();
        // image1.png and image3.png have the same bytes in this deck, yet they must count as two
        // media, or switching between them would be no change.
        ASSERT_NE(otherMedia, drawn.mediaId());
        // The first form keeps the object and gives it the other medium. The second builds the
        // picture anew from id, base and medium, which leaves it without a vector version.
        deck.put(anotherPicture ? drawn.copyWith({.mediaId = otherMedia})
                                : makeRef<ImageObject>(drawn.id(), drawn.base(), drawn.mediaId()));
        const PackageEdit edit = deck.save();
        const std::string slide = slideOf(edit);
        EXPECT_FALSE(kept(slide, "svgBlip")) << "the old vector version stayed\n" << slide;
        EXPECT_TRUE(kept(slide, "<a14:useLocalDpi")) << "an extension that names no part went\n" << slide;
        // The extension with rId12 belongs to the old picture. It stays while that picture is
        // shown and has to go once another one takes its place.
        EXPECT_EQ(kept(slide, "x:hd"), !anotherPicture) << "the extension naming the old picture's part\n" << slide;
        // The other picture is already related to this slide, so its relationship rId11 is used
        // again. With just the vector version dropped, rId9 stays.
        EXPECT_TRUE(kept(slide, anotherPicture ? "<a:blip r:embed=\"rId11\">" : "<a:blip r:embed=\"rId9\">")) << slide;

        Package saved = openPackage(zippedEdit(edit));
        // Reading back catches what a text search can miss: the reader must not find a vector
        // version by any other way either.
        const PptxDocument again = PptxReader::read(saved);
        for (const auto& object : again.presentation.objectsUnder(*again.presentation.slides().front())) {
            if (object->base().name == "Drawn") {
                EXPECT_EQ(object->as<ImageObject>().svgMediaId(), std::nullopt) << "the vector version read back";
            }
        }
    }
}

// Each case makes a change that saving in place cannot express and expects the exact reason. An
// empty reason would mean that the save went through, so that fails as well.
TEST(PptxPatchObjects, RefusesChangesWithoutAnInPlaceForm)
{
    struct Case {
        const char* name;
        const char* object;
        std::function<Ref<SlideObject>(const SlideObject&, const Presentation&)> change;
        QString reason;
    };
    const std::vector<Case> cases{
        {"corner radius on an ellipse", "Plain",
         [](const SlideObject& o, const Presentation&) {
             // A radius can be written for a rectangle, which turns into roundRect, but this shape
             // has the ellipse preset.
             AppearanceProps look = *o.base().appearance;
             look.cornerRadius = 100;
             return o.withAppearance(makeRef<AppearanceProps>(look));
         },
         "appearance.cornerRadius"},
        {"a footer field in an ordinary shape", "Box",
         [](const SlideObject& o, const Presentation&) {
             return withText(o, [](const TextContent& content) {
                 auto paragraphs = content.paragraphs;
                 RunProps field;
                 field.field = FieldKind::footer;
                 // A field takes one character in the model's text, the object replacement
                 // character U+FFFC, and its kind is in the run's props.
                 paragraphs[1] = paragraphWith(*paragraphs[1], {TextRun::make(QString(QChar(0xFFFC)), makeRef<RunProps>(field))});
                 return TextContent::make(std::move(paragraphs));
             });
         },
         "text.footerField"},
        {"moved to another slide", "Plain",
         [](const SlideObject& o, const Presentation& current) {
             // Only the parent changes, and that is enough for the refusal. The second slide is
             // another part with its own relationships and shape ids.
             const QString second = current.slides()[1]->id();
             return withBase(o, [&](ObjectBase& b) { b.parentId = second; });
         },
         "links.otherPart"},
        {"a group's fill", "Pair",
         [](const SlideObject& o, const Presentation&) { return withFill(o, ColorFill::make(FixedColor::make(0x123456))); }, "appearance"},
        {"a click action the file cannot hold", "Box",
         [](const SlideObject& o, const Presentation&) {
             return withBase(o, [](ObjectBase& b) { b.action = LinkAction(PreservedAction{"macro", {}}); });
         },
         "behavior"},
        {"a named style the package does not hold", "Box",
         [](const SlideObject& o, const Presentation&) {
             return withBase(o, [](ObjectBase& b) { b.styleId = QStringLiteral("unknown style"); });
         },
         "links.style"},
        {"kept markup of the object", "Box",
         [](const SlideObject& o, const Presentation&) { return withBase(o, [](ObjectBase& b) { b.extras = Extras(SourceFormat::pptx, {ExtraItem{"k", "n", "<x/>"}}); }); },
         "extras"},
    };
    for (const Case& c : cases) {
        Patched deck;
        // The case is given the current model too, because moving to another slide needs the id of
        // that slide.
        deck.edit(c.object, [&](const SlideObject& o) { return c.change(o, deck.current()); });
        EXPECT_EQ(deck.refusal(), c.reason) << c.name;
    }
}

// Several kinds of edits on two shapes are saved together and read back as values, so this holds
// whatever the exact form of the markup is.
TEST(PptxPatchObjects, ASavedPackageReadsBackIntoTheEditedValues)
{
    Patched deck;
    // Taken before the edit, because the shape is renamed below and can then no longer be found as
    // "Box".
    const QString box = deck.idOf("Box");
    deck.edit("Box", [](const SlideObject& o) {
        // The steps build on one another: frame, then name, then text. All of them go into one new
        // object, so the patcher gets a single difference for the box.
        auto moved = withBase(*withFrame(o, EmuFrame(500, 600, 7000, 8000, 45)), [](ObjectBase& b) { b.name = "Renamed"; });
        return withText(*moved, [](const TextContent& content) {
            auto paragraphs = content.paragraphs;
            paragraphs[0] = paragraphWith(*paragraphs[0], {TextRun::make("one TWO three", paragraphs[0]->runs[0]->props)});
            return TextContent::make(std::move(paragraphs));
        });
    });
    deck.edit("Plain", [](const SlideObject& o) { return withFill(*withFrame(o, EmuFrame(1, 2, 3, 4)), ColorFill::make(FixedColor::make(0x00FF00))); });
    const PackageEdit edit = deck.save();

    Package saved = openPackage(zippedEdit(edit));
    const PptxDocument again = PptxReader::read(saved);
    const auto slide = again.presentation.slides().front();
    Ref<SlideObject> renamed, plain;
    for (const auto& object : again.presentation.objectsUnder(*slide)) {
        if (object->base().name == "Renamed")
            renamed = object;
        if (object->base().name == "Plain")
            plain = object;
    }
    ASSERT_TRUE(renamed);
    ASSERT_TRUE(plain);
    // Compared with the edited model instead of literal numbers, so the rotation of 45 is covered
    // along with position and size.
    EXPECT_EQ(renamed->base().frame, deck.current().object(box)->base().frame);
    // Plain text joins paragraphs with a line break. The second one was not edited and must still
    // be there.
    EXPECT_EQ(renamed->text()->content->plainText(), "one TWO three\nSecond");
    EXPECT_EQ(plain->base().frame, EmuFrame(1, 2, 3, 4));
    EXPECT_EQ(*plain->base().appearance->fill, *ColorFill::make(FixedColor::make(0x00FF00)));
}

// A paragraph's own settings changed in a saved deck land in the pPr of that paragraph
// alone, the runs and the other paragraph untouched, and read back as set.
TEST(PptxPatchObjects, ParagraphSettingsAreEditedInTheirOwnParagraph)
{
    // The numbers are in the file's own units: margins in EMU, where 457200 is half an inch, point
    // spacing in hundredths of a point, so 1200 is 12 pt, and percentages in thousandths, so
    // 150000 is 150 %. The negative indent makes a hanging first line.
    ParagraphProps set;
    set.alignment = ParagraphAlign::center;
    set.marginLeft = 457200;
    set.indent = -228600;
    set.spaceBefore = TextSpacing::ofPoints(1200);
    set.lineSpacing = TextSpacing::ofPercent(150000);
    set.bullet = Bullet(CharBullet{QStringLiteral("-")});
    Patched deck;
    deck.edit("Box", [&set](const SlideObject& o) {
        return withText(o, [&set](const TextContent& content) {
            auto paragraphs = content.paragraphs;
            const auto& first = *paragraphs[0];
            // No runs are passed, so the paragraph keeps the ones it was read with, and the
            // difference is limited to its settings.
            paragraphs[0] = first.copyWith(first.props->copyWith({.level = 1, .props = makeRef<ParagraphProps>(set)}));
            return TextContent::make(std::move(paragraphs));
        });
    });
    const PackageEdit edit = deck.save();
    const std::string slide = slideOf(edit);
    // The source paragraph has no pPr, so one must be made, and it has to come before the runs.
    // Line spacing is expected as its first child. The level counts from 0, so 1 is the second
    // level.
    EXPECT_NE(slide.find("<a:p><a:pPr lvl=\"1\" marL=\"457200\" indent=\"-228600\" algn=\"ctr\"><a:lnSpc>"),
              std::string::npos)
        << "the paragraph's attributes\n" << slide;
    EXPECT_NE(slide.find("<a:r><a:rPr lang=\"en-US\" b=\"0\" dirty=\"0\"/><a:t>one two three</a:t></a:r></a:p>"),
              std::string::npos)
        << "the runs were rewritten\n" << slide;
    EXPECT_NE(slide.find("<a:p><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>Second</a:t></a:r></a:p>"), std::string::npos)
        << "the other paragraph changed\n" << slide;

    Package saved = openPackage(zippedEdit(edit));
    const PptxDocument again = PptxReader::read(saved);
    Ref<SlideObject> box;
    for (const auto& object : again.presentation.objectsUnder(*again.presentation.slides().front()))
        if (object->base().name == "Box")
            box = object;
    ASSERT_TRUE(box && box->text());
    const auto& back = *box->text()->content->paragraphs.at(0)->props;
    EXPECT_EQ(back.level, 1);
    // Compares the whole set of properties, so a value that was lost and one that crept in both
    // fail.
    EXPECT_EQ(*back.props, set) << back.props->toString().toStdString();
    // The other paragraph has no alignment of its own, not even a default one, which shows that
    // nothing spilled over to it.
    EXPECT_EQ(box->text()->content->paragraphs.at(1)->props->props->alignment, std::nullopt);
}

TEST(PptxPatchObjects, BodyPropertiesAndListStylesKeepWhatTheModelDoesNotDescribe)
{
    Patched deck;
    deck.edit("Box", [](const SlideObject& o) {
        const auto& shape = o.as<ShapeObject>();
        // Starts from the body properties as read and changes two of them, so the inset changes in
        // place, the anchor is new, and rot="0" has to survive.
        BodyProps props = *shape.text()->props;
        props.insetLeft = 2000;
        props.anchor = TextAnchor::bottom;
        RunProps bold;
        bold.bold = true;
        TextLevels levels = *shape.text()->listStyle;
        // The position in the list gives the level: the first entry is empty and writes nothing,
        // the second becomes lvl2pPr. The list style was an empty element and opens up to hold it.
        levels.levels = {TextLevelStyle::empty(),
                         makeRef<TextLevelStyle>(TextLevelStyle{ParagraphProps::empty(), makeRef<RunProps>(bold)})};
        return shape.withText(shape.text()->copyWith(
            {.listStyle = makeRef<TextLevels>(std::move(levels)), .props = makeRef<BodyProps>(props)}));
    });
    EXPECT_EQ(slideOf(deck.save()),
              replaced(deck.sourceSlide(), {{"<a:bodyPr rot=\"0\" lIns=\"1000\"/><a:lstStyle/>",
                                             "<a:bodyPr rot=\"0\" lIns=\"2000\" anchor=\"b\"/>"
                                             "<a:lstStyle><a:lvl2pPr><a:defRPr b=\"1\"/></a:lvl2pPr></a:lstStyle>"}}));
}

// A paragraph taken over from the model as read is still matched with its source element, so
// moving it moves that element with all its attributes, such as dirty.
TEST(PptxPatchObjects, ParagraphsKeepTheirSourceElementsWhenMovedOrDropped)
{
    // These two strings repeat the box's paragraphs exactly as the source slide has them. A change
    // to one side needs the same change on the other.
    const QString first = "<a:p><a:r><a:rPr lang=\"en-US\" b=\"0\" dirty=\"0\"/><a:t>one two three</a:t></a:r></a:p>";
    const QString second = "<a:p><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>Second</a:t></a:r></a:p>";
    struct Case {
        const char* name;
        std::function<TextContent::ParagraphList(const TextContent::ParagraphList&)> paragraphs;
        QString result;
    };
    // Dropping all paragraphs still leaves an empty a:p, because a text body in the file must have
    // at least one. The added paragraph was made in the model and has no source element, so it is
    // written from its text alone, without run properties.
    const std::vector<Case> cases{
        {"swapped", [](const auto& p) { return TextContent::ParagraphList{p[1], p[0]}; }, second + first},
        {"first dropped", [](const auto& p) { return TextContent::ParagraphList{p[1]}; }, second},
        {"all dropped", [](const auto&) { return TextContent::ParagraphList{}; }, "<a:p/>"},
        {"one added without key", [](const auto& p) {
             return TextContent::ParagraphList{p[0], p[1], Paragraph::make(ParagraphAttrs::defaults(),
                                                                            {TextRun::make("Third", RunProps::empty())})};
         }, first + second + "<a:p><a:r><a:t>Third</a:t></a:r></a:p>"},
    };
    for (const Case& c : cases) {
        Patched deck;
        deck.edit("Box", [&](const SlideObject& o) {
            return withText(o, [&](const TextContent& content) { return TextContent::make(c.paragraphs(content.paragraphs)); });
        });
        EXPECT_EQ(slideOf(deck.save()), replaced(deck.sourceSlide(), {{first + second, c.result}})) << c.name;
    }
}

TEST(PptxPatchObjects, TextBodiesAreRemovedOrWrittenFresh)
{
    {
        Patched deck;
        // A null body means that the shape has no text at all, so the whole txBody element has to
        // go and not just its paragraphs.
        deck.edit("Box", [](const SlideObject& o) { return o.as<ShapeObject>().withText(nullptr); });
        const std::string saved = slideOf(deck.save());
        const QString source = deck.sourceSlide();
        // The box is the only shape on this slide with text, so the first txBody and the first end
        // tag belong together.
        const qsizetype from = source.indexOf("<p:txBody>");
        const qsizetype to = source.indexOf("</p:txBody>") + QStringLiteral("</p:txBody>").size();
        EXPECT_EQ(saved, replaced(source, {{source.mid(from, to - from), ""}}));
    }
    {
        Patched deck;
        deck.edit("Plain", [](const SlideObject& o) {
            return o.as<ShapeObject>().withText(TextBody::plain("Fresh"));
        });
        // The new body goes after spPr. The following connector is part of the searched piece to
        // pin it to the plain shape, as the box's spPr ends in the same tags.
        EXPECT_EQ(slideOf(deck.save()),
                  replaced(deck.sourceSlide(),
                           {{"</a:extLst></p:spPr></p:sp><p:cxnSp>",
                             "</a:extLst></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>Fresh</a:t></a:r>"
                             "</a:p></p:txBody></p:sp><p:cxnSp>"}}));
    }
}

// The file has no opacity for a shape as a whole, so 0.5 is spread over its colours as alpha
// 50000.
TEST(PptxPatchObjects, OpacityReachesTheFileAsTheAlphaOfColours)
{
    Patched deck;
    deck.edit("Box", [](const SlideObject& o) {
        AppearanceProps look = *o.base().appearance;
        look.opacity = 0.5;
        return o.withAppearance(makeRef<AppearanceProps>(look));
    });
    const QString saved = QString::fromStdString(slideOf(deck.save()));
    // Three faded colours are expected: the shape's fill and one for each of the two runs. A run
    // without a colour of its own must be given one, or it would stay opaque.
    EXPECT_TRUE(saved.contains("<a:solidFill><a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill>"));
    // Both runs take their resolved colour, faded, and keep their other properties.
    EXPECT_EQ(saved.count("<a:alpha val=\"50000\"/>"), 3);
    EXPECT_TRUE(saved.contains("<a:rPr lang=\"en-US\" dirty=\"0\"><a:solidFill>"));
    EXPECT_FALSE(saved.contains("opacity"));
}

// A pattern is drawn as one colour, but a save in place keeps the file's own
// pattern when the shape is moved and its text edited; a new package writes
// the colour the pattern showed.
TEST(PptxPatchObjects, APatternFillStaysTheFilesWhenItsShapeIsEdited)
{
    const QByteArray pattern =
        "<a:pattFill prst=\"wdUpDiag\"><a:fgClr><a:srgbClr val=\"000000\"/></a:fgClr><a:bgClr>"
        "<a:srgbClr val=\"FFFFFF\"><a:alpha val=\"0\"/></a:srgbClr></a:bgClr></a:pattFill>";
    const QByteArray hatched =
        "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Hatched\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
        "<p:spPr><a:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\"3000\" cy=\"4000\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>" + pattern + "</p:spPr>"
        "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>Note</a:t></a:r></a:p></p:txBody></p:sp>";
    // The hatched shape is alone in this deck, with no second slide, so the searches below can
    // take any match on the slide as its own.
    Patched deck(hatched, {});
    const Ref<Fill> read = deck.object("Hatched")->base().appearance->fill;
    ASSERT_TRUE(read && read->is<ColorFill>());
    // The pattern's background is fully transparent, so the one colour is the black of the
    // foreground with an opacity of 0.375. This is what the model knows of the pattern.
    EXPECT_EQ(read->as<ColorFill>().color->toString(), QStringLiteral("FixedColor(#000000, 0.375)"));
    deck.edit("Hatched", [](const SlideObject& o) {
        // Moves the shape and types one letter, but leaves the fill alone, so the patcher has no
        // reason to touch the pattern.
        return withText(*withFrame(o, EmuFrame(500, 600, 7000, 8000)), [](const TextContent& content) {
            const auto& paragraph = *content.paragraphs.at(0);
            return TextContent::make({paragraphWith(
                paragraph, {TextRun::make(QStringLiteral("Noted"), paragraph.runs.at(0)->props)})});
        });
    });
    const std::string saved = slideOf(deck.save());
    EXPECT_NE(saved.find(pattern.toStdString()), std::string::npos) << saved;
    EXPECT_EQ(saved.find("solidFill"), std::string::npos) << saved;
    // Adding "d" to "Note" is a pure insertion, so the letter arrives in a run of its own.
    EXPECT_NE(saved.find("<a:t>d</a:t>"), std::string::npos) << saved; // the typed letter

    const auto noMedia = [](const MediaItem&) -> std::optional<QByteArray> { return std::nullopt; };
    // The same model written as a new package has no source markup to keep, so the pattern comes
    // out as the single colour, its opacity 0.375 as alpha 37500.
    const CodecGenerated generated = PptxGenerator(deck.current(), noMedia, std::nullopt).generate();
    QByteArray slide;
    // Looks among the planned entries for the slide and takes it only if it comes with new bytes.
    for (const PlannedEntry& entry : generated.entries)
        if (entry.name() == kSlide && entry.asNew())
            slide = entry.asNew()->bytes;
    EXPECT_TRUE(slide.contains("<a:solidFill><a:srgbClr val=\"000000\"><a:alpha val=\"37500\"/></a:srgbClr></a:solidFill>"))
        << slide.toStdString();
}

TEST(PptxPatchObjects, GroupsMoveTheirTransformAndShapesChangeTheirPreset)
{
    {
        Patched deck;
        // Only off and ext change. The child coordinate space stays at 100 by 100, so the children
        // are scaled by the file format itself: the inner shape, 20 wide, is drawn 40 wide in a
        // group of 200.
        deck.edit("Pair", [](const SlideObject& o) { return withFrame(o, EmuFrame(40, 50, 200, 100)); });
        const QString part = QStringLiteral("ppt/slides/slide2.xml");
        // The group is on the second slide, so both the edit and the source have to be asked for
        // that part.
        EXPECT_EQ(slideOf(deck.save(), part),
                  replaced(deck.sourceSlide(part), {{"<a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/><a:chOff",
                                                     "<a:off x=\"40\" y=\"50\"/><a:ext cx=\"200\" cy=\"100\"/><a:chOff"}}));
    }
    {
        Patched deck;
        deck.edit("Box", [](const SlideObject& o) {
            return o.as<ShapeObject>().withGeometry(PresetGeometry::make(QStringLiteral("ellipse")));
        });
        // The fill is part of the searched piece, since the picture has a rect geometry too. The
        // fill itself must stay.
        EXPECT_EQ(slideOf(deck.save()), replaced(deck.sourceSlide(), {{"<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill>",
                                                                       "<a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom><a:solidFill>"}}));
    }
}

// Drives the writing of new objects directly, without a save, to see the element tree and what the
// patcher remembers of it for later steps.
TEST(PptxPatchObjects, FreshElementsTakeNewShapeIdsAndRegisterTheirText)
{
    Patched deck;
    const QString slide = deck.current().slides().front()->id();
    auto shapeIn = [](const QString& id, const QString& parent, Ref<TextBody> text) {
        ObjectBase base;
        base.parentId = parent;
        base.name = id;
        base.frame = EmuFrame(0, 0, 10, 10);
        return makeRef<ShapeObject>(id, base, PresetGeometry::make(QStringLiteral("rect")), std::move(text));
    };
    ObjectBase groupBase;
    groupBase.parentId = slide;
    groupBase.name = "Fresh group";
    groupBase.frame = EmuFrame(0, 0, 10, 10);
    // The group names its children before they are stored. That is fine here, as the patcher is
    // made after all three are in the model.
    deck.put(makeRef<GroupObject>("g", groupBase, QStringList{"a", "b"}, EmuRect{0, 0, 10, 10}));
    deck.put(shapeIn("a", "g", TextBody::plain("first\nsecond")));
    deck.put(shapeIn("b", "g", nullptr));

    auto patcher = deck.patcher();
    // Writing the group writes its children along with it, so one call covers all three objects.
    const XElementPtr group = patcher->writeObject(*deck.current().object("g"), kSlide, true);
    ASSERT_TRUE(group);
    // Collects name and shape id in document order, in which the group comes ahead of its
    // children.
    std::vector<QString> ids;
    for (const XElement* cNvPr : group->descendants())
        if (cNvPr->localName() == u"cNvPr")
            ids.push_back(cNvPr->attr(u"name").value_or(QString()) + u'=' + cNvPr->attr(u"id").value_or(QString()));
    // The slide's highest id is 5: the group and its children follow it.
    EXPECT_EQ(ids, (std::vector<QString>{"Fresh group=6", "a=7", "b=8"}));
    const auto children = group->elements(PptxNamespaces::p, u"sp").toVector();
    ASSERT_EQ(children.size(), 2u);
    // The last shape is also the group's last child, so nothing was written after it.
    EXPECT_EQ(group->childNodes().back().get(), children.back());

    // The patcher must find the very element it has just made, so that later steps edit that one
    // and not a copy.
    EXPECT_EQ(patcher->elementOf("g"), group.get());
    XElement* body = patcher->liveTextBody("a");
    ASSERT_TRUE(body);
    const auto paragraphs = patcher->sourceParagraphs("a");
    ASSERT_EQ(paragraphs.size(), 2u);
    // Paragraphs are numbered from 1 here, although the list itself starts at 0.
    EXPECT_EQ(paragraphs[0].first, 1);
    EXPECT_EQ(paragraphs[1].second->text(), "second");
    // The second child was made without text, so there is no live body to find for it.
    EXPECT_FALSE(patcher->liveTextBody("b"));
}

TEST(PptxPatchObjects, LinesShadowsCornersAndPictureOpacityEditTheShapeProperties)
{
    struct Case {
        const char* name;
        const char* object;
        std::function<void(AppearanceProps&)> change;
        std::pair<QString, QString> edit;
    };
    // The box is 3000 by 4000, and a corner is written as a share of the shorter side in
    // 100000ths: 450 / 3000 gives 15000. A radius of 3000 would give 100000, but the share stops
    // at 50000, where the two corners of a side meet. In both cases rect becomes roundRect.
    const std::vector<Case> cases{
        {"a line that sets only its alignment", "Box",
         [](AppearanceProps& a) {
             StrokeProps stroke;
             // Just the alignment is set, so the ln element has no width and no fill, and these go
             // on being inherited.
             stroke.alignment = StrokeAlign::inside;
             a.stroke = makeRef<StrokeProps>(stroke);
         },
         {"</a:solidFill><a:extLst>", "</a:solidFill><a:ln algn=\"in\"/><a:extLst>"}},
        {"a shadow", "Box",
         [](AppearanceProps& a) {
             OuterShadow shadow;
             shadow.visible = true;
             shadow.color = FixedColor::make(0x000000);
             a.shadow = makeRef<OuterShadow>(shadow);
         },
         {"</a:solidFill><a:extLst>",
          "</a:solidFill><a:effectLst><a:outerShdw algn=\"ctr\" rotWithShape=\"0\"><a:srgbClr val=\"000000\"/>"
          "</a:outerShdw></a:effectLst><a:extLst>"}},
        {"a rounded corner of 15 % of the shorter side", "Box", [](AppearanceProps& a) { a.cornerRadius = 450; },
         {"<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill>",
          "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 15000\"/></a:avLst></a:prstGeom>"
          "<a:solidFill>"}},
        {"a rounded corner of the whole shorter side", "Box", [](AppearanceProps& a) { a.cornerRadius = 3000; },
         {"<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill>",
          "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 50000\"/></a:avLst></a:prstGeom>"
          "<a:solidFill>"}},
        {"a line wider than the file holds", "Box",
         [](AppearanceProps& a) {
             StrokeProps stroke;
             // The width is held to the 20116800 that the format allows, instead of writing a
             // number that would make the file invalid.
             stroke.width = 30000000;
             a.stroke = makeRef<StrokeProps>(stroke);
         },
         {"</a:solidFill><a:extLst>", "</a:solidFill><a:ln w=\"20116800\"/><a:extLst>"}},
        {"a picture's opacity", "Photo", [](AppearanceProps& a) { a.opacity = 0.25; },
         {"<a:lum bright=\"10000\"/>", "<a:alphaModFix amt=\"25000\"/><a:lum bright=\"10000\"/>"}},
    };
    for (const Case& c : cases) {
        Patched deck;
        deck.edit(c.object, [&](const SlideObject& o) {
            // The case changes a copy of the look as read, so the properties it does not name stay
            // equal on both sides of the difference.
            AppearanceProps look = *o.base().appearance;
            c.change(look);
            return o.withAppearance(makeRef<AppearanceProps>(look));
        });
        EXPECT_EQ(slideOf(deck.save()), replaced(deck.sourceSlide(), {c.edit})) << c.name;
    }
}

// A graphic frame can be stored in several renderings, of which a program shows one. They all have
// to move together, or the object would sit in different places in different programs.
TEST(PptxPatchObjects, GraphicFramesMoveEveryRenderingRelativeToTheOldFrame)
{
    const QString ns = "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                       "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
    // The fragment is parsed alone, so its root has to declare the namespaces that a slide would
    // otherwise provide.
    const XElementPtr element = parseXmlFragment(
        "<mc:AlternateContent " + ns + "><mc:Choice Requires=\"x\"><p:graphicFrame><p:xfrm><a:off x=\"0\" y=\"0\"/>"
        "<a:ext cx=\"100\" cy=\"50\"/></p:xfrm></p:graphicFrame></mc:Choice><mc:Fallback><p:sp><p:spPr><a:xfrm>"
        "<a:off x=\"5\" y=\"5\"/><a:ext cx=\"90\" cy=\"40\"/></a:xfrm></p:spPr></p:sp></mc:Fallback>"
        "</mc:AlternateContent>");
    ASSERT_TRUE(element);
    // The deck only supplies a patcher. The element above is not part of it.
    Patched deck;
    auto patcher = deck.patcher();
    // The pointers lead into the element itself, so the patches below show through them. They come
    // in document order: the graphic frame first, then the fallback.
    const auto transforms = PptxPatcher::transformsOf(*element);
    ASSERT_EQ(transforms.size(), 2u);
    patcher->patchFrameTransforms(*element, EmuFrame(0, 0, 100, 50), EmuFrame(10, 20, 200, 50), kSlide);
    EXPECT_EQ(transforms[0]->toXmlString().toStdString(),
              "<p:xfrm><a:off x=\"10\" y=\"20\"/><a:ext cx=\"200\" cy=\"50\"/></p:xfrm>");
    // The fallback was inset in the old frame and keeps that place in scale. The width doubles
    // from 100 to 200, so x is 10 + 5 * 2 = 20 and cx is 90 * 2 = 180. The height stays at 50, so
    // y is 20 + 5 = 25 and cy stays 40.
    EXPECT_EQ(transforms[1]->toXmlString().toStdString(),
              "<a:xfrm><a:off x=\"20\" y=\"25\"/><a:ext cx=\"180\" cy=\"40\"/></a:xfrm>");

    // Without an old frame every transform takes the new frame.
    patcher->patchFrameTransforms(*element, std::nullopt, EmuFrame(1, 2, 3, 4), kSlide);
    for (const XElement* xfrm : transforms)
        EXPECT_TRUE(xfrm->toXmlString().contains("<a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/>"));
}

// After a save the model goes on being edited without reading the file again. The second patch
// must therefore find its elements in the new package through the anchors the first one left.
TEST(PptxPatchObjects, ASecondSaveEditsTheTextTheFirstOneWrote)
{
    Patched deck;
    const QString plain = deck.idOf("Plain");
    deck.edit("Plain", [](const SlideObject& o) { return o.as<ShapeObject>().withText(TextBody::plain("Fresh\nLines")); });
    auto first = deck.patcher();
    const PackageEdit edit = first->patch();
    // The anchors are taken after patch has run, since they have to describe the saved package
    // with the text that was new in it.
    ASSERT_TRUE(first->anchors());

    Package saved = openPackage(zippedEdit(edit));
    // The roles move on by one save: what was the edited model is now the state the file holds,
    // and the next edit is compared with it.
    const Presentation baseline = deck.current();
    const auto shape = baseline.object(plain);
    const auto retyped = withText(*shape, [](const TextContent& content) {
        auto paragraphs = content.paragraphs;
        paragraphs[1] = paragraphWith(*paragraphs[1], {TextRun::make("Lines!", paragraphs[1]->runs[0]->props)});
        return TextContent::make(std::move(paragraphs));
    });
    const Presentation current(baseline.store().put(plain, retyped));
    PptxPatcher second(saved, first->anchors(), baseline, current, PresentationDiff({*EntityDiff::of(plain, shape, retyped)}),
                       [](const MediaItem&) { return std::optional<QByteArray>(); });
    const PackageEdit again = second.patch();
    const QString before = QString::fromUtf8(*edit.bytesOf(kSlide));
    // The first save wrote this text without run properties, so the run added for "!" has none to
    // copy and gets no rPr.
    EXPECT_EQ(slideOf(again), replaced(before, {{"<a:t>Lines</a:t></a:r>", "<a:t>Lines</a:t></a:r><a:r><a:t>!</a:t></a:r>"}}));
}

TEST(PptxPatchObjects, APlaceholderMovedIntoAGroupIsWrittenWholeWithItsResolvedLook)
{
    const QByteArray title =
        "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"Title\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"title\"/></p:nvPr>"
        "</p:nvSpPr><p:spPr><a:xfrm><a:off x=\"1\" y=\"1\"/><a:ext cx=\"9\" cy=\"9\"/></a:xfrm></p:spPr>"
        "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>Heading</a:t></a:r></a:p></p:txBody></p:sp>";
    // The title and the group share the first slide here, so the move stays within one part and
    // does not meet the refusal for another slide.
    Patched deck(title + kPair, {});
    const QString titleId = deck.idOf("Title");
    const QString pairId = deck.idOf("Pair");
    const auto before = deck.current().object(titleId);
    deck.edit("Title", [&](const SlideObject& o) { return withBase(o, [&](ObjectBase& b) { b.parentId = pairId; }); });
    const auto pair = deck.current().object(pairId);
    // The parent in the title's base and the group's list of children are two ends of one link,
    // and both have to be changed.
    deck.put(pair->as<GroupObject>().withChildren(QStringList(pair->as<GroupObject>().children()) << titleId));

    auto patcher = deck.patcher();
    XElement* old = patcher->elementOf(titleId);
    ASSERT_TRUE(old);
    XParent* tree = old->parent();
    // The parent and the position are noted before the patch, because the old element is about to
    // be replaced. Afterwards its pointer is used just for comparing addresses.
    const size_t at = *tree->indexOf(*old);
    // Patches the title alone. The group's own change is not applied, so the new element is
    // expected where the old one stood in the tree, not yet inside the group.
    patcher->patchObject(*EntityDiff::of(titleId, before, deck.current().object(titleId)));
    XElement* written = patcher->elementOf(titleId);
    ASSERT_TRUE(written);
    EXPECT_NE(written, old);
    EXPECT_EQ(tree->childNodes()[at].get(), written);
    const QString xml = written->toXmlString();
    // In the group the shape is no placeholder any more. What it had through that link must now be
    // in its own markup, and its frame and text have to be carried over.
    EXPECT_FALSE(xml.contains("<p:ph")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<a:off x=\"1\" y=\"1\"/>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("Heading")) << xml.toStdString();
}

// Only a shape can follow its placeholder into a group (written whole with its
// resolved look); any other placeholder has no form there.
TEST(PptxPatchObjects, APicturePlaceholderMovedIntoAGroupRefuses)
{
    QByteArray placeholder = kPhoto;
    // Turns the picture into a placeholder in a copy of the shared markup, so the other tests
    // still get the plain picture.
    placeholder.replace("<p:nvPr/></p:nvPicPr>", "<p:nvPr><p:ph type=\"pic\" idx=\"1\"/></p:nvPr></p:nvPicPr>");
    Patched deck(placeholder + kPair, {});
    const QString photoId = deck.idOf("Photo");
    const QString pairId = deck.idOf("Pair");
    // If the reader had not seen the placeholder, the refusal below would have to come from
    // something else.
    ASSERT_TRUE(deck.current().object(photoId)->base().placeholder);
    deck.edit("Photo", [&](const SlideObject& o) { return withBase(o, [&](ObjectBase& b) { b.parentId = pairId; }); });
    const auto pair = deck.current().object(pairId);
    deck.put(pair->as<GroupObject>().withChildren(QStringList(pair->as<GroupObject>().children()) << photoId));
    EXPECT_EQ(deck.refusal(), QStringLiteral("links.placeholderInGroup"));
}

// A paragraph "abcd" whose two runs hold a foreign element between them.
const QByteArray kFormula =
    "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Formula\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/>"
    "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>ab</a:t></a:r>"
    "<x:math xmlns:x=\"urn:x\"/><a:r><a:rPr lang=\"en-US\"/><a:t>cd</a:t></a:r></a:p></p:txBody></p:sp>";

TEST(PptxPatchObjects, ForeignElementsInAParagraphSurviveEditsBesideThem)
{
    struct Case {
        const char* name;
        QString text;
        QString reason;
        std::pair<QString, QString> edit;
    };
    // The text is compared as "abcd", with the foreign element between b and c. "abcX" differs in
    // the last letter, so only the second run changes, and "aXcd" likewise only the first. "aXcY"
    // differs from b to d, a stretch with the element inside it, and is refused.
    const std::vector<Case> cases{
        {"after it", "abcX", {}, {"<a:t>cd</a:t></a:r></a:p>", "<a:t>cX</a:t></a:r></a:p>"}},
        {"before it", "aXcd", {}, {"<a:r><a:rPr lang=\"en-US\"/><a:t>ab</a:t></a:r><x:math", "<a:r><a:rPr lang=\"en-US\"/><a:t>aX</a:t></a:r><x:math"}},
        {"on both sides", "aXcY", QStringLiteral("text.inline"), {}},
    };
    for (const Case& c : cases) {
        Patched deck(kFormula, {});
        deck.edit("Formula", [&](const SlideObject& o) {
            return withText(o, [&](const TextContent& content) {
                auto paragraphs = content.paragraphs;
                const auto& runs = paragraphs[0]->runs;
                // Both file runs have the same properties and give one run in the model, so the
                // patcher has to work out by itself which of them an edit falls in.
                EXPECT_EQ(runs.size(), 1u) << "the runs beside the element read as one";
                paragraphs[0] = paragraphWith(*paragraphs[0], {TextRun::make(c.text, runs[0]->props)});
                return TextContent::make(std::move(paragraphs));
            });
        });
        // Cases with a reason are done once the refusal matches, as there is no saved slide to
        // compare.
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(deck.refusal(), c.reason) << c.name;
            continue;
        }
        EXPECT_EQ(slideOf(deck.save()), replaced(deck.sourceSlide(), {c.edit})) << c.name;
    }
}

// Real decks: the first shape with text on a slide is moved and typed into,
// saved in place and read back. A refusal is a fair outcome; a save that
// reads back other values than the edit made is not.
TEST(PptxPatchObjects, CorpusDecksReadBackTheirMovedAndRetypedShapes)
{
    const QStringList files = pptxCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no corpus";
    // Refusals are counted by reason and printed at the end, so a run shows what real decks still
    // cannot save in place.
    int patched = 0;
    std::map<QString, int> refusals;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        Package package = openPackage(file.readAll());
        const PptxDocument read = PptxReader::read(package);
        Ref<ShapeObject> shape;
        for (const auto& slide : read.presentation.slides()) {
            // Takes the first shape with text that is not empty, slide by slide. A deck without
            // one is passed over and counts neither as patched nor as refused.
            for (const auto& object : read.presentation.objectsOf(*slide))
                if (object->is<ShapeObject>() && object->text() && !object->text()->plainText().isEmpty()) {
                    shape = std::static_pointer_cast<const ShapeObject>(object);
                    break;
                }
            if (shape)
                break;
        }
        if (!shape)
            continue;
        // A shape that takes its frame from a placeholder keeps it so.
        std::optional<EmuFrame> frame = shape->base().frame;
        // Moves the shape 1 cm to the right, 360000 EMU, and keeps size, rotation and flips.
        // Without a frame of its own it stays without one, as giving it one would cut it off from
        // its placeholder.
        if (frame)
            frame = EmuFrame(frame->x() + 360000, frame->y(), frame->width(), frame->height(), frame->rotation(),
                             frame->flipH(), frame->flipV());
        // Typed at the end, and the first word made bold.
        const qsizetype end = shape->text()->content->length();
        // Start and end are both the end of the text, so this inserts and removes nothing.
        auto text = TextBody::replaceText(shape->text(), end, end, QStringLiteral("Pellavo"));
        const auto& first = text->content->paragraphs.front();
        if (!first->runs.empty()) {
            RunProps bold = *first->runs.front()->props;
            // Turns bold over for the whole first run. An unset value counts as not bold and
            // becomes true, so there is a change in every deck whose first paragraph has a run.
            bold.bold = !bold.bold.value_or(false);
            auto runs = first->runs;
            runs.front() = TextRun::make(runs.front()->text, makeRef<RunProps>(bold));
            auto paragraphs = text->content->paragraphs;
            paragraphs.front() = first->copyWith(nullptr, std::move(runs));
            text = text->copyWith({.content = TextContent::make(std::move(paragraphs))});
        }
        const auto edited = shape->withFrame(frame)->withText(text);
        const Presentation current(read.presentation.store().put(shape->id(), edited));
        const auto diff = EntityDiff::of(shape->id(), shape, edited);
        // The typed word alone makes the shape differ, so a missing difference would be an error
        // of the comparison itself.
        ASSERT_TRUE(diff);
        PptxPatcher patcher(package, read.anchors, read.presentation, current, PresentationDiff({*diff}),
                            [](const MediaItem&) { return std::optional<QByteArray>(); });
        std::optional<PackageEdit> edit;
        try {
            edit = patcher.patch();
        } catch (const PptxPatchUnsupported& refused) {
            // A refusal ends this deck's part of the test, but not the test.
            ++refusals[refused.reason()];
            continue;
        }
        ++patched;
        Package saved = openPackage(zippedEdit(*edit));
        const PptxDocument again = PptxReader::read(saved);
        // Looks the shape up by the id it had before the save, so this also needs the reader to
        // give the same id for the saved file.
        const auto reread = again.presentation.find<ShapeObject>(shape->id());
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->base().frame, edited->base().frame);
        EXPECT_EQ(reread->text()->plainText(), edited->text()->plainText());
        // Compares whole paragraphs, with their properties, and not just the text, which the line
        // above has already covered.
        EXPECT_TRUE(refListEquals(reread->text()->content->paragraphs, edited->text()->content->paragraphs))
            << reread->text()->content->paragraphs.front()->toString().toStdString() << " / "
            << edited->text()->content->paragraphs.front()->toString().toStdString();
        const auto& rereadFirst = *reread->text()->content->paragraphs.front();
        const auto& editedFirst = *edited->text()->content->paragraphs.front();
        if (!editedFirst.runs.empty()) {
            ASSERT_FALSE(rereadFirst.runs.empty());
            EXPECT_EQ(rereadFirst.runs.front()->props->bold, editedFirst.runs.front()->props->bold);
        }
    }
    for (const auto& [reason, count] : refusals)
        std::printf("refused %d: %s\n", count, qPrintable(reason));
    std::printf("patched %d of %lld decks\n", patched, static_cast<long long>(files.size()));
    // Refusals alone do not fail a deck, so without this line a patcher that refused everything
    // would pass.
    EXPECT_GT(patched, 0);
}

// Real decks: every object with a frame of its own on the first slide is
// moved and resized in one save, which is read back.
TEST(PptxPatchObjects, CorpusDecksReadBackTheirMovedObjects)
{
    const QStringList files = pptxCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no corpus";
    int patched = 0;
    std::map<QString, int> refusals;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        Package package = openPackage(file.readAll());
        const PptxDocument read = PptxReader::read(package);
        const auto slides = read.presentation.slides();
        if (slides.empty())
            continue;
        Presentation current = read.presentation;
        std::vector<EntityDiff> entries;
        for (const auto& object : read.presentation.objectsOf(*slides.front())) {
            // An object without a frame takes its place from elsewhere. There is nothing of its
            // own to move.
            if (!object->base().frame)
                continue;
            const EmuFrame f = *object->base().frame;
            // Moves by 1 pt across and 2 pt down and doubles only the width, so mixed-up axes
            // would show when the frames are compared.
            const auto moved = object->withFrame(EmuFrame(f.x() + 12700, f.y() + 25400, f.width() * 2, f.height(),
                                                          f.rotation(), f.flipH(), f.flipV()));
            // Each step builds on the model of the step before, so the last one holds all the
            // moves, while every difference still compares with the object as read.
            current = Presentation(current.store().put(object->id(), moved));
            entries.push_back(*EntityDiff::of(object->id(), object, moved));
        }
        if (entries.empty())
            continue;
        PptxPatcher patcher(package, read.anchors, read.presentation, current, PresentationDiff(entries),
                            [](const MediaItem&) { return std::optional<QByteArray>(); });
        std::optional<PackageEdit> edit;
        try {
            edit = patcher.patch();
        } catch (const PptxPatchUnsupported& refused) {
            // The deck is saved as one edit, so one object that cannot be patched refuses all of
            // it and adds one to the count.
            ++refusals[refused.reason()];
            continue;
        }
        ++patched;
        Package saved = openPackage(zippedEdit(*edit));
        const PptxDocument again = PptxReader::read(saved);
        for (const EntityDiff& entry : entries) {
            const auto reread = again.presentation.find<SlideObject>(entry.id);
            ASSERT_TRUE(reread) << entry.id.toStdString();
            // The differences hold entities of any kind. These entries were all made from slide
            // objects in the loop above, which is what the cast relies on.
            EXPECT_EQ(reread->base().frame, std::static_pointer_cast<const SlideObject>(entry.after)->base().frame) << entry.id.toStdString();
        }
    }
    for (const auto& [reason, count] : refusals)
        std::printf("refused %d: %s\n", count, qPrintable(reason));
    std::printf("patched %d of %lld decks\n", patched, static_cast<long long>(files.size()));
    EXPECT_GT(patched, 0);
}

} // namespace pptx_patch_objects_test
