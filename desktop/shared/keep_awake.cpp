/*
 * Keeps the display awake during a show and takes the show's window in and out of full screen. On
 * macOS SystemKeepAwake asks the runner; on Linux enable and disable queue steps, pump starts
 * them, and the reply to a bus call runs finished, which pumps again until the queue is empty and
 * the settled futures are answered. The connection name and the cookie are the record of the
 * current hold, left by enableOnBus for disableOnBus. Of the two window classes, one changes the
 * real widget's state and the other has the runner cover the screen.
 */
#include "desktop/shared/keep_awake.h"

#include "desktop/shared/runner_call.h"
#include "ox_kit/channel/method_channel.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QWindow>

namespace pellavo::desktop {

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Looks up a connection already opened under this name; it opens none itself.
QDBusConnection busOf(const QString& name)
{
    return QDBusConnection(name);
}
} // namespace

SystemKeepAwake::SystemKeepAwake(QString platform, ox::BinaryMessenger* runner, QString busAddress)
    : m_platform(std::move(platform)), m_runner(runner), m_busAddress(std::move(busAddress))
{
}

SystemKeepAwake::~SystemKeepAwake()
{
    if (m_connection)
        QDBusConnection::disconnectFromBus(*m_connection);
    // No later pump will answer these, so they get the last known state.
    for (model::Promise<bool>& waiting : m_waiting)
        waiting.complete(m_held);
}

void SystemKeepAwake::enable()
{
    if (m_platform == QLatin1String("macos")) {
        if (m_held)
            return;
        // A failure of the runner's call is the presenter's to record; no answer holds nothing.
        ox::MethodChannel(QStringLiteral("pellavo/presentation"), m_runner)
            .invokeMethod(&m_context, QStringLiteral("keepAwake"), true)
            .whenDone(&m_context, [this](const model::Future<QVariant>& reply) {
                const std::optional<QVariant> value = reply.isFailed() ? std::nullopt : reply.value();
                m_held = value && value->typeId() == QMetaType::Bool && value->toBool();
            });
        return;
    }
    if (m_platform != QLatin1String("linux")) {
        m_held = false; // no hold on this system
        return;
    }
    // m_held is the final word only while nothing is queued or in flight. Of two enables in a row,
    // the second is queued too, as the first Inhibit is still pending; enableOnBus then finds the
    // hold and does nothing.
    if (m_steps.empty() && !m_inFlight && m_held)
        return; // one hold at most
    m_steps.push_back(Step::enable);
    pump();
}

void SystemKeepAwake::disable()
{
    if (m_platform == QLatin1String("macos")) {
        (void)ox::MethodChannel(QStringLiteral("pellavo/presentation"), m_runner)
            .invokeMethod(&m_context, QStringLiteral("keepAwake"), false);
        m_held = false;
        return;
    }
    if (m_platform != QLatin1String("linux")) {
        m_held = false;
        return;
    }
    // Queued whatever m_held says, because it is still false while an Inhibit is pending. With
    // nothing held, the step ends without a bus call.
    m_steps.push_back(Step::disable);
    pump();
}

model::Future<bool> SystemKeepAwake::settled()
{
    if (!m_inFlight && m_steps.empty())
        return model::Future<bool>::ready(m_held);
    model::Promise<bool> promise;
    m_waiting.push_back(promise);
    return promise.future();
}

void SystemKeepAwake::pump()
{
    // A step that needs no bus call leaves m_inFlight false and the loop goes on; one that sends a
    // call stops it until the reply. For enable, enable, disable: Inhibit is sent, and after its
    // reply the second enable is passed over and UnInhibit goes out.
    while (!m_inFlight && !m_steps.empty()) {
        const Step step = m_steps.front();
        m_steps.pop_front();
        if (step == Step::enable)
            enableOnBus();
        else
            disableOnBus();
    }
    if (!m_inFlight && m_steps.empty()) {
        std::vector<model::Promise<bool>> waiting;
        // Swapped out first, so that a handler calling settled() again does not grow the vector
        // being walked.
        waiting.swap(m_waiting);
        for (model::Promise<bool>& promise : waiting)
            promise.complete(m_held);
    }
}

void SystemKeepAwake::finished()
{
    // Cleared before pumping, or the next step would never start.
    m_inFlight = false;
    pump();
}

