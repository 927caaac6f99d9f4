// What a media item holds: its kind and its MIME type.
//
// Formats are recognised from the leading bytes of the data, never from file names
// or declared content types; the recogniser produces these values.
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::model {

// The kind of a media item (order fixed).
enum class MediaKind : uint8_t { image, video, audio, font };

[[nodiscard]] QString mediaKindName(MediaKind kind); // "image", ...
[[nodiscard]] QString toString(MediaKind kind);      // "MediaKind.image"

// A recognised format: its kind and MIME type ("image/png", "video/mp4", ...).
struct MediaFormat {
    MediaKind kind = MediaKind::image;
    QString mimeType;

    bool operator==(const MediaFormat&) const = default;
    [[nodiscard]] size_t hash() const;
    // "MediaFormat(video, video/mp4)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
