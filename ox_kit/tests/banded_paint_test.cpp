#include "ox_kit/base/banded_paint.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/held_qt_pool.h"
#include "ox_kit/tests/kit_test_app.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QGraphicsOpacityEffect>
#include <QTest>

#include <functional>
#include <optional>

namespace banded_paint_test {

using namespace pellavo::ox;
using pellavo::ox::testing::HeldQtPool;

QImage canvas(qreal dpr)
{
    QImage image(QSize(640, 480) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(250, 240, 230));
    return image;
}

QImage painted(qreal dpr, const std::function<void(QPainter&)>& paint)
{
    QImage image = canvas(dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return image;
}

// What the window paints over its content, translucent and hundreds of rows
// tall: each painted banded while Qt's pool is held, which a painting that hands
// its fills to the pool cannot finish, and with the very pixels of the same fill
// made whole.
TEST(BandedPaint, TranslucentFillsStayOnThePaintingThreadWithTheWholeFillsPixels)
{
    pellavo::ox::testing::kitTestApp();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(40.5, 30.5, 520, 400), 24, 24);
    QImage picture(420, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(20, 90, 160, 200));
    const struct {
        const char* name;
        std::function<void(QPainter&)> banded;
        std::function<void(QPainter&)> whole;
    } cases[] = {
        {"a scrim over the window",
         [](QPainter& p) { fillRectInBands(p, QRectF(0, 0, 640, 480), QColor(0, 0, 0, 0x66)); },
         [](QPainter& p) { p.fillRect(QRectF(0, 0, 640, 480), QColor(0, 0, 0, 0x66)); }},
        {"a rounded shadow step",
         [&](QPainter& p) {
             paintInBands(p, rounded.boundingRect(), [&](const QRectF&) { p.fillPath(rounded, QColor(0, 0, 0, 20)); });
         },
         [&](QPainter& p) { p.fillPath(rounded, QColor(0, 0, 0, 20)); }},
        {"a picture at half its opacity",
         [&](QPainter& p) {
             p.setOpacity(0.5);
             paintInBands(p, QRectF(30, 40, 420, 300), [&](const QRectF&) { p.drawImage(QPointF(30, 40), picture); });
         },
         [&](QPainter& p) {
             p.setOpacity(0.5);
             p.drawImage(QPointF(30, 40), picture);
         }},
        // An editor layer: a part of its picture drawn scaled into the area it covers.
        {"a part of a picture scaled into its place",
         [&](QPainter& p) { drawImageInBands(p, QRectF(30, 40, 560, 400), picture, QRectF(10, 20, 280, 200)); },
         [&](QPainter& p) { p.drawImage(QRectF(30, 40, 560, 400), picture, QRectF(10, 20, 280, 200)); }},
    };
    for (const auto& c : cases)
        for (const qreal dpr : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpr));
            const QImage expected = painted(dpr, c.whole);
            HeldQtPool held;
            const QImage banded = painted(dpr, c.banded);
            EXPECT_FALSE(held.end()) << "the painting waited for Qt's pool: its fills went to other threads";
            EXPECT_EQ(banded, expected);
        }
}

// A modal route halfway through its fade: the scrim and the content seen
// through the opacity effect, as the window paints them.
TEST(BandedPaint, AFadingRoutePaintsOnTheInterfaceThread)
{
    pellavo::ox::testing::kitTestApp();
    KitClock::shared().setManual(true);
    QWidget window;
    window.resize(640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    content->setFixedSize(420, 300);
    auto* route = new OverlayRoute(content, {});
    (void)OverlayHost::of(&window)->push(route);
    KitClock::shared().advance(75);
    QCoreApplication::processEvents();
    ASSERT_GT(route->fade(), 0.2);
    ASSERT_LT(route->fade(), 0.8);
    ASSERT_NE(content->graphicsEffect(), nullptr);
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // Repainted where things changed, as a window repaints: a clip of
        // rectangles, over the content and beside it, a dozen of them side by
        // side in the same rows (each a span of every row a fill crosses).
        QRegion changed = QRegion(120, 90, 300, 40) + QRegion(150, 200, 300, 150) + QRegion(10, 10, 60, 60);
        for (int i = 0; i < 12; ++i)
            changed += QRegion(10 + i * 50, 400, 20, 70);
        HeldQtPool held;
        window.render(&image, QPoint(), changed);
        EXPECT_FALSE(held.end()) << "the route's painting waited for Qt's pool";
    }
    // The scrim darkens the window beside the content, and the content shows through.
    const QColor beside = image.pixelColor(20, 20);
    const QColor inside = image.pixelColor(content->mapTo(&window, QPoint(50, 130)));
    EXPECT_LT(beside.lightness(), window.palette().window().color().lightness());
    EXPECT_NE(inside, beside);
    route->remove();
    KitClock::shared().setManual(false);
}

// A widget seen through the opacity effect, repainted where two things changed
// over it: the pixels of Qt's own opacity effect, painted without its pool.
TEST(BandedPaint, TheOpacityEffectGivesQtsPixelsWithoutItsPool)
{
    pellavo::ox::testing::kitTestApp();
    const QRegion changed = QRegion(120, 90, 300, 40) + QRegion(150, 200, 300, 150);
    const auto seenThrough = [&](QGraphicsEffect* effect, bool hold) {
        QWidget window;
        window.resize(640, 480);
        window.show();
        auto* content = new QWidget(&window);
        content->setAutoFillBackground(true);
        content->setPalette(QPalette(QColor(30, 120, 200)));
        content->setGeometry(100, 80, 420, 300);
        content->setGraphicsEffect(effect);
        content->show();
        QCoreApplication::processEvents();
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        std::optional<HeldQtPool> held;
        if (hold)
            held.emplace();
        window.render(&image, QPoint(), changed);
        const bool waited = held && held->end();
        return std::pair{image, waited};
    };
    auto* qts = new QGraphicsOpacityEffect;
    qts->setOpacity(0.5);
    auto* banded = new BandedOpacityEffect;
    banded->setOpacity(0.5);
    const auto [expected, unused] = seenThrough(qts, false);
    const auto [image, waited] = seenThrough(banded, true);
    EXPECT_FALSE(waited) << "the effect's painting waited for Qt's pool";
    EXPECT_EQ(image, expected);
    EXPECT_NE(image.pixelColor(200, 250), QColor(Qt::white)) << "the content was not drawn";
}

} // namespace banded_paint_test
