// The platform's player (QMediaPlayer over GStreamer) as the show's media players
// use it, behind an interface that needs nothing of the program: it lives in a
// module of its own (pellavo_media_player), loaded with the first medium opened,
// so that no program starts with the media framework's libraries (a dozen: the
// sound server's client, codecs) and their symbol binding. Everything here is
// inline, so the module and the program each carry their own copy.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

namespace pellavo::desktop {

// What the status is read from.
struct MediaPlayerFacts {
    bool error = false;
    bool initialized = false;
    bool playing = false;
    bool completed = false;
    bool looping = false;
};

// One medium opened; its destructor stops it and passes on nothing more.
class PlatformMediaPlayer {
public:
    virtual ~PlatformMediaPlayer() = default;

    [[nodiscard]] virtual MediaPlayerFacts facts() const = 0;
    [[nodiscard]] virtual int64_t positionMs() const = 0;
    [[nodiscard]] virtual int64_t durationMs() const = 0;
    // The frames' size, else the one the file describes; empty before either is known.
    [[nodiscard]] virtual QSize videoSize() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seekToMs(int64_t position) = 0;
    [[nodiscard]] virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
    [[nodiscard]] virtual bool looping() const = 0;
    virtual void setLooping(bool looping) = 0;
};

// Called on the interface thread: `changed` after any change of status, position or
// duration, `frame` with each new picture of a video.
struct PlatformMediaCallbacks {
    std::function<void()> changed;
    std::function<void(const QImage&)> frame;
};

// The module's one entry: opens `path`, with a picture sink when `hasPicture`.
using MakePlatformMediaPlayer = PlatformMediaPlayer* (*)(const QString& path, bool hasPicture,
                                                         PlatformMediaCallbacks callbacks);
inline constexpr char kMakePlatformMediaPlayer[] = "pellavoMakePlatformMediaPlayer";

} // namespace pellavo::desktop
