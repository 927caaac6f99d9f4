// The developer mode's command table and the local socket that drives it. A
// command takes text parameters and answers a JSON map whose key order is part
// of the reply; the server speaks one JSON-RPC object per line over a
// Unix-domain socket that only this user can reach.
#pragma once

#include "model/base/future.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace pellavo::desktop {

using DevJson = nlohmann::ordered_json;
using DevParams = std::map<QString, QString>;
using DevCommand = std::function<model::Future<DevJson>(const DevParams&)>;

inline constexpr const char* kDevPrefix = "ext.pellavo.dev.";

// Thrown by commands: keeps the call stack of the place that threw it, which the
// error reply carries.
class DevError : public std::runtime_error {
public:
    explicit DevError(const QString& message);
    [[nodiscard]] const QString& trace() const { return m_trace; }

private:
    QString m_trace;
};

// The stack of the calling thread, one frame a line.
[[nodiscard]] QString currentTrace();

// Text of a JSON value as a parameter: a text is itself, anything else its JSON.
[[nodiscard]] QString paramText(const DevJson& value);
[[nodiscard]] QString jsonText(const DevJson& value);
[[nodiscard]] DevJson jsonOf(const QString& text);
[[nodiscard]] DevJson jsonOf(const std::optional<QString>& text);

class DevRegistry {
public:
    // False, and nothing changes, when the name is taken.
    bool add(const QString& name, DevCommand command);
    [[nodiscard]] const std::vector<QString>& names() const { return m_names; }
    [[nodiscard]] bool has(const QString& name) const { return m_commands.count(name) > 0; }
    // The command's answer; a throw becomes the future's failure. Unknown names
    // throw std::out_of_range.
    [[nodiscard]] model::Future<DevJson> call(const QString& name, const DevParams& params) const;

private:
    std::vector<QString> m_names;
    std::map<QString, DevCommand> m_commands;
};

// JSON-RPC over a local socket. Several clients at once; each request runs when it
// arrives and is answered whenever its command completes.
class DevServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxLine = 1 << 20;
    static constexpr int kCommandFailed = -32000;

    explicit DevServer(const DevRegistry& registry, QObject* parent = nullptr);
    ~DevServer() override;

    // Makes the private folder and listens; false (and printed) when it cannot.
    bool listen();
    [[nodiscard]] QString socketPath() const { return m_socketPath; }
    // "unix:" and the socket's absolute path; empty before listen().
    [[nodiscard]] QString address() const;
    // "vmservice.txt" in the folder, 0600, no line break; false when not written.
    bool writeAddressFile(const QString& folder) const;

    // One request line answered with one reply line (without "\n"); the socket
    // serves exactly this.
    [[nodiscard]] model::Future<QByteArray> answer(const QByteArray& line);

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    const DevRegistry& m_registry;
    QLocalServer* m_server = nullptr;
    QString m_folder;
    QString m_socketPath;
};

} // namespace pellavo::desktop
