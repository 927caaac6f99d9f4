/*
 * Exercises length-prefixed JSON messages over a local socket, first in memory and then between
 * real endpoints. The frame tests feed bytes to an AudienceFrameReader and turn messages into
 * events without any socket. The WireTest cases open an AudienceServer under a fresh name, connect
 * a client to its fullName() and collect what the callbacks deliver. Those callbacks run from the
 * Qt event loop, so the tests pump it with waitFor() before they look at a result. The end of a
 * connection arrives through the same callback, as a closed() message.
 */
#include "engine/stage/audience_wire.h"

#include "engine/tests/test_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace audience_wire_test {

using namespace pellavo::engine;
using Json = nlohmann::ordered_json;
using K = AudienceEvent::Kind;

// Handles pending events until done() is true or ms has passed. The condition is asked once more
// at the end, so one that came true during the last pass still counts; it must bear being called
// again.
bool waitFor(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QString freshName()
{
    // The process id separates test processes running at the same time, and the counter separates
    // servers within one process: the oversized-message test has two listening at once.
    static int n = 0;
    return QStringLiteral("pellavo-wire-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

TEST(AudienceFrames, ArriveWholeHoweverTheBytesAreCut)
{
    const QByteArray bytes = AudienceFrameReader::frame(AudienceMessages::ready(12)) +
                             AudienceFrameReader::frame(AudienceMessages::pointer(0.5, 0.25));
    EXPECT_EQ(bytes.left(4), QByteArray("\x00\x00\x00\x1a", 4)); // big-endian length of {"t":"pronto","slides":12}
    AudienceFrameReader reader;
    std::vector<Json> read;
    // One byte per call cuts both the length header and the JSON text; the first frame alone takes
    // 4 + 26 = 30 calls.
    for (char byte : bytes)
        for (Json& m : reader.feed(QByteArray(1, byte)))
            read.push_back(std::move(m));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], AudienceMessages::ready(12));
    EXPECT_EQ(read[1]["x"], 0.5);
    AudienceFrameReader whole;
    EXPECT_EQ(whole.feed(bytes).size(), 2u);

    const auto refuses = [](const QByteArray& bytes) {
        AudienceFrameReader r;
        (void)r.feed(bytes);
        return r.refused();
    };
    QByteArray tooLong(4, '\0');
    qToBigEndian<quint32>(quint32(kAudienceMessageLimit + 1), tooLong.data());
    EXPECT_TRUE(refuses(tooLong)); // refused from its length alone
    QByteArray atLimit(4, '\0');
    qToBigEndian<quint32>(quint32(kAudienceMessageLimit), atLimit.data());
    EXPECT_FALSE(refuses(atLimit)); // waits for its bytes
    // Valid JSON is not enough: a message has to be an object.
    EXPECT_TRUE(refuses(AudienceFrameReader::frame(Json::array({1, 2}))));
    // The explicit size 7 (4 header bytes and 3 of text) keeps the zero bytes that would otherwise
    // end the literal.
    EXPECT_TRUE(refuses(QByteArray("\x00\x00\x00\x03{x}", 7)));
}

TEST(AudienceFrames, MessagesReadAsTheirEvents)
{
    EXPECT_EQ(AudienceMessages::eventOf(AudienceMessages::ready(4))->slides, 4);
    EXPECT_EQ(AudienceMessages::eventOf(AudienceMessages::failed())->kind, K::failed);
    EXPECT_EQ(AudienceMessages::eventOf(AudienceMessages::closed())->kind, K::closed);
    EXPECT_EQ(AudienceMessages::eventOf(AudienceMessages::click())->kind, K::click);
    EXPECT_EQ(AudienceMessages::eventOf(AudienceMessages::key(Qt::Key_Right, 114, "down", std::nullopt, false, false,
                                                              false))->kind,
              K::key);
    EXPECT_EQ(AudienceMessages::eventOf(AudienceMessages::report(Json{{"pintura", 3}}))->kind, K::report);
    EXPECT_FALSE(AudienceMessages::eventOf(Json{{"t", "pronto"}}));
    EXPECT_FALSE(AudienceMessages::eventOf(Json{{"t", "tecla"}, {"logica", 1}, {"fisica", 1}, {"fase", "held"}}));
    EXPECT_FALSE(AudienceMessages::eventOf(Json{{"t", "estado"}}));
}

struct WireTest : ::testing::Test {
    WireTest() { pellavo::engine::testing::ensureTestApp(); }

    // A server whose messages land in received.
    void listen()
    {
        ASSERT_TRUE(server.listen(freshName(), [this](const Json& m) { received.push_back(m); }));
    }

    AudienceServer server;
    std::vector<Json> received;
};

TEST_F(WireTest, TheServerIsTheOwnersAndHearsOneClient)
{
    listen();
    EXPECT_EQ(QFileInfo(server.fullName()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
              QFileDevice::Permissions());
    std::vector<Json> heard;
    auto client = AudienceConnection::connectTo(server.fullName(), [&](const Json& m) { heard.push_back(m); });
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->send(AudienceMessages::ready(3)));
    ASSERT_TRUE(waitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], AudienceMessages::ready(3));
    // The server's end of the connection can be used once the client's first message has come in,
    // which the wait above ensures.
    ASSERT_TRUE(server.connection()->send(Json{{"t", "estado"}, {"seq", 1}}));
    ASSERT_TRUE(waitFor([&] { return heard.size() == 1; }));
    EXPECT_EQ(heard[0]["seq"], 1);

    client.reset(); // the audience goes away
    ASSERT_TRUE(waitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received[1], AudienceMessages::closed());
    EXPECT_FALSE(server.connection()->isOpen());
}

