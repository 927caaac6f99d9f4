/*
 * Builds small presentations in memory, writes them as ODP packages and checks the result in two
 * ways: by looking for exact pieces of XML in the parts, and by reading the package back and
 * comparing the model. A deck starts from a theme, a master and a layout, gets its slides and
 * objects from the test, and then goes through generate, which supplies media bytes by item id.
 * From there text looks into a part, while readBack zips the entries and runs the reader on them.
 * The smaller writers for names, units, pooled styles, named definitions and transitions are
 * driven directly, without a deck. Tests that read a written style back parse its XML into a
 * fixture of its own, so that what comes back can come from the written text alone.
 */
#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/odp_named_defs.h"
#include "formats/odp/odp_transitions.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/odp/write/odp_style_writer.h"
#include "formats/package/package.h"
#include "formats/pptx/write/pptx_table_form.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"

#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/geometry/path_data.h"
#include "model/geometry/path_command.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/connector_object.h"
#include "model/objects/table_object.h"
#include "model/style/appearance_props.h"
#include "model/style/arrow_head.h"
#include "model/style/stroke_props.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"
#include "model/table/table_style_def.h"
#include "model/objects/media_object.h"
#include "model/media/media_source.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/color.h"
#include "model/style/color_map.h"
#include "model/style/color_math.h"
#include "model/style/theme_colors.h"
#include "model/style/fill.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"
#include "model/tests/real_deck.h"
#include "model/transition/deck_transition.h"
#include "model/theme/deck_theme.h"

#include "odp_style_fixture.h"
#include "package_builder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

namespace odp_generator_test {

using namespace pellavo::formats;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// What a test may vary about a presentation before it is built. The entities refer to one another
// by id, so an object needs both its own entry here and its id in its parent's list of children,
// and a slide needs its id in slides as well.
struct Deck {
    std::vector<EntityRef> entities;
    QStringList slides;
    // Names the master that baseDeck adds; a deck without one has to clear this list, as the test
    // of the empty annotation does.
    QStringList masters{QStringLiteral("m1")};
    // In EMU: 9144000 by 6858000 is 25.4 by 19.05 cm, the page size expected later in styles.xml,
    // and at 4 to 3 it gives a thumbnail of 256 by 192.
    SlideSize size{9144000, 6858000};
    std::vector<SlideGuide> guides;
    Ref<FormatDefaults> format = FormatDefaults::odf();

    Presentation presentation() const
    {
        // The document root goes into a copy, so presentation() can be called again, or the deck
        // changed in between, without a second root piling up in entities.
        std::vector<EntityRef> all = entities;
        all.push_back(makeRef<DocumentRoot>(size, DocumentMetadata{}, slides, masters, DocumentDefaults{}, format,
                                            std::vector<FontDeclaration>{}, 1, guides));
        return Presentation::fromEntities(all);
    }
};

// A theme, a master "Office" and a plain layout; slides are added by the tests.
Deck baseDeck(const QStringList& masterChildren = {})
{
    // The order of these three entries matters: the layout is the third, and the test of page
    // names replaces it through entities[2].
    Deck d;
    d.entities.push_back(real::theme(QStringLiteral("t1")));
    d.entities.push_back(makeRef<Master>(QStringLiteral("m1"), QStringLiteral("Office"), QStringLiteral("t1"), ColorMap{},
                                         nullptr, masterChildren, QStringList{QStringLiteral("l1")}));
    // The layout has an empty name and no children, so the master's own page is enough for it.
    // Giving it a name brings a second master page into the file.
    d.entities.push_back(makeRef<Layout>(QStringLiteral("l1"), QStringLiteral("m1"), QString(), LayoutRole::other,
                                         nullptr, std::nullopt, true, QStringList{}));
    return d;
}

// The slide always hangs on layout l1 and shows its master's objects. The id must also be put into
// the deck's slides, and each child needs an entity whose parent is this id.
Ref<Slide> slideNamed(const QString& id, const QString& name, const QStringList& children = {},
                      Ref<TextBody> notes = nullptr)
{
    return makeRef<Slide>(id, QStringLiteral("l1"), name, false, nullptr, std::nullopt, true, children, std::move(notes),
                          AnimationTimeline::empty(), std::nullopt, SlideFooter{});
}

// Runs the generator with a map in place of a media store, keyed by the id of the media item and
// not by its file name.
CodecGenerated generate(const Presentation& presentation, const std::map<QString, QByteArray>& media = {},
                        std::optional<QByteArray> thumbnail = std::nullopt)
{
    return OdpGenerator::generate(
        presentation,
        [&media](const MediaItem& item) -> std::optional<QByteArray> {
            // An id that is not in the map gives no bytes at all, which is how the tests bring
            // about the loss reported for an image without bytes.
            const auto found = media.find(item.id());
            return found == media.end() ? std::nullopt : std::optional<QByteArray>(found->second);
        },
        std::move(thumbnail));
}

// The pointer leads into generated and is good for as long as that object lives. A name that is
// not in the package gives null.
const NewEntry* entryNamed(const CodecGenerated& generated, const QString& name)
{
    for (const auto& entry : generated.entries)
        if (entry.name() == name)
            return entry.asNew();
    return nullptr;
}

QString text(const CodecGenerated& generated, const QString& name)
{
    // A part that is absent gives an empty string, so a check that some text is not there also
    // holds when the whole part is gone; such checks are best kept beside one that expects text in
    // the same part.
    const NewEntry* entry = entryNamed(generated, name);
    return entry ? QString::fromUtf8(entry->bytes) : QString();
}

// PNG stores its numbers with the highest byte first: 00 00 01 00 is 256. The bytes pass through
// uint8_t because char may be signed, and a byte of 0x80 or more would otherwise spread its sign
// over the upper bits. Four bytes must be there from at onwards.
uint32_t bigEndian(const QByteArray& bytes, qsizetype at)
{
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

// Width, height and the first pixel of a PNG of the generator's form
// (signature, IHDR, one IDAT, IEND); every chunk's CRC is checked.
struct PngFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t firstPixel = 0;
    // Starts as true and falls with the first wrong checksum. Bytes without a PNG signature leave
    // it true, with width and height at 0, so the size has to be checked along with it.
    bool crcsOk = true;
};

// Walks the chunks in file order, gathers the compressed data and unpacks it at the end, once the
// header has told how large the picture is.
PngFacts pngFacts(const QByteArray& png)
{
    PngFacts facts;
    if (!png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return facts;
    QByteArray idat;
    // A chunk takes at least 12 bytes: 4 of length, 4 of type and 4 of checksum around its data.
    // The first one follows the signature of 8 bytes.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const uint32_t length = bigEndian(png, at);
        // Type and data are cut out together because the checksum covers both, but not the length
        // in front of them.
        const QByteArray typed = png.mid(at + 4, 4 + qsizetype(length));
        const uint32_t crc = uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(typed.constData()), z_size_t(typed.size())));
        // The stored checksum follows the data, 8 bytes plus the data's length after the start of
        // the chunk. Joining with the earlier result keeps one failure from being hidden by a
        // later good chunk.
        facts.crcsOk = facts.crcsOk && crc == bigEndian(png, at + 8 + qsizetype(length));
        if (typed.startsWith("IHDR")) {
            // The offsets count from the type, which typed still has at its front, so the width is
            // at 4 and the height at 8.
            facts.width = bigEndian(typed, 4);
            facts.height = bigEndian(typed, 8);
        } else if (typed.startsWith("IDAT")) {
            idat += typed.mid(4);
        }
        // On to the next chunk: a header chunk of 13 data bytes takes 25, so after a start at 8
        // the next one begins at 33.
        at += 12 + qsizetype(length);
    }
    // Room for unpacked rows of 8-bit RGB, each with one filter byte in front. For 256 by 192
    // pixels that is 192 * (1 + 768) = 147648 bytes.
    QByteArray raw(qsizetype(facts.height) * (1 + 3 * qsizetype(facts.width)), '\0');
    uLongf size = uLongf(raw.size());
    // uncompress puts the real length into size, and anything but an exact fit leaves firstPixel
    // at 0. Byte 0 is the filter of the first row, so the colour is in bytes 1 to 3; as the first
    // pixel has no neighbours, a PNG filter leaves its bytes as they are.
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.constData()),
                   uLong(idat.size())) == Z_OK && size == uLongf(raw.size()) && raw.size() >= 4)
        facts.firstPixel = (uint32_t(uint8_t(raw[1])) << 16) | (uint32_t(uint8_t(raw[2])) << 8) | uint8_t(raw[3]);
    return facts;
}

