/*
 * Checks popover placement twice: first as plain arithmetic on UxPopoverLayout, then on a real
 * window, where showUxPopover puts a route on the window's overlay host. The fixture takes manual
 * control of the shared KitClock, so the opening animation moves when a test advances it. A
 * popover's outcome arrives through the callback given to then(), and the tests process events
 * after closing before they read it.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/popovers/ux_popover.h"

#include <QTest>

namespace ux_popover_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

TEST(PopoverLayout, FlipsAboveOnlyWhenNeededAndClampsInsideTheOverlay)
{
    const QSize overlay(800, 600);
    struct Case {
        const char* what;
        QRect anchor;
        QSize popover;
        QPoint at;
    };
    // The expected points follow from a 4 px gap to the anchor and an 8 px margin to the overlay's
    // edges. An anchor at y 368 gives 368 + 20 + 4 = 392, and 392 + 200 ends exactly at 592 = 600
    // - 8. One pixel lower it no longer fits, so the popover goes above, at 369 - 4 - 200 = 165.
    // With 400 px of height neither side fits, and the top becomes 592 - 400 = 192.
    const Case cases[] = {
        {"room below", QRect(100, 100, 40, 20), QSize(300, 200), QPoint(100, 124)},
        {"exactly fits below", QRect(100, 368, 40, 20), QSize(300, 200), QPoint(100, 392)},
        {"one short below: above", QRect(100, 369, 40, 20), QSize(300, 200), QPoint(100, 165)},
        {"fits neither: below, pushed up", QRect(100, 250, 40, 20), QSize(300, 400), QPoint(100, 192)},
        {"taller than the window: from 8", QRect(100, 250, 40, 20), QSize(300, 700), QPoint(100, 8)},
        {"near the right edge", QRect(700, 100, 40, 20), QSize(300, 200), QPoint(492, 124)},
        {"left of the window", QRect(-30, 100, 40, 20), QSize(300, 200), QPoint(8, 124)},
    };
    for (const auto& c : cases) {
        UxPopoverLayout layout{c.anchor, UxPopoverPlacement::below, std::nullopt};
        EXPECT_EQ(layout.positionFor(c.popover, overlay), c.at) << c.what;
    }

    UxPopoverLayout layout{QRect(10, 10, 10, 10), UxPopoverPlacement::below, std::nullopt};
    EXPECT_EQ(layout.maxHeight, 480);
    // The margin counts on both sides: 800 - 16 = 784 is the widest possible, while the height
    // stops at maxHeight first. With maxHeight raised to 1000, the overlay sets the limit instead:
    // 600 - 16 = 584.
    EXPECT_EQ(layout.sizeFor(QSize(900, 700), overlay), QSize(784, 480));
    layout.maxHeight = 1000;
    EXPECT_EQ(layout.sizeFor(QSize(100, 700), overlay), QSize(100, 584));
    layout.width = 260;
    EXPECT_EQ(layout.sizeFor(QSize(100, 50), overlay), QSize(260, 50));
    // A set width replaces the content's own but still yields to the overlay: 260 becomes 200 - 16
    // = 184.
    EXPECT_EQ(layout.sizeFor(QSize(100, 50), QSize(200, 100)), QSize(184, 50));
}

class Popovers : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        KitClock::shared().setManual(true);
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(800, 600);
        anchor = new QWidget(&window);
        anchor->setGeometry(700, 500, 60, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        host = OverlayHost::of(&window);
    }
    void TearDown() override
    {
        // Routes still open are removed before the window goes; the loop ends once the host has no
        // current route.
        while (auto* r = host->current()) {
            r->remove();
        }
        QCoreApplication::processEvents();
        KitClock::shared().setManual(false);
    }
    static QWidget* content(QWidget* parent)
    {
        auto* w = new QWidget(parent);
        w->setObjectName(QStringLiteral("content"));
        w->setFixedSize(300, 200);
        return w;
    }

    QWidget window;
    QWidget* anchor = nullptr;
    OverlayHost* host = nullptr;
};

TEST_F(Popovers, OpensAboveAnAnchorNearTheCornerGrowingDownAndAClickOutsideGivesNoValue)
{
    std::optional<RouteResult> result;
    showUxPopover(anchor, content, QStringLiteral("Colours"), std::nullopt)
        .then(&window, [&](const RouteResult& r) { result = r; });
    auto* route = qobject_cast<UxPopoverRoute*>(host->current());
    ASSERT_NE(route, nullptr);
    // Flipped above the anchor, right edge 8 px inside.
    EXPECT_EQ(route->fullRect(), QRect(492, 296, 300, 200));
    KitClock::shared().advance(32);
    EXPECT_LT(route->reveal(), 1);
    EXPECT_EQ(route->surface()->geometry().top(), 296);
    // Halfway through, the surface is shorter than its child, which already has its full height:
    // the popover is uncovered from the top down, not squeezed.
    EXPECT_LT(route->surface()->height(), 200);
    EXPECT_EQ(route->surface()->child()->height(), 200);
    KitClock::shared().advance(300);
    EXPECT_EQ(route->surface()->geometry(), QRect(492, 296, 300, 200));

    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(400, 400));
    QCoreApplication::processEvents();
    EXPECT_EQ(host->current(), nullptr);
    // The outer optional tells that the callback ran, the inner one that the popover closed
    // without a value.
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->has_value());
}

TEST_F(Popovers, ReducedMotionShowsAtOnceAndTheContentClosesWithAValue)
{
    setContextValue(&window, OxMediaSettings{true});
    std::optional<RouteResult> result;
    // The explicit rectangle replaces the widget's own. The anchor sits at (700, 500), so the
    // offset lands at (100, 20) in the window; 20 + 20 + 4 gives the expected top of 44. The width
    // of 260 also overrides the content's fixed 300.
    showUxPopover(anchor, content, std::nullopt, 260, {.anchorRect = QRect(anchor->mapToGlobal(QPoint(-600, -480)), QSize(20, 20))})
        .then(&window, [&](const RouteResult& r) { result = r; });
    auto* route = qobject_cast<UxPopoverRoute*>(host->current());
    ASSERT_NE(route, nullptr);
    // No clock advance comes before this, so the popover has to be fully shown from the start.
    EXPECT_EQ(route->reveal(), 1);
    EXPECT_EQ(route->surface()->geometry(), QRect(100, 44, 260, 200));
    route->pop(QVariant(7));
    QCoreApplication::processEvents();
    ASSERT_TRUE(result && result->has_value());
    EXPECT_EQ((*result)->toInt(), 7);
}

} // namespace ux_popover_test
