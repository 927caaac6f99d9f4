/*
 * Runs slide preparations, morph preparations and paint jobs one after another on a single
 * background thread. Callers queue jobs under the mutex, run() takes them from the front, and
 * results return through calls posted to a QObject context on the interface thread. Pictures need
 * a round trip: a first pass notes which ones are wanted, ask() has the interface thread resolve
 * them while the worker waits, and a second pass draws. Each job carries a generation, and raising
 * the minimum drops older ones, both queued and running. State is shared, and posted calls hold it
 * only weakly, so they do nothing once it is gone.
 */
#include "engine/stage/stage_slide_worker.h"

#include "model/base/queued_call.h"
#include "model/base/worker_pool.h"
#include "render/backends/slide_pictures.h"
#include "render/canvas/draw_cancel.h"
#include "render/drawlist/draw_list.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QObject>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <tuple>
#include <variant>
#include <vector>

namespace pellavo::engine {

namespace {

using PictureKey = std::tuple<QString, double, double>;

// The pictures one slide asked for, answered by the interface thread.
struct PictureQuestion {
    // Filled by the worker before the question is posted and only read by the interface thread
    // while it answers. answers has the same order, one entry per key.
    std::vector<PictureKey> asked;
    std::vector<render::ResolvedPicture> answers;
    // Set under the state's mutex together with answers; the worker waits for it.
    bool answered = false;
};

// The pictures of one job: what a first recording asks for is noted, answered by
// the interface thread, and then drawn.
struct AskedPictures {
    std::map<PictureKey, render::ResolvedPicture> known;
    // Shared because the posted call may outlive the job that asked, for instance when the worker
    // stops while waiting.
    std::shared_ptr<PictureQuestion> question = std::make_shared<PictureQuestion>();
    // The resolver captures this object, so an AskedPictures must stay where it was built and not
    // be copied or moved.
    render::SlidePictures pictures{[this](const QString& id, double w, double h) -> render::ResolvedPicture {
        const PictureKey key{id, w, h};
        if (const auto it = known.find(key); it != known.end())
            return it->second;
        // An unknown picture is noted and left empty for now. A key may be noted twice before the
        // answers come; both then land in the same entry of known.
        question->asked.push_back(key);
        return {};
    }};

    // Takes the answers in; the next recordings draw them.
    void answered()
    {
        // Pairs keys and answers by position, stopping at the shorter list. imagesChanged() has to
        // follow, since the first recording was made with empty pictures.
        for (size_t i = 0; i < question->asked.size() && i < question->answers.size(); ++i)
            known[question->asked[i]] = question->answers[i];
        (void)pictures.imagesChanged();
    }
};

} // namespace

// Carries its own callback, since State::done takes only slide results.
struct StageSlideWorker::MorphTask {
    MorphJob job;
    std::function<void(MorphDone)> done;
};

// Everything the thread and the interface thread share. The thread's function owns a reference,
// while posted calls lock a weak one.
struct StageSlideWorker::State {
    // Held by reference, so the registry must outlive the worker.
    const render::FontRegistry& registry;
    render::FieldValues fieldValues;
    render::PictureResolver guiPictures; // interface thread only
    std::function<void(Done)> done;      // interface thread only
    // Set once, before the thread starts, and then only read. It must stay alive until the thread
    // has been joined, because the worker posts to it.
    QObject* context = nullptr;

    using Task = std::variant<Job, MorphTask, PaintJob>;

    // Guards jobs, minGeneration, stopping and the answers to a picture question. wake serves both
    // waits: for a job and for answers.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> jobs;
    uint64_t minGeneration = 0;
    bool stopping = false;
    // One thread only, so jobs never overlap and can share one renderer.
    model::WorkerPool thread{QStringLiteral("pellavo.stage"), 1};

    State(const render::FontRegistry& fonts, render::FieldValues values, render::PictureResolver pictures,
          std::function<void(Done)> onDone)
        : registry(fonts), fieldValues(std::move(values)), guiPictures(std::move(pictures)), done(std::move(onDone))
    {
    }

