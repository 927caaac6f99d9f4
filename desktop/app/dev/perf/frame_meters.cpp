/*
 * Measures how smoothly the interface runs from timing batches the frame clock delivers,
 * wall-clock stamps taken as frames begin, and gaps between the beats of a 1 ms timer. FrameMeter
 * and Timings listen to the clock from construction to destruction, while MainLine measures
 * between start and stop. Raw microseconds are stored and become milliseconds and percentiles when
 * a result is asked for. Callbacks left waiting on the clock hold a weak pointer, so they do
 * nothing once their owner is gone.
 */
#include "desktop/app/dev/perf/frame_meters.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <sys/time.h>

namespace pellavo::desktop {

int64_t wallClockUs()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    // The seconds are widened before the multiplication so that the product is computed in 64
    // bits.
    return int64_t(now.tv_sec) * 1000000 + now.tv_usec;
}

int64_t roundHalfAway(double v)
{
    return int64_t(std::round(v));
}

double roundTo2(double v)
{
    return double(roundHalfAway(v * 100)) / 100;
}

namespace {

struct Figures {
    double p50, p90, p99, max;
};

// Needs an ascending, non-empty list: with no values, size() - 1 would wrap around. Each figure is
// the value at the nearest index, without interpolation: for ten values x is 9, so p50 takes index
// 5 (4.5 rounded up), p90 index 8 and p99 index 9.
Figures figuresOf(const std::vector<double>& sorted)
{
    const double x = double(sorted.size() - 1);
    auto at = [&](double p) { return roundTo2(sorted[size_t(roundHalfAway(p * x))]); };
    return {at(0.5), at(0.9), at(0.99), roundTo2(sorted.back())};
}

double firstViewRefreshRate()
{
    QScreen* screen = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->screen()) {
            screen = top->screen();
            break;
        }
    }
    // With no visible window the primary screen decides; 0 means no screen at all, which both
    // callers replace with 60.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->refreshRate() : 0;
}

} // namespace

DevJson percentileSummary(const std::vector<double>& values)
{
    if (values.empty())
        return {{"n", 0}};
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const Figures f = figuresOf(sorted);
    return {{"n", sorted.size()}, {"p50", f.p50}, {"p90", f.p90}, {"p99", f.p99}, {"max", f.max}};
}

DevJson frameStats(const std::vector<double>& values)
{
    if (values.empty())
        return {{"n", 0}};
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const Figures f = figuresOf(sorted);
    double sum = 0;
    for (double v : sorted)
        sum += v;
    return {{"p50", f.p50}, {"p90", f.p90}, {"p99", f.p99}, {"max", f.max}, {"media", roundTo2(sum / sorted.size())}};
}

void requestPaintedFrame()
{
    render::FrameClock::shared().requestFrame();
    // Without a widget application there are no windows to mark, so the clock's frame is all that
    // is asked for.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Paints are paced to the display's interval, as a vsync would: a platform
    // without one (offscreen) would otherwise paint back to back.
    static QElapsedTimer sinceUpdate;
    // Shared by all callers: while one delayed update is waiting, further requests join it instead
    // of starting another timer.
    static bool pending = false;
    if (pending)
        return;
    auto updateAll = [] {
        pending = false;
        sinceUpdate.start();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                top->update();
        }
    };
    double rate = firstViewRefreshRate();
    if (!(rate > 0))
        rate = 60;
    // At 60 Hz this truncates to 16 ms, so a request 5 ms after the last update waits 11 ms. The
    // first request counts as a full interval old and updates at once.
    const int64_t intervalMs = int64_t(1000.0 / rate);
    const int64_t since = sinceUpdate.isValid() ? sinceUpdate.elapsed() : intervalMs;
    if (since >= intervalMs) {
        updateAll();
        return;
    }
    pending = true;
    QTimer::singleShot(int(intervalMs - since), QCoreApplication::instance(), updateAll);
}

FrameMeter::FrameMeter(render::FrameClock& clock) : m_clock(clock), m_label(QStringLiteral("—"))
{
    // The listener captures this, so the destructor has to remove it before the members go.
    m_listener = m_clock.addTimingsListener([this](const std::vector<render::FrameTiming>& b) { onTimings(b); });
}

