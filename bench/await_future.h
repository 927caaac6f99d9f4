// Waiting on a model future in a driver that has no event loop of its own: the
// interface thread's events run until the future is done.
#pragma once

#include "model/base/future.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <exception>
#include <type_traits>

namespace pellavo::bench {

template <class T>
T await(const model::Future<T>& future)
{
    // An event loop that sleeps until the answer is posted: processEvents with
    // a time limit never waits for events, and spinning on it would take a core
    // from the threads being measured.
    if (!future.isDone()) {
        QEventLoop loop;
        QObject context;
        future.whenDone(&context, [&loop](const model::Future<T>&) { loop.quit(); });
        loop.exec();
    }
    QCoreApplication::processEvents();
    if (auto error = future.error())
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return *future.value();
}

} // namespace pellavo::bench