    // On the interface thread, through the context; false when stopped meanwhile.
    bool ask(const std::shared_ptr<State>& self, const std::shared_ptr<PictureQuestion>& question)
    {
        // A weak reference, so a call still waiting in the event queue does not keep the state
        // alive.
        const std::weak_ptr<State> weak = self;
        (void)model::postQueued(
            context,
            [weak, question] {
                const auto state = weak.lock();
                if (!state)
                    return;
                std::vector<render::ResolvedPicture> answers;
                answers.reserve(question->asked.size());
                for (const auto& [id, w, h] : question->asked) {
                    try {
                        answers.push_back(state->guiPictures ? state->guiPictures(id, w, h) : render::ResolvedPicture{});
                    } catch (...) {
                        // A picture the interface thread fails to resolve (a part that does not read, no
                        // memory) is drawn as missing; the worker waits on every answer.
                        answers.emplace_back();
                    }
                }
                {
                    // The pictures are resolved before the lock is taken, so slow ones do not hold
                    // up the worker or a caller that queues a job.
                    const std::lock_guard lock(state->mutex);
                    question->answers = std::move(answers);
                    question->answered = true;
                }
                state->wake.notify_all();
            });
        std::unique_lock lock(mutex);
        // Stopping must end this wait as well: the destructor blocks the interface thread in
        // join(), so the answer could not arrive and both threads would wait forever.
        wake.wait(lock, [&] { return stopping || question->answered; });
        return question->answered;
    }

    // Runs on the interface thread, unless the worker has gone by then.
    void post(const std::shared_ptr<State>& self, std::function<void(State&)> call)
    {
        const std::weak_ptr<State> weak = self;
        (void)model::postQueued(context, [weak, call = std::move(call)] {
            if (const auto state = weak.lock())
                call(*state);
        });
    }

    // Whether a job of generation is no longer wanted: stopping or dropped.
    bool dropped(uint64_t generation)
    {
        const std::lock_guard lock(mutex);
        return stopping || generation < minGeneration;
    }

    // Whether job is no longer wanted: stopping, dropped, or the same slide asked
    // for again at another scale.
    bool superseded(const Job& job)
    {
        const std::lock_guard lock(mutex);
        if (stopping || job.generation < minGeneration)
            return true;
        return std::any_of(jobs.begin(), jobs.end(), [&](const Task& task) {
            const Job* later = std::get_if<Job>(&task);
            return later && later->slideId == job.slideId && later->scale != job.scale
                && later->generation >= job.generation;
        });
    }

    static uint64_t generationOf(const Task& task)
    {
        if (const auto* job = std::get_if<Job>(&task))
            return job->generation;
        if (const auto* morph = std::get_if<MorphTask>(&task))
            return morph->job.generation;
        return std::get<PaintJob>(task).generation;
    }

    // Rethrows the stored exception to reach its text; anything not derived from std::exception
    // gets a fixed message.
    static QString failureOf(const std::exception_ptr& failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        } catch (...) {
            return QStringLiteral("unknown error");
        }
    }

