// What the show expects of a media player, how players are made, and the media
// bundle of a show. The platform's player sits behind these (faked in tests); its
// video is a frame source that the media stage paints in its own layer at the
// object's box, never a native child window, so that objects above it can be drawn
// over it and captures hold it. Interface thread only.
#pragma once

#include "engine/editor/notifier.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pellavo::model {
class MediaItem;
}

namespace pellavo::engine {

// Order fixed.
enum class StageMediaStatus { opening, ready, playing, paused, ended, failed };
// "playing"
[[nodiscard]] QString mediaStatusName(StageMediaStatus status);
// "StageMediaStatus.playing"
[[nodiscard]] QString toString(StageMediaStatus status);

// The pictures of a playing video.
class StageVideoFrames {
public:
    virtual ~StageVideoFrames() = default;
    // The latest frame; null before the first.
    [[nodiscard]] virtual QImage currentFrame() const = 0;
};

// Notifies on every change of the underlying player. After dispose every
// operation does nothing.
class StageMediaPlayer : public ChangeListeners {
public:
    virtual ~StageMediaPlayer() = default;
    [[nodiscard]] virtual StageMediaStatus status() const = 0;
    [[nodiscard]] virtual std::chrono::microseconds position() const = 0;
    [[nodiscard]] virtual std::chrono::microseconds duration() const = 0;
    // Null for audio and after dispose.
    [[nodiscard]] virtual StageVideoFrames* view() = 0;
    // A video's positive pixel size, else none.
    [[nodiscard]] virtual std::optional<QSize> videoSize() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seekTo(std::chrono::microseconds position) = 0;
    // Clamped to 0..1.
    virtual void setVolume(double volume) = 0;
    virtual void setLooping(bool looping) = 0;
    virtual void dispose() = 0;
};

// Makes players. Never fails: a medium that cannot be opened answers a player whose
// status is failed.
class StageMediaBackend {
public:
    using Opened = std::function<void(std::shared_ptr<StageMediaPlayer>)>;
    virtual ~StageMediaBackend() = default;
    // Answers now or later.
    virtual void open(const QString& path, bool isVideo, Opened opened) = 0;
};

// The media bundle of a show.
struct StageMediaSupport {
    using FileAnswer = std::function<void(std::optional<QString>)>;
    StageMediaBackend* backend = nullptr;                                  // outlives the show
    std::function<void(const model::MediaItem&, FileAnswer)> fileFor{};     // a local file of the item's bytes, or none
    std::function<void()> release{};                                       // gives the play files back
};

} // namespace pellavo::engine
