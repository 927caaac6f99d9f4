// The program: guards the network before anything can connect, then starts
// the editor on a Qt application in this one process.
#include "core/network_guard/network_guard.h"
#include "desktop/app/startup.h"
#include "runner/host/runner_host.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (pellavo::desktop::isAudienceLaunch(arguments)) {
        // The audience window of a two-screen show is not built yet.
        std::fputs("pellavo: the audience window is not available in this version\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pellavo"));
    pellavo::runner::RunnerHost host;
    return pellavo::desktop::runEditor(app, arguments, {}, &host.runnerSide());
}
