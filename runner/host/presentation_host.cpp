/*
 * Answers two method channels by decoding each call, matching its method name and encoding a
 * reply. Both handlers capture this object, so attach() installs them and the destructor takes
 * them off the messenger, which must still exist then. The "keepAwake" and "keepAwakeState" calls
 * share one hold: the first changes it and replies later, the second reads it at once. Bytes that
 * do not decode get an error envelope, and an unknown method gets an empty reply.
 */
#include "runner/host/presentation_host.h"

namespace pellavo::runner {

namespace {
const QString kPresentation = QStringLiteral("pellavo/presentation");
const QString kActivity = QStringLiteral("pellavo/activity");
namespace codec = ox::standard_method_codec;

// Turns the codec's exception into a value: on failure the result is empty and `refusal` holds the
// encoded reply to send back; on success `refusal` is left untouched.
std::optional<ox::MethodCall> decoded(const QByteArray& bytes, QByteArray& refusal)
{
    try {
        return codec::decodeCall(bytes);
    } catch (const ox::ChannelCodecError& e) {
        refusal = codec::encodeError(QStringLiteral("error"), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}
} // namespace

PresentationChannel::PresentationChannel(QString busAddress) : m_hold(QStringLiteral("linux"), nullptr, std::move(busAddress)) {}

PresentationChannel::~PresentationChannel()
{
    if (!m_attached)
        return;
    m_attached->setMessageHandler(kPresentation, nullptr);
    m_attached->setMessageHandler(kActivity, nullptr);
}

void PresentationChannel::attach(ox::BinaryMessenger& runnerSide)
{
    m_attached = &runnerSide;
    runnerSide.setMessageHandler(kPresentation, [this](const QByteArray& call) { return answer(call); });
    runnerSide.setMessageHandler(kActivity, [this](const QByteArray& call) { return answerActivity(call); });
}

model::Future<QByteArray> PresentationChannel::answer(const QByteArray& bytes)
{
    QByteArray refusal;
    const std::optional<ox::MethodCall> call = decoded(bytes, refusal);
    if (!call)
        return model::Future<QByteArray>::ready(refusal);
    if (call->method == QLatin1String("keepAwake")) {
        // Only the flag true holds; anything else lets go.
        const bool hold = call->arguments.typeId() == QMetaType::Bool && call->arguments.toBool();
        if (hold)
            m_hold.enable();
        else
            m_hold.disable();
        // A release answers false whatever the hold reports; a request to hold answers true only
        // if the hold was really gained.
        return m_hold.settled().then(&m_context, [hold](bool held) { return codec::encodeSuccess(hold && held); });
    }
    // Does not wait for settling, so it can differ from what a pending "keepAwake" will answer.
    if (call->method == QLatin1String("keepAwakeState"))
        return model::Future<QByteArray>::ready(codec::encodeSuccess(m_hold.held()));
    if (call->method == QLatin1String("proofCover"))
        return model::Future<QByteArray>::ready(codec::encodeError(QStringLiteral("not-proof"), QString()));
    if (call->method == QLatin1String("proofRestore"))
        return model::Future<QByteArray>::ready(codec::encodeSuccess(QVariant()));
    return model::Future<QByteArray>::ready(QByteArray());
}

model::Future<QByteArray> PresentationChannel::answerActivity(const QByteArray& bytes)
{
    QByteArray refusal;
    const std::optional<ox::MethodCall> call = decoded(bytes, refusal);
    if (!call)
        return model::Future<QByteArray>::ready(refusal);
    if (call->method == QLatin1String("begin"))
        return model::Future<QByteArray>::ready(codec::encodeSuccess(true));
    return model::Future<QByteArray>::ready(QByteArray());
}

} // namespace pellavo::runner
