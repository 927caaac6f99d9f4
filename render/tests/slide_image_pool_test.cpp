#include "render/raster/slide_image_pool.h"

#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/codec/document_codec.h"
#include "formats/tests/corpus_files.h"
#include "model/decks/reference_decks.h"
#include "model/document/slide.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"
#include "render/canvas/canvas.h"
#include "render/drawlist/draw_list.h"
#include "render/decode/pixel_limit.h"
#include "render/slide/slide_renderer.h"
#include "render/tests/gui_app.h"
#include "render/text/slide_text_layouter.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace pellavo;
using render::SlideImageFormat;

namespace {

// A picture made from its id and size alone, so every thread gets the same pixels.
QImage poolTestPicture(const QString& id, double width, double height)
{
    const int w = std::clamp(int(width), 1, 512);
    const int h = std::clamp(int(height), 1, 512);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    const uint hue = qHash(id) % 360;
    image.fill(QColor::fromHsv(int(hue), 180, 200));
    QPainter painter(&image);
    painter.setPen(QColor::fromHsv(int(359 - hue), 255, 90));
    painter.drawLine(0, 0, w - 1, h - 1);
    return image;
}

// Every slide of the decks, drawn one at a time on this thread as export used to.
std::vector<QByteArray> drawnOneAtATime(const std::vector<render::SlideImageDeckRef>& decks,
                                        const render::SlideImageRequest& request)
{
    std::vector<QByteArray> files;
    for (const render::SlideImageDeckRef& deck : decks) {
        render::SlideTextLayouter layouter(gui_app::loadedRegistry());
        render::SlideRenderer renderer(deck->fieldValues, layouter);
        for (const auto& slide : deck->presentation.slides()) {
            const render::DrawListRef list = renderer.renderSlide(deck->presentation, slide->id());
            files.push_back(render::SlideImageExport::renderFile(*list, request.format, request.width,
                                                                 render::SlideImagePool::heightFor(*list, request.width),
                                                                 request.quality, deck->pictures)
                                .get()
                                .bytes);
        }
    }
    return files;
}

// The same slides, every slide of every deck asked of the pool at once.
std::vector<QByteArray> drawnByPool(const std::vector<render::SlideImageDeckRef>& decks,
                                    const render::SlideImageRequest& request, int threads)
{
    render::SlideImagePool pool(gui_app::loadedRegistry(), threads);
    EXPECT_EQ(pool.threads(), threads);
    std::vector<std::future<render::SlideImageFile>> futures;
    for (const render::SlideImageDeckRef& deck : decks)
        for (const auto& slide : deck->presentation.slides())
            futures.push_back(pool.draw(deck, slide->id(), request));
    std::vector<QByteArray> files;
    for (auto& future : futures)
        files.push_back(future.get().bytes);
    return files;
}

// Counts a pool's `settled` calls. They come on the drawing thread after the
// future is ready, so a caller that has its file may not have been told yet.
class SettledCount {
public:
    void add()
    {
        const std::lock_guard lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    // The count once it reaches `wanted`, or after a long wait for it.
    int waitFor(int wanted)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_count >= wanted; });
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

render::SlideImageDeckRef poolDeck(model::Presentation presentation, render::PictureResolver pictures)
{
    return std::make_shared<const render::SlideImageDeck>(
        render::SlideImageDeck{std::move(presentation), std::move(pictures), {}});
}

} // namespace

