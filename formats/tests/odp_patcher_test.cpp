// Saving ODP documents in place: what a patch writes, what it keeps byte for
// byte, its automatic styles, its package entries, its refusals and the save
// road a codec takes.
#include "formats/codec/actor_failure.h"
#include "formats/codec/destination_kind.h"
#include "formats/odp/patch/odp_patcher.h"
#include "formats/odp/patch/odp_save.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/package/package.h"
#include "formats/zip/zip_index.h"
#include "formats/tests/odp_deck_fixture.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/group_geometry.h"
#include "model/entity/extras.h"
#include "model/geometry/angles.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/chart/chart_model.h"
#include "model/objects/chart_object.h"
#include "model/objects/connector_object.h"
#include "model/objects/group_object.h"
#include "model/objects/master.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/tests/real_deck.h"
#include "model/theme/named_style.h"
#include "model/text/text_body.h"
#include "model/resolve/resolver.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolved_body.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace odp_patcher_test {

using namespace pellavo;
using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace real = pellavo::model::testing::real;

namespace {

// The slide is 28 cm by 15.75 cm. The name PM1 has to match the style:page-layout-name of the
// master pages used in these tests.
const QByteArray kPageLayout =
    R"(<style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm"/></style:page-layout>)";
// The pages of the tests name their master as Default. That name, and PM1 from here to the page
// layout, are the links the reader follows from a page to its size.
const QByteArray kMasterPage = R"(<style:master-page style:name="Default" style:page-layout-name="PM1"/>)";

// The properties and attributes are pasted into the markup as they are. The attributes land right
// behind the family, so a caller that passes some has to begin with a space, as in "
// style:parent-style-name=...". Whether the style is automatic or named depends on the part and
// section the caller puts it in.
QByteArray graphicStyle(const QByteArray& name, const QByteArray& properties, const QByteArray& attributes = {})
{
    return "<style:style style:name=\"" + name + "\" style:family=\"graphic\"" + attributes
        + "><style:graphic-properties " + properties + "/></style:style>";
}

// Two rectangles on one page, styled gr1 and gr2.
QByteArray twoRects(const QByteArray& firstName = {})
{
    // The attribute brings its own leading space, so without a name nothing at all is added to the
    // tag. The name goes in raw and must be valid UTF-8 and valid XML.
    const QByteArray name = firstName.isEmpty() ? QByteArray() : " draw:name=\"" + firstName + "\"";
    // The tests lean on this exact text: they find the first rectangle by its svg:x="1cm" or by
    // style-name being its first attribute, and the second by gr2. The rectangles stand at 1 cm
    // and 6 cm and are 4 cm by 2 cm each. Reordering the attributes would break those searches.
    return R"(<draw:page draw:name="page1" draw:master-page-name="Default">)"
           R"(<draw:rect draw:style-name="gr1")" + name + R"( draw:z-index="0" svg:x="1cm" svg:y="1cm" svg:width="4cm" svg:height="2cm"/>)"
           R"(<draw:rect draw:style-name="gr2" draw:z-index="1" svg:x="6cm" svg:y="1cm" svg:width="4cm" svg:height="2cm"/>)"
           R"(</draw:page>)";
}

// draw:shadow-blur is there for the style tests: a style derived from gr1 has to carry it on,
// although no edit touches it. gr2 has none, so finding it points back to gr1.
const QByteArray kTwoStyles = graphicStyle("gr1", R"(draw:fill="solid" draw:fill-color="#ff0000" draw:shadow-blur="0.1cm")")
    + graphicStyle("gr2", R"(draw:fill="solid" draw:fill-color="#00ff00")");

// The first argument goes among the named styles of styles.xml, the second replaces the master
// pages. The page layout is the same in each case.
QByteArray stylesXml(const QByteArray& common = {}, const QByteArray& masterPages = kMasterPage)
{
    return odpStyles(masterPages, common, kPageLayout);
}

QByteArray zipped(const std::vector<PlannedEntry>& entries)
{
    MemoryByteSink sink;
    ZipWriter::write(entries, sink);
    return sink.takeBytes();
}

// A package opened and read, as the document worker holds it.
struct Opened {
    // The order of these two members matters: members are initialised in the order they are
    // declared, and the document is read from the package, so the package must come first.
    Package package;
    OdpDocument document;

    explicit Opened(const QByteArray& bytes) : package(openPackage(bytes)), document(OdpReader::read(package)) {}
    explicit Opened(const FileSpecs& files) : Opened(packageBytes(files)) {}

    [[nodiscard]] const model::Presentation& presentation() const { return document.presentation; }
    // A patcher can be used for one save, so each save gets its own from here. They all start from
    // the anchors and the presentation as read, which makes two patchers of the same deck
    // independent saves of the same starting state. The media source may stay empty as long as the
    // save needs no bytes the package lacks.
    [[nodiscard]] OdpPatcher patcher(const model::Presentation& current, MediaBytes bytes = {})
    {
        return OdpPatcher(package, document.anchors, document.presentation, current,
                          diffOf(document.presentation, current), std::move(bytes));
    }
    // The objects of the first slide in child order.
    [[nodiscard]] std::vector<model::Ref<model::SlideObject>> objects() const
    {
        return presentation().objectsOf(*presentation().slides().front());
    }
};

// dx is in EMU; 360000 takes the first rectangle from 1cm to 2cm. The object must have a frame of
// its own, since the pointer is followed unchecked. The copy differs in x alone, so the diff is a
// pure move.
model::Presentation moved(const model::Presentation& p, const model::SlideObject& object, int64_t dx)
{
    const model::EmuFrame frame = *object.base().frame;
    return edited(p, {object.withFrame(frame.copyWith({.x = frame.x() + dx}))});
}

// The rest of the object's own look is copied over, so the fill is the one thing that differs. The
// object must have an appearance.
model::Presentation refilled(const model::Presentation& p, const model::SlideObject& object,
                             model::Ref<model::Fill> fill)
{
    model::AppearanceProps look = *object.base().appearance;
    look.fill = std::move(fill);
    return edited(p, {object.withAppearance(std::make_shared<const model::AppearanceProps>(look))});
}

// A fixed colour, 0xRRGGBB, without a tie to the theme.
model::Ref<model::Fill> solid(int64_t rgb)
{
    return model::ColorFill::make(model::FixedColor::make(rgb));
}

// The text of a package entry after an edit, decoded as UTF-8.
QString entryText(const QByteArray& package, const QString& name)
{
    return QString::fromUtf8(openPackage(package).readBytes(name));
}

// Every entry of `before` but the named ones is in `after` with the same
// stored bytes (not deflated again).
void expectUntouchedBut(const QByteArray& before, const QByteArray& after, const std::set<QString>& changed)
{
    const Package a = openPackage(before);
    const Package b = openPackage(after);
    for (const ZipEntry& entry : a.index().entries()) {
        // The walk goes over the entries of the old package, so an entry that the save added is
        // not looked at.
        if (changed.count(entry.name))
            continue;
        const ZipEntry* other = b.entry(entry.name);
        // A fatal failure in a helper leaves the helper and not the test that called it, so the
        // test goes on after it.
        ASSERT_TRUE(other) << entry.name.toStdString();
        // The checksum speaks for the unpacked content. The compressed size adds that the entry
        // was carried over as stored, since deflating it anew could give another length.
        EXPECT_EQ(other->compressedSize, entry.compressedSize) << entry.name.toStdString();
        EXPECT_EQ(other->crc32, entry.crc32) << entry.name.toStdString();
        EXPECT_EQ(b.readBytes(entry.name), a.readBytes(entry.name)) << entry.name.toStdString();
    }
}

// Runs the patch and thereby spends the patcher. An empty result means that the save went through;
// an exception of another type passes on to the test and fails it there.
std::optional<OdpPatchUnsupported> refusalOf(OdpPatcher& patcher)
{
    try {
        (void)patcher.patch();
    } catch (const OdpPatchUnsupported& refusal) {
        return refusal;
    }
    return std::nullopt;
}

} // namespace

TEST(OdpPatcher, EmptyDiffGivesAnEmptyEditAndTheSameAnchors)
{
    Opened deck(odpPackage(odpContent(twoRects(), kTwoStyles), stylesXml()));
    OdpPatcher patcher = deck.patcher(deck.presentation());
    const PackageEdit edit = patcher.patch();
    EXPECT_TRUE(edit.isEmpty());
    // The pointers are compared, so the anchors must be the very same object and not an equal
    // copy.
    EXPECT_EQ(patcher.anchors().get(), deck.document.anchors.get());
    EXPECT_TRUE(patcher.report().written.empty());
    // One patch() spends the patcher, even when there was nothing to write.
    EXPECT_THROW((void)patcher.patch(), std::logic_error);
}

TEST(OdpPatcher, MovingOneShapeRewritesItsFrameInContentAlone)
{
    // The package has a meta.xml from another generator. It must come through a save unchanged
    // like the other entries, which expectUntouchedBut checks.
    const FileSpecs files = odpPackage(odpContent(twoRects(), kTwoStyles), stylesXml(),
                                       odpMeta("<meta:generator>Other/1</meta:generator>"));
    const QByteArray original = packageBytes(files);
    Opened deck(original);
    const auto objects = deck.objects();
    ASSERT_EQ(objects.size(), 2U);
    OdpPatcher patcher = deck.patcher(moved(deck.presentation(), *objects[0], 360000));
    const QByteArray saved = committedPackage(patcher.patch());

    EXPECT_EQ(patcher.report().written, std::set<QString>{QStringLiteral("content.xml")});
    expectUntouchedBut(original, saved, {QStringLiteral("content.xml")});
    // Only the moved rectangle's x changed; every other byte of the part stays.
    QString expected = QString::fromUtf8(files[1].bytes);
    // files[1] is content.xml. The first svg:x="1cm" in it belongs to the moved rectangle, and 11
    // is the length of that attribute text. Comparing the whole part with this one replacement
    // proves that no other byte moved, whether white space, attribute order or the second
    // rectangle.
    expected.replace(expected.indexOf(QStringLiteral("svg:x=\"1cm\"")), 11, QStringLiteral("svg:x=\"2cm\""));
    EXPECT_EQ(entryText(saved, QStringLiteral("content.xml")), expected);

    Opened again(saved);
    // The file says 2cm, and reading it back gives the old x plus 360000, so the value survives
    // the way through centimetres without rounding.
    EXPECT_EQ(again.objects()[0]->base().frame->x(), objects[0]->base().frame->x() + 360000);
    EXPECT_EQ(again.objects()[1]->base().frame, objects[1]->base().frame);
}

TEST(OdpPatcher, PartsKeepTheirEncoding)
{
    // The first rectangle is named café, given as UTF-8 bytes, so the part holds a letter outside
    // ASCII before any edit.
    const QString text = QString::fromUtf8(odpContent(twoRects("caf\xc3\xa9"), kTwoStyles));
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringConverter::Encoding encoding;
        QByteArray head; // the saved part begins so
    };
    QString latin = text;
    // The declaration is changed together with the bytes, because a part whose declaration and
    // encoding disagree would test something else.
    latin.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"ISO-8859-1\""));
    QString wide = text;
    wide.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"UTF-16\""));
    // The encoder writes a byte order mark. The saved part is expected to start with the same two
    // bytes, FE FF, which tells big-endian UTF-16 from little-endian.
    QStringEncoder utf16(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    const std::vector<Case> cases{
        {"latin1", latin.toLatin1(), QStringConverter::Latin1, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"},
        {"utf16be", QByteArray(utf16(wide)), QStringConverter::Utf16BE, "\xFE\xFF"},
    };
    for (const Case& c : cases) {
        Opened deck(odpPackage(c.bytes, stylesXml()));
        const auto first = deck.objects()[0];
        model::ObjectBase base = first->base();
        base.name = QStringLiteral("€ café");
        const model::Presentation named = edited(deck.presentation(), {first->withBase(base)});
        // The move is built on the renamed object, fetched again by id from the renamed
        // presentation. Building it on first would put the old name back and lose the rename.
        OdpPatcher patcher = deck.patcher(moved(named, *named.object(first->id()), 360000));
        // The bytes are taken raw, as entryText would decode them as UTF-8, which these parts are
        // not.
        const QByteArray part = openPackage(committedPackage(patcher.patch())).readBytes(u"content.xml");
        EXPECT_TRUE(part.startsWith(c.head)) << c.name;
        QStringDecoder decode(c.encoding);
        const QString saved = decode(part);
        EXPECT_FALSE(decode.hasError()) << c.name;
        EXPECT_TRUE(saved.contains(QStringLiteral("svg:x=\"2cm\""))) << c.name;
        // The euro sign is U+20AC, 8364 in decimal, and has no byte in Latin-1, while é is the
        // single byte E9 there. UTF-16 holds both directly.
        if (c.encoding == QStringConverter::Latin1) {
            // What Latin-1 cannot hold is written as a character reference.
            EXPECT_TRUE(part.contains("draw:name=\"&#8364; caf\xE9\"")) << c.name;
        } else {
            EXPECT_TRUE(saved.contains(QStringLiteral("draw:name=\"€ café\""))) << c.name;
        }
    }
}

TEST(OdpPatcher, NewStylesAvoidEveryStyleNameOfThePackage)
{
    // gr3 is a common style of styles.xml: the next automatic name is gr4.
    Opened deck(odpPackage(odpContent(twoRects(), kTwoStyles),
                           stylesXml(graphicStyle("gr3", R"(draw:fill="none")"))));
    const auto first = deck.objects()[0];
    // A new fill cannot be written into gr1 itself without a claim on whoever else uses that
    // style, so the rectangle moves to a new automatic style. The name has to be free across both
    // parts: gr1 and gr2 are taken in content.xml and gr3 in styles.xml.
    OdpPatcher patcher = deck.patcher(refilled(deck.presentation(), *first, solid(0x0000ff)));
    const QByteArray saved = committedPackage(patcher.patch());
    const QString content = entryText(saved, QStringLiteral("content.xml"));
    EXPECT_TRUE(content.contains(QStringLiteral("<draw:rect draw:style-name=\"gr4\""))) << content.toStdString();
    // The new style carries what the editor does not model.
    const qsizetype at = content.indexOf(QStringLiteral("style:name=\"gr4\""));
    // The 300 characters from the name on are enough to take in the new style's graphic
    // properties, where the old shadow blur and the new colour have to stand side by side.
    ASSERT_GE(at, 0);
    EXPECT_TRUE(content.mid(at, 300).contains(QStringLiteral("draw:shadow-blur=\"0.1cm\"")));
    EXPECT_TRUE(content.mid(at, 300).contains(QStringLiteral("#0000ff")));
    // gr1 lost its only user and is gone; gr2 stays.
    EXPECT_FALSE(content.contains(QStringLiteral("style:name=\"gr1\"")));
    EXPECT_TRUE(content.contains(QStringLiteral("style:name=\"gr2\"")));
    EXPECT_EQ(patcher.report().written, std::set<QString>{QStringLiteral("content.xml")});
}

TEST(OdpPatcher, ANewFillLeavesBehindTheCopyOfTheOldOneInTheTextStyle)
{
    // Another office program repeats a shape's fill in its text style's graphic
    // properties and reads it from there: a new fill must not leave the old one.
    const QByteArray textStyle =
        R"(<style:style style:name="P1" style:family="paragraph">)"
        R"(<loext:graphic-properties xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0" )"
        R"(draw:fill="solid" draw:fill-color="#ff0000"/>)"
        R"(<style:paragraph-properties fo:text-align="center"/></style:style>)";
    // Both rectangles name P1 as their text style. Sharing it is the point: the style cannot be
    // changed in place for one of them without changing the other.
    QByteArray page = twoRects();
    page.replace("draw:style-name=\"gr1\"", "draw:style-name=\"gr1\" draw:text-style-name=\"P1\"");
    page.replace("draw:style-name=\"gr2\"", "draw:style-name=\"gr2\" draw:text-style-name=\"P1\"");
    Opened deck(odpPackage(odpContent(page, kTwoStyles + textStyle), stylesXml()));
    const auto first = deck.objects()[0];

    // Every call makes a fresh patcher from the deck as read, so the second save does not build on
    // the first.
    const auto contentAfter = [&deck](const model::Presentation& edited) {
        OdpPatcher patcher = deck.patcher(edited);
        return entryText(committedPackage(patcher.patch()), QStringLiteral("content.xml"));
    };
    const QString refilledContent = contentAfter(refilled(deck.presentation(), *first, solid(0x0000ff)));
    // The pattern stays inside one tag, since [^>]* cannot cross its end, and it finds the
    // rectangle by its place, as the names of its styles are what changes here.
    static const QRegularExpression firstRect(QStringLiteral("<draw:rect [^>]*svg:x=\"1cm\""));
    const QString rect = firstRect.match(refilledContent).captured(0);
    ASSERT_FALSE(rect.isEmpty()) << refilledContent.toStdString();
    static const QRegularExpression textStyleName(QStringLiteral("draw:text-style-name=\"([^\"]+)\""));
    const QString name = textStyleName.match(rect).captured(1);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_NE(name, QStringLiteral("P1"));
    const qsizetype at = refilledContent.indexOf(QStringLiteral("style:name=\"%1\"").arg(name));
    ASSERT_GE(at, 0);
    // Cut at the style's end tag, so the two checks below see this style alone and not its
    // neighbours in the part.
    const QString style = refilledContent.mid(at, refilledContent.indexOf(QStringLiteral("</style:style>"), at) - at);
    EXPECT_FALSE(style.contains(QStringLiteral("graphic-properties"))) << style.toStdString();
    EXPECT_TRUE(style.contains(QStringLiteral("fo:text-align=\"center\""))) << style.toStdString();
    // The other shape still names the old text style, which stays.
    EXPECT_TRUE(refilledContent.contains(QStringLiteral("style:name=\"P1\"")));

    // A move changes no fill and leaves the text style alone.
    const QString movedContent = contentAfter(moved(deck.presentation(), *first, 360000));
    // Two mentions are the two rectangles as they were: a style is split off when the fill
    // changes, not on every write.
    EXPECT_EQ(movedContent.count(QStringLiteral("draw:text-style-name=\"P1\"")), 2);
}

