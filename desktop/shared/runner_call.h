// A call the runner answers at once: the decoded result, or the failure as the
// channel gives it (ChannelNotImplemented without a runner or handler, ChannelError
// for a refusal). A reply still pending counts as a failure.
#pragma once

#include <QString>
#include <QVariant>

namespace pellavo::ox {
class BinaryMessenger;
}

namespace pellavo::desktop {

[[nodiscard]] QVariant callRunnerNow(ox::BinaryMessenger* runner, const QString& channel, const QString& method,
                                     const QVariant& arguments);

} // namespace pellavo::desktop
