#include "core/base/when_settled.h"
#include "core/tests/session_support.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>

namespace when_settled_test {

using namespace pellavo;
using model::Future;
using model::Promise;

// Delivers what was posted so far: a marker posted now runs after it.
void runPostedSoFar()
{
    core::testing::ensureApp();
    QObject marker;
    bool ran = false;
    QMetaObject::invokeMethod(&marker, [&ran] { ran = true; }, Qt::QueuedConnection);
    while (!ran)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A step whose answer is ready when it returns answers in the turn it runs:
// an event posted after the job's own answer sees the next future done.
TEST(WhenSettled, AnAnswerReadyWhenTheStepReturnsIsPassedOnInItsTurn)
{
    struct Case {
        const char* name;
        bool fails;
    };
    for (const Case& c : {Case{"a value", false}, Case{"a failure", true}}) {
        SCOPED_TRACE(c.name);
        core::testing::ensureApp();
        QObject context;
        Promise<int> job;
        const Future<int> next = core::whenSettled(job.future(), &context, [&](const Future<int>& done) {
            return c.fails ? Future<int>::failed(std::make_exception_ptr(std::runtime_error("no")))
                           : Future<int>::ready(*done.value() + 1);
        });
        job.complete(41);
        bool doneAtTheMarker = false;
        QMetaObject::invokeMethod(&context, [&] { doneAtTheMarker = next.isDone(); }, Qt::QueuedConnection);
        runPostedSoFar();
        EXPECT_TRUE(doneAtTheMarker) << "the answer waited for another turn";
        ASSERT_TRUE(next.isDone());
        if (c.fails)
            EXPECT_TRUE(next.error());
        else
            EXPECT_EQ(next.value(), 42);
    }
}

// One still running is waited for.
TEST(WhenSettled, AnAnswerStillToComeIsWaitedFor)
{
    QObject context;
    Promise<int> job;
    Promise<int> later;
    const Future<int> next =
        core::whenSettled(job.future(), &context, [&](const Future<int>&) { return later.future(); });
    job.complete(1);
    runPostedSoFar();
    EXPECT_FALSE(next.isDone());
    later.complete(7);
    runPostedSoFar();
    ASSERT_TRUE(next.isDone());
    EXPECT_EQ(next.value(), 7);
}

} // namespace when_settled_test