TEST_F(WireTest, AnOversizedMessageClosesTheConnection)
{
    listen();
    std::vector<Json> heard;
    auto client = AudienceConnection::connectTo(server.fullName(), [&](const Json& m) { heard.push_back(m); });
    ASSERT_TRUE(client);
    // The text alone fills the limit, so the keys and quotes around it push the message over and
    // send() returns false.
    EXPECT_FALSE(client->send(Json{{"t", "medidas"}, {"dados", std::string(kAudienceMessageLimit, 'x')}}));
    QLocalSocket raw;
    // The listening socket takes the connection before the server's code sees it, so connecting
    // succeeds and the refusal shows later as a disconnect.
    raw.connectToServer(server.fullName());
    ASSERT_TRUE(raw.waitForConnected(2000)); // a second client is turned away
    ASSERT_TRUE(waitFor([&] { return raw.state() == QLocalSocket::UnconnectedState; }));

    // 1 MiB and one byte announced: refused and closed, read as "fechou" on both ends.
    AudienceServer other;
    std::vector<Json> got;
    ASSERT_TRUE(other.listen(freshName(), [&](const Json& m) { got.push_back(m); }));
    QLocalSocket sender;
    sender.connectToServer(other.fullName());
    ASSERT_TRUE(sender.waitForConnected(2000));
    QByteArray header(4, '\0');
    qToBigEndian<quint32>(quint32(kAudienceMessageLimit + 1), header.data());
    sender.write(header);
    sender.flush();
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    EXPECT_EQ(got, std::vector<Json>{AudienceMessages::closed()});
    EXPECT_TRUE(waitFor([&] { return sender.state() == QLocalSocket::UnconnectedState; }));
}

TEST_F(WireTest, AKilledPeerReadsAsClosed)
{
    listen();
    const QByteArray path = QFile::encodeName(server.fullName());
    // The parent handles no events before waitFor(), so the server takes up this connection when
    // the peer is already dead. The child ends in _exit() or SIGKILL and so does not run the rest
    // of the test or its destructors.
    const pid_t child = fork();
    if (child == 0) {
        // A peer that dies mid-message, without closing anything.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed, so copying at most 100 bytes leaves a terminating zero in
        // sun_path.
        std::memcpy(address.sun_path, path.constData(), size_t(std::min<qsizetype>(path.size(), 100)));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            _exit(2);
        // Nine bytes are the 4 of the header and 5 of the 25-byte text, so the message stays
        // incomplete.
        const QByteArray partial = AudienceFrameReader::frame(AudienceMessages::ready(3)).left(9);
        if (::write(fd, partial.constData(), size_t(partial.size())) < 0)
            _exit(3);
        ::kill(::getpid(), SIGKILL);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by signal shows that connect and write succeeded, since their failures exit with 2 and
    // 3.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not connect: " << WEXITSTATUS(status);
    ASSERT_TRUE(waitFor([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<Json>{AudienceMessages::closed()});
}

} // namespace audience_wire_test
