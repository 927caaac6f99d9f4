// Threads for background jobs, each joined by the owner that started it.
//
// An owner that starts one-shot jobs off its own thread keeps a WorkerThreads
// (pools and long-lived workers have their own: ProcessPool below, and the
// objects that own a thread); every job runs on a thread of its own and the
// owner's destructor waits for each one it started, so no job outlives what
// it was started for. Threads are truly
// joined, their thread-local clean-up included: once joined, nothing of a
// worker runs any more. A finished thread is joined and freed by the next
// start, whether or not any event loop turns.
//
// A job that ends its own owner cannot wait for itself: its thread is left to
// the process, and main joins it with any other left (ProcessThreads). Jobs
// end by themselves: a thread that waits for work until told to stop belongs
// to an object that tells it and joins it, not here.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace pellavo::model {

class WorkerThreads {
public:
    WorkerThreads() = default;
    ~WorkerThreads(); // joins every thread started here
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Runs `body` on a new thread named `name` ("pellavo.recovery", ...). An
    // exception escaping `body` ends the process: bodies catch their own.
    void start(const QString& name, std::function<void()> body);
    // Waits until every thread started here has ended, those started meanwhile too.
    void join();
    // Threads started here and not joined yet, finished or not.
    [[nodiscard]] int unjoined() const;

    // Joins every worker of the process, whoever started it.
    static void joinAll();
    // Every worker thread of the process not joined yet.
    [[nodiscard]] static int unjoinedInProcess();
};

// A pool of threads for short jobs that many callers share (picture decodes,
// font previews), made when first used and ended by ProcessThreads on the way
// out of main: jobs not begun are dropped, those running are waited for, and
// the threads are joined. A job started after that is dropped. Make one as a
// function-local static; a pool still running when statics go is left to the process.
class ProcessPool {
public:
    // expiryMs: how long an idle thread waits for work before it ends.
    ProcessPool(QString name, int maxThreads, int expiryMs = 30000);
    ~ProcessPool();
    ProcessPool(const ProcessPool&) = delete;
    ProcessPool& operator=(const ProcessPool&) = delete;

    // Runs `job` on one of the pool's threads; false when the pool has ended.
    bool start(std::function<void()> job);
    [[nodiscard]] int maxThreads() const;

    // Ends every pool of the process (ProcessThreads does, at exit).
    static void endAll();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Names the calling thread for the system (its first 15 bytes) and for Qt.
void nameCurrentThread(const QString& name);

// Made on the main thread at the start of main, right after the application
// object: sets up there the libraries workers use, whose one-time set-up would
// otherwise run on (and belong to) whichever worker came first; on the way out
// of main, before the application object goes, joins every worker still left.
// It also settles the heap the workers share.
class ProcessThreads {
public:
    // Blocks from this size on are mapped apart and unmapped when freed; the
    // program and every driver run with the same heap.
    static constexpr int kHeapMapThreshold = 2 << 20;

    ProcessThreads();
    ~ProcessThreads();
    ProcessThreads(const ProcessThreads&) = delete;
    ProcessThreads& operator=(const ProcessThreads&) = delete;
};

} // namespace pellavo::model
