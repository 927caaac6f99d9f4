// The timeline: where bars go, the 50 ms grid and its bounds, one undo step per
// drag, keys on bars, and the ruler's still preview while it is held.
#include "desktop/features/animations_panel/animation_timeline_view.h"

#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "model/tests/anim_deck.h"
#include "ux_kit/buttons/ux_button.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "ox_kit/base/kit_text.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace animation_timeline_view_test {

using namespace pellavo::desktop;
using namespace editor_deck;
namespace real = pellavo::model::testing::real;
namespace anim = pellavo::model::testing::anim;

namespace {

// Every effect made here is an entrance on object "a", so the tests below vary only the id, the
// trigger and the length. Change the 500 ms default and the pixel sums in the drag and layout
// tests change with it.
Effect fade(const QString& id, EffectTrigger trigger, int durationMs = 500)
{
    return anim::recipeEffect(id, EffectClass::entrance, "fade", "a", trigger, durationMs);
}

// The bases are built before the member, so the controller exists by the time the view asks for
// it, and the view is destroyed before the controller.
struct Timeline : apptest::GuiFirst, DeckEditor {
    // The width of 400 is part of the arithmetic: over the least span of 2000 ms it gives 0.2 px
    // per ms, which the pointer positions in the tests are worked out from.
    explicit Timeline(std::vector<Effect> effects, int width = 400)
        : DeckEditor(anim::deck({real::shape("a", "s1")}, {"a"}, std::move(effects))),
          view(AnimationsController::forEditor(controller))
    {
        // Size first, then show, then let the pending events run, so that the bars have their
        // final geometry before a test looks one up.
        view.resize(width, 200);
        view.show();
        QCoreApplication::processEvents();
    }
    AnimationsController& animations() { return view.controller(); }
    // Returns a copy read from the controller at the time of the call, so it must be called again
    // after each edit. A missing id throws and fails the test at once.
    [[nodiscard]] Effect effect(const QString& id)
    {
        for (const Effect& e : animations().effects())
            if (e.id == id)
                return e;
        throw std::logic_error("no such effect");
    }
    AnimationTimelineView view;
};

} // namespace

TEST(TimelineLayout, BarsOfOneStepStartWhereTheirTriggersPutThem)
{
    const auto& catalog = AnimationCatalog::standard();
    const std::vector<Effect> effects{fade("e1", EffectTrigger::onClick), fade("e2", EffectTrigger::withPrevious),
                                      fade("e3", EffectTrigger::afterPrevious)};
    // e1 runs from 0 to 500. e2 starts together with it, and e3 starts where those two end, at
    // 500, and runs to 1000. With 15% of room to spare that is 1150.
    const auto bars = TimelineLayout::bars(effects, catalog, 1);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].start, 0);
    EXPECT_EQ(bars[1].start, 0);
    EXPECT_EQ(bars[2].start, 500);
    EXPECT_EQ(bars[2].length, 500);
    EXPECT_EQ(TimelineLayout::totalMs(bars), 2000); // 1150 is below the least span
    // The first effect waits for a click: there is no step 0.
    EXPECT_EQ(TimelineLayout::steps(effects, catalog), std::vector<int>{1});
    // With nothing given to choose by, the step shown is the first that exists, here 1, and not an
    // empty step 0.
    EXPECT_EQ(TimelineLayout::shownStep(effects, catalog, {}, std::nullopt), 1);

    // Delays count; an endless repeat shows one run; an appear is instant.
    Effect late = fade("e4", EffectTrigger::onClick, 1000);
    // The bar starts after the delay: 250 to 1250. That end is the latest of the three and so
    // decides the total below.
    late.delayMs = 250;
    Effect endless = fade("e5", EffectTrigger::withPrevious, 700);
    endless.repeat.untilNextClick = true;
    const Effect appear = anim::recipeEffect("e6", EffectClass::entrance, "appear", "a", EffectTrigger::withPrevious);
    const auto more = TimelineLayout::bars({late, endless, appear}, catalog, 1);
    ASSERT_EQ(more.size(), 3u);
    EXPECT_EQ(more[0].start, 250);
    EXPECT_EQ(more[1].length, 700);
    EXPECT_FALSE(more[1].instant);
    EXPECT_TRUE(more[2].instant);
    // 1250 * 1.15 is 1437.5, under the least span, so the expected value here works out as 2000.
    // The condition keeps the rule visible beside the number.
    EXPECT_DOUBLE_EQ(TimelineLayout::totalMs(more), 1250 * 1.15 < 2000 ? 2000 : 1250 * 1.15);
}

