/*
 * Resolves the picture relationship ids of a part to media ids. PptxPartPictures finds the id
 * among its part's relationships and hands the result to the importer, which answers from its
 * table by entry name or inspects the entry and adds a media item. Parts given the same importer
 * therefore share one media id per entry. Relationships, importer and package are held by
 * reference and must outlive their users.
 */
#include "formats/pptx/pptx_picture_import.h"

#include "formats/package/opc_package.h"
#include "formats/package/package.h"
#include "model/media/media_source.h"

namespace pellavo::formats {

using model::ImageFormat;

namespace {

bool isAccepted(ImageFormat format)
{
    switch (format) {
    case ImageFormat::jpeg:
    case ImageFormat::png:
    case ImageFormat::gif:
    case ImageFormat::bmp:
    case ImageFormat::webp:
    case ImageFormat::svg:
    case ImageFormat::emf:
    case ImageFormat::wmf:
        return true;
    default:
        return false;
    }
}

} // namespace

PptxPictureImporter::PptxPictureImporter(const Package& package, NewId newId, PixelProbe probe)
    : m_package(package), m_newId(std::move(newId)), m_probe(std::move(probe))
{
}

std::optional<QString> PptxPictureImporter::import(const OpcRelationship* relationship)
{
    if (!relationship || relationship->isExternal || !relationship->targetEntry)
        return std::nullopt;
    const QString& entryName = *relationship->targetEntry;
    if (const auto cached = m_byEntry.find(entryName); cached != m_byEntry.end())
        return cached->second;
    auto result = importEntry(entryName);
    // Reached only when importEntry returns: an exception leaves no cached answer for the entry.
    m_byEntry.emplace(entryName, result);
    return result;
}

std::optional<QString> PptxPictureImporter::importEntry(const QString& entryName)
{
    const ZipEntry* entry = m_package.entry(entryName);
    if (!entry || entryName.endsWith(u'/') || entry->uncompressedSize < 1)
        return std::nullopt;
    const QByteArray head = m_package.index().readHead(*entry, kHeadBytes, m_package.limits());
    const ImageFormat format = model::ImageFormats::detect(head);
    if (!isAccepted(format))
        return std::nullopt;
    // Checked after detection because the limit is for SVG alone. A size of exactly 10485760 bytes
    // still passes.
    if (format == ImageFormat::svg && entry->uncompressedSize > kMaxSvgBytes)
        return std::nullopt;

    std::optional<int> width;
    std::optional<int> height;
    // The pixel size is optional: without a probe, or when it cannot tell, the picture is imported
    // with no width and height.
    if (m_probe)
        if (const auto size = m_probe(head, format)) {
            width = size->first;
            height = size->second;
        }
    // Taken only after the checks above, so a rejected entry uses up no id.
    QString id = m_newId();
    // The item's name is the part after the last slash: for "ppt/media/image1.png" slash is 9 and
    // mid(10) gives "image1.png". Without a slash it is -1, and mid(0) keeps the whole name.
    const qsizetype slash = entryName.lastIndexOf(u'/');
    m_items.push_back(model::makeRef<model::MediaItem>(
        id, model::MediaKind::image, model::ImageFormats::mimeType(format), entry->uncompressedSize, QString(),
        model::MediaSource{model::MediaSourceKind::package, entryName}, width, height,
        entryName.mid(slash + 1)));
    return id;
}

PptxPartPictures::PptxPartPictures(const std::vector<OpcRelationship>& relationships, PptxPictureImporter& importer,
                                   std::function<void()> onExternalLink)
    : m_relationships(relationships), m_importer(importer), m_onExternalLink(std::move(onExternalLink))
{
}

// A linear scan in which the first match wins. The pointer leads into the caller's vector and is
// valid only while that vector is not changed.
const OpcRelationship* PptxPartPictures::find(std::optional<QStringView> id) const
{
    if (!id)
        return nullptr;
    for (const auto& relationship : m_relationships)
        if (relationship.id == *id)
            return &relationship;
    return nullptr;
}

std::optional<QString> PptxPartPictures::pictureFor(std::optional<QStringView> relationshipId)
{
    if (!relationshipId)
        return std::nullopt;
    // An unknown id hands over nothing, which imports nothing.
    return m_importer.import(find(relationshipId));
}

// False also covers an absent or unknown id, so it does not prove that the target is inside the
// package.
bool PptxPartPictures::isExternalTarget(std::optional<QStringView> relationshipId) const
{
    const OpcRelationship* relationship = find(relationshipId);
    return relationship && relationship->isExternal;
}

void PptxPartPictures::recordExternalLink()
{
    if (m_onExternalLink)
        m_onExternalLink();
}

} // namespace pellavo::formats
