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
                const auto pass = [](model::Promise<V>& to, const model::Future<V>& inner) {
                    if (auto error = inner.error())
                        to.fail(error);
                    else if constexpr (std::is_void_v<V>)
                        to.complete();
                    else
                        to.complete(*inner.value());
                };
                // An answer fn has already is passed on in this turn: its
                // listeners still hear it in a turn of their own.
                const model::Future<V> inner = fn(done);
                if (inner.isDone())
                    pass(next, inner);
                else
                    inner.whenDone(context, [next, pass](const model::Future<V>& answered) mutable { pass(next, answered); });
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
