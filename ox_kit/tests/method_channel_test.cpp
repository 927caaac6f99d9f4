/*
 * Exercises the method channel from its byte format up to whole calls. The codec tests send values
 * through `encode` and `decode` and feed the decoder malformed messages. The channel tests join
 * caller and handler through one `BinaryMessenger`, where the channel's name decides who answers.
 * Calls and replies travel through the event loop, so each test invokes, drains the loop and only
 * then looks at the future.
 */
#include "ox_kit/channel/method_channel.h"
#include "ox_kit/tests/kit_test_app.h"

#include <QCoreApplication>
#include <QSize>
#include <QVariantList>
#include <QVariantMap>

namespace method_channel_test {

using namespace pellavo::ox;
using pellavo::model::Future;
using pellavo::model::Promise;

void drain()
{
    // One pass may post events that only a later pass delivers, as when a handled call posts its
    // reply. A fixed number of passes lets such chains finish and still ends if a reply never
    // comes.
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
    }
}

TEST(StandardCodec, ValuesOfEveryKindSurviveTheRoundTrip)
{
    QVariantMap map;
    map.insert(QStringLiteral("x"), 100.0);
    map.insert(QStringLiteral("ünï"), QVariantList{QVariant(), true, qint64(-3)});
    // The list takes in the edges of each kind: null, the largest 64-bit integer, an empty string,
    // text outside ASCII, empty and nested lists. The byte array is given its length because it
    // starts with a zero byte, at which a plain C string would end.
    const QVariant cases[] = {
        QVariant(),
        true,
        false,
        qint64(0),
        qint64(-1),
        qint64(0x7FFFFFFFFFFFFFFFLL),
        -0.5,
        1e300,
        QStringLiteral(""),
        QStringLiteral("exitRequested ✓ 日本"),
        QByteArray("\x00\x01\xff", 3),
        QVariantList{},
        QVariantList{qint64(1), QStringLiteral("two"), QVariantList{3.0}},
        map,
    };
    for (const QVariant& v : cases) {
        SCOPED_TRACE(v.toString().toStdString());
        const QVariant back = standard_codec::decode(standard_codec::encode(v));
        EXPECT_EQ(back, v);
        // Equality alone is too weak, since `QVariant` converts between number types when
        // comparing: an integer 1 equals a double 1.0. The type has to come back unchanged too.
        EXPECT_EQ(back.typeId(), v.typeId());
    }
    // A plain int travels as the codec's 64-bit int.
    EXPECT_EQ(standard_codec::decode(standard_codec::encode(7)).typeId(), QMetaType::LongLong);
}

TEST(StandardCodec, RefusesMalformedBytesAndUnknownKinds)
{
    // Each length is passed explicitly because some messages contain zero bytes. The literal
    // before "ab" is split since a hex escape takes in every hex digit that follows, and a and b
    // are such digits.
    const QByteArray cases[] = {
        QByteArray(),                                  // nothing
        QByteArray("\x09", 1),                         // unknown tag
        QByteArray("\x03\x01\x02", 3),                 // int cut short
        QByteArray("\x05\x05" "ab", 4),                // string longer than the message
        QByteArray("\x05\xff\xff\xff\xff\xff\xff\xff\xff\x7f", 10),  // absurd size
        QByteArray("\x01\x01", 2),                     // trailing byte
        QByteArray("\x08\x01\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12),  // map key not a string
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_THROW((void)standard_codec::decode(bytes), ChannelCodecError);
    }
    // The encoder refuses as well: a type the format has no place for throws instead of being sent
    // as null or as text.
    EXPECT_THROW((void)standard_codec::encode(QVariant::fromValue(QSize(1, 2))), ChannelCodecError);
}

class MethodChannelTest : public ::testing::Test {
protected:
    // The application object must exist before a test can drain the event loop. The messenger is a
    // member, so each test starts with one that has no handlers left from another test.
    void SetUp() override { pellavo::ox::testing::kitTestApp(); }
    BinaryMessenger messenger;
    QObject context;
};

TEST_F(MethodChannelTest, CallsReachTheHandlerAndRepliesComeBackLater)
{
    MethodChannel server(QStringLiteral("test/echo"), &messenger);
    Promise<QVariant> later;
    std::vector<MethodCall> seen;
    // The handler returns a future that is still open, so the call has been received but not
    // answered until the test completes `later`.
    server.setMethodCallHandler([&](const MethodCall& call) {
        seen.push_back(call);
        return later.future();
    });
    // A second object with the same name and messenger: the two ends know nothing else of each
    // other.
    MethodChannel client(QStringLiteral("test/echo"), &messenger);
    auto reply = client.invokeMethod(&context, QStringLiteral("ask"), QVariantList{qint64(1), QStringLiteral("a")});
    drain();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, QStringLiteral("ask"));
    EXPECT_EQ(seen[0].arguments, (QVariantList{qint64(1), QStringLiteral("a")}));
    // The handler has run by now, yet the reply must wait for the handler's own future, not merely
    // for the handler to return.
    EXPECT_FALSE(reply.isDone());
    later.complete(QStringLiteral("exit"));
    drain();
    ASSERT_TRUE(reply.isDone());
    EXPECT_EQ(reply.value(), QVariant(QStringLiteral("exit")));
}

