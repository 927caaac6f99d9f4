// The show's per-change costs: one command through the reducer, building and
// framing one complete audience state message (goal under 1 ms), and the fallback
// of a two-display show when its audience window goes away (goal: within one
// frame of the loss, 16.7 ms), on a deck of 100 slides with a kept transition and
// the laser on.
#include "engine/stage/audience_state.h"
#include "engine/stage/audience_wire.h"
#include "engine/stage/auto_advance.h"
#include "engine/stage/media_click_steps.h"
#include "engine/stage/presentation_controller.h"
#include "engine/stage/presentation_surface.h"
#include "engine/stage/stage_clock.h"
#include "model/animation/animation_catalog.h"
#include "model/decks/reference_decks.h"
#include "model/playback/stage_object_state.h"

#include <benchmark/benchmark.h>

using namespace pellavo;
using namespace std::chrono_literals;

namespace {

// Members are built in the order they are declared, whatever the initializer list says. The steps
// take the player, and the controller takes the deck, clock and steps, so the controller has to
// stay last.
struct Show {
    Show()
        : deck([] {
              model::ReferenceDeck reference(QStringLiteral("sh"));
              return model::photoDeck(reference, 8, 10, 10, 0, 100, 10, 3);
          }()),
          steps(player), clock(10s), controller(deck, clock, steps, {}, &engine::SlideTransitions::pick)
    {
        // Forty commands three seconds apart move the manual clock by 120 seconds of show time
        // without any real waiting.
        for (int i = 0; i < 40; ++i) {
            clock.advance(3s);
            controller.apply(engine::PresentationCommand::next);
        }
        controller.apply(engine::PresentationCommand::laser);
        controller.setPointer({0.4, 0.6});
    }

    model::Presentation deck;
    model::SlideAnimationPlayer player{model::AnimationCatalog::standard()};
    engine::MediaClickSteps steps;
    engine::ManualStageClock clock;
    engine::PresentationController controller;
};

Show& show()
{
    // Built on the first call and then shared, so a benchmark starts from the position the one
    // before it left. Callers fetch it before their timed loop, which keeps building the deck and
    // the forty commands out of the figures.
    static Show s;
    return s;
}

void BM_NextAndPrevious(benchmark::State& state)
{
    Show& s = show();
    bool forward = true;
    for (auto _ : state) {
        s.clock.advance(2s);
        // Going forward and back in turn keeps the show near one place however many iterations are
        // run; four iterations give next, previous, next, previous.
        s.controller.apply(forward ? engine::PresentationCommand::next : engine::PresentationCommand::previous);
        forward = !forward;
        benchmark::DoNotOptimize(s.controller.state().index);
    }
}
BENCHMARK(BM_NextAndPrevious)->Unit(benchmark::kMicrosecond);

void BM_StateMessage(benchmark::State& state)
{
    Show& s = show();
    int64_t seq = 0;
    for (auto _ : state) {
        // The show stands still here and the sequence number grows, so the first message carries 1
        // and the second 2. Building the JSON and framing it are both timed.
        const nlohmann::ordered_json message =
            s.controller.state().wireState(engine::StageClockSync::of(s.clock), ++seq);
        benchmark::DoNotOptimize(engine::AudienceFrameReader::frame(message));
    }
}
BENCHMARK(BM_StateMessage)->Unit(benchmark::kMicrosecond);

struct Window final : engine::PresentationWindowPort {
    bool isFullScreen() override { return full; }
    // Assigns and returns true; the fallback benchmark later reads the flag to see that full
    // screen was really entered.
    bool enterFullScreen() override { return full = true; }
    void exitFullScreen() override { full = false; }
    engine::PresentationDisplay currentDisplay() override { return {}; }
    bool full = false;
};

// Two displays side by side, with the second starting at x = 1920. The window calls succeed at
// once and do nothing, so no window system time enters the figure.
struct Port final : engine::PresentationWindowsPort {
    engine::DisplaySetup displays() override
    {
        return engine::DisplaySetup{{engine::PresentationDisplay{"a", "", QRectF(0, 0, 1920, 1080), 1, 60.0, true},
                                     engine::PresentationDisplay{"b", "", QRectF(1920, 0, 1920, 1080), 1, 60.0, false}},
                                    QStringLiteral("a")};
    }
    bool placePresenter(const engine::PresentationDisplay&) override { return true; }
    bool openAudience(const engine::PresentationDisplay&, const nlohmann::ordered_json&) override { return true; }
    bool moveAudience(const engine::PresentationDisplay&) override { return true; }
    void closeAudience() override {}
    void restorePresenter() override {}
    bool sendToAudience(const nlohmann::ordered_json&) override { return true; }
    // Keeps only the event listener, through which the benchmark plays the audience's part; it
    // must be set before the first event is sent.
    void subscribe(DisplaysListener, EventListener events) override { onEvent = std::move(events); }
    EventListener onEvent;
};

struct Timers final : engine::ShowTimers {
    // The callback is dropped and never run, so no timeout can cause the fallback; it has to come
    // from the closed event.
    int start(std::chrono::milliseconds, std::function<void()>) override { return 1; }
    void cancel(int) override {}
};

// From the audience's "closed" to the one-window show, full screen.
void BM_FallbackOnLoss(benchmark::State& state)
{
    Show& s = show();
    Window window;
    Port port;
    Timers timers;
    for (auto _ : state) {
        state.PauseTiming();
        auto surface = std::make_unique<engine::DualWindowSurface>(
            port, [](auto answer) { answer(engine::AudienceLaunch{{}, 100, {}}); }, s.clock,
            engine::AudienceDisplayPreference{}, engine::DisplaySetup{}, window, &timers);
        // The previous iteration left this true, which would let the check below pass without a
        // new fallback.
        window.full = false;
        surface->open(std::nullopt);
        port.onEvent(engine::AudienceEvent{engine::AudienceEvent::Kind::ready, {}, 100});
        surface->update(s.controller.state());
        state.ResumeTiming();
        // Only this event and the status read after it are timed.
        port.onEvent(engine::AudienceEvent{engine::AudienceEvent::Kind::closed, {}, 0});
        benchmark::DoNotOptimize(surface->status().value());
        state.PauseTiming();
        if (surface->status().value() != engine::DualStatus::fellBack || !window.full)
            state.SkipWithError("no fallback");
        surface.reset();
        // The next pass begins by pausing, so the timer has to be running again here, after the
        // untimed check and teardown.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FallbackOnLoss)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
