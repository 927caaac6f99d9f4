/*
 * Checks how a player's facts turn into a media status, how real audio and video clips behave, and
 * when the media library enters the process. The status table needs no player. The playback tests
 * put a clip in a temporary directory, build a player on it and spin the event loop until the
 * status leaves opening, because loading ends after the constructor returns. If the status is then
 * failed they skip, so a machine without working playback does not break them. The last test
 * compares what the programs load at start with what is loaded once a player exists.
 */
#include "desktop/shared/video_player_media.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/media_clips.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace video_player_media_test {

using namespace pellavo;
using desktop::MediaPlayerFacts;
using desktop::VideoPlayerMedia;
using desktop::apptest::spinUntil;
using S = engine::StageMediaStatus;

TEST(MediaStatus, ErrorsFirstThenOpeningPlayingAndAnEndOnlyWithoutLooping)
{
    struct Case {
        MediaPlayerFacts facts;
        bool started;
        S status;
    };
    // The rows fix the order of the checks. The first fact gives failed although the next two are
    // set, a missing second gives opening although the third is set, and the third gives playing
    // although the fourth is set. An end needs the fourth set, the fifth clear and a clip that was
    // started.
    const Case cases[] = {
        {{true, true, true, false, false}, true, S::failed},
        {{false, false, true, false, false}, true, S::opening},
        {{false, true, true, true, false}, true, S::playing},
        {{false, true, false, false, false}, false, S::ready},
        {{false, true, false, false, false}, true, S::paused},
        {{false, true, false, true, true}, true, S::paused}, // a looping end is no end
        {{false, true, false, true, true}, false, S::ready},
        {{false, true, false, true, false}, true, S::ended},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop::mediaStatusOf(c.facts, c.started), c.status) << engine::toString(c.status).toStdString();
}

using desktop::apptest::writeTone;

TEST(VideoPlayerMedia, AnAudioClipLoadsPlaysPausesLoopsAndIgnoresEverythingAfterDispose)
{
    desktop::apptest::ensureGuiApp();
    QTemporaryDir dir;
    auto media = std::make_shared<VideoPlayerMedia>(writeTone(dir.filePath(QStringLiteral("tone.wav")), 300), false);
    int changes = 0;
    media->addListener([&] { ++changes; });
    spinUntil([&] { return media->status() != S::opening; }, 20000);
    if (media->status() == S::failed)
        GTEST_SKIP() << "the media back end cannot play here";
    EXPECT_EQ(media->status(), S::ready); // loaded, never played
    EXPECT_GT(changes, 0);
    EXPECT_EQ(media->view(), nullptr);
    EXPECT_FALSE(media->videoSize());

    // Volume is held between 0 and 1: 1.7 becomes 1.0 and -0.2 becomes 0.0.
    media->setVolume(1.7);
    EXPECT_EQ(media->volume(), 1.0);
    media->setVolume(-0.2);
    EXPECT_EQ(media->volume(), 0.0);
    media->setLooping(true);
    EXPECT_TRUE(media->looping());
    media->play();
    spinUntil([&] { return media->status() == S::playing; }, 20000);
    // Past several ends of the 300 ms clip it still plays, never ended: counted where
    // its position turns back to the start, which a busy machine only delays.
    int ends = 0;
    std::chrono::microseconds last = media->position();
    spinUntil(
        [&] {
            // Checked at each poll, so a brief ended between two loops is caught if a poll sees
            // it.
            EXPECT_NE(media->status(), S::ended);
            const std::chrono::microseconds now = media->position();
            // Only a fall of more than 100 ms counts as a return to the start. From 290 to 10 ms
            // is one; a slip from 150 to 100 ms is not.
            if (now < last - std::chrono::milliseconds(100))
                ++ends;
            last = now;
            // Stops at an unwanted end too, so that a failure does not sit out the full 20
            // seconds.
            return ends >= 3 || media->status() == S::ended;
        },
        20000);
    EXPECT_GE(ends, 3) << "the clip ended instead of coming back to its start";
    media->pause();
    // The pause may take effect later than the call, so the status is awaited before it is
    // checked.
    spinUntil([&] { return media->status() != S::playing; }, 20000);
    EXPECT_EQ(media->status(), S::paused);

    media->setLooping(false);
    media->play();
    spinUntil([&] { return media->status() == S::ended; }, 20000); // without the loop the clip ends

    media->dispose();
    // Counted after dispose, which may itself notify; from here on no call may reach the listener.
    const int before = changes;
    media->play();
    media->pause();
    media->seekTo(std::chrono::milliseconds(10));
    media->setVolume(0.5);
    media->setLooping(true);
    media->dispose();
    EXPECT_EQ(media->view(), nullptr);
    EXPECT_EQ(changes, before);
    // Looping was switched off before dispose, so false here means that the later setLooping(true)
    // was ignored.
    EXPECT_FALSE(media->looping());
}

