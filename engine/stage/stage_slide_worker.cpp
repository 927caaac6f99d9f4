#include "engine/stage/stage_slide_worker.h"

#include "model/base/queued_call.h"
#include "render/backends/slide_pictures.h"
#include "render/canvas/draw_cancel.h"
#include "render/drawlist/draw_list.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QObject>

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace pellavo::engine {

namespace {

using PictureKey = std::tuple<QString, double, double>;

// The pictures one slide asked for, answered by the interface thread.
struct PictureQuestion {
    std::vector<PictureKey> asked;
    std::vector<render::ResolvedPicture> answers;
    bool answered = false;
};

} // namespace

struct StageSlideWorker::State {
    const render::FontRegistry& registry;
    render::FieldValues fieldValues;
    render::PictureResolver guiPictures; // interface thread only
    std::function<void(Done)> done;      // interface thread only
    QObject* context = nullptr;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    uint64_t minGeneration = 0;
    bool stopping = false;
    std::thread thread;

    State(const render::FontRegistry& fonts, render::FieldValues values, render::PictureResolver pictures,
          std::function<void(Done)> onDone)
        : registry(fonts), fieldValues(std::move(values)), guiPictures(std::move(pictures)), done(std::move(onDone))
    {
    }

    // On the interface thread, through the context; false when stopped meanwhile.
    bool ask(const std::shared_ptr<State>& self, const std::shared_ptr<PictureQuestion>& question)
    {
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
                    const std::lock_guard lock(state->mutex);
                    question->answers = std::move(answers);
                    question->answered = true;
                }
                state->wake.notify_all();
            });
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || question->answered; });
        return question->answered;
    }

    void deliver(const std::shared_ptr<State>& self, Done result)
    {
        const std::weak_ptr<State> weak = self;
        (void)model::postQueued(context, [weak, result = std::move(result)]() mutable {
            if (const auto state = weak.lock(); state && state->done)
                state->done(std::move(result));
        });
    }

    // Whether job is no longer wanted: stopping, dropped, or the same slide asked
    // for again at another scale.
    bool superseded(const Job& job)
    {
        const std::lock_guard lock(mutex);
        if (stopping || job.generation < minGeneration)
            return true;
        return std::any_of(jobs.begin(), jobs.end(), [&](const Job& later) {
            return later.slideId == job.slideId && later.scale != job.scale && later.generation >= job.generation;
        });
    }

    void run(const std::shared_ptr<State>& self)
    {
        pthread_setname_np(pthread_self(), "pellavo.stage");
        render::SlideTextLayouter layouter(registry);
        render::SlideRenderer renderer(fieldValues, layouter);
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !jobs.empty(); });
                if (stopping)
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
                if (job.generation < minGeneration)
                    continue;
            }
            const auto started = std::chrono::steady_clock::now();
            Done result{job.slideId, job.scale, job.generation, nullptr, std::nullopt, {}};
            try {
                // Asked for during a first recording, answered before the slide is drawn.
                std::map<PictureKey, render::ResolvedPicture> known;
                auto question = std::make_shared<PictureQuestion>();
                render::SlidePictures pictures([&](const QString& id, double w, double h) -> render::ResolvedPicture {
                    const PictureKey key{id, w, h};
                    if (const auto it = known.find(key); it != known.end())
                        return it->second;
                    question->asked.push_back(key);
                    return {};
                });
                bool hasPictures = false;
                {
                    const std::shared_lock gate(registry.gate());
                    const render::DrawListRef list = renderer.renderSlide(job.presentation, job.slideId);
                    hasPictures = list && !list->assetIds()->isEmpty();
                    if (hasPictures)
                        (void)pictures.recordList(list, job.scale);
                }
                if (hasPictures && !question->asked.empty()) {
                    if (!ask(self, question))
                        return;
                    for (size_t i = 0; i < question->asked.size() && i < question->answers.size(); ++i)
                        known[question->asked[i]] = question->answers[i];
                    (void)pictures.imagesChanged();
                }
                {
                    const std::shared_lock gate(registry.gate());
                    // A slide of a heavy drawing takes seconds; once the stage wants it
                    // at another size (the window going full screen) the drawing stops
                    // and the next job starts.
                    const render::DrawCancelScope scope([&] { return superseded(job); });
                    result.prepared = prepareStageSlide(job.presentation, job.slideId, job.scale, job.animatedIds,
                                                        renderer, pictures);
                }
                if (superseded(job))
                    continue;
            } catch (const std::exception& error) {
                result.error = QString::fromUtf8(error.what());
            } catch (...) {
                result.error = QStringLiteral("unknown error");
            }
            result.took =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
            deliver(self, std::move(result));
        }
    }
};

StageSlideWorker::StageSlideWorker(render::FieldValues fieldValues, const render::FontRegistry& registry,
                                   render::PictureResolver pictures, std::function<void(Done)> done)
    : m_state(std::make_shared<State>(registry, std::move(fieldValues), std::move(pictures), std::move(done))),
      m_context(std::make_unique<QObject>())
{
    m_state->context = m_context.get();
    m_state->thread = std::thread([state = m_state] { state->run(state); });
}

StageSlideWorker::~StageSlideWorker()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        m_state->jobs.clear();
    }
    m_state->wake.notify_all();
    m_state->thread.join();
    // Answers still queued go with the context, unrun.
    m_context.reset();
}

void StageSlideWorker::queue(Job job)
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->jobs.push_back(std::move(job));
    }
    m_state->wake.notify_all();
}

void StageSlideWorker::dropBefore(uint64_t generation)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->minGeneration = std::max(m_state->minGeneration, generation);
    std::erase_if(m_state->jobs, [&](const Job& job) { return job.generation < generation; });
}

} // namespace pellavo::engine