TEST(SlideImagePool, SlidesDrawnAtOnceAreTheBytesOfSlidesDrawnOneAtATime)
{
    model::ReferenceDeck photos(QStringLiteral("pp"));
    model::ReferenceDeck texts(QStringLiteral("tx"));
    model::ReferenceDeck tall(QStringLiteral("pt"));
    std::atomic<int> pictureCalls{0};
    const render::PictureResolver pictures = [&](const QString& id, double w, double h) {
        ++pictureCalls;
        return poolTestPicture(id, w, h);
    };
    const std::vector<render::SlideImageDeckRef> decks{
        poolDeck(model::photoDeck(photos, 8, 400, 300, 3, 9), pictures),
        poolDeck(model::textDeck(texts), {}),
        poolDeck(model::photoDeck(tall, 4, 300, 400, 2, 5), pictures),
    };
    struct Case {
        SlideImageFormat format;
        int width;
        int threads;
    };
    for (const Case& c : {Case{SlideImageFormat::png, 640, 4}, Case{SlideImageFormat::jpeg, 320, 3},
                          Case{SlideImageFormat::png, 208, 1}}) {
        SCOPED_TRACE(testing::Message() << (c.format == SlideImageFormat::png ? "png " : "jpeg ") << c.width << " px, "
                                        << c.threads << " threads");
        const render::SlideImageRequest request{c.format, c.width, 85};
        const std::vector<QByteArray> expected = drawnOneAtATime(decks, request);
        ASSERT_EQ(expected.size(), 15u);
        // The slides differ from one another, so a mix-up of order would show.
        EXPECT_GT(std::set<QByteArray>(expected.begin(), expected.end()).size(), 10u);
        const QImage first = QImage::fromData(expected.front());
        EXPECT_EQ(first.width(), c.width);
        EXPECT_EQ(first.height(), c.width * 9 / 16);
        const int callsBefore = pictureCalls;
        const std::vector<QByteArray> pooled = drawnByPool(decks, request, c.threads);
        EXPECT_GT(pictureCalls, callsBefore);
        ASSERT_EQ(pooled.size(), expected.size());
        for (size_t i = 0; i < pooled.size(); ++i)
            EXPECT_TRUE(pooled[i] == expected[i]) << "slide " << i;
    }
}

TEST(SlideImagePool, ALongDeckOnOneThreadDrawsAsSlideBySlideAndTellsEachSlidePainted)
{
    // More slides than a thread draws with one renderer, so that it starts afresh midway.
    model::ReferenceDeck photos(QStringLiteral("lp"));
    std::mutex mutex;
    std::map<QString, int> painted;
    render::SlideImageDeck deck{model::photoDeck(photos, 3, 120, 160, 2, 110), poolTestPicture, {}};
    deck.painted = [&](const render::DrawList& list) {
        const std::lock_guard lock(mutex);
        ++painted[list.sourceId];
    };
    const auto shared = std::make_shared<const render::SlideImageDeck>(std::move(deck));
    const render::SlideImageRequest request{SlideImageFormat::png, 160, 85};
    const std::vector<QByteArray> expected = drawnOneAtATime({shared}, request);
    ASSERT_EQ(expected.size(), 110u);
    painted.clear();
    const std::vector<QByteArray> drawn = drawnByPool({shared}, request, 1);
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(drawn[i], expected[i]) << "slide " << i + 1;
    ASSERT_EQ(painted.size(), 110u);
    for (const auto& slide : shared->presentation.slides())
        EXPECT_EQ(painted[slide->id()], 1) << "told once, with the slide's own list";
}

TEST(SlideImagePool, AFailedSlideFailsItsOwnFileOnly)
{
    model::ReferenceDeck texts(QStringLiteral("tx"));
    const auto deck = poolDeck(model::textDeck(texts), {});
    const QString slide = deck->presentation.slides().front()->id();
    render::SlideImagePool pool(gui_app::loadedRegistry(), 2);
    std::future<render::SlideImageFile> missing = pool.draw(deck, QStringLiteral("no-such-slide"), {});
    std::future<render::SlideImageFile> tooLarge =
        pool.draw(deck, slide, render::SlideImageRequest{SlideImageFormat::png, 200000, 90});
    std::future<render::SlideImageFile> good = pool.draw(deck, slide, render::SlideImageRequest{SlideImageFormat::png, 96, 90});
    EXPECT_THROW((void)missing.get(), std::logic_error);
    EXPECT_THROW((void)tooLarge.get(), render::ImageOverPixelLimit);
    const QImage image = QImage::fromData(good.get().bytes);
    EXPECT_EQ(image.size(), QSize(96, 54));
}

