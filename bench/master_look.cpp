// master_look OUT [DECK]
//
// The master and theme features on the real main window, for looking at under
// Xvfb: a new deck from the theme library (or DECK), then the master view, the
// theme editor, the new-presentation gallery, the theme picker and the slide
// background dialog, each opened through the window's own commands and shot to
// OUT (master-view.png, theme-editor.png, gallery.png, picker.png, background.png)
// with ImageMagick's import of the whole screen (the window's grab without an X
// server). Prints one line per step: what it found.
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_state.h"
#include "core/app/workspace_tab_parts.h"
#include "core/network_guard/network_guard.h"
#include "desktop/shared/app_command.h"
#include "desktop/app/desktop_app.h"
#include "desktop/app/desktop_documents.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/startup.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/master/master_panel.h"
#include "desktop/features/master/master_view_chrome.h"
#include "desktop/features/master/theme_editor_dialog.h"
#include "desktop/features/themes/background_dialog.h"
#include "desktop/features/themes/new_presentation_dialog.h"
#include "desktop/features/themes/theme_picker_dialog.h"
#include "model/base/worker_pool.h"
#include "ux_kit/dialogs/ux_dialog.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

using namespace pellavo;
using C = desktop::AppCommand;

namespace {

// Raised by check() alone; main() turns a non-zero count into exit status 1.
int g_failures = 0;

// Prints the result and the step, separated by a tab. Flushing each time gets the line out even if
// a later step hangs or the process is killed.
void check(bool ok, const char* what)
{
    std::printf("%s\t%s\n", ok ? "ok" : "FAIL", what);
    std::fflush(stdout);
    if (!ok)
        ++g_failures;
}

// Takes the picture of what is already drawn: QProcess::execute() blocks until import has
// finished, and no events of this program are handled meanwhile. Without an X server only `window`
// and its child widgets are in the picture.
void shot(QWidget* window, const QString& path)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && QGuiApplication::platformName() == QLatin1String("xcb")) {
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
        return;
    }
    window->grab().save(path);
}

// Polls `done`, then runs `next` after two more frames have been drawn.
void when(QWidget* window, std::function<bool()> done, std::function<void()> next, const char* what)
{
    auto* timer = new QTimer(window);
    // Shared because the lambda is not mutable: it can change the number behind the pointer, but
    // not a counter captured by value.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, window, [=] {
        if (done()) {
            // Stopped before `next` is scheduled, so `next` runs only once. The window is the
            // context of both timers, so nothing fires after it is destroyed.
            timer->stop();
            timer->deleteLater();
            QTimer::singleShot(400, window, next);
        } else if (++*tries > 3000) {
            // Reached on the 3001st failed poll, which at 10 ms each is about 30 seconds or more.
            // `what` names the step that did not happen, and leaving the event loop keeps the
            // later steps from starting.
            timer->stop();
            check(false, what);
            QCoreApplication::exit(1);
        }
    });
    timer->start(10);
}

// Finds a visible T inside the dialogs below `window`, or null. The steps use it both as the
// condition to wait for and to reach the content afterwards.
template <class T>
T* shown(QWidget* window)
{
    for (auto* dialog : window->findChildren<ux::UxDialog*>())
        if (auto* content = dialog->findChild<T*>(); content && content->isVisible())
            return content;
    return nullptr;
}

