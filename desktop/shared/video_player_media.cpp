#include "desktop/shared/video_player_media.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>

namespace pellavo::desktop {

engine::StageMediaStatus mediaStatusOf(const MediaPlayerFacts& facts, bool started)
{
    using S = engine::StageMediaStatus;
    if (facts.error)
        return S::failed;
    if (!facts.initialized)
        return S::opening;
    if (facts.playing)
        return S::playing;
    if (!facts.completed || facts.looping)
        return started ? S::paused : S::ready;
    return S::ended;
}

VideoPlayerMedia::VideoPlayerMedia(const QString& path, bool hasPicture)
    : m_context(std::make_unique<QObject>()), m_hasPicture(hasPicture)
{
    m_player = new QMediaPlayer(m_context.get());
    m_audio = new QAudioOutput(m_context.get());
    m_player->setAudioOutput(m_audio);
    if (hasPicture) {
        m_sink = new QVideoSink(m_context.get());
        m_player->setVideoSink(m_sink);
        QObject::connect(m_sink, &QVideoSink::videoFrameChanged, m_context.get(), [this](const QVideoFrame& frame) {
            m_frame = frame.toImage();
            notifyListeners();
        });
    }
    const auto changed = [this] { notifyListeners(); };
    QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_context.get(), changed);
    QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, m_context.get(), changed);
    QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_context.get(), changed);
    QObject::connect(m_player, &QMediaPlayer::positionChanged, m_context.get(), changed);
    QObject::connect(m_player, &QMediaPlayer::durationChanged, m_context.get(), changed);
    m_player->setSource(QUrl::fromLocalFile(path));
}

VideoPlayerMedia::~VideoPlayerMedia()
{
    dispose();
}

MediaPlayerFacts VideoPlayerMedia::facts() const
{
    MediaPlayerFacts f;
    if (!m_player)
        return f;
    const QMediaPlayer::MediaStatus media = m_player->mediaStatus();
    f.error = m_player->error() != QMediaPlayer::NoError || media == QMediaPlayer::InvalidMedia;
    f.initialized = media == QMediaPlayer::LoadedMedia || media == QMediaPlayer::BufferingMedia
            || media == QMediaPlayer::BufferedMedia || media == QMediaPlayer::EndOfMedia
            || media == QMediaPlayer::StalledMedia;
    f.playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    f.completed = media == QMediaPlayer::EndOfMedia;
    f.looping = m_player->loops() == QMediaPlayer::Infinite;
    return f;
}

engine::StageMediaStatus VideoPlayerMedia::status() const
{
    if (m_disposed)
        return engine::StageMediaStatus::ended;
    return mediaStatusOf(facts(), m_started);
}

std::chrono::microseconds VideoPlayerMedia::position() const
{
    return m_disposed ? std::chrono::microseconds{} : std::chrono::milliseconds(m_player->position());
}

std::chrono::microseconds VideoPlayerMedia::duration() const
{
    return m_disposed ? std::chrono::microseconds{} : std::chrono::milliseconds(m_player->duration());
}

engine::StageVideoFrames* VideoPlayerMedia::view()
{
    return m_hasPicture && !m_disposed ? this : nullptr;
}

std::optional<QSize> VideoPlayerMedia::videoSize() const
{
    if (!m_hasPicture || m_disposed || !m_sink)
        return std::nullopt;
    const QSize size = m_sink->videoSize();
    if (size.width() > 0 && size.height() > 0)
        return size;
    // Before the first frame the file's own description tells it.
    const QSize described = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
    if (described.width() > 0 && described.height() > 0)
        return described;
    return std::nullopt;
}

void VideoPlayerMedia::play()
{
    if (m_disposed)
        return;
    m_started = true;
    m_player->play();
}

void VideoPlayerMedia::pause()
{
    if (!m_disposed)
        m_player->pause();
}

void VideoPlayerMedia::seekTo(std::chrono::microseconds position)
{
    if (!m_disposed)
        m_player->setPosition(std::chrono::duration_cast<std::chrono::milliseconds>(position).count());
}

void VideoPlayerMedia::setVolume(double volume)
{
    if (!m_disposed)
        m_audio->setVolume(float(std::clamp(volume, 0.0, 1.0)));
}

void VideoPlayerMedia::setLooping(bool looping)
{
    if (!m_disposed)
        m_player->setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

double VideoPlayerMedia::volume() const
{
    return m_disposed ? 0.0 : double(m_audio->volume());
}

bool VideoPlayerMedia::looping() const
{
    return !m_disposed && m_player->loops() == QMediaPlayer::Infinite;
}

void VideoPlayerMedia::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ChangeListeners::dispose(); // no more changes passed on
    m_context->disconnect();
    m_player->stop();
    m_player = nullptr;
    m_audio = nullptr;
    m_sink = nullptr;
    m_context.reset();
}

} // namespace pellavo::desktop
