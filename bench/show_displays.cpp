// show_displays DESCRIPTION [FILE...]
//
// The program with simulated displays: it runs as the program does (the runner's
// host in this process, the audience as a second process of the program), but the
// shows see the displays of DESCRIPTION (for example "1920x1080:Sala,1280x720:
// Projetor"), whose windows the runner opens for real at the simulated bounds.
// A display is unplugged by writing its id into the file named by the environment
// setting SHOW_DISPLAYS_UNPLUG; the driver looks every 100 ms and deletes the file.
// Started by the show with the audience arguments, it is the audience process, as
// the program is.
#include "bench/audience_process.h"
#include "core/network_guard/network_guard.h"
#include "desktop/app/startup.h"
#include "desktop/features/presenter_windows/fake_displays.h"
#include "model/base/worker_pool.h"
#include "runner/host/runner_host.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace pellavo;

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (desktop::isAudienceLaunch(arguments))
        return bench::runAudienceProcess(argc, argv, arguments);
    if (argc < 2) {
        std::fprintf(stderr, "usage: show_displays DESCRIPTION [FILE...]\n");
        return 2;
    }
    const auto setup = desktop::FakeDisplays::parse(QString::fromLocal8Bit(argv[1]));
    if (!setup) {
        std::fprintf(stderr, "show_displays: not a description of displays\n");
        return 2;
    }
    arguments.removeFirst();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QApplication::setApplicationName(QStringLiteral("pellavo"));
    runner::RunnerHost host;
    std::unique_ptr<desktop::FakeDisplaysPort> port;
    desktop::EditorProbe probe;
    probe.started = [&host](QWidget* window, desktop::DesktopDocuments*, core::WorkspaceBloc*) {
        host.setMainWindow(window);
    };
    probe.presentationPort = [&](engine::PresentationWindowsPort& channel) -> engine::PresentationWindowsPort* {
        port = std::make_unique<desktop::FakeDisplaysPort>(channel, *setup);
        return port.get();
    };
    QTimer unplug;
    const QString trigger = qEnvironmentVariable("SHOW_DISPLAYS_UNPLUG");
    QObject::connect(&unplug, &QTimer::timeout, [&] {
        QFile file(trigger);
        if (!port || trigger.isEmpty() || !file.open(QIODevice::ReadOnly))
            return;
        const QString id = QString::fromUtf8(file.readAll()).trimmed();
        file.remove();
        std::printf("show_displays: unplugged %s: %s\n", qPrintable(id), port->removeDisplay(id) ? "yes" : "no");
        std::fflush(stdout);
    });
    unplug.start(100);
    return desktop::runEditor(app, arguments, probe, &host.runnerSide());
}
