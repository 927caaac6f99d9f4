/*
 * Checks progress bars, loading skeletons and check boxes by stepping a shared clock by hand and
 * reading their state, pixels and accessibility nodes. The Progress fixture shows one window that
 * carries the theme and the motion setting, and the widgets under test take both from it. A
 * typical test builds a widget in that window, advances the clock by a known number of
 * milliseconds and compares the result with a value worked out from the curve or the loop length.
 * The clock outlives each test, so the fixture hands it back to normal running at the end.
 */
#include "l10n/locale.h"
#include "l10n/localizations_scope.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/progress/ox_progress.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QTest>

#include <cmath>
#include <limits>

namespace ox_progress_test {

using namespace pellavo::ox;

// The reference curve for value changes, worked out apart from the bar: fast at first, then
// slowing. At t = 0.48 it has already reached about 0.66.
double easeOut(double t)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve.valueForProgress(t);
}

// Counts the paints a widget gets.
struct PaintCount : QObject {
    // The filter needs no removal by hand: Qt drops it when this object is destroyed, so a counter
    // on the stack may go before its widget.
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on, so the widget still paints while it is being counted.
        return false;
    }
    int count = 0;
};

// The base classes are built before the window member and destroyed after it, so what WithKitApp
// sets up surrounds the window's whole life.
class Progress : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        // From here time moves only through advance(), which makes the values halfway through an
        // animation repeatable.
        KitClock::shared().setManual(true);
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        // Starts with reduced motion off; reduceMotion() below replaces this same setting.
        setContextValue(&window, OxMediaSettings{false});
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { KitClock::shared().setManual(false); }
    void reduceMotion(bool on)
    {
        setContextValue(&window, OxMediaSettings{on});
        // Lets widgets that react through queued events catch up before the test looks at them.
        QCoreApplication::processEvents();
    }
    // One fixed pixel format, so grabs can be compared with each other and read pixel by pixel.
    QImage grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    QWidget window;
};

TEST_F(Progress, ADeterminateBarEasesAndRestartsFromTheShownValue)
{
    auto* bar = new OxProgressBar({.value = 0.2, .height = 4, .label = QStringLiteral("Export")}, &window);
    // The first value stands at once; easing begins with a later change.
    EXPECT_DOUBLE_EQ(bar->displayedValue(), 0.2);
    EXPECT_FALSE(bar->hasLoop());
    bar->setProps({.value = 0.6, .height = 4, .label = QStringLiteral("Export")});
    KitClock::shared().advance(96);
    const double halfway = bar->displayedValue();
    // 96 of 200 ms is 0.48 of the time and about 0.66 of the way, so roughly 0.465 is expected. A
    // linear change would stand at 0.392, well outside the tolerance.
    EXPECT_NEAR(halfway, 0.2 + 0.4 * easeOut(96.0 / 200), 0.02);
    bar->setProps({.value = 1.0, .height = 4, .label = QStringLiteral("Export")});
    // A new target in mid-flight must not make the bar jump: it sets out from the value on show,
    // not from 0.2 or 0.6.
    EXPECT_DOUBLE_EQ(bar->displayedValue(), halfway);
    // Longer than the 200 ms run, so the bar comes to rest exactly on its target.
    KitClock::shared().advance(400);
    EXPECT_DOUBLE_EQ(bar->displayedValue(), 1.0);

    reduceMotion(true);
    bar->setProps({.value = 0.3, .height = 4, .label = QStringLiteral("Export")});
    // Under reduced motion the value is reached without the clock moving.
    EXPECT_DOUBLE_EQ(bar->displayedValue(), 0.3);
}

