// Inserting audio and video: the size check before reading, refusals as one toast,
// posters from the probe or drawn in their place, the frame on the slide, and the
// options dialog that records only a real change.
#include "desktop/features/media/media_commands.h"

#include "core/media/desktop_media.h"
#include "desktop/features/media/media_options_dialog.h"
#include "desktop/features/media/video_backend.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/media_clips.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/tests/editor_deck.h"
#include "model/media/media_item.h"
#include "model/objects/media_object.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace media_commands_test {

using namespace pellavo::desktop;
using namespace editor_deck;
using pellavo::core::DesktopMedia;
using pellavo::core::MediaProbe;
namespace real = pellavo::model::testing::real;

// A back end whose probe answers what the test sets; its players never open.
class ScriptedBackend final : public pellavo::core::VideoPlayerStageBackend {
public:
    // Left empty, the probe reports nothing, as for a clip that doesn't open. Tests may change it
    // between insertions, since each probe reads it when called.
    std::optional<MediaProbe> answer;
    int probes = 0;
    // Calls back at once with no player, so a caller waiting for one is never left hanging.
    void open(const QString&, bool, Opened opened) override { opened(nullptr); }
    pellavo::model::Future<std::optional<MediaProbe>> probe(const QString&, QWidget*, bool) override
    {
        ++probes;
        return pellavo::model::Future<std::optional<MediaProbe>>::ready(answer);
    }
};

// GuiFirst stands ahead of DeckEditor because bases are constructed in the order listed, before
// the members: Qt allows the QWidget member only once an application object exists.
struct Tab : apptest::GuiFirst, DeckEditor {
    explicit Tab(const std::vector<EntityRef>& objects = {}) : DeckEditor(oneSlideDeck(objects))
    {
        window.resize(800, 600);
        window.show();
        // The lambda keeps `this`, so a Tab has to stay where it was built.
        actions.contextOf = [this] { return static_cast<QWidget*>(&window); };
    }
    // The installed service is shared by the whole process. Clearing it here keeps a scripted back
    // end from leaking into a later test, such as the sound test that expects no service. The body
    // runs before the members go, so `dir` still exists at this point.
    ~Tab() { DesktopMedia::install(nullptr); }
    [[nodiscard]] QStringList toastTexts() const
    {
        QStringList texts;
        for (const auto& toast : toasts.toasts())
            texts << toast.message;
        return texts;
    }
    // Blocks until the insertion has finished. The temporary MediaCommands lives to the end of the
    // full expression, and so through the wait. The result is the new object's id, or empty when
    // the file was refused.
    std::optional<QString> insert(const QString& path)
    {
        return apptest::awaitFuture(MediaCommands(actions).insertFile(path));
    }
    std::optional<QString> insertBytes(const QByteArray& bytes, const QString& name)
    {
        return apptest::awaitFuture(MediaCommands(actions).insertBytes(bytes, name));
    }
    // The caller and the installed service share one back end, so a test can still alter `answer`
    // or read `probes` after this returns.
    std::shared_ptr<ScriptedBackend> scripted()
    {
        auto backend = std::make_shared<ScriptedBackend>();
        DesktopMedia::install(std::make_shared<DesktopMedia>(backend, dir.path()));
        return backend;
    }
    // Looks in the current document on each call, so a test that wants the state after an edit has
    // to ask again.
    [[nodiscard]] Ref<pellavo::model::MediaObject> media(const QString& id) const
    {
        return document.current().find<pellavo::model::MediaObject>(id);
    }
    // Gives a null image when the object, its poster id or the stored bytes are missing, or when
    // the bytes aren't PNG. A size check then fails instead of the test crashing.
    [[nodiscard]] QImage poster(const QString& id) const
    {
        const auto object = media(id);
        if (!object || !object->posterId() || !stored.contains(*object->posterId()))
            return {};
        return QImage::fromData(stored.value(*object->posterId()), "PNG");
    }

    // The order of these members matters. `services` points at `toasts`, and `actions` is built
    // from `services` and writes to `stored`, so `actions` comes last and is destroyed first.
    QTemporaryDir dir;
    pellavo::ux::UxToastService toasts;
    QWidget window;
    ObjectServices services{nullptr, nullptr, &toasts};
    QHash<QString, QByteArray> stored;
    ObjectActions actions{[this](const QString& id, const QByteArray& bytes) { stored.insert(id, bytes); }, controller,
                          services};
};

