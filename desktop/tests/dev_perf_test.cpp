// The measuring instruments of proof runs and the commands that read them, on
// frame clocks and stopwatches the tests drive themselves.
#include "desktop/app/dev/perf/frame_meters.h"
#include "desktop/app/dev/perf/perf_commands.h"
#include "desktop/app/dev/perf/startup_clock.h"
#include "core/app/workspace/workspace_state.h"
#include "desktop/tests/desktop_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace pellavo::desktop {
namespace {

using apptest::awaitFuture;

// Lays a frame out with no idle time: the build starts at the vsync and the raster starts where
// the build ends, so the frame's whole work is buildUs + rasterUs. For example timing(3, 200,
// 16000, 601) runs from 200 to 16200 to 16801.
render::FrameTiming timing(int64_t frame, int64_t vsync, int64_t buildUs, int64_t rasterUs)
{
    return {frame, vsync, vsync, vsync + buildUs, vsync + buildUs, vsync + buildUs + rasterUs};
}

TEST(DevPerfFigures, PercentilesTakeTheRoundedIndexAndRoundToTwoDecimals)
{
    // With no values the summary is just the count; the percentile keys are left out rather than
    // set to zero or null, so a reader must look at n first.
    EXPECT_EQ(percentileSummary({}), DevJson({{"n", 0}}));
    EXPECT_EQ(percentileSummary({5.0}), DevJson({{"n", 1}, {"p50", 5.0}, {"p90", 5.0}, {"p99", 5.0}, {"max", 5.0}}));
    // The values come unsorted. In order they are 1, 2, 3, 4, and the median falls between 2 and
    // 3: the upper one is taken, not their mean of 2.5.
    EXPECT_EQ(percentileSummary({4.0, 1.0, 3.0, 2.0}),
              DevJson({{"n", 4}, {"p50", 3.0}, {"p90", 4.0}, {"p99", 4.0}, {"max", 4.0}}));
    // 2.125 is exact in binary, so it is a true tie and goes away from zero, to 2.13 and,
    // negative, to -2.13. 1.005 is stored slightly below its decimal value, so it falls to 1.0.
    const struct {
        double in;
        double out;
    } rounding[] = {{2.125, 2.13}, {2.3449, 2.34}, {1.005, 1.0}, {-2.125, -2.13}};
    for (const auto& c : rounding)
        EXPECT_EQ(percentileSummary({c.in})["p50"].get<double>(), c.out) << c.in;
    // Unlike percentileSummary this carries no count and adds the mean under "media": (1.0 + 2.0)
    // / 2 = 1.5.
    EXPECT_EQ(frameStats({1.0, 2.0}), DevJson({{"p50", 2.0}, {"p90", 2.0}, {"p99", 2.0}, {"max", 2.0}, {"media", 1.5}}));
}

TEST(DevPerfFigures, MemoryIsInMebibytesWithOneDecimalAndNullWhenUnknown)
{
    // 1572864 / 1048576 is 1.5. A negative size and an absent one both mean unknown and give null.
    // A tenth of a mebibyte is rounded at 52428.8 bytes, so the extra 52429 is the first whole
    // count that lifts 10.0 to 10.1.
    const DevJson m = memoryFigures(int64_t(1572864), int64_t(-1), std::nullopt, int64_t(1048576 * 10 + 52429));
    EXPECT_EQ(m, DevJson({{"rssMb", 1.5}, {"picoRssMb", nullptr}, {"footprintMb", nullptr}, {"mallocEmUsoMb", 10.1}}));
    const auto [rss, peak] = residentAndPeakBytes();
    EXPECT_GT(rss, 0);
    EXPECT_GE(peak, rss / 2);
}

TEST(DevFrameMeter, RecordsOnlyWhileStartedAndCountsWorkStrictlyAboveTheLimits)
{
    render::FrameClock clock;
    FrameMeter meter(clock);
    EXPECT_EQ(meter.label(), QStringLiteral("—"));
    // Arrives before start(), so it must leave no trace: the report below counts 3 frames, not 4.
    meter.onTimings({timing(1, 0, 1000, 1000)});
    meter.start();
    // Build and raster are added before the limits are applied: 16600 us is not counted, 16601 is,
    // and 33301 counts above both limits. That gives 2 above the lower limit and 1 above the
    // upper.
    meter.onTimings({timing(2, 100, 16000, 600), timing(3, 200, 16000, 601), timing(4, 300, 33300, 1)});
    // An empty batch has no last frame to show, so the label must keep the figures of frame 4.
    meter.onTimings({});
    EXPECT_EQ(meter.label(), QStringLiteral("33.3 + 0.0 ms"));
    const DevJson report = meter.finish();
    EXPECT_EQ(report["quadrosMedidos"], 3);
    EXPECT_EQ(report["acimaDe16ms"], 2);
    EXPECT_EQ(report["acimaDe33ms"], 1);
    EXPECT_EQ(report["construcaoMs"]["max"], 33.3);
    // The raster times in order are 1, 600 and 601 us; the middle one gives 0.6 ms.
    EXPECT_EQ(report["rasterMs"]["p50"], 0.6);
    EXPECT_EQ(report["quadroInteiroMs"]["max"], 33.3);
    // The meter stopped at finish(), so this frame is dropped, and the second finish() finds
    // nothing left over from the first recording.
    meter.onTimings({timing(5, 400, 1, 1)});
    const DevJson empty = meter.finish();
    EXPECT_EQ(empty["quadrosMedidos"], 0);
    EXPECT_EQ(empty["construcaoMs"], DevJson({{"n", 0}}));
    EXPECT_EQ(empty["acimaDe16ms"], 0);
    EXPECT_EQ(meter.label(), QStringLiteral("0.0 + 0.0 ms"));
}

TEST(DevTimings, KeepsTheNewest4000FramesAndTheFirstOfARepeatedNumber)
{
    render::FrameClock clock;
    Timings timings(clock);
    std::vector<render::FrameTiming> batch;
    for (int64_t f = 1; f <= 4000; ++f)
        batch.push_back(timing(f, f * 16667, 1000, 0));
    timings.onTimings(batch);
    // Frame 4000 is already stored, so this second report of it is ignored. Were it to replace the
    // first, the longest work at the end of the test would be about 100 ms instead of 1.0.
    timings.onTimings({timing(4000, 0, 99999, 0)});
    EXPECT_EQ(timings.stored(), 4000u);
    EXPECT_TRUE(timings.has(1));
    // The store is exactly full here, so one new frame pushes out one old frame, number 1, and
    // frame 2 becomes the oldest.
    timings.onTimings({timing(4001, 4001 * 16667, 1000, 0)});
    EXPECT_EQ(timings.stored(), 4000u);
    EXPECT_FALSE(timings.has(1));
    EXPECT_TRUE(timings.has(2));
    // A frame's end is the time of its mark plus the frame's raster span. The span is 0 here, so
    // the answer is the mark's own 7; frame 1 has been pushed out and has no span to add.
    EXPECT_EQ(timings.frameEndUs({4000, 7}), std::optional<int64_t>(7));
    EXPECT_EQ(timings.frameEndUs({1, 7}), std::nullopt);
    timings.refreshRate = [] { return 60.0; };
    EXPECT_EQ(timings.report(0, false)["quadroTrabalhoMs"]["max"], 1.0);
}

TEST(DevTimings, CountsSkippedVsyncsByRoundedIntervalsOnlyWhenPumped)
{
    // Skipped syncs are the distance between two vsyncs in rounded intervals, less one: 2.4 rounds
    // to 2 and skips 1, 2.5 rounds to 3 and skips 2. A refresh rate of 0 counts as 60. At 120 Hz
    // three intervals are 25000 us, which skip 2; reckoned at 60 Hz they would skip only 1.
    const struct {
        double refresh;
        double apart; // intervals between the two frames
        int skipped;
    } cases[] = {{60, 1.0, 0}, {60, 2.4, 1}, {60, 2.5, 2}, {0, 2.5, 2}, {120, 3.0, 2}};
    for (const auto& c : cases) {
        render::FrameClock clock;
        Timings timings(clock);
        timings.refreshRate = [&c] { return c.refresh; };
        const double interval = 1000000.0 / (c.refresh > 0 ? c.refresh : 60);
        // The first frame's 17000 us of work makes the one frame above 16 ms. It has no part in
        // the skipped syncs, which come from the vsync times alone.
        timings.onTimings({timing(1, 1000, 17000, 0), timing(2, 1000 + std::llround(c.apart * interval), 2000, 0)});
        const DevJson r = timings.report(0, true);
        EXPECT_EQ(r["sincroniasPuladas"], c.skipped) << c.refresh << " " << c.apart;
        EXPECT_EQ(r["quadros"], 2);
        EXPECT_EQ(r["quadrosAcimaDe16ms"], 1);
        EXPECT_EQ(r["relogioCasado"], false);
        // Null says that skips were not measured, which a 0 would hide: without pumping, a long
        // gap between frames may just mean that nothing asked for one.
        EXPECT_TRUE(timings.report(0, false)["sincroniasPuladas"].is_null());
    }
}

TEST(DevTimings, MatchedStampsPutFramesOnTheWallClockAndDropThoseBeforeTheStart)
{
    render::FrameClock clock;
    Timings timings(clock);
    timings.refreshRate = [] { return 60.0; };
    // Wall = engine + 1 000 000 (stamp at the frame's build start).
    timings.onTimings({timing(1, 1000, 100, 0), timing(2, 20000, 100, 0), timing(3, 40000, 100, 0)});
    // The stamp less the build start, 1020000 - 20000, gives the offset of 1000000 between the two
    // clocks. Frame 1 then falls at 1001000, before the start given to report(), and is dropped;
    // frame 2 falls exactly on the start and is kept.
    timings.addStamp(2, 1020000);
    timings.addStamp(3, 1040000);
    timings.addStamp(9, 5); // no such frame: ignored
    const DevJson r = timings.report(1020000, false);
    EXPECT_EQ(r["relogioCasado"], true);
    EXPECT_EQ(r["quadros"], 2);
    timings.reset();
    EXPECT_EQ(timings.stored(), 0u);
    EXPECT_EQ(timings.report(0, false)["quadros"], 0);
}

TEST(DevTimings, AFrameMarkStampsTheNextFrameAndAnswersAfterItsPostFramePhase)
{
    render::FrameClock clock;
    // There is no window to schedule frames, so requests go nowhere and the test runs each frame
    // by hand.
    clock.setFrameRequester([] {});
    Timings timings(clock);
    int asked = 0;
    timings.askFrame = [&asked] { ++asked; };
    QElapsedTimer stopwatch;
    stopwatch.start();
    auto mark = timings.nextFrameMark(stopwatch);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(mark.isDone());
    // A frame the clock's timer ran before the window painted is no mark: it asks again.
    clock.runFrame();
    EXPECT_FALSE(mark.isDone());
    EXPECT_EQ(asked, 2);
    // The paint must be recorded before runFrame(), which then runs as the frame that painted. It
    // is the clock's second frame, hence the number 2 below.
    clock.recordPaint(10, 20, 20, 25);
    clock.runFrame();
    ASSERT_TRUE(mark.isDone());
    EXPECT_EQ(mark.value()->frameNumber, 2);
    timings.onTimings({timing(2, 10, 10, 5)});
    // The frame rasters from 20 to 25, so it ends 5 us after the instant the mark was stamped.
    EXPECT_EQ(timings.frameEndUs(*mark.value()), mark.value()->atUs + 5);
    timings.refreshRate = [] { return 60.0; };
    // No addStamp() call was made: the mark itself left the stamp that matches the two clocks.
    EXPECT_EQ(timings.report(0, false)["relogioCasado"], true);

    // With no paint at all the mark takes the last frame it waited through.
    auto unpainted = timings.nextFrameMark(stopwatch);
    // The check stands before each frame, so the mark may be answered only by the last of the
    // kMarkFrames frames. That frame was never reported through onTimings, so it has no end time.
    for (int i = 0; i < Timings::kMarkFrames; ++i) {
        EXPECT_FALSE(unpainted.isDone()) << i;
        clock.runFrame();
    }
    ASSERT_TRUE(unpainted.isDone());
    EXPECT_EQ(unpainted.value()->frameNumber, 2 + Timings::kMarkFrames);
    EXPECT_FALSE(timings.frameEndUs(*unpainted.value()));
}

TEST(DevMainLine, ReportsGapsOverFourMillisecondsLongestFirst)
{
    render::FrameClock clock;
    MainLine line(clock);
    int64_t now = 0;
    line.elapsedUs = [&now] { return now; };
    line.start(false);
    // Gaps of exactly 4000 us are not above the limit, so five of them leave the list empty and
    // the longest stop an integer 0, not 0.0.
    for (int i = 0; i < 5; ++i) {
        now += 4000;
        line.beat();
    }
    DevJson calm = line.stop();
    EXPECT_EQ(calm["batimentos"], 5);
    EXPECT_EQ(calm["maiorParadaMs"], 0);
    EXPECT_TRUE(calm["maiorParadaMs"].is_number_integer());
    EXPECT_EQ(calm["pioresParadas"], DevJson::array());
    EXPECT_EQ(calm["linhaMs"], 20.0);

    now = 0;
    line.start(false);
    // With the late stop, ten gaps are above 4 ms but only the eight longest are kept: 20, 17, 10,
    // 9, 8.5, 8, 7 and 6. The 5000 and 4001 drop out, and the 1000 never qualified.
    const int64_t gaps[] = {5000, 9000, 17000, 1000, 4001, 6000, 7000, 8000, 8500, 10000};
    for (int64_t gap : gaps) {
        now += gap;
        line.beat();
    }
    now += 20000; // the stop itself is late
    const DevJson busy = line.stop();
    // The stretch up to stop() is judged as a gap, the longest one here, but it is not counted as
    // a beat.
    EXPECT_EQ(busy["batimentos"], 10);
    EXPECT_EQ(busy["maiorParadaMs"], 20.0);
    EXPECT_EQ(busy["paradasAcimaDe16ms"], 2);
    EXPECT_EQ(busy["paradasAcimaDe8ms"], 5); // 8000 itself is not above
    ASSERT_EQ(busy["pioresParadas"].size(), 8u);
    EXPECT_EQ(busy["pioresParadas"][0]["ms"], 20.0);
    EXPECT_EQ(busy["pioresParadas"][1]["ms"], 17.0);
    EXPECT_EQ(busy["pioresParadas"][7]["ms"], 6.0);
    const DevJson span = busy["pioresParadas"][1]["linhaDoTempoUs"];
    EXPECT_EQ(span[1].get<int64_t>() - span[0].get<int64_t>(), 17000);
    // "emMs" is where the gap ended, counted from the start of the recording: 5 + 9 + 17 = 31 ms.
    EXPECT_EQ(busy["pioresParadas"][1]["emMs"], 31.0);
}

TEST(DevMainLine, PumpingAsksForAFrameAtEveryFrameStartUntilStopped)
{
    render::FrameClock clock;
    clock.setFrameRequester([] {});
    MainLine line(clock);
    int asked = 0;
    line.askFrame = [&asked] { ++asked; };
    line.start(true);
    EXPECT_TRUE(line.pumping());
    clock.runFrame();
    clock.runFrame();
    // One request from start() and one from each of the two frames. The frames after stop() must
    // add none.
    EXPECT_EQ(asked, 3);
    (void)line.stop();
    clock.runFrame();
    clock.runFrame();
    EXPECT_EQ(asked, 3);
}

// The frame clock is the process's and outlives any group: a frame that comes
// after the timings or the main line are gone must find nothing of theirs to run.
TEST(DevTimings, AFrameAfterTheTimingsAndTheMainLineAreGoneRunsWithoutThem)
{
    render::FrameClock clock;
    clock.setFrameRequester([] {});
    QElapsedTimer stopwatch;
    stopwatch.start();
    // Declared outside the block so that it outlives the timings that made it.
    std::optional<model::Future<FrameMark>> mark;
    {
        Timings timings(clock);
        timings.askFrame = [] {};
        mark = timings.nextFrameMark(stopwatch);
        MainLine line(clock);
        line.askFrame = [] {};
        line.start(true);
    }
    // As many frames as a mark waits through at most, so a mark still hooked to the clock would be
    // answered within this loop.
    for (int i = 0; i < Timings::kMarkFrames; ++i)
        clock.runFrame();
    EXPECT_TRUE(!mark->isDone() || mark->error()) << "a mark of timings that are gone is never answered";
}

// StartupClock's state is static and shared by the whole process, so it is reset before and after
// each test. The clock and the request counter it is handed belong to the fixture, so TearDown
// must detach them before they are destroyed.
class DevStartupClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartupClock::resetForTest();
        m_clock.setFrameRequester([] {});
        StartupClock::useClock(&m_clock, [this] { ++asked; });
    }
    void TearDown() override
    {
        StartupClock::resetForTest();
        StartupClock::useClock(nullptr, {});
    }
    // A painted frame with the given build-finish-to-raster-finish span.
    void paint(int64_t rasterSpan)
    {
        // Real time, not a made-up number, because the test compares the resulting instant with
        // wallClockUs().
        const int64_t t = render::FrameClock::monotonicUs();
        m_clock.recordPaint(t, t + 100, t + 100, t + 100 + rasterSpan);
        m_clock.runFrame();
    }
    render::FrameClock m_clock;
    int asked = 0;
};