TEST_F(Progress, ValuesAreClampedAndAnnouncedAsPercent)
{
    auto* bar = new OxProgressBar({.value = 1.5, .height = 4, .label = QStringLiteral("Export")}, &window);
    // 1.5 is cut to 1, so the filled segment runs from 0 to 1 and does not overshoot the track.
    EXPECT_EQ(bar->segment(), std::make_pair(0.0, 1.0));
    EXPECT_EQ(bar->percent(), 100);
    EXPECT_EQ(bar->percentText(), QStringLiteral("100%"));
    auto* iface = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::ProgressBar);
    // The interface is absent for bars without a value, so it is checked before it is used.
    ASSERT_NE(iface->valueInterface(), nullptr);
    EXPECT_EQ(iface->valueInterface()->maximumValue().toInt(), 100);
    EXPECT_EQ(iface->valueInterface()->minimumValue().toInt(), 0);
    EXPECT_EQ(iface->valueInterface()->minimumStepSize().toInt(), 1);
    EXPECT_EQ(iface->valueInterface()->currentValue().toInt(), 100);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Export")) << "a reader does not hear what the bar is for";
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("100%"));
    // Asked for another kind, a reader gets that kind or none, never the value posing as it.
    EXPECT_EQ(iface->textInterface(), nullptr) << "the bar's value answers for its text";

    // NaN fails ordinary range comparisons, so it needs its own check: it has to end up as 0.
    auto* nan = new OxProgressBar({.value = std::numeric_limits<double>::quiet_NaN(), .height = 4, .label = {}}, &window);
    EXPECT_EQ(nan->percent(), 0);
    EXPECT_DOUBLE_EQ(nan->displayedValue(), 0.0);

    // The sign may come first (Turkish) and stand apart from the number.
    for (const char* text : {"50", "50%", "50 %", "%50", "% 50", "50\u00A0%", "  7,5 %"}) {
        const QString s = QString::fromUtf8(text);
        // Trimming singles out the last text of the list: it must be refused for its decimal
        // comma, and the other six accepted.
        EXPECT_EQ(OxProgressBar::readsAsPercentNumber(s), QString(s).trimmed() != QStringLiteral("7,5 %")) << text;
    }
    for (const char* text : {"%", "", "half", "50%%", "fifty %"}) {
        // Refused are a sign without digits, an empty text, words and a doubled sign.
        EXPECT_FALSE(OxProgressBar::readsAsPercentNumber(QString::fromUtf8(text))) << text;
    }

    // A Turkish bar reads "%50" and keeps its role and bounds.
    const pellavo::l10n::LocalizationsScope turkish(pellavo::l10n::Locale{QStringLiteral("tr"), {}, {}},
                                                   {&ComponentOxLocalizations::delegate}, {});
    // Set before the next bar is made, which finds its language through the window.
    setLocalizationsScope(&window, turkish);
    auto* half = new OxProgressBar({.value = 0.5, .height = 4, .label = QStringLiteral("Dışa aktar")}, &window);
    EXPECT_EQ(half->percentText(), QStringLiteral("%50"));
    auto* halfNode = QAccessible::queryAccessibleInterface(half);
    EXPECT_EQ(halfNode->role(), QAccessible::ProgressBar);
    EXPECT_EQ(halfNode->text(QAccessible::Value), QStringLiteral("%50"));
    ASSERT_NE(halfNode->valueInterface(), nullptr);
    // The numeric value stays 50 wherever the language puts the sign.
    EXPECT_EQ(halfNode->valueInterface()->currentValue().toInt(), 50);
}

