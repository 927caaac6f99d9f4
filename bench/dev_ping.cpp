// The developer mode's "ping": the median of 1000 calls answered in process (the
// request line parsed, the command run, the reply encoded) and of 1000 round
// trips over the local socket, client and server on one event loop (goal: under
// 1 ms in process).
#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"
#include "model/base/worker_pool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pellavo::desktop;

namespace {

// Takes a copy, so sorting leaves the caller's samples in order. An even count gives the upper of
// the two middle values: index 500 of 1000. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QTemporaryDir runtime;
    // Done before the registry and server exist, so they see only the temporary directory, which
    // is deleted when main returns.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    DevRegistry registry;
    DevCommands commands(DevCommands::Services{});
    if (!commands.registerInto(registry))
        return 1;
    DevServer server(registry);
    const QByteArray line = R"({"jsonrpc":"2.0","id":1,"method":"ext.pellavo.dev.ping"})";
    constexpr int kCalls = 1000;

    std::vector<double> inProcess;
    for (int i = 0; i < kCalls; ++i) {
        QElapsedTimer t;
        t.start();
        auto reply = server.answer(line);
        // The reply may still be pending when answer() returns, so events are run here until it is
        // done, without sleeping between passes.
        while (!reply.isDone())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The clock is read before the reply is checked, keeping the check out of the sample;
        // 250000 ns is stored as 0.25 ms.
        inProcess.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!reply.value() || !reply.value()->contains("\"ok\":true"))
            return 1;
    }

    if (!server.listen())
        return 1;
    QLocalSocket client;
    client.connectToServer(server.socketPath());
    if (!client.waitForConnected(5000))
        return 1;
    std::vector<double> socket;
    for (int i = 0; i < kCalls; ++i) {
        QElapsedTimer t;
        t.start();
        client.write(line + '\n');
        client.flush();
        // Client and server share this thread: the event loop has to run for the server to read
        // the request and reply. With one request outstanding at a time, the line read next
        // answers this one.
        while (!client.canReadLine())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const QByteArray reply = client.readLine();
        socket.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!reply.contains("\"ok\":true"))
            return 1;
    }
    const double inside = median(inProcess);
    std::printf("ping in process: median %.3f ms of %d (goal under 1 ms) %s\n", inside, kCalls,
                inside < 1.0 ? "ok" : "MISSED");
    std::printf("ping over the socket: median %.3f ms of %d\n", median(socket), kCalls);
    // Only the in-process median decides the exit code; exactly 1.0 ms counts as missed.
    return inside < 1.0 ? 0 : 1;
}
