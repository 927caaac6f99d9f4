/*
 * Drives a text field with real key, focus and input method events and compares what reaches the
 * controller, the owner's callbacks and the painted pixels. The fixture holds one window, one
 * controller and two lists that record changes and submits. A fixture test takes its props from
 * reporting(), passes them to make(), which binds the controller and shows the window, and then
 * sends events and reads the results. Two tests stand outside the fixture: one checks a table of
 * looks without a widget, the other a field built before it has a window.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/fields/ux_text_field.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace ux_text_field_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// Shared setup for the tests that need a shown field. The window is the parent of what make()
// builds, so tests hold plain pointers and delete nothing themselves.
class TextFields : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        // The clock is shared by the whole process, so TearDown has to give it back its normal
        // mode, or later tests in the same run would find time standing still.
        KitClock::shared().setManual(true);
        // Set before a field exists, so a field made as a child of the window finds the light
        // palette among its ancestors. The pixel checks compare against that palette.
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        layout = new QVBoxLayout(&window);
        window.resize(400, 300);
    }
    void TearDown() override { KitClock::shared().setManual(false); }

    // Builds the field, shows it and returns it ready for events. The controller in the props is
    // replaced by the fixture's, so setting one beforehand has no effect.
    UxTextField* make(UxTextField::Props props)
    {
        props.controller = &controller;
        auto* f = new UxTextField(std::move(props), &window);
        layout->addWidget(f);
        // The stretch takes the spare height of the 300 px window. Without it the layout could
        // pull the field taller than it asks to be, and the height comparisons would measure the
        // window instead.
        layout->addStretch(1);
        window.show();
        // EXPECT and not ASSERT, because a fatal googletest check can only stand in a function
        // returning void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Qt gives keyboard focus only inside the active window, so the window is activated here
        // before a test asks for focus.
        QApplication::setActiveWindow(&window);
        settle();
        return f;
    }
    // Handling one event can post another, such as a layout request that leads to a resize, so the
    // queue is worked through several times.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // Focuses the way the Tab key would. A failed ASSERT here returns from this helper only; the
    // calling test is marked failed but runs on.
    static void focus(UxTextField* f)
    {
        f->editor()->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(f->hasEditorFocus());
    }

    QWidget window;
    QVBoxLayout* layout = nullptr;
    UxTextController controller;
    std::vector<QString> changes;
    std::vector<QString> submits;
    // Props whose callbacks append to the fixture's lists, so a test can compare the exact
    // sequence of reports and not just the last one. Tests add what they need before calling
    // make().
    UxTextField::Props reporting()
    {
        UxTextField::Props p;
        p.semanticLabel = QStringLiteral("Name");
        p.onChanged = [this](const QString& t) { changes.push_back(t); };
        p.onSubmitted = [this](const QString& t) { submits.push_back(t); };
        return p;
    }
};

// lookOf() is static and gets its whole state as arguments, so no application or widget is needed.
// The rows fix the precedence: focus beats error, so an error field with focus has the 2 px accent
// border and not the 1.5 px foreground one. In high contrast the border is the foreground colour
// with or without focus, so only the width, 1 against 2, tells the two apart.
TEST(TextFieldLook, BorderFillAndTextFollowState)
{
    const auto& light = OxThemePalette::standardLight();
    const auto& hc = OxThemePalette::highContrastPalette();
    struct Case {
        const char* name;
        const OxThemePalette& palette;
        bool enabled, focused, error;
        OxColor fill, border;
        double width;
        OxColor text;
    };
    const Case cases[] = {
        {"rest", light, true, false, false, light.surface, light.border, 1, light.foreground},
        {"error", light, true, false, true, light.surface, light.foreground, 1.5, light.foreground},
        {"error focused", light, true, true, true, light.surface, light.accent, 2, light.foreground},
        {"focused", light, true, true, false, light.surface, light.accent, 2, light.foreground},
        {"disabled", light, false, false, false, light.disabledFill, light.border.withAlpha(0.5), 1, light.textMuted},
        {"high contrast", hc, true, false, false, hc.surface, hc.foreground, 1, hc.foreground},
        {"high contrast focused", hc, true, true, false, hc.surface, hc.foreground, 2, hc.foreground},
    };
    for (const auto& c : cases) {
        const auto look = UxTextField::lookOf(c.palette, c.enabled, c.focused, c.error);
        // The row's name is streamed into each check because a failure in a loop would otherwise
        // show the same line for every row.
        EXPECT_EQ(look.fill, c.fill) << c.name;
        EXPECT_EQ(look.border, c.border) << c.name;
        EXPECT_EQ(look.borderWidth, c.width) << c.name;
        EXPECT_EQ(look.text, c.text) << c.name;
    }
}

TEST_F(TextFields, AnErrorDrawsAThickerForegroundBorderUntilFocusedAndAWarningLineBelow)
{
    auto props = reporting();
    props.errorText = QStringLiteral("Enter a name");
    auto* field = make(std::move(props));
    const auto& palette = OxThemePalette::standardLight();
    QWidget* frame = field->frame();
    // Halfway down, the left edge is a straight vertical line, so going inward from x = 0 crosses
    // the border first and then the fill.
    const int y = frame->height() / 2;

    // The window gave its first field the focus.
    field->editor()->clearFocus();
    settle();
    ASSERT_FALSE(field->hasEditorFocus());
    // 1.5 px: the outer pixel column is the border, the next one half of it.
    QImage shot = frame->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, y).rgb(), palette.foreground.toQColor().rgb());
    // Half of column 1 is covered by the 1.5 px border, so it is a blend. Only its difference from
    // both pure colours is checked, since the exact mix depends on rounding.
    const QColor inner = shot.pixelColor(1, y);
    EXPECT_NE(inner.rgb(), palette.foreground.toQColor().rgb());
    EXPECT_NE(inner.rgb(), palette.surface.toQColor().rgb());

    // With focus the border is 2 px wide, so columns 0 and 1 are both full accent and column 3 is
    // already fill, although the error is still set.
    focus(field);
    shot = frame->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, y).rgb(), palette.accent.toQColor().rgb());
    EXPECT_EQ(shot.pixelColor(1, y).rgb(), palette.accent.toQColor().rgb());
    EXPECT_EQ(shot.pixelColor(3, y).rgb(), palette.surface.toQColor().rgb());

    auto* error = field->errorWidget();
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->props().text, QStringLiteral("Enter a name"));
    EXPECT_TRUE(error->props().liveRegion);
    const QPoint errorTop = error->mapTo(field, QPoint(0, 0));
    // QRect::bottom() is the last row inside the rectangle, so the + 1 gives the first row below
    // it. A frame at y = 0 that is 40 rows high has bottom 39, and the error would start at 40
    // plus the gap.
    EXPECT_EQ(errorTop.y(), frame->geometry().bottom() + 1 + UxTextField::kErrorGap);

    // setProps() takes the complete set, so the current props are copied and only the error is
    // removed; controller and callbacks stay. The widget then has to go together with its gap,
    // leaving the field exactly as high as its frame.
    auto cleared = field->props();
    cleared.errorText.reset();
    field->setProps(cleared);
    settle();
    EXPECT_EQ(field->errorWidget(), nullptr);
    EXPECT_EQ(field->height(), frame->height());
}

TEST_F(TextFields, TypingReportsEachEditAndTheOwnersTextReportsNothing)
{
    auto* field = make(reporting());
    focus(field);
    QTest::keyClicks(field->editor(), QStringLiteral("abc"));
    // One report per key, each with the whole text so far and not just the new character.
    EXPECT_EQ(changes, (std::vector<QString>{"a", "ab", "abc"}));
    EXPECT_EQ(controller.text(), QStringLiteral("abc"));
    EXPECT_EQ(controller.value().selectionEnd, 3);

    // The opposite direction: text set on the controller shows in the line edit at once, without a
    // settle(), and the count stays at 3. An owner that sets text from inside onChanged depends on
    // this silence.
    controller.setText(QStringLiteral("xyz"));
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("xyz"));
    EXPECT_EQ(changes.size(), 3u);

    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(submits, (std::vector<QString>{"xyz"}));
    // A held Enter submits once.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    // The last constructor argument, true, marks the key press as an auto-repeat, which keyClick()
    // does not produce.
    QApplication::sendEvent(field->editor(), &repeat);
    EXPECT_EQ(submits.size(), 1u);
}

TEST_F(TextFields, EnterDuringACompositionOnlyConfirmsIt)
{
    auto* field = make(reporting());
    focus(field);
    // The event carries preedit text only and no commit string. The field is composing "ka" while
    // the controller still holds nothing, so no change is reported yet.
    QInputMethodEvent compose(QStringLiteral("ka"), {});
    QApplication::sendEvent(field->editor(), &compose);
    EXPECT_TRUE(field->isComposing());
    EXPECT_TRUE(controller.text().isEmpty());

    // The first Return ends the composition: "ka" is committed and reported once, and nothing is
    // submitted. Only the second Return, with no composition open, submits.
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_FALSE(field->isComposing());
    EXPECT_EQ(controller.text(), QStringLiteral("ka"));
    EXPECT_TRUE(submits.empty());
    EXPECT_EQ(changes, (std::vector<QString>{"ka"}));

    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(submits, (std::vector<QString>{"ka"}));
}

TEST_F(TextFields, MoreThanOneLineOffersMultiLineInputUpToMaxLinesHigh)
{
    // A row gives the props to set and the answers an input method should get. No value for
    // maxLines means no limit, which counts as multi-line just as 3 does.
    struct Case {
        std::optional<int> maxLines;
        std::optional<Qt::InputMethodHints> keyboardType;
        std::optional<Qt::EnterKeyType> action;
        bool multi;
        Qt::InputMethodHints hints;
    };
    const Case cases[] = {
        {1, std::nullopt, std::nullopt, false, Qt::ImhNone},
        {3, std::nullopt, std::nullopt, true, Qt::ImhMultiLine},
        {std::nullopt, std::nullopt, Qt::EnterKeyDone, true, Qt::ImhMultiLine},
        {1, Qt::ImhDigitsOnly, Qt::EnterKeySearch, false, Qt::ImhDigitsOnly},
    };
    // One field goes through all the rows, so switching between single-line and multi-line must
    // carry "abc" along. The loop asks for editor() anew after each setProps(), since the two
    // modes use different editor types.
    auto* field = make(reporting());
    controller.setText(QStringLiteral("abc"));
    for (const auto& c : cases) {
        auto props = field->props();
        props.maxLines = c.maxLines;
        props.keyboardType = c.keyboardType;
        props.textInputAction = c.action;
        field->setProps(props);
        EXPECT_EQ(field->isMultiLine(), c.multi);
        // Asked as an input method asks: several queries in one event.
        QInputMethodQueryEvent query(Qt::ImHints | Qt::ImEnterKeyType | Qt::ImSurroundingText);
        QApplication::sendEvent(field->editor(), &query);
        EXPECT_EQ(query.value(Qt::ImHints).toInt(), int(c.hints));
        EXPECT_EQ(query.value(Qt::ImEnterKeyType).toInt(), int(c.action.value_or(Qt::EnterKeyDefault)));
        EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), QStringLiteral("abc"));
    }
    // Emptied so that the first height measured below is that of a single line.
    controller.clear();

    auto props = field->props();
    props.maxLines = 3;
    // The copied props still hold the last row's values. The digit keyboard is reset, but the
    // Search action stays, and Return still has to insert a line break without submitting.
    props.keyboardType.reset();
    field->setProps(props);
    settle();
    focus(field);
    auto* edit = field->plainTextEdit();
    ASSERT_NE(edit, nullptr);
    const int oneLine = edit->height();
    QTest::keyClicks(edit, QStringLiteral("a"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("b"));
    settle();
    EXPECT_EQ(controller.text(), QStringLiteral("a\nb"));
    EXPECT_TRUE(submits.empty());
    const int twoLines = edit->height();
    EXPECT_GT(twoLines, oneLine);
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    const int threeLines = edit->height();
    EXPECT_GT(threeLines, twoLines);
    // The limit applies to the height and not to the text. With the Return before the loop these
    // three make four line breaks after "b", so the text has six lines while the editor stays
    // three lines high.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(edit, Qt::Key_Return);
    }
    settle();
    EXPECT_EQ(edit->height(), threeLines);
    EXPECT_EQ(controller.text(), QStringLiteral("a\nb\n\n\n\n"));
}

TEST_F(TextFields, FormattersShapeEachEditAndAThrowingCallbackLeavesTheFieldWorking)
{
    auto props = reporting();
    // A formatter sees the value before and after an edit, and what it returns becomes the text.
    // Returning before rejects the whole edit if it leaves any character that is not a digit.
    props.inputFormatters.push_back([](const UxTextValue& before, const UxTextValue& after) {
        for (const QChar ch : after.text) {
            if (!ch.isDigit()) {
                return before;
            }
        }
        return after;
    });
    auto* field = make(std::move(props));
    focus(field);
    QTest::keyClicks(field->editor(), QStringLiteral("1a2b"));
    EXPECT_EQ(controller.text(), QStringLiteral("12"));
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("12"));
    // Typing "a" after "1" proposes "1a", which the formatter turns back into "1". The text has
    // not changed, so the owner hears nothing; only "1" and "12" are reported.
    EXPECT_EQ(changes, (std::vector<QString>{"1", "12"}));

    auto throwing = field->props();
    // Qt does not support exceptions that pass through its event handling, so the field has to
    // stop them itself. The edits must also be kept: "34" still lands after "12", and focus stays.
    throwing.onChanged = [](const QString&) { throw std::runtime_error("owner failed"); };
    throwing.onSubmitted = [](const QString&) { throw std::runtime_error("owner failed"); };
    field->setProps(throwing);
    QTest::keyClicks(field->editor(), QStringLiteral("34"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(controller.text(), QStringLiteral("1234"));
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("1234"));
    EXPECT_TRUE(field->hasEditorFocus());
}

TEST_F(TextFields, AHiddenSuffixClosesItsSlot)
{
    auto props = reporting();
    // Made without a parent and handed over through the props. After make() its parent is the
    // slot, which is as wide as kSlotWidth whatever the suffix's own 24 px.
    auto* suffix = new QWidget;
    suffix->setFixedSize(24, 24);
    props.suffix = suffix;
    auto* field = make(std::move(props));
    const int withSuffix = field->editor()->width();
    EXPECT_EQ(suffix->parentWidget()->width(), UxTextField::kSlotWidth);
    // The slot sits at the end inside the border.
    EXPECT_EQ(suffix->parentWidget()->geometry().right(), field->frame()->width() - 1);

    suffix->hide();
    settle();
    // The editor gains the slot's width but gives back kPadX, the padding the text needs at the
    // end once no slot is there. No setProps() is called: the field reacts to the suffix being
    // hidden.
    EXPECT_EQ(field->editor()->width(), withSuffix + UxTextField::kSlotWidth - UxTextField::kPadX);
    suffix->show();
    settle();
    EXPECT_EQ(field->editor()->width(), withSuffix);
}

} // namespace ux_text_field_test

namespace ux_text_field_test {

TEST(TextFieldTheme, AFieldMadeOutsideItsWindowTakesTheWindowsThemeWhenShown)
{
    // This test has no fixture, and Qt requires the application object before the first widget.
    pellavo::ox::testing::kitTestApp();
    QWidget window;
    const auto& dark = OxThemePalette::standardDark();
    setContextValue(&window, OxThemeData{OxBrightness::dark, dark});
    UxTextController text(QStringLiteral("Agenda"));
    // Built detached, as a page is, and placed in the window afterwards.
    auto* page = new QWidget;
    // At this point the page has no parent and so no theme above it. The field cannot find the
    // dark palette while it is built and has to look again once it is in the window.
    auto* field = new UxTextField({.controller = &text, .semanticLabel = QStringLiteral("Title")}, page);
    (new QVBoxLayout(page))->addWidget(field);
    (new QVBoxLayout(&window))->addWidget(page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The Active group is named, so the result does not depend on whether the window is the active
    // one.
    EXPECT_EQ(field->editor()->palette().color(QPalette::Active, QPalette::Text), dark.foreground.toQColor());
    EXPECT_EQ(field->editor()->palette().color(QPalette::Active, QPalette::PlaceholderText), dark.hint.toQColor());

    // A later theme change reaches it too.
    const auto& light = OxThemePalette::standardLight();
    // Checked without running the event loop, so the new theme must reach the field within this
    // call.
    setContextValue(&window, OxThemeData{OxBrightness::light, light});
    EXPECT_EQ(field->editor()->palette().color(QPalette::Active, QPalette::Text), light.foreground.toQColor());
}

} // namespace ux_text_field_test
