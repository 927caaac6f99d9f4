// The show's media players over the platform's player (QMediaPlayer, GStreamer
// underneath). A video's pictures come from a video sink as frames the media stage
// paints itself: never a native child window. FailedMedia stands for a medium that
// did not open. Interface thread only.
#pragma once

#include "engine/stage/stage_media.h"

#include <QImage>
#include <QObject>

#include <memory>
#include <vector>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

namespace pellavo::desktop {

// What the status is read from.
struct MediaPlayerFacts {
    bool error = false;
    bool initialized = false;
    bool playing = false;
    bool completed = false;
    bool looping = false;
};

// The first that holds: failed, opening, playing, paused or ready (not completed,
// or looping: paused once started), else ended.
[[nodiscard]] engine::StageMediaStatus mediaStatusOf(const MediaPlayerFacts& facts, bool started);

class VideoPlayerMedia final : public engine::StageMediaPlayer, public engine::StageVideoFrames {
public:
    // Opens `path`; `hasPicture` for video.
    VideoPlayerMedia(const QString& path, bool hasPicture);
    ~VideoPlayerMedia() override;

    [[nodiscard]] engine::StageMediaStatus status() const override;
    [[nodiscard]] std::chrono::microseconds position() const override;
    [[nodiscard]] std::chrono::microseconds duration() const override;
    [[nodiscard]] engine::StageVideoFrames* view() override;
    [[nodiscard]] std::optional<QSize> videoSize() const override;
    void play() override;
    void pause() override;
    void seekTo(std::chrono::microseconds position) override;
    void setVolume(double volume) override;
    void setLooping(bool looping) override;
    void dispose() override;

    [[nodiscard]] QImage currentFrame() const override { return m_frame; }
    [[nodiscard]] MediaPlayerFacts facts() const;
    [[nodiscard]] double volume() const;
    [[nodiscard]] bool looping() const;

private:
    std::unique_ptr<QObject> m_context; // the player's signals end with it
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QVideoSink* m_sink = nullptr;
    QImage m_frame;
    bool m_hasPicture;
    bool m_started = false;
    bool m_disposed = false;
};

class FailedMedia final : public engine::StageMediaPlayer {
public:
    [[nodiscard]] engine::StageMediaStatus status() const override { return engine::StageMediaStatus::failed; }
    [[nodiscard]] std::chrono::microseconds position() const override { return {}; }
    [[nodiscard]] std::chrono::microseconds duration() const override { return {}; }
    [[nodiscard]] engine::StageVideoFrames* view() override { return nullptr; }
    [[nodiscard]] std::optional<QSize> videoSize() const override { return std::nullopt; }
    void play() override {}
    void pause() override {}
    void seekTo(std::chrono::microseconds) override {}
    void setVolume(double) override {}
    void setLooping(bool) override {}
    void dispose() override { ChangeListeners::dispose(); }
};

} // namespace pellavo::desktop
