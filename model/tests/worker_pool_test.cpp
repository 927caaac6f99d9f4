#include "model/base/worker_pool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include "model/tests/slow_thread_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sched.h>

namespace worker_pool_test {

using namespace pellavo::model;
using namespace std::chrono_literals;

namespace {

std::atomic<int>& g_cleanedUp = pellavo::test::SlowThreadState::cleanedUp;
using pellavo::test::waitFor;

} // namespace

TEST(WorkerPool, AnOwnerGoesOnlyOnceEveryJobAndItsThreadEnded)
{
    g_cleanedUp = 0;
    std::atomic<int> finished{0};
    std::atomic<int> running{0};
    std::mutex mutex;
    std::set<QString> names;
    {
        WorkerPool owner(QStringLiteral("pellavo.test"));
        // Each job holds its thread until all three run: a thread that ended its job before
        // the next was started could take that one too, and then only two threads clean up.
        for (int i = 0; i < 3; ++i)
            owner.start(i == 2 ? QStringLiteral("pellavo.other") : QStringLiteral("pellavo.test"), [&] {
                pellavo::test::slowThreadState().used = true;
                {
                    const std::lock_guard lock(mutex);
                    names.insert(QThread::currentThread()->objectName());
                }
                ++running;
                waitFor([&] { return running == 3; });
                ++finished;
            });
        EXPECT_EQ(owner.threads(), 3) << "a thread per job by default";
    }
    EXPECT_EQ(finished, 3) << "every job ran to its end before the owner went";
    EXPECT_EQ(g_cleanedUp, 3) << "each thread's own clean-up ended too";
    EXPECT_EQ(names, (std::set<QString>{QStringLiteral("pellavo.test"), QStringLiteral("pellavo.other")}));
}

TEST(WorkerPool, ManyJobsShareAFewKeptThreadsInTheOrderStarted)
{
    g_cleanedUp = 0;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    {
        WorkerPool owner(QStringLiteral("pellavo.test"), 3, 10000);
        for (int i = 0; i < 30; ++i)
            owner.start([&, i] {
                pellavo::test::slowThreadState().used = true;
                const int now = ++running;
                for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
                }
                {
                    const std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                    order.push_back(i);
                }
                std::this_thread::sleep_for(3ms);
                --running;
            });
        EXPECT_LE(owner.threads(), 3);
    }
    EXPECT_EQ(order.size(), 30u) << "every job started ran before the owner went";
    EXPECT_LE(mostAtOnce, 3);
    EXPECT_LE(threads.size(), 3u) << "threads are kept for the next jobs, not made per job";
    EXPECT_EQ(int(threads.size()), g_cleanedUp) << "each thread's own clean-up ended before the owner went";

    // The queue's order, judged where no thread can be preempted between taking a job and
    // noting it: with three threads a job taken first may be noted after later ones.
    std::vector<int> taken;
    {
        WorkerPool one(QStringLiteral("pellavo.test"), 1, 10000);
        for (int i = 0; i < 30; ++i)
            one.start([&taken, i] { taken.push_back(i); });
    }
    std::vector<int> started(30);
    std::iota(started.begin(), started.end(), 0);
    EXPECT_EQ(taken, started) << "jobs run in the order they were started";
}

TEST(WorkerPool, FinishedThreadsAreFreedWithoutAnyEventLoop)
{
    // A thread of its own, with no event loop at all, starts one job after another.
    WorkerPool owner(QStringLiteral("pellavo.test"));
    std::atomic<int> done{0};
    std::thread starter([&] {
        for (int i = 0; i < 20; ++i) {
            const int before = done;
            owner.start([&done] { ++done; });
            ASSERT_TRUE(waitFor([&] { return done > before; }));
        }
    });
    starter.join();
    EXPECT_LE(owner.threads(), 1) << "each start joins and frees the threads that ended";
    owner.join();
    EXPECT_EQ(owner.threads(), 0);
    EXPECT_EQ(WorkerPool::threadsInProcess(), 0);
}

