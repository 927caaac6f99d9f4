/*
 * Opens dialogs over a host window, drives them with synthetic key and mouse events, and checks
 * focus, sizes, painted pixels and the answers handed back. A test opens a dialog, calls settle(),
 * and reads the result from host->current(), because the dialog is looked up through the host and
 * not through the show call. Callbacks write into locals of the test by reference, so the loops
 * that reuse one window take the dialog down and settle again before the next case starts.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/tests/dialog_host_test.h"
#include "ux_kit/values/ux_number_field.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QScrollBar>

#include <set>

namespace ux_dialog_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

class Dialogs : public pellavo::ux::testing::DialogHostTest {
protected:
    // Gives null both when the host shows nothing and when its current content is some other
    // widget, so callers assert on it before use.
    UxDialog* shownDialog() const
    {
        return host->current() ? qobject_cast<UxDialog*>(host->current()->content()) : nullptr;
    }
    // Sends the key to whichever widget has the focus, not to the dialog. Moving the focus
    // beforehand is therefore how a test chooses who sees Enter first.
    void enter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }
};

TEST_F(Dialogs, EnterRunsTheFirstDefaultActionUnlessTheFocusNeedsIt)
{
    // Both actions carry the default flag, and the second is the primary one. The counters show
    // that position decides, not kind: Enter raises first and leaves second at 0.
    int first = 0, second = 0;
    auto* content = new QWidget;
    auto* line = new QLineEdit(content);
    auto* lines = new QPlainTextEdit(content);
    // The content has no layout, so the editors are placed by hand. The offset keeps them from
    // overlapping, and the minimum height gives the dialog something to measure.
    lines->move(0, 40);
    content->setMinimumHeight(120);
    (void)showUxDialog(&window, QStringLiteral("Rename"),
                       {{QStringLiteral("One"), [&] { ++first; }, UxButtonKind::secondary, true},
                        {QStringLiteral("Two"), [&] { ++second; }, UxButtonKind::primary, true}},
                       QStringLiteral("Give it a name."), content);
    settle();
    UxDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    // With editors in the content the dialog itself still holds the focus at the start, so the
    // first Enter reaches it directly.
    EXPECT_EQ(QApplication::focusWidget(), dialog);
    // Running an action does not close the dialog by itself: the same dialog serves all the steps
    // below.
    enter();
    EXPECT_EQ(first, 1);

    // A single-line edit has no use of its own for Enter, so the default action still runs and the
    // count goes from 1 to 2.
    line->setFocus();
    enter();
    EXPECT_EQ(first, 2);

    // A multi-line edit needs Enter for a new line. The count must stay at 2 and the text must
    // become exactly one line break.
    lines->setFocus();
    enter();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(lines->toPlainText(), QStringLiteral("\n"));

    // A focused button activates itself, not the default.
    dialog->actionButtons()[1]->setFocus();
    enter();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
    // A repeat of Enter does nothing more.
    dialog->setFocus();
    QTest::keyPress(dialog, Qt::Key_Return, {}, -1);
    // The press above has no release, as with a held key. The repeat is built by hand to set the
    // auto-repeat flag; the two events together raise the count only once, from 2 to 3.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(dialog, &repeat);
    EXPECT_EQ(first, 3);
    // Tab never lands on the close button.
    EXPECT_EQ(dialog->closeButton()->focusPolicy(), Qt::NoFocus);
}

TEST_F(Dialogs, EnterInANumberFieldCommitsAndSubmitsUnlessTheChangeCannotBeRead)
{
    struct Case {
        const char* what;
        std::optional<QString> typed;  // none: Enter on the shown value
        int submitted;
        // The value the action saw when it ran. It proves the order: the field must commit its
        // text before the dialog submits, or "12.5" would arrive as the old 10.
        std::optional<double> valueAtSubmit;
    };
    const Case cases[] = {
        {"shown value", std::nullopt, 1, 10},
        {"new value", QStringLiteral("12.5"), 1, 12.5},
        {"arithmetic", QStringLiteral("2*3"), 1, 6},
        {"unreadable", QStringLiteral("2*("), 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts equal to the field's own value, so the case that types nothing expects 10 whether
        // or not onChanged is called.
        std::optional<double> value = 10;
        int submitted = 0;
        std::optional<double> valueAtSubmit;
        UxNumberField::Props props;
        props.value = 10;
        props.decimals = 1;
        props.onChanged = [&](double v) { value = v; };
        auto* field = new UxNumberField(props);
        (void)showUxDialog(&window, QStringLiteral("Size"),
                           {{QStringLiteral("Apply"), [&] { ++submitted; valueAtSubmit = value; },
                             UxButtonKind::primary, true}},
                           std::nullopt, field);
        settle();
        ASSERT_NE(shownDialog(), nullptr);
        QTest::mouseClick(field->input(), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), field->input());
        if (c.typed) {
            // Selecting first makes the typed text replace the shown number. Otherwise "2*3" would
            // be mixed into the existing 10.
            field->input()->selectAll();
            QTest::keyClicks(field->input(), *c.typed);
        }
        enter();
        EXPECT_EQ(submitted, c.submitted);
        EXPECT_EQ(valueAtSubmit, c.valueAtSubmit);
        // The warning goes with the refusal: "2*(" submits 0 times, leaves valueAtSubmit empty and
        // must show a warning, while the three readable cases must show none.
        EXPECT_EQ(field->hasWarning(), c.submitted == 0);
        // The callbacks hold references to this iteration's locals, so the dialog has to go before
        // they leave scope.
        host->current()->remove();
        settle();
    }
}

TEST_F(Dialogs, EnterDoesNothingWithoutADefaultCallback)
{
    int other = 0;
    (void)showUxDialog(&window, QStringLiteral("Wait"),
                       {{QStringLiteral("Later"), [&] { ++other; }, UxButtonKind::secondary, false},
                        {QStringLiteral("Go"), nullptr, UxButtonKind::primary, true}});
    settle();
    UxDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    enter();
    EXPECT_EQ(other, 0);
    EXPECT_TRUE(dialog->actionButtons()[1]->states().disabled);
    EXPECT_NE(host->current(), nullptr);
}

TEST_F(Dialogs, ANarrowWindowDropsTheMinimumWidthAndTallBodiesScroll)
{
    // The limit is tested from both sides with a total margin of 48. A width of 449 leaves 401 and
    // keeps the minimum of 400; 448 leaves exactly 400 and drops it to 0. The height is 600 - 48 =
    // 552.
    EXPECT_EQ(UxDialog::boundsIn(UxDialogSize::small, QSize(449, 600)), (UxDialog::Bounds{400, 400, 552}));
    EXPECT_EQ(UxDialog::boundsIn(UxDialogSize::small, QSize(448, 600)), (UxDialog::Bounds{0, 400, 552}));
    EXPECT_EQ(UxDialog::boundsIn(UxDialogSize::large, QSize(800, 600)).minWidth, 0);
    EXPECT_EQ(UxDialog::boundsIn(UxDialogSize::medium, QSize(800, 600)).minWidth, 560);

    // Narrower than the 448 limit, so the dialog may shrink to 420 - 48 = 372. The text is far too
    // long for the 252 pixels of height, which forces the body to scroll.
    window.resize(420, 300);
    QString longText;
    for (int i = 0; i < 60; ++i) {
        longText += QStringLiteral("A long line of the message that goes on. ");
    }
    (void)showUxDialog(&window, QStringLiteral("Report"), {}, longText);
    settle();
    UxDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->width(), 420 - 48);
    EXPECT_EQ(dialog->height(), 300 - 48);
    EXPECT_TRUE(dialog->body()->verticalScrollBar()->maximum() > 0);
    EXPECT_TRUE(dialog->actionButtons().empty());
    // With no action row the body reaches the bottom edge, and the corners stay round.
    const QImage shown = window.grab().toImage();
    // The grabbed image uses window coordinates while geometry() is relative to the parent, so the
    // rectangle is moved before pixels are read.
    const QRect r = dialog->geometry().translated(dialog->parentWidget()->mapTo(&window, QPoint(0, 0)));
    // Two pixels outside the left edge, on the dialog's last row, gives the scrim colour to
    // compare with. A rounded corner leaves the corner pixel in that colour, while the middle of
    // the same row belongs to the dialog.
    const QColor scrim = shown.pixelColor(r.left() - 2, r.bottom());
    EXPECT_EQ(shown.pixelColor(r.bottomLeft()), scrim);
    EXPECT_EQ(shown.pixelColor(r.bottomRight()), scrim);
    EXPECT_NE(shown.pixelColor(r.center().x(), r.bottom()), scrim);
}

// The action buttons keep their whole labels: when they do not fit side by side in
// the dialog's width they go on to a further line, each line ending at the right
// margin, and the dialog grows to hold them.
TEST_F(Dialogs, ActionsThatDoNotFitWrapOntoAnotherLineWithWholeLabels)
{
    struct Case {
        QStringList labels;
        int lines;
    };
    const Case cases[] = {
        {{QStringLiteral("Cancel"), QStringLiteral("Save")}, 1},
        {{QStringLiteral("Verwerfen"), QStringLiteral("Später entscheiden"), QStringLiteral("Wiederherstellen")}, 2},
        {{QStringLiteral("Descartar as alterações recuperadas"), QStringLiteral("Decidir mais tarde, noutra altura"),
          QStringLiteral("Recuperar o documento")},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels.join(QStringLiteral(", ")).toStdString());
        std::vector<UxDialogAction> actions;
        for (const QString& label : c.labels)
            actions.push_back({label, [] {}});
        (void)showUxDialog(&window, QStringLiteral("Recover “deck.odp” (changed at 10:01)?"), std::move(actions),
                           QStringLiteral("Pellavo closed without saving these changes."));
        settle();
        UxDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        // The expected line counts hold for this width only: 400 less 24 on each side leaves 352
        // pixels for the buttons.
        ASSERT_EQ(dialog->width(), 400);
        const auto& buttons = dialog->actionButtons();
        ASSERT_EQ(buttons.size(), size_t(c.labels.size()));
        // Buttons on one line share a top, so the number of distinct tops is the number of lines.
        std::set<int> tops;
        for (size_t i = 0; i < buttons.size(); ++i) {
            const QRect r = buttons[i]->geometry();
            // A button narrower than its size hint would have to cut its label.
            EXPECT_GE(r.width(), buttons[i]->sizeHint().width()) << "label cut: " << c.labels[int(i)].toStdString();
            EXPECT_GE(r.left(), 24);
            EXPECT_LE(r.right(), dialog->width() - 24);
            EXPECT_LE(r.bottom(), dialog->height() - 16) << "below the dialog's edge";
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(buttons[j]->geometry())) << i << " over " << j;
            tops.insert(r.top());
        }
        EXPECT_EQ(int(tops.size()), c.lines);
        // Every line ends at the right margin, and the order reads on line by line.
        for (size_t i = 0; i < buttons.size(); ++i) {
            const bool lastOfLine = i + 1 == buttons.size() || buttons[i + 1]->y() != buttons[i]->y();
            if (lastOfLine) {
                // QRect::right() is the last pixel inside the rectangle, hence the extra 1: in a
                // dialog 400 wide the line ends at 375.
                EXPECT_EQ(buttons[i]->geometry().right(), dialog->width() - 24 - 1) << i;
            }
            if (i > 0) {
                EXPECT_GE(buttons[i]->y(), buttons[i - 1]->y());
            }
        }
        host->current()->remove();
        settle();
    }
}

TEST_F(Dialogs, TheBodyShowsTheDialogsOwnSurfaceInEitherTheme)
{
    // The scrolling body paints no background of its own: under a dark theme it must
    // not show the light base colour of the widget palette.
    for (const bool dark : {false, true}) {
        // Set before the dialog is shown, so each pass opens a new dialog under its own theme.
        setContextValue(&window, dark ? OxThemeData{OxBrightness::dark, OxThemePalette::standardDark()}
                                      : OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        (void)showUxDialog(&window, QStringLiteral("Report"), {}, QStringLiteral("Short message."));
        settle();
        UxDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        const QImage shown = dialog->grab().toImage();
        const QWidget* viewport = dialog->body()->viewport();
        // A point near the left edge of the scrolled area, compared with one 6 pixels above the
        // dialog's bottom edge. Both must show the same surface colour.
        const QPoint inBody = viewport->mapTo(dialog, QPoint(4, viewport->height() / 2));
        const QPoint inFrame(dialog->width() / 2, dialog->height() - 6);
        ASSERT_TRUE(dialog->rect().contains(inBody));
        EXPECT_EQ(shown.pixelColor(inBody), shown.pixelColor(inFrame)) << (dark ? "dark" : "light");
        host->current()->remove();
        settle();
    }
}

TEST_F(Dialogs, ConfirmAnswersTrueOnlyFromItsConfirmingAction)
{
    struct Way {
        const char* what;
        std::function<void(UxDialog*)> close;
        bool answer;
    };
    const Way ways[] = {
        {"confirm", [](UxDialog* d) { QTest::mouseClick(d->actionButtons()[1], Qt::LeftButton); }, true},
        {"Enter", [](UxDialog* d) { QTest::keyClick(d, Qt::Key_Return); }, true},
        {"cancel", [](UxDialog* d) { QTest::mouseClick(d->actionButtons()[0], Qt::LeftButton); }, false},
        {"Escape", [](UxDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"close button", [](UxDialog* d) { QTest::mouseClick(d->closeButton(), Qt::LeftButton); }, false},
        {"scrim", [this](UxDialog*) { QTest::mouseClick(host->current(), Qt::LeftButton, {}, QPoint(3, 3)); }, false},
    };
    for (const auto& way : ways) {
        // Starts empty so that "no answer yet" differs from false. The comparison below then also
        // fails if closing never delivers an answer.
        std::optional<bool> answer;
        UxConfirmDialog::show(&window, QStringLiteral("Delete?"), QStringLiteral("The slide goes."),
                              QStringLiteral("Delete"))
            .then(&window, [&](bool yes) { answer = yes; });
        settle();
        UxDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr) << way.what;
        ASSERT_EQ(dialog->actionButtons().size(), 2u);
        EXPECT_EQ(dialog->actionButtons()[0]->buttonProps().label, QStringLiteral("Cancel"));
        EXPECT_EQ(dialog->closeButton()->buttonProps().tooltip, QStringLiteral("Close"));
        // The dialog may be gone after this, so the checks that follow use only the answer and the
        // host.
        way.close(dialog);
        settle();
        EXPECT_EQ(answer, way.answer) << way.what;
        EXPECT_EQ(host->current(), nullptr) << way.what;
    }
}

TEST_F(Dialogs, ANonDismissibleScrimIgnoresTapsButEscapeStillCloses)
{
    // Two levels of optional: the outer one tells whether the route has finished, the inner one
    // whether it returned a value. Escape must fill the outer and leave the inner empty.
    std::optional<RouteResult> result;
    showUxDialog(&window, QStringLiteral("Saving"), {}, std::nullopt, nullptr, UxDialogSize::small, false)
        .then(&window, [&](const RouteResult& r) { result = r; });
    settle();
    auto* route = host->current();
    ASSERT_NE(route, nullptr);
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
    settle();
    // Comparing the pointer shows that the same route is still up, not a new one in its place.
    EXPECT_EQ(host->current(), route);
    EXPECT_FALSE(result);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->has_value());
    // The scrim is halfway between surface and foreground at 30 %.
    const auto& p = OxThemePalette::standardLight();
    EXPECT_EQ(uxBarrierColor(p), lerp(p.surface, p.foreground, 0.5).withAlpha(0.3));
}

} // namespace ux_dialog_test