TEST_F(Progress, TheIndeterminateSegmentSweepsAndStandsStillUnderReducedMotion)
{
    // The pair is the segment's start and end as fractions of the track. It enters with no width
    // at the left edge and leaves with no width at the right.
    EXPECT_EQ(OxProgressBar::indeterminateSegment(0.0), std::make_pair(0.0, 0.0));
    EXPECT_EQ(OxProgressBar::indeterminateSegment(1.0), std::make_pair(1.0, 1.0));
    const auto mid = OxProgressBar::indeterminateSegment(0.5);
    // Halfway through, the segment is 0.35 wide and centred: 0.5 less and plus 0.175.
    EXPECT_NEAR(mid.first, 0.325, 1e-9);
    EXPECT_NEAR(mid.second, 0.675, 1e-9);
    // Without a loop position the segment rests in the same centred place, so a still bar looks
    // busy and not empty.
    EXPECT_EQ(OxProgressBar::indeterminateSegment(std::nullopt), std::make_pair(0.325, 0.675));

    auto* bar = new OxProgressBar({.value = std::nullopt, .height = 4, .label = QStringLiteral("Loading")}, &window);
    bar->setGeometry(0, 0, 200, 4);
    bar->show();
    ASSERT_TRUE(bar->hasLoop());
    // With no value to report, the bar presents itself as an animation instead of a progress bar.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->role(), QAccessible::Animation);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->valueInterface(), nullptr)
        << "a bar that knows no value announces one";
    KitClock::shared().advance(750);
    // 750 ms is half of a 1500 ms loop.
    EXPECT_NEAR(*bar->loopValue(), 0.5, 0.02);

    reduceMotion(true);
    EXPECT_FALSE(bar->hasLoop());
    EXPECT_EQ(bar->segment(), std::make_pair(0.325, 0.675));
    const QImage still = grab(bar);
    const QColor fill = OxThemePalette::standardLight().progress.toQColor();
    // On 200 pixels the resting segment covers 65 to 135, so 100 lies inside it and 40 and 160 lie
    // on the bare track.
    EXPECT_EQ(still.pixelColor(100, 2), fill);
    EXPECT_NE(still.pixelColor(40, 2), fill);
    EXPECT_NE(still.pixelColor(160, 2), fill);

    reduceMotion(false);
    ASSERT_TRUE(bar->hasLoop());
    // The loop begins again from 0; it does not resume at the 0.5 it had reached.
    EXPECT_NEAR(*bar->loopValue(), 0.0, 1e-9);
    // A value ends the loop, and the bar stops repainting.
    PaintCount paints(bar);
    KitClock::shared().advance(100);
    QCoreApplication::processEvents();
    // Proves that the counter sees the bar's paints. Without this, the zero expected later would
    // mean nothing.
    ASSERT_GT(paints.count, 0) << "the looping bar never repainted";
    bar->setProps({.value = 0.25, .height = 4, .label = QStringLiteral("Loading")});
    EXPECT_FALSE(bar->hasLoop());
    // Lets the change to 0.25 finish first, because its easing rightly repaints. Counting starts
    // from zero after that.
    KitClock::shared().advance(500);
    QCoreApplication::processEvents();
    paints.count = 0;
    KitClock::shared().advance(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 0) << "a bar with a value still repaints every frame";
    // Taking the value away again brings the loop back, so the switch works both ways.
    bar->setProps({.value = std::nullopt, .height = 4, .label = QStringLiteral("Loading")});
    EXPECT_TRUE(bar->hasLoop());
}

TEST_F(Progress, RightToLeftFillsFromTheRight)
{
    auto* bar = new OxProgressBar({.value = 0.25, .height = 4, .label = {}}, &window);
    bar->setGeometry(0, 0, 200, 4);
    bar->setLayoutDirection(Qt::RightToLeft);
    bar->show();
    const QColor fill = OxThemePalette::standardLight().progress.toQColor();
    const QImage image = grab(bar);
    // A quarter of 200 pixels is 50, filled from 150 to 200 when read from the right: 190 is
    // inside and 10 is track.
    EXPECT_EQ(image.pixelColor(190, 2), fill);
    EXPECT_NE(image.pixelColor(10, 2), fill);
}

// The track and the bar fill the bar's whole height: a row lost at the top or
// bottom shows as a thinner, off-centre bar.
TEST_F(Progress, TheTrackAndTheBarFillEveryRowOfTheirHeight)
{
    auto* bar = new OxProgressBar({.value = 0.5, .height = 6, .label = {}}, &window);
    bar->setGeometry(0, 0, 200, 6);
    bar->show();
    const QColor fill = OxThemePalette::standardLight().progress.toQColor();
    const QColor track = OxThemePalette::standardLight().skeletonBase.toQColor();
    const QImage image = grab(bar);
    // Within a step of rounding of the painted colour.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
            && std::abs(a.blue() - b.blue()) <= 2;
    };
    for (int y = 0; y < 6; ++y) {
        // Half of 200 pixels is filled, so column 50 is in the middle of the bar and column 150 in
        // the middle of the bare track, both far from any end or seam.
        EXPECT_TRUE(near(image.pixelColor(50, y), fill)) << "bar, row " << y << ": " << image.pixelColor(50, y).name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(150, y), track)) << "track, row " << y << ": " << image.pixelColor(150, y).name().toStdString();
    }
}