// The smallest bytes the format sniffer takes for an MP4 video.
QByteArray mp4Bytes()
{
    // The length is given because the bytes start with a zero, where a plain C string would end.
    // The literal is split after \x18 because the "f" of "ftyp" is a hex digit and would be read
    // into the escape. The first four bytes hold the box's own length: 0x18 is 24, which is 4 + 8
    // + 4 + 8.
    QByteArray bytes("\x00\x00\x00\x18" "ftypisom\x00\x00\x02\x00" "isomiso2", 24);
    // Filler with no real tracks or frames: the format is recognised, but there is nothing to
    // play.
    bytes.append(QByteArray(2000, '\x01'));
    return bytes;
}

// Sets the length without writing any data, and the contents read back as zeros. File systems with
// sparse files give it almost no disk space, which makes a gigabyte affordable in a test.
QString sparseFile(const QString& path, int64_t size)
{
    QFile file(path);
    (void)file.open(QIODevice::WriteOnly);
    (void)file.resize(size);
    return path;
}

TEST(MediaCommands, TheSizeIsCheckedBeforeReadingAndEachRefusalIsOneToast)
{
    Tab tab;
    const QString path = tab.dir.filePath(QStringLiteral("huge.mp4"));
    // One byte over the limit. The zeros would also fail the format check, so getting the size
    // message shows that size is judged first.
    EXPECT_FALSE(tab.insert(sparseFile(path, MediaCommands::kMaxBytes + 1)));
    EXPECT_EQ(tab.toastTexts(),
              QStringList{QStringLiteral("This file is larger than 1 GB, the maximum for a video or audio file.")});

    EXPECT_FALSE(tab.insert(sparseFile(tab.dir.filePath(QStringLiteral("empty.wav")), 0)));
    EXPECT_EQ(tab.toastTexts().last(), QStringLiteral("This file could not be read."));
    EXPECT_FALSE(tab.insertBytes("plain text, not a clip", QStringLiteral("notes.txt")));
    EXPECT_EQ(tab.toastTexts().last(), QStringLiteral("This file is not a video or audio file that Pellavo accepts."));
    // Three so far: the huge file, the empty one and the text. The missing file comes after this
    // count.
    EXPECT_EQ(tab.toastTexts().size(), 3) << "one toast per refusal";
    EXPECT_FALSE(tab.insert(tab.dir.filePath(QStringLiteral("missing.wav"))));
    EXPECT_EQ(tab.toastTexts().last(), QStringLiteral("This file could not be read."));
    EXPECT_EQ(tab.undoSteps(), 0u);
    // The diagnostics are static and hold the latest outcome, so they must be read before another
    // insertion replaces it.
    EXPECT_EQ(MediaCommands::diagnostics().lastNotice, tab.toastTexts().last());
}

TEST(MediaCommands, AFileOfExactlyTheLimitPassesTheSizeCheck)
{
    Tab tab;
    // A gigabyte of zeros is read, then refused by its format, not by its size.
    EXPECT_FALSE(tab.insert(sparseFile(tab.dir.filePath(QStringLiteral("limit.mp4")), MediaCommands::kMaxBytes)));
    EXPECT_EQ(tab.toastTexts(),
              QStringList{QStringLiteral("This file is not a video or audio file that Pellavo accepts.")});
}

TEST(MediaCommands, ASoundGetsTheLoudspeakerPosterOnAHalfInchSquare)
{
    Tab tab;
    // 300 ms at 8000 samples a second is 2400 samples, or 4800 bytes of sound after the 44-byte
    // header.
    const QString wav = apptest::writeTone(tab.dir.filePath(QStringLiteral("tone.wav")), 300);
    const auto id = tab.insert(wav);
    ASSERT_TRUE(id);
    const auto media = tab.media(*id);
    ASSERT_TRUE(media);
    const EmuFrame frame = *media->base().frame;
    // There are 914400 EMU to the inch, so 457200 is half an inch.
    EXPECT_EQ(frame.width(), 457200);
    EXPECT_EQ(frame.height(), 457200);
    const pellavo::model::Vec2 centre = tab.controller.insertionPoint();
    // The frame's x is its left edge, and half the width, 228600, leads to the centre. The
    // tolerance of 1 allows for rounding to whole EMU.
    EXPECT_NEAR(double(frame.x()) + 228600, centre.x, 1);
    const QImage poster = tab.poster(*id);
    ASSERT_EQ(poster.size(), QSize(256, 256));
    EXPECT_EQ(poster.pixelColor(2, 2), QColor(0x2B, 0x2F, 0x36));
    // The loudspeaker's box, left of the centre (c.x - 3e .. c.x - 1.6e with e = 25.6).
    EXPECT_EQ(poster.pixelColor(128 - 60, 128), QColor(0xF2, 0xF2, 0xF2));
    EXPECT_EQ(media->start(), pellavo::model::MediaStart::onClick);
    EXPECT_EQ(media->volume(), 1.0);
    EXPECT_EQ(media->base().name, QStringLiteral("tone.wav"));
    EXPECT_EQ(tab.controller.selection().value().single(), *id);
    EXPECT_EQ(tab.undoSteps(), 1u);
    EXPECT_TRUE(tab.toastTexts().isEmpty()) << "without a media service there is no notice";
    // The same status comes with a notice when a service is installed but can't play the clip.
    // Here no service exists, so the user is told nothing.
    EXPECT_EQ(MediaCommands::diagnostics().lastProbeStatus, QStringLiteral("sem-tocador"));

    const auto again = tab.insert(wav);
    ASSERT_TRUE(again);
    EXPECT_NE(tab.media(*again)->mediaId(), media->mediaId()) << "every insert is a new media item";
    EXPECT_EQ(tab.undoSteps(), 2u);
}

