#include "render/raster/slide_image_pool.h"

#include "formats/codec/document_codec.h"
#include "model/base/worker_pool.h"
#include "render/canvas/canvas.h"
#include "render/canvas/draw_cancel.h"
#include "render/drawlist/draw_list.h"
#include "render/fonts/font_registry.h"
#include "render/canvas/helper_threads.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QThread>


#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace pellavo::render {

namespace {

// The drawing state one thread keeps for one deck.
struct ThreadDeckDrawing {
    std::weak_ptr<const SlideImageDeck> deck;
    std::unique_ptr<SlideTextLayouter> layouter;
    std::unique_ptr<SlideRenderer> renderer;
    int drawn = 0;
};

constexpr size_t kDecksPerThread = 2;
// Slides a thread draws with one renderer before it starts afresh. Each slide's
// own lists, objects and paragraphs go once it is drawn; a fresh start also lets
// go of what that does not reach (the faces looked up), and the masters' and
// layouts' drawing, shared by the slides, is made again.
constexpr int kSlidesPerRenderer = 48;
constexpr auto kIdlePurge = std::chrono::milliseconds(500);
// Draw lists of one deck waiting or in hand for each thread building them. A thread
// new to a deck's faces makes a font engine for each size it lays out (a fontconfig
// match over every installed face, under the font database's lock, so threads
// making them wait for each other), which costs about what building a small slide's
// list does: two lists a thread build a small deck as soon with fewer engines, while
// a long deck, asked a window of slides ahead, still has every thread. A file's
// painting and encoding outweigh its engines: each file asked wakes a thread.
constexpr int kSlidesPerThread = 2;

bool sameDeck(const std::weak_ptr<const SlideImageDeck>& a, const SlideImageDeckRef& b)
{
    // By owner, not address: the weak pointer keeps its control block, so a freed
    // deck's address can never be taken for a new one.
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

// A file or a draw list asked of the pool.
struct SlideImagePool::Job {
    SlideImageDeckRef deck;
    QString slideId;
    SlideImageRequest request;
    std::shared_ptr<const formats::CancelToken> cancel;
    std::function<void()> settled;
    std::variant<std::promise<SlideImageFile>, std::promise<DrawListRef>> promise;

    template <class T>
    void answer(T value)
    {
        // Let go of the deck before the caller learns the slide is done, so
        // that the caller, not this thread, is the deck's last holder.
        deck.reset();
        std::visit(
            [&](auto& p) {
                if constexpr (std::is_same_v<T, std::exception_ptr>)
                    p.set_exception(value);
                else if constexpr (std::is_same_v<std::decay_t<decltype(p)>, std::promise<T>>)
                    p.set_value(std::move(value));
            },
            promise);
        if (settled)
            settled();
    }
};

struct SlideImagePool::State {
    // One drawing thread; `idle` while it waits for work with nothing in hand.
    struct Worker {
        std::condition_variable wake;
        bool idle = false;
        const SlideImageDeck* deck = nullptr; // whose slide it draws, or was woken for
        bool holding = false; // a slide of `deck` taken from the queue
        bool encoding = false; // its slide painted, the file being made
    };

    // The helpers a slide's PNG encoding borrows: only while no slide waits
    // and none is being drawn (Qt's raster engine spreads a painting's fills
    // over the cores, and helpers would slow it as much as they speed the
    // encoding), shared among the slides encoding then, and asked again as
    // the encoding goes on. That is the end of a small deck, which its export
    // waits for; with slides waiting, encoding whole is as fast.
    struct EncodeHelp final : TaskHelpers {
        State& state;
        HelperThreads threads;
        EncodeHelp(State& s, int count) : state(s), threads(count, "pellavo.png") {}
        [[nodiscard]] int idle() const override
        {
            int encoding = 0;
            {
                const std::lock_guard lock(state.mutex);
                if (!state.queue.empty())
                    return 0;
                for (const auto& worker : state.workers) {
                    if (worker->idle)
                        continue;
                    if (!worker->encoding)
                        return 0;
                    ++encoding;
                }
            }
            const int share = (threads.threads() + encoding - 1) / std::max(encoding, 1);
            return std::min(share, threads.idle());
        }
        // The split costs a little when no helper comes: worth it only where
        // some drawing thread is idle already (a small deck, or a deck's end).
        [[nodiscard]] bool mayLend() const override
        {
            const std::lock_guard lock(state.mutex);
            return state.queue.empty()
                && std::any_of(state.workers.begin(), state.workers.end(), [](const auto& w) { return w->idle; });
        }
        int lend(const std::shared_ptr<SharedTasks>& tasks, int most) override
        {
            return threads.lend(tasks, std::min(most, idle()));
        }
    };

    // The same helpers lent to a shadow's blur while its slide is painted: only
    // while no slide waits, and no more of them than drawing threads are idle
    // then, whose cores they take.
    struct BlurHelp final : TaskHelpers {
        State& state;
        explicit BlurHelp(State& s) : state(s) {}
        [[nodiscard]] int idle() const override
        {
            int idleWorkers = 0;
            {
                const std::lock_guard lock(state.mutex);
                if (!state.queue.empty())
                    return 0;
                for (const auto& worker : state.workers)
                    idleWorkers += worker->idle ? 1 : 0;
            }
            return std::min(idleWorkers, state.encodeHelp->threads.idle());
        }
        int lend(const std::shared_ptr<SharedTasks>& tasks, int most) override
        {
            return state.encodeHelp->threads.lend(tasks, std::min(most, idle()));
        }
    };

    const FontRegistry& registry;
    std::mutex mutex;
    std::deque<Job> queue;
    bool stopping = false;
    std::vector<std::unique_ptr<Worker>> workers;
    model::WorkerPool threads;
    std::unique_ptr<EncodeHelp> encodeHelp;
    std::unique_ptr<BlurHelp> blurHelp;

    State(const FontRegistry& fonts, int count)
        : registry(fonts), threads(QStringLiteral("pellavo.export"), count)
    {
    }

    // Every drawing thread ends as the process ends its pools, as with stop.
    void stopAll()
    {
        std::lock_guard lock(mutex);
        stopping = true;
        for (const auto& worker : workers)
            worker->wake.notify_one();
    }

    // A slide asked for goes to the first idle thread in the pool's order, not to
    // whichever thread the system wakes: the faces a thread has loaded (a font
    // engine per size, each costing a fontconfig match over every installed face)
    // are its own, so a person's small exports, one after another, keep landing on
    // the same warm threads instead of warming all of them. Under the lock.
    void wakeFirstIdle(const SlideImageDeck* deck)
    {
        for (const auto& worker : workers)
            if (worker->idle) {
                worker->idle = false;
                worker->deck = deck;
                worker->wake.notify_one();
                return;
            }
        // None idle: the first thread to finish its slide takes the next.
    }

    // Whether a draw list of `deck` just queued needs a thread more than those
    // drawing the deck's slides or woken for them: one per kSlidesPerThread of its
    // slides waiting or in hand, rounded up. Each of those takes the next slide waiting
    // once its own is done, so none is left in the queue. Under the lock.
    [[nodiscard]] bool wantsThread(const SlideImageDeck* deck) const
    {
        int threads = 0;
        int slides = 0;
        for (const auto& worker : workers)
            if (worker->deck == deck) {
                ++threads;
                slides += worker->holding ? 1 : 0;
            }
        slides += int(std::count_if(queue.begin(), queue.end(),
                                    [deck](const Job& job) { return job.deck.get() == deck; }));
        return threads * kSlidesPerThread < slides;
    }

    void run(Worker& me)
    {
        const std::stop_callback ending(threads.stopToken(), [this] { stopAll(); });
        std::list<ThreadDeckDrawing> drawings; // most recently used first
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                // Idle a while, a thread lets go of the drawing of decks nobody
                // holds any more: their renderers' caches hold whole slides.
                me.holding = false;
                auto purgeAt = std::chrono::steady_clock::now() + kIdlePurge;
                while (!stopping && queue.empty()) {
                    // Idle again at every look: woken for a slide another thread
                    // took first, it must not stay counted as drawing that deck, or
                    // a list of the deck asked next would wake no thread and wait
                    // for this one's purge.
                    me.idle = true;
                    me.deck = nullptr;
                    if (me.wake.wait_until(lock, purgeAt) == std::cv_status::timeout && !stopping
                        && queue.empty()) {
                        // Not idle while it purges: a slide asked meanwhile wakes
                        // another thread, or waits for this one's next look.
                        me.idle = false;
                        lock.unlock();
                        drawings.remove_if([](const ThreadDeckDrawing& d) { return d.deck.expired(); });
                        lock.lock();
                        purgeAt = std::chrono::steady_clock::now() + kIdlePurge;
                    }
                }
                me.idle = false;
                if (queue.empty())
                    return;
                job = std::move(queue.front());
                queue.pop_front();
                me.deck = job.deck.get();
                me.holding = true;
            }
            if (job.cancel && job.cancel->isCancelled()) {
                job.answer(std::make_exception_ptr(SlideImageCancelled()));
                continue;
            }
            std::function<void()> then;
            try {
                // The registry stays as it was for the slide in hand.
                const FontRegistry::Reading reading(registry);
                ThreadDeckDrawing& drawing = drawingFor(drawings, job.deck);
                const DrawListRef list = drawing.renderer->renderSlide(job.deck->presentation, job.slideId);
                // Each slide is drawn once: what it alone needed goes before it is
                // answered, and the thread keeps its deck's masters and layouts.
                drawing.renderer->forgetSlide(job.deck->presentation, job.slideId);
                drawing.layouter->releaseUnheld();
                if (std::holds_alternative<std::promise<DrawListRef>>(job.promise)) {
                    if (job.deck->listed)
                        then = [listed = job.deck->listed, id = job.slideId, list] { listed(id, *list); };
                    job.answer(list);
                } else {
                    runFile(job, list, me);
                }
            } catch (...) {
                job.answer(std::current_exception());
            }
            if (then) {
                try {
                    then();
                } catch (...) {
                    // Work that follows a drawing is its caller's to redo, and
                    // nothing may leave the pool's thread.
                }
            }
        }
    }

