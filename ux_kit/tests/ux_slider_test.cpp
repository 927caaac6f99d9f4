/*
 * Tests two value controls, a slider and a segmented control, through the input they receive and
 * the callbacks they answer with. The fixtures record the callbacks in a list, and the controls
 * are driven by props: a report does not change the value or choice they were given, so a test
 * passes new props when it wants a new starting point. Keys, pointer, wheel and accessible actions
 * all end in the same kind of report. The shared clock is manual during a test, so animations move
 * when a test advances it, and teardown restores it.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/values/ux_segmented_control.h"
#include "ux_kit/values/ux_slider.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace ux_slider_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

class Slider : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        KitClock::shared().setManual(true);
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(300, 100);
        slider = new UxSlider(props(0), &window);
        // 214 wide: a usable width of 200 from x = 7 to 207.
        slider->setGeometry(10, 10, 214, 28);
        window.show();
        // The tests send keys and look at the focus, which needs an active window and not just a
        // visible one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { KitClock::shared().setManual(false); }
    // The range from -1 to 1 with a step of 0.25 and a page step of 0.5 uses values that binary
    // floating point holds exactly, so the texts in the log stay short and can be compared as they
    // are.
    UxSlider::Props props(double value)
    {
        UxSlider::Props p;
        p.value = value;
        p.min = -1;
        p.max = 1;
        p.step = 0.25;
        p.pageStep = 0.5;
        p.label = QStringLiteral("Brightness");
        p.valueText = [](double v) { return QString::number(v); };
        p.onChanged = [this](double v) { log.push_back("changed " + QString::number(v)); };
        p.onChangeStart = [this](double v) { log.push_back("start " + QString::number(v)); };
        p.onChangeEnd = [this](double v) { log.push_back("end " + QString::number(v)); };
        return p;
    }
    // Hands over the log and leaves it empty for the next check. A moved-from vector has no
    // guaranteed content, hence the clear().
    std::vector<QString> take()
    {
        auto out = std::move(log);
        log.clear();
        return out;
    }
    static std::vector<QString> lines(std::initializer_list<const char*> l)
    {
        std::vector<QString> out;
        for (const char* s : l) {
            out.push_back(QString::fromLatin1(s));
        }
        return out;
    }

    QWidget window;
    UxSlider* slider = nullptr;
    std::vector<QString> log;
};

TEST_F(Slider, KeysSetAClampedValueAndEndEachStep)
{
    struct Case {
        double value;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        Qt::LayoutDirection direction;
        std::vector<QString> expected;
    };
    // Right adds a step from left to right, and Left does so from right to left. Shift does not
    // stop a key, while Control, Alt and Meta do. In the row that starts at 5, the value is first
    // brought to 1 and then lowered by 0.25 to 0.75.
    const Case cases[] = {
        {0, Qt::Key_Home, {}, Qt::LeftToRight, lines({"changed -1", "end -1"})},
        {0, Qt::Key_End, {}, Qt::LeftToRight, lines({"changed 1", "end 1"})},
        {0, Qt::Key_PageUp, {}, Qt::LeftToRight, lines({"changed 0.5", "end 0.5"})},
        {0, Qt::Key_Right, {}, Qt::LeftToRight, lines({"changed 0.25", "end 0.25"})},
        {0, Qt::Key_Left, {}, Qt::RightToLeft, lines({"changed 0.25", "end 0.25"})},
        {0, Qt::Key_Up, Qt::ShiftModifier, Qt::LeftToRight, lines({"changed 0.25", "end 0.25"})},
        // At the end Up still reports the end.
        {1, Qt::Key_Up, {}, Qt::LeftToRight, lines({"changed 1", "end 1"})},
        // A value outside the range steps from the nearest end.
        {5, Qt::Key_Down, {}, Qt::LeftToRight, lines({"changed 0.75", "end 0.75"})},
        {0, Qt::Key_Up, Qt::ControlModifier, Qt::LeftToRight, {}},
        {0, Qt::Key_Up, Qt::AltModifier, Qt::LeftToRight, {}},
        {0, Qt::Key_Up, Qt::MetaModifier, Qt::LeftToRight, {}},
        {0, Qt::Key_A, {}, Qt::LeftToRight, {}},
    };
    for (const Case& c : cases) {
        slider->setLayoutDirection(c.direction);
        // The value is set for each case, since the slider does not keep the one it reported for
        // the case before.
        slider->setProps(props(c.value));
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
        QApplication::sendEvent(slider, &press);
        // A key without effect has to stay unaccepted, so that a parent can still use it.
        EXPECT_EQ(press.isAccepted(), !c.expected.empty()) << c.key;
        EXPECT_EQ(take(), c.expected) << c.key << " from " << c.value;
    }
}

TEST_F(Slider, TapsAndDragsReportUnderThePointerAndACancelEndsWithTheLastValue)
{
    // x = 107 is 100 px into the usable 200, which is the middle of the range and so 0. A tap
    // reports a change and an end but no start.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(107, 14));
    EXPECT_EQ(take(), lines({"changed 0", "end 0"}));
    slider->setLayoutDirection(Qt::RightToLeft);
    // x = 9 is 2 px into the usable width, or 0.01 of it. Mirrored, that lies 0.02 below the
    // maximum: 0.98. The pointer is not held to the step of 0.25.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(9, 14));
    EXPECT_EQ(take(), lines({"changed 0.98", "end 0.98"}));
    slider->setLayoutDirection(Qt::LeftToRight);

    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(107, 14));
    // The drag begins with this move and not with the press, so the start is reported as 0.5: 150
    // of 200 px is 0.75 of a range 2 wide, counted from -1.
    QTest::mouseMove(slider, QPoint(157, 14));
    EXPECT_TRUE(slider->isDragging());
    // During a drag the slider shows the value under the pointer, although its props still say 0.
    EXPECT_EQ(slider->shownValue(), 0.5);
    // The pointer is far past the right end, so the value stops at 1. The release at the same
    // place adds the end but no further change.
    QTest::mouseMove(slider, QPoint(400, 14));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(400, 14));
    EXPECT_EQ(take(), lines({"start 0.5", "changed 0.5", "changed 1", "end 1"}));

    // The system takes the pointer away mid-drag.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(107, 14));
    QTest::mouseMove(slider, QPoint(57, 14));
    QEvent ungrab(QEvent::UngrabMouse);
    // Sending the event by hand stands for the lost grab. The drag must still close with an end,
    // at the -0.5 last reported, or a caller that began something on start would never finish it.
    QApplication::sendEvent(slider, &ungrab);
    EXPECT_FALSE(slider->isDragging());
    EXPECT_EQ(take(), lines({"start -0.5", "changed -0.5", "end -0.5"}));
}

// The thumb grows while the pointer is over the slider and goes back to its rest
// size once the pointer leaves.
TEST_F(Slider, TheThumbGrowsUnderThePointerAndShrinksWhenItLeaves)
{
    // Events are processed after the clock has moved, so that updates posted by the animation have
    // run before the size is read.
    const auto advance = [](int ms) {
        KitClock::shared().advance(ms);
        QCoreApplication::processEvents();
    };
    // The focus grows the thumb too.
    slider->clearFocus();
    // The rest size is measured after any growth from the focus has had time to go back.
    advance(400);
    const double rest = slider->thumbDiameter();
    // The enter and leave events are made by hand, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), slider->mapToGlobal(QPointF(5, 5)), slider->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(slider, &enter);
    advance(400);
    EXPECT_GT(slider->thumbDiameter(), rest);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(slider, &leave);
    advance(400);
    EXPECT_DOUBLE_EQ(slider->thumbDiameter(), rest);
}

TEST_F(Slider, TheWheelStepsOncePerEventAndIsClaimed)
{
    slider->setProps(props(0));
    // One notch of a common wheel is 120. An eighth of a notch and four notches at once each count
    // as one step, so the sign decides the direction and the amount has no effect.
    for (int delta : {120, 15, -480}) {
        QWheelEvent wheel(QPointF(50, 14), slider->mapToGlobal(QPointF(50, 14)), {}, QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // A new event starts out accepted. Ignoring it first means the check below passes only if
        // the slider accepts it.
        wheel.ignore();
        QApplication::sendEvent(slider, &wheel);
        EXPECT_TRUE(wheel.isAccepted());
    }
    // The value stays at 0 between the events, so the second one reports 0.25 again and not 0.5,
    // and the third goes down from 0.
    EXPECT_EQ(take(), lines({"changed 0.25", "end 0.25", "changed 0.25", "end 0.25", "changed -0.25", "end -0.25"}));
}

TEST_F(Slider, SpeaksItsValueAndStepsThroughTheAccessibleActions)
{
    slider->setProps(props(0.5));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Slider);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Brightness"));
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("0.5"));
    ASSERT_NE(node->valueInterface(), nullptr);
    EXPECT_EQ(node->valueInterface()->currentValue().toDouble(), 0.5);
    auto* actions = node->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The action is described by the value it would lead to, 0.5 + 0.25, put through valueText.
    EXPECT_EQ(actions->localizedActionDescription(QAccessibleActionInterface::increaseAction()), QStringLiteral("0.75"));
    // The action reports the same pair as a key step, a change and then its end.
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(take(), lines({"changed 0.75", "end 0.75"}));
}

enum class Align { left, centre, right, justify };

class Segments : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        KitClock::shared().setManual(true);
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(400, 100);
        // Made before the control, this widget comes before it in the tab order, so Tab from here
        // enters the control.
        before = new QWidget(&window);
        before->setFocusPolicy(Qt::TabFocus);
        before->setGeometry(0, 0, 10, 10);
        control = new UxSegmentedControl<Align>(props({Align::left}), &window);
        control->setGeometry(10, 20, 300, 28);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { KitClock::shared().setManual(false); }
    // Builds props with the first segments of the list, so count may be at most 4. The selected
    // set may name a segment that count leaves out, which the shrinking test uses.
    UxSegmentedControl<Align>::Props props(std::set<Align> selected, bool allowEmpty = false, int count = 4)
    {
        UxSegmentedControl<Align>::Props p;
        const std::pair<Align, const char*> all[] = {
            {Align::left, "Left"}, {Align::centre, "Centre"}, {Align::right, "Right"}, {Align::justify, "Justify"}};
        for (int i = 0; i < count; ++i) {
            p.segments.push_back({all[i].first, QString::fromLatin1(all[i].second)});
        }
        p.selected = std::move(selected);
        p.allowEmpty = allowEmpty;
        p.expanded = true;
        p.label = QStringLiteral("Alignment");
        // The report holds the whole new selection, so clearing the choice arrives as an empty
        // set.
        p.onChanged = [this](std::set<Align> s) { reports.push_back(std::move(s)); };
        return p;
    }
    void click(int i) { QTest::mouseClick(control->segmentAt(i), Qt::LeftButton, {}, QPoint(5, 5)); }

    QWidget window;
    QWidget* before = nullptr;
    UxSegmentedControl<Align>* control = nullptr;
    std::vector<std::set<Align>> reports;
};

TEST_F(Segments, InATallColumnItKeepsItsOwnHeight)
{
    auto* column = new QWidget(&window);
    column->setGeometry(0, 0, 400, 100);
    auto* layout = new QVBoxLayout(column);
    // Adding the control to this layout moves it from the window into the column and replaces the
    // geometry given in SetUp.
    layout->addWidget(control);
    column->show();
    // The layout is run at once, so the sizes can be read without waiting for events.
    layout->activate();
    EXPECT_EQ(control->height(), control->sizeHint().height());
    EXPECT_LT(control->height(), 50);
    // In width it does fill the column and grows past the 300 px it had.
    EXPECT_GT(control->width(), 300);
}

TEST_F(Segments, ClicksChooseOneAndClearOnlyWhenAllowed)
{
    // This reports Centre, but the props still choose Left. That is why the next click lands on a
    // segment already chosen.
    click(1);
    click(0);  // already chosen, no clearing: nothing
    EXPECT_EQ(reports, (std::vector<std::set<Align>>{{Align::centre}}));
    reports.clear();
    // With clearing allowed, a click on the chosen segment reports the empty set. From an empty
    // selection the same click reports Left.
    control->setProps(props({Align::left}, true));
    click(0);
    control->setProps(props({}, true));
    click(0);
    EXPECT_EQ(reports, (std::vector<std::set<Align>>{{}, {Align::left}}));

    // Spoken as a group of radio buttons, the chosen one checked.
    control->setProps(props({Align::right}));
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control->segmentAt(i));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::RadioButton) << i;
        EXPECT_TRUE(node->state().checkable) << i;
        EXPECT_EQ(bool(node->state().checked), i == 2) << i;
    }
}

TEST_F(Segments, TabEntersAtOneStopAndArrowsMoveFocusAndChoiceTogether)
{
    // With nothing chosen, the first segment is the tab stop, and the others must not be reachable
    // with Tab.
    control->setProps(props({}));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(control->segmentAt(0)->hasFocus());
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(control->segmentAt(i)->focusPolicy() & Qt::TabFocus, 0) << i;
    }
    QTest::keyClick(control->segmentAt(0), Qt::Key_Right);
    EXPECT_TRUE(control->segmentAt(1)->hasFocus());
    EXPECT_EQ(reports, (std::vector<std::set<Align>>{{Align::centre}}));

    // At the end the focus stays and nothing is reported for the chosen segment.
    reports.clear();
    // Justify is now chosen while the focus is still on the second segment. End moves the focus to
    // the last one, and as that is the choice already, no report follows. Right does not wrap
    // around to the first.
    control->setProps(props({Align::justify}));
    QTest::keyClick(control->segmentAt(1), Qt::Key_End);
    EXPECT_TRUE(control->segmentAt(3)->hasFocus());
    QTest::keyClick(control->segmentAt(3), Qt::Key_Right);
    EXPECT_TRUE(control->segmentAt(3)->hasFocus());
    EXPECT_TRUE(reports.empty());

    // Right to left, Left goes on in list order; a primary modifier passes on.
    control->setLayoutDirection(Qt::RightToLeft);
    // Home goes to the first segment in list order in either direction. It reports Left because
    // the props still choose Justify, and the step after it reports Centre.
    QTest::keyClick(control->segmentAt(3), Qt::Key_Home);
    QTest::keyClick(control->segmentAt(0), Qt::Key_Left);
    EXPECT_TRUE(control->segmentAt(1)->hasFocus());
    QKeyEvent withControl(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    QApplication::sendEvent(control, &withControl);
    // Unaccepted, the key can still serve a shortcut further out.
    EXPECT_FALSE(withControl.isAccepted());
    EXPECT_EQ(reports, (std::vector<std::set<Align>>{{Align::left}, {Align::centre}}));
}

TEST_F(Segments, ShrinkingDisposesTheSurplusAfterTheFrame)
{
    // A QPointer turns null when its object is deleted, so the tests below can tell a hidden
    // segment from a deleted one.
    QPointer<UxInteractive> third = control->segmentAt(2);
    QPointer<UxInteractive> fourth = control->segmentAt(3);
    // Left and Centre remain, while the selection still names Right.
    control->setProps(props({Align::right}, false, 2));
    EXPECT_EQ(control->segmentCount(), 2);
    // The surplus segments are hidden at once but live on until the next frame, so code still
    // running in one of them does not lose its object.
    EXPECT_FALSE(third.isNull());
    EXPECT_FALSE(third->isVisible());
    pellavo::render::FrameClock::shared().runFrame();
    EXPECT_TRUE(third.isNull());
    EXPECT_TRUE(fourth.isNull());
    // The chosen value is gone: the first segment is the stop.
    EXPECT_EQ(control->tabStop(), 0);
    EXPECT_NE(control->segmentAt(0)->focusPolicy() & Qt::TabFocus, 0);
}

// A new choice eases its fill in over 120 ms; with reduced motion it is there at once.
TEST_F(Segments, AChosenFillEasesInUnlessMotionIsReduced)
{
    // The pixel lies 3 px from the left, within the segment's padding, so it shows the fill and
    // not the label.
    auto fillOf = [this](int i) {
        return control->segmentAt(i)->grab().toImage().convertToFormat(QImage::Format_ARGB32).pixel(3, 11);
    };
    const QRgb resting = fillOf(2);
    const QRgb chosen = fillOf(0);
    ASSERT_NE(resting, chosen);
    control->setProps(props({Align::right}));
    // No time has passed on the manual clock, so the fill has not begun to change.
    EXPECT_EQ(fillOf(2), resting);
    KitClock::shared().advance(60);
    // After 60 of the 120 ms the colour has to lie off both ends, which a sudden switch would not
    // do.
    const QRgb halfway = fillOf(2);
    EXPECT_NE(halfway, resting);
    EXPECT_NE(halfway, chosen);
    KitClock::shared().advance(60);
    EXPECT_EQ(fillOf(2), chosen);

    // From here the clock is not advanced any more, so both fills have to be in their final state
    // as soon as the props are set.
    setContextValue(&window, OxMediaSettings{true});
    control->setProps(props({Align::left}));
    EXPECT_EQ(fillOf(0), chosen);
    EXPECT_EQ(fillOf(2), resting);
}

// A row of labelled segments with icons keeps every label whole as long as it can:
// short of room the icons go first, then some padding, and each segment takes what its
// label needs; only then are the longest labels cut, and a cut one is in its tooltip.
TEST_F(Segments, ShortOfRoomIconsAndPaddingGoBeforeLabelsAndACutLabelIsInItsTooltip)
{
    auto withIcons = props({Align::left});
    const char* labels[] = {"Entrance", "Emphasis", "Exit", "Motion path"};
    for (int i = 0; i < 4; ++i) {
        withIcons.segments[i].label = QString::fromLatin1(labels[i]);
        withIcons.segments[i].icon = OxIcons::animationEntrance;
        withIcons.segments[i].showLabel = true;
    }
    control->setProps(withIcons);
    // The natural width counts the icons and the full padding. The widths below are given relative
    // to it, so they hold for whatever font is in use.
    const int natural = control->sizeHint().width();
    struct Case {
        int width;
        bool icons;
        std::vector<bool> whole;
    };
    // Each icon with its gap is 20 px and each segment has 8 px on either side: 40 px less
    // than the natural width is room for the labels alone, 100 px less for the labels
    // with 4 px on either side, 200 px less only for the short "Exit".
    const Case cases[] = {{natural + 200, true, {true, true, true, true}},
                          {natural, true, {true, true, true, true}},
                          {natural - 40, false, {true, true, true, true}},
                          {natural - 100, false, {true, true, true, true}},
                          {natural - 200, false, {false, false, true, false}}};
    for (const Case& c : cases) {
        control->resize(c.width, UxSegmentedControlBase::kHeight);
        // These start at opposite extremes, so the first segment sets both.
        int widest = 0;
        int narrowest = c.width;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(control->showsIcon(i), c.icons) << c.width << " " << i;
            EXPECT_EQ(control->labelFits(i), c.whole[i]) << c.width << " " << i;
            widest = std::max(widest, control->segmentAt(i)->width());
            narrowest = std::min(narrowest, control->segmentAt(i)->width());
            const auto* tip = UxTooltip::of(control->segmentAt(i));
            // A segment may have no tooltip, or one without the label, and either counts as not
            // showing it. The label must be there exactly when it is cut.
            const bool tipShowsLabel = tip && tip->richText().contains(QString::fromLatin1(labels[i]));
            EXPECT_EQ(tipShowsLabel, !c.whole[i]) << c.width << " " << i;
        }
        // With room to spare the segments are equal; short of it "Exit" takes less than "Motion path".
        if (c.width > natural + 100) {
            // Only the widest case comes here. One pixel of difference is allowed, since a width
            // need not divide evenly by four.
            EXPECT_LE(widest - narrowest, 1) << c.width;
        } else {
            EXPECT_LT(control->segmentAt(2)->width(), control->segmentAt(3)->width()) << c.width;
        }
    }
}

} // namespace ux_slider_test
