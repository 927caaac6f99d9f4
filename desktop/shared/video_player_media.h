// The show's media players over the platform's player (QMediaPlayer, GStreamer
// underneath, in the media module: see platform_media_player.h). A video's
// pictures come from a video sink as frames the media stage paints itself: never
// a native child window. FailedMedia stands for a medium that did not open.
// Interface thread only.
#pragma once

#include "desktop/shared/platform_media_player.h"
#include "engine/stage/stage_media.h"

#include <QImage>

#include <memory>
#include <optional>

namespace pellavo::desktop {

// The media module's entry, the module loaded at the first call (null, once and
// for the process, when it is not where the program looks for it: beside an
// installed program or in the build it came from).
[[nodiscard]] MakePlatformMediaPlayer platformMediaPlayers();

// The first that holds: failed, opening, playing, paused or ready (not completed,
// or looping: paused once started), else ended.
[[nodiscard]] engine::StageMediaStatus mediaStatusOf(const MediaPlayerFacts& facts, bool started);

class VideoPlayerMedia final : public engine::StageMediaPlayer, public engine::StageVideoFrames {
public:
    // Opens `path`; `hasPicture` for video. Failed at once without the media module.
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
    std::unique_ptr<PlatformMediaPlayer> m_player; // gone once disposed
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