TEST(TimelineLayout, TheGridAndTheLeastBar)
{
    struct Row {
        double ms;
        int snapped;
    };
    // Halves round up: 25 / 50 is 0.5 and gives 50, while 24.9 gives 0. 1274 / 50 is 25.48 and
    // falls to 1250; 1275 / 50 is 25.5 and rises to 1300. Below zero the result stays 0, and above
    // it stops at 600000.
    for (const Row& row : {Row{24.9, 0}, Row{25, 50}, Row{-25, 0}, Row{-400, 0}, Row{1274, 1250}, Row{1275, 1300},
                           Row{700000, 600000}})
        EXPECT_EQ(TimelineLayout::snap(row.ms), row.snapped) << row.ms;

    // At the far right a bar keeps 6 pixels and starts at most 6 before the end; it never
    // starts left of the rows, not even in rows narrower than a bar.
    struct Span {
        int start, length;
        double width, left, drawn;
    };
    // At 0.2 px per ms, a start of 1990 lies at 398 and is pulled back to 400 - 6 = 394, where its
    // 0.2 px of length grows to 6. A start of -500 would lie at -100 and becomes 0 with its 100 px
    // kept. In 4 px of width the right limit would be -2, so the left limit of 0 has to win.
    for (const Span& c : {Span{1990, 1, 400, 394, 6}, Span{5000, 300, 400, 394, 6}, Span{0, 500, 400, 0, 100},
                          Span{-500, 500, 400, 0, 100}, Span{300, 500, 4, 0, 6}}) {
        const auto [left, drawn] = TimelineLayout::barSpan(TimelineBar{Effect{}, c.start, c.length, false}, 0.2, c.width);
        EXPECT_DOUBLE_EQ(left, c.left) << c.start << " in " << c.width;
        EXPECT_DOUBLE_EQ(drawn, c.drawn) << c.start << " in " << c.width;
    }
    // The ruler divides by the scale and then snaps: 101 / 0.2 is 505, which gives 500. Left of
    // the rows gives 0, and far to the right gives the total instead of 49995.
    EXPECT_EQ(TimelineLayout::rulerAt(101, 0.2, 2000), 500);
    EXPECT_EQ(TimelineLayout::rulerAt(-5, 0.2, 2000), 0);
    EXPECT_EQ(TimelineLayout::rulerAt(9999, 0.2, 2000), 2000);
}

// Checked on the pixels actually drawn, because the colour of the name is chosen while painting
// and cannot be read from the palette.
TEST(AnimationTimelineView, ABarsNameReadsOnADarkHighlight)
{
    Timeline timeline({fade("e1", EffectTrigger::onClick)});
    // A theme whose highlight is nearly as dark as its highlighted text.
    QPalette dark = timeline.view.palette();
    // As grey values the two are 34 and 51, both far under the 180 counted below. Neither palette
    // colour can make the test pass; only a name drawn in some lighter colour can.
    dark.setColor(QPalette::Highlight, QColor(0x22, 0x22, 0x22));
    dark.setColor(QPalette::HighlightedText, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::WindowText, Qt::black);
    dark.setColor(QPalette::Window, Qt::white);
    timeline.view.setPalette(dark);
    // The highlight colours matter only for a selected bar, so the effect is selected before the
    // picture is taken.
    timeline.animations().selection.set(QStringList{"e1"});
    QCoreApplication::processEvents();
    QWidget* bar = timeline.view.barOf("e1");
    ASSERT_NE(bar, nullptr);
    const QImage picture = bar->grab().toImage();
    int light = 0;
    // The margin of 4 pixels leaves out the edge of the bar, where the white window or a border
    // could be counted as part of the name.
    for (int y = 4; y < picture.height() - 4; ++y)
        for (int x = 4; x < picture.width() - 4; ++x)
            light += qGray(picture.pixel(x, y)) > 180;
    // Asks for more than 10 pixels, not an exact number, since the shapes of the letters depend on
    // the font and its smoothing.
    EXPECT_GT(light, 10) << "the name is drawn light inside the dark bar";
}

