/*
 * Carries method calls as bytes between a caller and the handler registered under a channel's
 * name. invokeMethod() encodes the name and arguments, BinaryMessenger passes the bytes to the
 * handler, and the reply comes back as an envelope that decodeEnvelope() turns into a value or an
 * exception. An empty reply is kept for "not implemented", whether there was no handler or the
 * handler said so. Every value is a tag byte followed by its payload; write() and Reader are the
 * two halves of that format and have to change together.
 */
#include "ox_kit/channel/method_channel.h"

#include <QCoreApplication>
#include <QVariantList>
#include <QVariantMap>

#include <cstring>

namespace pellavo::ox {

namespace {

// These numbers are the format itself: changing one makes bytes written before unreadable. The two
// booleans are tags of their own and have no payload.
enum Tag : uint8_t {
    tagNull = 0,
    tagTrue = 1,
    tagFalse = 2,
    tagInt = 3,
    tagDouble = 4,
    tagString = 5,
    tagBytes = 6,
    tagList = 7,
    tagMap = 8,
};

// Nesting deeper than this is refused when decoding: no message of ours comes near.
constexpr int kMaxDepth = 64;

// Writes seven bits per byte, lowest first, with the high bit set while more follow. 300 becomes
// AC 02: 300 & 0x7F is 0x2C, marked 0xAC, and 300 >> 7 is 2. The do loop makes a size of 0 still
// write one byte.
void putSize(QByteArray& out, uint64_t n)
{
    do {
        uint8_t b = n & 0x7F;
        n >>= 7;
        out.append(char(n ? b | 0x80 : b));
    } while (n);
}

// Lowest byte first, by shifting, so the bytes do not depend on the machine's own order.
void putFixed(QByteArray& out, uint64_t bits)
{
    for (int i = 0; i < 8; ++i) {
        out.append(char((bits >> (8 * i)) & 0xFF));
    }
}

// Appends one value and calls itself for the contents of lists and maps. When it throws, the
// output already holds the part written so far, so a caller must drop that buffer; the encoders
// here use a local one.
void write(QByteArray& out, const QVariant& v)
{
    // Only an invalid variant or a nullptr is written as null. A null QString is still a string
    // and is written as an empty one.
    if (!v.isValid() || v.typeId() == QMetaType::Nullptr) {
        out.append(char(tagNull));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        out.append(char(v.toBool() ? tagTrue : tagFalse));
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        // The integer types share one tag and 64 bits, so the width is lost: an int comes back
        // from decoding as a qint64.
        out.append(char(tagInt));
        putFixed(out, static_cast<uint64_t>(v.toLongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        out.append(char(tagDouble));
        const double d = v.toDouble();
        uint64_t bits;
        // Copies the bit pattern rather than converting the number, so that negative zero and
        // infinities survive.
        std::memcpy(&bits, &d, sizeof bits);
        putFixed(out, bits);
        return;
    }
    case QMetaType::QString: {
        const QByteArray utf8 = v.toString().toUtf8();
        out.append(char(tagString));
        putSize(out, uint64_t(utf8.size()));
        out.append(utf8);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        out.append(char(tagBytes));
        putSize(out, uint64_t(bytes.size()));
        out.append(bytes);
        return;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = v.toList();
        out.append(char(tagList));
        putSize(out, uint64_t(list.size()));
        for (const auto& item : list) {
            write(out, item);
        }
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        out.append(char(tagMap));
        putSize(out, uint64_t(map.size()));
        // QVariantMap iterates in key order, so maps with equal contents give equal bytes however
        // they were filled. Keys are written as full string values, tag included.
        for (auto it = map.begin(); it != map.end(); ++it) {
            write(out, it.key());
            write(out, it.value());
        }
        return;
    }
    default:
        // Types without a case end here, among them QStringList and unsigned 64-bit integers; a
        // caller turns them into a listed type first.
        throw ChannelCodecError(std::string("the standard codec cannot encode a ") + v.typeName());
    }
}

// Reads forward through one message and throws ChannelCodecError as soon as the bytes do not fit
// the format. m_at stays between 0 and the size of the data: byte() checks before it moves, and
// take() relies on a length that size() has checked.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_data(bytes) {}

    [[nodiscard]] bool atEnd() const { return m_at == m_data.size(); }

    uint8_t byte()
    {
        if (m_at >= m_data.size()) {
            throw ChannelCodecError("the message ends early");
        }
        return uint8_t(m_data[m_at++]);
    }

    qsizetype size()
    {
        uint64_t n = 0;
        for (int shift = 0;; shift += 7) {
            // Shifts of 0 to 56 allow nine bytes, or 63 bits, so the number never reaches the sign
            // bit of a 64-bit qsizetype. A tenth byte is refused.
            if (shift > 56) {
                throw ChannelCodecError("a size is too long");
            }
            const uint8_t b = byte();
            // Undoes putSize(): AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
            n |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) {
                break;
            }
        }
        // Compared with what is left, not by adding to m_at, so a huge size cannot overflow. It
        // also keeps a few bytes from asking for an enormous allocation.
        if (n > uint64_t(m_data.size() - m_at)) {
            throw ChannelCodecError("a size runs past the message");
        }
        return qsizetype(n);
    }