TEST_F(DevStartupClock, TheFirstValueOfEachInstantWins)
{
    const int64_t first = StartupClock::markMain();
    EXPECT_EQ(StartupClock::markMain(), first);
    EXPECT_EQ(StartupClock::setFirstFrame(5), 5);
    EXPECT_EQ(StartupClock::setFirstFrame(9), 5);
    EXPECT_EQ(startupValues(), DevJson({{"mainUs", first}, {"primeiroQuadroUs", 5}, {"telaInicialUs", nullptr}}));
}

TEST_F(DevStartupClock, AMarkTakesTheEarliestReportedOfItsThreeFramesPlusItsRasterSpan)
{
    StartupClock::arm(&StartupClock::setFirstFrame);
    EXPECT_TRUE(StartupClock::listening());
    EXPECT_EQ(asked, 1);
    const int64_t before = wallClockUs();
    m_clock.runFrame(); // a frame that painted nothing: stamped, never reported
    EXPECT_EQ(asked, 2);
    paint(300);
    m_clock.deliverTimings();
    ASSERT_TRUE(StartupClock::firstFrameUs());
    const int64_t value = *StartupClock::firstFrameUs();
    // The instant is the painted frame's stamp, taken after `before`, plus its 300 us raster span;
    // the same sum bounds it from above.
    EXPECT_GE(value, before + 300);
    EXPECT_LE(value, wallClockUs() + 300);
    paint(900); // the mark's third and last frame
    m_clock.deliverTimings();
    EXPECT_EQ(StartupClock::firstFrameUs(), value);
    // One request from arm() and one after each of the first two frames; the third is the last, so
    // it asks for no other. Its longer span of 900 must not replace the value already set.
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(StartupClock::listening()) << "the start view has not been seen yet";
}

