#include "render/backends/draw_list_painter.h"
#include "render/backends/shadow_cache.h"
#include "render/canvas/canvas.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"
#include "render/raster/slide_raster.h"

#include "model/geometry/affine.h"
#include "model/geometry/path_data.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace shadow_cache_test {

using namespace pellavo;
using namespace pellavo::render;

namespace {

// A square with a soft shadow, as a slide object's drawing is: the same op every
// frame, moved by a group around it.
DrawOpRef shadowedSquareOf(uint32_t shadowArgb, double blur)
{
    return DrawGroup::make(std::nullopt,
                           std::vector<DrawOpRef>{DrawPath::make(QString(), model::PathData::rect(0, 0, 40, 40),
                                                                 SolidFill::make(0xFF2060C0))},
                           std::nullopt, 1.0, std::nullopt, DrawShadow{shadowArgb, blur, 6, 5});
}

const DrawOpRef& shadowedSquare()
{
    static const DrawOpRef square = shadowedSquareOf(0x99000000, 8); // sigma 4 pixels
    return square;
}

QImage frameOf(const DrawOpRef& op, double x, double y, const DrawListPainter& painter)
{
    const DrawList list(model::Box{0, 0, 200, 120},
                        {DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{op}, model::Affine::translation(x, y))},
                        0xFFFFFFFF, QStringLiteral("s"));
    return rasterise(list, painter, 200, 120).convertToFormat(QImage::Format_ARGB32);
}

QImage frameAt(double x, double y, const DrawListPainter& painter)
{
    return frameOf(shadowedSquare(), x, y, painter);
}

int largestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

} // namespace

// The most a Gaussian edge of sigma (pixels) and alpha moved along one axis by a
// quarter pixel and then resampled differs from a fresh one, in 1/255.
int shiftBound(int alpha, double sigma)
{
    return int(std::ceil(alpha / (4 * sigma * std::sqrt(2 * std::numbers::pi)) + alpha / (33 * sigma * sigma))) + 1;
}