TEST(VideoPlayerMedia, AVideoShowsItsFramesThroughItsViewAndTheFailedOneNever)
{
    desktop::apptest::ensureGuiApp();
    QTemporaryDir dir;
    const QString clip = desktop::apptest::corpusClip(dir.path());
    if (clip.isEmpty())
        GTEST_SKIP() << "the shared corpus or unzip is absent";

    // The second argument asks for a picture: the view exists at once, before loading has
    // finished, whereas the audio clip above got none.
    VideoPlayerMedia video(clip, true);
    ASSERT_NE(video.view(), nullptr);
    spinUntil([&] { return video.status() != S::opening; }, 20000);
    if (video.status() == S::failed)
        GTEST_SKIP() << "the media back end cannot play here";
    video.setVolume(0);
    video.play();
    // Playing does not mean a picture has arrived, so this waits for the first frame that is not
    // null.
    spinUntil([&] { return !video.currentFrame().isNull(); }, 20000);
    ASSERT_TRUE(video.videoSize());
    EXPECT_EQ(video.view()->currentFrame().size(), *video.videoSize());
    video.dispose();
    EXPECT_EQ(video.view(), nullptr);
    EXPECT_FALSE(video.videoSize());

    desktop::FailedMedia failed;
    failed.play();
    EXPECT_EQ(failed.status(), S::failed);
    EXPECT_EQ(failed.view(), nullptr);
}

// The media framework's libraries as the dynamic loader has them now.
bool mediaFrameworkLoaded()
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
    // load it.
    void* handle = dlopen("libQt6Multimedia.so.6", RTLD_LAZY | RTLD_NOLOAD);
    // A handle obtained this way still adds a reference, which is given back here.
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// What the dynamic loader loads to start `program`.
QString startLibraries(const QString& program)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    // A failed or slow ldd gives an empty string, which the caller must tell apart from a list
    // without the library.
    if (!ldd.waitForFinished(20000) || ldd.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(ldd.readAllStandardOutput());
}

TEST(VideoPlayerMedia, TheMediaFrameworkLoadsWithTheFirstPlayerNotAtTheProgramsStart)
{
    desktop::apptest::ensureGuiApp();
    for (const QString& program : {QStringLiteral(PELLAVO_PROGRAM), QCoreApplication::applicationFilePath()}) {
        const QString libraries = startLibraries(program);
        // An empty answer would pass both checks below, so a library that must be there is looked
        // for first.
        ASSERT_TRUE(libraries.contains(QStringLiteral("libQt6Gui"))) << program.toStdString() << ": no ldd answer";
        EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Multimedia"))) << program.toStdString();
        EXPECT_FALSE(libraries.contains(QStringLiteral("libpulse"))) << program.toStdString();
    }
    ASSERT_NE(desktop::platformMediaPlayers(), nullptr) << "the program found no media module";
    QTemporaryDir dir;
    VideoPlayerMedia media(writeTone(dir.filePath(QStringLiteral("tone.wav")), 100), false);
    // Asked right after the constructor, without waiting for the clip to load. Only presence is
    // checked, since earlier tests in this process may have loaded the library already.
    EXPECT_TRUE(mediaFrameworkLoaded());
    spinUntil([&] { return media.status() != S::opening; }, 20000);
    media.dispose();
    // After dispose the status is ended, whatever the clip had reached.
    EXPECT_EQ(media.status(), S::ended);
}

} // namespace video_player_media_test