TEST_F(DevStartupClock, TheStartViewIsMarkedOnlyForAReadyWorkspaceWithoutTabs)
{
    core::WorkspaceState withTab;
    withTab.ready = true;
    withTab.tabs.emplace_back();
    StartupClock::check(withTab);
    core::WorkspaceState loading;
    StartupClock::check(loading);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(StartupClock::listening());

    core::WorkspaceState empty;
    empty.ready = true;
    // This mark and the one check() sets each ask for a frame, but the single paint below answers
    // both. With both instants known the clock stops listening.
    StartupClock::arm(&StartupClock::setFirstFrame);
    StartupClock::check(empty);
    EXPECT_EQ(asked, 2);
    paint(0);
    m_clock.deliverTimings();
    EXPECT_TRUE(StartupClock::firstFrameUs());
    EXPECT_TRUE(StartupClock::startScreenUs());
    EXPECT_EQ(*StartupClock::firstFrameUs(), *StartupClock::startScreenUs()) << "two marks share one frame's stamp";
    EXPECT_FALSE(StartupClock::listening());
}

TEST_F(DevStartupClock, SubidaGivesUpAfterFortyAttemptsWithoutTheStartView)
{
    (void)StartupClock::setFirstFrame(1);
    int frames = 0;
    std::vector<int> delays;
    PerfDevCommands::Services services;
    // Both waits are ready at once, so the forty attempts, each a frame and a 50 ms delay, take no
    // real time.
    services.waits.nextFrame = [&frames] {
        ++frames;
        return model::Future<void>::ready();
    };
    services.waits.delay = [&delays](int ms) {
        delays.push_back(ms);
        return model::Future<void>::ready();
    };
    services.resident = [] { return std::pair<int64_t, int64_t>(1, 1); };
    PerfDevCommands perf(std::move(services));
    const DevJson reply = awaitFuture(perf.startup({}));
    EXPECT_EQ(reply["telaInicialUs"], nullptr);
    EXPECT_EQ(reply["primeiroQuadroUs"], 1);
    EXPECT_EQ(frames, 40);
    EXPECT_EQ(std::count(delays.begin(), delays.end(), 50), 40);
}

