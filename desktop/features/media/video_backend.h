// The desktop's media back end: players over the platform's player, each given the
// back end's open limit, and the probe of a medium being inserted, with its poster
// taken from the player's own video frames.
//
// A poster is at most 960 pixels wide. After the player has been started muted and
// has moved, it is paused and up to 12 frames are looked at, from the fifth on: the
// first whose every 97th pixel is not all transparent is the poster. Interface
// thread only.
#pragma once

#include "core/media/desktop_media.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <utility>

namespace pellavo::engine {
class StageMediaPlayer;
}

namespace pellavo::desktop {

// The poster's size for a video of this size.
[[nodiscard]] QSize posterSize(QSize video);
// Whether any sampled pixel (alpha bytes 3, 391, 779, ... of the RGBA bytes) shows.
[[nodiscard]] bool hasVisiblePixel(const QImage& image);

struct PosterCapture {
    std::optional<QByteArray> png;
    QString status; // "quadro", "vazia", "sem-camada", "sem-png", "erro ..."
};

// Takes a poster from an opened player; `player` lives until the answer.
[[nodiscard]] model::Future<PosterCapture> capturePoster(engine::StageMediaPlayer& player, QSize size,
                                                         QObject* context);

class VideoBackend final : public core::VideoPlayerStageBackend {
public:
    using core::VideoPlayerStageBackend::VideoPlayerStageBackend;
    ~VideoBackend() override;

    void open(const QString& path, bool isVideo, Opened opened) override;
    [[nodiscard]] model::Future<std::optional<core::MediaProbe>> probe(const QString& path, QWidget* overlay,
                                                                       bool video) override;

private:
    QObject m_context;
};

} // namespace pellavo::desktop
