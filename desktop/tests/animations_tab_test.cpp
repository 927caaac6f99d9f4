// The animations panel: its states, the add button, selecting, deleting and
// reordering rows, how rows name their targets, and the properties of the
// selection as a user edits them.
#include "desktop/features/animations_panel/animations_tab.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/features/animations_panel/animation_timeline_view.h"
#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/features/animations_panel/effect_gallery.h"
#include "desktop/features/animations_panel/effect_properties_view.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "model/tests/anim_deck.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/theme/ox_color.h"
#include <QImage>
#include "ox_kit/base/context_values.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/theme/ux_theme_factory.h"
#include "ux_kit/theme/ux_theme_host.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_section.h"
#include "desktop/features/properties/property_row.h"
#include "ux_kit/lists/ux_reorderable_list.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "ux_kit/toasts/ux_toast.h"
#include "ux_kit/values/ux_number_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>

#include <gtest/gtest.h>

namespace animations_tab_test {

using namespace pellavo::desktop;
using namespace editor_deck;
using pellavo::ux::UxCheckbox;
using pellavo::ux::UxDropdown;
using pellavo::ux::UxEmptyState;
namespace real = pellavo::model::testing::real;
namespace anim = pellavo::model::testing::anim;

namespace {

// With the defaults, every effect animates object "a" on click for 500 ms, so a test states a
// duration only where it matters.
Effect fade(const QString& id, const QString& object = "a", int durationMs = 500)
{
    return anim::recipeEffect(id, EffectClass::entrance, "fade", object, EffectTrigger::onClick, durationMs);
}

// Bases are built in the order they are written, so GuiFirst is in place before the deck editor
// and before any widget below. Tests drive the panel through real widgets and read results back
// from the controller and the undo count.
struct Panel : apptest::GuiFirst, DeckEditor {
    Panel(const std::vector<EntityRef>& objects, const QStringList& children, std::vector<Effect> effects)
        : DeckEditor(anim::deck(objects, children, std::move(effects)))
    {
        // A fixed size and a shown window, with the pending events run, give the rows real
        // geometry before a test clicks, drags or measures them.
        tab.resize(360, 700);
        tab.show();
        QCoreApplication::processEvents();
    }
    // One shape "a" on slide "s1", the object that fade() targets unless told otherwise.
    explicit Panel(std::vector<Effect> effects) : Panel({real::shape("a", "s1")}, {"a"}, std::move(effects)) {}

