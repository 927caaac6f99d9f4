// Background workers: a named thread per job (or a few kept threads for many
// short jobs), values in, a Future out.
//
// A job gets copies of its inputs and shares nothing mutable with the
// interface thread; its answer (or its exception) completes the returned
// future, whose continuations run on the caller's context. The job runs on a
// thread of the owner given, which joins it before the owner goes.
#pragma once

#include "model/base/future.h"
#include "model/base/worker_threads.h"

#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace pellavo::core {

// A few threads kept for an owner's many short jobs, which would otherwise pay
// a thread's start each: up to maxThreads jobs run at once, in the order
// started, the others wait their turn. A thread is made when a job finds
// none idle and ends once it has waited idleMs for work. The destructor runs
// every job started, waits for them and joins every thread; destroyed by one
// of its own jobs, it leaves that job's thread to end by itself.
class KeptWorkers {
public:
    KeptWorkers(QString name, int maxThreads, int idleMs = 10000);
    ~KeptWorkers();
    KeptWorkers(const KeptWorkers&) = delete;
    KeptWorkers& operator=(const KeptWorkers&) = delete;

    // An exception escaping `job` ends the process: jobs catch their own.
    void start(std::function<void()> job);
    // Threads made and not joined yet, idle or not.
    [[nodiscard]] int threads() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

namespace detail {
template <class P, class F>
auto completing(P promise, F job)
{
    return [promise = std::move(promise), job = std::move(job)]() mutable {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
                job();
                promise.complete();
            } else {
                promise.complete(job());
            }
        } catch (...) {
            promise.fail(std::current_exception());
        }
    };
}
} // namespace detail

// Runs `job` on a worker of `owner` named `name`; the future completes with
// what it returns or fails with what it throws.
template <class F>
auto runInWorker(model::WorkerThreads& owner, const QString& name, F job)
    -> model::Future<std::invoke_result_t<F>>
{
    using T = std::invoke_result_t<F>;
    model::Promise<T> promise;
    model::Future<T> future = promise.future();
    owner.start(name, detail::completing(promise, std::move(job)));
    return future;
}

// Runs `job` on one of the kept threads; the future completes as above.
template <class F>
auto runInWorker(KeptWorkers& owner, F job) -> model::Future<std::invoke_result_t<F>>
{
    using T = std::invoke_result_t<F>;
    model::Promise<T> promise;
    model::Future<T> future = promise.future();
    owner.start(detail::completing(promise, std::move(job)));
    return future;
}

namespace detail {
template <class>
struct FutureValue {
    using Type = void;
    static constexpr bool isFuture = false;
};
template <class U>
struct FutureValue<model::Future<U>> {
    using Type = U;
    static constexpr bool isFuture = true;
};
} // namespace detail

// Runs fn(done) on the context's thread once `future` is done, whether it
// failed or not; answers what fn answers (a value, or a future to wait for).
// Unlike Future::then, a failure reaches fn, which may turn it into a value.
template <class T, class F>
auto whenSettled(const model::Future<T>& future, QObject* context, F fn)
{
    using R = std::invoke_result_t<F, const model::Future<T>&>;
    constexpr bool chained = detail::FutureValue<R>::isFuture;
    using V = std::conditional_t<chained, typename detail::FutureValue<R>::Type, R>;
    model::Promise<V> next;
    future.whenDone(context, [next, context, fn = std::move(fn)](const model::Future<T>& done) mutable {
        (void)context; // read only when fn answers a future
        try {
            if constexpr (chained) {
                fn(done).whenDone(context, [next](const model::Future<V>& inner) mutable {
                    if (auto error = inner.error())
                        next.fail(error);
                    else if constexpr (std::is_void_v<V>)
                        next.complete();
                    else
                        next.complete(*inner.value());
                });
            } else if constexpr (std::is_void_v<V>) {
                fn(done);
                next.complete();
            } else {
                next.complete(fn(done));
            }
        } catch (...) {
            next.fail(std::current_exception());
        }
    });
    return next.future();
}

} // namespace pellavo::core
