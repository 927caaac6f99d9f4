#include "render/canvas/heavy_path_jobs.h"

#include "model/base/queued_call.h"
#include "model/base/worker_pool.h"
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

// Jobs at once; a path asked for while they run is asked for again at the next paint.
constexpr int kHeavyJobsAtOnce = 2;

// The pass open on this thread, if any (HeavyPathHold::Pass).
thread_local HeavyPathHold::Pass* t_heavyPathPass = nullptr;

} // namespace

// What tells one heavy raster from another: where and how it is drawn, and the path.
// A path given made is told by its size, bounds and a sample of its elements, which
// tell most paths apart at once, and then by all of them (the same data painted
// twice is the same path, whoever holds it; copies of one path are found alike at
// once); a path the worker makes, by its identity. Keys are compared on the
// interface thread only: comparing paths fills their cached bounds.
struct HeavyPathJobs::Key {
    std::vector<double> numbers;
    uint64_t numbersHash = 0;
    std::optional<QPainterPath> path;   // a path given made
    std::weak_ptr<const void> identity; // empty for a path given made
    bool operator==(const Key& other) const
    {
        return numbersHash == other.numbersHash && numbers == other.numbers
            && !identity.owner_before(other.identity) && !other.identity.owner_before(identity)
            && path == other.path;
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

uint64_t heavyKeyHash(const std::vector<double>& numbers)
{
    uint64_t h = 1469598103934665603ULL;
    for (const double x : numbers) {
        uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        h = (h ^ bits) * 1099511628211ULL;
        h ^= h >> 29;
    }
    return h;
}

struct KeptHeavyCoverage {
    HeavyPathJobs::Key key;
    PathCoverage coverage;
    int64_t bytes = 0; // the coverage's, and the path's it keeps alive
    bool held = false; // asked for by the latest pass of a living hold
};

struct HeavyPathJob {
    uint64_t id = 0;
    HeavyPathJobs::Key key;
    bool held = false;
};

int64_t heavyCoverageBytes(const HeavyPathJobs::Key& key, const PathCoverage& coverage)
{
    int64_t bytes = int64_t(sizeof(KeptHeavyCoverage)) + int64_t(key.numbers.size() * sizeof(double))
        + int64_t(coverage.alpha.sizeInBytes());
    if (key.path)
        bytes += int64_t(key.path->elementCount()) * int64_t(sizeof(QPainterPath::Element));
    return bytes;
}

} // namespace

struct HeavyPathJobs::State {
    HeavyPathJobs::Limits limits;
    std::mutex mutex;
    std::list<KeptHeavyCoverage> kept;    // guarded by mutex; most recently asked for first
    int64_t keptBytes = 0;                // guarded by mutex
    std::vector<HeavyPathJob> jobs;       // guarded by mutex: those running
    uint64_t nextJob = 1;                 // guarded by mutex
    std::map<int, std::vector<Key>> held; // interface thread: each living hold's latest pass
    std::atomic<int> nextHold{1};
    std::atomic<bool> stopping{false};
    std::atomic<int64_t> deferrals{0};
    std::atomic<int> running{0};
    std::map<int, std::function<void()>> listeners; // interface thread
    int nextListener = 1;
    model::QueuedTarget target;
    model::WorkerPool threads{QStringLiteral("pellavo.heavypath")}; // last: joined before the rest goes

    // Interface thread.
    bool isHeld(const Key& key) const
    {
        for (const auto& [id, keys] : held)
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                return true;
        return false;
    }

    // Interface thread, the holds changed: which coverages, kept or coming, they keep.
    void markHeldLocked()
    {
        for (KeptHeavyCoverage& entry : kept)
            entry.held = isHeld(entry.key);
        for (HeavyPathJob& job : jobs)
            job.held = isHeld(job.key);
    }

    void dropLocked(std::list<KeptHeavyCoverage>::iterator it)
    {
        keptBytes -= it->bytes;
        kept.erase(it);
    }