// A 4 x 3 pixel PNG at 100 pixels a metre: 4 cm by 3 cm.
QByteArray fourByThreeCentimetres()
{
    // The header's 13 bytes: width and height as big-endian numbers, then depth 8, colour type 2
    // for RGB, and zeros for compression, filter and interlacing.
    QByteArray header;
    for (uint32_t v : {4u, 3u})
        for (int shift : {24, 16, 8, 0})
            header.append(char((v >> shift) & 0xFF));
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    // The density counts pixels per unit, and the closing 1 makes the unit a metre. Four pixels at
    // 100 a metre are 0.04 m, so 4 cm, and three are 3 cm; the crop test relies on these lengths.
    QByteArray phys;
    for (uint32_t v : {100u, 100u})
        for (int shift : {24, 16, 8, 0})
            phys.append(char((v >> shift) & 0xFF));
    phys.append(char(1));
    // Three rows of one filter byte and four RGB pixels, 39 bytes, all zero: no filter and black.
    QByteArray raw(3 * (1 + 3 * 4), '\0');
    // compressBound gives the largest length the packed data can need. compress then sets size to
    // what it used, and the array is cut to that, as bytes left over would become part of the
    // chunk.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
    packed.resize(qsizetype(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + OdpGenerator::pngChunk("IHDR", header) +
           OdpGenerator::pngChunk("pHYs", phys) + OdpGenerator::pngChunk("IDAT", packed) +
           OdpGenerator::pngChunk("IEND", QByteArray());
}

// Packs the entries in the order the generator gave them, so the reader sees real archive bytes
// and not the entries in memory.
QByteArray zipped(const CodecGenerated& generated)
{
    MemoryByteSink sink;
    ZipWriter::write(generated.entries, sink);
    return sink.takeBytes();
}

// The way back for a whole deck: zip, open as a package, read. Whatever the reader finds must have
// passed through the written file, since nothing of the original presentation is handed to it.
Presentation readBack(const CodecGenerated& generated)
{
    Package package = pellavo::formats::testing::openPackage(zipped(generated));
    return OdpReader::read(package).presentation;
}

// Colours settled against the office theme; fonts by name, others in one family.
OdpStyleEnvironment officeStyleEnvironment()
{
    // Stands in for what a deck would give the style writer: how a colour is settled, which slot a
    // theme role maps to, and which family a font means. The plain ColorMap makes the mapping the
    // default one.
    OdpStyleEnvironment env;
    env.resolveColor = [](const Ref<ColorValue>& c) { return ColorMath::settle(c, ThemeColors::office(), ColorMap()); };
    env.slotOf = [](ThemeColorRole role) { return ColorMap().slotOf(role); };
    // A font given by name keeps it; any other kind of font reference gets the one fixed family,
    // so the written text does not hang on a theme's fonts.
    env.familyName = [](const FontRef& font) -> std::optional<QString> {
        if (const auto* named = font.find<NamedFont>())
            return named->name;
        return QStringLiteral("Liberation Sans");
    };
    return env;
}

} // namespace

// ODF wants the mimetype entry first and uncompressed, so that the type of the file can be told
// from its opening bytes without unpacking. The names are compared as an ordered list for that
// reason.
TEST(OdpGenerator, EmptyDeckPackageOrder)
{
    Deck d = baseDeck();
    const auto generated = generate(d.presentation());
    QStringList names;
    for (const auto& entry : generated.entries)
        names.append(entry.name());
    EXPECT_EQ(names, (QStringList{QStringLiteral("mimetype"), QStringLiteral("content.xml"), QStringLiteral("styles.xml"),
                                  QStringLiteral("meta.xml"), QStringLiteral("Thumbnails/thumbnail.png"),
                                  QStringLiteral("META-INF/manifest.xml")}));
    // The numbers 0, 4 and 5 here and below are places in the order just compared. The thumbnail
    // is stored as it is, being compressed already, while the manifest is left to be deflated.
    EXPECT_TRUE(generated.entries[0].asNew()->store);
    EXPECT_EQ(generated.entries[0].asNew()->bytes, QByteArray("application/vnd.oasis.opendocument.presentation"));
    EXPECT_TRUE(generated.entries[4].asNew()->store);
    EXPECT_FALSE(generated.entries[5].asNew()->store);
    const QString content = text(generated, QStringLiteral("content.xml"));
    EXPECT_TRUE(content.contains(QStringLiteral("<office:presentation/>"))) << content.toStdString();
    EXPECT_TRUE(content.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
                                                  "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                                  "xmlns:style=")));
    // With no thumbnail passed in, the generator makes one of its own: 256 wide, 256 * 6858000 /
    // 9144000 = 192 high, and white at its first pixel.
    const PngFacts thumb = pngFacts(entryNamed(generated, QStringLiteral("Thumbnails/thumbnail.png"))->bytes);
    EXPECT_TRUE(thumb.crcsOk);
    EXPECT_EQ(thumb.width, 256u);
    EXPECT_EQ(thumb.height, 192u);
    EXPECT_EQ(thumb.firstPixel, 0xFFFFFFu);
    const QString manifest = text(generated, QStringLiteral("META-INF/manifest.xml"));
    // The whole text is compared, so it also shows what is left out: neither the mimetype nor the
    // manifest itself is listed. The entry for the package as a whole comes first and carries the
    // version.
    EXPECT_EQ(manifest,
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                             "manifest:version=\"1.3\">\n"
                             " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
                             "manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>\n"
                             " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
                             " <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
                             " <manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>\n"
                             " <manifest:file-entry manifest:full-path=\"Thumbnails/thumbnail.png\" "
                             "manifest:media-type=\"image/png\"/>\n"
                             "</manifest:manifest>\n"));
}

// The directory is handed over first and must still come out after the file. As an entry for a
// document of its own it also carries a version, which the picture does not.
TEST(OdpGenerator, ManifestEscapesPathsAndListsDirectoriesLast)
{
    const QString manifest = QString::fromUtf8(OdpGenerator::manifest(
        {{QStringLiteral("Object 1"), QStringLiteral("application/vnd.oasis.opendocument.chart"), true},
         {QStringLiteral("Pictures/a&b'c.png"), QStringLiteral("image/png"), false}}));
    // The ampersand has to be escaped, while the apostrophe may stay, as the attribute stands in
    // double quotes.
    const qsizetype picture = manifest.indexOf(QStringLiteral("full-path=\"Pictures/a&amp;b'c.png\""));
    const qsizetype object = manifest.indexOf(QStringLiteral(
        "full-path=\"Object 1\" manifest:version=\"1.3\" manifest:media-type=\"application/vnd.oasis.opendocument.chart\""));
    EXPECT_GE(picture, 0) << manifest.toStdString();
    // A text that is not found has index -1, so being greater than a picture index of 0 or more
    // also proves that the object is listed.
    EXPECT_GT(object, picture);
}

TEST(OdpGenerator, ThumbnailHeightFollowsTheSlide)
{
    struct Case {
        int64_t width;
        int64_t height;
        int expected;
    };
    // The height is 256 * height / width held between 16 and 1024: 100 by 1000 would give 2560 and
    // is cut to 1024, 10000 by 100 would give 2.56 and is raised to 16. A width of 0 cannot be
    // divided by and takes the upper limit.
    for (const Case& c : {Case{9144000, 6858000, 192}, Case{100, 1000, 1024}, Case{10000, 100, 16}, Case{0, 5, 1024}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(OdpGenerator::thumbnailHeight(c.width, c.height), c.expected);
    }
    // A tall picture of one colour shows that size and checksums hold at the upper limit too, and
    // that the three colour bytes come out in the order red, green, blue.
    const PngFacts tall = pngFacts(OdpGenerator::solidPng(1024, 0x123456));
    EXPECT_TRUE(tall.crcsOk);
    EXPECT_EQ(tall.width, 256u);
    EXPECT_EQ(tall.height, 1024u);
    EXPECT_EQ(tall.firstPixel, 0x123456u);
}

TEST(OdfNamesWriting, NcNamesAndStyleNames)
{
    // An XML name may not start with a digit, so one gets an underscore in front; other characters
    // that are not allowed become their hexadecimal code between underscores, a space _20_ and a
    // slash _2f_. Letters outside ASCII are allowed and stay, and an empty name gets a word in its
    // place.
    const std::pair<QString, QString> ncNames[] = {
        {QStringLiteral("2 Col/A"), QStringLiteral("_2_20_Col_2f_A")},
        {QString(), QStringLiteral("unnamed")},
        {QStringLiteral("\u00C4rger"), QStringLiteral("\u00C4rger")},
        {QStringLiteral("plain_name"), QStringLiteral("plain_name")},
    };
    for (const auto& [in, out] : ncNames)
        EXPECT_EQ(OdpGenerator::ncNameOf(in), out) << in.toStdString();
    // Style names are encoded more strictly: a leading digit becomes its code, so "1" is _31_, and
    // an underscore becomes _5f_. Without the latter a name that really contains "_20_" could not
    // be told from one with an encoded space.
    const std::pair<QString, QString> styleNames[] = {
        {QStringLiteral("Office \u00B7 Title"), QStringLiteral("Office_20_\u00B7_20_Title")},
        {QStringLiteral("1 Column"), QStringLiteral("_31__20_Column")},
        {QStringLiteral("a_b"), QStringLiteral("a_5f_b")},
        {QString(), QStringLiteral("unnamed")},
    };
    for (const auto& [in, out] : styleNames)
        EXPECT_EQ(OdpGenerator::encodeStyleName(in), out) << in.toStdString();
}

TEST(OdfNamesWriting, PrefixesWithAndWithoutRoot)
{
    // With no root to look into, the usual prefixes are used. An unknown namespace gets a made-up
    // prefix the first time and keeps it, so the two names from urn:a share ns2.
    OdfNames free;
    EXPECT_EQ(free.drawName(u"frame"), QStringLiteral("draw:frame"));
    EXPECT_EQ(free.extensionName(u"x"), QStringLiteral("pellavo:x"));
    EXPECT_EQ(free.qualify(QStringLiteral("urn:a"), u"y"), QStringLiteral("ns2:y"));
    EXPECT_EQ(free.qualify(QStringLiteral("urn:a"), u"z"), QStringLiteral("ns2:z"));

    // This root calls the drawing namespace d and has given the prefix svg to something else, so
    // neither of the usual prefixes can be taken for granted.
    XElementPtr root = makeNode<XElement>(QStringLiteral("r"), QString(),
                                          XElement::AttributeList{{QStringLiteral("xmlns:d"), kOdfDrawNs},
                                                                  {QStringLiteral("xmlns:svg"), QStringLiteral("urn:x")}});
    OdfNames bound(root.get());
    EXPECT_EQ(bound.drawName(u"frame"), QStringLiteral("d:frame"));
    // Since svg is taken, a free prefix is made by adding a number, and its declaration is put on
    // the root itself; without that declaration the written names would belong to no namespace.
    // The second request finds it and adds nothing.
    EXPECT_EQ(bound.svgName(u"x"), QStringLiteral("svg1:x"));
    EXPECT_EQ(root->namespaceOf(u"svg1"), kOdfSvgNs);
    EXPECT_TRUE(root->toXmlString().contains(QStringLiteral(" xmlns:svg1=\"") + kOdfSvgNs + u'"'));
    EXPECT_EQ(bound.svgName(u"y"), QStringLiteral("svg1:y"));
}

TEST(OdfUnitsWriting, NumberTexts)
{
    // The lengths are EMU at 360000 to a centimetre, so 914400 is 2.54cm. Trailing zeros are
    // dropped throughout, along with a decimal point that has nothing after it.
    EXPECT_EQ(OdfUnits::cm(914400), QStringLiteral("2.54cm"));
    EXPECT_EQ(OdfUnits::cm(0), QStringLiteral("0cm"));
    EXPECT_EQ(OdfUnits::percentText(1.0 / 3), QStringLiteral("33.333%"));
    EXPECT_EQ(OdfUnits::percentText(0.5), QStringLiteral("50%"));
    EXPECT_EQ(OdfUnits::fixed(6, 1.5), QStringLiteral("1.5"));
    // A value that rounds to nothing loses its sign too; "-0" would make two equal settings look
    // different as text.
    EXPECT_EQ(OdfUnits::fixed(6, -0.0000001), QStringLiteral("0"));
    EXPECT_EQ(OdfUnits::fixed(3, 2.0), QStringLiteral("2"));
    // Exact ties round away from zero, never to even.
    EXPECT_EQ(OdfUnits::fixed(2, 0.125), QStringLiteral("0.13"));
    EXPECT_EQ(OdfUnits::fixed(2, -0.125), QStringLiteral("-0.13"));
    EXPECT_EQ(OdfUnits::fixed(0, 2.5), QStringLiteral("3"));
    EXPECT_EQ(OdfUnits::fixed(2, 0.115), QStringLiteral("0.12")); // 0.115 is just above the tie in binary
    EXPECT_EQ(OdfUnits::fixed(2, 0.145), QStringLiteral("0.14")); // and 0.145 just below
    // Rounding may carry into a new digit before the point: 9.96 at one decimal is 10.0, written
    // as 10.
    EXPECT_EQ(OdfUnits::fixed(1, 9.96), QStringLiteral("10"));
    // Something has to be written even for a value that is not a number, and "nan" would not be a
    // number to a reader. Very large values go over to an exponent instead of a long row of
    // digits.
    EXPECT_EQ(OdfUnits::fixed(2, std::nan("")), QStringLiteral("0"));
    EXPECT_EQ(OdfUnits::fixed(2, 1e21), QStringLiteral("1e+21"));
    // Font sizes are in hundredths of a point, so 1050 is 10.5pt.
    EXPECT_EQ(OdfUnits::pt(1050), QStringLiteral("10.5pt"));
    EXPECT_EQ(OdfUnits::hexColor(0xFF0000), QStringLiteral("#ff0000"));
    EXPECT_EQ(OdfUnits::hexColor(0x1F), QStringLiteral("#00001f"));
}

// The pool hands out a name for a set of properties and adds the style to its container the first
// time it is asked. Each family counts on its own, so the first graphic style is gr1 although two
// text styles came before it.
TEST(AutoStylePool, NamesSharesAndNumbers)
{
    OdfNames names;
    XElementPtr container = names.element(kOdfOfficeNs, u"automatic-styles");
    AutoStylePool pool(*container, names, false);
    // Builds a spec with text properties alone, set in the order given, so that two specs can hold
    // the same values in a different order.
    const auto spec = [&names](const QString& family, std::vector<std::pair<QString, QString>> attrs) {
        StyleSpec s(family);
        for (const auto& [n, v] : attrs)
            s.group(u"text-properties", names).set(n, v);
        return s;
    };
    StyleSpec a = spec(QStringLiteral("text"), {{QStringLiteral("fo:color"), QStringLiteral("#ff0000")},
                                                {QStringLiteral("fo:font-size"), QStringLiteral("18pt")}});
    // The same two values as in a, set the other way round. Both must get T1, because the order of
    // attributes in XML means nothing.
    StyleSpec b = spec(QStringLiteral("text"), {{QStringLiteral("fo:font-size"), QStringLiteral("18pt")},
                                                {QStringLiteral("fo:color"), QStringLiteral("#ff0000")}});
    StyleSpec c = spec(QStringLiteral("text"), {{QStringLiteral("fo:font-size"), QStringLiteral("20pt")}});
    EXPECT_EQ(pool.nameFor(a), QStringLiteral("T1"));
    EXPECT_EQ(pool.nameFor(b), QStringLiteral("T1"));
    EXPECT_EQ(pool.nameFor(c), QStringLiteral("T2"));
    StyleSpec g(QStringLiteral("graphic"));
    g.group(u"graphic-properties", names).set(QStringLiteral("draw:fill"), QStringLiteral("none"));
    EXPECT_EQ(pool.nameFor(g), QStringLiteral("gr1"));
    // The groups are asked for in the wrong order on purpose: text properties first, then
    // paragraph properties.
    StyleSpec p(QStringLiteral("paragraph"));
    p.group(u"text-properties", names).set(QStringLiteral("fo:color"), QStringLiteral("#000000"));
    p.group(u"paragraph-properties", names).set(QStringLiteral("fo:text-align"), QStringLiteral("center"));
    EXPECT_EQ(pool.nameFor(p), QStringLiteral("P1"));
    // A family the pool has no prefix of its own for still gets a usable name, starting with st.
    StyleSpec other(QStringLiteral("chart"));
    other.attributes.emplace_back(QStringLiteral("style:x"), QStringLiteral("1"));
    EXPECT_EQ(pool.nameFor(other), QStringLiteral("st1"));
    // T1, T2, gr1, P1 and st1 make five; the request answered with an existing T1 does not count.
    EXPECT_EQ(pool.added(), 5);
    // Paragraph properties stand before text properties whatever the asking order.
    const QString xml = container->toXmlString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<style:style style:name=\"P1\" style:family=\"paragraph\">"
                                            "<style:paragraph-properties fo:text-align=\"center\"/>"
                                            "<style:text-properties fo:color=\"#000000\"/></style:style>")))
        << xml.toStdString();

    XElementPtr stylesContainer = names.element(kOdfOfficeNs, u"automatic-styles");
    // The last argument marks the pool of styles.xml. Its names start with M, so they cannot meet
    // those of content.xml, where the same graphic properties were called gr1.
    AutoStylePool stylesPool(*stylesContainer, names, true);
    StyleSpec g2(QStringLiteral("graphic"));
    g2.group(u"graphic-properties", names).set(QStringLiteral("draw:fill"), QStringLiteral("none"));
    EXPECT_EQ(stylesPool.nameFor(g2), QStringLiteral("Mgr1"));
    // A list style comes from a function that is given its name. It leaves style:name out for an
    // empty name, so the definition can also be built without one, and asking twice with the same
    // function gives ML1 both times.
    const auto builder = [&names](const QString& name) {
        XElement::AttributeList attrs;
        if (!name.isEmpty())
            attrs.emplace_back(QStringLiteral("style:name"), name);
        return names.element(kOdfTextNs, u"list-style", attrs,
                             {names.element(kOdfTextNs, u"list-level-style-bullet",
                                            {{QStringLiteral("text:level"), QStringLiteral("1")}})});
    };
    EXPECT_EQ(stylesPool.listStyleName(builder), QStringLiteral("ML1"));
    EXPECT_EQ(stylesPool.listStyleName(builder), QStringLiteral("ML1"));
}

