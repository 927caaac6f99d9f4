// The media back end's probe and poster: the capture's rules over a fake player,
// the probe over real clips where the platform's player works.
#include "desktop/features/media/video_backend.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/media_clips.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace video_backend_test {

using namespace pellavo;
using namespace pellavo::desktop;

// A player that has moved at once and shows the frames it is given.
struct FakePlayer final : engine::StageMediaPlayer, engine::StageVideoFrames {
    engine::StageMediaStatus status() const override { return engine::StageMediaStatus::playing; }
    // Time stands at zero until play() and at 1 ms from then on, so a capture that waits for the
    // player to move need not wait.
    std::chrono::microseconds position() const override { return std::chrono::microseconds(playing ? 1000 : 0); }
    std::chrono::microseconds duration() const override { return std::chrono::seconds(3); }
    // The fake is its own view, so one object counts both the calls to the player and the looks at
    // its frames. Clearing hasView plays a player that has no picture to offer.
    engine::StageVideoFrames* view() override { return hasView ? this : nullptr; }
    std::optional<QSize> videoSize() const override { return frame.size(); }
    void play() override { playing = true; }
    void pause() override { ++pauses; }
    void seekTo(std::chrono::microseconds) override {}
    void setVolume(double v) override { volume = v; }
    void setLooping(bool) override {}
    void dispose() override {}
    QImage currentFrame() const override
    {
        // Counts each read of a frame; the tests work out from it which frames were inspected.
        ++looks;
        return frame;
    }

    QImage frame;
    bool hasView = true;
    bool playing = false;
    int pauses = 0;
    // Starts at full volume, so finding 0 later proves that the capture muted the player.
    double volume = 1;
    mutable int looks = 0;
};

TEST(Poster, SizeAndTheSampledVisibility)
{
    // Width is capped at 960 and height follows: 3840 shrinks to a quarter, and 2160 with it to
    // 540. A narrower frame keeps its size.
    EXPECT_EQ(posterSize(QSize(3840, 2160)), QSize(960, 540));
    EXPECT_EQ(posterSize(QSize(800, 600)), QSize(800, 600));
    // 1081 * 960 / 1921 is about 540.2, which rounds to 540.
    EXPECT_EQ(posterSize(QSize(1921, 1081)), QSize(960, 540));
    EXPECT_EQ(posterSize(QSize(1000, 3)), QSize(960, 3)); // 2.88 rounds to 3

    // The image has 1000 pixels, counted row by row, and every 97th is sampled: 0, 97, 194 and so
    // on.
    QImage clear(100, 10, QImage::Format_RGBA8888);
    clear.fill(Qt::transparent);
    EXPECT_FALSE(hasVisiblePixel(clear));
    QImage sampled = clear;
    sampled.setPixelColor(97 % 100, 97 / 100, Qt::red); // the second sampled pixel
    EXPECT_TRUE(hasVisiblePixel(sampled));
    QImage between = clear;
    // Pixel 50 lies between samples 0 and 97, so it goes unseen. The test holds on to this limit:
    // sampling may miss a small visible spot.
    between.setPixelColor(50, 0, Qt::red); // no sample falls on it
    EXPECT_FALSE(hasVisiblePixel(between));
}

TEST(Poster, AVisibleFrameIsTakenAtMost960WideATransparentOneIsEmptyAfter12Frames)
{
    apptest::ensureGuiApp();
    QObject context;
    FakePlayer wide;
    wide.frame = QImage(3840, 2160, QImage::Format_RGBA8888);
    wide.frame.fill(Qt::darkGreen);
    // The player and the context stay alive while the future is awaited, since the capture works
    // on the caller's objects.
    const PosterCapture taken = apptest::awaitFuture(capturePoster(wide, wide.frame.size(), &context));
    EXPECT_EQ(taken.status, QStringLiteral("quadro"));
    ASSERT_TRUE(taken.png);
    EXPECT_EQ(QImage::fromData(*taken.png, "PNG").size(), QSize(960, 540));
    EXPECT_EQ(wide.volume, 0);
    EXPECT_EQ(wide.pauses, 1);
    EXPECT_EQ(wide.looks, 1) << "the fifth frame is the first looked at";

    FakePlayer clear;
    clear.frame = QImage(640, 360, QImage::Format_RGBA8888);
    clear.frame.fill(Qt::transparent);
    const PosterCapture empty = apptest::awaitFuture(capturePoster(clear, clear.frame.size(), &context));
    EXPECT_EQ(empty.status, QStringLiteral("vazia"));
    // The status alone is not enough: a transparent picture must not be handed out as a poster.
    EXPECT_FALSE(empty.png);
    // 12 - 5 + 1 = 8 looks, after which the capture gives up.
    EXPECT_EQ(clear.looks, 8) << "frames 5 to 12";

    FakePlayer blind;
    blind.frame = QImage(640, 360, QImage::Format_RGBA8888);
    blind.hasView = false;
    EXPECT_EQ(apptest::awaitFuture(capturePoster(blind, QSize(640, 360), &context)).status,
              QStringLiteral("sem-camada"));
}

using apptest::writeTone;

TEST(VideoBackend, ProbesAudioAsSoundAVideoWithItsPosterAndNothingForABadFile)
{
    apptest::ensureGuiApp();
    QTemporaryDir dir;
    VideoBackend backend(std::chrono::milliseconds(15000));
    QFile bad(dir.filePath(QStringLiteral("bad.mp4")));
    (void)bad.open(QIODevice::WriteOnly);
    bad.write("not a medium");
    // Closed before the probe so that the text has reached the disk.
    bad.close();
    // The name ends in mp4 but the content is plain text, and the probe has to answer with
    // nothing.
    EXPECT_FALSE(apptest::awaitFuture(backend.probe(bad.fileName(), nullptr, true)));

    const auto sound = apptest::awaitFuture(backend.probe(writeTone(dir.filePath(QStringLiteral("t.wav")), 500), nullptr,
                                                          false));
    // A machine that cannot play media gives nothing either, so the tone, a file known to be good,
    // decides whether to skip the rest.
    if (!sound)
        GTEST_SKIP() << "the media back end cannot play here";
    EXPECT_EQ(sound->status, QStringLiteral("som"));
    EXPECT_FALSE(sound->size);
    EXPECT_FALSE(sound->poster);

    const QString clip = apptest::corpusClip(dir.path());
    if (clip.isEmpty())
        GTEST_SKIP() << "the shared corpus or unzip is absent";
    // Without an overlay widget the probe still reports size and duration, and its status says why
    // it went no further.
    const auto blind = apptest::awaitFuture(backend.probe(clip, nullptr, true));
    ASSERT_TRUE(blind);
    EXPECT_EQ(blind->status, QStringLiteral("sem-overlay"));
    EXPECT_TRUE(blind->size);
    EXPECT_GT(blind->duration.count(), 0);
    // The same clip with a widget to play in now yields a poster. The widget is a local that
    // outlives the awaited probe.
    QWidget overlay;
    const auto seen = apptest::awaitFuture(backend.probe(clip, &overlay, true));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->status, QStringLiteral("quadro"));
    ASSERT_TRUE(seen->poster);
    // Ties the poster to the clip's own size through posterSize, so the test holds for a clip of
    // any dimensions.
    EXPECT_EQ(QImage::fromData(*seen->poster, "PNG").size(), posterSize(*seen->size));
}

} // namespace video_backend_test
