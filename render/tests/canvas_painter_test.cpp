#include "render/backends/draw_list_painter.h"
#include "render/canvas/canvas.h"
#include "render/canvas/helper_threads.h"
#include "render/canvas/path_raster.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/fonts/font_registry.h"
#include "render/raster/slide_raster.h"
#include "render/tests/gui_app.h"
#include "render/tests/pooled_threads.h"

#include "model/geometry/affine.h"
#include "model/geometry/path_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <chrono>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

namespace canvas_painter_test {

using namespace pellavo;
using namespace pellavo::render;
using model::PathData;

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

DrawOpRef rectOp(double x, double y, double w, double h, uint32_t argb)
{
    return DrawPath::make(QString(), PathData::rect(x, y, w, h), SolidFill::make(argb));
}

std::shared_ptr<const DrawList> listOf(std::vector<DrawOpRef> ops, uint32_t background = 0, double width = 100,
                                       double height = 100)
{
    return std::make_shared<const DrawList>(model::Box{0, 0, width, height}, std::move(ops), background,
                                            QStringLiteral("s"));
}

// The list at one pixel per unit (or at scale), straight ARGB.
QImage paint(const DrawList& list, const DrawListPainter& painter = DrawListPainter(), double scale = 1)
{
    return rasterise(list, painter, int(std::lround(list.box.width * scale)),
                     int(std::lround(list.box.height * scale)))
        .convertToFormat(QImage::Format_ARGB32);
}

// A picture of one colour per quadrant (red, green / blue, white), straight ARGB.
QImage quadrants(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, y < side / 2 ? (x < side / 2 ? 0xFFFF0000 : 0xFF00FF00)
                                              : (x < side / 2 ? 0xFF0000FF : 0xFFFFFFFF));
    return image;
}

::testing::AssertionResult near(QRgb actual, QRgb expected, int tolerance = 2)
{
    const int d = std::max({std::abs(qRed(actual) - qRed(expected)), std::abs(qGreen(actual) - qGreen(expected)),
                            std::abs(qBlue(actual) - qBlue(expected)), std::abs(qAlpha(actual) - qAlpha(expected))});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not 0x" << expected;
}

double normalCdf(double x)
{
    return 0.5 * (1 + std::erf(x / std::sqrt(2.0)));
}

} // namespace

TEST(CanvasPainter, BackgroundOnlyWhenAskedAndNotTransparent)
{
    EXPECT_EQ(qAlpha(paint(*listOf({}, 0x00FFFFFF)).pixel(50, 50)), 0);
    EXPECT_TRUE(near(paint(*listOf({}, 0xFF102030)).pixel(50, 50), 0xFF102030, 0));

    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter qp(&image);
        Canvas canvas(qp);
        DrawListPainter().paintList(canvas, *listOf({rectOp(10, 10, 10, 10, kBlue)}, 0xFF102030), false);
    }
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0);
    EXPECT_TRUE(near(image.pixel(15, 15), kBlue, 0));
}

TEST(CanvasPainter, GroupOpacityBlendsChildrenAsOneLayer)
{
    const auto group = DrawGroup::make(std::nullopt,
                                       std::vector<DrawOpRef>{rectOp(10, 10, 40, 40, kRed), rectOp(30, 30, 40, 40, kRed)},
                                       std::nullopt, 0.5);
    const QImage image = paint(*listOf({group}));
    // The overlap is as faint as either square alone: the squares meet inside the
    // layer before it fades, instead of fading one over the other.
    EXPECT_TRUE(near(image.pixel(20, 20), qRgba(255, 0, 0, 128), 1));
    EXPECT_TRUE(near(image.pixel(40, 40), qRgba(255, 0, 0, 128), 1));

    const auto hidden = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{rectOp(10, 10, 40, 40, kRed)},
                                        std::nullopt, 0.0);
    EXPECT_EQ(qAlpha(paint(*listOf({hidden})).pixel(20, 20)), 0);
}

TEST(CanvasPainter, GroupsTransformThenClipWithSoftEdges)
{
    // The clip is in the group's space: the diagonal cut of a triangle, scaled by 2.
    const auto group = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{rectOp(0, 0, 50, 50, kRed)},
                                       model::Affine::scale(2, 2), 1.0, PathData::polygon({{0, 0}, {50, 0}, {0, 50}}));
    const QImage image = paint(*listOf({group}));
    EXPECT_TRUE(near(image.pixel(10, 10), kRed, 0));
    EXPECT_EQ(qAlpha(image.pixel(60, 60)), 0);
    int partial = 0;
    for (int x = 0; x < 100; ++x)
        partial += qAlpha(image.pixel(x, 99 - x)) > 0 && qAlpha(image.pixel(x, 99 - x)) < 255;
    EXPECT_GT(partial, 50); // the edge is anti-aliased
}

TEST(CanvasPainter, LayersLandInPlaceOnHighDensityDevices)
{
    // A device of 2 pixels per logical unit, as a widget on a dense screen.
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    const auto faded = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{rectOp(10, 10, 40, 40, kRed)},
                                       std::nullopt, 0.5, std::nullopt, DrawShadow{0xFF0000FF, 0, 50, 0});
    {
        QPainter qp(&image);
        Canvas canvas(qp);
        DrawListPainter().paintList(canvas, *listOf({faded}));
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(near(image.pixel(21, 21), qRgba(255, 0, 0, 128), 1));
    EXPECT_TRUE(near(image.pixel(98, 98), qRgba(255, 0, 0, 128), 1));
    EXPECT_EQ(qAlpha(image.pixel(18, 18)), 0);
    EXPECT_TRUE(near(image.pixel(150, 50), kBlue, 0)); // the shadow, 50 units to the right
    EXPECT_EQ(qAlpha(image.pixel(150, 102)), 0);
}

TEST(CanvasPainter, ShadowsAreTintedOffsetCopiesBlurredWithAGaussian)
{
    const std::vector<DrawOpRef> square{rectOp(20, 20, 40, 40, kBlue)};
    // blur 0: a sharp copy moved by (dx, dy) under the children.
    const auto sharp = DrawGroup::make(std::nullopt, square, std::nullopt, 1.0, std::nullopt,
                                       DrawShadow{0xFF00FF00, 0, 10, 15});
    const QImage sharpImage = paint(*listOf({sharp}));
    EXPECT_TRUE(near(sharpImage.pixel(65, 70), 0xFF00FF00, 0));
    EXPECT_TRUE(near(sharpImage.pixel(40, 40), kBlue, 0));
    EXPECT_EQ(qAlpha(sharpImage.pixel(65, 20)), 0);
    EXPECT_EQ(qAlpha(sharpImage.pixel(29, 75)), 0);

    const auto invisible = DrawGroup::make(std::nullopt, square, std::nullopt, 1.0, std::nullopt,
                                           DrawShadow{0x0000FF00, 4, 10, 15});
    EXPECT_EQ(paint(*listOf({invisible})), paint(*listOf(square)));

    // blur 8 is a Gaussian of sigma 4; at scale 2, 8 device pixels. Across the shadow's
    // right edge (x = 250 device pixels) alpha follows the normal distribution.
    const auto big = std::vector<DrawOpRef>{rectOp(10, 10, 80, 80, kBlue)};
    const auto soft = DrawGroup::make(std::nullopt, big, std::nullopt, 1.0, std::nullopt,
                                      DrawShadow{0xFF000000, 8, 35, 0});
    const QImage softImage = paint(*listOf({soft}, 0, 200, 100), DrawListPainter(), 2);
    for (const double d : {-16.0, -8.0, 0.0, 8.0, 16.0}) {
        const double expected = 255 * (1 - normalCdf(d / 8));
        const int x = int(250 + d);
        EXPECT_NEAR(qAlpha(softImage.pixel(x, 100)), expected, 255 * 0.03) << "at " << d;
    }
}

TEST(CanvasPainter, GaussianBlurSpreadsAnImpulseAsTheNormalCurve)
{
    for (const double sigma : {1.0, 6.0}) {
        QImage image(101, 101, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // A bar one pixel wide: the blur across it is the one-dimensional kernel.
        for (int y = 0; y < 101; ++y)
            image.setPixel(50, y, 0xFFFFFFFF);
        gaussianBlur(image, sigma);
        double total = 0;
        for (int x = 0; x < 101; ++x) {
            const double expected = 255 * std::exp(-(x - 50) * (x - 50) / (2 * sigma * sigma))
                / (sigma * std::sqrt(2 * 3.141592653589793));
            EXPECT_NEAR(qAlpha(image.pixel(x, 50)), expected, 2 + expected * 0.06) << sigma << " at " << x;
            total += qAlpha(image.pixel(x, 50));
        }
        EXPECT_NEAR(total, 255, 10);
    }
}

// Three box passes along each row, then three down each column, in integers:
// boxes of the standard width d for the sigma (an even d split around the pixel),
// each sum rounded to nearest with halves up, zeros beyond the edges.
QImage boxBlurredByHand(const QImage& source, double sigma)
{
    const int d = int(std::floor(sigma * 3 * std::sqrt(2 * 3.141592653589793) / 4 + 0.5));
    const std::vector<std::pair<int, int>> boxes = d % 2 == 1
        ? std::vector<std::pair<int, int>>(3, {d / 2, d / 2})
        : std::vector<std::pair<int, int>>{{d / 2, d / 2 - 1}, {d / 2 - 1, d / 2}, {d / 2, d / 2}};
    const int w = source.width();
    const int h = source.height();
    std::vector<int> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                px[(size_t(y) * w + x) * 4 + c] = source.constScanLine(y)[x * 4 + c];
    const auto pass = [&](bool rows, int lo, int hi) {
        std::vector<int> out(px.size());
        const int lines = rows ? h : w;
        const int n = rows ? w : h;
        for (int line = 0; line < lines; ++line)
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int j = std::max(0, i - lo); j <= std::min(n - 1, i + hi); ++j)
                        sum += px[((rows ? size_t(line) * w + j : size_t(j) * w + line)) * 4 + c];
                    const int width = lo + hi + 1;
                    out[((rows ? size_t(line) * w + i : size_t(i) * w + line)) * 4 + c] = (sum + width / 2) / width;
                }
        px = std::move(out);
    };
    for (const bool rows : {true, false})
        for (const auto& [lo, hi] : boxes)
            pass(rows, lo, hi);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                out.scanLine(y)[x * 4 + c] = uint8_t(px[(size_t(y) * w + x) * 4 + c]);
    return out;
}

