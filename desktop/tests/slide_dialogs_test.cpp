// The slide size and go-to-slide dialogs as forms: the preset they open on, typed
// sides clamped and turning the size custom, a preset resetting both sides, the
// preview following its inputs, and the numbers the go-to field keeps.
#include "desktop/features/slide_panel/slide_dialogs.h"

#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/desktop_support.h"
#include "ox_kit/base/overlay_host.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QLayout>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace slide_dialogs_test {

using namespace pellavo;
using namespace pellavo::desktop;
using apptest::spinUntil;
using model::SlideSize;
using model::SlideSizePreset;

namespace {

// A plain top-level widget that hosts the dialogs. They open inside it as child widgets, which is
// why the helpers find them with findChild and need no handle from the call that opened them.
struct Window : apptest::GuiFirst {
    Window()
    {
        window.resize(1100, 760);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    // A failed ASSERT leaves a test with its dialog still open, so routes that remain are popped
    // here while the host is alive. Events run after each pop so that the removal can take effect,
    // and five rounds bound the loop should a route refuse to go.
    ~Window()
    {
        for (int i = 0; i < 5 && window.findChild<ox::OverlayRoute*>(); ++i) {
            if (auto* dialog = window.findChild<ux::UxDialog*>())
                ux::uxPopRoute(dialog, std::nullopt);
            QCoreApplication::processEvents();
        }
    }
    // Waits up to five seconds for a child of type T, since a dialog need not be built when the
    // call that opens it returns. The result is null on a timeout, so callers check it before use.
    template <class T>
    T* shown()
    {
        T* found = nullptr;
        spinUntil([&] { return (found = window.findChild<T*>()) != nullptr; }, 5000);
        return found;
    }
    // Calls the action's handler directly, without a click. In these tests action 0 cancels and
    // action 1 confirms. The ASSERT inside ends just this helper, not the test that called it.
    void press(int action)
    {
        auto* dialog = window.findChild<ux::UxDialog*>();
        ASSERT_NE(dialog, nullptr);
        dialog->props().actions.at(size_t(action)).onPressed();
    }
    // Selecting the old text first makes the keys replace it; otherwise they would be added to the
    // number already there. Return then commits the entry, and the field rounds or clamps it.
    static void type(ux::UxNumberField* field, const QString& text)
    {
        field->input()->setFocus();
        field->input()->selectAll();
        QTest::keyClicks(field->input(), text);
        QTest::keyClick(field->input(), Qt::Key_Return);
    }
    // Segments are found by object name, with an index counted from 0 in the order of the control.
    static void choose(QWidget* segmented, int index)
    {
        auto* segment = segmented->findChild<ux::UxInteractive*>(QStringLiteral("UxSegmentedControl %1").arg(index));
        ASSERT_NE(segment, nullptr);
        QTest::mouseClick(segment, Qt::LeftButton);
    }
    QWidget window;
};

} // namespace

TEST(SlideSizeDialog, OpensOnTheDecksPresetWithContentScaled)
{
    struct Case {
        SlideSize size;
        SlideSizePreset preset;
    };
    // The third size is exactly 16:9 too, 9144000 / 5143500, but smaller than the widescreen
    // preset. It opens as custom, so a preset is recognised by its sides and not by its ratio.
    const Case cases[] = {{{12192000, 6858000}, SlideSizePreset::widescreen},
                          {{9144000, 6858000}, SlideSizePreset::standard},
                          {{9144000, 5143500}, SlideSizePreset::custom}};
    for (const Case& c : cases) {
        Window w;
        auto answer = showSlideSizeDialog(&w.window, c.size);
        auto* form = w.shown<SlideSizeContent>();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->presets()->props().selected, std::set<SlideSizePreset>{c.preset});
        EXPECT_EQ(form->scaling()->props().selected, std::set<bool>{true});
        // Without an English-speaking locale the sides are in centimetres.
        EXPECT_DOUBLE_EQ(*form->widthField()->props().value, double(c.size.width) / 360000);
        w.press(0);
        EXPECT_EQ(apptest::awaitFuture(answer), std::nullopt) << "cancel answers nothing";
    }
}

