#include "model/base/future.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/kit_test_app.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <stdexcept>
#include <thread>

namespace future_test {

using pellavo::model::Future;
using pellavo::model::FutureBroken;
using pellavo::model::Promise;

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

} // namespace future_test
