// Where the bytes of a media item are.
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::model {

enum class MediaSourceKind : uint8_t {
    package, // an entry of the document's package; the path is the entry name
    cache,   // held by the open document's media cache under the key path
};

[[nodiscard]] QString mediaSourceKindName(MediaSourceKind kind); // "package" / "cache"
[[nodiscard]] QString toString(MediaSourceKind kind);            // "MediaSourceKind.package"

struct MediaSource {
    MediaSourceKind kind = MediaSourceKind::package;
    QString path;

    bool operator==(const MediaSource&) const = default;
    [[nodiscard]] size_t hash() const;
    // "MediaSource(package, ppt/media/image1.png)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
