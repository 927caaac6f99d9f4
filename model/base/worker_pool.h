// The one way this program runs work off the interface thread.
//
// A WorkerPool is a named set of threads that belongs to one owner: the object
// that holds it (a document session, a font scanner, an export), or, for the
// pools many callers share (picture decodes, the PDF writer), the process. Up
// to maxThreads jobs run at once, in the order started; the others wait their
// turn. A thread is made when a job finds none idle and ends once it has
// waited idleMs for work, so a pool that is not used holds no thread; with the
// defaults every job gets a thread of its own that ends with it.
//
// The owner's end is the pool's: its destructor (or join) runs every job
// started, those started meanwhile too, and joins every thread, their
// thread-local clean-up included, so that no job outlives what it was started
// for. A pool destroyed by one of its own jobs cannot wait for that job: the
// thread is left to the process, and ProcessThreads joins it at the end of main.
// cancel drops the jobs not begun; a running job ends at its own cancel points.
// A job that waits for work of its own until told to stop (an actor's loop,
// the drawing threads of an export) hears the pool's end through stopToken.
//
// A pool the process owns is made once and never destroyed (a function-local
// `static WorkerPool* const`); ProcessThreads ends every pool on the way out of
// main: jobs not begun are dropped, running ones waited for, threads joined,
// and a job started after that is refused.
#pragma once

#include "model/base/future.h"

#include <QString>

#include <functional>
#include <limits>
#include <future>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace pellavo::model {

class WorkerPool {
public:
    // As many threads as jobs at once.
    static constexpr int kThreadPerJob = std::numeric_limits<int>::max();

    // name: the threads' name ("pellavo.recovery", ...), the first 15 bytes of
    // which the system shows. idleMs: how long an idle thread waits for work.
    explicit WorkerPool(QString name, int maxThreads = kThreadPerJob, int idleMs = 0);
    ~WorkerPool(); // join()
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs `job` on one of the pool's threads, named after the pool or, for
    // this job, `name`; false, with the job dropped here, once the process has
    // ended its pools. An exception escaping `job` ends the process: jobs catch
    // their own (run below hands it to the future).
    bool start(std::function<void()> job);
    bool start(const QString& name, std::function<void()> job);

    // As start; the future completes with what `job` returns or fails with what
    // it throws, or with FutureBroken when the job is dropped before it began.
    template <class F>
    auto run(F job) -> Future<std::invoke_result_t<F>>;
    template <class F>
    auto run(const QString& name, F job) -> Future<std::invoke_result_t<F>>;

    // As run, for a caller that is itself a worker and blocks on the answer.
    // The job runs on the calling thread when the pool refuses it, so that the
    // answer always comes; a job dropped by cancel leaves a broken promise.
    template <class F>
    auto task(F job) -> std::future<std::invoke_result_t<F>>;
    template <class F>
    auto task(const QString& name, F job) -> std::future<std::invoke_result_t<F>>;

    // Drops the jobs that have not begun; answers how many.
    int cancel();
    // Waits until every job started here has run and every thread made for
    // them has ended, the jobs started meanwhile too.
    void join();

    // Threads made here and not joined yet, idle or not.
    [[nodiscard]] int threads() const;
    [[nodiscard]] int maxThreads() const;
    [[nodiscard]] const QString& name() const;
    // Raised as the pool goes (its destructor, before it waits) and as the
    // process ends it; a long job ends its own wait for work through a
    // std::stop_callback on it.
    [[nodiscard]] std::stop_token stopToken() const;

    // Waits, as join does, for every pool of the process and every thread left
    // by a pool that went.
    static void joinAll();
    // Ends every pool of the process, as above, and joins every thread left
    // (ProcessThreads does, at the end of main).
    static void endAll();
    // Every pool thread of the process not joined yet.
    [[nodiscard]] static int threadsInProcess();

    struct State;

private:
    friend class PoolJobs;
    template <class F>
    static auto completing(F job);

    std::shared_ptr<State> m_state;
};

template <class F>
auto WorkerPool::completing(F job)
{
    using T = std::invoke_result_t<F>;
    Promise<T> promise;
    Future<T> future = promise.future();
    auto body = [promise = std::move(promise), job = std::move(job)]() mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                job();
                promise.complete();
            } else {
                promise.complete(job());
            }
        } catch (...) {
            promise.fail(std::current_exception());
        }
    };
    return std::pair(std::move(future), std::function<void()>(std::move(body)));
}

template <class F>
auto WorkerPool::run(F job) -> Future<std::invoke_result_t<F>>
{
    auto [future, body] = completing(std::move(job));
    start(std::move(body));
    return future;
}

