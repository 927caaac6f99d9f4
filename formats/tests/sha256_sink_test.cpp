/*
 * Checks the incremental SHA-256 sinks of two factories against fixed digests, against each
 * other's chunking and against the one-shot sha256Hex. Each sink test loops over both factories,
 * so the two must behave alike. A sink takes bytes through add() and is ended by hexDigest(), so
 * every check makes a new one. The last test covers the helpers that digest a file by its path.
 */
#include "formats/digest/sha256_sink.h"

#include "model/base/sha256.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace sha256_sink_test {

using namespace pellavo::formats;

namespace {

// The i / 977 term shifts the sequence every 977 bytes. With i * 131 alone it would repeat every
// 256 bytes, and equal 1 MiB pieces would hide one fed out of order.
QByteArray pattern(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char((i * 131 + i / 977) & 0xFF);
    return out;
}

} // namespace

TEST(Sha256Sink, BothImplementationsGiveTheStandardDigests)
{
    struct Vector {
        QByteArray message;
        const char* digest;
    };
    const Vector vectors[] = {
        {QByteArray(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {QByteArray(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Vector& v : vectors) {
        for (auto make : {&newSha256, &newBuiltInSha256}) {
            auto sink = make();
            // fed in uneven pieces to cross block boundaries
            for (qsizetype at = 0; at < v.message.size(); at += 333)
                sink->add(QByteArrayView(v.message).sliced(at, std::min<qsizetype>(333, v.message.size() - at)));
            // The empty message never enters the loop, so its digest comes from a sink that was
            // given nothing.
            EXPECT_EQ(sink->hexDigest(), QLatin1String(v.digest));
        }
    }
}

TEST(Sha256Sink, OneCallAndManyCallsAgree)
{
    const QByteArray data = pattern(3 * 1048576);
    for (auto make : {&newSha256, &newBuiltInSha256}) {
        auto whole = make();
        whole->add(data);
        auto pieces = make();
        for (int i = 0; i < 3; ++i)
            pieces->add(QByteArrayView(data).sliced(i * 1048576, 1048576));
        // Kept in a variable because hexDigest() can be called only once per sink, and two
        // comparisons need it.
        const QString digest = whole->hexDigest();
        EXPECT_EQ(digest, pieces->hexDigest());
        EXPECT_EQ(digest, pellavo::model::sha256Hex(data));
    }
}

TEST(Sha256Sink, AClosedSinkRefusesMore)
{
    for (auto make : {&newSha256, &newBuiltInSha256}) {
        auto sink = make();
        sink->add("x");
        (void)sink->hexDigest();
        EXPECT_THROW((void)sink->hexDigest(), std::logic_error);
        EXPECT_THROW(sink->add("y"), std::logic_error);
    }
}

TEST(Sha256Sink, FilesAreDigestedByContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    const QByteArray data = pattern(2500000);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    // Closing flushes QFile's buffer, so the reads by path below see all the bytes.
    f.close();
    EXPECT_EQ(sha256OfFile(path), pellavo::model::sha256Hex(data));
    EXPECT_EQ(digestOrNull(path), pellavo::model::sha256Hex(data));
    // A missing file gives nullopt here, while sha256OfFile throws std::system_error.
    EXPECT_EQ(digestOrNull(dir.filePath(QStringLiteral("missing"))), std::nullopt);
    EXPECT_THROW((void)sha256OfFile(dir.filePath(QStringLiteral("missing"))), std::system_error);
}

} // namespace sha256_sink_test