TEST(WorkerPool, AThreadIdleForLongEndsAndTheNextJobGetsOneAnew)
{
    g_cleanedUp = 0;
    WorkerPool owner(QStringLiteral("pellavo.test"), 2, 1);
    std::atomic<int> done{0};
    owner.start([&] {
        pellavo::test::slowThreadState().used = true;
        ++done;
    });
    ASSERT_TRUE(waitFor([&] { return done == 1; }));
    ASSERT_TRUE(waitFor([&] { return g_cleanedUp == 1; })) << "the idle thread ended by itself";
    // No thread is left waiting: the job must not sit in the queue for ever.
    owner.start([&] { ++done; });
    EXPECT_TRUE(waitFor([&] { return done == 2; }));
    EXPECT_EQ(owner.threads(), 1) << "the ended thread was joined by the next start";
}

TEST(WorkerPool, JobsStartedWhileTheOwnerJoinsAreJoinedToo)
{
    for (const int maxThreads : {1, WorkerPool::kThreadPerJob}) {
        std::atomic<int> finished{0};
        {
            WorkerPool owner(QStringLiteral("pellavo.test"), maxThreads, 10000);
            owner.start([&owner, &finished] {
                std::this_thread::sleep_for(20ms); // the owner is going by now
                owner.start([&finished] {
                    std::this_thread::sleep_for(40ms);
                    ++finished;
                });
                ++finished;
            });
        }
        EXPECT_EQ(finished, 2) << "with " << maxThreads << " threads, the job started meanwhile was left";
    }
}

TEST(WorkerPool, AJobThatEndsItsOwnerIsLeftToTheProcessAndJoinedThere)
{
    std::atomic<bool> ended{false};
    {
        const ProcessThreads process;
        auto owner = std::make_shared<WorkerPool>(QStringLiteral("pellavo.test"), 1, 10000);
        std::weak_ptr<WorkerPool> watched = owner;
        // The job holds the last reference: its owner's destructor runs on the job's own thread.
        owner->start([owner, &ended]() mutable {
            std::this_thread::sleep_for(20ms);
            owner.reset();
            std::this_thread::sleep_for(20ms);
            ended = true;
        });
        owner.reset();
        ASSERT_TRUE(waitFor([&] { return watched.expired(); })) << "the owner went without waiting for itself";
        EXPECT_EQ(WorkerPool::threadsInProcess(), 1);
    }
    EXPECT_TRUE(ended) << "the process joined the job left to it";
    EXPECT_EQ(WorkerPool::threadsInProcess(), 0);
}

TEST(WorkerPool, CancelDropsTheJobsNotBegunAndBreaksTheirFutures)
{
    WorkerPool owner(QStringLiteral("pellavo.test"), 1);
    std::atomic<bool> running{false};
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    const Future<int> first = owner.run([&] {
        running = true;
        while (!release)
            std::this_thread::sleep_for(1ms);
        ++ran;
        return 7;
    });
    const Future<int> second = owner.run([&] {
        ++ran;
        return 8;
    });
    const Future<void> third = owner.run([&] { ++ran; });
    ASSERT_TRUE(waitFor([&] { return bool(running); }));
    EXPECT_EQ(owner.cancel(), 2);
    release = true;
    owner.join();
    EXPECT_EQ(ran, 1) << "a dropped job ran";
    EXPECT_EQ(first.value(), std::optional<int>(7)) << "the running job was cancelled";
    for (const std::exception_ptr& error : {second.error(), third.error()}) {
        ASSERT_TRUE(error) << "a dropped job's future was left waiting";
        EXPECT_THROW(std::rethrow_exception(error), FutureBroken);
    }
    EXPECT_TRUE(owner.start([&] { ++ran; })) << "a cancelled pool takes jobs again";
    owner.join();
    EXPECT_EQ(ran, 2);
}

TEST(WorkerPool, RunHandsWhatTheJobThrowsToItsFuture)
{
    WorkerPool owner(QStringLiteral("pellavo.test"));
    const Future<int> failed = owner.run([]() -> int { throw std::runtime_error("disk gone"); });
    owner.join();
    ASSERT_TRUE(failed.error());
    EXPECT_THROW(std::rethrow_exception(failed.error()), std::runtime_error);
}

