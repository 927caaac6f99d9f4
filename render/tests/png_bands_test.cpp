#include "render/canvas/helper_threads.h"
#include "render/raster/png_encoder.h"
#include "model/base/worker_pool.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <atomic>
#include <chrono>
#include <mutex>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace png_bands_test {

using namespace pellavo::render;

namespace {

QImage decoded(const QByteArray& png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

// Pixels as a file holds them: straight, with alpha.
QImage straight(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

struct Picture {
    std::string name;
    QImage image;
};

// Each pixel from f(x, y) as 0xAARRGGBB (straight), stored in `format`.
QImage drawn(int width, int height, QImage::Format format, const std::function<uint32_t(int, int)>& f)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = f(x, y);
    }
    return image.convertToFormat(format);
}

std::vector<Picture> pictures()
{
    const auto noise = [](uint32_t seed, bool opaque) {
        return [seed, opaque](int x, int y) {
            std::minstd_rand random(seed + uint32_t(y) * 7919u + uint32_t(x) * 104729u);
            const uint32_t v = uint32_t(random()) ^ uint32_t(random()) << 8;
            return opaque ? v | 0xFF000000u : v;
        };
    };
    // A slide: a flat background, a few rows of "text" and a band of gradient.
    const auto slide = [](int x, int y) -> uint32_t {
        if (y % 40 >= 30 && y % 40 < 36 && (x / 3) % 5 != 0)
            return 0xFF202020u + uint32_t((x * 13) % 40);
        if (y > 200 && y < 230)
            return 0xFF000000u | uint32_t(x % 256) << 16 | uint32_t(y % 256) << 8 | 0x80u;
        return 0xFFF4F0E8u;
    };
    const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
    return {
        {"opaque slide", drawn(1280, 720, premultiplied, slide)},
        {"opaque slide, width not a multiple of 4", drawn(1283, 301, premultiplied, slide)},
        {"opaque noise over many blocks", drawn(300, 500, premultiplied, noise(5, true))},
        {"noise with alpha", drawn(211, 97, premultiplied, noise(9, false))},
        {"noise with alpha, straight", drawn(211, 97, QImage::Format_ARGB32, noise(9, false))},
        {"no alpha channel", drawn(129, 77, QImage::Format_RGB32, noise(3, true))},
        {"another layout, converted", drawn(61, 45, QImage::Format_RGBA8888, noise(4, false))},
        {"opaque until the last pixel", drawn(400, 333, premultiplied, [&](int x, int y) {
             return x == 399 && y == 332 ? 0x80402010u : slide(x, y);
         })},
        {"opaque until a row in the middle", drawn(90, 200, premultiplied, [&](int x, int y) {
             return y == 117 && x == 3 ? 0x00000000u : noise(2, true)(x, y);
         })},
        {"runs of equal rows", drawn(333, 250, premultiplied, [](int x, int y) {
             return 0xFF000000u | uint32_t((y / 17) * 40 % 256) << 8 | uint32_t(x / 50);
         })},
        {"one colour", drawn(640, 480, premultiplied, [](int, int) { return 0xFF3366CCu; })},
        {"1 x N", drawn(1, 300, premultiplied, noise(6, true))},
        {"N x 1", drawn(777, 1, premultiplied, noise(7, true))},
        {"1 x 1", drawn(1, 1, premultiplied, [](int, int) { return 0xFF123456u; })},
        // The first row's 4 tokens and 65532 rows equal to it fill a block at the
        // last row: the stream ends with an empty block.
        {"a block filled by the last row", drawn(1, 65533, premultiplied, [](int, int) { return 0xFF0000FFu; })},
        {"a block filled one row before the last", drawn(1, 65534, premultiplied, [](int, int) { return 0xFF0000FFu; })},
        // About 4.3 million tokens: more than one window of bands, with a block
        // open across the window's end.
        {"noise over two windows", drawn(2048, 700, premultiplied, noise(8, true))},
    };
}

} // namespace