TEST(CanvasPainter, BoxBlurIsExactlyThreeRoundedBoxPassesEachWay)
{
    // Sigmas with even and odd box widths; images narrower and shorter than a box,
    // clear rows and columns, translucent noise.
    for (const double sigma : {2.0, 4.2, 5.0, 11.0}) {
        for (const QSize size : {QSize(1, 1), QSize(3, 40), QSize(57, 33)}) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            uint32_t seed = 2463534242u;
            for (int y = 0; y < size.height(); y += 2)
                for (int x = 1; x < size.width(); ++x) {
                    seed ^= seed << 13;
                    seed ^= seed >> 17;
                    seed ^= seed << 5;
                    image.setPixel(x, y, qPremultiply(seed | (x % 5 == 0 ? 0xFF000000u : 0)));
                }
            const QImage expected = boxBlurredByHand(image, sigma);
            gaussianBlur(image, sigma);
            EXPECT_EQ(image, expected) << "sigma " << sigma << " at " << size.width() << "x" << size.height();
        }
    }
}

TEST(CanvasPainter, BlurredContentInsideClearMarginsIsTheWholeImageBlurred)
{
    // A shadow's layer: content in a clear margin, nearer one edge than the
    // passes reach or far from all of them; a lone pixel; uneven boxes (sigma 2
    // and 5.3 give even widths, split unevenly around the pixel).
    struct Case {
        QSize size;
        QRect content;
    };
    const std::vector<Case> cases{
        {QSize(90, 70), QRect(30, 25, 20, 15)}, {QSize(90, 70), QRect(2, 60, 30, 10)},
        {QSize(90, 70), QRect(85, 0, 5, 3)},    {QSize(64, 64), QRect(40, 9, 1, 1)},
        {QSize(40, 200), QRect(0, 90, 40, 4)},
    };
    for (const double sigma : {2.0, 3.0, 5.3, 8.0}) {
        for (const Case& c : cases) {
            QImage image(c.size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            uint32_t seed = 362436069u;
            for (int y = c.content.top(); y <= c.content.bottom(); ++y)
                for (int x = c.content.left(); x <= c.content.right(); ++x) {
                    seed ^= seed << 13;
                    seed ^= seed >> 17;
                    seed ^= seed << 5;
                    image.setPixel(x, y, qPremultiply(seed | ((x + y) % 3 == 0 ? 0xFF000000u : 0)));
                }
            const QImage expected = boxBlurredByHand(image, sigma);
            gaussianBlur(image, sigma);
            EXPECT_EQ(image, expected) << "sigma " << sigma << " with content at " << c.content.x() << ","
                                       << c.content.y() << " of " << c.size.width() << "x" << c.size.height();
        }
    }
}

TEST(CanvasPainter, BlurSpreadOverHelperThreadsGivesTheSamePixels)
{
    // Helpers that tell how many of them took part.
    struct CountedHelpers final : TaskHelpers {
        HelperThreads threads{3, "pellavo.blurtest"};
        std::atomic<int> lent{0};
        [[nodiscard]] int idle() const override { return threads.idle(); }
        int lend(const std::shared_ptr<SharedTasks>& tasks, int most) override
        {
            const int n = threads.lend(tasks, most);
            lent += n;
            return n;
        }
    };
    CountedHelpers helpers;
    // Sizes whose rows and columns do not cut evenly into bands and strips of
    // four pixels; content up to an edge and inside a margin.
    struct Case {
        QSize size;
        QRect content;
    };
    for (const Case& c : {Case{QSize(301, 203), QRect(0, 0, 301, 203)}, Case{QSize(257, 390), QRect(40, 33, 170, 300)},
                          Case{QSize(640, 90), QRect(500, 10, 140, 80)}}) {
        for (const double sigma : {2.0, 6.5}) {
            QImage image(c.size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            uint32_t seed = 521288629u;
            for (int y = c.content.top(); y <= c.content.bottom(); ++y)
                for (int x = c.content.left(); x <= c.content.right(); ++x) {
                    seed ^= seed << 13;
                    seed ^= seed >> 17;
                    seed ^= seed << 5;
                    if (seed % 7 != 0)
                        image.setPixel(x, y, qPremultiply(seed | (x % 4 == 0 ? 0xFF000000u : 0)));
                }
            const QImage expected = boxBlurredByHand(image, sigma);
            const int before = helpers.lent;
            {
                const BlurHelpScope scope(&helpers, 3);
                gaussianBlur(image, sigma);
            }
            EXPECT_GT(helpers.lent, before) << "no helper took part";
            EXPECT_EQ(image, expected) << "sigma " << sigma << " at " << c.size.width() << "x" << c.size.height();
        }
    }
    EXPECT_EQ(BlurHelpScope::current(), nullptr);
}

// Below sigma 2 the blur is the exact kernel: weights exp(-i^2 / 2 sigma^2) out to
// ceil(3 sigma), normalised, summed along each row and then down each column in single
// floats from the lowest neighbour up, each sum rounded half away from zero.
QImage kernelBlurredByHand(const QImage& source, double sigma)
{
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(i * i) / (2 * sigma * sigma));
        kernel[size_t(i + radius)] = float(w);
        total += w;
    }
    for (float& w : kernel)
        w = float(w / total);
    const int w = source.width();
    const int h = source.height();
    std::vector<int> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x)
            px[size_t(y) * w * 4 + x] = source.constScanLine(y)[x];
    const auto pass = [&](bool rows) {
        std::vector<int> out(px.size());
        const int lines = rows ? h : w;
        const int n = rows ? w : h;
        for (int line = 0; line < lines; ++line)
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 4; ++c) {
                    float sum = 0;
                    for (int j = std::max(0, i - radius); j <= std::min(n - 1, i + radius); ++j)
                        sum += kernel[size_t(j - i + radius)]
                            * float(px[((rows ? size_t(line) * w + j : size_t(j) * w + line)) * 4 + c]);
                    out[((rows ? size_t(line) * w + i : size_t(i) * w + line)) * 4 + c] =
                        int(std::min(std::lround(sum), 255L));
                }
        px = std::move(out);
    };
    pass(true);
    pass(false);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x)
            out.scanLine(y)[x] = uint8_t(px[size_t(y) * w * 4 + x]);
    return out;
}

TEST(CanvasPainter, SmallBlursAreExactlyTheRoundedKernelSumsEachWay)
{
    // Widths that leave one to three pixels past each run of four; opaque and
    // translucent noise with clear rows between, and a solid block whose sums land
    // on halves and on 255.
    for (const double sigma : {0.4, 1.0, 1.37, 1.99}) {
        for (const QSize size : {QSize(1, 1), QSize(3, 40), QSize(57, 33), QSize(70, 9)}) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            uint32_t seed = 88172645u;
            for (int y = 0; y < size.height(); y += 2)
                for (int x = 0; x < size.width(); ++x) {
                    seed ^= seed << 13;
                    seed ^= seed >> 17;
                    seed ^= seed << 5;
                    image.setPixel(x, y, x < 6 ? 0xFFFFFFFFu : qPremultiply(seed | (x % 5 == 0 ? 0xFF000000u : 0)));
                }
            const QImage expected = kernelBlurredByHand(image, sigma);
            gaussianBlur(image, sigma);
            EXPECT_EQ(image, expected) << "sigma " << sigma << " at " << size.width() << "x" << size.height();
        }
    }
}

TEST(CanvasPainter, StrokeAlignmentKeepsToItsSideOfClosedPaths)
{
    const auto stroked = [](const PathData& path, DrawStrokeAlign align) {
        DrawStroke stroke;
        stroke.width = 6;
        stroke.argb = kRed;
        stroke.alignment = align;
        return paint(*listOf({DrawPath::make(QString(), path, nullptr, stroke)}));
    };
    const PathData square = PathData::rect(30, 30, 40, 40);
    const QImage outside = stroked(square, DrawStrokeAlign::outside);
    EXPECT_EQ(qAlpha(outside.pixel(31, 50)), 0);
    EXPECT_TRUE(near(outside.pixel(26, 50), kRed, 0));
    EXPECT_EQ(qAlpha(outside.pixel(23, 50)), 0);

    const QImage inside = stroked(square, DrawStrokeAlign::inside);
    EXPECT_EQ(qAlpha(inside.pixel(28, 50)), 0);
    EXPECT_TRUE(near(inside.pixel(33, 50), kRed, 0));
    EXPECT_EQ(qAlpha(inside.pixel(37, 50)), 0);

    const QImage centred = stroked(square, DrawStrokeAlign::center);
    EXPECT_TRUE(near(centred.pixel(28, 50), kRed, 0));
    EXPECT_TRUE(near(centred.pixel(31, 50), kRed, 0));

    // An open path is stroked centred whatever its alignment.
    EXPECT_EQ(stroked(PathData::line(10, 50, 90, 50), DrawStrokeAlign::outside),
              stroked(PathData::line(10, 50, 90, 50), DrawStrokeAlign::center));
}