TEST(AnimationTimelineView, ADragIsOneStepOnTheGridAndBounded)
{
    Timeline timeline({fade("e1", EffectTrigger::onClick), fade("e2", EffectTrigger::withPrevious)});
    // An ASSERT, because the pixel distances below mean nothing at another scale.
    ASSERT_DOUBLE_EQ(timeline.view.scale(), 400.0 / 2000); // 0.2 px per ms
    QWidget* bar = timeline.view.barOf("e2");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->objectName(), "barra-e2");
    // 500 ms at 0.2 px per ms.
    EXPECT_EQ(bar->width(), 100);
    // Taken before the press, so that a step made by pressing or by selecting would be counted
    // too.
    const size_t before = timeline.undoSteps();

    // 23 px right is 115 ms: 100 on the grid; then far left: 0. The bar's widget
    // turns pointer moves into these deltas.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(timeline.view.dragging());
    EXPECT_EQ(timeline.animations().selection.value(), QStringList{"e2"});
    // The pointer moved right a pixel at a time, the bar's own moves.
    const QPointF grabbed = bar->mapToGlobal(QPointF(10, 10));
    for (int i = 1; i <= 23; ++i) {
        const QPointF global = grabbed + QPointF(i, 0);
        // The local position is worked out afresh for each move from where the bar is now, as a
        // real pointer event would carry it. The button field is empty and the left button is
        // among those held, which is how Qt describes a move during a drag.
        QMouseEvent move(QEvent::MouseMove, bar->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(bar, &move);
    }
    // The single pixels add up before the grid is applied: 23 / 0.2 is 115, which snaps to 100.
    // Snapping each 5 ms move on its own would give 0 every time and the bar would never leave its
    // place.
    EXPECT_EQ(timeline.effect("e2").delayMs, 100) << "23 px of pointer moves";
    // The same widget has to live through the whole drag. A new bar made after an edit would not
    // receive the rest of the moves or the release.
    EXPECT_EQ(timeline.view.barOf("e2"), bar); // kept under the pointer
    // The distance moved is now 23 - 400 = -377 px, and the delay stops at 0.
    timeline.view.moveDrag(-400);
    EXPECT_EQ(timeline.effect("e2").delayMs, 0);
    // The distance is summed without bounds and only the resulting delay is bounded: -377 + 577 is
    // 200 px. Had the sum been held at 0 on the way, 577 px would give 2900 ms and the bar would
    // run ahead of the pointer.
    timeline.view.moveDrag(577); // 200 px from the start: 1000 ms
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(timeline.view.dragging());
    EXPECT_EQ(timeline.effect("e2").delayMs, 1000);
    // The values passed on the way, 100 and 0 among them, leave no steps of their own. The undo
    // below therefore goes straight back to the delay from before the press.
    EXPECT_EQ(timeline.undoSteps(), before + 1);
    EXPECT_EQ(timeline.lastStep(), "ChangeName(editAnimation, 1)");
    timeline.controller.undo();
    EXPECT_EQ(timeline.effect("e2").delayMs, 0);

    // Stretching below 50 ms gives 50.
    QWidget* end = timeline.view.endOf("e1");
    ASSERT_NE(end, nullptr);
    QTest::mousePress(end, Qt::LeftButton, {}, QPoint(5, 10));
    // -400 px is -2000 ms, far more than the 500 ms there are. The bar handed over is that of e1,
    // the first one shown.
    timeline.view.stretchDrag(-400, timeline.view.shownBars()[0]);
    QTest::mouseRelease(end, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(timeline.effect("e1").durationMs, 50);
}

// A bar under the pointer marks its effect as the hovered one until the pointer leaves.
TEST(AnimationTimelineView, ABarUnderThePointerHoversItsEffectUntilThePointerLeaves)
{
    Timeline timeline({fade("e1", EffectTrigger::onClick), fade("e2", EffectTrigger::withPrevious)});
    QWidget* bar = timeline.view.barOf("e2");
    ASSERT_NE(bar, nullptr);
    const QPointF at(10, 10);
    // Qt wants the same point three times: in the bar, in its window and on the screen.
    QEnterEvent enter(at, bar->mapTo(bar->window(), at), bar->mapToGlobal(at));
    QCoreApplication::sendEvent(bar, &enter);
    EXPECT_EQ(timeline.animations().hovered.value(), std::optional<QString>("e2"));
    QEvent leave(QEvent::Leave);
    // A leave may clear only the mark of its own bar. When the pointer passes from one bar to the
    // next, a leave that arrives after the new enter would otherwise wipe the new mark.
    QCoreApplication::sendEvent(timeline.view.barOf("e1"), &leave);
    EXPECT_EQ(timeline.animations().hovered.value(), std::optional<QString>("e2")) << "another bar's leave";
    QCoreApplication::sendEvent(bar, &leave);
    EXPECT_EQ(timeline.animations().hovered.value(), std::nullopt) << "the pointer left";
}

TEST(AnimationTimelineView, KeysOnABarStepAndNeverPassTheBounds)
{
    Effect big = fade("e1", EffectTrigger::onClick);
    // 50 ms short of the upper bound, so the first Right reaches 600000 and the next one, with
    // Shift, has nowhere to go.
    big.delayMs = 599950;
    Effect endless = fade("e2", EffectTrigger::withPrevious);
    endless.repeat.untilNextClick = true;
    const Effect appear = anim::recipeEffect("e3", EffectClass::entrance, "appear", "a", EffectTrigger::withPrevious);
    Timeline timeline({big, endless, appear});
    // The bar is looked up again for each key, so the test does not rely on a widget outliving the
    // edit before it.
    QTest::keyClick(timeline.view.barOf("e1"), Qt::Key_Right);
    EXPECT_EQ(timeline.effect("e1").delayMs, 600000);
    QTest::keyClick(timeline.view.barOf("e1"), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(timeline.effect("e1").delayMs, 600000);
    // Shift steps by 1000 ms, and the step is taken from the bounded value: 600000 - 1000.
    QTest::keyClick(timeline.view.barOf("e1"), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(timeline.effect("e1").delayMs, 599000);
    // Alt turns the arrow from the delay to the length: 500 + 100. An endless repeat does not
    // prevent this, although its bar has no end handle.
    QTest::keyClick(timeline.view.barOf("e2"), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(timeline.effect("e2").durationMs, 600);

    // An endless effect has no end to drag; an instant one ignores Alt arrows.
    EXPECT_EQ(timeline.view.endOf("e2"), nullptr);
    EXPECT_EQ(timeline.view.endOf("e3"), nullptr);
    // The whole effect is kept and compared, so a change to its delay, or to a field the key has
    // no business with, would show as well.
    const Effect before = timeline.effect("e3");
    QTest::keyClick(timeline.view.barOf("e3"), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(timeline.effect("e3"), before);
}

TEST(AnimationTimelineView, BarsFollowTheDocumentThroughUndoAndRedo)
{
    // The scale holds still through this test: with the delay, e2 ends at 1500, and 1500 * 1.15 is
    // 1725, still under the least span of 2000. A longer move would change the scale and the 200
    // px below would be wrong.
    Timeline timeline({fade("e1", EffectTrigger::onClick), fade("e2", EffectTrigger::withPrevious)});
    const int start = timeline.view.barOf("e2")->x();
    QTest::keyClick(timeline.view.barOf("e2"), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(timeline.effect("e2").delayMs, 1000);
    EXPECT_EQ(timeline.view.barOf("e2")->x(), start + 200) << "1000 ms at 0.2 px per ms";
    // Undo and redo come from the window, not from the timeline.
    ASSERT_TRUE(timeline.controller.undo());
    QCoreApplication::processEvents();
    EXPECT_EQ(timeline.view.barOf("e2")->x(), start);
    ASSERT_TRUE(timeline.controller.redo());
    QCoreApplication::processEvents();
    EXPECT_EQ(timeline.view.barOf("e2")->x(), start + 200);
}

TEST(AnimationTimelineView, HoldingTheRulerShowsTheSnappedStillFrameUntilRelease)
{
    // An effect that starts with the previous one and has none before it plays without a click and
    // makes step 0. The click of e2 opens step 1.
    Timeline timeline({fade("e1", EffectTrigger::withPrevious), fade("e2", EffectTrigger::onClick)});
    EXPECT_EQ(timeline.view.shownStep(), 0);
    // A button without a handler is how the view shows that there is no step in that direction.
    EXPECT_FALSE(bool(timeline.view.previousButton()->buttonProps().onPressed));
    EXPECT_TRUE(bool(timeline.view.nextButton()->buttonProps().onPressed));
    QWidget* ruler = timeline.view.ruler();
    EXPECT_EQ(ruler->objectName(), "animacao-regua");

    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(61, 5)); // 305 ms
    // The request holds the slide, that it is not playing, the step and the moment: 61 / 0.2 is
    // 305, snapped to 300.
    EXPECT_EQ(timeline.animations().preview.value(), (AnimationPreviewRequest{"s1", false, 0, 300}));
    // 99 / 0.2 is 495 and snaps up to 500. The description gives it in seconds, so only the number
    // is looked for and not the words around it.
    QTest::mouseMove(ruler, QPoint(99, 5));
    EXPECT_EQ(timeline.animations().preview.value()->atMs, 500);
    EXPECT_TRUE(ruler->accessibleDescription().contains("0.5")) << ruler->accessibleDescription().toStdString();
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(99, 5));
    EXPECT_FALSE(timeline.animations().preview.value());

    // Arrows keep a still frame; Escape ends it.
    ruler->setFocus();
    // The arrows go on from the 500 ms where the pointer let go, although the release ended the
    // preview: 500 + 1000 with Shift, then 100 back without it.
    QTest::keyClick(ruler, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(timeline.animations().preview.value()->atMs, 1500);
    QTest::keyClick(ruler, Qt::Key_Left);
    EXPECT_EQ(timeline.animations().preview.value()->atMs, 1400);
    QTest::keyClick(ruler, Qt::Key_Escape);
    EXPECT_FALSE(timeline.animations().preview.value());

    // The next step's button moves to step 1 and selects its first effect.
    timeline.view.show();
    QTest::mouseClick(timeline.view.nextButton(), Qt::LeftButton);
    EXPECT_EQ(timeline.view.shownStep(), 1);
    EXPECT_EQ(timeline.animations().selection.value(), QStringList{"e2"});
    EXPECT_FALSE(bool(timeline.view.nextButton()->buttonProps().onPressed));
}

TEST(AnimationTimelineView, AssistiveStepsMoveTheRulerAndABarsDelay)
{
    Timeline timeline({fade("e1", EffectTrigger::withPrevious), fade("e2", EffectTrigger::afterPrevious)});
    // Goes through the accessibility interface, as a screen reader does, and not through keys. A
    // failed ASSERT leaves only this lambda, so the test itself would go on to its next line.
    const auto step = [](QWidget* widget, bool up) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->actionInterface(), nullptr);
        node->actionInterface()->doAction(up ? QAccessibleActionInterface::increaseAction()
                                             : QAccessibleActionInterface::decreaseAction());
    };

    // The heading names the step shown: the one that plays as the slide opens.
    EXPECT_EQ(timeline.view.title()->props().text, pellavo::desktop::englishAppTexts()->whenSlideOpens());

    // The ruler: a slider from the moment shown, 0 when none is.
    QAccessibleInterface* ruler = QAccessible::queryAccessibleInterface(timeline.view.ruler());
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->role(), QAccessible::Slider);
    // Empty and not "0": without a still frame there is no moment to read out.
    EXPECT_TRUE(ruler->text(QAccessible::Value).isEmpty());
    // The action says how far it goes: 0.1 s, the 100 ms that each step below adds.
    EXPECT_TRUE(ruler->actionInterface()->localizedActionDescription(QAccessibleActionInterface::increaseAction())
                    .contains("0.1"));
    step(timeline.view.ruler(), true);
    EXPECT_EQ(timeline.animations().preview.value()->atMs, 100);
    step(timeline.view.ruler(), true);
    EXPECT_EQ(timeline.animations().preview.value()->atMs, 200);
    EXPECT_TRUE(ruler->text(QAccessible::Value).contains("0.2")) << ruler->text(QAccessible::Value).toStdString();
    // One step more than needed: 200 goes to 100, then 0, and the third stays at 0. The frame
    // remains shown there and does not end.
    for (int i = 0; i < 3; ++i)
        step(timeline.view.ruler(), false);
    EXPECT_EQ(timeline.animations().preview.value()->atMs, 0);
    timeline.animations().stopPreview();

    // A bar: its delay, one undo step each, never below 0.
    const size_t before = timeline.undoSteps();
    step(timeline.view.barOf("e2"), true);
    EXPECT_EQ(timeline.effect("e2").delayMs, 100);
    EXPECT_EQ(timeline.undoSteps(), before + 1);
    step(timeline.view.barOf("e2"), false);
    // The first step down brings 100 back to 0, and this one finds nothing left to take.
    step(timeline.view.barOf("e2"), false);
    EXPECT_EQ(timeline.effect("e2").delayMs, 0);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(timeline.view.barOf("e1"));
    EXPECT_EQ(bar->text(QAccessible::Name), timeline.view.barOf("e1")->accessibleName());
    EXPECT_FALSE(bar->state().selected);
    timeline.animations().select({"e1"});
    // The interface is asked for again after the selection, so the test does not depend on the one
    // fetched before it.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(timeline.view.barOf("e1"))->state().selected);
}

} // namespace animation_timeline_view_test
