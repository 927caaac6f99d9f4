#include "model/base/worker_pool.h"

#include "model/base/sha256.h"

#include <QThread>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PELLAVO_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELLAVO_SANITIZED 1
#endif

// A coverage build's counters, written by hand where the process ends without
// its exit handlers; null elsewhere.
extern "C" void __gcov_dump(void) __attribute__((weak));

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace pellavo::model {

struct WorkerPool::State {
    struct Job {
        QString name;
        std::function<void()> body;
    };

    QString name;
    int maxThreads = 1;
    std::chrono::milliseconds idleFor{0};

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable quiet; // a loop ended
    std::deque<Job> jobs;
    int live = 0; // threads made whose loop has not ended
    int idle = 0; // of those, the ones waiting for a job
    bool joining = false;
    bool ended = false; // by the process: no job is taken any more
    std::stop_source going;

    void run();
};

namespace {

struct Worker {
    std::thread thread;
    // None once its pool went while a job ran on this very thread.
    const WorkerPool::State* pool = nullptr;
    std::atomic<bool> ended{false};
};

// Every pool and every worker thread of the process not joined yet. Never
// destroyed: a worker may still start or end while statics go.
struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::weak_ptr<WorkerPool::State>> pools;
};

Registry& registry()
{
    static Registry* const instance = new Registry;
    return *instance;
}

// Takes out of the registry the workers `pick` chooses (the calling thread's own
// is never taken: it is left poolless for main to join).
template <class Pick>
std::vector<std::unique_ptr<Worker>> takeWorkers(Pick pick)
{
    Registry& r = registry();
    std::vector<std::unique_ptr<Worker>> taken;
    const std::thread::id self = std::this_thread::get_id();
    const std::lock_guard lock(r.mutex);
    for (auto it = r.workers.begin(); it != r.workers.end();) {
        Worker& worker = **it;
        if (!pick(worker)) {
            ++it;
        } else if (worker.thread.get_id() == self) {
            worker.pool = nullptr;
            ++it;
        } else {
            taken.push_back(std::move(*it));
            it = r.workers.erase(it);
        }
    }
    return taken;
}

// Joins until `pick` finds none, those started meanwhile too.
template <class Pick>
void joinWorkers(Pick pick)
{
    for (;;) {
        std::vector<std::unique_ptr<Worker>> taken = takeWorkers(pick);
        if (taken.empty())
            return;
        for (auto& worker : taken)
            worker->thread.join();
    }
}

void joinEnded()
{
    std::vector<std::unique_ptr<Worker>> ended =
        takeWorkers([](const Worker& w) { return w.ended.load(std::memory_order_acquire); });
    for (auto& worker : ended)
        worker->thread.join();
}

std::vector<std::shared_ptr<WorkerPool::State>> livePools()
{
    std::vector<std::shared_ptr<WorkerPool::State>> states;
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    for (const auto& weak : r.pools)
        if (auto state = weak.lock())
            states.push_back(std::move(state));
    return states;
}

// The pool whose loop the calling thread runs, if any.
thread_local const WorkerPool::State* t_runningPool = nullptr;

// Waits until no loop of the pool runs but the caller's own. Another thread may
// have taken the pool's workers to join them (the end of main does, for all
// pools), so an empty registry alone does not say the pool's jobs are over.
void waitForLoops(WorkerPool::State& state)
{
    const int own = t_runningPool == &state ? 1 : 0;
    std::unique_lock lock(state.mutex);
    state.quiet.wait(lock, [&] { return state.live <= own; });
}

void setJoining(WorkerPool::State& state, bool joining)
{
    {
        const std::lock_guard lock(state.mutex);
        state.joining = joining;
    }
    state.wake.notify_all();
}

} // namespace

void WorkerPool::State::run()
{
    QString current = name;
    nameCurrentThread(current);
    t_runningPool = this;
    std::unique_lock lock(mutex);
    for (;;) {
        if (!jobs.empty() && !ended) {
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            if (job.name != current) {
                current = std::move(job.name);
                nameCurrentThread(current);
            }
            job.body();
            job.body = nullptr; // what the job holds goes before the next one is taken
            lock.lock();
            continue;
        }
        if (joining || ended || idleFor.count() == 0)
            break;
        if (current != name) {
            // A thread waiting for work is its pool's, not the last job's.
            current = name;
            nameCurrentThread(current);
        }
        ++idle;
        const bool woken = wake.wait_for(lock, idleFor, [&] { return joining || ended || !jobs.empty(); });
        --idle;
        if (!woken)
            break;
    }
    --live;
    t_runningPool = nullptr;
    quiet.notify_all();
}

void nameCurrentThread(const QString& name)
{
    pthread_setname_np(pthread_self(), name.toUtf8().left(15).constData());
    QThread::currentThread()->setObjectName(name);
}

int currentProcessor()
{
#ifdef __linux__
    return sched_getcpu();
#else
    return -1;
#endif
}

bool keepOffProcessor(int busy)
{
#ifdef __linux__
    if (busy < 0 || busy >= CPU_SETSIZE)
        return false;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(busy, &allowed) || CPU_COUNT(&allowed) < 2)
        return false;
    CPU_CLR(busy, &allowed);
    return sched_setaffinity(0, sizeof allowed, &allowed) == 0;
#else
    (void)busy;
    return false;
#endif
}

WorkerPool::WorkerPool(QString name, int maxThreads, int idleMs) : m_state(std::make_shared<State>())
{
    m_state->name = std::move(name);
    m_state->maxThreads = std::max(1, maxThreads);
    m_state->idleFor = std::chrono::milliseconds(std::max(0, idleMs));
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    std::erase_if(r.pools, [](const auto& pool) { return pool.expired(); });
    r.pools.push_back(m_state);
}

