// Thumbnails prepared once for the frames they are painted in: scaled, corners cut,
// reused until the thumbnail or the frame changes.
#include "desktop/features/slide_panel/slide_tile_cache.h"

#include <gtest/gtest.h>

namespace slide_tile_cache_test {

using pellavo::desktop::cutRoundedCorners;
using pellavo::desktop::SlideTileCache;

namespace {

QImage filled(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace

TEST(SlideTileCache, CornersAreCutAntialiasedAndTheRestIsLeftAlone)
{
    QImage image = filled({40, 20}, Qt::red);
    cutRoundedCorners(image, 4);
    const int w = image.width();
    const int h = image.height();
    // The outermost corner pixel lies almost wholly outside the arc, the one on the
    // diagonal next to it partly; a pixel past the radius is untouched.
    EXPECT_LT(qAlpha(image.pixel(0, 0)), 40);
    EXPECT_GT(qAlpha(image.pixel(1, 1)), qAlpha(image.pixel(0, 0)));
    EXPECT_LT(qAlpha(image.pixel(1, 1)), 255);
    EXPECT_EQ(image.pixel(4, 4), qRgba(255, 0, 0, 255));
    EXPECT_EQ(image.pixel(0, h / 2), qRgba(255, 0, 0, 255)) << "the middle of an edge";
    EXPECT_EQ(image.pixel(w / 2, 0), qRgba(255, 0, 0, 255));
    // Premultiplied: the colour falls with the alpha.
    EXPECT_EQ(qRed(image.pixel(1, 1)), qAlpha(image.pixel(1, 1)));
    // The four corners alike.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(image.pixel(x, y), image.pixel(w - 1 - x, y));
            EXPECT_EQ(image.pixel(x, y), image.pixel(x, h - 1 - y));
            EXPECT_EQ(image.pixel(x, y), image.pixel(w - 1 - x, h - 1 - y));
        }
    }
    // A radius larger than half the image is held to it; none cuts nothing.
    QImage tiny = filled({6, 6}, Qt::blue);
    cutRoundedCorners(tiny, 10);
    EXPECT_EQ(tiny.pixel(3, 3), qRgba(0, 0, 255, 255));
    EXPECT_LT(qAlpha(tiny.pixel(0, 0)), 255);
    QImage square = filled({6, 6}, Qt::blue);
    cutRoundedCorners(square, 0);
    EXPECT_EQ(square.pixel(0, 0), qRgba(0, 0, 255, 255));
}

TEST(SlideTileCache, ATileIsPreparedOncePerThumbnailAndSize)
{
    SlideTileCache cache;
    const QImage thumbnail = filled({256, 144}, Qt::green);
    const QImage first = cache.tile("s1", thumbnail, {186, 105}, 4);
    ASSERT_EQ(first.size(), QSize(186, 105));
    EXPECT_EQ(first.pixel(93, 52), qRgba(0, 255, 0, 255));
    EXPECT_LT(qAlpha(first.pixel(0, 0)), 255);
    EXPECT_EQ(cache.prepared(), 1);
    // Painted again unchanged: the very same pixels, nothing prepared.
    EXPECT_EQ(cache.tile("s1", thumbnail, {186, 105}, 4).cacheKey(), first.cacheKey());
    EXPECT_EQ(cache.prepared(), 1);
    // A new drawing of the slide or a new frame size prepares it anew.
    const QImage redrawn = filled({256, 144}, Qt::blue);
    EXPECT_EQ(cache.tile("s1", redrawn, {186, 105}, 4).pixel(93, 52), qRgba(0, 0, 255, 255));
    EXPECT_EQ(cache.tile("s1", redrawn, {200, 112}, 4).size(), QSize(200, 112));
    EXPECT_EQ(cache.prepared(), 3);
    // A thumbnail already at the frame's size is not scaled, and the thumbnail
    // itself keeps its square corners.
    const QImage exact = filled({186, 105}, Qt::yellow);
    (void)cache.tile("s2", exact, {186, 105}, 4);
    EXPECT_EQ(exact.pixel(0, 0), qRgba(255, 255, 0, 255));
    EXPECT_EQ(cache.size(), 2);
    cache.keepOnly({"s2"});
    EXPECT_EQ(cache.size(), 1);
    // Nothing to draw into, or nothing to draw, gives no tile.
    EXPECT_TRUE(cache.tile("s3", QImage(), {10, 10}, 4).isNull());
    EXPECT_TRUE(cache.tile("s3", thumbnail, {0, 10}, 4).isNull());

    const QImage blank = cache.blank({186, 105}, 4, Qt::gray);
    EXPECT_EQ(blank.pixelColor(93, 52), QColor(Qt::gray));
    EXPECT_EQ(cache.blank({186, 105}, 4, Qt::gray).cacheKey(), blank.cacheKey());
    EXPECT_NE(cache.blank({186, 105}, 4, Qt::darkGray).cacheKey(), blank.cacheKey());
}

} // namespace slide_tile_cache_test
