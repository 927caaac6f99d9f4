// A call run later on a QObject's thread, through that thread's event queue, or on
// a thread of a Qt thread pool.
//
// Qt orders the posting of a call before its run with locks of its own, which
// ThreadSanitizer cannot see in the system's uninstrumented Qt. Built with it, the
// call and what it carries are released when posted and acquired when run, and
// the copies Qt makes of the call while posting it are not recorded, so that only
// races of the program's own remain to be reported.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <memory>
#include <utility>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PELLAVO_ANNOTATE_QUEUED_CALLS 1
extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
}
#endif
#endif

namespace pellavo::model {

// Runs f on context's thread once its event loop comes to it; nothing when the
// context is gone by then. False when Qt refuses the call.
template <class F>
bool postQueued(QObject* context, F f)
{
#ifdef PELLAVO_ANNOTATE_QUEUED_CALLS
    // The posted call is the only owner, so that what it carries is let go where it
    // runs.
    auto call = std::make_unique<F>(std::move(f));
    void* const token = call.get();
    __tsan_release(token);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    const bool posted = QMetaObject::invokeMethod(
        context,
        [call = std::shared_ptr<F>(std::move(call)), token] {
            __tsan_acquire(token);
            (*call)();
        },
        Qt::QueuedConnection);
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    return posted;
#else
    return QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
#endif
}

// Runs f on one of pool's threads.
template <class F>
void startPooled(QThreadPool& pool, F f)
{
#ifdef PELLAVO_ANNOTATE_QUEUED_CALLS
    auto call = std::make_unique<F>(std::move(f));
    void* const token = call.get();
    __tsan_release(token);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    pool.start(QRunnable::create([call = std::shared_ptr<F>(std::move(call)), token] {
        __tsan_acquire(token);
        (*call)();
    }));
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
#else
    pool.start(QRunnable::create(std::move(f)));
#endif
}

} // namespace pellavo::model
