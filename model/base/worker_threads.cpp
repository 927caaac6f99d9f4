#include "model/base/worker_threads.h"

#include "model/base/queued_call.h"
#include "model/base/sha256.h"

#include <QThread>
#include <QThreadPool>

#include <pthread.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pellavo::model {

namespace {

struct Worker {
    std::thread thread;
    // None once its owner went while the job ran on this very thread.
    const WorkerThreads* owner = nullptr;
    std::atomic<bool> ended{false};
};

// Every worker of the process not joined yet. Never destroyed: a worker may
// still start or end while statics go.
struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<Worker>> workers;
};

Registry& registry()
{
    static Registry* const instance = new Registry;
    return *instance;
}

// Takes out of the registry the workers `pick` chooses (the calling thread's own
// is never taken: it is left ownerless for main to join).
template <class Pick>
std::vector<std::unique_ptr<Worker>> takeWorkers(Registry& r, Pick pick)
{
    std::vector<std::unique_ptr<Worker>> taken;
    const std::thread::id self = std::this_thread::get_id();
    const std::lock_guard lock(r.mutex);
    for (auto it = r.workers.begin(); it != r.workers.end();) {
        Worker& worker = **it;
        if (!pick(worker)) {
            ++it;
        } else if (worker.thread.get_id() == self) {
            worker.owner = nullptr;
            ++it;
        } else {
            taken.push_back(std::move(*it));
            it = r.workers.erase(it);
        }
    }
    return taken;
}

void joinWorkers(std::vector<std::unique_ptr<Worker>>& workers)
{
    for (auto& worker : workers)
        worker->thread.join();
}

} // namespace

void nameCurrentThread(const QString& name)
{
    pthread_setname_np(pthread_self(), name.toUtf8().left(15).constData());
    QThread::currentThread()->setObjectName(name);
}

WorkerThreads::~WorkerThreads()
{
    join();
}

void WorkerThreads::start(const QString& name, std::function<void()> body)
{
    Registry& r = registry();
    std::vector<std::unique_ptr<Worker>> ended =
        takeWorkers(r, [](const Worker& w) { return w.ended.load(std::memory_order_acquire); });
    joinWorkers(ended);

    auto worker = std::make_unique<Worker>();
    worker->owner = this;
    Worker* running = worker.get();
    const std::lock_guard lock(r.mutex);
    // Started under the lock: no one can take the worker before its thread is set.
    worker->thread = std::thread([running, name, body = std::move(body)]() mutable {
        nameCurrentThread(name);
        body();
        body = nullptr; // what the job holds goes here, not after it is marked ended
        running->ended.store(true, std::memory_order_release);
    });
    r.workers.push_back(std::move(worker));
}

void WorkerThreads::join()
{
    for (;;) {
        std::vector<std::unique_ptr<Worker>> mine =
            takeWorkers(registry(), [this](const Worker& w) { return w.owner == this; });
        if (mine.empty())
            return;
        joinWorkers(mine);
    }
}

int WorkerThreads::unjoined() const
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return int(std::count_if(r.workers.begin(), r.workers.end(), [this](const auto& w) { return w->owner == this; }));
}

void WorkerThreads::joinAll()
{
    for (;;) {
        std::vector<std::unique_ptr<Worker>> all = takeWorkers(registry(), [](const Worker&) { return true; });
        if (all.empty())
            return;
        joinWorkers(all);
    }
}

int WorkerThreads::unjoinedInProcess()
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return int(r.workers.size());
}

struct ProcessPool::State {
    std::mutex mutex;
    std::unique_ptr<QThreadPool> pool; // none once ended
    int maxThreads = 1;

    void end()
    {
        std::unique_ptr<QThreadPool> ending;
        {
            const std::lock_guard lock(mutex);
            ending = std::move(pool);
        }
        if (!ending)
            return;
        ending->clear();
        ending->waitForDone();
    }
};

namespace {

// Every pool not ended yet; never destroyed, like the workers' registry.
struct Pools {
    std::mutex mutex;
    std::vector<std::weak_ptr<ProcessPool::State>> states;
};

Pools& pools()
{
    static Pools* const instance = new Pools;
    return *instance;
}

} // namespace

ProcessPool::ProcessPool(QString name, int maxThreads, int expiryMs) : m_state(std::make_shared<State>())
{
    m_state->maxThreads = std::max(1, maxThreads);
    m_state->pool = std::make_unique<QThreadPool>();
    m_state->pool->setObjectName(name);
    m_state->pool->setMaxThreadCount(m_state->maxThreads);
    m_state->pool->setExpiryTimeout(expiryMs);
    Pools& all = pools();
    const std::lock_guard lock(all.mutex);
    all.states.push_back(m_state);
}

ProcessPool::~ProcessPool()
{
    // Statics go after main: a pool not ended there is left to the process, as
    // its jobs may still use what goes with the statics.
    const std::lock_guard lock(m_state->mutex);
    (void)m_state->pool.release();
}

bool ProcessPool::start(std::function<void()> job)
{
    const std::lock_guard lock(m_state->mutex);
    if (!m_state->pool)
        return false;
    startPooled(*m_state->pool, std::move(job));
    return true;
}

int ProcessPool::maxThreads() const
{
    return m_state->maxThreads;
}

void ProcessPool::endAll()
{
    std::vector<std::shared_ptr<State>> states;
    {
        Pools& all = pools();
        const std::lock_guard lock(all.mutex);
        for (const auto& weak : all.states)
            if (auto state = weak.lock())
                states.push_back(std::move(state));
        all.states.clear();
    }
    for (const auto& state : states)
        state->end();
}

ProcessThreads::ProcessThreads()
{
#ifdef __GLIBC__
    // Buffers of a few MiB (a decoded picture, its scaled pixels, a page's image)
    // are made on one worker and freed on another. glibc raises its mapping
    // threshold to the largest block freed, past which such buffers are carved
    // from the workers' arenas and stay resident once freed: a PDF export of
    // large pictures kept a hundred MiB it no longer used. Fixed here, each goes
    // back to the system as it is freed; an arena gives back what it has free
    // at its top from the same size on (smaller, reading a large deck churned).
    mallopt(M_MMAP_THRESHOLD, kHeapMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kHeapMapThreshold);
#endif
    prepareCryptoLibrary();
    // Qt takes the first thread that asks for its thread data for the main
    // thread; a program without an application object (a test, a driver) would
    // otherwise hand that to whichever worker made the first object (a pool).
    (void)QThread::currentThread();
}

ProcessThreads::~ProcessThreads()
{
    // Pool jobs may start workers, and workers pool jobs: the pools end first,
    // and what they started is joined after.
    ProcessPool::endAll();
    WorkerThreads::joinAll();
}

} // namespace pellavo::model