// Closes every visible dialog with an empty result, so the next picture does not show the previous
// step's dialog.
void dismiss(QWidget* window)
{
    for (auto* dialog : window->findChildren<ux::UxDialog*>())
        if (dialog->isVisible())
            ux::uxPopRoute(dialog, std::nullopt);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: master_look OUT [DECK]\n");
        return 2;
    }
    // Comes before the application and the editor are created, so it is in place for whatever they
    // start.
    core::NetworkGuard::install();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QApplication::setApplicationName(QStringLiteral("pellavo"));
    // Made absolute once, so the picture paths do not depend on the current folder later. mkpath()
    // creates missing parents too and accepts a folder that exists.
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    const QString deck = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    desktop::EditorProbe probe;
    // Runs inside runEditor(), while main()'s locals are alive, hence the capture by reference. It
    // returns as soon as the first when() is set up, so the nested steps capture by value.
    probe.started = [&](QWidget* window, desktop::DesktopDocuments* documents, core::WorkspaceBloc* bloc) {
        auto* home = window->findChild<desktop::PellavoWindow*>();
        if (!deck.isEmpty())
            documents->requestOpen({deck});
        else
            home->run(C::newPresentation);
        // Asks for the active editor on every call instead of keeping a pointer, so each step sees
        // the current one; it may be null until a deck is open.
        const auto tab = [home] { return home->workspace()->activeEditor(); };
        // The order of the tests matters: front() is only valid once the list is known not to be
        // empty. The steps are nested so that each command waits for the result of the one before.
        when(window, [=] { return !bloc->state()->tabs.empty() && !bloc->state()->tabs.front().opening && tab(); }, [=] {
            home->run(C::slideMaster);
            // Tests chrome, then panel, then visibility, because the poll also runs before the
            // first two exist.
            when(window, [=] { return tab()->masterChrome() && tab()->masterChrome()->panel() && tab()->masterChrome()->panel()->isVisible(); }, [=] {
                const auto tiles = tab()->masterChrome()->panel()->tiles();
                std::printf("master panel\t%d tiles, first \"%s\"\n", int(tiles.size()),
                            tiles.empty() ? "" : qPrintable(tiles.front().title));
                check(!tiles.empty(), "the master view shows its panel");
                shot(window, out + QStringLiteral("/master-view.png"));
                home->run(C::editTheme);
                when(window, [=] { return shown<desktop::ThemeEditorContent>(window) != nullptr; }, [=] {
                    const auto* editor = shown<desktop::ThemeEditorContent>(window);
                    // Joined with " / " to keep the step on a single output line.
                    std::printf("theme editor\t%s\n", qPrintable(editor->reportLines().join(QStringLiteral(" / "))));
                    shot(window, out + QStringLiteral("/theme-editor.png"));
                    dismiss(window);
                    home->run(C::slideMaster);
                    home->run(C::newFromGallery);
                    when(window, [=] { return shown<desktop::NewPresentationContent>(window) != nullptr; }, [=] {
                        std::printf("gallery\t%d cards\n", int(shown<desktop::NewPresentationContent>(window)->cards().size()));
                        shot(window, out + QStringLiteral("/gallery.png"));
                        dismiss(window);
                        home->run(C::chooseTheme);
                        when(window, [=] { return shown<desktop::ThemePickerContent>(window) != nullptr; }, [=] {
                            shot(window, out + QStringLiteral("/picker.png"));
                            dismiss(window);
                            home->run(C::slideBackground);
                            when(window, [=] { return shown<desktop::BackgroundContent>(window) != nullptr; }, [=] {
                                shot(window, out + QStringLiteral("/background.png"));
                                dismiss(window);
                                // Reached only when every wait succeeded, since a timeout leaves
                                // the event loop first.
                                check(true, "every dialog opened through the window's commands");
                                // Leaves 200 ms after the last dismiss before the loop ends. An
                                // earlier failed check, such as an empty panel, still gives exit
                                // code 1 here.
                                QTimer::singleShot(200, window, [] { QCoreApplication::exit(g_failures ? 1 : 0); });
                            }, "the background dialog opened");
                        }, "the theme picker opened");
                    }, "the gallery opened");
                }, "the theme editor opened");
            }, "the master panel showed");
        }, "a deck opened");
    };
    const int status = desktop::runEditor(app, {}, probe, nullptr);
    // A non-zero status from the editor wins; otherwise recorded failures decide.
    return status ? status : (g_failures ? 1 : 0);
}
