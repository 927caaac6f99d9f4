// Taking in an audio or video clip, and the values a new clip object is made of.
//
// The work on the clip's bytes (the size test, recognising the format, the SHA-256
// digest of all the bytes) is in inspectMediaClip: a pure function with no shared
// state, so the insertion command runs it on a background worker and a clip of a
// gigabyte never holds up the interface. Only the cheap last step, drawing the
// media id from the document's id source (makeMediaClipItem), belongs to the thread
// that owns the document. intakeMediaClip does both in one call.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/vec2.h"
#include "model/media/media_format.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace pellavo::model {

class MediaItem;
class MediaObject;
class Presentation;
class RandomIdSource;

// Why a clip was refused. Order fixed.
enum class MediaClipProblem : uint8_t { tooLarge, unreadable, unsupported };

[[nodiscard]] QString mediaClipProblemName(MediaClipProblem problem); // "tooLarge"

// The largest clip taken in: 1 GiB.
inline constexpr int64_t kMaxMediaClipBytes = 1073741824;

// What inspecting a clip's bytes found: a problem, or the format and digest.
struct MediaClipInspection {
    std::optional<MediaFormat> format;
    QString digest; // lower-case hexadecimal SHA-256 of all the bytes
    std::optional<MediaClipProblem> problem;
};

// The outcome of taking in a clip: the new item, the bytes and their format, or
// only the problem.
struct MediaClipResult {
    Ref<MediaItem> item;
    std::optional<QByteArray> bytes; // shared with the argument, never copied
    std::optional<MediaFormat> format;
    std::optional<MediaClipProblem> problem;
};

// The problem a clip of that many bytes has before anything is read: tooLarge
// above 1 GiB, unreadable for none. Lets a command refuse a file by its size
// before loading it.
[[nodiscard]] std::optional<MediaClipProblem> mediaClipSizeProblem(int64_t byteSize);

// Size test, then the format from the first 4096 bytes, then the digest of all
// the bytes (the only step whose cost grows with the clip). Thread-safe.
[[nodiscard]] MediaClipInspection inspectMediaClip(const QByteArray& bytes);

// The item of an inspected clip: a fresh media id (taken test: the presentation),
// kind and MIME type of the format, the size, the digest, a cache source at
// "inserida:" + digest, no pixel size, the safe form of the file name.
[[nodiscard]] MediaClipResult makeMediaClipItem(const QByteArray& bytes, const MediaClipInspection& inspection,
                                                RandomIdSource& idSource, const QString& fileName,
                                                const Presentation& presentation);

// inspectMediaClip and makeMediaClipItem in one call.
[[nodiscard]] MediaClipResult intakeMediaClip(const QByteArray& bytes, RandomIdSource& idSource,
                                              const QString& fileName, const Presentation& presentation);

class MediaCommands {
public:
    // A fresh object id, not taken in the presentation.
    [[nodiscard]] static QString newObjectId(const Presentation& presentation, RandomIdSource& idSource);

    // The frame of a new clip centred on centre: a video at its natural size (640 ×
    // 360 pixels when unknown) at 9525 EMU per pixel, shrunk to at most half the
    // slide's width and height and never enlarged; an audio clip a 914400 EMU square.
    [[nodiscard]] static EmuFrame clipFrame(Vec2 centre, bool isVideo,
                                            std::optional<std::pair<int, int>> naturalPixelSize, int64_t slideHeight,
                                            int64_t slideWidth);

    // The clip object: plain base (given parent, frame and name), starts on click,
    // no loop, full volume.
    [[nodiscard]] static Ref<MediaObject> newMediaObject(const QString& objectId, const QString& parentId,
                                                         const EmuFrame& frame, const QString& mediaId,
                                                         const QString& name, std::optional<QString> posterMediaId);
};

} // namespace pellavo::model
