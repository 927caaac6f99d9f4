// The few services that start-up, the root view and some features reach
// without having them passed along: each built on its first use, the same
// one afterwards. The close guard's first use builds the window first, so
// both hold the same window.
#pragma once

#include <QWidget>

#include <memory>

class QCloseEvent;

namespace pellavo::ux {
class UxCloseGuard;
class UxToastService;
class UxWindow;
class UxWindowPrefs;
} // namespace pellavo::ux

namespace pellavo::desktop {

class AppearanceSettings;
class DesktopPreferences;
class LinkLauncher;

// The program's one top-level window; the root view lives inside it. Once the
// close guard has agreed, its closing tells `approvedClose`.
class MainWindowShell : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowShell(QWidget* parent = nullptr);

    void setGuard(ux::UxCloseGuard* guard) { m_guard = guard; }

signals:
    void approvedClose();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ux::UxCloseGuard* m_guard = nullptr;
};

class DesktopServices {
public:
    // `preferencesFile`: the INI file of the preferences.
    explicit DesktopServices(QString preferencesFile);
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    DesktopPreferences& preferences();
    LinkLauncher& linkLauncher();
    MainWindowShell& shell();
    ux::UxWindow& window();
    ux::UxToastService& toasts();
    AppearanceSettings& appearance();
    ux::UxWindowPrefs& windowPrefs();
    ux::UxCloseGuard& closeGuard();

    // For tests: whether a service has been built.
    [[nodiscard]] bool hasWindow() const { return m_window != nullptr; }

private:
    QString m_preferencesFile;
    std::unique_ptr<DesktopPreferences> m_preferences;
    std::unique_ptr<LinkLauncher> m_links;
    std::unique_ptr<MainWindowShell> m_shell;
    ux::UxWindow* m_window = nullptr;
    std::unique_ptr<ux::UxToastService> m_toasts;
    std::unique_ptr<AppearanceSettings> m_appearance;
    std::unique_ptr<ux::UxWindowPrefs> m_windowPrefs;
    ux::UxCloseGuard* m_guard = nullptr;
};

} // namespace pellavo::desktop
