/*
 * Drives the media layer of a slide show through a whole run: opening players, starting them by
 * step or on entry, showing them, toggling them and letting them go. A fake backend hands out fake
 * players that record what the stage asks of them, and a hand-moved clock replaces real time. Each
 * test builds a deck, makes a stage on a frame, then changes the frame or the clock and compares
 * the players' state with what the stage says it shows. Some tests also paint into an image and
 * read single pixels back.
 */
#include "engine/stage/media_stage.h"

#include "engine/stage/media_click_steps.h"
#include "engine/stage/stage_painter.h"

#include "show_deck.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

namespace media_stage_test {

using namespace show_deck;
using namespace pellavo::engine;
using namespace std::chrono_literals;
namespace real = pellavo::model::testing::real;
namespace anim = pellavo::model::testing::anim;
using std::chrono::microseconds;

// Each frame is plain opaque blue, so a pixel read back tells the video from the red caption and
// from the untouched transparent ground.
struct Frames final : StageVideoFrames {
    QImage currentFrame() const override
    {
        QImage image(16, 9, QImage::Format_ARGB32_Premultiplied);
        image.fill(0xFF0000FF);
        return image;
    }
};

// Records the stage's commands and changes state at once. State changes notify the listeners;
// seeking, volume and looping are stored silently. A test plays the part of the medium by writing
// the position and calling set().
struct FakePlayer final : StageMediaPlayer {
    explicit FakePlayer(bool video) : video(video) {}
    StageMediaStatus status() const override { return state; }
    microseconds position() const override { return at; }
    microseconds duration() const override { return 10s; }
    // There is no picture for sound alone, nor after dispose().
    StageVideoFrames* view() override { return video && !disposed ? &frames : nullptr; }
    std::optional<QSize> videoSize() const override { return video ? std::optional(QSize(16, 9)) : std::nullopt; }
    void play() override
    {
        ++plays;
        set(StageMediaStatus::playing);
    }
    void pause() override { set(StageMediaStatus::paused); }
    void seekTo(microseconds p) override { at = p; }
    void setVolume(double v) override { volume = v; }
    void setLooping(bool l) override { looping = l; }
    void dispose() override { disposed = true; }
    void set(StageMediaStatus s)
    {
        state = s;
        notifyListeners();
    }

    bool video;
    Frames frames;
    StageMediaStatus state = StageMediaStatus::ready;
    microseconds at{0};
    // Starts at a value no deck here uses, so reading 0.5 later proves that the stage set the
    // volume.
    double volume = -1;
    bool looping = false;
    bool disposed = false;
    int plays = 0;
};

// Creates a player for each opening and files it under its path before reporting it, so a test can
// reach a player whose opening is still pending. Opening the same path again replaces the entry,
// and a test that needs the earlier player must hold its own pointer.
struct FakeBackend final : StageMediaBackend {
    void open(const QString& path, bool isVideo, Opened opened) override
    {
        auto player = std::make_shared<FakePlayer>(isVideo);
        // The opening itself succeeds; the player arrives already in the failed state.
        if (path.endsWith("broken"))
            player->state = StageMediaStatus::failed;
        players[path] = player;
        // With later set, the answer waits in pending until the test runs it. Otherwise it comes
        // inside open(), which is why tests can use player() right after make().
        if (later)
            pending.push_back([opened, player] { opened(player); });
        else
            opened(player);
    }
    std::map<QString, std::shared_ptr<FakePlayer>> players;
    std::vector<std::function<void()>> pending;
    bool later = false;
};

// Slide s1 of 960 x 540 points: a video v at (100, 100) 400 x 225 and, above it in
// the slide's order, the given shapes; s2 is empty.
struct MediaTest : ::testing::Test {
    MediaTest() : drawing() {}

