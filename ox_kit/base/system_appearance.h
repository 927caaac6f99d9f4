// The desktop's appearance preferences, which Qt 6.4 does not report: the colour
// scheme and whether animations are wanted, read from the desktop portal's
// settings ("org.freedesktop.portal.Settings" over D-Bus) and followed as they
// change. Without a bus or a portal: light, with motion. The environment can
// settle them for tests and scripted runs: PELLAVO_COLOR_SCHEME=light|dark,
// PELLAVO_HIGH_CONTRAST=0|1 and PELLAVO_REDUCE_MOTION=0|1 (the portal is then not
// asked about that setting). The contrast is the portal's "contrast" setting; the
// text scale is the GNOME interface's "text-scaling-factor" (1 without one).
#pragma once

#include <QObject>
#include <QString>

namespace pellavo::ox {

class SystemAppearance : public QObject {
    Q_OBJECT
public:
    // Asks the portal on the bus at `busAddress`; an empty address means the session bus.
    explicit SystemAppearance(const QString& busAddress = QString(), QObject* parent = nullptr);
    ~SystemAppearance() override;

    // The process's instance, on the session bus.
    [[nodiscard]] static SystemAppearance& instance();

    [[nodiscard]] bool prefersDark() const { return m_dark; }
    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    [[nodiscard]] bool highContrast() const { return m_highContrast; }
    [[nodiscard]] double textScale() const { return m_textScale; }
    // True once the portal answered a read.
    [[nodiscard]] bool portalAnswered() const { return m_answered; }

signals:
    void changed();

private:
    void read(const QString& nameSpace, const QString& key);
    void apply(const QString& nameSpace, const QString& key, const QVariant& value);

    QString m_connectionName;
    bool m_dark = false;
    bool m_reduceMotion = false;
    bool m_highContrast = false;
    double m_textScale = 1.0;
    bool m_schemeFixed = false;
    bool m_contrastFixed = false;
    bool m_motionFixed = false;
    bool m_answered = false;
};

} // namespace pellavo::ox