TEST(CanvasPainter, DashesAlternateFromEachContourStart)
{
    QPainterPath line;
    line.moveTo(0, 0);
    line.lineTo(30, 0);
    // Each piece of the dashed path as (start x, end x).
    const auto pieces = [](const QPainterPath& path) {
        std::vector<std::pair<double, double>> out;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.isMoveTo())
                out.emplace_back(e.x, e.x);
            else
                out.back().second = e.x;
        }
        return out;
    };
    for (const std::vector<double>& solid : {std::vector<double>{0, 3}, std::vector<double>{4}})
        EXPECT_EQ(dashedUiPath(line, solid), line);

    const std::vector<std::pair<double, double>> expected{{0, 5}, {7, 8}, {13, 15}, {16, 21}, {23, 24}, {29, 30}};
    const auto got = pieces(dashedUiPath(line, {5, 2, 1}));
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(got[i].second, expected[i].second, 1e-9) << i;
    }

    // A closed square dashes its closing side too, from the start of the contour.
    QPainterPath square;
    square.addRect(0, 0, 10, 10);
    const QPainterPath dashed = dashedUiPath(square, {30, 5});
    ASSERT_GE(dashed.elementCount(), 2);
    const QPainterPath::Element from = dashed.elementAt(dashed.elementCount() - 2);
    const QPainterPath::Element to = dashed.elementAt(dashed.elementCount() - 1);
    EXPECT_TRUE(from.isMoveTo()); // the last dash runs up the closing side, (0, 5) to (0, 0)
    EXPECT_NEAR(from.x, 0, 1e-9);
    EXPECT_NEAR(from.y, 5, 1e-9);
    EXPECT_NEAR(to.x, 0, 1e-9);
    EXPECT_NEAR(to.y, 0, 1e-9);

    // Tiny dashes stop after 200000 entries per contour: 100000 dashes.
    EXPECT_EQ(pieces(dashedUiPath(line, {1e-6, 1e-6})).size(), 100000u);
}

TEST(CanvasPainter, TextRunsDrawTheirGlyphsOnTheirBaselineWithDecorations)
{
    gui_app::loadedRegistry();
    const auto textList = [](DrawTextRun run) {
        return listOf({DrawText::make(std::nullopt, {std::move(run)}, model::Affine::translation(10, 0))}, 0, 200,
                      100);
    };
    DrawTextRun run;
    run.text = QStringLiteral("HHHH");
    run.x = 5;
    run.baselineY = 60;
    run.family = QStringLiteral("Pellavo Inter regular");
    run.size = 30;
    run.argb = kBlue;
    const QImage plain = paint(*textList(run));
    int top = 100;
    int bottom = -1;
    int left = 200;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (qAlpha(plain.pixel(x, y)) > 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
    EXPECT_EQ(bottom, 59);             // "H" sits on the baseline
    EXPECT_NEAR(top, 60 - 22, 2);      // Inter's capitals are about 0.73 em tall
    EXPECT_GE(left, 15);               // run x plus the text transform, plus the side bearing
    EXPECT_LE(left, 20);

    // Decorations run across the spaces, where no glyph hides them.
    run.text = QStringLiteral("H          H");
    const QImage spaced = paint(*textList(run));
    DrawTextRun decorated = run;
    decorated.underline = true;
    decorated.strike = true;
    const QImage lines = paint(*textList(decorated));
    std::vector<int> rows;
    for (int y = 0; y < 100; ++y) {
        int added = 0;
        for (int x = 0; x < 200; ++x)
            if (qAlpha(lines.pixel(x, y)) > 128 && qAlpha(spaced.pixel(x, y)) < 128) {
                EXPECT_EQ(qRgb(qRed(lines.pixel(x, y)), 0, qBlue(lines.pixel(x, y))), qRgb(0, 0, 255));
                ++added;
            }
        if (added > 40)
            rows.push_back(y);
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(rows.back(), 60);  // the underline below the baseline
    EXPECT_LT(rows.front(), 55); // the strike-through across the letters
    EXPECT_GT(rows.front(), 40);

    // Under a scaling transform the bars stay under and across the text, nowhere else.
    const QImage spacedTwice = paint(*textList(run), DrawListPainter(), 2);
    const QImage linesTwice = paint(*textList(decorated), DrawListPainter(), 2);
    int glyphLeft = 400;
    int glyphRight = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            if (qAlpha(spacedTwice.pixel(x, y)) > 0) {
                glyphLeft = std::min(glyphLeft, x);
                glyphRight = std::max(glyphRight, x);
            }
    int stray = 0;
    int strikeRows = 0;
    int underlineRows = 0;
    for (int y = 0; y < 200; ++y) {
        int added = 0;
        for (int x = 0; x < 400; ++x) {
            const bool drawn = qAlpha(linesTwice.pixel(x, y)) > 128;
            stray += drawn && (x < glyphLeft - 8 || x > glyphRight + 8); // side bearings
            added += drawn && qAlpha(spacedTwice.pixel(x, y)) < 128;
        }
        if (added > 80) {
            strikeRows += y > 80 && y < 110; // baseline at 120
            underlineRows += y > 120 && y < 140;
            EXPECT_TRUE((y > 80 && y < 110) || (y > 120 && y < 140)) << "bar row " << y;
        }
    }
    EXPECT_EQ(stray, 0);
    EXPECT_GE(strikeRows, 1);
    EXPECT_GE(underlineRows, 1);

    DrawTextRun clear = run;
    clear.argb = 0x000000FF;
    DrawTextRun empty = run;
    empty.text.clear();
    empty.underline = true;
    EXPECT_EQ(paint(*textList(clear)), paint(*listOf({}, 0, 200, 100)));
    EXPECT_EQ(paint(*textList(empty)), paint(*listOf({}, 0, 200, 100)));
}

TEST(CanvasPainter, PicturesWithoutResolverArePlaceholdersAndOtherFillsStillDraw)
{
    DrawImageSpec spec;
    spec.assetId = QStringLiteral("a");
    spec.width = 30;
    spec.height = 20;
    spec.transform = model::Affine::translation(5, 5);
    spec.opacity = 0; // a missing picture shows its placeholder even so
    const auto image = DrawImage::make(std::nullopt, spec);
    const auto pictureFill = DrawPath::make(
        QString(), PathData::rect(50, 50, 20, 20), ImageFill::make(QStringLiteral("b"), {}, false, 0.75, 1));
    const auto gradient = DrawPath::make(
        QString(), PathData::rect(0, 80, 100, 20), LinearGradientFill::make({{0, kRed}, {1, kBlue}}, 0));
    const QImage out = paint(*listOf({image, pictureFill, gradient}));
    // Compared after the premultiplied round trip, which moves grey 128 at alpha 31.
    EXPECT_TRUE(near(out.pixel(20, 15), DrawListPainter::kPlaceholderArgb, 5));
    EXPECT_TRUE(near(out.pixel(60, 60), DrawListPainter::kPlaceholderArgb, 5));
    EXPECT_EQ(qAlpha(out.pixel(40, 40)), 0);
    EXPECT_GT(qRed(out.pixel(5, 90)), 200);
    EXPECT_GT(qBlue(out.pixel(95, 90)), 200);
}

TEST(CanvasPainter, PicturesComeFromTheResolverAtTheirDevicePixelSize)
{
    struct Ask {
        QString id;
        double width;
        double height;
    };
    std::vector<Ask> asked;
    const QImage picture = quadrants(8);
    const DrawListPainter painter([&](const QString& id, double w, double h) {
        asked.push_back({id, w, h});
        return id == u"there" ? picture : QImage();
    });
    DrawImageSpec spec;
    spec.assetId = QStringLiteral("missing");
    spec.fallback = QStringLiteral("there");
    spec.width = 20;
    spec.height = 10;
    spec.crop = model::ImageCrop{0, 0, 0.5, 0.5}; // the red quadrant only
    spec.transform = model::Affine::translation(2, 3);
    const auto image = DrawImage::make(std::nullopt, spec);
    const auto scaled = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{image}, model::Affine::scale(2, 2));
    const QImage out = paint(*listOf({scaled}), painter, 1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].id, u"missing");
    EXPECT_EQ(asked[1].id, u"there");
    // 20 x 10 units, doubled by the group, half the picture shown: 80 x 40 pixels asked.
    EXPECT_DOUBLE_EQ(asked[1].width, 80);
    EXPECT_DOUBLE_EQ(asked[1].height, 40);
    EXPECT_TRUE(near(out.pixel(20, 10), kRed, 0));
    EXPECT_TRUE(near(out.pixel(24, 16), kRed, 0));

    // A zero-width crop asks for the largest decoding; opacity 0 draws nothing.
    asked.clear();
    spec.crop = model::ImageCrop{0, 0, 0, 1};
    spec.opacity = 0;
    const QImage none = paint(*listOf({DrawImage::make(std::nullopt, spec)}), painter);
    EXPECT_DOUBLE_EQ(asked.at(0).width, 20 / 1e-6);
    EXPECT_EQ(qAlpha(none.pixel(10, 8)), 0);
}

