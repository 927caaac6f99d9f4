// Reading the objects of ODP pages: shapes with corner radii, effects and
// picture masks, placeholder frames, pictures with their media entries,
// embedded objects, charts and media plug-ins.
#include "formats/convert/conversion.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/write/pptx_generator.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "formats/tests/odp_deck_fixture.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "model/objects/group_object.h"
#include "model/objects/table_object.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/chart_object.h"
#include "model/objects/image_object.h"
#include "model/objects/media_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/text/text_body.h"
#include "model/style/appearance_props.h"

#include <QDir>

#include <cmath>
#include <iostream>
#include <map>

#include <gtest/gtest.h>

namespace odp_objects_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace model = pellavo::model;

namespace {

// Appends a number most significant byte first, the byte order PNG uses for its lengths and sizes:
// 13 becomes 00 00 00 0D.
void putBe32(QByteArray& out, uint32_t v)
{
    // The shift runs 24, 16, 8, 0 and has to be a signed int, since the loop ends when it drops to
    // -8; an unsigned counter would wrap round and not end.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
}

// A PNG header of the given size; dots per metre in a pHYs chunk when given.
QByteArray png(uint32_t width, uint32_t height, uint32_t perMetre = 0)
{
    // The lengths given here and for the IHDR tail are explicit because those literals are binary:
    // the tail holds NUL bytes, at which a QByteArray built from a bare literal would stop.
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    // The chunk length counts the data alone, not the name or the checksum: 4 bytes of width, 4 of
    // height and the 5 bytes appended below make 13.
    putBe32(out, 13);
    out += "IHDR";
    putBe32(out, width);
    putBe32(out, height);
    // Bit depth 8, colour type 6 (RGB with alpha), then the standard compression, filter and no
    // interlacing.
    out += QByteArray("\x08\x06\x00\x00\x00", 5);
    // The checksum field is left zero here and in the later chunks, and no IDAT chunk follows. The
    // bytes therefore suit code that reads the header for type and size, not a decoder that wants
    // pixels.
    putBe32(out, 0);
    // Zero means that no density is stated, so the chunk is left out altogether. A pHYs chunk must
    // come before image data, which is why it stands between IHDR and IEND.
    if (perMetre) {
        // Nine bytes: 4 for the density across, 4 for the density down and 1 for the unit, where 1
        // means the metre.
        putBe32(out, 9);
        out += "pHYs";
        putBe32(out, perMetre);
        putBe32(out, perMetre);
        out += '\x01';
        putBe32(out, 0);
    }
    putBe32(out, 0);
    out += "IEND";
    putBe32(out, 0);
    return out;
}

// The width of 20 is what the picture test expects back as the pixel width of the registered SVG,
// so the two have to change together.
const QByteArray kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"/>)";
// The FLAC signature and 64 bytes of filler, enough to be taken for a sound by its first bytes.
// The tests store it under .mp3 names.
const QByteArray kAudio = QByteArray("fLaC") + QByteArray(64, 'a');

// Builds manifest lines from pairs of path and media type. Nothing is escaped, so both must
// already be fit for an XML attribute. A directory path ends in a slash, as in "Object 1/".
QByteArray manifestEntries(const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    QByteArray out;
    for (const auto& [path, type] : entries)
        out += "<manifest:file-entry manifest:full-path=\"" + path + "\" manifest:media-type=\"" + type + "\"/>";
    return out;
}

OdpDocument readDeck(const QByteArray& pages, const FileSpecs& more = {}, const QByteArray& automaticStyles = {},
                     const QByteArray& styles = {}, const QByteArray& manifestMore = {})
{
    FileSpecs files = odpPackage(odpContent(pages, automaticStyles), styles, {}, more);
    // The manifest is replaced as a whole, which relies on odpPackage putting it last in the list.
    // A fixture that appended another file after it would have that file overwritten here.
    if (!manifestMore.isEmpty())
        files.back().bytes = manifest("application/vnd.oasis.opendocument.presentation", manifestMore);
    Package package = openPackage(files);
    return OdpReader::read(package);
}

// The objects of one slide, counted from 0. The tests index the result by the order of the
// elements on the page, so they check its size first.
std::vector<model::Ref<model::SlideObject>> objectsOf(const OdpDocument& document, size_t slide = 0)
{
    return document.presentation.objectsOf(*document.presentation.slides().at(slide));
}

// Picks the media items out of all entities of the presentation. The tests use its size to prove
// that a package entry named several times is registered once.
std::vector<model::Ref<model::MediaItem>> mediaOf(const OdpDocument& document)
{
    std::vector<model::Ref<model::MediaItem>> items;
    for (const auto& entity : document.presentation.entities())
        if (auto item = model::entityCast<model::MediaItem>(entity))
            items.push_back(item);
    return items;
}

// Filters the inventory by feature and keeps its order, so a comparison with a literal vector
// checks the order of the notes as well as their content.
std::vector<CompatItem> itemsOf(const OdpDocument& document, const QString& feature)
{
    std::vector<CompatItem> items;
    for (const CompatItem& item : document.anchors->inventory.items())
        if (item.feature == feature)
            items.push_back(item);
    return items;
}

// Gives the kind of a preserved object, or "(read)" for one that became a real model object. A
// failed comparison then shows which of the two happened, with no null check in the test.
QString preservedKind(const model::Ref<model::SlideObject>& object)
{
    const auto kept = model::entityCast<model::PreservedObject>(object);
    return kept ? kept->preservedKind() : QStringLiteral("(read)");
}

// A package's bytes in memory, handed out as a file would (copies) and counted.
class CountingSource final : public ByteSource {
public:
    // Takes the bytes by value and moves them on, so the source owns what it hands out.
    explicit CountingSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    [[nodiscard]] int64_t bytesRead() const { return m_read; }

    int64_t length() const override { return m_bytes.length(); }
    bool isOpen() const override { return m_bytes.isOpen(); }
    void close() override { m_bytes.close(); }
    // Counts the length asked for, not the length delivered, so a request that runs past the end
    // counts in full. The total can overstate what was handed out but not understate it, which
    // suits an upper bound.
    QByteArray read(int64_t offset, int64_t length) const override
    {
        m_read += length;
        const QByteArray view = m_bytes.read(offset, length);
        // The constructor with pointer and size makes a deep copy, so the result shares no storage
        // with the bytes held here.
        return QByteArray(view.constData(), view.size());
    }
    // The caller's buffer has to hold the bytes read, and the returned view points into that
    // buffer: it is valid as long as the buffer is, whatever becomes of this source.
    QByteArrayView readInto(int64_t offset, int64_t length, std::span<char> buffer) const override
    {
        m_read += length;
        const QByteArrayView bytes = m_bytes.readInto(offset, length, buffer);
        std::copy(bytes.begin(), bytes.end(), buffer.begin());
        return QByteArrayView(buffer.data(), bytes.size());
    }
    // Answers false although the bytes are in memory, so code that asks treats this source as it
    // would a file.
    bool isInMemory() const override { return false; }

private:
    MemoryByteSource m_bytes;
    // Mutable because read and readInto are const in the interface and still have to count.
    mutable int64_t m_read = 0;
};

// A frame of 4 cm by 2 cm placed at (1 cm, 1 cm). The attributes are joined straight to the
// closing quote of the height, so they must begin with a space, as in " draw:style-name=\"m\"".
// The first argument may be any child elements, not pictures alone.
QByteArray imageFrame(const QByteArray& images, const QByteArray& attributes = {})
{
    return "<draw:frame svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"4cm\" svg:height=\"2cm\"" + attributes + ">" + images
        + "</draw:frame>";
}

QByteArray image(const QByteArray& href)
{
    return "<draw:image xlink:href=\"" + href + "\"/>";
}

} // namespace