TEST(DevPerfCommands, LinhaStartsAndStopsTheRecordingWithItsFiguresInOrder)
{
    PerfDevCommands::Services services;
    // The resident size is exactly one mebibyte, reported as 1.0; the negative peak counts as
    // unknown and is reported as null.
    services.resident = [] { return std::pair<int64_t, int64_t>(1048576, -5); };
    PerfDevCommands perf(std::move(services));
    DevRegistry registry;
    ASSERT_TRUE(perf.registerInto(registry));
    EXPECT_EQ(registry.names(),
              (std::vector<QString>{QStringLiteral("contadores"), QStringLiteral("imagens"), QStringLiteral("subida"),
                                    QStringLiteral("linha"), QStringLiteral("abrirMedido"),
                                    QStringLiteral("historicoMedido"), QStringLiteral("miniaturaMedida"),
                                    QStringLiteral("retratoMedido"),
                                    QStringLiteral("zoomImagens")}));
    EXPECT_EQ(awaitFuture(registry.call(QStringLiteral("miniaturaMedida"), {})), DevJson({{"error", "sem o painel"}}));
    EXPECT_EQ(awaitFuture(registry.call(QStringLiteral("abrirMedido"), {{QStringLiteral("caminho"), QStringLiteral("/x.odp")}})),
              DevJson({{"error", "sem a janela"}}));
    EXPECT_FALSE(perf.mainLine().running()) << "the refusal stopped the ticker it started";
    for (const char* name : {"historicoMedido", "zoomImagens", "retratoMedido"})
        EXPECT_EQ(awaitFuture(registry.call(QString::fromLatin1(name), {})), DevJson({{"error", "sem aba ativa"}}));
    // Stopping a recording that never began is no error: it answers with zeros.
    const DevJson early = awaitFuture(registry.call(QStringLiteral("linha"), {{QStringLiteral("acao"), QStringLiteral("parar")}}));
    EXPECT_EQ(early["linhaMs"], 0.0);
    EXPECT_EQ(early["batimentos"], 0);
    EXPECT_EQ(awaitFuture(registry.call(QStringLiteral("linha"), {})), DevJson({{"comecou", true}}));
    EXPECT_TRUE(perf.mainLine().running());
    EXPECT_FALSE(perf.mainLine().pumping());
    const DevJson stopped = awaitFuture(registry.call(QStringLiteral("linha"), {{QStringLiteral("acao"), QStringLiteral("parar")}}));
    std::vector<std::string> keys;
    for (auto it = stopped.begin(); it != stopped.end(); ++it)
        keys.push_back(it.key());
    // The order of the keys is part of the reply: first the main line's figures, then the frames',
    // then memory's.
    EXPECT_EQ(keys, (std::vector<std::string>{"linhaMs", "batimentos", "maiorParadaMs", "paradasAcimaDe16ms",
                                              "paradasAcimaDe8ms", "pioresParadas", "quadros", "quadroTrabalhoMs",
                                              "quadrosAcimaDe16ms", "quadrosAcimaDe33ms", "sincroniasPuladas",
                                              "relogioCasado", "rssMb", "picoRssMb", "footprintMb", "mallocEmUsoMb"}));
    EXPECT_TRUE(stopped["sincroniasPuladas"].is_null());
    EXPECT_EQ(stopped["rssMb"], 1.0);
    EXPECT_TRUE(stopped["picoRssMb"].is_null());
    EXPECT_FALSE(perf.mainLine().running());

    const DevJson images = awaitFuture(registry.call(QStringLiteral("imagens"), {{QStringLiteral("teto"), QStringLiteral("abc")}}));
    EXPECT_TRUE(images["aba"].is_null());
    EXPECT_TRUE(images.contains("miniaturas"));
    const DevJson counters = awaitFuture(registry.call(QStringLiteral("contadores"), {}));
    EXPECT_EQ(counters["abas"], 0);
    EXPECT_EQ(counters.begin().key(), "sessoes");
}

