// A desktop portal's settings on a private bus, for the tests of the appearance
// the program follows: it answers reads from its fields and sends the portal's
// change signal. Needs dbus-daemon; `address` stays empty without it.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>

namespace pellavo::ox::testing {

// Runs a dbus-daemon as a child process for as long as the object lives, so it must outlast the
// connections made to its address.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            return;
        }
        // Without forking, the daemon stays the process that QProcess started, so the destructor
        // can stop it. It prints its address to standard output, which is read below.
        m_process.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                 QStringLiteral("--print-address=1")});
        // Waits up to ten seconds for the first output. The line ends in a newline, hence the
        // trimming; on failure the address stays empty.
        if (m_process.waitForStarted() && m_process.waitForReadyRead(10000)) {
            address = QString::fromUtf8(m_process.readLine()).trimmed();
        }
    }
    ~PrivateBus()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QString address;

private:
    QProcess m_process;
};

class FakePortal : public QDBusVirtualObject {
public:
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

    // The C++ types decide the D-Bus types of the replies: uint, boolean and double.
    uint scheme = 1;
    uint contrast = 0;
    bool animations = false;
    double textScale = 1.25;

    // Registers on its own connection to the bus; false when it cannot.
    bool serve(const QString& address, const QString& connectionName)
    {
        // The object is registered before the service name, so a client that sees the name appear
        // can already call it.
        m_bus = QDBusConnection::connectToBus(address, connectionName);
        return m_bus.isConnected() && m_bus.registerVirtualObject(kPath, this) &&
               m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    // Sends the signal only and leaves the fields alone; a test that reads again afterwards must
    // set the matching field as well.
    void change(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const auto args = message.arguments();
        // Returning false tells Qt that the call was not handled here.
        if (message.interface() != kInterface || message.member() != QLatin1String("Read") || args.size() != 2) {
            return false;
        }
        const QString nameSpace = args[0].toString();
        const QString key = args[1].toString();
        // Starts from the animations flag, so a key that no branch below matches is answered with
        // that boolean. The text scale is matched by key alone, in any namespace.
        QVariant value = QVariant::fromValue(animations);
        if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
            value = QVariant::fromValue(scheme);
        } else if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("contrast")) {
            value = QVariant::fromValue(contrast);
        } else if (key == QLatin1String("text-scaling-factor")) {
            value = QVariant::fromValue(textScale);
        }
        // The portal's older form: a variant inside the reply's variant.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))));
        return true;
    }

private:
    // QDBusConnection has no default constructor, so the member starts as a placeholder until
    // serve() assigns the real connection.
    QDBusConnection m_bus{QString()};
};

} // namespace pellavo::ox::testing