// Two elements share a style only when nothing a reader sees tells them apart: a
// property's child (tab stops, a theme colour) or an extra element counts as much
// as an attribute.
TEST(AutoStylePool, SpecsThatDifferAnywhereGetTheirOwnStyle)
{
    OdfNames names;
    // Makes new elements at each call, so two specs with equal tab stops hold different objects.
    // They can share a style only if the children are compared by content and not by address.
    const auto tabStops = [&names](const char* position) {
        return names.element(kOdfStyleNs, u"tab-stops", {},
                             {names.element(kOdfStyleNs, u"tab-stop",
                                            {{QStringLiteral("style:position"), QString::fromLatin1(position)}})});
    };
    // A paragraph style centred, with one tab stop at 2cm.
    const auto base = [&](StyleSpec& s) {
        StyleGroup& g = s.group(u"paragraph-properties", names);
        g.set(QStringLiteral("fo:text-align"), QStringLiteral("center"));
        g.children.push_back(tabStops("2cm"));
    };
    // change alters the second of two equal specs, and shares tells whether the pair should still
    // end up under one name.
    struct Case {
        const char* what;
        std::function<void(StyleSpec&)> change;
        bool shares;
    };
    // An empty group is the one change that still shares, since it puts nothing into the style.
    // Tab stops are replaced as well as removed, so a comparison that only counted children would
    // be caught.
    const Case cases[] = {
        {"the same", [](StyleSpec&) {}, true},
        {"another tab stop", [&](StyleSpec& s) { s.group(u"paragraph-properties", names).children = {tabStops("3cm")}; }, false},
        {"no tab stop", [&](StyleSpec& s) { s.group(u"paragraph-properties", names).children.clear(); }, false},
        {"another alignment",
         [&](StyleSpec& s) { s.group(u"paragraph-properties", names).set(QStringLiteral("fo:text-align"), QStringLiteral("end")); },
         false},
        {"a text property more",
         [&](StyleSpec& s) { s.group(u"text-properties", names).set(QStringLiteral("fo:color"), QStringLiteral("#ff0000")); },
         false},
        {"an empty group more", [&](StyleSpec& s) { (void)s.group(u"text-properties", names); }, true},
        {"a parent", [](StyleSpec& s) { s.parent = QStringLiteral("Standard"); }, false},
        {"a style attribute", [](StyleSpec& s) { s.attributes.emplace_back(QStringLiteral("style:list-style-name"), QStringLiteral("L1")); }, false},
        {"an extra element",
         [&](StyleSpec& s) { s.extras.push_back(names.element(kOdfStyleNs, u"map", {{QStringLiteral("style:condition"), QStringLiteral("x")}})); },
         false},
    };
    for (const Case& c : cases) {
        // A new container and pool for each row; with a shared pool, styles left by earlier rows
        // would be reused and the count of added ones would be wrong.
        XElementPtr container = names.element(kOdfOfficeNs, u"automatic-styles");
        AutoStylePool pool(*container, names, false);
        StyleSpec first(QStringLiteral("paragraph"));
        base(first);
        StyleSpec second(QStringLiteral("paragraph"));
        base(second);
        c.change(second);
        const QString a = pool.nameFor(first);
        const QString b = pool.nameFor(second);
        // The names and the count are checked together: two different names would mean little if
        // one of the styles had not been put into the container.
        EXPECT_EQ(a == b, c.shares) << c.what << ": " << a.toStdString() << " and " << b.toStdString();
        EXPECT_EQ(pool.added(), c.shares ? 1 : 2) << c.what;
    }
}

