// The views of a tab over one document: its shared pictures, its thumbnail feeds and
// its missing-fonts watch, driven by hand-run frames.
#include "core/app/document_images.h"
#include "core/app/missing_fonts_watch.h"
#include "core/slides/slide_thumbnail_feed.h"

#include "model/document/change.h"
#include "model/document/document_state.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/tests/real_deck.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_list.h"
#include "render/fonts/font_registry.h"
#include "render/frames/frame_clock.h"
#include "render/frames/frame_count.h"
#include "render/pictures/picture_decoder.h"

#include "core/tests/session_support.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

namespace tab_views_test {

using namespace pellavo;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;
using core::DocumentImages;
using core::MissingFontsWatch;
using core::SlideThumbnailFeed;
using render::FontRegistry;
using render::FrameClock;

namespace {

// Sets nothing but the Latin font, so the family name is the single thing that differs between the
// runs of two decks.
Ref<RunProps> font(const QString& family)
{
    RunProps props;
    props.latinFont = FontRef(NamedFont{family});
    return makeRef<RunProps>(props);
}

// Builds one paragraph holding one run. Each text box therefore names exactly one family, which is
// what lets the font tests predict how many missing families a deck has.
Ref<TextBody> text(const QString& words, const QString& family = QStringLiteral("Liberation Sans"))
{
    return TextBody::empty()->copyWith({.content = TextContent::make(
                                            {Paragraph::make(ParagraphAttrs::defaults(),
                                                             {TextRun::make(words, font(family))})})});
}

// Enough texts that no 2 ms slice scans them all.
constexpr int kManySlides = 3000;

QString slideId(int i)
{
    return QStringLiteral("s") + QString::number(i);
}

// Slides s1..sN, each with a text box xN in `family` and, when asked, a picture pN of
// media "img".
Presentation deck(int slides, const QString& family = QStringLiteral("Liberation Sans"), bool pictures = false)
{
    // Each slide adds itself, its box and perhaps a picture, and five shared entities follow. So
    // deck(4) makes 4 * 2 + 5 = 13 entities, and deck(2, family, true) makes 2 * 3 + 5 = 11.
    std::vector<EntityRef> entities;
    QStringList ids;
    for (int i = 1; i <= slides; ++i) {
        const QString s = slideId(i);
        QStringList children{QStringLiteral("x%1").arg(i)};
        entities.push_back(real::shape(children[0], s, text(QStringLiteral("Slide %1").arg(i), family)));
        if (pictures) {
            // The picture id must be appended after the box id, because the next line reads it
            // back as children[1].
            children << QStringLiteral("p%1").arg(i);
            entities.push_back(real::picture(children[1], s, QStringLiteral("img")));
        }
        entities.push_back(real::slide(s, "l1", children));
        ids << s;
    }
    // Comes after the loop because the root needs the full list of slide ids. The media "img" is
    // added even to decks without pictures, so the feed tests can draw it by id.
    entities.insert(entities.end(), {real::root(ids, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                     real::layout("l1", "m1"), real::media("img")});
    return real::unchecked(entities);
}

// Replaces the text of the box on slide i.
Change typeOn(const Presentation& p, int i, const QString& words)
{
    // p has to be the state's current presentation, since the shape read from it goes into the
    // change beside its replacement.
    const QString id = QStringLiteral("x%1").arg(i);
    const auto shape = p.require<ShapeObject>(id);
    // The new text takes the default family of text(), so typing into a deck built with another
    // family changes the font of that box as well.
    return Change({{id, shape, shape->withText(text(words))}}, ChangeName(EditName::typing));
}

// Frames run by hand on the shared clock.
struct Frames {
    FrameClock& clock = FrameClock::shared();
    Frames()
    {
        core::testing::ensureApp();
        render::FrameCount::ensure();
        // The requester does nothing, so a request for a frame starts none by itself and the tests
        // decide through run() when each frame happens.
        clock.setFrameRequester([] {});
    }
    // The clock is shared and outlives this struct, so the stub requester is taken out again for
    // the next test. Tests declare Frames first, which makes it the last local to be destroyed,
    // after the feeds and documents that use the clock.
    ~Frames() { clock.setFrameRequester({}); }
    void run(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            clock.runFrame();
    }
};

// Encodes a real 8 by 8 PNG, so the image size can be read from the bytes. The counting decoder
// ignores them and paints its own picture.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A decoder that counts and answers at once with a small image.
struct CountingDecoder {
    // Shared between the struct and every decoder it hands out, so the test reads the same counter
    // that a copied or moved decoder increments.
    std::shared_ptr<int> decodes = std::make_shared<int>(0);
    render::SlideImages::Decoder decoder()
    {
        return [decodes = decodes](QByteArray, int side, QObject*, std::function<void(render::PictureResult)> done) {
            ++*decodes;
            // The side is capped at 8: a request for 200 yields 8 by 8, and one for 4 yields 4 by
            // 4.
            QImage image(std::min(side, 8), std::min(side, 8), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            done({image, nullptr});
        };
    }
};

// Handling one event can queue another, so several rounds let a short chain of queued callbacks
// run through. It does not wait for time to pass, so a caller that needs a result still has to
// poll.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(DocumentImages, FontChangesAndDecodesReachListeners)
{
    core::testing::ensureApp();
    DocumentState state(deck(2, QStringLiteral("Liberation Sans"), true));
    FontRegistry registry;
    CountingDecoder counting;
    DocumentImages images(state, [](const MediaItem&, auto done) { done(pngBytes()); }, registry, counting.decoder());
    int heard = 0;
    images.addListener([&heard] { ++heard; });

    // Runs before any picture is looked up, so the single notification can only come from the
    // registry.
    registry.setSubstitutes({{QStringLiteral("Calibri"), QStringLiteral("Carlito")}});
    EXPECT_EQ(heard, 1) << "a font change alone is news";

    // The editor's lookup and the thumbnails' lookup are one cache: one decode.
    const core::EditorImages& editor = images.forEditor();
    EXPECT_EQ(&editor, &images.forEditor());
    EXPECT_EQ(editor.images, &images);
    // The first lookup returns at once with a null image and sets the loading going; later lookups
    // pick up the result.
    EXPECT_TRUE(editor.resolve(QStringLiteral("img"), 8, 8).image.isNull()) << "not decoded yet";
    // The size is read first, then the bytes, then the decode: each answers later.
    QImage shown;
    // Bounded at ten turns, so a picture that never arrives fails the check below instead of
    // hanging the test.
    for (int i = 0; i < 10 && shown.isNull(); ++i) {
        settle();
        shown = editor.resolve(QStringLiteral("img"), 8, 8).image;
    }
    EXPECT_FALSE(shown.isNull());
    EXPECT_FALSE(images.resolver()(QStringLiteral("img"), 8, 8).image.isNull()) << "the thumbnails' lookup finds it";
    // Still one after the repeated polling and the lookup through the other resolver, all for the
    // same id and size.
    EXPECT_EQ(*counting.decodes, 1);
    EXPECT_EQ(images.store().decodeCount(), 1);
    // A lower bound, because the font change gave one notification and loading may announce more
    // than one step.
    EXPECT_GE(heard, 2) << "the decode was announced";
}

TEST(SlideThumbnailFeed, FollowsSlideVersionsPicturesAndDisposal)
{
    Frames frames;
    DocumentState state(deck(4));
    QStringList rendered;
    std::optional<bool> ready = true;
    // A hand-moved time, captured by reference like ready and rendered, so changing the local
    // variable affects feeds that already exist.
    int64_t now = 1'000'000;
    auto makeFeed = [&](int width) {
        SlideThumbnailFeed::Options options;
        options.clockUs = [&now] { return now; };
        // Painting is stubbed out because the test counts how often a draw list is built, not what
        // the pixels look like.
        options.paintList = [](QPainter&, const render::DrawList&, double, const auto&) {};
        return std::make_unique<SlideThumbnailFeed>(
            state, [](const QString&, double, double) { return QImage(); },
            [&rendered](const Presentation&, const QString& id) {
                rendered << id;
                // Every slide shows the document's picture.
                std::vector<render::DrawOpRef> ops{render::DrawImage::make(
                    id, render::DrawImageSpec{.assetId = QStringLiteral("img"), .width = 10, .height = 10})};
                return std::make_shared<const render::DrawList>(Box{0, 0, 960, 540}, std::move(ops), 0xFFFFFFFF, id);
            },
            width, [&ready](const render::DrawList&, double) { return ready; }, options);
    };
    auto feed = makeFeed(160);
    int told = 0;
    feed->addListener([&told] { ++told; });
    // Let every slide be drawn.
    const auto drain = [&] {
        // Time moves before each frame, so twelve turns cover 2,400,000 units of the fake clock
        // without any real waiting.
        for (int i = 0; i < 12; ++i) {
            now += 200'000;
            frames.run();
        }
    };
    drain();
    EXPECT_EQ(rendered.size(), 4);
    EXPECT_GT(told, 0) << "the thumbnails' news is forwarded";

    rendered.clear();
    state.apply(typeOn(state.presentation(), 3, QStringLiteral("typed")));
    drain();
    // Compares the whole list, so it also fails if slide 3 is drawn twice.
    EXPECT_EQ(rendered, QStringList{slideId(3)}) << "only the typed slide";
    rendered.clear();
    ASSERT_TRUE(state.undo());
    drain();
    // The text is back to what was drawn at the start, yet a redraw is expected: the slide's
    // version counts, not its content.
    EXPECT_EQ(rendered, QStringList{slideId(3)}) << "undoing is a new version too";

    rendered.clear();
    // Passes the very same presentation back in, so the redraws come from the reset and not from a
    // difference in content.
    state.reset(state.presentation());
    drain();
    EXPECT_EQ(rendered.size(), 4) << "a reset draws every slide again";

    // Drawn while the pictures were still loading, then the pictures arrive.
    ready = false;
    // The reset forces all four slides to be drawn while ready is false. The list is cleared after
    // that, so only the redraws caused by imagesChanged() are counted.
    state.reset(state.presentation());
    drain();
    rendered.clear();
    ready = true;
    feed->imagesChanged();
    drain();
    EXPECT_EQ(rendered.size(), 4) << "every thumbnail drawn without its pictures is drawn again";

    // The panel resizes: a new feed, and the old one hears nothing more.
    auto wider = makeFeed(240);
    // Both feeds append to the same list, so an old feed that still listened would make s1 appear
    // twice below. The drain that follows lets the new feed finish its first four slides before
    // the list is cleared.
    feed->dispose();
    drain();
    rendered.clear();
    state.apply(typeOn(state.presentation(), 1, QStringLiteral("later")));
    feed->imagesChanged();
    drain();
    EXPECT_EQ(rendered, QStringList{slideId(1)}) << "drawn by the new feed only";
    EXPECT_TRUE(feed->disposed());
}

// A save ends after a later edit: the thumbnails go on drawing the document as it
// is, not the revision the save wrote, and the save itself draws nothing.
TEST(SlideThumbnailFeed, ASaveOfAnEarlierRevisionLeavesTheThumbnailsOnTheCurrentOne)
{
    Frames frames;
    DocumentState state(deck(3));
    QStringList rendered;
    // Keeps the presentation handed to each draw, so the end of the test can tell which revision
    // the thumbnails came from.
    std::vector<Presentation> drawnFrom;
    std::optional<bool> ready = false; // the pictures still loading
    int64_t now = 1'000'000;
    SlideThumbnailFeed::Options options;
    options.clockUs = [&now] { return now; };
    options.paintList = [](QPainter&, const render::DrawList&, double, const auto&) {};
    SlideThumbnailFeed feed(
        state, [](const QString&, double, double) { return QImage(); },
        [&](const Presentation& document, const QString& id) {
            rendered << id;
            drawnFrom.push_back(document);
            std::vector<render::DrawOpRef> ops{render::DrawImage::make(
                id, render::DrawImageSpec{.assetId = QStringLiteral("img"), .width = 10, .height = 10})};
            return std::make_shared<const render::DrawList>(Box{0, 0, 960, 540}, std::move(ops), 0xFFFFFFFF, id);
        },
        160, [&ready](const render::DrawList&, double) { return ready; }, options);
    const auto drain = [&] {
        for (int i = 0; i < 12; ++i) {
            now += 200'000;
            frames.run();
        }
    };
    drain();
    state.apply(typeOn(state.presentation(), 1, QStringLiteral("saved")));
    // Taken between the two edits, so it holds the change to slide 1 but not the one to slide 2,
    // and differs from the current document when markSaved() receives it.
    const Presentation saving = state.current();
    state.apply(typeOn(state.presentation(), 2, QStringLiteral("after the save began")));
    // Draws the two edited slides now, so that anything recorded after the clearing must come from
    // the save.
    drain();
    rendered.clear();
    drawnFrom.clear();
    state.markSaved(saving);
    drain();
    EXPECT_TRUE(rendered.isEmpty()) << "a save changes no slide";
    // Every thumbnail drawn again (the pictures came): from the document as it is.
    ready = true;
    feed.imagesChanged();
    drain();
    // Also guards the loop below, which would pass without checking anything if nothing had been
    // drawn.
    EXPECT_EQ(rendered.size(), 3);
    for (const Presentation& document : drawnFrom)
        EXPECT_TRUE(document.sameAs(state.current()));
}

TEST(MissingFontsWatch, ScansInSlicesAfterFramesAndAnswersAtOnce)
{
    Frames frames;
    FontRegistry registry;
    DocumentState state(deck(3));
    // The clock and registry are given on the first call, which creates the watch. The later call
    // without options returns that same watch.
    MissingFontsWatch& watch = MissingFontsWatch::of(state, {.frames = &frames.clock, .registry = &registry});
    EXPECT_EQ(&watch, &MissingFontsWatch::of(state)) << "one watch per document";
    int finished = 0;
    watch.addListener([&finished] { ++finished; });

    // Starts the scan and answers from what is known so far. The empty result here only means that
    // no scan has finished, unlike the same check further down.
    EXPECT_TRUE(watch.missing(state.presentation()).empty());
    EXPECT_TRUE(watch.scanning());
    frames.run();
    EXPECT_EQ(watch.slices(), 0) << "the first slice comes one frame late";
    frames.run();
    EXPECT_EQ(watch.slices(), 1);
    // Frame one only waits, frame two runs the first slice, and these three leave room for the
    // scan to end and notify once.
    frames.run(3);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(watch.missing(state.presentation()).empty()) << "every family is installed";
    EXPECT_FALSE(watch.scanning());

    // A registry change rescans the unchanged deck.
    registry.setSubstitutes({{QStringLiteral("Calibri"), QStringLiteral("Carlito")}});
    (void)watch.missing(state.presentation());
    EXPECT_TRUE(watch.scanning());
    frames.run(4);
    // Counts finished scans: the first one and the one after the registry change.
    EXPECT_EQ(watch.scans(), 2);
}

TEST(MissingFontsWatch, ANewRevisionReplacesTheRunningScan)
{
    Frames frames;
    FontRegistry registry;
    DocumentState state(deck(kManySlides, QStringLiteral("Futura")));
    MissingFontsWatch& watch = MissingFontsWatch::of(state, {.frames = &frames.clock, .registry = &registry});
    (void)watch.missing(state.presentation());
    frames.run(2);
    ASSERT_TRUE(watch.scanning()) << "this many texts need more than one slice";

    // Never applied to the state. The watch scans whichever presentation is passed to missing(),
    // so this call alone replaces the running scan.
    const Presentation edited = deck(2, QStringLiteral("Garamond"));
    EXPECT_TRUE(watch.missing(edited).empty()) << "the older result meanwhile";
    for (int i = 0; i < 200 && watch.scanning(); ++i)
        frames.run();
    ASSERT_FALSE(watch.scanning());
    EXPECT_EQ(watch.scans(), 1) << "the replaced scan never finished";
    const auto found = watch.missing(edited);
    // Two boxes use the family but it is listed once, and Futura from the abandoned scan is
    // absent. The assertion also protects the access to found[0].
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].family, "Garamond");
}

TEST(MissingFontsWatch, KeepsOutOfFramesRightAfterAThumbnailSlice)
{
    Frames frames;
    FontRegistry registry;
    DocumentState state(deck(kManySlides, QStringLiteral("Futura")));
    MissingFontsWatch& watch = MissingFontsWatch::of(state, {.frames = &frames.clock, .registry = &registry});
    (void)watch.missing(state.presentation());
    // One frame of delay and one slice, which leaves the large deck partly scanned.
    frames.run(2);
    ASSERT_EQ(watch.slices(), 1);
    // The thumbnails ran a slice at the end of the last frame: the watch sits this
    // frame out and slices again in the one after.
    render::BackgroundSlices::markBusy();
    frames.run();
    EXPECT_EQ(watch.slices(), 1);
    frames.run();
    EXPECT_EQ(watch.slices(), 2);
    // The limit only stops a scan that never ends; the loop normally leaves as soon as scanning()
    // turns false.
    for (int i = 0; i < 2000 && watch.scanning(); ++i)
        frames.run();
    EXPECT_GE(watch.slices(), 3) << "a large deck takes several slices";
    // All 3000 boxes name the same family, so they add up to one entry.
    EXPECT_EQ(watch.missing(state.presentation()).size(), 1u);
}

TEST(MissingFontsWatch, DiesWithItsDocument)
{
    Frames frames;
    FontRegistry registry;
    // A weak pointer, so watching the companion does not keep it alive. The clock and registry are
    // declared outside the block and outlive the document.
    std::weak_ptr<void> companion;
    {
        DocumentState state(deck(50, QStringLiteral("Futura")));
        MissingFontsWatch& watch = MissingFontsWatch::of(state, {.frames = &frames.clock, .registry = &registry});
        (void)watch.missing(state.presentation());
        companion = state.companion(QStringLiteral("missing-fonts-watch"));
        // Without this check, a lookup that found nothing would give an expired pointer and let
        // the final expectation pass for the wrong reason.
        ASSERT_FALSE(companion.expired());
    }
    EXPECT_TRUE(companion.expired());
    // No frame ran inside the block, so the scan's first callback was still waiting when the
    // document was destroyed. Running frames now shows that it no longer reaches the watch.
    frames.run(4); // its pending callbacks find nobody
}

} // namespace tab_views_test
