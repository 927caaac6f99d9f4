// The root view of the editor: turns the appearance seeds into the window's
// language, themes and theme mode (switching at 08:00 and 18:00 in the
// scheduled mode), wraps everything in the kit's scope, holds the main window
// view, attaches the close guard once and writes the window layout back
// before the program quits.
#pragma once

#include "model/base/future.h"

#include <QWidget>

#include <memory>

class QTimer;
class QTranslator;

namespace pellavo::ox {
class SystemAppearance;
}

namespace pellavo::ux {
class UxCloseGuard;
class UxThemeHost;
class UxWindowLayoutController;
} // namespace pellavo::ux

namespace pellavo::desktop {

class AppearanceSettings;
struct DesktopSeeds;

// Writes pending window bounds and answers yes: a failed write is printed and
// must not keep the program from quitting.
[[nodiscard]] model::Future<bool> flushLayoutCheck(ux::UxWindowLayoutController* layout, QObject* context);

// Completes after the window's next frame has been painted.
[[nodiscard]] model::Future<void> nextFrame(QWidget* window);

class DesktopApp : public QWidget {
    Q_OBJECT
public:
    // `root` is the top-level window the app fills; `home` the main window view;
    // `system` the desktop's appearance (the process's own when none).
    DesktopApp(QWidget* root, AppearanceSettings* appearance, ux::UxWindowLayoutController* layout,
               ux::UxCloseGuard* guard, QWidget* home, ox::SystemAppearance* system = nullptr);
    ~DesktopApp() override;

    [[nodiscard]] bool switchScheduled() const;
    // The theme in use is dark (for the scheduled and fixed modes).
    [[nodiscard]] bool showsDark() const;
    // The desktop asks for high contrast: black on white whatever the mode.
    [[nodiscard]] bool showsHighContrast() const { return m_highContrast; }

private:
    void changed();
    void build();
    void scheduleSwitch();

    QWidget* m_root;
    AppearanceSettings* m_appearance;
    ux::UxWindowLayoutController* m_layout;
    ux::UxCloseGuard* m_guard;
    ox::SystemAppearance* m_system;
    ux::UxThemeHost* m_host;
    QTimer* m_switch;
    int m_check = 0;
    bool m_highContrast = false;
    // Qt's own texts (standard buttons, file dialogs) in the interface language;
    // none for Esperanto, whose controls speak English.
    std::unique_ptr<QTranslator> m_qtTexts;
    QString m_qtTextsTag;
};

} // namespace pellavo::desktop
