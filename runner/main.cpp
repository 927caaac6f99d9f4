// The program: guards the network before anything can connect, then starts the
// editor on a Qt application in this one process, or, started by a two-display show
// with the audience arguments, the audience window.
#include "core/network_guard/network_guard.h"
#include "desktop/app/audience_entry.h"
#include "desktop/app/dev/perf/startup_clock.h"
#include "desktop/app/startup.h"
#include "model/base/worker_pool.h"
#include "render/fonts/fontconfig_matches.h"
#include "runner/host/audience_runner.h"
#include "runner/host/runner_host.h"

#include <QApplication>

#include <cstdio>

namespace {

int run(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (pellavo::desktop::isAudienceLaunch(arguments)) {
        QApplication app(argc, argv);
        const pellavo::model::ProcessThreads processThreads;
        QApplication::setApplicationName(QStringLiteral("pellavo"));
        pellavo::runner::AudienceRunner audience;
        // Started by hand there is no presenter to speak to.
        const QString socket = qEnvironmentVariable(pellavo::runner::kAudienceSocketVariable);
        if (!socket.isEmpty() && !audience.connectTo(socket)) {
            std::fputs("pellavo: the presenter's audience wire is gone\n", stderr);
            return 1;
        }
        return pellavo::desktop::runAudience(app, arguments, &audience.runnerSide(), &audience.window());
    }
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QApplication::setApplicationName(QStringLiteral("pellavo"));
    pellavo::runner::RunnerHost host;
    pellavo::desktop::EditorProbe probe;
    probe.started = [&host](QWidget* window, pellavo::desktop::DesktopDocuments*, pellavo::core::WorkspaceBloc*) {
        host.setMainWindow(window);
    };
    probe.networkAttempts = [] { return int(pellavo::core::NetworkGuard::attempts().size()); };
    return pellavo::desktop::runEditor(app, arguments, probe, &host.runnerSide());
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    pellavo::desktop::StartupClock::markMain();
    // The font configuration loads meanwhile (the application object, the window's
    // parts); the built-in faces then find it loaded.
    (void)pellavo::render::FontconfigMatches::configureAhead();
    // Every object of the run is gone before the process ends: what is left is the system's to take back.
    pellavo::model::endProcess(run(argc, argv));
}
