/*
 * Exercises UxTabBar in a real, exposed window: its widths, the collapse to icons, keyboard and
 * mouse use, scrolling, accessible names and hover shading. Each test builds a bar as a child of
 * the fixture's window from props(), then changes its state by handing it a new set through
 * setBarProps(). Choices come back through onChanged into one vector, which the tests compare with
 * the keys and clicks they sent. Time moves only when a test advances the shared manual clock, so
 * work put off to a frame needs an advance before it can be checked.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/tabs/ux_tab_bar.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QTest>

namespace ux_tab_bar_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

class TabBar : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        // From here time stands still until a test calls advance(), and frames are driven by the
        // same clock. If the ASSERT below fails, the test body is skipped, but TearDown still
        // runs.
        KitClock::shared().setManual(true);
        KitClock::shared().driveFrames(pellavo::render::FrameClock::shared());
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(800, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The clock is shared by the whole process, so manual mode must not outlast the test. The bars
    // need no delete here: the window is their Qt parent and takes them with it.
    void TearDown() override { KitClock::shared().setManual(false); }
    UxTabBar::Props props(int selected, bool collapse)
    {
        // The callback only records the index. The selection stays at the given one until a test
        // passes new props.
        return {.tabs = {{QStringLiteral("Slide"), OxIcons::chevronDown},
                         {QStringLiteral("Transitions and animations"), OxIcons::close},
                         {QStringLiteral("Notes"), OxIcons::plus},
                         {QStringLiteral("Layout"), OxIcons::chevronUp}},
                .selectedIndex = selected,
                .onChanged = [this](int i) { chosen.push_back(i); },
                .collapseToIcons = collapse};
    }

    QWidget window;
    std::vector<int> chosen;
};

TEST_F(TabBar, CompactModeKeepsTheSelectedLabelAndTheSemiboldWidthCanSwitchIt)
{
    auto* bar = new UxTabBar(props(0, true), &window);
    const double plain = bar->naturalWidth();
    bar->setBarProps(props(1, true));
    const double boldLong = bar->naturalWidth();
    // The selected tab is measured in semibold: the long label costs more selected.
    ASSERT_GT(boldLong, plain);
    // Picks a width that holds the row when the short first tab is selected but not when the long
    // second one is. If the two natural widths were 500.3 and 506, the bar would be 501 px, so the
    // same bar flips on the selection alone.
    const int between = static_cast<int>(std::ceil(plain));
    ASSERT_LT(between, boldLong);
    bar->setGeometry(0, 0, between, 32);
    bar->show();
    bar->setBarProps(props(0, true));
    EXPECT_FALSE(bar->isCompact());
    bar->setBarProps(props(1, true));
    EXPECT_TRUE(bar->isCompact());
    EXPECT_TRUE(bar->showsLabel(1));
    // A tab that has lost its label must offer the text in its tooltip instead.
    for (int i : {0, 2, 3}) {
        EXPECT_FALSE(bar->showsLabel(i)) << i;
        ASSERT_NE(UxTooltip::of(bar->tabAt(i)), nullptr) << i;
        EXPECT_TRUE(UxTooltip::of(bar->tabAt(i))->richText().contains(props(1, true).tabs[static_cast<size_t>(i)].label)) << i;
        EXPECT_EQ(bar->tabAt(i)->width(), 36) << i;  // 10 + 16 + 10
    }
    // Without collapsing the labels stay and the row grows past the bar.
    bar->setBarProps(props(1, false));
    EXPECT_FALSE(bar->isCompact());
    EXPECT_GT(bar->rowWidth(), bar->width());
}

// A labelled tab is 10 px of inner space each side, a 16 px icon, a 6 px gap
// and its label at 14 points (semibold when selected); 2 px between tabs.
TEST_F(TabBar, LabelledTabsAreTheirIconLabelAndInnerSpaceWideAndCollapseOnlyWhenTheyDoNotFit)
{
    auto* bar = new UxTabBar(props(1, true), &window);
    const auto labelWidth = [&](int i) {
        const auto style = UxTextStyles::sized(bar, 14, std::nullopt, i == 1 ? 600 : 400);
        return QFontMetricsF(style.font).horizontalAdvance(props(1, true).tabs[static_cast<size_t>(i)].label);
    };
    // Four tabs have three gaps of 2 px. Each tab then adds 20 + 16 + 6 = 42 px and its label, so
    // a 60 px label makes a 102 px tab.
    double natural = 3 * 2;
    for (int i = 0; i < 4; ++i)
        natural += 20 + 16 + 6 + labelWidth(i);
    bar->setGeometry(0, 0, 760, 32);
    bar->show();
    KitClock::shared().advance(16);
    ASSERT_FALSE(bar->isCompact());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(bar->tabAt(i)->width(), 42 + labelWidth(i), 1.0);
        EXPECT_EQ(bar->tabAt(i)->height(), 32);
        if (i > 0) {
            // QRect::right() is x + width - 1, so the 1 reaches the true edge and the 2 is the
            // gap: a tab at 0 that is 100 px wide has right() 99, and the next one starts at 102.
            EXPECT_NEAR(bar->tabAt(i)->x(), bar->tabAt(i - 1)->geometry().right() + 1 + 2, 1.0);
        }
    }
    EXPECT_NEAR(bar->naturalWidth(), natural, 0.01);
    // The labels fit in their natural width, and the tabs collapse only below it.
    const int fits = static_cast<int>(std::ceil(natural));
    // Bar widths are whole pixels: a natural width of 500.3 gives 501, 511 and 500, of which only
    // 500 is too narrow for the row.
    for (const auto& [width, compact] : {std::pair{fits, false}, std::pair{fits + 10, false}, std::pair{fits - 1, true}}) {
        bar->resize(width, 32);
        KitClock::shared().advance(16);
        EXPECT_EQ(bar->isCompact(), compact) << "at " << width << " px for tabs of " << natural;
    }
}

TEST_F(TabBar, ArrowsMoveTheFocusAndOnlyActivationChoosesATab)
{
    auto* bar = new UxTabBar(props(0, false), &window);
    bar->setGeometry(0, 0, 700, 32);
    bar->show();
    bar->tabAt(0)->setFocus();
    QTest::keyClick(bar->tabAt(0), Qt::Key_Right);
    EXPECT_TRUE(bar->tabAt(1)->hasFocus());
    QTest::keyClick(bar->tabAt(1), Qt::Key_Right);
    QTest::keyClick(bar->tabAt(2), Qt::Key_Left);
    EXPECT_TRUE(bar->tabAt(1)->hasFocus());
    // The three arrow presses took the focus to 1, to 2 and back to 1 without a callback. Space
    // and the click below then report one index each.
    EXPECT_TRUE(chosen.empty());
    QTest::keyClick(bar->tabAt(1), Qt::Key_Space);
    EXPECT_EQ(chosen, std::vector<int>{1});
    QTest::mouseClick(bar->tabAt(3), Qt::LeftButton);
    EXPECT_EQ(chosen, (std::vector<int>{1, 3}));
}

TEST_F(TabBar, ASelectionOutOfViewIsScrolledInAfterTheFrame)
{
    auto* bar = new UxTabBar(props(0, false), &window);
    bar->setGeometry(0, 0, 150, 32);
    bar->show();
    KitClock::shared().advance(16);
    EXPECT_EQ(bar->scrollOffset(), 0);
    bar->setBarProps(props(3, false));
    // setBarProps() does not scroll by itself: the offset stays at 0 until the advance runs a
    // frame.
    EXPECT_EQ(bar->scrollOffset(), 0);
    KitClock::shared().advance(16);
    auto* last = bar->tabAt(3);
    // x() is a place in the row and does not change with scrolling, so the offset that puts the
    // tab's right end at the end of the 150 px bar is x + width - 150.
    EXPECT_EQ(bar->scrollOffset(), last->x() + last->width() - 150);
    bar->setBarProps(props(0, false));
    KitClock::shared().advance(16);
    EXPECT_EQ(bar->scrollOffset(), 0);
}

TEST_F(TabBar, AFocusMovedByArrowsScrollsItsTabIntoViewBothWays)
{
    auto* bar = new UxTabBar(props(0, false), &window);
    bar->setGeometry(0, 0, 150, 32);
    bar->show();
    KitClock::shared().advance(16);
    bar->tabAt(0)->setFocus();
    // Each press goes to the tab that the press before it focused. The clock is not advanced here,
    // unlike after a change of selection, because moving the focus scrolls at once.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(bar->tabAt(i), Qt::Key_Right);
    ASSERT_TRUE(bar->tabAt(3)->hasFocus());
    auto* last = bar->tabAt(3);
    EXPECT_EQ(bar->scrollOffset(), last->x() + last->width() - 150) << "the last tab ends at the bar's end";
    for (int i = 3; i > 0; --i)
        QTest::keyClick(bar->tabAt(i), Qt::Key_Left);
    ASSERT_TRUE(bar->tabAt(0)->hasFocus());
    EXPECT_EQ(bar->scrollOffset(), 0) << "the first tab starts at the bar's start";
    EXPECT_TRUE(chosen.empty());
}

TEST_F(TabBar, ATabSpeaksItsPositionAndSelection)
{
    auto* bar = new UxTabBar(props(1, false), &window);
    bar->setGeometry(0, 0, 700, 32);
    bar->show();
    auto* node = QAccessible::queryAccessibleInterface(bar->tabAt(1));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Transitions and animations, tab 2 of 4"));
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_TRUE(node->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(bar->tabAt(2))->state().selected);
}

TEST_F(TabBar, ATabsHoverFillEasesIn)
{
    auto* bar = new UxTabBar(props(0, false), &window);
    bar->setGeometry(0, 0, 700, UxTabBar::kHeight);
    bar->show();
    KitClock::shared().advance(16);
    UxInteractive* tab = bar->tabAt(2);
    auto shade = [&] {
        // Reads a pixel 3 px below the top edge, away from the middle line of the icon and label,
        // so that the fill decides the value.
        const QPoint at = tab->mapTo(&window, QPoint(tab->width() / 2, 3));
        return window.grab().toImage().pixelColor(at).red();
    };
    const int rest = shade();
    QEnterEvent enter(QPointF(5, 5), tab->mapToGlobal(QPointF(5, 5)), tab->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(tab, &enter);
    // The first advance stops inside the fade and the second takes it to 160 ms in all. The fill
    // darkens the light theme, so red must fall from rest to halfway to hovered; a fill that
    // jumped would make the last two equal.
    KitClock::shared().advance(60);
    const int halfway = shade();
    KitClock::shared().advance(100);
    const int hovered = shade();
    EXPECT_LT(halfway, rest);
    EXPECT_GT(halfway, hovered);
}

} // namespace ux_tab_bar_test
