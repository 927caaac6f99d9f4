/*
 * Turns the text map a command receives into typed values, writes timing reports as JSON files,
 * chains frame waits and sends synthetic mouse events. The typed readers go through devParam, so
 * absent and unreadable input both end as an empty optional and the caller picks the default.
 * DevMouse keeps the pressed widget between calls, so the press, moves and release of one gesture
 * belong on the same object, in that order.
 */
#include "desktop/app/dev/dev_params.h"

#include "desktop/app/dev/dev_mode.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>

namespace pellavo::desktop {

std::optional<QString> devParam(const DevParams& p, const char* key)
{
    auto it = p.find(QString::fromLatin1(key));
    return it == p.end() ? std::nullopt : std::optional<QString>(it->second);
}

std::optional<int64_t> devInteger(const DevParams& p, const char* key)
{
    const std::optional<QString> text = devParam(p, key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // The whole trimmed text must be a number in range: " 42 " gives 42, while "42px", "0x2A" and
    // a value beyond 64 bits leave ok false.
    const qlonglong v = text->trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<int64_t>(v) : std::nullopt;
}

std::optional<double> devReal(const DevParams& p, const char* key)
{
    const std::optional<QString> text = devParam(p, key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double v = text->trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

bool devFlag(const DevParams& p, const char* key)
{
    // An absent key is an empty optional, which equals no text. Nothing is trimmed, so " 1" and
    // "true" are off too.
    return devParam(p, key) == QStringLiteral("1");
}

bool devHas(const DevParams& p, const char* key)
{
    return p.count(QString::fromLatin1(key)) > 0;
}

DevJson devBenchRefusal()
{
    return {{"error", devMeasureRefusal().toStdString()}};
}

DevJson devWriteBenchReport(const QString& folder, const QString& stem, DevJson report)
{
    const QString path = folder + QStringLiteral("/bench/") + stem + QLatin1Char('_')
            + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".json");
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and moves it into place in commit(), so a failed open
    // or write never leaves half a report under the final name.
    QSaveFile out(path);
    const QByteArray text = QByteArray::fromStdString(report.dump(2));
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        throw DevError(QStringLiteral("relatório: não gravou ") + path);
    // Added after the dump, so only the reply carries the path and the file on disk does not.
    report["arquivo"] = path.toStdString();
    return report;
}

QString devCleanFileName(const QString& name, const QString& fallback)
{
    // "a/b c.png" becomes "a_b_c.png". Accented letters are replaced too, since the ranges are
    // ASCII.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.\\-]"));
    QString clean = name;
    clean.replace(unsafe, QStringLiteral("_"));
    // "." and ".." alone would name the folder itself or its parent.
    if (clean.isEmpty() || clean == u"." || clean == u"..")
        return fallback;
    return clean;
}


void devPrepareGroup(DevFrameWaits& waits, QObject* owner, const std::function<PellavoWindow*()>& windowState,
                     std::function<bool()>& measures)
{
    // Calling an empty std::function throws, so a missing getter is replaced by one that answers
    // null.
    waits.fillIn(owner, windowState ? windowState : std::function<PellavoWindow*()>([] {
        return static_cast<PellavoWindow*>(nullptr);
    }));
    if (!measures)
        measures = devBuildMeasures;
}

model::Future<void> devWaitFrames(const DevFrameWaits& waits, QObject* context, int n, int capMs)
{
    if (n <= 0)
        return model::Future<void>::ready();
    // The frame and the timer race for one promise. Both callbacks can run, so complete() has to
    // tolerate a second call.
    model::Promise<void> one;
    waits.nextFrame().whenDone(context, [one](const model::Future<void>&) mutable { one.complete(); });
    waits.delay(capMs).whenDone(context, [one](const model::Future<void>&) mutable { one.complete(); });
    // The next round captures `waits` by reference, so the caller's object must outlive the whole
    // chain. With n = 4 and capMs = 100, four stalled rounds give up after about 400 ms.
    return one.future().then(context, [&waits, context, n, capMs] { return devWaitFrames(waits, context, n - 1, capMs); });
}

DevMouse::DevMouse(const QString& name, qint64 systemId, bool touch)
    : m_device(std::make_unique<QPointingDevice>(
            name, systemId, touch ? QInputDevice::DeviceType::TouchScreen : QInputDevice::DeviceType::Mouse,
            touch ? QPointingDevice::PointerType::Finger : QPointingDevice::PointerType::Generic,
            QInputDevice::Capability::Position | QInputDevice::Capability::Hover, touch ? 10 : 1, touch ? 0 : 3))
{
}

// Defined here, where QPointingDevice is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
DevMouse::~DevMouse() = default;

QWidget* DevMouse::target() const
{
    return m_grab.data();
}

void DevMouse::send(QWidget* widget, QEvent::Type type, QPointF global, Qt::MouseButton button,
                    Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    if (!widget)
        return;
    const QPointF local = widget->mapFromGlobal(global);
    const QPointF scene = widget->window()->mapFromGlobal(global);
    QMouseEvent event(type, local, scene, global, button, buttons, modifiers, m_device.get());
    QApplication::sendEvent(widget, &event);
}

QWidget* DevMouse::press(QPointF global, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // The grab is stored before sending. If the press handler deletes the widget, the QPointer
    // turns null and press() returns null.
    m_grab = QApplication::widgetAt(global.toPoint());
    send(m_grab, QEvent::MouseButtonPress, global, button, button, modifiers);
    return m_grab;
}

void DevMouse::move(QPointF global, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers)
{
    // With no button held, or with the grabbed widget gone, the move goes to whatever lies under
    // the position.
    QWidget* to = held != Qt::NoButton && m_grab ? m_grab.data() : QApplication::widgetAt(global.toPoint());
    send(to, QEvent::MouseMove, global, Qt::NoButton, held, modifiers);
}

void DevMouse::release(QPointF global, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QWidget* to = m_grab ? m_grab.data() : QApplication::widgetAt(global.toPoint());
    send(to, QEvent::MouseButtonRelease, global, button, Qt::NoButton, modifiers);
    // Cleared after sending, so target() still names the widget while the release is being
    // handled.
    m_grab = nullptr;
}

} // namespace pellavo::desktop