// A new number follows the highest one in use, and gaps are not filled: after P7 and P12 comes
// P13, not P8. The name with 23 digits does not fit a number and must not upset the count.
TEST(AutoStylePool, FreshNamesAvoidExistingAndReserved)
{
    OdfNames names;
    XElementPtr container = names.element(kOdfOfficeNs, u"automatic-styles");
    for (const char* name : {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P12", "P99999999999999999999999"})
        container->append(names.element(kOdfStyleNs, u"style",
                                        {{QStringLiteral("style:name"), QString::fromLatin1(name)},
                                         {QStringLiteral("style:family"), QStringLiteral("paragraph")}}));
    // P13 is reserved although no style has it, so the next name is P14. The pool after this one
    // has no reserved names and gives P13.
    AutoStylePool pool(*container, names, false, {QStringLiteral("P13")});
    EXPECT_EQ(pool.freshName(QStringLiteral("P")), QStringLiteral("P14"));
    AutoStylePool plain(*container, names, false);
    EXPECT_EQ(plain.freshName(QStringLiteral("P")), QStringLiteral("P13"));
    // An existing style equal to the spec is reused without adding anything.
    StyleSpec existing(QStringLiteral("paragraph"));
    // A spec with a family and nothing else equals the bare P1 already in the container, so its
    // name comes back and the file does not grow.
    EXPECT_EQ(plain.nameFor(existing), QStringLiteral("P1"));
    EXPECT_EQ(plain.added(), 0);
}

// The writer gets the inherited settings and the wanted ones and writes just the difference. Size
// and weight are each written three times, for Western, Asian and complex scripts, since ODF keeps
// them apart.
TEST(OdpStyleWriter, TextPropertiesInOrder)
{
    OdfNames names;
    XElementPtr styles = names.element(kOdfOfficeNs, u"styles");
    OdpNamedDefs defs(styles.get(), names);
    OdpStyleWriter writer(names, defs, officeStyleEnvironment());
    RunProps run;
    run.size = 1800;
    run.bold = true;
    StyleSpec spec(QStringLiteral("text"));
    writer.textProperties(spec, RunProps(), run);
    EXPECT_EQ(spec.toElement(QStringLiteral("T1"), names)->toXmlString(),
              QStringLiteral("<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties "
                             "fo:font-size=\"18pt\" style:font-size-asian=\"18pt\" style:font-size-complex=\"18pt\" "
                             "fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"/>"
                             "</style:style>"));
    // With the same settings on both sides there is no difference, and the spec stays empty, so no
    // style needs to be made for such a run.
    StyleSpec same(QStringLiteral("text"));
    writer.textProperties(same, run, run);
    EXPECT_TRUE(same.isEmpty());

    RunProps coloured;
    // Theme colours keep their adjustments next to the settled colour. The model counts 100000 as
    // the whole and the file 10000, so 75000 is written as 7500 and 25000 as 2500.
    coloured.color = ThemeColor::make(ThemeColorRole::accent1, {ColorAdjustment(ColorAdjustmentKind::lumMod, 75000),
                                                                ColorAdjustment(ColorAdjustmentKind::lumOff, 25000)});
    // A family name with a space has to be quoted inside the attribute. The apostrophe in the name
    // would end that quotation early, so it is left out.
    coloured.latinFont = FontRef(NamedFont{QStringLiteral("My 'Font")});
    // A language without a country still writes the country, as "none", so that a country from a
    // parent style does not join it.
    coloured.lang = QStringLiteral("de");
    StyleSpec themed(QStringLiteral("text"));
    writer.textProperties(themed, RunProps(), coloured);
    const QString xml = themed.toElement(QStringLiteral("T2"), names)->toXmlString();
    EXPECT_TRUE(xml.contains(QStringLiteral("fo:font-family=\"'My Font'\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("fo:language=\"de\" fo:country=\"none\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<loext:char-complex-color loext:theme-type=\"accent1\" loext:color-type=\"theme\">"
                                            "<loext:transformation loext:type=\"lummod\" loext:value=\"7500\"/>"
                                            "<loext:transformation loext:type=\"lumoff\" loext:value=\"2500\"/>")))
        << xml.toStdString();
}

// Spacing, kerning and caps are written in the words ODF gives them and read
// back as they were; of the two caps attributes the one that carries the caps comes
// last, as other readers keep the later one.
TEST(OdpStyleWriter, SpacingKerningAndCapsReadBackAsWritten)
{
    // Letter spacing is in hundredths of a point: 100 is 1pt, 12700 EMU, and so 0.035278cm. A
    // kerning of -1 is off and 0 is on; a size from which it starts has no place in ODF and goes
    // into an attribute of the program's own. The "/>" in the row for 0 shows that no such
    // attribute follows.
    const struct {
        RunProps run;
        QString attribute; // in the written text properties
    } rows[] = {
        {RunProps{.letterSpacing = 0}, "fo:letter-spacing=\"normal\""},
        {RunProps{.letterSpacing = 1}, "fo:letter-spacing=\"0.000353cm\""},
        {RunProps{.letterSpacing = 100}, "fo:letter-spacing=\"0.035278cm\""},
        {RunProps{.letterSpacing = -150}, "fo:letter-spacing=\"-0.052917cm\""},
        {RunProps{.kerning = -1}, "style:letter-kerning=\"false\""},
        {RunProps{.kerning = 0}, "style:letter-kerning=\"true\"/>"},
        {RunProps{.kerning = 1200}, "style:letter-kerning=\"true\" pellavo:letter-kerning=\"1200\""},
        {RunProps{.caps = TextCaps::all}, "fo:font-variant=\"normal\" fo:text-transform=\"uppercase\""},
        {RunProps{.caps = TextCaps::small}, "fo:text-transform=\"none\" fo:font-variant=\"small-caps\""},
        {RunProps{.caps = TextCaps::none}, "fo:font-variant=\"normal\" fo:text-transform=\"none\""},
    };
    OdfNames names;
    XElementPtr styles = names.element(kOdfOfficeNs, u"styles");
    OdpNamedDefs defs(styles.get(), names);
    OdpStyleWriter writer(names, defs, officeStyleEnvironment());
    // A sheet without styles, so that values read back come from the written element and not from
    // a default.
    const pellavo::formats::testing::OdfSheetFixture sheet(pellavo::formats::testing::OdfStyleXml{});
    for (const auto& row : rows) {
        StyleSpec spec(QStringLiteral("text"));
        writer.textProperties(spec, RunProps(), row.run);
        const QString xml = spec.toElement(QStringLiteral("T1"), names)->toXmlString();
        SCOPED_TRACE(xml.toStdString());
        EXPECT_TRUE(xml.contains(row.attribute)) << row.attribute.toStdString();

        // Parses the written text anew instead of reading the spec, so a mistake in the XML itself
        // shows as well.
        const pellavo::formats::testing::OdfElementFixture written(xml);
        const RunProps back = *sheet.sheet().runProps(written.element()->element(kOdfStyleNs, u"text-properties"), {});
        EXPECT_EQ(back.letterSpacing, row.run.letterSpacing);
        EXPECT_EQ(back.kerning, row.run.kerning);
        EXPECT_EQ(back.caps, row.run.caps);
    }
}

// Each text setting that alone differs from what the style inherits is written and reads back:
// none is lost to the check that skips a style with nothing of its own.
TEST(OdpStyleWriter, EachTextSettingAloneIsWrittenAndReadsBack)
{
    const struct {
        const char* name;
        // Just one setting differs from an empty RunProps in each row. A second one would hide a
        // setting that is forgotten when the writer decides whether there is anything to write.
        RunProps run;
    } rows[] = {
        {"latin font", RunProps{.latinFont = FontRef(NamedFont{QStringLiteral("Arial")})}},
        {"east Asian font", RunProps{.eastAsianFont = FontRef(NamedFont{QStringLiteral("MS Mincho")})}},
        {"complex font", RunProps{.complexFont = FontRef(NamedFont{QStringLiteral("Noto Sans Arabic")})}},
        {"size", RunProps{.size = 2400}},
        {"bold", RunProps{.bold = true}},
        {"italic", RunProps{.italic = true}},
        {"underline", RunProps{.underline = UnderlineStyle::double_}},
        {"strike", RunProps{.strike = StrikeStyle::single}},
        {"colour", RunProps{.color = FixedColor::make(0x336699)}},
        {"baseline", RunProps{.baseline = 33000}},
        {"language", RunProps{.lang = QStringLiteral("fr-FR")}},
    };
    OdfNames names;
    XElementPtr styles = names.element(kOdfOfficeNs, u"styles");
    OdpNamedDefs defs(styles.get(), names);
    OdpStyleWriter writer(names, defs, officeStyleEnvironment());
    const pellavo::formats::testing::OdfSheetFixture sheet(pellavo::formats::testing::OdfStyleXml{});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StyleSpec spec(QStringLiteral("text"));
        writer.textProperties(spec, RunProps(), row.run);
        // Stops the row here, because with an empty spec there would be no text properties to read
        // back.
        ASSERT_FALSE(spec.isEmpty()) << "nothing written";
        const pellavo::formats::testing::OdfElementFixture written(
            spec.toElement(QStringLiteral("T1"), names)->toXmlString());
        const RunProps back = *sheet.sheet().runProps(written.element()->element(kOdfStyleNs, u"text-properties"), {});
        // The whole set is compared and not just the one setting, so a value that appears from
        // nowhere fails as well.
        EXPECT_EQ(back, row.run);
    }
}

// An arrowhead written on a line reads back as the same head: its shape from the marker
// and its size from the marker's width against the line's, with or without a line width.
TEST(OdpStyleWriter, ArrowheadsReadBackWithTheirShapeAndSize)
{
    // All the heads are written through one set of named definitions, so markers of equal shape
    // can be shared, and all are read back from one sheet.
    OdfNames names;
    XElementPtr styles = names.element(kOdfOfficeNs, u"styles");
    OdpNamedDefs defs(styles.get(), names);
    OdpStyleWriter writer(names, defs, officeStyleEnvironment());
    QStringList specs;
    std::vector<ArrowHead> heads;
    // Two line widths, five shapes and three sizes make 30 heads. With no width set on the line,
    // the writer and the reader have to assume the same one, or the size would change on the way.
    for (const std::optional<int64_t> lineWidth : {std::optional<int64_t>(), std::optional<int64_t>(36000)}) {
        for (const ArrowType type :
             {ArrowType::triangle, ArrowType::stealth, ArrowType::diamond, ArrowType::oval, ArrowType::open}) {
            for (const ArrowSize size : {ArrowSize::small, ArrowSize::medium, ArrowSize::large}) {
                const ArrowHead head{type, size, size};
                // The head is put on the tail end alone, so a mix-up of the two ends shows as a
                // head where none should be.
                StrokeProps stroke{.width = lineWidth, .tailEnd = head};
                AppearanceProps look;
                look.stroke = makeRef<StrokeProps>(stroke);
                StyleSpec spec(QStringLiteral("graphic"));
                writer.appearance(spec, AppearanceProps(), look, false, lineWidth);
                // The style is named after the number of heads so far, before the new head is
                // added, so style s15 belongs to heads[15].
                specs << spec.toElement(QStringLiteral("s%1").arg(heads.size()), names)->toXmlString();
                heads.push_back(head);
            }
        }
    }
    // The marker shapes are definitions beside the styles and are referred to by name. They have
    // to go into the sheet too, or the heads would read back without a shape.
    QString markers;
    for (const XNodePtr& child : styles->children())
        markers += child->toXmlString();
    const pellavo::formats::testing::OdfSheetFixture sheet(markers + specs.join(QString()));
    for (size_t i = 0; i < heads.size(); ++i) {
        SCOPED_TRACE(specs[qsizetype(i)].toStdString());
        const Ref<AppearanceProps> back =
            sheet.sheet().appearance(sheet.graphic(QStringLiteral("s%1").arg(i)), {}, false);
        ASSERT_TRUE(back && back->stroke->tailEnd) << "no arrowhead read back";
        EXPECT_EQ(back->stroke->tailEnd->type, heads[i].type) << "the arrowhead's shape";
        EXPECT_EQ(back->stroke->tailEnd->width, heads[i].width) << "the arrowhead's size";
        EXPECT_EQ(back->stroke->headEnd, std::nullopt) << "an arrowhead at the other end";
    }
    // A small head on a line of 1 mm is twice as wide as the line.
    EXPECT_TRUE(specs[15].contains(QStringLiteral("draw:marker-end-width=\"0.2cm\""))) << specs[15].toStdString();
}

// What a paragraph's own settings look like on the slide comes back from the written
// paragraph properties: its alignment, the space around it and between its lines,
// its right indent and its direction.
TEST(OdpStyleWriter, ParagraphSettingsReadBackAsWritten)
{
    // Each of the first rows sets one thing; the last one combines several. It also sets the
    // direction to false, which differs from not setting it and has to come back as set.
    const ParagraphProps rows[] = {
        {.alignment = ParagraphAlign::left},
        {.alignment = ParagraphAlign::center},
        {.alignment = ParagraphAlign::right},
        {.alignment = ParagraphAlign::justify},
        {.spaceBefore = TextSpacing::ofPoints(1200)},
        {.spaceAfter = TextSpacing::ofPoints(600)},
        {.lineSpacing = TextSpacing::ofPercent(150000)},
        {.lineSpacing = TextSpacing::ofPoints(2400)},
        {.marginRight = 360000},
        {.rtl = true},
        {.alignment = ParagraphAlign::center, .marginRight = 127000, .rtl = false},
    };
    OdfNames names;
    XElementPtr styles = names.element(kOdfOfficeNs, u"styles");
    OdpNamedDefs defs(styles.get(), names);
    OdpStyleWriter writer(names, defs, officeStyleEnvironment());
    for (const ParagraphProps& row : rows) {
        StyleSpec spec(QStringLiteral("paragraph"));
        writer.paragraphProperties(spec, ParagraphProps(), row, 1800);
        const QString xml = spec.toElement(QStringLiteral("P1"), names)->toXmlString();
        SCOPED_TRACE(xml.toStdString());
        const pellavo::formats::testing::OdfElementFixture written(xml);
        const auto back = OdfStyleSheet::paragraphProps(written.element()->element(kOdfStyleNs, u"paragraph-properties"));
        // An empty result would mean that no paragraph properties were found at all, and the lines
        // below could not look into it.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->alignment, row.alignment);
        EXPECT_EQ(back->spaceBefore, row.spaceBefore);
        EXPECT_EQ(back->spaceAfter, row.spaceAfter);
        EXPECT_EQ(back->lineSpacing, row.lineSpacing);
        EXPECT_EQ(back->marginRight, row.marginRight);
        EXPECT_EQ(back->rtl, row.rtl);
    }
}

// ODF describes a gradient by two colours, an angle and a border, the share of its length at the
// start that keeps one colour. Constant ends of a gradient are turned into that border, so that
// readers which ignore extra stops still draw the same picture.
TEST(OdpNamedDefs, GradientsTakeTheFormReadersWithoutStopsDraw)
{
    const auto stop = [](double at, int64_t rgb, double alpha = 1.0) { return ColorStop{at, FixedColor::make(rgb, alpha)}; };
    const struct {
        const char* what;
        Ref<GradientFill> gradient;
        const char* style;
        int64_t start;
        int64_t end;
        // For two colours that settle at 0.6, the constant part is at the end, so colours and
        // angle are turned round and the border is 0.4. In an axial gradient it is a share of half
        // the length: 0.1 of 0.5 gives 0.2.
        double border;
        double angle;
        // The number of extra stops expected; 0 when the two colours, the border and the angle say
        // it all.
        size_t stops;
    } cases[] = {
        {"two stops, nothing to fit", GradientFill::make(GradientKind::linear, {stop(0, 0xff0000), stop(1, 0x0000ff)}, 30),
         "linear", 0xff0000, 0x0000ff, 0, 30, 0},
        {"a constant start is the border",
         GradientFill::make(GradientKind::linear, {stop(0.3, 0x000032), stop(1, 0xf60063)}, 70), "linear", 0x000032,
         0xf60063, 0.3, 70, 0},
        {"a constant end turns the gradient round",
         GradientFill::make(GradientKind::linear, {stop(0, 0xff0000), stop(0.6, 0x0000ff), stop(1, 0x0000ff)}, 0),
         "linear", 0x0000ff, 0xff0000, 0.4, 180, 0},
        {"equal ends around a middle colour are axial",
         GradientFill::make(GradientKind::linear, {stop(0.1, 0x00ff00), stop(0.5, 0xffffff), stop(0.9, 0x00ff00)}, 90),
         "axial", 0xffffff, 0x00ff00, 0.2, 90, 0},
        {"a radial gradient's constant rim is the border",
         GradientFill::make(GradientKind::radial, {stop(0, 0xffffff, 0.9), stop(0.75, 0xffffff, 0.2), stop(1, 0xffffff, 0.2)},
                            0, 0.5, 0.85),
         "radial", 0xffffff, 0xffffff, 0.25, 0, 0},
        {"three colours keep their stops inside the border",
         GradientFill::make(GradientKind::linear, {stop(0.5, 0xff0000), stop(0.75, 0x00ff00), stop(1, 0x0000ff)}, 0),
         "linear", 0xff0000, 0x0000ff, 0.5, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OdfGradientForm form = OdfGradientForm::of(*c.gradient);
        EXPECT_EQ(form.style, QString::fromLatin1(c.style));
        EXPECT_EQ(form.start.color->as<FixedColor>().rgb, c.start);
        EXPECT_EQ(form.end.color->as<FixedColor>().rgb, c.end);
        // Borders and angles come from divisions and sums of fractions, so they are compared with
        // a small tolerance, while the colours must match exactly.
        EXPECT_NEAR(form.border, c.border, 1e-9);
        EXPECT_NEAR(form.angle, c.angle, 1e-9);
        EXPECT_EQ(form.stops.size(), c.stops);
    }
    // The radial rim keeps its opacity: ODF starts at the rim.
    const OdfGradientForm glow = OdfGradientForm::of(*cases[4].gradient);
    EXPECT_NEAR(glow.start.color->as<FixedColor>().alpha, 0.2, 1e-9);
    EXPECT_NEAR(glow.end.color->as<FixedColor>().alpha, 0.9, 1e-9);
    // Stops inside the border are placed along what it leaves.
    const OdfGradientForm three = OdfGradientForm::of(*cases[5].gradient);
    // Three stops from 0.5 to 1 leave a border of 0.5, and the middle one, at 0.75, lies at (0.75
    // - 0.5) / 0.5 = 0.5 of the rest. The count comes first, as the next line takes an element by
    // its index.
    ASSERT_EQ(three.stops.size(), 3u);
    EXPECT_NEAR(three.stops[1].position, 0.5, 1e-9);
}

TEST(OdpNamedDefs, DashesAndSharing)
{
    OdfNames names;
    XElementPtr styles = names.element(kOdfOfficeNs, u"styles");
    OdpNamedDefs defs(styles.get(), names);
    // Asking for the same dash again gives the same name, and the single definition in the XML
    // below shows that nothing was added the second time.
    EXPECT_EQ(defs.dash(Dash(DashPreset::dashDot)), QStringLiteral("Pellavo_20_Dash_20_1"));
    EXPECT_EQ(defs.dash(Dash(DashPreset::dashDot)), QStringLiteral("Pellavo_20_Dash_20_1"));
    // A custom pattern with a single length gives no name and leaves no trace in the container, as
    // the comparison that follows shows.
    EXPECT_EQ(defs.dash(Dash::custom({100000})), std::nullopt);
    EXPECT_EQ(styles->toXmlString(),
              QStringLiteral("<office:styles><draw:stroke-dash draw:name=\"Pellavo_20_Dash_20_1\" draw:style=\"rect\" "
                             "draw:dots1=\"1\" draw:dots1-length=\"400%\" draw:dots2=\"1\" draw:dots2-length=\"100%\" "
                             "draw:distance=\"300%\"/></office:styles>"));
    // The next dash that differs takes number 2; the refused pattern in between has not used one
    // up.
    EXPECT_EQ(defs.dash(Dash(DashPreset::longDashDotDot)), QStringLiteral("Pellavo_20_Dash_20_2"));
    EXPECT_TRUE(styles->toXmlString().contains(QStringLiteral("draw:dots2=\"2\"")));
    // Without a container there is nowhere to put a definition, so the answer is no name instead
    // of a name that leads nowhere.
    OdpNamedDefs none(nullptr, names);
    EXPECT_EQ(none.dash(Dash(DashPreset::dot)), std::nullopt);
}

// A gradient drawn on ellipses is written in the style that reads back as one,
// as a colour gradient and as an opacity gradient alike.
TEST(OdpNamedDefs, GradientsKeepTheirShapeThroughAWriteAndARead)
{
    using pellavo::formats::testing::OdfElementFixture;
    for (const bool elliptical : {false, true}) {
        SCOPED_TRACE(elliptical ? "elliptical" : "circular");
        // The two stops differ in colour and in opacity, so both a colour gradient and an opacity
        // gradient are needed to write it. The centre is off the middle, so that it can be seen to
        // survive.
        const auto gradient = GradientFill::make(
            GradientKind::radial,
            {ColorStop{0.0, FixedColor::make(0xff0000, 0.2)}, ColorStop{1.0, FixedColor::make(0x0000ff, 0.9)}}, 0,
            0.5, 0.85, elliptical);
        OdfNames names;
        XElementPtr styles = names.element(kOdfOfficeNs, u"styles");
        OdpNamedDefs defs(styles.get(), names);
        ASSERT_TRUE(defs.gradient(*gradient));
        ASSERT_TRUE(defs.transparency(*gradient, 1.0));
        const QString xml = styles->toXmlString();
        // Two, because the style has to stand on the colour gradient and on the opacity gradient
        // alike; if one were circular, the fading would not follow the colours.
        EXPECT_EQ(xml.count(elliptical ? QStringLiteral("draw:style=\"ellipsoid\"") : QStringLiteral("draw:style=\"radial\"")), 2)
            << xml.toStdString();
        const OdfElementFixture written(xml);
        const Ref<GradientFill> colours =
            OdfStyleSheet::gradient(written.element()->element(kOdfDrawNs, u"gradient"), 1.0);
        ASSERT_TRUE(colours);
        EXPECT_EQ(colours->elliptical, elliptical);
        EXPECT_EQ(colours->centerY, 0.85);
        // An opacity gradient holds no colours, so the caller supplies a function that makes one
        // from each opacity. White serves here, as just the shape is compared.
        const Ref<GradientFill> alphas = OdfStyleSheet::opacityGradient(
            *written.element()->element(kOdfDrawNs, u"opacity"),
            [](double alpha) -> Ref<pellavo::model::ColorValue> { return FixedColor::make(0xffffff, alpha); });
        EXPECT_EQ(alphas->elliptical, elliptical);
    }
}

// The rotation turns about the origin, so the translation has to make up for it. The frame of 2 by
// 1 cm at (1, 1) has its centre at (2, 1.5). A clockwise quarter turn takes the centre of the box
// at the origin from (1, 0.5) to (-0.5, 1), and 2.5 and 0.5 bring it back. The angle is negative
// because ODF counts counterclockwise.
TEST(OdpPartWriter, RotatedFrameTransform)
{
    const EmuFrame frame(360000, 360000, 720000, 360000, 90);
    EXPECT_EQ(OdpPartWriter::transformText(frame),
              QStringLiteral("rotate (-1.570796326794897) translate (2.5cm 0.5cm)"));
}

TEST(OdpGenerator, PageNamesMasterPagesAndIds)
{
    Deck d = baseDeck();
    // A named layout gets a page of its own.
    d.entities[2] = makeRef<Layout>(QStringLiteral("l1"), QStringLiteral("m1"), QStringLiteral("Title"), LayoutRole::title,
                                    nullptr, std::nullopt, true, QStringList{});
    d.slides = {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};
    // Two slides are called Intro and the third already has the name that a simple numbering would
    // give the second. Page names must differ, so Intro, Intro2 and Intro22 have to appear.
    d.entities.push_back(slideNamed(QStringLiteral("s1"), QStringLiteral("Intro"), {QStringLiteral("a")}));
    d.entities.push_back(slideNamed(QStringLiteral("s2"), QStringLiteral("Intro"), {QStringLiteral("c")}));
    d.entities.push_back(slideNamed(QStringLiteral("s3"), QStringLiteral("Intro2"), {QStringLiteral("b")}));
    d.entities.push_back(real::shape(QStringLiteral("a"), QStringLiteral("s1"), TextBody::plain(QStringLiteral("  x"))));
    d.entities.push_back(real::shape(QStringLiteral("b"), QStringLiteral("s3")));
    // The connector's ends lie on other slides than its own, one before it and one after, so ids
    // have to be given out across pages before all of them have been written.
    d.entities.push_back(real::connector(QStringLiteral("c"), QStringLiteral("s2"), QStringLiteral("a"), QStringLiteral("b")));
    const auto generated = generate(d.presentation());
    const QString content = text(generated, QStringLiteral("content.xml"));
    for (const char* name : {"draw:name=\"Intro\"", "draw:name=\"Intro2\"", "draw:name=\"Intro22\""})
        EXPECT_TRUE(content.contains(QString::fromLatin1(name))) << name;
    // A page refers to its master page by the encoded name; the readable one is kept in styles.xml
    // as the display name, which is checked further down.
    EXPECT_TRUE(content.contains(QStringLiteral("draw:master-page-name=\"Office_20_\u00B7_20_Title\"")));
    // Connected shapes get ids in the order they are asked for, the same in both places.
    EXPECT_TRUE(content.contains(QStringLiteral("xml:id=\"pellavo1\" draw:id=\"pellavo1\""))) << content.toStdString();
    EXPECT_TRUE(content.contains(QStringLiteral("draw:start-shape=\"pellavo1\"")));
    EXPECT_TRUE(content.contains(QStringLiteral("draw:end-shape=\"pellavo3\"")) ||
                content.contains(QStringLiteral("draw:end-shape=\"pellavo2\"")));
    // XML readers fold spaces at the start of a paragraph, so the two typed ones are written as an
    // element with a count.
    EXPECT_TRUE(content.contains(QStringLiteral("<text:s text:c=\"2\"/>x"))) << content.toStdString();
    // Every slide has a notes page, a placeholder one when it has no notes.
    EXPECT_EQ(content.count(QStringLiteral("<presentation:notes ")), 3);
    // The notes page shows a picture of its slide, and the number in it has to be that of the
    // slide, here the third.
    EXPECT_TRUE(content.contains(QStringLiteral("draw:page-number=\"3\" presentation:class=\"page\"")));
    EXPECT_TRUE(content.contains(QStringLiteral("presentation:class=\"notes\" presentation:placeholder=\"true\"")));
    const QString styles = text(generated, QStringLiteral("styles.xml"));
    EXPECT_TRUE(styles.contains(QStringLiteral("style:name=\"Office_20_\u00B7_20_Title\" style:display-name=\"Office \u00B7 Title\"")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<style:page-layout style:name=\"PM1\"><style:page-layout-properties "
                                               "fo:margin-top=\"0cm\" fo:margin-bottom=\"0cm\" fo:margin-left=\"0cm\" "
                                               "fo:margin-right=\"0cm\" fo:page-width=\"25.4cm\" fo:page-height=\"19.05cm\" "
                                               "style:print-orientation=\"landscape\"/>")));
    // The master's own page and the one for the named layout make two master pages, so 24
    // presentation styles.
    EXPECT_EQ(styles.count(QStringLiteral("style:family=\"presentation\"")), 24) << "12 per master page";
    EXPECT_TRUE(styles.contains(QStringLiteral("<loext:theme loext:name=\"Tema\">")));
}

TEST(OdpGenerator, FootersMetaAndGuides)
{
    Deck d = baseDeck();
    // Guides are stored in hundredths of a millimetre, 360 EMU each: 914400 gives V2540, and 180
    // is half a unit and rounds up to H1.
    d.guides = {SlideGuide{true, 914400}, SlideGuide{false, 180}};
    d.slides = {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};
    // Builds a slide whose footer shows the text given, so two slides can share a text and one can
    // differ.
    const auto withFooter = [](const QString& id, const QString& footer) {
        SlideFooter f;
        f.showFooter = true;
        f.footerText = footer;
        return makeRef<Slide>(id, QStringLiteral("l1"), QString(), false, nullptr, std::nullopt, true, QStringList{},
                              nullptr, AnimationTimeline::empty(), std::nullopt, f);
    };
    d.entities.push_back(withFooter(QStringLiteral("s1"), QStringLiteral("A")));
    d.entities.push_back(withFooter(QStringLiteral("s2"), QStringLiteral("A")));
    {
        // s3 shows a date that follows the day: declared so, with the date of the save as its text.
        SlideFooter f;
        f.showFooter = true;
        f.showDate = true;
        f.footerText = QStringLiteral("B");
        d.entities.push_back(makeRef<Slide>(QStringLiteral("s3"), QStringLiteral("l1"), QString(), false, nullptr,
                                            std::nullopt, true, QStringList{}, nullptr, AnimationTimeline::empty(),
                                            std::nullopt, f));
    }
    const auto generated = generate(d.presentation());
    const QString content = text(generated, QStringLiteral("content.xml"));
    EXPECT_TRUE(content.contains(QStringLiteral("<presentation:date-time-decl presentation:name=\"dtd1\" "
                                                "presentation:source=\"current-date\">") +
                                 QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) +
                                 QStringLiteral("</presentation:date-time-decl>")))
        << content.toStdString();
    EXPECT_EQ(content.count(QStringLiteral("presentation:use-date-time-name=\"dtd1\"")), 1);
    // Equal footers share one declaration: A is declared once and used by two slides, B gets the
    // next name. The declarations must stand before the first page, which is why their places in
    // the text are compared.
    const qsizetype ftr1 = content.indexOf(QStringLiteral("<presentation:footer-decl presentation:name=\"ftr1\">A<"));
    const qsizetype ftr2 = content.indexOf(QStringLiteral("<presentation:footer-decl presentation:name=\"ftr2\">B<"));
    const qsizetype page = content.indexOf(QStringLiteral("<draw:page "));
    EXPECT_GE(ftr1, 0);
    EXPECT_GT(ftr2, ftr1);
    EXPECT_GT(page, ftr2);
    EXPECT_EQ(content.count(QStringLiteral("presentation:use-footer-name=\"ftr1\"")), 2);
    // The settings part comes with the guides; the package of the empty deck has none.
    ASSERT_TRUE(entryNamed(generated, QStringLiteral("settings.xml")));
    EXPECT_TRUE(text(generated, QStringLiteral("settings.xml")).contains(QStringLiteral(">V2540H1<")));
    const QString meta = text(generated, QStringLiteral("meta.xml"));
    EXPECT_TRUE(meta.contains(QStringLiteral("<meta:generator>Pellavo/0.1 (Quorvane)</meta:generator>")));
    // The file carries a note of its own about the masters, since ODF has no link from a master
    // page to a master and its layouts. The list of layouts is empty because the one layout here
    // has no name and got no page.
    EXPECT_TRUE(meta.contains(QStringLiteral("{\"v\":1,\"masters\":[{\"page\":\"Office\",\"id\":\"m1\",\"layouts\":[]}],"
                                             "\"themes\":{\"Office\":{\"heading\":[null,null,null],\"body\":[null,null,null],"
                                             "\"radius\":0}}}")))
        << meta.toStdString();
}