TEST(OdpPatcher, ReleasedStylesArePrunedOnlyWhenNothingNamesThem)
{
    struct Case {
        const char* name;
        QByteArray moreStyles;  // beside gr1 and gr2 in content.xml
        QByteArray masterPages; // of styles.xml
        bool kept;
    };
    // An element the patch keeps as markup on the master page. The text ends in a space and leaves
    // the tag open, so each case can add its own style-name in double or single quotes.
    const QByteArray control = R"(<draw:control draw:control="c1" svg:x="0cm" svg:y="0cm" svg:width="1cm" svg:height="1cm" )";
    // In every case the first rectangle gets a new fill and lets go of gr1. What differs is who
    // else names it: nobody, a style that has it as parent, or markup in styles.xml, which is a
    // different part from the one that defines gr1. Removing the style while one of these still
    // names it would change how that user looks.
    const std::vector<Case> cases{
        {"no other user", {}, kMasterPage, false},
        {"parent of another style", graphicStyle("gr9", R"(draw:fill="none")", R"( style:parent-style-name="gr1")"),
         kMasterPage, true},
        {"named in kept markup, double quotes", {},
         R"(<style:master-page style:name="Default" style:page-layout-name="PM1">)" + control
             + R"(draw:style-name="gr1"/></style:master-page>)",
         true},
        {"named in kept markup, single quotes", {},
         R"(<style:master-page style:name="Default" style:page-layout-name="PM1">)" + control
             + R"(draw:style-name='gr1'/></style:master-page>)",
         true},
    };
    for (const Case& c : cases) {
        Opened deck(odpPackage(odpContent(twoRects(), kTwoStyles + c.moreStyles), stylesXml({}, c.masterPages)));
        const auto first = deck.objects()[0];
        OdpPatcher patcher = deck.patcher(refilled(deck.presentation(), *first, solid(0x123456)));
        const QString content = entryText(committedPackage(patcher.patch()), QStringLiteral("content.xml"));
        // The rectangle has moved to another style in each case, so a definition that is still
        // there was kept for the other user and not because the edit failed.
        EXPECT_FALSE(content.contains(QStringLiteral("<draw:rect draw:style-name=\"gr1\""))) << c.name;
        EXPECT_EQ(content.contains(QStringLiteral("style:name=\"gr1\"")), c.kept) << c.name;
    }
}

TEST(OdpPatcher, FillsThatNeedNamedDefinitionsRefuseWithoutOfficeStyles)
{
    // The picture gives the deck a media item, so that the picture fill below can use an image the
    // package already holds. Its bytes are then no reason to refuse.
    const QByteArray png = OdpGenerator::solidPng(16, 0xff0000);
    const QByteArray picture =
        R"(<draw:frame svg:x="12cm" svg:y="1cm" svg:width="2cm" svg:height="2cm"><draw:image xlink:href="Pictures/a.png"/></draw:frame>)";
    QByteArray pages = twoRects();
    pages.insert(pages.indexOf("</draw:page>"), picture);
    Opened deck(odpPackage(odpContent(pages, kTwoStyles), {}, {},
                           {{QStringLiteral("Pictures/a.png"), png, false}}));
    const auto objects = deck.objects();
    ASSERT_EQ(objects.size(), 3U);
    const auto& image = objects[2]->as<model::ImageObject>();
    // ODF names a gradient or a fill image from the graphic style and defines it among the office
    // styles. This deck is built without a styles part, so there is no place for the definition,
    // and the refusal names styles.xml as its reason.
    const std::vector<std::pair<const char*, model::Ref<model::Fill>>> cases{
        {"gradient", model::GradientFill::make(model::GradientKind::linear,
                                               {{0.0, model::FixedColor::make(0xff0000)},
                                                {1.0, model::FixedColor::make(0x0000ff)}})},
        {"picture", model::PictureFill::make(image.mediaId())},
    };
    for (const auto& [name, fill] : cases) {
        OdpPatcher patcher = deck.patcher(refilled(deck.presentation(), *objects[0], fill));
        const auto refusal = refusalOf(patcher);
        ASSERT_TRUE(refusal) << name;
        EXPECT_EQ(refusal->reason(), QStringLiteral("styles.xml")) << name;
        EXPECT_EQ(refusal->entityId(), objects[0]->id()) << name;
    }
    // A plain colour needs no definition and is written.
    OdpPatcher patcher = deck.patcher(refilled(deck.presentation(), *objects[0], solid(0x0000ff)));
    // The same deck takes a fill that fits into the automatic style, so the refusals above come
    // from the kind of fill and not from the deck.
    EXPECT_EQ(patcher.patch().replacedNames(), QStringList{QStringLiteral("content.xml")});
}

