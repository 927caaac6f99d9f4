// A stand-in for the desktop's screen saver on a private bus: counts Inhibit and
// UnInhibit, hands out cookies from 41 up, and can hold an Inhibit's reply back so
// that a test can ask for more while it is pending.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>

#include <optional>
#include <vector>

namespace pellavo::desktop::apptest {

class ScreenSaverStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::vector<std::pair<QString, QString>> inhibits;
    std::vector<uint> released;
    bool holdReplies = false;

    // Sends the replies held back.
    void answerHeld()
    {
        for (auto& [reply, cookie] : m_held)
            QDBusConnection(QStringLiteral("screen-saver-stand-in")).send(reply.createReply(QVariant::fromValue(cookie)));
        m_held.clear();
    }
    [[nodiscard]] size_t heldReplies() const { return m_held.size(); }

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        inhibits.emplace_back(application, reason);
        const uint cookie = m_next++;
        if (holdReplies) {
            setDelayedReply(true);
            m_held.emplace_back(message(), cookie);
            return 0;
        }
        return cookie;
    }
    void UnInhibit(uint cookie) { released.push_back(cookie); }

private:
    uint m_next = 41;
    std::vector<std::pair<QDBusMessage, uint>> m_held;
};

// A private session bus with the stand-in registered; no address when dbus-daemon is missing.
class PrivateScreenSaverBus {
public:
    PrivateScreenSaverBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
            return;
        const QString found = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QDBusConnection side = QDBusConnection::connectToBus(found, QStringLiteral("screen-saver-stand-in"));
        if (!side.isConnected() || !side.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                                        QDBusConnection::ExportAllSlots)
            || !side.registerService(QStringLiteral("org.freedesktop.ScreenSaver")))
            return;
        address = found;
    }
    ~PrivateScreenSaverBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("screen-saver-stand-in"));
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    // Connections to the bus other than the stand-in's own, as the daemon counts them.
    [[nodiscard]] int clients() const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("ListNames"));
        const QDBusMessage reply = QDBusConnection(QStringLiteral("screen-saver-stand-in")).call(call);
        int unique = 0;
        for (const QString& name : reply.arguments().value(0).toStringList())
            unique += name.startsWith(QLatin1Char(':')) ? 1 : 0;
        return unique - 1;
    }

    QString address;
    ScreenSaverStandIn saver;

private:
    QProcess m_daemon;
};

} // namespace pellavo::desktop::apptest