// Each running job is still at work when the end of main begins (it goes on
// only once it has heard the end) and has a little left to do after it: an end
// that does not wait for it finds it unfinished, however busy the machine.
TEST(WorkerPool, TheEndOfMainWaitsForRunningJobsDropsQueuedOnesAndRefusesNewOnes)
{
    g_cleanedUp = 0;
    // A service main never tears down, and a pool the process owns.
    WorkerPool outlives(QStringLiteral("pellavo.test"));
    WorkerPool* const shared = new WorkerPool(QStringLiteral("pellavo.test"), 1, 10000);
    std::atomic<int> ran{0};
    std::atomic<int> running{0};
    const auto workPastTheEnd = [&](const WorkerPool& pool) {
        ++running;
        while (!pool.stopToken().stop_requested())
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(30ms);
        ++ran;
    };
    {
        const ProcessThreads process;
        outlives.start([&] {
            pellavo::test::slowThreadState().used = true;
            workPastTheEnd(outlives);
        });
        ASSERT_TRUE(shared->start([&] { workPastTheEnd(*shared); }));
        // Behind the one thread's job, which waits for the end: never begun.
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(shared->start([&] { ++ran; }));
        ASSERT_TRUE(waitFor([&] { return running == 2; }));
    }
    EXPECT_EQ(ran, 2) << "the running jobs were waited for, the queued ones dropped";
    EXPECT_EQ(g_cleanedUp, 1) << "a thread's clean-up was left running";
    EXPECT_EQ(WorkerPool::threadsInProcess(), 0);
    EXPECT_FALSE(shared->start([&] { ++ran; }));
    EXPECT_FALSE(outlives.start([&] { ++ran; }));
    EXPECT_EQ(ran, 2) << "a refused job ran";
    EXPECT_EQ(shared->task([] { return 5; }).get(), 5) << "a worker waiting on a refused task waits for ever";
    delete shared;
}

TEST(WorkerPool, AJobThatWaitsForWorkOfItsOwnHearsThePoolEnd)
{
    // An actor's loop: it ends when told, by its owner or by the end of main.
    struct Actor {
        std::mutex mutex;
        std::condition_variable wake;
        bool stopping = false;
        std::atomic<bool> running{false};
        std::atomic<bool> ended{false};
        WorkerPool thread{QStringLiteral("pellavo.test"), 1};
        void loop()
        {
            const std::stop_callback ending(thread.stopToken(), [this] {
                {
                    const std::lock_guard lock(mutex);
                    stopping = true;
                }
                wake.notify_all();
            });
            running = true;
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping; });
            ended = true;
        }
    };
    {
        Actor going;
        going.thread.start([&going] { going.loop(); });
        ASSERT_TRUE(waitFor([&] { return bool(going.running); }));
        EXPECT_FALSE(going.ended);
        EXPECT_FALSE(going.thread.stopToken().stop_requested()) << "raised before the pool went";
    } // the pool's destructor raises the token before it waits
    auto left = std::make_unique<Actor>();
    {
        const ProcessThreads process;
        left->thread.start([actor = left.get()] { actor->loop(); });
        ASSERT_TRUE(waitFor([&] { return bool(left->running); }));
    }
    EXPECT_TRUE(left->ended) << "the end of main left an actor's loop waiting";
    EXPECT_EQ(WorkerPool::threadsInProcess(), 0);
}

#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
// A picture-sized block freed would raise glibc's threshold to its size, and the
// blocks of a few MiB made after it would come from the arenas and stay resident
// once freed. In a process set up as the program's they are mapped apart and
// unmapped as they are freed, whatever was freed before.
// The system's names of the process's threads (cut to 15 bytes).
std::multiset<std::string> threadNames()
{
    std::multiset<std::string> names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names.insert(comm.readAll().trimmed().toStdString());
    }
    return names;
}