TEST_F(MethodChannelTest, ErrorsAndMissingHandlersReachTheCallerAsFailures)
{
    MethodChannel server(QStringLiteral("test/errors"), &messenger);
    // Three ways to fail: throwing before any future exists, returning a future that failed with
    // an ordinary exception, and declining the method. The caller has to receive all three through
    // its own future.
    server.setMethodCallHandler([](const MethodCall& call) -> Future<QVariant> {
        if (call.method == QLatin1String("refuse")) {
            throw ChannelError(QStringLiteral("busy"), QStringLiteral("try later"), qint64(5));
        }
        if (call.method == QLatin1String("crash")) {
            return Future<QVariant>::failed(std::make_exception_ptr(std::runtime_error("boom")));
        }
        return Future<QVariant>::failed(std::make_exception_ptr(ChannelNotImplemented(call.method)));
    });
    auto refused = server.invokeMethod(&context, QStringLiteral("refuse"));
    auto crashed = server.invokeMethod(&context, QStringLiteral("crash"));
    auto unknown = server.invokeMethod(&context, QStringLiteral("other"));
    // This channel is a temporary, gone at the end of the statement and so before the loop is
    // drained. Its future must still be answered.
    auto nobody = MethodChannel(QStringLiteral("test/nobody"), &messenger).invokeMethod(&context, QStringLiteral("x"));
    drain();
    try {
        // Rethrowing is the way to reach the fields of a stored exception. The final catch turns
        // an exception of any other type into a test failure.
        std::rethrow_exception(refused.error());
    } catch (const ChannelError& e) {
        EXPECT_EQ(e.code, QStringLiteral("busy"));
        EXPECT_EQ(e.message, QStringLiteral("try later"));
        EXPECT_EQ(e.details, QVariant(qint64(5)));
    } catch (...) {
        ADD_FAILURE() << "not a channel error";
    }
    try {
        std::rethrow_exception(crashed.error());
    } catch (const ChannelError& e) {
        // An exception that is no `ChannelError` arrives as one, with the general code "error" and
        // its `what()` text as the message.
        EXPECT_EQ(e.code, QStringLiteral("error"));
        EXPECT_EQ(e.message, QStringLiteral("boom"));
    } catch (...) {
        ADD_FAILURE() << "not a channel error";
    }
    // To the caller, a handler that declines the method and a channel with no handler look the
    // same.
    for (const auto* f : {&unknown, &nobody}) {
        EXPECT_THROW(std::rethrow_exception(f->error()), ChannelNotImplemented);
    }
    // Removing the handler leaves the channel unanswered.
    server.setMethodCallHandler(nullptr);
    // The removal takes effect inside the call, so no drain is needed before asking.
    EXPECT_FALSE(messenger.hasHandler(QStringLiteral("test/errors")));
}

} // namespace method_channel_test