    static std::chrono::microseconds since(std::chrono::steady_clock::time_point started)
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    }

    // False when the worker stopped before the job was done.
    bool runSlide(const std::shared_ptr<State>& self, const Job& job, render::SlideRenderer& renderer)
    {
        // Renders the slide once to learn which pictures it wants, then prepares it in full with
        // the answers. Failures are sent back as results, so an exception never leaves the thread
        // through here.
        const auto started = std::chrono::steady_clock::now();
        Done result{job.slideId, job.scale, job.generation, nullptr, std::nullopt, {}};
        try {
            // Asked for during a first recording, answered before the slide is drawn.
            AskedPictures asked;
            bool hasPictures = false;
            {
                // This scope closes before ask(), so the registry's reading guard is not held
                // while waiting for the interface thread.
                const render::FontRegistry::Reading reading(registry);
                const render::DrawListRef list = renderer.renderSlide(job.presentation, job.slideId);
                // A slide without assets skips both the trial recording and the round trip.
                hasPictures = list && !list->assetIds()->isEmpty();
                if (hasPictures)
                    (void)asked.pictures.recordList(list, job.scale);
            }
            if (hasPictures && !asked.question->asked.empty()) {
                if (!ask(self, asked.question))
                    return false;
                asked.answered();
            }
            {
                const render::FontRegistry::Reading reading(registry);
                // A slide of a heavy drawing takes seconds; once the stage wants it
                // at another size (the window going full screen) the drawing stops
                // and the next job starts.
                const render::DrawCancelScope scope([&] { return superseded(job); });
                result.prepared = prepareStageSlide(job.presentation, job.slideId, job.scale, job.animatedIds,
                                                    renderer, asked.pictures);
            }
            // An unwanted result ends without a callback. True is returned all the same, because
            // the worker itself goes on.
            if (superseded(job))
                return true;
        } catch (...) {
            result.error = failureOf(std::current_exception());
        }
        // Includes the wait for the pictures, not just the drawing.
        result.took = since(started);
        post(self, [result = std::move(result)](State& state) mutable {
            if (state.done)
                state.done(std::move(result));
        });
        return true;
    }

    // Plans the morph, has its pictures answered, then draws its bases and first
    // frame's shadows. False when the worker stopped before it was done.
    bool runMorph(const std::shared_ptr<State>& self, MorphTask& task, render::SlideRenderer& renderer)
    {
        const MorphJob& job = task.job;
        const auto started = std::chrono::steady_clock::now();
        MorphDone result;
        try {
            // Declared before scene, which stores a plain pointer to its pictures; planning and
            // drawing both have to finish while it lives.
            AskedPictures asked;
            StageScene scene;
            scene.presentation = job.presentation;
            scene.renderer = &renderer;
            scene.pictures = &asked.pictures;
            scene.fromSlideId = job.fromSlideId;
            scene.toSlideId = job.toSlideId;
            scene.fromStates = job.fromStates;
            scene.toStates = job.toStates;
            scene.stageRect = job.stageRect;
            scene.pixelScale = job.scale;
            std::shared_ptr<const MorphPlan> plan;
            {
                const render::FontRegistry::Reading reading(registry);
                // Planning also acts as the first pass: the pictures it asks for collect in
                // asked.question.
                plan = MorphTransition::planAhead(scene);
            }
            if (!asked.question->asked.empty()) {
                if (!ask(self, asked.question))
                    return false;
                asked.answered();
            }
            {
                const render::FontRegistry::Reading reading(registry);
                // Checks only for stopping or a raised generation; a queued job for another scale
                // does not interrupt a morph.
                const render::DrawCancelScope scope([&] { return dropped(job.generation); });
                result.ahead = MorphTransition::drawAhead(scene, std::move(plan));
            }
            if (dropped(job.generation))
                return true;
        } catch (...) {
            result.error = failureOf(std::current_exception());
        }
        result.took = since(started);
        post(self, [done = std::move(task.done), result = std::move(result)](State&) mutable {
            if (done)
                done(std::move(result));
        });
        return true;
    }

    // A paint that throws yields a null image, which is still delivered, so painted must accept
    // one. The generation is checked only afterwards, so a dropped paint runs to its end and its
    // image is then discarded.
    void runPaint(const std::shared_ptr<State>& self, PaintJob& job)
    {
        QImage image;
        try {
            image = job.paint();
        } catch (...) {
            image = QImage();
        }
        if (dropped(job.generation))
            return;
        post(self, [painted = std::move(job.painted), image = std::move(image)](State&) mutable {
            if (painted)
                painted(std::move(image));
        });
    }

    void run(const std::shared_ptr<State>& self)
    {
        // Turns a stop request on the thread into the stopping flag and wakes both waits. If the
        // stop came before this line, the callback runs at once, so it is not missed.
        const std::stop_callback ending(thread.stopToken(), [this] {
            {
                const std::lock_guard lock(mutex);
                stopping = true;
            }
            wake.notify_all();
        });
        // Built on the worker thread and reused from job to job; nothing else draws with them.
        render::SlideTextLayouter layouter(registry);
        render::SlideRenderer renderer(fieldValues, layouter);
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !jobs.empty(); });
                // Stopping wins over jobs still in the queue, which are left unrun.
                if (stopping)
                    return;
                task = std::move(jobs.front());
                jobs.pop_front();
                // Catches a job queued with an old number after dropBefore() had already swept the
                // queue.
                if (generationOf(task) < minGeneration)
                    continue;
            }
            // Work happens with the mutex released, so callers can queue or drop jobs meanwhile.
            // Only a picture wait cut short by stopping makes this false.
            bool going = true;
            if (const Job* job = std::get_if<Job>(&task))
                going = runSlide(self, *job, renderer);
            else if (MorphTask* morph = std::get_if<MorphTask>(&task))
                going = runMorph(self, *morph, renderer);
            else
                runPaint(self, std::get<PaintJob>(task));
            if (!going)
                return;
        }
    }
};