    // Paints and encodes a slide's file; a cancel stops the painting inside the
    // slide, and what was painted is thrown away.
    void runFile(Job& job, const DrawListRef& list, Worker& me)
    {
        const SlideImageRequest& request = job.request;
        const auto [width, height] = request.sizeOf
                                         ? request.sizeOf(list->box)
                                         : std::pair<int, int>(request.width, heightFor(*list, request.width));
        const auto cancelled = [cancel = job.cancel] { return cancel && cancel->isCancelled(); };
        const DrawCancelScope scope(cancelled);
        // The pictures drawn can go while the pixels are encoded.
        const auto encoding = [&](bool now) {
            const std::lock_guard lock(mutex);
            me.encoding = now;
        };
        struct Encoded {
            const decltype(encoding)& set;
            ~Encoded() { set(false); }
        } encoded{encoding};
        const std::function<void()> painted = [&] {
            encoding(true);
            if (job.deck->painted)
                job.deck->painted(*list);
        };
        const PngHelp help{encodeHelp.get(), int(workers.size()) - 1};
        const BlurHelpScope blurs(blurHelp.get(), int(workers.size()) - 1);
        SlideImageFile file = SlideImageExport::renderFileHere(*list, request.format, width, height, request.quality,
                                                               job.deck->pictures, painted, job.deck->pictureSizes,
                                                               help);
        if (cancelled()) {
            job.answer(std::make_exception_ptr(SlideImageCancelled()));
            return;
        }
        job.answer(std::move(file));
    }