    // Lets go of what is past the limits, the least recently asked for first, but
    // never a coverage a hold keeps; answers whether what is left is within them.
    bool trimLocked()
    {
        std::vector<std::list<KeptHeavyCoverage>::iterator> loose; // most recent first
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (!it->held)
                loose.push_back(it);
        while (!loose.empty() && (loose.size() > limits.keptCoverages || keptBytes > limits.keptBytes)) {
            dropLocked(loose.back());
            loose.pop_back();
        }
        return keptBytes <= limits.keptBytes;
    }
};

HeavyPathJobs& HeavyPathJobs::shared()
{
    static HeavyPathJobs jobs;
    return jobs;
}

HeavyPathJobs::HeavyPathJobs() : HeavyPathJobs(Limits())
{
}

HeavyPathJobs::HeavyPathJobs(Limits limits) : m_state(std::make_shared<State>())
{
    m_state->limits = limits;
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
    key.path = path;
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
    key.numbersHash = heavyKeyHash(key.numbers);
    State& s = *m_state;
    if (HeavyPathHold::Pass* pass = t_heavyPathPass; pass && pass->m_hold.m_state.lock() == m_state
                                                      && std::find(pass->m_keys.begin(), pass->m_keys.end(), key)
                                                             == pass->m_keys.end())
        pass->m_keys.push_back(key);
    uint64_t id = 0;
    {
        const std::lock_guard lock(s.mutex);
        for (auto it = s.kept.begin(); it != s.kept.end(); ++it)
            if (it->key == key) {
                // Found by its elements, a path built anew is held from now on, and
                // found at once at the next paint; the old one's data goes.
                it->key.path = std::move(key.path);
                s.kept.splice(s.kept.begin(), s.kept, it);
                return s.kept.front().coverage;
            }
        ++s.deferrals;
        if (int(s.jobs.size()) >= kHeavyJobsAtOnce
            || std::any_of(s.jobs.begin(), s.jobs.end(), [&](const HeavyPathJob& job) { return job.key == key; }))
            return std::nullopt;
        id = s.nextJob++;
        const bool held = s.isHeld(key);
        s.jobs.push_back(HeavyPathJob{id, std::move(key), held});
        ++s.running;
    }
    std::weak_ptr<State> weak = m_state;
    s.threads.start([weak, id, make = std::move(make), pen, toDevice, within] {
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
            const auto job = std::find_if(state->jobs.begin(), state->jobs.end(),
                                          [id](const HeavyPathJob& j) { return j.id == id; });
            KeptHeavyCoverage made{std::move(job->key), std::move(coverage), 0, job->held};
            state->jobs.erase(job);
            --state->running;
            if (!state->stopping) {
                const bool held = made.held;
                made.bytes = heavyCoverageBytes(made.key, made.coverage);
                state->keptBytes += made.bytes;
                state->kept.push_front(std::move(made));
                done = state->trimLocked();
                // Past the bytes with only what holds keep (a loose one would have
                // gone first): this one goes, and its view, told nothing, stays as it is.
                if (!done && held)
                    state->dropLocked(state->kept.begin());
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

size_t HeavyPathJobs::keptCoverages() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->kept.size();
}

int64_t HeavyPathJobs::keptBytes() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->keptBytes;
}

void HeavyPathJobs::join()
{
    m_state->threads.join();
}

HeavyPathHold::HeavyPathHold(HeavyPathJobs& jobs) : m_state(jobs.m_state), m_id(jobs.m_state->nextHold++)
{
}

HeavyPathHold::~HeavyPathHold()
{
    keep({});
}

void HeavyPathHold::keep(std::vector<HeavyPathJobs::Key> keys)
{
    if (const auto state = m_state.lock()) {
        if (keys.empty())
            state->held.erase(m_id);
        else
            state->held[m_id] = std::move(keys);
        const std::lock_guard lock(state->mutex);
        state->markHeldLocked();
        (void)state->trimLocked();
    }
}

HeavyPathHold::Pass::Pass(HeavyPathHold& hold) : m_hold(hold), m_outer(t_heavyPathPass)
{
    t_heavyPathPass = this;
}

HeavyPathHold::Pass::~Pass()
{
    t_heavyPathPass = m_outer;
    m_hold.keep(std::move(m_keys));
}

} // namespace pellavo::render