TEST(SlideImagePool, ListsFilesOfTheirOwnSizeAndCancelledSlidesAreNotDrawn)
{
    model::ReferenceDeck photos(QStringLiteral("pp"));
    std::atomic<int> pictureCalls{0};
    const auto deck = poolDeck(model::photoDeck(photos, 6, 400, 300, 3, 9), [&](const QString& id, double w, double h) {
        ++pictureCalls;
        return poolTestPicture(id, w, h);
    });
    std::vector<QString> ids;
    for (const auto& slide : deck->presentation.slides())
        ids.push_back(slide->id());
    render::SlideImagePool pool(gui_app::loadedRegistry(), 3);

    // A list drawn on the pool paints as the list a renderer of this thread draws.
    render::SlideTextLayouter layouter(gui_app::loadedRegistry());
    render::SlideRenderer renderer({}, layouter);
    const auto painted = [&](const render::DrawList& list) {
        return render::SlideImageExport::renderFileHere(list, SlideImageFormat::png, 320, 180, 90, deck->pictures).bytes;
    };
    for (const QString& id : ids) {
        const render::DrawListRef here = renderer.renderSlide(deck->presentation, id);
        const render::DrawListRef pooled = pool.drawList(deck, id).get();
        EXPECT_EQ(pooled->box, here->box);
        EXPECT_EQ(pooled->ops.size(), here->ops.size()) << id.toStdString();
        EXPECT_TRUE(painted(*pooled) == painted(*here)) << id.toStdString();
    }

    // A size of the caller's, and every file tells it is done once its future
    // is ready: the export jobs collect the file when told.
    SettledCount settled;
    render::SlideImageRequest request{SlideImageFormat::png, 640, 90};
    request.sizeOf = [](const model::Box&) { return std::pair<int, int>(100, 40); };
    std::promise<void> stored;
    const std::shared_future<void> storedGate = stored.get_future().share();
    std::shared_future<render::SlideImageFile> sizedFile;
    std::atomic<bool> readyWhenSettled{false};
    sizedFile = pool.draw(deck, ids.front(), request, [&] {
                        storedGate.wait();
                        readyWhenSettled = sizedFile.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                        settled.add();
                    }).share();
    stored.set_value();
    const QImage sized = QImage::fromData(sizedFile.get().bytes);
    EXPECT_EQ(sized.size(), QSize(100, 40));
    EXPECT_EQ(settled.waitFor(1), 1);
    EXPECT_TRUE(readyWhenSettled);

    // Slides asked under a cancelled token fail without being drawn; those of
    // another token are drawn as usual.
    int callsBefore = pictureCalls;
    (void)pool.draw(deck, ids.front(), request, [&] { settled.add(); }).get();
    const int callsOfOne = pictureCalls - callsBefore;
    ASSERT_GT(callsOfOne, 0);
    auto cancel = std::make_shared<formats::CancelToken>();
    cancel->cancel();
    callsBefore = pictureCalls;
    std::vector<std::future<render::SlideImageFile>> dropped;
    for (const QString& id : ids)
        dropped.push_back(pool.draw(deck, id, request, [&] { settled.add(); }, cancel));
    auto drawn = pool.draw(deck, ids.front(), request, [&] { settled.add(); }, std::make_shared<formats::CancelToken>());
    for (auto& file : dropped)
        EXPECT_THROW((void)file.get(), render::SlideImageCancelled);
    EXPECT_THROW((void)pool.drawList(deck, ids.front(), cancel).get(), render::SlideImageCancelled);
    EXPECT_FALSE(QImage::fromData(drawn.get().bytes).isNull());
    EXPECT_EQ(pictureCalls - callsBefore, callsOfOne) << "only the slide not cancelled asked for its pictures";
    EXPECT_EQ(settled.waitFor(int(ids.size()) + 3), int(ids.size()) + 3);
}