// In high contrast the track's edge is drawn in the text colour: a pale track
// on a white window would otherwise not be seen at all.
TEST_F(Progress, InHighContrastTheTrackIsOutlinedInTheTextColour)
{
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
            && std::abs(a.blue() - b.blue()) <= 8;
    };
    // The standard theme is the control: the outline must be missing there, or finding it in high
    // contrast would say nothing.
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high ? "high contrast" : "standard");
        const OxThemePalette& palette = high ? OxThemePalette::highContrastPalette() : OxThemePalette::standardLight();
        setContextValue(&window, OxThemeData{OxBrightness::light, palette});
        auto* bar = new OxProgressBar({.value = 0.25, .height = 8, .label = {}}, &window);
        bar->setGeometry(0, 0, 200, 8);
        bar->show();
        const QImage image = grab(bar);
        // The fill ends at 50, so column 150 shows bare track: row 0 is its top edge and row 4 of
        // 8 its middle.
        const QColor edge = image.pixelColor(150, 0);
        const QColor inside = image.pixelColor(150, 4);
        EXPECT_TRUE(near(inside, palette.skeletonBase.toQColor())) << inside.name().toStdString();
        // Comparing with high checks both directions at once: an outline in high contrast, none
        // otherwise.
        EXPECT_EQ(near(edge, palette.foreground.toQColor()), high)
            << "the track's top edge is " << edge.name().toStdString();
        // Takes the bar out of the window, so the next pass does not lay a second one over it.
        delete bar;
    }
}

TEST_F(Progress, ASkeletonKeepsItsLoopUnlessReducedMotionChanges)
{
    auto* skeleton = new OxSkeleton(QStringLiteral("Loading"), &window);
    ASSERT_TRUE(skeleton->hasLoop());
    // Moves the loop off its start. At 0 a kept loop and a restarted one would look the same.
    KitClock::shared().advance(300);
    const double before = *skeleton->loopValue();
    setContextValue(&window, OxThemeData{OxBrightness::dark, OxThemePalette::standardDark()});
    QCoreApplication::processEvents();
    ASSERT_TRUE(skeleton->hasLoop());
    // A new theme recolours the skeleton but must not restart its sweep.
    EXPECT_DOUBLE_EQ(*skeleton->loopValue(), before);

    reduceMotion(true);
    EXPECT_FALSE(skeleton->hasLoop());
    reduceMotion(false);
    ASSERT_TRUE(skeleton->hasLoop());
    // Switching reduced motion on drops the loop, so switching it off starts a new one at 0.
    EXPECT_DOUBLE_EQ(*skeleton->loopValue(), 0.0);
}

// A screen reader hears a skeleton when it shows and when its label changes,
// not while it is hidden.
TEST_F(Progress, ASkeletonIsHeardWhenShownAndWhenItsLabelChanges)
{
    std::vector<QObject*> heard;
    // The callback writes into heard by reference, so it must not outlive this test's locals.
    const int observer = addLiveRegionObserver([&heard](QObject* region, LiveChange change) {
        if (change == LiveChange::name)
            heard.push_back(region);
    });
    // Made without a parent and not shown, so the label change that follows happens while it is
    // hidden.
    auto* skeleton = new OxSkeleton(QStringLiteral("Loading"));
    skeleton->setLabel(QStringLiteral("Loading slides"));
    // Counts this skeleton's entries only, so that other live regions can't disturb the result.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), skeleton), 0) << "heard while hidden";
    skeleton->setParent(&window);
    // A widget given a new parent is hidden until shown again, so this call is the moment it
    // appears and is heard.
    skeleton->show();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), skeleton), 1) << "not heard when shown";
    skeleton->setLabel(QStringLiteral("Loading slides"));
    EXPECT_EQ(std::count(heard.begin(), heard.end(), skeleton), 1) << "heard without a change";
    skeleton->setLabel(QStringLiteral("Loading pictures"));
    EXPECT_EQ(std::count(heard.begin(), heard.end(), skeleton), 2) << "a new label not heard";
    EXPECT_EQ(skeleton->accessibleName(), QStringLiteral("Loading pictures"));
    // A reader hears the label and nothing of the bones drawn inside.
    (new OxSkeletonBone(40.0, 10, skeleton))->show();
    auto* node = QAccessible::queryAccessibleInterface(skeleton);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Loading pictures"));
    // The bone is shown just above, so an empty child list means it is left out on purpose and not
    // merely hidden.
    EXPECT_EQ(node->childCount(), 0) << "a reader walks into the skeleton's bones";
    // Removed while heard still exists.
    removeLiveRegionObserver(observer);
}

