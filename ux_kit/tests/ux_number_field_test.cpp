/*
 * A real field in a shown window is driven by synthetic keys, mouse drags, wheel events and
 * accessibility calls, and the tests check what it shows against what it reports. Reports land in
 * vectors and counters through callbacks. The owner's answer is played by `setProps`: until a test
 * calls it, the field holds a value it has reported but that its props do not yet have. Tests
 * therefore often set props and clear the vectors before the next group of checks.
 */
#include "l10n/localizations_scope.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/values/ux_number_field.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QTest>

namespace ux_number_field_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// gtest builds a new fixture for each test, so the vectors and counters start empty. The field and
// `other` are children of `window`, which owns and deletes them.
class NumberField : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        // The clock is shared by the whole process, so TearDown has to switch this back or later
        // tests would inherit it.
        KitClock::shared().setManual(true);
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(400, 200);
        // A second widget that can hold the focus, so that tests can move it away from the field.
        other = new QLineEdit(&window);
        other->setGeometry(10, 150, 100, 28);
        field = new UxNumberField(props(10), &window);
        field->setGeometry(10, 10, 160, 28);
        window.show();
        // A widget has the keyboard focus only while its window is active. If this fails, gtest
        // skips the test body but still runs TearDown.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { KitClock::shared().setManual(false); }

    // A field as the colour picker and the panels build it; the owner does not
    // answer, so what is reported piles up in `values`.
    UxNumberField::Props props(std::optional<double> value)
    {
        UxNumberField::Props p;
        p.value = value;
        // Both reports and scrub counts go to the fixture's own members. `changes` stays empty
        // unless a test also sets onNumberChange.
        p.onChanged = [this](double v) { values.push_back(v); };
        p.onScrubStart = [this] { ++scrubStarts; };
        p.onScrubEnd = [this] { ++scrubEnds; };
        p.label = QStringLiteral("W");
        p.step = 1;
        p.largeStep = 10;
        p.fineStep = 0.1;
        // One decimal leaves room for the fine step: Alt and Down from 10 gives 9.9, which zero
        // decimals would round back to 10.
        p.decimals = 1;
        return p;
    }
    // Replaces the whole text, because without the selection a 5 would be added to the 10 already
    // there. The entry stays uncommitted until a key such as Enter or a loss of focus.
    void type(const QString& text)
    {
        field->input()->setFocus();
        field->input()->selectAll();
        QTest::keyClicks(field->input(), text);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(field->input(), k, m); }
    static void afterFrame() { pellavo::render::FrameClock::shared().runFrame(); }
    // A drag on the label from x0 through the given x positions, then a release.
    void scrub(int x0, std::initializer_list<int> xs, Qt::KeyboardModifiers m = {})
    {
        QWidget* label = field->labelArea();
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(x0, 10));
        for (int x : xs) {
            // The move is built by hand to carry the held left button and the caller's modifiers.
            // A move event names no button of its own; the second button argument says what is
            // down. Press and release get no modifiers.
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), label->mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                             Qt::LeftButton, m);
            QApplication::sendEvent(label, &move);
        }
        // An initializer_list has no back(), so the last position is read through end(); `xs` must
        // hold at least one.
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(*(xs.end() - 1), 10));
    }

    QWidget window;
    QLineEdit* other = nullptr;
    UxNumberField* field = nullptr;
    std::vector<double> values;
    std::vector<UxNumberChange> changes;
    int scrubStarts = 0;
    int scrubEnds = 0;
};

// A field shown with autofocus takes the keyboard focus from the one that had it,
// so a person types the number at once; one without it leaves the focus alone.
TEST_F(NumberField, AnAutofocusFieldTakesTheFocusOnceShown)
{
    for (const bool autofocus : {true, false}) {
        // Each pass starts with the focus on `other`, so there is a holder to take it from or to
        // leave alone.
        other->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(other->hasFocus());
        auto p = props(5);
        p.autofocus = autofocus;
        auto* shown = new UxNumberField(p, &window);
        shown->setGeometry(10, 60, 160, 28);
        shown->show();
        // Several rounds let a queued focus request arrive. That matters for the false case too,
        // where focus that came late would otherwise go unseen.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(shown->input()->hasFocus(), autofocus) << "autofocus " << autofocus;
        EXPECT_EQ(other->hasFocus(), !autofocus) << "autofocus " << autofocus;
        // Deleting a child takes it out of its parent's list, so the window will not delete it
        // again, and the next pass starts without it.
        delete shown;
    }
}