// A kept shadow moved by whole pixels is the fresh one exactly; within its quarter
// pixel it lies less than a quarter pixel off, which changes a Gaussian edge of sigma
// s by at most alpha / (4 s sqrt(2 pi)) (here sigma 4: 2.4 of 255, so 3 with rounding).
// Another quarter pixel is the kept one moved by the fraction between them, and a
// shadow cut by the device edge is kept whole: neither is blurred again.
TEST(ShadowCache, MovedShadowsAreDrawnFromTheCacheWithoutBlurringAgain)
{
    const int quarterPixelBound =
        int(std::ceil(0x99 / (4 * 4 * std::sqrt(2 * std::numbers::pi)))) + 1;
    struct Case {
        const char* name;
        double firstX, secondX;
        bool kept;
        int tolerance;
    };
    const Case cases[] = {
        {"in place", 20, 20, true, 0},
        {"whole pixels", 20, 57, true, 0},
        {"within the quarter pixel", 20.05, 57.2, true, quarterPixelBound},
        {"another quarter pixel", 20.05, 57.6, true, shiftBound(0x99, 4)},
        {"cut by the device edge first", -30, 57, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shadows = std::make_shared<ShadowCache>();
        DrawListPainter cached;
        cached.setShadowCache(shadows);
        // The first frame only marks the group as drawn; the second keeps its shadow.
        const int64_t before = gaussianBlurCount();
        (void)frameAt(c.firstX, 30.3, cached);
        (void)frameAt(c.firstX, 30.3, cached);
        EXPECT_EQ(gaussianBlurCount() - before, 2);
        const int64_t second = gaussianBlurCount();
        const QImage fromCache = frameAt(c.secondX, 30.3, cached);
        EXPECT_EQ(gaussianBlurCount() - second, c.kept ? 0 : 1);
        EXPECT_EQ(shadows->hits(), c.kept ? 1 : 0);
        const QImage fresh = frameAt(c.secondX, 30.3, DrawListPainter());
        const int difference = largestChannelDifference(fromCache, fresh);
        EXPECT_LE(difference, c.tolerance);
        // The shadow is really there, darkening the white beside the square.
        EXPECT_LT(qRed(fresh.pixel(int(c.secondX) + 44, 72)), 200);
    }
}

// A shadow moved through every fraction of a pixel, both ways, from one kept blur:
// at the least sigma the cache keeps and an opaque shadow (the worst case) and at a
// softer translucent one, every frame stays within the bound of the cache's
// approximation and none blurs again.
TEST(ShadowCache, ShadowsMovedByFractionsOfAPixelStayWithinTheirBound)
{
    struct Case {
        const char* name;
        uint32_t argb;
        double blur; // points, at one pixel per point: sigma is half of it
    };
    const Case cases[] = {{"opaque at the least sigma", 0xFF000000, 2 * ShadowCache::kMinSigma},
                          {"translucent and soft", 0x99000000, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawOpRef square = shadowedSquareOf(c.argb, c.blur);
        auto shadows = std::make_shared<ShadowCache>();
        DrawListPainter cached;
        cached.setShadowCache(shadows);
        (void)frameOf(square, 20, 30, cached);
        (void)frameOf(square, 20, 30, cached);
        const int64_t before = gaussianBlurCount();
        const int alpha = int(c.argb >> 24);
        const int bound = int(std::ceil(std::sqrt(2.0) * shiftBound(alpha, c.blur / 2)));
        int largest = 0;
        for (int i = 1; i < 24; ++i) {
            const double x = 20 + 2.37 * i; // every phase, in no order
            const double y = 30 + 0.61 * i;
            const int difference =
                largestChannelDifference(frameOf(square, x, y, cached), frameOf(square, x, y, DrawListPainter()));
            largest = std::max(largest, difference);
        }
        EXPECT_LE(largest, bound);
        // A cache that moved shadows whole pixels only would be off by more.
        EXPECT_EQ(gaussianBlurCount() - before, 23); // the fresh frames' blurs only
        EXPECT_GT(shadows->shifts(), 0);
        RecordProperty(c.name, largest);
    }
}

// Painters without a cache, as the editor, thumbnails and exports use, blur every
// shadow at every paint.
TEST(ShadowCache, PaintersWithoutACacheBlurEveryFrame)
{
    const int64_t before = gaussianBlurCount();
    (void)frameAt(20, 30, DrawListPainter());
    (void)frameAt(20, 30, DrawListPainter());
    EXPECT_EQ(gaussianBlurCount() - before, 2);
}

// A view that stays where it is keeps a shadow from its first draw, however soft,
// and draws it only where it was blurred: there the pixels are the fresh ones; a
// shadow moved by as little as a tenth of a pixel is blurred again.
TEST(ShadowCache, ASamePlacementCacheServesOnlyTheVeryPlaceAShadowWasBlurredAt)
{
    struct Case {
        const char* name;
        double blur;
        double secondX;
        bool kept;
    };
    const Case cases[] = {
        {"in place", 8, 20.3, true},
        {"softer than the moving cache keeps", 2, 20.3, true},
        {"a tenth of a pixel away", 8, 20.4, false},
        {"whole pixels away", 8, 21.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawOpRef square = shadowedSquareOf(0x99000000, c.blur);
        auto shadows = std::make_shared<ShadowCache>(ShadowCache::kDefaultBytes, ShadowCache::Reuse::samePlacement);
        DrawListPainter cached;
        cached.setShadowCache(shadows);
        (void)frameOf(square, 20.3, 30.3, cached);
        const int64_t first = gaussianBlurCount();
        const QImage second = frameOf(square, c.secondX, 30.3, cached);
        EXPECT_EQ(gaussianBlurCount() - first, c.kept ? 0 : 1);
        EXPECT_EQ(shadows->hits(), c.kept ? 1 : 0);
        EXPECT_EQ(largestChannelDifference(second, frameOf(square, c.secondX, 30.3, DrawListPainter())), 0);
    }
}

// A cleared cache (the editor's, when its painter lets go) holds nothing and knows
// no group it saw: the next frame blurs again without keeping it, the one after
// keeps it, and the third draws from the cache.
TEST(ShadowCache, AClearedCacheStartsAgainAsIfNewlyMade)
{
    const DrawOpRef square = shadowedSquareOf(0x99000000, 8);
    auto shadows = std::make_shared<ShadowCache>();
    DrawListPainter cached;
    cached.setShadowCache(shadows);
    (void)frameOf(square, 20.3, 30.3, cached);
    (void)frameOf(square, 20.3, 30.3, cached);
    ASSERT_GT(shadows->bytes(), 0u);
    shadows->clear();
    EXPECT_EQ(shadows->bytes(), 0u);
    const int64_t blurred = gaussianBlurCount();
    (void)frameOf(square, 20.3, 30.3, cached);
    EXPECT_EQ(gaussianBlurCount() - blurred, 1) << "the frame after the clear";
    EXPECT_EQ(shadows->bytes(), 0u) << "a group seen before the clear was kept at once";
    (void)frameOf(square, 20.3, 30.3, cached);
    EXPECT_GT(shadows->bytes(), 0u) << "the second frame after the clear";
    const QImage third = frameOf(square, 20.3, 30.3, cached);
    EXPECT_EQ(gaussianBlurCount() - blurred, 2) << "the third frame blurred again";
    EXPECT_EQ(largestChannelDifference(third, frameOf(square, 20.3, 30.3, DrawListPainter())), 0);
}

// Ops built afresh for every frame, equal as they may be, never fill the cache.
TEST(ShadowCache, KeepsNothingOfOpsBuiltForEveryFrame)
{
    auto shadows = std::make_shared<ShadowCache>();
    DrawListPainter cached;
    cached.setShadowCache(shadows);
    const int64_t before = gaussianBlurCount();
    for (int i = 0; i < 3; ++i) {
        const auto square = DrawGroup::make(
            std::nullopt,
            std::vector<DrawOpRef>{DrawPath::make(QString(), model::PathData::rect(20, 20, 40, 40),
                                                  SolidFill::make(0xFF2060C0))},
            std::nullopt, 1.0, std::nullopt, DrawShadow{0x99000000, 8, 6, 5});
        const DrawList list(model::Box{0, 0, 200, 120}, {square}, 0xFFFFFFFF, QStringLiteral("s"));
        (void)rasterise(list, cached, 200, 120);
    }
    EXPECT_EQ(gaussianBlurCount() - before, 3);
    EXPECT_EQ(shadows->bytes(), 0u);
}

// The cache holds no more bytes than it was given, dropping its oldest shadows.
TEST(ShadowCache, KeepsWithinItsBytes)
{
    auto one = std::make_shared<ShadowCache>();
    DrawListPainter measuring;
    measuring.setShadowCache(one);
    (void)frameAt(20.1, 30, measuring);
    (void)frameAt(20.1, 30, measuring);
    const size_t entry = one->bytes();
    ASSERT_GT(entry, 0u);

    auto shadows = std::make_shared<ShadowCache>(entry * 5 / 2);
    DrawListPainter cached;
    cached.setShadowCache(shadows);
    (void)frameAt(20.1, 30, cached);
    for (int i = 0; i < 4; ++i) // four quarter pixels: four shadows
        (void)frameAt(20.1 + 0.25 * i, 30, cached);
    EXPECT_EQ(shadows->shifts(), 3);
    // Two shadows fit (a moved one is a pixel wider and taller).
    EXPECT_LE(shadows->bytes(), entry * 5 / 2);
    EXPECT_GT(shadows->bytes(), entry * 3 / 2);
    // The newest two stay, the oldest went and is moved anew from a newer one.
    (void)frameAt(20.85, 30, cached);
    EXPECT_EQ(shadows->shifts(), 3);
    (void)frameAt(20.1, 30, cached);
    EXPECT_EQ(shadows->shifts(), 4);
    EXPECT_LE(shadows->bytes(), entry * 5 / 2);
}

// Filled ahead, every quarter pixel holds the shadow moved from the first entry to
// its middle: frames at any fraction draw from the cache without blurring or moving a
// shadow, within the bound of a quarter-pixel move along both axes; a whole-pixel move
// still draws the first entry, exactly. A cache with room for only some quarters
// fills what fits and pushes nothing out.
TEST(ShadowCache, FilledQuarterPixelsServeEveryFractionWithoutMovingAShadow)
{
    auto shadows = std::make_shared<ShadowCache>();
    DrawListPainter cached;
    cached.setShadowCache(shadows);
    (void)frameAt(20.1, 30.3, cached);
    (void)frameAt(20.1, 30.3, cached);
    const size_t entry = shadows->bytes();
    ASSERT_GT(entry, 0u);
    EXPECT_EQ(shadows->fillPhases(), ShadowCache::kPhases * ShadowCache::kPhases - 1);
    EXPECT_EQ(shadows->fillPhases(), 0);
    const int64_t shifts = shadows->shifts();
    const int64_t hits = shadows->hits();
    const int64_t before = gaussianBlurCount();
    const int bound = int(std::ceil(std::sqrt(2.0) * shiftBound(0x99, 4)));
    int largest = 0;
    for (int i = 1; i < 24; ++i) {
        const double x = 20 + 2.37 * i; // every quarter, in no order
        const double y = 30 + 0.61 * i;
        largest = std::max(largest, largestChannelDifference(frameAt(x, y, cached), frameAt(x, y, DrawListPainter())));
    }
    EXPECT_LE(largest, bound);
    EXPECT_EQ(shadows->shifts(), shifts);
    EXPECT_EQ(shadows->hits() - hits, 23);
    EXPECT_EQ(gaussianBlurCount() - before, 23); // the fresh frames' blurs only
    EXPECT_EQ(largestChannelDifference(frameAt(27.1, 31.3, cached), frameAt(27.1, 31.3, DrawListPainter())), 0);

    // Room for the first entry and about two moved ones (a pixel wider and taller).
    auto small = std::make_shared<ShadowCache>(entry * 13 / 4);
    DrawListPainter smallPainter;
    smallPainter.setShadowCache(small);
    (void)frameAt(20.1, 30.3, smallPainter);
    (void)frameAt(20.1, 30.3, smallPainter);
    const int made = small->fillPhases();
    EXPECT_GE(made, 1);
    EXPECT_LE(made, 2);
    EXPECT_LE(small->bytes(), entry * 13 / 4);
    EXPECT_EQ(largestChannelDifference(frameAt(25.1, 30.3, smallPainter), frameAt(25.1, 30.3, DrawListPainter())), 0);
}

// Moved by a fraction of a pixel: the weights of the four pixels it now covers.
TEST(ShadowCache, ShiftsByAFractionOfAPixelBilinearly)
{
    QImage dot(3, 3, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    dot.setPixel(1, 1, 0xFFFFFFFF);
    const QImage moved = shiftedBySubpixel(dot, 0.25, 0.5);
    ASSERT_EQ(moved.size(), QSize(4, 4));
    const auto alphaAt = [&](int x, int y) { return qAlpha(moved.pixel(x, y)); };
    EXPECT_EQ(alphaAt(1, 1), 96); // 255 * 0.75 * 0.5
    EXPECT_EQ(alphaAt(2, 1), 32); // 255 * 0.25 * 0.5
    EXPECT_EQ(alphaAt(1, 2), 96);
    EXPECT_EQ(alphaAt(2, 2), 32);
    EXPECT_EQ(alphaAt(0, 0) + alphaAt(3, 3) + alphaAt(0, 1) + alphaAt(1, 0) + alphaAt(1, 3) + alphaAt(3, 1), 0);
    EXPECT_EQ(shiftedBySubpixel(dot, 0, 0).copy(0, 0, 3, 3), dot);
}

} // namespace shadow_cache_test