TEST_F(Progress, BonesShareOneBandPlacedAgainstTheSkeleton)
{
    auto* loose = new OxSkeletonBone(20.0, 10, &window);
    // A bone without a skeleton above it has no band to share and keeps one flat colour.
    EXPECT_EQ(loose->colorAt(QPointF(5, 5)), OxSkeletonBone::kFlat);

    auto* skeleton = new OxSkeleton(QStringLiteral("Loading"), &window);
    skeleton->setGeometry(0, 0, 200, 40);
    auto* row = new QHBoxLayout(skeleton);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Both bones are made without a parent; adding them to the skeleton's layout makes them its
    // children. The first asks for 100 pixels, the second takes what is left.
    auto* left = new OxSkeletonBone(100.0, 12);
    auto* right = new OxSkeletonBone(std::nullopt, 12);
    row->addWidget(left);
    row->addWidget(right);
    skeleton->show();
    QCoreApplication::processEvents();
    // The samples below depend on the seam lying at 100, so the test stops if the layout came out
    // otherwise.
    ASSERT_EQ(right->x(), 100);
    EXPECT_EQ(right->width(), 100);

    // At t = 0.5 the band's peak sits at the skeleton's middle: the seam of the two bones.
    KitClock::shared().advance(750);
    const auto palette = OxThemePalette::standardLight();
    EXPECT_EQ(left->colorAt(QPointF(10, 5)), palette.skeletonBase);
    // Column 99 of the left bone and column 0 of the right are neighbours, 99 and 100 in the
    // skeleton, so one shared band gives them nearly the same colour.
    const OxColor nearPeakLeft = left->colorAt(QPointF(99, 5));
    const OxColor nearPeakRight = right->colorAt(QPointF(0, 5));
    EXPECT_NE(nearPeakLeft, palette.skeletonBase);
    EXPECT_NEAR(nearPeakLeft.r, nearPeakRight.r, 0.02);
    // As painted: the band runs on across the seam, not once in each bone.
    const QImage leftInk = left->grab().toImage();
    const QImage rightInk = right->grab().toImage();
    const QColor base = palette.skeletonBase.toQColor();
    const QColor leftOfSeam = leftInk.pixelColor(99, 6);
    const QColor rightOfSeam = rightInk.pixelColor(0, 6);
    EXPECT_EQ(leftInk.pixelColor(10, 6).rgb(), base.rgb()) << "the band is painted far from the skeleton's middle";
    // The band must stand out from the base by more than rounding, or the seam comparison below
    // would pass on two flat bones.
    EXPECT_GT(std::abs(leftOfSeam.red() - base.red()), 4) << "no band painted at the skeleton's middle";
    EXPECT_LE(std::abs(leftOfSeam.red() - rightOfSeam.red()), 2)
        << "the bones paint bands of their own: " << leftOfSeam.red() << " against " << rightOfSeam.red();
    // Column 90 of the right bone is 190 in the skeleton, as far from the peak as column 10 of the
    // left.
    EXPECT_EQ(rightInk.pixelColor(90, 6).rgb(), base.rgb());

    // Reduced motion: flat base colour.
    reduceMotion(true);
    EXPECT_EQ(right->colorAt(QPointF(0, 5)), palette.skeletonBase);

    // A wanted width is cut to the room there is: 50 becomes 40.
    EXPECT_DOUBLE_EQ(OxSkeletonBone::layoutWidth(50.0, 0, 40), 40);
    // With no wanted width a bone fills the room, but endless room can't be filled, so it falls
    // back to the minimum of 12. The next case has 80 to fill and takes it all.
    EXPECT_DOUBLE_EQ(OxSkeletonBone::layoutWidth(std::nullopt, 12, std::numeric_limits<double>::infinity()), 12);
    EXPECT_DOUBLE_EQ(OxSkeletonBone::layoutWidth(std::nullopt, 0, 80), 80);
    auto* narrow = new QWidget(&window);
    narrow->setGeometry(0, 100, 40, 12);
    auto* inNarrow = new QHBoxLayout(narrow);
    inNarrow->setContentsMargins(0, 0, 0, 0);
    auto* wide = new OxSkeletonBone(50.0, 12);
    inNarrow->addWidget(wide);
    narrow->show();
    QCoreApplication::processEvents();
    // The same cut seen through a real layout: the bone wants 50 in a parent 40 wide.
    EXPECT_EQ(wide->width(), 40);
}