// A hatch draws as its background colour or as nothing, so the deck and a copy of it
// name it, whether the object's own style or the style it follows asks for it.
TEST(OdpShapes, HatchFillsAreNamedWhereverTheStyleSetsThem)
{
    // This style goes into the styles part, so shapes reach it either by name or as the parent of
    // an automatic style. Both routes are tested.
    const QByteArray named =
        R"~(<style:style style:name="Hatched" style:family="graphic"><style:graphic-properties draw:fill="hatch" draw:fill-hatch-name="Lines" draw:fill-color="#ff0000" draw:fill-hatch-solid="true"/></style:style>)~";
    // Three cases: a hatch of its own, a hatch that comes only from the parent, and a solid fill
    // that overrides the parent's hatch. The last must not be reported, so it is not enough to
    // search the chain of styles for a hatch.
    const QByteArray automatic =
        R"~(<style:style style:name="own" style:family="graphic"><style:graphic-properties draw:fill="hatch" draw:fill-hatch-name="Lines"/></style:style>)~"
        R"~(<style:style style:name="follows" style:family="graphic" style:parent-style-name="Hatched"><style:graphic-properties draw:stroke="solid"/></style:style>)~"
        R"~(<style:style style:name="solidOverHatch" style:family="graphic" style:parent-style-name="Hatched"><style:graphic-properties draw:fill="solid"/></style:style>)~";
    const OdpDocument document = readDeck(
        "<draw:page>"
        R"~(<draw:custom-shape draw:style-name="own" svg:width="2cm" svg:height="1cm"><draw:enhanced-geometry draw:type="rectangle"/></draw:custom-shape>)~"
        R"~(<draw:frame draw:style-name="follows" svg:width="2cm" svg:height="1cm"><draw:text-box><text:p>a</text:p></draw:text-box></draw:frame>)~"
        R"~(<draw:custom-shape draw:style-name="solidOverHatch" svg:width="2cm" svg:height="1cm"><draw:enhanced-geometry draw:type="rectangle"/></draw:custom-shape>)~"
        R"~(<draw:custom-shape svg:width="2cm" svg:height="1cm"><draw:enhanced-geometry draw:type="ellipse" draw:extrusion="true"/></draw:custom-shape>)~"
        "</draw:page>"
        "<draw:page>"
        R"~(<draw:custom-shape draw:style-name="Hatched" svg:width="2cm" svg:height="1cm"><draw:enhanced-geometry draw:type="rectangle"/></draw:custom-shape>)~"
        "</draw:page>",
        {}, automatic, odpStyles({}, named));
    const auto first = objectsOf(document);
    const auto second = objectsOf(document, 1);
    ASSERT_EQ(first.size(), 4U);
    ASSERT_EQ(second.size(), 1U);
    // The object files a hatch under the same "effect" extras as an extrusion, told apart by name.
    // The inventory further down files them under different features.
    const auto names = [](const model::Ref<model::SlideObject>& object) {
        QStringList out;
        for (const model::ExtraItem& item : object->base().extras.itemsFor(QStringLiteral("effect")))
            out.append(item.name);
        return out;
    };
    const QString hatch = QStringLiteral("hatchFill");
    EXPECT_EQ(names(first[0]), QStringList{hatch});
    EXPECT_EQ(names(first[1]), QStringList{hatch});
    // The nearer solid fill wins over the inherited hatch, so nothing is noted.
    EXPECT_EQ(names(first[2]), QStringList{});
    EXPECT_EQ(names(first[3]), QStringList{QStringLiteral("extrusion")});
    EXPECT_EQ(names(second[0]), QStringList{hatch});

    const QString one = document.presentation.slides().at(0)->id();
    const QString two = document.presentation.slides().at(1)->id();
    // The notes at open name the hatch as what it is; only the extrusion is an effect.
    EXPECT_EQ(itemsOf(document, hatch), (std::vector<CompatItem>{{CompatLevel::visible, hatch, one, first[0]->id()},
                                                                 {CompatLevel::visible, hatch, one, first[1]->id()},
                                                                 {CompatLevel::visible, hatch, two, second[0]->id()}}));
    // Looking for "effect" finds the extruded ellipse alone, which proves that the hatches were
    // not noted a second time under the general feature.
    EXPECT_EQ(itemsOf(document, QStringLiteral("effect")),
              (std::vector<CompatItem>{{CompatLevel::visible, QStringLiteral("effect"), one, first[3]->id()}}));

    const ConversionReport report = ConversionReport::build(QStringLiteral("odp"), document.anchors->inventory, {},
                                                            document.presentation, QStringLiteral("pptx"));
    // The losses come slide by slide and in object order. The extrusion appears under its own name
    // here, whereas the inventory notes it as "effect".
    EXPECT_EQ(report.losses(), (std::vector<CodecLoss>{{hatch, one, first[0]->id()},
                                                       {hatch, one, first[1]->id()},
                                                       {QStringLiteral("extrusion"), one, first[3]->id()},
                                                       {hatch, two, second[0]->id()}}));
    // One group for each slide that loses something, with equal features added up. The first slide
    // has two hatches and one extrusion, and the text counts slides from 1.
    ASSERT_EQ(report.groups().size(), 2U);
    EXPECT_EQ(report.groups()[0].toString(), QStringLiteral("slide 1: hatchFill 2, extrusion 1"));
    EXPECT_EQ(report.groups()[1].toString(), QStringLiteral("slide 2: hatchFill 1"));
}

// Covers three ways in which custom shapes carry more than an outline: radii, effects that are
// noted but not drawn, and shapes marked as picture masks, which turn into pictures when their
// fill is stretched.
TEST(OdpShapes, CornerRadiiEffectsAndPictureMasks)
{
    const QByteArray fillImages =
        R"~(<draw:fill-image draw:name="Pic" xlink:href="Pictures/p.png"/>)~";
    // The two styles differ in the repeat mode, on which the choice between picture and shape
    // depends. The first also has a stroke, to show that the outline outlives the change into a
    // picture.
    const QByteArray automatic =
        R"~(<style:style style:name="stretch" style:family="graphic"><style:graphic-properties draw:fill="bitmap" draw:fill-image-name="Pic" style:repeat="stretch" draw:stroke="solid"/></style:style>)~"
        R"~(<style:style style:name="tile" style:family="graphic"><style:graphic-properties draw:fill="bitmap" draw:fill-image-name="Pic" style:repeat="repeat"/></style:style>)~";
    const OdpDocument document = readDeck(
        "<draw:page>"
        R"~(<draw:rect svg:width="2cm" svg:height="1cm" draw:corner-radius="0cm"/>)~"
        R"~(<draw:custom-shape svg:width="2cm" svg:height="1cm" pellavo:radius="0.1cm"><draw:enhanced-geometry draw:type="ooxml-roundRect"/></draw:custom-shape>)~"
        R"~(<draw:custom-shape svg:width="2cm" svg:height="1cm"><draw:enhanced-geometry draw:type="ellipse" draw:text-path="true" draw:extrusion="true"/></draw:custom-shape>)~"
        R"~(<draw:custom-shape draw:style-name="stretch" pellavo:image="mask" svg:width="2cm" svg:height="1cm"><draw:enhanced-geometry draw:type="ellipse"/></draw:custom-shape>)~"
        R"~(<draw:custom-shape draw:style-name="stretch" pellavo:image="mask" svg:width="2cm" svg:height="1cm"><draw:enhanced-geometry draw:type="rectangle"/></draw:custom-shape>)~"
        R"~(<draw:custom-shape draw:style-name="tile" pellavo:image="mask" svg:width="2cm" svg:height="1cm"><draw:enhanced-geometry draw:type="ellipse"/></draw:custom-shape>)~"
        "</draw:page>",
        {{QStringLiteral("Pictures/p.png"), png(100, 50)}}, automatic, odpStyles({}, fillImages));
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 6U);

    // A radius of 0 cm is a stated radius and stays 0, while a shape that states none has no value
    // at all. The middle case is 0.1 cm at 360000 EMU to the centimetre, which is 36000.
    const struct {
        size_t index;
        std::optional<int64_t> radius;
    } radii[] = {{0, 0}, {1, 36000}, {2, std::nullopt}};
    for (const auto& c : radii) {
        const auto shape = model::entityCast<model::ShapeObject>(objects[c.index]);
        ASSERT_TRUE(shape) << c.index;
        EXPECT_EQ(shape->base().appearance->cornerRadius, c.radius) << c.index;
        // A shape with a radius is expected to be a plain rectangle that carries the radius in its
        // appearance, even where the file calls it a rounded one. The ellipse has no radius and
        // another outline, so it is left out.
        if (c.radius) {
            EXPECT_EQ(*shape->geometry(), *model::PresetGeometry::make(QStringLiteral("rect"))) << c.index;
        }
    }

    const auto effectItems = objects[2]->base().extras.itemsFor(QStringLiteral("effect"));
    ASSERT_EQ(effectItems.size(), 2U);
    EXPECT_EQ(effectItems[0].name, QStringLiteral("textPath"));
    EXPECT_EQ(effectItems[1].name, QStringLiteral("extrusion"));
    // Two effects on one shape give two extras but a single note in the inventory.
    EXPECT_EQ(itemsOf(document, QStringLiteral("effect")),
              (std::vector<CompatItem>{{CompatLevel::visible, QStringLiteral("effect"),
                                        document.presentation.slides().at(0)->id(), objects[2]->id()}}));

    const auto masked = model::entityCast<model::ImageObject>(objects[3]);
    ASSERT_TRUE(masked);
    // Three shapes name the same fill picture, the tiled one included, and it is registered once.
    // This is checked before the item is used to compare identifiers.
    ASSERT_EQ(mediaOf(document).size(), 1U);
    EXPECT_EQ(masked->mediaId(), mediaOf(document)[0]->id());
    // The picture moves from the fill to the object itself, so the fill must be null or it would
    // be drawn twice. The stroke remains with the object.
    EXPECT_EQ(masked->base().appearance->fill, nullptr);
    EXPECT_FALSE(masked->base().appearance->stroke->isEmpty());
    ASSERT_TRUE(masked->geometry());
    const auto plain = model::entityCast<model::ImageObject>(objects[4]);
    ASSERT_TRUE(plain);
    // A rectangular mask cuts nothing off, so the picture has no geometry, unlike the ellipse
    // above.
    EXPECT_EQ(plain->geometry(), nullptr);
    EXPECT_TRUE(model::entityCast<model::ShapeObject>(objects[5])) << "a tiled picture fill stays a shape";
}

