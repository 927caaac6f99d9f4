// The one asynchronous result of the program: a Future<T> and the Promise<T> that
// completes it.
//
// A promise completes once, with a value or a failure, from any thread; later
// completions are ignored. Continuations run queued on the thread of their context
// object, never inside the completing call, and are dropped when the context is
// destroyed first. A continuation answers the next future of the chain: its value,
// a future whose result it waits for, or its exception as that future's failure.
// Failures are carried down the chain and handed to onFailure; nothing is thrown
// into the event loop. A future whose last promise is dropped unfinished fails
// with FutureBroken.
#pragma once

#include "model/base/queued_call.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace pellavo::model {

// The failure of a future that nobody can complete any more.
class FutureBroken : public std::runtime_error {
public:
    FutureBroken() : std::runtime_error("the promise was dropped before it completed") {}
};

template <class T>
class Future;
template <class T>
class Promise;

namespace future_detail {

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct State {
    std::mutex mutex;
    bool done = false;
    std::optional<Stored<T>> value;
    std::exception_ptr error;
    // Told once, on the completing thread, after the result is stored.
    std::vector<std::function<void()>> listeners;
    int promises = 0;
};

template <class>
struct IsFuture : std::false_type {};
template <class U>
struct IsFuture<Future<U>> : std::true_type {
    using Value = U;
};

// The value type of the future a continuation returning R answers.
template <class R>
struct Chained {
    using Type = R;
};
template <class U>
struct Chained<Future<U>> {
    using Type = U;
};

// Runs fn on the context's thread; a context gone by then drops it (and so the
// promise it holds, which breaks the next future). Continuations are posted from
// worker threads, so the hand-over must be one the race checker sees.
inline void post(QObject* context, std::function<void()> fn)
{
    (void)postQueued(context, std::move(fn));
}

} // namespace future_detail

template <class T>
class Promise {
public:
    Promise() : m_state(std::make_shared<future_detail::State<T>>()) { m_state->promises = 1; }
    Promise(const Promise& other) : m_state(other.m_state) { retain(); }
    Promise(Promise&& other) noexcept : m_state(std::move(other.m_state)) {}
    Promise& operator=(Promise other) noexcept
    {
        std::swap(m_state, other.m_state);
        return *this;
    }
    ~Promise() { release(); }

    [[nodiscard]] Future<T> future() const { return Future<T>(m_state); }

    // False when the future had already completed.
    template <class V = T, class = std::enable_if_t<!std::is_void_v<V>>>
    bool complete(V value)
    {
        return finish(future_detail::Stored<T>(std::move(value)), nullptr);
    }
    template <class V = T, class = std::enable_if_t<std::is_void_v<V>>>
    bool complete()
    {
        return finish(std::monostate{}, nullptr);
    }
    bool fail(std::exception_ptr error) { return finish(std::nullopt, std::move(error)); }
    template <class E>
    bool fail(E error)
    {
        return fail(std::make_exception_ptr(std::move(error)));
    }

private:
    void retain()
    {
        if (m_state) {
            std::lock_guard lock(m_state->mutex);
            ++m_state->promises;
        }
    }
    void release()
    {
        if (!m_state) {
            return;
        }
        bool broken = false;
        {
            std::lock_guard lock(m_state->mutex);
            broken = --m_state->promises == 0 && !m_state->done;
        }
        if (broken) {
            finish(std::nullopt, std::make_exception_ptr(FutureBroken()));
        }
    }
    bool finish(std::optional<future_detail::Stored<T>> value, std::exception_ptr error)
    {
        std::vector<std::function<void()>> listeners;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->done) {
                return false;
            }
            m_state->done = true;
            m_state->value = std::move(value);
            m_state->error = std::move(error);
            listeners.swap(m_state->listeners);
        }
        for (auto& l : listeners) {
            l();
        }
        return true;
    }

    std::shared_ptr<future_detail::State<T>> m_state;
};

template <class T>
class Future {
public:
    using Value = T;

    // A future that never completes; the others come from a promise, ready() or failed().
    Future() : m_state(std::make_shared<future_detail::State<T>>()) {}

