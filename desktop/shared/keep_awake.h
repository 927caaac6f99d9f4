// Keeping the display awake while a show runs, and the show's window. On Linux the
// hold is the desktop's screen saver inhibition ("org.freedesktop.ScreenSaver"
// Inhibit and UnInhibit) on a private session-bus connection opened for it and
// closed with it. Bus calls are asynchronous: one is in flight at a time and enables
// and disables take effect in the order they were asked, so a release asked during
// a pending Inhibit releases the cookie that Inhibit brings. On macOS the runner's
// "pellavo/presentation" holds it. Interface thread only.
#pragma once

#include "engine/stage/presentation_session.h"
#include "engine/stage/presentation_surface.h"
#include "model/base/future.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <deque>
#include <optional>
#include <vector>

namespace pellavo::ox {
class BinaryMessenger;
}

namespace pellavo::desktop {

class SystemKeepAwake final : public engine::SystemKeepAwake {
public:
    // `platform`: "macos", "windows" or "linux" (any other keeps nothing awake).
    // `runner` answers "pellavo/presentation" ("macos"); `busAddress` is the session
    // bus to use (the user's own when empty).
    explicit SystemKeepAwake(QString platform, ox::BinaryMessenger* runner = nullptr, QString busAddress = {});
    ~SystemKeepAwake() override;
    SystemKeepAwake(const SystemKeepAwake&) = delete;
    SystemKeepAwake& operator=(const SystemKeepAwake&) = delete;

    void enable() override;
    void disable() override;

    [[nodiscard]] bool held() const { return m_held; }
    [[nodiscard]] std::optional<uint> cookie() const { return m_cookie; }
    [[nodiscard]] bool connected() const { return m_connection.has_value(); }
    // Answers `held` once every asked enable and disable has finished.
    [[nodiscard]] model::Future<bool> settled();

private:
    enum class Step { enable, disable };
    void pump();
    void finished();
    void enableOnBus();
    void disableOnBus();

    QString m_platform;
    ox::BinaryMessenger* m_runner;
    QString m_busAddress;
    bool m_held = false;
    std::optional<uint> m_cookie;
    std::optional<QString> m_connection; // the private connection's name
    std::deque<Step> m_steps;
    bool m_inFlight = false;
    std::vector<model::Promise<bool>> m_waiting;
    QObject m_context;
    int m_connections = 0;
};

// The main window as the show's window: full screen and back.
class DesktopPresentationWindow final : public engine::PresentationWindowPort {
public:
    explicit DesktopPresentationWindow(QWidget* window) : m_window(window) {}
    [[nodiscard]] bool isFullScreen() override;
    // False, changing nothing, when the window is already full screen.
    bool enterFullScreen() override;
    void exitFullScreen() override;
    [[nodiscard]] engine::PresentationDisplay currentDisplay() override;

private:
    QPointer<QWidget> m_window;
};

// Proof runs that ask for a background window: the runner covers the screen instead
// of the window going full screen, and what happened is counted.
class ProofPresentationWindow final : public engine::PresentationWindowPort {
public:
    explicit ProofPresentationWindow(ox::BinaryMessenger* runner) : m_runner(runner) {}
    [[nodiscard]] bool isFullScreen() override { return m_covering; }
    // Always true; a refused cover leaves no size.
    bool enterFullScreen() override;
    void exitFullScreen() override;
    [[nodiscard]] engine::PresentationDisplay currentDisplay() override;

    [[nodiscard]] bool covering() const { return m_covering; }
    [[nodiscard]] const std::optional<QSizeF>& coverSize() const { return m_coverSize; }
    [[nodiscard]] int covers() const { return m_covers; }
    [[nodiscard]] int restores() const { return m_restores; }

private:
    ox::BinaryMessenger* m_runner;
    bool m_covering = false;
    std::optional<QSizeF> m_coverSize;
    int m_covers = 0;
    int m_restores = 0;
};

} // namespace pellavo::desktop
