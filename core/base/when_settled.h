// Continuations that see a future's failure: whenSettled turns a failed job
// (one run on a model::WorkerPool, a document's) into a value or a next step.
#pragma once

#include "model/base/future.h"

#include <type_traits>
#include <utility>

namespace pellavo::core {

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
