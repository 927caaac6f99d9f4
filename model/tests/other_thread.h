// Runs a test's call on a pool thread of its own and waits for it: for what a
// thread makes for itself (a font engine, a cache's first fill) or a call made
// from two threads at once.
#pragma once

#include "model/base/worker_pool.h"

#include <utility>

namespace pellavo::test {

template <class F>
void onAnotherThread(F f)
{
    model::WorkerPool other(QStringLiteral("pellavo.test"));
    other.start(std::move(f));
}

} // namespace pellavo::test
