#include "model/base/queued_call.h"

namespace pellavo::model {

QueuedTarget::QueuedTarget(QObject* context)
{
    if (!context)
        return;
    m_link = std::make_shared<Link>();
    m_link->context = context;
    // Told on the context's thread as the context goes, before Qt drops the calls
    // still queued for it; a post under way finishes first.
    m_link->watch = QObject::connect(
        context, &QObject::destroyed, context,
        [weak = std::weak_ptr<Link>(m_link)] {
            if (const auto link = weak.lock()) {
                const std::lock_guard lock(link->mutex);
                link->context = nullptr;
            }
        },
        Qt::DirectConnection);
}

QObject* QueuedTarget::context() const
{
    if (!m_link)
        return nullptr;
    const std::lock_guard lock(m_link->mutex);
    return m_link->context;
}

QueuedTarget::Link::~Link()
{
    // Safe from any thread, also while the context is going: Qt checks the
    // connection under the sender's lock.
    QObject::disconnect(watch);
}

} // namespace pellavo::model