    uint64_t fixed()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits |= uint64_t(byte()) << (8 * i);
        }
        return bits;
    }

    QByteArray take(qsizetype n)
    {
        QByteArray out = m_data.mid(m_at, n);
        m_at += n;
        return out;
    }

    QVariant value(int depth = 0)
    {
        // The outermost value has depth 0, so 64 lists around a plain value still decode and 65 do
        // not. The limit keeps the recursion from exhausting the call stack.
        if (depth > kMaxDepth) {
            throw ChannelCodecError("values nest too deep");
        }
        switch (byte()) {
        case tagNull:
            return {};
        case tagTrue:
            return true;
        case tagFalse:
            return false;
        case tagInt:
            // The cast restores the sign: -1 is written as eight FF bytes and read back as -1.
            return qint64(fixed());
        case tagDouble: {
            const uint64_t bits = fixed();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        case tagString:
            // size() runs before take() starts, so the position is already past the length when
            // the bytes are cut out.
            return QString::fromUtf8(take(size()));
        case tagBytes:
            return take(size());
        case tagList: {
            // Every item takes at least one byte, so the size check bounds the count.
            const qsizetype n = size();
            QVariantList list;
            list.reserve(n);
            for (qsizetype i = 0; i < n; ++i) {
                list.append(value(depth + 1));
            }
            return list;
        }
        case tagMap: {
            const qsizetype n = size();
            QVariantMap map;
            for (qsizetype i = 0; i < n; ++i) {
                // The key is read in a statement of its own because it comes first in the bytes.
                // When a key appears twice, the later value replaces the earlier.
                const QVariant key = value(depth + 1);
                if (key.typeId() != QMetaType::QString) {
                    throw ChannelCodecError("a map key is not a string");
                }
                map.insert(key.toString(), value(depth + 1));
            }
            return map;
        }
        default:
            throw ChannelCodecError("unknown value tag");
        }
    }

private:
    // A reference, not a copy: the bytes must outlive the reader.
    const QByteArray& m_data;
    qsizetype m_at = 0;
};

// The context for handling a handler's result. The application object is not tied to a channel or
// a caller; it is null while no application exists.
QObject* replyContext()
{
    return QCoreApplication::instance();
}

} // namespace

// The base class is initialised before the members, so what() is built from the code and message
// before they are moved away. Code "busy" with message "later" reads "busy: later".
ChannelError::ChannelError(QString c, QString m, QVariant d)
    : std::runtime_error((c + QStringLiteral(": ") + m).toStdString()), code(std::move(c)), message(std::move(m)),
      details(std::move(d))
{
}

ChannelNotImplemented::ChannelNotImplemented(const QString& method)
    : std::runtime_error(("no handler implements " + method).toStdString())
{
}

QByteArray standard_codec::encode(const QVariant& value)
{
    QByteArray out;
    write(out, value);
    return out;
}

QVariant standard_codec::decode(const QByteArray& bytes)
{
    Reader r(bytes);
    QVariant v = r.value();
    // Exactly one value is expected; bytes left over mean a damaged message or another format, and
    // are refused rather than dropped.
    if (!r.atEnd()) {
        throw ChannelCodecError("trailing bytes after the value");
    }
    return v;
}

// Two values one after the other with no count in front; decodeCall() reads them in the same
// order.
QByteArray standard_method_codec::encodeCall(const MethodCall& call)
{
    QByteArray out;
    write(out, call.method);
    write(out, call.arguments);
    return out;
}

MethodCall standard_method_codec::decodeCall(const QByteArray& bytes)
{
    Reader r(bytes);
    const QVariant method = r.value();
    if (method.typeId() != QMetaType::QString) {
        throw ChannelCodecError("a method call does not start with its name");
    }
    MethodCall call{method.toString(), r.value()};
    if (!r.atEnd()) {
        throw ChannelCodecError("trailing bytes after the method call");
    }
    return call;
}

QByteArray standard_method_codec::encodeSuccess(const QVariant& result)
{
    // The leading 0 marks success. Even a null result is two bytes long, so a success is never
    // taken for the empty "not implemented" reply.
    QByteArray out(1, char(0));
    write(out, result);
    return out;
}

QByteArray standard_method_codec::encodeError(const QString& code, const QString& message, const QVariant& details)
{
    // The leading 1 marks an error, followed by three values that are always present; details
    // without content are written as null.
    QByteArray out(1, char(1));
    write(out, code);
    write(out, message);
    write(out, details);
    return out;
}

