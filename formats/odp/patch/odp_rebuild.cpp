#include "formats/odp/patch/odp_rebuild.h"

#include "formats/codec/destination_kind.h"
#include "formats/package/odf_package.h"
#include "formats/package/package.h"
#include "model/media/media_item.h"

#include <QRegularExpression>
#include <QSet>

#include <zlib.h>

namespace pellavo::formats {

namespace {

bool startsWithAny(const QString& name, std::initializer_list<const char*> prefixes)
{
    for (const char* p : prefixes)
        if (name.startsWith(QLatin1String(p)))
            return true;
    return false;
}

bool isEmbeddedObject(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^Object \\d+/"));
    return re.match(name).hasMatch();
}

// Whether the entry holds these bytes, by size and CRC-32 (no read).
bool sameBytes(const ZipEntry& entry, const QByteArray& bytes)
{
    if (entry.uncompressedSize != bytes.size())
        return false;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    return uint32_t(crc) == entry.crc32;
}

} // namespace

RebuiltEdit rebuildAsEdit(const Package& package, const MediaBytes& mediaBytes,
                          const std::vector<std::pair<QString, QString>>& mediaEntries, const OdpRegenerate& generate)
{
    std::map<QString, QString> mediaMap;
    for (const auto& [id, entry] : mediaEntries)
        if (package.contains(entry))
            mediaMap[id] = entry;
    const MediaBytes fromPackage = [&](const model::MediaItem& item) -> std::optional<QByteArray> {
        if (const auto it = mediaMap.find(item.id()); it != mediaMap.end())
            return package.readBytes(it->second);
        return mediaBytes ? mediaBytes(item) : std::nullopt;
    };
    OdpGeneration generated = generate(fromPackage, mediaMap);
    if (!generated.losses.empty())
        return RebuiltEdit{std::nullopt, std::move(generated.losses), {}};

    PackageEdit edit(package);
    QSet<QString> written;
    // The package keeps its type (a template stays one), which its manifest names too.
    const QString type = package.odf() ? package.odf()->mimetype : QString();
    for (const PlannedEntry& planned : generated.entries) {
        const NewEntry* entry = planned.asNew();
        if (!entry)
            continue;
        written.insert(entry->name);
        if (entry->name == u"mimetype")
            continue;
        QByteArray bytes = entry->bytes;
        if (entry->name == odf::manifestEntry && !type.isEmpty() && type != odf::presentationType)
            bytes = DestinationKind::manifestTyped(bytes, odf::presentationType.toString(), type);
        if (const ZipEntry* existing = package.entry(entry->name)) {
            // Media and thumbnails already there stay byte for byte; a media
            // path the generation gave other bytes gets them.
            const bool kept = startsWithAny(entry->name, {"Thumbnails/"})
                || (startsWithAny(entry->name, {"Pictures/", "Media/"}) && sameBytes(*existing, bytes));
            if (!kept)
                edit.replace(entry->name, bytes);
        } else {
            edit.add(entry->name, bytes, entry->store);
        }
    }
    for (const ZipEntry& e : package.index().entries()) {
        if (written.contains(e.name))
            continue;
        if (!startsWithAny(e.name, {"Pictures/", "Media/", "ObjectReplacements/"}) && !isEmbeddedObject(e.name))
            continue;
        if (isDirectoryName(e.name)) {
            bool used = false;
            for (const QString& w : written)
                used = used || w.startsWith(e.name);
            if (used)
                continue;
        }
        edit.remove(e.name);
    }
    return RebuiltEdit{std::move(edit), {}, std::move(generated.mediaPaths)};
}

} // namespace pellavo::formats