    AnimationsController& animations() { return tab.controller(); }
    [[nodiscard]] QStringList order()
    {
        // Read from the controller's effects and not from the row widgets, so it tells what the
        // deck holds even while rows are waiting to be replaced.
        QStringList ids;
        for (const Effect& e : animations().effects())
            ids << e.id;
        return ids;
    }
    template <class T>
    T* find(const char* name)
    {
        // Gives null when nothing matches. The panel replaces controls after edits, so a pointer
        // from here goes stale: call settle() and look again after a change.
        return tab.findChild<T*>(QString::fromLatin1(name));
    }
    pellavo::ux::UxReorderableList* list() { return find<pellavo::ux::UxReorderableList>("animacao-lista"); }
    // A key on the list with the row at `index` focused, as the keyboard leaves it.
    void keyOnRow(int index, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // Home goes to the first row and each Down moves one further, so index 3 is the fourth
        // row. This relies on plain arrow keys moving the focus without touching the selection,
        // which the delete test depends on.
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(list(), Qt::Key_Down);
        QTest::keyClick(list(), key, modifiers);
    }
    // Sends the pointer where Qt would: to a widget holding the grab, else to the pressed one.
    void pointer(QEvent::Type type, QWidget* pressed, QPoint inPressed)
    {
        // Once a drag has begun, the grabbing widget need not be the pressed one. The point is
        // therefore turned into global coordinates first and then into those of whichever widget
        // receives it.
        QWidget* target = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : pressed;
        const QPoint global = pressed->mapToGlobal(inPressed);
        // A release names the left button as the one that changed and none as still held; a move
        // is the reverse, no change with the left button held. Drag code tells the two apart by
        // these fields.
        const bool release = type == QEvent::MouseButtonRelease;
        QMouseEvent e(type, target->mapFromGlobal(global), global, release ? Qt::LeftButton : Qt::NoButton,
                      release ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(target, &e);
    }

    // Members are built from top to bottom and each one needs those above it: services takes the
    // address of toasts, actions takes services, and the tab takes actions. Reordering them would
    // hand out objects not yet built, and destruction runs safely backwards from the tab.
    pellavo::ux::UxToastService toasts;
    ObjectServices services{nullptr, nullptr, &toasts};
    // The callback does nothing, as these tests look at edits made through the controller.
    ObjectActions actions{[](const QString&, const QByteArray&) {}, controller, services};
    AnimationsTab tab{actions};
};

// Lets replaced controls go, so that a lookup by name finds the new ones.
void settle()
{
    // Events first, so that queued rebuilds run and call deleteLater. Qt does not deliver those
    // deletions from a plain processEvents() made outside an event loop, so the next line sends
    // them explicitly to all objects.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Puts the window's dark theme over `top`, as the theme host does.
void showDark(QWidget& top)
{
    // Built from the same standard dark palette that the colour test compares against.
    const pellavo::ux::UxThemeData dark = pellavo::ux::UxThemeFactory::build(
        pellavo::ox::OxBrightness::dark, pellavo::ox::OxFontFamily::notoSans, QLocale(),
        pellavo::ox::OxThemePalette::standardDark(), pellavo::ox::targetPlatformOf(&top, false));
    // Both the ox part and the whole theme are set, so that widgets reading either one see the
    // change; the Qt palette serves those that draw from QPalette.
    pellavo::ox::setContextValue(&top, dark.ox());
    pellavo::ox::setContextValue(&top, dark);
    top.setPalette(dark.qtPalette());
    QCoreApplication::processEvents();
}

// Four fades on the same object, in order e1 to e4.
Panel four()
{
    // Returned as a temporary, so it is built directly in the caller's variable. A Panel must not
    // move, because its services point at its own toasts.
    return Panel({fade("e1"), fade("e2"), fade("e3"), fade("e4")});
}

} // namespace

TEST(AnimationsTab, WithoutEffectsTheToolbarAndAnEmptyState)
{
    // The deck still has the object "a", just no effects, so the slide is there and the add button
    // can become usable.
    Panel panel({});
    auto* empty = panel.find<UxEmptyState>("animacao-vazio");
    ASSERT_NE(empty, nullptr);
    // isHidden() reads the widget's own flag, so the answer does not depend on its parents or on
    // the window being on screen.
    EXPECT_FALSE(empty->isHidden());
    EXPECT_EQ(empty->titleView()->props().text, englishAppTexts()->animEmptyTitle());
    EXPECT_TRUE(panel.list()->isHidden());
    EXPECT_FALSE(panel.tab.addButton()->isHidden());
    // Whether a button can be used is read from its onPressed: an empty callback means there is
    // nothing to do, here because there is no effect to preview.
    EXPECT_FALSE(bool(panel.tab.previewButton()->buttonProps().onPressed));
    // Nothing selected: the add button asks for an object.
    EXPECT_FALSE(bool(panel.tab.addButton()->buttonProps().onPressed));
    // The description gives the reason the button is off, so it has to change together with the
    // callback.
    EXPECT_EQ(panel.tab.addButton()->accessibleDescription(), englishAppTexts()->animSelectObjectTooltip());
    // No events are run between this and the checks: the button must follow the editor's selection
    // at once.
    panel.controller.selectIds(ids({"a"}));
    EXPECT_TRUE(bool(panel.tab.addButton()->buttonProps().onPressed));
    EXPECT_EQ(panel.tab.addButton()->accessibleDescription(), englishAppTexts()->animAddEffectTooltip());

    // No slide: the empty state alone.
    panel.controller.setSlide(std::nullopt);
    // The button's parent is what hides, so the whole toolbar goes and not just this button.
    EXPECT_TRUE(panel.tab.addButton()->parentWidget()->isHidden());
    // Without this the lookup by name could still find the earlier empty state with its old title.
    settle();
    EXPECT_EQ(panel.find<UxEmptyState>("animacao-vazio")->titleView()->props().text,
              englishAppTexts()->animNoSlideTitle());
}

TEST(AnimationsTab, ShiftExtendsFromTheAnchorAndCtrlToggles)
{
    Panel panel = four();
    // tapRow calls the row's handler directly with the modifiers given, which tests the selection
    // rules apart from the pointer. This plain tap makes e2 the anchor.
    panel.tab.tapRow("e2", {});
    panel.tab.tapRow("e4", Qt::ShiftModifier);
    EXPECT_EQ(panel.animations().selection.value(), ids({"e2", "e3", "e4"}));
    // The anchor is still e2 after the first range, so the new range runs upwards from it and
    // replaces e2 to e4 instead of adding to them.
    panel.tab.tapRow("e1", Qt::ShiftModifier);
    EXPECT_EQ(panel.animations().selection.value(), ids({"e1", "e2"}));
    // Ctrl adds a row that is out and, below, removes one that is in; the other rows stay as they
    // are.
    panel.tab.tapRow("e4", Qt::ControlModifier);
    EXPECT_EQ(panel.animations().selection.value(), ids({"e1", "e2", "e4"}));
    panel.tab.tapRow("e1", Qt::ControlModifier);
    EXPECT_EQ(panel.animations().selection.value(), ids({"e2", "e4"}));
    // The range starts at e1 although the tap before took e1 out of the selection, so e1 comes
    // back in, and e4, outside the range, goes.
    panel.tab.tapRow("e3", Qt::ShiftModifier);
    EXPECT_EQ(panel.animations().selection.value(), ids({"e1", "e2", "e3"})) << "a range from the first row";
    // A real click on a row selects it alone.
    QTest::mouseClick(panel.tab.rowOf("e3"), Qt::LeftButton);
    // The earlier range is dropped: a click without modifiers leaves no other row selected.
    EXPECT_EQ(panel.animations().selection.value(), ids({"e3"}));
}

TEST(AnimationsTab, DeleteOnAnUnselectedRowRemovesOnlyIt)
{
    Panel panel = four();
    // The focused row and the selection are separate things, and the key acts according to whether
    // the first lies within the second.
    panel.animations().select(ids({"e1", "e2"}));
    panel.keyOnRow(3, Qt::Key_Delete);
    // Row 3 is e4, which is not selected, so e1 and e2 survive and stay selected for the next
    // press.
    EXPECT_EQ(panel.order(), ids({"e1", "e2", "e3"}));
    // On a selected row: the whole selection goes.
    panel.keyOnRow(0, Qt::Key_Delete);
    // Row 0 is e1, part of the selection {e1, e2}, so both go with one key.
    EXPECT_EQ(panel.order(), ids({"e3"}));
}

TEST(AnimationsTab, MovingARowIsOneStepAndSelectsIt)
{
    Panel panel = four();
    const size_t before = panel.undoSteps();
    // The second index is where the row ends up once it has been taken out: 0 to 3 makes e1 the
    // last of four.
    panel.tab.moveRow(0, 3); // the first dragged to the end
    EXPECT_EQ(panel.order(), ids({"e2", "e3", "e4", "e1"}));
    // The move and the selection that follows it count as a single undo step.
    EXPECT_EQ(panel.undoSteps(), before + 1);
    EXPECT_EQ(panel.lastStep(), "ChangeName(reorderAnimations, 1)");
    EXPECT_EQ(panel.animations().selection.value(), ids({"e1"}));
    // The order is now e2, e3, e4, e1, so row 0 is e2; Alt+Down swaps it with e3.
    panel.keyOnRow(0, Qt::Key_Down, Qt::AltModifier); // e2
    EXPECT_EQ(panel.order(), ids({"e3", "e2", "e4", "e1"}));
    EXPECT_EQ(panel.animations().selection.value(), ids({"e2"}));
    // The order is e3, e2, e4, e1, so row 2 is e4, and Alt+Up puts it before e2.
    panel.keyOnRow(2, Qt::Key_Up, Qt::AltModifier); // e4
    EXPECT_EQ(panel.order(), ids({"e3", "e4", "e2", "e1"}));
    // A drag with the pointer: two rows down.
    const size_t beforeDrag = panel.undoSteps();
    // Row e3 is the second here no longer: after the moves above it is first, so there is room to
    // drag it down by two.
    QWidget* row = panel.tab.rowOf("e3");
    ASSERT_NE(row, nullptr);
    // From y 20 to y 110 is 90 px, a little over two rows of 40 px. The moves come in several
    // steps because a drag is recognised from movement, not from one jump.
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(50, 20));
    for (int y : {24, 60, 100, 110})
        panel.pointer(QEvent::MouseMove, row, QPoint(50, y));
    panel.pointer(QEvent::MouseButtonRelease, row, QPoint(50, 110));
    EXPECT_EQ(panel.order(), ids({"e4", "e2", "e3", "e1"}));
    // The rows passed on the way add nothing to the undo history; the whole drag is one step.
    EXPECT_EQ(panel.undoSteps(), beforeDrag + 1);
}

TEST(AnimationsTab, RowsNameTheirTargets)
{
    // Forty characters is the longest excerpt shown whole: with one more, the text is cut to forty
    // and an ellipsis is added.
    const QString forty(40, QChar(u'x'));
    auto named = real::shape("n", "s1", real::textOfParagraphs({"ignored"}));
    // The shape is built once to get a valid base, which is copied, given a name and used to build
    // the shape again.
    ObjectBase base = named->base();
    // The spaces around the name must not reach the row, and the name must win over the text
    // "ignored".
    base.name = QStringLiteral("  Title  ");
    named = real::shapeWith("n", base, real::textOfParagraphs({"ignored"}));
    // One object described by its text, one by its name, and one that has neither. No effects are
    // needed, as the descriptions are asked for directly.
    Panel panel({real::shape("t", "s1", real::textOfParagraphs({forty + "y", "  two   words ", forty})), named,
                 real::shape("bare", "s1")},
                {"t", "n", "bare"}, {});
    const Presentation& p = panel.document.current();
    // Plain std::string, so that a failed comparison prints readable text.
    const auto describe = [&](const EffectTarget& target) {
        return effectTargetDescription(&panel.tab, p, target).toStdString();
    };
    EXPECT_EQ(excerptOf(forty + "y"), forty + "…");
    EXPECT_EQ(excerptOf(forty), forty);
    // A target without paragraphs is the whole object, described by the excerpt of its first
    // paragraph.
    EXPECT_EQ(describe(EffectTarget{"t"}), (forty + "…").toStdString());
    EXPECT_EQ(describe(EffectTarget{"n"}), "Title");
    // An id that matches no object is shown as it stands, so the row is never blank.
    EXPECT_EQ(describe(EffectTarget{"gone"}), "gone");
    // With neither a name nor text, the description falls back to the word for the object's type.
    EXPECT_EQ(QString::fromStdString(describe(EffectTarget{"bare"})), coreTextsOf(nullptr)->objectTypeShape());
    // Paragraph numbers count from 1 and both ends are included, so {1, 1} is the first paragraph
    // alone.
    EXPECT_EQ(QString::fromStdString(describe(EffectTarget{"t", 1, 1})),
              englishAppTexts()->animTargetParagraph(forty + "…", 1));
    EXPECT_EQ(QString::fromStdString(describe(EffectTarget{"t", 3, 3})),
              englishAppTexts()->animTargetParagraph(forty, 3));
    // A range of several paragraphs is named after the object as a whole, hence the first
    // paragraph's excerpt, although the range starts at 2.
    EXPECT_EQ(QString::fromStdString(describe(EffectTarget{"t", 2, 3})),
              englishAppTexts()->animTargetParagraphs(forty + "…", 2, 3));
    // A single paragraph is named by its own text, trimmed and with each run of spaces reduced to
    // one.
    EXPECT_EQ(QString::fromStdString(describe(EffectTarget{"t", 2, 2})),
              englishAppTexts()->animTargetParagraph("two words", 2));
}

TEST(AnimationsTab, MixedDurationsShowEmptyAndOneValueSetsBoth)
{
    // The two durations must differ, or the field would show their common value.
    Panel panel({fade("e1", "a", 500), fade("e2", "a", 1000)});
    panel.animations().select(ids({"e1", "e2"}));
    settle();
    auto* duration = panel.tab.findChild<pellavo::ux::UxNumberField*>("animacao-duracao");
    ASSERT_NE(duration, nullptr);
    // Empty stands for mixed: showing either value would suggest that both effects have it.
    EXPECT_TRUE(duration->text().isEmpty());
    const size_t before = panel.undoSteps();
    duration->input()->setFocus();
    // The field works in seconds and the model in milliseconds, so 2 is stored as 2000. Return
    // commits it.
    QTest::keyClicks(duration->input(), "2");
    QTest::keyClick(duration->input(), Qt::Key_Return);
    EXPECT_EQ(panel.animations().effects()[0].durationMs, 2000);
    EXPECT_EQ(panel.animations().effects()[1].durationMs, 2000);
    // Two effects changed, but by one edit, so a single undo brings both old durations back.
    EXPECT_EQ(panel.undoSteps(), before + 1);

    // Mixed again, then Up once: both 100 ms.
    panel.animations().editEffects(ids({"e1"}), [](const Effect& e) { return e.copyWith({.durationMs = 700}); });
    // The edit replaces the property controls, so the old field pointer must not be used again;
    // the next line fetches the new one.
    settle();
    duration = panel.tab.findChild<pellavo::ux::UxNumberField*>("animacao-duracao");
    ASSERT_TRUE(duration->text().isEmpty());
    // The effects hold 700 and 2000 ms. An empty field steps from zero, so Up gives 0.1 s to both
    // and does not add to either value.
    QTest::keyClick(duration->input(), Qt::Key_Up);
    EXPECT_EQ(panel.animations().effects()[0].durationMs, 100);
    EXPECT_EQ(panel.animations().effects()[1].durationMs, 100);

    // A scrub of the delay is one undo step however many values it passes.
    settle();
    // Fetched after settling, since the loop below compares against this very widget.
    auto* delay = panel.tab.findChild<pellavo::ux::UxNumberField*>("animacao-atraso");
    ASSERT_NE(delay, nullptr);
    const size_t beforeScrub = panel.undoSteps();
    // The callbacks are called as the field would during a scrub. Start and end bracket the
    // changes; they are what joins the changes into one undo step and holds back the rebuild.
    delay->props().onScrubStart();
    for (double seconds : {0.1, 0.2, 0.33}) {
        delay->props().onChanged(seconds);
        settle();
        // The field under the pointer stays for the whole scrub.
        EXPECT_EQ(panel.tab.findChild<pellavo::ux::UxNumberField*>("animacao-atraso"), delay);
    }
    delay->props().onScrubEnd();
    settle();
    // The rebuild held back during the scrub happens once it has ended, so a new field stands in
    // its place.
    EXPECT_NE(panel.tab.findChild<pellavo::ux::UxNumberField*>("animacao-atraso"), delay);
    // The last value, 330 ms, is stored as 350, which fits rounding to the nearest 50 ms; 300
    // would be further away.
    EXPECT_EQ(panel.animations().effects()[0].delayMs, 350);
    EXPECT_EQ(panel.undoSteps(), beforeScrub + 1);
}

TEST(AnimationsTab, PullingABarsEndSetsTheDurationUnderThePointerAndTheDurationFieldFollowsAtOnce)
{
    Panel panel({fade("e1", "a", 500)});
    panel.animations().select(ids({"e1"}));
    settle();
    auto* timeline =
        dynamic_cast<AnimationTimelineView*>(panel.tab.findChild<QWidget*>(QStringLiteral("animacao-linha-do-tempo")));
    ASSERT_NE(timeline, nullptr);
    QWidget* end = timeline->endOf("e1");
    ASSERT_NE(end, nullptr);
    // Pixels per millisecond: the drag of 900 ms below is 900 * scale pixels wide. It is read
    // once, so the test counts on the scale holding still during the drag.
    const double scale = timeline->scale();
    const QPoint grip = end->rect().center();
    // Kept in the timeline's coordinates because the handle itself moves as the bar grows; a point
    // in the handle's own coordinates would drift along with it.
    const QPoint from = timeline->mapFromGlobal(end->mapToGlobal(grip));
    // Looks the field up afresh on every call, since edits may replace it. A missing field or one
    // without a value gives -1, which no real duration equals.
    const auto shownSeconds = [&panel] {
        settle();
        auto* field = panel.tab.findChild<pellavo::ux::UxNumberField*>("animacao-duracao");
        return field && field->props().value ? *field->props().value : -1.0;
    };

    // From 0.5 s to 1.4 s in small steps, as a hand pulls it; the bar grows under the
    // pointer all the while.
    QTest::mousePress(end, Qt::LeftButton, {}, grip);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        // Each of the 12 steps adds 75 ms worth of pixels, measured from the start and not from
        // the last step, so that rounding does not add up.
        const int x = from.x() + int(std::lround(900 * scale * i / steps));
        // The end moves on as the bar grows; the pointer is where the hand is.
        QWidget* grabbed = timeline->endOf("e1");
        ASSERT_NE(grabbed, nullptr);
        // The fixed point in the timeline is converted to wherever the handle is now, as the event
        // takes a position within the widget.
        QTest::mouseMove(grabbed, grabbed->mapFrom(timeline, QPoint(x, from.y())));
        // Checked halfway too, at about 950 ms, because a field that caught up on release alone
        // would pass the checks at the end.
        if (i == steps / 2) {
            EXPECT_NEAR(shownSeconds(), panel.animations().effects()[0].durationMs / 1000.0, 1e-9)
                << "the field follows the bar while it is pulled";
        }
    }
    // 500 ms at the start plus 900 ms of pulling.
    EXPECT_EQ(panel.animations().effects()[0].durationMs, 1400);
    EXPECT_NEAR(shownSeconds(), 1.4, 1e-9);
    QWidget* grabbed = timeline->endOf("e1");
    ASSERT_NE(grabbed, nullptr);
    // Released exactly where the last move ended, so letting go must not change the duration.
    QTest::mouseRelease(grabbed, Qt::LeftButton, {},
                        grabbed->mapFrom(timeline, QPoint(from.x() + int(std::lround(900 * scale)), from.y())));
    EXPECT_EQ(panel.animations().effects()[0].durationMs, 1400);
    EXPECT_NEAR(shownSeconds(), 1.4, 1e-9);
}

TEST(AnimationsTab, ReturnInTheDurationFieldKeepsTheFocusInThatField)
{
    Panel panel({fade("e1", "a", 500)});
    panel.animations().select(ids({"e1"}));
    // Qt gives keyboard focus within the active window, so without this hasFocus() and
    // focusWidget() below would have nothing to report.
    QApplication::setActiveWindow(&panel.tab);
    settle();
    auto* duration = panel.tab.findChild<pellavo::ux::UxNumberField*>("animacao-duracao");
    ASSERT_NE(duration, nullptr);
    QTest::mouseClick(duration->input(), Qt::LeftButton);
    ASSERT_TRUE(duration->input()->hasFocus()) << "the click put the caret in the field";
    // Selects the text already there, so the typed 2 replaces it instead of joining it.
    QTest::keyClick(duration->input(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(duration->input(), "2");
    // What lies behind the panel (the editor, whose Return enters the selected object's
    // text) must not get the key.
    struct ReturnsBehind : QObject {
        QWidget* behind = nullptr;
        int seen = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // A key press that a widget does not accept goes on to its parent. A Return that the
            // field lets through would therefore arrive at the tab and be counted here.
            if (watched == behind && event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
                ++seen;
            // False lets the event carry on, so the filter counts without changing what happens.
            return false;
        }
    } behind;
    behind.behind = &panel.tab;
    panel.tab.installEventFilter(&behind);
    QTest::keyClick(duration->input(), Qt::Key_Return);
    panel.tab.removeEventFilter(&behind);
    EXPECT_EQ(behind.seen, 0) << "Return went on past the panel";
    settle();
    EXPECT_EQ(panel.animations().effects()[0].durationMs, 2000);
    // Committing replaces the field, so the focus has to be handed to the new one; otherwise it
    // would be lost along with the old widget.
    auto* rebuilt = panel.tab.findChild<pellavo::ux::UxNumberField*>("animacao-duracao");
    ASSERT_NE(rebuilt, nullptr);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The focus may sit on the field or on the input inside it; either counts as being in the
    // field.
    EXPECT_TRUE(focus == rebuilt || rebuilt->isAncestorOf(focus))
        << "the focus went to " << focus->metaObject()->className() << " " << qPrintable(focus->objectName());
}

TEST(AnimationsTab, KeptFromFileEffectsHideRepeatAndRewind)
{
    // Built from a behavior and not from a recipe, which is what makes the panel treat it as kept
    // from a file.
    Effect kept = anim::fileEffect("e2", "a", {anim::opacityBehavior(0, 500, 0, 1)});
    Panel panel({fade("e1"), kept});
    panel.animations().select(ids({"e1"}));
    settle();
    // The control is there for a recipe effect alone, so its absence below is due to the second
    // effect.
    EXPECT_NE(panel.find<UxDropdown>("animacao-repetir"), nullptr);
    panel.animations().select(ids({"e1", "e2"}));
    settle();
    // One kept effect in the selection is enough to take these controls away for both, and a note
    // takes their place.
    EXPECT_EQ(panel.find<UxDropdown>("animacao-repetir"), nullptr);
    EXPECT_EQ(panel.find<UxCheckbox>("animacao-reverter"), nullptr);
    EXPECT_NE(panel.find<pellavo::ox::KitText>("animacao-nota-arquivo"), nullptr);
}

TEST(AnimationsTab, ASpinAngleIsBoundedAndItsDefaultNotStored)
{
    Panel panel({anim::recipeEffect("e1", EffectClass::emphasis, "spin", "a")});
    panel.animations().select(ids({"e1"}));
    settle();
    EXPECT_EQ(panel.find<pellavo::ox::KitText>("animacao-classe")->props().text, "Emphasis");
    auto* angle = panel.tab.findChild<pellavo::ux::UxNumberField*>("parametro-amount");
    ASSERT_NE(angle, nullptr);
    // The effect carries no "amount", so the field shows the recipe's default, one full turn.
    EXPECT_EQ(angle->props().value, 360);
    EXPECT_EQ(angle->props().unit, QString("°"));
    angle->input()->setFocus();
    angle->input()->selectAll();
    QTest::keyClicks(angle->input(), "5000");
    QTest::keyClick(angle->input(), Qt::Key_Return);
    // 5000 is brought down to the upper bound, 3600. Parameters are stored as text, hence the
    // string.
    EXPECT_EQ(panel.animations().effects()[0].params.at("amount"), "3600");
    settle();
    panel.tab.findChild<pellavo::ux::UxNumberField*>("parametro-amount")->props().onChanged(360);
    // Going back to the default removes the entry instead of storing "360".
    EXPECT_FALSE(panel.animations().effects()[0].params.contains("amount"));
    // Repeat 7 lists the six plain counts, 7 and the two endless entries.
    panel.animations().editEffects(ids({"e1"}), [](const Effect& e) {
        return e.copyWith({.repeat = EffectRepeat{7, false, false}});
    });
    settle();
    auto* repeats = panel.find<UxDropdown>("animacao-repetir");
    // Six plain counts, the odd count 7 and two endless entries make nine.
    EXPECT_EQ(repeats->dropdownProps().items.size(), 9u);
    // The extra count comes right after the six plain ones, which take indexes 0 to 5.
    EXPECT_EQ(repeats->chosenIndex(), 6);
    repeats->dropdownProps().onChanged(1);
    // Index 1 is the second plain count, so the effect now plays twice.
    EXPECT_EQ(panel.animations().effects()[0].repeat, (EffectRepeat{2, false, false}));
}

TEST(AnimationsTab, DifferingTriggersAndRepeatsShowTheMixedPlaceholder)
{
    Effect later = fade("e2");
    later.trigger = EffectTrigger::afterPrevious;
    later.repeat = EffectRepeat{3, false, false};
    Panel panel({fade("e1"), later});
    panel.animations().select(ids({"e1", "e2"}));
    settle();
    for (const char* name : {"animacao-inicio", "animacao-repetir"}) {
        auto* box = panel.find<UxDropdown>(name);
        ASSERT_NE(box, nullptr) << name;
        // No item is chosen, so the box shows the placeholder instead of one effect's value.
        EXPECT_EQ(box->chosenIndex(), -1) << name;
        EXPECT_EQ(box->shownText(), englishAppTexts()->mixedValues()) << name;
    }
    // One choice gives both effects the trigger.
    panel.find<UxDropdown>("animacao-inicio")->dropdownProps().onChanged(int(EffectTrigger::withPrevious));
    // The choice was passed as the enumerator's own number, so the dropdown's items must keep the
    // order of EffectTrigger.
    EXPECT_EQ(panel.animations().effects()[0].trigger, EffectTrigger::withPrevious);
    EXPECT_EQ(panel.animations().effects()[1].trigger, EffectTrigger::withPrevious);
}

TEST(AnimationsTab, PropertiesStandInEffectTimingAndParameterSectionsWithLabelsAboveTheirControls)
{
    Panel panel({anim::recipeEffect("e1", EffectClass::emphasis, "spin", "a"), fade("e2")});
    const auto sections = [&] {
        QStringList out;
        // Gives "name: title" for each section that shows. Visibility is asked relative to the
        // tab, so sections hidden inside the panel are left out whatever the state of the window.
        for (auto* section : panel.tab.properties()->findChildren<pellavo::ux::UxInspectorSection*>())
            if (section->isVisibleTo(&panel.tab))
                out << section->objectName() + QStringLiteral(": ") + section->sectionProps().title;
        return out;
    };
    const auto app = englishAppTexts();
    panel.animations().select(ids({"e1"}));
    settle();
    // The effect section repeats the title label's text, so the expected value is read from that
    // label and not spelt out here.
    EXPECT_EQ(sections(), (QStringList{"animacao-efeito: " + panel.find<pellavo::ox::KitText>("animacao-titulo")->props().text,
                                       "animacao-tempo: " + app->animTiming(),
                                       "animacao-parametros: " + app->animOptions()}));
    // The remove button is the effect section's own action.
    auto* effect = panel.find<pellavo::ux::UxInspectorSection>("animacao-efeito");
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->header()->isAncestorOf(panel.find<QWidget>("animacao-remover")));
    // Check boxes stand alone in property rows; other controls under their label.
    for (const char* name : {"animacao-reverter", "parametro-clockwise"}) {
        auto* box = panel.find<UxCheckbox>(name);
        ASSERT_NE(box, nullptr) << name;
        QWidget* up = box->parentWidget();
        // Climbs the parents until a PropertyRow turns up; running out of parents means the check
        // box stands outside any row.
        while (up && !qobject_cast<PropertyRow*>(up))
            up = up->parentWidget();
        EXPECT_NE(up, nullptr) << name;
    }
    for (const char* name : {"animacao-inicio", "animacao-repetir", "parametro-amount"}) {
        QWidget* control = panel.find<QWidget>(name);
        ASSERT_NE(control, nullptr) << name;
        // Direct children only, so that text inside the control itself is not taken for its label.
        auto* label = control->parentWidget()->findChild<pellavo::ox::KitText*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_FALSE(label->props().text.isEmpty()) << name;
        // An empty spoken text keeps a screen reader from saying the label twice.
        EXPECT_TRUE(label->spokenText().isEmpty()) << name << ": the control carries the label";
        // Both rectangles are in the same parent's coordinates, so the label's bottom edge can be
        // compared with the control's top.
        EXPECT_LE(label->geometry().bottom(), control->geometry().top()) << name;
    }
    // Two effects: their count as the title and no parameters.
    panel.animations().select(ids({"e1", "e2"}));
    settle();
    EXPECT_EQ(sections(), (QStringList{"animacao-efeito: " + app->animSelectedCount(2),
                                       "animacao-tempo: " + app->animTiming()}));
}

// The properties of an effect with options are taller than their share of a
// window-high panel: they scroll, and the list keeps its rows and the timeline
// its place at the bottom.
TEST(AnimationsTab, TallPropertiesScrollInsteadOfSqueezingTheListAndTimeline)
{
    // The spin has parameters and so makes the properties tall; three effects give the list rows
    // that it could be squeezed out of.
    Panel panel({anim::recipeEffect("e1", EffectClass::emphasis, "spin", "a"), fade("e2"), fade("e3")});
    panel.tab.resize(280, 620);
    panel.animations().select(ids({"e1"}));
    settle();
    QCoreApplication::processEvents();
    EffectPropertiesView* properties = panel.tab.properties();
    ASSERT_NE(properties->findChild<QWidget*>("parametro-amount"), nullptr);
    EXPECT_GE(panel.list()->height(), 3 * 40) << "three effects, 40 px each";
    const int listShare = panel.list()->height();
    const int propertiesShare = properties->height();
    // 3/7 is about 0.43, and the tolerance accepts 0.38 to 0.48, which leaves room for margins and
    // whole pixels.
    EXPECT_NEAR(double(listShare) / (listShare + propertiesShare), 3.0 / 7, 0.05) << "3 parts to 4";
    AnimationTimelineView* timeline = panel.tab.timeline();
    EXPECT_GE(timeline->height(), timeline->sizeHint().height()) << "the timeline is not cut";
    EXPECT_LE(timeline->geometry().bottom(), panel.tab.contentsRect().bottom());

    // The last option is reached by scrolling the properties.
    auto* scroll = properties->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QWidget* last = properties->findChild<QWidget*>("parametro-clockwise");
    ASSERT_NE(last, nullptr);
    scroll->ensureWidgetVisible(last);
    QCoreApplication::processEvents();
    // Mapped into the viewport, because the widget's own geometry is relative to its parent and
    // ignores the scrolling.
    const QRect shown = QRect(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    // The whole control must be in view, not just an edge of it.
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
}

TEST(AnimationsTab, ChangeOpensTheGalleryOnTheEffectsClassAndSwapsItsKind)
{
    Panel panel({anim::recipeEffect("e1", EffectClass::emphasis, "spin", "a")});
    panel.animations().select(ids({"e1"}));
    settle();
    auto* change = panel.find<pellavo::ux::UxButton>("animacao-mudar");
    ASSERT_NE(change, nullptr);
    QTest::mouseClick(change, Qt::LeftButton);
    // The gallery's entries are waited for instead of expected right after the click. Their names
    // join the class and the kind, here emphasis and pulse.
    apptest::spinUntil([&] { return panel.tab.findChild<QWidget*>("efeito-emphasis-pulse") != nullptr; });
    auto* gallery = panel.tab.findChild<EffectGalleryPanel*>("efeito-galeria");
    ASSERT_NE(gallery, nullptr);
    // The gallery opens on the class of the effect being changed, so a spin starts among the
    // emphasis effects.
    EXPECT_EQ(gallery->shownClass(), EffectClass::emphasis);
    QTest::mouseClick(panel.tab.findChild<QWidget*>("efeito-emphasis-pulse"), Qt::LeftButton);
    // The swap may also take a few turns of the event loop after the click.
    apptest::spinUntil([&] { return panel.animations().effects()[0].preset == "pulse"; });
    EXPECT_EQ(panel.animations().effects()[0].preset, "pulse");
}

TEST(AnimationsTab, AFillColourIsPickedFromTheThemeSwatchesAndStoredAsText)
{
    Panel panel({anim::recipeEffect("e1", EffectClass::emphasis, "fillColor", "a")});
    panel.animations().select(ids({"e1"}));
    settle();
    auto* button = panel.tab.findChild<pellavo::ux::UxToolbarColorButton*>("parametro-color");
    ASSERT_NE(button, nullptr);
    // The properties pane's palette: the slide's ten theme colours, then the ten standard ones.
    EXPECT_EQ(button->props().swatches.size(), 20u);
    // No colour is stored on the effect yet, so the button shows the default.
    EXPECT_EQ(button->props().color->toQColor(), QColor(0xe5, 0x39, 0x35)); // the kind's default
    const size_t before = panel.undoSteps();
    // A drag through the picker is one step; the last colour stays.
    button->props().onChangeStart();
    // Green and then red, both opaque; the first is just passed on the way.
    button->props().onChanged(pellavo::ox::OxColor::fromArgb(0xff00ff00));
    button->props().onChanged(pellavo::ox::OxColor::fromArgb(0xffff0000));
    button->props().onChangeEnd();
    // Stored as "#" and six hex digits: the opaque alpha of 0xffff0000 is left out.
    EXPECT_EQ(panel.animations().effects()[0].params.at("color"), "#ff0000");
    EXPECT_EQ(panel.undoSteps(), before + 1);
    // Dismissed without a colour: nothing changes.
    button = panel.tab.findChild<pellavo::ux::UxToolbarColorButton*>("parametro-color");
    // An empty optional is what the picker reports when it closes without a choice; it must not
    // clear the stored colour.
    button->props().onChanged(std::nullopt);
    EXPECT_EQ(panel.animations().effects()[0].params.at("color"), "#ff0000");
}

// Under the dark theme the target under an effect's name reads on its selected row.
TEST(AnimationsTab, ASelectedRowsTargetReadsInTheDarkTheme)
{
    Panel panel({real::shape("a", "s1", real::textOfParagraphs({"Target words"}))}, {"a"}, {fade("e1")});
    // The theme changes before the click, so the row is selected and drawn under the dark theme.
    showDark(panel.tab);
    QWidget* row = panel.tab.rowOf("e1");
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    settle();
    // Selecting may replace the row, so it is looked up again before it is drawn.
    row = panel.tab.rowOf("e1");
    ASSERT_TRUE(row);
    ASSERT_TRUE(panel.animations().selection.value().contains("e1"));
    const QImage shot = row->grab().toImage();
    // The lower half holds the target; the right end of it, past the text, the row's tint.
    const int right = shot.width() - 3;
    // Sampled three quarters of the way down, 3 px from the right edge, where the selected row
    // shows its tint without text.
    const int background = qGray(shot.pixel(right, shot.height() * 3 / 4));
    // Keeps the strongest difference in grey found in the text's area. Text too close to the tint
    // gives a low value wherever one looks.
    int contrast = 0;
    for (int y = shot.height() / 2; y < shot.height() - 3; ++y)
        for (int x = 50; x < shot.width() / 2; ++x)
            contrast = std::max(contrast, std::abs(qGray(shot.pixel(x, y)) - background));
    EXPECT_GT(contrast, 80) << "background " << background;
}

// The step's title above the timeline and the labels of the selected effect's
// properties take the colours of a theme shown after they were made.
TEST(AnimationsTab, TheTimelinesStepTitleAndThePropertiesLabelsFollowTheTheme)
{
    Panel panel({fade("e1")});
    panel.animations().select({"e1"});
    settle();
    const QString duration = englishAppTexts()->duration();
    // Finds a visible label by its text, because the properties' labels may be replaced between
    // the two calls. No match gives nothing, which the assertion below catches first.
    const auto colourOf = [&](const QString& text) -> std::optional<pellavo::ox::OxColor> {
        for (auto* view : panel.tab.findChildren<pellavo::ox::KitText*>())
            if (view->props().text == text && view->isVisibleTo(&panel.tab))
                return view->props().color;
        return std::nullopt;
    };
    auto* title = panel.find<pellavo::ox::KitText>("animacao-passo");
    ASSERT_TRUE(title);
    ASSERT_FALSE(title->props().text.isEmpty());
    ASSERT_TRUE(colourOf(duration));
    // Copied now, as the label's properties change with the theme.
    const pellavo::ox::OxColor before = title->props().color;
    showDark(panel.tab);
    settle();
    const pellavo::ox::OxThemePalette& dark = pellavo::ox::OxThemePalette::standardDark();
    // If the light colour were already the dark one, the next check would pass without the title
    // following anything.
    ASSERT_NE(before, dark.foreground);
    // Read through the pointer taken before the change: the title is recoloured in place, not
    // replaced.
    EXPECT_EQ(title->props().color, dark.foreground);
    // The labels use the muted text colour, while the title uses the full foreground.
    EXPECT_EQ(colourOf(duration), dark.textMuted);
}

} // namespace animations_tab_test

namespace animations_tab_test {

namespace {

// A timeline bar as it shows: the grey its chip is filled with (the most common
// one inside its outline) and how many pixels of its name stand out from it.
struct ChipLook {
    // Stays at -1 until measured, a value no grey can have.
    int fill = -1;
    int standingOut = 0;
};

ChipLook chipLookOf(QWidget* bar)
{
    const QImage shot = bar->grab().toImage();
    // One counter for each grey from 0 to 255.
    std::array<int, 256> counts{};
    // The 3 px left out on each side keep the outline and the rounded corners out of the count.
    for (int y = 3; y < shot.height() - 3; ++y)
        for (int x = 3; x < shot.width() - 3; ++x)
            ++counts[size_t(qGray(shot.pixel(x, y)))];
    ChipLook look;
    // The chip's area outweighs its text, so the most frequent grey is the fill. On a tie the
    // darker one is taken.
    look.fill = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    // Text is whatever lies more than 100 greys from the fill, in either direction: with a fill of
    // 200 that is below 100, with a fill of 60 above 160. Softened edges of letters mostly fall
    // short of this.
    for (int grey = 0; grey < 256; ++grey)
        if (std::abs(grey - look.fill) > 100)
            look.standingOut += counts[size_t(grey)];
    return look;
}

} // namespace

// The timeline's bar is a chip of the theme in force: light in the light theme,
// dark once the window turns dark while it shows, and its name reads on it
// selected or not.
TEST(AnimationsTab, TheTimelinesBarIsAChipOfTheThemeShownAfterItWasMade)
{
    Panel panel({fade("e1")});
    // Cleared so that the first two looks show the plain chip, without the tint of a selection.
    panel.animations().select({});
    settle();
    ASSERT_TRUE(panel.animations().selection.value().isEmpty());
    auto* bar = panel.find<QWidget>("barra-e1");
    ASSERT_TRUE(bar);
    const ChipLook light = chipLookOf(bar);
    EXPECT_GT(light.fill, 150) << "a light chip in the light theme";
    EXPECT_GT(light.standingOut, 10) << "its name reads";

    showDark(panel.tab);
    settle();
    // The theme change may have replaced the bar, so it is found by name again.
    bar = panel.find<QWidget>("barra-e1");
    ASSERT_TRUE(bar);
    const ChipLook dark = chipLookOf(bar);
    EXPECT_LT(dark.fill, 90) << "a dark chip once the theme is dark";
    EXPECT_GT(dark.standingOut, 10) << "its name reads";

    // The middle of the bar, away from the end that changes the duration when pulled.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    settle();
    ASSERT_TRUE(panel.animations().selection.value().contains("e1"));
    bar = panel.find<QWidget>("barra-e1");
    ASSERT_TRUE(bar);
    const ChipLook chosen = chipLookOf(bar);
    // The limit is higher than the 90 for the plain dark chip, to leave room for the tint while
    // still ruling out a light chip.
    EXPECT_LT(chosen.fill, 120) << "the selected chip is tinted, not lit up";
    EXPECT_NE(chosen.fill, dark.fill) << "the selection shows";
    EXPECT_GT(chosen.standingOut, 10) << "its name reads";
}

} // namespace animations_tab_test