// Whether a slide shows in the show and whether it shows its master's objects are
// what a person sees of a slide: both come back from a saved ODP as they were.
TEST(OdpGenerator, AHiddenSlideAndOneWithoutItsMastersObjectsReadBackSo)
{
    struct Case {
        const char* id;
        bool hidden;
        bool masterObjects;
    };
    // Both settings take both values in every combination, so a writer that ties one to the other
    // would fail on s2 or s3.
    const Case cases[] = {
        {"s1", false, true},
        {"s2", true, true},
        {"s3", false, false},
        {"s4", true, false},
    };
    Deck d = baseDeck();
    for (const Case& c : cases) {
        d.slides << QString::fromLatin1(c.id);
        d.entities.push_back(makeRef<Slide>(QString::fromLatin1(c.id), QStringLiteral("l1"), QString(), c.hidden,
                                            nullptr, std::nullopt, c.masterObjects));
    }
    const Presentation back = readBack(generate(d.presentation()));
    const auto slides = back.slides();
    // The slides are matched to the rows by position, so the numbers have to agree before they are
    // compared.
    ASSERT_EQ(slides.size(), std::size(cases));
    for (size_t i = 0; i < slides.size(); ++i) {
        SCOPED_TRACE(cases[i].id);
        EXPECT_EQ(slides[i]->hidden(), cases[i].hidden);
        EXPECT_EQ(slides[i]->showMasterObjects(), cases[i].masterObjects);
    }
}

// A date field that follows the day: in a date box readers fill it from the page's
// declaration; anywhere else it is an updating text date written with the date of the
// save, which other readers show and the reader reads back as the same field.
TEST(OdpGenerator, DateFieldsOutsideADateBoxCarryTheirText)
{
    // A field takes up one character of the text, the object replacement character, and its run's
    // properties say what it is. The reader has to give back the same kind of run.
    const auto dateBody = [] {
        const auto run = TextRun::make(QString(QChar(0xFFFC)), RunProps::withField(RunProps::empty(), FieldKind::dateTime));
        return TextBody::empty()->copyWith({.content = TextContent::make({Paragraph::make(ParagraphAttrs::defaults(), {run})})});
    };
    // The same field is put in two places: in a date placeholder on the master and in a plain
    // shape on the slide. One deck thus covers both ways of writing it.
    ObjectBase boxBase = real::baseIn(QStringLiteral("m1"));
    boxBase.placeholder = PlaceholderLink{PlaceholderRole::date, 0};
    Deck d = baseDeck({QStringLiteral("md")});
    d.slides = {QStringLiteral("s1")};
    d.entities.push_back(real::shapeWith(QStringLiteral("md"), boxBase, dateBody()));
    d.entities.push_back(slideNamed(QStringLiteral("s1"), QString(), {QStringLiteral("x")}));
    d.entities.push_back(real::shape(QStringLiteral("x"), QStringLiteral("s1"), dateBody()));
    const auto generated = generate(d.presentation());
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const QString content = text(generated, QStringLiteral("content.xml"));
    // The counts in the two parts show that neither form strays into the other: the dated text is
    // found once in content.xml and the field to be filled in once in styles.xml.
    EXPECT_EQ(content.count(QStringLiteral("<text:date>") + today + QStringLiteral("</text:date>")), 1)
        << content.toStdString();
    EXPECT_FALSE(content.contains(QStringLiteral("presentation:date-time/>")));
    const QString styles = text(generated, QStringLiteral("styles.xml"));
    EXPECT_EQ(styles.count(QStringLiteral("<presentation:date-time/>")), 1) << styles.toStdString();
    EXPECT_FALSE(styles.contains(QStringLiteral("<text:date>")));

    const Presentation back = readBack(generated);
    ASSERT_EQ(back.slides().size(), 1U);
    const auto objects = back.objectsOf(*back.slides()[0]);
    ASSERT_EQ(objects.size(), 1U);
    const auto shape = entityCast<ShapeObject>(objects[0]);
    ASSERT_TRUE(shape && shape->text());
    // The field must still be the one run of its paragraph. Had it turned into ordinary text, the
    // date would look right today and stay the same tomorrow.
    const auto& runs = shape->text()->paragraphs().at(0)->runs;
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0]->props->field, FieldKind::dateTime);
}

