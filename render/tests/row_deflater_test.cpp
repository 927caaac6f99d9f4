#include "render/raster/row_deflater.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace row_deflater_test {

using namespace pellavo::render;

namespace {

// What the stream holds, inflated by zlib (which also checks the Adler-32 at its
// end); empty with a failure when zlib refuses it.
std::vector<uint8_t> inflated(const std::vector<uint8_t>& stream, size_t size, size_t expected)
{
    std::vector<uint8_t> out(expected + 64);
    uLongf length = uLongf(out.size());
    const int rc = uncompress(out.data(), &length, stream.data(), uLong(size));
    EXPECT_EQ(rc, Z_OK) << "zlib refused the stream";
    if (rc != Z_OK)
        return {};
    out.resize(length);
    return out;
}

struct Rows {
    int rowBytes;
    int pixelBytes;
    // Each row: filter byte first; an empty row stands for a row of zeros with filter 2.
    std::vector<std::vector<uint8_t>> rows;
};

// Rows of bytes drawn with weights: byte k is chosen weights[k] times in a
// thousand-odd draws, in shuffled order.
std::vector<uint8_t> weightedBytes(const std::vector<int>& weights, size_t count, uint32_t seed)
{
    std::vector<uint8_t> pool;
    for (size_t k = 0; k < weights.size(); ++k)
        pool.insert(pool.end(), size_t(weights[k]), uint8_t(k * 7 + 1));
    std::mt19937 random(seed);
    std::vector<uint8_t> out(count);
    for (auto& b : out)
        b = pool[random() % pool.size()];
    return out;
}

Rows makeRows(int rowBytes, int pixelBytes, int count, const std::function<std::vector<uint8_t>(int)>& row)
{
    Rows r{rowBytes, pixelBytes, {}};
    for (int y = 0; y < count; ++y)
        r.rows.push_back(row(y));
    return r;
}

} // namespace

TEST(RowDeflater, StreamsInflateToTheRowsGiven)
{
    std::mt19937 random(7);
    const auto noise = [&](int n) {
        std::vector<uint8_t> v(size_t(n) + 1);
        v[0] = 2;
        for (size_t i = 1; i < v.size(); ++i)
            v[i] = uint8_t(random());
        return v;
    };
    std::vector<int> fibonacci{1, 1};
    while (fibonacci.size() < 26)
        fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
    struct Case {
        std::string name;
        Rows rows;
    };
    const std::vector<Case> cases{
        {"rows of zeros", makeRows(5760, 3, 40, [](int) { return std::vector<uint8_t>(); })},
        {"one pixel a row", makeRows(3, 3, 9, [](int y) {
             return y % 3 == 0 ? std::vector<uint8_t>() : std::vector<uint8_t>{1, uint8_t(y), 0, 9};
         })},
        {"runs of one pixel longer than a match",
         makeRows(3000, 3, 4,
                  [](int y) {
                      std::vector<uint8_t> v(3001);
                      v[0] = 2;
                      for (size_t i = 1; i < v.size(); ++i)
                          v[i] = uint8_t((i - 1) % 3 == 0 ? 200 : 17 + y);
                      return v;
                  })},
        {"noise over several blocks, zero rows between",
         makeRows(900, 3, 240, [&](int y) { return y % 4 == 3 ? std::vector<uint8_t>() : noise(900); })},
        {"four bytes a pixel", makeRows(4 * 333, 4, 12, [&](int y) {
             std::vector<uint8_t> v(4 * 333 + 1, 0);
             v[0] = 2;
             for (int x = 0; x < 333; ++x)
                 if ((x / 40 + y) % 3 == 0)
                     std::fill_n(v.begin() + 1 + x * 4, 4, uint8_t(x));
             return v;
         })},
        // Byte frequencies as steep as the Fibonacci numbers ask for codes longer
        // than 15 bits, which must be shortened.
        {"literals of very uneven frequency", makeRows(20000, 3, 10, [&](int y) {
             std::vector<uint8_t> v = weightedBytes(fibonacci, 20001, uint32_t(y) + 11);
             v[0] = 2;
             return v;
         })},
    };
    std::vector<uint8_t> stream;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowDeflater deflater(c.rows.rowBytes, c.rows.pixelBytes, stream);
        std::vector<uint8_t> expected;
        for (const auto& row : c.rows.rows) {
            if (row.empty()) {
                deflater.addZeroRow(2);
                expected.push_back(2);
                expected.insert(expected.end(), size_t(c.rows.rowBytes), 0);
                continue;
            }
            ASSERT_EQ(row.size(), size_t(c.rows.rowBytes) + 1);
            std::vector<uint8_t> padded = row;
            padded.resize(row.size() + 8, 0xAB); // bytes past the row must not matter
            deflater.addRow(padded.data());
            expected.insert(expected.end(), row.begin(), row.end());
        }
        const size_t size = deflater.finish();
        ASSERT_LE(size, stream.size());
        EXPECT_EQ(inflated(stream, size, expected.size()), expected);
    }
}

TEST(RowDeflater, RepeatsCostFarLessThanTheirBytes)
{
    // A 1920-pixel slide row of one colour and rows equal to it: a few bytes a row.
    std::vector<uint8_t> stream;
    RowDeflater deflater(1920 * 3, 3, stream);
    std::vector<uint8_t> first(1920 * 3 + 1 + 8, 0);
    first[0] = 2;
    for (int x = 0; x < 1920; ++x) {
        first[size_t(1 + 3 * x)] = 0xF0;
        first[size_t(2 + 3 * x)] = 0x80;
        first[size_t(3 + 3 * x)] = 0x10;
    }
    deflater.addRow(first.data());
    for (int y = 1; y < 1080; ++y)
        deflater.addZeroRow(2);
    const size_t size = deflater.finish();
    EXPECT_LT(size, 1080u * 16);
    std::vector<uint8_t> expected(first.begin(), first.end() - 8);
    for (int y = 1; y < 1080; ++y) {
        expected.push_back(2);
        expected.insert(expected.end(), 1920 * 3, 0);
    }
    EXPECT_EQ(inflated(stream, size, expected.size()), expected);
}

} // namespace row_deflater_test