    // Builds slide s1 in painting order: boxes for effect targets starting with "b", then the
    // video, then the caption. Effects on "v" or "cap" add no box, because those objects are made
    // separately below.
    Presentation deckOf(model::MediaStart start, std::vector<Effect> effects = {}, bool withCaption = false,
                        bool loop = false, const QString& item = "vi")
    {
        std::vector<EntityRef> entities{real::root({"s1", "s2"}, {"m1"}), real::theme("t1"),
                                        real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
                                        real::slide("s2", "l1")};
        QStringList children;
        for (const Effect& e : effects)
            if (e.target.objectId.startsWith("b")) {
                entities.push_back(stage_fixture::box(e.target.objectId, 600, 10, 50, 50, 0x00ff00));
                children << e.target.objectId;
            }
        // Frames are in EMU, 12700 to the point. The 0.5 at the end is the volume the first test
        // expects on the player.
        entities.push_back(makeRef<MediaObject>(
            "v", real::baseIn("s1", EmuFrame(100 * 12700, 100 * 12700, 400 * 12700, 225 * 12700)), item,
            std::nullopt, start, loop, 0.5));
        children << "v";
        if (withCaption) { // a caption over the video's bottom edge, reaching below it
            // The caption covers y from 300 to 350 and the video ends at 325, so the upper half
            // lies over the video and the lower half below it.
            entities.push_back(stage_fixture::box("cap", 150, 300, 100, 50, 0xff0000));
            children << "cap";
        }
        entities.push_back(makeRef<MediaItem>(item, MediaKind::video, QStringLiteral("video/mp4"), 10, QString(),
                                              MediaSource{MediaSourceKind::package, "ppt/media/v.mp4"}));
        // The effects are moved away here, so this has to come after the loop that reads their
        // targets.
        entities.push_back(real::slide("s1", "l1", children, std::move(effects)));
        return real::unchecked(entities);
    }

    // Replaces the fixture's stage; references to an earlier one are dead after this call. The
    // item id chooses the outcome: "gone" gets no file, "broken" a player that fails, and other
    // ids a working one.
    MediaStage& make(const Presentation& deck, StageFrame frame, bool interactive = true)
    {
        presentation = deck;
        StageMediaSupport support;
        support.backend = &backend;
        support.fileFor = [](const model::MediaItem& item, StageMediaSupport::FileAnswer answer) {
            answer(item.id() == "gone" ? std::nullopt : std::optional<QString>("/media/" + item.id()));
        };
        // Assigning alone would build the new stage while the old one still lived. Resetting first
        // lets the old one release its players and its key before the new one opens the same
        // paths.
        stage.reset();
        stage = std::make_unique<MediaStage>(presentation, std::move(frame), show.clock, support, drawing.renderer,
                                             drawing.pictures, nullptr, show.steps, interactive);
        // The size equals the slide's 960 by 540 points, so slide coordinates can be used directly
        // as pixels.
        stage->resize(960, 540);
        return *stage;
    }
    static StageFrame on(const char* slide, int step = 0, microseconds since = 0us)
    {
        StageFrame frame;
        frame.slideId = QString(slide);
        frame.step = step;
        frame.stepStart = since;
        return frame;
    }
    // The player opened last for the usual item. The lookup throws if nothing has been opened
    // under that path.
    FakePlayer& player() { return *backend.players.at("/media/vi"); }
    MediaStage::Shown shown() const { return stage->shownAt(QSizeF(960, 540)); }