TEST(MediaCommands, AVideoThatDoesNotOpenGetsThePlayPosterAndTheNotice)
{
    Tab tab;
    auto backend = tab.scripted();
    const auto id = tab.insertBytes(mp4Bytes(), QStringLiteral("clip.mp4"));
    ASSERT_TRUE(id);
    EXPECT_EQ(backend->probes, 1);
    const QImage poster = tab.poster(*id);
    ASSERT_EQ(poster.size(), QSize(640, 360));
    // The centre of the 640 x 360 picture lies in the triangle, while 55 pixels higher is past the
    // triangle but still within the circle.
    EXPECT_EQ(poster.pixelColor(320, 180), QColor(0x2B, 0x2F, 0x36)) << "the triangle is dark";
    EXPECT_EQ(poster.pixelColor(320, 180 - 55), QColor(0xF2, 0xF2, 0xF2)) << "inside the light circle";
    const EmuFrame frame = *tab.media(*id)->base().frame;
    // One pixel at 96 per inch is 914400 / 96 = 9525 EMU, so the frame takes the placeholder's
    // pixel size.
    EXPECT_EQ(frame.width(), 640 * 9525);
    EXPECT_EQ(frame.height(), 360 * 9525);
    EXPECT_EQ(tab.toastTexts(), QStringList{QStringLiteral(
                                    "The media was added to the presentation, but this format doesn't play on this computer.")});
}

