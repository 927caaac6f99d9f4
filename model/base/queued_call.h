// A call run later on a QObject's thread, through that thread's event queue.
//
// Qt orders the posting of a call before its run with locks of its own, which
// ThreadSanitizer cannot see in the system's uninstrumented Qt. Built with it, the
// call and what it carries are released when posted and acquired when run, and
// the copies Qt makes of the call while posting it are not recorded, so that only
// races of the program's own remain to be reported.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <mutex>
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

// A context that other threads post calls to while its own thread may delete it.
//
// A QPointer read on a worker cannot tell it: the context may go between the
// check and the post, and Qt then posts into a freed object. The target instead
// hears of the deletion under the lock each post holds, so that a post either
// reaches the context's queue first (and is dropped with the context) or is
// refused. Made where the context is known to be alive (on its own thread);
// copies share one watch, let go with the last of them.
class QueuedTarget {
public:
    QueuedTarget() = default;
    explicit QueuedTarget(QObject* context);

    // Runs f on the context's thread once its event loop comes to it. False, with
    // f dropped here, when the context is gone (or was never there).
    template <class F>
    bool post(F f) const
    {
        if (!m_link)
            return false;
        const std::lock_guard lock(m_link->mutex);
        return m_link->context && postQueued(m_link->context, std::move(f));
    }

    // The context while it lives; on its own thread only, like any QObject.
    [[nodiscard]] QObject* context() const;

private:
    struct Link {
        std::mutex mutex;
        QObject* context = nullptr;
        QMetaObject::Connection watch;
        ~Link();
    };
    std::shared_ptr<Link> m_link;
};

} // namespace pellavo::model
