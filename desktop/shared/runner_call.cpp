/*
 * Sends one encoded call and unpacks its reply on the spot, turning each way it can fail into an
 * exception.
 */
#include "desktop/shared/runner_call.h"

#include "ox_kit/channel/method_channel.h"

namespace pellavo::desktop {

QVariant callRunnerNow(ox::BinaryMessenger* runner, const QString& channel, const QString& method,
                       const QVariant& arguments)
{
    namespace codec = ox::standard_method_codec;
    if (!runner)
        throw ox::ChannelNotImplemented(method);
    const model::Future<QByteArray> reply = runner->send(channel, codec::encodeCall({method, arguments}));
    // Has to come before error() and value() are read, as a pending reply has neither; the call
    // never waits.
    if (!reply.isDone())
        throw std::runtime_error("the runner did not answer at once");
    if (auto error = reply.error())
        std::rethrow_exception(error);
    const QByteArray bytes = *reply.value();
    // An empty reply is how the channel says that no handler took the method; a handler's null
    // result still comes as a non-empty envelope.
    if (bytes.isEmpty())
        throw ox::ChannelNotImplemented(method);
    return codec::decodeEnvelope(bytes);
}

} // namespace pellavo::desktop
