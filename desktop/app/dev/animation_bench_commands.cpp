/*
 * Runs the bench as one chain of futures. animacao checks the request and starts rounds, which
 * calls animationRound until the count is used up or a round is refused, and the collected figures
 * then go to devWriteBenchReport. A round stops any running show, starts its own, collects frame
 * timings while one click plays the effects, and stops the show again. The continuations run after
 * the function that set them up has returned, so they share the round and the results through
 * shared pointers.
 */
#include "desktop/app/dev/animation_bench_commands.h"

#include "core/app/editor_parts.h"
#include "desktop/app/dev/dev_mode.h"
#include "desktop/app/dev/dev_params.h"
#include "desktop/app/dev/perf/frame_meters.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/features/presenter/desktop_presenter.h"
#include "engine/stage/presentation_session.h"
#include "model/decks/reference_decks.h"
#include "ox_kit/theme/ox_theme.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/window/ux_window.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace pellavo::desktop {

namespace {

// What one repetition holds while it runs; the listener leaves with it.
struct AnimationRound {
    // startShow takes this by reference, so the round has to stay alive for as long as the show
    // does.
    std::shared_ptr<render::SlideRenderer> renderer;
    // Every timing delivered while listening, including frames that began before t0; the report
    // drops those.
    std::vector<render::FrameTiming> frames;
    // 0 means that no listener is registered.
    int listener = 0;
    // Monotonic microseconds, taken just before the click that starts the effects.
    int64_t t0 = 0;

    // Clearing the id makes a second call do nothing, so the normal path, the failure path and the
    // destructor can all call this and the listener is removed once.
    void stopListening()
    {
        if (listener)
            render::FrameClock::shared().removeTimingsListener(listener);
        listener = 0;
    }
    ~AnimationRound() { stopListening(); }
};

double animationMs(int64_t us)
{
    return double(us) / 1000.0;
}

} // namespace

int animationRounds(const DevParams& p)
{
    // The clamp works on 64 bits before the narrowing to int, so a huge number becomes 10 instead
    // of wrapping; 0 and negative numbers become 1.
    return int(std::clamp<int64_t>(devInteger(p, "rodadas").value_or(3), 1, 10));
}

DevJson animationRoundReport(const std::vector<render::FrameTiming>& frames, int64_t t0Us, DevJson view)
{
    std::vector<double> work;
    std::vector<double> build;
    std::vector<double> raster;
    std::vector<double> whole;
    int over16 = 0;
    int over50 = 0;
    for (const render::FrameTiming& t : frames) {
        // Skipped frames enter neither the lists nor the counts. With t0Us at 1000000, a frame
        // stamped 999999 is left out and one stamped 1000000 is kept.
        if (t.vsyncStartUs < t0Us)
            continue;
        // Build and raster time are added up: 10 ms and 7 ms make 17 ms, which passes the 16.6
        // limit though neither part does alone. A 60 ms frame counts in both over16 and over50,
        // and one of exactly 50.0 ms only in over16.
        const double w = animationMs(buildTimeUs(t)) + animationMs(rasterTimeUs(t));
        work.push_back(w);
        build.push_back(animationMs(buildTimeUs(t)));
        raster.push_back(animationMs(rasterTimeUs(t)));
        whole.push_back(animationMs(wholeFrameUs(t)));
        over16 += w > 16.6 ? 1 : 0;
        over50 += w > 50.0 ? 1 : 0;
    }
    return {{"vista", std::move(view)},
            {"quadros", work.size()},
            {"construcaoMaisRasterMs", percentileSummary(work)},
            {"construcaoMs", percentileSummary(build)},
            {"rasterMs", percentileSummary(raster)},
            {"quadroInteiroMs", percentileSummary(whole)},
            {"acimaDe16ms", over16},
            {"acimaDe50ms", over50}};
}

AnimationBenchCommands::AnimationBenchCommands(Services services, QObject* parent)
    : QObject(parent), m_s(std::move(services))
{
    // animacao calls m_s.measures without testing it, so this has to run before any command does.
    devPrepareGroup(m_s.waits, this, m_s.windowState, m_s.measures);
}

AnimationBenchCommands::~AnimationBenchCommands() = default;

bool AnimationBenchCommands::registerInto(DevRegistry& registry)
{
    return registry.add(QStringLiteral("animacao"), [this](const DevParams& p) { return animacao(p); });
}

model::Future<void> AnimationBenchCommands::waitFrames(int n)
{
    return devWaitFrames(m_s.waits, this, n);
}