// The family's default style says "no-wrap", as most decks of other programs
// do; a text frame wraps all the same unless it grows with its text, and a
// wrapping frame is not centred for want of a wrap.
TEST(OdpShapes, TextFramesWrapUnlessTheyGrowWithTheirText)
{
    // The default style forbids wrapping for the whole family, and "standard" asks for a justified
    // text area. The automatic styles below build on both, so each case is decided by its own
    // growth setting.
    const QByteArray styles =
        R"~(<style:default-style style:family="graphic"><style:graphic-properties fo:wrap-option="no-wrap"/></style:default-style>)~"
        R"~(<style:style style:name="standard" style:family="graphic"><style:graphic-properties draw:textarea-horizontal-align="justify"/></style:style>)~";
    // "fixed" denies growth in width, "grows" asks for it, and "plain" is silent, which has to
    // count as not growing.
    const QByteArray automatic =
        R"~(<style:style style:name="fixed" style:family="graphic" style:parent-style-name="standard"><style:graphic-properties draw:auto-grow-width="false" draw:auto-grow-height="true"/></style:style>)~"
        R"~(<style:style style:name="grows" style:family="graphic" style:parent-style-name="standard"><style:graphic-properties draw:auto-grow-width="true"/></style:style>)~"
        R"~(<style:style style:name="plain" style:family="graphic" style:parent-style-name="standard"><style:graphic-properties draw:fill="none"/></style:style>)~";
    const QByteArray text = "<text:p>Id volutpat lacus laoreet non curabitur gravida arcu</text:p>";
    const auto frame = [&](const char* style) {
        return "<draw:frame draw:style-name=\"" + QByteArray(style)
            + "\" svg:width=\"6cm\" svg:height=\"2cm\" svg:x=\"1cm\" svg:y=\"1cm\"><draw:text-box>" + text
            + "</draw:text-box></draw:frame>";
    };
    const OdpDocument document =
        readDeck("<draw:page>" + frame("fixed") + frame("grows") + frame("plain")
                     + R"~(<draw:rect draw:style-name="fixed" svg:width="6cm" svg:height="2cm">)~" + text
                     + "</draw:rect></draw:page>",
                 {}, automatic, odpStyles({}, styles));
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 4U);

    // The rows stand in the order of the elements on the page, because the loops pair them by
    // index. The rectangle uses the same "fixed" style as the first frame and still does not wrap,
    // so the kind of element matters as well as the style.
    const struct {
        const char* what;
        bool wrap;
        model::ParagraphAlign align;
    } cases[] = {{"a frame of fixed width", true, model::ParagraphAlign::left},
                 {"a frame that grows with its text", false, model::ParagraphAlign::center},
                 {"a frame whose styles say nothing of growing", true, model::ParagraphAlign::left},
                 {"a rectangle, which never wraps", false, model::ParagraphAlign::left}};
    model::Resolver resolver(document.presentation);
    // The values are read from the resolved object, where inherited settings have been applied,
    // and not from the object's own properties. The size check above keeps cases[i] within the
    // table.
    for (size_t i = 0; i < objects.size(); ++i) {
        const auto resolved = resolver.resolveObject(objects[i]->id());
        ASSERT_TRUE(resolved->body) << cases[i].what;
        EXPECT_EQ(resolved->body->props.wrap, cases[i].wrap) << cases[i].what;
        EXPECT_EQ(resolved->body->paragraphs.at(0)->props->align, cases[i].align) << cases[i].what;
    }

    // Saved as PPTX the frames keep their wrap: "none" is written for the growing
    // frame and the rectangle alone.
    const auto noMedia = [](const model::MediaItem&) -> std::optional<QByteArray> { return std::nullopt; };
    // The round trip stays in memory: generate the parts, zip them into the sink, then open the
    // bytes taken from it as a new package.
    MemoryByteSink sink;
    ZipWriter::write(PptxGenerator(document.presentation, noMedia, std::nullopt).generate().entries, sink);
    Package package = openPackage(sink.takeBytes());
    const model::Presentation fromPptx = PptxReader::read(package).presentation;
    model::Resolver pptxResolver(fromPptx);
    const auto pptxObjects = fromPptx.objectsOf(*fromPptx.slides().at(0));
    ASSERT_EQ(pptxObjects.size(), 4U);
    // Only the wrap is compared after the trip, not the alignment.
    for (size_t i = 0; i < pptxObjects.size(); ++i) {
        const auto resolved = pptxResolver.resolveObject(pptxObjects[i]->id());
        ASSERT_TRUE(resolved->body) << cases[i].what;
        EXPECT_EQ(resolved->body->props.wrap, cases[i].wrap) << cases[i].what << " as PPTX";
    }
}

// A mirrored or turned custom shape mirrors and turns its outline alone: its
// gradient runs over the page as the file says, so the model, which mirrors and
// turns fills with the shape, takes the gradient mirrored and turned back. Our
// own files were always read the other way.
TEST(OdpShapes, AMirroredOrTurnedShapesGradientRunsAsWritten)
{
    // The gradient angles turn the other way in the model: the expected values fit 90° minus the
    // file's angle. So 270° becomes -180°, which is 180°, and 30° becomes 60°. The cases below
    // start from these.
    const QByteArray styles =
        R"~(<draw:gradient draw:name="Band" draw:style="linear" draw:angle="270deg" draw:start-color="#77caee" draw:end-color="#009bdd"/>)~"
        R"~(<draw:gradient draw:name="Slant" draw:style="linear" draw:angle="30deg" draw:start-color="#ffffff" draw:end-color="#000000"/>)~"
        R"~(<draw:gradient draw:name="Spot" draw:style="radial" draw:cx="25%" draw:cy="40%" draw:start-color="#ffffff" draw:end-color="#000000"/>)~"
        R"~(<style:style style:name="Banded" style:family="graphic"><style:graphic-properties draw:fill="gradient" draw:fill-gradient-name="Band"/></style:style>)~";
    // The first style gets its gradient from the parent and sets only a stroke, so the mirroring
    // has to be applied to an inherited fill as well.
    const QByteArray automatic =
        R"~(<style:style style:name="follows" style:family="graphic" style:parent-style-name="Banded"><style:graphic-properties draw:stroke="none"/></style:style>)~"
        R"~(<style:style style:name="slant" style:family="graphic"><style:graphic-properties draw:fill="gradient" draw:fill-gradient-name="Slant"/></style:style>)~"
        R"~(<style:style style:name="spot" style:family="graphic"><style:graphic-properties draw:fill="gradient" draw:fill-gradient-name="Spot"/></style:style>)~";
    const auto shape = [](const char* style, const char* mirrors) {
        return "<draw:custom-shape draw:style-name=\"" + QByteArray(style)
            + "\" svg:width=\"4cm\" svg:height=\"1cm\"><draw:enhanced-geometry draw:type=\"rectangle\" " + mirrors
            + "/></draw:custom-shape>";
    };
    // Turned a sixth of a turn clockwise on the page.
    const auto turned = [](const char* style) {
        // The raw strings use the delimiter ~ because the transform ends in a bracket followed by
        // a quote, which would close a plain raw string too early.
        return "<draw:custom-shape draw:style-name=\"" + QByteArray(style)
            + R"~(" svg:width="4cm" svg:height="1cm" draw:transform="rotate (-1.0471975511966) translate (3cm 1cm)">)~"
            + R"(<draw:enhanced-geometry draw:type="rectangle"/></draw:custom-shape>)";
    };
    const QByteArray both = R"(draw:mirror-horizontal="true" draw:mirror-vertical="true")";
    const QByteArray across = R"(draw:mirror-horizontal="true")";
    // Six shapes, in the order of the cases table; the loops below pair them by index.
    const QByteArray page = "<draw:page>" + shape("follows", both) + shape("follows", "") + shape("slant", across)
        + shape("spot", across) + turned("slant") + turned("spot") + "</draw:page>";
    // Mirroring both ways is half a turn, so 180° becomes 0°. Mirroring across turns 60° into 180
    // - 60 = 120° and moves a centre from 0.25 to 1 - 0.25 = 0.75, leaving its height at 0.4. Rows
    // that give no centerY use the middle.
    const struct {
        const char* what;
        double angle;
        double centerX;
        double centerY = 0.5;
    } cases[] = {{"mirrored both ways, the gradient from its style", 0, 0.5},
                 {"not mirrored", 180, 0.5},
                 {"mirrored across, a slanted gradient", 120, 0.5},
                 {"mirrored across, a radial gradient", 0, 0.75, 0.4},
                 // The file's 30° (the model's 60°) runs so on the page; the shape turns it by 60°.
                 {"turned, a slanted gradient", 0, 0.5},
                 // The file's centre, a quarter across and four tenths down the turned
                 // outline's bounding box, as a fraction of the shape's own box.
                 {"turned, a radial gradient", 0, 0.32461, 0.92231}};
    // Collects the resolved fill of each object on the first slide. The resolver ends with the
    // call, but the references returned keep the fills alive for the checks.
    const auto fillsOf = [](const OdpDocument& document) {
        std::vector<model::Ref<model::Fill>> fills;
        model::Resolver resolver(document.presentation);
        for (const auto& object : objectsOf(document))
            fills.push_back(resolver.resolveObject(object->id())->appearance.fill);
        return fills;
    };

    // For the last case, the 4 by 1 cm box turned by 60° has bounds of 2.866 by 3.964 cm. The
    // file's centre lies (-0.7165, -0.3964) cm from the middle. Turned back by 60° that is
    // (-0.7016, 0.4223) cm, and divided by the sides of 4 and 1 and added to 0.5 it gives 0.32461
    // and 0.92231.
    const auto fills = fillsOf(readDeck(page, {}, automatic, odpStyles({}, styles)));
    ASSERT_EQ(fills.size(), std::size(cases));
    for (size_t i = 0; i < fills.size(); ++i) {
        ASSERT_TRUE(fills[i]->is<model::GradientFill>()) << cases[i].what;
        EXPECT_NEAR(fills[i]->as<model::GradientFill>().angle, cases[i].angle, 1e-6) << cases[i].what;
        // The looser tolerance suits the centres in the table, which are rounded to five decimals,
        // while the angles are whole degrees.
        EXPECT_NEAR(fills[i]->as<model::GradientFill>().centerX, cases[i].centerX, 1e-5) << cases[i].what;
        EXPECT_NEAR(fills[i]->as<model::GradientFill>().centerY, cases[i].centerY, 1e-5) << cases[i].what;
    }

    // The same page and styles once more, with nothing changed but the generator in the metadata.
    // Whatever differs in the results comes from that name.
    FileSpecs files = odpPackage(odpContent(page, automatic), odpStyles({}, styles),
                                 odpMeta("<meta:generator>Pellavo/1.0</meta:generator>"));
    Package package = openPackage(files);
    const auto ours = fillsOf(OdpReader::read(package));
    ASSERT_EQ(ours.size(), std::size(cases));
    // The mirrored shape now has the 180° that the unmirrored one had before, and the turned ones
    // keep 60° and 0.25: the file's values are taken over with no compensation for the shape.
    EXPECT_NEAR(ours[0]->as<model::GradientFill>().angle, 180, 1e-9) << "our own file";
    EXPECT_NEAR(ours[4]->as<model::GradientFill>().angle, 60, 1e-9) << "our own file, turned";
    EXPECT_NEAR(ours[5]->as<model::GradientFill>().centerX, 0.25, 1e-9) << "our own file, turned";
}