    stage_fixture::Drawing drawing;
    Show show;
    FakeBackend backend;
    Presentation presentation;
    // Declared last and therefore destroyed first, while the clock, backend, presentation and
    // drawing tools handed to it still exist.
    std::unique_ptr<MediaStage> stage;
};

TEST_F(MediaTest, AnEntryVideoStartsAfterTheTransitionAndGoesWithTheSlide)
{
    StageFrame frame = on("s1", 0, show.clock.now());
    // A one-second fade from s2 that starts at the clock's present time, so advancing by 1s brings
    // it exactly to its end.
    frame.transition = StageTransitionRun{"s2", 0, 0us, StageTransitionSpec{"fade", std::nullopt, 1s}, show.clock.now()};
    MediaStage& s = make(deckOf(MediaStart::onEnter), frame);
    EXPECT_EQ(player().volume, 0.5);
    EXPECT_EQ(player().plays, 0); // not during the transition
    EXPECT_TRUE(shown().videos.empty());
    show.clock.advance(1s);
    EXPECT_EQ(player().plays, 1);
    ASSERT_EQ(s.snapshot().size(), 1u);
    EXPECT_EQ(s.snapshot()[0].status, StageMediaStatus::playing);
    EXPECT_TRUE(s.snapshot()[0].onView);
    EXPECT_EQ(s.snapshot()[0].toString(), "MediaStageRun(v, playing, 0:00:00.000000 de 0:00:10.000000, à vista)");
    ASSERT_EQ(shown().videos.size(), 1u);
    EXPECT_EQ(shown().videos[0].second.boundingRect(), QRectF(100, 100, 400, 225));

    // The curtain hides the picture and the taps; the medium plays on.
    frame.curtain = StageCurtain::black;
    s.setFrame(frame);
    EXPECT_TRUE(shown().videos.empty());
    EXPECT_TRUE(shown().taps.empty());
    EXPECT_EQ(player().state, StageMediaStatus::playing);

    const std::shared_ptr<FakePlayer> held = backend.players.at("/media/vi");
    s.setFrame(on("s2"));
    EXPECT_TRUE(held->disposed);
    EXPECT_TRUE(s.snapshot().empty());
}

TEST_F(MediaTest, ClickMediaPlayAtTheirStepAndWaitForATapWhenPassed)
{
    // The two fades take the first two steps, which leaves step 3 to the video.
    const Presentation deck = deckOf(MediaStart::onClick, {stage_fixture::fadeIn("e1", "b1"), stage_fixture::fadeIn("e2", "b2")});
    MediaStage& s = make(deck, on("s1", 2));
    ASSERT_EQ(s.snapshot().size(), 1u);
    EXPECT_EQ(s.snapshot()[0].step, 3);
    EXPECT_EQ(player().plays, 0);
    s.setFrame(on("s1", 3));
    EXPECT_EQ(player().plays, 1);
    s.setFrame(on("s1", 2)); // back before its step: stopped and rewound
    EXPECT_EQ(player().state, StageMediaStatus::paused);
    EXPECT_EQ(s.snapshot()[0].onView, false);

    // Entered at its end (going back from the next slide): not by itself.
    s.setFrame(on("s2"));
    // Leaving for s2 dropped the run, so coming back opens a new player whose count starts at
    // zero. The earlier play belongs to the old player.
    s.setFrame(on("s1", 3));
    EXPECT_EQ(player().plays, 0);
    EXPECT_TRUE(shown().videos.empty());
    EXPECT_TRUE(s.toggle("v"));
    EXPECT_EQ(player().plays, 1);
    EXPECT_EQ(shown().videos.size(), 1u);
    EXPECT_TRUE(s.toggle("v")); // and a second tap pauses
    EXPECT_EQ(player().state, StageMediaStatus::paused);
    // An id that is no medium on this slide is refused, and the caller can tell from the result.
    EXPECT_FALSE(s.toggle("nothing"));
}

TEST_F(MediaTest, AFinishedVideoLeavesTheViewAndATapReplaysIt)
{
    MediaStage& s = make(deckOf(MediaStart::onEnter), on("s1"));
    EXPECT_EQ(player().plays, 1);
    // The position is written first because set() notifies at once, and the stage should find the
    // medium at its end when it hears of it.
    player().at = 10s;
    player().set(StageMediaStatus::ended);
    EXPECT_TRUE(shown().videos.empty());
    EXPECT_EQ(s.snapshot()[0].status, StageMediaStatus::ended);
    show.clock.advance(1s); // does not restart by itself
    EXPECT_EQ(player().plays, 1);
    EXPECT_TRUE(s.toggle("v"));
    EXPECT_EQ(player().plays, 2);
    EXPECT_EQ(player().at, 0us); // from the start
    EXPECT_EQ(shown().videos.size(), 1u);

    // A looping one stays on view at its end.
    make(deckOf(MediaStart::onEnter, {}, false, true), on("s1"));
    EXPECT_TRUE(player().looping);
    player().set(StageMediaStatus::ended);
    EXPECT_EQ(shown().videos.size(), 1u);
}

TEST_F(MediaTest, APressOnAMediumTogglesItAndAPressBesideItGoesOnToTheWindow)
{
    // The show's window advances on a press the layer does not take.
    struct Window final : QWidget {
        // Qt passes a press on to the parent when the child ignores it, so this counts the presses
        // the media layer let through.
        void mousePressEvent(QMouseEvent*) override { ++presses; }
        int presses = 0;
    } window;
    MediaStage& s = make(deckOf(MediaStart::onEnter), on("s1"));
    // The fixture owns the stage, but a parent widget deletes its children too. The guard is
    // declared after the window and so runs before the window's destructor, taking the stage out
    // and preventing a second deletion.
    const auto unparent = qScopeGuard([this] { stage->setParent(nullptr); });
    s.setParent(&window);
    window.resize(960, 540);
    s.setGeometry(0, 0, 960, 540);
    window.show();
    ASSERT_EQ(player().state, StageMediaStatus::playing);
    ASSERT_FALSE(shown().taps.empty());
    const auto layers = s.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(layers.isEmpty());
    // Later children are stacked above earlier ones, so the last is the one the mouse meets first.
    QWidget* layer = layers.back();

    // The video covers x from 100 to 500 and y from 100 to 325: (300, 200) is inside, and (800,
    // 450) is outside.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(300, 200)); // on the video
    EXPECT_EQ(player().state, StageMediaStatus::paused);
    EXPECT_EQ(window.presses, 0) << "a press on the video also reached the window";
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(800, 450)); // beside it
    EXPECT_EQ(window.presses, 1) << "a press beside the video stopped at the media layer";
    EXPECT_EQ(player().state, StageMediaStatus::paused);
}