TEST(SlideImagePool, SlidesAskedOneAfterAnotherKeepToTheFirstThreadsAndABatchOfListsTakesAThreadForEveryTwo)
{
    // What a thread has loaded to draw (a font engine per size) is its own: small
    // exports one after another land on the same threads, so they find it loaded.
    model::ReferenceDeck photos(QStringLiteral("wt"));
    const auto deck = poolDeck(model::photoDeck(photos, 3, 120, 160, 2, 4), poolTestPicture);
    std::vector<QString> ids;
    for (const auto& slide : deck->presentation.slides())
        ids.push_back(slide->id());
    ASSERT_EQ(ids.size(), 4u);
    render::SlideImagePool pool(gui_app::loadedRegistry(), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // every thread waiting for work
    std::mutex mutex;
    std::vector<std::thread::id> drawers;
    const auto drawnOn = [&] {
        const std::lock_guard lock(mutex);
        drawers.push_back(std::this_thread::get_id());
    };
    const render::SlideImageRequest request{SlideImageFormat::png, 64, 90};
    SettledCount settled;
    for (int n = 0; n < 12; ++n) {
        (void)pool.draw(deck, ids[size_t(n) % ids.size()], request, [&] {
                  drawnOn();
                  settled.add();
              }).get();
        // The thread is idle again before the next slide is asked for.
        ASSERT_EQ(settled.waitFor(n + 1), n + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // (A thread late to go idle, the machine being busy, may hand one slide to the next.)
    std::map<std::thread::id, int> perThread;
    for (const auto& id : drawers)
        ++perThread[id];
    int most = 0;
    for (const auto& [id, count] : perThread)
        most = std::max(most, count);
    EXPECT_LE(perThread.size(), 2u) << "one slide at a time is drawn by the first idle thread";
    EXPECT_GE(most, 10);

    // Slides asked together: files go to every thread, a thread each; draw lists,
    // mostly laid-out text, take a thread for every two of them, up to all, since a
    // thread new to a deck makes its font engines again. Each slide is drawn once.
    struct Held {
        std::shared_future<void> gate;
        std::atomic<int> waiting{0};
        SettledCount done;
        void hold()
        {
            ++waiting;
            gate.wait(); // holds its thread, so that another must take the next
            done.add();
        }
    };
    // A thread may still be leaving hold() when the next case makes a new Held:
    // each holds its own reference while it is inside.
    std::shared_ptr<Held> held;
    auto listing = std::make_shared<render::SlideImageDeck>(*deck);
    listing->listed = [&](const QString&, const render::DrawList&) {
        drawnOn();
        const std::shared_ptr<Held> mine = held;
        mine->hold();
    };
    const render::SlideImageDeckRef listDeck = listing;
    struct Case {
        bool lists;
        int slides;
        size_t threads;
    };
    for (const Case& c : {Case{false, 3, 3}, Case{false, 4, 4}, Case{true, 1, 1}, Case{true, 3, 2},
                          Case{true, 4, 2}, Case{true, 5, 3}, Case{true, 8, 4}, Case{true, 12, 4}}) {
        SCOPED_TRACE(testing::Message() << (c.lists ? "lists " : "files ") << c.slides);
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // every thread idle again
        drawers.clear();
        held = std::make_shared<Held>();
        std::promise<void> release;
        held->gate = release.get_future().share();
        std::vector<std::future<render::SlideImageFile>> files;
        std::vector<std::future<render::DrawListRef>> lists;
        for (int n = 0; n < c.slides; ++n) {
            const QString& id = ids[size_t(n) % ids.size()];
            if (c.lists)
                lists.push_back(pool.drawList(listDeck, id));
            else
                files.push_back(pool.draw(deck, id, request, [&] {
                    drawnOn();
                    const std::shared_ptr<Held> mine = held;
                    mine->hold();
                }));
        }
        // Each thread holds its first slide; the rest wait for them.
        for (int spin = 0; spin < 1000 && held->waiting < int(c.threads); ++spin)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // time for a thread too many
        EXPECT_EQ(held->waiting, int(c.threads)) << "slides drawn at once";
        release.set_value();
        for (auto& file : files)
            EXPECT_FALSE(QImage::fromData(file.get().bytes).isNull());
        for (auto& list : lists)
            EXPECT_TRUE(list.get());
        ASSERT_EQ(held->done.waitFor(c.slides), c.slides);
        const std::lock_guard lock(mutex);
        EXPECT_EQ(int(drawers.size()), c.slides);
        EXPECT_EQ(std::set<std::thread::id>(drawers.begin(), drawers.end()).size(), c.threads);
    }
}

TEST(SlideImagePool, AThreadWokenForASlideAnotherTookIsIdleForTheNextList)
{
    // A file asked while a thread finishes its slide wakes an idle thread, and the
    // finishing thread, awake already, takes the file first. The woken thread must
    // count as idle again, not as drawing the deck: a draw list of the deck asked
    // next would otherwise wake nobody and wait for that thread's next idle purge.
    model::ReferenceDeck photos(QStringLiteral("wk"));
    const auto deck = poolDeck(model::photoDeck(photos, 2, 40, 60, 2, 3), poolTestPicture);
    std::vector<QString> ids;
    for (const auto& slide : deck->presentation.slides())
        ids.push_back(slide->id());
    ASSERT_EQ(ids.size(), 3u);
    const render::SlideImageRequest request{SlideImageFormat::png, 32, 90};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        render::SlideImagePool pool(gui_app::loadedRegistry(), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // both threads waiting for work
        std::promise<std::future<render::SlideImageFile>> second;
        auto secondAsked = second.get_future();
        (void)pool.draw(deck, ids[0], request, [&] {
                  // On the drawing thread, which takes the next slide as soon as this returns.
                  second.set_value(pool.draw(deck, ids[1], request));
              }).get();
        EXPECT_FALSE(secondAsked.get().get().bytes.isEmpty());
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the drawing thread idle again
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(pool.drawList(deck, ids[2]).get());
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        EXPECT_LT(waited.count(), 250) << "a list waited " << waited.count() << " ms for a thread to look";
    }
}

TEST(SlideImagePool, HeightFollowsTheSlideAspect)
{
    struct Case {
        double boxWidth;
        double boxHeight;
        int width;
        int height;
    };
    for (const Case& c : {Case{960, 540, 1920, 1080}, Case{720, 540, 1000, 750}, Case{0, 540, 400, 300},
                          Case{1000, 1, 100, 1}, Case{1000, 0.004, 100, 1}, Case{3, 2, 5, 3}}) {
        const render::DrawList list(model::Box{0, 0, c.boxWidth, c.boxHeight}, {}, 0xFFFFFFFF, QString());
        EXPECT_EQ(render::SlideImagePool::heightFor(list, c.width), c.height) << c.boxWidth << " x " << c.boxHeight;
    }
}

TEST(SlideImagePool, CorpusSlidesDrawnAtOnceAreTheBytesOfSlidesDrawnOneAtATime)
{
    const QStringList files = formats::testing::pptxCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no PPTX corpus at " PELLAVO_SHARED_DATA "/pptx-corpus";
    formats::installFormatCodecs();
    std::vector<render::SlideImageDeckRef> decks;
    for (const QString& file : files) {
        auto actor = formats::DocumentActor::spawn();
        try {
            decks.push_back(poolDeck(actor->open(file).result.get().presentation, poolTestPicture));
        } catch (const std::exception&) {
            continue; // decks the reader refuses are the reader tests' business
        }
    }
    ASSERT_GT(decks.size(), 20u);
    const render::SlideImageRequest request{SlideImageFormat::png, 480, 90};
    const std::vector<QByteArray> expected = drawnOneAtATime(decks, request);
    const std::vector<QByteArray> pooled = drawnByPool(decks, request, 4);
    ASSERT_EQ(pooled.size(), expected.size());
    for (size_t i = 0; i < pooled.size(); ++i)
        EXPECT_TRUE(pooled[i] == expected[i]) << "slide " << i;

    // Each deck's first slide alone, as a person exports the current slide: the
    // other threads idle, its shadows' blurs spread over the helpers.
    const render::SlideImageRequest wide{SlideImageFormat::png, 1280, 90};
    render::SlideImagePool pool(gui_app::loadedRegistry(), 4);
    const int64_t blursBefore = render::gaussianBlurCount();
    for (size_t d = 0; d < decks.size(); ++d) {
        if (decks[d]->presentation.slides().empty())
            continue;
        const QString first = decks[d]->presentation.slides().front()->id();
        render::SlideTextLayouter layouter(gui_app::loadedRegistry());
        render::SlideRenderer renderer(decks[d]->fieldValues, layouter);
        const render::DrawListRef list = renderer.renderSlide(decks[d]->presentation, first);
        const QByteArray alone = render::SlideImageExport::renderFile(*list, wide.format, wide.width,
                                                                      render::SlideImagePool::heightFor(*list, wide.width),
                                                                      wide.quality, decks[d]->pictures)
                                     .get()
                                     .bytes;
        EXPECT_TRUE(pool.draw(decks[d], first, wide).get().bytes == alone) << "first slide of deck " << d;
    }
    EXPECT_GT(render::gaussianBlurCount() - blursBefore, 20) << "the corpus's shadows were blurred";
}

namespace {

// A deck of slides each holding one table with text in every cell, nothing else.
model::Presentation tableDeck(model::ReferenceDeck& deck, int slides)
{
    for (int i = 0; i < slides; ++i) {
        const QString slideId = deck.prefix() + QStringLiteral("_s%1").arg(i);
        const QString tableId = slideId + QStringLiteral("_table");
        std::vector<model::TableModel::Row> rows;
        for (int r = 0; r < 3; ++r) {
            model::TableModel::Row row;
            for (int c = 0; c < 4; ++c) {
                model::TableCellData cell;
                cell.body = model::TextBody::plain(QStringLiteral("slide %1 cell %2.%3").arg(i).arg(r).arg(c));
                row.push_back(model::makeRef<model::TableCellData>(std::move(cell)));
            }
            rows.push_back(std::move(row));
        }
        model::ObjectBase base;
        base.parentId = slideId;
        base.frame = model::EmuFrame(deck.x(0.1), deck.y(0.2), deck.x(0.8), deck.y(0.5));
        deck.add(model::makeRef<model::TableObject>(
            tableId, std::move(base),
            model::makeRef<model::TableModel>(std::vector<int64_t>(4, deck.x(0.2)), std::vector<int64_t>(3, 370840),
                                              std::move(rows))));
        deck.add(model::makeRef<model::Slide>(slideId, deck.layoutId(QStringLiteral("blank")), QString(), false,
                                              nullptr, std::nullopt, true, QStringList{tableId}, nullptr,
                                              model::AnimationTimeline::empty()));
        deck.addSlide(slideId);
    }
    return deck.build();
}

// The slides whose table some resolution still holds: its cells' memos find it.
int slidesStillResolved(const model::Presentation& presentation)
{
    int held = 0;
    for (const auto& slide : presentation.slides()) {
        const auto table = presentation.find<model::TableObject>(slide->children().front());
        const auto& cells = table->model()->rows;
        held += std::any_of(cells.begin(), cells.end(), [](const model::TableModel::Row& row) {
            return std::any_of(row.begin(), row.end(), [](const auto& cell) { return cell->resolved.load() != nullptr; });
        });
    }
    return held;
}

} // namespace

// An export draws every slide once; what a thread keeps between slides must not grow
// with the deck, or a long deck's export holds the resolution of every slide written.
TEST(SlideImagePool, SlidesDrawnAreLetGoOnceAnsweredAndDrawnAgainTheSame)
{
    model::ReferenceDeck tables(QStringLiteral("tb"));
    const auto deck = poolDeck(tableDeck(tables, 60), {});
    std::vector<QString> ids;
    for (const auto& slide : deck->presentation.slides())
        ids.push_back(slide->id());
    const auto painted = [&](const render::DrawList& list) {
        return render::SlideImageExport::renderFileHere(list, SlideImageFormat::png, 320, 180, 90, {}).bytes;
    };
    std::vector<QByteArray> expected;
    {
        render::SlideTextLayouter layouter(gui_app::loadedRegistry());
        render::SlideRenderer renderer({}, layouter);
        for (const QString& id : ids)
            expected.push_back(painted(*renderer.renderSlide(deck->presentation, id)));
        EXPECT_EQ(slidesStillResolved(deck->presentation), 60) << "a renderer keeps what it drew";
        renderer.forgetSlide(deck->presentation, ids[7]);
        EXPECT_EQ(slidesStillResolved(deck->presentation), 59) << "but not a slide it was told to forget";
        EXPECT_TRUE(painted(*renderer.renderSlide(deck->presentation, ids[7])) == expected[7]);
    }
    ASSERT_EQ(slidesStillResolved(deck->presentation), 0);

    struct Case {
        const char* road;
        int threads;
        bool lists;
    };
    for (const Case& c : {Case{"lists, as the PDF is made", 1, true}, Case{"lists", 3, true},
                          Case{"image files", 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.road << ", " << c.threads << " threads");
        render::SlideImagePool pool(gui_app::loadedRegistry(), c.threads);
        const render::SlideImageRequest request{SlideImageFormat::png, 320, 90};
        for (int pass = 0; pass < 2; ++pass) { // a slide asked again is drawn again, the same
            std::vector<std::future<render::DrawListRef>> lists;
            std::vector<std::future<render::SlideImageFile>> files;
            for (const QString& id : ids) {
                if (c.lists)
                    lists.push_back(pool.drawList(deck, id));
                else
                    files.push_back(pool.draw(deck, id, request));
            }
            for (size_t i = 0; i < ids.size(); ++i) {
                const QByteArray bytes = c.lists ? painted(*lists[i].get()) : files[i].get().bytes;
                EXPECT_TRUE(bytes == expected[i]) << "pass " << pass << ", slide " << i;
            }
            EXPECT_EQ(slidesStillResolved(deck->presentation), 0) << "pass " << pass;
        }
    }
}