TEST_F(NumberField, ArrowKeysStepByTheModifiersAndContinueFromWhatWasReported)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::vector<double> reported;
    };
    // Steps from 10: plain 1, Shift 10, Alt 0.1. Shift wins when both are held. Control and Meta
    // make the arrow report nothing.
    const Case cases[] = {
        {Qt::Key_Up, {}, {11}},
        {Qt::Key_Up, Qt::ShiftModifier, {20}},
        {Qt::Key_Down, Qt::AltModifier, {9.9}},
        {Qt::Key_Up, Qt::ShiftModifier | Qt::AltModifier, {20}},
        {Qt::Key_Up, Qt::ControlModifier, {}},
        {Qt::Key_Down, Qt::MetaModifier, {}},
    };
    for (const Case& c : cases) {
        // Setting the props again restarts the count from 10. Without it the second row would go
        // on from the reported 11 and give 21.
        field->setProps(props(10));
        values.clear();
        key(c.key, c.mods);
        EXPECT_EQ(values, c.reported) << int(c.mods);
    }
    // Three steps before the owner answers count from the last report.
    field->setProps(props(10));
    values.clear();
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Up);
    }
    // The props still say 10 here; counting from them would report 11 three times.
    EXPECT_EQ(values, (std::vector<double>{11, 12, 13}));
    EXPECT_EQ(field->text(), QStringLiteral("13"));
    // A typed, uncommitted entry is stepped from.
    field->setProps(props(10));
    values.clear();
    type(QStringLiteral("5"));
    key(Qt::Key_Up);
    // The typed 5 is not reported on its own: the step takes it as its start and sends 6 once. The
    // new text is left selected, so the next key typed replaces it.
    EXPECT_EQ(values, std::vector<double>{6});
    EXPECT_FALSE(field->isDirty());
    EXPECT_EQ(field->input()->selectedText(), QStringLiteral("6"));
}

TEST_F(NumberField, EnterCommitsTypedArithmeticAndWarnsOnWhatItCannotRead)
{
    type(QStringLiteral("2*(3+4)"));
    key(Qt::Key_Return);
    EXPECT_EQ(values, std::vector<double>{14});
    EXPECT_EQ(field->input()->selectedText(), QStringLiteral("14"));
    EXPECT_TRUE(field->input()->hasFocus());

    field->setProps(props(10));
    values.clear();
    // The warning is a live region, announced each time it shows.
    int announced = 0;
    // Counts announcements from direct children of this field and from no other region. The
    // callback refers to a local variable, so it is removed before the test ends.
    const int observer = addLiveRegionObserver([&](QObject* region, LiveChange) { announced += region->parent() == field; });
    type(QStringLiteral("2*("));
    key(Qt::Key_Return);
    EXPECT_TRUE(field->hasWarning());
    EXPECT_EQ(announced, 1);
    // The warning glyph sits at the field's end, centred from top to bottom.
    pellavo::ox::OxIcon* warning = nullptr;
    // findChildren returns hidden icons too, so visibility picks out the glyph being shown.
    for (auto* icon : field->findChildren<pellavo::ox::OxIcon*>())
        if (icon->isVisible())
            warning = icon;
    ASSERT_NE(warning, nullptr);
    // QRect::bottom() is the last row inside the rectangle, hence the - 1 for the gap below. One
    // pixel of difference is allowed because an odd amount of spare height cannot be split evenly.
    EXPECT_LE(std::abs(warning->y() - (field->height() - 1 - warning->geometry().bottom())), 1)
        << warning->geometry().y() << " in " << field->height();
    EXPECT_EQ(warning->geometry().right() + 1, field->width() - 6);
    EXPECT_EQ(field->text(), QStringLiteral("2*("));
    EXPECT_TRUE(values.empty());
    // Typing clears the warning at once. The text is now 2*(4, still unclosed, so Enter warns and
    // announces again. The refused entry was therefore not selected: a lone 4 replacing it would
    // have been readable.
    QTest::keyClicks(field->input(), QStringLiteral("4"));
    EXPECT_FALSE(field->hasWarning());
    key(Qt::Key_Return);
    EXPECT_TRUE(field->hasWarning());
    EXPECT_EQ(announced, 2);
    removeLiveRegionObserver(observer);
    // Escape goes back to the owner's 10 and reports nothing.
    key(Qt::Key_Escape);
    EXPECT_FALSE(field->hasWarning());
    EXPECT_EQ(field->text(), QStringLiteral("10"));
    EXPECT_TRUE(values.empty());

    // Leaving with an unreadable entry restores without a warning.
    type(QStringLiteral("2*("));
    other->setFocus();
    EXPECT_FALSE(field->hasWarning());
    EXPECT_EQ(field->text(), QStringLiteral("10"));
    EXPECT_TRUE(values.empty());

    // Bounds clamp what is typed; an equal result only reformats.
    auto bounded = props(10);
    bounded.min = 0;
    bounded.max = 100;
    field->setProps(bounded);
    // 150 is over the maximum, so the field reports 100 and does not warn.
    type(QStringLiteral("150"));
    key(Qt::Key_Return);
    EXPECT_EQ(values, std::vector<double>{100});
    field->setProps(props(10));
    values.clear();
    // 10.00 reads as the value the field already has, so there is no report and the text goes back
    // to 10.
    type(QStringLiteral("10.00"));
    key(Qt::Key_Return);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(field->text(), QStringLiteral("10"));
}