TEST(SlideSizeDialog, TypedSidesAreClampedAndMakeTheSizeCustomUntilAPresetIsChosen)
{
    Window w;
    const SlideSize current{12192000, 6858000};
    auto answer = showSlideSizeDialog(&w.window, current);
    auto* form = w.shown<SlideSizeContent>();
    ASSERT_NE(form, nullptr);
    // A copy of the inputs as the dialog opened, kept to compare with once the preset has undone
    // the typing.
    const auto inputs = *form->preview()->inputs();

    // 200 cm is over the limit and becomes 142.24, or 51206400 EMU. The preview gets the clamped
    // height with the width untouched, while its `current` stays the deck's own size.
    Window::type(form->heightField(), "200");
    EXPECT_EQ(form->presets()->props().selected, std::set<SlideSizePreset>{SlideSizePreset::custom});
    EXPECT_DOUBLE_EQ(*form->heightField()->props().value, 142.24);
    EXPECT_EQ(form->preview()->inputs()->next, (SlideSize{12192000, 51206400}));
    EXPECT_EQ(form->preview()->inputs()->current, current);
    // Half a centimetre is below the minimum of one inch, so the field shows 2.54.
    Window::type(form->widthField(), "0.5");
    EXPECT_DOUBLE_EQ(*form->widthField()->props().value, 2.54);

    // Typing a preset's own size still leaves it custom; choosing 16:9 resets both.
    Window::choose(form->presets(), 0);
    EXPECT_EQ(form->presets()->props().selected, std::set<SlideSizePreset>{SlideSizePreset::widescreen});
    EXPECT_EQ(form->preview()->inputs()->next, current);
    // Both sides are back at 16:9 and the scaling was not touched, so the inputs equal the copy
    // taken at the start and setInputs reports no change.
    EXPECT_FALSE(form->preview()->setInputs(inputs)) << "equal inputs do not repaint";

    Window::choose(form->scaling(), 1);
    EXPECT_FALSE(form->preview()->inputs()->scaleContent);
    // The other preset is chosen after scaling was switched off. The answer below still carries
    // false, so a preset resets the sides but not the scaling choice.
    Window::choose(form->presets(), 1);
    w.press(1);
    const auto chosen = apptest::awaitFuture(answer);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (SlideSizeAnswer{false, SlideSize{9144000, 6858000}}));
}

// Top to bottom: the presets with their hint 4 under them, the sides, the caption
// of the content choice, the choice with its hint, the preview; 12 between groups.
TEST(SlideSizeDialog, RowsStandAtTheirGapsAndNoMore)
{
    Window w;
    auto answer = showSlideSizeDialog(&w.window, SlideSize{12192000, 6858000});
    auto* form = w.shown<SlideSizeContent>();
    ASSERT_NE(form, nullptr);
    QCoreApplication::processEvents();
    QLayout* column = form->layout();
    ASSERT_NE(column, nullptr);
    std::vector<QRect> rows;
    // Spacers and hidden widgets are passed over, so the distance between two visible rows
    // includes whatever spacing lies between them. A spacer too many would show up as a larger
    // gap.
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem* item = column->itemAt(i);
        if (!item->spacerItem() && !(item->widget() && item->widget()->isHidden()))
            rows.push_back(item->geometry());
    }
    std::vector<int> gaps;
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height. A row
    // from 0 with height 20 ends at 19; if the next starts at 24, the gap is 24 - 19 - 1 = 4.
    for (size_t i = 1; i < rows.size(); ++i)
        gaps.push_back(rows[i].top() - rows[i - 1].bottom() - 1);
    EXPECT_EQ(gaps, (std::vector<int>{4, 12, 12, 4, 4, 12}));
    EXPECT_EQ(rows.front().top(), 0);
    w.press(0);
    EXPECT_EQ(apptest::awaitFuture(answer), std::nullopt);
}

TEST(GoToSlideDialog, KeepsARoundedNumberWithinTheDeck)
{
    struct Case {
        QString typed;
        int kept;
    };
    const Case cases[] = {{"3.6", 4}, {"0", 1}, {"40", 12}, {"7", 7}};
    for (const Case& c : cases) {
        Window w;
        auto answer = showGoToSlideDialog(&w.window, 12, 3);
        auto* field = w.shown<ux::UxNumberField>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->objectName(), "go-to-slide-number");
        EXPECT_EQ(*field->props().value, 3);
        // The field is read right after Return and the answer after the confirm button, so the
        // number shown and the number returned must agree.
        Window::type(field, c.typed);
        EXPECT_EQ(*field->props().value, c.kept) << c.typed.toStdString();
        w.press(1);
        EXPECT_EQ(apptest::awaitFuture(answer), std::optional<int>(c.kept)) << c.typed.toStdString();
    }
    Window w;
    // The dialog is opened with a current slide of 30 in a deck of 12, to see the starting value
    // clamped as typed numbers are.
    auto cancelled = showGoToSlideDialog(&w.window, 12, 30);
    auto* field = w.shown<ux::UxNumberField>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(*field->props().value, 12) << "the current number is kept within the deck";
    w.press(0);
    EXPECT_EQ(apptest::awaitFuture(cancelled), std::nullopt);
}

} // namespace slide_dialogs_test