WorkerPool::~WorkerPool()
{
    m_state->going.request_stop();
    setJoining(*m_state, true);
    joinWorkers([pool = m_state.get()](const Worker& w) { return w.pool == pool; });
    waitForLoops(*m_state);
}

bool WorkerPool::start(std::function<void()> job)
{
    return start(m_state->name, std::move(job));
}

bool WorkerPool::start(const QString& name, std::function<void()> job)
{
    joinEnded();
    State& state = *m_state;
    bool another = false;
    {
        const std::lock_guard lock(state.mutex);
        if (state.ended)
            return false;
        state.jobs.push_back({name, std::move(job)});
        another = size_t(state.idle) < state.jobs.size() && state.live < state.maxThreads;
        if (another)
            ++state.live;
    }
    if (another) {
        auto worker = std::make_unique<Worker>();
        worker->pool = m_state.get();
        Worker* running = worker.get();
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        // Started under the lock: no one can take the worker before its thread is set.
        worker->thread = std::thread([running, pool = m_state]() mutable {
            pool->run();
            pool.reset(); // what the pool holds goes here, not after it is marked ended
            running->ended.store(true, std::memory_order_release);
        });
        r.workers.push_back(std::move(worker));
    } else {
        state.wake.notify_one();
    }
    return true;
}

int WorkerPool::cancel()
{
    std::deque<State::Job> dropped;
    {
        const std::lock_guard lock(m_state->mutex);
        dropped.swap(m_state->jobs);
    }
    return int(dropped.size()); // dropped here, outside the lock: a promise may break
}

void WorkerPool::join()
{
    setJoining(*m_state, true);
    joinWorkers([pool = m_state.get()](const Worker& w) { return w.pool == pool; });
    waitForLoops(*m_state);
    setJoining(*m_state, false);
}

int WorkerPool::threads() const
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return int(std::count_if(r.workers.begin(), r.workers.end(),
                             [pool = m_state.get()](const auto& w) { return w->pool == pool; }));
}

int WorkerPool::maxThreads() const
{
    return m_state->maxThreads;
}

const QString& WorkerPool::name() const
{
    return m_state->name;
}

std::stop_token WorkerPool::stopToken() const
{
    return m_state->going.get_token();
}

void WorkerPool::joinAll()
{
    const std::vector<std::shared_ptr<State>> states = livePools();
    for (const auto& state : states)
        setJoining(*state, true);
    joinWorkers([](const Worker&) { return true; });
    for (const auto& state : states)
        setJoining(*state, false);
}

void WorkerPool::endAll()
{
    for (const auto& state : livePools()) {
        std::deque<State::Job> dropped;
        {
            const std::lock_guard lock(state->mutex);
            state->ended = true;
            dropped.swap(state->jobs);
        }
        state->wake.notify_all();
        state->going.request_stop();
    }
    joinWorkers([](const Worker&) { return true; });
}

struct PoolJobs::Shared {
    std::mutex mutex;
    std::condition_variable quiet;
    int running = 0;
};

namespace {

// The PoolJobs whose job the calling thread runs, if any.
thread_local const PoolJobs::Shared* t_runningJobs = nullptr;

} // namespace

PoolJobs::PoolJobs(WorkerPool& pool, QString name)
    : m_pool(pool), m_name(std::move(name)), m_shared(std::make_shared<Shared>())
{
}

PoolJobs::~PoolJobs()
{
    wait();
}

bool PoolJobs::start(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_shared->mutex);
        ++m_shared->running;
    }
    // Counted down as the job goes, run or dropped: after what it holds.
    std::shared_ptr<void> ends(nullptr, [shared = m_shared](void*) {
        {
            const std::lock_guard lock(shared->mutex);
            --shared->running;
        }
        shared->quiet.notify_all();
    });
    return m_pool.start(m_name, [ends = std::move(ends), body = std::move(job), shared = m_shared.get()]() mutable {
        t_runningJobs = shared;
        body();
        body = nullptr;
        t_runningJobs = nullptr;
    });
}

void PoolJobs::wait()
{
    const int own = t_runningJobs == m_shared.get() ? 1 : 0;
    std::unique_lock lock(m_shared->mutex);
    m_shared->quiet.wait(lock, [&] { return m_shared->running <= own; });
}

int PoolJobs::running() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->running;
}

WorkerPool& spareThreads()
{
    static WorkerPool* const pool = new WorkerPool(QStringLiteral("pellavo.spare"), WorkerPool::kThreadPerJob, 30000);
    return *pool;
}

int WorkerPool::threadsInProcess()
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return int(r.workers.size());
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

void ProcessThreads::reserveHeap(size_t bytes)
{
#ifdef __GLIBC__
    // The heap of a thread other than the main one is a region it makes
    // writable as it grows and keeps so when it shrinks. Blocks under the
    // mapping threshold, made and freed, grow it and give the pages back.
    constexpr size_t block = size_t(kHeapMapThreshold) / 2;
    std::vector<void*> blocks;
    blocks.reserve(bytes / block + 1);
    for (size_t grown = 0; grown < bytes; grown += block)
        blocks.push_back(std::malloc(block));
    for (void* b : blocks)
        std::free(b);
#else
    (void)bytes;
#endif
}

ProcessThreads::~ProcessThreads()
{
    WorkerPool::endAll();
}

void endProcess(int status)
{
#ifdef PELLAVO_SANITIZED
    // The sanitizers report (leaks among them) from their exit handlers.
    std::exit(status);
#else
    std::fflush(nullptr);
    if (__gcov_dump)
        __gcov_dump();
    ::_exit(status);
#endif
}

} // namespace pellavo::model