TEST(CanvasPainter, ColourMatrixAppliesOnlyWithTwentyEntries)
{
    QImage solidRed(4, 4, QImage::Format_ARGB32);
    solidRed.fill(kRed);
    const DrawListPainter painter([&](const QString&, double, double) { return solidRed; });
    // Red and blue swapped; the green row adds 0.2 of full scale.
    std::vector<double> swap{0, 0, 1, 0, 0, 0, 1, 0, 0, 51, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    const auto drawn = [&](std::vector<double> matrix) {
        DrawImageSpec spec;
        spec.assetId = QStringLiteral("p");
        spec.width = 10;
        spec.height = 10;
        spec.colorMatrix = std::move(matrix);
        return paint(*listOf({DrawImage::make(std::nullopt, spec)}, 0, 10, 10), painter).pixel(5, 5);
    };
    EXPECT_TRUE(near(drawn(swap), qRgba(0, 51, 255, 255), 1));
    std::vector<double> shorter(swap.begin(), swap.end() - 1);
    std::vector<double> longer = swap;
    longer.push_back(0);
    EXPECT_TRUE(near(drawn(shorter), kRed, 0));
    EXPECT_TRUE(near(drawn(longer), kRed, 0));
}

TEST(CanvasPainter, TiledPictureFillRepeatsEverySeventyTwoUnitsForNinetySixPixels)
{
    const QImage picture = quadrants(96);
    const DrawListPainter painter([&](const QString&, double, double) { return picture; });
    const auto fill = ImageFill::make(QStringLiteral("t"), {}, true, 0.75, 1,
                                      FillSpace{model::Box{10, 10, 200, 200}, model::Affine::identity});
    const QImage out = paint(*listOf({DrawPath::make(QString(), PathData::rect(0, 0, 200, 200), fill)}, 0, 200, 200),
                             painter);
    EXPECT_EQ(qAlpha(out.pixel(5, 5)), 255); // the tiles cover the path before the box's origin too
    for (const auto& [x, y, argb] : {std::tuple{20, 20, kRed}, std::tuple{20 + 72, 20, kRed},
                                     std::tuple{20, 20 + 72, kRed}, std::tuple{60, 20, 0xFF00FF00u},
                                     std::tuple{20, 60, kBlue}, std::tuple{60 + 72, 60 + 72, 0xFFFFFFFFu}})
        EXPECT_TRUE(near(out.pixel(x, y), argb, 0)) << x << "," << y;
}

// A tile is 0.75 units per source pixel wherever it is drawn: the resolver's decode,
// smaller than the source or as big, only changes how sharp it is.
TEST(CanvasPainter, TiledPictureFillKeepsItsTileSizeWhateverSizeThePictureWasDecodedAt)
{
    constexpr int kSource = 64; // the picture's own pixels; the tile is 48 units
    struct Case {
        const char* name;
        int decoded; // the side the resolver answers with; 0: the side asked, up to the source
        bool tellsSource;
        double scale; // device pixels per unit
        double shapeSide;
    };
    const Case cases[] = {
        {"the source itself", kSource, true, 2, 400},
        {"a quarter-size decode", 16, true, 2, 400},
        {"a quarter-size decode on a thumbnail", 16, true, 0.25, 400},
        {"a plain image, which is its own source", kSource, false, 2, 400},
        {"decoded at the size asked, in a shape smaller than a tile", 0, true, 1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> asked;
        const DrawListPainter painter([&](const QString&, double w, double h) -> ResolvedPicture {
            asked.emplace_back(w, h);
            const int side = c.decoded > 0 ? c.decoded : std::min(int(std::ceil(std::max(w, h))), kSource);
            return {quadrants(side), c.tellsSource ? QSize(kSource, kSource) : QSize()};
        });
        const auto fill = ImageFill::make(QStringLiteral("t"), {}, true, 0.75, 1);
        const auto shape
            = DrawPath::make(QString(), PathData::rect(0, 0, c.shapeSide, std::min(c.shapeSide, 100.0)), fill);
        const auto list = listOf({shape}, 0, 400, 100);
        const QImage out = paint(*list, painter, c.scale);
        const double period = 0.75 * kSource * c.scale;
        // Along a row through the red and green quadrants, red runs start every period
        // and end half a period later.
        const int y = int(period / 4);
        const int across = int(std::lround(c.shapeSide * c.scale));
        const auto red = [&](int x) { return qRed(out.pixel(x, y)) > 128 && qGreen(out.pixel(x, y)) < 128; };
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < across; ++x)
            if (red(x) && (x == 0 || !red(x - 1)))
                runs.emplace_back(x, across);
            else if (!red(x) && x > 0 && red(x - 1))
                runs.back().second = x;
        const size_t tiles = size_t(std::ceil(across / period));
        EXPECT_EQ(runs.size(), tiles);
        if (runs.size() != tiles)
            continue;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_NEAR(runs[i].first, i * period, 1) << "run " << i;
            if (runs[i].second < across) {
                EXPECT_NEAR(runs[i].second, (i + 0.5) * period, 1) << "run " << i;
            }
        }
        if (c.decoded == 0) { // the tile was asked for at the device pixels it covers
            EXPECT_EQ(asked.back(), (std::pair<double, double>(48, 48)));
        }
    }
}