TEST_F(MediaTest, AFlyingInVideoShowsLiveOnlyAtRest)
{
    const Effect fly = anim::recipeEffect("fly", model::EffectClass::entrance, "fly", "v",
                                          model::EffectTrigger::withPrevious, 1000);
    // The step starts at the clock's present reading, from which the flight of 1000 ms is
    // measured. The checks come at 500 ms, halfway, and at 1100 ms, once it has landed.
    make(deckOf(MediaStart::onEnter, {fly}), on("s1", 0, show.clock.now()));
    EXPECT_EQ(player().plays, 1);
    show.clock.advance(500ms);
    EXPECT_TRUE(shown().videos.empty()); // moving: the stage paints its picture
    show.clock.advance(600ms);
    EXPECT_EQ(shown().videos.size(), 1u);
}

TEST_F(MediaTest, AShapeAboveAVideoIsPaintedOverItClippedToIt)
{
    make(deckOf(MediaStart::onEnter, {}, true), on("s1"));
    QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing it to transparent also makes zero alpha mean
    // that the layer painted nothing there.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        stage->paintOver(painter, QSizeF(960, 540), 1);
    }
    EXPECT_EQ(image.pixel(300, 200), 0xFF0000FFu); // the video
    EXPECT_EQ(image.pixel(200, 310), 0xFFFF0000u); // the caption over it
    EXPECT_EQ(qAlpha(image.pixel(200, 340)), 0);   // the caption below the video: the stage's to paint
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0);

    // The laser dot over the video, never under 3 pixels.
    StageFrame frame = on("s1");
    // The pointer is given as fractions of the slide: 0.3 of 960 is 288 and 0.4 of 540 is 216, a
    // point on the video.
    frame.pointer = QPointF(0.3, 0.4);
    stage->setFrame(frame);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        stage->paintOver(painter, QSizeF(960, 540), 1);
    }
    EXPECT_EQ(image.pixel(288, 216), StagePainter::kDotArgb);
    // On so small a stage the radius is held at its minimum.
    EXPECT_EQ(StagePainter::pointerRadius(QRectF(0, 0, 160, 90)), 3.0);
}

