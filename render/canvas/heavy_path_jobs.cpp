#include "render/canvas/heavy_path_jobs.h"

#include "model/base/queued_call.h"
#include "model/base/worker_threads.h"
#include "render/canvas/draw_cancel.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <map>
#include <mutex>

namespace pellavo::render {

namespace {

// Coverages kept, most recently asked for first.
constexpr size_t kKeptHeavyCoverages = 8;
// Jobs at once; a path asked for while they run is asked for again at the next paint.
constexpr int kHeavyJobsAtOnce = 2;

} // namespace

// What tells one heavy raster from another: the path by its size, bounds and a
// sample of its elements (the same data painted twice is the same path), or a path
// made by the worker by its identity, and where and how it is drawn.
struct HeavyPathJobs::Key {
    std::vector<double> numbers;
    std::weak_ptr<const void> identity; // empty for a path given made
    bool operator==(const Key& other) const
    {
        return numbers == other.numbers && !identity.owner_before(other.identity)
            && !other.identity.owner_before(identity);
    }
    bool operator<(const Key& other) const
    {
        if (numbers != other.numbers)
            return numbers < other.numbers;
        return identity.owner_before(other.identity);
    }
};

namespace {

void addPlace(std::vector<double>& n, const std::optional<QPen>& pen, const QTransform& toDevice, const QRect& within)
{
    n.insert(n.end(), {toDevice.m11(), toDevice.m12(), toDevice.m21(), toDevice.m22(), toDevice.dx(), toDevice.dy(),
                       double(within.x()), double(within.y()), double(within.width()), double(within.height())});
    if (pen)
        n.insert(n.end(), {1.0, pen->widthF(), double(pen->capStyle()), double(pen->joinStyle()), pen->miterLimit(),
                           double(pen->isCosmetic()), double(pen->style())});
}

} // namespace

struct HeavyPathJobs::State {
    std::mutex mutex;
    std::list<std::pair<Key, PathCoverage>> kept; // guarded by mutex
    std::map<Key, int> runningKeys;                // guarded by mutex
    std::atomic<bool> stopping{false};
    std::atomic<int64_t> deferrals{0};
    std::atomic<int> running{0};
    std::map<int, std::function<void()>> listeners; // interface thread
    int nextListener = 1;
    model::QueuedTarget target;
    model::WorkerThreads threads; // last: joined before the rest goes
};

HeavyPathJobs& HeavyPathJobs::shared()
{
    static HeavyPathJobs jobs;
    return jobs;
}

HeavyPathJobs::HeavyPathJobs() : m_state(std::make_shared<State>())
{
    if (QCoreApplication* app = QCoreApplication::instance())
        m_state->target = model::QueuedTarget(app);
}

HeavyPathJobs::~HeavyPathJobs()
{
    m_state->stopping = true;
    m_state->threads.join();
}

std::optional<PathCoverage> HeavyPathJobs::coverage(const QPainterPath& path, const std::optional<QPen>& pen,
                                                    const QTransform& toDevice, const QRect& within)
{
    Key key;
    auto& n = key.numbers;
    const int count = path.elementCount();
    const QRectF bounds = path.controlPointRect();
    n = {double(count), double(path.fillRule()), bounds.x(), bounds.y(), bounds.width(), bounds.height()};
    const int step = std::max(1, count / 61);
    for (int i = 0; i < count; i += step) {
        const QPainterPath::Element& e = path.elementAt(i);
        n.insert(n.end(), {double(e.type), e.x, e.y});
    }
    addPlace(n, pen, toDevice, within);
    // The path's data is shared, not copied; the worker only reads it.
    return request(std::move(key), [path] { return path; }, pen, toDevice, within);
}

std::optional<PathCoverage> HeavyPathJobs::coverage(const std::shared_ptr<const LazyPath>& path,
                                                    const std::optional<QPen>& pen, const QTransform& toDevice,
                                                    const QRect& within)
{
    Key key;
    key.identity = path->identity;
    addPlace(key.numbers, pen, toDevice, within);
    return request(std::move(key), path->make, pen, toDevice, within);
}

std::optional<PathCoverage> HeavyPathJobs::request(Key key, std::function<QPainterPath()> make,
                                                   const std::optional<QPen>& pen, const QTransform& toDevice,
                                                   const QRect& within)
{
    State& s = *m_state;
    {
        const std::lock_guard lock(s.mutex);
        for (auto it = s.kept.begin(); it != s.kept.end(); ++it)
            if (it->first == key) {
                s.kept.splice(s.kept.begin(), s.kept, it);
                return s.kept.front().second;
            }
        ++s.deferrals;
        if (s.runningKeys.count(key) || s.running.load() >= kHeavyJobsAtOnce)
            return std::nullopt;
        s.runningKeys.emplace(key, 0);
        ++s.running;
    }
    std::weak_ptr<State> weak = m_state;
    s.threads.start(QStringLiteral("pellavo.heavypath"), [weak, key, make = std::move(make), pen, toDevice, within] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        PathCoverage coverage;
        {
            DrawCancelScope scope([&] { return state->stopping.load(); });
            const QPainterPath path = make();
            coverage = pen ? strokeCoverage(path, *pen, toDevice, within) : fillCoverage(path, toDevice, within);
        }
        bool done = false;
        {
            const std::lock_guard lock(state->mutex);
            state->runningKeys.erase(key);
            --state->running;
            if (!state->stopping) {
                state->kept.emplace_front(key, std::move(coverage));
                if (state->kept.size() > kKeptHeavyCoverages)
                    state->kept.pop_back();
                done = true;
            }
        }
        if (done)
            state->target.post([weak] {
                if (const std::shared_ptr<State> s = weak.lock()) {
                    const auto listeners = s->listeners;
                    for (const auto& [id, listener] : listeners)
                        listener();
                }
            });
    });
    return std::nullopt;
}

int HeavyPathJobs::addListener(std::function<void()> listener)
{
    const int id = m_state->nextListener++;
    m_state->listeners.emplace(id, std::move(listener));
    return id;
}

void HeavyPathJobs::removeListener(int id)
{
    m_state->listeners.erase(id);
}

int64_t HeavyPathJobs::deferrals() const
{
    return m_state->deferrals.load();
}

int HeavyPathJobs::running() const
{
    return m_state->running.load();
}

void HeavyPathJobs::join()
{
    m_state->threads.join();
}

} // namespace pellavo::render