TEST_F(NumberField, AMixedFieldReportsChangesForTheOwnerToApply)
{
    // No value means the targets differ: the field shows a placeholder and empty text.
    auto mixed = props(std::nullopt);
    mixed.onNumberChange = [this](const UxNumberChange& c) { changes.push_back(c); };
    mixed.min = 0;
    field->setProps(mixed);
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(field->input()->placeholderText().isEmpty());

    type(QStringLiteral("+5"));
    key(Qt::Key_Return);
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_TRUE(changes[0].expression);
    EXPECT_TRUE(changes[0].expression->relative());
    // The change carries the expression and not a result, since each target adds to its own value:
    // 10 + 5 is 15, while -20 + 5 is -15 and is raised to the minimum 0.
    EXPECT_EQ(changes[0].apply(10), 15);
    EXPECT_EQ(changes[0].apply(-20), 0);  // the field's bounds travel with it

    type(QStringLiteral("7"));
    key(Qt::Key_Return);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].value, 7);
    EXPECT_FALSE(changes[1].expression);
    // The owner has not answered, so the field is still mixed and the 7 does not stay in it.
    EXPECT_EQ(field->text(), QString());

    key(Qt::Key_Up);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[2].delta, 1);
    // onChanged is set as well, yet it gets nothing while onNumberChange takes the reports.
    EXPECT_TRUE(values.empty());

    // Without onNumberChange an absolute entry goes to onChanged; a relative one is refused.
    field->setProps(props(std::nullopt));
    type(QStringLiteral("7"));
    key(Qt::Key_Return);
    EXPECT_EQ(values, std::vector<double>{7});
    type(QStringLiteral("+5"));
    key(Qt::Key_Return);
    // A mixed field has no single number to add 5 to, and onChanged can carry only a plain one, so
    // the entry gets the warning.
    EXPECT_TRUE(field->hasWarning());
    EXPECT_EQ(values, std::vector<double>{7});
}

