/*
 * Checks SHA-256 digests in two ways: against standard vectors with known results, and by
 * comparing the built-in implementation with the one that uses the system library. One table feeds
 * both vector tests, so a vector added there reaches both implementations and sha256Hex.
 */
#include "model/base/sha256.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace sha256_test {

using namespace pellavo::model;

namespace {

struct Vector {
    QByteArray message;
    const char* digest;
};

std::vector<Vector> fipsVectors()
{
    return {
        {QByteArray("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {QByteArray(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {QByteArray("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"),
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {QByteArray(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

} // namespace

TEST(Sha256, BuiltInMatchesStandardVectors)
{
    for (const auto& v : fipsVectors())
        EXPECT_EQ(sha256HexBuiltIn(v.message), QLatin1String(v.digest)) << v.message.size() << " bytes";
}

TEST(Sha256, SystemLibraryMatchesStandardVectors)
{
    for (const auto& v : fipsVectors()) {
        const auto digest = sha256HexSystem(v.message);
        // Ends the test here on failure, because reading an empty optional below would be
        // undefined behaviour.
        ASSERT_TRUE(digest.has_value());
        EXPECT_EQ(*digest, QLatin1String(v.digest)) << v.message.size() << " bytes";
        EXPECT_EQ(sha256Hex(v.message), QLatin1String(v.digest));
    }
}

TEST(Sha256, BothImplementationsAgreeAcrossBlockBoundaries)
{
    // Every length from 0 to 300 passes the padding cases (55, 56, 63, 64 bytes...).
    QByteArray data;
    uint32_t x = 12345;
    for (int len = 0; len <= 300; ++len) {
        const auto system = sha256HexSystem(data);
        ASSERT_TRUE(system.has_value());
        // Comparing before appending makes the first round hash empty input and the last one 300
        // bytes.
        EXPECT_EQ(sha256HexBuiltIn(data), *system) << len;
        // The fixed seed and unsigned arithmetic, which wraps at 2^32, produce the same bytes on
        // every run, so a failing length can be reproduced.
        x = x * 1103515245u + 12345u;
        data.append(char(x >> 16));
    }
}

TEST(Sha256, DigestIsLowerCaseHexOfSixtyFourCharacters)
{
    // The explicit length keeps the zero byte and what follows it; without it the text would end
    // after \xff.
    const QString d = sha256Hex(QByteArray("\xff\x00\x80", 3));
    EXPECT_EQ(d.size(), 64);
    for (QChar c : d)
        EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')) << d.toStdString();
}

} // namespace sha256_test
