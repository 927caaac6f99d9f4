#include "render/frames/after_paints.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace pellavo::render {

namespace {

const QEvent::Type kAfterPaints = QEvent::Type(QEvent::registerEventType());

class AfterPaintsEvent final : public QEvent {
public:
    AfterPaintsEvent(const QObject* context, std::function<void()> work)
        : QEvent(kAfterPaints), context(const_cast<QObject*>(context)), bound(context != nullptr), work(std::move(work))
    {
    }
    QPointer<QObject> context;
    bool bound;
    std::function<void()> work;
};

class AfterPaintsRunner final : public QObject {
protected:
    bool event(QEvent* event) override
    {
        if (event->type() != kAfterPaints)
            return QObject::event(event);
        auto* after = static_cast<AfterPaintsEvent*>(event);
        if (after->work && (!after->bound || after->context))
            after->work();
        return true;
    }
};

} // namespace

void runAfterPaints(const QObject* context, std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !work)
        return;
    // One runner for the process, on the interface thread; never destroyed, since
    // events may still wait for it at exit.
    static AfterPaintsRunner* runner = [app] {
        auto* made = new AfterPaintsRunner;
        made->moveToThread(app->thread());
        return made;
    }();
    // Update requests wait at Qt::LowEventPriority: one below runs after them.
    QCoreApplication::postEvent(runner, new AfterPaintsEvent(context, std::move(work)), Qt::LowEventPriority - 1);
}

} // namespace pellavo::render
