#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/scroll/ux_scrollbar.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace ux_scrollbar_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

class Scrollbar : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        KitClock::shared().setManual(true);
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(300, 300);
    }
    void TearDown() override { KitClock::shared().setManual(false); }

    QScrollArea* area(QSize content)
    {
        auto* a = new QScrollArea(&window);
        a->setFrameShape(QFrame::NoFrame);
        auto* inner = new QWidget;
        inner->setFixedSize(content);
        a->setWidget(inner);
        a->setGeometry(0, 0, 200, 200);
        return a;
    }
    QColor pixelAt(UxScrollbar* bar, QPointF at) const
    {
        QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(at.toPoint());
    }

    QWidget window;
};

TEST_F(Scrollbar, ThumbGeometryKeepsItsMinimumLength)
{
    struct Case {
        double track;
        int max, page, value;
        UxScrollbar::Thumb expected;
    };
    const Case cases[] = {
        {200, 200, 200, 0, {0, 100}},
        {200, 200, 200, 200, {100, 100}},
        {200, 200, 200, 100, {50, 100}},
        {200, 1000000, 200, 0, {0, 18}},            // a very long list
        {200, 1000000, 200, 1000000, {182, 18}},
        {200, 0, 200, 0, {0, 0}},                   // nothing to scroll: no thumb
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UxScrollbar::thumbFor(c.track, 0, c.max, c.page, c.value), c.expected) << c.max << " " << c.value;
    }
}

TEST_F(Scrollbar, BehaviourGivesVerticalViewsTheKitThumbAndHorizontalOnesNone)
{
    UxScrollBehavior::install(&window);
    auto* tall = area({180, 20000});
    auto* wide = area({5000, 100});
    wide->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    UxScrollbar* bar = UxScrollbar::of(tall);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(tall->verticalScrollBar()->isVisible()) << "Qt's own bar is off";
    EXPECT_EQ(UxScrollbar::of(wide), nullptr);
    EXPECT_FALSE(wide->horizontalScrollBar()->isVisible());
    EXPECT_EQ(bar->geometry(), QRect(200 - 10, 0, 10, 200));
    EXPECT_EQ(bar->opacity(), 0) << "hidden until it scrolls";

    tall->verticalScrollBar()->setValue(5000);
    EXPECT_EQ(bar->opacity(), 1);
    const QRectF thumb = bar->thumbRect();
    EXPECT_EQ(thumb.width(), 8);
    EXPECT_EQ(thumb.height(), 18);
    EXPECT_EQ(tall->childAt(bar->mapTo(tall, thumb.center().toPoint())), bar) << "shown, the thumb takes the pointer";
    // 8 px wide, 2 px from the right edge, textMuted at 40 %.
    const OxColor muted = OxThemePalette::standardLight().textMuted;
    const QColor expected = muted.withAlpha(muted.a * 0.4).toQColor();
    const QColor painted = pixelAt(bar, thumb.center());
    EXPECT_NEAR(painted.alphaF(), expected.alphaF(), 0.01);
    EXPECT_EQ(pixelAt(bar, {9, thumb.center().y()}).alpha(), 0) << "the margin stays clear";

    // Hovering and dragging change neither thickness nor colour.
    QTest::mouseMove(bar, thumb.center().toPoint());
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb.center().toPoint());
    QTest::mouseMove(bar, thumb.center().toPoint() + QPoint(0, 40));
    EXPECT_GT(tall->verticalScrollBar()->value(), 5000) << "the thumb drags the view";
    const QRectF dragged = bar->thumbRect();
    EXPECT_EQ(dragged.width(), 8);
    EXPECT_EQ(pixelAt(bar, dragged.center()), painted);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, dragged.center().toPoint());

    // Shown for 2 s after the last scroll, then faded over 300 ms.
    KitClock::shared().advance(1990);
    EXPECT_EQ(bar->opacity(), 1);
    KitClock::shared().advance(160);
    EXPECT_GT(bar->opacity(), 0);
    EXPECT_LT(bar->opacity(), 1);
    KitClock::shared().advance(200);
    EXPECT_EQ(bar->opacity(), 0);
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents)) << "faded out, the edge is the content's";
}

TEST_F(Scrollbar, MobilePlatformsGetNoBar)
{
    setContextValue(&window, OxTargetPlatform::iOS);
    UxScrollBehavior::install(&window);
    auto* tall = area({180, 20000});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(UxScrollbar::of(tall), nullptr);
}

TEST_F(Scrollbar, TrackClicksPageTowardsTheClick)
{
    auto* tall = area({180, 2000});
    UxScrollbar* bar = UxScrollbar::attach(tall);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    tall->verticalScrollBar()->setValue(1);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(4, 190));
    EXPECT_EQ(tall->verticalScrollBar()->value(), 1 + tall->verticalScrollBar()->pageStep());
}

} // namespace ux_scrollbar_test