// Owners that come and go run their jobs on threads a pool keeps: each owner's
// end waits for its own jobs (one dropped unrun too), not for another's, nor
// for the threads; a thread waiting for work carries the pool's name again.
TEST(PoolJobs, AnOwnersEndWaitsForItsOwnJobsOnlyAndThePoolKeepsTheirThreads)
{
    WorkerPool pool(QStringLiteral("pellavo.kept"), WorkerPool::kThreadPerJob, 60000);
    std::atomic<bool> otherMayEnd{false};
    std::atomic<bool> otherEnded{false};
    PoolJobs other(pool, QStringLiteral("pellavo.other"));
    other.start([&] {
        waitFor([&] { return otherMayEnd.load(); });
        otherEnded = true;
    });
    std::atomic<bool> mineEnded{false};
    QString mineRanAs;
    {
        PoolJobs mine(pool, QStringLiteral("pellavo.mine"));
        mine.start([&] {
            std::this_thread::sleep_for(30ms);
            mineRanAs = QThread::currentThread()->objectName();
            mine.wait(); // from its own job: waits for no one
            mineEnded = true;
        });
    }
    EXPECT_TRUE(mineEnded) << "an owner went before its job ended";
    EXPECT_FALSE(otherEnded) << "an owner waited for another's job";
    EXPECT_EQ(mineRanAs, QStringLiteral("pellavo.mine"));
    EXPECT_EQ(pool.threads(), 2) << "the pool let a thread go with its owner";
    EXPECT_TRUE(waitFor([] { return threadNames().count("pellavo.mine") == 0; }))
        << "a thread waiting for work still carries its last job's name";
    EXPECT_EQ(threadNames().count("pellavo.other"), 1u);

    otherMayEnd = true;
    other.wait();
    EXPECT_TRUE(otherEnded);
    EXPECT_EQ(other.running(), 0);

    {
        PoolJobs late(pool, QStringLiteral("pellavo.late"));
        pool.join(); // ends the pool's threads: the next job makes one again
        std::atomic<bool> ran{false};
        late.start([&] { ran = true; });
        late.wait();
        EXPECT_TRUE(ran) << "a job of an owner whose pool ended its threads did not run";
    }
}

TEST(ProcessThreads, BlocksOfAFewMebibytesGoBackToTheSystemAfterALargerOneWasFreed)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a sanitizer's allocator takes the place of the C library's";
#endif
#endif
    const ProcessThreads process;
    const auto mapped = [] { return mallinfo2().hblkhd; };
    const auto used = [](size_t size) {
        auto* block = static_cast<volatile char*>(std::malloc(size));
        block[size - 1] = 1;
        return block;
    };
    std::free(const_cast<char*>(used(size_t(16) << 20)));
    const size_t size = size_t(ProcessThreads::kHeapMapThreshold) + (size_t(1) << 20);
    const size_t before = mapped();
    volatile char* block = used(size);
    EXPECT_GE(mapped(), before + size) << "made from the arenas";
    std::free(const_cast<char*>(block));
    EXPECT_EQ(mapped(), before) << "kept after it was freed";
}

// The mapping of /proc/self/smaps that holds `address`: its end, whether it is
// writable, its resident bytes and its name.
struct HeapMapping {
    uintptr_t end = 0;
    bool writable = false;
    size_t resident = 0;
    std::string name;
};

std::optional<HeapMapping> mappingOf(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps)
        return std::nullopt;
    std::optional<HeapMapping> found;
    char line[512];
    bool inside = false;
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long from = 0, to = 0;
        char perms[8] = {};
        if (std::sscanf(line, "%lx-%lx %7s", &from, &to, perms) == 3) {
            if (found)
                break;
            inside = at >= from && at < to;
            if (inside) {
                found = HeapMapping{to, perms[1] == 'w', 0, {}};
                if (const char* name = std::strchr(line, '[') ? std::strchr(line, '[') : std::strchr(line, '/'))
                    found->name = name;
            }
            continue;
        }
        size_t kib = 0;
        if (inside && std::sscanf(line, "Rss: %zu kB", &kib) == 1)
            found->resident = kib << 10;
    }
    std::fclose(smaps);
    return found;
}

TEST(ProcessThreads, AWorkersHeapReservedAheadIsWritableFarEnoughAndKeepsNoPage)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a sanitizer's allocator takes the place of the C library's";
#endif
#endif
    const ProcessThreads process;
    // On a thread of its own, whose heap is not the process's first (that one
    // grows by asking for more at its end, not page by page).
    std::optional<HeapMapping> before;
    std::optional<HeapMapping> after;
    uintptr_t at = 0;
    constexpr size_t reserve = size_t(8) << 20;
    std::thread([&] {
        void* probe = std::malloc(64);
        at = reinterpret_cast<uintptr_t>(probe);
        before = mappingOf(probe);
        ProcessThreads::reserveHeap(reserve);
        after = mappingOf(probe);
        std::free(probe);
    }).join();
    ASSERT_TRUE(before && after);
    if (before->name.find("[heap]") != std::string::npos)
        GTEST_SKIP() << "this thread was given the process's first heap";
    ASSERT_TRUE(after->writable);
    EXPECT_GE(after->end, at + reserve) << "the heap still grows a page at a time past " << (before->end - at)
                                        << " bytes";
    EXPECT_LT(after->resident, before->resident + (size_t(1) << 20)) << "the pages grown were kept";
}
#endif