TEST_F(NumberField, ScrubbingTheLabelCountsFromThePressAndTurnsBackAtABound)
{
    // The 6 px moved before the drag is recognised count too: 10 + 15 px.
    scrub(10, {16, 25});
    // The first move, 6 px, reports nothing by itself; the second brings the whole distance in one
    // report.
    EXPECT_EQ(values, std::vector<double>{25});
    EXPECT_EQ(scrubStarts, 1);
    EXPECT_EQ(scrubEnds, 1);
    EXPECT_FALSE(field->isScrubbing());

    // Another button let go mid-drag leaves the scrub running; the left one ends it.
    QWidget* label = field->labelArea();
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 10), label->mapToGlobal(QPointF(30, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    ASSERT_TRUE(field->isScrubbing());
    // The first button argument is the one released, the second what is still held: right goes up
    // while left stays down.
    QMouseEvent right(QEvent::MouseButtonRelease, QPointF(30, 10), label->mapToGlobal(QPointF(30, 10)),
                      Qt::RightButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &right);
    EXPECT_TRUE(field->isScrubbing());
    EXPECT_EQ(scrubEnds, 1);
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_FALSE(field->isScrubbing());
    EXPECT_EQ(scrubEnds, 2);

    auto bounded = props(90);
    bounded.max = 100;
    field->setProps(bounded);
    values.clear();
    scrub(10, {30, 80, 79});
    // 90 + 20 is over the bound and reports 100; going on to 80 adds no second 100. One pixel back
    // gives 99 at once. Counted from the press it would be 90 + 69, still held at 100, so travel
    // past the bound is not kept.
    EXPECT_EQ(values, (std::vector<double>{100, 99}));

    // Mixed: only whole rounded deltas are reported.
    auto mixed = props(std::nullopt);
    mixed.decimals = 0;
    mixed.step = 0.4;
    mixed.onNumberChange = [this](const UxNumberChange& c) { changes.push_back(c); };
    field->setProps(mixed);
    scrub(10, {21, 22, 23});
    std::vector<double> deltas;
    for (const auto& c : changes) {
        ASSERT_TRUE(c.delta);
        deltas.push_back(*c.delta);
    }
    // At 0.4 a pixel, 11, 12 and 13 px make 4.4, 4.8 and 5.2, which round to 4, 5 and 5. The
    // reports are the differences between these totals: 4, then 1, then nothing.
    EXPECT_EQ(deltas, (std::vector<double>{4, 1}));

    // Disabled: no scrub, no steps, no focus from the label.
    values.clear();
    scrubStarts = 0;
    auto disabled = props(10);
    // onNumberChange is not set either, so the field has nobody to report to and counts as
    // disabled.
    disabled.onChanged = nullptr;
    field->setProps(disabled);
    scrub(10, {40});
    key(Qt::Key_Up);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(scrubStarts, 0);
    EXPECT_FALSE(field->input()->isEnabled());
    EXPECT_EQ(field->labelArea()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(NumberField, ShowsTheLocalesDecimalsAndReadsACommaAnywhere)
{
    using pellavo::l10n::Locale;
    auto p = props(2.5);
    field->setProps(p);
    EXPECT_EQ(field->text(), QStringLiteral("2.5"));
    // The locale is changed on the window alone; the field must redraw its text without new props.
    setLocalizationsScope(&window, pellavo::l10n::LocalizationsScope(Locale{QStringLiteral("pt"), {}, {}}, {}, {}));
    EXPECT_EQ(field->text(), QStringLiteral("2,5"));
    p.value = -1.25;
    p.decimals = 2;
    field->setProps(p);
    EXPECT_EQ(field->text(), QStringLiteral("-1,25"));
    type(QStringLiteral("3,75"));
    key(Qt::Key_Return);
    EXPECT_EQ(values, std::vector<double>{3.75});
    EXPECT_EQ(field->text(), QStringLiteral("3,75"));
    // The spoken value follows the owner's -1.25, while the text already shows the entry just
    // reported.
    EXPECT_EQ(field->spokenValue(), QStringLiteral("-1,25"));
}

TEST_F(NumberField, LeavesTheWheelToThePanelAroundIt)
{
    // The field and its input ignore the wheel, so the platform hands it on to the
    // enclosing scroll area (QApplication propagates ignored spontaneous wheels).
    for (QWidget* target : {static_cast<QWidget*>(field->input()), static_cast<QWidget*>(field)}) {
        QWheelEvent wheel(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Marked accepted first, so a false afterwards shows that the event was ignored.
        wheel.accept();
        QApplication::sendEvent(target, &wheel);
        EXPECT_FALSE(wheel.isAccepted()) << target->metaObject()->className();
    }
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(field->text(), QStringLiteral("10"));
}

TEST_F(NumberField, SpeaksItsValueWithTheUnitAndStepsThroughTheAccessibleActions)
{
    auto p = props(10);
    p.unit = QStringLiteral("cm");
    p.semanticLabel = QStringLiteral("Width");
    field->setProps(p);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Width"));
    // The name comes from semanticLabel and not from the visible W, and the value is spoken with
    // its unit.
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("10 cm"));
    ASSERT_NE(node->valueInterface(), nullptr);
    auto* actions = node->actionInterface();
    ASSERT_NE(actions, nullptr);
    // An action is described by the value it would lead to, here 10 - 1.
    EXPECT_EQ(actions->localizedActionDescription(QAccessibleActionInterface::decreaseAction()), QStringLiteral("9"));
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(values, std::vector<double>{11});
    // Mixed without onNumberChange: no scrubbing, so no actions.
    field->setProps(props(std::nullopt));
    // The interface fetched earlier is asked again, so its actions must follow the current props.
    EXPECT_TRUE(actions->actionNames().isEmpty());
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("Mixed"));
}

} // namespace ux_number_field_test
