// startup_drive: the start-up's single-instance and network steps as separate
// commands, on the folders XDG_DATA_HOME names.
//
//     startup_drive hold SECONDS   takes the lock and runs the inbox: "held", then
//                                  "open P..." per request; "refused" when another
//                                  process holds the lock
//     startup_drive send FILE...   hands the files over: "acknowledged MS",
//                                  "unanswered", or "held" when no instance runs
//     startup_drive net PORT       tries TCP to 127.0.0.1 and [::1], UDP to
//                                  127.0.0.1, a lookup of "example.com", from two
//                                  threads and through dlsym: "refused N" and the
//                                  attempts
#include "core/documents/app_data_dirs.h"
#include "core/instance/instance_inbox.h"
#include "core/instance/instance_lock.h"
#include "core/network_guard/network_guard.h"
#include "model/base/worker_pool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

using namespace pellavo::core;

namespace {

// Flushes after each line because stdout is block-buffered on a pipe: a parent waiting for "held"
// from a process that keeps running would otherwise see nothing until it exits.
void say(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

int hold(const AppDataDirs& dirs, int seconds)
{
    // Settled before the inbox exists, so a process that is refused the lock never starts reading
    // requests.
    if (!InstanceLock::acquire(dirs)) {
        say(QStringLiteral("refused"));
        return 1;
    }
    say(QStringLiteral("held"));
    InstanceInbox inbox(dirs);
    inbox.start([](const QStringList& paths) {
        // A request without paths comes from `send` with no files and prints a bare "open".
        say(paths.isEmpty() ? QStringLiteral("open") : QStringLiteral("open ") + paths.join(u' '));
    });
    // Armed before exec() but fires only once the loop runs. With 0, which toInt() also gives for
    // text that is no number, the process quits almost at once after "held".
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    return QCoreApplication::exec();
}

int send(const AppDataDirs& dirs, const QStringList& files)
{
    QElapsedTimer clock;
    clock.start();
    // Getting the lock means no instance is there to receive the files, so nothing is sent and
    // this still counts as success.
    if (InstanceLock::acquire(dirs)) {
        say(QStringLiteral("held"));
        return 0;
    }
    QStringList paths;
    // Resolved here because a relative path is only meaningful in the sender's working directory,
    // which the receiving process need not share.
    for (const QString& file : files)
        paths << QFileInfo(file).absoluteFilePath();
    if (!InstanceInbox::send(dirs, paths)) {
        say(QStringLiteral("unanswered"));
        return 1;
    }
    say(QStringLiteral("acknowledged %1").arg(clock.elapsed()));
    return 0;
}

using ConnectFn = int (*)(int, const sockaddr*, socklen_t);

// Every way out this driver knows; counts the refusals.
int tryAll(int port, ConnectFn viaConnect)
{
    int refused = 0;
    // Has to run straight after the call it judges, before close() can change errno. A TCP port
    // without a listener also answers ECONNREFUSED, so the count speaks for the guard only when
    // something listens on PORT.
    auto count = [&](long rc) { refused += rc < 0 && errno == ECONNREFUSED; };
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<uint16_t>(port));
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<uint16_t>(port));
    v6.sin6_addr = in6addr_loopback;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    count(viaConnect(fd, reinterpret_cast<const sockaddr*>(&v4), sizeof v4));
    ::close(fd);
    fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    count(viaConnect(fd, reinterpret_cast<const sockaddr*>(&v6), sizeof v6));
    ::close(fd);
    // UDP needs no connect: sendto() carries the address itself, so it is a route of its own.
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    count(::sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&v4), sizeof v4));
    ::close(fd);
    addrinfo* found = nullptr;
    // getaddrinfo() reports through its return value rather than errno, so a failure of whatever
    // kind counts, including a machine without name resolution.
    if (::getaddrinfo("example.com", "80", nullptr, &found) != 0)
        ++refused;
    if (found)
        ::freeaddrinfo(found);
    return refused;
}

// Runs the four attempts of tryAll() three times: on this thread, on a second one, and with
// connect looked up at run time. If each is refused, it prints "refused 12". The exit code is 0
// whatever the count, so callers must read the output.
int net(int port)
{
    std::atomic<int> refused = tryAll(port, &::connect);
    std::thread other([&] { refused += tryAll(port, &::connect); });
    other.join();
    refused += tryAll(port, reinterpret_cast<ConnectFn>(::dlsym(RTLD_DEFAULT, "connect")));
    say(QStringLiteral("refused %1").arg(refused.load()));
    QString attempts = QStringLiteral("attempts");
    // Read after the join and the last round, so the list covers all three rounds.
    for (NetworkAttempt attempt : NetworkGuard::attempts())
        attempts += u' ' + QLatin1StringView(networkAttemptName(attempt));
    say(attempts);
    return 0;
}

int usage()
{
    std::fputs("usage: startup_drive hold SECONDS | send FILE... | net PORT\n", stderr);
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    // Installed before the Qt application and any thread is created, so their start-up already
    // runs under it.
    NetworkGuard::install();
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QCoreApplication::setApplicationName(QStringLiteral("pellavo"));
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.front();
    if (command == QLatin1StringView("hold") && args.size() == 2)
        return hold(AppDataDirs::locate(), args[1].toInt());
    // Takes any number of files, even none, unlike the other two commands, which need exactly one
    // argument.
    if (command == QLatin1StringView("send"))
        return send(AppDataDirs::locate(), args.mid(1));
    if (command == QLatin1StringView("net") && args.size() == 2)
        return net(args[1].toInt());
    return usage();
}