// What a person types reads back from a new ODP as typed: runs of spaces (kept
// as ODF's space elements), tabs and line breaks; and numbered lists keep their
// numbering, its parentheses or point, and the number they start at.
TEST(OdpGenerator, SpacesTabsAndNumberedListsReadBackAsTyped)
{
    using F = ListNumberFormat;
    using D = ListNumberDecoration;
    // Together the rows use all the number formats and decorations named here, and two of them
    // start at a number other than 1.
    const NumberBullet numbered[] = {
        {F::arabic, D::period, 1},     {F::alphaLower, D::parenRight, 1}, {F::alphaUpper, D::parenBoth, 1},
        {F::romanLower, D::plain, 1},  {F::romanUpper, D::period, 4},     {F::arabic, D::parenBoth, 12},
    };
    // U+2028 is how the model holds a line break inside a paragraph. Spaces at the start, in a row
    // and at the end are all places where XML readers would drop or fold them.
    const QStringList typed = {QStringLiteral("  two before"), QStringLiteral("a\tb  c   d"),
                               QStringLiteral("one") + QChar(0x2028) + QStringLiteral("line break"),
                               QStringLiteral("end  ")};
    std::vector<Ref<Paragraph>> paragraphs;
    for (const QString& line : typed)
        paragraphs.push_back(Paragraph::make(ParagraphAttrs::defaults(), {TextRun::make(line, RunProps::empty())}));
    for (const NumberBullet& bullet : numbered) {
        // The bullet belongs to the paragraph's properties, so the attributes are copied with new
        // properties and the text stays the same for all items.
        ParagraphProps props;
        props.bullet = Bullet(bullet);
        const auto attrs = ParagraphAttrs::defaults()->copyWith({.props = makeRef<ParagraphProps>(props)});
        paragraphs.push_back(Paragraph::make(attrs, {TextRun::make(QStringLiteral("item"), RunProps::empty())}));
    }
    Deck d = baseDeck();
    d.slides = {QStringLiteral("s1")};
    d.entities.push_back(slideNamed(QStringLiteral("s1"), QString(), {QStringLiteral("x")}));
    d.entities.push_back(real::shape(QStringLiteral("x"), QStringLiteral("s1"),
                                     TextBody::empty()->copyWith({.content = TextContent::make(paragraphs)})));

    const Presentation back = readBack(generate(d.presentation()));
    ASSERT_EQ(back.slides().size(), 1U);
    const auto objects = back.objectsOf(*back.slides()[0]);
    ASSERT_EQ(objects.size(), 1U);
    const auto shape = entityCast<ShapeObject>(objects[0]);
    ASSERT_TRUE(shape && shape->text());
    const auto& read = shape->text()->paragraphs();
    // The paragraphs are compared by position, first the typed lines and then the list items after
    // them. A list split into extra paragraphs would shift them, so the number is checked first.
    ASSERT_EQ(read.size(), paragraphs.size());
    for (qsizetype i = 0; i < typed.size(); ++i)
        EXPECT_EQ(read[size_t(i)]->text(), typed[i]) << "typed text did not read back as typed";
    for (size_t i = 0; i < std::size(numbered); ++i) {
        // The list items follow the typed lines, so item i is at typed.size() + i.
        const auto& bullet = read[size_t(typed.size()) + i]->props->props->bullet;
        ASSERT_TRUE(bullet && bullet->is<NumberBullet>()) << "list item " << i << " lost its numbering";
        EXPECT_EQ(bullet->as<NumberBullet>(), numbered[i]) << "list item " << i << ": " << bullet->toString().toStdString();
    }
}

// A master's numbered outline levels are written into its list style and read
// back numbered as they were.
TEST(OdpGenerator, AMastersNumberedOutlineLevelsReadBackNumbered)
{
    using F = ListNumberFormat;
    using D = ListNumberDecoration;
    // Three levels, each with its own format, decoration and start. A style that repeated the
    // first level, or lost the start of 3, would not match.
    const NumberBullet numbered[] = {{F::romanUpper, D::parenBoth, 3}, {F::alphaLower, D::period, 1},
                                     {F::arabic, D::parenRight, 1}};
    TextLevels levels;
    for (const NumberBullet& bullet : numbered) {
        ParagraphProps props;
        props.bullet = Bullet(bullet);
        levels.levels.push_back(makeRef<TextLevelStyle>(TextLevelStyle{makeRef<ParagraphProps>(props), RunProps::empty()}));
    }
    Deck d = baseDeck();
    // The master is replaced where it stands, with the numbered levels as its body text style. A
    // second master with the same id would leave two entities for one id.
    for (EntityRef& entity : d.entities)
        if (entity->is<Master>())
            entity = makeRef<Master>(QStringLiteral("m1"), QStringLiteral("Office"), QStringLiteral("t1"), ColorMap{},
                                     nullptr, QStringList{}, QStringList{QStringLiteral("l1")},
                                     MasterTextStyles{{TextStyleRole::body, makeRef<TextLevels>(levels)}});
    d.slides = {QStringLiteral("s1")};
    d.entities.push_back(slideNamed(QStringLiteral("s1"), QString()));

    const Presentation back = readBack(generate(d.presentation()));
    ASSERT_EQ(back.masters().size(), 1U);
    const auto body = back.masters()[0]->textStylesFor(TextStyleRole::body);
    ASSERT_TRUE(body) << "the master's outline style did not read back";
    for (size_t i = 0; i < std::size(numbered); ++i) {
        // The levels are counted from 0 here, while the messages give them as a person would, from
        // 1.
        const auto& bullet = body->styleAt(int(i))->paragraph->bullet;
        ASSERT_TRUE(bullet && bullet->is<NumberBullet>()) << "outline level " << i + 1 << " lost its numbering";
        EXPECT_EQ(bullet->as<NumberBullet>(), numbered[i])
            << "outline level " << i + 1 << ": " << bullet->toString().toStdString();
    }
}

// An empty placeholder that is filled with an object is a frame with nothing in it, as other
// readers keep one as a placeholder (a text box would make it a text frame to them); it reads
// back as the same placeholder. One typed into keeps its text box.
TEST(OdpGenerator, EmptyObjectPlaceholdersAreFramesWithNothingInThem)
{
    struct Case {
        PlaceholderRole role;
        const char* odfClass;
        // Whether the frame should hold a text box. The body is the one role here that is typed
        // into.
        bool textBox;
    };
    const Case cases[] = {
        {PlaceholderRole::table, "table", false},     {PlaceholderRole::chart, "chart", false},
        {PlaceholderRole::picture, "graphic", false}, {PlaceholderRole::object, "object", false},
        {PlaceholderRole::body, "outline", true},
    };
    Deck d = baseDeck();
    QStringList ids;
    for (size_t i = 0; i < std::size(cases); ++i) {
        ObjectBase base = real::baseIn(QStringLiteral("s1"));
        // All five shapes have the same kind of base and an empty text, so the role alone decides
        // how the frame is written.
        base.placeholder = PlaceholderLink{cases[i].role, 10};
        ids << QStringLiteral("p%1").arg(i);
        d.entities.push_back(real::shapeWith(ids.back(), base, TextBody::empty()));
    }
    d.slides = {QStringLiteral("s1")};
    d.entities.push_back(slideNamed(QStringLiteral("s1"), QString(), ids));
    const auto generated = generate(d.presentation());
    const QString content = text(generated, QStringLiteral("content.xml"));
    const Presentation back = readBack(generated);
    ASSERT_EQ(back.slides().size(), 1U);
    const auto objects = back.objectsOf(*back.slides()[0]);
    ASSERT_EQ(objects.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.odfClass);
        // Quoted values may hold "/" and ">", the end of the start tag does not.
        static const QRegularExpression frames(
            QStringLiteral("<draw:frame ((?:[^>\"/]|\"[^\"]*\")*)(/>|>(.*?)</draw:frame>)"));
        QRegularExpressionMatch match;
        // Frames for the notes are in the same part, so the one wanted is found by its
        // presentation class among the attributes of the start tag.
        for (auto it = frames.globalMatch(content); it.hasNext();) {
            const auto next = it.next();
            if (next.captured(1).contains(QStringLiteral("presentation:class=\"%1\"").arg(QLatin1String(c.odfClass))))
                match = next;
        }
        ASSERT_TRUE(match.hasMatch()) << content.toStdString();
        EXPECT_TRUE(match.captured(1).contains(QStringLiteral("presentation:placeholder=\"true\"")));
        // A frame closed in its own start tag leaves the third group empty, so the check for a
        // text box covers frames with and without an end tag.
        EXPECT_EQ(match.captured(3).contains(QStringLiteral("<draw:text-box")), c.textBox) << match.captured(0).toStdString();
        const auto shape = entityCast<ShapeObject>(objects[i]);
        ASSERT_TRUE(shape);
        ASSERT_TRUE(shape->base().placeholder);
        // The reader has to find the role from the class name alone, for example a picture from
        // "graphic".
        EXPECT_EQ(shape->base().placeholder->role, c.role);
    }
}

// Lines of a deck read from PPTX are as tall as the font size says, whatever the face; the
// default style tells other readers so, and a deck of ODP's own keeps the faces' heights.
TEST(OdpGenerator, DeckFromPptxDeclaresLinesByFontSize)
{
    // The two runs differ in the deck's format defaults alone, so a difference in the style comes
    // from them.
    for (const bool fromPptx : {true, false}) {
        Deck d = baseDeck();
        if (fromPptx)
            d.format = FormatDefaults::ooxml();
        const QString styles = text(generate(d.presentation()), QStringLiteral("styles.xml"));
        // Cuts out the default style for graphics, so the attribute has to be in that style and
        // not just somewhere in the part.
        const qsizetype from = styles.indexOf(QStringLiteral("<style:default-style style:family=\"graphic\">"));
        const qsizetype to = styles.indexOf(QStringLiteral("</style:default-style>"), from);
        ASSERT_GE(from, 0) << styles.toStdString();
        const QString defaults = styles.mid(from, to - from);
        const QRegularExpression paragraph(QStringLiteral("<style:paragraph-properties [^>]*"
                                                          "style:font-independent-line-spacing=\"true\""));
        EXPECT_EQ(defaults.contains(paragraph), fromPptx) << defaults.toStdString();
        // Counted over the whole part, this also rules out that the setting is repeated in another
        // style.
        EXPECT_EQ(styles.count(QStringLiteral("font-independent-line-spacing")), fromPptx ? 1 : 0);
    }
}

TEST(OdpGenerator, NoMastersAnnotation)
{
    // This deck does not start from baseDeck and has no theme, master or layout. The note in the
    // metadata must still be complete, with an empty list and an empty object.
    Deck d;
    d.masters = {};
    const QString meta = text(generate(d.presentation()), QStringLiteral("meta.xml"));
    EXPECT_TRUE(meta.contains(QStringLiteral(">{\"v\":1,\"masters\":[],\"themes\":{}}<"))) << meta.toStdString();
}

TEST(OdpGenerator, ShapesAndPicturesReadBack)
{
    Deck d = baseDeck();
    d.slides = {QStringLiteral("s1")};
    // Four objects are on the slide, and one of them has a picture without bytes, so three are
    // expected back.
    d.entities.push_back(slideNamed(QStringLiteral("s1"), QString(),
                                    {QStringLiteral("box"), QStringLiteral("tri"), QStringLiteral("pic"), QStringLiteral("gone")}));
    d.entities.push_back(real::shape(QStringLiteral("box"), QStringLiteral("s1"), TextBody::plain(QStringLiteral("Hello  world"))));
    PathData triangle({MoveTo::make({0, 0}), LineTo::make({100, 0}), LineTo::make({50, 80}), ClosePath::instance()});
    // 1 cm by 0.8 cm: a view box of 100 by 80, the path's own units.
    ObjectBase triBase = real::baseIn(QStringLiteral("s1"), EmuFrame(360000, 360000, 36000, 28800, 0, true));
    d.entities.push_back(makeRef<ShapeObject>(QStringLiteral("tri"), triBase, PathGeometry::make(triangle, 100, 80)));
    ObjectBase picBase = real::baseIn(QStringLiteral("s1"), EmuFrame(0, 0, 1440000, 1080000));
    // The crop starts a tenth in from the left and top and keeps eight tenths, so a tenth goes on
    // each side. For a picture of 4 by 3 cm that is 0.3cm at top and bottom and 0.4cm at left and
    // right, in the order top, right, bottom, left.
    d.entities.push_back(makeRef<ImageObject>(QStringLiteral("pic"), picBase, QStringLiteral("img"),
                                              ImageCrop{0.1, 0.1, 0.8, 0.8}));
    d.entities.push_back(makeRef<ImageObject>(QStringLiteral("gone"), picBase, QStringLiteral("img2")));
    d.entities.push_back(real::media(QStringLiteral("img")));
    d.entities.push_back(real::media(QStringLiteral("img2")));
    const QByteArray png = fourByThreeCentimetres();
    // Bytes are given for img and not for img2, so the object called gone cannot be written.
    const auto generated = generate(d.presentation(), {{QStringLiteral("img"), png}});
    const QString content = text(generated, QStringLiteral("content.xml"));
    EXPECT_TRUE(content.contains(QStringLiteral("<draw:enhanced-geometry svg:viewBox=\"0 0 100 80\" draw:type=\"non-primitive\" "
                                                "draw:mirror-horizontal=\"true\" draw:enhanced-path=\"M 0 0 L 100 0 L 50 80 Z N\"/>")))
        << content.toStdString();
    bool formulas = false;
    for (const CodecLoss& loss : generated.losses)
        formulas = formulas || loss.kind == u"shapeFormulas";
    EXPECT_FALSE(formulas) << "a plain path keeps its outline exactly";
    EXPECT_TRUE(content.contains(QStringLiteral("fo:clip=\"rect(0.3cm, 0.4cm, 0.3cm, 0.4cm)\""))) << content.toStdString();
    // The loss has to name the object and its slide, not the media item, so that a person can be
    // told where something is missing.
    bool lostImage = false;
    for (const CodecLoss& loss : generated.losses)
        lostImage = lostImage || (loss.kind == u"imageWithoutBytes" && loss.entityId == QStringLiteral("gone") &&
                                  loss.slideId == QStringLiteral("s1"));
    EXPECT_TRUE(lostImage);

    const Presentation back = readBack(generated);
    const auto slides = back.slides();
    ASSERT_EQ(slides.size(), 1u);
    const auto objects = back.objectsOf(*slides[0]);
    // The box, the triangle and the picture come back in their order on the slide, which the
    // indices below rely on.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]->base().frame, EmuFrame(0, 0, 914400, 914400));
    ASSERT_TRUE(objects[0]->text());
    EXPECT_EQ(objects[0]->text()->plainText(), QStringLiteral("Hello  world"));
    // The whole frame is compared, with its flip, so mirroring the outline must not be mistaken
    // for a change of the path.
    EXPECT_EQ(objects[1]->base().frame, triBase.frame);
    EXPECT_EQ(objects[2]->kind(), EntityKind::imageObject);
    EXPECT_EQ(objects[2]->base().frame, picBase.frame);
}

