// The network guard, in a guarded child (guard_probe) against listeners this
// unguarded test opens: every connection is refused, the listeners see nothing,
// the attempts are listed in order, and local sockets keep working.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace network_guard_test {

namespace {

// Owns one socket descriptor and closes it when the test ends, on a failed assertion as well. An
// fd of -1 means no socket was opened, so there is nothing to close. Listeners are handed around
// by reference because a copy would close the same descriptor twice.
struct Listener {
    int fd = -1;
    int port = 0;
    ~Listener()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A non-blocking listener on the loopback of `family`, on a free port.
void listenOn(Listener& l, int family, int type)
{
    // Non-blocking, so that the accept in sawSomething fails at once when no connection is queued
    // instead of hanging the test.
    l.fd = ::socket(family, type | SOCK_NONBLOCK, 0);
    ASSERT_GE(l.fd, 0);
    sockaddr_storage storage{};
    socklen_t length;
    if (family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        length = sizeof *a;
    }
    // The port field is still zero from the zeroed storage, so the kernel picks a free port. The
    // getsockname call below reads that port back for the probe's arguments.
    ASSERT_EQ(::bind(l.fd, reinterpret_cast<sockaddr*>(&storage), length), 0) << std::strerror(errno);
    if (type == SOCK_STREAM) {
        ASSERT_EQ(::listen(l.fd, 8), 0);
    }
    ASSERT_EQ(::getsockname(l.fd, reinterpret_cast<sockaddr*>(&storage), &length), 0);
    l.port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                     : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}

// Takes one waiting connection or datagram off the listener and tells whether there was one. The
// kernel queues both, so asking after the sender has exited still gives the right answer. A
// datagram of zero length counts too, since recv then returns 0 and not -1.
bool sawSomething(const Listener& l, int type)
{
    if (type == SOCK_STREAM) {
        const int accepted = ::accept(l.fd, nullptr, nullptr);
        if (accepted >= 0)
            ::close(accepted);
        return accepted >= 0;
    }
    char byte;
    return ::recv(l.fd, &byte, 1, MSG_DONTWAIT) >= 0;
}

} // namespace

TEST(NetworkGuard, AGuardedChildReachesNoListenerOnAnyPathAndKeepsLocalSockets)
{
    Listener tcp4, tcp6, udp;
    listenOn(tcp4, AF_INET, SOCK_STREAM);
    listenOn(tcp6, AF_INET6, SOCK_STREAM);
    listenOn(udp, AF_INET, SOCK_DGRAM);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    // The probe is a separate process, so it learns the ports from its arguments. The local
    // socket's path lies in the temporary directory, which goes away with the test.
    probe.start(PELLAVO_GUARD_PROBE,
                {QString::number(tcp4.port), QString::number(tcp6.port), QString::number(udp.port),
                 PELLAVO_GUARD_PROBE_PLUGIN, dir.filePath("local")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardOutput().toStdString()
                                   << probe.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    const QString err = QString::fromUtf8(probe.readAllStandardError());

    std::map<QString, QString> lines; // first word -> the rest
    QStringList httpLines;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        const QString key = line.section(' ', 0, 0);
        const QString rest = line.section(' ', 1);
        // These keys can repeat, and the map would keep only the last line of each. The http lines
        // go to a list, and "installed 0" and "installed 1" become the keys "installed0" and
        // "installed1".
        if (key == "http_refused")
            httpLines << rest;
        else if (key == "installed")
            lines[key + rest] = rest;
        else
            lines[key] = rest;
    }
    EXPECT_TRUE(lines.count("installed0") && lines.count("installed1")) << out.toStdString();

    // The expected answer is a return value of -1 followed by errno. A name the probe did not
    // print reads as an empty string from the map and fails this comparison as well.
    const QString refused = QString("-1 %1").arg(ECONNREFUSED);
    for (const char* name : {"tcp4_before_install", "tcp6", "udp_sendto", "sendmsg", "sendmmsg", "thread_tcp4",
                             "thread_sendto", "dlsym_tcp4", "dlopen_tcp6", "tcp4_after_http"})
        EXPECT_EQ(lines[name], refused) << name;
    EXPECT_NE(lines["getaddrinfo_name"], "0");
    EXPECT_EQ(lines["getaddrinfo_numeric"], "0");
    EXPECT_EQ(lines["gethostbyname_name"], "0");
    EXPECT_EQ(lines["socketpair"], "1");
    EXPECT_EQ(lines["local_server"], "1");

    ASSERT_EQ(httpLines.size(), 2);
    for (const QString& line : httpLines)
        EXPECT_EQ(line, QString("%1 NetworkRefusedException: o Pellavo não abre conexões de rede (httpClient)")
                            .arg(ECONNREFUSED));
    // The order is part of the check: the two httpClient entries match the two http_refused lines
    // and stand before the last socket attempt.
    EXPECT_EQ(lines["attempts"], "socket socket socket socket socket socket socket socket socket socket socket "
                                 "httpClient httpClient socket");
    EXPECT_TRUE(err.contains("rede: conexão recusada pelo guarda (socket)\n"));
    EXPECT_TRUE(err.contains("rede: conexão recusada pelo guarda (httpClient)\n"));

    // Read only after the probe has finished, so that nothing it sent can still arrive later.
    EXPECT_FALSE(sawSomething(tcp4, SOCK_STREAM));
    EXPECT_FALSE(sawSomething(tcp6, SOCK_STREAM));
    EXPECT_FALSE(sawSomething(udp, SOCK_DGRAM));

    // The listeners were live: this unguarded process reaches them.
    const int control = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(tcp4.port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A blocking connect returns once the handshake is done, so the connection is already queued
    // when sawSomething looks for it.
    EXPECT_EQ(::connect(control, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(control);
    EXPECT_TRUE(sawSomething(tcp4, SOCK_STREAM));
}

} // namespace network_guard_test