TEST_F(Progress, TheCheckGlyphFillsForValueAndMixedAndFadesWhenDisabled)
{
    const QColor accent = OxThemePalette::standardLight().accent.toQColor();
    // Made checked or not, it stands so at once, with no ease from the other state.
    for (const bool value : {false, true}) {
        auto* made = new OxCheckBox({.value = value, .enabled = true, .mixed = false}, &window);
        made->show();
        // Read before the clock moves, so an ease from the other state would show as a wrong
        // amount.
        EXPECT_EQ(made->fillAmount(), value ? 1.0 : 0.0) << value;
        // Pixel 5, 5 lies inside the box but clear of the mark, so it shows the fill colour alone.
        EXPECT_EQ(grab(made).pixelColor(5, 5) == accent, value) << value;
        delete made;
    }
    auto* box = new OxCheckBox({.value = false, .enabled = true, .mixed = true}, &window);
    box->move(10, 10);
    box->show();
    // Mixed counts as filled even though value is false.
    EXPECT_TRUE(box->filled());
    const QImage dash = grab(box);
    EXPECT_EQ(dash.pixelColor(5, 5), accent);
    // The dash crosses the middle of the box, so the pixel there is not the accent.
    EXPECT_NE(dash.pixelColor(12, 12), accent);
    box->setProps({.value = true, .enabled = true, .mixed = false});
    EXPECT_NE(grab(box), dash);  // a tick, not the dash

    box->setProps({.value = false, .enabled = true, .mixed = false});
    KitClock::shared().advance(75);
    // 75 ms is about half of the fade; the 100 ms that follow carry it past its end.
    EXPECT_NEAR(box->fillAmount(), 0.5, 0.1);
    KitClock::shared().advance(100);
    EXPECT_EQ(box->fillAmount(), 0);
    EXPECT_NE(grab(box).pixelColor(12, 12), accent);

    box->setProps({.value = true, .enabled = false, .mixed = false});
    // Lets the fill come in fully, so that the alpha measured below is due to the disabled state
    // alone.
    KitClock::shared().advance(200);
    EXPECT_DOUBLE_EQ(box->opacity(), 0.35);
    QImage alone(OxCheckBox::kSize, OxCheckBox::kSize, QImage::Format_ARGB32);
    alone.fill(Qt::transparent);
    // Rendered without any background onto a transparent image, so the pixel's alpha is the box's
    // own opacity.
    box->render(&alone, QPoint(), QRegion(), QWidget::DrawChildren);
    // 0.35 of 255 rounds to 89, and a difference of up to 2 is accepted.
    EXPECT_LT(std::abs(alone.pixelColor(5, 5).alpha() - qRound(0.35 * 255)), 3);
}

} // namespace ox_progress_test