TEST(OdpGenerator, EveryPartIsWellFormed)
{
    // The check needs an outside parser. Where it is not installed the test is skipped instead of
    // failing.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not on PATH";
    Deck d = baseDeck();
    d.slides = {QStringLiteral("s1")};
    d.guides = {SlideGuide{true, 1000}};
    // Holds half of a surrogate pair and the two code points U+FFFE and U+FFFF, none of which may
    // appear in XML 1.0, along with the five characters that may need escaping. The text is used
    // as a page name, in the notes and in a shape, so attributes and text are both covered.
    const QString awkward = QString(QChar(u'a')) + QChar(0xD800) + QChar(0xFFFE) + QStringLiteral("&<>\"'") + QChar(0xFFFF);
    d.entities.push_back(slideNamed(QStringLiteral("s1"), awkward, {QStringLiteral("box")}, TextBody::plain(awkward)));
    d.entities.push_back(real::shape(QStringLiteral("box"), QStringLiteral("s1"), TextBody::plain(awkward)));
    const auto generated = generate(d.presentation());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& entry : generated.entries) {
        if (!entry.name().endsWith(u".xml"))
            continue;
        SCOPED_TRACE(entry.name().toStdString());
        // Names in the package may contain a slash, as the manifest's does, and the temporary
        // directory has no folders for them.
        const QString path = dir.filePath(QString(entry.name()).replace(u'/', u'_'));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(entry.asNew()->bytes);
        // Closing writes out what is still buffered, so the parser sees the whole part.
        file.close();
        QProcess lint;
        lint.start(xmllint, {QStringLiteral("--noout"), path});
        ASSERT_TRUE(lint.waitForFinished(60000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    }
    // Characters that XML does not allow leave a replacement character, so a person sees that
    // something stood there.
    EXPECT_TRUE(text(generated, QStringLiteral("content.xml")).contains(QChar(0xFFFD)));
}

TEST(OdpTransitions, StyleAttributesAndFilter)
{
    struct Case {
        QString type;
        std::optional<QString> direction;
        int durationMs;
        std::optional<int> advanceAfterMs;
        QString expected; // the style's properties element
    };
    // A push to the left is written as coming from the right, as ODF names the side it enters
    // from. Of the durations, 750 ms counts as fast, 1500 and 2000 as medium and 3000 as slow. A
    // morph is written as a fade for other readers, with its real type beside it, and "none"
    // leaves just the automatic advance.
    const Case cases[] = {
        {QStringLiteral("push"), QStringLiteral("left"), 750, std::nullopt,
         QStringLiteral("<style:drawing-page-properties smil:type=\"pushWipe\" smil:subtype=\"fromRight\" "
                        "presentation:transition-speed=\"fast\"/>")},
        {QStringLiteral("wipe"), QStringLiteral("up"), 1500, std::nullopt,
         QStringLiteral("<style:drawing-page-properties smil:type=\"barWipe\" smil:subtype=\"topToBottom\" "
                        "smil:direction=\"reverse\" presentation:transition-speed=\"medium\"/>")},
        {QStringLiteral("morph"), std::nullopt, 2000, std::nullopt,
         QStringLiteral("<style:drawing-page-properties pellavo:transition=\"morph\" smil:type=\"fade\" "
                        "smil:subtype=\"crossfade\" smil:fadeColor=\"#000000\" presentation:transition-speed=\"medium\"/>")},
        {QStringLiteral("fade"), std::nullopt, 3000, 5000,
         QStringLiteral("<style:drawing-page-properties smil:type=\"fade\" smil:subtype=\"crossfade\" "
                        "smil:fadeColor=\"#000000\" presentation:transition-speed=\"slow\" "
                        "presentation:transition-type=\"automatic\" presentation:duration=\"PT5S\"/>")},
        {QStringLiteral("none"), std::nullopt, 750, 1500,
         QStringLiteral("<style:drawing-page-properties presentation:transition-type=\"automatic\" "
                        "presentation:duration=\"PT1.5S\"/>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        OdfNames names;
        StyleSpec spec(QStringLiteral("drawing-page"));
        DeckTransition transition;
        transition.type = c.type;
        transition.direction = c.direction;
        transition.durationMs = c.durationMs;
        transition.advanceAfterMs = c.advanceAfterMs;
        OdpTransitions::writeStyle(spec.group(u"drawing-page-properties", names), names, &transition);
        const QString xml = spec.toElement(QStringLiteral("dp1"), names)->toXmlString();
        EXPECT_TRUE(xml.contains(c.expected)) << xml.toStdString();
    }
    EXPECT_EQ(OdpTransitions::seconds(750), QStringLiteral("0.75"));
    EXPECT_EQ(OdpTransitions::seconds(1000), QStringLiteral("1"));

    OdfNames names;
    // The page already has its notes, which must stay behind the timing; adding the timing at the
    // end would put it after them.
    XElementPtr page = names.element(kOdfDrawNs, u"page", {}, {names.element(kOdfPresentationNs, u"notes")});
    DeckTransition push;
    push.type = QStringLiteral("push");
    push.direction = QStringLiteral("left");
    // The function gives the page's id, to which the start of the transition refers. No duration
    // is set here, so the 0.75s in the result comes from the default.
    OdpTransitions::write(*page, names, &push, [] { return QStringLiteral("pellavo1"); });
    EXPECT_EQ(page->toXmlString(),
              QStringLiteral("<draw:page><anim:par presentation:node-type=\"timing-root\"><anim:par smil:begin=\"pellavo1.begin\">"
                             "<anim:transitionFilter smil:dur=\"0.75s\" smil:type=\"pushWipe\" smil:subtype=\"fromRight\"/>"
                             "</anim:par></anim:par><presentation:notes/></draw:page>"));
}

TEST(OdpGenerator, LossesOfWhatCannotBeWritten)
{
    Deck d = baseDeck();
    d.slides = {QStringLiteral("s1")};
    d.entities.push_back(slideNamed(QStringLiteral("s1"), QString(),
                                    {QStringLiteral("filled"), QStringLiteral("cropped"), QStringLiteral("kept")}));
    ObjectBase filled = real::baseIn(QStringLiteral("s1"));
    AppearanceProps look;
    // The picture for this fill gets no bytes. The shape is still written, but without a fill, and
    // the loss is reported against the shape.
    look.fill = makeRef<PictureFill>(QStringLiteral("nobytes"), PictureFillMode::stretch, ImageCrop::whole(), 1.0);
    filled.appearance = makeRef<AppearanceProps>(look);
    d.entities.push_back(makeRef<ShapeObject>(QStringLiteral("filled"), filled, PresetGeometry::make(QStringLiteral("rect"))));
    // Bytes the probe does not understand: the crop cannot be measured.
    d.entities.push_back(makeRef<ImageObject>(QStringLiteral("cropped"), real::baseIn(QStringLiteral("s1")),
                                              QStringLiteral("img"), ImageCrop{0.1, 0.1, 0.8, 0.8}));
    d.entities.push_back(real::media(QStringLiteral("img")));
    d.entities.push_back(real::media(QStringLiteral("nobytes")));
    // An object kept from another format has no form in ODF, and its own kind, here "ole", becomes
    // the kind of the loss.
    d.entities.push_back(makeRef<PreservedObject>(QStringLiteral("kept"), real::baseIn(QStringLiteral("s1")),
                                                  QStringLiteral("ole"), std::nullopt));
    const auto generated = generate(d.presentation(), {{QStringLiteral("img"), QByteArray("not a picture")}});
    // A loss counts if kind, object and slide all match, so one reported for the wrong object is
    // not taken for the right one.
    const auto has = [&generated](const char* kind, const char* entity) {
        for (const CodecLoss& loss : generated.losses)
            if (loss.kind == QLatin1String(kind) && loss.entityId == QLatin1String(entity) &&
                loss.slideId == QStringLiteral("s1"))
                return true;
        return false;
    };
    EXPECT_TRUE(has("imageWithoutBytes", "filled"));
    EXPECT_TRUE(has("crop", "cropped"));
    EXPECT_TRUE(has("ole", "kept"));
    const QString content = text(generated, QStringLiteral("content.xml"));
    // No clip is written for a picture of unknown size, because the crop is a share of the picture
    // while fo:clip needs lengths.
    EXPECT_FALSE(content.contains(QStringLiteral("fo:clip")));
    EXPECT_TRUE(content.contains(QStringLiteral("draw:fill=\"none\"")));
}

TEST(OdpGenerator, MediaFramesAndVolumes)
{
    struct Case {
        MediaKind kind;
        bool loop;
        double volume;
        QString expected;
    };
    // The volume is written in decibels: 0.5 is 20 * log10(0.5), about -6.02, and is rounded to
    // -6. As that would not read back as 0.5, the exact value is written next to it. Silence has
    // no decibel value and becomes -40 with Mute set. Zoom is written for the video and not for
    // the sounds.
    const Case cases[] = {
        {MediaKind::video, true, 1.0,
         QStringLiteral("draw:mime-type=\"application/vnd.sun.star.media\"><draw:param draw:name=\"Loop\" draw:value=\"true\"/>"
                        "<draw:param draw:name=\"Mute\" draw:value=\"false\"/><draw:param draw:name=\"VolumeDB\" "
                        "draw:value=\"0\"/><draw:param draw:name=\"Zoom\" draw:value=\"fit\"/></draw:plugin>")},
        {MediaKind::audio, false, 0.5,
         QStringLiteral("draw:mime-type=\"application/vnd.sun.star.media\" pellavo:volume=\"0.5\"><draw:param "
                        "draw:name=\"Loop\" draw:value=\"false\"/><draw:param draw:name=\"Mute\" draw:value=\"false\"/>"
                        "<draw:param draw:name=\"VolumeDB\" draw:value=\"-6\"/></draw:plugin>")},
        {MediaKind::audio, false, 0.0,
         QStringLiteral("draw:mime-type=\"application/vnd.sun.star.media\"><draw:param draw:name=\"Loop\" draw:value=\"false\"/>"
                        "<draw:param draw:name=\"Mute\" draw:value=\"true\"/><draw:param draw:name=\"VolumeDB\" "
                        "draw:value=\"-40\"/></draw:plugin>")},
    };
    const QByteArray mp4 = QByteArray::fromHex("0000001C6674797069736F6D0000020069736F6D69736F326D703431") +
                           QByteArray::fromHex("000000086D646174");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        Deck d = baseDeck();
        d.slides = {QStringLiteral("s1")};
        d.entities.push_back(slideNamed(QStringLiteral("s1"), QString(), {QStringLiteral("clip"), QStringLiteral("still")}));
        d.entities.push_back(makeRef<MediaItem>(QStringLiteral("mv"), c.kind, QStringLiteral("video/mp4"), mp4.size(), QString(),
                                                MediaSource{MediaSourceKind::package, QStringLiteral("x.mp4")}));
        d.entities.push_back(makeRef<MediaObject>(QStringLiteral("clip"), real::baseIn(QStringLiteral("s1")), QStringLiteral("mv"),
                                                  std::nullopt, MediaStart::onClick, c.loop, c.volume));
        // A media object showing a picture item is not written.
        d.entities.push_back(real::media(QStringLiteral("pic")));
        d.entities.push_back(makeRef<MediaObject>(QStringLiteral("still"), real::baseIn(QStringLiteral("s1")), QStringLiteral("pic")));
        // Both items have bytes, so the loss reported for the second object comes from its kind of
        // item and not from missing data.
        const auto generated = generate(d.presentation(), {{QStringLiteral("mv"), mp4}, {QStringLiteral("pic"), mp4}});
        const QString content = text(generated, QStringLiteral("content.xml"));
        EXPECT_TRUE(content.contains(c.expected)) << content.toStdString();
        EXPECT_EQ(content.count(QStringLiteral("<draw:plugin ")), 1);
        bool lost = false;
        for (const CodecLoss& loss : generated.losses)
            lost = lost || (loss.kind == u"media" && loss.entityId == QStringLiteral("still"));
        EXPECT_TRUE(lost);
        // The click start lives in the page timing, targeting the frame's id.
        EXPECT_EQ(content.count(QStringLiteral("presentation:node-type=\"timing-root\"")), 1);
        // The id in the timing is made from the object's own id, so the reader can find the frame
        // that the command plays.
        EXPECT_TRUE(content.contains(QStringLiteral("smil:targetElement=\"pellavo-clip\" anim:command=\"play\"")));
        const Presentation back = readBack(generated);
        const auto objects = back.objectsOf(*back.slides()[0]);
        ASSERT_EQ(objects.size(), 1u);
        ASSERT_EQ(objects[0]->kind(), EntityKind::mediaObject);
        // The cast is unchecked, so the kind has to be asserted before it.
        const auto& clip = static_cast<const MediaObject&>(*objects[0]);
        EXPECT_EQ(clip.start(), MediaStart::onClick);
        EXPECT_EQ(clip.loop(), c.loop);
        // Compared exactly: 0.5 must not come back as the 0.501 that -6 decibels would give.
        EXPECT_EQ(clip.volume(), c.volume);
    }
    {
        Deck d = baseDeck();
        d.slides = {QStringLiteral("s1")};
        d.entities.push_back(slideNamed(QStringLiteral("s1"), QString(), {QStringLiteral("clip")}));
        d.entities.push_back(makeRef<MediaItem>(QStringLiteral("mv"), MediaKind::video, QStringLiteral("video/mp4"), mp4.size(),
                                                QString(), MediaSource{MediaSourceKind::package, QStringLiteral("x.mp4")}));
        d.entities.push_back(makeRef<MediaObject>(QStringLiteral("clip"), real::baseIn(QStringLiteral("s1")), QStringLiteral("mv"),
                                                  std::nullopt, MediaStart::onEnter));
        const auto generated = generate(d.presentation(), {{QStringLiteral("mv"), mp4}});
        // Starting with the slide is what a clip does without any timing, so none is written, and
        // the reader takes its absence to mean just that.
        EXPECT_FALSE(text(generated, QStringLiteral("content.xml")).contains(QStringLiteral("timing-root")));
        const Presentation back = readBack(generated);
        EXPECT_EQ(static_cast<const MediaObject&>(*back.objectsOf(*back.slides()[0])[0]).start(), MediaStart::onEnter);
    }
    // The frame is kept as plain text: position and size, then the rotation in 60000ths of a
    // degree, so 90 is 5400000, and the two flips as 1 or 0.
    EXPECT_EQ(OdpPartWriter::diagramFrameText(EmuFrame(1, 2, 3, 4, 90, true, false)), QStringLiteral("1 2 3 4 5400000 1 0"));
}

// A clip inside a group starts on its click as one on the slide does: the page timing finds
// its frame among the group's other drawings.
TEST(OdpGenerator, AClipInAGroupKeepsItsClickStart)
{
    const QByteArray mp4 = QByteArray::fromHex("0000001C6674797069736F6D0000020069736F6D69736F326D703431") +
                           QByteArray::fromHex("000000086D646174");
    Deck d = baseDeck();
    d.slides = {QStringLiteral("s1")};
    d.entities.push_back(slideNamed(QStringLiteral("s1"), QString(), {QStringLiteral("g")}));
    // The group is the slide's one child. The box and the clip name the group as their parent, so
    // the clip can be reached through it alone.
    d.entities.push_back(real::group(QStringLiteral("g"), QStringLiteral("s1"), {QStringLiteral("box"), QStringLiteral("clip")}));
    d.entities.push_back(real::shape(QStringLiteral("box"), QStringLiteral("g")));
    d.entities.push_back(makeRef<MediaItem>(QStringLiteral("mv"), MediaKind::video, QStringLiteral("video/mp4"), mp4.size(),
                                            QString(), MediaSource{MediaSourceKind::package, QStringLiteral("x.mp4")}));
    d.entities.push_back(makeRef<MediaObject>(QStringLiteral("clip"), real::baseIn(QStringLiteral("g")), QStringLiteral("mv"),
                                              std::nullopt, MediaStart::onClick));
    const auto generated = generate(d.presentation(), {{QStringLiteral("mv"), mp4}});
    const QString content = text(generated, QStringLiteral("content.xml"));
    EXPECT_TRUE(content.contains(QStringLiteral("smil:targetElement=\"pellavo-clip\" anim:command=\"play\"")))
        << "the grouped clip has no click start\n" << content.toStdString();
    const Presentation back = readBack(generated);
    int clips = 0;
    // objectsUnder also goes into groups. The count at the end makes sure that a clip was found,
    // as the loop would otherwise pass without checking anything.
    for (const auto& object : back.objectsUnder(*back.slides()[0]))
        if (object->kind() == EntityKind::mediaObject) {
            ++clips;
            EXPECT_EQ(static_cast<const MediaObject&>(*object).start(), MediaStart::onClick);
        }
    EXPECT_EQ(clips, 1);
}

TEST(OdpGenerator, TablesAreWrittenWithTheirStyleBakedEvenWhenItCameFromAnOdpTemplate)
{
    // A style as reading an ODP table template gives it.
    TableStyleDef def;
    def.id = def.name = QStringLiteral("Tpl");
    def.source = SourceFormat::odp;
    // With the fields set here the style differs from one a PPTX deck brings: its bands count the
    // header rows, and its borders hold for each cell and not for the outline of a part.
    def.bandsIncludeHeaders = true;
    TablePartStyle body;
    body.fill = makeRef<ColorFill>(FixedColor::make(0x00AA00));
    body.bordersPerCell = true;
    TablePartStyle head;
    head.fill = makeRef<ColorFill>(FixedColor::make(0x123456));
    RunProps bold;
    bold.bold = true;
    head.runProps = makeRef<RunProps>(bold);
    head.bordersPerCell = true;
    // The first row's part has to win over the whole table's. Each has a colour of its own, so
    // both colours must be found in the result if the two are told apart.
    def.parts[TableStylePart::wholeTable] = body;
    def.parts[TableStylePart::firstRow] = head;
    std::vector<TableModel::Row> rows;
    for (const char* row : {"ab", "cd"}) {
        TableModel::Row cells;
        // Each letter becomes a cell, so the two strings give a table of two by two.
        for (const char* c = row; *c; ++c) {
            TableCellData data;
            data.body = TextBody::plain(QString(QChar(*c)));
            cells.push_back(makeRef<TableCellData>(std::move(data)));
        }
        rows.push_back(std::move(cells));
    }
    TableBands bands;
    bands.firstRow = true;
    const auto styled = makeRef<TableModel>(std::vector<int64_t>{914400, 914400}, std::vector<int64_t>{370840, 370840},
                                            std::move(rows), QStringLiteral("Tpl"), bands,
                                            makeRef<TableStyleDef>(std::move(def)));
    // Puts a table into a fresh deck and gives back the written content, so two tables can be
    // compared as text with everything around them equal.
    const auto contentFor = [&](const Ref<TableModel>& model) {
        Deck d = baseDeck();
        d.slides = {QStringLiteral("s1")};
        d.entities.push_back(slideNamed(QStringLiteral("s1"), QString(), {QStringLiteral("tab")}));
        d.entities.push_back(makeRef<TableObject>(
            QStringLiteral("tab"), real::baseIn(QStringLiteral("s1"), EmuFrame(0, 0, 1828800, 741680)), model));
        return text(generate(d.presentation()), QStringLiteral("content.xml"));
    };
    const QString content = contentFor(styled);
    // The look is written into the cells, so no template is named; the flag for the first row is
    // still written, as it tells what the row is.
    EXPECT_FALSE(content.contains(QStringLiteral("table:template-name")));
    EXPECT_TRUE(content.contains(QStringLiteral("table:use-first-row-styles=\"true\"")));
    EXPECT_TRUE(content.contains(QStringLiteral("#00aa00")));
    EXPECT_TRUE(content.contains(QStringLiteral("#123456")));
    // Exactly what the same table with its style baked beforehand gives.
    EXPECT_EQ(content, contentFor(PptxTableForm::bakeStyle(styled)));
}

TEST(OdpGenerator, TablesWithSpansBordersAndSizes)
{
    const auto cell = [](const QString& text, int columnSpan = 1, bool covered = false) {
        TableCellData data;
        data.body = TextBody::plain(text);
        data.columnSpan = columnSpan;
        data.covered = covered;
        return makeRef<TableCellData>(std::move(data));
    };
    TableCellData bordered;
    bordered.body = TextBody::plain(QStringLiteral("c"));
    StrokeProps red;
    red.fill = makeRef<ColorFill>(FixedColor::make(0xFF0000));
    red.width = 9525;
    bordered.borderLeft = makeRef<StrokeProps>(red);
    // A copy of the red line with a width of 0. It must be written as no border, not as a very
    // thin one.
    StrokeProps zero = red;
    zero.width = 0;
    bordered.borderTop = makeRef<StrokeProps>(zero);
    // The cell that spans two columns is followed by a covered one in its row, so each row has as
    // many cells as there are columns.
    const auto model = makeRef<TableModel>(
        std::vector<int64_t>{914400, 914400}, std::vector<int64_t>{370840, 370840},
        std::vector<TableModel::Row>{{cell(QStringLiteral("merged"), 2), cell(QString(), 1, true)},
                                     {makeRef<TableCellData>(bordered), cell(QStringLiteral("d"))}});
    Deck d = baseDeck();
    d.slides = {QStringLiteral("s1")};
    d.entities.push_back(slideNamed(QStringLiteral("s1"), QString(), {QStringLiteral("tab")}));
    d.entities.push_back(makeRef<TableObject>(QStringLiteral("tab"),
                                              real::baseIn(QStringLiteral("s1"), EmuFrame(0, 0, 1828800, 741680)), model));
    const auto generated = generate(d.presentation());
    const QString content = text(generated, QStringLiteral("content.xml"));
    EXPECT_TRUE(content.contains(QStringLiteral("table:number-columns-spanned=\"2\"><text:p>merged</text:p></table:table-cell>"
                                                "<table:covered-table-cell ")))
        << content.toStdString();
    // 9525 EMU at 12700 to a point are 0.75pt.
    EXPECT_TRUE(content.contains(QStringLiteral("fo:border-left=\"0.75pt solid #ff0000\" fo:border-top=\"none\"")));
    // 370840 EMU are 1.030111 cm; the height is written with six decimals.
    EXPECT_TRUE(content.contains(QStringLiteral("style:row-height=\"1.030111cm\"")));
    EXPECT_EQ(content.count(QStringLiteral("<style:table-column-properties ")), 1) << "equal widths share a style";
    // The table sets no bands and has no style, so neither flags nor a template name may appear.
    EXPECT_FALSE(content.contains(QStringLiteral("table:use-")));
    EXPECT_FALSE(content.contains(QStringLiteral("table:template-name")));

    const Presentation back = readBack(generated);
    const auto objects = back.objectsOf(*back.slides()[0]);
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(objects[0]->kind(), EntityKind::tableObject);
    const auto& table = *static_cast<const TableObject&>(*objects[0]).model();
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_EQ(table.rowCount(), 2);
    // The span has to read back on the first cell and the covering on the second. Losing either
    // would shift the cells of the row or bring back a cell that is hidden.
    EXPECT_EQ(table.cellAt(0, 0).columnSpan, 2);
    EXPECT_TRUE(table.cellAt(0, 1).covered);
    EXPECT_EQ(table.cellAt(1, 1).body->plainText(), QStringLiteral("d"));
}

TEST(OdpGenerator, ConnectorEndsMapSitesToGluePoints)
{
    Deck d = baseDeck();
    d.slides = {QStringLiteral("s1")};
    d.entities.push_back(slideNamed(QStringLiteral("s1"), QString(), {QStringLiteral("box"), QStringLiteral("line")}));
    // One shape serves both ends of the line, so its id must be made once and used twice.
    d.entities.push_back(real::shape(QStringLiteral("box"), QStringLiteral("s1")));
    // Sites of a rectangle: top, left, bottom, right; ODF glue points: top, right, bottom, left.
    d.entities.push_back(makeRef<ConnectorObject>(QStringLiteral("line"), real::baseIn(QStringLiteral("s1")),
                                                  ConnectorKind::straight, std::vector<int64_t>{},
                                                  ConnectorEnd{QStringLiteral("box"), 1}, ConnectorEnd{QStringLiteral("box"), 3}));
    const QString content = text(generate(d.presentation()), QStringLiteral("content.xml"));
    EXPECT_TRUE(content.contains(QStringLiteral("draw:start-shape=\"pellavo1\" draw:start-glue-point=\"3\" "
                                                "draw:end-shape=\"pellavo1\" draw:end-glue-point=\"1\"")))
        << content.toStdString();
    // Sites at the middles of the edges have an exact glue point in ODF, so the original number
    // need not be written beside it.
    EXPECT_FALSE(content.contains(QStringLiteral("pellavo:start-site")));
    // The attached shape carries the one id both ends name.
    EXPECT_EQ(content.count(QStringLiteral("xml:id=\"pellavo1\" draw:id=\"pellavo1\"")), 1) << content.toStdString();

    // A site off the edges' middles takes the nearest of them: the right angle of a right triangle a
    // little wider than tall is nearer the right edge's middle (h / 2 away) than the bottom's (w / 2).
    Deck t = baseDeck();
    t.slides = {QStringLiteral("s1")};
    t.entities.push_back(slideNamed(QStringLiteral("s1"), QString(), {QStringLiteral("tri"), QStringLiteral("line")}));
    // At 1150000 by 1000000 the corner is 500000 from the middle of the right edge and 575000 from
    // that of the bottom one, so glue point 1, on the right, is expected. The sides differ so that
    // there is no tie.
    t.entities.push_back(makeRef<ShapeObject>(QStringLiteral("tri"),
                                              real::baseIn(QStringLiteral("s1"), EmuFrame(0, 0, 1150000, 1000000)),
                                              PresetGeometry::make(QStringLiteral("rtTriangle")), nullptr));
    // Sites of a right triangle: 4 is its bottom right corner.
    t.entities.push_back(makeRef<ConnectorObject>(QStringLiteral("line"), real::baseIn(QStringLiteral("s1")),
                                                  ConnectorKind::straight, std::vector<int64_t>{},
                                                  ConnectorEnd{QStringLiteral("tri"), 4}, std::nullopt));
    const QString triangle = text(generate(t.presentation()), QStringLiteral("content.xml"));
    EXPECT_TRUE(triangle.contains(QStringLiteral("draw:start-shape=\"pellavo1\" draw:start-glue-point=\"1\"")))
        << "the corner's glue point: " << triangle.toStdString();
}

} // namespace odp_generator_test
