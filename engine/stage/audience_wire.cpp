/*
 * Frames JSON messages onto a local socket and cuts the incoming byte stream back into messages.
 * Received bytes go from the socket's readyRead signal through readAvailable() to the frame
 * reader, and each completed object goes to the listener; eventOf() can turn such an object into a
 * typed event. A disconnection and a refusal by the reader both end in lost(), which reports the
 * close once. The connection holds a token that expires with it, and the socket's handlers test it
 * before they touch any member.
 */
#include "engine/stage/audience_wire.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

namespace pellavo::engine {

using Json = nlohmann::ordered_json;

Json AudienceMessages::ready(int slides)
{
    return Json{{"t", "pronto"}, {"slides", slides}};
}

Json AudienceMessages::failed()
{
    return Json{{"t", "falhou"}};
}

Json AudienceMessages::closed()
{
    return Json{{"t", "fechou"}};
}

Json AudienceMessages::click()
{
    return Json{{"t", "clique"}};
}

Json AudienceMessages::pointer(double x, double y)
{
    return Json{{"t", "ponteiro"}, {"x", x}, {"y", y}};
}

Json AudienceMessages::key(int logical, int physical, const QString& phase, const std::optional<QString>& character,
                           bool primary, bool shift, bool alt)
{
    Json json{{"t", "tecla"}, {"logica", logical}, {"fisica", physical}, {"fase", phase.toStdString()}};
    json["char"] = character ? Json(character->toStdString()) : Json(nullptr);
    json["primary"] = primary;
    json["shift"] = shift;
    json["alt"] = alt;
    return json;
}

Json AudienceMessages::report(Json data)
{
    return Json{{"t", "medidas"}, {"dados", std::move(data)}};
}

std::optional<AudienceEvent> AudienceMessages::eventOf(const Json& message)
{
    using K = AudienceEvent::Kind;
    if (!message.is_object() || !message.contains("t") || !message["t"].is_string())
        return std::nullopt;
    const std::string t = message["t"].get<std::string>();
    AudienceEvent event;
    // The whole message travels with the event, so fields not copied out below, such as the
    // pointer's x and y, stay reachable through data.
    event.data = message;
    if (t == "pronto") {
        if (!message.contains("slides") || !message["slides"].is_number_integer())
            return std::nullopt;
        event.kind = K::ready;
        event.slides = message["slides"].get<int>();
    } else if (t == "falhou") {
        event.kind = K::failed;
    } else if (t == "fechou") {
        event.kind = K::closed;
    } else if (t == "clique") {
        event.kind = K::click;
    } else if (t == "ponteiro") {
        event.kind = K::pointer;
    } else if (t == "tecla") {
        const auto integer = [&](const char* key) { return message.contains(key) && message[key].is_number_integer(); };
        const std::string phase = message.contains("fase") && message["fase"].is_string()
                                      ? message["fase"].get<std::string>()
                                      : std::string();
        // Both codes and one of the three phases are required; a missing or non-string phase
        // became an empty string above and fails the same test.
        if (!integer("logica") || !integer("fisica") || (phase != "down" && phase != "repeat" && phase != "up"))
            return std::nullopt;
        event.kind = K::key;
    } else if (t == "medidas") {
        if (!message.contains("dados") || !message["dados"].is_object())
            return std::nullopt;
        event.kind = K::report;
    } else {
        return std::nullopt;
    }
    return event;
}

QByteArray AudienceFrameReader::frame(const Json& message)
{
    const std::string text = message.dump();
    // The prefix counts only the text, not itself: {"t":"clique"} is 14 bytes, so the prefix holds
    // 14 and 18 bytes go out.
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(text.size()), bytes.data());
    bytes.append(text.data(), qsizetype(text.size()));
    return bytes;
}

std::vector<Json> AudienceFrameReader::feed(const QByteArray& bytes)
{
    std::vector<Json> messages;
    if (m_refused)
        return messages;
    m_buffer.append(bytes);
    // One read may bring several messages or part of one, so the loop runs until a prefix or body
    // is incomplete. With a prefix of 10, 12 buffered bytes wait for two more.
    while (m_buffer.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
        if (length > quint32(kAudienceMessageLimit)) {
            m_refused = true; // refused before its bytes arrive
            break;
        }
        if (m_buffer.size() < qsizetype(4 + length))
            break;
        Json message = Json::parse(m_buffer.constData() + 4, m_buffer.constData() + 4 + length, nullptr, false);
        m_buffer.remove(0, qsizetype(4 + length));
        if (!message.is_object()) { // discarded JSON reads as a non-object too
            m_refused = true;
            break;
        }
        messages.push_back(std::move(message));
    }
    // Messages completed earlier in this call are still returned; only the unread rest is dropped.
    if (m_refused)
        m_buffer.clear();
    return messages;
}

