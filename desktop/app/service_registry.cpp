/*
 * Builds the program's shared services on demand and defines the top-level window they are tied
 * to. An accessor creates its object while its pointer is still null and returns the same one
 * afterwards. Accessors call each other for what they need, so asking for the close guard also
 * brings the window and the shell into being. The shell wraps Qt's paint and layout events to mark
 * frame phases, record paint times and run post-frame work.
 */
#include "desktop/app/service_registry.h"

#include "desktop/app/desktop_seeds.h"
#include "desktop/shared/deferred_rebuild.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/shared/desktop_preferences.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "render/pictures/picture_decoder.h"
#include "ux_kit/toasts/ux_toast.h"
#include "ux_kit/window/ux_close_guard.h"
#include "ux_kit/window/ux_window.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QCloseEvent>
#include <QDebug>
#include <QPainter>

namespace pellavo::desktop {

namespace {

// The returned function keeps the bare pointer, so the prefix must outlive it, as a string literal
// does. The prefix is expected to end with the "(" that is closed here.
std::function<void(std::exception_ptr)> reporter(const char* prefix)
{
    return [prefix](std::exception_ptr e) {
        qWarning().noquote() << QString::fromUtf8(prefix) + render::PictureDecoder::errorTypeName(e)
                + QLatin1Char(')');
    };
}

} // namespace

MainWindowShell::MainWindowShell(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pellavo-window"));
}

bool MainWindowShell::event(QEvent* event)
{
    const bool paints = event->type() == QEvent::UpdateRequest;
    bool handled = false;
    if (paints) {
        // Qt paints into the backing store and flushes it in this one call, so the
        // flush counts as build and the raster phase spans zero.
        render::FrameClock& clock = render::FrameClock::shared();
        // Asked once, before painting: a listener added during the paint must not lead to a record
        // whose start is 0.
        const bool timed = clock.hasTimingsListeners();
        const int64_t start = timed ? render::FrameClock::monotonicUs() : 0;
        {
            // The inner braces end the phase before the end time is taken and before runFrame is
            // called.
            FramePhase frame;
            handled = QWidget::event(event);
        }
        if (timed) {
            const int64_t end = render::FrameClock::monotonicUs();
            clock.recordPaint(start, end, end, end);
        }
    } else if (event->type() == QEvent::LayoutRequest) {
        // A layout pass counts as a frame phase too, but it records no times and runs no
        // post-frame work.
        FramePhase frame;
        handled = QWidget::event(event);
    } else {
        handled = QWidget::event(event);
    }
    // The whole window has been painted: the frame's post-frame work runs now.
    if (paints)
        render::FrameClock::shared().runFrame();
    return handled;
}

void MainWindowShell::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The kit lets the close through only after the guard said yes; a close
    // the guard has not approved (no guard attached yet) is not a quit.
    if (event->isAccepted() && m_guard && m_guard->isApproved())
        emit approvedClose();
}

void MainWindowShell::paintEvent(QPaintEvent*)
{
    // The palette is looked up at each paint, so a new theme needs no more than a repaint here.
    QPainter(this).fillRect(rect(), ox::OxThemePalette::of(this).surface.toQColor());
}

DesktopServices::DesktopServices(QString preferencesFile) : m_preferencesFile(std::move(preferencesFile)) {}

// Defined here because the header just forward-declares the types the unique_ptr members delete.
// Members go in reverse order, so the appearance and window preferences are gone before the
// preferences they point to.
DesktopServices::~DesktopServices() = default;

DesktopPreferences& DesktopServices::preferences()
{
    if (!m_preferences)
        m_preferences = std::make_unique<DesktopPreferences>(m_preferencesFile);
    return *m_preferences;
}

LinkLauncher& DesktopServices::linkLauncher()
{
    if (!m_links)
        m_links = std::make_unique<SystemLinkLauncher>();
    return *m_links;
}

MainWindowShell& DesktopServices::shell()
{
    if (!m_shell)
        m_shell = std::make_unique<MainWindowShell>();
    return *m_shell;
}

ux::UxWindow& DesktopServices::window()
{
    // A plain pointer that this class does not delete, unlike the unique_ptr services; the shell
    // is passed along with it.
    if (!m_window)
        m_window = new ux::UxWindow(ux::uxQtWindowPlatform(&shell()), nullptr, &shell());
    return *m_window;
}

ux::UxToastService& DesktopServices::toasts()
{
    if (!m_toasts)
        m_toasts = std::make_unique<ux::UxToastService>();
    return *m_toasts;
}

AppearanceSettings& DesktopServices::appearance()
{
    if (!m_appearance) {
        m_appearance = std::make_unique<AppearanceSettings>(&preferences());
    }
    return *m_appearance;
}

ux::UxWindowPrefs& DesktopServices::windowPrefs()
{
    if (!m_windowPrefs)
        m_windowPrefs = std::make_unique<ux::UxWindowPrefs>(&preferences(),
                                                            reporter("janela: falha nas preferências do leiaute ("));
    return *m_windowPrefs;
}

ux::UxCloseGuard& DesktopServices::closeGuard()
{
    if (!m_guard) {
        m_guard = new ux::UxCloseGuard(&window(), reporter("janela: falha ao gravar antes de fechar ("), &shell());
        // The shell must know the guard, as closeEvent emits approvedClose only with a guard that
        // has approved.
        shell().setGuard(m_guard);
    }
    return *m_guard;
}

} // namespace pellavo::desktop