void SystemKeepAwake::enableOnBus()
{
    if (m_held)
        return; // an earlier enable holds it
    const auto refused = [this](const QString& why) {
        qWarning().noquote() << QStringLiteral("tela acordada: o Linux recusou (") + why + QLatin1Char(')');
        m_held = false;
    };
    // A connection left open by a refused Inhibit is used again.
    if (!m_connection) {
        // Qt hands back the existing connection when a name is in use, so the counter gives each
        // attempt of this object a new one, ending in 1, then 2.
        const QString name = QStringLiteral("pellavo-tela-acordada-%1").arg(++m_connections);
        const QDBusConnection bus = m_busAddress.isEmpty()
                ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                : QDBusConnection::connectToBus(m_busAddress, name);
        // Nothing is in flight yet, so after this refusal pump goes straight on to the next step.
        if (!bus.isConnected()) {
            QDBusConnection::disconnectFromBus(name);
            refused(bus.lastError().name().isEmpty() ? QStringLiteral("QDBusError") : bus.lastError().name());
            return;
        }
        m_connection = name;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    call << QStringLiteral("Pellavo") << QStringLiteral("Apresentação");
    m_inFlight = true;
    auto* watcher = new QDBusPendingCallWatcher(busOf(*m_connection).asyncCall(call), &m_context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_context, [this, watcher, refused] {
        // The watcher is still emitting its signal, so it is deleted from the event loop later and
        // can be read below.
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            refused(reply.error().name());
        } else {
            m_cookie = reply.value();
            m_held = true;
        }
        finished();
    });
}

void SystemKeepAwake::disableOnBus()
{
    // The record is emptied before the call, so cookie() and connected() show no hold while
    // UnInhibit is pending; the handler keeps its own copy of the name to close.
    const std::optional<uint> cookie = std::exchange(m_cookie, std::nullopt);
    const std::optional<QString> connection = std::exchange(m_connection, std::nullopt);
    m_held = false;
    if (!connection)
        return;
    // Connected, but the Inhibit was refused: there is nothing to release, only the connection to
    // close.
    if (!cookie) {
        QDBusConnection::disconnectFromBus(*connection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
    call << *cookie;
    m_inFlight = true;
    auto* watcher = new QDBusPendingCallWatcher(busOf(*connection).asyncCall(call), &m_context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_context, [this, watcher, connection] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError())
            qWarning().noquote() << QStringLiteral("tela acordada: o Linux não soltou (") + reply.error().name()
                    + QLatin1Char(')');
        QDBusConnection::disconnectFromBus(*connection); // closed whether or not it let go
        finished();
    });
}

bool DesktopPresentationWindow::isFullScreen()
{
    return m_window && m_window->isFullScreen();
}

bool DesktopPresentationWindow::enterFullScreen()
{
    if (!m_window || m_window->isFullScreen())
        return false;
    // Only the full-screen bit is added, and exitFullScreen takes only that bit away, so a
    // maximized window comes back maximized.
    m_window->setWindowState(m_window->windowState() | Qt::WindowFullScreen);
    return true;
}

void DesktopPresentationWindow::exitFullScreen()
{
    if (m_window && m_window->isFullScreen())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowFullScreen);
}

engine::PresentationDisplay DesktopPresentationWindow::currentDisplay()
{
    return engine::PresentationDisplay::fallback(m_window);
}

bool ProofPresentationWindow::enterFullScreen()
{
    ++m_covers;
    // Emptied first, so a refused cover does not show the size of the one before.
    m_coverSize.reset();
    try {
        const QVariant area = callRunnerNow(m_runner, QStringLiteral("pellavo/presentation"), QStringLiteral("proofCover"), {});
        const QVariantList list = area.toList();
        // The third and fourth entries are the width and height: [0, 0, 1920, 1080] gives 1920 by
        // 1080. A reply that is no list turns into an empty one and leaves no size.
        if (list.size() >= 4)
            m_coverSize = QSizeF(list[2].toDouble(), list[3].toDouble());
    } catch (const ox::ChannelNotImplemented&) {
        // no runner to cover the screen
    } catch (const ox::ChannelError& refusal) {
        qWarning().noquote() << QStringLiteral("janela de prova: o runner recusou (") + refusal.code + QLatin1Char(')');
    }
    m_covering = true;
    return true;
}

void ProofPresentationWindow::exitFullScreen()
{
    ++m_restores;
    // Cleared before the call, so the show counts as over even when the runner fails to restore.
    m_covering = false;
    try {
        (void)callRunnerNow(m_runner, QStringLiteral("pellavo/presentation"), QStringLiteral("proofRestore"), {});
    } catch (...) {
        qWarning().noquote() << QStringLiteral("janela de prova: não voltou (") + engine::errorTypeName(std::current_exception())
                + QLatin1Char(')');
    }
}

engine::PresentationDisplay ProofPresentationWindow::currentDisplay()
{
    return engine::PresentationDisplay::fallback();
}

} // namespace pellavo::desktop