AudienceConnection::AudienceConnection(QLocalSocket* socket, MessageListener listener)
    : m_socket(socket), m_listener(std::move(listener))
{
    std::weak_ptr<bool> alive = m_alive;
    QObject::connect(m_socket, &QLocalSocket::readyRead, m_socket, [this, alive] {
        if (!alive.expired())
            readAvailable();
    });
    QObject::connect(m_socket, &QLocalSocket::disconnected, m_socket, [this, alive] {
        if (!alive.expired())
            lost();
    });
    // Bytes that came in before the handlers were attached may raise no further readyRead, so they
    // are read now. The listener can therefore run before this constructor returns, when
    // AudienceServer::connection() is still null.
    if (m_socket->bytesAvailable() > 0)
        readAvailable();
}

AudienceConnection::~AudienceConnection()
{
    // The order matters: with the token gone and the signals disconnected, abort() cannot report a
    // close to the listener from inside the destructor. The socket is deleted later because this
    // may be running within one of its own signals.
    m_alive.reset();
    m_socket->disconnect();
    m_socket->abort();
    m_socket->deleteLater();
}

std::unique_ptr<AudienceConnection> AudienceConnection::connectTo(const QString& name, MessageListener listener,
                                                                  int timeoutMs)
{
    auto* socket = new QLocalSocket();
    socket->connectToServer(name);
    if (!socket->waitForConnected(timeoutMs)) {
        delete socket;
        return nullptr;
    }
    return std::make_unique<AudienceConnection>(socket, std::move(listener));
}

bool AudienceConnection::send(const Json& message)
{
    if (m_closed)
        return false;
    const QByteArray bytes = AudienceFrameReader::frame(message);
    // The 4 prefix bytes do not count, matching the reader's limit: a text of exactly 1,048,576
    // bytes passes at both ends. A larger one is not written, and the connection stays open.
    if (bytes.size() - 4 > kAudienceMessageLimit)
        return false;
    return m_socket->write(bytes) == bytes.size();
}

void AudienceConnection::readAvailable()
{
    const std::weak_ptr<bool> alive = m_alive; // a listener may delete this connection
    const std::vector<Json> messages = m_reader.feed(m_socket->readAll());
    for (const Json& message : messages) {
        if (m_closed)
            return;
        m_listener(message);
        if (alive.expired())
            return;
    }
    if (m_reader.refused()) {
        QLocalSocket* socket = m_socket;
        lost(); // a peer that breaks the framing is not heard again
        // The connection is already marked closed, so the disconnected signal raised by abort()
        // reports nothing more. If the listener deleted the connection, its destructor has aborted
        // the socket.
        if (!alive.expired())
            socket->abort();
    }
}

void AudienceConnection::lost()
{
    if (m_closed)
        return;
    m_closed = true; // one "fechou", however the connection ends
    // Called through a copy, because the listener may delete this connection and m_listener with
    // it.
    const MessageListener listener = m_listener;
    listener(AudienceMessages::closed());
}

AudienceServer::AudienceServer() = default;

AudienceServer::~AudienceServer()
{
    // The accepted socket is a child of the server, so the connection that uses it goes first.
    m_connection.reset();
    if (m_server)
        m_server->close();
}

bool AudienceServer::listen(const QString& name, AudienceConnection::MessageListener listener,
                            std::function<void()> connected)
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name))
        return false;
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(),
                     [this, listener = std::move(listener), connected = std::move(connected)] {
                         while (QLocalSocket* socket = m_server->nextPendingConnection()) {
                             // m_connection stays set after the peer closes, so later clients are
                             // turned away too.
                             if (m_connection) { // one audience per show
                                 socket->abort();
                                 socket->deleteLater();
                                 continue;
                             }
                             m_connection = std::make_unique<AudienceConnection>(socket, listener);
                             if (connected)
                                 connected();
                         }
                     });
    return true;
}

QString AudienceServer::fullName() const
{
    return m_server ? m_server->fullServerName() : QString();
}

} // namespace pellavo::engine