// Text on a path is drawn as text alone: on one line, its glyphs in the shape's
// fill (wherever the styles set it) rather than the run's colour, and the path
// that only guides it neither filled nor stroked. Other shapes keep both.
TEST(OdpShapes, TextOnAPathIsOneLineInTheShapesFill)
{
    // This parent has a visible stroke besides its fill, so the shape that inherits from it shows
    // that an inherited outline is dropped too.
    const QByteArray named =
        R"~(<style:style style:name="Purple" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#7f59ae" draw:stroke="solid" svg:stroke-color="#000000"/></style:style>)~";
    // Both text styles ask for the same blue, so any run that still shows it on a path was not
    // recoloured. They differ in size and weight, which keeps the two spans apart as two runs.
    const QByteArray automatic =
        R"~(<style:style style:name="own" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#f8b622" draw:auto-grow-width="false"/></style:style>)~"
        R"~(<style:style style:name="inherits" style:family="graphic" style:parent-style-name="Purple"><style:graphic-properties draw:auto-grow-width="false"/></style:style>)~"
        R"~(<style:style style:name="T1" style:family="text"><style:text-properties fo:color="#2a6099" fo:font-size="24pt"/></style:style>)~"
        R"~(<style:style style:name="T2" style:family="text"><style:text-properties fo:color="#2a6099" fo:font-weight="bold"/></style:style>)~";
    // The path is two open lines, along the top and the bottom of the view box, between which the
    // text is set.
    const QByteArray onPath =
        R"~(<draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="fontwork-plain-text" draw:text-path="true" draw:text-path-mode="shape" draw:enhanced-path="M 0 0 L 21600 0 N M 0 21600 L 21600 21600 N"/>)~";
    const auto shape = [&](const char* style, const QByteArray& geometry) {
        return "<draw:custom-shape draw:style-name=\"" + QByteArray(style)
            + "\" svg:width=\"3cm\" svg:height=\"0.8cm\"><text:p><text:span text:style-name=\"T1\">Lorem </text:span>"
              "<text:span text:style-name=\"T2\">ipsum</text:span></text:p>"
            + geometry + "</draw:custom-shape>";
    };
    const OdpDocument document = readDeck("<draw:page>" + shape("own", onPath) + shape("inherits", onPath)
                                              + shape("own", R"~(<draw:enhanced-geometry draw:type="rectangle"/>)~")
                                              + "</draw:page>",
                                          {}, automatic, odpStyles({}, named));
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 3U);
    // The text colours are the fills of the two styles, the second found only through the parent.
    // The rectangle uses the first style as well but keeps the blue of its runs, its wrap and its
    // fill, so the path makes the difference and not the style.
    const struct {
        const char* what;
        bool wrap;
        int32_t text;
        bool drawn;
    } cases[] = {{"text on a path in its own style's fill", false, 0xf8b622, false},
                 {"text on a path in its parent style's fill", false, 0x7f59ae, false},
                 {"text in a rectangle", true, 0x2a6099, true}};
    model::Resolver resolver(document.presentation);
    for (size_t i = 0; i < objects.size(); ++i) {
        const auto resolved = resolver.resolveObject(objects[i]->id());
        ASSERT_TRUE(resolved->body) << cases[i].what;
        EXPECT_EQ(resolved->body->props.wrap, cases[i].wrap) << cases[i].what;
        const auto& runs = resolved->body->paragraphs.at(0)->runs;
        ASSERT_EQ(runs.size(), 2U) << cases[i].what;
        // Each run is checked, since recolouring the first alone would leave the second span blue.
        for (const auto& run : runs)
            EXPECT_EQ(run->props->color->rgb, cases[i].text) << cases[i].what;
        EXPECT_EQ(!resolved->appearance.fill->is<model::NoFill>(), cases[i].drawn) << cases[i].what;
    }
    // The outline inherited from the parent is gone for the text on a path. The rectangle, whose
    // style names no stroke, resolves to an outline that is not empty.
    EXPECT_TRUE(resolver.resolveObject(objects[1]->id())->appearance.lineFill->is<model::NoFill>());
    EXPECT_FALSE(resolver.resolveObject(objects[2]->id())->appearance.lineFill->is<model::NoFill>());
}

// A text area aligned right or centred in its frame is as wide as its longest
// line: a lone paragraph sits there whatever its own alignment says (a title
// "aligned start" drawn at the right of its box), and the PPTX copy says so too.
// Several paragraphs keep their own alignments.
TEST(OdpShapes, ALoneParagraphSitsWhereItsTextAreaIsAligned)
{
    // Three ways to place the text area and two ways to align a paragraph, combined in the cases
    // below so that area and paragraph disagree in most of them.
    const QByteArray automatic =
        R"~(<style:style style:name="right" style:family="graphic"><style:graphic-properties draw:textarea-horizontal-align="right"/></style:style>)~"
        R"~(<style:style style:name="centre" style:family="graphic"><style:graphic-properties draw:textarea-horizontal-align="center"/></style:style>)~"
        R"~(<style:style style:name="justify" style:family="graphic"><style:graphic-properties draw:textarea-horizontal-align="justify"/></style:style>)~"
        R"~(<style:style style:name="start" style:family="paragraph"><style:paragraph-properties fo:text-align="start"/></style:style>)~"
        R"~(<style:style style:name="middle" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>)~";
    const auto frame = [](const char* style, const QByteArray& paragraphs) {
        return "<draw:frame draw:style-name=\"" + QByteArray(style)
            + "\" svg:width=\"9cm\" svg:height=\"2cm\" svg:x=\"0cm\" svg:y=\"1cm\"><draw:text-box>" + paragraphs
            + "</draw:text-box></draw:frame>";
    };
    const QByteArray start = R"~(<text:p text:style-name="start">Lorem Ipsum</text:p>)~";
    const QByteArray middle = R"~(<text:p text:style-name="middle">Dolor</text:p>)~";
    using A = model::ParagraphAlign;
    // "start" reads as left for text running from left to right. A justified area fills the frame,
    // so the lone centred paragraph keeps its own alignment there. With two paragraphs the area's
    // alignment gives way to the left and centre of the paragraphs.
    const struct {
        const char* what;
        const char* style;
        QByteArray paragraphs;
        std::vector<A> aligns;
    } cases[] = {{"a lone paragraph aligned start in a right-aligned area", "right", start, {A::right}},
                 {"a lone centred paragraph in a right-aligned area", "right", middle, {A::right}},
                 {"a lone paragraph aligned start in a centred area", "centre", start, {A::center}},
                 {"a lone paragraph in a justified area", "justify", middle, {A::center}},
                 {"two paragraphs in a right-aligned area", "right", start + middle, {A::left, A::center}}};
    // The page is built from the table itself, so object i belongs to case i.
    QByteArray page = "<draw:page>";
    for (const auto& c : cases)
        page += frame(c.style, c.paragraphs);
    const OdpDocument document = readDeck(page + "</draw:page>", {}, automatic);
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), std::size(cases));

    const auto noMedia = [](const model::MediaItem&) -> std::optional<QByteArray> { return std::nullopt; };
    MemoryByteSink sink;
    ZipWriter::write(PptxGenerator(document.presentation, noMedia, std::nullopt).generate().entries, sink);
    Package package = openPackage(sink.takeBytes());
    const model::Presentation fromPptx = PptxReader::read(package).presentation;
    const auto pptxObjects = fromPptx.objectsOf(*fromPptx.slides().at(0));
    ASSERT_EQ(pptxObjects.size(), std::size(cases));

    model::Resolver resolver(document.presentation);
    model::Resolver pptxResolver(fromPptx);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Runs the same check on the deck as read and on its PPTX copy. Each object must go with
        // the resolver of its own presentation, so the two travel together in one tuple.
        for (const auto& [object, from, where] :
             {std::tuple{objects[i], &resolver, "read"}, std::tuple{pptxObjects[i], &pptxResolver, "as PPTX"}}) {
            const auto resolved = from->resolveObject(object->id());
            ASSERT_TRUE(resolved->body) << cases[i].what;
            // All alignments are gathered and compared as one list, which checks the number of
            // paragraphs at the same time.
            std::vector<A> aligns;
            for (const auto& paragraph : resolved->body->paragraphs)
                aligns.push_back(paragraph->props->align);
            EXPECT_EQ(aligns, cases[i].aligns) << cases[i].what << ", " << where;
        }
    }
}

