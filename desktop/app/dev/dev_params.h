// What the command groups of a proof run share: reading text parameters, frame
// waits, writing a bench's report and a mouse of their own.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"

#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class QPointingDevice;
class QWidget;

namespace pellavo::desktop {

// The parameter's text; none when absent.
[[nodiscard]] std::optional<QString> devParam(const DevParams& p, const char* key);
// A decimal integer; none when absent or unreadable.
[[nodiscard]] std::optional<int64_t> devInteger(const DevParams& p, const char* key);
// A finite decimal real number; none when absent, unreadable, infinite or NaN.
[[nodiscard]] std::optional<double> devReal(const DevParams& p, const char* key);
// On only for the exact text "1".
[[nodiscard]] bool devFlag(const DevParams& p, const char* key);
// Whether the key is present, whatever its value.
[[nodiscard]] bool devHas(const DevParams& p, const char* key);

// The answer of a bench in a build that does not measure: "este build não mede:
// falta " and the build setting that turns measuring on.
[[nodiscard]] DevJson devBenchRefusal();

// Writes the report, indented by two spaces, to folder + "/bench/" + stem + "_" +
// the wall-clock milliseconds + ".json" (folders made as needed, an old file
// replaced) and answers the report with "arquivo", the file's path, at the end.
// Throws DevError when the file cannot be written.
[[nodiscard]] DevJson devWriteBenchReport(const QString& folder, const QString& stem, DevJson report);

// A file name for a capture: the name's path separators, "..", and characters other
// than letters, digits, "-", "_" and "." become "_"; empty gives `fallback`.
[[nodiscard]] QString devCleanFileName(const QString& name, const QString& fallback);


class PellavoWindow;

// What a command group fills in at its construction: the frame waits it was not
// given (the main window's frames, a timer of `owner`'s) and, unless a test set it,
// whether the build measures.
void devPrepareGroup(DevFrameWaits& waits, QObject* owner, const std::function<PellavoWindow*()>& windowState,
                     std::function<bool()>& measures);

// Registers each (name, member) of the table as a command calling that member of
// `group`; false when any name was taken.
template <class Group>
bool devRegisterTable(
    DevRegistry& registry, Group* group,
    std::initializer_list<std::pair<const char*, model::Future<DevJson> (Group::*)(const DevParams&)>> table)
{
    bool all = true;
    for (const auto& entry : table) {
        const auto command = entry.second;
        all = registry.add(QString::fromLatin1(entry.first),
                           [group, command](const DevParams& p) { return (group->*command)(p); })
                && all;
    }
    return all;
}

// n frames, each wait given up after `capMs`; a wait that runs out counts as done.
[[nodiscard]] model::Future<void> devWaitFrames(const DevFrameWaits& waits, QObject* context, int n,
                                                int capMs = DevCommands::kFrameWaitMs);

// A mouse of its own for synthetic gestures: each event goes through QApplication
// to the widget under the global position (moves and the release of a held button
// to the widget that took the press, as a real mouse's implicit grab does).
class DevMouse {
public:
    // `name` and `systemId` tell its events from a real mouse's.
    DevMouse(const QString& name, qint64 systemId, bool touch = false);
    ~DevMouse();
    DevMouse(const DevMouse&) = delete;
    DevMouse& operator=(const DevMouse&) = delete;

    // The widget the press reached; none when nothing lies under the position.
    QWidget* press(QPointF global, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void move(QPointF global, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers);
    void release(QPointF global, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    [[nodiscard]] const QPointingDevice* device() const { return m_device.get(); }
    // The widget a gesture is sent to now.
    [[nodiscard]] QWidget* target() const;

private:
    void send(QWidget* widget, QEvent::Type type, QPointF global, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers);

    std::unique_ptr<QPointingDevice> m_device;
    QPointer<QWidget> m_grab;
};

} // namespace pellavo::desktop
