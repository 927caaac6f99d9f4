// A guarded child for the network guard's tests: tries every kind of
// connection to the ports it is given and prints one line per try
// ("name rc errno") and then the recorded attempts.
//
//     guard_probe TCP4_PORT TCP6_PORT UDP_PORT PLUGIN_PATH LOCAL_SERVER_NAME
#include "core/network_guard/network_guard.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using pellavo::core::NetworkAttempt;
using pellavo::core::NetworkGuard;
using pellavo::core::NetworkRefusedException;

namespace {

// Port and address go in network byte order. Only loopback is used, so no try is aimed at another
// machine.
sockaddr_in v4(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// in6addr_loopback is in network order already, so only the port is converted.
sockaddr_in6 v6(int port)
{
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    a.sin6_addr = in6addr_loopback;
    return a;
}

// errno means something only after a failure, so a success prints 0 in its place. On Linux a
// refused connect prints its name, -1 and 111.
void report(const char* name, long rc, int error)
{
    std::printf("%s %ld %d\n", name, rc, rc < 0 ? error : 0);
    // Flushed line by line, so earlier results survive if a later try ends the process.
    std::fflush(stdout);
}

using ConnectFn = int (*)(int, const sockaddr*, socklen_t);

// The function comes as a pointer so that the same try can run through the direct symbol, one
// found by dlsym and the plugin's.
void tryConnect(const char* name, ConnectFn fn, int family, int port)
{
    const int fd = ::socket(family, SOCK_STREAM, 0);
    int rc;
    if (family == AF_INET) {
        const sockaddr_in a = v4(port);
        rc = fn(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    } else {
        const sockaddr_in6 a = v6(port);
        rc = fn(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    // Reported before close, which may change errno.
    report(name, rc, errno);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    const int tcp4 = std::atoi(argv[1]);
    const int tcp6 = std::atoi(argv[2]);
    const int udp = std::atoi(argv[3]);

    // Before install: refusing must not wait for it.
    std::printf("installed %d\n", NetworkGuard::installed() ? 1 : 0);
    tryConnect("tcp4_before_install", &::connect, AF_INET, tcp4);
    NetworkGuard::install();
    std::printf("installed %d\n", NetworkGuard::installed() ? 1 : 0);

    tryConnect("tcp6", &::connect, AF_INET6, tcp6);

    // UDP reaches a destination without connect, so each sending function gets a try of its own.
    const int udpFd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in udpTo = v4(udp);
    report("udp_sendto", ::sendto(udpFd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&udpTo), sizeof udpTo), errno);

    char byte = 'y';
    iovec io{&byte, 1};
    msghdr message{};
    // msg_name is not const in the system's structure, though sendmsg only reads the address.
    message.msg_name = const_cast<sockaddr_in*>(&udpTo);
    message.msg_namelen = sizeof udpTo;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    report("sendmsg", ::sendmsg(udpFd, &message, 0), errno);
    mmsghdr many{};
    many.msg_hdr = message;
    report("sendmmsg", ::sendmmsg(udpFd, &many, 1, 0), errno);

    // Repeats a connect and a send on a second thread, as the refusal must not depend on the
    // calling thread.
    std::thread worker([&] {
        tryConnect("thread_tcp4", &::connect, AF_INET, tcp4);
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        report("thread_sendto", ::sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&udpTo), sizeof udpTo),
               errno);
        ::close(fd);
    });
    // Joined at once, which keeps the order of the printed lines and of the recorded attempts
    // fixed.
    worker.join();

    // Looks connect up by name at run time, as a library might do instead of linking to it.
    tryConnect("dlsym_tcp4", reinterpret_cast<ConnectFn>(::dlsym(RTLD_DEFAULT, "connect")), AF_INET, tcp4);

    // RTLD_NOW binds the plugin's connect while loading, so an unresolved symbol shows here, with
    // exit code 3, and not at the call.
    void* plugin = ::dlopen(argv[4], RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        std::printf("dlopen_failed %s\n", ::dlerror());
        return 3;
    }
    tryConnect("dlopen_tcp6", reinterpret_cast<ConnectFn>(::dlsym(plugin, "pellavo_probe_plugin_connect")), AF_INET6,
               tcp6);

    addrinfo* found = nullptr;
    // Prints the resolver's own code. A refusal leaves the pointer null, so there is nothing to
    // free.
    const int lookup = ::getaddrinfo("example.com", "80", nullptr, &found);
    std::printf("getaddrinfo_name %d\n", lookup);
    if (found)
        ::freeaddrinfo(found);
    const int numeric = ::getaddrinfo("127.0.0.1", "80", nullptr, &found);
    std::printf("getaddrinfo_numeric %d\n", numeric);
    if (found)
        ::freeaddrinfo(found);
    // 1 would mean that the name was resolved; a refused lookup prints 0.
    std::printf("gethostbyname_name %d\n", ::gethostbyname("example.com") ? 1 : 0);
    ::close(udpFd);

    // Local sockets keep working.
    int pair[2];
    char got = 0;
    // A single byte fits the socket's buffer, so one thread can write and then read without
    // blocking.
    const bool pairOk = ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0 && ::write(pair[0], "p", 1) == 1
                        && ::read(pair[1], &got, 1) == 1 && got == 'p';
    std::printf("socketpair %d\n", pairOk ? 1 : 0);

    QCoreApplication app(argc, argv);
    QLocalServer server;
    // A socket file left by an earlier run would make listen fail.
    QLocalServer::removeServer(QString::fromLocal8Bit(argv[5]));
    bool localOk = server.listen(QString::fromLocal8Bit(argv[5]));
    QLocalSocket client;
    client.connectToServer(QString::fromLocal8Bit(argv[5]));
    // No event loop runs here, so each stage is waited for, up to 3 seconds; the client can
    // connect first because the listening socket queues it.
    localOk = localOk && client.waitForConnected(3000) && server.waitForNewConnection(3000);
    QLocalSocket* accepted = localOk ? server.nextPendingConnection() : nullptr;
    localOk = localOk && accepted && client.write("ping") == 4 && client.waitForBytesWritten(3000)
              && accepted->waitForReadyRead(3000) && accepted->readAll() == "ping";
    std::printf("local_server %d\n", localOk ? 1 : 0);

    // Caught as system_error, as general I/O handling would do, and done twice to show that each
    // refusal is recorded.
    for (int i = 0; i < 2; ++i) {
        try {
            NetworkGuard::refuse(NetworkAttempt::httpClient);
        } catch (const std::system_error& e) {
            const auto* refused = dynamic_cast<const NetworkRefusedException*>(&e);
            std::printf("http_refused %d %s\n", e.code().value(), refused ? refused->what() : "?");
        }
    }
    NetworkGuard::install(); // a second call keeps the attempts
    tryConnect("tcp4_after_http", &::connect, AF_INET, tcp4);

    // With every try refused, this line holds socket eleven times, httpClient twice and socket
    // once more.
    std::printf("attempts");
    for (NetworkAttempt a : NetworkGuard::attempts())
        std::printf(" %s", pellavo::core::networkAttemptName(a));
    std::printf("\n");
    return 0;
}
