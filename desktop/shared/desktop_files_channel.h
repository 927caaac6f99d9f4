// The library's side of the runner's files channel "pellavo/files": the files
// the system asked to open before the library was ready ("takeOpened"), later
// ones as they come ("opened"), and the bookmark methods the workspace's
// channel calls, answered by the runner at once.
#pragma once

#include "core/app/workspace/files_channel.h"
#include "model/base/future.h"

#include <QObject>
#include <QStringList>

namespace pellavo::ox {
class BinaryMessenger;
}

namespace pellavo::desktop {

// The workspace's methods over the channel: a refusal of the runner becomes a
// FilesPlatformError; any other failure (no runner, a late answer) reaches the caller.
class ChannelFilesMethods final : public core::FilesMethods {
public:
    explicit ChannelFilesMethods(ox::BinaryMessenger* runner) : m_runner(runner) {}
    [[nodiscard]] QVariant invoke(const QString& method, const QVariantMap& arguments) override;

private:
    ox::BinaryMessenger* m_runner;
};

class DesktopFilesChannel : public QObject {
    Q_OBJECT
public:
    // `runner`: where the runner answers; `incoming`: where its calls arrive
    // (the kit's shared messenger when none). Serves "opened" while it lives.
    explicit DesktopFilesChannel(ox::BinaryMessenger* runner, ox::BinaryMessenger* incoming = nullptr,
                                 QObject* parent = nullptr);
    ~DesktopFilesChannel() override;

    // The waiting paths; every failure is printed and gives an empty list.
    [[nodiscard]] model::Future<QStringList> takeOpened();

signals:
    // One per "opened" call of the runner, even an empty one.
    void opened(const QStringList& paths);

private:
    ox::BinaryMessenger* m_runner;
    ox::BinaryMessenger* m_incoming;
};

} // namespace pellavo::desktop
