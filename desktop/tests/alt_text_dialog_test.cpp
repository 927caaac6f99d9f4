// The alt-text dialog: decorative stores no text, an unchanged answer records
// nothing, and the description stops at its limit while typing.
#include "desktop/features/properties/alt_text_dialog.h"

#include "core/format/object_formatter.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "ox_kit/base/overlay_host.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_checkbox.h"

#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace alt_text_dialog_test {

using namespace pellavo::desktop;
using namespace editor_deck;
using apptest::spinUntil;

namespace {

// An editor on a one-slide deck whose object `c` has the given description, with a window for the
// dialog. The bases are built first, so `controller` exists when `formatter` takes it.
struct Dialogs : apptest::GuiFirst, DeckEditor {
    explicit Dialogs(const QString& alt)
        : DeckEditor(oneSlideDeck({described(alt)}))
    {
        window.resize(1100, 760);
        window.show();
    }
    ~Dialogs()
    {
        // Closes dialogs a failed assertion left open while window and formatter still exist. Each
        // round pops one and lets events run; the limit of five keeps a route that will not go
        // from hanging the test.
        for (int i = 0; i < 5 && window.findChild<pellavo::ox::OverlayRoute*>(); ++i) {
            if (auto* dialog = window.findChild<pellavo::ux::UxDialog*>())
                pellavo::ux::uxPopRoute(dialog, std::nullopt);
            QCoreApplication::processEvents();
        }
    }
    static Ref<ShapeObject> described(const QString& alt)
    {
        ObjectBase base = pellavo::model::testing::real::baseIn(QStringLiteral("s1"));
        base.altText = alt;
        return pellavo::model::testing::real::shapeWith(QStringLiteral("c"), std::move(base));
    }
    // Replaces `answer` with the new dialog's future, so the previous one has to be read before.
    AltTextForm* open(pellavo::model::Future<bool>& answer)
    {
        answer = showAltTextDialog(&window, formatter, QStringLiteral("c"));
        AltTextForm* form = nullptr;
        spinUntil([&] { return (form = window.findChild<AltTextForm*>()) != nullptr; }, 5000);
        return form;
    }
    // Action 0 cancels and 1 applies. The assertion leaves only this method, not the calling test.
    void press(int action)
    {
        auto* dialog = window.findChild<pellavo::ux::UxDialog*>();
        ASSERT_NE(dialog, nullptr);
        dialog->props().actions.at(size_t(action)).onPressed();
    }
    QWidget window;
    pellavo::core::ObjectFormatter formatter{controller};
};

} // namespace

TEST(AltTextDialog, DecorativeStoresNoTextAndAnUnchangedAnswerRecordsNothing)
{
    Dialogs d(QStringLiteral("Logo"));
    pellavo::model::Future<bool> answer;
    AltTextForm* form = d.open(answer);
    EXPECT_TRUE(form->field()->isEnabled());
    form->decorativeBox()->checkboxProps().onChanged(true);
    EXPECT_FALSE(form->field()->props().enabled);
    EXPECT_EQ(form->field()->controller()->text(), QStringLiteral("Logo")) << "the field keeps its text";
    d.press(1);
    EXPECT_TRUE(apptest::awaitFuture(answer));
    EXPECT_TRUE(d.object("c")->base().decorative);
    EXPECT_TRUE(d.object("c")->base().altText.isEmpty());
    // The flag and the cleared text are undone together.
    EXPECT_EQ(d.undoSteps(), 1u);
    EXPECT_EQ(d.lastStep(), ChangeName(EditName::editAltText, 1).toString());

    // The object is decorative by now, so the form has to open in that state for Apply to find
    // nothing changed.
    d.open(answer);
    d.press(1);
    EXPECT_FALSE(apptest::awaitFuture(answer)) << "applied unchanged";
    d.open(answer);
    d.press(0);
    EXPECT_FALSE(apptest::awaitFuture(answer)) << "cancelled";
    EXPECT_EQ(d.undoSteps(), 1u);
}

TEST(AltTextDialog, TheDescriptionTakesNoCharacterPastItsLimit)
{
    // One short of the limit: of the two keys typed below, y still fits and z does not.
    Dialogs d(QString(pellavo::core::ObjectFormatter::kMaxAltText - 1, QLatin1Char('x')));
    pellavo::model::Future<bool> answer;
    AltTextForm* form = d.open(answer);
    QPlainTextEdit* editor = form->field()->plainTextEdit();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    // Typing has to happen at the end for the check on the last character to hold.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("yz"));
    EXPECT_EQ(form->field()->controller()->text().size(), pellavo::core::ObjectFormatter::kMaxAltText);
    EXPECT_TRUE(form->field()->controller()->text().endsWith(QLatin1Char('y')));
    d.press(1);
    EXPECT_TRUE(apptest::awaitFuture(answer));
    EXPECT_EQ(d.object("c")->base().altText.size(), pellavo::core::ObjectFormatter::kMaxAltText);
}

TEST(AltTextDialog, AMissingObjectAnswersFalseAtOnce)
{
    // Braces, because with parentheses this would declare a function.
    Dialogs d{QString()};
    const auto answer = showAltTextDialog(&d.window, d.formatter, QStringLiteral("nada"));
    // No events have run since the call, so the answer was there when it returned.
    ASSERT_TRUE(answer.isDone());
    EXPECT_FALSE(*answer.value());
}

} // namespace alt_text_dialog_test