// A skew too small to see is dropped and the object read as a turned shape, whatever element it
// is. A skew of five degrees cannot be shown as a rotation, so the object is preserved and noted.
TEST(OdpShapes, RoundingErrorSkewsAreRotationsAndVisibleSkewsStayPreserved)
{
    // As another office program writes a turn of 0.03 degrees.
    const QByteArray rounding =
        R"~(svg:width="4cm" svg:height="2cm" draw:transform="skewX (-0.000523598775598299) rotate (-0.000523598775597623) translate (10.083cm 4.351cm)")~";
    // 0.0872664626 radians are five degrees, with no rotation beside them.
    const QByteArray fiveDegrees = R"~(svg:width="4cm" svg:height="2cm" draw:transform="skewX (0.0872664626) translate (10.083cm 4.351cm)")~";
    // Four kinds of element with the tiny skew come first and two with the visible one after them.
    // The loops below split the objects at index 4.
    const OdpDocument document = readDeck(
        "<draw:page>"
        "<draw:rect " + rounding + "/>"
        "<draw:path " + rounding + R"~( svg:viewBox="0 0 4000 2000" svg:d="M0 0L4000 0 2000 2000Z"/>)~"
        "<draw:custom-shape " + rounding + R"~(><text:p>2016</text:p><draw:enhanced-geometry draw:type="hexagon" svg:viewBox="0 0 21600 21600"/></draw:custom-shape>)~"
        "<draw:frame " + rounding + R"~(><draw:text-box><text:p>box</text:p></draw:text-box></draw:frame>)~"
        "<draw:custom-shape " + fiveDegrees + R"~(><draw:enhanced-geometry draw:type="hexagon"/></draw:custom-shape>)~"
        "<draw:path " + fiveDegrees + R"~( svg:viewBox="0 0 4000 2000" svg:d="M0 0L4000 0 2000 2000Z"/>)~"
        "</draw:page>");
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 6U);
    // The box turns about the centre the file puts it at: (10.083cm, 4.351cm)
    // plus the skewed half size.
    const model::EmuFrame turned(3629880, 1566737, 1440000, 720000, 0.024);
    // All four must have exactly the same frame. Its top is 1566360 + 377 EMU, where 377 is half
    // the width, 720000, times 0.0005236. The width edge turns by 0.03° while the skew cancels the
    // turn of the height edge, and the expected 0.024° lies between the two.
    for (size_t i = 0; i < 4; ++i) {
        const auto shape = model::entityCast<model::ShapeObject>(objects[i]);
        ASSERT_TRUE(shape) << i << ": " << preservedKind(objects[i]).toStdString();
        EXPECT_EQ(shape->base().frame, turned) << i;
    }
    // Taking the skew out must not cost the object its outline or its text: the path stays a path,
    // and the hexagon keeps its words.
    EXPECT_TRUE(model::entityCast<model::ShapeObject>(objects[1])->geometry()->is<model::PathGeometry>());
    const auto hexagon = model::entityCast<model::ShapeObject>(objects[2]);
    ASSERT_TRUE(hexagon->text());
    EXPECT_EQ(hexagon->text()->plainText(), QStringLiteral("2016"));

    const QString slideId = document.presentation.slides().at(0)->id();
    EXPECT_EQ(itemsOf(document, QStringLiteral("skewed")),
              (std::vector<CompatItem>{{CompatLevel::preserved, QStringLiteral("skewed"), slideId, objects[4]->id()},
                                       {CompatLevel::preserved, QStringLiteral("skewed"), slideId, objects[5]->id()}}));
    // The height of 720000 EMU sheared by five degrees reaches 720000 × tan 5° = 62992 to the
    // left. So the left edge is 3629880 - 62992 = 3566888 and the width 1440000 + 62992 = 1502992;
    // top and height are unchanged.
    for (size_t i = 4; i < 6; ++i) {
        EXPECT_EQ(preservedKind(objects[i]), QStringLiteral("unknown")) << i;
        // The bounds of the sheared box.
        EXPECT_EQ(objects[i]->base().frame, model::EmuFrame(3566888, 1566360, 1502992, 720000)) << i;
    }
}

// A placeholder whose frame agrees with the master's within a small tolerance gets no frame of its
// own and so follows the master. A frame that differs by more, is marked as changed by the user or
// is turned keeps its own.
TEST(OdpShapes, PlaceholdersNearTheirMastersFrameTakeItsFrame)
{
    const QByteArray styles = odpStyles(
        R"~(<style:master-page style:name="A"><draw:frame presentation:class="title" svg:x="1cm" svg:y="1cm" svg:width="10cm" svg:height="2cm"><draw:text-box/></draw:frame></style:master-page>)~");
    // The first and third rows bracket the tolerance: 0.001 cm, or 360 EMU, still counts as equal,
    // and 0.0011 cm, or 396 EMU, does not. The second has the same numbers as the first, so the
    // user's mark alone decides it.
    const struct {
        QByteArray attributes;
        bool ownFrame;
    } cases[] = {
        {R"(svg:x="1.001cm" svg:y="1cm" svg:width="10cm" svg:height="2cm")", false},
        {R"(svg:x="1.001cm" svg:y="1cm" svg:width="10cm" svg:height="2cm" presentation:user-transformed="true")", true},
        {R"(svg:x="1.0011cm" svg:y="1cm" svg:width="10cm" svg:height="2cm")", true},
        {R"~(svg:x="1cm" svg:y="1cm" svg:width="10cm" svg:height="2cm" draw:transform="rotate(0.1)")~", true},
    };
    for (const auto& c : cases) {
        const OdpDocument document =
            readDeck("<draw:page draw:master-page-name=\"A\"><draw:frame presentation:class=\"title\" " + c.attributes
                         + "><draw:text-box/></draw:frame></draw:page>",
                     {}, {}, styles);
        const auto objects = objectsOf(document);
        ASSERT_EQ(objects.size(), 1U);
        EXPECT_EQ(objects[0]->base().frame.has_value(), c.ownFrame) << c.attributes.constData();
    }
}