// Returns the value of a success and throws ChannelError for a well-formed error reply.
// ChannelCodecError means instead that the bytes themselves could not be read. The reply must not
// be empty: invokeMethod() sorts that case out first.
QVariant standard_method_codec::decodeEnvelope(const QByteArray& bytes)
{
    Reader r(bytes);
    const uint8_t kind = r.byte();
    if (kind == 0) {
        QVariant v = r.value();
        if (!r.atEnd()) {
            throw ChannelCodecError("trailing bytes after the reply");
        }
        return v;
    }
    if (kind != 1) {
        throw ChannelCodecError("unknown reply envelope");
    }
    const QVariant code = r.value();
    const QVariant message = r.value();
    const QVariant details = r.value();
    if (!r.atEnd()) {
        throw ChannelCodecError("trailing bytes after the error reply");
    }
    throw ChannelError(code.toString(), message.toString(), details);
}

BinaryMessenger& BinaryMessenger::shared()
{
    static BinaryMessenger messenger;
    return messenger;
}

// A channel has at most one handler: setting another replaces it, and an empty one removes it.
void BinaryMessenger::setMessageHandler(const QString& channel, Handler handler)
{
    if (handler) {
        m_handlers[channel] = std::move(handler);
    } else {
        m_handlers.erase(channel);
    }
}

bool BinaryMessenger::hasHandler(const QString& channel) const
{
    return m_handlers.count(channel) != 0;
}

model::Future<QByteArray> BinaryMessenger::send(const QString& channel, const QByteArray& message) const
{
    auto it = m_handlers.find(channel);
    if (it == m_handlers.end()) {
        // No handler is not a failure at this level: the empty bytes tell the method channel that
        // nobody answered.
        return model::Future<QByteArray>::ready(QByteArray());
    }
    // A copy: the handler may replace itself while it runs.
    const Handler handler = it->second;
    return model::Future<QByteArray>::attempt([&] { return handler(message); });
}

// The messenger is not owned and must outlive the channel; null selects the shared one.
MethodChannel::MethodChannel(QString name, BinaryMessenger* messenger)
    : m_name(std::move(name)), m_messenger(messenger ? messenger : &BinaryMessenger::shared())
{
}

void MethodChannel::setMethodCallHandler(Handler handler)
{
    if (!handler) {
        m_messenger->setMessageHandler(m_name, nullptr);
        return;
    }
    // The lambda holds the handler and not the channel object, so it keeps answering after that
    // object is gone, until the name gets another handler or a null one.
    m_messenger->setMessageHandler(m_name, [handler = std::move(handler)](const QByteArray& message) {
        // Decoding happens inside the attempt, so a malformed call is answered with an error reply
        // like a failure of the handler itself.
        const model::Future<QVariant> result =
            model::Future<QVariant>::attempt([&] { return handler(standard_method_codec::decodeCall(message)); });
        model::Promise<QByteArray> reply;
        result.whenDone(replyContext(), [reply](const model::Future<QVariant>& done) mutable {
            const auto error = done.error();
            if (!error) {
                // A handler can succeed with a value the codec has no case for. encodeSuccess()
                // then throws, and the caller gets an error reply instead of waiting for one that
                // never comes.
                try {
                    reply.complete(standard_method_codec::encodeSuccess(*done.value()));
                } catch (const std::exception& e) {
                    reply.complete(standard_method_codec::encodeError(QStringLiteral("error"),
                                                                      QString::fromUtf8(e.what())));
                }
                return;
            }
            // The order of the catches matters: the two channel exceptions derive from
            // std::runtime_error, so the general catch placed first would take them and lose the
            // "not implemented" reply and the error's code and details.
            try {
                std::rethrow_exception(error);
            } catch (const ChannelNotImplemented&) {
                reply.complete(QByteArray());
            } catch (const ChannelError& e) {
                reply.complete(standard_method_codec::encodeError(e.code, e.message, e.details));
            } catch (const std::exception& e) {
                reply.complete(standard_method_codec::encodeError(QStringLiteral("error"), QString::fromUtf8(e.what())));
            } catch (...) {
                reply.complete(standard_method_codec::encodeError(QStringLiteral("error"), QString()));
            }
        });
        return reply.future();
    });
}

model::Future<QVariant> MethodChannel::invokeMethod(QObject* context, const QString& method,
                                                    const QVariant& arguments) const
{
    QByteArray call;
    try {
        call = standard_method_codec::encodeCall({method, arguments});
    } catch (...) {
        // Arguments that cannot be encoded fail the future rather than throw, so callers handle
        // failures in one place.
        return model::Future<QVariant>::failed(std::current_exception());
    }
    return m_messenger->send(m_name, call).then(context, [method](const QByteArray& reply) {
        // Tested before decoding, since an envelope has at least its kind byte. An exception
        // thrown in here becomes the failure of the returned future.
        if (reply.isEmpty()) {
            throw ChannelNotImplemented(method);
        }
        return standard_method_codec::decodeEnvelope(reply);
    });
}

} // namespace pellavo::ox
