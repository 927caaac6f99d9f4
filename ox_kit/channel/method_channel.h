// The one method-channel facility of the program: named channels over a binary
// messenger, with the standard codec applied to every call and reply even though
// both ends live in one process (so a value that would not survive a real
// transport fails here too).
//
// Values are QVariants of the codec's kinds: null (an invalid QVariant), bool,
// int (64-bit), double, string, bytes, list (QVariantList) and map (QVariantMap,
// string keys). Encoding anything else throws ChannelCodecError.
//
// A reply is an envelope: success with a value, an error with a code, a message
// and details, or empty ("not implemented": no handler, or the handler declined).
// Interface thread only; handlers answer futures, so a reply may come later.
#pragma once

#include "model/base/future.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <stdexcept>

namespace pellavo::ox {

class ChannelCodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error reply as the caller sees it: the future of invokeMethod fails with it.
class ChannelError : public std::runtime_error {
public:
    ChannelError(QString code, QString message, QVariant details = {});
    QString code;
    QString message;
    QVariant details;
};

// The reply of a method nobody implements.
class ChannelNotImplemented : public std::runtime_error {
public:
    explicit ChannelNotImplemented(const QString& method);
};

// The standard message codec: one tag byte per value, sizes as unsigned LEB128,
// numbers little-endian.
namespace standard_codec {
[[nodiscard]] QByteArray encode(const QVariant& value);
// Throws ChannelCodecError on malformed or trailing bytes.
[[nodiscard]] QVariant decode(const QByteArray& bytes);
} // namespace standard_codec

struct MethodCall {
    QString method;
    QVariant arguments;
};

// The standard method codec over the message codec.
namespace standard_method_codec {
[[nodiscard]] QByteArray encodeCall(const MethodCall& call);
[[nodiscard]] MethodCall decodeCall(const QByteArray& bytes);
[[nodiscard]] QByteArray encodeSuccess(const QVariant& result);
[[nodiscard]] QByteArray encodeError(const QString& code, const QString& message, const QVariant& details = {});
// The result of a success envelope; throws ChannelError for an error envelope and
// ChannelCodecError for malformed bytes. An empty envelope is not decoded here.
[[nodiscard]] QVariant decodeEnvelope(const QByteArray& bytes);
} // namespace standard_method_codec

// Delivers encoded messages to the handler registered under a channel name. A
// message to a name without a handler answers an empty reply.
class BinaryMessenger {
public:
    using Handler = std::function<model::Future<QByteArray>(const QByteArray&)>;

    // The messenger of the program's runner and App sides.
    [[nodiscard]] static BinaryMessenger& shared();

    // None removes the handler.
    void setMessageHandler(const QString& channel, Handler handler);
    [[nodiscard]] bool hasHandler(const QString& channel) const;
    [[nodiscard]] model::Future<QByteArray> send(const QString& channel, const QByteArray& message) const;

private:
    std::map<QString, Handler> m_handlers;
};

class MethodChannel {
public:
    // The handler answers the result, or fails: a ChannelError thrown or failed with
    // becomes an error reply with its code, ChannelNotImplemented an empty reply,
    // and any other failure an error reply with the code "error".
    using Handler = std::function<model::Future<QVariant>(const MethodCall&)>;

    explicit MethodChannel(QString name, BinaryMessenger* messenger = nullptr);

    [[nodiscard]] const QString& name() const { return m_name; }
    // Replaces the channel's handler; none removes it.
    void setMethodCallHandler(Handler handler);
    // Answers the decoded result; fails with ChannelError, ChannelNotImplemented
    // or ChannelCodecError. `context` is where the reply is decoded.
    [[nodiscard]] model::Future<QVariant> invokeMethod(QObject* context, const QString& method,
                                                       const QVariant& arguments = {}) const;

private:
    QString m_name;
    BinaryMessenger* m_messenger;
};

} // namespace pellavo::ox