// Run alone in a process of its own (the test below starts it with a folder):
// a worker still writing, text in the C streams' buffers, a static that frees
// something; the process ends through endProcess.
TEST(ProcessEnd, InAProcessOfItsOwn)
{
    const QString folder = qEnvironmentVariable("PELLAVO_PROCESS_END_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "run by ProcessEnd.WhatTheRunWroteIsWholeAndTheStaticsAreLeftToTheSystem";
    struct Freed {
        ~Freed() { std::fputs("[static freed]", stdout); }
    };
    static Freed freed;
    static WorkerPool* const kept = new WorkerPool(QStringLiteral("pellavo.test"), 1, 10000);
    static std::atomic<bool> begun{false};
    {
        const ProcessThreads process;
        kept->start([folder] {
            begun = true;
            std::this_thread::sleep_for(50ms);
            QFile file(folder + QStringLiteral("/worker.txt"));
            if (file.open(QIODevice::WriteOnly))
                file.write("written by the worker");
        });
        ASSERT_TRUE(waitFor([] { return begun.load(); })); // a job not begun is dropped at the end
    }
    std::FILE* log = std::fopen(QFile::encodeName(folder + QStringLiteral("/log.txt")).constData(), "w");
    ASSERT_NE(log, nullptr);
    std::fputs("a log left open", log);
    // A pipe's stdout is buffered whole: this is still in the buffer.
    std::fputs("[the run's last words]", stdout);
    endProcess(7);
}

TEST(ProcessEnd, WhatTheRunWroteIsWholeAndTheStaticsAreLeftToTheSystem)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLAVO_PROCESS_END_DIR"), folder.path());
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(env);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=ProcessEnd.InAProcessOfItsOwn")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 7) << out.toStdString() << child.readAllStandardError().toStdString();
    EXPECT_TRUE(out.endsWith("[the run's last words]") || out.endsWith("[the run's last words][static freed]"))
        << "stdout's buffer was lost: " << out.toStdString();
    QFile log(folder.filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "a log left open") << "an open stream's buffer was lost";
    QFile written(folder.filePath(QStringLiteral("worker.txt")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the process ended before its worker";
    EXPECT_EQ(written.readAll(), "written by the worker");
    bool sanitized = false;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    sanitized = true;
#endif
#endif
    // Under a sanitizer the exit handlers run, its leak check among them.
    EXPECT_EQ(out.contains("[static freed]"), sanitized) << out.toStdString();
}

// A thread started beside a busy one leaves that one's processor when it may
// run elsewhere, and is left alone when it may not (or nothing says where the
// busy one ran). Each case runs on a thread of its own, whose placement goes
// with it.
TEST(ThreadPlacement, AThreadKeepsOffItsStartersProcessorOnlyWhenItMayRunElsewhere)
{
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    if (CPU_COUNT(&mine) < 2)
        GTEST_SKIP() << "this process may run on one processor only";
    struct Case {
        const char* name;
        bool onlyOne;    // the thread is held to the one it runs on first
        bool unknown;    // the busy processor is not known (-1)
        bool kept;       // keepOffProcessor's answer
    };
    const Case cases[] = {
        {"may run elsewhere", false, false, true},
        {"held to one processor", true, false, false},
        {"busy one not known", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int busy = -1;
        int after = -1;
        bool answer = false;
        cpu_set_t before;
        cpu_set_t now;
        CPU_ZERO(&before);
        CPU_ZERO(&now);
        std::thread([&] {
            busy = currentProcessor();
            if (c.onlyOne) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(busy, &one);
                (void)sched_setaffinity(0, sizeof one, &one);
            }
            (void)sched_getaffinity(0, sizeof before, &before);
            answer = keepOffProcessor(c.unknown ? -1 : busy);
            (void)sched_getaffinity(0, sizeof now, &now);
            after = currentProcessor();
        }).join();
        ASSERT_GE(busy, 0);
        EXPECT_EQ(answer, c.kept);
        if (c.kept) {
            EXPECT_FALSE(CPU_ISSET(busy, &now));
            EXPECT_NE(after, busy) << "still on the busy processor";
            CPU_SET(busy, &now);
            EXPECT_TRUE(CPU_EQUAL(&now, &before)) << "others taken away than the busy one";
        } else {
            EXPECT_TRUE(CPU_EQUAL(&now, &before));
        }
    }
}

} // namespace worker_pool_test