TEST(DevPerfCommands, MeasuredOperationsParseTheirCountsAndZoom)
{
    // A number is held between 1 and 100, so 0 and -3 become 1 and 500 becomes 100. An absent or
    // unreadable value gives the default of 10 instead.
    const struct {
        const char* vezes;
        int times;
    } counts[] = {{nullptr, 10}, {"0", 1}, {"500", 100}, {"7", 7}, {"x", 10}, {"-3", 1}};
    for (const auto& c : counts) {
        DevParams p;
        if (c.vezes)
            p[QStringLiteral("vezes")] = QString::fromLatin1(c.vezes);
        EXPECT_EQ(timesParam(p), c.times) << (c.vezes ? c.vezes : "absent");
    }
    EXPECT_EQ(zoomParam({{QStringLiteral("zoom"), QStringLiteral("x")}}), 4.0);
    // Qt reads "inf" as a number, so a parse that succeeds is not enough: a zoom that is not
    // finite must also fall back to 4.0.
    EXPECT_EQ(zoomParam({{QStringLiteral("zoom"), QStringLiteral("inf")}}), 4.0);
    EXPECT_EQ(zoomParam({{QStringLiteral("zoom"), QStringLiteral("2.5")}}), 2.5);
    EXPECT_EQ(zoomParam({}), 4.0);
}

} // namespace
} // namespace pellavo::desktop