// Told the sizes of the resolver's answers beforehand, a tiled fill whose own size
// would answer less than its tile needs asks for the tile's size alone, instead of
// decoding the picture at the fill's size first to learn the source's; the pixels are
// those painted without being told, whatever the case.
TEST(CanvasPainter, TiledPictureFillToldThePictureSizesAsksOnceForWhatItDraws)
{
    gui_app::ensureGuiApp();
    static constexpr int kSource = 64; // the tile is 48 units
    using Asks = std::vector<std::pair<double, double>>;
    struct Case {
        const char* name;
        double scale; // device pixels per unit
        double shapeSide;
        bool sizerTells;
        bool failsAtTileSize;
        Asks toldAsks;
    };
    const Case cases[] = {
        {"a shape smaller than its tile", 2, 30, true, false, {{64, 64}}},
        {"the fill's size holds the tile already", 2, 400, true, false, {{800, 200}}},
        {"a thumbnail, whose tile needs fewer pixels", 0.25, 400, true, false, {{100, 25}}},
        {"a sizer that cannot tell", 2, 30, false, false, {{60, 60}, {64, 64}}},
        {"the tile's size does not decode: the fill's size is drawn", 2, 30, true, true, {{64, 64}, {60, 60}, {64, 64}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Asks asked;
        const auto side = [](double w, double h) { return std::min(int(std::ceil(std::max(w, h))), kSource); };
        const PictureResolver resolver = [&](const QString&, double w, double h) -> ResolvedPicture {
            asked.emplace_back(w, h);
            if (c.failsAtTileSize && w == kSource && h == kSource)
                return {};
            return {quadrants(side(w, h)), QSize(kSource, kSource)};
        };
        const auto fill = ImageFill::make(QStringLiteral("t"), {}, true, 0.75, 1);
        const auto list = listOf({DrawPath::make(QString(), PathData::rect(0, 0, c.shapeSide, std::min(c.shapeSide, 100.0)), fill)},
                                 0, 400, 100);
        const QImage untold = paint(*list, DrawListPainter(resolver), c.scale);
        asked.clear();
        DrawListPainter told(resolver);
        told.setPictureSizer([&](const QString&, double w, double h) -> std::optional<PictureSizes> {
            if (!c.sizerTells)
                return std::nullopt;
            return PictureSizes{QSize(side(w, h), side(w, h)), QSize(kSource, kSource)};
        });
        const QImage out = paint(*list, told, c.scale);
        EXPECT_EQ(asked, c.toldAsks);
        EXPECT_TRUE(out == untold) << "the pixels changed";
    }
}

TEST(CanvasPainter, StretchedPictureFillCoversItsSpaceClippedToThePath)
{
    const QImage picture = quadrants(10);
    const DrawListPainter painter([&](const QString&, double, double) { return picture; });
    const auto fill = ImageFill::make(QStringLiteral("s"), {}, false, 0.75, 1,
                                      FillSpace{model::Box{0, 0, 40, 40}, model::Affine::translation(10, 10)});
    const auto circle = DrawPath::make(QString(), PathData::rect(10, 10, 40, 20), fill);
    const QImage out = paint(*listOf({circle}), painter);
    EXPECT_TRUE(near(out.pixel(15, 15), kRed, 0));
    EXPECT_TRUE(near(out.pixel(45, 15), 0xFF00FF00, 0));
    EXPECT_EQ(qAlpha(out.pixel(15, 40)), 0); // the blue quadrant lies outside the path
}

// A dashed outline leaves its gaps, however many entries its pattern has: the
// two of a plain dash, the four of a dash-dot, and an odd count, which goes
// round twice (dash, gap, dash / gap, dash, gap).
TEST(CanvasPainter, DashedStrokesLeaveTheGapsOfTheirPattern)
{
    struct Case {
        const char* name;
        std::optional<std::vector<double>> dashes;
    };
    const std::vector<Case> cases{
        {"solid", std::nullopt},
        {"dash", std::vector<double>{6, 4}},
        {"dash dot", std::vector<double>{8, 3, 3, 3}},
        {"odd count", std::vector<double>{6, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawStroke stroke;
        stroke.width = 4;
        stroke.argb = 0xFF000000;
        stroke.dashes = c.dashes;
        const QImage out = paint(*listOf({DrawPath::make(QString(), PathData::line(10, 50, 90, 50), nullptr, stroke)},
                                         0xFFFFFFFF));
        std::vector<double> pattern = c.dashes.value_or(std::vector<double>{80, 0});
        if (pattern.size() % 2 == 1)
            pattern.insert(pattern.end(), pattern.begin(), pattern.end());
        int inked = 0;
        int gaps = 0;
        for (int x = 10; x < 90; ++x) {
            // Where the pixel's middle falls in the pattern; pixels astride an end are left out.
            const double along = x + 0.5 - 10;
            double start = 0;
            size_t entry = 0;
            while (start + pattern[entry % pattern.size()] <= along)
                start += pattern[entry++ % pattern.size()];
            const double end = start + pattern[entry % pattern.size()];
            if (along - start < 1 || end - along < 1)
                continue;
            const bool ink = entry % 2 == 0;
            const int gray = qGray(out.pixel(x, 50));
            EXPECT_EQ(gray < 64, ink) << "pixel " << x << " of the line: gray " << gray << ", "
                                      << (ink ? "a dash" : "a gap") << " expected";
            (ink ? inked : gaps) += 1;
        }
        EXPECT_GT(inked, 20);
        EXPECT_EQ(gaps > 0, c.dashes.has_value());
    }
}

} // namespace canvas_painter_test

namespace canvas_painter_paths_test {

using namespace pellavo;
using namespace pellavo::render;
using model::PathData;

// Paths built afresh for every op paint exactly what kept paths paint, drawn
// directly or recorded and played back, however long the path before it was.
TEST(CanvasPainter, PathsBuiltPerPaintDrawTheSamePixelsAsKeptPaths)
{
    DrawStroke dashed;
    dashed.width = 2.5;
    dashed.argb = 0xFF008000;
    dashed.dashes = std::vector<double>{4, 2};
    DrawStroke inside = dashed;
    inside.dashes.reset();
    inside.width = 3;
    inside.alignment = DrawStrokeAlign::inside;
    DrawStroke outside = inside;
    outside.alignment = DrawStrokeAlign::outside;
    const auto gradient = LinearGradientFill::make({{0, 0xFFFF0000}, {1, 0x800000FF}}, 30);
    std::vector<DrawOpRef> ops{
        DrawPath::make(QString(), PathData::sector({50, 50}, 10, 45, 20, 250), gradient, dashed),
        DrawPath::make(QString(), PathData::rect(10.3, 60.2, 0.4, 30.7), SolidFill::make(0xFF0000FF)),
        DrawPath::make(QString(), PathData::line(5, 5, 95, 40), nullptr, dashed),
        DrawPath::make(QString(), PathData::polygon({{60, 60}, {95, 70}, {70, 95}}), SolidFill::make(0xC0FF8000),
                       inside),
        DrawPath::make(QString(), PathData::rect(20, 20, 15, 15), nullptr, outside),
        DrawPath::make(QString(), PathData(), SolidFill::make(0xFFFF0000)),
        DrawGroup::make(std::nullopt,
                        std::vector<DrawOpRef>{DrawPath::make(QString(), PathData::sector({25, 25}, 0, 20, 0, 300),
                                                              SolidFill::make(0xFF00FFFF)),
                                               DrawPath::make(QString(), PathData::rect(0.5, 0.5, 3.2, 40),
                                                              SolidFill::make(0xFF000000))},
                        model::Affine::scale(1.5, 1.5), 0.7, PathData::polygon({{0, 0}, {60, 0}, {0, 60}})),
    };
    // Thin bars as a chart draws them, each a path of its own.
    for (int i = 0; i < 40; ++i)
        ops.push_back(DrawPath::make(QString(), PathData::rect(2.37 * i, 100 - 1.9 * i, 0.83, 1.9 * i),
                                     SolidFill::make(0xFF000000u | uint32_t(i * 0x060301))));
    const auto list = std::make_shared<const DrawList>(model::Box{0, 0, 100, 100}, std::move(ops), 0xFFFFFFFF,
                                                       QStringLiteral("s"));
    const DrawListPainter perPaint({}, DrawListPainter::Paths::perPaint);
    const QImage kept = rasterise(*list, DrawListPainter(), 150, 150);
    EXPECT_EQ(rasterise(*list, perPaint, 150, 150), kept);
    EXPECT_EQ(rasterise(*list, DrawListPainter::livePreviews(), 150, 150), kept);

    const auto recordedBy = [&](const DrawListPainter& painter) {
        auto picture = std::make_shared<CanvasPicture>();
        {
            Canvas recorder(*picture);
            painter.paintList(recorder, *list);
        }
        QImage image(150, 150, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter qp(&image);
        {
            Canvas canvas(qp);
            canvas.scale(1.5, 1.5);
            canvas.drawPicture(picture);
        }
        qp.end();
        return image;
    };
    const QImage recorded = recordedBy(DrawListPainter());
    EXPECT_EQ(recordedBy(perPaint), recorded);
    // Not an empty picture that equals itself.
    EXPECT_NE(recorded.pixel(15, 135), recorded.pixel(140, 5));
}

// A freeform placed on the slide by a transform is drawn from its own points, mapped as
// the paint goes, where its drawing is recorded into a slide picture or left to the
// heavy-path workers: the same pixels, fill, gradient and outline, as the path mapped
// before it was drawn.
TEST(CanvasPainter, PathsMappedAsTheyAreDrawnPaintThePixelsOfPathsMappedBefore)
{
    gui_app::ensureGuiApp();
    // A square whose top edge is a saw of more teeth than a heavy path has elements,
    // its lower right corner a curve, and a triangle beside it.
    model::PathCommands saw{model::MoveTo::make({0, 100})};
    const int teeth = kHeavyPathElements + 100;
    for (int t = 0; t <= teeth; ++t)
        saw.push_back(model::LineTo::make({100.0 * t / teeth, t % 2 ? 0.0 : 6.0}));
    saw.push_back(model::CubicTo::make({100, 60}, {90, 100}, {60, 100}));
    saw.push_back(model::ClosePath::instance());
    saw.push_back(model::MoveTo::make({110, 0}));
    saw.push_back(model::LineTo::make({150, 50}));
    saw.push_back(model::LineTo::make({110, 90}));
    saw.push_back(model::ClosePath::instance());
    const PathData source(std::move(saw));
    const model::Affine placed =
        model::Affine::translation(8, 6).multiply(model::Affine::rotation(0.2)).multiply(model::Affine::scale(0.5, 0.7));
    const model::Affine beside = model::Affine::translation(20, 40).multiply(model::Affine::scale(0.4, 0.4));
    DrawStroke outline;
    outline.width = 1.5;
    outline.argb = 0xFF004080;
    const auto listOf = [&](bool mappedWhileDrawn) {
        const auto pathOf = [&](const model::Affine& m) {
            return mappedWhileDrawn ? PathData::mapped(source, m) : source.transform(m);
        };
        std::vector<DrawOpRef> ops{
            DrawPath::make(QStringLiteral("solid"), pathOf(placed), SolidFill::make(0xC0FF8000), outline),
            DrawPath::make(QStringLiteral("gradient"), pathOf(beside),
                           LinearGradientFill::make({{0, 0xFFFF0000}, {1, 0xFF0000FF}}, 30)),
        };
        return std::make_shared<const DrawList>(model::Box{0, 0, 100, 100}, std::move(ops), 0xFFFFFFFF,
                                                QStringLiteral("s"));
    };
    const auto differing = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    };
    const auto white = [] {
        QImage image(150, 150, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    };
    // Painted at 1.5 pixels a point; returns the heavy paths the canvas left out.
    const auto paint = [](QImage& image, const DrawList& list, bool deferred) {
        QPainter qp(&image);
        Canvas canvas(qp);
        canvas.setDeferredHeavyPaths(deferred);
        canvas.scale(1.5, 1.5);
        DrawListPainter().paintList(canvas, list);
        return canvas.heavyPathsLeftOut();
    };
    QImage expected = white();
    ASSERT_EQ(paint(expected, *listOf(false), false), 0);
    const auto mapped = listOf(true);
    ASSERT_TRUE(mapped->ops[0]->as<DrawPath>().path.mappedFrom());

    auto picture = std::make_shared<CanvasPicture>();
    {
        Canvas recorder(*picture);
        DrawListPainter().paintList(recorder, *mapped);
    }
    QImage recorded = white();
    {
        QPainter qp(&recorded);
        Canvas canvas(qp);
        canvas.setDeferredHeavyPaths(false);
        canvas.scale(1.5, 1.5);
        canvas.drawPicture(picture);
    }
    EXPECT_EQ(differing(recorded, expected), 0) << "pixels, recorded into a picture and played back";

    // Left out while the workers raster them, then drawn.
    QImage deferred = white();
    EXPECT_GT(paint(deferred, *mapped, true), 0);
    QElapsedTimer clock;
    clock.start();
    int leftOut = 1;
    while (leftOut > 0 && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        deferred = white();
        leftOut = paint(deferred, *mapped, true);
    }
    ASSERT_EQ(leftOut, 0) << "the workers' rasters did not come within 20 s";
    EXPECT_EQ(differing(deferred, expected), 0) << "pixels, drawn from the heavy-path workers' rasters";
    // Not a page left blank that equals itself: the orange, the outline and the gradient's two ends show.
    EXPECT_NE(expected.pixel(40, 60), 0xFFFFFFFFu);
    EXPECT_NE(expected.pixel(34, 66), expected.pixel(54, 66));
}

} // namespace canvas_painter_paths_test

namespace canvas_image_bands_test {

using namespace pellavo::render;

// A picture whose every pixel differs from its neighbours, so a band drawn one row
// or one column off shows.
QImage noise(int w, int h, QImage::Format format)
{
    QImage image(w, h, QImage::Format_ARGB32);
    uint32_t state = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            const int alpha = format == QImage::Format_RGB32 ? 255 : int(state >> 24);
            image.setPixel(x, y, qRgba(int(state >> 8) & 255, int(state >> 16) & 255, x * 7 & 255, alpha));
        }
    return image.convertToFormat(format);
}

using pooled_threads::pooledSleepsDuring;

// The canvas draws tall images in bands; the bands land on
// exactly the pixels one QPainter call gives, whatever the transform, device pixel
// ratio, clip, opacity and stretch.
TEST(CanvasBands, PaintTheSamePixelsAsOneDraw)
{
    gui_app::ensureGuiApp();
    const QImage::Format opaque = QImage::Format_RGB32;
    const QImage::Format alpha = QImage::Format_ARGB32_Premultiplied;
    QPainterPath oval;
    oval.addEllipse(QRectF(20.5, 30.25, 250, 380));
    struct Case {
        const char* name;
        QImage::Format format;
        double dpr;
        QTransform world;
        QRectF target; // the image's, whose source is all of it
        std::optional<QRectF> clip;
        std::optional<QPainterPath> clipPath;
        double opacity;
    };
    const std::vector<Case> cases = {
        {"opaque one to one", opaque, 1, QTransform(), QRectF(0, 0, 300, 400), {}, {}, 1},
        {"a stage at fractional pixels", opaque, 1, QTransform::fromTranslate(10.5, 20.25), QRectF(0, 0, 300, 400),
         QRectF(10.5, 20.25, 290.3, 350.6), {}, 1},
        {"a base under a slide scale", opaque, 1, QTransform::fromTranslate(3.25, 7.75).scale(2.419, 2.419),
         QRectF(0, 0, 300 / 2.419, 400 / 2.419), QRectF(0, 0, 120, 160), {}, 1},
        {"fading in", alpha, 1, QTransform::fromTranslate(0.5, 0.5), QRectF(0, 0, 300, 400), {}, {},
         double(std::lround(0.37 * 255)) / 255},
        {"a double density device", alpha, 2, QTransform::fromTranslate(1.25, 3.5), QRectF(0, 0, 150, 200),
         QRectF(2, 2, 140, 190), {}, 0.5},
        {"a fractional density device", alpha, 1.25, QTransform::fromTranslate(0.3, 0.7), QRectF(0, 0, 240, 320),
         {}, {}, 0.8},
        {"stretched", opaque, 1, QTransform::fromTranslate(4.5, 0), QRectF(0, 2.5, 260, 431.7), {}, {}, 1},
        {"turned", alpha, 1, QTransform::fromTranslate(150, 20).rotate(17), QRectF(0, 0, 260, 380), {}, {}, 0.7},
        {"inside an oval", opaque, 1, QTransform(), QRectF(0, 0, 300, 400), {}, oval, 0.6},
        {"a band taller than the image", alpha, 1, QTransform(), QRectF(0, 17.5, 300, 40), {}, {}, 1},
    };
    const QImage image = noise(300, 400, opaque);
    const QImage translucent = noise(300, 400, alpha);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage& source = c.format == opaque ? image : translucent;
        const auto drawn = [&](bool byCanvas) {
            QImage out(int(320 * c.dpr), int(460 * c.dpr), QImage::Format_ARGB32_Premultiplied);
            out.setDevicePixelRatio(c.dpr);
            out.fill(0xFF336699);
            QPainter qp(&out);
            {
                Canvas canvas(qp); // its render hints for both
                qp.setTransform(c.world);
                if (c.clip)
                    canvas.clipRect(*c.clip);
                if (c.clipPath)
                    canvas.clipPath(*c.clipPath);
                if (byCanvas) {
                    canvas.drawImage(source, QRectF(source.rect()), c.target, c.opacity);
                } else {
                    qp.setOpacity(c.opacity);
                    qp.drawImage(c.target, source, QRectF(source.rect()));
                }
            }
            qp.end();
            return out;
        };
        const QImage whole = drawn(false);
        EXPECT_EQ(drawn(true), whole);
        QImage blank(whole.size(), whole.format());
        blank.setDevicePixelRatio(c.dpr);
        blank.fill(0xFF336699);
        EXPECT_NE(whole, blank); // something was drawn
    }
}

// Banded, the canvas's tall images and layers run on the calling
// thread alone; the same image drawn in one QPainter call does hand work to the
// raster engine's threads (so the check can see them).
TEST(CanvasBands, KeepTallDrawsOnTheCallingThread)
{
    gui_app::ensureGuiApp();
    const QImage image = noise(1920, 1080, QImage::Format_RGB32);
    QImage out(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const auto wakeupsOf = [&](const std::function<void(QPainter&, Canvas&)>& draw) {
        return pooledSleepsDuring([&] {
            QPainter qp(&out);
            {
                Canvas canvas(qp);
                for (int i = 0; i < 20; ++i)
                    draw(qp, canvas);
            }
            qp.end();
        });
    };
    const QRectF all(0, 0, 1920, 1080);
    EXPECT_GT(wakeupsOf([&](QPainter& qp, Canvas&) {
                  qp.setOpacity(0.5);
                  qp.drawImage(all, image, QRectF(image.rect()));
                  qp.setOpacity(1);
              }),
              0);
    EXPECT_EQ(wakeupsOf([&](QPainter&, Canvas& canvas) { canvas.drawImage(image, QRectF(image.rect()), all, 0.5); }),
              0);
    EXPECT_EQ(wakeupsOf([&](QPainter&, Canvas& canvas) {
                  canvas.saveLayer(LayerPaint{128});
                  canvas.fillRect(QRectF(100, 100, 800, 900), 0xFF00FF00u);
                  canvas.restore();
              }),
              0);
}

} // namespace canvas_image_bands_test
namespace canvas_image_bands_test {

// Stretched images are not cut in bands: at most scales a band's clip moves the
// engine's sampling, so a banded stretched draw differs from one draw. Stretches,
// offsets, densities, clips and opacities from a fixed sequence.
TEST(CanvasBands, StretchedImagesKeepThePixelsOfOneDraw)
{
    gui_app::ensureGuiApp();
    const QImage source = noise(300, 400, QImage::Format_ARGB32_Premultiplied);
    uint32_t state = 7;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1 << 24);
    };
    for (int i = 0; i < 40; ++i) {
        const QSizeF stretch(0.2 + 1.4 * next(), 0.2 + 1.4 * next());
        const QPointF offset(10 * next(), 10 * next());
        const double dpr = i % 3 == 0 ? 1.25 : 1;
        QPainterPath oval;
        oval.addEllipse(QRectF(20 * next(), 20 * next(), 250, 380));
        const bool inOval = i % 2 == 1;
        const double opacity = i % 4 == 0 ? 1 : 0.6;
        SCOPED_TRACE(i);
        const auto drawn = [&](bool byCanvas) {
            QImage out(int(500 * dpr), int(700 * dpr), QImage::Format_ARGB32_Premultiplied);
            out.setDevicePixelRatio(dpr);
            out.fill(0xFF336699);
            QPainter qp(&out);
            {
                Canvas canvas(qp);
                qp.setTransform(QTransform::fromTranslate(offset.x(), offset.y()));
                if (inOval)
                    canvas.clipPath(oval);
                const QRectF target(0, 0, 300 * stretch.width(), 400 * stretch.height());
                if (byCanvas) {
                    canvas.drawImage(source, QRectF(source.rect()), target, opacity);
                } else {
                    qp.setOpacity(opacity);
                    qp.drawImage(target, source, QRectF(source.rect()));
                }
            }
            qp.end();
            return out;
        };
        EXPECT_EQ(drawn(true), drawn(false));
    }
}

// Asked for stretched bands, the canvas draws stretched and shrunk images, and
// images drawn one to one off whole pixels, on the calling thread alone, the same
// image drawn in one call hands work to the engine's threads, and the bands' pixels
// stay within a unit of a channel of one draw's in a few pixels. Turned images are
// still drawn in one call.
TEST(CanvasBands, StretchedBandsKeepStretchedDrawsOnTheCallingThread)
{
    gui_app::ensureGuiApp();
    struct Case {
        const char* name;
        double dpr;
        QTransform world;
        QRectF target; // the picture's, whose source is all of it
        std::optional<QRectF> clip;
        double opacity;
        bool turned;
    };
    const std::vector<Case> cases = {
        {"shrunk by less than a pixel", 1, QTransform::fromTranslate(3.4, 1.7), QRectF(0, 0, 799.3, 999.6), {}, 1,
         false},
        {"enlarged", 1, QTransform::fromTranslate(0.5, 0.25), QRectF(0, 0, 1000, 1250), {}, 0.6, false},
        {"halved", 1, QTransform(), QRectF(10.5, 20.5, 400, 500), {}, 1, false},
        {"stretched one way under a clip", 1, QTransform::fromTranslate(7.75, 0), QRectF(0, 0, 800, 1180),
         QRectF(20.5, 30.25, 700, 1000), 0.8, false},
        {"a double density device", 2, QTransform::fromTranslate(1.25, 3.5).scale(1.1, 1.1), QRectF(0, 0, 400, 500),
         {}, 1, false},
        {"one to one off whole pixels on a double density device", 2, QTransform::fromTranslate(0.3, 0.01),
         QRectF(0, 0, 400, 500), QRectF(-0.0016, -0.0008, 500, 600), 1, false},
        {"one to one off whole pixels, faded, on a double density device", 2, QTransform::fromTranslate(120.2, 0.5),
         QRectF(0, 0, 400, 500), {}, 0.6, false},
        {"turned", 1, QTransform::fromTranslate(400, 0).rotate(11), QRectF(0, 0, 700, 900), {}, 1, true},
    };
    const QImage source = noise(800, 1000, QImage::Format_ARGB32_Premultiplied);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage out(int(1100 * c.dpr), int(1300 * c.dpr), QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(c.dpr);
        const auto draw = [&](bool bands) {
            out.fill(0xFF336699);
            QPainter qp(&out);
            {
                Canvas canvas(qp);
                canvas.setStretchedBands(bands);
                qp.setTransform(c.world);
                if (c.clip)
                    canvas.clipRect(*c.clip);
                canvas.drawImage(source, QRectF(source.rect()), c.target, c.opacity);
            }
            qp.end();
        };
        QImage whole;
        const int64_t wholeSleeps = pooledSleepsDuring([&] { draw(false); });
        whole = out;
        const int64_t bandSleeps = pooledSleepsDuring([&] { draw(true); });
        if (c.turned) {
            EXPECT_EQ(out, whole);
            continue;
        }
        EXPECT_GT(wholeSleeps, 0);
        EXPECT_EQ(bandSleeps, 0);
        int differing = 0;
        int worst = 0;
        for (int y = 0; y < out.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(out.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                if (a[x] == b[x])
                    continue;
                ++differing;
                for (int shift : {0, 8, 16, 24})
                    worst = std::max(worst, std::abs(int((a[x] >> shift) & 255) - int((b[x] >> shift) & 255)));
            }
        }
        EXPECT_LE(worst, 1);
        EXPECT_LT(differing, out.width() * out.height() / 1000);
        QImage blank(out.size(), out.format());
        blank.setDevicePixelRatio(c.dpr);
        blank.fill(0xFF336699);
        EXPECT_NE(out, blank); // something was drawn
    }
}


// The largest difference of any channel of any pixel between two images of one size.
int worstChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((ra[x] >> shift) & 255) - int((rb[x] >> shift) & 255)));
    }
    return worst;
}

