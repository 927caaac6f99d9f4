/*
 * Holds the desktop's appearance settings as plain values and emits changed() when one of them
 * differs from before. The constructor first takes what the environment settles, then connects to
 * the bus, subscribes to the portal's change signal and sends one asynchronous read for each
 * setting still open. Replies and signals take the same path, through unwrap() into apply(), so
 * both are checked and compared alike. Until an answer comes, and for good when there is none, the
 * defaults of the fields stand.
 */
#include "ox_kit/base/system_appearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <atomic>

namespace pellavo::ox {

namespace {

// Only the Read calls name the service; the signal subscription leaves the sender open.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
// The colour scheme and the contrast live in this namespace shared between desktops; animations
// and text scaling are read from GNOME's own below.
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
const QString kContrast = QStringLiteral("contrast");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");
const QString kTextScalingFactor = QStringLiteral("text-scaling-factor");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant v)
{
    // Each round takes off one layer, which QtDBus may hand over as a QDBusVariant or as a still
    // packed QDBusArgument. A number inside two variants is bare after two rounds and the third
    // stops at it. The limit keeps the loop finite.
    for (int i = 0; i < 3; ++i) {
        if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) {
            v = v.value<QDBusVariant>().variant();
        } else if (v.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto arg = v.value<QDBusArgument>();
            QDBusVariant inner;
            arg >> inner;
            v = inner.variant();
        } else {
            break;
        }
    }
    return v;
}

// Receives the portal's signal as a whole message (QtDBus refuses a slot with a
// variant argument here).
class PortalListener : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Must be set before the signal is connected, since settingChanged() calls it without asking
    // whether it is there.
    std::function<void(const QString&, const QString&, const QVariant&)> onChange;

public slots:
    void settingChanged(const QDBusMessage& message)
    {
        const auto args = message.arguments();
        // Namespace, key and value; a message with any other number of arguments is ignored.
        if (args.size() == 3) {
            onChange(args[0].toString(), args[1].toString(), args[2]);
        }
    }
};

} // namespace

SystemAppearance::SystemAppearance(const QString& busAddress, QObject* parent) : QObject(parent)
{
    // Only the exact values count. Unset or with any other text, a variable leaves its setting to
    // the portal.
    const QByteArray scheme = qgetenv("PELLAVO_COLOR_SCHEME");
    if (scheme == "dark" || scheme == "light") {
        m_schemeFixed = true;
        m_dark = scheme == "dark";
    }
    const QByteArray motion = qgetenv("PELLAVO_REDUCE_MOTION");
    if (motion == "0" || motion == "1") {
        m_motionFixed = true;
        m_reduceMotion = motion == "1";
    }
    const QByteArray contrast = qgetenv("PELLAVO_HIGH_CONTRAST");
    if (contrast == "0" || contrast == "1") {
        m_contrastFixed = true;
        m_highContrast = contrast == "1";
    }
    // Connection names are shared by the whole process, so the counter gives every instance with
    // an address of its own a separate one.
    static std::atomic<int> serial{0};
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!busAddress.isEmpty()) {
        m_connectionName = QStringLiteral("pellavo-appearance-%1").arg(serial++);
        bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    }
    if (!bus.isConnected()) {
        return;
    }
    // A child of this object, so the listener and the pointer captured in its callback end
    // together.
    auto* listener = new PortalListener(this);
    listener->onChange = [this](const QString& nameSpace, const QString& key, const QVariant& value) {
        apply(nameSpace, key, unwrap(value));
    };
    // Any sender: the interface and path are the portal's own.
    bus.connect(QString(), kPath, kInterface, QStringLiteral("SettingChanged"), listener,
                SLOT(settingChanged(QDBusMessage)));
    // The reads follow the subscription, so a change made between the two still arrives as a
    // signal.
    if (!m_schemeFixed) {
        read(kAppearance, kColorScheme);
    }
    if (!m_motionFixed) {
        read(kGnomeInterface, kEnableAnimations);
    }
    if (!m_contrastFixed) {
        read(kAppearance, kContrast);
    }
    read(kGnomeInterface, kTextScalingFactor);
}

SystemAppearance::~SystemAppearance()
{
    // Only a connection opened here is closed; the session bus is shared with the rest of the
    // process.
    if (!m_connectionName.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_connectionName);
    }
}

SystemAppearance& SystemAppearance::instance()
{
    // Never deleted, so the reference stays valid until the process ends, even for code that runs
    // during static destruction.
    static auto* appearance = new SystemAppearance();
    return *appearance;
}

void SystemAppearance::read(const QString& nameSpace, const QString& key)
{
    // Looks up by name the connection the constructor opened; no second one is made. The watcher
    // below is a child of this object, so a reply that comes after its destruction calls nothing.
    QDBusConnection bus = m_connectionName.isEmpty() ? QDBusConnection::sessionBus()
                                                     : QDBusConnection(m_connectionName);
    auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    message << nameSpace << key;
    // Asynchronous: a missing or slow portal never holds up the start.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, nameSpace, key](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error reply, as from a desktop without the portal or the key, leaves the current
        // value as it is.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return;
        }
        m_answered = true;
        apply(nameSpace, key, unwrap(reply.arguments().constFirst()));
    });
}

// The signal reports every setting that changes, so the fixed flags are tested here as well as
// before the reads. Pairs of namespace and key not known here are ignored. changed() carries no
// value: the field is set first and receivers ask the getters.
void SystemAppearance::apply(const QString& nameSpace, const QString& key, const QVariant& value)
{
    if (nameSpace == kAppearance && key == kColorScheme && !m_schemeFixed) {
        // 0: no preference, 1: dark, 2: light.
        const bool dark = value.toUInt() == 1;
        if (dark != m_dark) {
            m_dark = dark;
            emit changed();
        }
    } else if (nameSpace == kAppearance && key == kContrast && !m_contrastFixed) {
        // 0: no preference, 1: higher contrast.
        const bool high = value.toUInt() == 1;
        if (high != m_highContrast) {
            m_highContrast = high;
            emit changed();
        }
    } else if (nameSpace == kGnomeInterface && key == kTextScalingFactor) {
        bool ok = false;
        const double factor = value.toDouble(&ok);
        // GNOME keeps it within 0.5..3; anything else is not a scale.
        const double scale = ok && factor >= 0.5 && factor <= 3.0 ? factor : 1.0;
        if (scale != m_textScale) {
            m_textScale = scale;
            emit changed();
        }
    } else if (nameSpace == kGnomeInterface && key == kEnableAnimations && !m_motionFixed) {
        // The desktop says whether animations are on and the field whether to reduce them, hence
        // the negation.
        const bool reduce = !value.toBool();
        if (reduce != m_reduceMotion) {
            m_reduceMotion = reduce;
            emit changed();
        }
    }
}

} // namespace pellavo::ox

#include "system_appearance.moc"