// Reads pictures in their good and bad forms: a raster with an SVG beside it, an SVG alone,
// mirrored and recoloured pictures, a link to the web, a missing entry and a frame with no content
// to draw.
TEST(OdpPictures, RasterAndSvgCompanionsMirrorsAndRefusals)
{
    const QByteArray automatic =
        R"~(<style:style style:name="m" style:family="graphic"><style:graphic-properties style:mirror="horizontal-on-odd" draw:luminance="150%" draw:contrast="-20%" draw:color-mode="greyscale"/></style:style>)~"
        R"~(<style:style style:name="none" style:family="graphic"><style:graphic-properties style:mirror="none"/></style:style>)~";
    // The SVG stands before the raster in the first frame, and the raster is written once with
    // "./" and later without it. Neither the order nor the prefix may change the result.
    const OdpDocument document = readDeck(
        "<draw:page>" + imageFrame(image("Pictures/v.svg") + image("./Pictures/r.png"))
            + imageFrame(image("Pictures/v.svg")) + imageFrame(image("Pictures/r.png"), " draw:style-name=\"m\"")
            + imageFrame(image("Pictures/r.png"), " draw:style-name=\"none\"")
            + imageFrame(image("https://example.org/a.png")) + imageFrame(image("Pictures/missing.png"))
            + imageFrame("<svg:title>t</svg:title>") + "</draw:page>",
        {{QStringLiteral("Pictures/r.png"), png(1000, 500)}, {QStringLiteral("Pictures/v.svg"), kSvg}}, automatic);
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 7U);
    const auto media = mediaOf(document);
    ASSERT_EQ(media.size(), 2U) << "each entry is registered once";
    // Looks up the identifier by the name of the package entry, because the order in which the
    // media were registered is not what this test is about. An unknown name gives a null string,
    // which then fails the comparisons.
    const auto idOf = [&](const QString& name) {
        for (const auto& item : media)
            if (item->source().path == name)
                return item->id();
        return QString();
    };
    const QString raster = idOf(QStringLiteral("Pictures/r.png"));
    const QString vector = idOf(QStringLiteral("Pictures/v.svg"));
    for (const auto& item : media) {
        EXPECT_EQ(item->digest().size(), 64);
        EXPECT_EQ(item->mediaKind(), model::MediaKind::image);
    }
    // The sizes come from the files' own headers: 1000 from the PNG's IHDR and 20 from the width
    // attribute of the SVG.
    for (const auto& item : media) {
        const bool svg = item->id() == vector;
        EXPECT_EQ(item->mimeType(), svg ? QStringLiteral("image/svg+xml") : QStringLiteral("image/png"));
        EXPECT_EQ(item->pixelWidth(), svg ? 20 : 1000);
    }
    // The anchors lead from a media identifier back to its package entry, under the name without
    // "./".
    ASSERT_TRUE(document.anchors->mediaEntries.find(raster));
    EXPECT_EQ(*document.anchors->mediaEntries.find(raster), QStringLiteral("Pictures/r.png"));

    // The raster is the main picture and the SVG its companion, although the file lists them the
    // other way round. With no raster, the SVG below is the main picture and has no companion.
    const auto both = model::entityCast<model::ImageObject>(objects[0]);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->mediaId(), raster);
    EXPECT_EQ(both->svgMediaId(), vector);
    const auto svgOnly = model::entityCast<model::ImageObject>(objects[1]);
    ASSERT_TRUE(svgOnly);
    EXPECT_EQ(svgOnly->mediaId(), vector);
    EXPECT_EQ(svgOnly->svgMediaId(), std::nullopt);

    const auto mirrored = model::entityCast<model::ImageObject>(objects[2]);
    ASSERT_TRUE(mirrored);
    // "horizontal-on-odd" is read as a plain horizontal mirror. A luminance of 150% comes out as
    // brightness 1.0 and not 1.5, while a contrast of -20% is taken as it is.
    EXPECT_TRUE(mirrored->base().frame->flipH());
    EXPECT_FALSE(mirrored->base().frame->flipV());
    EXPECT_EQ(mirrored->brightness(), 1.0);
    EXPECT_DOUBLE_EQ(mirrored->contrast(), -0.2);
    EXPECT_TRUE(mirrored->grayscale());
    const auto unmirrored = model::entityCast<model::ImageObject>(objects[3]);
    ASSERT_TRUE(unmirrored);
    EXPECT_FALSE(unmirrored->base().frame->flipH());
    EXPECT_EQ(unmirrored->brightness(), 0.0);

    // A link out of the package is kept but refused, under its own kind. A name with no entry
    // behind it counts as a picture that could not be read, and a frame with only a title as an
    // unknown object.
    EXPECT_EQ(preservedKind(objects[4]), QStringLiteral("linkedImage"));
    EXPECT_EQ(itemsOf(document, QStringLiteral("externalLink")).at(0).level, CompatLevel::refused);
    EXPECT_EQ(preservedKind(objects[5]), QStringLiteral("image"));
    EXPECT_EQ(itemsOf(document, QStringLiteral("imageFormat")).size(), 1U);
    EXPECT_EQ(preservedKind(objects[6]), QStringLiteral("unknown"));
    EXPECT_EQ(itemsOf(document, QStringLiteral("unknownObject")).size(), 1U);
}

// The clip gives lengths to cut off in the order top, right, bottom, left. The model wants
// fractions of the natural size, so the crop depends on the picture as well as on the clip.
TEST(OdpPictures, CropsFromClipsAgainstTheNaturalSize)
{
    // The PNG states no density, and the numbers fit 96 dots to the inch: 1000 pixels are 26.458
    // cm, so 1.3229 cm off the left is 0.05 and 0.95 remains. In height 0.6615 of 13.229 cm is
    // 0.05 too. Cutting 14 cm from both sides exceeds the width, and a clip with three values or
    // another shape is ignored.
    const struct {
        QByteArray clip;
        model::ImageCrop crop;
    } cases[] = {
        {"rect(0cm, 0cm, 0cm, 1.3229cm)", {0.05, 0, 0.95, 1}},
        {"rect(0cm 0cm 0cm 0cm)", model::ImageCrop::whole()},
        {"rect(0cm, 14cm, 0cm, 14cm)", model::ImageCrop::whole()}, // nothing left
        {"rect(0cm, 0cm, 1cm)", model::ImageCrop::whole()},
        {"rect(0.6615cm, 0cm, 0cm, 0cm)", {0, 0.05, 1, 0.95}},
        {"inset(1cm)", model::ImageCrop::whole()},
    };
    for (const auto& c : cases) {
        const OdpDocument document = readDeck(
            "<draw:page>" + imageFrame(image("Pictures/r.png"), " draw:style-name=\"c\"") + "</draw:page>",
            {{QStringLiteral("Pictures/r.png"), png(1000, 500)}},
            R"~(<style:style style:name="c" style:family="graphic"><style:graphic-properties fo:clip=")~" + c.clip
                + "\"/></style:style>");
        const auto picture = model::entityCast<model::ImageObject>(objectsOf(document).at(0));
        ASSERT_TRUE(picture) << c.clip.constData();
        // The tolerance covers the clip lengths, which are rounded to four decimals of a
        // centimetre.
        EXPECT_NEAR(picture->crop().left, c.crop.left, 1e-4) << c.clip.constData();
        EXPECT_NEAR(picture->crop().top, c.crop.top, 1e-4) << c.clip.constData();
        EXPECT_NEAR(picture->crop().width, c.crop.width, 1e-4) << c.clip.constData();
        EXPECT_NEAR(picture->crop().height, c.crop.height, 1e-4) << c.clip.constData();
    }
}

// Pictures that are too large, empty or not pictures stay preserved objects, and none of them may
// leave a media item behind.
TEST(OdpPictures, PictureEntriesTheReaderRefuses)
{
    QByteArray bigSvg = kSvg;
    // Spaces after the root element keep the SVG well formed, so the size is the one thing that
    // changes. The first file is exactly 10 MiB, the second one byte longer: the limit itself is
    // still accepted.
    bigSvg.append(QByteArray(10485760 - bigSvg.size(), ' '));
    QByteArray tooBig = bigSvg + ' ';
    const OdpDocument document = readDeck(
        "<draw:page>" + imageFrame(image("Pictures/exact.svg")) + imageFrame(image("Pictures/over.svg"))
            + imageFrame(image("Pictures/empty.png")) + imageFrame(image("Pictures/text.png"))
            + imageFrame(image("Pictures/../r.png")) + imageFrame(image("C:\\r.png")) + "</draw:page>",
        {{QStringLiteral("Pictures/exact.svg"), bigSvg, false},
         {QStringLiteral("Pictures/over.svg"), tooBig, false},
         {QStringLiteral("Pictures/empty.png"), QByteArray()},
         {QStringLiteral("Pictures/text.png"), QByteArray("not a picture")}});
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 6U);
    EXPECT_TRUE(model::entityCast<model::ImageObject>(objects[0]));
    // The oversized, the empty and the text file end up with the same kind as a reference that
    // climbs out of its folder with "..". The path with a drive letter is taken for a link instead
    // and gets the other kind.
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(preservedKind(objects[i]), QStringLiteral("image")) << i;
    EXPECT_EQ(preservedKind(objects[5]), QStringLiteral("linkedImage"));
    // Only the SVG of exactly 10 MiB was registered.
    EXPECT_EQ(mediaOf(document).size(), 1U);
}

// The kind of an entry must be decided from its beginning, so that a picture element naming a
// large video does not pull the whole of it into memory.
TEST(OdpPictures, APictureReferenceToAVideoLeavesTheVideoUnread)
{
    // A stored MPEG-4 video of 8 MiB that a picture names.
    QByteArray video("\0\0\0\x18" "ftypisom\0\0\0\0isomiso2", 24);
    // The header above is cut in two after \x18 because the f of "ftyp" is a hexadecimal digit and
    // would be read as part of the escape. Its length of 24 is spelled out because of the NUL
    // bytes.
    video.append(QByteArray(8 << 20, 'v'));
    const FileSpecs files = odpPackage(odpContent("<draw:page>" + imageFrame(image("Media/clip.mp4")) + "</draw:page>"),
                                       {}, {}, {{QStringLiteral("Media/clip.mp4"), video, false}});
    // The shared pointer is kept here as well as given to the package, so the count can be asked
    // for after reading.
    const auto source = std::make_shared<CountingSource>(packageBytes(files));
    Package package = Package::open(source);
    const OdpDocument document = OdpReader::read(package);
    ASSERT_EQ(objectsOf(document).size(), 1U);
    EXPECT_EQ(preservedKind(objectsOf(document)[0]), QStringLiteral("image"));
    // Less than 1 MiB for the whole package, although the video alone has 8 MiB. Requests count by
    // the length asked for, so one large request would break the bound even if it were not used.
    EXPECT_LT(source->bytesRead(), 1 << 20);
}