FrameMeter::~FrameMeter()
{
    m_clock.removeTimingsListener(m_listener);
}

void FrameMeter::start()
{
    m_collected.clear();
    m_recording = true;
}

void FrameMeter::onTimings(const std::vector<render::FrameTiming>& batch)
{
    if (batch.empty())
        return;
    // Frames are collected only while recording, but the label below follows every batch that
    // isn't empty.
    if (m_recording)
        m_collected.insert(m_collected.end(), batch.begin(), batch.end());
    const render::FrameTiming& last = batch.back();
    m_label = QString::number(buildTimeUs(last) / 1000.0, 'f', 1) + QStringLiteral(" + ")
            + QString::number(rasterTimeUs(last) / 1000.0, 'f', 1) + QStringLiteral(" ms");
    if (m_onLabel)
        m_onLabel(m_label);
}

DevJson FrameMeter::finish()
{
    m_recording = false;
    std::vector<render::FrameTiming> frames;
    // The swap leaves m_collected empty, so a second finish without a start reports zero frames.
    frames.swap(m_collected);
    std::vector<double> build, raster, work, whole;
    int over16 = 0;
    int over33 = 0;
    for (const auto& t : frames) {
        build.push_back(buildTimeUs(t) / 1000.0);
        raster.push_back(rasterTimeUs(t) / 1000.0);
        work.push_back(workTimeUs(t) / 1000.0);
        whole.push_back(wholeFrameUs(t) / 1000.0);
        // Compared in whole microseconds of build plus raster, leaving out any wait between the
        // two. A frame of 34000 counts in both totals.
        over16 += workTimeUs(t) > 16600 ? 1 : 0;
        over33 += workTimeUs(t) > 33300 ? 1 : 0;
    }
    return {{"quadrosMedidos", frames.size()},
            {"construcaoMs", frameStats(build)},
            {"rasterMs", frameStats(raster)},
            {"construcaoMaisRasterMs", frameStats(work)},
            {"quadroInteiroMs", frameStats(whole)},
            {"acimaDe16ms", over16},
            {"acimaDe33ms", over33}};
}

Timings::Timings(render::FrameClock& clock) : m_clock(clock)
{
    m_listener = m_clock.addTimingsListener([this](const std::vector<render::FrameTiming>& b) { onTimings(b); });
}

Timings::~Timings()
{
    m_clock.removeTimingsListener(m_listener);
}

bool Timings::has(int64_t frame) const
{
    return m_numbers.count(frame) > 0;
}

std::optional<render::FrameTiming> Timings::timingOf(int64_t frame) const
{
    // The set answers a miss without a walk through the deque.
    if (!has(frame))
        return std::nullopt;
    for (const auto& t : m_order) {
        if (t.frame == frame)
            return t;
    }
    return std::nullopt;
}

void Timings::onTimings(const std::vector<render::FrameTiming>& batch)
{
    // A repeated number keeps its first place and timing.
    for (const auto& t : batch) {
        if (m_numbers.insert(t.frame).second)
            m_order.push_back(t);
    }
    // m_numbers has to hold exactly the frames in m_order, so the oldest number is erased while
    // front() can still be read.
    while (m_order.size() > kCapacity) {
        m_numbers.erase(m_order.front().frame);
        m_order.pop_front();
    }
}

void Timings::reset()
{
    m_order.clear();
    m_numbers.clear();
    m_stamps.clear();
}

model::Future<FrameMark> Timings::nextFrameMark(const QElapsedTimer& stopwatch)
{
    model::Promise<FrameMark> done;
    markFrame(done, stopwatch, kMarkFrames);
    return done.future();
}

