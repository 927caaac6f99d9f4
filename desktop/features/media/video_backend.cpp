/*
 * Opens a media file in a player, waits until it is ready, failed or out of time, and reads its
 * duration, its size and, for video, a poster frame. probe calls open, then capturePoster, whose
 * Capture plays the clip muted, pauses it and looks for a frame in timed steps, so the event loop
 * keeps running. Each pending step keeps the Capture alive, but the player is held by plain
 * reference and must outlive it; probe sees to that and disposes the player before it answers.
 */
#include "desktop/features/media/video_backend.h"

#include "desktop/shared/video_player_media.h"
#include "engine/stage/presentation_session.h"

#include <QBuffer>
#include <QTimer>

#include <cmath>
#include <memory>

namespace pellavo::desktop {

namespace {

// Waiting for playback to move takes up to 60 checks 16 ms apart, about 960 ms. The capture then
// goes on even if the position is still 0.
constexpr int kPositionChecks = 60;
constexpr int kCheckMs = 16;
constexpr int kFrames = 12;
// After the pause there are up to 12 visits, and the frame is read from the fifth on, when step is
// 4: first after about 80 ms, then up to 7 more times.
constexpr int kFirstLook = 4;
// In bytes: 97 pixels of 4 bytes, so the samples move across the columns. At 960 wide the tenth
// step lands on pixel 970, which is row 1, column 10.
constexpr int kSampleStride = 97 * 4;

// One capture's steps on the event loop.
struct Capture : std::enable_shared_from_this<Capture> {
    engine::StageMediaPlayer& player;
    QSize target;
    QObject* context;
    model::Promise<PosterCapture> answer;
    int step = 0;

    Capture(engine::StageMediaPlayer& p, QSize t, QObject* c) : player(p), target(t), context(c) {}

    void finish(PosterCapture result) { answer.complete(std::move(result)); }
    void later(void (Capture::*next)())
    {
        // The timer is bound to context, so no step runs after context is destroyed.
        QTimer::singleShot(kCheckMs, context, [self = shared_from_this(), next] { ((*self).*next)(); });
    }