TEST(PngBands, BandedEncodingGivesTheSingleThreadBytesForEveryPicture)
{
    HelperThreads helpers(3, "png.test");
    const std::vector<Picture> all = pictures();
    for (const Picture& picture : all) {
        SCOPED_TRACE(picture.name);
        const QByteArray whole = encodeWholePng(picture.image);
        ASSERT_FALSE(whole.isEmpty());
        const QImage read = decoded(whole);
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), straight(picture.image));
        // Bands of one row, of a few rows that cut blocks anywhere, of a window's
        // worth, and the encoder's own choice for three and for one helper.
        for (const auto& [bandRows, most] : {std::pair{1, 3}, std::pair{3, 3}, std::pair{64, 3}, std::pair{7, 1},
                                            std::pair{0, 3}, std::pair{0, 1}}) {
            SCOPED_TRACE("bands of " + std::to_string(bandRows) + " rows, " + std::to_string(most) + " helpers");
            const QByteArray banded = encodeWholePng(picture.image, PngHelp{&helpers, most, bandRows});
            EXPECT_TRUE(banded == whole) << "banded " << banded.size() << " bytes, whole " << whole.size();
        }
    }
}

TEST(PngBands, PicturesEncodeAlikeOnManyThreadsAtOnce)
{
    // Several encoders share the helpers, each lent what is idle when it asks.
    HelperThreads helpers(4, "png.test");
    const std::vector<Picture> all = pictures();
    std::vector<QByteArray> whole;
    for (const Picture& picture : all)
        whole.push_back(encodeWholePng(picture.image));
    std::atomic<int> differ{0};
    pellavo::model::WorkerPool encoders(QStringLiteral("pellavo.test"));
    for (int t = 0; t < 3; ++t)
        encoders.start([&, t] {
            for (size_t i = size_t(t); i < all.size(); i += 3)
                if (encodeWholePng(all[i].image, PngHelp{&helpers, 4, 16}) != whole[i])
                    ++differ;
        });
    encoders.join();
    EXPECT_EQ(differ.load(), 0);
}

TEST(HelperThreads, TasksRunOnceEachOnTheLentThreadsAndFailuresReachTheMaker)
{
    HelperThreads helpers(3, "png.test");
    EXPECT_EQ(helpers.idle(), 3);
    std::mutex mutex;
    std::vector<int> runs(200, 0);
    std::set<std::thread::id> threads;
    std::atomic<bool> go{false};
    auto tasks = std::make_shared<SharedTasks>(200, [&](int i) {
        while (!go)
            std::this_thread::yield();
        {
            const std::lock_guard lock(mutex);
            ++runs[size_t(i)];
            threads.insert(std::this_thread::get_id());
        }
        // The maker's first task waits for a lent thread to take one, so that
        // the maker cannot run them all before any helper wakes.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            {
                const std::lock_guard lock(mutex);
                if (threads.size() >= 2)
                    break;
            }
            if (std::chrono::steady_clock::now() > until)
                break;
            std::this_thread::yield();
        }
    });
    EXPECT_EQ(helpers.lend(tasks, 5), 3); // no more than there are
    EXPECT_EQ(helpers.lend(tasks, 5), 0); // none idle now
    go = true;
    tasks->finish();
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 200);
    EXPECT_GE(threads.size(), 2u);

    // A task's failure waits for the others, then reaches the maker.
    std::atomic<int> done{0};
    auto failing = std::make_shared<SharedTasks>(50, [&](int i) {
        ++done;
        if (i == 7)
            throw std::runtime_error("task 7");
    });
    helpers.lend(failing, 3);
    EXPECT_THROW(failing->finish(), std::runtime_error);
    EXPECT_EQ(done.load(), 50);

    // Threads come back idle once their tasks are done, and a late one finds
    // nothing left.
    for (int tries = 0; helpers.idle() < 3 && tries < 2000; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(helpers.idle(), 3);
    EXPECT_EQ(helpers.lend(failing, 1), 1);
}

} // namespace png_bands_test
