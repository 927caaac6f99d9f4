// What a media item holds: its kind and its MIME type.
//
// Formats are recognised from the leading bytes of the data, never from file names
// or declared content types; the recogniser produces these values.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::model {

// The kind of a media item (order fixed).
enum class MediaKind : uint8_t { image, video, audio, font };

[[nodiscard]] QString mediaKindName(MediaKind kind); // "image", ...
[[nodiscard]] QString toString(MediaKind kind);      // "MediaKind.image"

enum class ImageFormat : uint8_t;

// The audio and video containers recognised from leading bytes (order fixed).
enum class MediaContainer : uint8_t {
    mp4, mov, threeGp, webm, mkv, avi, wmv, mpeg, mpegTs, ogv, // video
    m4a, mp3, aac, wav, flac, aiff, ogg, wma,                  // audio
};

[[nodiscard]] QString mediaContainerName(MediaContainer container); // "threeGp"
// The enumeration's text form names the format: "MediaFormat.mp4".
[[nodiscard]] QString toString(MediaContainer container);

// A recognised format: its kind and MIME type ("image/png", "video/mp4", ...).
struct MediaFormat {
    MediaKind kind = MediaKind::image;
    QString mimeType;

    // The format of a container or a picture format.
    [[nodiscard]] static MediaFormat of(MediaContainer container);
    [[nodiscard]] static MediaFormat of(ImageFormat format);
    // The extension written for a container, without the point ("mp4", "mpg", "aif").
    [[nodiscard]] static QString extensionOf(MediaContainer container);
    // The extension of this format's MIME type among the recognised picture and
    // media formats; "bin" for any other type.
    [[nodiscard]] QString extension() const;

    // The audio or video container of the leading bytes, or none. Only the first
    // 4096 bytes are read (a longer buffer is cut there). Beyond magic numbers it
    // checks what a bare signature cannot tell: box sizes and text look-alikes of
    // QuickTime, MPEG transport packets every 188 bytes, ID3 tags skipped to the
    // audio behind them, and MPEG audio and ADTS frames followed by a next frame.
    [[nodiscard]] static std::optional<MediaContainer> detect(QByteArrayView bytes);

    bool operator==(const MediaFormat&) const = default;
    [[nodiscard]] size_t hash() const;
    // "MediaFormat(video, video/mp4)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