// The clip of a cropped picture is measured on the photo it shows: its stored
// entry, or for a photo the package does not hold yet, the bytes the document has.
TEST(OdpPatcher, ACropIsClippedByTheSizeOfThePhotoItShowsStoredOrNew)
{
    // 256 x 16 and 256 x 64 pixels at 96 per inch: 6.773333 cm wide, 0.423333 and
    // 1.693333 cm tall.
    const QByteArray stored = OdpGenerator::solidPng(16, 0xff0000);
    // Both photos have the same width, so the left and right of the clip cannot tell them apart;
    // the top and bottom can. A save that measured the stored photo in place of the new one would
    // fail on those two.
    const QByteArray fresh = OdpGenerator::solidPng(64, 0x0000ff);
    const QByteArray picture =
        R"(<draw:frame svg:x="12cm" svg:y="1cm" svg:width="2cm" svg:height="2cm"><draw:image xlink:href="Pictures/a.png"/></draw:frame>)";
    QByteArray pages = twoRects();
    pages.insert(pages.indexOf("</draw:page>"), picture);
    const model::ImageCrop crop{0.25, 0.5, 0.5, 0.25}; // a quarter off each side but the top's half
    struct Case {
        const char* name;
        bool newPhoto;
        QByteArray photo;           // the new photo's bytes
        std::array<double, 4> clip; // top, right, bottom, left in cm; all 0: the save refuses
    };
    // For the stored photo the top is half of 0.423333, which is 0.211667, the bottom a quarter,
    // 0.105833, and each side a quarter of 6.773333, which is 1.693333. For the new photo the
    // height is 1.693333, so the top becomes 0.846667 and the bottom 0.423333.
    const Case cases[] = {
        {"the stored photo", false, {}, {0.211667, 1.693333, 0.105833, 1.693333}},
        {"a photo new to the package", true, fresh, {0.846667, 1.693333, 0.423333, 1.693333}},
        // Written uncropped, it would show the whole photo: the save in place refuses.
        {"a new photo whose size cannot be read", true, QByteArray("not a photo"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened deck(odpPackage(odpContent(pages, kTwoStyles), {}, {}, {{QStringLiteral("Pictures/a.png"), stored, false}}));
        const auto objects = deck.objects();
        ASSERT_EQ(objects.size(), 3U);
        const auto& image = objects[2]->as<model::ImageObject>();
        // The picture stays the same object and gets the crop, and in two of the cases a different
        // media id as well.
        const model::EntityRef picture =
            image.copyWith({.crop = crop, .mediaId = c.newPhoto ? QStringLiteral("m-new") : image.mediaId()});
        std::vector<model::EntityRef> entities;
        for (const model::EntityRef& entity : deck.presentation().entities())
            entities.push_back(entity->id() == image.id() ? picture : entity);
        // A photo new to the deck needs an entity of its own. Its source is a cache key and not a
        // package entry, so the patcher has to ask the media callback for the bytes.
        if (c.newPhoto)
            entities.push_back(model::makeRef<model::MediaItem>(
                QStringLiteral("m-new"), model::MediaKind::image, QStringLiteral("image/png"), c.photo.size(), QString(),
                model::MediaSource{model::MediaSourceKind::cache, QStringLiteral("m-new")}));
        const model::Presentation current = model::Presentation::fromEntities(entities);
        // The callback answers for m-new alone. The stored photo therefore has to be measured from
        // its entry in the package.
        OdpPatcher patcher = deck.patcher(current, [&](const model::MediaItem& item) {
            return item.id() == u"m-new" ? std::optional<QByteArray>(c.photo) : std::nullopt;
        });
        // An array of zeros marks the case in which the save must refuse, since none of the
        // written clips is zero on every side.
        if (c.clip == std::array<double, 4>{}) {
            const auto refusal = refusalOf(patcher);
            ASSERT_TRUE(refusal) << "the crop would be lost";
            EXPECT_EQ(refusal->reason(), QStringLiteral("crop"));
            EXPECT_EQ(refusal->entityId(), image.id());
            continue;
        }
        const QString content = entryText(committedPackage(patcher.patch()), QStringLiteral("content.xml"));
        // The raw string has the delimiter re, because the pattern itself holds a quote right
        // after a closing parenthesis.
        const auto match = QRegularExpression(QStringLiteral(R"re(fo:clip="rect\(([^"]*)\)")re")).match(content);
        ASSERT_TRUE(match.hasMatch()) << qPrintable(content);
        const QStringList sides = match.captured(1).split(QStringLiteral(", "));
        ASSERT_EQ(sides.size(), 4) << qPrintable(match.captured(0));
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(sides[i].endsWith(u"cm")) << qPrintable(sides[i]);
            // The file has lengths rounded to a few decimals, hence a tolerance of 1e-5 cm.
            EXPECT_NEAR(sides[i].chopped(2).toDouble(), c.clip[size_t(i)], 1e-5) << qPrintable(match.captured(0));
        }
    }
}

// "Crop to shape" on a picture of a saved ODP: the picture is written anew in
// its place with its name, and reads back masked; taking the mask away again
// gives the plain picture back.
TEST(OdpPatcher, APictureCroppedToAShapeIsWrittenAnewInItsPlaceAndReadsBackMasked)
{
    const QByteArray photo = OdpGenerator::solidPng(16, 0xff0000);
    const QByteArray picture =
        R"(<draw:frame draw:name="Photo" draw:layer="layout" xml:id="pic1" draw:id="pic1" svg:x="12cm" svg:y="1cm" svg:width="2cm" svg:height="2cm"><draw:image xlink:href="Pictures/a.png"/></draw:frame>)";
    QByteArray pages = twoRects();
    // The picture goes between the two rectangles, so it is object 1 of 3. A rewritten element
    // that was appended or put first would show up at another index.
    pages.insert(pages.indexOf(R"(<draw:rect draw:style-name="gr2")"), picture);
    const FileSpecs files =
        odpPackage(odpContent(pages, kTwoStyles), stylesXml(), {}, {{QStringLiteral("Pictures/a.png"), photo, false}});
    // Gives none for a picture without a mask, the preset's name for a preset outline and custom
    // for the rest, so one string comparison covers them.
    const auto maskOf = [](const model::SlideObject& object) -> QString {
        const auto& geometry = object.as<model::ImageObject>().geometry();
        if (!geometry)
            return QStringLiteral("none");
        return geometry->kind() == model::ShapeGeometry::Kind::preset ? geometry->as<model::PresetGeometry>().name
                                                                       : QStringLiteral("custom");
    };
    // Builds the picture from its parts with the given outline, and passes on a null outline as it
    // is, which is how the second half of the test takes the mask away. The id and base stay, so
    // the diff sees one changed object.
    const auto masked = [](const model::ImageObject& image, model::Ref<model::ShapeGeometry> geometry) {
        return model::makeRef<model::ImageObject>(image.id(), image.base(), image.mediaId(), image.crop(),
                                                  std::move(geometry), image.brightness(), image.contrast(),
                                                  image.grayscale(), image.svgMediaId());
    };
    Opened deck(files);
    auto objects = deck.objects();
    ASSERT_EQ(objects.size(), 3U);
    ASSERT_TRUE(objects[1]->is<model::ImageObject>());
    const auto& image = objects[1]->as<model::ImageObject>();
    OdpPatcher patcher = deck.patcher(edited(deck.presentation(), {masked(image, model::PresetGeometry::make(QStringLiteral("ellipse")))}));
    // The edit is caught in an optional so that a refusal fails with its reason as the message,
    // instead of ending the test with an uncaught exception.
    std::optional<PackageEdit> edit;
    try {
        edit = patcher.patch();
    } catch (const OdpPatchUnsupported& refusal) {
        FAIL() << "refused: " << refusal.reason().toStdString();
    }
    const QByteArray saved = committedPackage(*edit);
    Opened again(saved);
    objects = again.objects();
    ASSERT_EQ(objects.size(), 3U) << "the picture was not written in its place";
    ASSERT_TRUE(objects[1]->is<model::ImageObject>()) << "the picture was not written in its place";
    EXPECT_EQ(maskOf(*objects[1]), QStringLiteral("ellipse")) << "the mask did not read back";
    EXPECT_EQ(objects[1]->base().name, QStringLiteral("Photo")) << "the picture lost its name";
    EXPECT_EQ(objects[1]->base().frame->x(), image.base().frame->x());
    // The mask belongs to the drawing element; the photo entry stays as it was, byte for byte.
    EXPECT_EQ(openPackage(saved).readBytes(u"Pictures/a.png"), photo);
    // What animations and links name it by, and its layer, stay on the new element.
    const QString content = entryText(saved, QStringLiteral("content.xml"));
    const qsizetype at = content.indexOf(QStringLiteral("draw:name=\"Photo\""));
    ASSERT_GE(at, 0) << content.toStdString();
    // From the last < before the name to the next >: the start tag that holds the picture's name,
    // whichever element it now is.
    const QString tag = content.mid(content.lastIndexOf(u'<', at), content.indexOf(u'>', at) - content.lastIndexOf(u'<', at));
    for (const char* kept : {"xml:id=\"pic1\"", "draw:id=\"pic1\"", "draw:layer=\"layout\""})
        EXPECT_TRUE(tag.contains(QLatin1String(kept))) << "the rewritten picture lost " << kept << ": " << tag.toStdString();

    // The next save goes into the file just written, against its anchors: the
    // picture moved and its mask taken away.
    const model::Presentation first = edited(deck.presentation(), {masked(image, model::PresetGeometry::make(QStringLiteral("ellipse")))});
    // Object 1 of the edited presentation, masked and not yet moved; the next edit is made on this
    // state, not on the one first read.
    const auto maskedNow = first.objectsOf(*first.slides().front())[1];
    const model::EmuFrame frame = *maskedNow->base().frame;
    const model::Ref<model::ImageObject> plainPicture = masked(maskedNow->as<model::ImageObject>(), nullptr);
    const model::Presentation second = edited(first, {plainPicture->withFrame(frame.copyWith({.x = frame.x() + 360000}))});
    Package package = openPackage(saved);
    // Package, anchors and starting presentation must describe the same state: the saved bytes,
    // the anchors the first patcher left and the presentation it saved. The deck's own anchors
    // would still point at the picture element that was replaced.
    OdpPatcher next(package, patcher.anchors(), first, second, diffOf(first, second), {});
    std::optional<PackageEdit> nextEdit;
    try {
        nextEdit = next.patch();
    } catch (const OdpPatchUnsupported& refusal) {
        FAIL() << "the next save into the file was refused: " << refusal.reason().toStdString();
    }
    Opened unmasked(committedPackage(*nextEdit));
    ASSERT_EQ(unmasked.objects().size(), 3U);
    // Two changes go into this one save, and both are checked: the mask is gone and the picture
    // stands 1 cm further right. Losing the element on the way would leave fewer than three
    // objects.
    EXPECT_EQ(maskOf(*unmasked.objects()[1]), QStringLiteral("none")) << "the mask taken away stayed";
    EXPECT_EQ(unmasked.objects()[1]->base().frame->x(), frame.x() + 360000) << "the next save lost the picture";
}

TEST(OdpPatcher, RefusedFacetsNameTheObjectAndLeaveTheAnchorsAsTheyWere)
{
    const QByteArray original = packageBytes(odpPackage(odpContent(twoRects(), kTwoStyles), stylesXml()));
    Opened deck(original);
    const auto objects = deck.objects();
    const model::Presentation after = moved(deck.presentation(), *objects[1], 360000);
    // A real diff entry from a move, taken as the base for the cases. Each case adds one facet
    // that the patch does not write, so the entry has a part that could be saved and a part that
    // could not.
    const auto changed = diffOf(deck.presentation(), after).entries().front();
    struct Case {
        model::Facet facet;
        const char* reason;
    };
    for (const Case& c : {Case{model::Facet::animation, "animation"}, Case{model::Facet::transition, "transition"},
                          Case{model::Facet::extras, "extras"}}) {
        model::EntityDiff diff = changed;
        diff.facets.insert(c.facet);
        // Built by hand and not through deck.patcher, which would work out the diff itself and
        // leave out the added facet.
        OdpPatcher patcher(deck.package, deck.document.anchors, deck.presentation(), after,
                           model::PresentationDiff({diff}), {});
        const auto refusal = refusalOf(patcher);
        ASSERT_TRUE(refusal) << c.reason;
        EXPECT_EQ(refusal->reason(), QString::fromLatin1(c.reason));
        EXPECT_EQ(refusal->entityId(), objects[1]->id());
        EXPECT_EQ(refusal->toString(), QStringLiteral("OdpPatchUnsupported(") + c.reason + u')');
    }
    // The geometry step ran on fresh trees: the anchors still describe the
    // package, and the next save patches against them.
    EXPECT_FALSE(deck.document.anchors->content->changed());
    // A plain move on the same anchors after three refused saves. It comes out as if they had not
    // been tried, with content.xml as the one changed entry.
    OdpPatcher patcher = deck.patcher(after);
    const QByteArray saved = committedPackage(patcher.patch());
    expectUntouchedBut(original, saved, {QStringLiteral("content.xml")});
}

TEST(OdpPatcher, ReplacedPictureFillRetiresItsEntryAndAnUndoBringsItBack)
{
    const QByteArray png = OdpGenerator::solidPng(16, 0x00ff00);
    // An unused fill image naming a missing entry comes first: a reference
    // that takes no retired entry must not end the search for the others.
    const QByteArray fillImage =
        R"(<draw:fill-image draw:name="Unused" xlink:href="Pictures/gone.png"/>)"
        R"(<draw:fill-image draw:name="Bitmap_1" xlink:href="Pictures/a.png" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/>)";
    const QByteArray styles = graphicStyle("gr1", R"(draw:fill="bitmap" draw:fill-image-name="Bitmap_1")")
        + graphicStyle("gr2", R"(draw:fill="solid" draw:fill-color="#00ff00")");
    // The package is spelled out here because styles.xml and the manifest both need entries for
    // the picture. ODF wants the mimetype entry first.
    FileSpecs files{{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.presentation", false},
                    {QStringLiteral("content.xml"), odpContent(twoRects(), styles)},
                    {QStringLiteral("styles.xml"), stylesXml(fillImage)},
                    {QStringLiteral("Pictures/a.png"), png, false},
                    {QStringLiteral("META-INF/manifest.xml"),
                     manifest("application/vnd.oasis.opendocument.presentation",
                              R"(<manifest:file-entry manifest:full-path="Pictures/a.png" manifest:media-type="image/png"/>)")}};
    Opened deck(files);
    const auto first = deck.objects()[0];
    ASSERT_TRUE(first->base().appearance->fill && first->base().appearance->fill->is<model::PictureFill>());
    // gr1 loses its user, and with it goes the one reference to Bitmap_1 and so to Pictures/a.png.
    // The second rectangle has a plain fill and does not hold on to either.
    const model::Presentation painted = refilled(deck.presentation(), *first, solid(0x0000ff));

    OdpPatcher save = deck.patcher(painted);
    const QByteArray saved = committedPackage(save.patch());
    EXPECT_EQ(save.report().retired, std::set<QString>{QStringLiteral("Pictures/a.png")});
    // The removal reaches three parts: the shape's style in content.xml, the fill image definition
    // in styles.xml and the picture's entry in the manifest.
    EXPECT_EQ(save.report().written,
              (std::set<QString>{QStringLiteral("META-INF/manifest.xml"), QStringLiteral("styles.xml"),
                                 QStringLiteral("content.xml")}));
    const Package afterSave = openPackage(saved);
    EXPECT_FALSE(afterSave.contains(u"Pictures/a.png"));
    EXPECT_FALSE(entryText(saved, QStringLiteral("META-INF/manifest.xml")).contains(QStringLiteral("Pictures/a.png")));
    const QString savedStyles = entryText(saved, QStringLiteral("styles.xml"));
    EXPECT_FALSE(savedStyles.contains(QStringLiteral("Bitmap_1")));
    EXPECT_TRUE(savedStyles.contains(QStringLiteral("draw:name=\"Unused\""))); // unused before the save too
    // A retired entry is gone from the package but kept in the anchors under its old path, as a
    // pair of media type and bytes.
    const auto* retired = save.anchors()->retired.find(u"Pictures/a.png");
    ASSERT_TRUE(retired);
    EXPECT_EQ(retired->first, QStringLiteral("image/png"));
    EXPECT_EQ(retired->second, png); // kept, so the next save needs nobody's help

    // Undo, then save into the package just written, against its anchors.
    Package package = openPackage(saved);
    // The media source is empty, so the picture's bytes can come from nowhere but the retired
    // entry in the anchors. The old and new presentations have changed places against the first
    // save.
    OdpPatcher undo(package, save.anchors(), painted, deck.presentation(), diffOf(painted, deck.presentation()), {});
    const QByteArray restored = committedPackage(undo.patch());
    const Package back = openPackage(restored);
    ASSERT_TRUE(back.contains(u"Pictures/a.png"));
    EXPECT_EQ(back.readBytes(u"Pictures/a.png"), png);
    EXPECT_TRUE(entryText(restored, QStringLiteral("META-INF/manifest.xml"))
                    .contains(QStringLiteral(R"(manifest:full-path="Pictures/a.png" manifest:media-type="image/png")")));
    // Once the entry is back in the package, it is no longer listed as retired.
    EXPECT_FALSE(undo.anchors()->retired.find(u"Pictures/a.png"));
    Opened reread(restored);
    const auto& fill = reread.objects()[0]->base().appearance->fill;
    ASSERT_TRUE(fill && fill->is<model::PictureFill>());
}

TEST(OdpPatcher, ReferencedPathsSkipWhatLeavesThePackage)
{
    // The first three links count. "./" and the closing slash are dropped, %20 becomes a space,
    // and the prefix x counts because it is bound to the same namespace. A fragment, an address
    // with a scheme, an absolute path and a path that climbs out are skipped, the last also when
    // the dots are written as %2E: Pictures/%2E%2E/%2E%2E/up.png goes one step up too many. The
    // repeated picture is listed once.
    const XElementPtr root = parseXmlFragment(QStringLiteral(
        R"(<r xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:x="http://www.w3.org/1999/xlink">)"
        R"(<a xlink:href="./Pictures/a%20b.png"/><a xlink:href="Object%201/"/><a x:href="Media/v.mp4"/>)"
        R"(<a xlink:href="#page2"/><a xlink:href="http://example.org/x.png"/><a xlink:href="/abs.png"/>)"
        R"(<a xlink:href="../up.png"/><a xlink:href="%2E%2E/up.png"/><a xlink:href="Pictures/%2E%2E/%2E%2E/up.png"/>)"
        R"(<a xlink:href="x%3A/y.png"/><a xlink:href="Pictures/a%20b.png"/></r>)"));
    ASSERT_TRUE(root);
    EXPECT_EQ(packageRefsOf(root.get()),
              (std::vector<QString>{QStringLiteral("Pictures/a b.png"), QStringLiteral("Object 1"),
                                    QStringLiteral("Media/v.mp4")}));
    // A reference to a folder covers what lies in it, but the match has to end at a slash: Object
    // 1 covers Object 1/content.xml and not Object 12/content.xml. A path with a leading slash is
    // not a package path and matches nothing.
    const std::set<QString> refs{QStringLiteral("Object 1"), QStringLiteral("Pictures/a.png")};
    struct Case {
        const char* path;
        bool referenced;
    };
    for (const Case& c : {Case{"Object 1/content.xml", true}, Case{"Object 1", true}, Case{"Pictures/a.png", true},
                          Case{"Object 12/content.xml", false}, Case{"/Object 1/content.xml", false}})
        EXPECT_EQ(isReferencedPath(QString::fromUtf8(c.path), refs), c.referenced) << c.path;
}

TEST(OdpPatcher, NamingAndBehaviourAreWrittenOnTheElement)
{
    struct Case {
        const char* name;
        std::function<void(model::ObjectBase&)> edit;
        const char* present; // in the first rectangle's markup after the save
        const char* absent;
        bool inStyle = false; // present in the rectangle's new automatic style instead
    };
    // Most of these land in the element's own tag or as a child of it. The lock is the exception:
    // it is a property of the graphic style, so the rectangle has to get a new automatic style for
    // it.
    const std::vector<Case> cases{
        {"hidden", [](model::ObjectBase& b) { b.hidden = true; }, "draw:display=\"none\"", nullptr},
        {"renamed", [](model::ObjectBase& b) { b.name = QStringLiteral("Kuva"); }, "draw:name=\"Kuva\"", "Box"},
        {"name cleared", [](model::ObjectBase& b) { b.name.clear(); }, nullptr, "draw:name"},
        {"described", [](model::ObjectBase& b) { b.altText = QStringLiteral("Punainen"); },
         "<svg:desc>Punainen</svg:desc>", nullptr},
        {"decorative", [](model::ObjectBase& b) { b.decorative = true; }, "loext:decorative=\"true\"", nullptr},
        {"locked", [](model::ObjectBase& b) { b.locked = true; }, "style:protect=\"position size\"", nullptr, true},
    };
    for (const Case& c : cases) {
        Opened deck(odpPackage(odpContent(twoRects("Box"), kTwoStyles), stylesXml()));
        const auto first = deck.objects()[0];
        model::ObjectBase base = first->base();
        c.edit(base);
        OdpPatcher patcher = deck.patcher(edited(deck.presentation(), {first->withBase(base)}));
        const QString content = entryText(committedPackage(patcher.patch()), QStringLiteral("content.xml"));
        // The slice runs from the first rectangle to the start of the second, so it takes in
        // children such as svg:desc as well as the tag.
        const qsizetype at = content.indexOf(QStringLiteral("<draw:rect"));
        const QString firstElement = content.mid(at, content.indexOf(QStringLiteral("<draw:rect"), at + 1) - at);
        if (c.present) {
            EXPECT_TRUE((c.inStyle ? content : firstElement).contains(QString::fromUtf8(c.present)))
                << c.name << ": " << content.toStdString();
        }
        if (c.absent) {
            EXPECT_FALSE(firstElement.contains(QString::fromUtf8(c.absent))) << c.name;
        }
        // A new patcher makes the same save again, as the first one is spent.
        Opened again(committedPackage(deck.patcher(edited(deck.presentation(), {first->withBase(base)})).patch()));
        const model::ObjectBase& read = again.objects()[0]->base();
        // The five values are compared in every case and not just the one that was edited, so a
        // write that disturbs a neighbouring property shows too.
        EXPECT_EQ(read.hidden, base.hidden) << c.name;
        EXPECT_EQ(read.name, base.name) << c.name;
        EXPECT_EQ(read.altText, base.altText) << c.name;
        EXPECT_EQ(read.decorative, base.decorative) << c.name;
        EXPECT_EQ(read.locked, base.locked) << c.name;
    }
}

// A click action changed on an element that stays: its listeners are replaced, taken away,
// or given to it after its title, and each reads back as set.
TEST(OdpPatcher, AClickActionIsReplacedRemovedOrAddedOnTheElementItself)
{
    // The two shapes hold their children in different orders. In the custom shape the listeners
    // stand between the title and the geometry; the frame has its title last and no listeners.
    // Replacing has to hit the first spot and adding has to find the place after the second title.
    const QByteArray page =
        R"(<draw:page draw:name="page1" draw:master-page-name="Default">)"
        R"(<draw:custom-shape draw:style-name="gr1" draw:name="Star" svg:x="1cm" svg:y="1cm" svg:width="4cm" svg:height="2cm">)"
        R"(<svg:title>Star</svg:title><office:event-listeners><presentation:event-listener script:event-name="dom:click" presentation:action="next-page"/></office:event-listeners>)"
        R"(<draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="ellipse" draw:enhanced-path="U 10800 10800 10800 10800 0 360 Z N"/></draw:custom-shape>)"
        R"(<draw:frame draw:style-name="gr2" draw:name="Note" xml:id="n1" svg:x="6cm" svg:y="1cm" svg:width="4cm" svg:height="2cm">)"
        R"(<draw:text-box><text:p>Note</text:p></draw:text-box><svg:title>Note</svg:title></draw:frame></draw:page>)";
    const model::LinkAction address = model::UrlLink{QStringLiteral("https://example.org/")};
    const model::LinkAction last = model::RelativeSlideLink{model::RelativeSlide::last};
    // The texts start at the title on purpose: they show that the listeners stand right behind it.
    // The count is for the whole page. Replacing leaves 1, taking away leaves 0, and giving the
    // frame its own makes 2, since those of the star stay.
    const struct {
        const char* name;
        int object;
        std::optional<model::LinkAction> action;
        const char* written; // in the element after the save; null: no listeners
        int listeners;       // on the page
    } cases[] = {
        {"replaced", 0, address,
         R"(<svg:title>Star</svg:title><office:event-listeners><presentation:event-listener script:event-name="dom:click" presentation:action="show" xlink:href="https://example.org/")", 1},
        {"taken away", 0, std::nullopt, nullptr, 0},
        {"added after the title", 1, last,
         R"(<svg:title>Note</svg:title><office:event-listeners><presentation:event-listener script:event-name="dom:click" presentation:action="last-page"/></office:event-listeners></draw:frame>)", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Opened deck(odpPackage(odpContent(page, kTwoStyles), stylesXml()));
        const auto object = deck.objects()[size_t(c.object)];
        model::ObjectBase base = object->base();
        base.action = c.action;
        const model::Presentation changed = edited(deck.presentation(), {object->withBase(base)});
        const QByteArray saved = committedPackage(deck.patcher(changed).patch());
        const QString content = entryText(saved, QStringLiteral("content.xml"));
        const QString element = c.object == 0 ? QStringLiteral("<draw:custom-shape") : QStringLiteral("<draw:frame");
        const qsizetype at = content.indexOf(element);
        ASSERT_GE(at, 0) << "the element was not kept\n" << content.toStdString();
        // 14 characters past the start of the end tag take in the whole of </draw:frame>, which is
        // 13 long. The case that adds listeners needs it, as its text ends with that tag.
        const QString written = content.mid(at, content.indexOf(c.object == 0 ? QStringLiteral("</draw:custom-shape>")
                                                                              : QStringLiteral("</draw:frame>"),
                                                                at) + 14 - at);
        if (c.written)
            EXPECT_TRUE(written.contains(QString::fromUtf8(c.written))) << written.toStdString();
        else
            EXPECT_FALSE(written.contains(QStringLiteral("event-listener"))) << "the listeners stayed\n" << written.toStdString();
        // Counted over the whole part, so a change that touched the other shape's listeners would
        // show as well.
        EXPECT_EQ(content.count(QStringLiteral("<office:event-listeners>")), c.listeners)
            << content.toStdString();
        Opened again(saved);
        EXPECT_EQ(again.objects()[size_t(c.object)]->base().action, c.action) << "the click action read back";
    }
}

TEST(OdpPatcher, FlippingAPlainShapeWritesItAnewOnlyWhenNothingWouldBeLost)
{
    struct Case {
        const char* name;
        QByteArray extra; // attributes of the flipped rectangle
        bool rewritten;
    };
    // A plain rectangle has no attribute for a mirror, so a flip means replacing it with a custom
    // shape. The layer can be carried over to the new element. An id or an attribute of a foreign
    // namespace makes the save refuse instead of dropping it.
    const std::vector<Case> cases{
        {"plain", R"( draw:layer="layout")", true},
        {"with a draw:id", R"( draw:id="keep")", false},
        {"with a foreign attribute", R"( xmlns:x="urn:x" x:y="1")", false},
    };
    for (const Case& c : cases) {
        QByteArray pages = twoRects();
        // The extra attributes go in right behind the first rectangle's style name; the second one
        // stays plain.
        pages.replace(R"(<draw:rect draw:style-name="gr1")", R"(<draw:rect draw:style-name="gr1")" + c.extra);
        Opened deck(odpPackage(odpContent(pages, kTwoStyles), stylesXml()));
        const auto first = deck.objects()[0];
        const model::EmuFrame frame = *first->base().frame;
        // Same place and size, rotation 0 and a horizontal flip, so nothing but the mirror has
        // changed.
        const model::Presentation flipped = edited(
            deck.presentation(),
            {first->withFrame(model::EmuFrame(frame.x(), frame.y(), frame.width(), frame.height(), 0, true))});
        OdpPatcher patcher = deck.patcher(flipped);
        if (!c.rewritten) {
            const auto refusal = refusalOf(patcher);
            ASSERT_TRUE(refusal) << c.name;
            EXPECT_EQ(refusal->reason(), QStringLiteral("geometry.flip")) << c.name;
            continue;
        }
        const QString content = entryText(committedPackage(patcher.patch()), QStringLiteral("content.xml"));
        const qsizetype shape = content.indexOf(QStringLiteral("<draw:custom-shape"));
        ASSERT_GE(shape, 0) << c.name;
        EXPECT_LT(shape, content.indexOf(QStringLiteral("<draw:rect"))) << c.name; // in the old one's place
        // The start tag of the new element has to show the layer and the z-index of the rectangle
        // it replaced.
        const QString element = content.mid(shape, content.indexOf(u'>', shape) - shape);
        EXPECT_TRUE(element.contains(QStringLiteral("draw:layer=\"layout\""))) << c.name;
        EXPECT_TRUE(element.contains(QStringLiteral("draw:z-index=\"0\""))) << c.name;
        EXPECT_TRUE(content.contains(QStringLiteral("draw:mirror-horizontal=\"true\""))) << c.name;
        Opened again(committedPackage(deck.patcher(flipped).patch()));
        EXPECT_TRUE(again.objects()[0]->base().frame->flipH()) << c.name;
    }
}

// Another outline chosen for a shape of a saved deck: a plain rectangle is written anew in its
// place, its name, order and text kept; a custom shape keeps its element and takes the new
// outline's geometry; a rectangle carrying what a new element would lose refuses.
TEST(OdpPatcher, AnotherOutlineIsSavedInPlaceOrRefusedWhenItWouldLoseSomething)
{
    // Each case holds this text, and it has to read back from the rewritten or changed shape.
    const QByteArray text = "<text:p>Hello</text:p>";
    // The same foreign attribute has opposite results in the last two cases. The custom shape
    // keeps its element, so x:keep survives and the save goes through; the rectangle would have to
    // be replaced by a new element, which would lose it, so the save refuses.
    const struct {
        const char* name;
        QByteArray shape;
        QString outline;
        QString kept; // in the written element's start tag
        bool refused;
    } cases[] = {
        {"a plain rectangle",
         R"(<draw:rect draw:style-name="gr1" draw:name="Box" draw:z-index="0" svg:x="1cm" svg:y="1cm" svg:width="4cm" svg:height="2cm">)"
             + text + "<svg:title>Boxed</svg:title></draw:rect>",
         QStringLiteral("ellipse"), QStringLiteral("draw:name=\"Box\""), false},
        {"a custom shape",
         R"(<draw:custom-shape xmlns:x="urn:x" x:keep="1" draw:style-name="gr1" draw:z-index="0" svg:x="1cm" svg:y="1cm" svg:width="4cm" svg:height="2cm">)"
             + text + R"(<draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="ellipse" draw:enhanced-path="U 10800 10800 10800 10800 0 360 Z N"/></draw:custom-shape>)",
         QStringLiteral("triangle"), QStringLiteral("x:keep=\"1\""), false},
        {"a rectangle with a foreign attribute",
         R"(<draw:rect xmlns:x="urn:x" x:keep="1" draw:style-name="gr1" svg:x="1cm" svg:y="1cm" svg:width="4cm" svg:height="2cm">)"
             + text + "</draw:rect>",
         QStringLiteral("ellipse"), QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A second rectangle follows the shape in each case. It shows whether the changed shape
        // kept its place in front, and whether its neighbour stayed where it was.
        const QByteArray page = R"(<draw:page draw:name="page1" draw:master-page-name="Default">)" + c.shape
            + R"(<draw:rect draw:style-name="gr2" draw:z-index="1" svg:x="6cm" svg:y="1cm" svg:width="4cm" svg:height="2cm"/></draw:page>)";
        Opened deck(odpPackage(odpContent(page, kTwoStyles), stylesXml()));
        const auto& shape = deck.objects()[0]->as<model::ShapeObject>();
        const model::Presentation changed =
            edited(deck.presentation(), {shape.withGeometry(model::PresetGeometry::make(c.outline))});
        OdpPatcher patcher = deck.patcher(changed);
        if (c.refused) {
            const auto refusal = refusalOf(patcher);
            ASSERT_TRUE(refusal) << "saved in place";
            EXPECT_EQ(refusal->reason(), QStringLiteral("shape"));
            continue;
        }
        std::optional<PackageEdit> edit;
        try {
            edit = patcher.patch();
        } catch (const OdpPatchUnsupported& refusal) {
            // Reported without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "refused: " << refusal.reason().toStdString();
            continue;
        }
        const QByteArray saved = committedPackage(*edit);
        const QString content = entryText(saved, QStringLiteral("content.xml"));
        const qsizetype at = content.indexOf(QStringLiteral("<draw:custom-shape"));
        ASSERT_GE(at, 0) << content.toStdString();
        EXPECT_LT(at, content.indexOf(QStringLiteral("<draw:rect"))) << "not in the old one's place";
        EXPECT_TRUE(content.mid(at, content.indexOf(u'>', at) - at).contains(c.kept)) << content.toStdString();
        // One geometry: the new outline took the old one's place and was not put beside it.
        EXPECT_EQ(content.count(QStringLiteral("<draw:enhanced-geometry")), 1) << content.toStdString();
        Opened again(saved);
        const auto objects = again.objects();
        ASSERT_EQ(objects.size(), 2u);
        const auto& back = objects[0]->as<model::ShapeObject>();
        // The kind is checked first, because the cast to a preset on the next line is valid for
        // that kind alone.
        ASSERT_EQ(back.geometry()->kind(), model::ShapeGeometry::Kind::preset) << "the outline read back";
        EXPECT_EQ(back.geometry()->as<model::PresetGeometry>().name, c.outline) << "the outline read back";
        EXPECT_EQ(back.text()->plainText(), QStringLiteral("Hello"));
        EXPECT_EQ(objects[1]->base().frame->x(), deck.objects()[1]->base().frame->x());
    }
}

// The draw:angle and draw:cx of the gradient the style of the first drawing
// element of the first page (in a group, the group's first) names, wherever
// along the style's chain it is set.
std::pair<std::optional<QString>, std::optional<QString>> writtenGradientOf(const QByteArray& package, int member = 0)
{
    Package saved = openPackage(package);
    const XmlPart content = saved.readXml(u"content.xml");
    const XmlPart styles = saved.readXml(u"styles.xml");
    // The sheet needs the styles of both parts. The shape names an automatic style of content.xml,
    // and that may have a parent among the named styles of styles.xml, where the gradient is set.
    OdfStyleSheet sheet;
    sheet.loadScope(styles.root()->element(kOdfOfficeNs, u"styles"), OdfStyleScope::named);
    sheet.loadScope(styles.root()->element(kOdfOfficeNs, u"automatic-styles"), OdfStyleScope::stylesAuto);
    sheet.loadScope(content.root()->element(kOdfOfficeNs, u"automatic-styles"), OdfStyleScope::contentAuto);
    const XElement* page = content.root()
                               ->element(kOdfOfficeNs, u"body")
                               ->element(kOdfOfficeNs, u"presentation")
                               ->element(kOdfDrawNs, u"page");
    const XElement* shape = page->firstElement();
    if (shape->isNamed(kOdfDrawNs, u"g")) {
        // The range outlives its iterator, which reads the range it came from.
        const auto customShapes = shape->elements(kOdfDrawNs, u"custom-shape");
        auto members = customShapes.begin();
        std::advance(members, member);
        shape = *members;
    }
    const OdfStyle* style = sheet.styleOf(u"graphic", drawAttr(shape, u"style-name"), true);
    // The lookup goes up the chain of parents. The style called follows sets the stroke alone; the
    // gradient name comes from its parent Slanted.
    const auto name = sheet.inherited(style, u"graphic-properties", kOdfDrawNs, u"fill-gradient-name");
    if (!name)
        return {};
    // The style gives just the gradient's name; angle and centre stand in its definition among the
    // office styles. Each comes back empty when the definition does not have it, as a linear
    // gradient without draw:cx or a radial one without draw:angle.
    for (const XElement* gradient : styles.root()->element(kOdfOfficeNs, u"styles")->elements(kOdfDrawNs, u"gradient"))
        if (drawAttr(gradient, u"name") == name)
            return {drawAttr(gradient, u"angle"), drawAttr(gradient, u"cx")};
    return {};
}

// Another program's mirrored or turned shape mirrors and turns its outline
// alone: saved in place, the gradient the model mirrors and turns with the shape
// is written back as the file runs it, whatever changed (the fill, the mirror,
// the turn, the element, a shape new to the file), and reads back as it was
// drawn. Our own files keep the model's gradient as it is.
TEST(OdpPatcher, AMirroredOrTurnedShapesGradientIsSavedInPlaceAsTheFileRunsIt)
{
    // Two gradients that a mirror visibly changes: a slanted linear one and a radial one whose
    // centre lies off the middle, at 25 percent. A linear gradient at 0 or a centre at 50 percent
    // would look the same mirrored and prove nothing.
    const QByteArray namedStyles =
        R"~(<draw:gradient draw:name="Slant" draw:style="linear" draw:angle="30deg" draw:start-color="#ffffff" draw:end-color="#000000"/>)~"
        R"~(<draw:gradient draw:name="Spot" draw:style="radial" draw:cx="25%" draw:cy="40%" draw:start-color="#ffffff" draw:end-color="#000000"/>)~"
        R"~(<style:style style:name="Slanted" style:family="graphic"><style:graphic-properties draw:fill="gradient" draw:fill-gradient-name="Slant"/></style:style>)~";
    // Two ways to a gradient: follows gets it from its parent style, spot names it itself. The
    // save has to handle an inherited gradient as well as the shape's own.
    const QByteArray automatic =
        graphicStyle("follows", R"(draw:stroke="none")", R"( style:parent-style-name="Slanted")")
        + graphicStyle("spot", R"(draw:fill="gradient" draw:fill-gradient-name="Spot")");
    const auto custom = [](const char* style, bool mirrored) {
        return "<draw:custom-shape draw:style-name=\"" + QByteArray(style)
            + R"(" svg:x="1cm" svg:y="1cm" svg:width="4cm" svg:height="2cm"><draw:enhanced-geometry draw:type="rectangle")"
            + (mirrored ? R"( draw:mirror-horizontal="true")" : "") + "/></draw:custom-shape>";
    };
    const QByteArray rect = R"(<draw:rect draw:style-name="follows" svg:x="1cm" svg:y="1cm" svg:width="4cm" svg:height="2cm"/>)";
    // Turned a sixth of a turn, clockwise on the page.
    const auto turned = [](const char* style) {
        // The angle is in radians and the sign is the file's: -1.0471975511966 is 60 degrees,
        // which the model holds as a rotation of 60.
        return "<draw:custom-shape draw:style-name=\"" + QByteArray(style)
            + R"~(" svg:width="4cm" svg:height="2cm" draw:transform="rotate (-1.0471975511966) translate (3cm 1cm)">)~"
            + R"(<draw:enhanced-geometry draw:type="rectangle"/></draw:custom-shape>)";
    };
    const auto pageOf = [](const QByteArray& shapes) {
        return R"(<draw:page draw:name="page1" draw:master-page-name="Default">)" + shapes + "</draw:page>";
    };
    // New stops with the kind, angle and centre carried over, so in the recolour cases the
    // direction has to stay as it was.
    const auto recoloured = [](const model::Ref<model::Fill>& fill) {
        const auto& g = fill->as<model::GradientFill>();
        return model::GradientFill::make(g.gradientKind, {{0, model::FixedColor::make(0xFF0000)}, {1, model::FixedColor::make(0x0000FF)}},
                                         g.angle, g.centerX, g.centerY, g.elliptical);
    };
    // Sets the horizontal flip and keeps the rest of the frame, including the turn and the
    // vertical flip.
    const auto withFlip = [](const model::SlideObject& object, bool flipH) {
        const model::EmuFrame f = *object.base().frame;
        return object.withFrame(model::EmuFrame(f.x(), f.y(), f.width(), f.height(), f.rotation(), flipH, f.flipV()));
    };
    using Edit = std::function<model::Presentation(const model::Presentation&, const model::SlideObject&)>;
    // The fill is asked of the resolver and not of the object, since a shape styled by follows has
    // no gradient of its own to copy.
    const Edit recolour = [&](const model::Presentation& p, const model::SlideObject& shape) {
        return refilled(p, shape, recoloured(model::Resolver(p).resolveObject(shape.id())->appearance.fill));
    };
    const Edit mirror = [&](const model::Presentation& p, const model::SlideObject& shape) {
        return edited(p, {withFlip(shape, true)});
    };
    const Edit unmirror = [&](const model::Presentation& p, const model::SlideObject& shape) {
        return edited(p, {withFlip(shape, false)});
    };
    // The rotation is set to 90, not increased by 90. A shape that already stands at 60 therefore
    // turns by another 30.
    const Edit quarterTurn = [&](const model::Presentation& p, const model::SlideObject& shape) {
        const model::EmuFrame f = *shape.base().frame;
        return edited(p, {shape.withFrame(model::EmuFrame(f.x(), f.y(), f.width(), f.height(), 90, f.flipH(),
                                                          f.flipV()))});
    };
    const Edit moveDown = [&](const model::Presentation& p, const model::SlideObject& shape) {
        return edited(p, {shape.withFrame(shape.base().frame->copyWith({.y = shape.base().frame->y() + 360000}))});
    };
    // A mirrored shape of the model's gradient at 60° (the file's 30°) put in the first one's place.
    const Edit replace = [&](const model::Presentation& p, const model::SlideObject& shape) {
        const auto slide = p.slides().front();
        model::ObjectBase base = real::baseIn(slide->id(), model::EmuFrame(360000, 360000, 1440000, 720000, 0, true));
        model::AppearanceProps look;
        look.fill = model::GradientFill::make(model::GradientKind::linear,
                                              {{0, model::FixedColor::make(0xFFFFFF)}, {1, model::FixedColor::make(0)}}, 60);
        base.appearance = std::make_shared<const model::AppearanceProps>(look);
        std::vector<model::EntityRef> entities;
        for (const auto& entity : p.entities())
            if (entity->id() != shape.id())
                entities.push_back(entity->id() == slide->id() ? slide->withChildren({QStringLiteral("added")}) : entity);
        entities.push_back(model::makeRef<model::ShapeObject>(QStringLiteral("added"), std::move(base),
                                                              model::PresetGeometry::make(QStringLiteral("ellipse")), nullptr));
        return model::Presentation::fromEntities(entities);
    };
    // The generator named in the meta part decides how the gradient is taken: for a file of this
    // program it is the model's as it stands, for a file of another program it is converted at
    // mirrors and turns.
    const QByteArray theirs = "<meta:generator>Other/1</meta:generator>";
    const QByteArray ours = "<meta:generator>Pellavo/1.0</meta:generator>";
    // For a linear gradient the angle in another program's file is 90 minus the angle at which it
    // runs on the page, modulo 360. At 30deg it runs at 60. Mirrored anew it runs at 120, so 90 -
    // 120 gives 330deg. In a file of ours the shape keeps its own 60 and the file its 30deg,
    // whatever the flip or turn.
    const struct {
        const char* what;
        QByteArray shape;
        QByteArray generator;
        Edit edit;
        std::optional<QString> angle; // draw:angle as written
        std::optional<QString> centerX;
    } cases[] = {
        {"mirrored, its gradient recoloured", custom("follows", true), theirs, recolour, "30deg", std::nullopt},
        {"mirrored, its radial gradient recoloured", custom("spot", true), theirs, recolour, std::nullopt, "25%"},
        {"mirrored anew, its gradient from a named style", custom("follows", false), theirs, mirror, "330deg",
         std::nullopt},
        {"its mirror taken off", custom("follows", true), theirs, unmirror, "330deg", std::nullopt},
        {"a rectangle mirrored anew, written as a custom shape", rect, theirs, mirror, "330deg", std::nullopt},
        {"a mirrored shape new to the file", custom("follows", false), theirs, replace, "330deg", std::nullopt},
        {"mirrored with its group", "<draw:g>" + custom("follows", false) + custom("spot", false) + "</draw:g>", theirs,
         mirror, "330deg", std::nullopt},
        // The file's 30° gradient on a shape turned anew by 90° clockwise: the
        // model's 60° turned with it runs at 150° on the page, the file's 300°.
        // Turned from 60° to 90°, the model's 0° runs at 90°, the file's 0°.
        {"turned, its gradient recoloured", turned("follows"), theirs, recolour, "30deg", std::nullopt},
        {"turned, its radial gradient recoloured", turned("spot"), theirs, recolour, std::nullopt, "25%"},
        {"turned, and moved", turned("follows"), theirs, moveDown, "30deg", std::nullopt},
        {"turned anew", custom("follows", false), theirs, quarterTurn, "300deg", std::nullopt},
        {"turned otherwise", turned("follows"), theirs, quarterTurn, "0deg", std::nullopt},
        {"ours, turned anew", custom("follows", false), ours, quarterTurn, "30deg", std::nullopt},
        {"ours, mirrored anew", custom("follows", false), ours, mirror, "30deg", std::nullopt},
        {"ours, a mirrored shape new to the file", custom("follows", false), ours, replace, "30deg", std::nullopt},
    };
    // The first shape of the page (in a group, the group's first), its gradient,
    // and where that runs on the page as the model draws it: through the shape's
    // flips and turn, then its groups.
    struct Drawn {
        model::Ref<model::Fill> fill;
        double pageAngle = 0;
    };
    // The two presentations may hold different angles for the same picture, depending on how flip
    // and turn are split up. So the direction is worked out as it appears on the page: a unit
    // vector along the gradient is flipped, then turned, then taken through the groups. The order
    // matters, as a flip after the turn would give another angle. For 60 degrees with a horizontal
    // flip the result is 120.
    const auto drawn = [](const model::Presentation& p) {
        model::Ref<model::SlideObject> shape = p.objectsOf(*p.slides().front()).front();
        if (shape->is<model::GroupObject>())
            shape = *p.objectsUnder(*shape).begin();
        const auto resolved = model::Resolver(p).resolveObject(shape->id());
        const model::EmuFrame& frame = resolved->frame;
        const double along = resolved->appearance.fill->as<model::GradientFill>().angle * std::numbers::pi / 180;
        double x = std::cos(along) * (frame.flipH() ? -1 : 1), y = std::sin(along) * (frame.flipV() ? -1 : 1);
        const double turn = frame.rotation() * std::numbers::pi / 180;
        // A direction has no position, so the four linear terms of the group transform are used
        // and its shift is left out.
        const model::Affine group = model::groupTransformOf(p, shape->id());
        const double tx = x * std::cos(turn) - y * std::sin(turn), ty = x * std::sin(turn) + y * std::cos(turn);
        return Drawn{resolved->appearance.fill, model::normalizeDegrees(
                                                    std::atan2(group.b * tx + group.d * ty, group.a * tx + group.c * ty)
                                                    * 180 / std::numbers::pi)};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Opened deck(odpPackage(odpContent(pageOf(c.shape), automatic), stylesXml(namedStyles), odpMeta(c.generator)));
        // The edit gets the first object of the page. In the group case that is the group itself,
        // so it is the group that is mirrored and not one of its members.
        const model::Presentation after = c.edit(deck.presentation(), *deck.objects().front());
        OdpPatcher patcher = deck.patcher(after);
        const QByteArray saved = committedPackage(patcher.patch());
        const auto [angle, centerX] = writtenGradientOf(saved);
        EXPECT_EQ(angle, c.angle);
        EXPECT_EQ(centerX, c.centerX);
        if (c.shape.startsWith("<draw:g>")) {
            // The members are mirrored sideways, not turned half round and mirrored
            // upside down: the other program turns no fill with them, as it reads.
            const QString content = entryText(saved, QStringLiteral("content.xml"));
            EXPECT_EQ(content.count(QStringLiteral("draw:mirror-horizontal=\"true\"")), 2) << content.toStdString();
            EXPECT_FALSE(content.contains(QStringLiteral("rotate ("))) << content.toStdString();
            EXPECT_FALSE(content.contains(QStringLiteral("mirror-vertical=\"true\""))) << content.toStdString();
            // The second member has the radial gradient: its centre at 25 percent lies at 75
            // percent once the group is mirrored. The pair checked above belongs to the first
            // member.
            EXPECT_EQ(writtenGradientOf(saved, 1).second, QStringLiteral("75%"));
        }

        const Drawn read = drawn(Opened(saved).presentation());
        const Drawn meant = drawn(after);
        // Angles wrap, so 359.9999999 and 0 are close although their difference is large. Adding
        // 180 before normalising moves the comparison away from the seam: equal angles give 180.
        EXPECT_NEAR(model::normalizeDegrees(read.pageAngle - meant.pageAngle + 180), 180, 1e-6)
            << "read back running at " << read.pageAngle << "°, drawn at " << meant.pageAngle << "°";
        EXPECT_NEAR(read.fill->as<model::GradientFill>().centerX, meant.fill->as<model::GradientFill>().centerX, 1e-6);
        EXPECT_EQ(read.fill->as<model::GradientFill>().stops, meant.fill->as<model::GradientFill>().stops);
    }
}

TEST(OdpPatcher, AddedShapeTakesItsPlaceAndTheOthersAreRenumbered)
{
    QByteArray pages = twoRects();
    // The notes follow the shapes on the page. A new shape must go in between the shapes and not
    // at the end of the page, behind the notes.
    pages.insert(pages.indexOf("</draw:page>"), R"(<presentation:notes><draw:page-thumbnail/></presentation:notes>)");
    Opened deck(odpPackage(odpContent(pages, kTwoStyles), stylesXml()));
    const model::Presentation& p = deck.presentation();
    const auto slide = p.slides().front();
    // Index 1 puts the new id between the two rectangles. The slide's list of children sets the
    // order; the place of the entity in the entity list does not.
    QStringList children = slide->children();
    children.insert(1, QStringLiteral("added"));
    std::vector<model::EntityRef> entities;
    for (const auto& entity : p.entities())
        entities.push_back(entity->id() == slide->id() ? slide->withChildren(children) : entity);
    entities.push_back(real::shape(QStringLiteral("added"), slide->id()));
    const model::Presentation after = model::Presentation::fromEntities(entities);
    OdpPatcher patcher = deck.patcher(after);
    const QString content = entryText(committedPackage(patcher.patch()), QStringLiteral("content.xml"));
    const qsizetype first = content.indexOf(QStringLiteral("<draw:rect draw:style-name=\"gr1\""));
    // The shape from the fixture stands at x 0, which neither rectangle does, so that attribute
    // finds it. From there the search goes back to the start of its tag.
    const qsizetype added = content.lastIndexOf(u'<', content.indexOf(QStringLiteral("svg:x=\"0cm\"")));
    const qsizetype second = content.indexOf(QStringLiteral("<draw:rect draw:style-name=\"gr2\""));
    const qsizetype notes = content.indexOf(QStringLiteral("<presentation:notes"));
    ASSERT_GE(added, 0) << content.toStdString();
    EXPECT_LT(first, added);
    EXPECT_LT(added, second);
    EXPECT_LT(second, notes);
    // The new element counts in the order but carries no z-index of its own.
    EXPECT_TRUE(content.mid(second, 80).contains(QStringLiteral("draw:z-index=\"2\"")));
    EXPECT_FALSE(content.mid(added, content.indexOf(u'>', added) - added).contains(QStringLiteral("z-index")));
    Opened again(committedPackage(deck.patcher(after).patch()));
    ASSERT_EQ(again.objects().size(), 3U);
    // The object in the middle has the fixture's width of 914400 EMU, one inch, and not the 4 cm
    // of the rectangles, so it is the added one.
    EXPECT_EQ(again.objects()[1]->base().frame->width(), 914400);
}

// A kept object copied within the document saves in place: its markup comes back
// at the copy's frame with an embedded object and a replacement picture of its
// own. A copy whose original is not in this document is still refused.
TEST(OdpPatcher, ACopyOfAKeptObjectGetsItsOwnEmbeddedObject)
{
    const QByteArray page = R"(<draw:page draw:name="page1" draw:master-page-name="Default">)"
        R"(<draw:frame draw:style-name="gr1" xml:id="k1" draw:id="k1" svg:x="1cm" svg:y="1cm" svg:width="4cm" svg:height="2cm">)"
        R"(<draw:object xlink:href="./Object 1"/><draw:image xlink:href="./ObjectReplacements/Object 1"/>)"
        R"(</draw:frame></draw:page>)";
    // The length of 20 covers the whole text, and the bytes must come back the same in the copy's
    // replacement picture.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n replacement", 20);
    FileSpecs files = odpPackage(odpContent(page, kTwoStyles), stylesXml(), {},
                                 {{QStringLiteral("Object 1/content.xml"), "<ole/>"},
                                  {QStringLiteral("ObjectReplacements/Object 1"), picture, false}});
    // The manifest is the last file of the package. It is written out in full here because each
    // copied entry has to take over the media type of its original.
    files.back().bytes = manifest("application/vnd.oasis.opendocument.presentation",
                                  R"(<manifest:file-entry manifest:full-path="Object 1/" manifest:media-type="application/vnd.sun.star.oleobject"/>)"
                                  R"(<manifest:file-entry manifest:full-path="Object 1/content.xml" manifest:media-type="text/xml"/>)"
                                  R"(<manifest:file-entry manifest:full-path="ObjectReplacements/Object 1" manifest:media-type="image/png"/>)");
    Opened deck(files);
    ASSERT_EQ(deck.objects().size(), 1U);
    const auto kept = model::entityCast<model::PreservedObject>(deck.objects().front());
    ASSERT_TRUE(kept);
    const model::Presentation& p = deck.presentation();
    const auto slide = p.slides().front();
    // Gives the presentation with a copy of the kept object, 2 cm (720000 EMU) to the right of the
    // original and last on the slide. The copy takes the original's content under a new id and
    // with the base passed in, so the second half of the test can hand it other markup.
    const auto withCopy = [&](const QString& id, model::ObjectBase base) {
        const model::EmuFrame frame = *base.frame;
        base.frame = frame.copyWith({.x = frame.x() + 720000});
        QStringList children = slide->children();
        children << id;
        std::vector<model::EntityRef> entities;
        for (const auto& entity : p.entities())
            entities.push_back(entity->id() == slide->id() ? slide->withChildren(children) : entity);
        entities.push_back(model::makeRef<model::PreservedObject>(*kept, id, std::move(base)));
        return model::Presentation::fromEntities(entities);
    };

    const QByteArray saved = committedPackage(deck.patcher(withCopy(QStringLiteral("copy"), kept->base())).patch());
    const Package package = openPackage(saved);
    // Object 1 is taken, so the copy gets the next number, and the replacement picture follows
    // with the same number. Sharing one embedded object would tie the two copies together: a later
    // change or removal of one would reach the other.
    EXPECT_EQ(package.readBytes(QStringLiteral("Object 2/content.xml")), QByteArray("<ole/>"));
    EXPECT_EQ(package.readBytes(QStringLiteral("ObjectReplacements/Object 2")), picture);
    const QString manifestText = entryText(saved, QStringLiteral("META-INF/manifest.xml"));
    for (const char* entry : {R"(manifest:full-path="Object 2/" manifest:media-type="application/vnd.sun.star.oleobject")",
                              R"(manifest:full-path="Object 2/content.xml" manifest:media-type="text/xml")",
                              R"(manifest:full-path="ObjectReplacements/Object 2" manifest:media-type="image/png")"})
        EXPECT_TRUE(manifestText.contains(QString::fromUtf8(entry))) << entry;
    const QString content = entryText(saved, QStringLiteral("content.xml"));
    // An xml:id may occur once in a part, so the copy goes without. The style can be shared, hence
    // two mentions of gr1.
    EXPECT_EQ(content.count(QStringLiteral("xml:id=\"k1\"")), 1) << "element ids stay the original's";
    EXPECT_EQ(content.count(QStringLiteral("draw:style-name=\"gr1\"")), 2) << content.toStdString();
    EXPECT_TRUE(content.contains(QStringLiteral("xlink:href=\"./Object 2\"")));
    EXPECT_TRUE(content.contains(QStringLiteral("xlink:href=\"./ObjectReplacements/Object 2\"")));
    Opened again(saved);
    ASSERT_EQ(again.objects().size(), 2U);
    const auto copy = model::entityCast<model::PreservedObject>(again.objects()[1]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->base().frame->x(), kept->base().frame->x() + 720000);
    EXPECT_EQ(copy->base().frame->width(), kept->base().frame->width());

    // Markup of another document: nothing here holds its styles or objects.
    model::ObjectBase stranger = kept->base();
    // The extras hold the markup the object would be written from. It names gr9, which this deck
    // does not define.
    stranger.extras = model::Extras(model::SourceFormat::odp,
                                    {model::ExtraItem{QStringLiteral("element"), QStringLiteral("draw:frame"),
                                                      QStringLiteral("<draw:frame draw:style-name=\"gr9\"/>")}});
    OdpPatcher refused = deck.patcher(withCopy(QStringLiteral("stranger"), stranger));
    const auto refusal = refusalOf(refused);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->entityId(), QStringLiteral("stranger"));
}

// The same on a new page: a slide pasted with a kept object from this document.
TEST(OdpPatcher, ANewPageTakesACopyOfAKeptObjectWithItsOwnEmbeddedObject)
{
    // Here the object is a single entry named Object 1 and is linked by draw:object-ole, where the
    // test above has a folder with a content.xml. Both forms have to be copied under a new name.
    const QByteArray page = R"(<draw:page draw:name="page1" draw:master-page-name="Default">)"
        R"(<draw:frame draw:style-name="gr1" xml:id="k1" svg:x="1cm" svg:y="1cm" svg:width="4cm" svg:height="2cm">)"
        R"(<draw:object-ole xlink:href="./Object 1"/><draw:image xlink:href="./ObjectReplacements/Object 1"/>)"
        R"(</draw:frame></draw:page>)";
    FileSpecs files = odpPackage(odpContent(page, kTwoStyles), stylesXml(), {},
                                 {{QStringLiteral("Object 1"), "ole bytes"},
                                  {QStringLiteral("ObjectReplacements/Object 1"), "png bytes", false}});
    files.back().bytes = manifest("application/vnd.oasis.opendocument.presentation",
                                  R"(<manifest:file-entry manifest:full-path="Object 1" manifest:media-type="application/vnd.sun.star.oleobject"/>)"
                                  R"(<manifest:file-entry manifest:full-path="ObjectReplacements/Object 1" manifest:media-type="image/png"/>)");
    Opened deck(files);
    const auto kept = model::entityCast<model::PreservedObject>(deck.objects().front());
    ASSERT_TRUE(kept);
    const model::Presentation& p = deck.presentation();
    const auto source = p.slides().front();
    model::ObjectBase base = kept->base();
    // The copy belongs to the new slide, so its parent has to name that slide, and the slide in
    // turn lists the copy as its child.
    base.parentId = QStringLiteral("pasted");
    std::vector<model::EntityRef> entities;
    for (const auto& entity : p.entities()) {
        // The root holds the order of the slides, so the new one has to be added there too. The
        // other entities go over unchanged.
        if (entity->id() == model::Presentation::rootId()) {
            const auto& root = entity->as<model::DocumentRoot>();
            QStringList order = root.slideIds();
            order << QStringLiteral("pasted");
            entities.push_back(root.copyWith({.slideIds = order}));
        } else {
            entities.push_back(entity);
        }
    }
    entities.push_back(real::slide(QStringLiteral("pasted"), source->layoutId(), {QStringLiteral("copy")}));
    entities.push_back(model::makeRef<model::PreservedObject>(*kept, QStringLiteral("copy"), std::move(base)));

    const QByteArray saved = committedPackage(deck.patcher(model::Presentation::fromEntities(entities)).patch());
    const Package package = openPackage(saved);
    EXPECT_EQ(package.readBytes(QStringLiteral("Object 2")), QByteArray("ole bytes"));
    EXPECT_EQ(package.readBytes(QStringLiteral("ObjectReplacements/Object 2")), QByteArray("png bytes"));
    EXPECT_TRUE(entryText(saved, QStringLiteral("META-INF/manifest.xml"))
                    .contains(QStringLiteral(R"(manifest:full-path="Object 2" manifest:media-type="application/vnd.sun.star.oleobject")")));
    const QString content = entryText(saved, QStringLiteral("content.xml"));
    EXPECT_EQ(content.count(QStringLiteral("xml:id=\"k1\"")), 1);
    // The search starts behind the name of the first page, so it finds the start of the second
    // one. The copy's link must come after that point, which places it on the new page.
    const qsizetype newPage = content.indexOf(QStringLiteral("<draw:page"), content.indexOf(QStringLiteral("page1")));
    ASSERT_GE(newPage, 0) << content.toStdString();
    EXPECT_GT(content.indexOf(QStringLiteral("xlink:href=\"./Object 2\"")), newPage);
    Opened again(saved);
    ASSERT_EQ(again.presentation().slides().size(), 2U);
    const auto copies = again.presentation().objectsOf(*again.presentation().slides()[1]);
    ASSERT_EQ(copies.size(), 1U);
    // Read back as a kept object on the second slide, not as a picture or an empty frame.
    EXPECT_TRUE(model::entityCast<model::PreservedObject>(copies.front()));
}

// ---------------------------------------------------------- foreign defaults

namespace {

// What one program assumes for graphic objects; another file's defaults.
const QByteArray kFileDefaults =
    R"(<style:default-style style:family="graphic"><style:graphic-properties svg:stroke-color="#3465a4" )"
    R"(draw:fill-color="#729fcf" fo:padding-left="0.5cm"/><style:text-properties fo:font-size="24pt"/>)"
    R"(</style:default-style>)";
// Loud values for the properties that the tests compare: a yellow fill, a thick red line, a
// shadow, 1 cm of padding and 40 pt bold green text. An added object that left one of these to the
// defaults would visibly differ under them.
const QByteArray kOtherDefaults =
    R"(<style:default-style style:family="graphic"><style:graphic-properties draw:fill="solid" )"
    R"(draw:fill-color="#ffcc00" draw:stroke="solid" svg:stroke-color="#ff0000" svg:stroke-width="0.2cm" )"
    R"(draw:shadow="visible" fo:padding-left="1cm" fo:padding-top="1cm" fo:padding-right="1cm" )"
    R"(fo:padding-bottom="1cm" draw:textarea-vertical-align="bottom" fo:wrap-option="no-wrap"/>)"
    R"(<style:paragraph-properties fo:text-align="end" fo:margin-top="1cm"/>)"
    R"(<style:text-properties fo:font-size="40pt" fo:color="#00ff00" fo:font-weight="bold" )"
    R"(fo:font-family="Other Sans"/></style:default-style>)";
// A named style among the office styles, for objects that take their look from a style and not
// from the defaults.
const QByteArray kBoxes = graphicStyle("Boxes", R"(draw:fill="solid" draw:fill-color="#00ff00")");

// The presentation with the objects appended to the first slide.
model::Presentation withAdded(const model::Presentation& p, const std::vector<model::Ref<model::SlideObject>>& added)
{
    // The new objects are named as children of the slide and added as entities, both in the order
    // given. They end up on top of the two rectangles, at index 2 and onwards.
    const auto slide = p.slides().front();
    QStringList children = slide->children();
    for (const auto& object : added)
        children.push_back(object->id());
    std::vector<model::EntityRef> entities;
    for (const auto& entity : p.entities())
        entities.push_back(entity->id() == slide->id() ? slide->withChildren(children) : entity);
    entities.insert(entities.end(), added.begin(), added.end());
    return model::Presentation::fromEntities(entities);
}

// The opening tag of the drawing element with that attribute, and the
// automatic style it names (empty when it names none in content.xml).
std::pair<QString, QString> elementAndStyle(const QString& content, const QString& attribute)
{
    const qsizetype found = content.indexOf(attribute);
    if (found < 0)
        return {};
    const qsizetype at = content.lastIndexOf(u'<', found);
    const QString tag = content.mid(at, content.indexOf(u'>', at) - at + 1);
    // Placeholders name their style with the presentation prefix, other objects with draw, so both
    // are accepted.
    const QRegularExpression named(QStringLiteral("(?:draw|presentation):style-name=\"([^\"]+)\""));
    const QString name = named.match(tag).captured(1);
    if (name.isEmpty())
        return {tag, {}};
    // The match is lazy and ends at the first end tag, so it does not run on into the next style.
    // It relies on style:name being the first attribute and on the style standing on one line, as
    // a dot does not match a line break.
    const QRegularExpression style(QStringLiteral("<style:style style:name=\"") + name
                                   + QStringLiteral("\"[^>]*>.*?</style:style>"));
    return {tag, style.match(content).captured(0)};
}

// A package holding the saved content.xml under styles.xml with other
// graphic defaults: how a program that assumes those would see the slide.
Opened underOtherDefaults(const QByteArray& saved, const QByteArray& meta)
{
    // The saved content part goes into a new package with other defaults. The meta part is passed
    // along so that the reader judges the generator as before, and the defaults are the one thing
    // that differs.
    const Package package = openPackage(saved);
    return Opened(odpPackage(package.readBytes(QStringLiteral("content.xml")), stylesXml(kOtherDefaults), meta));
}

} // namespace

// What the writer cannot put into the file of an object it writes whole, added
// or rewritten, refuses the save in place and names the object, rather than
// saving the object without it: an action kept from another format, the crop of
// a photo whose size cannot be read (written uncropped, it would show the whole).
TEST(OdpPatcher, WhatAnAddedOrRewrittenObjectWouldLoseRefusesTheSaveInPlace)
{
    const model::LinkAction kept = model::PreservedAction{QStringLiteral("showJump")};
    // Gives the same object with the kept action, whatever its kind.
    const auto withAction = [&](const model::SlideObject& object) {
        return object.withBase(object.base().copyWithPlacement({.action = std::optional<model::LinkAction>(kept)}));
    };
    const QByteArray unreadable("not a photo");
    enum class Object { addedShape, rewrittenShape, addedPhoto };
    struct Case {
        const char* name;
        Object object;
        const char* reason;
    };
    // In each case the object would be written whole, and one thing about it has no form in the
    // file. The expected reason names that thing.
    const Case cases[] = {
        {"an added shape with a kept action", Object::addedShape, "action"},
        {"a rewritten shape given a kept action", Object::rewrittenShape, "action"},
        {"an added cropped photo whose size cannot be read", Object::addedPhoto, "crop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened deck(odpPackage(odpContent(twoRects(), kTwoStyles), stylesXml()));
        const model::Presentation& p = deck.presentation();
        const QString slideId = p.slides().front()->id();
        std::optional<model::Presentation> after;
        // The id the refusal has to name: the new object's in two cases, and the first rectangle's
        // in the case that rewrites it.
        QString id = QStringLiteral("added");
        switch (c.object) {
        case Object::addedShape: after = withAdded(p, {withAction(*real::shape(id, slideId))}); break;
        case Object::rewrittenShape: {
            const auto first = deck.objects()[0];
            id = first->id();
            const model::EmuFrame frame = *first->base().frame;
            // Flipped, the plain rectangle is written anew as a custom shape.
            after = edited(p, {withAction(*first->withFrame(
                                  model::EmuFrame(frame.x(), frame.y(), frame.width(), frame.height(), 0, true)))});
            break;
        }
        case Object::addedPhoto: {
            // The photo refers to a media item the package does not have, so its size must come
            // from the bytes of the callback, and these are no picture.
            const auto photo = real::picture(id, slideId, QStringLiteral("m-new"))->copyWith({.crop = model::ImageCrop{0.25, 0, 0, 0}});
            std::vector<model::EntityRef> entities(p.entities().begin(), p.entities().end());
            entities.push_back(model::makeRef<model::MediaItem>(
                QStringLiteral("m-new"), model::MediaKind::image, QStringLiteral("image/png"), unreadable.size(),
                QString(), model::MediaSource{model::MediaSourceKind::cache, QStringLiteral("m-new")}));
            after = withAdded(model::Presentation::fromEntities(entities), {photo});
            break;
        }
        }
        OdpPatcher patcher = deck.patcher(*after, [&](const model::MediaItem&) { return std::optional(unreadable); });
        const auto refusal = refusalOf(patcher);
        if (!refusal) {
            ADD_FAILURE() << "saved in place without what it could not write";
            continue;
        }
        EXPECT_EQ(refusal->reason(), QString::fromLatin1(c.reason));
        EXPECT_EQ(refusal->entityId(), id);
    }
}

TEST(OdpPatcher, ObjectsAddedToAnotherProgramsFileSpellOutWhatTheyTakeFromDefaults)
{
    const QByteArray otherMeta = odpMeta("<meta:generator>Other/7.2</meta:generator>");
    const QByteArray ownMeta = odpMeta("<meta:generator>Pellavo/1.0</meta:generator>");
    struct Case {
        const char* name;
        QByteArray meta;
        bool spelled;
    };
    // A file that names no generator counts as another program's, so it is treated with the same
    // care. Just a file that names this program may leave the look to shared defaults.
    for (const Case& c : {Case{"another generator", otherMeta, true}, Case{"no meta", {}, true},
                          Case{"written by this program", ownMeta, false}}) {
        SCOPED_TRACE(c.name);
        Opened deck(odpPackage(odpContent(twoRects(), kTwoStyles), stylesXml(kFileDefaults + kBoxes), c.meta));
        const model::Presentation& p = deck.presentation();
        const QString slideId = p.slides().front()->id();
        // x is the one thing that differs between the two objects, in EMU: 12 * 360000 is written
        // as 12cm. The tests find the objects in the markup by that text, so the places must not
        // be the same as those of the rectangles at 1 cm and 6 cm.
        const auto frame = [](int64_t x) { return model::EmuFrame(x, 2 * 360000, 4 * 360000, 2 * 360000); };
        model::ObjectBase box = real::baseIn(slideId, frame(12 * 360000));
        const auto text = model::TextBody::plain(QStringLiteral("Added"));
        model::ObjectBase line = real::baseIn(slideId, frame(17 * 360000));
        const auto connector = real::connector(QStringLiteral("line"), slideId, std::nullopt)->withBase(line);
        const model::Presentation after =
            withAdded(p, {real::shapeWith(QStringLiteral("box"), box, text), connector});
        const QByteArray saved = committedPackage(deck.patcher(after).patch());
        const QString content = entryText(saved, QStringLiteral("content.xml"));
        // The shape has an svg:x and the line has end points, so the line is found by svg:x1.
        const auto [boxTag, boxStyle] = elementAndStyle(content, QStringLiteral("svg:x=\"12cm\""));
        const auto [lineTag, lineStyle] = elementAndStyle(content, QStringLiteral("svg:x1=\"17cm\""));
        ASSERT_FALSE(boxTag.isEmpty()) << content.toStdString();
        ASSERT_FALSE(lineTag.isEmpty()) << content.toStdString();

        // Under another program's defaults the added objects keep the look
        // they have here only when everything they took from defaults was
        // written out.
        model::Resolver here(after);
        const auto boxHere = here.resolveObject(QStringLiteral("box"));
        const auto lineHere = here.resolveObject(QStringLiteral("line"));
        Opened other = underOtherDefaults(saved, c.meta);
        ASSERT_EQ(other.objects().size(), 4U);
        model::Resolver there(other.presentation());
        const auto boxThere = there.resolveObject(other.objects()[2]->id());
        const auto lineThere = there.resolveObject(other.objects()[3]->id());
        ASSERT_TRUE(boxHere->body && boxThere->body);
        const model::ResolvedParagraph& paragraphHere = *boxHere->body->paragraphs.front();
        const model::ResolvedParagraph& paragraphThere = *boxThere->body->paragraphs.front();
        ASSERT_EQ(paragraphThere.runs.size(), 1U);
        const model::ResolvedRunProps& runHere = *paragraphHere.runs.front()->props;
        const model::ResolvedRunProps& runThere = *paragraphThere.runs.front()->props;
        // One verdict over shape look, line look, text body, paragraph and run. The colour is
        // compared by its rgb, so the two may have come to it in different ways.
        const bool sameLook = boxThere->appearance == boxHere->appearance
            && lineThere->appearance == lineHere->appearance && boxThere->body->props == boxHere->body->props
            && *paragraphThere.props == *paragraphHere.props && runThere.size == runHere.size
            && runThere.bold == runHere.bold && runThere.latin == runHere.latin
            && runThere.color->rgb == runHere.color->rgb;
        if (c.spelled) {
            // The same comparison again piece by piece, as text, so that a failure shows which
            // property differs and how.
            EXPECT_EQ(boxThere->appearance.toString(), boxHere->appearance.toString());
            EXPECT_EQ(lineThere->appearance.toString(), lineHere->appearance.toString());
            EXPECT_TRUE(boxThere->body->props == boxHere->body->props)
                << boxThere->body->props.toString().toStdString() << " / "
                << boxHere->body->props.toString().toStdString();
            EXPECT_EQ(paragraphThere.props->toString(), paragraphHere.props->toString());
            EXPECT_EQ(runThere.toString(), runHere.toString());
            EXPECT_TRUE(sameLook);
            // The comparison above would also pass by luck where both defaults agree, so the
            // properties are looked up in the written style too.
            for (const char* property :
                 {"draw:fill=", "draw:stroke=", "svg:stroke-width=", "svg:stroke-color=", "draw:shadow=",
                  "fo:padding-left=", "fo:padding-top=", "fo:padding-right=", "fo:padding-bottom=",
                  "draw:textarea-vertical-align=\"top\""})
                EXPECT_TRUE(boxStyle.contains(QLatin1String(property))) << property << "\n" << boxStyle.toStdString();
            for (const char* property : {"draw:stroke=", "svg:stroke-width=", "svg:stroke-color="})
                EXPECT_TRUE(lineStyle.contains(QLatin1String(property))) << property << "\n" << lineStyle.toStdString();
        } else {
            // The program's own files share its defaults: nothing is spelled
            // out, and a program with other defaults would show other looks.
            EXPECT_FALSE(sameLook);
            // The whole tag is compared: no attribute has crept in. The style that goes with it
            // holds the text alignment alone, and the line below needs no style at all.
            EXPECT_EQ(boxTag, QStringLiteral("<draw:rect draw:style-name=\"gr3\" draw:layer=\"layout\" "
                                             "svg:width=\"4cm\" svg:height=\"2cm\" svg:x=\"12cm\" svg:y=\"2cm\">"));
            EXPECT_EQ(boxStyle, QStringLiteral("<style:style style:name=\"gr3\" style:family=\"graphic\">"
                                               "<style:graphic-properties draw:textarea-horizontal-align=\"left\"/>"
                                               "</style:style>"));
            EXPECT_TRUE(content.contains(u"<text:p>Added</text:p>"));
            EXPECT_EQ(lineTag, QStringLiteral("<draw:line draw:layer=\"layout\" svg:x1=\"17cm\" svg:y1=\"2cm\" "
                                              "svg:x2=\"21cm\" svg:y2=\"4cm\"/>"));
            EXPECT_TRUE(lineStyle.isEmpty());
        }
    }
}

TEST(OdpPatcher, StyledAndPlaceholderObjectsTakeTheirLookFromTheirStyles)
{
    Opened deck(odpPackage(odpContent(twoRects(), kTwoStyles), stylesXml(kFileDefaults + kBoxes),
                           odpMeta("<meta:generator>Other/7.2</meta:generator>")));
    const model::Presentation& p = deck.presentation();
    const QString slideId = p.slides().front()->id();
    // The reader gives the named style its id, so the test looks it up by name.
    std::optional<QString> boxesId;
    for (const auto& entity : p.entities())
        if (entity->is<model::NamedStyle>() && entity->as<model::NamedStyle>().name() == u"Boxes")
            boxesId = entity->id();
    ASSERT_TRUE(boxesId);
    // The two objects differ in where their look comes from: one names a style, the other is a
    // body placeholder. Both have text, so the check covers the text properties as well.
    model::ObjectBase styled = real::baseIn(slideId, model::EmuFrame(12 * 360000, 0, 360000, 360000));
    styled.styleId = boxesId;
    model::ObjectBase placeholder = real::baseIn(slideId, model::EmuFrame(17 * 360000, 0, 360000, 360000));
    placeholder.placeholder = model::PlaceholderLink{model::PlaceholderRole::body, 1};
    const auto text = model::TextBody::plain(QStringLiteral("Added"));
    const model::Presentation after = withAdded(
        p, {real::shapeWith(QStringLiteral("styled"), styled, text),
            real::shapeWith(QStringLiteral("placeholder"), placeholder, text)});
    const QString content = entryText(committedPackage(deck.patcher(after).patch()), QStringLiteral("content.xml"));
    for (const QString& x : {QStringLiteral("svg:x=\"12cm\""), QStringLiteral("svg:x=\"17cm\"")}) {
        const auto [tag, style] = elementAndStyle(content, x);
        ASSERT_FALSE(tag.isEmpty()) << content.toStdString();
        // The names are prefixes: draw:fill also catches draw:fill-color, svg:stroke the width and
        // the colour of the line, and fo:padding its four sides. Written out, they would override
        // the very styles these objects are meant to follow.
        for (const char* property : {"draw:fill", "svg:stroke", "draw:shadow", "fo:padding", "fo:font-size"})
            EXPECT_FALSE((tag + style).contains(QLatin1String(property))) << property << "\n"
                                                                          << (tag + style).toStdString();
    }
    // The link to the parent style is what brings the look, so it has to be there when the
    // properties are not.
    EXPECT_TRUE(elementAndStyle(content, QStringLiteral("svg:x=\"12cm\"")).second.contains(
        u"style:parent-style-name=\"Boxes\""));
    // Their text takes its look from the styles too.
    EXPECT_FALSE(content.contains(u"fo:font-size=\"18pt\""));
}

TEST(OdpPatcher, AChartAddedToAnotherProgramsFileSpellsOutOnlyALookOfItsOwn)
{
    Opened deck(odpPackage(odpContent(twoRects(), kTwoStyles), stylesXml(kFileDefaults),
                           odpMeta("<meta:generator>Other/7.2</meta:generator>")));
    const model::Presentation& p = deck.presentation();
    const QString slideId = p.slides().front()->id();
    model::ChartModel chart;
    chart.type = model::ChartType::column;
    chart.categories = {QStringLiteral("A"), QStringLiteral("B")};
    model::ChartSeries series;
    series.name = QStringLiteral("S");
    series.values = {1, 2};
    chart.series = {series};
    // Both charts share one model, so what differs in the markup can come from their frames alone.
    const auto chartModel = model::makeRef<model::ChartModel>(chart);
    // The first chart has no look of its own; the second has a red fill and says nothing of its
    // line, which then comes from the defaults.
    model::ObjectBase plain = real::baseIn(slideId, model::EmuFrame(12 * 360000, 0, 3600000, 2700000));
    model::ObjectBase framed = real::baseIn(slideId, model::EmuFrame(17 * 360000, 0, 3600000, 2700000));
    model::AppearanceProps look;
    look.fill = solid(0xff0000);
    framed.appearance = model::makeRef<model::AppearanceProps>(look);
    const model::Presentation after =
        withAdded(p, {model::makeRef<model::ChartObject>(QStringLiteral("plain"), plain, chartModel),
                      model::makeRef<model::ChartObject>(QStringLiteral("framed"), framed, chartModel)});
    const QByteArray saved = committedPackage(deck.patcher(after).patch());
    const QString content = entryText(saved, QStringLiteral("content.xml"));

    // Here a chart's frame shows a fill and a line only when it has a look of
    // its own; then the line it takes from the defaults is written out.
    const auto [plainTag, plainStyle] = elementAndStyle(content, QStringLiteral("svg:x=\"12cm\""));
    ASSERT_FALSE(plainTag.isEmpty()) << content.toStdString();
    EXPECT_FALSE((plainTag + plainStyle).contains(u"draw:fill")) << plainStyle.toStdString();
    EXPECT_FALSE((plainTag + plainStyle).contains(u"draw:stroke")) << plainStyle.toStdString();
    const auto [framedTag, framedStyle] = elementAndStyle(content, QStringLiteral("svg:x=\"17cm\""));
    // The red fill is written as set, and the line and shadow beside it as they stood under the
    // defaults.
    for (const char* property : {"draw:fill-color=\"#ff0000\"", "draw:stroke=", "svg:stroke-width=", "draw:shadow="})
        EXPECT_TRUE(framedStyle.contains(QLatin1String(property))) << property << "\n" << framedStyle.toStdString();

    Opened again(saved);
    ASSERT_EQ(again.objects().size(), 4U);
    // The plain chart must read back without a look. Defaults written out for it would come back
    // as a look of its own, and the next save would treat it like the framed one.
    EXPECT_TRUE(again.objects()[2]->base().appearance->isEmpty())
        << again.objects()[2]->base().appearance->toString().toStdString();
    model::Resolver here(after);
    model::Resolver there(again.presentation());
    // The framed chart resolves to the same look before and after, read from its place in the
    // file, where it is object 3.
    EXPECT_EQ(there.resolveObject(again.objects()[3]->id())->appearance.toString(),
              here.resolveObject(QStringLiteral("framed"))->appearance.toString());
}

// ---------------------------------------------------------------- save road

namespace {

// A deck of the program's own: one master with one layout and one slide
// holding a shape, generated and zipped.
model::Presentation ownDeck()
{
    return real::unchecked({real::theme(QStringLiteral("t1")),
                            real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
                            real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
                            real::slide(QStringLiteral("s1"), QStringLiteral("l1"), {QStringLiteral("o1")}),
                            real::shape(QStringLiteral("o1"), QStringLiteral("s1")),
                            real::root({QStringLiteral("s1")}, {QStringLiteral("m1")})});
}

// The layout has to be known on both sides: the master's list gets l9, and the new layout entity
// names the master as its parent. The other entities are taken over as they are.
model::Presentation withSecondLayout(const model::Presentation& p)
{
    const auto master = p.master(p.masters().front()->id());
    QStringList layouts;
    for (const auto& layout : p.layoutsOf(*master))
        layouts.append(layout->id());
    layouts.append(QStringLiteral("l9"));
    std::vector<model::EntityRef> entities;
    for (const auto& entity : p.entities())
        entities.push_back(entity->id() == master->id() ? master->copyWith({.layoutIds = layouts}) : entity);
    entities.push_back(real::layout(QStringLiteral("l9"), master->id()));
    return model::Presentation::fromEntities(entities);
}

// The form in which the save road takes an opened deck: the presentation, the anchors and the
// inventory that the anchors hold.
CodecDocument documentOf(const Opened& deck)
{
    return CodecDocument{deck.presentation(), deck.document.anchors, deck.document.anchors->inventory};
}

} // namespace

TEST(OdpSave, AnAddedLayoutRegeneratesOwnPackagesAndRefusesForeignOnes)
{
    const CodecGenerated generated = OdpGenerator::generate(ownDeck(), {});
    Opened own(zipped(generated.entries));
    const model::Presentation added = withSecondLayout(own.presentation());
    const model::PresentationDiff diff = diffOf(own.presentation(), added);
    // A new layout changes the structure of the deck, which sends it down the road of writing the
    // package anew. The id reported is that of the entity that caused it.
    ASSERT_TRUE(needsRegeneration(diff));
    EXPECT_EQ(structuralChangeId(diff), QStringLiteral("l9"));

    // The patcher by itself cannot take the change. patchOdpPackage gets the same diff below and
    // saves it, so it must choose between patching and regenerating before it gives up.
    OdpPatcher patcher = own.patcher(added);
    const auto refusal = refusalOf(patcher);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->entityId(), QStringLiteral("l9"));
    EXPECT_EQ(refusal->reason(), QStringLiteral("existence"));

    CancelToken token;
    // An empty answer means that the package may be written anew: the generator is this program
    // and nothing in it would be lost.
    EXPECT_FALSE(OdpRegeneration::refusalFor(own.package, *own.document.anchors));
    const CodecSave save = patchOdpPackage(own.package, documentOf(own), added, diff, token, {});
    // The type of the anchors tells which road was taken; a patch in place would have given
    // OdpAnchors.
    ASSERT_TRUE(dynamic_cast<const OdpRegenerated*>(save.document.anchors.get()));
    Opened regenerated(committedPackage(save.edit));
    EXPECT_EQ(regenerated.presentation().layoutsOf(*regenerated.presentation().masters().front()).size(), 2U);

    // The same change on a deck without this program's generator. Writing it anew could lose what
    // the program does not know, so the save fails instead.
    Opened foreign(odpPackage(odpContent(twoRects(), kTwoStyles), stylesXml()));
    EXPECT_EQ(OdpRegeneration::refusalFor(foreign.package, *foreign.document.anchors),
              OdpRegenerationRefusal::foreignGenerator);
    const model::Presentation foreignAdded = withSecondLayout(foreign.presentation());
    try {
        (void)patchOdpPackage(foreign.package, documentOf(foreign), foreignAdded,
                              diffOf(foreign.presentation(), foreignAdded), token, {});
        ADD_FAILURE() << "a foreign package was regenerated";
    } catch (const ActorFailure& failure) {
        EXPECT_EQ(failure.code(), ActorErrorCode::unsupported);
        // The failure carries the id of the entity at fault, so the caller can point to the new
        // layout.
        EXPECT_EQ(failure.detail(), QStringLiteral("l9"));
    }
}

// A template of ours written anew for a structural change stays a template:
// its mimetype and the root of its manifest keep the template's type.
TEST(OdpSave, AnOwnTemplateRegeneratedStaysATemplate)
{
    const QString templateType = QStringLiteral("application/vnd.oasis.opendocument.presentation-template");
    // The generator writes a plain presentation, so the test turns it into a template itself. The
    // type stands in two places, the mimetype entry and the root of the manifest, and both are
    // changed so that the package agrees with itself.
    std::vector<PlannedEntry> entries = OdpGenerator::generate(ownDeck(), {}).entries;
    for (PlannedEntry& planned : entries) {
        const NewEntry* entry = planned.asNew();
        ASSERT_TRUE(entry);
        // The entry is copied, changed and put back as a new planned entry. Entries with other
        // names go back as they were.
        NewEntry typed = *entry;
        if (typed.name == u"mimetype")
            typed.bytes = templateType.toUtf8();
        if (typed.name == u"META-INF/manifest.xml")
            typed.bytes = DestinationKind::manifestTyped(typed.bytes, QStringLiteral("application/vnd.oasis.opendocument.presentation"),
                                                         templateType);
        planned = PlannedEntry(typed);
    }
    Opened own(zipped(entries));
    // The second layout forces the package to be written anew. A mere patch would leave the
    // mimetype alone and show nothing.
    const model::Presentation added = withSecondLayout(own.presentation());
    CancelToken token;
    const CodecSave save = patchOdpPackage(own.package, documentOf(own), added, diffOf(own.presentation(), added), token, {});
    ASSERT_TRUE(dynamic_cast<const OdpRegenerated*>(save.document.anchors.get()));
    Package saved = openPackage(committedPackage(save.edit));
    // The type is checked three times: in the mimetype entry, on the root entry of the manifest
    // and in what the package itself reports when opened.
    EXPECT_EQ(saved.readBytes(u"mimetype"), templateType.toUtf8());
    EXPECT_TRUE(saved.readBytes(u"META-INF/manifest.xml")
                    .contains("manifest:full-path=\"/\" manifest:version=\"1.3\" manifest:media-type=\"" + templateType.toUtf8()
                              + '"'));
    EXPECT_EQ(saved.odf()->mimetype, templateType);
}

TEST(OdpSave, PatchesInPlaceAndNamesTheEntityOfARefusal)
{
    Opened deck(odpPackage(odpContent(twoRects(), kTwoStyles), stylesXml()));
    const auto objects = deck.objects();
    const model::Presentation after = moved(deck.presentation(), *objects[0], 360000);
    CancelToken token;
    const CodecSave save = patchOdpPackage(deck.package, documentOf(deck), after,
                                           diffOf(deck.presentation(), after), token, {});
    EXPECT_EQ(save.edit.replacedNames(), QStringList{QStringLiteral("content.xml")});
    // The anchors of a patched save are of the patcher's type, and they are a new object: the old
    // ones describe the package before the save. After an empty diff the patcher hands back the
    // same object instead.
    EXPECT_TRUE(dynamic_cast<const OdpAnchors*>(save.document.anchors.get()));
    EXPECT_NE(save.document.anchors, deck.document.anchors);

    // The move with an animation facet added, which the patcher refuses. On the save road that
    // refusal turns into an ActorFailure with the code unsupported, and the object's id becomes
    // its detail.
    model::EntityDiff diff = diffOf(deck.presentation(), after).entries().front();
    diff.facets.insert(model::Facet::animation);
    try {
        (void)patchOdpPackage(deck.package, documentOf(deck), after, model::PresentationDiff({diff}), token, {});
        ADD_FAILURE() << "an animation facet was patched";
    } catch (const ActorFailure& failure) {
        EXPECT_EQ(failure.code(), ActorErrorCode::unsupported);
        EXPECT_EQ(failure.detail(), objects[0]->id());
    }
    // The token is cancelled before the call. The diff is the one that was saved without trouble
    // above, so the cancellation is the only thing that can stop it, and it has a code of its own.
    CancelToken cancelled;
    cancelled.cancel();
    try {
        (void)patchOdpPackage(deck.package, documentOf(deck), after, diffOf(deck.presentation(), after), cancelled,
                              {});
        ADD_FAILURE() << "a cancelled save went on";
    } catch (const ActorFailure& failure) {
        EXPECT_EQ(failure.code(), ActorErrorCode::cancelled);
    }
}

TEST(OdpRegeneration, OwnEntriesAndRefusals)
{
    struct Case {
        const char* name;
        bool own;
    };
    // The names the generator itself may write. Object folders follow the pattern with a space, so
    // Object 12 counts and Object12 does not. Any name outside the pattern means that someone else
    // put something into the package.
    for (const Case& c : {Case{"mimetype", true}, Case{"META-INF/manifest.xml", true}, Case{"Pictures/x.png", true},
                          Case{"Media/v.mp4", true}, Case{"ObjectReplacements/Object 12", true},
                          Case{"Object 12/content.xml", true}, Case{"Object12/content.xml", false},
                          Case{"settings.xml", false}, Case{"Configurations2/", false}})
        EXPECT_EQ(OdpRegeneration::isOwnEntry(QString::fromUtf8(c.name)), c.own) << c.name;
    EXPECT_EQ(toString(OdpRegenerationRefusal::preservedContent),
              QStringLiteral("OdpRegenerationRefusal.preservedContent"));

    const CodecGenerated generated = OdpGenerator::generate(ownDeck(), {});
    std::vector<PlannedEntry> withForeign = generated.entries;
    NewEntry extra;
    extra.name = QStringLiteral("Configurations2/accelerator/current.xml");
    extra.bytes = "<a/>";
    // The foreign entry goes in just before the last one. The package is otherwise as the
    // generator wrote it, generator name included, so the entry alone has to be the reason for the
    // refusal.
    withForeign.insert(withForeign.end() - 1, PlannedEntry(extra));
    Opened foreign(zipped(withForeign));
    EXPECT_EQ(OdpRegeneration::refusalFor(foreign.package, *foreign.document.anchors),
              OdpRegenerationRefusal::foreignEntries);
}

} // namespace odp_patcher_test

namespace odp_patcher_test {
namespace {

// A page of count rectangles, each 1 cm wide, x in hundredths of a centimetre.
QByteArray manyRects(int count)
{
    // x counts up in whole centimetres and starts over after 1999: rectangles 0, 2000 and 4000 all
    // stand at 0cm. The place therefore does not identify a rectangle, and the test below goes by
    // index and count.
    QByteArray page = R"(<draw:page draw:name="page1" draw:master-page-name="Default">)";
    for (int i = 0; i < count; ++i)
        page += R"(<draw:rect draw:style-name="gr1" svg:x=")" + QByteArray::number(i % 2000) + R"(cm" svg:y="1cm" svg:width="1cm" svg:height="1cm"/>)";
    return page + "</draw:page>";
}

} // namespace

// A page may hold more objects than a slide: the first 5000 are read, the
// read says so once, and a save in place keeps the page's other elements.
TEST(OdpPatcher, APageOverTheObjectLimitReadsTheFirstObjectsAndASaveInPlaceKeepsTheRest)
{
    // Three rectangles more than the reader takes, so there is something beyond the limit for the
    // save to keep.
    const QByteArray original = packageBytes(odpPackage(odpContent(manyRects(5003), kTwoStyles), stylesXml()));
    Opened deck(original);
    const auto objects = deck.objects();
    ASSERT_EQ(objects.size(), 5000U);
    // The notice is given once for the page and not once for each of the three objects left out.
    // It names the slide, so the user can be told where.
    std::vector<CompatItem> limit;
    for (const CompatItem& item : deck.document.anchors->inventory.items())
        if (item.feature == CompatFeatures::objectLimit)
            limit.push_back(item);
    ASSERT_EQ(limit.size(), 1U);
    EXPECT_EQ(limit[0].level, CompatLevel::visible);
    EXPECT_EQ(limit[0].slideId, std::optional<QString>(deck.presentation().slides().front()->id()));

    // The move touches one of the objects that were read. The three beyond the limit are unknown
    // to the model; a save that wrote the page from the model would drop them, or take them for
    // deleted.
    OdpPatcher patcher = deck.patcher(moved(deck.presentation(), *objects[0], 360000));
    const QByteArray saved = committedPackage(patcher.patch());
    // The space behind the name keeps the count to start tags of this element.
    EXPECT_EQ(entryText(saved, QStringLiteral("content.xml")).count(QStringLiteral("<draw:rect ")), 5003);
    Opened again(saved);
    // Read again, the page is cut at the same limit, and the first object shows the move.
    ASSERT_EQ(again.objects().size(), 5000U);
    EXPECT_EQ(again.objects()[0]->base().frame->x(), objects[0]->base().frame->x() + 360000);
}

} // namespace odp_patcher_test
