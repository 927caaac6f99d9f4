// Hands the files of a second launch to the running instance through request
// files in the inbox folder ("r<id>.open", answered by "r<id>.ok").
//
// Both sides write with writeFileAtomically, whose hidden staging name never
// matches a request, so the receiver never reads half a request.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "core/documents/app_data_dirs.h"

class QTimer;

namespace pellavo::core {

class InstanceInbox {
public:
    static constexpr int kIntervalMs = 250;
    static constexpr int kSendPollMs = 50;
    static constexpr int kSendTimeoutMs = 3000;
    static constexpr qint64 kMaxRequestBytes = 65536;
    static constexpr int kMaxPaths = 100;
    static constexpr int kMaxPathLength = 4096;

    explicit InstanceInbox(AppDataDirs dirs);
    ~InstanceInbox();
    InstanceInbox(const InstanceInbox&) = delete;
    InstanceInbox& operator=(const InstanceInbox&) = delete;

    // The sender, before any event loop runs: writes {"caminhos": paths} and
    // waits up to 3 s, looking every 50 ms, for the acknowledgement. Without
    // one it deletes its request (so it is not opened later) and answers false.
    // Throws std::system_error when the request cannot be written.
    [[nodiscard]] static bool send(const AppDataDirs& dirs, const QStringList& paths);

    // Checks at once, then every 250 ms on this thread's event loop; each
    // request's paths go to `open`, one request at a time, in order.
    void start(std::function<void(const QStringList&)> open);
    [[nodiscard]] bool running() const { return m_timer != nullptr; }

    // Consumes and acknowledges every request in the inbox: one path list per
    // request, empty for a request that is too large or unreadable.
    [[nodiscard]] QList<QStringList> check() const;

    // "r" + the time in microseconds in base 36 + six random characters.
    [[nodiscard]] static QString newRequestId();
    // The request id of a valid request file name, or an empty string.
    [[nodiscard]] static QString requestIdOf(const QString& fileName);

private:
    AppDataDirs m_dirs;
    std::unique_ptr<QTimer> m_timer;
};

} // namespace pellavo::core
