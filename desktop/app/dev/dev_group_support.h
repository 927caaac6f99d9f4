// What the feature command groups of a proof run share: reading their text
// parameters, waiting for painted frames, and finding the window and the active
// tab anew at every call. Nothing here keeps state between calls.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_params.h"
#include "desktop/app/dev/dev_registry.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace pellavo::model {
class DocumentState;
}

namespace pellavo::desktop {

class PellavoWindow;
class TabEditor;

namespace devgroup {

[[nodiscard]] std::optional<QString> param(const DevParams& p, const char* key);
// A decimal integer ("+" and "-" allowed, no blanks); none when absent or not one.
[[nodiscard]] std::optional<int64_t> integer(const DevParams& p, const char* key);
[[nodiscard]] std::optional<int64_t> integerOf(const QString& text);
// The same parse, but a value that is present and not an integer throws DevError
// naming the key.
[[nodiscard]] std::optional<int64_t> strictInteger(const DevParams& p, const char* key);
[[nodiscard]] inline std::string utf8(const QString& text) { return text.toStdString(); }
[[nodiscard]] DevJson textOrNull(const std::optional<QString>& text);
// The name of the newest step undo would revert, or null.
[[nodiscard]] DevJson undoName(const model::DocumentState& state);

// A group's way to the window: found anew at every call, and n frames each given
// up after 500 ms.
class Reach {
public:
    Reach(QObject* owner, std::function<PellavoWindow*()> window, DevFrameWaits waits);

    [[nodiscard]] PellavoWindow* window() const { return m_window ? m_window() : nullptr; }
    // The active tab's ready body; none without the window or a ready tab.
    [[nodiscard]] TabEditor* activeTab() const;
    [[nodiscard]] model::Future<void> frames(int n) const;
    [[nodiscard]] model::Future<void> delay(int ms) const { return m_waits.delay(ms); }
    // The next painted frame, however long it takes.
    [[nodiscard]] model::Future<void> nextFrame() const { return m_waits.nextFrame(); }
    // Waits and then answers what `answer` gives.
    [[nodiscard]] model::Future<DevJson> after(int n, std::function<DevJson()> answer) const;

private:
    QObject* m_owner;
    std::function<PellavoWindow*()> m_window;
    DevFrameWaits m_waits;
};

// Every widget below `root` (itself excluded), depth first and parents before
// children, as the interface's tree walks see them.
void walkWidgets(QWidget* root, const std::function<bool(QWidget*)>& visit);
// The first widget below the window's widgets whose test passes: the pop-ups and
// dialogs over the window first, then the window itself. None without the window.
[[nodiscard]] QWidget* findInWindow(PellavoWindow* window, const std::function<bool(QWidget*)>& test);
[[nodiscard]] QWidget* findBelow(QWidget* root, const std::function<bool(QWidget*)>& test);

} // namespace devgroup
} // namespace pellavo::desktop
