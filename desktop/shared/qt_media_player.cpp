// The media module's player over QMediaPlayer. Built into pellavo_media_player
// alone (never into the App library), so that the media framework loads with it.
#include "desktop/shared/platform_media_player.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QObject>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

namespace pellavo::desktop {
namespace {

// Keeps no playback state of its own: each getter asks the Qt objects at the moment of the call,
// and the callbacks only tell the owner when to ask again.
class QtMediaPlayer final : public PlatformMediaPlayer {
public:
    QtMediaPlayer(const QString& path, bool hasPicture, PlatformMediaCallbacks callbacks)
        : m_callbacks(std::move(callbacks)), m_context(std::make_unique<QObject>())
    {
        // The player, the audio output and the sink are children of m_context, which deletes them;
        // the raw pointers below own nothing.
        m_player = new QMediaPlayer(m_context.get());
        m_audio = new QAudioOutput(m_context.get());
        m_player->setAudioOutput(m_audio);
        // For sound alone m_sink stays null, the frame callback is never connected and videoSize()
        // is empty.
        if (hasPicture) {
            m_sink = new QVideoSink(m_context.get());
            m_player->setVideoSink(m_sink);
            QObject::connect(m_sink, &QVideoSink::videoFrameChanged, m_context.get(),
                             [this](const QVideoFrame& frame) { m_callbacks.frame(frame.toImage()); });
        }
        // One function serves all five signals and does not say which fired. It is called without
        // a check, so `changed` must be set, as must `frame` when there is a picture.
        const auto changed = [this] { m_callbacks.changed(); };
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_context.get(), changed);
        QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, m_context.get(), changed);
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_context.get(), changed);
        QObject::connect(m_player, &QMediaPlayer::positionChanged, m_context.get(), changed);
        QObject::connect(m_player, &QMediaPlayer::durationChanged, m_context.get(), changed);
        // Comes last so that whatever loading reports, an early error included, finds the outputs
        // set and the signals connected.
        m_player->setSource(QUrl::fromLocalFile(path));
    }

    ~QtMediaPlayer() override
    {
        m_context->disconnect();
        m_player->stop();
    }

    MediaPlayerFacts facts() const override
    {
        MediaPlayerFacts f;
        const QMediaPlayer::MediaStatus media = m_player->mediaStatus();
        // An invalid medium counts as an error even when the player reports no error code.
        f.error = m_player->error() != QMediaPlayer::NoError || media == QMediaPlayer::InvalidMedia;
        // True once the medium has loaded, and still true when it stalls or ends. At the end of a
        // medium played once, initialized and completed are true and playing is false.
        f.initialized = media == QMediaPlayer::LoadedMedia || media == QMediaPlayer::BufferingMedia
                || media == QMediaPlayer::BufferedMedia || media == QMediaPlayer::EndOfMedia
                || media == QMediaPlayer::StalledMedia;
        f.playing = m_player->playbackState() == QMediaPlayer::PlayingState;
        f.completed = media == QMediaPlayer::EndOfMedia;
        f.looping = m_player->loops() == QMediaPlayer::Infinite;
        return f;
    }

    int64_t positionMs() const override { return m_player->position(); }
    int64_t durationMs() const override { return m_player->duration(); }

    QSize videoSize() const override
    {
        if (!m_sink)
            return {};
        // The sink has no size until a frame arrives, hence the check on both sides before it is
        // used. If the metadata has no resolution either, toSize() gives an invalid QSize, whose
        // isEmpty() is true.
        const QSize size = m_sink->videoSize();
        if (size.width() > 0 && size.height() > 0)
            return size;
        // Before the first frame the file's own description tells it.
        return m_player->metaData().value(QMediaMetaData::Resolution).toSize();
    }

    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void seekToMs(int64_t position) override { m_player->setPosition(position); }
    // Linear, from 0 for silence to 1 for full volume, and held by the audio output rather than
    // the player.
    float volume() const override { return m_audio->volume(); }
    void setVolume(float volume) override { m_audio->setVolume(volume); }
    bool looping() const override { return m_player->loops() == QMediaPlayer::Infinite; }
    void setLooping(bool looping) override { m_player->setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once); }

private:
    PlatformMediaCallbacks m_callbacks; // outlives the player's objects
    // Declared after m_callbacks because members are destroyed in reverse: the Qt objects go
    // first, while the functions their signals call still exist.
    std::unique_ptr<QObject> m_context; // the player's signals end with it
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QVideoSink* m_sink = nullptr;
};

} // namespace
} // namespace pellavo::desktop

// C linkage keeps the symbol's name equal to kMakePlatformMediaPlayer, by which it is looked up.
// Such a lookup checks no types, so the parameters must match MakePlatformMediaPlayer exactly. The
// caller owns the returned player.
extern "C" Q_DECL_EXPORT pellavo::desktop::PlatformMediaPlayer* pellavoMakePlatformMediaPlayer(
    const QString& path, bool hasPicture, pellavo::desktop::PlatformMediaCallbacks callbacks)
{
    return new pellavo::desktop::QtMediaPlayer(path, hasPicture, std::move(callbacks));
}