void Timings::markFrame(model::Promise<FrameMark> done, const QElapsedTimer& stopwatch, int framesLeft)
{
    render::FrameClock* clock = &m_clock;
    // The clock is the process's: a frame after these timings are gone finds them expired.
    const std::weak_ptr<const int> alive = m_alive;
    // This stamp pairs the frame's number with the wall clock; report later matches it with the
    // frame's buildStartUs to relate the two clocks.
    m_clock.addFrameStartCallback([this, clock, alive] {
        if (!alive.expired())
            addStamp(clock->framesRun(), wallClockUs());
    });
    // The stopwatch is captured by value, so the caller's may go out of scope before the frame
    // runs; restarting the original doesn't affect this copy.
    m_clock.addPostFrameCallback([this, done, clock, stopwatch, framesLeft, alive]() mutable {
        if (alive.expired())
            return;
        // The clock's own timer can run the frame before the window's paint comes
        // (a paint is paced to the display): the mark goes on to the next frame.
        if (clock->paintedFrame() != clock->framesRun() && framesLeft > 1) {
            // Each retry registers both callbacks again, so every frame waited through gets its
            // own stamp. Counting down from kMarkFrames, the eighth frame is taken whether or not
            // a paint belongs to it.
            markFrame(std::move(done), stopwatch, framesLeft - 1);
            return;
        }
        done.complete(FrameMark{clock->framesRun(), stopwatch.nsecsElapsed() / 1000});
    });
    // Asked for after both callbacks are registered, so that the requested frame finds them.
    if (askFrame)
        askFrame();
    else
        requestPaintedFrame();
}

std::optional<int64_t> Timings::frameEndUs(const FrameMark& mark) const
{
    const std::optional<render::FrameTiming> t = timingOf(mark.frameNumber);
    if (!t)
        return std::nullopt;
    // The mark's time stands for the end of the build, and the raster end is added as a
    // difference, so the two clocks need no common origin: a mark at 20000 with build finish
    // 105000 and raster finish 109000 gives 24000.
    return mark.atUs + (t->rasterFinishUs - t->buildFinishUs);
}

DevJson Timings::report(int64_t startWallUs, bool pumped) const
{
    std::vector<int64_t> offsets;
    for (const auto& [frame, wall] : m_stamps) {
        // Stamps whose frame has no stored timing, not yet delivered or already dropped, are
        // passed over.
        if (const auto t = timingOf(frame))
            offsets.push_back(wall - t->buildStartUs);
    }
    std::sort(offsets.begin(), offsets.end());
    // The median keeps a single late stamp from shifting the whole match; with an even count it is
    // the upper of the middle two.
    const std::optional<int64_t> offset = offsets.empty() ? std::nullopt
                                                          : std::optional<int64_t>(offsets[offsets.size() / 2]);
    std::vector<render::FrameTiming> kept;
    for (const auto& t : m_order) {
        // Without an offset the start can't be placed on the frame clock, so all stored frames are
        // kept and "relogioCasado" is false.
        if (!offset || t.vsyncStartUs + *offset >= startWallUs)
            kept.push_back(t);
    }
    // The gaps below are taken between neighbours, so the frames must be in vsync order, which
    // insertion order doesn't guarantee.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.vsyncStartUs < b.vsyncStartUs; });
    double rate = refreshRate ? refreshRate() : firstViewRefreshRate();
    if (!(rate > 0))
        rate = 60;
    const double interval = 1000000.0 / rate;
    int64_t skipped = 0;
    std::vector<double> work;
    int over16 = 0;
    int over33 = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            // Rounding to whole intervals absorbs jitter: at 60 Hz a gap of 50000 µs is 3
            // intervals, so 2 were skipped, while 18000 rounds to 1 and skips none.
            const int64_t k = roundHalfAway(double(kept[i].vsyncStartUs - kept[i - 1].vsyncStartUs) / interval);
            if (k - 1 > 0)
                skipped += k - 1;
        }
        const double ms = workTimeUs(kept[i]) / 1000.0;
        work.push_back(ms);
        over16 += ms > 16.6 ? 1 : 0;
        over33 += ms > 33.3 ? 1 : 0;
    }
    // Skipped intervals are given only for a pumped run; otherwise idle time with no frame
    // requested would count as skips.
    return {{"quadros", kept.size()},
            {"quadroTrabalhoMs", percentileSummary(work)},
            {"quadrosAcimaDe16ms", over16},
            {"quadrosAcimaDe33ms", over33},
            {"sincroniasPuladas", pumped ? DevJson(skipped) : DevJson(nullptr)},
            {"relogioCasado", offset.has_value()}};
}

