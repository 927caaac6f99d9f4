// Rebuilding a whole ODF package as an edit of the package it replaces.
//
// When the ODP patcher cannot patch a package in place it generates the
// package anew; turning that generation into an edit keeps every picture,
// thumbnail and media entry the package already has byte for byte (they are
// copied raw when the edit is written), rewrites the rest, and drops the
// media and embedded objects the new document no longer uses.
#pragma once

#include "formats/codec/codec_loss.h"
#include "formats/package/package_edit.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class MediaItem;
}

namespace pellavo::formats {

class Package;

// The bytes of a media item, or none.
using MediaBytes = std::function<std::optional<QByteArray>(const model::MediaItem&)>;

// What the ODP generation of one document gives: its planned entries (all
// new), what ODP could not hold, and the media path map (media id -> entry).
struct OdpGeneration {
    std::vector<PlannedEntry> entries;
    std::vector<CodecLoss> losses;
    std::map<QString, QString> mediaPaths;
};

// Runs the ODP generator for the document with the given media function and
// media map (media id -> package entry name).
using OdpRegenerate =
    std::function<OdpGeneration(const MediaBytes& mediaBytes, const std::map<QString, QString>& mediaMap)>;

struct RebuiltEdit {
    std::optional<PackageEdit> edit; // none when the generation lost something
    std::vector<CodecLoss> losses;
    std::map<QString, QString> mediaPaths;
};

// Generates the document anew (media listed in mediaEntries and present in
// the package are read from the package, all others asked of mediaBytes) and
// turns the result into an edit of package. With losses, no edit and an empty
// map. Read failures of the package and what the generator throws pass through.
[[nodiscard]] RebuiltEdit rebuildAsEdit(const Package& package, const MediaBytes& mediaBytes,
                                        const std::vector<std::pair<QString, QString>>& mediaEntries,
                                        const OdpRegenerate& generate);

} // namespace pellavo::formats
