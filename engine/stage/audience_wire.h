// The wire between the presenter and the audience process: one local socket (the
// server only its owner may reach) carrying messages as a 4-byte big-endian length
// followed by one UTF-8 JSON object. A message over 1 MiB, one that is not an
// object, or bytes that are not JSON close the connection; a closed connection,
// however it ends, reads as one "fechou" message. Interface thread only.
#pragma once

#include "engine/stage/presentation_surface.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace pellavo::engine {

inline constexpr int64_t kAudienceMessageLimit = 1 << 20;

// The audience's messages to the presenter.
struct AudienceMessages {
    [[nodiscard]] static nlohmann::ordered_json ready(int slides);  // {"t": "pronto", "slides"}
    [[nodiscard]] static nlohmann::ordered_json failed();           // {"t": "falhou"}
    [[nodiscard]] static nlohmann::ordered_json closed();           // {"t": "fechou"}
    [[nodiscard]] static nlohmann::ordered_json click();            // {"t": "clique"}
    [[nodiscard]] static nlohmann::ordered_json pointer(double x, double y); // {"t": "ponteiro", "x", "y"}
    // {"t": "tecla", "logica", "fisica", "fase", "char", "primary", "shift", "alt"}
    [[nodiscard]] static nlohmann::ordered_json key(int logical, int physical, const QString& phase,
                                                    const std::optional<QString>& character, bool primary, bool shift,
                                                    bool alt);
    [[nodiscard]] static nlohmann::ordered_json report(nlohmann::ordered_json data); // {"t": "medidas", "dados"}
    // The event a message stands for; none for anything unreadable.
    [[nodiscard]] static std::optional<AudienceEvent> eventOf(const nlohmann::ordered_json& message);
};

// Cuts a byte stream into messages.
class AudienceFrameReader {
public:
    // The messages completed by these bytes; after a refusal, none ever again.
    [[nodiscard]] std::vector<nlohmann::ordered_json> feed(const QByteArray& bytes);
    [[nodiscard]] bool refused() const { return m_refused; }
    // Length prefix and UTF-8 text of one message.
    [[nodiscard]] static QByteArray frame(const nlohmann::ordered_json& message);

private:
    QByteArray m_buffer;
    bool m_refused = false;
};

// One end of the wire over a connected socket (owned).
class AudienceConnection {
public:
    using MessageListener = std::function<void(const nlohmann::ordered_json&)>;

    AudienceConnection(QLocalSocket* socket, MessageListener listener);
    ~AudienceConnection();
    AudienceConnection(const AudienceConnection&) = delete;
    AudienceConnection& operator=(const AudienceConnection&) = delete;

    // Connects to a server by name (waits up to timeoutMs); null when it cannot.
    [[nodiscard]] static std::unique_ptr<AudienceConnection> connectTo(const QString& name, MessageListener listener,
                                                                       int timeoutMs = 2000);

    // False when closed or the message is too large.
    bool send(const nlohmann::ordered_json& message);
    [[nodiscard]] bool isOpen() const { return !m_closed; }

private:
    void readAvailable();
    void lost();

    QLocalSocket* m_socket;
    MessageListener m_listener;
    AudienceFrameReader m_reader;
    bool m_closed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The presenter's end: listens under a fresh name, reachable by its owner only, and
// takes the first connection.
class AudienceServer {
public:
    using ConnectionListener = std::function<void(std::unique_ptr<AudienceConnection>)>;

    AudienceServer();
    ~AudienceServer();

    // Listens; false when it cannot. listener gets each message of the connection,
    // connected is told once the connection is accepted.
    bool listen(const QString& name, AudienceConnection::MessageListener listener,
                std::function<void()> connected = {});
    [[nodiscard]] QString fullName() const;
    // The accepted connection, once there is one.
    [[nodiscard]] AudienceConnection* connection() const { return m_connection.get(); }

private:
    std::unique_ptr<QLocalServer> m_server;
    std::unique_ptr<AudienceConnection> m_connection;
};

} // namespace pellavo::engine
