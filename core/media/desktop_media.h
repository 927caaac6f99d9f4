// The desktop's media service: the player back end together with the folder its
// play files go under. The editor installs one at start-up in a process-wide slot
// that the media commands and the show read; no service means no playback and no
// probing. The audience process makes its own over the folder of its stage copy.
// Interface thread only.
#pragma once

#include "core/media/media_play_files.h"
#include "engine/stage/stage_media.h"
#include "model/base/future.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QWidget;

namespace pellavo::core {

// What the player tells of a medium being inserted.
struct MediaProbe {
    std::chrono::microseconds duration{};
    std::optional<QSize> size;        // a video's, both sides positive
    std::optional<QByteArray> poster; // PNG of a captured frame
    QString status;                   // how the probe ended ("som", "quadro", ...)
};

// The platform's player behind the show's media, able to probe a file too.
class VideoPlayerStageBackend : public engine::StageMediaBackend {
public:
    static constexpr std::chrono::milliseconds kOpenTimeout{15000};

    explicit VideoPlayerStageBackend(std::chrono::milliseconds timeout = kOpenTimeout) : m_timeout(timeout) {}
    // How long a player may take to open before it counts as failed.
    [[nodiscard]] std::chrono::milliseconds timeout() const { return m_timeout; }
    // None when the file does not open as a working medium. The overlay, when
    // given, hosts the player while a video's poster frame is taken.
    [[nodiscard]] virtual model::Future<std::optional<MediaProbe>> probe(const QString& path, QWidget* overlay,
                                                                         bool video) = 0;

private:
    std::chrono::milliseconds m_timeout;
};

class DesktopMedia {
public:
    DesktopMedia(std::shared_ptr<VideoPlayerStageBackend> backend, QString playFolder)
        : m_backend(std::move(backend)), m_playFolder(std::move(playFolder))
    {
    }

    [[nodiscard]] const std::shared_ptr<VideoPlayerStageBackend>& backend() const { return m_backend; }
    // The base folder; play files go under its "media-play".
    [[nodiscard]] const QString& playFolder() const { return m_playFolder; }

    // The process's service, or none.
    [[nodiscard]] static std::shared_ptr<const DesktopMedia> current();
    // Replaces the process's service; none removes it.
    static void install(std::shared_ptr<const DesktopMedia> media);

    // The media bundle of a show: this back end, and play files of the loader's
    // bytes that the support's release deletes.
    [[nodiscard]] static engine::StageMediaSupport stageSupport(const DesktopMedia& media,
                                                                MediaPlayFiles::Loader loader);

private:
    std::shared_ptr<VideoPlayerStageBackend> m_backend;
    QString m_playFolder;
};

// What the process's service tells of a clip being inserted, from its bytes
// written as a play file that is deleted again whatever happens. None without a
// service, when the clip gives no play file, or on any failure. Never fails.
[[nodiscard]] model::Future<std::optional<MediaProbe>> probeClip(const model::MediaItem& item, const QByteArray& bytes,
                                                                 QWidget* overlay = nullptr);

} // namespace pellavo::core
