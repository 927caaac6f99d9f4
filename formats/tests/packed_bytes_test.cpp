#include "formats/zip/package_problem.h"
#include "formats/zip/packed_bytes.h"
#include "formats/tests/zip_fixture.h"

#include <gtest/gtest.h>

#include <libdeflate.h>

#include <functional>
#include <random>

namespace packed_bytes_test {

using namespace pellavo::formats;
using pellavo::formats::testing::crcOf;
using pellavo::formats::testing::deflateRaw;

namespace {

// Text that deflates well, with a stretch of noise that does not.
QByteArray sample()
{
    QByteArray out = QByteArray("<draw:page draw:name=\"p\">").repeated(20000);
    std::mt19937 rng(7);
    for (int i = 0; i < 300000; ++i)
        out.append(char(rng()));
    out += QByteArray("</draw:page>").repeated(30000);
    return out;
}

std::optional<PackageProblem> problemOf(const std::function<void()>& read)
{
    try {
        read();
        return std::nullopt;
    } catch (const PackageRejected& e) {
        return e.problem();
    }
}

} // namespace

TEST(PackedBytes, GivesBackTheBytesHeldEitherWay)
{
    const QByteArray bytes = sample();
    const PackedBytes plain(bytes);
    const PackedBytes deflated = PackedBytes::deflated(deflateRaw(bytes), bytes.size(), crcOf(bytes));
    EXPECT_FALSE(plain.isDeflated());
    EXPECT_EQ(plain.bytes().constData(), bytes.constData()); // shared, not copied
    ASSERT_TRUE(deflated.isDeflated());
    EXPECT_EQ(deflated.size(), bytes.size());
    EXPECT_LT(deflated.heldBytes(), bytes.size() / 2);
    EXPECT_EQ(deflated.bytes(), bytes);
}

// Stretches summed (and read) in order, with gaps between them skipped, from the start,
// up to the end, empty ones, and a stretch longer than the reader's buffer.
TEST(PackedBytes, ReaderSumsStretchesInOrder)
{
    const QByteArray bytes = sample();
    const int64_t n = bytes.size();
    const std::vector<std::pair<int64_t, int64_t>> stretches = {
        {0, 10}, {10, 10}, {25, 300000}, {300001, 300002}, {700000, n - 5}, {n - 5, n}, {n, n}};
    for (const PackedBytes& packed :
         {PackedBytes(bytes), PackedBytes::deflated(deflateRaw(bytes), n, crcOf(bytes))}) {
        SCOPED_TRACE(packed.isDeflated());
        PackedBytes::Reader reader(packed);
        for (const auto& [from, to] : stretches)
            EXPECT_EQ(reader.crc32(from, to), libdeflate_crc32(0, bytes.constData() + from, size_t(to - from)))
                << from << ".." << to;
        // The same stretches handed over as bytes, in pieces.
        PackedBytes::Reader pieces(packed);
        for (const auto& [from, to] : stretches) {
            QByteArray read;
            pieces.read(from, to, [&read](QByteArrayView piece) { read.append(piece); });
            EXPECT_EQ(read, bytes.mid(from, to - from)) << from << ".." << to;
        }
        // Backwards, or past the end.
        EXPECT_EQ(problemOf([&] { (void)reader.crc32(3, 4); }), PackageProblem::corrupted);
        EXPECT_EQ(problemOf([&] { pieces.read(3, 4, [](QByteArrayView) {}); }), PackageProblem::corrupted);
        PackedBytes::Reader fresh(packed);
        EXPECT_EQ(problemOf([&] { (void)fresh.crc32(0, n + 1); }), PackageProblem::corrupted);
    }
}

TEST(PackedBytes, AStreamThatDoesNotGiveWhatItStatesIsRefused)
{
    const QByteArray bytes = sample();
    const QByteArray stream = deflateRaw(bytes);
    struct Case {
        const char* name;
        PackedBytes packed;
    };
    const Case cases[] = {
        {"other sum", PackedBytes::deflated(stream, bytes.size(), crcOf(bytes) ^ 1)},
        {"fewer bytes", PackedBytes::deflated(stream, bytes.size() - 1, crcOf(bytes.chopped(1)))},
        {"more bytes", PackedBytes::deflated(stream, bytes.size() + 1, crcOf(bytes))},
        {"cut stream", PackedBytes::deflated(stream.left(stream.size() / 2), bytes.size(), crcOf(bytes))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(problemOf([&] { (void)c.packed.bytes(); }), PackageProblem::corrupted);
    }
    // Summing stops where the stream does.
    PackedBytes::Reader reader(cases[3].packed);
    EXPECT_EQ(problemOf([&] { (void)reader.crc32(0, bytes.size()); }), PackageProblem::corrupted);
}

TEST(PackedBytes, ComparesTheBytesWhateverTheirForm)
{
    const QByteArray bytes = sample();
    QByteArray other = bytes;
    other[400000] = char(other[400000] ^ 1);
    const auto packed = [](const QByteArray& b, int level) {
        return PackedBytes::deflated(deflateRaw(b, level), b.size(), crcOf(b));
    };
    EXPECT_EQ(packed(bytes, 6), packed(bytes, 6));
    EXPECT_EQ(packed(bytes, 1), packed(bytes, 9)); // other streams, same bytes
    EXPECT_EQ(packed(bytes, 6), PackedBytes(bytes));
    EXPECT_EQ(PackedBytes(bytes), packed(bytes, 1));
    EXPECT_FALSE(packed(bytes, 6) == packed(other, 6));
    EXPECT_FALSE(PackedBytes(other) == packed(bytes, 6));
    EXPECT_FALSE(PackedBytes(bytes.chopped(1)) == packed(bytes, 6));
}

} // namespace packed_bytes_test
