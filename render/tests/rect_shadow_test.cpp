#include "render/canvas/canvas.h"
#include "render/canvas/rect_shadow.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rect_shadow_test {

using namespace pellavo::render;

namespace {

struct Scene {
    QSize pixels;
    double dpr = 1;
    QTransform world;
    QRectF rect;
    double sigma = 0;
    uint32_t argb = 0;
};

QImage blank(const Scene& scene)
{
    QImage image(scene.pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scene.dpr);
    image.fill(0xFFF0F1F3);
    return image;
}

// The rectangle filled inside a blurred layer, as the canvas composites it.
QImage byLayer(const Scene& scene)
{
    QImage image = blank(scene);
    QPainter painter(&image);
    painter.setTransform(scene.world);
    Canvas canvas(painter);
    if (canvas.saveLayer(LayerPaint{.blurSigma = scene.sigma}, scene.rect.adjusted(-50, -50, 50, 50)))
        canvas.fillRect(scene.rect, scene.argb);
    canvas.restore();
    return image;
}

int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x)
            most = std::max(most, std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x])));
    return most;
}

} // namespace

TEST(RectShadow, MatchesTheBlurredLayerItStandsFor)
{
    // Fractional edges at every zoom, both blur kinds (the exact kernel below two
    // device pixels, box passes above), a high-density device, a translucent and an
    // opaque colour, and a rectangle running past the image's edge.
    const Scene scenes[] = {
        {{640, 400}, 1, QTransform(0.5, 0, 0, 0.5, 13.3, 7.7), {20.25, 30.6, 900.3, 560.9}, 12, 0x40000000},
        {{640, 400}, 2, QTransform(0.37, 0, 0, 0.37, 31.1, 12.45), {40.1, 20.7, 600, 400.2}, 8.1, 0x30102030},
        {{300, 200}, 1, QTransform(1, 0, 0, 1, 0.5, 0.25), {20.5, 30.4, 180.3, 100.6}, 1.2, 0xFF2060A0},
        {{300, 200}, 1, QTransform(2, 0, 0, 1.5, -40, 3), {10, 10, 200, 140}, 3, 0x80000000},
    };
    for (const Scene& scene : scenes) {
        const QImage expected = byLayer(scene);
        QImage image = blank(scene);
        {
            QPainter painter(&image);
            painter.setTransform(scene.world);
            RectShadow shadow;
            ASSERT_TRUE(shadow.paint(painter, scene.rect, scene.sigma, scene.argb)) << scene.sigma;
        }
        // The shadow did paint: its blurred edge is neither the page nor the colour.
        ASSERT_NE(expected, blank(scene));
        EXPECT_LE(largestDifference(image, expected), 1) << "sigma " << scene.sigma << " dpr " << scene.dpr;

        // Without its middle: the same edges around the untouched page.
        QImage edges = blank(scene);
        {
            QPainter painter(&edges);
            painter.setTransform(scene.world);
            RectShadow shadow;
            ASSERT_TRUE(shadow.paint(painter, scene.rect, scene.sigma, scene.argb, false));
        }
        const QRectF device = QTransform(scene.world * QTransform::fromScale(scene.dpr, scene.dpr)).mapRect(scene.rect);
        const QPoint centre = device.center().toPoint();
        EXPECT_EQ(edges.pixel(centre), 0xFFF0F1F3u);
        EXPECT_NE(image.pixel(centre), 0xFFF0F1F3u);
        const int reach = int(std::ceil(3 * scene.sigma * std::sqrt(std::abs(scene.world.determinant())) * scene.dpr));
        const QRect middle(QPoint(int(std::floor(device.left())) + reach + 1, int(std::floor(device.top())) + reach + 1),
                           QPoint(int(std::floor(device.right())) - reach - 1,
                                  int(std::floor(device.bottom())) - reach - 1));
        QImage outside = image;
        QPainter cover(&outside);
        cover.resetTransform();
        cover.scale(1 / scene.dpr, 1 / scene.dpr);
        cover.setCompositionMode(QPainter::CompositionMode_Source);
        cover.fillRect(middle, QColor(0xFFF0F1F3u));
        cover.end();
        EXPECT_EQ(largestDifference(edges, outside), 0);
    }
}

TEST(RectShadow, KeepsItsBlurredCornerAndRefusesWhatItCannotDraw)
{
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    RectShadow shadow;
    {
        QPainter painter(&image);
        EXPECT_TRUE(shadow.paint(painter, {10.5, 10.25, 200, 150}, 6, 0x40000000));
        // Moved by whole pixels: the same corner serves.
        EXPECT_TRUE(shadow.paint(painter, {30.5, 40.25, 250, 120}, 6, 0x40000000));
        EXPECT_EQ(shadow.templatesMade(), 1);
        // Another fraction, sigma or colour blurs anew.
        EXPECT_TRUE(shadow.paint(painter, {30.75, 40.25, 250, 120}, 6, 0x40000000));
        EXPECT_TRUE(shadow.paint(painter, {30.75, 40.25, 250, 120}, 5, 0x40000000));
        EXPECT_TRUE(shadow.paint(painter, {30.75, 40.25, 250, 120}, 5, 0x40FF0000));
        EXPECT_EQ(shadow.templatesMade(), 4);
    }
    const QImage before = image;
    QPainter painter(&image);
    // Narrower than the blur's two reaches: no flat middle.
    EXPECT_FALSE(shadow.paint(painter, {10, 10, 30, 150}, 6, 0x40000000));
    EXPECT_FALSE(shadow.paint(painter, {10, 10, 150, 0}, 6, 0x40000000));
    EXPECT_FALSE(shadow.paint(painter, {10, 10, 150, 150}, 0, 0x40000000));
    painter.rotate(10);
    EXPECT_FALSE(shadow.paint(painter, {10, 10, 200, 150}, 6, 0x40000000));
    painter.end();
    EXPECT_EQ(image, before);
}

} // namespace rect_shadow_test