// An embedded object is judged by the media type that the manifest gives its folder. Charts that
// can be read become chart objects; everything else stays preserved, with the picture beside it as
// its fallback.
TEST(OdpFrames, EmbeddedObjectsChartsAndFormulas)
{
    // The smallest chart with data: one bar series over B2:B3, its categories in A2:A3, and a
    // table of three rows whose first holds the name of the series.
    const QByteArray chart =
        R"~(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0"><office:body><office:chart><chart:chart chart:class="chart:bar"><chart:plot-area>)~"
        R"~(<chart:axis chart:dimension="x" chart:name="primary-x"><chart:categories table:cell-range-address="t.A2:t.A3"/></chart:axis><chart:axis chart:dimension="y" chart:name="primary-y"/>)~"
        R"~(<chart:series chart:values-cell-range-address="t.B2:t.B3"/></chart:plot-area>)~"
        R"~(<table:table table:name="t"><table:table-rows><table:table-row><table:table-cell/><table:table-cell office:value-type="string"><text:p>S</text:p></table:table-cell></table:table-row>)~"
        R"~(<table:table-row><table:table-cell office:value-type="string"><text:p>a</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="1"/></table:table-row>)~"
        R"~(<table:table-row><table:table-cell office:value-type="string"><text:p>b</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="2"/></table:table-row>)~"
        R"~(</table:table-rows></table:table></chart:chart></office:chart></office:body></office:document-content>)~";
    // Rows are counted from 1, so a range that begins at B0 names no cell. The second chart is
    // otherwise the same, so its refusal comes from the range.
    QByteArray broken = chart;
    broken.replace("t.B2:t.B3", "t.B0:t.B3");
    const QByteArray chartType = "application/vnd.oasis.opendocument.chart";
    const auto object = [](const QByteArray& href, const QByteArray& more = {}) {
        return imageFrame("<draw:object xlink:href=\"" + href + "\"/>" + more);
    };
    // Eight frames, in the order that the checks below index. The first two point at one folder,
    // and the formula appears with and without a picture to compare the fallbacks.
    const OdpDocument document = readDeck(
        "<draw:page>" + object("./Object 1") + object("./Object 1") + object("./Object 2", image("Pictures/r.png"))
            + object("./Formula", image("Pictures/r.png")) + object("./Formula") + object("./Other")
            + object("http://example.org/x") + imageFrame("<draw:object/>") + "</draw:page>",
        {{QStringLiteral("Object 1/content.xml"), chart},
         {QStringLiteral("Object 2/content.xml"), broken},
         {QStringLiteral("Pictures/r.png"), png(10, 10)}},
        {}, {},
        manifestEntries({{"Object 1/", chartType},
                         {"Object 2/", chartType},
                         {"Formula/", "application/vnd.oasis.opendocument.formula"},
                         {"Other/", "application/vnd.sun.star.oleobject"}}));
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 8U);
    const auto first = model::entityCast<model::ChartObject>(objects[0]);
    const auto second = model::entityCast<model::ChartObject>(objects[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->model()->series.size(), 1U);
    EXPECT_EQ(first->model(), second->model()) << "one object directory is read once";

    // The level follows from the fallback: with a picture to show, the change is visible; without
    // one the object is merely preserved. The web address is refused, and an object with no
    // address at all is an embedded one like any other.
    const struct {
        size_t index;
        const char* kind;
        CompatLevel level;
        bool fallback;
    } kept[] = {
        {2, "chart", CompatLevel::visible, true},      {3, "formula", CompatLevel::visible, true},
        {4, "formula", CompatLevel::preserved, false}, {5, "embedded", CompatLevel::preserved, false},
        {6, "embedded", CompatLevel::refused, false},  {7, "embedded", CompatLevel::preserved, false},
    };
    for (const auto& c : kept) {
        const auto object = model::entityCast<model::PreservedObject>(objects[c.index]);
        ASSERT_TRUE(object) << c.index;
        EXPECT_EQ(object->preservedKind(), QString::fromLatin1(c.kind)) << c.index;
        EXPECT_EQ(object->fallback().has_value(), c.fallback) << c.index;
        // The flag makes a missing note a failure. Without it an object that the inventory does
        // not mention would pass, since the inner check would not run.
        bool found = false;
        for (const CompatItem& item : document.anchors->inventory.items())
            if (item.entityId == object->id()) {
                found = true;
                EXPECT_EQ(item.level, c.level) << c.index;
            }
        EXPECT_TRUE(found) << c.index;
        // The whole frame is kept as the element and not just the object inside it, so its
        // position and its picture stay with it.
        EXPECT_EQ(object->base().extras.itemsFor(QStringLiteral("element")).at(0).name, QStringLiteral("draw:frame"));
    }
}

// Turns the address of a plug-in into an entry name, or into nothing if it could lead out of the
// package. Spaces around it and repeated "./" are removed, but a valid escape such as %20 is
// returned undecoded.
TEST(OdpMedia, EntryNamesOfPluginHrefs)
{
    const struct {
        QString href;
        std::optional<QString> entry;
    } cases[] = {
        {QStringLiteral("./Media/a.mp4"), QStringLiteral("Media/a.mp4")},
        {QStringLiteral(" ././Media/a%20b.mp4 "), QStringLiteral("Media/a%20b.mp4")},
        {QStringLiteral("../a.mp4"), std::nullopt},
        {QStringLiteral("/a.mp4"), std::nullopt},
        {QStringLiteral("C:\\a.mp4"), std::nullopt},
        {QStringLiteral("a%2F..%2Fb.mp4"), std::nullopt},
        {QStringLiteral("file:a.mp4"), std::nullopt},
        {QStringLiteral("a%2"), std::nullopt},
        {QStringLiteral("a%C3%28.mp4"), std::nullopt},
        {QStringLiteral("a%00.mp4"), std::nullopt},
        {QStringLiteral("./"), std::nullopt},
    };
    // The refusals cover parent folders, absolute and drive paths, a scheme, and escapes that hide
    // trouble: an encoded slash, a cut-off escape, bytes that are not UTF-8 and a NUL. A bare "./"
    // leaves no name.
    for (const auto& c : cases)
        EXPECT_EQ(OdpReader::mediaEntryName(c.href), c.entry) << c.href.toStdString();
}

// Decibels become a factor by 10^(dB / 20), so -6 gives 10^-0.3 = 0.501. The exact value replaces
// this only if it agrees: 0.5 fits -6 dB but not -20 dB, which gives 0.1.
TEST(OdpMedia, VolumeFromDecibelsMuteAndTheExactValue)
{
    const struct {
        std::optional<QString> db, mute, exact;
        double volume;
    } cases[] = {
        {QStringLiteral("-6"), std::nullopt, std::nullopt, std::pow(10.0, -0.3)},
        {QStringLiteral("-6"), std::nullopt, QStringLiteral("0.5"), 0.5},
        {QStringLiteral("-20"), std::nullopt, QStringLiteral("0.5"), 0.1}, // the exact value disagrees
        {QStringLiteral("-150"), std::nullopt, std::nullopt, 1e-5},
        {QStringLiteral("loud"), std::nullopt, std::nullopt, 1.0},
        {std::nullopt, std::nullopt, std::nullopt, 1.0},
        {QStringLiteral("5"), std::nullopt, std::nullopt, 1.0},
        {std::nullopt, QStringLiteral(" TRUE "), std::nullopt, 0.0},
        {std::nullopt, QStringLiteral("true"), QStringLiteral("0"), 0.0},
        {std::nullopt, QStringLiteral("true"), QStringLiteral("0.5"), 0.0},
        {std::nullopt, std::nullopt, QStringLiteral("1.5"), 1.0},
    };
    // Mute beats every other value. Very low levels stop at 1e-5, so -150 dB is still not silence;
    // positive decibels and an exact value of 1.5 give 1.0, as does text that is not a number. The
    // narrow tolerance is needed to tell 1e-5 from 0.
    for (const auto& c : cases)
        EXPECT_NEAR(OdpReader::mediaVolume(c.db, c.mute, c.exact), c.volume, 1e-9)
            << c.db.value_or(u"-"_qs).toStdString() << " " << c.exact.value_or(u"-"_qs).toStdString();
}