// How a drawing comes out with layered fills off and on: over a 0xFF336699 device
// of size at dpr, the painter clipped by clip before the canvas takes it when
// clippedBefore, else through the canvas after world is set, under a faded layer
// when inLayer. The images, the raster workers' sleeps during each, and whether
// the one drawn without layers differs from the bare device.
struct LayeredDraws {
    QImage oneDraw;
    QImage layered;
    int64_t oneDrawSleeps = 0;
    int64_t layeredSleeps = 0;
    bool drewSomething = false;
};

struct LayeredSetup {
    QSize size;
    double dpr = 1;
    QTransform world;
    std::optional<QPainterPath> clip;
    bool inLayer = false;
    bool clippedBefore = false;
};

LayeredDraws drawnBothWays(const LayeredSetup& setup, const std::function<void(Canvas&)>& draw)
{
    QImage out(int(setup.size.width() * setup.dpr), int(setup.size.height() * setup.dpr),
               QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(setup.dpr);
    const auto drawn = [&](bool layered) {
        out.fill(0xFF336699);
        QPainter qp(&out);
        if (setup.clippedBefore)
            qp.setClipPath(*setup.clip);
        {
            Canvas canvas(qp);
            canvas.setLayeredFills(layered);
            if (setup.inLayer)
                canvas.saveLayer(LayerPaint{200});
            qp.setTransform(setup.world);
            if (setup.clip && !setup.clippedBefore)
                canvas.clipPath(*setup.clip);
            draw(canvas);
        }
        qp.end();
    };
    LayeredDraws result;
    result.oneDrawSleeps = pooledSleepsDuring([&] { drawn(false); });
    result.oneDraw = out;
    result.layeredSleeps = pooledSleepsDuring([&] { drawn(true); });
    result.layered = out;
    QImage blank(out.size(), out.format());
    blank.setDevicePixelRatio(setup.dpr);
    blank.fill(0xFF336699);
    result.drewSomething = result.oneDraw != blank;
    return result;
}

// Asked for layered fills, the canvas fills shapes with gradients and translucent
// colours on the calling thread alone, where one fill of the same shape hands work to
// the raster engine's threads, and its pixels stay within two units of a channel of
// that fill's, whatever the transform, density, opacity and clip; tiled pictures
// too. The fills the engine keeps on the calling thread anyway, gradients laid over
// the shape's own bounds and shapes of few rows are one fill, to the very pixels.
TEST(CanvasBands, LayeredFillsKeepGradientShapesOnTheCallingThread)
{
    gui_app::ensureGuiApp();
    QPainterPath oval;
    oval.addEllipse(QRectF(40.3, 30.7, 420, 380));
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double a = i * std::numbers::pi / 5;
        const double r = i % 2 == 1 ? 90 : 260;
        const QPointF point(300 + r * std::sin(a), 280 - r * std::cos(a));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(60.25, 50.5, 500, 330), 40, 40);
    QPainterPath overlapping; // winding: where the two overlap is filled once
    overlapping.addEllipse(QRectF(50, 60, 300, 300));
    overlapping.addEllipse(QRectF(200, 100, 300, 300));
    overlapping.setFillRule(Qt::WindingFill);
    QPainterPath low;
    low.addEllipse(QRectF(30.5, 200.25, 500, 28));

    QRadialGradient radial(QPointF(250, 220), 260);
    radial.setColorAt(0, QColor(255, 255, 255));
    radial.setColorAt(1, QColor(20, 120, 40));
    QLinearGradient slanted(QPointF(0, 0), QPointF(500, 400));
    slanted.setColorAt(0, QColor(255, 0, 0, 200));
    slanted.setColorAt(1, QColor(0, 0, 255));
    QLinearGradient down(QPointF(0, 0), QPointF(0, 400));
    down.setColorAt(0, QColor(255, 200, 0));
    down.setColorAt(1, QColor(0, 60, 200));
    QLinearGradient boxed(QPointF(0, 0), QPointF(1, 1));
    boxed.setCoordinateMode(QGradient::ObjectMode);
    boxed.setColorAt(0, QColor(255, 0, 0, 120));
    boxed.setColorAt(1, QColor(0, 255, 0));
    QBrush tiled(noise(32, 32, QImage::Format_ARGB32_Premultiplied));
    tiled.setTransform(QTransform().rotate(10));

    struct Case {
        const char* name;
        QPainterPath path;
        QBrush brush;
        QTransform world;
        double dpr;
        double opacity;
        std::optional<QPainterPath> clip;
        bool layered; // else one fill, to the very pixels
        bool inLayer = false;       // under a faded layer of the canvas
        bool clippedBefore = false; // the painter was clipped before the canvas took it
    };
    const std::vector<Case> cases = {
        {"a radial gradient", oval, QBrush(radial), QTransform(), 1, 1, {}, true},
        {"a translucent gradient, turned", star, QBrush(slanted),
         QTransform::fromTranslate(120, -40).rotate(17.3).scale(0.9, 1.1), 1, 1, {}, true},
        {"a translucent colour faded", rounded, QBrush(QColor(200, 30, 30, 180)), QTransform(), 1, 0.6, {}, true},
        {"an opaque colour faded", star, QBrush(QColor(30, 30, 200)), QTransform(), 1, 0.5, {}, true},
        {"overlapping shapes on a double density device", overlapping, QBrush(radial),
         QTransform::fromScale(0.8, 0.8), 2, 1, {}, true},
        {"a fractional density device, partly off it", oval, QBrush(slanted), QTransform::fromTranslate(180.4, 90.6),
         1.25, 0.8, {}, true},
        {"inside an oval", rounded, QBrush(radial), QTransform(), 1, 1, oval, true},
        {"inside an oval in a faded layer", rounded, QBrush(slanted), QTransform::fromTranslate(20.5, 10.25), 1, 1, oval,
         true, true},
        {"inside a clip the canvas was given", oval, QBrush(radial), QTransform(), 1, 1, rounded, true, false, true},
        {"an opaque colour", star, QBrush(QColor(30, 30, 200)), QTransform(), 1, 1, {}, false},
        {"an opaque gradient down the rows", rounded, QBrush(down), QTransform::fromScale(1.1, 0.9), 1, 1, {}, false},
        {"a gradient over the shape's bounds", oval, QBrush(boxed), QTransform(), 1, 1, {}, false},
        {"a turned tiled picture inside an oval", star, tiled, QTransform::fromTranslate(30.5, 0.25), 1, 1,
         oval, true},
        {"a tiled picture faded", rounded, QBrush(noise(40, 24, QImage::Format_RGB32)), QTransform::fromScale(1.5, 1.5),
         1, 0.7, {}, true},
        {"a shape of few rows", low, QBrush(radial), QTransform(), 1, 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayeredDraws fills =
            drawnBothWays(LayeredSetup{QSize(640, 480), c.dpr, c.world, c.clip, c.inLayer, c.clippedBefore},
                          [&](Canvas& canvas) { canvas.fillPath(c.path, c.brush, c.opacity); });
        EXPECT_TRUE(fills.drewSomething);
        if (!c.layered) {
            EXPECT_EQ(fills.layered, fills.oneDraw);
            continue;
        }
        EXPECT_LE(worstChannelDifference(fills.layered, fills.oneDraw), 2);
        if (c.clippedBefore)
            continue; // a clip the canvas cannot describe clips the composite, which may be handed over
        EXPECT_GT(fills.oneDrawSleeps, 0);
        EXPECT_EQ(fills.layeredSleeps, 0);
    }
}

// Asked for layered fills, the canvas draws pictures turned, sheared or under a
// clip that is not a plain rectangle (a picture's mask, a shape's outline) on the
// calling thread alone, where one draw of the same picture hands work to the raster
// engine's threads, and its pixels stay within a few units of a channel of that
// draw's: their edges too, where a tiled brush of the picture would have wrapped
// round to its other side (the noise differs from edge to edge), whatever the
// stretch, crop, density, opacity and colour matrix. Pictures the engine keeps on
// the calling thread anyway, under a clip the canvas cannot describe, and drawn from
// beyond their own pixels are one draw, to the very pixels.
TEST(CanvasBands, LayeredFillsKeepMaskedAndTurnedPicturesOnTheCallingThread)
{
    gui_app::ensureGuiApp();
    QPainterPath oval;
    oval.addEllipse(QRectF(60.3, 40.7, 520, 620));
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(30.25, 50.5, 560, 520), 90, 90);
    const std::vector<double> sepia = {0.39, 0.77, 0.19, 0, 0,   0.35, 0.69, 0.17, 0, 0,
                                       0.27, 0.53, 0.13, 0, 0,   0,    0,    0,    1, 0};
    struct Case {
        const char* name;
        QTransform world;
        double dpr;
        QRectF source; // of the 400 x 500 picture
        QRectF target;
        double opacity;
        std::optional<QPainterPath> clipPath;
        std::optional<QRectF> clipRect;
        bool layered; // else one draw, to the very pixels
        const std::vector<double>* matrix = nullptr;
        bool inLayer = false;       // under a faded layer of the canvas
        bool clippedBefore = false; // the painter was clipped before the canvas took it
    };
    const std::vector<Case> cases = {
        {"turned", QTransform::fromTranslate(260, 10).rotate(20), 1, QRectF(0, 0, 400, 500),
         QRectF(0, 0, 380.5, 470.25), 1, {}, {}, true},
        {"turned and faded, cropped", QTransform::fromTranslate(200.5, 30.25).rotate(-33), 1,
         QRectF(40.5, 30.25, 300, 420.5), QRectF(0, 200, 330, 410), 0.7, {}, {}, true},
        {"sheared", QTransform(1, 0.2, 0.35, 1, 20, 10), 1, QRectF(0, 0, 400, 500), QRectF(0, 0, 400, 500), 1, {},
         {}, true},
        {"shrunk a lot and turned", QTransform::fromTranslate(300, 100).rotate(45), 1, QRectF(0, 0, 400, 500),
         QRectF(0, 0, 40, 50), 1, {}, {}, true},
        {"inside an oval", QTransform::fromTranslate(0.5, 0.25), 1, QRectF(0, 0, 400, 500),
         QRectF(10.5, 20.25, 600.3, 650.7), 1, oval, {}, true},
        {"inside a rounded outline, faded, on a fractional density device", QTransform::fromScale(0.9, 0.9), 1.25,
         QRectF(0, 0, 400, 500), QRectF(20, 40, 580, 560), 0.6, rounded, {}, true},
        {"turned inside an oval on a double density device", QTransform::fromTranslate(320, 0).rotate(12), 2,
         QRectF(0, 0, 400, 500), QRectF(0, 0, 300, 360), 1, oval, {}, true},
        {"under a turned rectangle", QTransform::fromTranslate(100, 40).rotate(8), 1, QRectF(0, 0, 400, 500),
         QRectF(0, 0, 420, 540), 1, {}, QRectF(30.5, 20.5, 300, 400), true},
        {"through a colour matrix inside an oval", QTransform(), 1, QRectF(20, 10, 360, 480),
         QRectF(0, 0, 640, 700), 1, oval, {}, true, &sepia},
        {"inside an oval in a faded layer", QTransform::fromTranslate(20.5, 10.25), 1, QRectF(0, 0, 400, 500),
         QRectF(0, 0, 600, 640), 1, oval, {}, true, nullptr, true},
        {"stretched under a rectangle", QTransform::fromTranslate(3.5, 2.25), 1, QRectF(0, 0, 400, 500),
         QRectF(0, 0, 610, 655), 1, {}, QRectF(10, 10, 500, 600), false},
        {"inside a clip the canvas was given", QTransform::fromTranslate(0, 30).rotate(5), 1, QRectF(0, 0, 400, 500),
         QRectF(0, 0, 500, 600), 1, oval, {}, false, nullptr, false, true},
        {"drawn from beyond the picture", QTransform::fromTranslate(300, 0).rotate(25), 1, QRectF(-40, -50, 480, 600),
         QRectF(0, 0, 400, 500), 1, {}, {}, false},
    };
    // Ripples steep enough that a pixel's sampling a fraction of a pixel off shows,
    // smooth enough that the engine's rounding of its sampling positions does not,
    // translucent, and with a blue that runs from none at the left edge to full at
    // the right one.
    QImage picture(400, 500, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y,
                             qRgba(int(127.5 + 127 * std::sin(2 * std::numbers::pi * x / 23)),
                                   int(127.5 + 127 * std::sin(2 * std::numbers::pi * y / 29)), x * 255 / 399,
                                   int(175 + 80 * std::sin(2 * std::numbers::pi * (x + y) / 41))));
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayeredDraws pictures = drawnBothWays(
            LayeredSetup{QSize(660, 720), c.dpr, c.world, c.clipPath, c.inLayer, c.clippedBefore}, [&](Canvas& canvas) {
                if (c.clipRect)
                    canvas.clipRect(*c.clipRect);
                canvas.drawImage(picture, c.source, c.target, c.opacity, c.matrix);
            });
        EXPECT_TRUE(pictures.drewSomething);
        if (!c.layered) {
            EXPECT_EQ(pictures.layered, pictures.oneDraw);
            continue;
        }
        EXPECT_LE(worstChannelDifference(pictures.layered, pictures.oneDraw), 3);
        EXPECT_GT(pictures.oneDrawSleeps, 0);
        EXPECT_EQ(pictures.layeredSleeps, 0);
    }
}

} // namespace canvas_image_bands_test
namespace canvas_glyph_outlines_test {

using pellavo::render::Canvas;

// Large glyphs filled from kept outlines land where the raster engine's own drawing
// of the run puts them: their anti-aliased edges within 16 of 255 of its pixels
// (the outlines the engine gives out are not quite the ones it fills), but where two
// glyphs' boxes meet (a pixel both partly cover is blended twice instead of once),
// under a scale, a turn, a double density device. Glyphs small enough for the engine's cache, translucent ones and
// runs with a line through them are the engine's, to the very pixels.
TEST(CanvasGlyphs, KeptOutlinesFillLargeGlyphsWhereTheEngineWould)
{
    gui_app::ensureGuiApp();
    (void)pellavo::render::FontRegistry::shared().loadBundled();
    struct Case {
        const char* name;
        int pixelSize;
        QTransform world;
        double dpr;
        uint32_t argb;
        bool underlined;
        bool kept; // else the engine's own drawing, to the very pixels
    };
    const std::vector<Case> cases = {
        {"a title", 90, QTransform::fromTranslate(10.3, 0.6), 1, 0xFF102030, false, true},
        {"scaled up past the cache", 50, QTransform::fromScale(1.7, 1.7), 1, 0xFF000000, false, true},
        {"turned", 100, QTransform::fromTranslate(60, -20).rotate(9), 1, 0xFFAA2200, false, true},
        {"on a double density device", 40, QTransform(), 2, 0xFF000000, false, true},
        {"small enough for the cache", 40, QTransform::fromTranslate(0.25, 0.5), 1, 0xFF000000, false, false},
        {"translucent", 90, QTransform(), 1, 0x80000000, false, false},
        {"underlined", 90, QTransform(), 1, 0xFF000000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFont font(QStringLiteral("Pellavo Carlito regular"));
        font.setPixelSize(c.pixelSize);
        QTextLayout layout(QStringLiteral("Presentation Title Text"), font);
        layout.beginLayout();
        (void)layout.createLine();
        layout.endLayout();
        QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_FALSE(runs.isEmpty());
        if (c.underlined)
            for (QGlyphRun& run : runs)
                run.setUnderline(true);
        const QPointF origin(20.4, 30.7);
        QImage out(int(1400 * c.dpr), int(300 * c.dpr), QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(c.dpr);
        const auto draw = [&](bool kept) {
            out.fill(0xFFFFFFFF);
            QPainter qp(&out);
            {
                Canvas canvas(qp);
                canvas.setKeptGlyphOutlines(kept);
                qp.setTransform(c.world);
                canvas.drawGlyphRuns(runs, origin, c.argb);
            }
            qp.end();
            return out.copy();
        };
        const QImage engine = draw(false);
        const QImage outlines = draw(true);
        QImage blank(out.size(), out.format());
        blank.setDevicePixelRatio(c.dpr);
        blank.fill(0xFFFFFFFF);
        EXPECT_NE(engine, blank); // something was drawn
        if (!c.kept) {
            EXPECT_EQ(outlines, engine);
            continue;
        }
        // Where two glyphs' boxes meet, in device pixels with a pixel around them.
        const QTransform toDevice = c.world * QTransform::fromScale(c.dpr, c.dpr);
        std::vector<QRectF> boxes;
        for (const QGlyphRun& run : runs) {
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                boxes.push_back(toDevice.mapRect(run.rawFont().boundingRect(glyphs[i]).translated(origin + positions[i]))
                                    .adjusted(-1, -1, 1, 1));
        }
        const auto whereTwoMeet = [&](QPointF pixel) {
            int covering = 0;
            for (const QRectF& box : boxes)
                covering += box.contains(pixel) ? 1 : 0;
            return covering >= 2;
        };
        int worst = 0;
        for (int y = 0; y < out.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(outlines.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(engine.constScanLine(y));
            for (int x = 0; x < out.width(); ++x)
                if (a[x] != b[x] && !whereTwoMeet(QPointF(x + 0.5, y + 0.5)))
                    for (int shift : {0, 8, 16, 24})
                        worst = std::max(worst, std::abs(int((a[x] >> shift) & 255) - int((b[x] >> shift) & 255)));
        }
        EXPECT_LE(worst, 16);
        // Drawn from the kept outlines, not handed to the engine after all: its edges
        // are not the engine's. (What they cost is the show's benchmark to say.)
        EXPECT_NE(outlines, engine);
    }
}

} // namespace canvas_glyph_outlines_test