MainLine::MainLine(render::FrameClock& clock) : m_clock(clock) {}

// Defined here, where QTimer is a complete type, because the header only declares it and
// unique_ptr must delete it.
MainLine::~MainLine() = default;

void MainLine::start(bool pump)
{
    m_timer.reset();
    m_stalls.clear();
    m_beats = 0;
    m_stopwatch.start();
    m_started = true;
    // The stopwatch has just started, so the first beat measures its gap from the start of the
    // run.
    m_lastBeat = 0;
    m_startWall = wallClockUs();
    // The same instant on the frame clock's monotonic time, used by stop to place stalls on that
    // timeline.
    m_startTrace = render::FrameClock::monotonicUs();
    m_timer = std::make_unique<QTimer>();
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(1);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { beat(); });
    // Without an application there is no event loop to drive the timer; beats then come from
    // direct calls to beat().
    if (QCoreApplication::instance())
        m_timer->start();
    m_pumping = pump;
    if (pump)
        tick();
}

void MainLine::beat()
{
    const int64_t now = elapsedUs ? elapsedUs() : m_stopwatch.nsecsElapsed() / 1000;
    const int64_t gap = now - m_lastBeat;
    m_lastBeat = now;
    ++m_beats;
    // A stall is stored as its end and its length: beats at 10000 and 16000 give (16000, 6000). A
    // gap of exactly kStallUs is not one.
    if (gap > kStallUs)
        m_stalls.emplace_back(now, gap);
}

void MainLine::tick()
{
    if (!m_pumping)
        return;
    // Each frame's start registers the next tick, which keeps frames coming. After stop, the
    // callback still waiting finds m_pumping false and the chain ends.
    m_clock.addFrameStartCallback([this, alive = std::weak_ptr<const int>(m_alive)] {
        if (!alive.expired())
            tick();
    });
    if (askFrame)
        askFrame();
    else
        requestPaintedFrame();
}

DevJson MainLine::stop()
{
    m_timer.reset();
    m_pumping = false;
    int64_t now = 0;
    // The stretch since the last beat is closed here, or a stall still under way at stop would be
    // lost. Without a start the time stays 0.
    if (m_started) {
        now = elapsedUs ? elapsedUs() : m_stopwatch.nsecsElapsed() / 1000;
        const int64_t gap = now - m_lastBeat;
        if (gap > kStallUs)
            m_stalls.emplace_back(now, gap);
        m_lastBeat = now;
    }
    m_started = false;
    std::vector<std::pair<int64_t, int64_t>> worst = m_stalls;
    // A copy is sorted, longest first; equal stalls keep their order in time.
    std::stable_sort(worst.begin(), worst.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    int over16 = 0;
    int over8 = 0;
    for (const auto& stall : m_stalls) {
        over16 += stall.second > 16000 ? 1 : 0;
        over8 += stall.second > 8000 ? 1 : 0;
    }
    DevJson worstList = DevJson::array();
    for (size_t i = 0; i < worst.size() && i < 8; ++i) {
        const auto [at, gap] = worst[i];
        // The stored time is the stall's end, so its start is found by subtracting the gap: with
        // m_startTrace at 1000000, (16000, 6000) spans 1010000 to 1016000.
        worstList.push_back({{"emMs", at / 1000.0},
                             {"ms", gap / 1000.0},
                             {"linhaDoTempoUs", {m_startTrace + at - gap, m_startTrace + at}}});
    }
    return {{"linhaMs", now / 1000.0},
            {"batimentos", m_beats},
            {"maiorParadaMs", worst.empty() ? DevJson(0) : DevJson(worst.front().second / 1000.0)},
            {"paradasAcimaDe16ms", over16},
            {"paradasAcimaDe8ms", over8},
            {"pioresParadas", std::move(worstList)}};
}

} // namespace pellavo::desktop
