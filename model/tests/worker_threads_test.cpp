/*
 * Checks with real threads and short sleeps that a job's thread is waited for by whoever is
 * responsible for it. A WorkerThreads joins what it started when it is destroyed; what it can't
 * join falls to the ProcessThreads object, whose destructor plays the end of main. Results are
 * read after the join in question, so they need no lock. The clean-up count and the unjoined total
 * are process-wide, so leftovers of one test would show in another.
 */
#include "model/base/worker_threads.h"

#include <QThread>

#include "model/tests/slow_thread_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace worker_threads_test {

using namespace pellavo::model;
using namespace std::chrono_literals;

namespace {

std::atomic<int>& g_cleanedUp = pellavo::test::SlowThreadState::cleanedUp;
using pellavo::test::waitFor;

} // namespace

TEST(WorkerThreads, AnOwnerGoesOnlyOnceEveryJobAndItsThreadEnded)
{
    g_cleanedUp = 0;
    // Declared outside the block, since the jobs write to it and to the name until the owner's
    // destructor returns.
    std::atomic<int> finished{0};
    QString name;
    {
        WorkerThreads owner;
        for (int i = 0; i < 3; ++i)
            owner.start(QStringLiteral("pellavo.test"), [&finished, &name, i] {
                pellavo::test::slowThreadState().used = true;
                // Only the first job writes the name, so the three threads don't race on the
                // string; the test reads it after the join.
                if (i == 0)
                    name = QThread::currentThread()->objectName();
                std::this_thread::sleep_for(40ms);
                ++finished;
            });
    }
    EXPECT_EQ(finished, 3) << "every job ran to its end before the owner went";
    EXPECT_EQ(g_cleanedUp, 3) << "each thread's own clean-up ended too";
    EXPECT_EQ(name, QStringLiteral("pellavo.test"));
}

TEST(WorkerThreads, FinishedThreadsAreFreedWithoutAnyEventLoop)
{
    // A thread of its own, with no event loop at all, starts one job after another.
    WorkerThreads owner;
    std::atomic<int> done{0};
    std::thread starter([&] {
        for (int i = 0; i < 20; ++i) {
            // Read before the start, so a job that finishes at once still counts as progress: 4
            // before, 5 after.
            const int before = done;
            owner.start(QStringLiteral("pellavo.test"), [&done] { ++done; });
            ASSERT_TRUE(waitFor([&] { return done > before; }));
        }
    });
    starter.join();
    // No start follows the twentieth job, so its thread may still await joining; hence up to 1
    // rather than 0.
    EXPECT_LE(owner.unjoined(), 1) << "each start joins and frees the threads that ended";
    owner.join();
    EXPECT_EQ(owner.unjoined(), 0);
    EXPECT_EQ(WorkerThreads::unjoinedInProcess(), 0);
}

TEST(WorkerThreads, AJobThatEndsItsOwnerIsLeftToTheProcessAndJoinedThere)
{
    std::atomic<bool> ended{false};
    {
        const ProcessThreads process;
        auto owner = std::make_shared<WorkerThreads>();
        std::weak_ptr<WorkerThreads> watched = owner;
        // The job holds the last reference: its owner's destructor runs on the job's own thread.
        owner->start(QStringLiteral("pellavo.test"), [owner, &ended]() mutable {
            // Gives the test time to drop its own reference first, so the reset below releases the
            // last one on this thread.
            std::this_thread::sleep_for(20ms);
            owner.reset();
            // Keeps the job running after its owner has gone, so the count of 1 can be seen and
            // the process has something to wait for.
            std::this_thread::sleep_for(20ms);
            ended = true;
        });
        owner.reset();
        ASSERT_TRUE(waitFor([&] { return watched.expired(); })) << "the owner went without waiting for itself";
        EXPECT_EQ(WorkerThreads::unjoinedInProcess(), 1);
    }
    EXPECT_TRUE(ended) << "the process joined the job left to it";
    EXPECT_EQ(WorkerThreads::unjoinedInProcess(), 0);
}

TEST(WorkerThreads, TheEndOfMainJoinsWhatOwnersStillAliveLeft)
{
    g_cleanedUp = 0;
    WorkerThreads outlives; // a service main never tears down
    std::atomic<bool> ended{false};
    {
        const ProcessThreads process;
        outlives.start(QStringLiteral("pellavo.test"), [&ended] {
            pellavo::test::slowThreadState().used = true;
            std::this_thread::sleep_for(40ms);
            ended = true;
        });
    }
    // The owner still exists here, so only the end of the ProcessThreads block can have joined the
    // job.
    EXPECT_TRUE(ended);
    EXPECT_EQ(g_cleanedUp, 1);
    EXPECT_EQ(outlives.unjoined(), 0);
}

TEST(WorkerThreads, JobsStartedWhileTheOwnerJoinsAreJoinedToo)
{
    std::atomic<int> finished{0};
    {
        WorkerThreads owner;
        owner.start(QStringLiteral("pellavo.test"), [&owner, &finished] {
            std::this_thread::sleep_for(20ms);
            // Starts about 20 ms in, when the owner's destructor is already waiting, and runs 40
            // ms more; joining only the threads known at first would leave the count at 1.
            owner.start(QStringLiteral("pellavo.test"), [&finished] {
                std::this_thread::sleep_for(40ms);
                ++finished;
            });
            ++finished;
        });
    }
    EXPECT_EQ(finished, 2);
}

TEST(ProcessPool, EndingWaitsForRunningJobsDropsQueuedOnesAndRefusesNewOnes)
{
    ProcessPool pool(QStringLiteral("pellavo.test"), 1);
    std::atomic<int> ran{0};
    std::atomic<bool> running{false};
    ASSERT_TRUE(pool.start([&] {
        running = true;
        std::this_thread::sleep_for(60ms);
        ++ran;
    }));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(pool.start([&] { ++ran; }));
    // Until the first job runs it could be dropped like the queued ones, and the count would stay
    // 0.
    while (!running)
        std::this_thread::sleep_for(1ms);
    ProcessPool::endAll();
    EXPECT_EQ(ran, 1) << "the running job was waited for, the queued ones dropped";
    EXPECT_FALSE(pool.start([&] { ++ran; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ran, 1);
}

#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
// A picture-sized block freed would raise glibc's threshold to its size, and the
// blocks of a few MiB made after it would come from the arenas and stay resident
// once freed. In a process set up as the program's they are mapped apart and
// unmapped as they are freed, whatever was freed before.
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
        // The volatile write uses the block, so the compiler can't drop the malloc and free as a
        // pair without effect.
        block[size - 1] = 1;
        return block;
    };
    std::free(const_cast<char*>(used(size_t(16) << 20)));
    const size_t size = size_t(ProcessThreads::kHeapMapThreshold) + (size_t(1) << 20);
    const size_t before = mapped();
    volatile char* block = used(size);
    // At least, not exactly: a mapping is rounded up to whole pages and holds malloc's header too.
    EXPECT_GE(mapped(), before + size) << "made from the arenas";
    std::free(const_cast<char*>(block));
    EXPECT_EQ(mapped(), before) << "kept after it was freed";
}
#endif

} // namespace worker_threads_test
