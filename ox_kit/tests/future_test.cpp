#include "model/base/future.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/kit_test_app.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace future_test {

using pellavo::model::Future;
using pellavo::model::FutureBroken;
using pellavo::model::Promise;
using pellavo::model::QueuedTarget;

class FutureTest : public ::testing::Test {
protected:
    void SetUp() override { pellavo::ox::testing::kitTestApp(); }
    static void drain()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(FutureTest, CompletesOnceAndRunsContinuationsQueuedOnTheContextThread)
{
    Promise<int> promise;
    QObject context;
    std::vector<int> seen;
    Qt::HANDLE ranOn = nullptr;
    promise.future().then(&context, [&](int v) {
        seen.push_back(v);
        ranOn = QThread::currentThreadId();
    });
    std::thread worker([promise]() mutable {
        EXPECT_TRUE(promise.complete(7));
        EXPECT_FALSE(promise.complete(8));
    });
    worker.join();
    EXPECT_TRUE(seen.empty());  // never inside the completing call
    drain();
    EXPECT_EQ(seen, std::vector<int>{7});
    EXPECT_EQ(ranOn, QThread::currentThreadId());
    EXPECT_EQ(promise.future().value(), 7);

    // A continuation added after completion still runs queued.
    promise.future().then(&context, [&](int v) { seen.push_back(v + 1); });
    EXPECT_EQ(seen.size(), 1u);
    drain();
    EXPECT_EQ(seen, (std::vector<int>{7, 8}));
}

TEST_F(FutureTest, ChainsValuesFuturesAndFailures)
{
    QObject context;
    Promise<int> first;
    Promise<QString> inner;
    std::optional<QString> last;
    std::exception_ptr failure;
    first.future()
        .then(&context, [&](int v) { return v * 2; })
        .then(&context, [&](int v) {
            EXPECT_EQ(v, 10);
            return inner.future();
        })
        .then(&context, [&](const QString& s) { last = s; });
    first.complete(5);
    drain();
    EXPECT_FALSE(last);
    inner.complete(QStringLiteral("ten"));
    drain();
    EXPECT_EQ(last, QStringLiteral("ten"));

    // A continuation that throws fails the next future; later steps are skipped and
    // the failure reaches onFailure, not the event loop.
    bool skipped = true;
    Future<int>::ready(1)
        .then(&context, [](int) -> int { throw std::runtime_error("no"); })
        .then(&context, [&](int) { skipped = false; })
        .onFailure(&context, [&](std::exception_ptr e) { failure = e; });
    drain();
    EXPECT_TRUE(skipped);
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
}

TEST_F(FutureTest, DroppedPromisesBreakTheirFuture)
{
    Future<void> future = [] {
        Promise<void> p;
        return p.future();
    }();
    ASSERT_TRUE(future.isFailed());
    EXPECT_THROW(std::rethrow_exception(future.error()), FutureBroken);
}

TEST_F(FutureTest, AContinuationWhoseWindowClosedIsDropped)
{
    auto* window = new QWidget;
    window->resize(200, 100);
    auto* inside = new QWidget(window);
    Promise<int> promise;
    bool ran = false;
    std::optional<bool> downstreamFailed;
    QObject survivor;
    auto next = promise.future().then(inside, [&](int) {
        ran = true;
        return 1;
    });
    next.whenDone(&survivor, [&](const Future<int>& f) { downstreamFailed = f.isFailed(); });
    promise.complete(3);  // queued on `inside`...
    delete window;        // ...which goes before the queue runs
    drain();
    EXPECT_FALSE(ran);
    EXPECT_EQ(downstreamFailed, true);
}

// A worker completes while the interface thread deletes the context, over and
// over: every call posted is either refused or dropped with the context, never
// posted into a freed one (which crashes, or shows under AddressSanitizer), and
// what the calls carry is let go.
TEST_F(FutureTest, ACompletionRacingItsContextsDeletionPostsIntoNoFreedContext)
{
    constexpr int kRounds = 3000;
    std::atomic<int> round{-1};
    std::atomic<int> finished{-1};
    std::vector<Promise<int>> promises(kRounds);
    std::vector<QueuedTarget> targets(kRounds);
    std::atomic<int> refused{0};
    auto carried = std::make_shared<int>(0);
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            while (round.load(std::memory_order_acquire) < i) {
            }
            promises[i].complete(i);
            if (!targets[i].post([carried] { ADD_FAILURE() << "ran on a deleted context"; }))
                refused.fetch_add(1);
            finished.store(i, std::memory_order_release);
        }
    });
    std::atomic<int> ran{0};
    for (int i = 0; i < kRounds; ++i) {
        auto* context = new QObject;
        targets[i] = QueuedTarget(context);
        promises[i].future().whenDone(context, [&ran](const Future<int>&) { ran.fetch_add(1); });
        round.store(i, std::memory_order_release);
        // Every other round lets the worker post first, so that its calls are
        // queued and dropped with the context; the others race it.
        const bool afterPosts = i % 2 == 1;
        for (int spin = 0; spin < (i % 32) * 16; ++spin)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        while (afterPosts && finished.load(std::memory_order_acquire) < i) {
        }
        delete context;
        while (finished.load(std::memory_order_acquire) < i) {
        }
    }
    worker.join();
    drain();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_LE(refused.load(), kRounds / 2); // only a racing round can be refused
    targets.clear();
    EXPECT_EQ(carried.use_count(), 1);
}

TEST_F(FutureTest, ATargetPostsToItsLiveContextAndRefusesOnceItIsGone)
{
    auto* context = new QObject;
    const QueuedTarget target(context);
    const QueuedTarget copy = target;
    EXPECT_EQ(copy.context(), context);
    int ran = 0;
    std::thread([&] { EXPECT_TRUE(copy.post([&ran] { ++ran; })); }).join();
    EXPECT_EQ(ran, 0);
    drain();
    EXPECT_EQ(ran, 1);
    delete context;
    EXPECT_EQ(target.context(), nullptr);
    auto carried = std::make_shared<int>(0);
    EXPECT_FALSE(target.post([carried] {}));
    EXPECT_EQ(carried.use_count(), 1);
    EXPECT_FALSE(QueuedTarget().post([] {}));
}

} // namespace future_test