    void start()
    {
        try {
            player.setVolume(0);
            player.play();
            later(&Capture::waitForPosition);
        } catch (...) {
            finish({std::nullopt, QStringLiteral("erro ") + engine::errorTypeName(std::current_exception())});
        }
    }
    void waitForPosition()
    {
        if (player.position().count() <= 0 && ++step < kPositionChecks) {
            later(&Capture::waitForPosition);
            return;
        }
        player.pause();
        // Both phases count in step, so it starts again from zero for the frame visits.
        step = 0;
        later(&Capture::lookAtFrame);
    }
    void lookAtFrame()
    {
        try {
            if (step >= kFirstLook) {
                engine::StageVideoFrames* frames = player.view();
                const QImage frame = frames ? frames->currentFrame() : QImage();
                if (frame.isNull()) {
                    finish({std::nullopt, QStringLiteral("sem-camada")}); // the sink gave no frame
                    return;
                }
                const QImage image = frame.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                // A frame whose sampled pixels are all transparent is tried again on the next
                // visit, while a missing frame has already ended the capture above.
                if (hasVisiblePixel(image)) {
                    QByteArray png;
                    QBuffer buffer(&png);
                    buffer.open(QIODevice::WriteOnly);
                    if (!image.save(&buffer, "PNG") || png.isEmpty())
                        finish({std::nullopt, QStringLiteral("sem-png")});
                    else
                        finish({png, QStringLiteral("quadro")});
                    return;
                }
            }
            if (++step >= kFrames) {
                finish({std::nullopt, QStringLiteral("vazia")});
                return;
            }
            later(&Capture::lookAtFrame);
        } catch (...) {
            finish({std::nullopt, QStringLiteral("erro ") + engine::errorTypeName(std::current_exception())});
        }
    }
};

} // namespace

QSize posterSize(QSize video)
{
    // Only the width is limited: 1920 × 1080 becomes 960 × 540, 1080 × 1920 becomes 960 × 1707,
    // and 640 × 480 stays as it is.
    const double scale = video.width() > 960 ? 960.0 / video.width() : 1.0;
    return QSize(int(std::round(video.width() * scale)), int(std::round(video.height() * scale)));
}

bool hasVisiblePixel(const QImage& image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    // Only alpha is tested, so an opaque black picture counts as visible. A null image has a total
    // of 0, so the loop does not run and the division by its width is not reached.
    const qsizetype total = qsizetype(rgba.width()) * rgba.height() * 4;
    const uchar* bytes = rgba.constBits();
    const qsizetype row = rgba.bytesPerLine();
    // Offsets into the pixels as one run: rows carry no padding in RGBA8888 at 4 bytes a pixel.
    for (qsizetype at = 3; at < total; at += kSampleStride) {
        const qsizetype pixel = at / 4;
        const qsizetype y = pixel / rgba.width(), x = pixel % rgba.width();
        if (bytes[y * row + x * 4 + 3] != 0)
            return true;
    }
    return false;
}

model::Future<PosterCapture> capturePoster(engine::StageMediaPlayer& player, QSize size, QObject* context)
{
    auto capture = std::make_shared<Capture>(player, posterSize(size), context);
    // Taken before start, which completes the answer at once if the player throws.
    model::Future<PosterCapture> future = capture->answer.future();
    capture->start();
    return future;
}

VideoBackend::~VideoBackend() = default;

void VideoBackend::open(const QString& path, bool isVideo, Opened opened)
{
    auto player = std::make_shared<VideoPlayerMedia>(path, isVideo);
    auto done = std::make_shared<bool>(false);
    const auto settle = [player, opened, done](bool timedOut) {
        // The listener, the timer and the direct call all come here; the first to find an outcome
        // sets done, so opened is called once.
        if (*done)
            return;
        const engine::StageMediaStatus status = player->status();
        if (!timedOut && status == engine::StageMediaStatus::opening)
            return;
        *done = true;
        if (timedOut || status == engine::StageMediaStatus::failed) {
            player->dispose(); // "não abriu"
            opened(std::make_shared<FailedMedia>());
            return;
        }
        opened(player);
    };
    // Never inside the player's own signal: disposing it there would delete it under Qt.
    QObject* context = &m_context;
    player->addListener([settle, context] { QTimer::singleShot(0, context, [settle] { settle(false); }); });
    QTimer::singleShot(timeout(), &m_context, [settle] { settle(true); });
    // Covers a player that has already left the opening state, so opened may run before open
    // returns.
    settle(false);
}

model::Future<std::optional<core::MediaProbe>> VideoBackend::probe(const QString& path, QWidget* overlay, bool video)
{
    model::Promise<std::optional<core::MediaProbe>> answer;
    model::Future<std::optional<core::MediaProbe>> future = answer.future();
    QObject* context = &m_context;
    open(path, video, [answer, overlay, video, context](std::shared_ptr<engine::StageMediaPlayer> player) mutable {
        if (player->status() == engine::StageMediaStatus::failed) {
            player->dispose();
            answer.complete(std::nullopt);
            return;
        }
        auto probe = std::make_shared<core::MediaProbe>();
        const std::optional<QSize> size = player->videoSize();
        if (video && size && size->width() > 0 && size->height() > 0)
            probe->size = *size;
        // A first value, replaced by the capture's own status when a capture gives a result.
        probe->status = !video ? QStringLiteral("som") : !overlay ? QStringLiteral("sem-overlay")
                                                                  : QStringLiteral("sem-tamanho");
        auto finish = [answer, probe, player]() mutable {
            probe->duration = player->duration();
            player->dispose();
            answer.complete(*probe);
        };
        if (!video || !overlay || !probe->size) {
            finish();
            return;
        }
        capturePoster(*player, *probe->size, context)
            .whenDone(context, [probe, finish](const model::Future<PosterCapture>& f) mutable {
                if (const auto capture = f.value()) {
                    probe->poster = capture->png;
                    probe->status = capture->status;
                }
                finish();
            });
    });
    return future;
}

} // namespace pellavo::desktop
