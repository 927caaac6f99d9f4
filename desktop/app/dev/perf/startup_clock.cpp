/*
 * Places the startup instants on the wall clock by joining two sources on the frame number: a
 * stamp taken in a frame's post-frame callback, and the timing the frame clock reports for that
 * frame later. arm leads to mark, which records the stamp and the waiting setter; onTimings joins
 * the two, hands the setter the instant and stops listening once both the first frame and the
 * start view are known. watch starts the chain and follows the workspace until it is ready. These
 * steps share one process-wide state.
 */
#include "desktop/app/dev/perf/startup_clock.h"

#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_state.h"
#include "desktop/app/dev/perf/frame_meters.h"
#include "render/frames/frame_clock.h"

#include <map>
#include <memory>

namespace pellavo::desktop {

namespace {

struct ClockState {
    std::optional<int64_t> mainUs;
    std::optional<int64_t> firstFrameUs;
    std::optional<int64_t> startScreenUs;
    bool listening = false;
    int listener = 0;
    std::map<int64_t, std::vector<StartupClock::Setter>> pending;
    std::map<int64_t, int64_t> uiDoneAt;
    render::FrameClock* clock = nullptr;
    std::function<void()> askFrame;
};

ClockState& state()
{
    static ClockState* s = new ClockState(); // frames may report at exit: never destroyed
    return *s;
}

render::FrameClock& clock()
{
    return state().clock ? *state().clock : render::FrameClock::shared();
}

void askFrame()
{
    if (state().askFrame)
        state().askFrame();
    else
        requestPaintedFrame();
}

void mark(StartupClock::Setter setter, int left)
{
    ClockState& s = state();
    const int64_t n = clock().framesRun();
    // emplace keeps a frame's first stamp, so two setters armed for the same frame receive the
    // same instant.
    s.uiDoneAt.emplace(n, wallClockUs());
    s.pending[n].push_back(setter);
    // left runs 3, 2, 1, one frame per pass, so a single frame without a matching timing does not
    // lose the instant.
    if (--left > 0) {
        clock().addPostFrameCallback([setter, left] { mark(setter, left); });
        askFrame();
    }
}

DevJson orNull(const std::optional<int64_t>& v)
{
    return v ? DevJson(*v) : DevJson(nullptr);
}

} // namespace

int64_t StartupClock::markMain()
{
    if (!state().mainUs)
        state().mainUs = wallClockUs();
    return *state().mainUs;
}

void StartupClock::arm(Setter setter)
{
    ClockState& s = state();
    if (!s.listening) {
        s.listening = true;
        s.listener = clock().addTimingsListener(&StartupClock::onTimings);
    }
    clock().addPostFrameCallback([setter] { mark(setter, 3); });
    askFrame();
}

void StartupClock::onTimings(const std::vector<render::FrameTiming>& batch)
{
    ClockState& s = state();
    for (const auto& timing : batch) {
        auto waiting = s.pending.find(timing.frame);
        auto stamp = s.uiDoneAt.find(timing.frame);
        // mark fills both maps together, so a frame that nobody marked ends here.
        if (waiting == s.pending.end() || stamp == s.uiDoneAt.end()) {
            if (waiting != s.pending.end())
                s.pending.erase(waiting);
            if (stamp != s.uiDoneAt.end())
                s.uiDoneAt.erase(stamp);
            continue;
        }
        std::vector<Setter> setters = std::move(waiting->second);
        // The timing's own clock need not be the wall clock, so only a difference is taken from
        // it. A stamp of 1000000 with build finished at 500 and raster at 4500 gives 1004000.
        const int64_t t = stamp->second + (timing.rasterFinishUs - timing.buildFinishUs);
        // Both entries go before the setters run, so a setter that arms again cannot disturb the
        // iterators.
        s.pending.erase(waiting);
        s.uiDoneAt.erase(stamp);
        for (const Setter& setter : setters)
            setter(t);
    }
    if (s.firstFrameUs && s.startScreenUs && s.listening) {
        s.pending.clear();
        s.uiDoneAt.clear();
        clock().removeTimingsListener(s.listener);
        s.listening = false;
    }
}

int64_t StartupClock::setFirstFrame(int64_t us)
{
    if (!state().firstFrameUs)
        state().firstFrameUs = us;
    return *state().firstFrameUs;
}

int64_t StartupClock::setStartScreen(int64_t us)
{
    if (!state().startScreenUs)
        state().startScreenUs = us;
    return *state().startScreenUs;
}

void StartupClock::check(const core::WorkspaceState& ws)
{
    if (!state().startScreenUs && ws.ready && ws.tabs.empty())
        arm(&StartupClock::setStartScreen);
}

void StartupClock::watch(core::WorkspaceBloc& bloc)
{
    arm(&StartupClock::setFirstFrame);
    const auto current = bloc.state();
    if (current)
        check(*current);
    if (current && current->ready)
        return;
    auto id = std::make_shared<int>(0);
    core::WorkspaceBloc* source = &bloc;
    *id = bloc.listen([id, source](const core::WorkspaceBloc::StateRef& next) {
        if (!next)
            return;
        check(*next);
        // An id of 0 means listen has not returned yet; a state delivered during that call cannot
        // unlisten, so a later ready one does.
        if (next->ready && *id != 0) {
            const int mine = *id;
            *id = 0;
            source->unlisten(mine);
        }
    });
}

std::optional<int64_t> StartupClock::mainUs() { return state().mainUs; }
std::optional<int64_t> StartupClock::firstFrameUs() { return state().firstFrameUs; }
std::optional<int64_t> StartupClock::startScreenUs() { return state().startScreenUs; }
bool StartupClock::listening() { return state().listening; }

void StartupClock::useClock(render::FrameClock* frames, std::function<void()> ask)
{
    state().clock = frames;
    state().askFrame = std::move(ask);
}

void StartupClock::resetForTest()
{
    ClockState& s = state();
    // The listener goes first: the assignment below also forgets the replaced clock it was added
    // to.
    if (s.listening)
        clock().removeTimingsListener(s.listener);
    s = ClockState{};
}

DevJson startupValues()
{
    return {{"mainUs", orNull(state().mainUs)},
            {"primeiroQuadroUs", orNull(state().firstFrameUs)},
            {"telaInicialUs", orNull(state().startScreenUs)}};
}

} // namespace pellavo::desktop
