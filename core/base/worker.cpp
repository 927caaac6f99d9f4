#include "core/base/worker.h"

#include <QThread>

namespace pellavo::core {

void startWorkerThread(const QString& name, std::function<void()> body)
{
    // The creating thread's event loop reclaims the thread object once the job ended.
    QThread* thread = QThread::create(std::move(body));
    thread->setObjectName(name);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace pellavo::core