// Must be called on the interface thread, since a QObject belongs to the thread that creates it
// and the results are delivered there.
StageSlideWorker::StageSlideWorker(render::FieldValues fieldValues, const render::FontRegistry& registry,
                                   render::PictureResolver pictures, std::function<void(Done)> done)
    : m_state(std::make_shared<State>(registry, std::move(fieldValues), std::move(pictures), std::move(done))),
      m_context(std::make_unique<QObject>())
{
    // The context has to be in place before the thread starts, because the first job may post to
    // it straight away.
    m_state->context = m_context.get();
    m_state->thread.start([state = m_state] { state->run(state); });
}

StageSlideWorker::~StageSlideWorker()
{
    {
        const std::lock_guard lock(m_state->mutex);
        // Set under the lock so that the worker cannot test the flag, miss the change and then
        // sleep through the notification.
        m_state->stopping = true;
        m_state->jobs.clear();
    }
    m_state->wake.notify_all();
    // Joined with the mutex released, since the worker needs it to leave its wait. The context
    // goes only afterwards, as a job just finishing may still post to it.
    m_state->thread.join();
    // Answers still queued go with the context, unrun.
    m_context.reset();
}

// Jobs run in the order they were queued, behind any morphs and paints already waiting.
void StageSlideWorker::queue(Job job)
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->jobs.emplace_back(std::move(job));
    }
    m_state->wake.notify_all();
}

// done runs on the interface thread, with either a result or an error. It is not called for a job
// dropped or cut off by stopping.
void StageSlideWorker::queueMorph(MorphJob job, std::function<void(MorphDone)> done)
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->jobs.emplace_back(MorphTask{std::move(job), std::move(done)});
    }
    m_state->wake.notify_all();
}

// paint runs on the worker thread and painted on the interface thread, so whatever paint captures
// must be usable away from the interface thread.
void StageSlideWorker::queuePaint(uint64_t generation, std::function<QImage()> paint,
                                  std::function<void(QImage)> painted)
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->jobs.emplace_back(PaintJob{generation, std::move(paint), std::move(painted)});
    }
    m_state->wake.notify_all();
}

// The minimum only rises: with 5 in force, a call with 3 leaves 5. Waiting jobs are removed here,
// while a running slide or morph notices the new minimum through its cancel check.
void StageSlideWorker::dropBefore(uint64_t generation)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->minGeneration = std::max(m_state->minGeneration, generation);
    std::erase_if(m_state->jobs, [&](const State::Task& task) { return State::generationOf(task) < generation; });
}

} // namespace pellavo::engine