    ThreadDeckDrawing& drawingFor(std::list<ThreadDeckDrawing>& drawings, const SlideImageDeckRef& deck)
    {
        const auto found = std::find_if(drawings.begin(), drawings.end(),
                                        [&](const ThreadDeckDrawing& d) { return sameDeck(d.deck, deck); });
        if (found != drawings.end()) {
            drawings.splice(drawings.begin(), drawings, found);
            ThreadDeckDrawing& drawing = drawings.front();
            if (++drawing.drawn > kSlidesPerRenderer) {
                drawing.renderer.reset();
                drawing.layouter = std::make_unique<SlideTextLayouter>(registry);
                drawing.renderer = std::make_unique<SlideRenderer>(deck->fieldValues, *drawing.layouter);
                drawing.drawn = 1;
            }
            return drawing;
        }
        ThreadDeckDrawing drawing{deck, std::make_unique<SlideTextLayouter>(registry), nullptr, 1};
        drawing.renderer = std::make_unique<SlideRenderer>(deck->fieldValues, *drawing.layouter);
        drawings.push_front(std::move(drawing));
        if (drawings.size() > kDecksPerThread)
            drawings.pop_back();
        return drawings.front();
    }
};

int SlideImagePool::defaultThreads()
{
    return std::clamp(QThread::idealThreadCount(), 1, kMaxThreads);
}

