// What the meters cost per painted frame: the clock's record of a paint and its
// delivery to a frame meter and the timing store that listen (goal under 5 µs).
#include "desktop/app/dev/perf/frame_meters.h"
#include "render/frames/frame_clock.h"

#include <benchmark/benchmark.h>

using namespace pellavo;

static void BM_RecordedFrame(benchmark::State& state)
{
    render::FrameClock clock;
    clock.setFrameRequester([] {});
    desktop::FrameMeter meter(clock);
    desktop::Timings timings(clock);
    meter.start();
    int64_t n = 0;
    for (auto _ : state) {
        const int64_t t = render::FrameClock::monotonicUs();
        clock.recordPaint(t, t + 3000, t + 3000, t + 3000);
        clock.runFrame();
        clock.deliverTimings();
        // The meter keeps every frame while it records: restart it now and then so
        // the figure is the steady cost, not a growing list.
        if (++n % 4096 == 0) {
            state.PauseTiming();
            (void)meter.finish();
            meter.start();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(timings.stored());
}
BENCHMARK(BM_RecordedFrame);

BENCHMARK_MAIN();
