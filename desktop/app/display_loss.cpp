#include "desktop/app/display_loss.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>

namespace pellavo::desktop {

namespace {

// The X library is in the process once the X11 plugin is: its call is looked
// up there rather than linked, so that no other platform needs it.
using HasError = int (*)(xcb_connection_t*);

struct Hook {
    DisplayLoss::Keep keep;
    int deadlineMs = 0;
    QtMessageHandler previous = nullptr;
    HasError hasError = nullptr;
};

Hook* g_hook = nullptr;
std::atomic<bool> g_kept{false};

void tell(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_hook && g_hook->previous) {
        g_hook->previous(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    std::fflush(stderr);
}

xcb_connection_t* connection()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void keepBeforeTheEnd()
{
    const model::Future<void> kept = g_hook->keep();
    const QDeadlineTimer deadline(g_hook->deadlineMs);
    while (!kept.isDone() && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (!kept.isDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fprintf(stderr, kept.isDone() ? "recuperação: a tela foi embora; cópias escritas\n"
                                       : "recuperação: a tela foi embora; o prazo das cópias acabou\n");
    std::fflush(stderr);
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    tell(type, context, message);
    if (type != QtWarningMsg || !g_hook || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    if (!DisplayLoss::connectionBroken() || g_kept.exchange(true))
        return;
    keepBeforeTheEnd();
    // The plugin's exit(1) would tear down Qt's statics under workers still
    // decoding pictures (a crash in the image plugins' loader): end as SIGTERM
    // does, without that teardown, once the copies are on the disk.
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

DisplayLoss::DisplayLoss(Keep keep, int deadlineMs)
{
    if (g_hook)
        return; // one per process
    auto* hook = new Hook{std::move(keep), deadlineMs, nullptr,
                          reinterpret_cast<HasError>(::dlsym(RTLD_DEFAULT, "xcb_connection_has_error"))};
    if (!hook->hasError || !connection()) {
        delete hook;
        return;
    }
    g_hook = hook;
    g_hook->previous = qInstallMessageHandler(onMessage);
    m_installed = true;
}

DisplayLoss::~DisplayLoss()
{
    if (!m_installed)
        return;
    qInstallMessageHandler(g_hook->previous);
    delete std::exchange(g_hook, nullptr);
}

bool DisplayLoss::connectionBroken()
{
    if (!g_hook)
        return false;
    xcb_connection_t* x11 = connection();
    return x11 && g_hook->hasError(x11) != 0;
}

} // namespace pellavo::desktop