TEST(MediaCommands, AProbedVideoIsAtMostHalfTheSlideAndItsPlaceholderFollowsItsAspect)
{
    Tab tab;
    auto backend = tab.scripted();
    backend->answer = MediaProbe{std::chrono::seconds(2), QSize(1920, 1080), std::nullopt, QStringLiteral("vazia")};
    const auto big = tab.insertBytes(mp4Bytes(), QStringLiteral("big.mp4"));
    ASSERT_TRUE(big);
    const pellavo::model::Box slide = tab.controller.scene()->slideBox();
    const EmuFrame frame = *tab.media(*big)->base().frame;
    // At 9525 EMU a pixel the clip would be 18288000 wide, so it is scaled down to the limit.
    EXPECT_NEAR(double(frame.width()), slide.width / 2, 1);
    EXPECT_NEAR(double(frame.height()), slide.height / 2, 1);
    EXPECT_EQ(tab.poster(*big).size(), QSize(640, 360));
    EXPECT_TRUE(tab.toastTexts().isEmpty()) << "it plays";
    EXPECT_EQ(MediaCommands::diagnostics().lastProbeStatus, QStringLiteral("vazia"));

    // Only the size changes, and the next insertion's probe picks it up. At height 360 a 320 x 240
    // clip needs a placeholder 360 * 320 / 240 = 480 wide.
    backend->answer->size = QSize(320, 240);
    const auto small = tab.insertBytes(mp4Bytes(), QStringLiteral("small.mp4"));
    ASSERT_TRUE(small);
    EXPECT_EQ(tab.media(*small)->base().frame->width(), 320 * 9525) << "never enlarged";
    EXPECT_EQ(tab.poster(*small).size(), QSize(480, 360));

    QImage frameShot(64, 36, QImage::Format_ARGB32);
    // Green appears in neither placeholder, and PNG is lossless, so one pixel is enough to tell
    // the captured frame from a drawn poster.
    frameShot.fill(Qt::green);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        frameShot.save(&buffer, "PNG");
    }
    backend->answer->poster = png;
    backend->answer->status = QStringLiteral("quadro");
    const auto shot = tab.insertBytes(mp4Bytes(), QStringLiteral("shot.mp4"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(tab.poster(*shot).pixelColor(5, 5), QColor(Qt::green)) << "the captured frame is the poster";
    EXPECT_TRUE(MediaCommands::diagnostics().posterFromFrame);
}

TEST(MediaCommands, AFullSlideRefusesTheClipWithTheLimitsToast)
{
    std::vector<EntityRef> boxes;
    // Fills the slide exactly to its limit in the starting deck, so the clip would be object 5001
    // and the boxes themselves add no undo step.
    for (int i = 0; i < 5000; ++i)
        boxes.push_back(box(QStringLiteral("b%1").arg(i), pts(10, 10, 20, 20)));
    Tab tab(boxes);
    // Passes a problem raised by the controller to the actions, whose toast the test then reads.
    tab.controller.onProblem = [&tab](const std::exception& error) { tab.actions.rejected(error); };
    EXPECT_FALSE(tab.insert(apptest::writeTone(tab.dir.filePath(QStringLiteral("tone.wav")), 200)));
    EXPECT_EQ(tab.toastTexts(),
              QStringList{QStringLiteral("Pellavo did not make this change: it would exceed the limit of 5000.")});
    EXPECT_EQ(tab.undoSteps(), 0u);
}

TEST(MediaCommands, PlaceholderSizesFollowTheAspectWithinTheirBounds)
{
    using pellavo::model::MediaKind;
    // The height stays at 360 and the width is 360 * w / h, kept within 120 to 1280. So 1000 x 100
    // gives 3600, cut to 1280, and 100 x 1000 gives 36, raised to 120. A missing or zero size
    // falls back to 640 x 360, and audio ignores the video size.
    const struct {
        MediaKind kind;
        std::optional<std::pair<int, int>> video;
        std::pair<int, int> size;
    } cases[] = {
        {MediaKind::audio, std::pair{1920, 1080}, {256, 256}},
        {MediaKind::video, std::nullopt, {640, 360}},
        {MediaKind::video, std::pair{0, 1080}, {640, 360}},
        {MediaKind::video, std::pair{4, 3}, {480, 360}},
        {MediaKind::video, std::pair{1000, 100}, {1280, 360}},
        {MediaKind::video, std::pair{100, 1000}, {120, 360}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaCommands::placeholderSize(c.kind, c.video), c.size);
}

TEST(MediaCommands, ThePlatformsPlayerProbesRealClips)
{
    Tab tab;
    DesktopMedia::install(
        std::make_shared<DesktopMedia>(std::make_shared<VideoBackend>(std::chrono::milliseconds(15000)), tab.dir.path()));
    const auto sound = tab.insert(apptest::writeTone(tab.dir.filePath(QStringLiteral("tone.wav")), 500));
    ASSERT_TRUE(sound);
    // Whether sound plays depends on the machine, so the test stops here if it doesn't. The
    // insertion itself is asserted first because it must succeed either way.
    if (MediaCommands::diagnostics().lastProbeStatus != QStringLiteral("som"))
        GTEST_SKIP() << "the media back end cannot play here";
    EXPECT_TRUE(tab.toastTexts().isEmpty()) << "a clip that plays has no notice";
    EXPECT_EQ(tab.poster(*sound).size(), QSize(256, 256));

    const auto broken = tab.insertBytes(mp4Bytes(), QStringLiteral("broken.mp4"));
    ASSERT_TRUE(broken) << "inserted even though it does not play";
    EXPECT_EQ(MediaCommands::diagnostics().lastProbeStatus, QStringLiteral("sem-tocador"));
    EXPECT_EQ(tab.poster(*broken).size(), QSize(640, 360));
    EXPECT_EQ(tab.toastTexts().size(), 1);

    const QString clip = apptest::corpusClip(tab.dir.path());
    if (clip.isEmpty())
        GTEST_SKIP() << "the shared corpus or unzip is absent";
    const auto video = tab.insert(clip);
    ASSERT_TRUE(video);
    EXPECT_EQ(MediaCommands::diagnostics().lastProbeStatus, QStringLiteral("quadro"));
    EXPECT_TRUE(MediaCommands::diagnostics().posterFromFrame);
    EXPECT_FALSE(tab.poster(*video).isNull());
    const pellavo::model::Box slide = tab.controller.scene()->slideBox();
    // An upper bound only, because a small clip keeps its own size; the extra 1 allows for
    // rounding.
    EXPECT_LE(double(tab.media(*video)->base().frame->width()), slide.width / 2 + 1);
}

// --- Options ------------------------------------------------------------------------

TEST(MediaOptionsDialog, TheVolumeListHoldsTheCurrentValueOnce)
{
    // A value between the steps of ten is added in sorted place, making twelve entries. 100 is
    // already a step, so that list stays at eleven.
    EXPECT_EQ(mediaVolumeItems(35), (std::vector<int>{0, 10, 20, 30, 35, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(mediaVolumeItems(100).size(), 11u);
    EXPECT_EQ(mediaVolumePercent(0.35), 35);
    EXPECT_EQ(mediaVolumePercent(0.345), 35) << "halves away from zero";
    EXPECT_EQ(mediaVolumePercent(1.7), 100);
}

TEST(MediaOptionsDialog, AnUntouchedApplyRecordsNothingAndTheOpenStateIsReachable)
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), EmuFrame(0, 0, 914400, 914400));
    // The volume 0.35 falls between the steps of ten, so the dialog must list an extra entry to
    // show it unchanged.
    DeckEditor deck(oneSlideDeck({makeRef<pellavo::model::MediaObject>(QStringLiteral("v"), base, QStringLiteral("m1"),
                                                                         std::nullopt, pellavo::model::MediaStart::onClick,
                                                                         false, 0.35)}));
    apptest::ensureGuiApp();
    pellavo::ux::UxToastService toasts;
    ObjectServices services{nullptr, nullptr, &toasts};
    ObjectActions actions{[](const QString&, const QByteArray&) {}, deck.controller, services};
    const auto media = deck.document.current().find<pellavo::model::MediaObject>(QStringLiteral("v"));
    std::function<void(MediaOptionsDialogState&)> edit;
    // Plays the part of the dialog: builds the state, lets `edit` change it, applies and answers
    // at once. It is set after `actions` was built, so the test relies on `actions` seeing later
    // changes to `services`. `edit` is captured by reference and can be filled in between calls.
    services.mediaOptions = [&](QWidget*, const pellavo::model::MediaObject& object) {
        MediaOptionsDialogState state(object);
        EXPECT_EQ(MediaOptionsDialogState::current(), &state);
        std::optional<MediaOptionsChoice> choice;
        state.onApply = [&](const MediaOptionsChoice& c) { choice = c; };
        if (edit)
            edit(state);
        state.apply();
        return pellavo::model::Future<std::optional<MediaOptionsChoice>>::ready(choice);
    };
    {
        // The block ends this state's life, so the check after it can see that the current slot is
        // empty again.
        MediaOptionsDialogState state(*media);
        EXPECT_EQ(state.volume(), 35);
        std::vector<int> listed;
        for (const auto& item : state.volumeField()->dropdownProps().items)
            listed.push_back(item.value.toInt());
        EXPECT_EQ(listed, mediaVolumeItems(35));
        EXPECT_EQ(state.volumeField()->dropdownProps().items.front().label, QStringLiteral("Muted"));
        EXPECT_EQ(state.volumeField()->dropdownProps().items[4].label, QStringLiteral("35%"));
    }
    EXPECT_EQ(MediaOptionsDialogState::current(), nullptr) << "a closed dialog leaves the slot";

    // Optional, so that "not answered yet" differs from an answer of false; the spin below waits
    // for the first to end.
    std::optional<bool> changed;
    actions.editMediaOptions(nullptr, QStringLiteral("v"), [&](bool r) { changed = r; });
    apptest::spinUntil([&] { return changed.has_value(); });
    EXPECT_FALSE(*changed);
    EXPECT_EQ(deck.undoSteps(), 0u);

    edit = [](MediaOptionsDialogState& state) {
        // Picks Muted through the list first, then update() replaces it with 250, which is held to
        // 100 and stored as 1.0.
        state.volumeField()->dropdownProps().onChanged(QVariant(0));
        state.update(pellavo::model::MediaStart::onEnter, true, 250);
        EXPECT_EQ(state.volume(), 100) << "limited to 0..100";
    };
    // Without this reset the wait would end at once on the first call's answer.
    changed.reset();
    actions.editMediaOptions(nullptr, QStringLiteral("v"), [&](bool r) { changed = r; });
    apptest::spinUntil([&] { return changed.has_value(); });
    EXPECT_TRUE(*changed);
    // Looked up again because `media` was fetched before the edit.
    const auto after = deck.document.current().find<pellavo::model::MediaObject>(QStringLiteral("v"));
    EXPECT_EQ(after->volume(), 1.0);
    EXPECT_TRUE(after->loop());
    EXPECT_EQ(deck.lastStep(), ChangeName(EditName::editMedia, 1).toString());
}

} // namespace media_commands_test