// A caption animated over a playing video is painted over it in its state of the
// moment: half faded in halfway through a fade, elsewhere halfway through a fly-in.
TEST_F(MediaTest, AnAnimatedShapeAboveAVideoIsPaintedInItsStateOfTheMoment)
{
    // Uses whichever stage the fixture holds when called, so it also serves the second stage
    // below. Every call paints a fresh image, and nothing remains from an earlier moment.
    const auto over = [&] {
        QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        stage->paintOver(painter, QSizeF(960, 540), 1);
        painter.end();
        return image.pixelColor(200, 310); // the caption's place over the video
    };
    const QColor red(0xFF, 0, 0);
    const Effect fade = anim::recipeEffect("fade", model::EffectClass::entrance, "fade", "cap",
                                           model::EffectTrigger::withPrevious, 1000);
    make(deckOf(MediaStart::onEnter, {fade}, true), on("s1", 0, show.clock.now()));
    show.clock.advance(500ms);
    // An even blend halfway would give about 128 of both red and blue. The wide limits check that
    // both colours are there without fixing the exact course of the fade.
    const QColor half = over();
    EXPECT_GT(half.red(), 60) << "the caption halfway faded in is not painted over the video";
    EXPECT_LT(half.red(), 200) << "the caption halfway faded in is painted whole";
    EXPECT_GT(half.blue(), 60) << "the video does not show through the caption halfway faded in";
    show.clock.advance(600ms);
    // At 1100 ms the fade is over. Equality covers alpha and blue as well, so no trace of the
    // video may remain.
    EXPECT_EQ(over(), red) << "the caption faded in is not painted whole";

    const Effect fly = anim::recipeEffect("fly", model::EffectClass::entrance, "fly", "cap",
                                          model::EffectTrigger::withPrevious, 1000);
    // The clock runs on from the first half, so the new step has to start at its present reading,
    // not at zero.
    make(deckOf(MediaStart::onEnter, {fly}, true), on("s1", 0, show.clock.now()));
    show.clock.advance(500ms);
    EXPECT_NE(over(), red) << "the caption halfway through its flight is painted where it comes to rest";
    show.clock.advance(600ms);
    EXPECT_EQ(over(), red) << "the caption at the end of its flight is not painted where it rests";
}

TEST_F(MediaTest, AMediumThatCannotPlayShowsItsNoticeOnceAsked)
{
    make(deckOf(MediaStart::onClick, {}, false, false, "gone"), on("s1")); // no play file
    ASSERT_EQ(stage->snapshot().size(), 1u);
    EXPECT_EQ(stage->snapshot()[0].status, StageMediaStatus::failed);
    EXPECT_EQ(stage->snapshot()[0].step, 1); // it keeps its click step
    EXPECT_TRUE(shown().notices.empty());
    // The toggle fails, but it counts as asking: from here on the notice is shown. The curtain
    // below then hides it, as it does a picture.
    EXPECT_FALSE(stage->toggle("v"));
    ASSERT_EQ(shown().notices.size(), 1u);
    StageFrame covered = on("s1");
    covered.curtain = StageCurtain::white;
    stage->setFrame(covered);
    EXPECT_TRUE(shown().notices.empty());

    // Starting on entry is itself a request to play, so the notice appears without a tap.
    make(deckOf(MediaStart::onEnter, {}, false, false, "broken"), on("s1")); // the player fails: asked at once
    EXPECT_EQ(stage->snapshot()[0].status, StageMediaStatus::failed);
    EXPECT_EQ(shown().notices.size(), 1u);

    // The stage's own notice: the medium's box dimmed, a light play mark, struck out in red.
    const QRectF box = shown().notices[0].second.boundingRect();
    // The mark is sized from the shorter side: 0.3 of 225 is 67.5. The light colour is sampled a
    // quarter of that, about 17 pixels, right of the centre, clear of the red stroke that crosses
    // the centre.
    const double side = std::min(box.width(), box.height()) * 0.3;
    const QPointF c = box.center();
    QImage image(960, 540, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        stage->paintOver(painter, QSizeF(960, 540), 1);
    }
    const auto at = [&](QPointF p) { return QColor::fromRgba(image.pixel(p.toPoint())); };
    // Three pixels in from the corner is well away from the mark, so this sees the dimming alone:
    // dark and partly transparent.
    const QColor corner = at(box.topLeft() + QPointF(3, 3));
    EXPECT_TRUE(corner.alpha() > 120 && corner.alpha() < 200 && corner.red() < 10) << "the box is not dimmed";
    const QColor play = at(c + QPointF(side / 4, 0));
    EXPECT_TRUE(play.alpha() > 200 && play.red() > 200 && play.green() > 200) << "no light play mark";
    const QColor strike = at(c);
    EXPECT_TRUE(strike.red() > 200 && strike.green() < 120) << "the play mark is not struck out";
    EXPECT_EQ(qAlpha(image.pixel((box.topLeft() - QPointF(3, 3)).toPoint())), 0) << "the notice reaches outside";

    // A notice painter of the holder's takes the notice's place, over the same box.
    std::vector<QRectF> boxes;
    // The painter receives the medium's outline as a polygon. Collecting the boxes shows that it
    // is called once for the one notice; the image is not examined again.
    stage->setNoticePainter([&boxes](QPainter&, const QPolygonF& box) { boxes.push_back(box.boundingRect()); });
    {
        QPainter painter(&image);
        stage->paintOver(painter, QSizeF(960, 540), 1);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], shown().notices[0].second.boundingRect());
}