model::Future<DevJson> AnimationBenchCommands::animacao(const DevParams& p)
{
    if (!devHas(p, "medir"))
        return model::Future<DevJson>::ready({{"error", "animacao medir [rodadas=3]"}});
    if (!m_s.measures())
        return model::Future<DevJson>::ready(devBenchRefusal());
    auto done = std::make_shared<DevJson>(DevJson::array());
    return rounds(done, animationRounds(p)).then(this, [this, done]() -> DevJson {
        // A repetition that failed to start ends the bench with its refusal.
        if (!done->empty() && done->back().contains("error"))
            return done->back();
        return devWriteBenchReport(m_s.config.folder, QStringLiteral("animado"),
                                   {{"cenario", "animado"}, {"rodadas", *done}});
    });
}

// Each round starts only from the continuation of the one before, so two shows never overlap. With
// left at 3 the list ends with three reports. If the second round is refused the list ends with
// two entries, the refusal last, which is where animacao looks for it.
model::Future<void> AnimationBenchCommands::rounds(std::shared_ptr<DevJson> done, int left)
{
    if (left <= 0)
        return model::Future<void>::ready();
    return animationRound().then(this, [this, done, left](DevJson round) {
        const bool refused = round.contains("error");
        done->push_back(std::move(round));
        return refused ? model::Future<void>::ready() : rounds(done, left - 1);
    });
}

model::Future<DevJson> AnimationBenchCommands::animationRound()
{
    if (!m_s.presenter)
        return model::Future<DevJson>::ready({{"error", "a apresentação não abriu"}});
    auto r = std::make_shared<AnimationRound>();
    return m_s.presenter->stop()
        .then(this, [this] { return waitFrames(10); })
        .then(this, [this, r]() -> model::Future<DevJson> {
            model::ReferenceDeck builder(QStringLiteral("an"));
            const model::Presentation deck = model::animationDeck(builder);
            r->renderer = core::EditorParts::renderer();
            PellavoWindow* w = m_s.windowState ? m_s.windowState() : nullptr;
            const ox::OxTargetPlatform platform =
                w ? ox::targetPlatformOf(w, false) : ox::OxTargetPlatform::linuxDesktop;
            if (!m_s.presenter->startShow(*r->renderer, platform, deck))
                return model::Future<DevJson>::ready({{"error", "a apresentação não abriu"}});
            // The delay and the ten frames pass before the listener is added, which keeps the work
            // of opening the show out of the figures.
            return m_s.waits.delay(900)
                .then(this, [this] { return waitFrames(10); })
                .then(this, [this, r] {
                    // The clock gets only a weak pointer. A strong one would let the listener keep
                    // its own round alive, and the destructor that removes the listener would not
                    // run.
                    r->listener = render::FrameClock::shared().addTimingsListener(
                        [weak = std::weak_ptr<AnimationRound>(r)](const std::vector<render::FrameTiming>& batch) {
                            if (auto alive = weak.lock())
                                alive->frames.insert(alive->frames.end(), batch.begin(), batch.end());
                        });
                    // The frame stamps' own clock.
                    r->t0 = render::FrameClock::monotonicUs();
                    // The click comes after t0 is taken, so the first frames of the effects pass
                    // the filter of the report.
                    if (PresenterRun* run = m_s.presenter->run().value())
                        run->session().handle(engine::PresentationIntent::next);
                    return m_s.waits.delay(2400);
                })
                .then(this, [this] { return waitFrames(3); })
                .onFailure(this, [r](std::exception_ptr) { r->stopListening(); })
                .then(this, [this, r] {
                    // Collecting ends before the figures are taken, so stopping the show adds no
                    // frames to them.
                    r->stopListening();
                    PresenterRun* run = m_s.presenter->run().value();
                    const QScreen* screen = QGuiApplication::primaryScreen();
                    const std::optional<ux::UxWindowBounds> bounds =
                        m_s.window ? m_s.window->currentBounds() : std::nullopt;
                    // A value that cannot be read does not fail the round: without a screen the
                    // ratio is 1.0, and without bounds or a run the entry is null. The step has to
                    // be read here, before the show is stopped below.
                    DevJson view = {
                        {"dpr", screen ? screen->devicePixelRatio() : 1.0},
                        {"janela", bounds ? DevJson::parse(bounds->toJsonText().toStdString()) : DevJson(nullptr)},
                        {"passo", run ? DevJson(run->session().state().step) : DevJson(nullptr)}};
                    auto report = std::make_shared<DevJson>(animationRoundReport(r->frames, r->t0, std::move(view)));
                    return m_s.presenter->stop()
                        .then(this, [this] { return waitFrames(6); })
                        .then(this, [report, r] { return *report; }); // the show's renderer lives until here
                });
        });
}

} // namespace pellavo::desktop
