/*
 * Runs KeptWorkers under load, through idle time and through its own destruction. The jobs count
 * themselves in atomics declared outside the owner's scope, so the tests can check after the
 * destructor what ran. A per-thread state with a slow clean-up raises a shared counter when its
 * thread ends, which tells a finished job from a finished thread. Waits on other threads go
 * through waitFor, so a job that never runs fails the test instead of blocking it.
 */
#include "core/base/worker.h"

#include <QThread>

#include "model/tests/slow_thread_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace kept_workers_test {

using namespace pellavo::core;
using namespace std::chrono_literals;

namespace {

std::atomic<int>& g_cleanedUp = pellavo::test::SlowThreadState::cleanedUp;
using pellavo::test::waitFor;

} // namespace

TEST(KeptWorkers, ManyJobsShareAFewNamedThreadsAndTheOwnerGoesOnlyOnceEveryOneRanAndItsThreadEnded)
{
    // The counter is shared by the whole process, so a test that reads it sets it to zero first.
    g_cleanedUp = 0;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::set<QString> names;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> finished{0};
    {
        KeptWorkers owner(QStringLiteral("pellavo.test"), 3);
        for (int i = 0; i < 30; ++i)
            owner.start([&] {
                // Touching the state gives this thread a clean-up to run when it ends; the count
                // of those is compared with the threads seen.
                pellavo::test::slowThreadState().used = true;
                const int now = ++running;
                // Raises the maximum without a lock. A failed exchange reloads seen, and the loop
                // ends once the value is stored or another thread has recorded one at least as
                // high.
                for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
                }
                {
                    const std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                    names.insert(QThread::currentThread()->objectName());
                }
                // Keeps jobs overlapping, so that the limit of 3 is really put under pressure.
                std::this_thread::sleep_for(3ms);
                --running;
                ++finished;
            });
        EXPECT_LE(owner.threads(), 3);
    }
    EXPECT_EQ(finished, 30) << "every job started ran before the owner went";
    EXPECT_LE(mostAtOnce, 3);
    EXPECT_LE(threads.size(), 3u) << "threads are kept for the next jobs, not made per job";
    EXPECT_EQ(int(threads.size()), g_cleanedUp) << "each thread's own clean-up ended before the owner went";
    EXPECT_EQ(names, std::set<QString>{QStringLiteral("pellavo.test")});
}

TEST(KeptWorkers, AThreadIdleForLongEndsAndTheNextJobGetsOneAnew)
{
    g_cleanedUp = 0;
    KeptWorkers owner(QStringLiteral("pellavo.test"), 2, 1);
    std::atomic<int> done{0};
    owner.start([&] {
        pellavo::test::slowThreadState().used = true;
        ++done;
    });
    ASSERT_TRUE(waitFor([&] { return done == 1; }));
    // The job being done does not mean its thread has ended, so this is a second wait.
    ASSERT_TRUE(waitFor([&] { return g_cleanedUp == 1; })) << "the idle thread ended by itself";
    // No thread is left waiting: the job must not sit in the queue for ever.
    owner.start([&] { ++done; });
    EXPECT_TRUE(waitFor([&] { return done == 2; }));
    // The count is 1 and not 2: the ended thread no longer counts beside the new one.
    EXPECT_EQ(owner.threads(), 1) << "the ended thread was joined by the next start";
}

TEST(KeptWorkers, JobsStartedWhileTheOwnerGoesRunAndAJobMayEndItsOwner)
{
    std::atomic<int> finished{0};
    std::atomic<bool> secondRunning{false};
    {
        KeptWorkers owner(QStringLiteral("pellavo.test"), 1);
        owner.start([&] {
            std::this_thread::sleep_for(20ms); // the owner is going by now
            owner.start([&] {
                secondRunning = true;
                std::this_thread::sleep_for(30ms);
                ++finished;
            });
            // This thread is busy: the second job gets a thread of its own.
            EXPECT_TRUE(waitFor([&] { return bool(secondRunning); }));
            ++finished;
        });
    }
    EXPECT_EQ(finished, 2) << "the job started during the destructor ran before it returned";

    std::atomic<bool> ended{false};
    auto owner = std::make_shared<KeptWorkers>(QStringLiteral("pellavo.test"), 1);
    std::weak_ptr<KeptWorkers> watched = owner;
    // The job holds the last reference: the owner's destructor runs on the job's own thread.
    owner->start([owner, &ended]() mutable {
        std::this_thread::sleep_for(10ms);
        // The destructor runs here, on one of its own workers. Joining every thread would make
        // this one wait for itself, and ended would never be set.
        owner.reset();
        ended = true;
    });
    // Drops the outer reference while the job sleeps, leaving the captured one as the last.
    owner.reset();
    EXPECT_TRUE(waitFor([&] { return watched.expired() && ended; })) << "the owner went without waiting for itself";
}

} // namespace kept_workers_test