TEST_F(MediaTest, DeveloperKeysFindTheStageLastShownUnderThemUntilItGoes)
{
    MediaStage& s = make(deckOf(MediaStart::onEnter), on("s1"));
    EXPECT_EQ(MediaStage::keyed(QStringLiteral("midia")), nullptr);
    EXPECT_TRUE(MediaStage::keyedReport(QStringLiteral("midia")).is_null());
    // A stage has no key until one is set, and a new key replaces the old one, so the first name
    // stops finding it.
    s.setKey(QStringLiteral("midia"));
    EXPECT_EQ(MediaStage::keyed(QStringLiteral("midia")), &s);
    const auto report = MediaStage::keyedReport(QStringLiteral("midia"));
    EXPECT_EQ(report["chave"], "midia");
    ASSERT_EQ(report["corridas"].size(), 1u);
    EXPECT_EQ(report["corridas"][0]["id"], "v");
    s.setKey(QStringLiteral("midia-publico"));
    EXPECT_EQ(MediaStage::keyed(QStringLiteral("midia")), nullptr) << "moved to the other key";
    // The reference s is dead after this. The new stage was given no key, so a result here would
    // mean that the old entry had outlived its stage.
    make(deckOf(MediaStart::onEnter), on("s1")); // the first stage goes
    EXPECT_EQ(MediaStage::keyed(QStringLiteral("midia-publico")), nullptr);
}

TEST_F(MediaTest, LateOpeningsOfDroppedRunsAreDisposed)
{
    // Has to be set before make(), since the stage asks for its players while it is being built.
    backend.later = true;
    MediaStage& s = make(deckOf(MediaStart::onEnter), on("s1"));
    EXPECT_EQ(s.snapshot()[0].status, StageMediaStatus::opening);
    s.setFrame(on("s2"));
    // The answer arrives after the slide was left. The stage must dispose of the player it no
    // longer wants and must not start it.
    backend.pending.front()();
    EXPECT_TRUE(player().disposed);
    EXPECT_EQ(player().plays, 0);

    // A new revision drops and reopens the players of the slide.
    backend.later = false;
    const Presentation deck = deckOf(MediaStart::onEnter);
    make(deck, on("s1"));
    // Holds the first player, because reopening the same path replaces the backend's entry. The
    // pointer then allows both checks: the old one disposed, and a different one in its place.
    const std::shared_ptr<FakePlayer> first = backend.players.at("/media/vi");
    stage->setPresentation(deckOf(MediaStart::onEnter));
    EXPECT_TRUE(first->disposed);
    EXPECT_NE(backend.players.at("/media/vi"), first);
    // The count belongs to the new player, which starts again by itself as an entry medium.
    EXPECT_EQ(player().plays, 1);
}

} // namespace media_stage_test
