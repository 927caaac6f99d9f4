/*
 * Puts a player made by a module loaded at run time behind the stage's media interface. The
 * constructor gets the module's entry, makes the player and turns its callbacks into listener
 * notifications; later calls are forwarded for as long as the player exists. Without one, commands
 * do nothing and reads give neutral values. The status is not stored but worked out on demand from
 * the player's facts and whether play() has reached it.
 */
#include "desktop/shared/video_player_media.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>

namespace pellavo::desktop {

engine::StageMediaStatus mediaStatusOf(const MediaPlayerFacts& facts, bool started)
{
    using S = engine::StageMediaStatus;
    // Tested first, so a player that fails before it has opened reads as failed and not as opening
    // for good.
    if (facts.error)
        return S::failed;
    if (!facts.initialized)
        return S::opening;
    if (facts.playing)
        return S::playing;
    // Completed while looping is not the end: once started it reads paused, whereas the same facts
    // without looping read ended.
    if (!facts.completed || facts.looping)
        return started ? S::paused : S::ready;
    return S::ended;
}

MakePlatformMediaPlayer platformMediaPlayers()
{
    static const MakePlatformMediaPlayer make = [] {
        // An installed program's module is in its library folder; a program of the
        // build (the window, a test, a driver) finds the one built with it.
        // Only a program under the build's folder looks there: an installed one
        // never loads code from where it was once built.
        const QString name = QStringLiteral("libpellavo_media_player.so");
        const QString programFolder = QCoreApplication::applicationDirPath();
        QStringList places{QDir(programFolder).filePath(QStringLiteral(PELLAVO_MEDIA_MODULE_FROM_BINDIR "/") + name)};
        const QString built = QStringLiteral(PELLAVO_MEDIA_MODULE_BUILT);
        const QString buildFolder = QFileInfo(built).absolutePath();
        // The added slash keeps out folders that only share a prefix: for /b/out, /b/out/bin
        // matches and /b/output does not.
        if (programFolder == buildFolder || programFolder.startsWith(buildFolder + u'/'))
            places.append(built);
        for (const QString& place : places) {
            if (!QFileInfo::exists(place))
                continue;
            QLibrary module(place);
            // The framework keeps threads and plugins of its own for the process.
            module.setLoadHints(QLibrary::PreventUnloadHint);
            // resolve() loads the module if need be. The entry stays valid after `module` goes out
            // of scope, as a QLibrary does not unload when destroyed.
            if (const auto entry = reinterpret_cast<MakePlatformMediaPlayer>(module.resolve(kMakePlatformMediaPlayer)))
                return entry;
            qWarning("pellavo: the media module %s did not load: %s", qPrintable(place), qPrintable(module.errorString()));
        }
        return MakePlatformMediaPlayer(nullptr);
    }();
    return make;
}

VideoPlayerMedia::VideoPlayerMedia(const QString& path, bool hasPicture) : m_hasPicture(hasPicture)
{
    const MakePlatformMediaPlayer make = platformMediaPlayers();
    if (!make)
        return;
    PlatformMediaCallbacks callbacks;
    callbacks.changed = [this] { notifyListeners(); };
    // Left unset for sound, so currentFrame() stays a null image there.
    if (hasPicture)
        callbacks.frame = [this](const QImage& frame) {
            // Stored before the listeners are told, so they find the new picture in
            // currentFrame().
            m_frame = frame;
            notifyListeners();
        };
    m_player.reset(make(path, hasPicture, std::move(callbacks)));
}

VideoPlayerMedia::~VideoPlayerMedia()
{
    dispose();
}

MediaPlayerFacts VideoPlayerMedia::facts() const
{
    if (!m_player) {
        MediaPlayerFacts none;
        // After dispose() a missing player is expected and not reported as an error.
        none.error = !m_disposed; // no media module
        return none;
    }
    return m_player->facts();
}

engine::StageMediaStatus VideoPlayerMedia::status() const
{
    if (m_disposed)
        return engine::StageMediaStatus::ended;
    return mediaStatusOf(facts(), m_started);
}

std::chrono::microseconds VideoPlayerMedia::position() const
{
    return m_player ? std::chrono::milliseconds(m_player->positionMs()) : std::chrono::microseconds{};
}

std::chrono::microseconds VideoPlayerMedia::duration() const
{
    return m_player ? std::chrono::milliseconds(m_player->durationMs()) : std::chrono::microseconds{};
}

engine::StageVideoFrames* VideoPlayerMedia::view()
{
    return m_hasPicture && !m_disposed ? this : nullptr;
}

std::optional<QSize> VideoPlayerMedia::videoSize() const
{
    if (!m_hasPicture || !m_player)
        return std::nullopt;
    const QSize size = m_player->videoSize();
    if (size.width() > 0 && size.height() > 0)
        return size;
    return std::nullopt;
}

void VideoPlayerMedia::play()
{
    if (!m_player)
        return;
    // Not cleared again, so a later pause reads as paused and not as ready.
    m_started = true;
    m_player->play();
}

void VideoPlayerMedia::pause()
{
    if (m_player)
        m_player->pause();
}

void VideoPlayerMedia::seekTo(std::chrono::microseconds position)
{
    // The cast drops the part below a millisecond: 1999 microseconds seeks to 1 ms.
    if (m_player)
        m_player->seekToMs(std::chrono::duration_cast<std::chrono::milliseconds>(position).count());
}

void VideoPlayerMedia::setVolume(double volume)
{
    if (m_player)
        m_player->setVolume(float(std::clamp(volume, 0.0, 1.0)));
}

void VideoPlayerMedia::setLooping(bool looping)
{
    if (m_player)
        m_player->setLooping(looping);
}

double VideoPlayerMedia::volume() const
{
    return m_player ? double(m_player->volume()) : 0.0;
}

bool VideoPlayerMedia::looping() const
{
    return m_player && m_player->looping();
}

void VideoPlayerMedia::dispose()
{
    if (m_disposed)
        return;
    // Set before the teardown, so view() and status() already answer as disposed during it.
    m_disposed = true;
    ChangeListeners::dispose(); // no more changes passed on
    m_player.reset();
}

} // namespace pellavo::desktop