    template <class V = T, class = std::enable_if_t<!std::is_void_v<V>>>
    [[nodiscard]] static Future ready(V value)
    {
        Promise<T> p;
        p.complete(std::move(value));
        return p.future();
    }
    template <class V = T, class = std::enable_if_t<std::is_void_v<V>>>
    [[nodiscard]] static Future ready()
    {
        Promise<T> p;
        p.complete();
        return p.future();
    }
    [[nodiscard]] static Future failed(std::exception_ptr error)
    {
        Promise<T> p;
        p.fail(std::move(error));
        return p.future();
    }
    // The future fn() answers, or one failed with whatever fn threw: a call that
    // fails before it could answer reaches the chain like one that fails later.
    template <class F>
    [[nodiscard]] static Future attempt(F&& fn)
    {
        try {
            return fn();
        } catch (...) {
            return failed(std::current_exception());
        }
    }

    [[nodiscard]] bool isDone() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->done;
    }
    [[nodiscard]] bool isFailed() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->done && m_state->error;
    }
    // The value once done and not failed; none otherwise.
    template <class V = T, class = std::enable_if_t<!std::is_void_v<V>>>
    [[nodiscard]] std::optional<V> value() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->value;
    }
    [[nodiscard]] std::exception_ptr error() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->error;
    }

    // Runs fn(value) (fn() for a void future) on the context's thread after a
    // successful completion; answers a future of what fn answers. A failure skips fn
    // and fails the answer alike.
    template <class F>
    auto then(QObject* context, F fn) const
    {
        using R = std::conditional_t<std::is_void_v<T>, std::invoke_result<F>, std::invoke_result<F, T>>;
        using Result = typename R::type;
        using Next = typename future_detail::Chained<Result>::Type;
        Promise<Next> next;
        whenDone(context, [next, fn = std::move(fn)](const Future<T>& done) mutable {
            if (auto error = done.error()) {
                next.fail(error);
                return;
            }
            try {
                if constexpr (std::is_void_v<T>) {
                    settle<Result>(next, [&] { return fn(); });
                } else {
                    settle<Result>(next, [&] { return fn(*done.m_state->value); });
                }
            } catch (...) {
                next.fail(std::current_exception());
            }
        });
        return next.future();
    }

    // Runs fn(error) on the context's thread after a failure; the answer completes
    // with this future's value, or fails with fn's own exception if it throws.
    template <class F>
    Future<T> onFailure(QObject* context, F fn) const
    {
        Promise<T> next;
        whenDone(context, [next, fn = std::move(fn)](const Future<T>& done) mutable {
            if (auto error = done.error()) {
                try {
                    fn(error);
                    next.fail(error);
                } catch (...) {
                    next.fail(std::current_exception());
                }
                return;
            }
            if constexpr (std::is_void_v<T>) {
                next.complete();
            } else {
                next.complete(*done.m_state->value);
            }
        });
        return next.future();
    }

    // Runs fn(future) on the context's thread once this future is done, whatever
    // the outcome.
    template <class F>
    void whenDone(QObject* context, F fn) const
    {
        QPointer<QObject> guard(context);
        Future<T> self = *this;
        auto call = [guard, self, fn = std::make_shared<F>(std::move(fn))]() {
            if (guard) {
                (*fn)(self);
            }
        };
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->done) {
                // Completed on another thread, maybe while the context's own
                // thread deletes it: posted through a target that hears of that.
                m_state->listeners.push_back([target = QueuedTarget(context), call = std::move(call)] {
                    (void)target.post(call);
                });
                return;
            }
        }
        // Done already: posted from the caller's thread, which holds the context.
        if (guard) {
            future_detail::post(context, std::move(call));
        }
    }

private:
    friend class Promise<T>;
    template <class>
    friend class Future;

    explicit Future(std::shared_ptr<future_detail::State<T>> state) : m_state(std::move(state)) {}

    template <class Result, class Next, class Call>
    static void settle(Promise<Next>& next, Call&& call)
    {
        if constexpr (future_detail::IsFuture<Result>::value) {
            Future<Next> inner = call();
            // Forwarded on the completing thread: nothing of the caller is touched.
            inner.m_state->mutex.lock();
            if (inner.m_state->done) {
                inner.m_state->mutex.unlock();
                forward(inner, next);
            } else {
                inner.m_state->listeners.push_back([inner, next]() mutable { forward(inner, next); });
                inner.m_state->mutex.unlock();
            }
        } else if constexpr (std::is_void_v<Result>) {
            call();
            next.complete();
        } else {
            next.complete(call());
        }
    }
    template <class U>
    static void forward(const Future<U>& from, Promise<U>& to)
    {
        if (auto error = from.error()) {
            to.fail(error);
        } else if constexpr (std::is_void_v<U>) {
            to.complete();
        } else {
            to.complete(*from.m_state->value);
        }
    }

    std::shared_ptr<future_detail::State<T>> m_state;
};

} // namespace pellavo::model