// Plug-ins with a sound in the package become media objects. Those with an outside address, an
// unsuitable type or no entry stay preserved.
TEST(OdpMedia, PluginsBecomeMediaObjectsSharingTheirEntries)
{
    const auto plugin = [](const QByteArray& href, const QByteArray& params = {}, const QByteArray& more = {}) {
        return "<draw:plugin xlink:href=\"" + href + "\"" + more + ">" + params + "</draw:plugin>";
    };
    // The loop value has spaces and a capital letter and must still count as true. The second
    // frame uses "1" instead, which does not.
    const QByteArray params =
        R"(<draw:param draw:name="Loop" draw:value=" True "/><draw:param draw:name="VolumeDB" draw:value="-6"/>)";
    const OdpDocument document = readDeck(
        "<draw:page>" + imageFrame(plugin("./Media/a.mp3", params) + image("Pictures/p.png"))
            + imageFrame(plugin("Media/a.mp3", R"(<draw:param draw:name="Loop" draw:value="1"/>)"))
            + imageFrame(plugin("Media/b%20c.mp3")) + imageFrame(plugin("../a.mp3"))
            + imageFrame(plugin("Media/a.mp3", {}, " draw:mime-type=\"model/gltf\""))
            + imageFrame(plugin("Media/missing.mp3", {}) + image("Pictures/p.png"))
            + imageFrame("<draw:applet/>") + "</draw:page>",
        {{QStringLiteral("Media/a.mp3"), kAudio},
         {QStringLiteral("Media/b c.mp3"), kAudio},
         {QStringLiteral("Pictures/p.png"), png(10, 10)}});
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 7U);
    const auto first = model::entityCast<model::MediaObject>(objects[0]);
    const auto second = model::entityCast<model::MediaObject>(objects[1]);
    const auto spaced = model::entityCast<model::MediaObject>(objects[2]);
    ASSERT_TRUE(first && second && spaced);
    // Sharing goes by the entry, not by the content: both sounds hold the same bytes, yet the two
    // entries give two media items, while "./Media/a.mp3" and "Media/a.mp3" give one.
    EXPECT_EQ(first->mediaId(), second->mediaId());
    EXPECT_NE(first->mediaId(), spaced->mediaId());
    EXPECT_TRUE(first->posterId());
    EXPECT_TRUE(first->loop());
    EXPECT_FALSE(second->loop());
    EXPECT_NEAR(first->volume(), 0.501, 1e-3);
    EXPECT_EQ(first->start(), model::MediaStart::onEnter);
    EXPECT_EQ(mediaOf(document).size(), 3U) << "two sounds and a poster";
    // The address says b%20c and the entry is called "b c": the escape is resolved when the entry
    // is looked up, and the anchor records the real name.
    ASSERT_TRUE(document.anchors->mediaEntries.find(spaced->mediaId()));
    EXPECT_EQ(*document.anchors->mediaEntries.find(spaced->mediaId()), QStringLiteral("Media/b c.mp3"));

    // The parent path counts as a link, so it has its own kind. The 3D model type, the missing
    // sound and the applet share the kind "media" and account for the three notes at the end.
    EXPECT_EQ(preservedKind(objects[3]), QStringLiteral("linkedMedia"));
    EXPECT_EQ(preservedKind(objects[4]), QStringLiteral("media"));
    EXPECT_EQ(preservedKind(objects[5]), QStringLiteral("media"));
    EXPECT_TRUE(model::entityCast<model::PreservedObject>(objects[5])->fallback());
    EXPECT_EQ(preservedKind(objects[6]), QStringLiteral("media"));
    EXPECT_EQ(itemsOf(document, QStringLiteral("media")).size(), 3U);
}

// A sound starts by itself or on a click depending on how the page's animation tree calls it. The
// call is matched to the frame by its xml:id.
TEST(OdpMedia, StartModeFollowsThePagesMediaCalls)
{
    const auto page = [](const QByteArray& timing) {
        return "<draw:page><draw:frame xml:id=\"f1\" svg:width=\"1cm\" svg:height=\"1cm\"><draw:plugin "
               "xlink:href=\"Media/a.mp3\"/></draw:frame>"
            + timing + "</draw:page>";
    };
    // The target can be changed so that a call may also point at something other than the frame
    // f1.
    const auto call = [](const QByteArray& nodeType, const QByteArray& target = "f1") {
        return "<anim:par presentation:node-type=\"" + nodeType
            + "\" presentation:preset-class=\"media-call\"><anim:command smil:targetElement=\"" + target
            + "\"/></anim:par>";
    };
    const auto root = [](const QByteArray& inner) {
        return "<anim:par presentation:node-type=\"timing-root\">" + inner + "</anim:par>";
    };
    const auto main = [](const QByteArray& begin, const QByteArray& inner) {
        return "<anim:seq presentation:node-type=\"main-sequence\"><anim:par smil:begin=\"" + begin
            + "\"><anim:par>" + inner + "</anim:par></anim:par></anim:seq>";
    };
    // Starting on entry needs a call at "0s" with the previous step, or no call for this frame at
    // all. A step that waits for "next", a call marked "on-click" and a call outside the main
    // sequence all give a start on click.
    const struct {
        QByteArray timing;
        model::MediaStart start;
    } cases[] = {
        {{}, model::MediaStart::onEnter},
        {root(main("0s", call("with-previous"))), model::MediaStart::onEnter},
        {root(main("next", call("with-previous"))), model::MediaStart::onClick},
        {root(main("0s", call("on-click"))), model::MediaStart::onClick},
        {root(main("0s", call("with-previous", "other"))), model::MediaStart::onEnter},
        {root(call("with-previous")), model::MediaStart::onClick},
    };
    // Each timing gets a deck of its own, and the assertion message prints the timing that failed.
    for (const auto& c : cases) {
        const OdpDocument document = readDeck(page(c.timing), {{QStringLiteral("Media/a.mp3"), kAudio}});
        const auto media = model::entityCast<model::MediaObject>(objectsOf(document).at(0));
        ASSERT_TRUE(media) << c.timing.constData();
        EXPECT_EQ(media->start(), c.start) << c.timing.constData();
    }
}

// Every drawing element of a page becomes one object of its slide (page
// thumbnails aside); the tally by kind goes to the test log.
TEST(OdpCorpus, EveryDrawingElementOfAPageIsOneObject)
{
    const QDir dir(QStringLiteral(PELLAVO_SHARED_DATA "/odp-corpus"));
    const QStringList files = dir.entryList({QStringLiteral("*.odp")}, QDir::Files, QDir::Name);
    // The sample decks are optional: without them the test is skipped and does not fail.
    if (files.isEmpty())
        GTEST_SKIP() << "no ODP corpus";
    const QString draw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
    const QString dr3d = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0");
    const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
    std::map<QString, int> tally;
    for (const QString& name : files) {
        Package package = openPackageFile(dir.filePath(name));
        const OdpDocument document = OdpReader::read(package);
        // The page is read a second time as plain XML, so the expected count does not come from
        // the reader under test.
        const XmlPart content = package.readXml(u"content.xml");
        const XElement* presentation =
            content.root()->element(office, u"body")->element(office, u"presentation");
        size_t slide = 0;
        for (const XElement* page : presentation->elements(draw, u"page")) {
            size_t drawn = 0;
            // Looks at direct children only: a group, a scene or a link counts as one, whatever it
            // holds. Text between the elements gives a null child, which the condition below has
            // to check first.
            for (const XNodePtr& node : page->childNodes()) {
                const XElement* child = node->tryAs<XElement>();
                // Thumbnails are left out of this list on purpose, so they raise no count. A new
                // drawable element has to be added here, or the comparison fails for decks that
                // use it.
                static const QStringList drawable{
                    QStringLiteral("frame"),   QStringLiteral("rect"),         QStringLiteral("ellipse"),
                    QStringLiteral("circle"),  QStringLiteral("line"),         QStringLiteral("connector"),
                    QStringLiteral("polygon"), QStringLiteral("polyline"),     QStringLiteral("path"),
                    QStringLiteral("custom-shape"), QStringLiteral("g"),       QStringLiteral("measure"),
                    QStringLiteral("caption"), QStringLiteral("regular-polygon"), QStringLiteral("control"),
                    QStringLiteral("a")};
                if (child && ((child->namespaceUri() == dr3d && child->localName() == u"scene")
                              || (child->namespaceUri() == draw && drawable.contains(child->localName()))))
                    ++drawn;
            }
            // The page and the slide are paired by position, so the index has to advance for each
            // page, one with nothing drawn on it included.
            EXPECT_EQ(objectsOf(document, slide).size(), drawn) << name.toStdString() << " slide " << slide;
            ++slide;
        }
        // The tally covers all entities of the presentation, not the objects compared above alone.
        // Entities that match none of the kinds, such as media items, are passed over.
        for (const auto& entity : document.presentation.entities()) {
            if (const auto kept = model::entityCast<model::PreservedObject>(entity))
                ++tally[QStringLiteral("preserved ") + kept->preservedKind()];
            else if (model::entityCast<model::ImageObject>(entity))
                ++tally[QStringLiteral("picture")];
            else if (model::entityCast<model::ChartObject>(entity))
                ++tally[QStringLiteral("chart")];
            else if (model::entityCast<model::TableObject>(entity))
                ++tally[QStringLiteral("table")];
            else if (model::entityCast<model::MediaObject>(entity))
                ++tally[QStringLiteral("media")];
            else if (model::entityCast<model::ShapeObject>(entity))
                ++tally[QStringLiteral("shape")];
            else if (model::entityCast<model::GroupObject>(entity))
                ++tally[QStringLiteral("group")];
        }
    }
    // The map is ordered by key, so the log lists the kinds alphabetically and two runs can be
    // compared line by line.
    for (const auto& [kind, count] : tally)
        std::cout << "corpus objects: " << kind.toStdString() << " " << count << "\n";
}

} // namespace odp_objects_test