int SlideImagePool::heightFor(const DrawList& list, int width)
{
    const double aspect = list.box.width > 0 ? list.box.height / list.box.width : 0.75;
    return std::max(1, int(std::lround(width * aspect)));
}

SlideImagePool::SlideImagePool(const FontRegistry& registry, int threads)
    : m_state(std::make_unique<State>(registry, std::max(threads, 1)))
{
    const int count = m_state->threads.maxThreads();
    m_state->encodeHelp = std::make_unique<State::EncodeHelp>(*m_state, count - 1);
    m_state->blurHelp = std::make_unique<State::BlurHelp>(*m_state);
    for (int i = 0; i < count; ++i)
        m_state->workers.push_back(std::make_unique<State::Worker>());
    for (int i = 0; i < count; ++i)
        m_state->threads.start([state = m_state.get(), worker = m_state->workers[size_t(i)].get()] {
            state->run(*worker);
        });
}

SlideImagePool::~SlideImagePool()
{
    m_state->stopAll();
    m_state->threads.join();
    m_state->blurHelp.reset();
    m_state->encodeHelp.reset();
}

int SlideImagePool::threads() const
{
    return int(m_state->workers.size());
}

void SlideImagePool::queue(Job job)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->stopping) {
            const SlideImageDeck* deck = job.deck.get();
            const bool list = std::holds_alternative<std::promise<DrawListRef>>(job.promise);
            m_state->queue.push_back(std::move(job));
            if (!list || m_state->wantsThread(deck))
                m_state->wakeFirstIdle(deck);
            return;
        }
    }
    // The process has ended the drawing threads: nobody would draw it.
    job.answer(std::make_exception_ptr(SlideImageCancelled()));
}

std::future<SlideImageFile> SlideImagePool::draw(SlideImageDeckRef deck, const QString& slideId,
                                                 const SlideImageRequest& request, std::function<void()> settled,
                                                 std::shared_ptr<const formats::CancelToken> cancel)
{
    std::promise<SlideImageFile> promise;
    std::future<SlideImageFile> file = promise.get_future();
    queue(Job{std::move(deck), slideId, request, std::move(cancel), std::move(settled), std::move(promise)});
    return file;
}

std::future<DrawListRef> SlideImagePool::drawList(SlideImageDeckRef deck, const QString& slideId,
                                                  std::shared_ptr<const formats::CancelToken> cancel)
{
    std::promise<DrawListRef> promise;
    std::future<DrawListRef> list = promise.get_future();
    queue(Job{std::move(deck), slideId, {}, std::move(cancel), {}, std::move(promise)});
    return list;
}

} // namespace pellavo::render
