// The audience process of a driver that runs two-screen shows: started by the show
// with the audience arguments, the driver is that process, as the program is.
#pragma once

#include "desktop/app/audience_entry.h"
#include "model/base/worker_pool.h"
#include "runner/host/audience_runner.h"
#include "runner/host/presentation_windows_host.h"

#include <QApplication>

namespace pellavo::bench {

inline int runAudienceProcess(int& argc, char** argv, const QStringList& arguments)
{
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QApplication::setApplicationName(QStringLiteral("pellavo"));
    runner::AudienceRunner audience;
    const QString socket = qEnvironmentVariable(runner::kAudienceSocketVariable);
    if (!socket.isEmpty() && !audience.connectTo(socket))
        return 1;
    return desktop::runAudience(app, arguments, &audience.runnerSide(), &audience.window());
}

} // namespace pellavo::bench