template <class F>
auto WorkerPool::run(const QString& name, F job) -> Future<std::invoke_result_t<F>>
{
    auto [future, body] = completing(std::move(job));
    start(name, std::move(body));
    return future;
}

template <class F>
auto WorkerPool::task(F job) -> std::future<std::invoke_result_t<F>>
{
    return task(name(), std::move(job));
}

template <class F>
auto WorkerPool::task(const QString& name, F job) -> std::future<std::invoke_result_t<F>>
{
    using T = std::invoke_result_t<F>;
    auto run = std::make_shared<std::packaged_task<T()>>(std::move(job));
    std::future<T> answer = run->get_future();
    if (!start(name, [run] { (*run)(); }))
        (*run)();
    return answer;
}

// The jobs of one owner on threads of a pool it does not own and that outlives
// it (spareThreads): an owner that comes and goes with each deck (its document
// worker, its recovery folder's disk jobs) makes no thread of its own each
// time. Its end is that of a WorkerPool's owner: the destructor (or wait)
// waits until every job started here has ended, what it held released, those
// dropped unrun too, but for a job of its own that calls it.
class PoolJobs {
public:
    // name: the jobs' threads' name while they run.
    PoolJobs(WorkerPool& pool, QString name);
    ~PoolJobs(); // wait()
    PoolJobs(const PoolJobs&) = delete;
    PoolJobs& operator=(const PoolJobs&) = delete;

    // As WorkerPool::start and run.
    bool start(std::function<void()> job);
    template <class F>
    auto run(F job) -> Future<std::invoke_result_t<F>>;

    void wait();
    // Jobs started here that have not ended.
    [[nodiscard]] int running() const;
    // The pool's: raised as the process ends its pools.
    [[nodiscard]] std::stop_token stopToken() const { return m_pool.stopToken(); }

    struct Shared;

private:
    WorkerPool& m_pool;
    QString m_name;
    std::shared_ptr<Shared> m_shared;
};

template <class F>
auto PoolJobs::run(F job) -> Future<std::invoke_result_t<F>>
{
    auto [future, body] = WorkerPool::completing(std::move(job));
    start(std::move(body));
    return future;
}

// The process's threads for PoolJobs: made when a job finds none idle, kept
// for 30 s after their last job (named "pellavo.spare" meanwhile), so that the
// next deck's jobs find one waiting.
[[nodiscard]] WorkerPool& spareThreads();

// Names the calling thread for the system (its first 15 bytes) and for Qt.
void nameCurrentThread(const QString& name);

// The processor the calling thread runs on now; -1 where the system does not say.
[[nodiscard]] int currentProcessor();

// For a thread started beside a busy one (the main thread at the program's
// start) that ran on processor `busy` when it started it: the system puts a
// new thread on its starter's processor and, when no other one is idle there,
// lets it run first, so that the starter waits its whole slice (a few ms)
// while others stay idle. Keeps the calling thread off that processor when it
// may run on another one; false when it may not (or busy is -1), the thread
// then left as it was.
bool keepOffProcessor(int busy);

// Made on the main thread at the start of main, right after the application
// object: sets up there the libraries workers use, whose one-time set-up would
// otherwise run on (and belong to) whichever worker came first; on the way out
// of main, before the application object goes, ends every pool (endAll). It
// also settles the heap the workers share.
class ProcessThreads {
public:
    // Blocks from this size on are mapped apart and unmapped when freed; the
    // program and every driver run with the same heap.
    static constexpr int kHeapMapThreshold = 2 << 20;

    ProcessThreads();
    ~ProcessThreads();
    ProcessThreads(const ProcessThreads&) = delete;

    // Readies the calling thread's heap to grow by about `bytes` with no call
    // to the system per page: a worker's heap grows a page at a time, each
    // growth a call that waits for every other thread's page faults (a
    // thousand of them, 2-4 ms, for the installed faces' listing). Keeps no
    // memory: the pages it grows are handed back at once.
    static void reserveHeap(size_t bytes);
    ProcessThreads& operator=(const ProcessThreads&) = delete;
};

// The end of a program whose main has returned its objects: the application
// object and ProcessThreads gone, so that every file, setting and recovery copy
// a person could lose is written and every worker joined. What is left is memory
// and descriptors the system takes back at once (the process's caches, the font
// configuration, never-destroyed pools), which static destructors would free
// piece by piece: the C streams are flushed and the process ends without them.
// Under a sanitizer the leak check runs first and the process then exits as
// usual, and a coverage build writes its counters.
[[noreturn]] void endProcess(int status);

} // namespace pellavo::model
