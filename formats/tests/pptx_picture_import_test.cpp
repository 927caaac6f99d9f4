/*
 * Checks how pictures inside a presentation package become media items, first through the importer
 * alone and then through the per-part lookup that picture fills use. Each test adds package files
 * if it needs them, calls open() to build the package and the importer over it, and then imports
 * through hand-made relationships. The fixture hands out the ids, so its counter shows how many
 * media items were created.
 */
#include "formats/pptx/pptx_picture_import.h"

#include "formats/package/opc_package.h"
#include "formats/tests/package_builder.h"

namespace pptx_picture_import_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ImageFormat;
using pellavo::model::MediaKind;
using pellavo::model::MediaSource;
using pellavo::model::MediaSourceKind;

namespace {

// The resolved entry is set directly, so no relationship part has to be read. The id is fixed at
// rId1, which leaves room for one of these in a relationship list.
OpcRelationship imageRel(const QString& entry)
{
    return OpcRelationship{QStringLiteral("rId1"), QString::fromLatin1(kImageRel), entry, false, entry};
}

// Add to files before open(), which builds the package from them. The id callback captures this,
// so an opened object must stay where it is; importer is declared after package and so is
// destroyed first.
struct Importing {
    FileSpecs files = pictureDeck();
    std::optional<Package> package;
    int ids = 0;
    std::optional<PptxPictureImporter> importer;

    void open(PptxPictureImporter::PixelProbe probe = {})
    {
        package.emplace(openPackage(files));
        importer.emplace(*package, [this] { return QStringLiteral("m_%1").arg(++ids); }, std::move(probe));
    }
};

} // namespace

TEST(PptxPictureImport, OnePicturePerEntryWithItsDescription)
{
    Importing im;
    // Answers for PNG alone, so the 40 by 30 expected below also shows that the detected format
    // reached the probe.
    im.open([](QByteArrayView, ImageFormat format) -> std::optional<std::pair<int, int>> {
        if (format == ImageFormat::png)
            return std::pair{40, 30};
        return std::nullopt;
    });
    const auto rel = imageRel(QStringLiteral("ppt/media/image1.png"));
    EXPECT_EQ(im.importer->import(&rel), QStringLiteral("m_1"));
    EXPECT_EQ(im.importer->import(&rel), QStringLiteral("m_1")); // cached: one media item
    ASSERT_EQ(im.importer->items().size(), 1u);
    const auto& item = *im.importer->items().front();
    EXPECT_EQ(item.id(), QStringLiteral("m_1"));
    EXPECT_EQ(item.mediaKind(), MediaKind::image);
    EXPECT_EQ(item.mimeType(), QStringLiteral("image/png"));
    EXPECT_EQ(item.byteSize(), 21);
    EXPECT_EQ(item.digest(), QString()); // a digest would need every byte, and opening reads the head only
    EXPECT_EQ(item.source(), (MediaSource{MediaSourceKind::package, QStringLiteral("ppt/media/image1.png")}));
    EXPECT_EQ(item.pixelWidth(), 40);
    EXPECT_EQ(item.pixelHeight(), 30);
    EXPECT_EQ(item.name(), QStringLiteral("image1.png"));
}

TEST(PptxPictureImport, UnusableTargetsGiveNothingAndFailuresAreRemembered)
{
    Importing im;
    im.files.push_back({QStringLiteral("ppt/media/empty.png"), QByteArray(), false});
    im.files.push_back({QStringLiteral("ppt/media/text.bin"), QByteArray("just text"), false});
    // A well-formed SVG; the 12 MiB of spaces between its tags are what set it apart from an
    // ordinary one.
    im.files.push_back({QStringLiteral("ppt/media/big.svg"),
                        QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\">") + QByteArray(12 * 1024 * 1024, ' ')
                            + "</svg>",
                        false});
    im.open();
    EXPECT_EQ(im.importer->import(nullptr), std::nullopt);
    OpcRelationship external = imageRel(QStringLiteral("ppt/media/image1.png"));
    // The entry still names a picture that exists, so the flag alone must cause the refusal.
    external.isExternal = true;
    EXPECT_EQ(im.importer->import(&external), std::nullopt);
    OpcRelationship unresolved = imageRel(QStringLiteral("ppt/media/image1.png"));
    unresolved.targetEntry.reset();
    EXPECT_EQ(im.importer->import(&unresolved), std::nullopt);
    for (const char* entry : {"ppt/media/missing.png", "ppt/media/empty.png", "ppt/media/text.bin",
                              "ppt/media/big.svg", "ppt/media/"}) {
        const auto rel = imageRel(QString::fromLatin1(entry));
        EXPECT_EQ(im.importer->import(&rel), std::nullopt) << entry;
    }
    EXPECT_TRUE(im.importer->items().empty());
    // Refused targets must not use up an id.
    EXPECT_EQ(im.ids, 0);
}

TEST(PptxPictureImport, PartPicturesFeedPictureFillsAndReportLinks)
{
    Importing im;
    im.open();
    const std::vector<OpcRelationship> relationships{
        imageRel(QStringLiteral("ppt/media/image1.png")),
        OpcRelationship{QStringLiteral("rId5"), QString::fromLatin1(kImageRel),
                        QStringLiteral("https://example.org/a.png"), true, std::nullopt},
    };
    int links = 0;
    PptxPartPictures part(relationships, *im.importer, [&] { ++links; });
    EXPECT_EQ(part.pictureFor(u"rId1"), QStringLiteral("m_1"));
    EXPECT_EQ(part.pictureFor(u"rId9"), std::nullopt);
    EXPECT_EQ(part.pictureFor(std::nullopt), std::nullopt);
    EXPECT_TRUE(part.isExternalTarget(u"rId5"));
    EXPECT_FALSE(part.isExternalTarget(u"rId1"));

    XmlPart xml = parseText(QStringLiteral(
        "<a:blipFill xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<a:blip r:embed=\"rId5\"/></a:blipFill>"));
    EXPECT_EQ(readFill(xml.root(), &part), nullptr);
    // One in total: the earlier pictureFor and isExternalTarget calls on the same part report
    // nothing.
    EXPECT_EQ(links, 1);
    EXPECT_EQ(im.importer->items().size(), 1u); // the external picture was never imported
}

} // namespace pptx_picture_import_test
