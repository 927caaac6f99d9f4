/*
 * Checks how UxWindowScaffold shares a window between a sidebar and its content, and how UxPane
 * lays out tabs over a page. The scaffold takes its wanted width and visibility from props and
 * reports the user's changes through callbacks; the fixture only records these, so each test plays
 * the owner and hands in new props itself. Drags are sent to the handle as mouse events at global
 * positions, and the slide is stepped with the manually driven KitClock.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/scaffold/ux_window_scaffold.h"

#include <QAccessible>
#include <QImage>
#include <QTest>

namespace ux_scaffold_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

TEST(ScaffoldLayout, TheSidebarIsClampedAndGivesUpWidthForTheContent)
{
    struct Case {
        double requested;
        double window;
        double width;
    };
    // The width is first held between 200 and 480, then gives up what the window lacks for
    // sidebar, 2 px and content. For 400 in 800 that is 400 + 2 + 480 - 800 = 82, leaving 318. In
    // 600 the lack is 282, but the width stops at 200. 882 is the narrowest window that leaves 400
    // whole.
    const Case cases[] = {
        {100, 2000, 200}, {9999, 2000, 480}, {400, 900, 400}, {400, 800, 318}, {400, 600, 200}, {400, 882, 400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UxWindowScaffold::layoutWidth(c.requested, c.window, 1.0, 480), c.width)
            << c.requested << " in " << c.window;
    }
    // Half shown, the overflow counts for the share that shows.
    // Half shown in 600: overflow 200 + 2 + 480 - 600 = 82, given up twice over.
    EXPECT_EQ(UxWindowScaffold::layoutWidth(400, 600, 0.5, 480), 400 - 164);
    // Half shown, the sidebar takes just 200: 200 + 2 + 480 = 682 fits in 700, so nothing is given
    // up. Fully shown, the same window would cost it 182.
    EXPECT_EQ(UxWindowScaffold::layoutWidth(400, 700, 0.5, 480), 400);
}

class Scaffold : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        KitClock::shared().setManual(true);
        KitClock::shared().driveFrames(pellavo::render::FrameClock::shared());
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(1200, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { KitClock::shared().setManual(false); }
    // The callbacks write to one list, so a test can check order and number of reports across both
    // kinds. A bool is formatted as a number: hiding reads "visible 0".
    UxWindowScaffold::Props props(double width, bool visible = true)
    {
        return {.sidebarWidth = width,
                .sidebarVisible = visible,
                .onSidebarWidthChanged = [this](double w) { reports << QStringLiteral("width %1").arg(w); },
                .onSidebarVisibleChanged = [this](bool v) { reports << QStringLiteral("visible %1").arg(v); },
                .minContentWidth = 480};
    }
    UxWindowScaffold* make(double width, int windowWidth = 1200)
    {
        sidebar = new QWidget;
        content = new QWidget;
        auto* s = new UxWindowScaffold(sidebar, content, props(width), &window);
        s->setGeometry(0, 0, windowWidth, 400);
        s->show();
        return s;
    }
    // The handle moves with the edge: events go to it at fixed global positions.
    static void pointer(QWidget* h, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, h->mapFromGlobal(QPointF(global)), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(h, &e);
    }
    // Each step is relative to the one before: {50, 50} moves to 50 and then to 100 px from the
    // start. The release repeats the last position.
    void dragHandle(UxWindowScaffold* s, std::initializer_list<int> steps)
    {
        QWidget* h = s->handle();
        // The handle is 8 px wide, so x 4 takes hold of it in the middle.
        const QPoint start = h->mapToGlobal(QPoint(4, 100));
        pointer(h, QEvent::MouseButtonPress, start, Qt::LeftButton);
        int x = 0;
        for (int dx : steps) {
            x += dx;
            pointer(h, QEvent::MouseMove, start + QPoint(x, 0), Qt::LeftButton);
        }
        pointer(h, QEvent::MouseButtonRelease, start + QPoint(x, 0), Qt::NoButton);
    }

    QWidget window;
    QWidget* sidebar = nullptr;
    QWidget* content = nullptr;
    QStringList reports;
};

TEST_F(Scaffold, GeometryFollowsTheWindowWidth)
{
    auto* s = make(400, 800);
    EXPECT_EQ(sidebar->width(), 318);
    EXPECT_EQ(s->sidebarClip()->width(), 318);
    // One column, x 318, stays free between the sidebar and the content for the dividing line. The
    // handle straddles it, starting 4 px before the sidebar's end.
    EXPECT_EQ(content->geometry(), QRect(319, 0, 800 - 319, 400));
    EXPECT_EQ(s->handle()->geometry(), QRect(314, 0, 8, 400));
    EXPECT_EQ(s->handle()->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(s->handle()->accessibleName(), QStringLiteral("Resize panel"));
    // Resizing works from the requested 400 each time and not from the last result; otherwise the
    // sidebar would stay at 200 when the window grows again.
    s->resize(600, 400);
    EXPECT_EQ(sidebar->width(), 200);
    s->resize(900, 400);
    EXPECT_EQ(sidebar->width(), 400);
}

// A line of its own colour divides the sidebar from the content, the whole height.
TEST_F(Scaffold, ALineDividesTheSidebarFromTheContent)
{
    auto* s = make(400, 800);
    const QImage shot = s->grab().toImage();
    const int edge = sidebar->width(); // the column between the sidebar and the content
    const auto at = [&](int x, int y) { return shot.pixelColor(x, y).name(QColor::HexArgb); };
    EXPECT_NE(at(edge, 200), at(edge - 4, 200)) << "no line where the sidebar ends";
    // Both sides have the same colour, so the difference found above can only come from the line
    // itself.
    EXPECT_EQ(at(edge + 4, 200), at(edge - 4, 200));
    for (const int y : {0, 100, 399})
        EXPECT_EQ(at(edge, y), at(edge, 200)) << "row " << y;
}

TEST_F(Scaffold, ADragTooNarrowCollapsesOnceAndReportsNoWidth)
{
    auto* s = make(300);
    // 300 - 110 = 190: held at 200.
    QWidget* h = s->handle();
    const QPoint start = h->mapToGlobal(QPoint(4, 100));
    pointer(h, QEvent::MouseButtonPress, start, Qt::LeftButton);
    pointer(h, QEvent::MouseMove, start - QPoint(110, 0), Qt::LeftButton);
    EXPECT_EQ(s->sidebarFullWidth(), 200);
    // Moves change the layout at once, but nothing is reported while the button is still down.
    EXPECT_TRUE(reports.isEmpty());
    // Below 152 it collapses, once; the rest of the drag does nothing.
    pointer(h, QEvent::MouseMove, start - QPoint(150, 0), Qt::LeftButton);
    pointer(h, QEvent::MouseMove, start - QPoint(200, 0), Qt::LeftButton);
    // Even going back far to the right within the same drag neither reopens the sidebar nor
    // reports a width on release.
    pointer(h, QEvent::MouseMove, start + QPoint(200, 0), Qt::LeftButton);
    pointer(h, QEvent::MouseButtonRelease, start + QPoint(200, 0), Qt::NoButton);
    EXPECT_EQ(reports, QStringList{QStringLiteral("visible 0")});
    // The owner hides it, and later shows it at the width it kept.
    setContextValue(&window, OxMediaSettings{true});
    // With reduced motion on, hiding and showing take effect without advancing the clock. The
    // width comes back as the owner's 300, not the 200 the drag was held at.
    s->setScaffoldProps(props(300, false));
    s->setScaffoldProps(props(300, true));
    EXPECT_EQ(s->sidebarFullWidth(), 300);
    setContextValue(&window, OxMediaSettings{false});
}

TEST_F(Scaffold, ADragReportsItsClampedWidthAtTheEnd)
{
    auto* s = make(300);
    dragHandle(s, {50, 50});
    // Two moves give one report, sent on release: 300 + 50 + 50 = 400.
    EXPECT_EQ(reports, QStringList{QStringLiteral("width 400")});
    reports.clear();
    // Starts from the dragged 400 although the props still say 300. Going 300 px further would
    // give 700, so both layout and report stop at 480.
    dragHandle(s, {100, 200});
    EXPECT_EQ(sidebar->width(), 480);
    EXPECT_EQ(reports, QStringList{QStringLiteral("width 480")});
    // A drag shorter than Qt's drag distance is no drag.
    reports.clear();
    dragHandle(s, {2});
    EXPECT_TRUE(reports.isEmpty());
    // The owner stores the width: a new stored width drops the drag's.
    s->setScaffoldProps(props(250));
    // The owner's 250 wins over the 480 left by the drag.
    EXPECT_EQ(sidebar->width(), 250);
}

TEST_F(Scaffold, TheSidebarSlidesWithoutAHandleAndReducedMotionJumps)
{
    auto* s = make(400);
    s->setScaffoldProps(props(400, false));
    KitClock::shared().advance(64);
    // The share of the sidebar that shows: 1 when open, 0 when hidden, and in between while it
    // slides.
    const double v = s->sidebarValue();
    EXPECT_GT(v, 0);
    EXPECT_LT(v, 1);
    EXPECT_FALSE(s->handle()->isVisible());
    // The content keeps its full width while clipped.
    EXPECT_EQ(sidebar->width(), 400);
    EXPECT_LT(s->sidebarClip()->width(), 400);
    // The sidebar's right edge stays on the clip's right edge, so it slides out to the left with
    // its layout untouched instead of being squeezed.
    EXPECT_EQ(sidebar->x() + sidebar->width(), s->sidebarClip()->width());
    KitClock::shared().advance(200);
    EXPECT_EQ(s->sidebarValue(), 0);
    EXPECT_FALSE(s->sidebarClip()->isVisible());
    EXPECT_EQ(content->x(), 0);

    setContextValue(&window, OxMediaSettings{true});
    s->setScaffoldProps(props(400, true));
    // Read without advancing the clock: the jump has to be complete as soon as the props are set.
    EXPECT_EQ(s->sidebarValue(), 1);
    EXPECT_TRUE(s->handle()->isVisible());
    // 400 for the sidebar and 1 for the line; the window of 1200 is wide enough to leave the
    // requested width whole.
    EXPECT_EQ(content->x(), 401);
    setContextValue(&window, OxMediaSettings{false});
}

TEST_F(Scaffold, APaneShowsItsTabsOverThePageAndCloses)
{
    int closed = 0;
    std::vector<int> selected;
    auto* page = new QWidget;
    auto* pane = new UxPane({.tabs = {{QStringLiteral("Slide"), OxIcons::plus}, {QStringLiteral("Notes"), OxIcons::close}},
                             .selectedIndex = 0,
                             .onTabSelected = [&](int i) { selected.push_back(i); },
                             .onClose = [&] { ++closed; }},
                            {}, page, &window);
    pane->setGeometry(0, 0, 320, 300);
    pane->show();
    // The header takes 44 px, 8 + 28 + 8 around the close button, and the page gets the remaining
    // 300 - 44 = 256.
    EXPECT_EQ(page->geometry(), QRect(0, 44, 320, 256));
    EXPECT_EQ(pane->closeButton()->geometry(), QRect(320 - 8 - 28, 8, 28, 28));
    EXPECT_EQ(pane->tabBar()->geometry().bottom(), 42);
    QTest::mouseClick(pane->tabBar()->tabAt(1), Qt::LeftButton);
    QTest::mouseClick(pane->closeButton(), Qt::LeftButton);
    EXPECT_EQ(selected, std::vector<int>{1});
    EXPECT_EQ(closed, 1);
}


// Whatever the width and however long the tab names, the tabs end clear of the
// close button: the last tab's icon never runs into the ×.
TEST_F(Scaffold, APanesTabsKeepClearOfItsCloseButtonAtEveryWidth)
{
    auto* pane = new UxPane({.tabs = {{QStringLiteral("書式"), OxIcons::palette},
                                      {QStringLiteral("配置"), OxIcons::move},
                                      {QStringLiteral("アニメーション"), OxIcons::animation},
                                      {QStringLiteral("オブジェクト"), OxIcons::layers}},
                             .selectedIndex = 0,
                             .onClose = [] {}},
                            {}, nullptr, &window);
    pane->show();
    // Small steps over a wide range catch widths at which the tabs only just fit or only just fail
    // to.
    for (int width = 200; width <= 560; width += 2) {
        SCOPED_TRACE(width);
        pane->setGeometry(0, 0, width, 300);
        QCoreApplication::processEvents();
        const int closeLeft = pane->closeButton()->geometry().left();
        for (int i = 0; i < 4; ++i) {
            UxInteractive* tab = pane->tabBar()->tabAt(i);
            ASSERT_TRUE(tab);
            if (!tab->isVisibleTo(pane))
                continue;
            // A tab may reach beyond the bar, which cuts it off, so only the part inside the bar
            // counts. Both rectangles are mapped to the pane to be comparable with the close
            // button's.
            const QRect shown = QRect(tab->mapTo(pane, QPoint(0, 0)), tab->size())
                                    .intersected(QRect(pane->tabBar()->mapTo(pane, QPoint(0, 0)), pane->tabBar()->size()));
            if (shown.isEmpty())
                continue;
            // QRect::right() is the last column inside the rectangle. In a pane 320 wide the
            // button starts at 284, so a tab may reach column 276, which leaves 277 to 283 free.
            EXPECT_LE(shown.right(), closeLeft - 8) << "tab " << i;
        }
    }
}

} // namespace ux_scaffold_test
